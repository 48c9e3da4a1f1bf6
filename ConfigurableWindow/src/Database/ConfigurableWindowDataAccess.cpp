#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <wx/thread.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBanks.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/MyException.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

const char kClassName[] = "ConfigurableWindowDataAccess";
const char kLoad[] = "InternalChangeConfigurableWindowData";

bool IsNew(const DbId& id)
{
    return id == DbId(DbId::NEW_ID);
}

// A periodic write runs on the GUI thread (the only one the row hold answers on).
bool periodicWriteRunning = false;

// The sub-tables of a bank in the order they were added (read-only ones first, as the table
// type lists them); the dictionary itself walks newest first.
template <class Row>
std::vector<std::pair<SubTableId, Row*>> InOrder(const MyDictionary<SubTableId, Row*>& rows)
{
    const MyArray<SubTableId> keys = rows.GetAllKeys();
    std::vector<std::pair<SubTableId, Row*>> ordered;
    ordered.reserve(keys.GetSize());
    for (uint32_t i = keys.GetSize(); i > 0; --i)
        ordered.emplace_back(keys.GetElement(i - 1), rows.Get(keys.GetElement(i - 1)));
    return ordered;
}

// The row of one sub-table of a record being constructed, put into the access's bank; on a
// new record (or a row a stored record lacks) a fresh row with the defaults of its table,
// sub-table and typed fields. Raises as loading does.
template <class Bank>
void OpenRow(ConfigurableWindowDataAccess& access, const SubTableId& subTable, const DbId& record, bool isNew)
{
    using Row = typename Bank::Row;
    std::unique_ptr<Row> row;
    bool fresh = isNew;
    if (!isNew) {
        const auto found = Row::GetByTableDataID(record, subTable);
        if (found.GetSize() > 1)
            throw MyException(kClassName, kLoad,
                              MyString(Bank::kDuplicates, static_cast<long>(record.GetId()),
                                       static_cast<unsigned long>(static_cast<uint32_t>(subTable.Val()))));
        if (found.GetSize() == 1) {
            row = std::make_unique<Row>(found.GetElement(0).Id, false);
            if (!(row->GetTableId() == access.GetMainTableId()))
                throw MyException(kClassName, kLoad, "Invalid handled id");
        }
        fresh = found.GetSize() == 0;
    }
    if (!row)
        row = std::make_unique<Row>(DbId(DbId::NEW_ID), false);
    Bank::Rows(access).Insert(subTable, row.get());
    Row& kept = *row.release();
    kept.SetDefaultTableId(access.GetMainTableId());
    kept.SetDefaultSubTableId(subTable);
    if constexpr (std::is_same_v<Row, ConfigurableWindowDataAccess::TextRow>)
        Bank::TypedDefaults(access, subTable, kept);
    if (fresh) {
        // A fresh row takes its defaults on the move.
        kept.ChangeEntry(DbId(DbId::NEW_ID));
        if (!isNew) {
            // A stored record gets the rows it lacks at once, saved or not.
            kept.SetTableDataID(record);
            kept.Save(true);
        }
    }
}

template <class Bank>
KeptBank<Bank> KeepEntries(const MyDictionary<SubTableId, typename Bank::Row*>& rows)
{
    KeptBank<Bank> kept;
    for (const auto& [subTable, row] : InOrder(rows)) {
        std::vector<typename Bank::Value> values;
        for (uint32_t i = 0; i < Bank::kWidth; ++i)
            values.push_back(Bank::Get(*row, SubTableIndex::From(i)));
        kept.emplace_back(subTable, std::move(values));
    }
    return kept;
}

// Back on a fresh row with the kept entries set (so that the next save writes them).
template <class Bank>
void RestoreEntries(MyDictionary<SubTableId, typename Bank::Row*>& rows, const KeptBank<Bank>& kept,
                    const TableId& table)
{
    for (const auto& [subTable, values] : kept) {
        typename Bank::Row& row = *rows.Get(subTable);
        row.ChangeEntry(DbId(DbId::NEW_ID));
        row.SetDefaultTableId(table);
        row.SetDefaultSubTableId(subTable);
        for (uint32_t i = 0; i < Bank::kWidth; ++i)
            if (!(Bank::Get(row, SubTableIndex::From(i)) == values[i]))
                Bank::Set(row, values[i], SubTableIndex::From(i));
    }
}

// A stored record's rows take the kept entries again where they differ, which marks them
// modified against what the database holds.
template <class Bank>
void ReapplyEntries(MyDictionary<SubTableId, typename Bank::Row*>& rows, const KeptBank<Bank>& kept)
{
    for (const auto& [subTable, values] : kept) {
        typename Bank::Row& row = *rows.Get(subTable);
        for (uint32_t i = 0; i < Bank::kWidth; ++i)
            if (!(Bank::Get(row, SubTableIndex::From(i)) == values[i]))
                Bank::Set(row, values[i], SubTableIndex::From(i));
    }
}

}  // namespace

ConfigurableWindowDataAccess::Unsaved ConfigurableWindowDataAccess::KeepUnsaved() const
{
    auto entries = std::make_shared<Unsaved::Entries>();
    entries->text = KeepEntries<TextBank>(textTables);
    entries->phoneticText = KeepEntries<PhoneticTextBank>(phoneticTextTables);
    entries->buffer = KeepEntries<BufferBank>(bufferTables);
    entries->table = KeepEntries<TableBank>(tableTables);
    Unsaved kept;
    kept.record = GetConfigurableWindowData();
    kept.wasNew = IsNew(kept.record);
    kept.entries = std::move(entries);
    return kept;
}

