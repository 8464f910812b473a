// The system calls of the file layer, in one place. A test build routes them through a fault
// injector (YELLIX_FAULT_INJECTION); the shipped build calls the system directly.
#pragma once

#include <fcntl.h>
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
// Tries once for the lock; never waits.
inline int lock(int fd, struct flock* lock) { return ::fcntl(fd, F_SETLK, lock); }
inline off_t lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
inline int ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
inline int close(int fd) { return ::close(fd); }
inline int unlink(const char* path) { return ::unlink(path); }

#else

int open(const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t write(int fd, const void* buffer, size_t count);
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset);
int fstat(int fd, struct stat* status);
int lock(int fd, struct flock* lock);
off_t lseek(int fd, off_t offset, int whence);
int ftruncate(int fd, off_t length);
int close(int fd);
int unlink(const char* path);

#endif

}  // namespace sys
