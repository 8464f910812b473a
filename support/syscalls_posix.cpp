// The real rows of the POSIX build's table of system calls.
#include "support/syscalls_posix.h"

namespace sys {

namespace {

// Each row a plain call of the system's own function, so that a fortified C library's inline
// wrappers stay in force.
constexpr Table kReal = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    [](int fd, void* buffer, size_t count, off_t offset) { return ::pread(fd, buffer, count, offset); },
    [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    [](int fd, struct stat* status) { return ::fstat(fd, status); },
    [](const char* path, struct stat* status) { return ::stat(path, status); },
    [](const char* path, struct stat* status) { return ::lstat(path, status); },
    [](const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); },
    [](int directory, const char* path, int mode, int flags) { return ::faccessat(directory, path, mode, flags); },
    [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); },
    [](int fd, off_t length) { return ::ftruncate(fd, length); },
    [](int fd) { return ::close(fd); },
    [](const char* path) { return ::unlink(path); },
#ifdef YELLIX_LIST_WITH_GETDENTS
    [](int fd, void* buffer, size_t count) { return ::getdents64(fd, buffer, count); },
#else
    [](int fd) { return ::fdopendir(fd); },
    [](DIR* directory) { return ::readdir(directory); },
    [](DIR* directory) { return ::closedir(directory); },
#endif
    [](int fd) { return ::isatty(fd); },
    [](int fd, char* buffer, size_t size) { return ::ttyname_r(fd, buffer, size); },
    [](struct pollfd* fds, nfds_t count, int timeout) { return ::poll(fds, count, timeout); },
    [](int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); },
};

}  // namespace

// A writable copy of the constant table: swapping a row here changes what the sys:: wrappers call
// from then on and leaves kReal as it was, so there is something to go back to. As kReal is a
// constant expression, the copy is in place before any constructor of a static object runs, and a
// system call made that early finds its row filled.
Table rows = kReal;

// Hands out the constant table itself, not rows, so the answer is the same while a row is swapped:
// a replacement can reach the system's call through it, where sys::write from a swapped write row
// would come back to itself. The reference stays good for the whole run.
const Table& RealSystemCalls() { return kReal; }

}  // namespace sys
