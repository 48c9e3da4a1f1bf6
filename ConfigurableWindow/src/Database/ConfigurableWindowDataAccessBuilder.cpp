// The live-record registry and the change notifications of record accesses.

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBanks.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/DefinitionChanges.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

// Keeps the process-wide list of open record accesses and turns row-level changes from the
// database facades into change reports per table. Register and Unregister maintain the list
// together with maps from local row object numbers to owning accesses, which let PendingCandidates
// and AccessesOn avoid a full walk. Facade callbacks enter through OnTableData and OnBankRow,
// which build one record and hand it to the callbacks registered for that table; field types in it
// come from definitions cached by KeptDefinition. The static functions of the record access at the
// end work on the same registry, reading values from live accesses before the database and giving
// live accesses a row when a sub-table is added.
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

}  // namespace

// Registration hands out `this` while the members are still being initialised. The maps and the
// lock are declared before these numbers in the class, so they are already built by then; keep
// that order when adding members. Each number is kept because the destructor needs it to
// unregister from the same facade.
ConfigurableWindowDataAccess::Builder::Builder()
    : tableDataNumber(ConfigurableWindowTableDataAccess::RegisterClassCallback(&OnTableData, this)),
      textNumber(ConfigurableWindowTableDataTextAccessImpl::RegisterClassCallback(&OnBankRow<TextBank>, this)),
      phoneticTextNumber(
          ConfigurableWindowTableDataPhoneticTextAccessImpl::RegisterClassCallback(&OnBankRow<PhoneticTextBank>, this)),
      tableNumber(ConfigurableWindowTableDataTableAccessImpl::RegisterClassCallback(&OnBankRow<TableBank>, this)),
      bufferNumber(ConfigurableWindowTableDataBufferAccessImpl::RegisterClassCallback(&OnBankRow<BufferBank>, this)),
      name("%s", "ConfigurableWindowDataAccess::Builder")
{
    ConfigurableWindowTypeAccess::SetSubTableAddedHook(&OnSubTableAdded);
    DataBase::SetRowHold(&ConfigurableWindowDataAccess::HoldsRow);
    DataBase::SetHeldRowsLister(&ConfigurableWindowDataAccess::HeldRows);
    // The cached table-type rows are row objects of tables built after this registry: they
    // go while those tables still live.
    MyStaticInitialisator::RegisterPreHook(&DropTypeAccessors, this);
}

ConfigurableWindowDataAccess::Builder::~Builder()
{
    try {
        // The hooks are plain function pointers held outside this object, so they are reset here
        // and not left pointing at functions that work on the registry.
        ConfigurableWindowTypeAccess::SetSubTableAddedHook(nullptr);
        DataBase::SetRowHold(nullptr);
        DataBase::SetHeldRowsLister(nullptr);
        ConfigurableWindowTableDataAccess::UnregisterClassCallback(tableDataNumber);
        ConfigurableWindowTableDataTextAccessImpl::UnregisterClassCallback(textNumber);
        ConfigurableWindowTableDataPhoneticTextAccessImpl::UnregisterClassCallback(phoneticTextNumber);
        ConfigurableWindowTableDataTableAccessImpl::UnregisterClassCallback(tableNumber);
        ConfigurableWindowTableDataBufferAccessImpl::UnregisterClassCallback(bufferNumber);
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

ConfigurableWindowDataAccess::Builder& ConfigurableWindowDataAccess::Builder::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, MyString("%s", "ConfigurableWindowDataAccess::Builder"));
}

void ConfigurableWindowDataAccess::Builder::Register(ConfigurableWindowDataAccess* access)
{
    // The key is the access's main table number, and Unregister looks it up by the same value, so
    // mainTableId must not change while the access is registered.
    auto& accesses = liveAccesses[access->mainTableId.Val()];
    // True only for a table's first access: erasing elements keeps a vector's capacity, so the
    // reserve is not repeated when the list empties and fills again.
    if (accesses.capacity() == 0)
        accesses.reserve(50);
    accesses.push_back(access);
    // The counter runs across all tables and is not reused, so within one table's list the numbers
    // rise from front to back. PendingCandidates relies on this to rebuild the construction order
    // by sorting.
    access->liveOrder = nextLiveOrder++;
    OwnRows(access);
}

