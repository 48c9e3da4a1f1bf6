#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"

#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncRestore.h"
#include "ConfigurableWindow/src/Database/Tables/CacheTulvoSyncInfo.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

const uint32_t kInstanceId = MyStaticInitialisator::GetUniqueIdentifier();
const MyString kInstanceName("%s", "Tulvo::TulvoSynchronize::Instance");

using Timestamp = Int64 (CacheTulvoSyncInfo::*)() const;
using SetTimestamp = void (CacheTulvoSyncInfo::*)(const Int64&);

// The record's timestamp columns by synchronisation table number.
struct TimestampColumn {
    Timestamp get;
    SetTimestamp set;
};
const TimestampColumn kTimestamps[DbSyncHandler::TABLE_COUNT] = {
#define KYL_TIMESTAMP(table)                                                     \
    {&CacheTulvoSyncInfo::GetConfigurableWindow##table##LastSyncModifiedTimestamp, \
     &CacheTulvoSyncInfo::SetConfigurableWindow##table##LastSyncModifiedTimestamp}
    KYL_TIMESTAMP(TableType),        KYL_TIMESTAMP(TableTypeText),       KYL_TIMESTAMP(TableTypePhoneticText),
    KYL_TIMESTAMP(TableTypeTable),   KYL_TIMESTAMP(TableTypeTableValue), KYL_TIMESTAMP(TableDataTableValue),
    KYL_TIMESTAMP(TableTypeBuffer),  KYL_TIMESTAMP(RelationType),        KYL_TIMESTAMP(TableContent),
    KYL_TIMESTAMP(TableData),        KYL_TIMESTAMP(TableDataText),       KYL_TIMESTAMP(TableDataPhoneticText),
    KYL_TIMESTAMP(TableDataTable),   KYL_TIMESTAMP(TableDataBuffer),     KYL_TIMESTAMP(RelationData),
    KYL_TIMESTAMP(Selector),         KYL_TIMESTAMP(WindowType),          KYL_TIMESTAMP(WindowEntry),
    KYL_TIMESTAMP(GUISizer),         KYL_TIMESTAMP(GUISpecialEntry),     KYL_TIMESTAMP(GUIEntry),
    KYL_TIMESTAMP(TableLinkEntry),
#undef KYL_TIMESTAMP
};

}  // namespace

TulvoSynchronize::TulvoSynchronize() : DbSyncHandler(LocalCacheDatabase())
{
    if (IsRemoteDatabase())
        return;
    record = std::make_unique<CacheTulvoSyncInfo>(DbId(DbId::NEW_ID), CacheTulvoSyncInfo::DefaultDbPath, false);
    const MyArray<CacheTulvoSyncInfo::Result_t> last = CacheTulvoSyncInfo::SearchLastEntry(1, CacheTulvoSyncInfo::DefaultDbPath);
    if (last.GetSize() != 1)
        return;
    record->ChangeEntry(last.GetElement(0).Id);
    SyncInfo_t info;
    info.applicationName = record->GetApplicationName();
    info.backupVersion = record->GetBackupVersion().GetValue();
    info.clientUniqueId = record->GetClientUniqueId().GetValue();
    for (int32_t table = 0; table < TABLE_COUNT; ++table)
        info.lastSyncTimestamps[table] = (record.get()->*kTimestamps[table].get)().GetValue();
    LoadSyncInfo(info);
}

TulvoSynchronize::~TulvoSynchronize() = default;

void TulvoSynchronize::PerformSync(DbSync& engine, const Callback<DbSync::SyncStatus_t>& callback,
                                   const MyString& serverAddress, const MyString& certificateFile,
                                   const MyString& applicationId, const MyString& userName, const MyString& accessToken,
                                   const MyString& computerName, const MyString& computerFingerprint,
                                   const MyString& applicationIdAgain, bool wait, wxWindow* parent, bool executorFlag,
                                   bool automaticTransactions)
{
    if (IsRemoteDatabase())
        return;
    SyncRestore::Trace::Configure();
    engine.PerformSync(callback, serverAddress, certificateFile, applicationId, userName, accessToken, computerName,
                       computerFingerprint, applicationIdAgain, wait, parent, executorFlag, automaticTransactions);
}

TulvoSynchronize& TulvoSynchronize::Instance()
{
    return MyStaticInitialisator::GetContainer<TulvoSynchronize>(kInstanceId, kInstanceName);
}

Int64 TulvoSynchronize::GetBackupVersion()
{
    if (IsRemoteDatabase())
        return Int64(-1);
    Int64 backupVersion, clientUniqueId;
    Instance().GetSyncIdentity(backupVersion, clientUniqueId);
    return backupVersion;
}

