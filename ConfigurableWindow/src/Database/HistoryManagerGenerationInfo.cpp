/*
 * Supplies the SQL that builds an empty history database and the shared object that hands it out.
 * The fixed texts sit in one table; GetData copies them in order and appends the version row, and
 * GetGenerationinfo fetches the object from the singleton registry by an identifier drawn at
 * start-up. Order matters in the table: a CREATE TABLE has to precede the indexes and triggers
 * that name it.
 */
#include "ConfigurableWindow/src/Database/HistoryManagerGenerationInfo.h"

#include "Utilities/MyStaticInitialisator.h"

namespace {

// Drawn during this unit's dynamic initialisation, so GetGenerationinfo must not be called from
// another unit's static initialiser, which could run first and read zero.
const uint32_t kHistoryGenerationInfoId = MyStaticInitialisator::GetUniqueIdentifier();

// The texts are a file format: the two blanks before WHERE in the trigger bodies included.
const char* const kStatements[] = {
    "CREATE TABLE HistoryConfigurableWindowTableDataText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER, TableId INTEGER, SubTableId INTEGER, "
    "SubTableIndex INTEGER, ChangeTimestamp TEXT, ChangeUser_BV integer, ChangeUser_CID integer, ChangeUser_CEID "
    "INTEGER, NewValue TEXT)",
    "CREATE INDEX HistoryConfigurableWindowTableDataText_index_0 ON HistoryConfigurableWindowTableDataText "
    "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)",
    "CREATE TABLE HistoryConfigurableWindowTableDataPhoneticText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER, TableId INTEGER, SubTableId INTEGER, "
    "SubTableIndex INTEGER, ChangeTimestamp TEXT, ChangeUser_BV integer, ChangeUser_CID integer, ChangeUser_CEID "
    "INTEGER, NewValue TEXT, NewValue_phonetics TEXT)",
    "CREATE TRIGGER HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_insert_trigger AFTER INSERT ON "
    "HistoryConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE "
    "HistoryConfigurableWindowTableDataPhoneticText SET NewValue_phonetics = DbSyncGetPhonetics(new.NewValue)  WHERE "
    "entry_id = new.entry_id ; END",
    "CREATE TRIGGER HistoryConfigurableWindowTableDataPhoneticText_NewValue_phonetics_update_trigger AFTER UPDATE ON "
    "HistoryConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE "
    "HistoryConfigurableWindowTableDataPhoneticText SET NewValue_phonetics = DbSyncGetPhonetics(new.NewValue)  WHERE "
    "entry_id = new.entry_id ; END",
    "CREATE INDEX HistoryConfigurableWindowTableDataPhoneticText_index_0 ON "
    "HistoryConfigurableWindowTableDataPhoneticText (TableDataID_BV, TableDataID_CID, TableDataID_CEID)",
    "CREATE TABLE HistoryConfigurableWindowTableDataTable (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER, TableId INTEGER, SubTableId INTEGER, "
    "SubTableIndex INTEGER, ChangeTimestamp TEXT, ChangeUser_BV integer, ChangeUser_CID integer, ChangeUser_CEID "
    "INTEGER, NewValue_BV integer, NewValue_CID integer, NewValue_CEID INTEGER)",
    "CREATE INDEX HistoryConfigurableWindowTableDataTable_index_0 ON HistoryConfigurableWindowTableDataTable "
    "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)",
    "CREATE TABLE HistoryConfigurableWindowTableDataBuffer (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER, TableId INTEGER, SubTableId INTEGER, "
    "SubTableIndex INTEGER, ChangeTimestamp TEXT, ChangeUser_BV integer, ChangeUser_CID integer, ChangeUser_CEID "
    "INTEGER, NewValue BLOB)",
    "CREATE INDEX HistoryConfigurableWindowTableDataBuffer_index_0 ON HistoryConfigurableWindowTableDataBuffer "
    "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)",
    "CREATE TABLE HistoryDbVersion (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, OnlineUserId TEXT, "
    "OS TEXT)",
};

}  // namespace

// Builds the list afresh at each call, so a caller may change its copy. The phonetic triggers call
// DbSyncGetPhonetics when a row is written, not when they are created: a connection without that
// function can build the schema, but its inserts into the phonetic table fail. Their own UPDATE
// does not refire the update trigger endlessly as long as SQLite's recursive triggers stay off,
// the default.
MyArray<MyString> HistoryManagerGenerationInfo::GetData() const
{
    // 50 is initial room, not a length: eleven fixed texts and one insert are added.
    MyArray<MyString> statements(50);
    for (const char* statement : kStatements) {
        // Passed as an argument to "%s", so a percent sign in a statement would stay literal.
        statements.AddElement(MyString("%s", statement));
    }
    // Added last because HistoryDbVersion is created by the final text of the table. The format
    // yields VALUES ("1", "2", "-1", "-1"), so entry_id is 1 and Version is 2.
    statements.AddElement(MyString("INSERT INTO HistoryDbVersion (entry_id, Version, OnlineUserId, OS) VALUES "
                                   "(\"%s\", \"%s\", \"%s\", \"%s\")",
                                   "1", "2", "-1", "-1"));
    return statements;
}

HistoryManagerGenerationInfo& HistoryManagerGenerationInfo::GetGenerationinfo()
{
    // The same identifier and name must be passed at each call to reach the same object; the
    // registry owns it, so callers never delete it.
    return MyStaticInitialisator::GetContainer<HistoryManagerGenerationInfo>(
        kHistoryGenerationInfoId, "HistoryManager::HistoryManagerGenerationInfo::Generationinfo");
}