// A row with a local object is found later through its number. One without cannot be, so the
// access is flagged instead and the count forces the full walks in PendingCandidates and
// AccessesOn. The flag makes the count one of accesses, not rows: an access with three remote rows
// adds 1, not 3.
template <class Bank>
void ConfigurableWindowDataAccess::Builder::OwnRow(ConfigurableWindowDataAccess* access, const typename Bank::Row& row)
{
    if (const std::optional<uint32_t> number = row.LocalRowObject()) {
        Bank::Owners(*this)[*number] = access;
    } else if (!access->remoteRows) {
        access->remoteRows = true;
        ++withRemoteRows;
    }
}

void ConfigurableWindowDataAccess::Builder::OwnRows(ConfigurableWindowDataAccess* access)
{
    // The head row shares the remoteRows flag with the bank rows, so an access with a remote head
    // and remote bank rows is still counted once.
    if (const std::optional<uint32_t> number = access->tableDataAccess.LocalRowObject()) {
        recordOwners[*number] = access;
    } else if (!access->remoteRows) {
        access->remoteRows = true;
        ++withRemoteRows;
    }
    Banks::ForEachRow(*access, [&](auto bank, const auto& row) { OwnRow<decltype(bank)>(access, row); });
}

// Undoes OwnRows by asking the access's rows for their numbers again, so it has to run while the
// access still holds its head and bank rows. An entry left behind would let a later lookup by
// number return a pointer to an access that is gone.
void ConfigurableWindowDataAccess::Builder::DisownRows(ConfigurableWindowDataAccess* access)
{
    Banks::ForEachRow(*access, [&](auto bank, const auto& row) {
        if (const std::optional<uint32_t> number = row.LocalRowObject())
            decltype(bank)::Owners(*this).erase(*number);
    });
    if (const std::optional<uint32_t> number = access->tableDataAccess.LocalRowObject())
        recordOwners.erase(*number);
    // Flag and count move together; clearing the flag lets the same access be counted afresh if it
    // is registered again.
    if (access->remoteRows) {
        access->remoteRows = false;
        --withRemoteRows;
    }
    // PendingCandidates copies refusalsTold without checking it against liveAccesses, so a leaving
    // access must be taken out here.
    const auto told = std::find(refusalsTold.begin(), refusalsTold.end(), access);
    if (told != refusalsTold.end())
        refusalsTold.erase(told);
    access->refusalTold = false;
}

std::vector<ConfigurableWindowDataAccess*> ConfigurableWindowDataAccess::Builder::PendingCandidates()
{
    std::vector<ConfigurableWindowDataAccess*> candidates;
    // One remote row anywhere rules out the short way, since its pending changes would have no
    // number to look up.
    bool listed = withRemoteRows == 0;
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        // Once a bank has failed to list its row objects the remaining banks are skipped, because
        // a partial answer is thrown away below anyway.
        if (!listed)
            return;
        std::vector<uint32_t> numbers;
        listed = Bank::Row::PendingLocalRowObjects(numbers);
        const RowOwners_t& owners = Bank::Owners(*this);
        for (uint32_t number : numbers) {
            const auto owner = owners.find(number);
            // Row objects of no live record (a script's, a list's) are not this layer's.
            if (owner != owners.end())
                candidates.push_back(owner->second);
        }
    });
    if (!listed) {
        // Candidates gathered from banks that did answer are dropped first; they are all live
        // accesses, so keeping them would list them twice.
        candidates.clear();
        for (const auto& [number, live] : liveAccesses)
            candidates.insert(candidates.end(), live.begin(), live.end());
        return candidates;
    }
    candidates.insert(candidates.end(), refusalsTold.begin(), refusalsTold.end());
    // liveAccesses walks tables by number, each in order of construction.
    const auto order = [](const ConfigurableWindowDataAccess* access) {
        // Pairs compare by table number first, then by place of construction: (4, 7) comes before
        // (9, 2) although the access on table 9 was registered earlier.
        return std::make_pair(access->mainTableId.Val(), access->liveOrder);
    };
    // An access with two pending rows, or with a pending row and a refusal told, is in the list
    // more than once. std::unique removes adjacent duplicates only, so the sort has to come first;
    // liveOrder differs between accesses, which puts the copies of one side by side.
    std::sort(candidates.begin(), candidates.end(), [&](const auto* a, const auto* b) { return order(a) < order(b); });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

