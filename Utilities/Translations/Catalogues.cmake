# The program's message catalogues: compiled with msgfmt at build time and linked into the
# Utilities library as byte arrays, which EmbeddedTranslationsLoader serves.
find_program(KYL_MSGFMT msgfmt REQUIRED)

set(kylCatalogueSource ${CMAKE_CURRENT_LIST_DIR}/KYL_FR.po)
set(kylCatalogueMo ${CMAKE_CURRENT_BINARY_DIR}/Translations/KYL_FR.mo)
set(kylCatalogueCpp ${CMAKE_CURRENT_BINARY_DIR}/Translations/KYL_FR_catalogue.cpp)

add_custom_command(
  OUTPUT ${kylCatalogueMo}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/Translations
  COMMAND ${KYL_MSGFMT} --check-format --check-domain --output-file=${kylCatalogueMo} ${kylCatalogueSource}
  DEPENDS ${kylCatalogueSource}
  COMMENT "Compiling the KYL_FR catalogue"
  VERBATIM)
add_custom_command(
  OUTPUT ${kylCatalogueCpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${kylCatalogueMo} -DOUTPUT=${kylCatalogueCpp} -DSYMBOL=kylFrCatalogue
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedCatalogue.cmake
  DEPENDS ${kylCatalogueMo} ${CMAKE_CURRENT_LIST_DIR}/EmbedCatalogue.cmake
  VERBATIM)

target_sources(Utilities PRIVATE ${kylCatalogueCpp})