void ConfigurableWindowDataAccess::RestoreUnsaved(const Unsaved& kept)
{
    if (!kept.entries)
        return;
    const Unsaved::Entries& entries = *kept.entries;
    DbId created(DbId::NEW_ID);
    bool removed = false;
    {
        Builder::Lock hold(Builder::GetInstance().lock);
        // Rows the rollback found gone were removed elsewhere: the record cannot take the
        // entries back where it was, so it keeps them as a new record.
        removed = !kept.wasNew && GetConfigurableWindowData() == DbId::INVALID_ID;
        Banks::ForEach([&](auto bank) {
            using Bank = decltype(bank);
            for (const auto& [subTable, row] : InOrder(Bank::Rows(*this)))
                removed = removed || (!kept.wasNew && Bank::RowId(*row) == DbId::INVALID_ID);
        });
        if (kept.wasNew || removed) {
            const DbId id = GetConfigurableWindowData();
            if (!IsNew(id)) {
                if (kept.wasNew)
                    created = id;
                tableDataAccess.ChangeEntry(DbId(DbId::NEW_ID));
                tableDataAccess.SetDefaultTableId(mainTableId);
            }
            RestoreEntries<TextBank>(textTables, entries.text, mainTableId);
            RestoreEntries<PhoneticTextBank>(phoneticTextTables, entries.phoneticText, mainTableId);
            RestoreEntries<BufferBank>(bufferTables, entries.buffer, mainTableId);
            RestoreEntries<TableBank>(tableTables, entries.table, mainTableId);
        } else {
            ReapplyEntries<TextBank>(textTables, entries.text);
            ReapplyEntries<PhoneticTextBank>(phoneticTextTables, entries.phoneticText);
            ReapplyEntries<BufferBank>(bufferTables, entries.buffer);
            ReapplyEntries<TableBank>(tableTables, entries.table);
        }
    }
    // Its save announced it added: the listeners learn that it is not there.
    if (!IsNew(created))
        SendOwn(3, created);
    // Removed by another program, which notified nobody here: every other window on the record
    // still stands on its row objects, now on a deleted row, and would raise on its next read.
    // The head table's listeners (the windows' handlers, and through the registry the lists)
    // hear it as a removal seen here.
    if (removed) {
        ConfigurableWindowTableDataAccess::CallbackData_t gone;
        gone.Kind = 3;
        gone.Id = kept.record;
        gone.TableId = mainTableId;
        ConfigurableWindowTableDataAccess::AnnounceToClassListeners(gone);
    }
}

void ConfigurableWindowDataAccess::AdoptStored(const DbId& record)
{
    const Unsaved shown = KeepUnsaved();
    {
        Builder::Lock hold(Builder::GetInstance().lock);
        InternalChangeConfigurableWindowData(record);
        ReapplyEntries<TextBank>(textTables, shown.entries->text);
        ReapplyEntries<PhoneticTextBank>(phoneticTextTables, shown.entries->phoneticText);
        ReapplyEntries<BufferBank>(bufferTables, shown.entries->buffer);
        ReapplyEntries<TableBank>(tableTables, shown.entries->table);
    }
    SendOwn(0, record);
}

ConfigurableWindowDataAccess::ConfigurableWindowDataAccess(const TableId& table, const DbId& record, bool silent)
    : mainTableId(table), tableDataAccess(DbId(DbId::NEW_ID), false), silent(silent)
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    try {
        const auto types = ConfigurableWindowTableTypeAccess::GetByTableId(table);
        const ConfigurableWindowTableTypeAccess type(types.GetElement(0).Id, false);
        tableDataAccess.SetDefaultTableId(table);
        const bool isNew = IsNew(record);
        // A new head takes its default table on the move.
        tableDataAccess.ChangeEntry(record);
        if (!(tableDataAccess.GetTableId() == table))
            throw MyException(kClassName, kLoad, "Invalid handled id");
        // Each row is made where it belongs: a stored record's row on its own id (a missing
        // one fresh, with its defaults, and saved at once), a new record's fresh.
        Banks::ForEach([&](auto bank) {
            using Bank = decltype(bank);
            const int32_t readOnly = Bank::ReadOnly(type).Val();
            const int32_t writable = Bank::Writable(type).Val();
            for (int32_t i = -1; i >= -readOnly; --i)
                OpenRow<Bank>(*this, SubTableId::From(i), record, isNew);
            for (int32_t i = 0; i < writable; ++i)
                OpenRow<Bank>(*this, SubTableId::From(i), record, isNew);
        });
        // Read now, while the record is read: an edit then asks nothing of the database.
        builder.KeepDefinitions(table, type);
        builder.Register(this);
    } catch (...) {
        DeleteRows();
        throw;
    }
}

ConfigurableWindowDataAccess::~ConfigurableWindowDataAccess()
{
    try {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        if (!builder.Unregister(this))
            MyException::Log(kClassName, MyException::ERROR, MyString("%s", "A record access left a registry it was not in"));
        LeaveKeptRecord();
        // What waits for the caller's transaction on its behalf.
        TransactionEnd::Forget(this);
        const auto checked = std::find(builder.checked.begin(), builder.checked.end(), this);
        if (checked != builder.checked.end())
            builder.checked.erase(checked);
    } catch (...) {
        // Nothing leaves a destructor.
    }
    DeleteRows();
}

void ConfigurableWindowDataAccess::DeleteRows() noexcept
{
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        auto& rows = Bank::Rows(*this);
        const MyArray<SubTableId> keys = rows.GetAllKeys();
        for (uint32_t i = 0; i < keys.GetSize(); ++i)
            delete rows.Get(keys.GetElement(i));
        rows = MyDictionary<SubTableId, typename Bank::Row*>();
    });
}

// What a move onto a record reads, held by row objects of its own: the access's rows then
// take the values these hold, read nothing, and its old rows are left only once all of it
// is read.
class ConfigurableWindowDataAccess::ReadAhead {
public:
    // The stored row of one bank row of the access (DbId::NEW_ID: the record lacks it), by its
    // bank's tag and sub-table, in the access's order.
    struct Row {
        const void* bank;
        SubTableId subTable;
        DbId id;
        std::shared_ptr<void> held;
    };

    DbId record;
    std::unique_ptr<ConfigurableWindowTableDataAccess> head;
    std::vector<Row> rows;

    const Row* Find(const void* bank, const SubTableId& subTable) const
    {
        for (const Row& row : rows)
            if (row.bank == bank && row.subTable == subTable)
                return &row;
        return nullptr;
    }
};

std::shared_ptr<const ConfigurableWindowDataAccess::ReadAhead> ConfigurableWindowDataAccess::ReadRecord(
    const DbId& record) const
{
    auto read = std::make_shared<ReadAhead>();
    read->record = record;
    if (IsNew(record))
        return read;
    read->head = std::make_unique<ConfigurableWindowTableDataAccess>(record, true);
    if (!(read->head->GetTableId() == mainTableId))
        throw MyException(kClassName, kLoad, "Invalid handled id");
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
            const auto found = Bank::Row::GetByTableDataID(record, subTable);
            if (found.GetSize() > 1)
                throw MyException(kClassName, kLoad,
                                  MyString(Bank::kDuplicates, static_cast<long>(record.GetId()),
                                           static_cast<unsigned long>(static_cast<uint32_t>(subTable.Val()))));
            ReadAhead::Row kept{&Bank::kDuplicates, subTable, DbId(DbId::NEW_ID), nullptr};
            if (found.GetSize() == 1) {
                auto held = std::make_shared<typename Bank::Row>(found.GetElement(0).Id, true);
                if (!(held->GetTableId() == mainTableId))
                    throw MyException(kClassName, kLoad, "Invalid handled id");
                kept.id = found.GetElement(0).Id;
                kept.held = std::move(held);
            } else {
                // A stored record gets the rows it lacks at once, here, before any access
                // moves: a failed creation leaves every access on its record. Another access
                // read next finds the row.
                auto made = std::make_shared<typename Bank::Row>(DbId(DbId::NEW_ID), false);
                made->SetDefaultTableId(mainTableId);
                made->SetDefaultSubTableId(subTable);
                if constexpr (std::is_same_v<typename Bank::Row, TextRow>)
                    Bank::TypedDefaults(*this, subTable, *made);
                made->ChangeEntry(DbId(DbId::NEW_ID));
                made->SetTableDataID(record);
                made->Save(true);
                kept.id = Bank::RowId(*made);
                kept.held = std::move(made);
            }
            read->rows.push_back(std::move(kept));
        }
    });
    return read;
}

