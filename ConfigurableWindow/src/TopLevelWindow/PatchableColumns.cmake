# The tables and columns a configuration patch may write, read from the table descriptions at
# configure time: every synchronised table with its own columns, less those the database fills
# (entry_id and the synchronisation bookkeeping are not own columns). Writes
# <binary dir>/PatchableColumns.inc, one `{"Table", {"Column", ...}},` line per table, and sets
# KYL_PATCHABLE_COLUMNS_DIR to its folder.
get_property(kyl_patch_tables GLOBAL PROPERTY KYL_CACHE_TABLES)
set(kyl_patch_lines "")
foreach(kyl_patch_table ${kyl_patch_tables})
  set(kyl_patch_description ${PROJECT_SOURCE_DIR}/ConfigurableWindow/src/Database/Tables/${kyl_patch_table}.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kyl_patch_description})
  file(READ ${kyl_patch_description} kyl_patch_text)
  string(JSON kyl_patch_synchronised ERROR_VARIABLE kyl_patch_error GET "${kyl_patch_text}" synchronised)
  if(NOT kyl_patch_synchronised STREQUAL "ON")
    continue()
  endif()
  string(JSON kyl_patch_name GET "${kyl_patch_text}" table)
  string(JSON kyl_patch_count LENGTH "${kyl_patch_text}" columns)
  set(kyl_patch_columns "")
  math(EXPR kyl_patch_last "${kyl_patch_count} - 1")
  foreach(kyl_patch_index RANGE ${kyl_patch_last})
    string(JSON kyl_patch_filled ERROR_VARIABLE kyl_patch_error
           GET "${kyl_patch_text}" columns ${kyl_patch_index} filledByDatabase)
    if(kyl_patch_filled STREQUAL "ON")
      continue()
    endif()
    string(JSON kyl_patch_column GET "${kyl_patch_text}" columns ${kyl_patch_index} name)
    string(APPEND kyl_patch_columns "\"${kyl_patch_column}\", ")
  endforeach()
  string(APPEND kyl_patch_lines "{\"${kyl_patch_name}\", {${kyl_patch_columns}}},\n")
endforeach()
set(KYL_PATCHABLE_COLUMNS_DIR ${CMAKE_CURRENT_BINARY_DIR}/PatchableColumns)
file(CONFIGURE OUTPUT ${KYL_PATCHABLE_COLUMNS_DIR}/PatchableColumns.inc CONTENT "${kyl_patch_lines}")
