#include "ConfigurableWindow/src/History/HistoryManagerCache.h"

#include <set>
#include <string>

#include "ConfigurableWindow/src/Database/CheckDbVersion.h"
#include "ConfigurableWindow/src/Database/Facades/DefinitionChanges.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryDbVersionAccess.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/DateUtility.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

namespace {

const uint32_t kCacheBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

// The plug-in that knows the users, and its entry point giving the current one.
const int32_t kUserPlugin = -1;
const uint32_t kCurrentUserSymbol = 1;
using CurrentUser_t = DbId (*)();

// The version this program writes; a file of a later one is refused.
const int32_t kHistoryVersion = 2;

// The indexes a version-1 history file lacks, in the order they are made.
const char* const kVersion2Indexes[][2] = {
    {"HistoryConfigurableWindowTableDataTextFKIdIndex",
     "CREATE INDEX HistoryConfigurableWindowTableDataTextFKIdIndex ON HistoryConfigurableWindowTableDataText "
     "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)"},
    {"HistoryConfigurableWindowTableDataTableFKIdIndex",
     "CREATE INDEX HistoryConfigurableWindowTableDataTableFKIdIndex ON HistoryConfigurableWindowTableDataTable "
     "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)"},
    {"HistoryConfigurableWindowTableDataPhoneticTextFKIdIndex",
     "CREATE INDEX HistoryConfigurableWindowTableDataPhoneticTextFKIdIndex ON "
     "HistoryConfigurableWindowTableDataPhoneticText (TableDataID_BV, TableDataID_CID, TableDataID_CEID)"},
    {"HistoryConfigurableWindowTableDataBufferFKIdIndex",
     "CREATE INDEX HistoryConfigurableWindowTableDataBufferFKIdIndex ON HistoryConfigurableWindowTableDataBuffer "
     "(TableDataID_BV, TableDataID_CID, TableDataID_CEID)"},
};

MyException Refusal(const char* description)
{
    return MyException("HistoryManagerCache", "Builder", description);
}

MyTimestamp Now()
{
    return MyTimestamp(DateUtility::GetCurrentDate(), DateUtility::GetCurrentHour(false));
}

// The version row's checks and upgrade.
void CheckVersionRow(HistoryDbVersionAccess& version)
{
    const MyString& historyPath = HistoryDbVersionAccess::GetDefaultDbPath();
    // A later program's file: nothing of it is changed.
    if (version.GetVersion().GetValue() > kHistoryVersion) {
        throw Refusal("Invalid History DB version");
    }
    if (!IsRemoteDatabase()) {
        const int32_t localOwner = ReadDbVersionOnlineUserId();
        const MyString owner("%d", static_cast<int>(localOwner));
        if (version.GetOnlineUserId() == "-1") {
            if (localOwner != -1) {
                version.SetOnlineUserId(owner);
                version.Save(true);
            }
        } else if (localOwner != -1 && owner != version.GetOnlineUserId()) {
            throw Refusal("Invalid History client id");
        }
    }

    if (version.GetOS() == "-1") {
        version.SetOS(MyString("1"));
        version.Save(true);
    } else if (version.GetOS() != "1") {
        throw Refusal("Invalid History OS");
    }

    if (version.GetVersion().GetValue() <= 1) {
        // The indexes and the version together, so that an upgrade cut short is made again at
        // the next start; an index already there (from such an upgrade) counts as made.
        SQLiteDataBase& database = *HistoryDbVersionAccess::GetTable(historyPath).database;
        std::set<std::string> indexes;
        const MyArray<MyArray<DataBase::result_t>> present =
            database.Execute(MyString("SELECT name FROM sqlite_master WHERE type = 'index'"));
        for (uint32_t i = 0; i < present.GetSize(); ++i) {
            indexes.insert(present.GetElement(i).GetElement(0).value.GetCString());
        }
        HistoryDbVersionAccess::BeginTransaction(historyPath);
        try {
            for (const auto& index : kVersion2Indexes) {
                if (indexes.count(index[0]) == 0) {
                    database.Execute(MyString("%s", index[1]));
                }
            }
            version.SetVersion(Int32(kHistoryVersion));
            version.Save(false);
            HistoryDbVersionAccess::CommitTransaction(historyPath);
        } catch (...) {
            try {
                HistoryDbVersionAccess::RollbackTransaction(historyPath);
            } catch (...) {
                // The upgrade's own error is the one to report.
            }
            throw;
        }
    }
}

}  // namespace

