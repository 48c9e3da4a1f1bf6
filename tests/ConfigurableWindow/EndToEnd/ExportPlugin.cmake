# kyl_add_export_plugin(<program> <out>)
#
# The run's signed plug-in (ExportPlugin.cpp): built as a module that takes the program's
# symbols (it links none of the layers), signed with a throwaway key made once per build tree,
# and packed as the plug-in container that <program> carries, as a program built with
# -DKYL_PLUGIN_CONTAINER does: <out> gets the resource pair (5003 and the container) for the
# program's one kyl_embed_resources call. The key is not compiled in: <program> gets its path
# as KYL_E2E_PLUGIN_KEY, for the setting General/PluginPublicKey of the starts.
function(kyl_add_export_plugin program out)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/export-plugin")
  add_library(EndToEndExportPlugin MODULE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExportPlugin.cpp")
  target_include_directories(EndToEndExportPlugin PRIVATE $<TARGET_PROPERTY:Utilities,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(EndToEndExportPlugin PRIVATE $<TARGET_PROPERTY:Utilities,INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(EndToEndExportPlugin PRIVATE $<TARGET_PROPERTY:Utilities,INTERFACE_COMPILE_OPTIONS>)
  set_target_properties(EndToEndExportPlugin PROPERTIES UNITY_BUILD OFF)
  # The generated table headers it includes.
  add_dependencies(EndToEndExportPlugin ApplicationShell)

  find_program(KYL_OPENSSL openssl REQUIRED)
  # The zip tool, not CMake's archiver: the latter's local headers carry a size beside a data
  # descriptor and a zero checksum, which the program's consistency check refuses.
  find_program(KYL_ZIP zip REQUIRED)
  add_custom_command(OUTPUT "${dir}/key.pem" "${dir}/key.pub"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${KYL_OPENSSL} genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${dir}/key.pem"
    COMMAND ${KYL_OPENSSL} pkey -in "${dir}/key.pem" -pubout -out "${dir}/key.pub"
    COMMENT "Throwaway key of the run's plug-in")
  add_custom_command(OUTPUT "${dir}/container.zip"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:EndToEndExportPlugin> "${dir}/export.so"
    COMMAND ${KYL_OPENSSL} dgst -sha1 -sign "${dir}/key.pem" -out "${dir}/export.so.sig" "${dir}/export.so"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${dir}/container.zip"
    COMMAND ${KYL_ZIP} -q -X "${dir}/container.zip" export.so export.so.sig
    WORKING_DIRECTORY "${dir}"
    DEPENDS EndToEndExportPlugin "${dir}/key.pem"
    COMMENT "Signed container of the run's plug-in")
  add_custom_target(EndToEndExportContainer DEPENDS "${dir}/container.zip" "${dir}/key.pub")

  add_dependencies(${program} EndToEndExportContainer)
  target_compile_definitions(${program} PRIVATE KYL_E2E_PLUGIN_KEY="${dir}/key.pub")
  # The program exports its symbols, and holds the writer it never calls itself.
  set_target_properties(${program} PROPERTIES ENABLE_EXPORTS ON)
  target_sources(${program} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExportPluginHost.cpp")
  set(${out} 5003 "${dir}/container.zip" PARENT_SCOPE)
endfunction()
