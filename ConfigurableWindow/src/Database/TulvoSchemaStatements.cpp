/*
 * Holds the schema of the local cache as two constant tables, the base statements and the later
 * additions, and joins them into one SQL script. The order of the entries is the order of
 * execution: a table comes before its indexes and triggers, and the additions come after the whole
 * base. The base statements stand without a final semicolon, which TulvoSchemaScriptHead adds.
 * Neighbouring literals are joined by the language without a separator, so each continued piece
 * starts with its own space, and a comma lost between two entries would merge two statements into
 * one.
 */
#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"

// Schema version 3 of the local cache. The phonetic triggers call the SQL function
// DbSyncGetPhonetics, which every connection of the engine registers; the spacing inside
// their texts ("  WHERE", " ; END") is kept as the databases in the field have it, since
// SQLite stores trigger texts verbatim in sqlite_master. The column name
// NbWReadOnlyPhoneticTextTables is spelled so in every existing database.
const char* const TulvoSchemaStatements[] = {
    "CREATE TABLE TulvoSyncInfo (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " ApplicationName TEXT, BackupVersion integer, ClientUniqueId integer,"
        " ConfigurableWindowTableTypeLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableTypeTextLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableTypePhoneticTextLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableTypeTableLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableTypeTableValueLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataTableValueLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableTypeBufferLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowRelationTypeLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableContentLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataTextLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataPhoneticTextLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataTableLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableDataBufferLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowRelationDataLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowSelectorLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowWindowTypeLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowWindowEntryLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowGUISizerLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowGUISpecialEntryLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowGUIEntryLastSyncModifiedTimestamp integer,"
        " ConfigurableWindowTableLinkEntryLastSyncModifiedTimestamp integer)",
    "CREATE TABLE ConfigurableWindowTableType (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, Name TEXT, DisplayOrder INTEGER, XmlDisplayData TEXT,"
        " NbWritableTextTables INTEGER, NbWritablePhoneticTextTables INTEGER,"
        " NbWritableTableTables INTEGER, NbWritableBufferTables INTEGER,"
        " NbReadOnlyTextTables INTEGER, NbWReadOnlyPhoneticTextTables INTEGER,"
        " NbReadOnlyTableTables INTEGER, NbReadOnlyBufferTables INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableType_index_0 ON ConfigurableWindowTableType"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableType_index_1 ON ConfigurableWindowTableType"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableTypeText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, TextEntriesUsed_0 INTEGER,"
        " TextEntriesUsed_1 INTEGER, TextEntriesUsed_2 INTEGER, TextEntriesUsed_3 INTEGER,"
        " TextEntriesUsed_4 INTEGER, TextEntriesUsed_5 INTEGER, TextEntriesUsed_6 INTEGER,"
        " TextEntriesUsed_7 INTEGER, TextEntriesUsed_8 INTEGER, TextEntriesUsed_9 INTEGER,"
        " TextEntriesLabels_0 TEXT, TextEntriesLabels_1 TEXT, TextEntriesLabels_2 TEXT,"
        " TextEntriesLabels_3 TEXT, TextEntriesLabels_4 TEXT, TextEntriesLabels_5 TEXT,"
        " TextEntriesLabels_6 TEXT, TextEntriesLabels_7 TEXT, TextEntriesLabels_8 TEXT,"
        " TextEntriesLabels_9 TEXT, TextEntriesTypes_0 INTEGER, TextEntriesTypes_1 INTEGER,"
        " TextEntriesTypes_2 INTEGER, TextEntriesTypes_3 INTEGER, TextEntriesTypes_4 INTEGER,"
        " TextEntriesTypes_5 INTEGER, TextEntriesTypes_6 INTEGER, TextEntriesTypes_7 INTEGER,"
        " TextEntriesTypes_8 INTEGER, TextEntriesTypes_9 INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableTypeText_index_0 ON"
        " ConfigurableWindowTableTypeText (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableTypeText_index_1 ON"
        " ConfigurableWindowTableTypeText (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableTypePhoneticText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, PhoneticTextEntriesUsed_0 INTEGER,"
        " PhoneticTextEntriesUsed_1 INTEGER, PhoneticTextEntriesUsed_2 INTEGER,"
        " PhoneticTextEntriesUsed_3 INTEGER, PhoneticTextEntriesUsed_4 INTEGER,"
        " PhoneticTextEntriesLabels_0 TEXT, PhoneticTextEntriesLabels_1 TEXT,"
        " PhoneticTextEntriesLabels_2 TEXT, PhoneticTextEntriesLabels_3 TEXT,"
        " PhoneticTextEntriesLabels_4 TEXT, PhoneticTextEntriesTypes_0 INTEGER,"
        " PhoneticTextEntriesTypes_1 INTEGER, PhoneticTextEntriesTypes_2 INTEGER,"
        " PhoneticTextEntriesTypes_3 INTEGER, PhoneticTextEntriesTypes_4 INTEGER,"
        " DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableTypePhoneticText_index_0 ON"
        " ConfigurableWindowTableTypePhoneticText (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableTypePhoneticText_index_1 ON"
        " ConfigurableWindowTableTypePhoneticText (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableTypeTable (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, TableEntriesUsed_0 INTEGER,"
        " TableEntriesUsed_1 INTEGER, TableEntriesUsed_2 INTEGER, TableEntriesUsed_3 INTEGER,"
        " TableEntriesUsed_4 INTEGER, TableEntriesLabels_0 TEXT, TableEntriesLabels_1 TEXT,"
        " TableEntriesLabels_2 TEXT, TableEntriesLabels_3 TEXT, TableEntriesLabels_4 TEXT,"
        " TableEntriesTypes_0 INTEGER, TableEntriesTypes_1 INTEGER,"
        " TableEntriesTypes_2 INTEGER, TableEntriesTypes_3 INTEGER,"
        " TableEntriesTypes_4 INTEGER, AssociatedNbValues_0 INTEGER,"
        " AssociatedNbValues_1 INTEGER, AssociatedNbValues_2 INTEGER,"
        " AssociatedNbValues_3 INTEGER, AssociatedNbValues_4 INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableTypeTable_index_0 ON"
        " ConfigurableWindowTableTypeTable (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableTypeTable_index_1 ON"
        " ConfigurableWindowTableTypeTable (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableTypeTableValue (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, SubTableIndex INTEGER, ValueId INTEGER,"
        " Name TEXT, DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableTypeTableValue_index_0 ON"
        " ConfigurableWindowTableTypeTableValue (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableTypeTableValue_index_1 ON"
        " ConfigurableWindowTableTypeTableValue (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableDataTableValue (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " ValueId INTEGER, TableEntry_BV integer, TableEntry_CID integer,"
        " TableEntry_CEID INTEGER, Value TEXT, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableDataTableValue_index_0 ON"
        " ConfigurableWindowTableDataTableValue (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableDataTableValue_index_1 ON"
        " ConfigurableWindowTableDataTableValue (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableTypeBuffer (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, BufferEntriesUsed_0 INTEGER,"
        " BufferEntriesLabels_0 TEXT, BufferEntriesTypes_0 INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableTypeBuffer_index_0 ON"
        " ConfigurableWindowTableTypeBuffer (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableTypeBuffer_index_1 ON"
        " ConfigurableWindowTableTypeBuffer (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowRelationType (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " RelationId INTEGER, Table1Id INTEGER, Table2Id INTEGER, RelationType INTEGER,"
        " XmlDisplayData TEXT, RelationFromName TEXT, RelationToName TEXT, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowRelationType_index_0 ON"
        " ConfigurableWindowRelationType (DbSyncID)",
    "CREATE INDEX ConfigurableWindowRelationType_index_1 ON"
        " ConfigurableWindowRelationType (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableContent (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, SubTableId INTEGER, SubTableIndex INTEGER, Name TEXT, Value TEXT,"
        " DisplayOrder INTEGER, DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableContent_index_0 ON"
        " ConfigurableWindowTableContent (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableContent_index_1 ON"
        " ConfigurableWindowTableContent (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableData (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableId INTEGER, DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableData_index_0 ON ConfigurableWindowTableData"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableData_index_1 ON ConfigurableWindowTableData"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableDataText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER,"
        " TableId INTEGER, SubTableId INTEGER, TextEntries_0 TEXT, TextEntries_1 TEXT,"
        " TextEntries_2 TEXT, TextEntries_3 TEXT, TextEntries_4 TEXT, TextEntries_5 TEXT,"
        " TextEntries_6 TEXT, TextEntries_7 TEXT, TextEntries_8 TEXT, TextEntries_9 TEXT,"
        " DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableDataText_index_0 ON"
        " ConfigurableWindowTableDataText (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableDataText_index_1 ON"
        " ConfigurableWindowTableDataText (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableDataPhoneticText (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER,"
        " TableId INTEGER, SubTableId INTEGER, PhoneticTextEntries_0 TEXT,"
        " PhoneticTextEntries_0_phonetics TEXT, PhoneticTextEntries_1 TEXT,"
        " PhoneticTextEntries_1_phonetics TEXT, PhoneticTextEntries_2 TEXT,"
        " PhoneticTextEntries_2_phonetics TEXT, PhoneticTextEntries_3 TEXT,"
        " PhoneticTextEntries_3_phonetics TEXT, PhoneticTextEntries_4 TEXT,"
        " PhoneticTextEntries_4_phonetics TEXT, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_0_phonetics_insert_trigger"
        " AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_0)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_0_phonetics_update_trigger"
        " AFTER UPDATE ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_0_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_0)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_1_phonetics_insert_trigger"
        " AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_1_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_1)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_1_phonetics_update_trigger"
        " AFTER UPDATE ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_1_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_1)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_2_phonetics_insert_trigger"
        " AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_2_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_2)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_2_phonetics_update_trigger"
        " AFTER UPDATE ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_2_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_2)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_3_phonetics_insert_trigger"
        " AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_3_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_3)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_3_phonetics_update_trigger"
        " AFTER UPDATE ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_3_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_3)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_4_phonetics_insert_trigger"
        " AFTER INSERT ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_4_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_4)  WHERE entry_id = new.entry_id ; END",
    "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_4_phonetics_update_trigger"
        " AFTER UPDATE ON ConfigurableWindowTableDataPhoneticText FOR EACH ROW BEGIN UPDATE"
        " ConfigurableWindowTableDataPhoneticText SET PhoneticTextEntries_4_phonetics ="
        " DbSyncGetPhonetics(new.PhoneticTextEntries_4)  WHERE entry_id = new.entry_id ; END",
    "CREATE INDEX ConfigurableWindowTableDataPhoneticText_index_0 ON"
        " ConfigurableWindowTableDataPhoneticText (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableDataPhoneticText_index_1 ON"
        " ConfigurableWindowTableDataPhoneticText (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableDataTable (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER,"
        " TableId INTEGER, SubTableId INTEGER, TableEntries_0_BV integer,"
        " TableEntries_0_CID integer, TableEntries_0_CEID INTEGER, TableEntries_1_BV integer,"
        " TableEntries_1_CID integer, TableEntries_1_CEID INTEGER, TableEntries_2_BV integer,"
        " TableEntries_2_CID integer, TableEntries_2_CEID INTEGER, TableEntries_3_BV integer,"
        " TableEntries_3_CID integer, TableEntries_3_CEID INTEGER, TableEntries_4_BV integer,"
        " TableEntries_4_CID integer, TableEntries_4_CEID INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableDataTable_index_0 ON"
        " ConfigurableWindowTableDataTable (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableDataTable_index_1 ON"
        " ConfigurableWindowTableDataTable (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableDataBuffer (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableDataID_BV integer, TableDataID_CID integer, TableDataID_CEID INTEGER,"
        " TableId INTEGER, SubTableId INTEGER, BufferEntries_0 BLOB, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableDataBuffer_index_0 ON"
        " ConfigurableWindowTableDataBuffer (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableDataBuffer_index_1 ON"
        " ConfigurableWindowTableDataBuffer (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowRelationData (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " RelationId INTEGER, Table1_BV integer, Table1_CID integer, Table1_CEID INTEGER,"
        " Table2_BV integer, Table2_CID integer, Table2_CEID INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowRelationData_index_0 ON"
        " ConfigurableWindowRelationData (DbSyncID)",
    "CREATE INDEX ConfigurableWindowRelationData_index_1 ON"
        " ConfigurableWindowRelationData (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowSelector (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " SelectorType INTEGER, WindowId INTEGER, OnlineData BLOB, OfflineData BLOB,"
        " DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowSelector_index_0 ON ConfigurableWindowSelector"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowSelector_index_1 ON ConfigurableWindowSelector"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowWindowType (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " WindowId INTEGER, Name TEXT, IsForSearch INTEGER, MainTableId INTEGER,"
        " DisplayOrder INTEGER, SelectorType INTEGER, SelectorId_BV integer,"
        " SelectorId_CID integer, SelectorId_CEID INTEGER, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowWindowType_index_0 ON ConfigurableWindowWindowType"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowWindowType_index_1 ON ConfigurableWindowWindowType"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowWindowEntry (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " WindowId INTEGER, DisplayData BLOB, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowWindowEntry_index_0 ON ConfigurableWindowWindowEntry"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowWindowEntry_index_1 ON ConfigurableWindowWindowEntry"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowGUISizer (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " WindowEntryID_BV integer, WindowEntryID_CID integer, WindowEntryID_CEID INTEGER,"
        " SizerType INTEGER, ParentGUISizerID_BV integer, ParentGUISizerID_CID integer,"
        " ParentGUISizerID_CEID INTEGER, DisplayOrder INTEGER, DisplayData BLOB,"
        " DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowGUISizer_index_0 ON ConfigurableWindowGUISizer"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowGUISizer_index_1 ON ConfigurableWindowGUISizer"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowGUISpecialEntry (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " SpecialEntryType INTEGER, WindowEntryID_BV integer, WindowEntryID_CID integer,"
        " WindowEntryID_CEID INTEGER, ParentGUISizerID_BV integer,"
        " ParentGUISizerID_CID integer, ParentGUISizerID_CEID INTEGER, DisplayOrder INTEGER,"
        " DisplayData BLOB, DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowGUISpecialEntry_index_0 ON"
        " ConfigurableWindowGUISpecialEntry (DbSyncID)",
    "CREATE INDEX ConfigurableWindowGUISpecialEntry_index_1 ON"
        " ConfigurableWindowGUISpecialEntry (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowGUIEntry (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " ParentGUISizerID_BV integer, ParentGUISizerID_CID integer,"
        " ParentGUISizerID_CEID INTEGER, WindowEntryID_BV integer, WindowEntryID_CID integer,"
        " WindowEntryID_CEID INTEGER, NormalEntryType INTEGER, FieldRelationPath TEXT,"
        " FieldTableId INTEGER, FieldSubTableId INTEGER, FieldSubTableIndex INTEGER,"
        " FieldType INTEGER, DisplayOrder INTEGER, DisplayData BLOB, DbSyncID integer,"
        " DbSyncInsertedBackupVersion integer, DbSyncInsertedClientUniqueId integer,"
        " DbSyncInsertedClientEntryId INTEGER, DbSyncDeleted INTEGER,"
        " DbSyncRemovedFromServer INTEGER, DbSyncLastModifiedBackupVersion integer,"
        " DbSyncLastModifiedTimeStamp integer, DbSyncShallDelete INTEGER,"
        " DbSyncLocallyDeleted INTEGER, DbSyncLocallyModified INTEGER,"
        " DbSyncFKBackupVersion integer, DbSyncFKClientUniqueId integer,"
        " DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowGUIEntry_index_0 ON ConfigurableWindowGUIEntry"
        " (DbSyncID)",
    "CREATE INDEX ConfigurableWindowGUIEntry_index_1 ON ConfigurableWindowGUIEntry"
        " (DbSyncShallDelete)",
    "CREATE TABLE ConfigurableWindowTableLinkEntry (entry_id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " TableLinkEntryType INTEGER, FieldRelationPath TEXT, FieldRelationId INTEGER,"
        " WindowEntryID_BV integer, WindowEntryID_CID integer, WindowEntryID_CEID INTEGER,"
        " ParentGUISizerID_BV integer, ParentGUISizerID_CID integer,"
        " ParentGUISizerID_CEID INTEGER, DisplayOrder INTEGER, DisplayData BLOB,"
        " DbSyncID integer, DbSyncInsertedBackupVersion integer,"
        " DbSyncInsertedClientUniqueId integer, DbSyncInsertedClientEntryId INTEGER,"
        " DbSyncDeleted INTEGER, DbSyncRemovedFromServer INTEGER,"
        " DbSyncLastModifiedBackupVersion integer, DbSyncLastModifiedTimeStamp integer,"
        " DbSyncShallDelete INTEGER, DbSyncLocallyDeleted INTEGER,"
        " DbSyncLocallyModified INTEGER, DbSyncFKBackupVersion integer,"
        " DbSyncFKClientUniqueId integer, DbSyncFKClientEntryId INTEGER)",
    "CREATE INDEX ConfigurableWindowTableLinkEntry_index_0 ON"
        " ConfigurableWindowTableLinkEntry (DbSyncID)",
    "CREATE INDEX ConfigurableWindowTableLinkEntry_index_1 ON"
        " ConfigurableWindowTableLinkEntry (DbSyncShallDelete)",
    "CREATE TABLE DbVersion (entry_id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER,"
        " OnlineUserId TEXT, OS TEXT)",
    "CREATE INDEX RelationDataTable1Index ON ConfigurableWindowRelationData (RelationId,"
        " Table1_CEID, Table1_CID, Table1_BV)",
    "CREATE INDEX RelationDataTable2Index ON ConfigurableWindowRelationData (RelationId,"
        " Table2_CEID, Table2_CID, Table2_BV)",
    "CREATE INDEX TableDataTableIndex ON ConfigurableWindowTableData (TableId,"
        " DbSyncLocallyDeleted)",
    "CREATE INDEX TableDataFKIndex ON ConfigurableWindowTableData (DbSyncFKClientEntryId,"
        " DbSyncFKClientUniqueId, DbSyncFKBackupVersion)",
    "CREATE INDEX TableDataTableTableDataFKIndex ON ConfigurableWindowTableDataTable (TableDataID_CEID,"
        " TableDataID_CID, TableDataID_BV)",
    "CREATE INDEX TableDataTableTextDataFKIndex ON ConfigurableWindowTableDataText (TableDataID_CEID,"
        " TableDataID_CID, TableDataID_BV)",
    "CREATE INDEX TableDataBufferTableDataFKIndex ON ConfigurableWindowTableDataBuffer (TableDataID_CEID,"
        " TableDataID_CID, TableDataID_BV)",
    "CREATE INDEX TableDataPhoneticTextTableDataFKIndex ON ConfigurableWindowTableDataPhoneticText (TableDataID_CEID,"
        " TableDataID_CID, TableDataID_BV)",
    "CREATE INDEX DataTextVal0_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_0)",
    "CREATE INDEX DataTextVal1_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_1)",
    "CREATE INDEX DataTextVal2_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_2)",
    "CREATE INDEX DataTextVal3_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_3)",
    "CREATE INDEX DataTextVal4_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_4)",
    "CREATE INDEX DataTextVal5_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_5)",
    "CREATE INDEX DataTextVal6_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_6)",
    "CREATE INDEX DataTextVal7_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_7)",
    "CREATE INDEX DataTextVal8_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_8)",
    "CREATE INDEX DataTextVal9_index ON ConfigurableWindowTableDataText (SubTableId,"
        " TextEntries_9)",
    "CREATE INDEX DataPhoneticTextVal0_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_0)",
    "CREATE INDEX DataPhoneticTextVal0P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_0_phonetics)",
    "CREATE INDEX DataPhoneticTextVal1_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_1)",
    "CREATE INDEX DataPhoneticTextVal1P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_1_phonetics)",
    "CREATE INDEX DataPhoneticTextVal2_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_2)",
    "CREATE INDEX DataPhoneticTextVal2P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_2_phonetics)",
    "CREATE INDEX DataPhoneticTextVal3_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_3)",
    "CREATE INDEX DataPhoneticTextVal3P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_3_phonetics)",
    "CREATE INDEX DataPhoneticTextVal4_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_4)",
    "CREATE INDEX DataPhoneticTextVal4P_index ON ConfigurableWindowTableDataPhoneticText (SubTableId,"
        " PhoneticTextEntries_4_phonetics)",
    "",
};

// Texts of the schema's form: the update triggers keep the body and spacing of the ones they
// replace and differ only in "AFTER UPDATE OF <their text column>".
const TulvoSchemaAddition TulvoSchemaAdditions[] = {
    {"index", "TulvoSyncInfo_SearchEntry_index", "TulvoSyncInfo",
        "CREATE INDEX IF NOT EXISTS TulvoSyncInfo_SearchEntry_index ON TulvoSyncInfo"
        " (BackupVersion, ClientUniqueId)"},
    {"index", "ConfigurableWindowTableType_GetByTableId_index", "ConfigurableWindowTableType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableType_GetByTableId_index ON"
        " ConfigurableWindowTableType (TableId, DbSyncLocallyDeleted, DbSyncFKBackupVersion,"
        " DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowTableTypeText_GetByTableId_index", "ConfigurableWindowTableTypeText",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypeText_GetByTableId_index ON"
        " ConfigurableWindowTableTypeText (TableId, SubTableId, DbSyncLocallyDeleted,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowTableTypePhoneticText_GetByTableId_index", "ConfigurableWindowTableTypePhoneticText",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypePhoneticText_GetByTableId_index"
        " ON ConfigurableWindowTableTypePhoneticText (TableId, SubTableId,"
        " DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId,"
        " DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowTableTypeTable_GetByTableId_index", "ConfigurableWindowTableTypeTable",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypeTable_GetByTableId_index ON"
        " ConfigurableWindowTableTypeTable (TableId, SubTableId, DbSyncLocallyDeleted,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowTableTypeTableValue_GetByTableEntry_index", "ConfigurableWindowTableTypeTableValue",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypeTableValue_GetByTableEntry_index"
        " ON ConfigurableWindowTableTypeTableValue (TableId, SubTableId, SubTableIndex,"
        " ValueId, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowTableTypeTableValue_GetByName_index", "ConfigurableWindowTableTypeTableValue",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypeTableValue_GetByName_index ON"
        " ConfigurableWindowTableTypeTableValue (Name, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowTableDataTableValue_GetByTableEntry_index", "ConfigurableWindowTableDataTableValue",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableDataTableValue_GetByTableEntry_index"
        " ON ConfigurableWindowTableDataTableValue (TableEntry_CEID, TableEntry_CID,"
        " TableEntry_BV, ValueId, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowTableTypeBuffer_GetByTableId_index", "ConfigurableWindowTableTypeBuffer",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableTypeBuffer_GetByTableId_index ON"
        " ConfigurableWindowTableTypeBuffer (TableId, SubTableId, DbSyncLocallyDeleted,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowRelationType_GetByRelationId_index", "ConfigurableWindowRelationType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationType_GetByRelationId_index ON"
        " ConfigurableWindowRelationType (RelationId, DbSyncLocallyDeleted,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowRelationType_GetByFromTable_index", "ConfigurableWindowRelationType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationType_GetByFromTable_index ON"
        " ConfigurableWindowRelationType (Table1Id, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowRelationType_GetByToTable_index", "ConfigurableWindowRelationType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationType_GetByToTable_index ON"
        " ConfigurableWindowRelationType (Table2Id, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowRelationType_GetByFromAndToTable_index", "ConfigurableWindowRelationType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationType_GetByFromAndToTable_index ON"
        " ConfigurableWindowRelationType (Table1Id, Table2Id, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowTableContent_GetAll_index", "ConfigurableWindowTableContent",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableContent_GetAll_index ON"
        " ConfigurableWindowTableContent (TableId, SubTableId, SubTableIndex,"
        " DbSyncLocallyDeleted, DisplayOrder)"},
    {"trigger", "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_0_phonetics_update_trigger", "ConfigurableWindowTableDataPhoneticText",
        "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_0_phonetics_update_trigger"
        " AFTER UPDATE OF PhoneticTextEntries_0 ON ConfigurableWindowTableDataPhoneticText FOR"
        " EACH ROW BEGIN UPDATE ConfigurableWindowTableDataPhoneticText SET"
        " PhoneticTextEntries_0_phonetics = DbSyncGetPhonetics(new.PhoneticTextEntries_0) "
        " WHERE entry_id = new.entry_id ; END"},
    {"trigger", "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_1_phonetics_update_trigger", "ConfigurableWindowTableDataPhoneticText",
        "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_1_phonetics_update_trigger"
        " AFTER UPDATE OF PhoneticTextEntries_1 ON ConfigurableWindowTableDataPhoneticText FOR"
        " EACH ROW BEGIN UPDATE ConfigurableWindowTableDataPhoneticText SET"
        " PhoneticTextEntries_1_phonetics = DbSyncGetPhonetics(new.PhoneticTextEntries_1) "
        " WHERE entry_id = new.entry_id ; END"},
    {"trigger", "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_2_phonetics_update_trigger", "ConfigurableWindowTableDataPhoneticText",
        "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_2_phonetics_update_trigger"
        " AFTER UPDATE OF PhoneticTextEntries_2 ON ConfigurableWindowTableDataPhoneticText FOR"
        " EACH ROW BEGIN UPDATE ConfigurableWindowTableDataPhoneticText SET"
        " PhoneticTextEntries_2_phonetics = DbSyncGetPhonetics(new.PhoneticTextEntries_2) "
        " WHERE entry_id = new.entry_id ; END"},
    {"trigger", "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_3_phonetics_update_trigger", "ConfigurableWindowTableDataPhoneticText",
        "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_3_phonetics_update_trigger"
        " AFTER UPDATE OF PhoneticTextEntries_3 ON ConfigurableWindowTableDataPhoneticText FOR"
        " EACH ROW BEGIN UPDATE ConfigurableWindowTableDataPhoneticText SET"
        " PhoneticTextEntries_3_phonetics = DbSyncGetPhonetics(new.PhoneticTextEntries_3) "
        " WHERE entry_id = new.entry_id ; END"},
    {"trigger", "ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_4_phonetics_update_trigger", "ConfigurableWindowTableDataPhoneticText",
        "CREATE TRIGGER"
        " ConfigurableWindowTableDataPhoneticText_PhoneticTextEntries_4_phonetics_update_trigger"
        " AFTER UPDATE OF PhoneticTextEntries_4 ON ConfigurableWindowTableDataPhoneticText FOR"
        " EACH ROW BEGIN UPDATE ConfigurableWindowTableDataPhoneticText SET"
        " PhoneticTextEntries_4_phonetics = DbSyncGetPhonetics(new.PhoneticTextEntries_4) "
        " WHERE entry_id = new.entry_id ; END"},
    {"index", "ConfigurableWindowRelationData_GetAllByTable1_index", "ConfigurableWindowRelationData",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationData_GetAllByTable1_index ON"
        " ConfigurableWindowRelationData (Table1_CEID, Table1_CID, Table1_BV,"
        " DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId,"
        " DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowRelationData_GetAllByTable2_index", "ConfigurableWindowRelationData",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowRelationData_GetAllByTable2_index ON"
        " ConfigurableWindowRelationData (Table2_CEID, Table2_CID, Table2_BV,"
        " DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId,"
        " DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowWindowType_GetByWindowId_index", "ConfigurableWindowWindowType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowWindowType_GetByWindowId_index ON"
        " ConfigurableWindowWindowType (WindowId, DbSyncLocallyDeleted, DisplayOrder,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"},
    {"index", "ConfigurableWindowWindowType_GetBySearchAndMainTableId_index", "ConfigurableWindowWindowType",
        "CREATE INDEX IF NOT EXISTS"
        " ConfigurableWindowWindowType_GetBySearchAndMainTableId_index ON"
        " ConfigurableWindowWindowType (IsForSearch, MainTableId, DbSyncLocallyDeleted,"
        " DisplayOrder)"},
    {"index", "ConfigurableWindowWindowType_GetBySearch_index", "ConfigurableWindowWindowType",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowWindowType_GetBySearch_index ON"
        " ConfigurableWindowWindowType (IsForSearch, DbSyncLocallyDeleted, DisplayOrder)"},
    {"index", "ConfigurableWindowWindowEntry_GetByWindowId_index", "ConfigurableWindowWindowEntry",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowWindowEntry_GetByWindowId_index ON"
        " ConfigurableWindowWindowEntry (WindowId, DbSyncLocallyDeleted)"},
    {"index", "ConfigurableWindowGUISizer_GetByWindowAndParent_index", "ConfigurableWindowGUISizer",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowGUISizer_GetByWindowAndParent_index ON"
        " ConfigurableWindowGUISizer (WindowEntryID_CEID, WindowEntryID_CID, WindowEntryID_BV,"
        " ParentGUISizerID_CEID, ParentGUISizerID_CID, ParentGUISizerID_BV,"
        " DbSyncLocallyDeleted, DisplayOrder)"},
    {"index", "ConfigurableWindowGUISpecialEntry_GetBySizer_index", "ConfigurableWindowGUISpecialEntry",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowGUISpecialEntry_GetBySizer_index ON"
        " ConfigurableWindowGUISpecialEntry (WindowEntryID_CEID, WindowEntryID_CID,"
        " WindowEntryID_BV, ParentGUISizerID_CEID, ParentGUISizerID_CID, ParentGUISizerID_BV,"
        " DbSyncLocallyDeleted, DisplayOrder)"},
    {"index", "ConfigurableWindowGUIEntry_GetBySizer_index", "ConfigurableWindowGUIEntry",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowGUIEntry_GetBySizer_index ON"
        " ConfigurableWindowGUIEntry (WindowEntryID_CEID, WindowEntryID_CID, WindowEntryID_BV,"
        " ParentGUISizerID_CEID, ParentGUISizerID_CID, ParentGUISizerID_BV,"
        " DbSyncLocallyDeleted, DisplayOrder)"},
    {"index", "ConfigurableWindowTableLinkEntry_GetBySizer_index", "ConfigurableWindowTableLinkEntry",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableLinkEntry_GetBySizer_index ON"
        " ConfigurableWindowTableLinkEntry (WindowEntryID_CEID, WindowEntryID_CID,"
        " WindowEntryID_BV, ParentGUISizerID_CEID, ParentGUISizerID_CID, ParentGUISizerID_BV,"
        " DbSyncLocallyDeleted, DisplayOrder)"},
    // The synchronised identity that the facades translate every reference through
    // (SearchByFKId), on every synchronised table but ConfigurableWindowTableData, whose
    // TableDataFKIndex above serves it. The remote identity (SearchByRemoteId) is served by each
    // table's DbSyncID index, its rows in entry_id order.
#define KYL_IDENTITY_INDEX(TABLE)                                                                   \
    {"index", TABLE "_SearchByFKId_index", TABLE,                                                   \
        "CREATE INDEX IF NOT EXISTS " TABLE "_SearchByFKId_index ON " TABLE " (DbSyncFKBackupVersion," \
        " DbSyncFKClientUniqueId, DbSyncFKClientEntryId, DbSyncLocallyDeleted)"},
    KYL_IDENTITY_INDEX("ConfigurableWindowTableType")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableDataBuffer")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableTypeText")
    KYL_IDENTITY_INDEX("ConfigurableWindowWindowType")
    KYL_IDENTITY_INDEX("ConfigurableWindowWindowEntry")
    KYL_IDENTITY_INDEX("ConfigurableWindowGUISizer")
    KYL_IDENTITY_INDEX("ConfigurableWindowGUISpecialEntry")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableLinkEntry")
    KYL_IDENTITY_INDEX("ConfigurableWindowGUIEntry")
    KYL_IDENTITY_INDEX("ConfigurableWindowRelationData")
    KYL_IDENTITY_INDEX("ConfigurableWindowRelationType")
    KYL_IDENTITY_INDEX("ConfigurableWindowSelector")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableTypeTableValue")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableDataTableValue")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableDataPhoneticText")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableDataTable")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableDataText")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableContent")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableTypeBuffer")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableTypePhoneticText")
    KYL_IDENTITY_INDEX("ConfigurableWindowTableTypeTable")