HistoryManagerCache::Builder::Builder() : emptyFlags(50)
{
    changeUser = DbId();
    const ConfigurableWindow::PluginId userPlugin = ConfigurableWindow::PluginId::From(kUserPlugin);
    if (ConfigurableWindow::PluginManager::IsPluginRunning(userPlugin)) {
        if (void* symbol = ConfigurableWindow::PluginManager::GetPluginSymbol(userPlugin, kCurrentUserSymbol)) {
            changeUser = reinterpret_cast<CurrentUser_t>(symbol)();
        }
    }
    changeTimestamp = Now();
    Start(kTickMilliseconds, wxTIMER_CONTINUOUS);
}

void HistoryManagerCache::Builder::Expired()
{
    changeTimestamp = Now();
}

template <class Bank>
const MyArray<bool>& HistoryManagerCache::Builder::Flags(Flags_t& flags, const TableId& tableId,
                                                         const SubTableId& subTableId)
{
    using Definition = typename Bank::Definition;
    const Key_t key(tableId.Val(), subTableId.Val());
    const auto found = flags.read.find(key);
    if (found != flags.read.end()) {
        return found->second;
    }
    // Read before the query, so that a change made while it runs forgets its answer.
    const uint32_t changes = DefinitionChangeCount<Definition>();
    if (flags.changes != changes) {
        flags.missing.clear();
        flags.changes = changes;
    }
    if (flags.missing.count(key) != 0) {
        return emptyFlags;
    }
    const auto definitions = Definition::GetByTableId(tableId, subTableId);
    if (definitions.GetSize() == 0) {
        flags.missing.insert(key);
        return emptyFlags;
    }
    // Filled before it is kept, so that a failing read keeps nothing half made.
    MyArray<bool> saveHistory(Bank::kWidth);
    const Definition definition(definitions.GetElement(0).Id, false);
    for (uint32_t i = 0; i < Bank::kWidth; ++i) {
        saveHistory.AddElement(Bank::Type(definition, SubTableIndex::From(i)).GetSaveHistory());
    }
    return flags.read.emplace(key, saveHistory).first->second;
}

const MyArray<bool>& HistoryManagerCache::Builder::TextFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return Flags<FieldBanks::Text>(textFlags, tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::Builder::PhoneticTextFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return Flags<FieldBanks::PhoneticText>(phoneticTextFlags, tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::Builder::TableFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return Flags<FieldBanks::Table>(tableFlags, tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::Builder::BufferFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return Flags<FieldBanks::Buffer>(bufferFlags, tableId, subTableId);
}

void HistoryManagerCache::CheckHistoryFile()
{
    const MyString& historyPath = HistoryDbVersionAccess::GetDefaultDbPath();
    const MyArray<HistoryDbVersionAccess::GetAllResult_t> rows = HistoryDbVersionAccess::GetAll(historyPath);
    if (rows.GetSize() != 1) {
        throw Refusal("Invalid History DB version");
    }
    HistoryDbVersionAccess version(rows.GetElement(0).Id, historyPath, false);
    try {
        CheckVersionRow(version);
    } catch (...) {
        // A change the file did not take is not left for a later flush to write: the next use
        // checks the file as it is.
        try {
            version.ResetModificationFlags();
        } catch (...) {
        }
        throw;
    }
}

HistoryManagerCache::Builder& HistoryManagerCache::GetBuilder()
{
    return MyStaticInitialisator::GetContainer<Builder>(kCacheBuilderId, "HistoryManagerCache");
}

const MyArray<bool>& HistoryManagerCache::GetTextHistoryFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return GetBuilder().TextFlags(tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::GetPhoneticTextHistoryFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return GetBuilder().PhoneticTextFlags(tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::GetTableHistoryFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return GetBuilder().TableFlags(tableId, subTableId);
}

const MyArray<bool>& HistoryManagerCache::GetBufferHistoryFlags(const TableId& tableId, const SubTableId& subTableId)
{
    return GetBuilder().BufferFlags(tableId, subTableId);
}

const DbId& HistoryManagerCache::GetChangeUser()
{
    return GetBuilder().changeUser;
}

const MyTimestamp& HistoryManagerCache::GetChangeTimestamp()
{
    return GetBuilder().changeTimestamp;
}