void ConfigurableWindowDataAccess::InternalChangeConfigurableWindowData(const DbId& record)
{
    MoveOnto(*ReadRecord(record));
}

void ConfigurableWindowDataAccess::MoveOnto(const ReadAhead& read)
{
    const DbId& record = read.record;
    LeaveKeptRecord();
    ownChanges = false;
    TellRefusal(false);
    tableDataAccess.ChangeEntry(record);
    if (!(tableDataAccess.GetTableId() == mainTableId))
        throw MyException(kClassName, kLoad, "Invalid handled id");
    const bool isNew = IsNew(record);
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
            if (isNew) {
                row->ChangeEntry(DbId(DbId::NEW_ID));
                continue;
            }
            // A sub-table added since the read (AddTextTable) is read now.
            DbId stored(DbId::NEW_ID);
            if (const ReadAhead::Row* found = read.Find(&Bank::kDuplicates, subTable)) {
                stored = found->id;
            } else {
                const auto rows = Bank::Row::GetByTableDataID(record, subTable);
                if (rows.GetSize() > 1)
                    throw MyException(kClassName, kLoad,
                                      MyString(Bank::kDuplicates, static_cast<long>(record.GetId()),
                                               static_cast<unsigned long>(static_cast<uint32_t>(subTable.Val()))));
                if (rows.GetSize() == 1)
                    stored = rows.GetElement(0).Id;
            }
            if (stored.GetId() == DbId::NEW_ID) {
                // A stored record gets the rows it lacks at once, saved or not.
                row->ChangeEntry(DbId(DbId::NEW_ID));
                row->SetTableDataID(record);
                row->Save(true);
            } else {
                row->ChangeEntry(stored);
                if (!(row->GetTableId() == mainTableId))
                    throw MyException(kClassName, kLoad, "Invalid handled id");
            }
        }
    });
}

ConfigurableWindowDataAccess::SaveRefused::SaveRefused()
    : MyException(kClassName, "Save", "Save refused: an entry of the record's window shows a text that is not valid")
{
}

void ConfigurableWindowDataAccess::Save(bool create, bool noTransaction, Gate gate)
{
    if (gate != Gate::Passed && saveGate && !saveGate(gate == Gate::AskQuietly))
        throw SaveRefused();
    Builder& builder = Builder::GetInstance();
    DbId added(DbId::NEW_ID);
    // Written inside the caller's transaction, however it was opened: what it wrote counts
    // once that is committed, and its rollback gives the record its typed entries back,
    // pending and kept apart (as after a failed save).
    if (noTransaction && (TransactionEnd::IsOpen() || EngineTransaction::IsOpen())) {
        if (!TransactionEnd::IsOpen())
            TransactionEnd::Began();
        const Unsaved typed = KeepUnsaved();
        TransactionEnd::AfterRollback(this, [this, typed] {
            RestoreUnsaved(typed);
            ShowStoredApart();
        });
    }
    {
        Builder::Lock hold(builder.lock);
        const bool wasNew = IsNew(GetConfigurableWindowData());
        const bool own = !noTransaction && !ConfigurableWindowTableDataAccess::IsInTransaction();
        // A new record's entries, to be put back when its first save is rolled back.
        const bool keep = own && wasNew;
        KeptBank<TextBank> keptText;
        KeptBank<PhoneticTextBank> keptPhoneticText;
        KeptBank<BufferBank> keptBuffer;
        KeptBank<TableBank> keptTable;
        if (keep) {
            keptText = KeepEntries<TextBank>(textTables);
            keptPhoneticText = KeepEntries<PhoneticTextBank>(phoneticTextTables);
            keptBuffer = KeepEntries<BufferBank>(bufferTables);
            keptTable = KeepEntries<TableBank>(tableTables);
        }
        DbId id(DbId::NEW_ID);
        InFacadeTransactionIf<ConfigurableWindowTableDataAccess>(
            own, kClassName,
            [&] {
                tableDataAccess.Save(create);
                id = GetConfigurableWindowData();
                // Rows another window keeps apart hold its edits, not this one's.
                if (IsNew(id) || StoredElsewhere() != nullptr)
                    return;
                Banks::ForEach([&](auto bank) {
                    using Bank = decltype(bank);
                    for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
                        if (wasNew)
                            row->SetTableDataID(id);
                        row->Save(true);
                    }
                });
            },
            [&] {
                if (!keep)
                    return;
                try {
                    tableDataAccess.ChangeEntry(DbId(DbId::NEW_ID));
                    tableDataAccess.SetDefaultTableId(mainTableId);
                    RestoreEntries<TextBank>(textTables, keptText, mainTableId);
                    RestoreEntries<PhoneticTextBank>(phoneticTextTables, keptPhoneticText, mainTableId);
                    RestoreEntries<BufferBank>(bufferTables, keptBuffer, mainTableId);
                    RestoreEntries<TableBank>(tableTables, keptTable, mainTableId);
                } catch (const MyException& error) {
                    MyException::Log(kClassName, MyException::ERROR,
                                     MyString("The failed save could not be undone: %s", error.GetDescription().GetCString()));
                } catch (...) {
                    MyException::Log(kClassName, MyException::ERROR, MyString("%s", "The failed save could not be undone"));
                }
            });
        if (wasNew)
            added = id;
    }
    // Written and committed by its own transaction: the readers see the values stored now.
    if (!noTransaction && !ConfigurableWindowTableDataAccess::IsInTransaction())
        EndStoredApart();
    else if (noTransaction)
        TransactionEnd::AfterCommit(this, [this] { EndStoredApart(); });
    // Only a record that became stored is announced, once the lock is free.
    if (!IsNew(added))
        SendOwn(0, added);
}

