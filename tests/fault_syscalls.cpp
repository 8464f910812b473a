// Fault injection for the program's test build: the same library as the shipped program, with
// rows of its table of system calls swapped for the ones below as the process starts. Only the
// file layer's calls are counted (a descriptor that no counted open gave, and every name under
// /dev/, passes straight through: the terminal and the standard streams). YELLIX_FAULT="N:E"
// makes the N-th call fail with errno E, "N:short" makes it move only part of its bytes. At the
// end, YELLIX_FAULT_LOG gets every call made, one a line ("kind file ordinal [open mode]"), and
// the one that was hit. YELLIX_FAULT_SWAP="N:FROM:TO" renames FROM over TO just before the N-th
// call, as another program may do between two steps of a run; several such, apart by ";", each
// at its own call. YELLIX_FAULT_APPEND="N:FROM:TO" appends FROM's bytes to TO just before the
// N-th call, as another writer's send that lands then. YELLIX_FAULT_SIGNAL="N:S" sends
// the process signal S just before the N-th call; several such, apart by ";".
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/syscalls_posix.h"

namespace {

struct Injector {
    long target = 0;  // 0: no fault
    int error = 0;    // 0 with a target: a short transfer
    long calls = 0;
    struct Swap {
        long at = 0;
        std::string from, to;
    };
    std::vector<Swap> swaps;
    std::vector<Swap> appends;
    struct Signal {
        long at = 0;
        int signal = 0;
    };
    std::vector<Signal> signals;
    std::string fired;
    std::string trace;
    std::map<int, std::string> names;        // open handles and the files they name
    std::map<std::string, int> ordinals;     // calls so far of one kind on one file

    Injector() {
        if (const char* fault = std::getenv("YELLIX_FAULT")) {
            target = std::strtol(fault, nullptr, 10);
            const char* colon = std::strchr(fault, ':');
            error = colon && std::strcmp(colon + 1, "short") != 0 ? std::atoi(colon + 1) : 0;
        }
        for (const char* request = std::getenv("YELLIX_FAULT_SIGNAL"); request && *request;) {
            char* colon = nullptr;
            const long at = std::strtol(request, &colon, 10);
            char* end = nullptr;
            signals.push_back({at, static_cast<int>(std::strtol(colon + 1, &end, 10))});
            request = *end == ';' ? end + 1 : end;
        }
        swaps = Swaps(std::getenv("YELLIX_FAULT_SWAP"));
        appends = Swaps(std::getenv("YELLIX_FAULT_APPEND"));
    }

    // "N:FROM:TO", several apart by ";".
    static std::vector<Swap> Swaps(const char* text) {
        std::vector<Swap> found;
        std::string rest = text ? text : "";
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            const std::string one = rest.substr(0, end);
            rest = end == std::string::npos ? "" : rest.substr(end + 1);
            const std::size_t first = one.find(':');
            const std::size_t second = one.find(':', first + 1);
            found.push_back({std::strtol(one.c_str(), nullptr, 10), one.substr(first + 1, second - first - 1),
                             one.substr(second + 1)});
        }
        return found;
    }

    static void AppendFile(const std::string& from, const std::string& to) {
        FILE* in = std::fopen(from.c_str(), "rb");
        FILE* out = std::fopen(to.c_str(), "ab");
        if (!in || !out) std::abort();
        for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c, out);
        std::fclose(in);
        std::fclose(out);
    }

    ~Injector() {
        const char* log = std::getenv("YELLIX_FAULT_LOG");
        if (!log) return;
        if (FILE* out = std::fopen(log, "w")) {
            std::fputs(trace.c_str(), out);
            if (!fired.empty()) std::fprintf(out, "fired %s\n", fired.c_str());
            std::fclose(out);
        }
    }

    // True when this call is the one to fail or to fall short.
    bool Hit(const char* kind, const std::string& name, const char* extra = "") {
        ++calls;
        for (const Swap& swap : swaps) {
            if (calls == swap.at && std::rename(swap.from.c_str(), swap.to.c_str()) != 0) std::abort();
        }
        for (const Swap& append : appends) {
            if (calls == append.at) AppendFile(append.from, append.to);
        }
        for (const Signal& request : signals) {
            if (calls == request.at) kill(getpid(), request.signal);
        }
        const std::string key = std::string(kind) + " " + name;
        const std::string call = key + " " + std::to_string(++ordinals[key]) + (*extra ? std::string(" ") + extra : "");
        trace += "call " + call + "\n";
        if (calls != target) return false;
        fired = call;
        return true;
    }

    std::string Name(int fd) {
        const auto it = names.find(fd);
        return it == names.end() ? "?" : it->second;
    }

    // The file's name without the directories in front of it; a directory's own name.
    static std::string Base(const char* path) {
        std::string name = path;
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        const std::size_t slash = name.rfind('/');
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
};

Injector& injector() {
    static Injector instance;
    return instance;
}

