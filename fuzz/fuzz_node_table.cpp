// The configuration record and the node table, made of any bytes: the directory fields come out
// as stored, and the walk delivers one whole entry to every occupied node among the first 255
// whole records, and to no other.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bbs/config.h"
#include "bbs/nodes.h"
#include "fuzz/scratch.h"

namespace {

void RemoveMessageFiles(const std::string& directory) {
    DIR* dir = opendir(directory.c_str());
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "MESSAGE.", 8) == 0) unlink((directory + entry->d_name).c_str());
    }
    closedir(dir);
}

// A directory of the run's own in TMPDIR (or /tmp), removed with what it holds when the fuzzer
// ends.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        std::string name = ScratchName("yellix-fuzz-nodes-XXXXXX");
        if (!mkdtemp(name.data())) std::abort();
        path = name + "/";
    }
    ~ScratchDirectory() {
        RemoveMessageFiles(path);
        unlink((path + "MULTNODE.DAT").c_str());
        rmdir(path.c_str());
    }
};

void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The directory fields of a record made of the input; never used as a path here.
    std::uint8_t bytes[kLargestConfigRecord] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(size, sizeof bytes));
    BbsConfigRecord record;
    KeepFields(LayoutForSize(9471), bytes, static_cast<std::uint32_t>(std::min<std::size_t>(size, sizeof bytes)), record);
    const CountedString answers = AnswerDirectory(record);
    const CountedString nodes = NodeDirectory(record);
    if (answers.length != bytes[41] || nodes.length != bytes[5908]) std::abort();  // family A
    if (std::memcmp(answers.text, bytes + 42, answers.length) != 0) std::abort();

    static const ScratchDirectory scratch;
    const std::string& directory = scratch.path;
    WriteAll(directory + "MULTNODE.DAT", data, size);
    NodeTable table;
    HostDirectory nodeDirectory;
    nodeDirectory.path = Text(directory);
    if (!OpenNodeTable(nodeDirectory, 198, kReadWriteDenyNone, table)) std::abort();
    const CountedString message = Text("\x07|11fuzz%LF");
    const MessageFiles files{nodeDirectory, "MESSAGE.", ""};
    const DeliveryOutcome outcome = DeliverToOccupiedNodes(files, table, message);
    CloseFile(table.file);

    const std::size_t records = std::min<std::size_t>(size / 198, 255);
    const bool partial = size % 198 != 0 && size / 198 < 255;
    const bool shortRead = outcome.step == DeliveryOutcome::Step::TableRead && outcome.code == kIoShortRead;
    if (partial != shortRead) std::abort();
    if (!partial && outcome.step != DeliveryOutcome::Step::Done) std::abort();
    for (std::size_t i = 0; i < 256; ++i) {
        const std::string name = directory + "MESSAGE." + std::to_string(i + 1);
        const bool occupied = i < records && (data[i * 198] | data[i * 198 + 1]) != 0;
        const bool exists = access(name.c_str(), F_OK) == 0;
        if (occupied != exists) std::abort();
    }
    RemoveMessageFiles(directory);
    return 0;
}