void ConfigurableWindowDataAccess::Remove(bool noTransaction)
{
    const DbId id = GetConfigurableWindowData();
    const bool stored = !IsNew(id);
    bool announced = false;
    InFacadeTransactionIf<ConfigurableWindowTableDataAccess>(
        !noTransaction, kClassName,
        [&] {
            if (stored && !silent && Builder::GetInstance().HasClassCallbacks(mainTableId)) {
                announced = true;
                SendOwn(2, id);
            }
            Banks::ForEach([&](auto bank) {
                using Bank = decltype(bank);
                for (const auto& [subTable, row] : InOrder(Bank::Rows(*this)))
                    row->Remove();
            });
            tableDataAccess.Remove();
            if (stored)
                SendOwn(3, id);
        },
        [&] {
            if (!announced)
                return;
            try {
                SendOwn(4, id);
            } catch (...) {
                // The removal's own error is the one raised.
            }
        });
}

bool ConfigurableWindowDataAccess::IsModified() const
{
    // The changes of the shared rows are the window's that keeps them apart.
    return StoredElsewhere() == nullptr && RowsPending();
}

bool ConfigurableWindowDataAccess::RowsPending() const
{
    bool modified = false;
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        if (modified)
            return;
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
            // A row removed elsewhere holds nothing that could be written any more.
            if (Bank::RowId(*row) == DbId::INVALID_ID)
                continue;
            if (!row->IsUpToDate()) {
                modified = true;
                return;
            }
        }
    });
    return modified;
}

void ConfigurableWindowDataAccess::NoteOwnChange(bool first)
{
    // The rows are shared: changes made before the record was last up to date were written
    // or given up, whichever access made them.
    if (first && !IsNew(GetConfigurableWindowData())) {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        for (ConfigurableWindowDataAccess* access : builder.AccessesOn(mainTableId, GetConfigurableWindowData()))
            access->ownChanges = false;
    }
    ownChanges = true;
}

void ConfigurableWindowDataAccess::ResetModificationFlags()
{
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this)))
            row->ResetModificationFlags();
    });
}

void ConfigurableWindowDataAccess::DiscardChanges()
{
    // Nothing here is this access's to give up: the edits are another window's.
    if (StoredElsewhere() != nullptr)
        return;
    const Unsaved shown = KeepUnsaved();
    // Through the bank's facade itself: the history-keeping layer records nothing of changes
    // that are dropped.
    // Every row drops its changes even where another could not be read again: a row left
    // pending would write a part of what was given up later.
    std::exception_ptr first;
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
            try {
                row->DiscardChanges();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
    });
    if (!IsNew(GetConfigurableWindowData())) {
        // Forgetting notifies nobody: the other windows and lists on the record would still show
        // what was given up. They are notified as after a save that ends a record kept apart:
        // each entry that differs from what was shown is reported, then nothing is pending
        // again. A row that could not be read shows what was last known stored: reported too.
        EndKeptApartForDiscard(shown);
    }
    if (first)
        std::rethrow_exception(first);
}

namespace {

// Runs `action` (a recovery step after a failure, or a notice), logging its own failure
// under `what` instead of raising it: the failure that made it run is the one to pass on.
void RunLoggingFailure(const char* what, const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (const MyException& error) {
        MyException::Log(kClassName, MyException::ERROR, MyString("%s: %s", what, error.GetDescription().GetCString()));
    } catch (...) {
        MyException::Log(kClassName, MyException::ERROR, MyString("%s", what));
    }
}

}  // namespace

void ConfigurableWindowDataAccess::DropPending()
{
    tableDataAccess.DiscardChanges();
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this)))
            row->DiscardChanges();
    });
}

void ConfigurableWindowDataAccess::RemoveGivingUpLiveChanges(const DbId& record, const std::function<void()>& removal)
{
    struct Kept {
        ConfigurableWindowDataAccess* access;
        TableId table;
        Unsaved unsaved;
        // It typed in the record kept apart, in that state.
        bool apart;
        RecordState state;
    };
    std::vector<Kept> kept;
    Builder& builder = Builder::GetInstance();
    {
        Builder::Lock hold(builder.lock);
        for (ConfigurableWindowDataAccess* access : builder.PendingCandidates())
            if (!IsNew(access->GetConfigurableWindowData()) && access->IsModified())
                kept.push_back(Kept{access, access->mainTableId, access->KeepUnsaved(), access->TypesApart(),
                                    access->GetRecordState()});
    }
    const auto giveBack = [&] {
        Builder::Lock hold(builder.lock);
        // The rollback keeps what is pending in the rows, the removal's own marks among it
        // (a local removal marks rows that a window still shares, for the next flush to
        // write): nothing of the removal may stay pending, every typed change is given back.
        for (const auto& [number, live] : builder.liveAccesses)
            for (ConfigurableWindowDataAccess* access : live)
                if (!IsNew(access->GetConfigurableWindowData()))
                    RunLoggingFailure("A failed removal's marks could not be given up", [access] { access->DropPending(); });
        for (const Kept& k : kept)
            RunLoggingFailure("A record's changes could not be kept after a failed removal", [&] {
                const std::vector<ConfigurableWindowDataAccess*>* live = builder.LiveAccesses(k.table);
                if (live == nullptr || std::find(live->begin(), live->end(), k.access) == live->end() ||
                    !(k.access->GetConfigurableWindowData() == k.unsaved.record))
                    return;
                k.access->RestoreUnsaved(k.unsaved);
                // A refused removal: back to the state before it.
                if (k.apart && !k.access->TypesApart())
                    k.access->KeepStoredApart(k.state == RecordState::KeptApartAfterFlush
                                                  ? RecordState::KeptApartAfterFlush
                                                  : RecordState::KeptApartAfterSave);
            });
    };
    // A window hearing of its record's removal leaves it only once the removal's transaction
    // is committed (TransactionEnd): a rollback stores it again, and the typing given back
    // needs the window still on it.
    try {
        if (!IsNew(record) && !(record == DbId::INVALID_ID))
            for (const Kept& k : kept)
                if (k.unsaved.record == record && k.access->IsModified())
                    k.access->DiscardChanges();
        removal();
    } catch (...) {
        giveBack();
        throw;
    }
}

