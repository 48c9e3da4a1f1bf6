# cmake --install <tree> --prefix <dir>: the program runs from <dir> with the build tree gone.
# bin/ the program; lib/<project>/ its late libraries (installed with them, kyl_add_late_library)
# and the DICOMDIR reader; share/<project>/ the remote tables' creation script and the Java
# bridge's classes; the desktop entry and its icon. The program reads its late libraries from
# their place beside it and carries the rest of what it reads (its package, the HTML editor's
# files, its catalogues) compiled in.
install(TARGETS Tulvo RUNTIME DESTINATION ${KYL_PROGRAM_SUBDIR})
install(TARGETS DicomDirToXml RUNTIME DESTINATION ${KYL_LATE_SUBDIR})
get_target_property(kyl_remote_script TulvoRemoteSchemaScript SCRIPT_PATH)
install(FILES ${kyl_remote_script} DESTINATION ${KYL_DATA_SUBDIR})
install(DIRECTORY ${KYL_JAVA_BRIDGE_CLASSES}/ DESTINATION ${KYL_DATA_SUBDIR}/java)
install(FILES ${PROJECT_SOURCE_DIR}/data/tulvo.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/tulvo.svg DESTINATION share/icons/hicolor/scalable/apps)