std::vector<ConfigurableWindowDataAccess*> ConfigurableWindowDataAccess::Builder::AccessesOn(const TableId& table,
                                                                                               const DbId& record)
{
    std::vector<ConfigurableWindowDataAccess*> accesses;
    std::vector<uint32_t> numbers;
    // The short way needs a record with its own local id and a table able to name its row objects.
    // When it applies, the result follows the order of the numbers, not the order of construction
    // that the walk below gives.
    if (withRemoteRows == 0 && record.HasNormal() && ConfigurableWindowTableDataAccess::LocalRowObjectsOn(record, numbers)) {
        for (uint32_t number : numbers) {
            const auto owner = recordOwners.find(number);
            // Heads of no live record (a list's, a script's) are not this layer's.
            if (owner != recordOwners.end() && owner->second->mainTableId == table)
                accesses.push_back(owner->second);
        }
        return accesses;
    }
    if (std::vector<ConfigurableWindowDataAccess*>* live = LiveAccesses(table))
        for (ConfigurableWindowDataAccess* access : *live)
            if (access->GetConfigurableWindowData() == record)
                accesses.push_back(access);
    return accesses;
}

// Leaves the table's entry in liveAccesses even when its list becomes empty, so LiveAccesses may
// return a pointer to an empty vector as well as null. The rows are disowned only when the access
// was found, which keeps a second call from touching the counts.
bool ConfigurableWindowDataAccess::Builder::Unregister(ConfigurableWindowDataAccess* access)
{
    const auto table = liveAccesses.find(access->mainTableId.Val());
    if (table == liveAccesses.end())
        return false;
    auto& accesses = table->second;
    const auto found = std::find(accesses.begin(), accesses.end(), access);
    if (found == accesses.end())
        return false;
    accesses.erase(found);
    DisownRows(access);
    return true;
}

// The pointer leads into the registry itself: it is for use under `lock`, and a Register or
// Unregister for the table during a walk of it invalidates the iterators.
std::vector<ConfigurableWindowDataAccess*>* ConfigurableWindowDataAccess::Builder::LiveAccesses(const TableId& table)
{
    const auto found = liveAccesses.find(table.Val());
    return found == liveAccesses.end() ? nullptr : &found->second;
}

bool ConfigurableWindowDataAccess::Builder::HasClassCallbacks(const TableId& table) const
{
    const auto found = classCallbacks.find(table.Val());
    // RegisterClassCallback creates a table's handler and nothing here removes it, so finding one
    // does not mean that a callback is left.
    return found != classCallbacks.end() && found->second.HasCallbacks();
}

DbId ConfigurableWindowDataAccess::Builder::WithLiveLocalId(const TableId& table, const DbId& record)
{
    if (record.HasNormal() || !record.HasDbSyncFK())
        return record;
    Lock hold(lock);
    if (const std::vector<ConfigurableWindowDataAccess*>* live = LiveAccesses(table)) {
        for (const ConfigurableWindowDataAccess* access : *live) {
            const DbId id = access->GetConfigurableWindowData();
            // The live access must carry both forms of identity: the synchronised one to be
            // compared, in its three parts, and the normal one that the caller lacks. A match on
            // fewer parts could pick another record.
            if (id.HasNormal() && id.HasDbSyncFK() && id.GetLocalId() == record.GetLocalId() &&
                id.GetClientID() == record.GetClientID() && id.GetBackupVersion() == record.GetBackupVersion())
                return id;
        }
    }
    return record;
}

void ConfigurableWindowDataAccess::Builder::Send(const TableId& table, CallbackData_t& record)
{
    const auto found = classCallbacks.find(table.Val());
    if (found == classCallbacks.end() || !found->second.HasCallbacks())
        return;
    DataBase::TriggerKeepingFailure(found->second, &record);
}

void ConfigurableWindowDataAccess::Builder::OnTableData(void* data, void* self)
{
    // Runs for the head rows of all tables; only kind 3 goes on, with modifiedFields left empty.
    // Other kinds are dropped here.
    const auto& in = *static_cast<const ConfigurableWindowTableDataAccess::CallbackData_t*>(data);
    if (in.Kind != 3)
        return;
    CallbackData_t record;
    record.kind = 3;
    record.id = in.Id;
    static_cast<Builder*>(self)->Send(in.TableId, record);
}

