# The DOS build (toolchain cmake/dos.cmake): YELLIX.COM from the same sources as the other builds,
# PROBE.COM, which the DOSBox tests run after it to read the text screen back, and the kit for
# DOS sysops: the program, example settings, a form, README.TXT, the manual as text and the licence.
enable_language(ASM)

# The node table is read a few records at a time: code, data, zero-filled storage and the stack
# share the one 64 KB segment of a .COM.
target_compile_definitions(yellix_core PUBLIC YELLIX_NODE_RECORDS_AT_ONCE=8)
# The answer file in pieces of 256 bytes, and a memory of 128 blocks sent at a time.
target_compile_definitions(yellix_core PUBLIC YELLIX_TEXT_PIECE=256 YELLIX_REMEMBERED_BLOCKS=128)
# DOS opens the BBS's DOS paths itself: "drive" lines tie nothing there, and take no room.
target_compile_definitions(yellix_core PUBLIC YELLIX_DRIVE_MAPPINGS=0)
# One file system, the real one, whose rows are called directly: no table in the segment.
target_compile_definitions(yellix_core PUBLIC YELLIX_ONE_FILE_SYSTEM)
# Built for size in every configuration, after the configuration's own optimisation flags.
target_compile_options(yellix_core PUBLIC $<$<COMPILE_LANGUAGE:CXX>:-Os>)

set(yellix_dos_start support/start_dos.S support/runtime_dos.cpp)
add_executable(yellix app/door/main.cpp app/tool_options.cpp ${yellix_dos_start})
target_link_libraries(yellix PRIVATE yellix_core)
target_compile_options(yellix PRIVATE ${yellix_lean_options})
set_target_properties(yellix PROPERTIES OUTPUT_NAME YELLIX SUFFIX .COM)

add_executable(probe tests/probe_dos.cpp ${yellix_dos_start})
target_link_libraries(probe PRIVATE yellix_core)
set_target_properties(probe PROPERTIES OUTPUT_NAME PROBE SUFFIX .COM)

# The benchmark's floor for DOS: the least a broadcast needs through INT 21h.
add_executable(floor bench/floor_dos.cpp ${yellix_dos_start})
target_link_libraries(floor PRIVATE yellix_core)
set_target_properties(floor PROPERTIES OUTPUT_NAME FLOOR SUFFIX .COM)

# The kit: the program, and the texts in CR LF as DOS editors and TYPE show them. The example
# settings are YELLIX.NEW, copied to YELLIX.CFG once: a kit unzipped over an installed one never
# replaces the sysop's own. YLLIX1.INF is a form that works for the word 1.
install(TARGETS yellix RUNTIME DESTINATION .)
include(cmake/kit.cmake)
yellix_kit(TARGET dos-kit DESTINATION . PLATFORM dos
           TEXTS examples/yellix.cfg YELLIX.NEW LICENSE LICENSE.TXT packaging/dos/README.TXT README.TXT
                 packaging/YLLIX1.INF YLLIX1.INF
           MANUALS doc/yellix.1 YELLIX.TXT)
# The ZIP's name is a DOS name (8.3), as DOS sysops copy it: ylx16dos.zip for 1.6.
string(REPLACE "." "" yellix_version_digits ${PROJECT_VERSION})
set(yellix_dos_zip ylx${yellix_version_digits}dos)
string(LENGTH ${yellix_dos_zip} yellix_dos_zip_length)
if(yellix_dos_zip_length GREATER 8)
  message(FATAL_ERROR "the DOS ZIP's name ${yellix_dos_zip} is longer than 8 characters")
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME yellix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${yellix_dos_zip})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
