#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/SemaphoreHold.h"
#include "ConfigurableWindow/src/History/HistoryManager.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MySemaphore.h"
#include "Utilities/MyStaticInitialisator.h"

// The one design of the four history-keeping record-field classes: the bank's facade
// (Bank::Facade, derived from publicly) plus a history manager per entry. Bank is the bank's
// FieldBanks facts (Facade, Value, kWidth, RowId, Get) plus History (its history class),
// kClassName, kBuilderName, BuilderId() (its singleton slot) and Flags(table, sub).
//
// History is recorded at four moments: Save, ChangeEntry (for the row left), the static
// FlushAll and destruction; each records, for every entry whose field type keeps history,
// the entry's value when it differs from the newest value recorded (or none is). Rows not
// stored yet (DbId::NEW_ID) and removed rows (DbId::INVALID_ID) record nothing, except that a
// new row saved with true records before it is written. The history rows of a write are
// kept only once the write succeeded (HistoryRecordingScope): a failed save, change of row or
// flush leaves none. The history file's state never stops the write: rows it does not take
// wait in memory for a later flush.
//
// The managers live in the class's Builder beside the live objects, in registration order.
// The Builder's semaphore (count 1, not re-entrant) guards registration, binding, the lookup
// of an object's managers and the whole of FlushAll. GUI thread only.
template <class Bank>
class HistoryKeepingFields : public Bank::Facade {
public:
    using Facade = typename Bank::Facade;
    using Manager = HistoryManager<typename Bank::History, typename Bank::Value>;
    using Managers = MyArray<Manager>;

    // The registry of the class's live objects and their managers; one per class for the life
    // of the process, in the singleton registry under Bank::kBuilderName.
    class Builder {
    public:
        Builder() = default;
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

    private:
        friend class HistoryKeepingFields;
        struct Entry_t {
            HistoryKeepingFields* object;
            std::unique_ptr<Managers> managers;
        };

        // Raises MyArray's InvalidParameter ("Find", "Element not found") for an object that
        // is not registered. The caller holds the semaphore.
        Managers& Find(const HistoryKeepingFields* object)
        {
            const auto found = indexes.find(object);
            if (found == indexes.end())
                throw typename MyArray<HistoryKeepingFields*>::InvalidParameter("Find", "Element not found");
            return *found->second->managers;
        }

        MySemaphore semaphore{1};
        // In order of construction.
        std::list<Entry_t> objects;
        std::unordered_map<const HistoryKeepingFields*, typename std::list<Entry_t>::iterator> indexes;
    };

    // Records the history of every live object's row (a row held by several objects once, by
    // the one registered first; none for a row the row hold keeps, which the flush leaves
    // pending), then flushes the facade's pending rows, all under the
    // Builder's semaphore. A recording that raises (an identity without its synchronised
    // part) leaves before the flush.
    static void FlushAll()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        HistoryRecordingScope scope;
        // The held rows are listed once for the whole flush, the facade's included.
        DataBase::HeldRowsPass pass;
        std::unordered_set<uint64_t> seen;
        std::vector<DbId> seenOthers;
        for (typename Builder::Entry_t& entry : builder.objects) {
            const DbId row = Bank::RowId(*entry.object);
            if (!IsStoredRow(row))
                continue;
            // A row the facade's flush holds is not written: its history waits with it. Only
            // a row with changes can be held; one without records what is stored.
            if (!entry.object->Facade::IsUpToDate() && DataBase::HoldsRow(Bank::kTable, row))
                continue;
            if (row.HasNormal()) {
                const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(row.GetId())) << 32) | row.GetUserData();
                if (!seen.insert(key).second)
                    continue;
            } else {
                bool held = false;
                for (const DbId& other : seenOthers)
                    held = held || other == row;
                if (held)
                    continue;
                seenOthers.push_back(row);
            }
            entry.object->RecordingPass(*entry.managers);
        }
        Facade::FlushAll();
        scope.Commit();
    }

    // Records the history of the row (a new row's only when `insertNew`: it is written now),
    // then saves it through the facade; the history rows are kept once the save succeeded.
    void Save(bool insertNew)
    {
        const DbId row = Bank::RowId(*this);
        if (row == DbId::NEW_ID && !insertNew) {
            Facade::Save(insertNew);
            return;
        }
        if (row == DbId::INVALID_ID) {
            Facade::Save(insertNew);
            return;
        }
        HistoryRecordingScope scope;
        RecordingPass(GetHistoryManagers());
        Facade::Save(insertNew);
        scope.Commit();
    }

    // Records the history of the row left (a stored one), moves to row `id` and binds the
    // managers to it. The row left is written by the move when this object was its last; its
    // history rows are kept once it is left. A failed move raises the facade's error.
    void ChangeEntry(const DbId& id)
    {
        HistoryRecordingScope scope;
        if (IsStoredRow(Bank::RowId(*this)))
            RecordingPass(GetHistoryManagers());
        try {
            Facade::ChangeEntry(id);
        } catch (...) {
            // The facade refuses a locally deleted row after moving onto it: the row left is
            // left all the same, so its history stands and the managers follow the move.
            const DbId now = Bank::RowId(*this);
            if (now.HasNormal() && id.HasNormal() && now.GetId() >= 0 && now.GetId() == id.GetId()) {
                scope.Commit();
                BindHistoryManagers();
            }
            throw;
        }
        scope.Commit();
        BindHistoryManagers();
    }

    // The columns through the facade, then the managers bound to the row's new table or
    // sub-table.
    void SetTableId(const ConfigurableWindow::TableId& value)
    {
        Facade::SetTableId(value);
        BindHistoryManagers();
    }
    void SetSubTableId(const ConfigurableWindow::SubTableId& value)
    {
        Facade::SetSubTableId(value);
        BindHistoryManagers();
    }

