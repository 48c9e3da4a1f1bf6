# kyl_embed_resources(<target> <number> <file> [<number> <file> ...])
#
# Compiles each file into <target> as its raw-data resource of that number, read back with
# Resource::LoadResource (and Resource::GetResource on the built file). Relative files are
# taken from the current source folder; a file produced by a custom command may be named too.
# Changing a file rebuilds only the generated source and its object.
function(kyl_embed_resources target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_files.py)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "kyl_embed_resources(${target}): expected <number> <file> pairs")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(arguments)
  set(files)
  while(pairs)
    list(POP_FRONT pairs number file)
    if(NOT number MATCHES "^[0-9]+$" OR number GREATER 4294967295)
      message(FATAL_ERROR "kyl_embed_resources(${target}): '${number}' is not a resource number")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND arguments ${number} ${file})
    list(APPEND files ${file})
  endwhile()
  add_custom_command(OUTPUT ${source}
    COMMAND ${Python3_EXECUTABLE} ${script} records ${source} ${arguments}
    DEPENDS ${script} ${files}
    COMMENT "Writing the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
endfunction()
