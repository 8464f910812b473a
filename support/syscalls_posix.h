// Every system call of the POSIX build, in one table: the file layer, the listing, the process and
// the terminal call the system only through the rows below (sys::open and its kin), never by the
// system's own names. The rows hold the real calls until something swaps one at run time: the test
// build of the program puts a fault injector in them, and ResetSystemCalls puts the real ones back.
// One indirect call beside a system call costs nothing that a run could measure.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Repeats a call that a signal interrupted before it did anything. Not for close: a close that
// reports EINTR has released its descriptor all the same.
template <typename Call>
auto RetryOnInterrupt(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// A directory is listed with Linux's getdents64 into a buffer of the caller's own where the C
// library declares it (glibc 2.30 and later), and through a directory stream on every other
// POSIX system, or where YELLIX_PORTABLE_LISTING asks for it.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30)) && \
    !defined(YELLIX_PORTABLE_LISTING)
#define YELLIX_LIST_WITH_GETDENTS 1
#endif

namespace sys {

// The rows, each the system call of the same name (lock: fcntl with a lock command that never
// waits; lockWhole: flock; getdents: getdents64).
struct Table {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fstat)(int fd, struct stat* status);
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    int (*faccessat)(int directory, const char* path, int mode, int flags);
    int (*lock)(int fd, int command, struct flock* lock);
    int (*lockWhole)(int fd, int operation);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ftruncate)(int fd, off_t length);
    int (*close)(int fd);
    int (*unlink)(const char* path);
#ifdef YELLIX_LIST_WITH_GETDENTS
    ssize_t (*getdents)(int fd, void* buffer, size_t count);
#else
    // The stream takes over the descriptor: closedir closes it.
    DIR* (*fdopendir)(int fd);
    struct dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
#endif
    int (*isatty)(int fd);
    int (*ttyname)(int fd, char* buffer, size_t size);
    int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
    int (*windowSize)(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
};

// The rows in use; the real system's until a row is swapped.
extern Table rows;
// The real system's rows.
const Table& RealSystemCalls();
inline void ResetSystemCalls() { rows = RealSystemCalls(); }

inline int open(const char* path, int flags, mode_t mode) { return rows.open(path, flags, mode); }
inline ssize_t read(int fd, void* buffer, size_t count) { return rows.read(fd, buffer, count); }
inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return rows.pread(fd, buffer, count, offset); }
inline ssize_t write(int fd, const void* buffer, size_t count) { return rows.write(fd, buffer, count); }
inline int fstat(int fd, struct stat* status) { return rows.fstat(fd, status); }
inline int stat(const char* path, struct stat* status) { return rows.stat(path, status); }
inline int lstat(const char* path, struct stat* status) { return rows.lstat(path, status); }
inline ssize_t readlink(const char* path, char* buffer, size_t size) { return rows.readlink(path, buffer, size); }
inline int faccessat(int directory, const char* path, int mode, int flags) {
    return rows.faccessat(directory, path, mode, flags);
}
inline int lock(int fd, int command, struct flock* lock) { return rows.lock(fd, command, lock); }
inline int lockWhole(int fd, int operation) { return rows.lockWhole(fd, operation); }
inline off_t lseek(int fd, off_t offset, int whence) { return rows.lseek(fd, offset, whence); }
inline int ftruncate(int fd, off_t length) { return rows.ftruncate(fd, length); }
inline int close(int fd) { return rows.close(fd); }
inline int unlink(const char* path) { return rows.unlink(path); }
#ifdef YELLIX_LIST_WITH_GETDENTS
inline ssize_t getdents(int fd, void* buffer, size_t count) { return rows.getdents(fd, buffer, count); }
#else
inline DIR* fdopendir(int fd) { return rows.fdopendir(fd); }
inline struct dirent* readdir(DIR* directory) { return rows.readdir(directory); }
inline int closedir(DIR* directory) { return rows.closedir(directory); }
#endif
inline int isatty(int fd) { return rows.isatty(fd); }
inline int ttyname(int fd, char* buffer, size_t size) { return rows.ttyname(fd, buffer, size); }
inline int poll(struct pollfd* fds, nfds_t count, int timeout) { return rows.poll(fds, count, timeout); }
inline int windowSize(int fd, struct winsize* size) { return rows.windowSize(fd, size); }

}  // namespace sys
