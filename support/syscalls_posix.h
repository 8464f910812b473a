// The system calls of the file layer, in one place. A test build routes them through a fault
// injector (YELLIX_FAULT_INJECTION); the shipped build calls the system directly.
#pragma once

#include <dirent.h>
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

#ifndef YELLIX_FAULT_INJECTION

inline int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
inline ssize_t read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
inline ssize_t write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }
inline ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    return ::pwrite(fd, buffer, count, offset);
}
inline int fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
inline int stat(const char* path, struct stat* status) { return ::stat(path, status); }
// A lock command that never waits (a set or a get, of either kind of record lock).
inline int lock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
// A lock of the whole file that record locks neither keep out nor are kept out by (flock).
inline int lockWhole(int fd, int operation) { return ::flock(fd, operation); }
inline off_t lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
inline int ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
inline int close(int fd) { return ::close(fd); }
inline int unlink(const char* path) { return ::unlink(path); }
#ifdef YELLIX_LIST_WITH_GETDENTS
inline ssize_t getdents(int fd, void* buffer, size_t count) { return ::getdents64(fd, buffer, count); }
#else
// The stream takes over the descriptor: closedir closes it.
inline DIR* fdopendir(int fd) { return ::fdopendir(fd); }
inline struct dirent* readdir(DIR* directory) { return ::readdir(directory); }
inline int closedir(DIR* directory) { return ::closedir(directory); }
#endif

#else

int open(const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t write(int fd, const void* buffer, size_t count);
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
int fstat(int fd, struct stat* status);
int stat(const char* path, struct stat* status);
int lock(int fd, int command, struct flock* lock);
int lockWhole(int fd, int operation);
off_t lseek(int fd, off_t offset, int whence);
int ftruncate(int fd, off_t length);
int close(int fd);
int unlink(const char* path);
#ifdef YELLIX_LIST_WITH_GETDENTS
ssize_t getdents(int fd, void* buffer, size_t count);
#else
DIR* fdopendir(int fd);
struct dirent* readdir(DIR* directory);
int closedir(DIR* directory);
#endif

#endif

}  // namespace sys
