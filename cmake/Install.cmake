# cmake --install <tree> --prefix <dir>: the program runs from <dir> with the build tree gone.
# bin/ the program; lib/<project>/ its late libraries (installed with them, kyl_add_late_library),
# a shared build's layers and the DICOMDIR reader; share/<project>/ the remote tables' creation
# script and the Java bridge's classes; the desktop entry (naming the installed program by its
# full path) and its icon. The program reads its late libraries from their place beside it and
# carries the rest of what it reads (its package, the HTML editor's files, its catalogues)
# compiled in.
install(TARGETS Tulvo RUNTIME DESTINATION ${KYL_PROGRAM_SUBDIR})
install(TARGETS DicomDirToXml RUNTIME DESTINATION ${KYL_LATE_SUBDIR})
get_target_property(kyl_remote_script TulvoRemoteSchemaScript SCRIPT_PATH)
install(FILES ${kyl_remote_script} DESTINATION ${KYL_DATA_SUBDIR})
install(DIRECTORY ${KYL_JAVA_BRIDGE_CLASSES}/ DESTINATION ${KYL_DATA_SUBDIR}/java)
install(CODE "set(KYL_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/data/tulvo.desktop.in\")
  set(KYL_DESKTOP_STAGED \"${PROJECT_BINARY_DIR}/install/tulvo.desktop\")
  set(KYL_DESKTOP_PROGRAM \"${KYL_PROGRAM_SUBDIR}/Tulvo\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/data/tulvo.svg DESTINATION share/icons/hicolor/scalable/apps)

# A shared build's layers: every shared library of the program's folders that is no late library.
function(kyl_install_shared_layers folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
    if(type STREQUAL SHARED_LIBRARY AND NOT output STREQUAL KYL_LATE_OUTPUT_DIR)
      # A tree that built only some programs holds only their layers.
      install(TARGETS ${target} LIBRARY DESTINATION ${KYL_LATE_SUBDIR} OPTIONAL)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    kyl_install_shared_layers(${subfolder})
  endforeach()
endfunction()
if(KYL_LIBRARY_TYPE STREQUAL SHARED)
  kyl_install_shared_layers(${PROJECT_SOURCE_DIR})
endif()
