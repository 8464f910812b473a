# cmake -DINPUT=file -DOUTPUT=file [-DMANDOC=mandoc] -P kit_text.cmake: writes INPUT with CR LF
# line ends; with MANDOC, INPUT is a manual page, set as plain ASCII text first, without the
# backspace overstrikes that stand for bold and underlined letters on a printer.
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T ascii ${INPUT} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc cannot set ${INPUT}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
