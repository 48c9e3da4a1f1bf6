# Runs a code generator with what it prints (its banners and progress) kept in a log file of
# the build tree, so that a build says only what a person needs; when it fails, its output is
# shown and the build stops.
#   cmake -DLOG=<file> "-DCOMMAND=<program>|<argument>|..." -P RunLogged.cmake
# The words of COMMAND are separated by '|' (no argument holds one): a ';' would not survive
# the build tool's command line, and cmake reads options after the script as its own.
if(NOT DEFINED LOG OR NOT DEFINED COMMAND)
  message(FATAL_ERROR "usage: cmake -DLOG=<file> \"-DCOMMAND=<program>|<argument>|...\" -P RunLogged.cmake")
endif()
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} OUTPUT_FILE ${LOG} ERROR_FILE ${LOG} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${LOG})
  list(GET command 0 program)
  message(FATAL_ERROR "${program} failed (${result}); its output, above, is in ${LOG}")
endif()