// A stored bank row's change: one record naming each changed entry by the type its table
// type stores for it (an entry whose sub-table has no definition row is left out).
template <class Bank>
void ConfigurableWindowDataAccess::Builder::OnBankRow(void* data, void* self)
{
    const auto& in = *static_cast<const typename Bank::Record*>(data);
    if (in.Kind != 1)
        return;
    auto& builder = *static_cast<Builder*>(self);
    // Looked up before anything is built, because OnBankRow is called for each reported bank row
    // and most of the work below may reach the database.
    const auto handler = builder.classCallbacks.find(in.TableId.Val());
    if (handler == builder.classCallbacks.end())
        return;
    CallbackData_t record;
    record.kind = 1;
    record.id = builder.WithLiveLocalId(in.TableId, in.TableDataID);
    const SubTableId subTable = in.SubTableId;
    for (uint32_t i = 0; i < Bank::kWidth; ++i) {
        if (!Bank::Modified(in, i))
            continue;
        // Asked only for entries that changed. The first one may read the database; further
        // entries of the same sub-table are answered from the cache, including the answer that
        // there is no definition.
        const typename Bank::Definition* definition = builder.KeptDefinition<Bank>(in.TableId, subTable);
        if (definition == nullptr)
            continue;
        ModifiedField_t field;
        field.type = Bank::Type(*definition, SubTableIndex::From(i));
        field.subTableId = subTable;
        field.subTableIndex = SubTableIndex::From(i);
        record.modifiedFields.AddElement(field);
    }
    // Sent even when no entry could be named, so a listener must cope with an empty
    // modifiedFields.
    DataBase::TriggerKeepingFailure(handler->second, &record);
}

// Answers from the cache, else reads the sub-table's rows and keeps the result, null included.
// Found definitions stay until DropTypeAccessors, while nulls last only as long as the change
// count. If a null was kept at count 4 and the count is now 5, the null goes and the query runs
// again. The returned pointer belongs to the cache.
template <class Bank>
const typename Bank::Definition* ConfigurableWindowDataAccess::Builder::KeptDefinition(const TableId& table,
                                                                                      const SubTableId& subTable)
{
    TypeAccessors_t& kept = typeAccessors[table.Val()];
    // Read before the query, so that a change made while it runs forgets its answer.
    const uint32_t changes = TableTypeChangeCount();
    if (kept.changes != changes) {
        // A sub-table found without a definition may have one now: asked again.
        Banks::ForEach([&](auto other) {
            // The count is shared by the four banks of the table, so the nulls of all of them go
            // before it is updated. Clearing only the asked bank would leave stale nulls in the
            // others that look current.
            auto& others = decltype(other)::Cached(kept);
            for (auto it = others.begin(); it != others.end();)
                it = it->second == nullptr ? others.erase(it) : std::next(it);
        });
        kept.changes = changes;
    }
    auto& definitions = Bank::Cached(kept);
    const auto found = definitions.find(subTable.Val());
    if (found != definitions.end())
        return found->second.get();
    const auto rows = Bank::Definition::GetByTableId(table, subTable);
    // Rows are collected apart and moved into the cache only after the loop. An error while
    // reading, or a second row with the same key, thus leaves the cache as it was.
    std::map<int32_t, std::unique_ptr<typename Bank::Definition>> read;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        auto definition = std::make_unique<typename Bank::Definition>(rows.GetElement(r).Id, false);
        const int32_t key = definition->GetSubTableId().Val();
        if (read.count(key) != 0 || definitions.count(key) != 0)
            throw MyDictionary<SubTableId, int>::AlreadyExists("Insert", "MyDictionary::Insert : element already exists");
        read.emplace(key, std::move(definition));
    }
    for (auto& [key, definition] : read)
        definitions.emplace(key, std::move(definition));
    // Kept without a row too: the next report asks nothing either.
    return definitions.emplace(subTable.Val(), nullptr).first->second.get();
}

void ConfigurableWindowDataAccess::Builder::KeepDefinitions(const TableId& table,
                                                             const ConfigurableWindowTableTypeAccess& type)
{
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        // Read-only sub-tables have negative numbers and writable ones start at 0. With 2
        // read-only and 3 writable the loop visits -2, -1, 0, 1 and 2.
        for (int32_t i = -Bank::ReadOnly(type).Val(); i < Bank::Writable(type).Val(); ++i) {
            try {
                KeptDefinition<Bank>(table, SubTableId::From(i));
            } catch (const MyException&) {
                // Definitions that cannot be kept (two rows for one sub-table) do not stop the
                // record: the change report reads them again and raises their error.
            }
        }
    });
}

const ConfigurableWindowTableTypeTextAccess* ConfigurableWindowDataAccess::Builder::KeptTextDefinition(
    const TableId& table, const SubTableId& subTable)
{
    try {
        return KeptDefinition<TextBank>(table, subTable);
    } catch (const MyException&) {
        // The caller cannot tell a failed read from a missing row. ApplyTypedDefaults reads the
        // definition itself on null, so the error is raised there.
        return nullptr;
    }
}