template <typename Call>
ssize_t Transfer(const char* kind, int fd, size_t count, Call call) {
    Injector& in = injector();
    if (!in.names.count(fd)) return call(count);
    if (in.Hit(kind, in.Name(fd))) {
        if (in.error) {
            errno = in.error;
            return -1;
        }
        return call(count > 1 ? count / 2 : count);
    }
    return call(count);
}

template <typename Call>
int Simple(const char* kind, int fd, Call call) {
    Injector& in = injector();
    if (!in.names.count(fd)) return call();
    if (in.Hit(kind, in.Name(fd)) && in.error) {
        errno = in.error;
        return -1;
    }
    return call();
}


const sys::Table& real = sys::RealSystemCalls();

int Open(const char* path, int flags, mode_t mode) {
    Injector& in = injector();
    if (std::strncmp(path, "/dev/", 5) == 0) return real.open(path, flags, mode);
    const char* creation = (flags & O_EXCL) ? "exclusive" : (flags & O_CREAT) ? "create" : "existing";
    if (in.Hit("open", Injector::Base(path), creation) && in.error) {
        errno = in.error;
        return -1;
    }
    const int fd = ::open(path, flags, mode);
    if (fd >= 0) in.names[fd] = Injector::Base(path);
    return fd;
}

ssize_t Read(int fd, void* buffer, size_t count) {
    return Transfer("read", fd, count, [&](size_t n) { return ::read(fd, buffer, n); });
}

ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
    return Transfer("pread", fd, count, [&](size_t n) { return ::pread(fd, buffer, n, offset); });
}

ssize_t Write(int fd, const void* buffer, size_t count) {
    return Transfer("write", fd, count, [&](size_t n) { return ::write(fd, buffer, n); });
}

int Fstat(int fd, struct stat* status) {
    return Simple("fstat", fd, [&] { return ::fstat(fd, status); });
}

int Stat(const char* path, struct stat* status) {
    Injector& in = injector();
    if (in.Hit("stat", Injector::Base(path)) && in.error) {
        errno = in.error;
        return -1;
    }
    return ::stat(path, status);
}

int Lock(int fd, int command, struct flock* lock) {
    return Simple("lock", fd, [&] { return ::fcntl(fd, command, lock); });
}

int LockWhole(int fd, int operation) {
    return Simple("lock", fd, [&] { return ::flock(fd, operation); });
}

off_t Lseek(int fd, off_t offset, int whence) {
    Injector& in = injector();
    if (in.Hit("lseek", in.Name(fd)) && in.error) {
        errno = in.error;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

int Ftruncate(int fd, off_t length) {
    return Simple("ftruncate", fd, [&] { return ::ftruncate(fd, length); });
}

int Close(int fd) {
    Injector& in = injector();
    const bool fail = in.Hit("close", in.Name(fd)) && in.error;
    in.names.erase(fd);
    const int result = ::close(fd);  // a failed close still gives the handle back
    if (fail) {
        errno = in.error;
        return -1;
    }
    return result;
}

int Unlink(const char* path) {
    Injector& in = injector();
    if (in.Hit("unlink", Injector::Base(path)) && in.error) {
        errno = in.error;
        return -1;
    }
    return ::unlink(path);
}

#ifdef YELLIX_LIST_WITH_GETDENTS
ssize_t Getdents(int fd, void* buffer, size_t count) {
    return Transfer("getdents", fd, count, [&](size_t n) { return ::getdents64(fd, buffer, n); });
}
#else
DIR* Fdopendir(int fd) { return ::fdopendir(fd); }

// Named "getdents" in the log as the Linux listing is, so that one trace serves both.
struct dirent* Readdir(DIR* directory) {
    Injector& in = injector();
    if (in.Hit("getdents", in.Name(dirfd(directory))) && in.error) {
        errno = in.error;
        return nullptr;
    }
    return ::readdir(directory);
}

int Closedir(DIR* directory) {
    Injector& in = injector();
    const int fd = dirfd(directory);
    const bool fail = in.Hit("close", in.Name(fd)) && in.error;
    in.names.erase(fd);
    const int result = ::closedir(directory);
    if (fail) {
        errno = in.error;
        return -1;
    }
    return result;
}
#endif

// The rows swapped before the program's own code runs: the table starts as the real one
// (constant-initialised), so the order of starting objects does not matter.
struct Installer {
    Installer() {
        sys::rows.open = Open;
        sys::rows.read = Read;
        sys::rows.pread = Pread;
        sys::rows.write = Write;
        sys::rows.fstat = Fstat;
        sys::rows.stat = Stat;
        sys::rows.lock = Lock;
        sys::rows.lockWhole = LockWhole;
        sys::rows.lseek = Lseek;
        sys::rows.ftruncate = Ftruncate;
        sys::rows.close = Close;
        sys::rows.unlink = Unlink;
#ifdef YELLIX_LIST_WITH_GETDENTS
        sys::rows.getdents = Getdents;
#else
        sys::rows.fdopendir = Fdopendir;
        sys::rows.readdir = Readdir;
        sys::rows.closedir = Closedir;
#endif
    }
} installer;

}  // namespace
