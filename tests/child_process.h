// Runs a piece of a test in a child process, where it may change what a test process must not:
// its user, its limits, its signals.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The child's exit status, or -1 when it did not exit normally.
int InChild(const std::function<int()>& body);
// Becomes the unprivileged user "nobody" when running as root, so that permission bits count.
void DropRoot();

// The lock a LockHolder holds: a run's of the run byte, unless told otherwise.
struct HeldLock {
    bool shared = false;  // another program's read lock of the bytes instead
    long long start = 0x7FFFFFF0;
    long long length = 1;  // 0: to the end of any file
    // A run at work: it holds the turn byte too, and moves its lock between the pulse bytes this often,
    // for pulseForMs (0: until it lets go), then no more, as a run that hangs.
    int pulseEveryMs = 0;
    int pulseForMs = 0;
};

// Another run of the program that holds the run lock, in a child process, until it is told to let
// go; it then does what it was given to do before it lets go.
class LockHolder {
public:
    LockHolder(const std::string& nodeTable, std::function<void()> beforeLettingGo, HeldLock held = {});
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { LetGo(); }
    void LetGo();

private:
    pid_t pid_ = 0;
    int release_[2] = {-1, -1};
};

// Starts the command (a program and its arguments) in the directory, in a session of its own.
pid_t StartCommand(const std::string& directory, const std::vector<std::string>& command);
// Starts every command (a program and its arguments) in the directory at once, each in a session
// of its own, before waiting for the first; gives how many exited with status 0.
int RunAllAtOnce(const std::string& directory, const std::vector<std::vector<std::string>>& commands);
// Starts the built program in the directory with the word, in a session of its own (no terminal),
// with whatever is done in the child before the program starts.
pid_t StartRun(const std::string& directory, const char* word, const std::function<void()>& inChild = nullptr);
// The exit status, or -1 when the child did not exit normally; signal gets what ended it, if any.
int ExitStatusOf(pid_t child, int* signal = nullptr);
