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

// What one listing of the message directory showed at each node's name. A run lists the
// directory once, at its first delivery, and keeps what it saw: a large directory costs its
// listing once, however many batches the run sends. A file the run creates is noted as listed.
struct MessageListing {
    bool tried = false;   // the listing was made (or could not be): never again in this table's run
    bool listed = false;  // and it told the kinds
    EntryKind kinds[kMaxNodes + 1] = {};  // by node number; Unknown where the listing showed nothing
    bool present[kMaxNodes + 1] = {};
    bool exact[kMaxNodes + 1] = {};  // in a mapped directory: an entry of exactly the BBS's name
    // In a mapped directory, the entry's own spelling of the node's name, as long as the name
    // (stem, prefix, number, suffix); filled only where present. None in a small build.
    char spelled[kMaxNodes + 1][kSmallMemory ? 1 : kMaxLength] = {};
};

struct NodeTable {
    RecordFile file;  // open from OpenNodeTable until the process ends
    MessageListing listing;  // the message directory as the first delivery listed it
    std::uint8_t pulse = 0;  // the pulse byte this run holds: 1, 2, or 0 for none
    // Where the system has no locks, the turn of runs is a directory beside the table.
    CountedString turn;
    bool turnTaken = false;
    std::uint32_t turnTries = 0;
    std::uint8_t records[kNodeRecordsAtOnce * kLargestNodeRecord] = {};  // as the walk last read them
};

// Where the message files are and how they are named.
struct MessageFiles {
    HostDirectory directory;
    std::string_view prefix;  // the name: prefix, node number, suffix
    std::string_view suffix;
};

// A message file's entries: each a length byte, then that many characters. Where the entry whose
// length byte stands at the offset ends, and the next begins.
constexpr std::uint64_t EntryEnd(std::uint64_t at, std::uint8_t lengthByte) { return at + 1u + lengthByte; }

// The entries of a message file's bytes in memory, from the first, as a node reads them: the one
// walk of the format for the tools and the tests.
struct EntryReader {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
    std::uint64_t at = 0;  // where the next entry starts

    // The next whole entry's characters; false at the end, and where the entry runs past it.
    bool Next(std::string_view& text) {
        if (at >= size || EntryEnd(at, bytes[at]) > size) return false;
        text = std::string_view(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
        at = EntryEnd(at, bytes[at]);
        return true;
    }
    // After the last whole entry: whether an entry cut short is left.
    bool Cut() const { return at < size; }
};

// False where the table cannot be opened: then no node is served. It is opened for reading and
// writing, for the run lock, so a link at its name is refused as at every name the run writes.
bool OpenNodeTable(const HostDirectory& nodeDirectory, std::uint32_t recordSize, OpenMode shareMode,
                   NodeTable& table);

// Runs of this program take their turns on locks of bytes of the node table far beyond any
// record, which the BBS never reads, so that the locks keep no BBS out of any file even where
// locks are mandatory. Each run holds the run byte, and then the turn byte, until the process
// ends: the run byte is the one that runs of earlier versions take; the turn byte orders the runs
// that went on without the run byte (another program's lock on it, or a run that hung).
// Where the system has no locks (DOS without SHARE, DOSBox's drives), the turn is the directory
// "YELLIX.RUN" beside the table, made by the run that takes it and removed by LetRunsGo.
inline constexpr std::uint64_t kRunLockOffset = 0x7FFFFFF0;
inline constexpr std::uint64_t kTurnOffset = 0x7FFFFFF1;
// The run whose turn it is shows its progress by moving its lock from one of these two bytes to
// the other after each block: runs waiting for their turn see it move, and wait as long as it
// does. Two bytes, one held at a time, so that a look that takes a lock for a moment (where the
// system has no other) can make a byte seem held, never a move.
inline constexpr std::uint64_t kPulseOffset = 0x7FFFFFF2;  // and the byte after it
enum class RunLock : std::uint8_t {
    Taken,
    Busy,         // another run holds it
    Shared,       // another program holds it in a shared lock, which no run takes: no run waits
    Unavailable,  // the file system has no locks: runs cannot take turns
};
RunLock TryLockRuns(NodeTable& table);
RunLock TryTakeTurn(NodeTable& table);
// Where another program holds even the turn byte (a shared lock of the whole table), runs take
// turns on a lock of the whole table of another kind, which no lock of bytes keeps out, where the
// system has one; a run that holds the turn byte takes it too where it can.
RunLock TryTakeWholeTurn(NodeTable& table);
// Moves this run's lock of the pulse to the other byte.
void ShowProgress(NodeTable& table);
// Which pulse byte, 1 or 2, is held while the other is not, as a waiting run sees them now; 0
// where that cannot be told (none held, both, a look that failed).
std::uint8_t PulseSeen(NodeTable& table);
// Gives back a turn that is no lock (the directory): at the end of the run's work.
void LetRunsGo(NodeTable& table);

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
// passed over, and added to passedOver: the other nodes are served all the same. A link at a
// message file's name is such a file: it is never followed, whether the listing showed it or not.
DeliveryOutcome DeliverToOccupiedNodes(const MessageFiles& files, NodeTable& table,
                                       const CountedString& message, NodeSet* passedOver = nullptr);
// The same for every entry of the batch at once, in one write to each node's file.
DeliveryOutcome DeliverBatch(const MessageFiles& files, NodeTable& table, EntryBatch& batch,
                             NodeSet* passedOver = nullptr);
