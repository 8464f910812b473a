// The real rows of the Windows build's table of Win32 calls.
#include "support/syscalls_win32.h"

namespace win {

namespace {

// The initialiser is positional, so the order must match the members of Table. The compiler
// catches a misplaced entry only when the types differ: CloseHandle, SetEndOfFile and FindClose
// share one type and could trade places unnoticed.
const Table kReal = {
    ::GetLastError,
    ::SetLastError,
    ::CreateFileA,
    ::CloseHandle,
    ::GetFileType,
    ::GetFileInformationByHandle,
    ::ReadFile,
    ::WriteFile,
    ::SetFilePointerEx,
    ::SetEndOfFile,
    ::GetFileSizeEx,
    ::DeleteFileA,
    ::GetFileAttributesA,
    ::SetFileAttributesA,
    ::LockFileEx,
    ::UnlockFileEx,
    ::FindFirstFileA,
    ::FindNextFileA,
    ::FindClose,
    ::GetFinalPathNameByHandleA,
    ::FormatMessageA,
    ::GetStdHandle,
    ::GetConsoleMode,
    ::GetConsoleScreenBufferInfo,
    ::SetConsoleTextAttribute,
    ::SetConsoleCursorPosition,
    ::WriteConsoleW,
    ::ReadConsoleOutputAttribute,
    ::FillConsoleOutputCharacterW,
    ::FillConsoleOutputAttribute,
    ::ScrollConsoleScreenBufferW,
    ::MultiByteToWideChar,
    ::SetErrorMode,
    ::SetConsoleCtrlHandler,
    ::Sleep,
    ::GetTickCount64,
    ::ExitProcess,
};

}  // namespace

// A copy, so swapping a row here leaves kReal intact for a later reset.
Table rows = kReal;

// kReal has internal linkage, so other units reach it only through this reference.
const Table& RealSystemCalls() { return kReal; }

}  // namespace win
