#!/usr/bin/env bash
# The structure's rules that a compiler does not see: no system call by its own name ("::open(")
# outside the files of the seam (support/syscalls_posix.*), no Win32 call of the Windows table
# ("CreateFileA(") but through it (win::CreateFileA) outside its files (support/syscalls_win32.*;
# the DOS files, which have a CloseHandle of their own, aside),
# no file of app/ over 450 lines, and the sizes of RENEGADE.DAT that the releases write only in bbs/.
set -euo pipefail
source=$1
status=0
calls='open|read|pread|write|pwrite|fstat|stat|lstat|readlink|faccessat|fcntl|flock|lseek|ftruncate|close|unlink|getdents64|fdopendir|readdir|closedir|isatty|ttyname_r|poll|ioctl'
bypass=$(grep -rnE "(^|[^A-Za-z0-9_])::($calls)\(" "$source/app" "$source/bbs" "$source/support" \
           --include='*.cpp' --include='*.h' | grep -v "/support/syscalls_posix\.\(h\|cpp\):" || true)
if [ -n "$bypass" ]; then
  echo "system calls outside the seam:" >&2
  echo "$bypass" >&2
  status=1
fi
win32='GetLastError|SetLastError|CreateFileA|CloseHandle|GetFileType|GetFileInformationByHandle|ReadFile|WriteFile|SetFilePointerEx|SetEndOfFile|GetFileSizeEx|DeleteFileA|GetFileAttributesA|SetFileAttributesA|LockFileEx|UnlockFileEx|FindFirstFileA|FindNextFileA|FindClose|GetFinalPathNameByHandleA|FormatMessageA|GetStdHandle|GetConsoleMode|GetConsoleScreenBufferInfo|SetConsoleTextAttribute|SetConsoleCursorPosition|WriteConsoleW|ReadConsoleOutputAttribute|FillConsoleOutputCharacterW|FillConsoleOutputAttribute|ScrollConsoleScreenBufferW|MultiByteToWideChar|SetErrorMode|SetConsoleCtrlHandler|Sleep|GetTickCount64|ExitProcess'
direct=$(grep -rnP "(?<![A-Za-z0-9_.>])(?<!win::)($win32)\s*\(" "$source/app" "$source/bbs" "$source/support" \
           --include='*.cpp' --include='*.h' --exclude='*_dos.cpp' |
         grep -v "/support/syscalls_win32\.\(h\|cpp\):" || true)
if [ -n "$direct" ]; then
  echo "Win32 calls outside the table:" >&2
  echo "$direct" >&2
  status=1
fi
while read -r lines file; do
  [ "$file" = total ] && continue
  if [ "$lines" -gt 450 ]; then
    echo "$file has $lines lines (at most 450)" >&2
    status=1
  fi
done < <(find "$source/app" -name '*.cpp' -o -name '*.h' | xargs wc -l)
sizes=$(grep -rnwE '9471|9473|9499|11392' "$source/app" "$source/support" --include='*.cpp' --include='*.h' || true)
if [ -n "$sizes" ]; then
  echo "release sizes outside bbs/:" >&2
  echo "$sizes" >&2
  status=1
fi
[ $status -eq 0 ] && echo "structure: the seam whole on POSIX and Windows, app/ files at most 450 lines, release sizes only in bbs/"
exit $status