void ConfigurableWindowDataAccess::Builder::OnSubTableAdded(const ConfigurableWindow::DbStorageType& bank,
                                                            const TableId& table, const SubTableId& subTable)
{
    // A storage type that matches none of the four banks is ignored. The functions called are the
    // static ones of the enclosing class, which walk the live accesses of the table.
    if (bank == TextBank::Storage())
        AddTextTable(table, subTable);
    else if (bank == PhoneticTextBank::Storage())
        AddPhoneticTextTable(table, subTable);
    else if (bank == TableBank::Storage())
        AddTableTable(table, subTable);
    else if (bank == BufferBank::Storage())
        AddBufferTable(table, subTable);
}

void ConfigurableWindowDataAccess::Builder::DropTypeAccessors(void* self)
{
    static_cast<Builder*>(self)->typeAccessors.clear();
}

// --- the record access's registry operations --------------------------------------------

uint32_t ConfigurableWindowDataAccess::RegisterClassCallback(const TableId& table,
                                                             void (*function)(void* data, void* userData),
                                                             void* userData)
{
    // The first registration for a table creates its handler. The number returned belongs to that
    // handler, so UnregisterClassCallback needs the same table with it.
    return Builder::GetInstance().classCallbacks[table.Val()].RegisterCallback(function, userData);
}

void ConfigurableWindowDataAccess::UnregisterClassCallback(const TableId& table, const uint32_t& number)
{
    auto& callbacks = Builder::GetInstance().classCallbacks;
    const auto found = callbacks.find(table.Val());
    if (found == callbacks.end())
        throw MyDictionary<TableId, int>::NotFound("Get", "MyDictionary::Get : element does not exist");
    found->second.UnregisterCallback(number);
}

void ConfigurableWindowDataAccess::UnregisterTextInstanceCallback(const Callback_ID_t& id)
{
    // The callback lives on the bank row itself, so the id carries both the sub-table that selects
    // the row and the number given by that row.
    textTables.Get(id.subTableId)->UnregisterInstanceCallback(id.number);
}
void ConfigurableWindowDataAccess::UnregisterPhoneticTextInstanceCallback(const Callback_ID_t& id)
{
    phoneticTextTables.Get(id.subTableId)->UnregisterInstanceCallback(id.number);
}
void ConfigurableWindowDataAccess::UnregisterTableInstanceCallback(const Callback_ID_t& id)
{
    tableTables.Get(id.subTableId)->UnregisterInstanceCallback(id.number);
}
void ConfigurableWindowDataAccess::UnregisterBufferInstanceCallback(const Callback_ID_t& id)
{
    bufferTables.Get(id.subTableId)->UnregisterInstanceCallback(id.number);
}

