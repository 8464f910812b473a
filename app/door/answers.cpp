#include "app/door/answers.h"

#include "support/process.h"

namespace {

constexpr std::string_view kBlockStart = "User: ";

// Where a failure to read the block's line of this number (from 1) is reported.
CheckSite LineSite(int line) {
    constexpr CheckSite kSites[] = {CheckSite::AnswerReadSender, CheckSite::AnswerReadSecond,
                                    CheckSite::AnswerReadThird, CheckSite::AnswerReadMessage};
    return line <= 4 ? kSites[line - 1] : CheckSite::AnswerReadFurther;
}

// Two 32-bit digests of every byte of the line and its line end, FNV-1a and a multiplicative one
// (32-bit arithmetic only: cheap on every build, DOS's 16-bit code included).
struct BlockDigest {
    std::uint32_t fnv = 0x811C9DC5u;
    std::uint32_t product = 0;
    void Mix(std::uint8_t byte) {
        fnv = (fnv ^ byte) * 0x01000193u;
        product = product * 0x9E3779B1u + byte + 1u;
    }
    void Mix(const CountedString& line) {
        for (int i = 0; i < line.length; ++i) Mix(static_cast<std::uint8_t>(line.text[i]));
        Mix(13);
        Mix(10);
    }
    std::uint64_t Value() const { return static_cast<std::uint64_t>(fnv) << 32 | product; }
};

// The ending of an answer file that cannot be erased: the same whether the reset finds it so or
// the check before the first line does.
Ending EraseEnding(IoErrorCode code) { return CheckIoResult(code, CheckSite::AnswerErase); }

// Between two pieces of the file, until the first line goes out: a request to end is honoured.
Ending HonourRequests(AnswerReader& reader) {
    if (reader.sending || reader.file.read == reader.checkedAt) return GoOn();
    reader.checkedAt = reader.file.read;
    if (int request = TerminationRequested()) return Interrupted(request);
    return GoOn();
}

// dir + "YLLIX" + word + extension.
bool NameBeside(const HostDirectory& answerDirectory, std::string_view word, std::string_view extension,
                CountedString& name) {
    if (!WordFitsAName(word)) return false;
    CountedString fileName;
    return JoinWhole(fileName, {"YLLIX", word, extension}) && HostFileName(answerDirectory, fileName.View(), name);
}

}  // namespace

