#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Utilities/MyString.h"

class SQLiteDataBase;

namespace ConfigurableWindow {

// One configuration patch from the client service, applied to the meta-model tables of the
// local cache: its rows inserted, marked deleted or updated, each row named by its synchronised
// identity (DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) and checked
// against the values the patch expects, and the application's version record set.
//
// Three steps, so that nothing waits for the user while a transaction is open:
//   1. the constructor decodes and checks the whole document and writes nothing;
//   2. AskAboutModifiedRows reads, outside any transaction, which deleted or changed rows were
//      changed here since the patch was made and asks about each;
//   3. Apply writes everything in one transaction, straight through; a row whose check no
//      longer holds and that was not confirmed in step 2 is refused as modified.
// Every failure raises MyException ("Menus", "OnApplyPatches", <description>), or
// JSON::Element::InvalidOperation for a value of the wrong JSON kind, or passes on the
// database's error; after a failure in Apply the transaction is rolled back, so the database is
// as before. The statements are the local cache's (its bookkeeping columns, X'' blobs). GUI
// thread; the database must not be in a transaction.
class ConfigurationPatch {
public:
    // Asked with a row question; true forces the patch's change of that row.
    using Confirm_t = std::function<bool(const MyString& question)>;

    // The report of an applied patch: an HTML text, and whether it has a line worth showing.
    struct Report_t {
        MyString html;
        bool show = false;
    };

    // Reads `document` (JSON text) for the database `database`, which must outlive the object.
    // The document is JSON as RFC 8259 gives it, comments allowed; text that is not UTF-8 is
    // read as Windows-1252; a member named twice counts by its last value. Refuses the whole
    // patch, before anything is written, when the document is not JSON ("Patch document is not
    // valid JSON : " and the parser's message), when it names a table other than a synchronised
    // meta-model table or a column other than a data column of its table, when a value cannot
    // be written (unknown kind, boolean other than "true"/"false", bad byte data), when
    // "additional_sql" is a non-empty string, when it adds a sizer row whose identity is the top
    // level's marker (-1,-1,-1), when an identity number does not fit its column (64 bits, the
    // entry id 32; named as written), and on any missing key or value of the wrong JSON type.
    ConfigurationPatch(SQLiteDataBase& database, const MyString& document, int32_t version);
    ~ConfigurationPatch();
    ConfigurationPatch(const ConfigurationPatch&) = delete;
    ConfigurationPatch& operator=(const ConfigurationPatch&) = delete;

    // Step 2: asks `confirm` about every deleted or changed row that exists and no longer holds
    // the values the patch expects, in the document's order, and keeps the answers.
    void AskAboutModifiedRows(const Confirm_t& confirm);

    // Step 3: the transaction ("BEGIN TRANSACTION" ... "COMMIT TRANSACTION"); returns the
    // report. On failure "ROLLBACK TRANSACTION" runs before the error passes on.
    Report_t Apply();

    // Whether a patch may name the table, or the column of the table.
    static bool IsPatchableTable(const MyString& table);
    static bool IsPatchableColumn(const MyString& table, const MyString& column);

    struct Table_t;

private:
    Report_t ApplyInTransaction();

    SQLiteDataBase& m_database;
    int32_t m_version;
    std::vector<Table_t> m_tables;
};

// The SQLite blob literal X'...' of a text in PostgreSQL's bytea escape form: "\\" is a
// backslash, "\ddd" (three octal digits) the byte they give, any other byte itself. Raises
// MyException ("Menus", "OnApplyPatches", "Invalid byte data") for a backslash followed by
// neither, and for an octal escape above 255.
MyString ByteaToBlobLiteral(const MyString& text);

}  // namespace ConfigurableWindow
