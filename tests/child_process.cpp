/*
 * Forks children for the tests, each ended by _exit or replaced by exec. A lock holder and its
 * parent talk over two pipes: one byte tells whether the lock was taken, a later one tells the
 * child to finish. Started programs are handed back as a pid, to be passed once to ExitStatusOf,
 * which waits for the child and so reaps it.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include <cstdlib>

// Leaving by _exit skips the exit handlers and buffered output inherited from the test process.
// Only the low eight bits of the result survive: a body that returns 256 reads as 0.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    // A failed fork must be caught before waitpid, which takes -1 as "any child" and could reap
    // another one.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void DropRoot() {
    if (geteuid() != 0) return;
    constexpr uid_t kNobody = 65534;
    // The groups go first, as the right to change them is lost with the user id. A failure ends
    // the process, so nothing after it runs as root.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

namespace {

// F_SETLK does not wait: a conflicting lock gives false at once. Such locks belong to the process
// and are not inherited over fork, so a holder must take them itself.
bool LockByte(int fd, short type, long long start, long long length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    return fcntl(fd, F_SETLK, &lock) == 0;
}

// Until the release pipe speaks: moves the lock between the pulse bytes every so often, for a
// while, as a run at work does after each block.
void Pulse(int fd, int release, const HeldLock& held) {
    int pulse = 0;  // the byte held: 0x7FFFFFF2 + pulse - 1, none at first
    for (int waited = 0;; waited += held.pulseEveryMs) {
        pollfd ready{release, POLLIN, 0};
        if (poll(&ready, 1, held.pulseEveryMs) != 0) return;
        // With a pulse every 100 ms for 250 ms, the lock moves at waited 0, 100 and 200; from 300
        // on it stays put while the loop still listens for the release.
        if (held.pulseForMs != 0 && waited >= held.pulseForMs) continue;
        const int next = pulse == 1 ? 2 : 1;
        LockByte(fd, F_WRLCK, 0x7FFFFFF2 + next - 1, 1);
        // The next byte is asked for before the last one is freed, so a move does not begin by
        // letting go.
        if (pulse != 0) LockByte(fd, F_UNLCK, 0x7FFFFFF2 + pulse - 1, 1);
        pulse = next;
    }
}

}  // namespace

LockHolder::LockHolder(const std::string& nodeTable, std::function<void()> beforeLettingGo, HeldLock held) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(nodeTable.c_str(), O_RDWR);
        bool taken = fd >= 0 && LockByte(fd, held.shared ? F_RDLCK : F_WRLCK, held.start, held.length);
        if (held.pulseEveryMs > 0) taken = taken && LockByte(fd, F_WRLCK, 0x7FFFFFF1, 1);
        const char answer = taken ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        if (held.pulseEveryMs > 0) Pulse(fd, release_[0], held);
        char go = 0;
        // Pulse only polls, so the release byte is still in the pipe for this read.
        if (read(release_[0], &go, 1) < 0) _exit(1);
        beforeLettingGo();
        _exit(0);
    }
    char taken = 0;
    if (read(ready[0], &taken, 1) != 1 || taken != 'y') throw std::runtime_error("no lock");
    close(ready[0]);
    close(ready[1]);
}

void LockHolder::LetGo() {
    // Clearing pid_ below makes a second call do nothing, as when the destructor follows an
    // explicit LetGo.
    if (pid_ <= 0) return;
    if (write(release_[1], "g", 1) != 1) {
    }
    // Once this returns, beforeLettingGo has run and the child's exit has dropped its locks.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

pid_t StartRun(const std::string& directory, const char* word, const std::function<void()>& inChild) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (chdir(directory.c_str()) != 0) _exit(125);
        // Runs after chdir, so relative paths in it start from the directory.
        if (inChild) inChild();
        execl(YELLIX_PATH, YELLIX_PATH, word, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int ExitStatusOf(pid_t child, int* signal) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // Left unwritten when waitpid fails; 0 means that no signal ended the child.
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t StartCommand(const std::string& directory, const std::vector<std::string>& command) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (chdir(directory.c_str()) != 0) _exit(125);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int RunAllAtOnce(const std::string& directory, const std::vector<std::vector<std::string>>& commands) {
    std::vector<pid_t> children;
    for (const std::vector<std::string>& command : commands) children.push_back(StartCommand(directory, command));
    int clean = 0;
    // Waiting in starting order loses nothing: a child that ends early keeps its status until its
    // turn.
    for (const pid_t child : children) clean += ExitStatusOf(child) == 0 ? 1 : 0;
    return clean;
}
