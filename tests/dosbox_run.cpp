/*
 * Drives a real DOSBox process from the host: files go into a directory that the guest sees as D:,
 * a batch file there does the work, and what it leaves behind is read back once DOSBox has ended.
 * The blocking runners make a temporary directory, write RUN.BAT and the configuration, then fork
 * and wait in one call. StartDosBox splits this, returning while DOSBox runs so that several can
 * overlap, and each needs a later Wait. Files are the only channel back, because the child's own
 * exit status is not examined.
 */
#include "tests/dosbox_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/temp_dir.h"

namespace {

// The ladder: from 255 down, the first "if errorlevel N" that holds (the status is at least N)
// writes N.
std::string StatusLadder() {
    std::string batch;
    for (int n = 255; n >= 1; --n) batch += "if errorlevel " + std::to_string(n) + " goto s" + std::to_string(n) + "\r\n";
    // Reached when no test held, so the status is 0. The goto keeps control from falling into
    // :s255, which would overwrite the 0. With status 3, the tests for 255 to 4 fail and the one
    // for 3 jumps to :s3.
    batch += "echo 0> D:\\STATUS.TXT\r\ngoto done\r\n";
    for (int n = 255; n >= 1; --n) {
        batch += ":s" + std::to_string(n) + "\r\necho " + std::to_string(n) + "> D:\\STATUS.TXT\r\ngoto done\r\n";
    }
    return batch + ":done\r\n";
}

// Returns in the parent as soon as the fork succeeds, so the caller owns the pid and must reap it.
// A failed chdir or exec shows up only as an exit code of the child.
pid_t StartDosBoxOn(const std::string& config, const std::string& directory, int seconds) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (chdir(directory.c_str()) != 0) _exit(125);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", directory.c_str(), 1);  // DOSBox keeps its own settings there
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        // A bounded wait: a program that never comes back leaves no status file.
        const std::string limit = std::to_string(seconds);
        // timeout sends its TERM signal after the limit and KILL five seconds later if DOSBox is
        // still there.
        execlp("timeout", "timeout", "-k", "5", limit.c_str(), "dosbox", "-conf", config.c_str(), "-noconsole",
               static_cast<char*>(nullptr));
        // Reached only if execlp failed. _exit leaves out the exit handlers and stream buffers
        // copied from the parent.
        _exit(127);
    }
    if (child < 0) throw std::runtime_error("dosbox did not run");
    return child;
}

void WaitFor(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("dosbox did not run");
}

// The configuration of a headless DOSBox that mounts the two directories and runs D:\RUN.BAT.
std::string Config(const std::string& drive, const std::string& own) {
    // "call" brings control back to the autoexec section when RUN.BAT ends, so that "exit" closes
    // DOSBox.
    return "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\nmount c \"" + drive +
           "\"\nmount d \"" + own + "\"\ncall D:\\RUN.BAT\nexit\n";
}

void CopyPrograms(const std::string& directory) {
    const std::filesystem::path program(DosProgram());
    const std::filesystem::path to(directory);
    std::filesystem::copy_file(program, to / "YELLIX.COM", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(program.parent_path() / "PROBE.COM", to / "PROBE.COM",
                               std::filesystem::copy_options::overwrite_existing);
}

// Runs D:\RUN.BAT of the directory, which DOSBox has as drive D:, with C: standing for drive.
void RunBatchIn(const TempDir& d, const std::string& drive) {
    d.Write("dosbox.conf", Config(drive, d.path()));
    WaitFor(StartDosBoxOn(d / "dosbox.conf", d.path(), 60));
}

}  // namespace

void RunBatchUnderDosBox(const std::string& drive, const std::vector<std::string>& lines) {
    TempDir d;
    std::string batch = "@echo off\r\n";
    for (const std::string& line : lines) batch += line + "\r\n";
    d.Write("RUN.BAT", batch);
    RunBatchIn(d, drive);
}

std::string DosScreen::Row(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) text += static_cast<char>(Char(row, column));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string DosProgram() {
    const char* program = std::getenv("YELLIX_DOS_COM");
    return program ? program : "";
}

std::string RunProbeUnderDosBox(const std::string& words, const std::string& result) {
    TempDir d;
    std::filesystem::copy_file(std::filesystem::path(DosProgram()).parent_path() / "PROBE.COM", d / "PROBE.COM");
    d.Write("RUN.BAT", "@echo off\r\nD:\\PROBE.COM " + words + "\r\n");
    // The same directory serves as C: and D: here.
    RunBatchIn(d, d.path());
    return d.Exists(result) ? ReadFile(d / result) : "";
}

DosRun RunUnderDosBox(const std::string& drive, const std::string& directory, const std::string& tail,
                      bool ctrlC) {
    TempDir d;
    CopyPrograms(d.path());
    // The ladder must come straight after YELLIX.COM, before PROBE.COM can set an exit status of
    // its own. Its echoes go to a file, which keeps them off the screen that is dumped next.
    d.Write("RUN.BAT", "@echo off\r\nC:\r\ncd \\" + directory + "\r\n" + (ctrlC ? "D:\\PROBE.COM CTRLC\r\n" : "") +
                           "D:\\YELLIX.COM " + tail + " > D:\\OUT.TXT\r\n" + StatusLadder() +
                           "D:\\PROBE.COM SCREEN D:\\SCREEN.BIN\r\n");
    RunBatchIn(d, drive);
    DosRun run;
    if (d.Exists("STATUS.TXT")) run.exitStatus = std::atoi(ReadFile(d / "STATUS.TXT").c_str());
    if (d.Exists("OUT.TXT")) run.standardOutput = ReadFile(d / "OUT.TXT");
    if (d.Exists("SCREEN.BIN")) {
        const std::string dump = ReadFile(d / "SCREEN.BIN");
        if (dump.size() >= 4) {
            // Four header bytes come before the cells; the unsigned casts keep values above 127
            // from turning negative.
            run.screen.rows = static_cast<unsigned char>(dump[0]);
            run.screen.columns = static_cast<unsigned char>(dump[1]);
            run.screen.cursorRow = static_cast<unsigned char>(dump[2]);
            run.screen.cursorColumn = static_cast<unsigned char>(dump[3]);
            run.screen.cells.assign(dump.begin() + 4, dump.end());
        }
        // Two bytes a cell: 25 rows of 80 columns need 4000 bytes after the header.
        if (run.screen.cells.size() != static_cast<std::size_t>(2 * run.screen.rows * run.screen.columns)) {
            throw std::runtime_error("a screen dump of another size");
        }
    }
    return run;
}

DosBox StartDosBox(const std::string& drive, const std::string& own, const std::string& lines, int seconds) {
    CopyPrograms(own);
    std::string batch = "@echo off\r\n";
    for (const char c : lines) batch += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The temporary stream closes at the end of the statement, so the batch file is complete
    // before DOSBox starts.
    std::ofstream(own + "/RUN.BAT", std::ios::binary) << batch;
    const std::string config = own + "/dosbox.conf";
    std::ofstream(config, std::ios::binary) << Config(drive, own);
    return {StartDosBoxOn(config, own, seconds)};
}

void Wait(DosBox& dosbox) {
    if (dosbox.pid > 0) WaitFor(dosbox.pid);
    // Clearing the pid makes a second Wait do nothing, where waiting again for a reaped child
    // would throw.
    dosbox.pid = -1;
}