namespace {

// A failure that belongs to one record's values, which the other records need not share. A
// record removed elsewhere is not one: given back, it becomes new, which no flush writes.
bool RefusesOneRecord(const DataBase::Failure& failure)
{
    return failure.GetKind() == DataBase::Failure::Kind::Rejected;
}

// Marks a periodic write as running while it lives (nested flushes keep the outer mark).
// Touched on the GUI thread only: another thread's flush holds nothing (HoldsRow).
class PeriodicMark {
public:
    explicit PeriodicMark(bool periodic)
    {
        if (main)
            periodicWriteRunning = was || periodic;
    }
    ~PeriodicMark()
    {
        if (main)
            periodicWriteRunning = was;
    }
    PeriodicMark(const PeriodicMark&) = delete;
    PeriodicMark& operator=(const PeriodicMark&) = delete;

private:
    const bool main = wxThread::IsMain();
    const bool was = main && periodicWriteRunning;
};

}  // namespace

// One flush of WriteInOneTransaction, step by step: the records it keeps, the write in one
// transaction, the retry record by record after a refusal, the reports of refused records.
// GUI thread, or any thread for a flush that keeps no record.
class ConfigurableWindowDataAccess::Flush {
public:
    explicit Flush(const std::function<void()>& write) : write(write) {}

    // Which records a failure gives back: every live stored record whose rows are pending and
    // whose changes are its own (not another access's that keeps it apart). False when none.
    bool KeepPendingRecords();
    // `write` in one transaction with the history kept at its commit; a failure gives every
    // kept record back before it passes on.
    void WriteAll();
    // After a failed write: each kept record is kept apart by the accesses that typed in it.
    void KeepAllApart() noexcept;
    // After a refusal of one record's values: each record in a transaction of its own, then
    // the rest in one with the refused records held. A failure other than a refusal keeps
    // every record apart and passes on; the refused ones are noted for ReportRefusals.
    void WriteRecordByRecord();
    // Every kept record written now ends being kept apart after a failed flush.
    void EndWrittenApart() noexcept;
    // With every transaction over and the periodic mark gone: each refused record's report,
    // then the first refusal raised. Nothing when no record was refused.
    void ReportRefusals();

private:
    struct Refusal {
        ConfigurableWindowDataAccess* access;
        TableId table;
        std::exception_ptr failure;
    };
    // The kept accesses of one record, by their index in `kept`: they share its rows.
    using Record = std::vector<size_t>;
    // Ends the refusal holds of the records it lists (EndRefusalHold), at End or at the latest
    // when the flush ends.
    struct Unhold {
        std::vector<ConfigurableWindowDataAccess*> held;
        void End() noexcept
        {
            for (ConfigurableWindowDataAccess* access : held)
                access->EndRefusalHold();
            held.clear();
        }
        ~Unhold() { End(); }
    };

    // A date entry keeping the focus writes what it shows when its window's check runs.
    static void TakeInTypedEntries(Builder& builder);
    void GiveBack(size_t index) noexcept;
    void GiveAllBack() noexcept;
    std::vector<Record> KeptRecords() const;
    // Writes each record not held in a transaction of its own; the refused ones go to
    // `refused`. Returns the first failure that is not a refusal (then the rest is not tried).
    std::exception_ptr WriteEachRecord(const std::vector<Record>& records,
                                       std::vector<std::pair<size_t, std::exception_ptr>>& refused);
    // A refused record is reported once until written again, by the window that typed in it
    // (else by any that shows it).
    void NoteRefusal(const Record& accesses, const std::exception_ptr& failure);

    const std::function<void()>& write;
    std::vector<std::pair<ConfigurableWindowDataAccess*, Unsaved>> kept;
    std::vector<Refusal> refusals;
    std::exception_ptr firstRefusal;
};

void ConfigurableWindowDataAccess::Flush::TakeInTypedEntries(Builder& builder)
{
    // The row hold runs the save checks of the records the flush writes, and a check lets an
    // entry being typed in that window (a date keeping the focus) write what it shows: run
    // first, so that what is kept, and given back when the flush fails, holds it too.
    if (!wxThread::IsMain())
        return;
    const std::vector<ConfigurableWindowDataAccess*> checked = builder.checked;
    for (ConfigurableWindowDataAccess* access : checked)
        if (access->saveGate && !IsNew(access->GetConfigurableWindowData()) && access->IsModified())
            access->saveGate(true);
}

bool ConfigurableWindowDataAccess::Flush::KeepPendingRecords()
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    TakeInTypedEntries(builder);
    // The accesses left out have no pending row and no refusal reported: nothing to keep or reset.
    for (ConfigurableWindowDataAccess* access : builder.PendingCandidates()) {
        const DbId record = access->GetConfigurableWindowData();
        if (!IsNew(record) && access->IsModified())
            kept.emplace_back(access, access->KeepUnsaved());
        else
            // Written or given up since: a new refusal is news.
            access->TellRefusal(false);
    }
    return !kept.empty();
}

void ConfigurableWindowDataAccess::Flush::GiveBack(size_t index) noexcept
{
    RunLoggingFailure("A record's changes could not be kept after a failed flush",
                      [&] { kept[index].first->RestoreUnsaved(kept[index].second); });
}

void ConfigurableWindowDataAccess::Flush::GiveAllBack() noexcept
{
    for (size_t i = 0; i < kept.size(); ++i)
        GiveBack(i);
}

void ConfigurableWindowDataAccess::Flush::KeepAllApart() noexcept
{
    // What was typed stays in the windows typed in; every other window and list reads what is
    // stored. Nobody asked for this write: a later periodic one may still make it.
    for (const auto& [access, unsaved] : kept)
        access->KeepApartAfterFlush();
}

void ConfigurableWindowDataAccess::Flush::WriteAll()
{
    HistoryRecordingScope history;
    InFacadeTransaction<ConfigurableWindowTableDataAccess>(
        kClassName,
        [&] {
            TransactionEnd::AfterCommit(this, [&] { history.Commit(); });
            write();
        },
        [this] { GiveAllBack(); });
}

std::vector<ConfigurableWindowDataAccess::Flush::Record> ConfigurableWindowDataAccess::Flush::KeptRecords() const
{
    std::vector<Record> records;
    std::map<std::tuple<int32_t, int32_t, uint32_t>, size_t> recordOf;
    for (size_t i = 0; i < kept.size(); ++i) {
        const DbId id = kept[i].first->GetConfigurableWindowData();
        const auto key = std::make_tuple(kept[i].first->mainTableId.Val(), id.GetId(), id.GetUserData());
        const auto [found, added] = recordOf.emplace(key, records.size());
        if (added)
            records.emplace_back();
        records[found->second].push_back(i);
    }
    return records;
}

