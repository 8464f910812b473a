# The text files of a ZIP kit for a DOS or Windows BBS: every text with CR LF line ends, as the
# BBS's own files and the system's editors have them, and the manual pages as plain text.
#
#   yellix_kit(TARGET name DESTINATION dir PLATFORM windows|dos
#              TEXTS source kit-name ...      text files, their line ends made CR LF
#              MANUALS source kit-name ...)   manual pages (mdoc), set as plain ASCII text
#
# Each source is relative to the source tree; each kit-name is the file's name in the kit. The
# manual pages are written for every platform at once: the kit's holds the platform's own parts
# (cmake/kit_text.cmake). The files are made in the build tree by the target (built by default)
# and installed into dir.
include_guard(GLOBAL)
find_program(MANDOC mandoc)

function(yellix_kit)
  cmake_parse_arguments(PARSE_ARGV 0 KIT "" "TARGET;DESTINATION;PLATFORM" "TEXTS;MANUALS")
  set(outputs)
  foreach(kind TEXTS MANUALS)
    set(pairs ${KIT_${kind}})
    if(kind STREQUAL MANUALS AND pairs AND NOT MANDOC)
      message(WARNING "mandoc (Debian: mandoc) is missing: the kit holds no manual pages")
      continue()
    endif()
    while(pairs)
      list(POP_FRONT pairs source name)
      set(input ${PROJECT_SOURCE_DIR}/${source})
      set(output ${CMAKE_CURRENT_BINARY_DIR}/${KIT_TARGET}/${name})
      set(manual)
      if(kind STREQUAL MANUALS)
        set(manual -DMANDOC=${MANDOC} -DPLATFORM=${KIT_PLATFORM})
      endif()
      add_custom_command(OUTPUT ${output}
                         COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} ${manual}
                                 -P ${PROJECT_SOURCE_DIR}/cmake/kit_text.cmake
                         DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/kit_text.cmake VERBATIM)
      list(APPEND outputs ${output})
    endwhile()
  endforeach()
  add_custom_target(${KIT_TARGET} ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION ${KIT_DESTINATION})
endfunction()
