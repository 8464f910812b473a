// The answer file that the BBS leaves in its answer directory, named after the command-line word.
// The BBS keeps one block in it for each user who answered, oldest first: "User: " and the name,
// "Date: " and the time, an empty line, then the form's lines, the question's first.
#pragma once

#include <string_view>

#include "app/door/ending.h"
#include "bbs/dos_paths.h"
#include "support/console.h"

struct Answers {
    CountedString senderText;   // the block's line 1 from its 7th character on
    CountedString messageText;  // the block's line 4 from its 8th character on
};

// The answer file is read only to be reset, so every open of it refuses a link at its name: a link
// is an answer file that cannot be opened, and what it names is neither sent nor emptied.
// Reads the answer file one block at a time, so that a file of any size needs no more room than
// one block's lines. While lines go out the file is closed (where an open file cannot be deleted,
// the BBS must be able to replace it while they are delivered) and opened again where it stopped.
struct AnswerReader {
    CountedString name;  // the answer file's name on the host
    TextFile file;
    FileIdentity identity;    // the file as the first open found it
    std::uint64_t resumeAt = 0;  // where reading goes on once the file is opened again
    CountedString nextFirst;  // the line that starts the next block
    bool started = false;     // the first block has been read
    bool more = false;        // a next block starts at nextFirst
    bool replaced = false;    // the file read is no longer at its name: nothing more is read or reset
    // Until the first line goes out, a request to end the process ends the run between two pieces
    // of the file, however long the file. (False at the start: the run's state is all zero bytes.)
    bool sending = false;
    std::uint64_t checkedAt = 0;  // how far the file had been read at the last look for a request
};

// One block's lines as the run reads them.
struct AnswerBlock {
    CountedString first;   // line 1
    CountedString fourth;  // line 4, empty where the block has none
    int lines = 0;         // how many lines the block has
    std::uint64_t digest = 0;  // of every line as read, to know the block again
};

// An empty fourth line is a form that was never answered: nothing to send.
bool HoldsAnswer(const AnswerBlock& block);
Answers AnswersOf(const AnswerBlock& block);

// Whether the word holds no character that a DOS or Windows name cannot hold: a path separator,
// ':', '*', '?', '"', '<', '>', '|', a control character. Checked on every build.
bool WordFitsAName(std::string_view word);
// AnswerDirectory + "YLLIX" + word + ".ASW". False where the word does not fit a name (above), or
// where the whole name would not fit: such a name is never used.
bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name);
// False where the file cannot be opened for reading (or its name cannot be made).
bool OpenAnswers(const HostDirectory& answerDirectory, std::string_view word, AnswerReader& reader);
// The next block, whatever it holds; call while reader.more, or before the first block.
Ending ReadAnswerBlock(AnswerReader& reader, AnswerBlock& block);
// The next block that holds an answer, and its digest; found is false when none is left. Where
// PauseAnswers closed the file, this opens it again, and stops (found false, replaced true) where
// the name no longer refers to the file that was read.
Ending NextAnswers(AnswerReader& reader, Answers& answers, std::uint64_t& digest, bool& found);
// Closes the file while lines go out (where an open file cannot be deleted, the BBS must be able
// to replace it meanwhile); the next NextAnswers opens it again where it stopped.
Ending PauseAnswers(AnswerReader& reader);
// Whether the reset can be made, asked before the first line goes out: the file can be written
// in place, or its directory lets it be erased and created again. Where it cannot, the run ends
// with the reset's own report before anything is sent, and the file stays as it is.
Ending CheckResettable(const AnswerReader& reader);
// Empties the answer file, but only while its name still refers to the file that was read, as it
// was read: a file that the BBS has put in its place since then is left as it is. A file that
// cannot be written in place is erased and created again empty. Where the file is gone, the BBS
// may be about to rename its new one onto the name (it deletes first), which a system that refuses
// to rename onto an existing name would then refuse: the reset waits for that rename to land and
// creates the file empty only where the name is still free.
Ending ResetAnswerFile(const AnswerReader& reader);
// How long the reset gives the BBS's rename to land, at least.
inline constexpr std::uint32_t kRenameGraceMs = 1000;

// What the door has sent of the answer file, kept beside it in "YLLIX" word ".SNT": the digest of
// each block, 8 bytes a block, least significant byte first. The BBS never appends in place: it
// builds a new file from the old one (without the answering user's earlier block, the new block
// at the end) and renames it over the name. Built from a file the run had read, or renamed in just
// after the run emptied it, the new file holds blocks already sent; the next run finds them in the
// memory and passes over them. A memory of digests, not of a length of the file, still knows the
// blocks when one user's earlier block has been taken out. The file holds what the last run sent
// and what it found again; a run that sends nothing and finds nothing again erases it. A build
// with little memory (DOS: one 64 KB segment) remembers fewer blocks at a time: where the room is
// full, the lines gathered go out and the memory is written before more are read. A build that
// remembers no block keeps no such file.
#ifdef YELLIX_REMEMBERED_BLOCKS
inline constexpr std::uint32_t kRememberedBlocks = YELLIX_REMEMBERED_BLOCKS;
#else
inline constexpr std::uint32_t kRememberedBlocks = 2048;
#endif
struct SentMemory {
    bool existed = false;  // the file was there at the start of the run
    static constexpr std::uint32_t kRoom = kRememberedBlocks > 0 ? kRememberedBlocks : 1;
    std::uint64_t before[kRoom] = {};  // as the last run left it (its first blocks)
    std::uint32_t beforeCount = 0;
    std::uint64_t pending[kRoom] = {};  // settled since the last write
    std::uint32_t pendingCount = 0;
    RecordFile file;       // open from the first write to the end of the run
    bool begun = false;    // the memory of this run has been started
};
// Reads the memory beside the answer file; one that cannot be read is an empty one (at worst a
// block the BBS copied goes out twice).
void LoadSentMemory(const AnswerReader& reader, SentMemory& memory);
bool WasSent(const SentMemory& memory, std::uint64_t digest);
// Notes a block as sent (or found again); false where no more room is left until the next write.
bool Remember(SentMemory& memory, std::uint64_t digest);
bool MemoryFull(const SentMemory& memory);
// Writes what was noted since the last write: the first write of a run replaces the last run's
// memory, by an exclusive create that follows no link. A write that fails is given up.
void WriteSentMemory(const AnswerReader& reader, SentMemory& memory);
// Closes the memory, or erases it where this run noted nothing.
void EndSentMemory(const AnswerReader& reader, SentMemory& memory);