std::exception_ptr ConfigurableWindowDataAccess::Flush::WriteEachRecord(
    const std::vector<Record>& records, std::vector<std::pair<size_t, std::exception_ptr>>& refused)
{
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& accesses = records[r];
        bool held = false;
        for (size_t i : accesses)
            held = held || kept[i].first->HoldsItsRows();
        if (held)
            continue;
        try {
            HistoryRecordingScope history;
            InFacadeTransaction<ConfigurableWindowTableDataAccess>(
                kClassName,
                [&] {
                    TransactionEnd::AfterCommit(this, [&] { history.Commit(); });
                    kept[accesses.front()].first->WriteBankRows();
                },
                [&] {
                    for (size_t i : accesses)
                        GiveBack(i);
                });
        } catch (const DataBase::Failure& failure) {
            if (!RefusesOneRecord(failure))
                return std::current_exception();
            refused.emplace_back(r, std::current_exception());
        } catch (...) {
            return std::current_exception();
        }
    }
    return nullptr;
}

void ConfigurableWindowDataAccess::Flush::WriteRecordByRecord()
{
    // Record by record: the accesses on one record share its rows and are written once.
    const std::vector<Record> records = KeptRecords();
    std::vector<std::pair<size_t, std::exception_ptr>> refused;
    std::exception_ptr stopped = WriteEachRecord(records, refused);
    // The rest (rows of no live record among them) in one transaction, the refused records
    // held.
    Unhold unhold;
    for (const auto& [r, failure] : refused)
        for (size_t i : records[r]) {
            kept[i].first->HoldAfterRefusal();
            unhold.held.push_back(kept[i].first);
        }
    if (!stopped) {
        try {
            WriteAll();
        } catch (...) {
            stopped = std::current_exception();
        }
    }
    unhold.End();
    if (stopped) {
        KeepAllApart();
        std::rethrow_exception(stopped);
    }
    for (const auto& [r, failure] : refused) {
        for (size_t i : records[r])
            kept[i].first->KeepApartAfterFlush();
        NoteRefusal(records[r], failure);
    }
    if (!refused.empty())
        firstRefusal = refused.front().second;
}

void ConfigurableWindowDataAccess::Flush::NoteRefusal(const Record& accesses, const std::exception_ptr& failure)
{
    ConfigurableWindowDataAccess* reporter = nullptr;
    bool reportedBefore = false;
    for (size_t i : accesses) {
        ConfigurableWindowDataAccess* access = kept[i].first;
        reportedBefore = reportedBefore || access->refusalTold;
        if (access->writeRefusalReport && (reporter == nullptr || (access->ownChanges && !reporter->ownChanges)))
            reporter = access;
        access->TellRefusal(true);
    }
    if (reporter != nullptr && !reportedBefore)
        refusals.push_back(Refusal{reporter, reporter->mainTableId, failure});
}

void ConfigurableWindowDataAccess::Flush::EndWrittenApart() noexcept
{
    // Written now: the readers are notified of the values stored.
    for (const auto& [access, unsaved] : kept)
        if (access->TypesApart() && access->GetRecordState() == RecordState::KeptApartAfterFlush &&
            !access->RowsPending())
            access->EndStoredApart();
}

void ConfigurableWindowDataAccess::Flush::ReportRefusals()
{
    if (!firstRefusal)
        return;
    // A report may show a box, during which the next period's write may run. A report's window
    // may close meanwhile: an access no longer live gets no report.
    for (const Refusal& refusal : refusals) {
        bool live = false;
        {
            Builder& builder = Builder::GetInstance();
            Builder::Lock hold(builder.lock);
            if (const std::vector<ConfigurableWindowDataAccess*>* accesses = builder.LiveAccesses(refusal.table))
                live = std::find(accesses->begin(), accesses->end(), refusal.access) != accesses->end();
        }
        if (!live || !refusal.access->writeRefusalReport)
            continue;
        const WriteRefusalReport_t report = refusal.access->writeRefusalReport;
        try {
            std::rethrow_exception(refusal.failure);
        } catch (const MyException& failure) {
            report(failure);
        }
    }
    std::rethrow_exception(firstRefusal);
}

void ConfigurableWindowDataAccess::WriteInOneTransaction(const std::function<void()>& write, bool periodic)
{
    Flush flush(write);
    {
        const PeriodicMark running(periodic);
        // The caller's transaction decides; with no record to keep no transaction is opened
        // (a search's or an idle flush's reads send nothing more than they did).
        if (ConfigurableWindowTableDataAccess::IsInTransaction() || !flush.KeepPendingRecords()) {
            write();
            return;
        }
        bool refused = false;
        try {
            flush.WriteAll();
        } catch (const DataBase::Failure& failure) {
            refused = periodic && RefusesOneRecord(failure);
            if (!refused) {
                flush.KeepAllApart();
                throw;
            }
        } catch (...) {
            flush.KeepAllApart();
            throw;
        }
        if (refused)
            flush.WriteRecordByRecord();
        flush.EndWrittenApart();
    }
    flush.ReportRefusals();
}

void ConfigurableWindowDataAccess::WriteBankRows()
{
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
            const DbId id = Bank::RowId(*row);
            if (IsNew(id) || id == DbId::INVALID_ID || row->IsUpToDate())
                continue;
            row->Save(true);
        }
    });
}

bool ConfigurableWindowDataAccess::HasBankRow(const char* table, const DbId& row) const
{
    bool found = false;
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        if (found || std::strcmp(Bank::kTable, table) != 0)
            return;
        for (const auto& [subTable, bankRow] : InOrder(Bank::Rows(*this)))
            if (Bank::RowId(*bankRow) == row) {
                found = true;
                return;
            }
    });
    return found;
}

// --- The record's state (RecordState): its questions, then its transitions ---------------

namespace {

bool SameRecord(const DbId& a, const DbId& b)
{
    try {
        return a == b;
    } catch (const DbId::InvalidData&) {
        // No part in common: another record.
        return false;
    }
}

template <class Kept, class Access>
bool TypedIn(const Kept& kept, const Access* access)
{
    return std::find(kept.typing.begin(), kept.typing.end(), access) != kept.typing.end();
}

// The flushes hold a record in these states (a periodic one writes it after a failed flush).
template <class Kept>
bool HeldByFlushes(const Kept& kept)
{
    using State = decltype(kept.state);
    return kept.state == State::HeldAfterRefusal || kept.state == State::KeptApartAfterSave ||
           (kept.state == State::KeptApartAfterFlush && !periodicWriteRunning);
}

// The record leaves its kept state: Clean or Edited as its rows say. Within a periodic write's
// refusal hold only what the others read goes; the hold stays until the write ends.
template <class Kept>
void ForgetKeptState(std::vector<std::unique_ptr<Kept>>& all, Kept* kept)
{
    using State = decltype(kept->state);
    if (kept->state == State::HeldAfterRefusal) {
        kept->stored = {};
        kept->typing.clear();
        kept->before = State::Edited;
        return;
    }
    all.erase(std::find_if(all.begin(), all.end(), [kept](const auto& one) { return one.get() == kept; }));
}

}  // namespace

