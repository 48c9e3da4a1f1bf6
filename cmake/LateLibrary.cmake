# Libraries the program loads at their first use (Utilities/wxWidgets/Widgets/LateLibrary.h), so
# that its start does not load the toolkit libraries only they need.
#
# The install's layout, which the build tree repeats: the program in bin/, its late libraries in
# lib/<project>/, its data in share/<project>/. The program finds its late libraries from its own
# file by the relation fixed here, the same in the build tree and in an install.
set(KYL_PROGRAM_SUBDIR bin)
set(KYL_LATE_SUBDIR lib/${PROJECT_NAME})
set(KYL_DATA_SUBDIR share/${PROJECT_NAME})
cmake_path(RELATIVE_PATH KYL_LATE_SUBDIR BASE_DIRECTORY ${KYL_PROGRAM_SUBDIR} OUTPUT_VARIABLE KYL_LATE_FROM_PROGRAM)
set(KYL_LATE_OUTPUT_DIR ${PROJECT_BINARY_DIR}/${KYL_LATE_SUBDIR})
# A shared build's layers are installed beside the late libraries: what an install holds finds
# them there.
if(KYL_LIBRARY_TYPE STREQUAL SHARED)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${KYL_LATE_FROM_PROGRAM};$ORIGIN")
endif()

# The build's stamp, carried by every late library as a resource and compiled into the loader:
# a library another build made (another tree, or the same one configured afresh) is refused
# before any of its code runs. Made once per tree.
if(NOT KYL_BUILD_STAMP)
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef kyl_stamp_id)
  string(TIMESTAMP kyl_stamp_time "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(KYL_BUILD_STAMP "${PROJECT_NAME} ${kyl_stamp_time} ${kyl_stamp_id}" CACHE INTERNAL "The build's stamp")
endif()
set(KYL_BUILD_STAMP_FILE ${PROJECT_BINARY_DIR}/build-stamp.txt)
file(CONFIGURE OUTPUT ${KYL_BUILD_STAMP_FILE} CONTENT "${KYL_BUILD_STAMP}")
set(KYL_LATE_STAMP_RESOURCE 5100)
# The file names of the late libraries a late library needs, one a line: the loader loads them
# before it (LateLibrary.cpp says why a run path cannot find them).
set(KYL_LATE_NEEDS_RESOURCE 5101)

# kyl_add_late_library(<target> <file name without lib and .so> SOURCES ... TOOLKIT ... LAYERS ...)
# The library goes into the late libraries' folder of the tree and of an install, stamped.
# TOOLKIT: the libraries it links in every build. LAYERS: the program's layers it calls. A
# shared build links them; a static build must not (their code and state would be copied), so
# the library takes only their usage requirements and finds their symbols in the program that
# loads it, which exports them (kyl_check_late_libraries checks that it has them all), or that
# links it (the tests: the layers come with it).
function(kyl_add_late_library name file)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;TOOLKIT;LAYERS")
  add_library(${name} SHARED ${ARG_SOURCES})
  # Installed, it finds what lies beside it (the late libraries and a shared build's layers) as
  # it does in the tree, whoever loads it by its path.
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${file} LIBRARY_OUTPUT_DIRECTORY ${KYL_LATE_OUTPUT_DIR}
                        KYL_LATE_FILE lib${file}.so INSTALL_RPATH "$ORIGIN")
  set(needs)
  foreach(item IN LISTS ARG_TOOLKIT ARG_LAYERS)
    if(TARGET ${item})
      get_target_property(late ${item} KYL_LATE_FILE)
      if(late)
        list(APPEND needs ${late})
      endif()
    endif()
  endforeach()
  set(resources ${KYL_LATE_STAMP_RESOURCE} ${KYL_BUILD_STAMP_FILE})
  if(needs)
    list(JOIN needs "\n" lines)
    set(needsFile ${CMAKE_CURRENT_BINARY_DIR}/${name}-late-needs.txt)
    file(CONFIGURE OUTPUT ${needsFile} CONTENT "${lines}\n")
    list(APPEND resources ${KYL_LATE_NEEDS_RESOURCE} ${needsFile})
  endif()
  kyl_embed_resources(${name} ${resources})
  install(TARGETS ${name} LIBRARY DESTINATION ${KYL_LATE_SUBDIR})
  target_link_libraries(${name} PUBLIC ${ARG_TOOLKIT})
  if(KYL_LIBRARY_TYPE STREQUAL SHARED)
    target_link_libraries(${name} PUBLIC ${ARG_LAYERS})
  else()
    # Programs that link it get the layers; another late library does not.
    target_link_libraries(${name} INTERFACE "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${ARG_LAYERS}>")
    foreach(layer IN LISTS ARG_LAYERS)
      target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${layer},INTERFACE_COMPILE_DEFINITIONS>)
      add_dependencies(${name} ${layer})
    endforeach()
  endif()
endfunction()

# kyl_add_helper_program(<target> <file name> SOURCES ... LIBRARIES ...)
# A small program of ours that the program starts (a box shown while the GUI thread cannot, a
# decoder under the system's limits): it lies beside the late libraries, in the tree and in an
# install, stamped as they are, and is found from the running program (LateLibrary::HelperProgram),
# so that any host of the layer that starts it, a test program included, finds the same one.
function(kyl_add_helper_program name file)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${file} RUNTIME_OUTPUT_DIRECTORY ${KYL_LATE_OUTPUT_DIR}
                        INSTALL_RPATH "$ORIGIN")
  kyl_embed_resources(${name} ${KYL_LATE_STAMP_RESOURCE} ${KYL_BUILD_STAMP_FILE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  install(TARGETS ${name} RUNTIME DESTINATION ${KYL_LATE_SUBDIR})
endfunction()

# Programs built outside bin/ (the tests) find the late libraries and the helper programs by the
# program's relation all the same: a link to the late libraries' folder where the relation leads
# from the current binary folder, unless something is there already.
function(kyl_reach_late_folder)
  cmake_path(ABSOLUTE_PATH KYL_LATE_FROM_PROGRAM BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} NORMALIZE
             OUTPUT_VARIABLE reached)
  if(NOT EXISTS ${reached} AND NOT IS_SYMLINK ${reached})
    cmake_path(GET reached PARENT_PATH parent)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${KYL_LATE_OUTPUT_DIR} ${reached} SYMBOLIC)
  endif()
endfunction()

# Makes <program> build the late libraries and, in a static build, fails its build when one of
# them needs a symbol that neither its own libraries nor the program define (an object of a
# layer that nothing in the program uses is not linked into it).
function(kyl_check_late_libraries program)
  add_dependencies(${program} ${ARGN})
  if(NOT KYL_LIBRARY_TYPE STREQUAL SHARED)
    set(files)
    foreach(library IN LISTS ARGN)
      list(APPEND files $<TARGET_FILE:${library}>)
    endforeach()
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check-late-libraries.sh $<TARGET_FILE:${program}> ${files}
      VERBATIM)
  endif()
endfunction()

# For the tests and benchmarks of a static build: a program that links a late library but names
# nothing of it (it reaches it through the layers' code) must keep it, so that the linker exports
# what the library needs; the toolchain leaves out unnamed libraries by default.
macro(kyl_keep_linked_late_libraries)
  if(NOT KYL_LIBRARY_TYPE STREQUAL SHARED)
    add_link_options(LINKER:--no-as-needed)
  endif()
endmacro()
