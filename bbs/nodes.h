// The BBS's node table "MULTNODE.DAT" and the node message files ("MESSAGE.<node>", or
// "MSG<node>.TMP" in the later releases). A message file is a row of entries, each a length byte
// and that many characters; the BBS shows them to the user on that node.
#pragma once

#include <cstdint>
#include <string_view>

#include "bbs/dos_paths.h"
#include "support/fileio.h"

// The largest node record of any release; a table's own record size is given when it is opened.
inline constexpr std::uint32_t kLargestNodeRecord = 228;
// The node number is one byte: the table serves this many nodes at most.
inline constexpr std::int32_t kMaxNodes = 255;

// The user on the node of this record, 0 when it is free; least significant byte first.
inline std::uint16_t NodeUser(const std::uint8_t* record) {
    return static_cast<std::uint16_t>(record[0] | record[1] << 8);
}

// The records a walk reads at a time: the whole table in one read, or, where a build must keep
// its memory small (DOS: one 64 KB segment for everything), a few at a time.
#ifdef YELLIX_NODE_RECORDS_AT_ONCE
inline constexpr std::uint32_t kNodeRecordsAtOnce = YELLIX_NODE_RECORDS_AT_ONCE;
#else
inline constexpr std::uint32_t kNodeRecordsAtOnce = kMaxNodes;
#endif
// Such a build walks a message file in small pieces too, and keeps no spelling of the names that
// a listing of a mapped directory shows (DOS has no mapped directories: it opens DOS paths itself).
inline constexpr bool kSmallMemory = kNodeRecordsAtOnce < kMaxNodes;

struct NodeTable {
    RecordFile file;  // open from OpenNodeTable until the process ends
    std::uint8_t records[kNodeRecordsAtOnce * kLargestNodeRecord] = {};  // as the walk last read them
};

// Where the message files are and how they are named.
struct MessageFiles {
    HostDirectory directory;
    std::string_view prefix;  // the name: prefix, node number, suffix
    std::string_view suffix;
};

// False where the table cannot be opened: then no node is served.
bool OpenNodeTable(const HostDirectory& nodeDirectory, std::uint32_t recordSize, OpenMode shareMode,
                   NodeTable& table);

// Runs of this program take their turns on one lock: a byte of the node table far beyond any
// record, which the BBS never reads, so that the lock keeps no BBS out of any file even where
// locks are mandatory. Held until the process ends.
inline constexpr std::uint64_t kRunLockOffset = 0x7FFFFFF0;
enum class RunLock : std::uint8_t {
    Taken,
    Busy,         // another run holds it
    Unavailable,  // the file system has no locks: runs cannot take turns
};
RunLock TryLockRuns(NodeTable& table);

// A set of node numbers, 1 to 255.
struct NodeSet {
    std::uint8_t bits[32] = {};
    void Add(std::uint8_t node) { bits[node / 8] = static_cast<std::uint8_t>(bits[node / 8] | 1u << (node % 8)); }
    bool Has(std::uint8_t node) const { return (bits[node / 8] >> (node % 8) & 1u) != 0; }
};

// Where a delivery stopped, and why.
struct DeliveryOutcome {
    enum class Step : std::uint8_t {
        Done,
        TableRead,    // reading the table, or a partial record after the whole ones
        Unreachable,  // the node's message file could be neither opened nor created
        Append,
        Close,
    };
    Step step = Step::Done;
    IoErrorCode code = kIoOk;  // the failure at that step
    std::uint8_t node = 0;     // the node it concerns, from 1
    std::uint16_t served = 0;  // occupied nodes whose file took the entries
    std::uint16_t passed = 0;  // occupied nodes passed over
};

// Entries that go to every node in one write, in the order they were added: a run's cost grows
// with what it writes, not with its blocks times its nodes. Room in front of the entries takes
// the completion of a cut entry, which differs from file to file, so that each file still gets
// one write and the entries are never copied.
inline constexpr std::uint32_t kBatchBytes = kSmallMemory ? 256 : 8192;
struct EntryBatch {
    std::uint8_t bytes[(kMaxLength + 1) + kBatchBytes] = {};
    std::uint32_t length = 0;   // bytes of entries behind the room
    std::uint32_t entries = 0;
    std::uint8_t* Entries() { return bytes + (kMaxLength + 1); }
};
// Adds the message as one entry; false where it does not fit any more (then nothing is added).
bool AddEntry(EntryBatch& batch, const CountedString& message);

// Reads the table (its first 255 records, kNodeRecordsAtOnce at a time) and appends the message
// to the file of every node whose record shows a user. A partial record after the whole ones is
// reported once those nodes are served. A node whose file can be neither opened nor created is
// passed over, and added to passedOver: the other nodes are served all the same.
DeliveryOutcome DeliverToOccupiedNodes(const MessageFiles& files, NodeTable& table,
                                       const CountedString& message, NodeSet* passedOver = nullptr);
// The same for every entry of the batch at once, in one write to each node's file.
DeliveryOutcome DeliverBatch(const MessageFiles& files, NodeTable& table, EntryBatch& batch,
                             NodeSet* passedOver = nullptr);
// listed: what a listing of the directory has just shown at the node's file name. An entry that a
// killed run left cut short at the end of the file is completed first, so that the new one, and
// every one after it, is read whole.
// listedName: in a mapped directory that a listing has just matched, the file's name there (its
// entry's own spelling, or the BBS's name where it showed none); empty: found by its own look-up.
DeliveryOutcome DeliverToNode(const MessageFiles& files, std::uint8_t node, EntryBatch& batch,
                              Listed listed = Listed::Unknown, std::string_view listedName = {});
