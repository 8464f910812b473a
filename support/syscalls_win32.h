// Every Win32 call of the Windows build, in one table, as syscalls_posix.h is for POSIX: the file
// layer, the listing, the process and the terminal call the system only through the rows below
// (win::CreateFileA and its kin), never by the system's own names. The rows hold the real calls;
// ResetSystemCalls puts them back after a row was swapped.
#pragma once

#include <windows.h>

namespace win {

// The rows, each the Win32 function of the same name and type.
struct Table {
    // The leading :: names the system's function, not the member or the wrapper in win that shares
    // its name. Taking the type from the declaration keeps the calling convention and parameters
    // exact, so a replacement of another signature does not compile.
    decltype(&::GetLastError) GetLastError;
    decltype(&::SetLastError) SetLastError;
    // Failure is INVALID_HANDLE_VALUE, not null, and ConsoleTerminal tests for exactly that; a
    // replacement that reports a missing console must return the same value.
    decltype(&::CreateFileA) CreateFileA;
    decltype(&::CloseHandle) CloseHandle;
    decltype(&::GetFileType) GetFileType;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::ReadFile) ReadFile;
    decltype(&::WriteFile) WriteFile;
    decltype(&::SetFilePointerEx) SetFilePointerEx;
    decltype(&::SetEndOfFile) SetEndOfFile;
    decltype(&::GetFileSizeEx) GetFileSizeEx;
    decltype(&::DeleteFileA) DeleteFileA;
    decltype(&::GetFileAttributesA) GetFileAttributesA;
    decltype(&::SetFileAttributesA) SetFileAttributesA;
    decltype(&::LockFileEx) LockFileEx;
    decltype(&::UnlockFileEx) UnlockFileEx;
    decltype(&::FindFirstFileA) FindFirstFileA;
    decltype(&::FindNextFileA) FindNextFileA;
    decltype(&::FindClose) FindClose;
    decltype(&::GetFinalPathNameByHandleA) GetFinalPathNameByHandleA;
    decltype(&::FormatMessageA) FormatMessageA;
    decltype(&::GetStdHandle) GetStdHandle;
    decltype(&::GetConsoleMode) GetConsoleMode;
    // ConsoleTerminal takes its size and origin from srWindow, whose edges are inclusive: Left 0
    // and Right 79 give 80 columns. A zero result makes it keep the values it had.
    decltype(&::GetConsoleScreenBufferInfo) GetConsoleScreenBufferInfo;
    decltype(&::SetConsoleTextAttribute) SetConsoleTextAttribute;
    // Takes buffer coordinates, not window ones: with the window's top at buffer row 100, the
    // terminal's row 2 arrives here as Y 102.
    decltype(&::SetConsoleCursorPosition) SetConsoleCursorPosition;
    decltype(&::WriteConsoleW) WriteConsoleW;
    // When this returns zero, AttributeAtCursor falls back to the buffer's current wAttributes.
    decltype(&::ReadConsoleOutputAttribute) ReadConsoleOutputAttribute;
    decltype(&::FillConsoleOutputCharacterW) FillConsoleOutputCharacterW;
    decltype(&::FillConsoleOutputAttribute) FillConsoleOutputAttribute;
    // The terminal scrolls with this only when fewer lines than the window's height are asked for;
    // otherwise the two Fill rows above blank the window. Scrolling 3 lines with the window's top
    // at 10 passes a destination Y of 7, and the clip rectangle keeps the moved text inside the
    // window.
    decltype(&::ScrollConsoleScreenBufferW) ScrollConsoleScreenBufferW;
    decltype(&::MultiByteToWideChar) MultiByteToWideChar;
    decltype(&::SetErrorMode) SetErrorMode;
    decltype(&::SetConsoleCtrlHandler) SetConsoleCtrlHandler;
    decltype(&::Sleep) Sleep;
    decltype(&::GetTickCount64) GetTickCount64;
    // A further call needs a member here, its entry at the same position in kReal, and a wrapper
    // below.
    decltype(&::ExitProcess) ExitProcess;
};

// The rows in use; the real system's until a row is swapped.
extern Table rows;
// The real system's rows.
const Table& RealSystemCalls();
// Assigns the whole table, so all swapped rows revert at once. It is a plain assignment without a
// lock, so no other thread may be calling through the rows meanwhile.
inline void ResetSystemCalls() { rows = RealSystemCalls(); }