Int64 TulvoSynchronize::GetClientUniqueId()
{
    if (IsRemoteDatabase())
        return Int64(-1);
    Int64 backupVersion, clientUniqueId;
    Instance().GetSyncIdentity(backupVersion, clientUniqueId);
    return clientUniqueId;
}

Int64 TulvoSynchronize::GetLastSyncModifiedTimestamp(int32_t tableNumber)
{
    if (IsRemoteDatabase())
        return Int64(-1);
    return Int64(Instance().GetLastSyncTimestamp(tableNumber));
}

bool TulvoSynchronize::IsLocalClient(const Int64& backupVersion, const Int64& clientUniqueId)
{
    if (IsRemoteDatabase())
        return false;
    Instance();
    return CacheTulvoSyncInfo::SearchEntry(backupVersion, clientUniqueId, CacheTulvoSyncInfo::DefaultDbPath).GetSize() > 0;
}

void TulvoSynchronize::ConfigureStandAlone(int64_t clientUniqueId)
{
    if (IsRemoteDatabase())
        return;
    if (clientUniqueId != 0 && clientUniqueId != 1)
        throw MyException("TulvoSynchronize", "ConfigureStandAlone", "Invalid client unique id");
    TulvoSynchronize& handler = Instance();
    SyncInfo_t info = handler.GetSyncInfo();
    const bool unsynchronised = info.backupVersion == -1 && info.clientUniqueId == -1;
    const bool standAlone = info.backupVersion == 0 && (info.clientUniqueId == 0 || info.clientUniqueId == 1);
    if (!unsynchronised && !standAlone)
        throw MyException("TulvoSynchronize", "ConfigureStandAlone", "Already synchronised !");
    std::lock_guard guard(handler.saveLock);
    // The current row keeps its place: a stand-alone identity is no change of identity.
    CacheTulvoSyncInfo& row = *handler.record;
    row.SetApplicationName(info.applicationName);
    row.SetBackupVersion(Int64(0));
    row.SetClientUniqueId(Int64(clientUniqueId));
    info.backupVersion = 0;
    info.clientUniqueId = clientUniqueId;
    for (int64_t& timestamp : info.lastSyncTimestamps)
        timestamp = -1;
    for (const TimestampColumn& column : kTimestamps)
        (row.*column.set)(Int64(-1));
    row.Save(true);
    handler.LoadSyncInfo(info);
}

void TulvoSynchronize::FlushAll()
{
    if (!IsRemoteDatabase())
        CacheTulvoSyncInfo::FlushAll(CacheTulvoSyncInfo::DefaultDbPath);
    FlushFacades();
}

void TulvoSynchronize::UpdateLastSyncTimestamp(int32_t tableNumber, int64_t timestamp)
{
    if (IsRemoteDatabase())
        return;
    DbSyncHandler::UpdateLastSyncTimestamp(tableNumber, timestamp);
}

MyArray<DbSync::SynchronisedTable*>& TulvoSynchronize::GetSynchronisedTables()
{
    std::call_once(buildersRegistered, [this] { RegisterBuilders(); });
    return DbSyncHandler::GetSynchronisedTables();
}

DbSync::SynchronisedTable* TulvoSynchronize::GetSynchronisedTable(int32_t tableNumber)
{
    std::call_once(buildersRegistered, [this] { RegisterBuilders(); });
    return DbSyncHandler::GetSynchronisedTable(tableNumber);
}

void TulvoSynchronize::SaveSyncInfo(const SyncInfo_t&)
{
    if (!record)
        return;
    std::lock_guard guard(saveLock);
    // The handler's record as it is now, not the copy of one change: two threads saving at
    // once then cannot write an older record over a newer one.
    const SyncInfo_t current = GetSyncInfo();
    const bool sameIdentity = record->GetTulvoSyncInfoID().GetId() >= 0 &&
                              record->GetApplicationName() == current.applicationName &&
                              record->GetBackupVersion().GetValue() == current.backupVersion &&
                              record->GetClientUniqueId().GetValue() == current.clientUniqueId;
    if (!sameIdentity) {
        record->ChangeEntry(DbId(DbId::NEW_ID));
        record->SetApplicationName(current.applicationName);
        record->SetBackupVersion(Int64(current.backupVersion));
        record->SetClientUniqueId(Int64(current.clientUniqueId));
    }
    for (int32_t table = 0; table < TABLE_COUNT; ++table)
        (record.get()->*kTimestamps[table].set)(Int64(current.lastSyncTimestamps[table]));
    record->Save(true);
}
