# Run by `cmake --install`, after KYL_DESKTOP_TEMPLATE, KYL_DESKTOP_STAGED and KYL_DESKTOP_PROGRAM
# (the program's path under the prefix) are set: the desktop entry names the installed program
# by its full path, known only now (the prefix may be given to the install), so that it starts
# without <prefix>/bin on PATH.
set(kyl_exec "${CMAKE_INSTALL_PREFIX}/${KYL_DESKTOP_PROGRAM}")
# The Exec key's rules, innermost first: a field code's % doubled; the path as one quoted
# argument (whatever the prefix holds), with \, ", ` and $ escaped inside the quotes; then the
# value's own escape of each backslash.
string(REPLACE "%" "%%" kyl_exec "${kyl_exec}")
string(REPLACE "\\" "\\\\" kyl_exec "${kyl_exec}")
foreach(kyl_char "\"" "`" "$")
  string(REPLACE "${kyl_char}" "\\${kyl_char}" kyl_exec "${kyl_exec}")
endforeach()
string(REPLACE "\\" "\\\\" kyl_exec "${kyl_exec}")
set(KYL_DESKTOP_EXEC "\"${kyl_exec}\"")
configure_file("${KYL_DESKTOP_TEMPLATE}" "${KYL_DESKTOP_STAGED}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${KYL_DESKTOP_STAGED}")
