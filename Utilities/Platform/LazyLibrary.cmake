# kyl_lazy_library(<target> FILES <library>... [USAGE <target>...] [EXPORT_CALLBACKS])
#
# A static library of lazy stubs (LazyLibrary.h), one set per library file, generated at build
# time from the functions each exports: a target links it in place of the libraries, which are
# then loaded at their first call instead of at the process's start. The USAGE targets lend
# their include folders, definitions and compile options, not their link. EXPORT_CALLBACKS:
# the libraries take names from the program (a runtime's callbacks); each program linking the
# stubs exports those it defines, as a link against the libraries would have.
if(NOT TARGET LazyLibraryEntry)
  add_library(LazyLibraryEntry STATIC ${CMAKE_CURRENT_LIST_DIR}/LazyLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/LazyLibraryEnter.S)
  set_target_properties(LazyLibraryEntry PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(LazyLibraryEntry PRIVATE ${CMAKE_DL_LIBS})
endif()

function(kyl_lazy_library target)
  cmake_parse_arguments(ARG "EXPORT_CALLBACKS" "" "FILES;USAGE" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lazy_library_stubs.py)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${folder})
  set(sources)
  set(lists)
  foreach(file ${ARG_FILES})
    get_filename_component(real ${file} REALPATH)
    get_filename_component(name ${real} NAME)
    set(outputs ${folder}/${name}.S)
    if(ARG_EXPORT_CALLBACKS)
      list(APPEND outputs ${folder}/${name}.dynamic-list)
      list(APPEND lists ${folder}/${name}.dynamic-list)
    endif()
    add_custom_command(OUTPUT ${outputs}
      COMMAND ${Python3_EXECUTABLE} ${script} ${CMAKE_NM} ${CMAKE_READELF} ${real} ${outputs}
      DEPENDS ${script} ${real}
      COMMENT "Writing the lazy stubs of ${name}")
    list(APPEND sources ${folder}/${name}.S)
  endforeach()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PUBLIC LazyLibraryEntry)
  # Read here: imported targets are seen in their own folder only.
  foreach(usage ${ARG_USAGE})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      get_target_property(values ${usage} INTERFACE_${property})
      if(values)
        set_property(TARGET ${target} APPEND PROPERTY INTERFACE_${property} ${values})
      endif()
    endforeach()
  endforeach()
  foreach(list ${lists})
    target_link_options(${target} INTERFACE
      $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--dynamic-list=${list}>)
  endforeach()
endfunction()
