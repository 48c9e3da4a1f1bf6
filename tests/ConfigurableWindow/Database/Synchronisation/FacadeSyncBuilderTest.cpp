/*
 * Runs whole synchronisations of a local cache against a scripted model server and checks what
 * crossed the wire and what each side holds afterwards. A test fills the server's store, sets the
 * script for the server's behaviour, makes local rows, calls Run and then reads the recorded
 * messages, the cache rows, the table timestamps and the error log. FirstSync comes first where a
 * test needs an adopted identity, because the expected bytes count on backup version 5 and client
 * id 100. The script and the recorded messages stay in force between runs, so tests with several
 * runs reset them in between.
 */
#include "ConfigurableWindow/src/Database/Facades/FacadeSyncBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncServer.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncTestFixture.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncEngineTestSupport.h"

using namespace SyncTest;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::TableId;

namespace {

using Cache = CacheConfigurableWindowTableTypeAccess;
using Facade = ConfigurableWindowTableTypeAccess;

// The three texts of each schema table's upload, as the table's definition gives them.
struct UploadTexts {
    // The number GetSynchronisedTable looks up. The other tests use the same numbering for the
    // server's store and script, so 0 is ConfigurableWindowTableType, 3 its table-link
    // definitions, 6 its buffer definitions and 12 the table-link data.
    int32_t table;
    // Selects the rows that go up as message 8. Its first five columns are bookkeeping; the wire
    // columns start after them, and their order is the order of the texts in a message and in a
    // server row.
    const char* added;
    // Selects the rows that go up as message 9. It has no wire columns, since a deletion needs
    // just the local id and the server's identity of the row.
    const char* deleted;
    // Selects the rows that go up as message 10. It shares the wire columns of the first text, but
    // puts the server identity and the last-modified stamp in front of them.
    const char* modified;
};
// Compared character for character, so spacing counts: the deleted text has a blank after each
// comma of its select list, the other two have none. Column names stay exactly as spelt here,
// NbWReadOnlyPhoneticTextTables included. The filters matter to the upload tests below: the first
// text asks for DbSyncID=-1 and nothing else, so it also finds rows already deleted locally; the
// third leaves locally deleted rows out. Columns wrapped in QUOTE come back from SQLite as SQL
// literals.
const UploadTexts kUploadTexts[] = {
    {0,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,Name,DisplayOrder,XmlDisplayData,NbWritableTextTables,NbWritablePhoneticTextTables,NbWritableTableTables,NbWritableBufferTables,NbReadOnlyTextTables,NbWReadOnlyPhoneticTextTables,NbReadOnlyTableTables,NbReadOnlyBufferTables FROM ConfigurableWindowTableType WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableType WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,Name,DisplayOrder,XmlDisplayData,NbWritableTextTables,NbWritablePhoneticTextTables,NbWritableTableTables,NbWritableBufferTables,NbReadOnlyTextTables,NbWReadOnlyPhoneticTextTables,NbReadOnlyTableTables,NbReadOnlyBufferTables FROM ConfigurableWindowTableType WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {1,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,TextEntriesUsed_0,TextEntriesUsed_1,TextEntriesUsed_2,TextEntriesUsed_3,TextEntriesUsed_4,TextEntriesUsed_5,TextEntriesUsed_6,TextEntriesUsed_7,TextEntriesUsed_8,TextEntriesUsed_9,TextEntriesLabels_0,TextEntriesLabels_1,TextEntriesLabels_2,TextEntriesLabels_3,TextEntriesLabels_4,TextEntriesLabels_5,TextEntriesLabels_6,TextEntriesLabels_7,TextEntriesLabels_8,TextEntriesLabels_9,TextEntriesTypes_0,TextEntriesTypes_1,TextEntriesTypes_2,TextEntriesTypes_3,TextEntriesTypes_4,TextEntriesTypes_5,TextEntriesTypes_6,TextEntriesTypes_7,TextEntriesTypes_8,TextEntriesTypes_9 FROM ConfigurableWindowTableTypeText WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableTypeText WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,TextEntriesUsed_0,TextEntriesUsed_1,TextEntriesUsed_2,TextEntriesUsed_3,TextEntriesUsed_4,TextEntriesUsed_5,TextEntriesUsed_6,TextEntriesUsed_7,TextEntriesUsed_8,TextEntriesUsed_9,TextEntriesLabels_0,TextEntriesLabels_1,TextEntriesLabels_2,TextEntriesLabels_3,TextEntriesLabels_4,TextEntriesLabels_5,TextEntriesLabels_6,TextEntriesLabels_7,TextEntriesLabels_8,TextEntriesLabels_9,TextEntriesTypes_0,TextEntriesTypes_1,TextEntriesTypes_2,TextEntriesTypes_3,TextEntriesTypes_4,TextEntriesTypes_5,TextEntriesTypes_6,TextEntriesTypes_7,TextEntriesTypes_8,TextEntriesTypes_9 FROM ConfigurableWindowTableTypeText WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {2,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,PhoneticTextEntriesUsed_0,PhoneticTextEntriesUsed_1,PhoneticTextEntriesUsed_2,PhoneticTextEntriesUsed_3,PhoneticTextEntriesUsed_4,PhoneticTextEntriesLabels_0,PhoneticTextEntriesLabels_1,PhoneticTextEntriesLabels_2,PhoneticTextEntriesLabels_3,PhoneticTextEntriesLabels_4,PhoneticTextEntriesTypes_0,PhoneticTextEntriesTypes_1,PhoneticTextEntriesTypes_2,PhoneticTextEntriesTypes_3,PhoneticTextEntriesTypes_4 FROM ConfigurableWindowTableTypePhoneticText WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableTypePhoneticText WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,PhoneticTextEntriesUsed_0,PhoneticTextEntriesUsed_1,PhoneticTextEntriesUsed_2,PhoneticTextEntriesUsed_3,PhoneticTextEntriesUsed_4,PhoneticTextEntriesLabels_0,PhoneticTextEntriesLabels_1,PhoneticTextEntriesLabels_2,PhoneticTextEntriesLabels_3,PhoneticTextEntriesLabels_4,PhoneticTextEntriesTypes_0,PhoneticTextEntriesTypes_1,PhoneticTextEntriesTypes_2,PhoneticTextEntriesTypes_3,PhoneticTextEntriesTypes_4 FROM ConfigurableWindowTableTypePhoneticText WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {3,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,TableEntriesUsed_0,TableEntriesUsed_1,TableEntriesUsed_2,TableEntriesUsed_3,TableEntriesUsed_4,TableEntriesLabels_0,TableEntriesLabels_1,TableEntriesLabels_2,TableEntriesLabels_3,TableEntriesLabels_4,TableEntriesTypes_0,TableEntriesTypes_1,TableEntriesTypes_2,TableEntriesTypes_3,TableEntriesTypes_4,AssociatedNbValues_0,AssociatedNbValues_1,AssociatedNbValues_2,AssociatedNbValues_3,AssociatedNbValues_4 FROM ConfigurableWindowTableTypeTable WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableTypeTable WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,TableEntriesUsed_0,TableEntriesUsed_1,TableEntriesUsed_2,TableEntriesUsed_3,TableEntriesUsed_4,TableEntriesLabels_0,TableEntriesLabels_1,TableEntriesLabels_2,TableEntriesLabels_3,TableEntriesLabels_4,TableEntriesTypes_0,TableEntriesTypes_1,TableEntriesTypes_2,TableEntriesTypes_3,TableEntriesTypes_4,AssociatedNbValues_0,AssociatedNbValues_1,AssociatedNbValues_2,AssociatedNbValues_3,AssociatedNbValues_4 FROM ConfigurableWindowTableTypeTable WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {4,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,SubTableIndex,ValueId,Name FROM ConfigurableWindowTableTypeTableValue WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableTypeTableValue WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,SubTableIndex,ValueId,Name FROM ConfigurableWindowTableTypeTableValue WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {5,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,ValueId,TableEntry_BV,TableEntry_CID,TableEntry_CEID,Value FROM ConfigurableWindowTableDataTableValue WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableDataTableValue WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,ValueId,TableEntry_BV,TableEntry_CID,TableEntry_CEID,Value FROM ConfigurableWindowTableDataTableValue WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {6,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,BufferEntriesUsed_0,BufferEntriesLabels_0,BufferEntriesTypes_0 FROM ConfigurableWindowTableTypeBuffer WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableTypeBuffer WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,BufferEntriesUsed_0,BufferEntriesLabels_0,BufferEntriesTypes_0 FROM ConfigurableWindowTableTypeBuffer WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {7,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,RelationId,Table1Id,Table2Id,RelationType,XmlDisplayData,RelationFromName,RelationToName FROM ConfigurableWindowRelationType WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowRelationType WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,RelationId,Table1Id,Table2Id,RelationType,XmlDisplayData,RelationFromName,RelationToName FROM ConfigurableWindowRelationType WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {8,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId,SubTableId,SubTableIndex,Name,Value,DisplayOrder FROM ConfigurableWindowTableContent WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableContent WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId,SubTableId,SubTableIndex,Name,Value,DisplayOrder FROM ConfigurableWindowTableContent WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {9,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableId FROM ConfigurableWindowTableData WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableData WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableId FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {10,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,TextEntries_0,TextEntries_1,TextEntries_2,TextEntries_3,TextEntries_4,TextEntries_5,TextEntries_6,TextEntries_7,TextEntries_8,TextEntries_9 FROM ConfigurableWindowTableDataText WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableDataText WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,TextEntries_0,TextEntries_1,TextEntries_2,TextEntries_3,TextEntries_4,TextEntries_5,TextEntries_6,TextEntries_7,TextEntries_8,TextEntries_9 FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {11,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,PhoneticTextEntries_0,PhoneticTextEntries_1,PhoneticTextEntries_2,PhoneticTextEntries_3,PhoneticTextEntries_4 FROM ConfigurableWindowTableDataPhoneticText WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableDataPhoneticText WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,PhoneticTextEntries_0,PhoneticTextEntries_1,PhoneticTextEntries_2,PhoneticTextEntries_3,PhoneticTextEntries_4 FROM ConfigurableWindowTableDataPhoneticText WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {12,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,TableEntries_0_BV,TableEntries_0_CID,TableEntries_0_CEID,TableEntries_1_BV,TableEntries_1_CID,TableEntries_1_CEID,TableEntries_2_BV,TableEntries_2_CID,TableEntries_2_CEID,TableEntries_3_BV,TableEntries_3_CID,TableEntries_3_CEID,TableEntries_4_BV,TableEntries_4_CID,TableEntries_4_CEID FROM ConfigurableWindowTableDataTable WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableDataTable WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,TableEntries_0_BV,TableEntries_0_CID,TableEntries_0_CEID,TableEntries_1_BV,TableEntries_1_CID,TableEntries_1_CEID,TableEntries_2_BV,TableEntries_2_CID,TableEntries_2_CEID,TableEntries_3_BV,TableEntries_3_CID,TableEntries_3_CEID,TableEntries_4_BV,TableEntries_4_CID,TableEntries_4_CEID FROM ConfigurableWindowTableDataTable WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {13,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,QUOTE(BufferEntries_0) FROM ConfigurableWindowTableDataBuffer WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableDataBuffer WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableDataID_BV,TableDataID_CID,TableDataID_CEID,TableId,SubTableId,QUOTE(BufferEntries_0) FROM ConfigurableWindowTableDataBuffer WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {14,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,RelationId,Table1_BV,Table1_CID,Table1_CEID,Table2_BV,Table2_CID,Table2_CEID FROM ConfigurableWindowRelationData WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowRelationData WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,RelationId,Table1_BV,Table1_CID,Table1_CEID,Table2_BV,Table2_CID,Table2_CEID FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {15,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,SelectorType,WindowId,QUOTE(OnlineData) FROM ConfigurableWindowSelector WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowSelector WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,SelectorType,WindowId,QUOTE(OnlineData) FROM ConfigurableWindowSelector WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {16,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,WindowId,Name,IsForSearch,MainTableId,DisplayOrder,SelectorType,SelectorId_BV,SelectorId_CID,SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowWindowType WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,WindowId,Name,IsForSearch,MainTableId,DisplayOrder,SelectorType,SelectorId_BV,SelectorId_CID,SelectorId_CEID FROM ConfigurableWindowWindowType WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {17,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,WindowId,QUOTE(DisplayData) FROM ConfigurableWindowWindowEntry WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowWindowEntry WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,WindowId,QUOTE(DisplayData) FROM ConfigurableWindowWindowEntry WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {18,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,SizerType,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUISizer WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowGUISizer WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,SizerType,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUISizer WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {19,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,SpecialEntryType,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUISpecialEntry WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowGUISpecialEntry WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,SpecialEntryType,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUISpecialEntry WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {20,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,NormalEntryType,FieldRelationPath,FieldTableId,FieldSubTableId,FieldSubTableIndex,FieldType,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUIEntry WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowGUIEntry WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,NormalEntryType,FieldRelationPath,FieldTableId,FieldSubTableId,FieldSubTableIndex,FieldType,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowGUIEntry WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
    {21,
     "SELECT entry_id,DbSyncFKBackupVersion,DbSyncFKClientUniqueId,DbSyncFKClientEntryId,DbSyncShallDelete,TableLinkEntryType,FieldRelationPath,FieldRelationId,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowTableLinkEntry WHERE DbSyncID=-1",
     "SELECT entry_id, DbSyncID, DbSyncInsertedBackupVersion FROM ConfigurableWindowTableLinkEntry WHERE DbSyncID != -1 AND DbSyncShallDelete = 1 ORDER BY entry_id",
     "SELECT entry_id,DbSyncID,DbSyncInsertedBackupVersion,DbSyncLastModifiedBackupVersion,DbSyncLastModifiedTimeStamp,TableLinkEntryType,FieldRelationPath,FieldRelationId,WindowEntryID_BV,WindowEntryID_CID,WindowEntryID_CEID,ParentGUISizerID_BV,ParentGUISizerID_CID,ParentGUISizerID_CEID,DisplayOrder,QUOTE(DisplayData) FROM ConfigurableWindowTableLinkEntry WHERE DbSyncLocallyDeleted = 0 AND DbSyncLocallyModified = 1 AND DbSyncID != -1 ORDER BY entry_id"},
};

// Finds which of the listed facades the table was built for and reads its three queries. Returns
// false, with the output strings untouched, when none of them matches.
template <class... Facades>
bool UploadQueriesOfAny(SyncTableBuilder& table, MyString& added, MyString& deleted, MyString& modified)
{
    // The fold over || calls one lambda per facade, in list order, and stops at the first that
    // returns true, so at most one facade writes the outputs.
    return ([&] {
        // The builder is a template over the facade's SyncTraits, so its concrete type can't be
        // named from the table number alone. dynamic_cast on the pointer gives null for a wrong
        // guess and lets the fold go on to the next facade.
        auto* builder = dynamic_cast<FacadeSyncBuilder<typename Facades::SyncTraits>*>(&table);
        if (builder == nullptr)
            return false;
        added = builder->GetNewRowsQuery();
        deleted = builder->GetDeletedRowsQuery();
        modified = builder->GetModifiedRowsQuery();
        return true;
    }() || ...);
}
// Holds the facade list in one place for the test below. It returns void because ASSERT_TRUE
// leaves the function with a bare return, and that return ends just this helper, not the test that
// called it.
void UploadQueriesOf(SyncTableBuilder& table, MyString& added, MyString& deleted, MyString& modified)
{
    // The extra pair of parentheses is needed: without it the preprocessor would split the macro's
    // argument at the commas of the template list. A facade that gets registered but isn't added
    // to this list makes the assertion fail for its table.
    ASSERT_TRUE((UploadQueriesOfAny<ConfigurableWindowTableTypeAccess, ConfigurableWindowTableTypeTextAccess,
                                    ConfigurableWindowTableTypePhoneticTextAccess, ConfigurableWindowTableTypeTableAccess,
                                    ConfigurableWindowTableTypeTableValueAccess, ConfigurableWindowTableTypeBufferAccess,
                                    ConfigurableWindowTableDataTableValueAccess, ConfigurableWindowRelationTypeAccess,
                                    ConfigurableWindowTableContentAccess, ConfigurableWindowTableDataAccess,
                                    ConfigurableWindowTableDataTextAccessImpl, ConfigurableWindowTableDataPhoneticTextAccessImpl,
                                    ConfigurableWindowTableDataTableAccessImpl, ConfigurableWindowTableDataBufferAccessImpl,
                                    ConfigurableWindowRelationDataAccess, ConfigurableWindowSelectorAccess,
                                    ConfigurableWindowWindowTypeAccess, ConfigurableWindowWindowEntryAccess,
                                    ConfigurableWindowGUISizerAccess, ConfigurableWindowGUISpecialEntryAccess,
                                    ConfigurableWindowGUIEntryAccess, ConfigurableWindowTableLinkEntryAccess>(table, added, deleted, modified)));
}

// Every registered facade's upload runs the three texts its table's definition gives, built
// by rule from its wire columns.
TEST_F(FacadeSyncBuilderTest, UploadQueriesAreBuiltByRule)
{
    // Ties the number of expected entries to the number of registered tables, 22 here, so that a
    // newly registered table can't go unchecked by the loop below.
    ASSERT_EQ(handler->GetSynchronisedTables().GetSize(), std::size(kUploadTexts));
    for (const UploadTexts& texts : kUploadTexts) {
        // Adds the table number to any failure in this pass of the loop; the long query texts
        // alone make it hard to see which entry went wrong.
        SCOPED_TRACE(texts.table);
        // The lookup result is converted to the builder base class that the helper takes. Null,
        // for an unknown number or a table of another kind, stops the test here before the
        // dereference below.
        auto* table = dynamic_cast<SyncTableBuilder*>(handler->GetSynchronisedTable(texts.table));
        ASSERT_NE(table, nullptr);
        MyString added, deleted, modified;
        // When the helper finds no facade, it reports the failure and comes back here; the strings
        // then keep their initial value and the three comparisons below fail as well.
        UploadQueriesOf(*table, added, deleted, modified);
        EXPECT_STREQ(added.GetCString(), texts.added);
        EXPECT_STREQ(deleted.GetCString(), texts.deleted);
        EXPECT_STREQ(modified.GetCString(), texts.modified);
    }
}

// A never-synchronised cache restores the server's rows and sends a row made here back.
TEST_F(FacadeSyncBuilderTest, RestoreThenRefreshRoundTrip)
{
    // Put on the server before the first run, so the row can reach the cache only through that
    // run.
    store.Add(0, ServerRow("Patients", 10));
    ASSERT_EQ(Run(), 0);
    auto rows = Cache::GetAll(Bool(false), Cache::DefaultDbPath);
    ASSERT_EQ(rows.GetSize(), 1u);
    // The list gives ids; the row itself is opened through the cache class to read its bookkeeping
    // columns as well as its name.
    Cache restored(rows.GetElement(0).Id, Cache::DefaultDbPath, true);
    EXPECT_STREQ(restored.GetName().GetCString(), "Patients");
    // The server's own number for the row, adopted by the cache. The reference checked next comes
    // from the server too, so a restored row keeps the entry id it had where it was made and isn't
    // renumbered to its local id.
    EXPECT_EQ(restored.GetDbSyncID().GetValue(), 1000);
    EXPECT_EQ(restored.GetDbSyncFKClientEntryId().GetId(), 3);
    // A restored row has to arrive unmodified, otherwise the next run would send it straight back
    // as an update.
    EXPECT_FALSE(restored.GetDbSyncLocallyModified().GetValue());

    {
        // The scope destroys the facade before the next run, so the run works with what was saved
        // and not with an object still open on the row.
        auto row = std::make_unique<Facade>(DbId(DbId::NEW_ID), true);
        row->SetTableId(TableId::From(11));
        // One byte, E9, in the cache's single-byte text. The server must hold the same letter as
        // UTF-8, the two bytes C3 A9, which is checked below.
        row->SetName("Caf\xE9");
        row->Save(true);
    }
    // Answer 0 makes the next run a plain refresh. Tests that want to look at a restore leave the
    // script's default in place.
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    const auto held = store.Rows(0);
    ASSERT_EQ(held.size(), 2u);
    // Index 1 is Name, because the wire columns of table 0 begin with TableId and Name. Row 0 is
    // the one the server had from the start.
    EXPECT_EQ(held[1].texts[1], "Caf\xC3\xA9");
    EXPECT_EQ(held[1].insertedClientUniqueId, 100);
}

// --- Upload ---------------------------------------------------------------------------------

std::string Text(const std::string& text) { return EncodedText(text); }

// The messages of the upload, byte for byte: a new row (8), a row to delete (9, its 64-bit
// identity intact), a modified row (10); a row added and deleted before any synchronisation
// goes as 8 with its deletion flag, and a modified row deleted locally is not sent as 10.
TEST_F(FacadeSyncBuilderTest, UploadMessagesByteForByte)
{
    // Gives the cache its identity, which shows up in the messages below: backup version 5 and
    // client id 100.
    FirstSync();
    int32_t added;
    {
        auto row = std::make_unique<Facade>(DbId(DbId::NEW_ID), true);
        // A negative number, to show that wire columns travel as decimal text: the message has to
        // contain the characters "-3", not a four-byte integer.
        row->SetTableId(TableId::From(-3));
        row->SetName("\xE9t\xE9");
        row->SetDisplayOrder(Int32(7));
        row->Save(true);
        // Local ids are assigned by Save, so they are read back here and built into the expected
        // bytes rather than written as constants.
        added = row->GetConfigurableWindowTableTypeID().GetId();
    }
    int32_t addedThenDeleted;
    {
        auto row = std::make_unique<Facade>(DbId(DbId::NEW_ID), true);
        // Saved before it is removed, so that there is a row to flag. Its DbSyncID is still -1,
        // which is why the query for new rows picks it up and the one for deleted rows doesn't.
        row->Save(true);
        addedThenDeleted = row->GetConfigurableWindowTableTypeID().GetId();
        row->Remove();
    }
    LocalRowShape toDelete;
    // 4294967296 is 2 to the power 32. Cut to 32 bits it would become 0, and the backup version
    // 4294967297 on the next line would become 1, so a narrowing anywhere on the way shows in the
    // bytes of message 9.
    toDelete.dbSyncId = 4294967296;
    toDelete.insertedBackupVersion = 4294967297;
    // This flag puts the row into the query for deletions; DbSyncLocallyDeleted alone wouldn't, as
    // the last row made below shows.
    toDelete.shallDelete = true;
    toDelete.locallyDeleted = true;
    const int32_t deleted = MakeLocalRow(toDelete);
    LocalRowShape modified;
    modified.dbSyncId = 1234;
    modified.locallyModified = true;
    modified.name = "changed";
    const int32_t changed = MakeLocalRow(modified);
    // Copies the modified row and changes its identity and its deletion state. It has
    // DbSyncLocallyModified set, but the query for modified rows demands DbSyncLocallyDeleted = 0,
    // and nothing here sets its DbSyncShallDelete, so it belongs to no message at all. The exact
    // list of types below would show an extra 9 or 10.
    LocalRowShape modifiedDeleted = modified;
    modifiedDeleted.dbSyncId = 1235;
    modifiedDeleted.locallyDeleted = true;
    MakeLocalRow(modifiedDeleted);

    // NULL cells (written behind the row class's back) travel as the columns' defaults.
    Cache::GetTable(Cache::DefaultDbPath)
        .database->Execute(MyString(
            "UPDATE ConfigurableWindowTableType SET DisplayOrder = NULL, XmlDisplayData = NULL WHERE entry_id = %d", added));
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    // The order is part of the check: new rows first, then deletions, then updates, then the
    // closing messages 11 and 12. The two 8s are the plain new row and the one that was added and
    // removed, in the order they were made.
    ASSERT_EQ(Types(observed.refreshMessages), (std::vector<uint32_t>{8, 8, 9, 10, 11, 12}));
    const std::vector<ModelMessage> sent = OfTable0(observed.refreshMessages);
    // The eight counter columns, NbWritableTextTables to NbReadOnlyBufferTables, which none of
    // these rows set. With TableId, Name, DisplayOrder and XmlDisplayData they make the twelve
    // wire columns of table 0.
    const std::string zeros = Text("0") + Text("0") + Text("0") + Text("0") + Text("0") + Text("0") + Text("0") + Text("0");
    // Reads as client id, local id, deletion flag, then the row's reference (backup version 5,
    // client 100, entry id), then the texts. A row made here refers to itself, so its local id
    // appears twice. The "0" and the empty text before the counters are the two cells set to NULL
    // above.
    EXPECT_EQ(sent[0].bytes, LE(100, 8) + LE(added, 4) + LE(0, 4) + LE(5, 8) + LE(100, 8) +
                                                     LE(added, 4) + Text("-3") + Text("\xC3\xA9t\xC3\xA9") +
                                                     Text("0") + Text("") + zeros);
    // The first 16 bytes are client id (8), local id (4) and deletion flag (4). The flag is 1 here
    // where the plain new row has 0, and that is all this test asks of the removed row's message.
    EXPECT_EQ(sent[1].bytes.substr(0, 16), LE(100, 8) + LE(addedThenDeleted, 4) + LE(1, 4));
    EXPECT_EQ(sent[2].bytes, LE(deleted, 4) + LE(4294967296, 8) + LE(4294967297, 8));
    // Local id, DbSyncID 1234, inserted backup version 5, then the last-modified stamp (5, 10).
    // Apart from the name and DbSyncID, the values are the defaults of LocalRowShape.
    EXPECT_EQ(sent[3].bytes, LE(changed, 4) + LE(1234, 8) + LE(5, 8) + LE(5, 8) + LE(10, 8) +
                                                     Text("21") + Text("changed") + Text("0") + Text("") + zeros);
    // Message 11 carries the table's last-synchronised timestamp. No server change has been
    // applied yet, so it is still -1, eight bytes of FF on the wire.
    EXPECT_EQ(sent[4].bytes, LE(static_cast<uint64_t>(-1), 8));
}

// The answer to a row changed while it travelled leaves the row modified, so that it goes up
// again as an update; a row deleted meanwhile is deleted on the server next time.
TEST_F(FacadeSyncBuilderTest, AnswersToRowsChangedWhileTheyTravelled)
{
    // The order of the runs matters in this test: the first creates both rows on the server, the
    // second repeats the upload of one of them, and the third shows what the second left behind.
    FirstSync();
    int32_t changed, deleted;
    {
        Facade row(DbId(DbId::NEW_ID), true);
        row.SetName("travelling");
        row.Save(true);
        changed = row.GetConfigurableWindowTableTypeID().GetId();
    }
    {
        Facade row(DbId(DbId::NEW_ID), true);
        row.Save(true);
        deleted = row.GetConfigurableWindowTableTypeID().GetId();
    }
    script.answer = 0;
    // Makes the server's answer differ from what was sent in its second text, Name. To the client
    // this looks the same as a local edit made between sending and answer, so no real race is
    // needed.
    script.answerOtherSecondText = true;
    ASSERT_EQ(Run(), 0);
    // The row is opened afresh from the cache, so the flag checked is the stored one.
    EXPECT_TRUE(Cache(DbId(changed, 0), Cache::DefaultDbPath, true).GetDbSyncLocallyModified().GetValue());
    // The second row: the user deleted it before its answer (13) came.
    {
        Cache row(DbId(deleted, 0), Cache::DefaultDbPath, true);
        // Rebuilds by hand the moment at which the row is deleted locally while its answer is
        // still on the way. Remove isn't called, so DbSyncShallDelete stays as it was; setting
        // that flag is left to the handling of the answer, which is checked after the next run.
        row.SetDbSyncLocallyDeleted(Bool(true));
        // With the identity back at -1 the row counts as never synchronised and goes up as message
        // 8 once more, which lets an answer arrive for a row already marked deleted.
        row.SetDbSyncID(Int64(-1));
        row.Save(true);
    }
    // Empties the recorded messages; otherwise the comparisons below would also see those of the
    // first run.
    observed = ModelObserved();
    script.answerOtherSecondText = false;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(Cache(DbId(deleted, 0), Cache::DefaultDbPath, true).GetDbSyncShallDelete().GetValue());
    // The 8 is the deleted row going up again. The 10 is the row whose answer differed: it has its
    // server identity by now but is still marked as modified.
    EXPECT_EQ(Types(observed.refreshMessages), (std::vector<uint32_t>{8, 10, 11, 12}));
    observed = ModelObserved();
    ASSERT_EQ(Run(), 0);
    // One run later the deletion goes up as message 9. No 10 appears, since the update sent in the
    // second run was accepted with an unchanged answer.
    EXPECT_EQ(Types(observed.refreshMessages), (std::vector<uint32_t>{9, 11, 12}));
}

// --- Restore -------------------------------------------------------------------------------

struct StampCase {
    // Becomes part of the test's name, so it has to be unique in the list and may contain just
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // L, S, P, Q as (backup version, timestamp)
    int64_t l[2], s[2], p[2], q[2];
    uint32_t expected;  // 2 push, 1 request, 0 nothing
};

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as StampCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam to the ordinary fixture, so the parameterised tests share the
// cache, the store and the script of the plain ones.
class RestoreStamps : public FacadeSyncBuilderTest, public ::testing::WithParamInterface<StampCase> {};

// A row on both sides is pushed, requested or left by the stamp rules; stamps compare as
// signed numbers, backup version first.
TEST_P(RestoreStamps, DecideThePushTheRequestOrNothing)
{
    const StampCase& c = GetParam();
    FirstSync();
    LocalRowShape wanted;
    // DbSyncID 50 with inserted backup version 5 is the identity under which the client matches
    // this row to the listed one. Both sides must carry the same pair, otherwise the case would
    // test two rows that each exist on one side.
    wanted.dbSyncId = 50;
    wanted.stampVersion = c.l[0];
    wanted.stampTime = c.l[1];
    const int32_t id = MakeLocalRow(wanted);
    // The entry takes the server row followed by the two extra stamps P and Q. S isn't passed
    // here; it lives in the row itself and is set below.
    ModelScript::ListEntry entry{ServerRow("server", 21), c.p[0], c.p[1], c.q[0], c.q[1]};
    entry.row.dbSyncId = 50;
    entry.row.insertedBackupVersion = 5;
    entry.row.lastModifiedBackupVersion = c.s[0];
    entry.row.lastModifiedTimeStamp = c.s[1];
    // Adds the entry to what the server lists for table 0 in the next restore. The row isn't put
    // into the store.
    script.extraListEntries[0] = {entry};
    ASSERT_EQ(Run(), 0);
    // A restore conversation opens with message 0 and closes with 6. The decision for the row
    // stands between them, or nothing does when the row is left alone.
    std::vector<uint32_t> expected = {0};
    if (c.expected != 0)
        expected.push_back(c.expected);
    expected.push_back(6);
    ASSERT_EQ(Types(observed.restoreMessages), expected);
    // The messages in full: a request names the local row and the identity; a push carries
    // the row's identity, stamps, deletion flag and reference, then its column texts.
    const std::vector<ModelMessage> restore = OfTable0(observed.restoreMessages);
    // Index 1 is the message after the opening one. The request puts the inserted backup version
    // before the DbSyncID, the reverse of the order used by a push.
    if (c.expected == 1) {
        EXPECT_EQ(restore[1].bytes, LE(id, 4) + LE(5, 8) + LE(50, 8));
    }
    if (c.expected == 2) {
        // The row wasn't made by this client's facade, so its inserted entry id is -1. The
        // deletion flag takes one byte here, against four in an upload's message 8. The stamp
        // (c.l) is the local one, since the point of a push is to hand over the newer local
        // version.
        EXPECT_EQ(restore[1].bytes, LE(50, 8) + LE(5, 8) + LE(100, 8) + LE(static_cast<uint32_t>(-1), 4) + LE(0, 1) +
                                        LE(c.l[0], 8) + LE(c.l[1], 8) + LE(5, 8) + LE(100, 8) + LE(id, 4) + Text("21") +
                                        Text("local") + Text("0") + Text("") + Text("0") + Text("0") + Text("0") +
                                        Text("0") + Text("0") + Text("0") + Text("0") + Text("0"));
    }
}

// A local row newer than S is pushed if P equals Q and requested if they differ. An older or equal
// one is left alone when S, P and Q agree: S (5, 10) with P and Q at (5, 11) is requested.
// BackupVersionFirst has 6 beat 5 although its timestamp is 0 against 99. In SignedTimestamps the
// local -1 is older than 0, so nothing happens; read as unsigned it would be the largest value and
// the row would be pushed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreStamps,
    ::testing::Values(StampCase{"LocalNewerSecondEqualsThirdPushes", {5, 20}, {5, 10}, {1, 1}, {1, 1}, 2},
                      StampCase{"LocalNewerSecondDiffersRequests", {5, 20}, {5, 10}, {1, 1}, {1, 2}, 1},
                      StampCase{"LocalOlderAllEqualLeavesIt", {5, 5}, {5, 10}, {5, 10}, {5, 10}, 0},
                      StampCase{"AllFourEqualLeavesIt", {5, 10}, {5, 10}, {5, 10}, {5, 10}, 0},
                      StampCase{"LocalOlderThirdDiffersRequests", {5, 5}, {5, 10}, {5, 11}, {5, 11}, 1},
                      StampCase{"BackupVersionFirst", {6, 0}, {5, 99}, {0, 0}, {0, 0}, 2},
                      StampCase{"SignedTimestamps", {0, -1}, {0, 0}, {0, 0}, {0, 0}, 0}),
    [](const ::testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

// The exact line the trace holds for a table whose timestamp the shortcut left as it was, newline
// included.
std::string NotPatched(const char* facade) { return std::string(facade) + " : has not patched optim\n"; }
// The trace lines of the other schema tables, in table-number order.
std::string NotPatchedOthers()
{
    // Twenty-one names for tables 1 to 21. Note that ConfigurableWindowTableDataTableValueAccess
    // is table 5 and so stands before the buffer definitions, table 6. The traces are compared as
    // whole texts, so a facade that is registered, renamed or renumbered has to be changed here
    // too.
    std::string lines;
    // The other registered facades, by table number.
    for (const char* facade :
         {"ConfigurableWindowTableTypeTextAccess", "ConfigurableWindowTableTypePhoneticTextAccess",
          "ConfigurableWindowTableTypeTableAccess", "ConfigurableWindowTableTypeTableValueAccess",
          "ConfigurableWindowTableDataTableValueAccess", "ConfigurableWindowTableTypeBufferAccess",
          "ConfigurableWindowRelationTypeAccess", "ConfigurableWindowTableContentAccess", "ConfigurableWindowTableDataAccess",
          "ConfigurableWindowTableDataTextAccessImpl", "ConfigurableWindowTableDataPhoneticTextAccessImpl",
          "ConfigurableWindowTableDataTableAccessImpl", "ConfigurableWindowTableDataBufferAccessImpl",
          "ConfigurableWindowRelationDataAccess", "ConfigurableWindowSelectorAccess", "ConfigurableWindowWindowTypeAccess",
          "ConfigurableWindowWindowEntryAccess", "ConfigurableWindowGUISizerAccess",
          "ConfigurableWindowGUISpecialEntryAccess", "ConfigurableWindowGUIEntryAccess",
          "ConfigurableWindowTableLinkEntryAccess"})
        lines += NotPatched(facade);
    return lines;
}

// Rows only the server has are requested (with the local id when this client made them and
// still has the row); local rows it lacks are pushed unless removed from the server; the
// shortcut then raises the table's timestamp only for a table that had no synchronised row.
TEST_F(FacadeSyncBuilderTest, RestoreListsOnlyOneSideAndTheShortcut)
{
    const std::filesystem::path trace = std::filesystem::path(WorkFolder()) / "restore-trace.txt";
    // The trace is appended to from run to run, as the second comparison below relies on, so lines
    // left by an earlier execution would spoil the first one.
    std::filesystem::remove(trace);
    // Set before the first synchronisation, because the lines of that run are part of the check.
    ConfigurationManager::WriteString("Synchronisation", "RestoreTraceFile", MyString("%s", trace.c_str()));
    FirstSync();
    {
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        // Nothing was listed for any table in the first run, so no table had a stamp to take over
        // and all 22 lines report no change.
        EXPECT_EQ(text.str(), NotPatched("ConfigurableWindowTableTypeAccess") + NotPatchedOthers());
    }
    // Made here (identity 5, 100), its answer lost: the server lists it under a new DbSyncID.
    int32_t own;
    {
        auto row = std::make_unique<Facade>(DbId(DbId::NEW_ID), true);
        row->SetName("mine");
        row->Save(true);
        own = row->GetConfigurableWindowTableTypeID().GetId();
    }
    // Same row as the local one just saved, seen from the server: P and Q are both (5, 40), and S
    // is set to the same value below.
    ModelScript::ListEntry mine{ServerRow("mine", 1), 5, 40, 5, 40};
    mine.row.dbSyncId = 60;
    mine.row.insertedBackupVersion = 5;
    mine.row.insertedClientUniqueId = 100;
    // The inserted triple (backup version 5, client 100, local id) is how the client recognises
    // its own row although DbSyncID 60 is new to it. Left out, the row would be requested with -1
    // and come back as a duplicate of "mine".
    mine.row.insertedClientEntryId = own;
    mine.row.lastModifiedBackupVersion = 5;
    mine.row.lastModifiedTimeStamp = 40;
    ModelScript::ListEntry other{ServerRow("other", 2), 5, 90, 5, 90};
    other.row.dbSyncId = 61;
    other.row.insertedBackupVersion = 5;
    other.row.lastModifiedBackupVersion = 5;
    other.row.lastModifiedTimeStamp = 90;
    script.extraListEntries[0] = {mine, other};
    ASSERT_EQ(Run(), 0);
    // One request per listed row. "mine" isn't also pushed as a local-only row, because it was
    // recognised as the first entry.
    ASSERT_EQ(Types(observed.restoreMessages), (std::vector<uint32_t>{0, 1, 1, 6}));
    std::vector<int32_t> requested;
    const std::vector<ModelMessage> restore = OfTable0(observed.restoreMessages);
    // Starts at 1 to pass over message 0. A request begins with the local id as a four-byte
    // number, so reading one integer is enough.
    for (size_t i = 1; i < 3; ++i)
        requested.push_back(ByteReader(restore[i].bytes).I32());
    // -1 tells the server that the client has no row for "other" yet, so the returned entry will
    // be inserted instead of overwriting a local row.
    EXPECT_EQ(requested, (std::vector<int32_t>{own, -1}));
    // The table had no synchronised row: its timestamp is now the greatest third stamp.
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(0).GetValue(), 90);
    {
        std::ifstream in(trace);
        std::stringstream text;
        text << in.rdbuf();
        // The lines of the first run stand unchanged in front. In the second run just table 0 had
        // entries, so it alone reports the stamp it took over, 5 90.
        EXPECT_EQ(text.str(), NotPatched("ConfigurableWindowTableTypeAccess") + NotPatchedOthers() +
                                  "ConfigurableWindowTableTypeAccess : has patched optim with value 5 90\n" +
                                  NotPatchedOthers());
    }
    Cache mineNow(DbId(own, 0), Cache::DefaultDbPath, true);
    // The local row itself took the new identity; together with the count of two below this shows
    // that no second copy of "mine" was made.
    EXPECT_EQ(mineNow.GetDbSyncID().GetValue(), 60);
    EXPECT_EQ(Cache::GetAll(Bool(false), Cache::DefaultDbPath).GetSize(), 2u);

    // Now the table has synchronised rows: a local-only row is pushed, one removed from the
    // server is left alone, and the shortcut stays off.
    observed = ModelObserved();
    // The server now lists nothing for table 0, so the rows with DbSyncID 60 and 61 exist only
    // here.
    script.extraListEntries.clear();
    LocalRowShape removed;
    removed.dbSyncId = 70;
    // Has a server identity like the other two, so this flag is what keeps it from being pushed.
    removed.removedFromServer = true;
    MakeLocalRow(removed);
    ASSERT_EQ(Run(), 0);
    // Two pushes for three local rows: 60 and 61 go up, 70 doesn't.
    EXPECT_EQ(Types(observed.restoreMessages), (std::vector<uint32_t>{0, 2, 2, 6}));
}

// The trace file is opened without following a symbolic link.
TEST_F(FacadeSyncBuilderTest, RestoreTraceNeverFollowsALink)
{
    const std::filesystem::path target = std::filesystem::path(WorkFolder()) / "elsewhere.txt";
    const std::filesystem::path link = std::filesystem::path(WorkFolder()) / "trace-link.txt";
    // create_symlink throws if the name is already taken, so a link left by an earlier execution
    // has to go first.
    std::filesystem::remove(link);
    { std::ofstream(target) << "kept"; }
    std::filesystem::create_symlink(target, link);
    ConfigurationManager::WriteString("Synchronisation", "RestoreTraceFile", MyString("%s", link.c_str()));
    // A whole synchronisation runs with the trace path naming the link. A trace written through it
    // would end up in the target and change the text compared below.
    FirstSync();
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "kept");
}

// Message 5 for an existing local row overwrites its identity, stamps and columns and clears
// its unsent modification; a row deleted here but not on the server comes out to be deleted
// there; one deleted on the server comes out locally deleted.
TEST_F(FacadeSyncBuilderTest, RestoreEntriesOverwriteAndCarryDeletions)
{
    FirstSync();
    LocalRowShape edited;
    edited.dbSyncId = 80;
    // Together with the default backup version this gives the local stamp (5, 5), older than the
    // server's (5, 50), so the server's version is the one to win even though the row has an
    // unsent edit.
    edited.stampTime = 5;
    edited.locallyModified = true;
    const int32_t editedId = MakeLocalRow(edited);
    LocalRowShape deletedHere;
    deletedHere.dbSyncId = 81;
    deletedHere.stampTime = 5;
    deletedHere.locallyDeleted = true;
    const int32_t deletedHereId = MakeLocalRow(deletedHere);
    // P is (5, 49) while S and Q are (5, 50). The difference keeps the entry out of the case in
    // which an older local row is left alone because the server's three stamps agree.
    ModelScript::ListEntry a{ServerRow("server name", 30), 5, 49, 5, 50};
    a.row.dbSyncId = 80;
    a.row.insertedBackupVersion = 5;
    a.row.lastModifiedBackupVersion = 5;
    a.row.lastModifiedTimeStamp = 50;
    // Copies of the finished entry, so all three share the name and the stamps and differ in
    // identity and deletion state. Number 82 has no local row and will be inserted.
    ModelScript::ListEntry b = a;
    b.row.dbSyncId = 81;
    ModelScript::ListEntry c = a;
    c.row.dbSyncId = 82;
    c.row.deleted = true;
    script.extraListEntries[0] = {a, b, c};
    ASSERT_EQ(Run(), 0);
    Cache overwritten(DbId(editedId, 0), Cache::DefaultDbPath, true);
    EXPECT_STREQ(overwritten.GetName().GetCString(), "server name");
    EXPECT_EQ(overwritten.GetTableId().Val(), 30);
    EXPECT_EQ(overwritten.GetDbSyncLastModifiedTimeStamp().GetValue(), 50);
    // Cleared by the restored entry. The upload in the same run confirms it further down, as its
    // messages contain no 10.
    EXPECT_FALSE(overwritten.GetDbSyncLocallyModified().GetValue());
    // The restore left it to be deleted on the server: the upload that follows sends it.
    Cache stillDeleted(DbId(deletedHereId, 0), Cache::DefaultDbPath, true);
    EXPECT_TRUE(stillDeleted.GetDbSyncLocallyDeleted().GetValue());
    ASSERT_EQ(Types(observed.refreshMessages), (std::vector<uint32_t>{9, 11, 12}));
    // Message 9 begins with the local id, which shows that the one deletion sent belongs to the
    // row deleted here and not to the edited row or the one deleted on the server.
    EXPECT_EQ(ByteReader(OfTable0(observed.refreshMessages)[0].bytes).I32(), deletedHereId);
    // The local id of an inserted row isn't known in advance, so it is looked up by its server
    // identity: DbSyncID first, then inserted backup version.
    const auto fromServer = Cache::SearchByRemoteId(Int64(82), Int64(5), Cache::DefaultDbPath);
    ASSERT_EQ(fromServer.GetSize(), 1u);
    Cache deletedThere(fromServer.GetElement(0).Id, Cache::DefaultDbPath, true);
    EXPECT_TRUE(deletedThere.GetDbSyncLocallyDeleted().GetValue());
    // The server already knows about this deletion. With the flag set, the row would be picked up
    // by the query for deletions and sent back.
    EXPECT_FALSE(deletedThere.GetDbSyncShallDelete().GetValue());
}

// --- Refresh -------------------------------------------------------------------------------

// The server's changes: a row new to this client is inserted unmodified (and locally deleted
// when the server deleted it); a local row as new as the server's is left, and the table's
// timestamp still advances to the newest change.
TEST_F(FacadeSyncBuilderTest, ServerChangesInsertUpdateOrLeaveRows)
{
    FirstSync();
    LocalRowShape newer;
    newer.dbSyncId = 90;
    // The local stamp is (6, 1) and the server's change to this row is (5, 400). The backup
    // version is compared first, so the local row counts as newer although its timestamp is far
    // smaller.
    newer.stampVersion = 6;
    newer.stampTime = 1;
    newer.name = "local is newer";
    const int32_t newerId = MakeLocalRow(newer);
    ModelRow fresh = ServerRow("from another client", 40);
    fresh.dbSyncId = 91;
    fresh.insertedBackupVersion = 5;
    fresh.lastModifiedBackupVersion = 5;
    fresh.lastModifiedTimeStamp = 300;
    ModelRow gone = fresh;
    gone.dbSyncId = 92;
    gone.deleted = true;
    gone.lastModifiedTimeStamp = 200;
    ModelRow older = fresh;
    older.dbSyncId = 90;
    older.lastModifiedTimeStamp = 400;
    // The timestamps arrive as 300, 200 and 400, so they aren't in order. The highest belongs to
    // the change that isn't applied.
    script.serverChanges[0] = {fresh, gone, older};
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    const auto inserted = Cache::SearchByRemoteId(Int64(91), Int64(5), Cache::DefaultDbPath);
    ASSERT_EQ(inserted.GetSize(), 1u);
    Cache row(inserted.GetElement(0).Id, Cache::DefaultDbPath, true);
    EXPECT_STREQ(row.GetName().GetCString(), "from another client");
    EXPECT_FALSE(row.GetDbSyncLocallyModified().GetValue());
    EXPECT_FALSE(row.GetDbSyncLocallyDeleted().GetValue());
    // The reference came with the server's row and is kept, as in a restore.
    EXPECT_EQ(row.GetDbSyncFKClientEntryId().GetId(), 3);
    const auto deleted = Cache::SearchByRemoteId(Int64(92), Int64(5), Cache::DefaultDbPath);
    ASSERT_EQ(deleted.GetSize(), 1u);
    EXPECT_TRUE(Cache(deleted.GetElement(0).Id, Cache::DefaultDbPath, true).GetDbSyncLocallyDeleted().GetValue());
    EXPECT_STREQ(Cache(DbId(newerId, 0), Cache::DefaultDbPath, true).GetName().GetCString(), "local is newer");
    // 400 comes from the change whose row was left as it was. Skipped changes have to count as
    // well; with 300 stored instead, the same change would still lie beyond the client's timestamp
    // at the next run.
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(0).GetValue(), 400);
    // Nothing applied goes back up.
    observed = ModelObserved();
    script.serverChanges.clear();
    ASSERT_EQ(Run(), 0);
    // No 8, 9 or 10: the inserted rows carry a server identity, aren't marked as modified, and the
    // deleted one has nothing to tell the server.
    EXPECT_EQ(Types(observed.refreshMessages), (std::vector<uint32_t>{11, 12}));
}

// An update the server overrides takes the server's values and logs what changed, each
// value in Base64 of its statement form; the header and "</ul>" even when nothing did.
TEST_F(FacadeSyncBuilderTest, OverriddenUpdateTakesTheServerValuesAndLogsThem)
{
    FirstSync();
    // Reading the log also empties it, which the second read in this test depends on. The result
    // is dropped so that lines from before don't count below.
    DbSyncError::GetAllErrors();
    // Put instead of Add, since the row needs the fixed identity 95 to match the local one. The
    // texts follow the order of table 0's wire columns and equal the local defaults except for
    // Name.
    store.Put(0, [] {
        ModelRow row;
        row.dbSyncId = 95;
        row.insertedBackupVersion = 5;
        row.texts = {"21", "it's the server", "0", "", "0", "0", "0", "0", "0", "0", "0", "0"};
        return row;
    }());
    LocalRowShape wanted;
    wanted.dbSyncId = 95;
    wanted.locallyModified = true;
    wanted.name = "mine";
    const int32_t id = MakeLocalRow(wanted);
    script.answer = 0;
    // Status 1 is the server's reply that its own version overrides the update; status 0, used in
    // the label test further down, accepts it.
    script.modifyStatus = 1;
    ASSERT_EQ(Run(), 0);
    Cache row(DbId(id, 0), Cache::DefaultDbPath, true);
    EXPECT_STREQ(row.GetName().GetCString(), "it's the server");
    EXPECT_FALSE(row.GetDbSyncLocallyModified().GetValue());
    const MyArray<MyString> logs = DbSyncError::GetAllErrors();
    ASSERT_EQ(logs.GetSize(), 1u);
    // The line names the facade, the DbSyncID in brackets and one item per changed column. Texts
    // are encoded as SQL literals, so mine becomes 'mine' with its quotes, and the apostrophe in
    // the server's value is doubled before the Base64 step.
    const MyString expected("ConfigurableWindowTableTypeAccess (95) : <ul><li>Name : %s ==> %s</li></ul>",
                            Base64::EncodeStr("'mine'").GetCString(), Base64::EncodeStr("'it''s the server'").GetCString());
    EXPECT_STREQ(logs.GetElement(0).GetCString(), expected.GetCString());

    // The row was read after the override and already holds the server's values. Marking it as
    // modified sends the same values up again, and the server overrides once more with nothing
    // left to differ.
    row.SetDbSyncLocallyModified(Bool(true));
    row.Save(true);
    ASSERT_EQ(Run(), 0);
    const MyArray<MyString> again = DbSyncError::GetAllErrors();
    ASSERT_EQ(again.GetSize(), 1u);
    EXPECT_STREQ(again.GetElement(0).GetCString(), "ConfigurableWindowTableTypeAccess (95) : <ul></ul>");
}

// The table-link bank takes the server's references silently: its change log names only the
// keys that differ.
TEST_F(FacadeSyncBuilderTest, OverriddenLinksTakeTheServerReferencesAndLogOnlyTheKeys)
{
    using LinkCache = CacheConfigurableWindowTableDataTableAccess;
    FirstSync();
    DbSyncError::GetAllErrors();
    store.Put(12, [] {
        ModelRow row;
        row.dbSyncId = 96;
        row.insertedBackupVersion = 5;
        // In column order: the owner reference 5/100/31, TableId 2, SubTableId 4, the first link
        // 5/100/41, then four unused links, each written as 1, -1, -1.
        row.texts = {"5", "100", "31", "2", "4", "5", "100", "41", "1", "-1", "-1", "1", "-1", "-1", "1", "-1", "-1",
                     "1",  "-1",  "-1"};
        return row;
    }());
    int32_t id;
    {
        LinkCache row(DbId(DbId::NEW_ID), LinkCache::DefaultDbPath, true);
        row.SetTableDataID_BV(Int64(5));
        row.SetTableDataID_CID(Int64(100));
        // Differs from the server's 31 in the owner reference, as 40 differs from 41 in the first
        // link below. Neither difference may show in the log.
        row.SetTableDataID_CEID(Int32(30));
        row.SetTableId(TableId::From(2));
        row.SetSubTableId(SubTableId::From(3));
        // Just the entry id of the first link is set here; the server's values for it are checked
        // after the run.
        row.SetTableEntries_0_CEID(Int32(40));
        row.SetDbSyncID(Int64(96));
        row.SetDbSyncInsertedBackupVersion(Int64(5));
        row.SetDbSyncInsertedClientUniqueId(Int64(100));
        row.SetDbSyncLastModifiedBackupVersion(Int64(5));
        row.SetDbSyncLastModifiedTimeStamp(Int64(10));
        row.SetDbSyncLocallyModified(Bool(true));
        row.SetDbSyncFKBackupVersion(Int64(5));
        row.SetDbSyncFKClientUniqueId(Int64(100));
        row.SetDbSyncFKClientEntryId(DbId(77, 0));
        row.Save(true);
        // Read back for reopening the row later; it is a different number from the reference's
        // entry id 77 and from DbSyncID 96.
        id = row.GetConfigurableWindowTableDataTableID().GetId();
    }
    script.answer = 0;
    script.modifyStatus = 1;
    ASSERT_EQ(Run(), 0);
    LinkCache row(DbId(id, 0), LinkCache::DefaultDbPath, true);
    EXPECT_EQ(row.GetTableDataID_CEID().GetValue(), 31);
    EXPECT_EQ(row.GetTableEntries_0_CEID().GetValue(), 41);
    // SubTableId went from 3 to 4 while TableId is 2 on both sides, so exactly one key differs.
    EXPECT_EQ(row.GetSubTableId(), SubTableId::From(4));
    const MyArray<MyString> logs = DbSyncError::GetAllErrors();
    ASSERT_EQ(logs.GetSize(), 1u);
    // Numbers are encoded as bare digits, without the quotes that texts get. The name in the line
    // is the registered Impl class, not the cache class used here to read the row.
    const MyString expected("ConfigurableWindowTableDataTableAccessImpl (96) : <ul><li>SubTableId : %s ==> %s</li></ul>",
                            Base64::EncodeStr("3").GetCString(), Base64::EncodeStr("4").GetCString());
    EXPECT_STREQ(logs.GetElement(0).GetCString(), expected.GetCString());
}

// --- Misbehaviour --------------------------------------------------------------------------

struct FaultCase {
    // Shown as the test's name, under the same naming rules as in StampCase.
    const char* name;
    ModelScript::Fault fault;
    // 1 brings the fault during a restore and 0 during a refresh; the row-count check below
    // applies to the first kind only.
    uint32_t answer;
    bool tls;
    // The result Run has to return. It tells a message that breaks the protocol from a failure met
    // while handling one.
    int32_t status;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FacadeSyncFault : public FacadeSyncBuilderTest, public ::testing::WithParamInterface<FaultCase> {};

// Each way the server goes wrong ends the run with its status; a failed restore keeps
// nothing and no timestamp advances.
TEST_P(FacadeSyncFault, EndsTheRunWithItsStatus)
{
    const FaultCase& c = GetParam();
    FirstSync();
    // Rows to restore, a change to send down and, further on, a local row to send up: both a
    // restore and a refresh find work to do, whichever the case selects.
    store.Add(0, ServerRow("held by the server", 50));
    store.Add(0, ServerRow("also held by the server", 52));
    ModelRow change = ServerRow("changed on the server", 51);
    change.dbSyncId = 99;
    change.insertedBackupVersion = 5;
    // Were the run to succeed, this would become the table's timestamp. The last line of the test
    // checks that it stays at -1.
    change.lastModifiedTimeStamp = 700;
    script.serverChanges[0] = {change};
    {
        auto row = std::make_unique<Facade>(DbId(DbId::NEW_ID), true);
        row->Save(true);
    }
    script.fault = c.fault;
    script.answer = c.answer;
    // Counted after the local row is made and right before the run, so the comparison covers what
    // the failing run itself did.
    const uint32_t rowsBefore = Cache::GetAll(Bool(false), Cache::DefaultDbPath).GetSize();
    // EXPECT and not ASSERT, so that the checks of the closed connection and the unchanged cache
    // still run when the status is wrong.
    EXPECT_EQ(Run(c.tls), c.status);
    EXPECT_TRUE(observed.clientClosed);
    // A restore is kept whole or not at all: rows taken over before the fault struck must be gone
    // again. For refresh cases the count isn't checked.
    if (c.answer == 1) {
        EXPECT_EQ(Cache::GetAll(Bool(false), Cache::DefaultDbPath).GetSize(), rowsBefore);
    }
    // Both faults lie in the listing the client has to go through before it decides anything, so
    // no request, push or closing message may have left it, for any table. Message 0 may appear,
    // since it opens the exchange.
    if (c.fault == ModelScript::Fault::kBadMarker || c.fault == ModelScript::Fault::kDuplicateIdentity) {
        for (size_t i = 0; i < observed.restoreMessages.size(); ++i)
            EXPECT_EQ(observed.restoreMessages[i].type, 0u) << "no message before the failure";
    }
    EXPECT_EQ(TulvoSynchronize::GetLastSyncModifiedTimestamp(0).GetValue(), -1);
}

// A wrong marker and an answer status of 2 are breaches of the protocol; the other faults end in
// SYNC_UNEXPECTED_FAILURE. The two cases ending in Tls repeat a fault over an encrypted connection
// and expect the same status as without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FacadeSyncFault,
    ::testing::Values(FaultCase{"BadMarker", ModelScript::Fault::kBadMarker, 1, false, DbSync::SYNC_PROTOCOL_VIOLATION},
                      FaultCase{"DuplicateIdentity", ModelScript::Fault::kDuplicateIdentity, 1, false,
                                DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"DuplicateIdentityTls", ModelScript::Fault::kDuplicateIdentity, 1, true,
                                DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"AnswerStatus2", ModelScript::Fault::kAddStatus2, 0, false, DbSync::SYNC_PROTOCOL_VIOLATION},
                      FaultCase{"OversizedLength", ModelScript::Fault::kOversizedText, 1, false, DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"InvalidUtf8", ModelScript::Fault::kInvalidUtf8, 0, false, DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"InvalidUtf8Tls", ModelScript::Fault::kInvalidUtf8, 0, true, DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"FailingWorkItem", ModelScript::Fault::kUnknownEntry, 0, false,
                                DbSync::SYNC_UNEXPECTED_FAILURE},
                      FaultCase{"FailingRestoreWorkItem", ModelScript::Fault::kUnknownLocalId, 1, false,
                                DbSync::SYNC_UNEXPECTED_FAILURE}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --- Field definitions: the label rule ------------------------------------------------------

using BufferCache = CacheConfigurableWindowTableTypeBufferAccess;
using ConfigurableWindow::FieldType;

// One contest between two labels of the same field, together with its outcome: the label that
// remains, the word in the log and whether the row has to go up again.
struct LabelCase {
    const char* name;
    // The label in the modified local row when the update is sent.
    const char* local;
    // The label the server holds and sends back with its override.
    const char* server;
    // What the local row shows after the override. The server's copy isn't checked at that point.
    const char* expectedLabel;
    const char* line;  // the rule's word in the log line; null: no line
    // True when the local label won: the server doesn't have it yet, so the row has to stay marked
    // as modified to be sent again.
    bool modifiedAfter;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class LabelRule : public FacadeSyncBuilderTest, public ::testing::WithParamInterface<LabelCase> {};

// An update the server overrides keeps the longer label (the server's on a tie) and says so
// in the log; a kept local label goes back at the next synchronisation. A field type that
// differs only in its save-history flag gives no line but takes the server's number.
TEST_P(LabelRule, TheLongerLabelWins)
{
    const LabelCase& c = GetParam();
    FirstSync();
    DbSyncError::GetAllErrors();
    ModelRow held;
    held.dbSyncId = 300;
    held.insertedBackupVersion = 5;
    // TableId, SubTableId, the used flag, the label and the field type, in the column order of
    // table 6. Flags travel as the word true, not as 1.
    held.texts = {"21", "0", "true", c.server, "1000000006"};
    store.Put(6, held);
    int32_t id;
    {
        BufferCache row(DbId(DbId::NEW_ID), BufferCache::DefaultDbPath, true);
        row.SetTableId(TableId::From(21));
        row.SetBufferEntriesUsed_0(Bool(true));
        row.SetBufferEntriesLabels_0(MyString("%s", c.local));
        // The server holds 1000000006 for the same field. The numbers differ, yet the expected log
        // below has no item for the type.
        row.SetBufferEntriesTypes_0(FieldType::FromRaw(5));
        row.SetDbSyncID(Int64(300));
        row.SetDbSyncInsertedBackupVersion(Int64(5));
        row.SetDbSyncLocallyModified(Bool(true));
        row.Save(true);
        id = row.GetConfigurableWindowTableTypeBufferID().GetId();
    }
    script.answer = 0;
    script.modifyStatus = 1;
    ASSERT_EQ(Run(), 0);
    BufferCache row(DbId(id, 0), BufferCache::DefaultDbPath, true);
    EXPECT_STREQ(row.GetBufferEntriesLabels_0().GetCString(), c.expectedLabel);
    // Holds in every case of the list, including the one that keeps the local label: the choice is
    // made for the label alone and the type comes from the server regardless.
    EXPECT_EQ(row.GetBufferEntriesTypes_0().RawVal(), 1000000006);
    EXPECT_EQ(row.GetDbSyncLocallyModified().GetValue(), c.modifiedAfter);
    const MyArray<MyString> logs = DbSyncError::GetAllErrors();
    // One log entry even when both labels are the same; it then has an empty list.
    ASSERT_EQ(logs.GetSize(), 1u);
    MyString expected("%s", "ConfigurableWindowTableTypeBufferAccess (300) : <ul>");
    // The item has the rule's word after the column name, which ordinary changed columns don't
    // have. It gives the local label first and the server's second, whichever of them won.
    if (c.line != nullptr)
        expected.Append("<li>BufferEntriesLabels_0 (%s) : %s ==> %s</li>", c.line,
                        Base64::EncodeStr(MyString("'%s'", c.local)).GetCString(),
                        Base64::EncodeStr(MyString("'%s'", c.server)).GetCString());
    expected << "</ul>";
    EXPECT_STREQ(logs.GetElement(0).GetCString(), expected.GetCString());
    if (c.modifiedAfter) {
        observed = ModelObserved();
        // The server accepts the update this time, so what is observed is the kept label going up
        // and not another contest.
        script.modifyStatus = 0;
        ASSERT_EQ(Run(), 0);
        bool sentBack = false;
        // The messages of all tables are searched for an update of table 6, because OfTable0, used
        // elsewhere, would leave it out.
        for (const ModelMessage& m : observed.refreshMessages)
            sentBack = sentBack || (m.type == 10 && m.table == 6);
        EXPECT_TRUE(sentBack);
    }
}

// abc against abcde has 3 characters to 5, so the server's label is taken; turned round, the local
// one stays and the row remains modified. abc and xyz are equally long and the tie goes to the
// server. Two identical labels are a tie as well, but with no change to report.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelRule,
    ::testing::Values(LabelCase{"ShorterLocalTakesTheServer", "abc", "abcde", "abcde", "take server", false},
                      LabelCase{"LongerLocalIsKept", "abcde", "abc", "abcde", "keep local", true},
                      LabelCase{"EqualSizesTakeTheServer", "abc", "xyz", "xyz", "take server", false},
                      LabelCase{"EqualLabelsGiveNoLine", "same", "same", "same", nullptr, false}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The first synchronisation of a new cache sends the shipped table-link field row.
TEST_F(FacadeSyncBuilderTest, FirstSyncSendsTheShippedRow)
{
    FirstSync();
    // Table 3 is ConfigurableWindowTableTypeTable. The test adds no row of its own, so the one row
    // found must have come out of the new cache.
    const auto held = store.Rows(3);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].texts[0], "4");
    // Index 7 is TableEntriesLabels_0: TableId, SubTableId and five used flags come before it. The
    // literal is split because a hex escape takes in all hex digits that follow, so the c after A9
    // would otherwise become part of the number.
    EXPECT_EQ(held[0].texts[7], "Sp\xC3\xA9" "cialit\xC3\xA9");
    EXPECT_EQ(held[0].fkClientEntryId, 1);
}

}  // namespace

namespace {

// --- A round trip through a second cache ---------------------------------------------------

// The table-type rows of this cache, one line each, by synchronised identity: the identity,
// the server's id and every column.
std::string DumpTableTypes()
{
    std::vector<std::string> lines;
    // Rows are listed by local id and then opened one by one. That local id isn't printed, because
    // the second cache numbers its rows itself; the synchronised reference stands in front
    // instead.
    const auto rows = Cache::GetAllInit(Bool(false), Cache::DefaultDbPath);
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const Cache row(rows.GetElement(i).Id, Cache::DefaultDbPath, true);
        std::ostringstream line;
        line << row.GetDbSyncFKBackupVersion().GetValue() << "/" << row.GetDbSyncFKClientUniqueId().GetValue() << "/"
             << row.GetDbSyncFKClientEntryId().GetId() << " id " << row.GetDbSyncID().GetValue() << "/"
             << row.GetDbSyncInsertedBackupVersion().GetValue() << "/" << row.GetDbSyncInsertedClientUniqueId().GetValue()
             << "/" << row.GetDbSyncInsertedClientEntryId().GetId() << " : " << row.GetTableId().Val() << " "
             << row.GetName().GetCString() << " " << row.GetDisplayOrder().GetValue() << " "
             << row.GetXmlDisplayData().GetCString();
        using Count = SubTableId (Cache::*)() const;
        // Pointers to member functions let one loop print the eight counters, in the order of the
        // table's columns. A new column has to be added to this function, otherwise the round trip
        // would lose it unnoticed.
        for (Count get : std::initializer_list<Count>{&Cache::GetNbWritableTextTables, &Cache::GetNbWritablePhoneticTextTables,
                         &Cache::GetNbWritableTableTables, &Cache::GetNbWritableBufferTables,
                         &Cache::GetNbReadOnlyTextTables, &Cache::GetNbWReadOnlyPhoneticTextTables,
                         &Cache::GetNbReadOnlyTableTables, &Cache::GetNbReadOnlyBufferTables})
            line << " " << (row.*get)().Val();
        // Makes the dumps differ if one side still has an unsent change, although all the columns
        // agree.
        line << (row.GetDbSyncLocallyModified().GetValue() ? " modified" : "");
        lines.push_back(line.str());
    }
    // Sorted as text, so 5/100/10 would stand before 5/100/2. That does no harm as long as both
    // processes sort in the same way; it removes the influence of the order in which rows were
    // inserted.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The second client of the round trip, started by it in a process of its own (the cache key
// is process-wide): restores its empty cache over TLS and writes what it holds.
TEST_F(FacadeSyncBuilderTest, DISABLED_SecondClientOfTheRoundTrip)
{
    SecondClient_t where;
    // The DISABLED_ prefix keeps this out of ordinary runs, but it can still be started directly.
    // Without the details the other test passes along there is no server to talk to, so it skips
    // instead of failing.
    if (!SecondClient(where))
        GTEST_SKIP() << "run by RoundTripIntoASecondCacheInAnotherProcess";
    // The rows in the output must come from the restore that follows, not from an earlier use of
    // this cache.
    ASSERT_TRUE(DumpTableTypes().empty());
    ASSERT_EQ(RunAgainst(where.port, true, where.trustFile), 0);
    // Written last, after a successful run. The unnamed stream is destroyed at the end of the
    // statement, which flushes and closes the file before the process ends.
    std::ofstream(where.output) << DumpTableTypes();
}

// Rows made in this cache travel up and come back into an empty cache in another process
// with every column and their identity.
TEST_F(FacadeSyncBuilderTest, RoundTripIntoASecondCacheInAnotherProcess)
{
    FirstSync();
    for (int i = 0; i < 3; ++i) {
        Facade row(DbId(DbId::NEW_ID), true);
        row.SetTableId(TableId::From(40 + i));
        // Bytes above 7F and quotes in one name, so the value has to survive the conversion to
        // UTF-8 and back as well as the quoting in SQL statements.
        row.SetName(MyString("Dossier %d \xE9\x80 'q'", i));
        // Gives 0, -1 and -2, so negative values make the round trip too.
        row.SetDisplayOrder(Int32(-i));
        row.SetXmlDisplayData("<box x=\"1\"/>");
        row.SetNbWritableTextTables(SubTableId::From(i + 1));
        // The largest value of a signed 32-bit integer, to show that a counter isn't narrowed on
        // the way.
        row.SetNbReadOnlyBufferTables(SubTableId::From(2147483647));
        row.Save(true);
    }
    script.answer = 0;
    ASSERT_EQ(Run(), 0);
    // Taken after the run, so that it contains the identities the server gave out; before it,
    // DbSyncID was still -1 in all three rows.
    const std::string here = DumpTableTypes();
    // Counts lines, one per row, since none of the values written above contains a line break.
    ASSERT_EQ(std::count(here.begin(), here.end(), '\n'), 3);
    // In a line the DbSyncID follows the word id, so this text would mark a row whose upload was
    // never answered. Streaming the dump shows which one.
    EXPECT_EQ(here.find(" id -1"), std::string::npos) << here;

    // The other process runs the disabled test named here, so renaming that test means changing
    // this string too. Comparing the dumps covers all columns, the references and the server
    // identities at once.
    EXPECT_EQ(RestoreInSecondClient("FacadeSyncBuilderTest.DISABLED_SecondClientOfTheRoundTrip"), here);
}

}  // namespace

namespace {

// A cache that has never synchronised has no identity: its facades refuse to work until the
// first restore, whose own work items see the identity that restore adopted.
class NeverSynchronised : public FacadeSyncBuilderTest {
protected:
    // Removes the identity the cache would otherwise start with. It is done in the fixture's
    // preparation step, through the database handed in, so that the test body begins with a cache
    // that has none.
    void PrepareCache(SQLiteDataBase& creator) override { creator.Execute("DELETE FROM TulvoSyncInfo"); }
};

// Covers the change from no identity to an adopted one within a single run, so the order of the
// checks matters: the refusal has to be seen before Run and the working facade after it.
TEST_F(NeverSynchronised, TheFirstRestoreWritesTheServerRows)
{
    // -1 stands for a backup version that isn't known yet.
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), -1);
    // Making a new row needs the client's identity for the row's reference, so the constructor
    // throws at once instead of leaving a row without one.
    EXPECT_THROW(Facade(DbId(DbId::NEW_ID), true), MyException);
    store.Add(0, ServerRow("Patients", 10));
    ASSERT_EQ(Run(), 0);
    // The same backup version the other tests get from FirstSync, taken over here from the server
    // by the run.
    EXPECT_EQ(TulvoSynchronize::GetBackupVersion().GetValue(), 5);
    // Goes through the facade and not the cache class, which shows that facades work again in the
    // same process once the identity is there.
    const auto rows = Facade::GetAll();
    ASSERT_EQ(rows.GetSize(), 1u);
    EXPECT_STREQ(rows.GetElement(0).Name.GetCString(), "Patients");
}

}  // namespace
