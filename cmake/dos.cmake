# Build for DOS: YELLIX.COM, real-mode code for a 386 or later in one 64 KB segment, with clang's
# -m16 code generation, optimised across the whole program at the link by LLVM's linker (Debian:
# clang, lld, llvm for llvm-ar, g++-multilib for libstdc++'s header-only parts). No C or C++
# library is linked: support/runtime_dos.cpp holds the few functions the compiler calls,
# support/start_dos.S the start-up, support/com_dos.ld the layout.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(YELLIX_DOS ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# The compilers are checked without a link: a program of the host's kind cannot be linked here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# libstdc++'s headers of the newest GCC that has them for 32-bit code.
file(GLOB yellix_cxx_configs /usr/include/x86_64-linux-gnu/c++/*/32/bits/c++config.h)
if(NOT yellix_cxx_configs)
  message(FATAL_ERROR "libstdc++'s headers for 32-bit code are missing: install g++-multilib")
endif()
list(SORT yellix_cxx_configs COMPARE NATURAL)
list(GET yellix_cxx_configs -1 yellix_cxx_config)
string(REGEX REPLACE "^.*/c\\+\\+/([^/]+)/32/.*$" "\\1" yellix_gcc_version "${yellix_cxx_config}")

set(yellix_dos_flags "-m16 -march=i386 -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${yellix_dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
# -flto: the objects hold LLVM's code, compiled once the link sees the whole program, so that the
# small functions of the file layer and the DOS calls are inlined into their callers: a third
# less code in the segment, and fewer instructions on every node's delivery.
set(CMAKE_CXX_FLAGS_INIT "${yellix_dos_flags} -flto -fno-exceptions -fno-rtti -isystem /usr/include/c++/${yellix_gcc_version} -isystem /usr/include/x86_64-linux-gnu/c++/${yellix_gcc_version}/32")

# A .COM file is the flat image of the segment from offset 0x100 on. The library of LLVM objects
# is made by LLVM's archiver, whose index the linker reads.
find_program(YELLIX_DOS_LD NAMES ld.lld ld.lld-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${YELLIX_DOS_LD} -m elf_i386 -nostdlib --no-dynamic-linker --gc-sections --oformat binary -T ${CMAKE_CURRENT_LIST_DIR}/../support/com_dos.ld -Map=<TARGET>.map <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
