#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// Application packages: the packing of the running application's configuration as a new
// application, and the special tables, tables of the meta-model that components keep for
// themselves (parameters, for instance) and whose record rows the packer deletes, with those
// of all user tables. GUI thread only.
class Package {
public:
    // Adds `table` to the special tables; adding it twice has no effect.
    static void AddSpecialTableToFilteredTable(const TableId& table);
    // The special tables, in the order they were added.
    static MyArray<TableId> GetSpecialFilteredTables();

    // The entry names of a package.
    static constexpr const char* INFORMATION_ENTRY = "info.xml";
    static constexpr const char* SCRIPT_ENTRY = "Tulvo.sql";

    // Writes the zip archive `archive` of a new application: "info.xml", the information
    // record
    //   <?xml version="1.0" encoding="UTF-8"?>
    //   <application name="NAME" identifier="IDENTIFIER"/>
    // and "Tulvo.sql", the creation script of a copy of the local database "Tulvo" (the
    // script head of TulvoSchemaStatements.h, then one INSERT per row, table by table, one
    // statement per line). The copy is taken after TulvoSynchronize::FlushAll, and from it
    // are deleted the records of the user tables (TableId 0 and above) and of the special
    // tables with all their field values and the relation rows that reach them; its
    // synchronisation record becomes that of a new application (empty name, backup version
    // 0, client unique id 0, every timestamp -1). The running database is not changed. The
    // archive appears only when complete; an earlier one of that name stays until then.
    // Implemented in the Packager library. Raises MyException ("Package",
    // "PackNewApplication", ...) in remote mode; the errors of the database, file and zip
    // layers pass on.
    static void PackNewApplication(const MyFileSystemAccess::FileName_t& archive, const MyString& name,
                                   const MyString& identifier);
};

}  // namespace ConfigurableWindow