namespace {

// The value from the first live access on the record holding such a row, else from the
// database through a temporary row object.
template <class Bank>
MyString ValueOf(ConfigurableWindowDataAccess::Builder& builder, const TableId& table, const DbId& record,
                 const SubTableId& subTable, const SubTableIndex& index)
{
    {
        // The lock covers only the search among the live accesses; it is released at the end of
        // the block, before the database is queried.
        ConfigurableWindowDataAccess::Builder::Lock hold(builder.lock);
        if (auto* live = builder.LiveAccesses(table)) {
            // A record whose failed save left its changes to its own window: the others read
            // what is stored.
            MyString shown;
            // This pass goes over all accesses before any row is read. In a single pass, the first
            // access's row could return its unsaved value before a later access had the chance to
            // supply the stored one.
            for (ConfigurableWindowDataAccess* access : *live)
                if (access->GetConfigurableWindowData() == record &&
                    access->template ShownStoredText<Bank>(subTable, index, shown))
                    return shown;
            for (ConfigurableWindowDataAccess* access : *live) {
                // An access on the record may lack a row for this sub-table; it is then passed
                // over and the next one is tried.
                const auto& rows = Bank::Rows(*access);
                if (access->GetConfigurableWindowData() == record && rows.Exists(subTable))
                    return Bank::Text(Bank::Get(*rows.Get(subTable), index));
            }
        }
    }
    // Unlike AddSubTable, which checks the size, this expects a row to exist: with none,
    // GetElement(0) raises and the caller gets the error.
    const auto found = Bank::Row::GetByTableDataID(record, subTable);
    const typename Bank::Row row(found.GetElement(0).Id, false);
    return Bank::Text(Bank::Get(row, index));
}

// Gives every live access of the table its row of the bank for the new sub-table.
template <class Bank>
void AddSubTable(ConfigurableWindowDataAccess::Builder& builder, const TableId& table, const SubTableId& subTable)
{
    using Row = typename Bank::Row;
    // Held through the whole walk, so that the list does not change under it and OwnRow's need for
    // the lock is met.
    ConfigurableWindowDataAccess::Builder::Lock hold(builder.lock);
    auto* live = builder.LiveAccesses(table);
    if (live == nullptr)
        return;
    for (ConfigurableWindowDataAccess* access : *live) {
        const DbId record = access->GetConfigurableWindowData();
        std::unique_ptr<Row> row;
        // An unsaved record has no id to look rows up by or to link to, so its row gets only the
        // table and sub-table and is left unsaved.
        if (record == DbId(DbId::NEW_ID)) {
            row = std::make_unique<Row>(DbId(DbId::NEW_ID), false);
            row->SetTableId(access->GetMainTableId());
            row->SetSubTableId(subTable);
        } else {
            const auto found = Row::GetByTableDataID(record, subTable);
            if (found.GetSize() > 0) {
                row = std::make_unique<Row>(found.GetElement(0).Id, false);
            } else {
                row = std::make_unique<Row>(DbId(DbId::NEW_ID), false);
                row->SetTableId(access->GetMainTableId());
                row->SetSubTableId(subTable);
                row->SetTableDataID(record);
                // Saved at once, so a second live access on the same record finds this row in its
                // own lookup and does not add another.
                row->Save(true);
            }
        }
        // The unique_ptr lets go only after Insert has returned, so a row is freed if Insert
        // raises. OwnRow comes last and makes the new row's pending changes traceable to this
        // access.
        Bank::Rows(*access).Insert(subTable, row.get());
        builder.OwnRow<Bank>(access, *row.release());
    }
}

}  // namespace

// Returns the earliest registered access when several are open on the record. The lock ends with
// the call, so the pointer is good only while that access stays open.
ConfigurableWindowDataAccess* ConfigurableWindowDataAccess::LiveAccessOn(const TableId& table, const DbId& record)
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    if (const std::vector<ConfigurableWindowDataAccess*>* live = builder.LiveAccesses(table))
        for (ConfigurableWindowDataAccess* access : *live)
            if (access->GetConfigurableWindowData() == record)
                return access;
    return nullptr;
}

MyString ConfigurableWindowDataAccess::GetTextValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                                    const SubTableIndex& index)
{
    // The four value getters differ only in the bank; ValueOf returns text for each, converted by
    // Bank::Text.
    return ValueOf<TextBank>(Builder::GetInstance(), table, record, subTable, index);
}
MyString ConfigurableWindowDataAccess::GetPhoneticTextValue(const TableId& table, const DbId& record,
                                                            const SubTableId& subTable, const SubTableIndex& index)
{
    return ValueOf<PhoneticTextBank>(Builder::GetInstance(), table, record, subTable, index);
}
MyString ConfigurableWindowDataAccess::GetTableValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                                     const SubTableIndex& index)
{
    return ValueOf<TableBank>(Builder::GetInstance(), table, record, subTable, index);
}
MyString ConfigurableWindowDataAccess::GetBufferValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                                      const SubTableIndex& index)
{
    return ValueOf<BufferBank>(Builder::GetInstance(), table, record, subTable, index);
}

void ConfigurableWindowDataAccess::AddTextTable(const TableId& table, const SubTableId& subTable)
{
    // Also reached from the type access's hook through OnSubTableAdded. It does nothing when no
    // access of the table has been registered.
    AddSubTable<TextBank>(Builder::GetInstance(), table, subTable);
}
void ConfigurableWindowDataAccess::AddPhoneticTextTable(const TableId& table, const SubTableId& subTable)
{
    AddSubTable<PhoneticTextBank>(Builder::GetInstance(), table, subTable);
}
void ConfigurableWindowDataAccess::AddTableTable(const TableId& table, const SubTableId& subTable)
{
    AddSubTable<TableBank>(Builder::GetInstance(), table, subTable);
}
void ConfigurableWindowDataAccess::AddBufferTable(const TableId& table, const SubTableId& subTable)
{
    AddSubTable<BufferBank>(Builder::GetInstance(), table, subTable);
}