bool WordFitsAName(std::string_view word) {
    // A path separator would take the name out of the answer directory, a ':' names a drive or
    // (on Windows) a stream of another file, and the rest are wildcards, redirections or control
    // characters.
    constexpr std::string_view kRefused = "/\\:*?\"<>|";
    for (char c : word) {
        if (static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

Ending ReadAnswerBlock(AnswerReader& reader, AnswerBlock& block) {
    block = {};
    if (reader.started) {
        block.first = reader.nextFirst;
    } else if (Ending e = CheckIoResult(ReadLine(reader.file, block.first), LineSite(1))) {
        return e;
    }
    reader.started = true;
    reader.more = false;
    BlockDigest digest;
    digest.Mix(block.first);
    for (block.lines = 1;;) {
        if (Ending e = HonourRequests(reader)) return e;
        bool atEnd = false;
        if (Ending e = CheckIoResult(AtEndOfText(reader.file, atEnd), CheckSite::AnswerAtEnd)) return e;
        if (atEnd) break;
        CountedString text;
        if (Ending e = CheckIoResult(ReadLine(reader.file, text), LineSite(block.lines + 1))) return e;
        if (Slice(text.View(), 0, kBlockStart.size()) == kBlockStart) {
            reader.nextFirst = text;
            reader.more = true;
            block.digest = digest.Value();
            return GoOn();
        }
        digest.Mix(text);
        if (++block.lines == 4) block.fourth = text;
    }
    block.digest = digest.Value();
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerClose);
}

bool AnswerFileName(const HostDirectory& answerDirectory, std::string_view word, CountedString& name) {
    return NameBeside(answerDirectory, word, ".ASW", name);
}

bool HoldsAnswer(const AnswerBlock& block) { return block.fourth.length > 0; }

Answers AnswersOf(const AnswerBlock& block) {
    // The BBS writes its own prompts in front of the answers: "User: " and the question's.
    return {Delete(block.first, 1, 6), Delete(block.fourth, 1, 7)};
}

bool OpenAnswers(const HostDirectory& answerDirectory, std::string_view word, AnswerReader& reader) {
    if (!AnswerFileName(answerDirectory, word, reader.name) ||
        OpenTextForReading(reader.file, reader.name, Links::Refused) != kIoOk) {
        return false;
    }
    reader.identity = reader.file.opened;
    return true;
}

namespace {

// Opens the file again where the last block ended; replaced tells that the name now refers to
// another file, or to none (the BBS deletes its old file before it renames the new one onto the
// name): that file holds the blocks not yet sent, and is the next run's to send.
Ending ResumeAnswers(AnswerReader& reader) {
    const IoErrorCode opened = ReopenTextAt(reader.file, reader.name, reader.resumeAt, Links::Refused);
    if (opened == kIoFileNotFound) {
        reader.replaced = true;
        return GoOn();
    }
    if (Ending e = CheckIoResult(opened, CheckSite::AnswerResume)) return e;
    if (reader.file.opened == reader.identity) return GoOn();
    reader.replaced = true;
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerLeave);
}

}  // namespace

Ending NextAnswers(AnswerReader& reader, Answers& answers, std::uint64_t& digest, bool& found) {
    found = false;
    while (!found && (!reader.started || reader.more)) {
        if (reader.file.state == TextFile::State::Closed) {
            if (Ending e = ResumeAnswers(reader)) return e;
            if (reader.replaced) return GoOn();
        }
        AnswerBlock block;
        if (Ending e = ReadAnswerBlock(reader, block)) return e;
        if (HoldsAnswer(block)) {
            answers = AnswersOf(block);
            digest = block.digest;
            found = true;
        }
    }
    return GoOn();
}

Ending PauseAnswers(AnswerReader& reader) {
    reader.sending = true;
    // The last block closed the file at its end.
    if (reader.file.state == TextFile::State::Closed) return GoOn();
    reader.resumeAt = ConsumedBytes(reader.file);
    return CheckIoResult(CloseFile(reader.file), CheckSite::AnswerPause);
}

Ending CheckResettable(const AnswerReader& reader) {
    RecordFile file;
    const IoErrorCode opened = OpenRecordFile(file, reader.name, 1, kReadWriteDenyNone);
    if (opened == kIoOk) {
        CloseFile(file);  // nothing was written through it
        return GoOn();
    }
    // Gone already: the reset creates it where the directory lets it.
    if (opened == kIoFileNotFound) return GoOn();
    return EraseEnding(MayCreate(reader.name));
}

Ending ResetAnswerFile(const AnswerReader& reader) {
    if (reader.replaced) return GoOn();
    RecordFile file;
    // The file at the name now; read-only where it cannot be written, to tell whether it is the one
    // that was read.
    IoErrorCode opened = OpenRecordFile(file, reader.name, 1, kReadWriteDenyNone, Links::Refused);
    const bool writable = opened == kIoOk;
    if (!writable && opened != kIoFileNotFound) {
        const IoErrorCode seen = OpenRecordFile(file, reader.name, 1, kReadOnlyDenyNone, Links::Refused);
        if (seen == kIoOk || seen == kIoFileNotFound) opened = seen;
    }
    bool gone = opened == kIoFileNotFound;
    if (!gone) {
        if (Ending e = CheckIoResult(opened, CheckSite::AnswerReopen)) return e;
        // The same file, size and times: nothing has been put in its place since it was read.
        const bool same = file.opened == reader.identity;
        const IoErrorCode emptied = same && writable ? EmptyFile(file) : kIoOk;
        const IoErrorCode closed = CloseFile(file);
        if (Ending e = CheckIoResult(emptied, CheckSite::AnswerEmpty)) return e;
        if (Ending e = CheckIoResult(closed, CheckSite::AnswerResetClose)) return e;
        if (!same || writable) return GoOn();
        // Not writable in place: erased and created again, as the BBS's own reset does.
        const IoErrorCode erased = EraseFile(reader.name);
        if (erased != kIoFileNotFound) {
            if (Ending e = EraseEnding(erased)) return e;
        }
        gone = true;
    }
    // Gone before the reset, or erased by it: the BBS's rename may be on its way (it deletes the
    // old file first, and a file it cannot write is one it still replaces); an empty file made
    // first would make the system refuse it, and the BBS would leave the answers in its own
    // temporary file.
    if (gone) PauseBriefly(kRenameGraceMs);
    // Created only where the name is still free, so that the BBS can go on writing answers; a file
    // that arrived meanwhile is left as it is.
    bool existed = false;
    return CheckIoResult(CreateEmptyIfAbsent(reader.name, existed), CheckSite::AnswerCreate);
}

namespace {

constexpr std::uint32_t kDigestBytes = 8;

void StoreDigest(std::uint64_t digest, std::uint8_t* bytes) {
    for (std::uint32_t i = 0; i < kDigestBytes; ++i) bytes[i] = static_cast<std::uint8_t>(digest >> (8 * i));
}

std::uint64_t LoadDigest(const std::uint8_t* bytes) {
    std::uint64_t digest = 0;
    for (std::uint32_t i = kDigestBytes; i-- > 0;) digest = digest << 8 | bytes[i];
    return digest;
}

// The name of the memory: the answer file's, with ".SNT" for ".ASW".
bool MemoryName(const CountedString& answerName, CountedString& name) {
    name = answerName;
    if (name.length < 4) return false;
    name.text[name.length - 3] = 'S';
    name.text[name.length - 2] = 'N';
    name.text[name.length - 1] = 'T';
    return true;
}

}  // namespace

void LoadSentMemory(const AnswerReader& reader, SentMemory& memory) {
    memory.beforeCount = 0;
    if constexpr (kRememberedBlocks == 0) return;
    CountedString name;
    if (!MemoryName(reader.name, name)) return;
    RecordFile file;
    const IoErrorCode opened = OpenRecordFile(file, name, kDigestBytes, kReadOnlyDenyNone, Links::Refused);
    memory.existed = opened != kIoFileNotFound;
    if (opened != kIoOk) return;
    // Read into the room of the digests to write (empty at the start), then taken from there: no
    // buffer of its own.
    static_assert(sizeof memory.pending >= SentMemory::kRoom * kDigestBytes, "room for the stored digests");
    auto* stored = reinterpret_cast<std::uint8_t*>(memory.pending);
    std::uint32_t got = 0;
    if (ReadRecords(file, stored, SentMemory::kRoom, got) == kIoOk) {
        for (std::uint32_t i = 0; i < got; ++i) memory.before[i] = LoadDigest(stored + i * kDigestBytes);
        memory.beforeCount = got;
    }
    for (std::uint32_t i = 0; i < got; ++i) memory.pending[i] = 0;
    CloseFile(file);
}

bool WasSent(const SentMemory& memory, std::uint64_t digest) {
    for (std::uint32_t i = 0; i < memory.beforeCount; ++i) {
        if (memory.before[i] == digest) return true;
    }
    return false;
}

bool MemoryFull(const SentMemory& memory) { return kRememberedBlocks > 0 && memory.pendingCount == kRememberedBlocks; }

bool Remember(SentMemory& memory, std::uint64_t digest) {
    if (kRememberedBlocks == 0 || MemoryFull(memory)) return false;
    memory.pending[memory.pendingCount++] = digest;
    return true;
}

namespace {

// The last run's memory replaced by an empty one of this run's own; the file stays closed where
// that cannot be done.
void BeginMemory(const AnswerReader& reader, SentMemory& memory) {
    memory.begun = true;
    CountedString name;
    if (!MemoryName(reader.name, name)) return;
    const IoErrorCode erased = memory.existed ? EraseFile(name) : kIoFileNotFound;
    if (erased == kIoOk || erased == kIoFileNotFound) CreateForAppending(memory.file, name, Listed::Absent);
}

}  // namespace

void WriteSentMemory(const AnswerReader& reader, SentMemory& memory) {
    if (kRememberedBlocks == 0 || memory.pendingCount == 0) return;
    if (!memory.begun) BeginMemory(reader, memory);
    if (memory.file.open) {
        // The digests in their stored form, in place of the numbers.
        auto* stored = reinterpret_cast<std::uint8_t*>(memory.pending);
        for (std::uint32_t i = 0; i < memory.pendingCount; ++i) StoreDigest(memory.pending[i], stored + i * kDigestBytes);
        if (AppendEntry(memory.file, stored, memory.pendingCount * kDigestBytes) != kIoOk) CloseFile(memory.file);
    }
    // Written, or given up: either way the room is free again, so that a memory that cannot be
    // written never makes the lines go out in smaller batches.
    memory.pendingCount = 0;
}

void EndSentMemory(const AnswerReader& reader, SentMemory& memory) {
    if constexpr (kRememberedBlocks == 0) return;
    WriteSentMemory(reader, memory);
    if (memory.file.open) CloseFile(memory.file);
    CountedString name;
    if (!memory.begun && memory.existed && MemoryName(reader.name, name)) EraseFile(name);
}
