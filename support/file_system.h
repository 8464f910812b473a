// The seam between the file layer and the system: one table of the platform's file operations
// (support/fileio_platform.h), chosen at run time. The real system's table is the platform's own
// functions; the dry run is a table of its own (support/fileio_dry_run.cpp), whose rows that
// would change something reach no system call at all. Where memory is tight (DOS, which has no
// dry run), the real table is the only one and the compiler calls its rows directly.
#pragma once

#include "support/fileio_platform.h"

struct FileSystem {
    IoErrorCode (*open)(const char* name, const OpenRequest& request, FileHandle& handle, FileIdentity& opened);
    IoErrorCode (*read)(FileHandle handle, void* buffer, std::uint32_t size, std::uint32_t& got);
    IoErrorCode (*readAt)(FileHandle handle, std::uint64_t offset, void* buffer, std::uint32_t size,
                          std::uint32_t& got);
    IoErrorCode (*truncate)(FileHandle handle, std::uint64_t size);
    IoErrorCode (*seek)(FileHandle handle, std::uint64_t offset);
    IoErrorCode (*size)(FileHandle handle, std::uint64_t& size);
    IoErrorCode (*erase)(const char* name);
    IoErrorCode (*append)(FileHandle handle, const void* data, std::uint32_t count, std::uint64_t& partialFrom);
    IoErrorCode (*tryLock)(FileHandle handle, std::uint64_t offset, std::uint32_t length, bool& taken);
    IoErrorCode (*tryLockWhole)(FileHandle handle, bool& taken);
    IoErrorCode (*unlock)(FileHandle handle, std::uint64_t offset, std::uint32_t length);
    IoErrorCode (*lockSeen)(FileHandle handle, std::uint64_t offset, std::uint32_t length, LockSeen& holder);
    IoErrorCode (*tryTurn)(const char* name, bool lookAtAge, bool& taken);
    IoErrorCode (*endTurn)(const char* name);
    IoErrorCode (*close)(FileHandle handle);
    IoErrorCode (*listDirectory)(const char* directory, EntryVisitor visit, void* context);
    IoErrorCode (*identityOf)(const char* name, FileIdentity& identity);
    IoErrorCode (*linkAt)(const char* name, bool& isLink, char* target, int size);
    IoErrorCode (*mayCreate)(const char* name);
};

inline constexpr FileSystem kRealFileSystem = {
    SystemOpen,    SystemRead,         SystemReadAt,  SystemTruncate, SystemSeek,       SystemSize,
    SystemErase,   SystemAppend,       SystemTryLock, SystemTryLockWhole, SystemUnlock, SystemLockSeen,
    SystemTryTurn, SystemEndTurn,      SystemClose,   SystemListDirectory, SystemIdentityOf, SystemLinkAt,
    SystemMayCreate,
};

#ifdef YELLIX_ONE_FILE_SYSTEM
inline constexpr const FileSystem& CurrentFileSystem() { return kRealFileSystem; }
#else
// The table the file layer calls now: the real one until a dry run begins.
const FileSystem& CurrentFileSystem();
void UseFileSystem(const FileSystem& system);
// The dry run's table (support/fileio_dry_run.cpp).
const FileSystem& DryRunFileSystem();
#endif