// Each call through its row; the row's own type converts the arguments.
template <typename... Args> auto GetLastError(Args... args) { return rows.GetLastError(args...); }
template <typename... Args> auto SetLastError(Args... args) { return rows.SetLastError(args...); }
// Arguments are deduced by value before the row sees them, so a null pointer must be written
// nullptr: a literal 0 would arrive as an int variable, which does not convert to a pointer.
template <typename... Args> auto CreateFileA(Args... args) { return rows.CreateFileA(args...); }
template <typename... Args> auto CloseHandle(Args... args) { return rows.CloseHandle(args...); }
template <typename... Args> auto GetFileType(Args... args) { return rows.GetFileType(args...); }
template <typename... Args> auto GetFileInformationByHandle(Args... args) { return rows.GetFileInformationByHandle(args...); }
// Nothing runs between the row's return and the wrapper's, so the last-error value of a failed
// call is still there for win::GetLastError.
template <typename... Args> auto ReadFile(Args... args) { return rows.ReadFile(args...); }
template <typename... Args> auto WriteFile(Args... args) { return rows.WriteFile(args...); }
template <typename... Args> auto SetFilePointerEx(Args... args) { return rows.SetFilePointerEx(args...); }
template <typename... Args> auto SetEndOfFile(Args... args) { return rows.SetEndOfFile(args...); }
template <typename... Args> auto GetFileSizeEx(Args... args) { return rows.GetFileSizeEx(args...); }
template <typename... Args> auto DeleteFileA(Args... args) { return rows.DeleteFileA(args...); }
template <typename... Args> auto GetFileAttributesA(Args... args) { return rows.GetFileAttributesA(args...); }
template <typename... Args> auto SetFileAttributesA(Args... args) { return rows.SetFileAttributesA(args...); }
template <typename... Args> auto LockFileEx(Args... args) { return rows.LockFileEx(args...); }
template <typename... Args> auto UnlockFileEx(Args... args) { return rows.UnlockFileEx(args...); }
template <typename... Args> auto FindFirstFileA(Args... args) { return rows.FindFirstFileA(args...); }
template <typename... Args> auto FindNextFileA(Args... args) { return rows.FindNextFileA(args...); }
template <typename... Args> auto FindClose(Args... args) { return rows.FindClose(args...); }
template <typename... Args> auto GetFinalPathNameByHandleA(Args... args) { return rows.GetFinalPathNameByHandleA(args...); }
template <typename... Args> auto FormatMessageA(Args... args) { return rows.FormatMessageA(args...); }
template <typename... Args> auto GetStdHandle(Args... args) { return rows.GetStdHandle(args...); }
template <typename... Args> auto GetConsoleMode(Args... args) { return rows.GetConsoleMode(args...); }
template <typename... Args> auto GetConsoleScreenBufferInfo(Args... args) { return rows.GetConsoleScreenBufferInfo(args...); }
template <typename... Args> auto SetConsoleTextAttribute(Args... args) { return rows.SetConsoleTextAttribute(args...); }
// A braced list such as {0, 0} cannot be deduced for Args; the position has to be passed as a
// COORD, as ConsoleTerminal does with At.
template <typename... Args> auto SetConsoleCursorPosition(Args... args) { return rows.SetConsoleCursorPosition(args...); }
template <typename... Args> auto WriteConsoleW(Args... args) { return rows.WriteConsoleW(args...); }
template <typename... Args> auto ReadConsoleOutputAttribute(Args... args) { return rows.ReadConsoleOutputAttribute(args...); }
template <typename... Args> auto FillConsoleOutputCharacterW(Args... args) { return rows.FillConsoleOutputCharacterW(args...); }
template <typename... Args> auto FillConsoleOutputAttribute(Args... args) { return rows.FillConsoleOutputAttribute(args...); }
template <typename... Args> auto ScrollConsoleScreenBufferW(Args... args) { return rows.ScrollConsoleScreenBufferW(args...); }
template <typename... Args> auto MultiByteToWideChar(Args... args) { return rows.MultiByteToWideChar(args...); }
template <typename... Args> auto SetErrorMode(Args... args) { return rows.SetErrorMode(args...); }
template <typename... Args> auto SetConsoleCtrlHandler(Args... args) { return rows.SetConsoleCtrlHandler(args...); }
// The conversion to DWORD happens at the row call, so an int of -1 becomes 4294967295, which is
// INFINITE.
template <typename... Args> auto Sleep(Args... args) { return rows.Sleep(args...); }
template <typename... Args> auto GetTickCount64(Args... args) { return rows.GetTickCount64(args...); }
// ExitProcess never returns; its row's type cannot say so.
[[noreturn]] inline void ExitProcess(UINT code) {
    rows.ExitProcess(code);
    // Tells the compiler that control never gets here, which [[noreturn]] requires. A replacement
    // row must therefore leave by some other way than returning, such as throwing or ending the
    // process; if it returned, the behaviour would be undefined.
    __builtin_unreachable();
}

}  // namespace win