ConfigurableWindowDataAccess::KeptRecord* ConfigurableWindowDataAccess::NewKeptRecord() const
{
    Builder& builder = Builder::GetInstance();
    builder.keptRecords.push_back(std::make_unique<KeptRecord>());
    KeptRecord* kept = builder.keptRecords.back().get();
    kept->table = mainTableId;
    kept->record = GetConfigurableWindowData();
    return kept;
}

ConfigurableWindowDataAccess::KeptRecord* ConfigurableWindowDataAccess::KeptRecordOf() const
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    for (const auto& kept : builder.keptRecords)
        if (TypedIn(*kept, this))
            return kept.get();
    const DbId record = GetConfigurableWindowData();
    if (IsNew(record) || record == DbId::INVALID_ID)
        return nullptr;
    for (const auto& kept : builder.keptRecords)
        if (kept->table == mainTableId && SameRecord(kept->record, record))
            return kept.get();
    return nullptr;
}

bool ConfigurableWindowDataAccess::TypesApart() const
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    return std::any_of(builder.keptRecords.begin(), builder.keptRecords.end(),
                       [this](const auto& kept) { return TypedIn(*kept, this); });
}

ConfigurableWindowDataAccess::KeptRecord* ConfigurableWindowDataAccess::StoredElsewhere() const
{
    Builder::Lock hold(Builder::GetInstance().lock);
    if (TypesApart())
        return nullptr;
    KeptRecord* kept = KeptRecordOf();
    return kept != nullptr && kept->stored.entries != nullptr && !kept->typing.empty() ? kept : nullptr;
}

ConfigurableWindowDataAccess::RecordState ConfigurableWindowDataAccess::GetRecordState() const
{
    Builder::Lock hold(Builder::GetInstance().lock);
    if (const KeptRecord* kept = KeptRecordOf())
        return kept->state;
    return RowsPending() ? RecordState::Edited : RecordState::Clean;
}

bool ConfigurableWindowDataAccess::HoldsItsRows() const
{
    const KeptRecord* kept = KeptRecordOf();
    return (kept != nullptr && HeldByFlushes(*kept)) || (saveGate && !saveGate(true));
}

void ConfigurableWindowDataAccess::ListStoredRows(std::vector<DataBase::HeldRow_t>& rows) const
{
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        for (const auto& [subTable, bankRow] : InOrder(Bank::Rows(*this))) {
            const DbId row = Bank::RowId(*bankRow);
            if (!IsNew(row) && !(row == DbId::INVALID_ID))
                rows.push_back(DataBase::HeldRow_t{Bank::kTable, row});
        }
    });
}

bool ConfigurableWindowDataAccess::HoldsRow(const char* table, const DbId& row)
{
    // The save checks are the windows' (GUI thread only), and another thread's flush holds a table's
    // lock that the GUI thread may wait for under the registry's: asked on the GUI thread only
    // (another thread's flush asks a list made there, DataBase::HeldRowsSnapshot).
    if (!wxThread::IsMain() || IsNew(row) || row == DbId::INVALID_ID)
        return false;
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    // The records kept apart or held, then the windows' checks: the other live records hold
    // nothing, and are not asked.
    for (const auto& kept : builder.keptRecords) {
        if (!HeldByFlushes(*kept))
            continue;
        if (!kept->typing.empty() ? kept->typing.front()->HasBankRow(table, row)
                                  : std::any_of(kept->heldRows.begin(), kept->heldRows.end(), [&](const auto& held) {
                                        return held.table == table && SameRecord(held.row, row);
                                    }))
            return true;
    }
    const std::vector<ConfigurableWindowDataAccess*> checked = builder.checked;
    for (ConfigurableWindowDataAccess* access : checked)
        if (access->saveGate && access->HasBankRow(table, row) && !access->saveGate(true))
            return true;
    return false;
}

std::vector<DataBase::HeldRow_t> ConfigurableWindowDataAccess::HeldRows()
{
    std::vector<DataBase::HeldRow_t> held;
    if (!wxThread::IsMain())
        return held;
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    for (const auto& kept : builder.keptRecords) {
        if (!HeldByFlushes(*kept))
            continue;
        if (!kept->typing.empty())
            kept->typing.front()->ListStoredRows(held);
        else
            held.insert(held.end(), kept->heldRows.begin(), kept->heldRows.end());
    }
    const std::vector<ConfigurableWindowDataAccess*> checked = builder.checked;
    for (ConfigurableWindowDataAccess* access : checked) {
        const KeptRecord* kept = access->KeptRecordOf();
        if ((kept == nullptr || !HeldByFlushes(*kept)) && access->saveGate && !access->saveGate(true))
            access->ListStoredRows(held);
    }
    return held;
}

void ConfigurableWindowDataAccess::TellRefusal(bool told)
{
    if (refusalTold == told)
        return;
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    std::vector<ConfigurableWindowDataAccess*>& list = builder.refusalsTold;
    if (told)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    refusalTold = told;
}

void ConfigurableWindowDataAccess::SetSaveGate(SaveGate_t gate)
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    saveGate = std::move(gate);
    const auto listed = std::find(builder.checked.begin(), builder.checked.end(), this);
    if (saveGate && listed == builder.checked.end())
        builder.checked.push_back(this);
    else if (!saveGate && listed != builder.checked.end())
        builder.checked.erase(listed);
}

void ConfigurableWindowDataAccess::JoinStoredApart()
{
    Builder::Lock hold(Builder::GetInstance().lock);
    if (KeptRecord* kept = StoredElsewhere())
        kept->typing.push_back(this);
}

void ConfigurableWindowDataAccess::ShowStoredApart()
{
    KeepStoredApart(RecordState::KeptApartAfterSave);
}

