// The file layer's mode that changes nothing, on real files and on every platform: each open is
// made as asked, an absent file is judged and not created, and no append or truncation lands;
// the watcher hears of each; the mode ends and the layer changes files again.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "tests/temp_dir.h"

namespace {

struct Heard {
    std::vector<FileEvent::Kind> kinds;
    std::vector<IoErrorCode> codes;
};

void Listen(void* context, const FileEvent& event) {
    auto& heard = *static_cast<Heard*>(context);
    heard.kinds.push_back(event.kind);
    heard.codes.push_back(event.code);
}

TEST(FileLayerUnchanged, OpensAsAskedAndChangesNothing) {
    TempDir dir;
    dir.Write("kept", "abc");
    Heard heard;
    LeaveFilesUnchanged(Listen, &heard);
    RecordFile file;
    // An existing file: opened for real, read as it is, neither appended to nor cut.
    ASSERT_EQ(CreateForAppending(file, Text(dir / "kept")), kIoOk);
    EXPECT_EQ(AppendEntry(file, "xyz", 3), kIoOk);
    EXPECT_EQ(EmptyFile(file), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    // An absent file in a directory that takes new files: judged creatable, and stands as empty.
    ASSERT_EQ(CreateForAppending(file, Text(dir / "new")), kIoOk);
    std::uint8_t record[4];
    EXPECT_EQ(ReadRecord(file, record), kIoShortRead);
    bool taken = false;
    EXPECT_EQ(TryLockBytes(file, 0, 1, taken), kIoOk);
    EXPECT_TRUE(taken);
    EXPECT_EQ(AppendEntry(file, "xyz", 3), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    // An absent file in an absent directory fails as the run's open would.
    RecordFile nowhere;
    const IoErrorCode missing = CreateForAppending(nowhere, Text(dir / "gone/new"));
    EXPECT_NE(missing, kIoOk);
    AllowFileChanges();
    EXPECT_EQ(ReadFile(dir / "kept"), "abc");
    EXPECT_FALSE(dir.Exists("new"));
    using Kind = FileEvent::Kind;
    // The open in a missing directory is heard as an open or as a creation, as the system tells a
    // missing directory from a missing file (Windows: error 3) or not (POSIX: error 2).
    const std::vector<Kind> expected = {Kind::Open, Kind::Append, Kind::Truncate, Kind::Create, Kind::Append};
    ASSERT_EQ(heard.kinds.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<Kind>(heard.kinds.begin(), heard.kinds.end() - 1), expected);
    EXPECT_EQ(heard.codes.back(), missing);
    // The same open with changes allowed fails with the same code, and the mode is over.
    EXPECT_EQ(CreateForAppending(nowhere, Text(dir / "gone/new")), missing);
    ASSERT_EQ(CreateForAppending(file, Text(dir / "new")), kIoOk);
    EXPECT_EQ(AppendEntry(file, "xyz", 3), kIoOk);
    EXPECT_EQ(CloseFile(file), kIoOk);
    EXPECT_EQ(ReadFile(dir / "new"), "xyz");
    EXPECT_EQ(heard.kinds.size(), expected.size() + 1);
}

TEST(FileLayerUnchanged, ErrorWords) {
    char words[128];
    ErrorText(kIoFileNotFound, words, sizeof words);
    EXPECT_GT(std::string(words).size(), 3u);
    EXPECT_EQ(std::string(words).find('\n'), std::string::npos);
    ErrorText(kIoShortRead, words, sizeof words);
    EXPECT_EQ(std::string(words), "a record of fewer bytes than its size");
    ErrorText(kIoFileNotFound, words, 4);
    EXPECT_EQ(std::string(words).size(), 3u);
}

}  // namespace