protected:
    // The facade on `row` (unchanged arguments), registered and bound. Raises the facade's
    // errors and those of the field definitions the flags are read from (the history file is
    // not touched); a failed construction leaves nothing registered.
    HistoryKeepingFields(const DbId& row, bool quiet) : Facade(row, quiet)
    {
        RegisterInstance();
        try {
            BindHistoryManagers();
        } catch (...) {
            UnregisterInstance();
            throw;
        }
    }

    // Records the history of a stored row and writes the row's pending changes, so that the
    // history follows the write; a failure is logged (the row's changes stay pending for the
    // next flush) and never leaves the destructor.
    ~HistoryKeepingFields()
    {
        try {
            const DbId row = Bank::RowId(*this);
            if (IsStoredRow(row)) {
                HistoryRecordingScope scope;
                Managers& managers = GetHistoryManagers();
                if (HasHistory(managers)) {
                    RecordingPass(managers);
                    if (!Facade::IsUpToDate())
                        Facade::Save(true);
                }
                scope.Commit();
            }
        } catch (const MyException& error) {
            LogFailure(error.GetDescription());
        } catch (const std::exception& error) {
            LogFailure(MyString("%s", error.what()));
        } catch (...) {
            LogFailure(MyString("unknown error"));
        }
        try {
            UnregisterInstance();
        } catch (...) {
            LogFailure(MyString("the object could not leave the registry"));
        }
    }

private:
    static Builder& GetBuilder() { return MyStaticInitialisator::GetContainer<Builder>(Bank::BuilderId(), Bank::kBuilderName); }

    // Neither new nor removed. Raises DbId::InvalidData for an id with no identity at all.
    static bool IsStoredRow(const DbId& row) { return !(row == DbId::NEW_ID) && !(row == DbId::INVALID_ID); }

    static bool HasHistory(const Managers& managers)
    {
        for (uint32_t i = 0; i < managers.GetSize(); ++i)
            if (managers.GetElement(i).KeepsHistory())
                return true;
        return false;
    }

    // Each entry's value handed to its manager, read as it is recorded; nothing is read for a
    // row none of whose entries keeps history.
    void RecordingPass(const Managers& managers) const
    {
        if (!HasHistory(managers))
            return;
        const DbId record = Facade::GetTableDataID();
        for (uint32_t i = 0; i < managers.GetSize(); ++i) {
            const Manager& manager = managers.GetElement(i);
            if (manager.KeepsHistory())
                manager.SaveValue(record, Bank::Get(*this, ConfigurableWindow::SubTableIndex::From(i)));
        }
    }

    void RegisterInstance()
    {
        Builder& builder = GetBuilder();
        auto managers = std::make_unique<Managers>(50);
        for (uint32_t i = 0; i < Bank::kWidth; ++i)
            managers->AddElement(Manager(ConfigurableWindow::SubTableIndex::From(i)));
        SemaphoreHold hold(builder.semaphore);
        builder.objects.push_back({this, std::move(managers)});
        try {
            builder.indexes.emplace(this, std::prev(builder.objects.end()));
        } catch (...) {
            builder.objects.pop_back();
            throw;
        }
    }
    void UnregisterInstance()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        const auto found = builder.indexes.find(this);
        if (found == builder.indexes.end())
            throw typename MyArray<HistoryKeepingFields*>::InvalidParameter("Find", "Element not found");
        builder.objects.erase(found->second);
        builder.indexes.erase(found);
    }
    // The object's managers; they stay where they are while the object lives.
    Managers& GetHistoryManagers()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        return builder.Find(this);
    }
    // Every manager takes its entry's flag from the history manager cache and the row's table
    // and sub-table; a flags array of another length than the bank's keeps no history for the
    // row.
    void BindHistoryManagers()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        Managers& managers = builder.Find(this);
        const ConfigurableWindow::TableId table = Facade::GetTableId();
        const ConfigurableWindow::SubTableId subTable = Facade::GetSubTableId();
        const MyArray<bool>& flags = Bank::Flags(table, subTable);
        const bool fits = flags.GetSize() == Bank::kWidth;
        for (uint32_t i = 0; i < managers.GetSize(); ++i)
            managers.GetElement(i).Bind(fits && flags.GetElement(i), table, subTable);
    }

    static void LogFailure(const MyString& what)
    {
        MyException::Log(Bank::kClassName, MyException::ERROR,
                         MyString("The history of a row could not be recorded at its destruction: %s", what.GetCString()));
    }
};