#undef KYL_IDENTITY_INDEX
    // A search reaches each related record through its synchronised identity and keeps it by
    // its table: covering both spares a look-up of the record row per result.
    {"index", "ConfigurableWindowTableData_SearchByFKId_index", "ConfigurableWindowTableData",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableData_SearchByFKId_index ON"
        " ConfigurableWindowTableData (DbSyncFKClientEntryId, DbSyncFKClientUniqueId,"
        " DbSyncFKBackupVersion, TableId, DbSyncLocallyDeleted)"},
    // A large search reads a table's live records in ranges of their id, each with its
    // identity: covering that read spares a look-up of the record row per result. Partial,
    // under a condition that only the ranged statement writes ("IS 0"), so that no other
    // statement's plan changes.
    {"index", "ConfigurableWindowTableData_RangedRead_index", "ConfigurableWindowTableData",
        "CREATE INDEX IF NOT EXISTS ConfigurableWindowTableData_RangedRead_index ON"
        " ConfigurableWindowTableData (TableId, DbSyncLocallyDeleted, entry_id,"
        " DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId)"
        " WHERE DbSyncLocallyDeleted IS 0"},
    {nullptr, nullptr, nullptr, nullptr},
};

// Builds the script that makes the schema in an empty database: the 106 base statements, then the
// 52 additions, five of which are triggers that need a DROP of their own, so 163 statements in
// all. It is meant for an empty database because the base statements have no IF NOT EXISTS, and
// the first CREATE TABLE would fail on one that already has the schema. The script holds no INSERT
// and no BEGIN or COMMIT: every table is left empty, and whoever runs it decides on the
// transaction.
std::string TulvoSchemaScriptHead()
{
    // A local string that grows with each entry; nothing is kept between calls, and each call
    // gives the same text.
    std::string script;
    // Base statements go first because the additions rest on them: SQLite refuses an index or
    // trigger on a table that does not exist, and the DROP TRIGGER lines below need the triggers
    // made here. The walk has no count to compare with; it stops at the first entry whose first
    // character is the terminator, so a new statement must be placed before that last entry, and
    // after the table it refers to.
    for (const char* const* statement = TulvoSchemaStatements; **statement != '\0'; ++statement) {
        // Copied byte for byte, without trimming or reformatting, because SQLite keeps the text of
        // a trigger as it was given. A database made from this script therefore stores the same
        // trigger texts as one made from the array entry by entry.
        script += *statement;
        // Ends the statement. For a trigger this is the second kind of semicolon: the one before
        // END belongs to the UPDATE in the body, and this one, after END, closes the CREATE
        // TRIGGER. A reader that cut the script at every semicolon would break the triggers in
        // two. The newline only keeps one statement apart from the next for a reader of the file.
        script += ";\n";
    }
    // Additions are kept apart from the base so that a database that already exists can receive
    // them alone. The walk ends at the row whose type is null, so that row must stay last and
    // every other row must have a type. The rows written with KYL_IDENTITY_INDEX are ordinary rows
    // here: for "ConfigurableWindowSelector" the macro joins the literals into an index named
    // ConfigurableWindowSelector_SearchByFKId_index. Its argument has to be a string literal,
    // since a variable cannot be joined that way.
    for (const TulvoSchemaAddition* addition = TulvoSchemaAdditions; addition->type != nullptr; ++addition) {
        // The std::string makes this a comparison of characters; two plain pointers would be
        // compared by address, which need not be equal for equal texts. The test is exact, so a
        // row's type must be written in lower case as "trigger" to get its DROP line.
        if (std::string(addition->type) == "trigger") {
            // The five trigger rows have the same names as update triggers of the base, and their
            // CREATE TRIGGER has no IF NOT EXISTS, so SQLite would refuse them while the old ones
            // stand. Adding IF NOT EXISTS would not help: the new trigger would then be skipped
            // without an error and the old one kept. The DROP has no IF EXISTS either, so a
            // trigger row whose name the base does not create would stop the script here.
            script += "DROP TRIGGER ";
            // The name is written without quotes, so it has to be a plain identifier, and it must
            // be the same as the name inside the row's own statement. If the two differed, one
            // trigger would be dropped and another created.
            script += addition->name;
            // The DROP stands directly before the matching CREATE, so the script leaves no other
            // statement between them that could write a row while the trigger is missing.
            script += ";\n";
        }
        // What the replacement changes: the base trigger fires on an UPDATE of any column, the new
        // one only when the UPDATE sets its text column. Changing DbSyncLocallyModified, for
        // example, no longer recomputes the phonetics, and neither does the update made by an
        // insert trigger, which sets only a phonetics column. The index rows need no DROP: their
        // names differ from those of the base, and IF NOT EXISTS passes over an index that is
        // already there. That clause looks at the name only, so an index with changed columns
        // needs a new name to reach existing databases.
        script += addition->statement;
        // Same ending as for the base statements. Because the last addition also ends in a
        // semicolon and a newline, other SQL can be appended directly; TulvoSchemaScriptWriter
        // does so with the rows file. Rows appended there are inserted with all indexes and
        // triggers in place, so an insert into ConfigurableWindowTableDataPhoneticText calls
        // DbSyncGetPhonetics, and the connection that runs the script must have that function
        // registered.
        script += ";\n";
    }
    // Plain text that has not been run or checked by SQLite: a mistake in one of the literals
    // shows only when the script is executed.
    return script;
}