void ConfigurableWindowDataAccess::KeepStoredApart(RecordState state)
{
    if (IsNew(GetConfigurableWindowData()) || !IsModified())
        return;
    const Unsaved typed = KeepUnsaved();
    // A row that cannot be read again (the server gone) takes what was last known stored,
    // which the readers are shown instead: every row is asked.
    std::exception_ptr unread;
    const auto discard = [&] {
        Banks::ForEach([&](auto bank) {
            using Bank = decltype(bank);
            for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
                try {
                    row->DiscardChanges();
                } catch (...) {
                    if (!unread)
                        unread = std::current_exception();
                }
            }
        });
    };
    const auto reapply = [&] {
        ReapplyEntries<TextBank>(textTables, typed.entries->text);
        ReapplyEntries<PhoneticTextBank>(phoneticTextTables, typed.entries->phoneticText);
        ReapplyEntries<BufferBank>(bufferTables, typed.entries->buffer);
        ReapplyEntries<TableBank>(tableTables, typed.entries->table);
    };
    try {
        discard();
        // Kept before the typed entries come back: the readers notified of them read these.
        Unsaved stored = KeepUnsaved();
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        KeptRecord* kept = KeptRecordOf();
        if (kept == nullptr)
            kept = NewKeptRecord();
        kept->state = state;
        kept->stored = std::move(stored);
        if (!TypedIn(*kept, this))
            kept->typing.push_back(this);
    } catch (...) {
        LeaveKeptRecord();
        reapply();
        throw;
    }
    reapply();
    if (unread)
        MyException::Log(kClassName, MyException::ERROR,
                         MyString("%s", "The stored values of a record could not be read after a failed save; every "
                                        "other window and list on it shows the values last read or written"));
}

void ConfigurableWindowDataAccess::KeepApartAfterFlush() noexcept
{
    // After the flush's failure: a server it found out of reach is not waited for again.
    const PostgresqlDataBase::AfterReportedLoss reported;
    RunLoggingFailure("The stored values of a record could not be read after a failed flush; every window and list "
                      "on it shows what was typed",
                      [this] {
                          if (!ownChanges || TypesApart() || IsNew(GetConfigurableWindowData()))
                              return;
                          if (StoredElsewhere() != nullptr) {
                              JoinStoredApart();
                              return;
                          }
                          KeepStoredApart(RecordState::KeptApartAfterFlush);
                      });
}

void ConfigurableWindowDataAccess::HoldAfterRefusal()
{
    Builder& builder = Builder::GetInstance();
    Builder::Lock hold(builder.lock);
    KeptRecord* kept = KeptRecordOf();
    if (kept == nullptr) {
        kept = NewKeptRecord();
        kept->before = RecordState::Edited;
    } else if (kept->state == RecordState::HeldAfterRefusal) {
        return;
    } else {
        kept->before = kept->state;
    }
    kept->state = RecordState::HeldAfterRefusal;
    kept->heldRows.clear();
    ListStoredRows(kept->heldRows);
}

void ConfigurableWindowDataAccess::EndRefusalHold() noexcept
{
    try {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        KeptRecord* kept = KeptRecordOf();
        if (kept == nullptr || kept->state != RecordState::HeldAfterRefusal)
            return;
        kept->heldRows.clear();
        if (kept->typing.empty() || kept->before == RecordState::Edited) {
            kept->state = RecordState::Edited;
            ForgetKeptState(builder.keptRecords, kept);
        } else {
            kept->state = kept->before;
        }
    } catch (...) {
        MyException::Log(kClassName, MyException::ERROR, MyString("%s", "A record's refusal hold could not be ended"));
    }
}

void ConfigurableWindowDataAccess::LeaveKeptRecord() noexcept
{
    try {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        for (const auto& kept : builder.keptRecords) {
            if (!TypedIn(*kept, this))
                continue;
            kept->typing.erase(std::find(kept->typing.begin(), kept->typing.end(), this));
            // The last access that typed in it: the others read its rows again.
            if (kept->typing.empty())
                ForgetKeptState(builder.keptRecords, kept.get());
            return;
        }
    } catch (...) {
        // Only the registry's lock can fail here, and then nothing was changed.
    }
}

void ConfigurableWindowDataAccess::EndStoredApart() noexcept
{
    Unsaved shown;
    {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        if (!TypesApart())
            return;
        KeptRecord* kept = KeptRecordOf();
        shown = kept->stored;
        ForgetKeptState(builder.keptRecords, kept);
    }
    RunLoggingFailure("The readers of a record could not all be notified of its stored values",
                      [&] { ReportStoredValues(shown); });
}

void ConfigurableWindowDataAccess::EndKeptApartForDiscard(const Unsaved& shown) noexcept
{
    {
        Builder& builder = Builder::GetInstance();
        Builder::Lock hold(builder.lock);
        if (KeptRecord* kept = KeptRecordOf())
            ForgetKeptState(builder.keptRecords, kept);
    }
    RunLoggingFailure("The readers of a record could not all be notified of its stored values",
                      [&] { ReportStoredValues(shown); });
}

void ConfigurableWindowDataAccess::ReportStoredValues(const Unsaved& shown)
{
    bool reported = false;
    // The rows are shared: what they hold now is what every access on the record shows. Each
    // entry the readers were given apart from that is set to it and back, which reports it as
    // any change does.
    Banks::ForEach([&](auto bank) {
        using Bank = decltype(bank);
        const KeptBank<Bank>* kept = nullptr;
        if constexpr (std::is_same_v<Bank, TextBank>)
            kept = &shown.entries->text;
        else if constexpr (std::is_same_v<Bank, PhoneticTextBank>)
            kept = &shown.entries->phoneticText;
        else if constexpr (std::is_same_v<Bank, BufferBank>)
            kept = &shown.entries->buffer;
        else
            kept = &shown.entries->table;
        for (const auto& [subTable, values] : *kept) {
            if (!Bank::Rows(*this).Exists(subTable))
                continue;
            auto& row = *Bank::Rows(*this).Get(subTable);
            for (uint32_t i = 0; i < Bank::kWidth; ++i) {
                const SubTableIndex index = SubTableIndex::From(i);
                const typename Bank::Value stored = Bank::Get(row, index);
                if (stored == values[i])
                    continue;
                Bank::Set(row, values[i], index);
                Bank::Set(row, stored, index);
                reported = true;
            }
        }
    });
    // A row that cannot be read again drops the report's change all the same, keeping the
    // values just reported (its last known stored): the readers were notified already.
    if (reported)
        Banks::ForEach([&](auto bank) {
            using Bank = decltype(bank);
            for (const auto& [subTable, row] : InOrder(Bank::Rows(*this))) {
                try {
                    row->DiscardChanges();
                } catch (const DataBase::Failure&) {
                }
            }
        });
}

void ConfigurableWindowDataAccess::SendOwn(uint32_t kind, const DbId& id) const
{
    if (silent)
        return;
    CallbackData_t record;
    record.kind = kind;
    record.id = id;
    Builder::GetInstance().Send(mainTableId, record);
}
