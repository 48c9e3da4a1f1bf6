#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <optional>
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
//
// FlushAll's recording visits the rows that may have something to record: a row's pass records
// nothing while its values are the newest recorded for each entry under the object's binding.
// After a flush's pass that is so until the row changes (the bank's table lists the rows whose
// values changed, that were inserted, or that a row object joined or left), the object is bound
// again, or recorded rows are dropped (HistoryRecordingScope::DropCount); a held row stays to be
// visited. Every object is visited when that cannot be known: the first flush, remote mode
// (remote row objects keep their changes to themselves), objects made in remote mode.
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
            // Its place in `objects`.
            uint64_t order;
            // Its local row object's number; none for an object made in remote mode.
            std::optional<uint32_t> rowObject;
        };
        using Position = typename std::list<Entry_t>::iterator;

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
        std::unordered_map<const HistoryKeepingFields*, Position> indexes;
        uint64_t nextOrder = 0;
        // The objects by their local row object's number, and how many have none.
        std::unordered_map<uint32_t, Position> owners;
        uint32_t remoteObjects = 0;
        // The objects whose rows the next flush visits, by order: bound since the last flush, or
        // held at it, besides those on the rows of the table's list of changed rows. Every object
        // is visited while `exact` is false.
        std::map<uint64_t, Position> toVisit;
        bool exact = false;
        // HistoryRecordingScope::DropCount when toVisit was last made exact.
        uint64_t drops = 0;

        // `position`'s rows visited at the next flush; never raises (every row is, when it
        // cannot be listed).
        void Visit(const Position& position) noexcept
        {
            try {
                toVisit.emplace(position->order, position);
            } catch (...) {
                exact = false;
            }
        }
        // The object owning local row object `number`, if any, visited at the next flush.
        void VisitOwner(uint32_t number) noexcept
        {
            if (const auto owner = owners.find(number); owner != owners.end())
                Visit(owner->second);
        }
    };

    // Records the history of every live object's row (a row held by several objects once, by
    // the one registered first; none for a row the row hold keeps, which the flush leaves
    // pending), then flushes the facade's pending rows, all under the Builder's semaphore. Only
    // the rows that may record something are visited (see the class comment), in the order of
    // their objects. A recording that raises (an identity without its synchronised part)
    // leaves before the flush.
    static void FlushAll()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        HistoryRecordingScope scope;
        const uint64_t drops = HistoryRecordingScope::DropCount();
        const std::vector<typename Builder::Position> visited = RowsToVisit(builder, drops);
        // The held rows are listed once for the whole flush, the facade's included.
        DataBase::HeldRowsPass pass;
        std::unordered_set<uint64_t> seen;
        std::vector<DbId> seenOthers;
        std::vector<typename Builder::Position> waiting;
        for (const typename Builder::Position& position : visited) {
            typename Builder::Entry_t& entry = *position;
            const DbId row = Bank::RowId(*entry.object);
            if (!IsStoredRow(row))
                continue;
            // A row the facade's flush holds is not written: its history waits with it. Only
            // a row with changes can be held; one without records what is stored.
            if (!entry.object->Facade::IsUpToDate() && DataBase::HoldsRow(Bank::kTable, row)) {
                waiting.push_back(position);
                continue;
            }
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
        // Rows recorded here and dropped since (a doomed scope around this one) record again.
        if (HistoryRecordingScope::DropCount() != drops) {
            builder.exact = false;
            return;
        }
        builder.toVisit.clear();
        builder.exact = true;
        for (const typename Builder::Position& position : waiting)
            builder.Visit(position);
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
        const std::optional<uint32_t> rowObject = Facade::LocalRowObject();
        SemaphoreHold hold(builder.semaphore);
        builder.objects.push_back({this, std::move(managers), builder.nextOrder, rowObject});
        const typename Builder::Position position = std::prev(builder.objects.end());
        try {
            builder.indexes.emplace(this, position);
            try {
                if (rowObject)
                    builder.owners.emplace(*rowObject, position);
            } catch (...) {
                builder.indexes.erase(this);
                throw;
            }
        } catch (...) {
            builder.objects.pop_back();
            throw;
        }
        ++builder.nextOrder;
        if (!rowObject)
            ++builder.remoteObjects;
    }
    void UnregisterInstance()
    {
        Builder& builder = GetBuilder();
        SemaphoreHold hold(builder.semaphore);
        const auto found = builder.indexes.find(this);
        if (found == builder.indexes.end())
            throw typename MyArray<HistoryKeepingFields*>::InvalidParameter("Find", "Element not found");
        const typename Builder::Entry_t& entry = *found->second;
        builder.toVisit.erase(entry.order);
        if (entry.rowObject)
            builder.owners.erase(*entry.rowObject);
        else
            --builder.remoteObjects;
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
        builder.Visit(builder.indexes.at(this));
    }

    // The objects whose rows the flush visits, in order: every object, or those of toVisit and
    // of the table's changed rows, with every other object on the row of one bound or held (so
    // that a row is recorded by its first object, as a walk of every object would). The caller
    // holds the semaphore.
    static std::vector<typename Builder::Position> RowsToVisit(Builder& builder, uint64_t drops)
    {
        std::vector<typename Builder::Position> visited;
        const auto every = [&] {
            visited.clear();
            for (auto position = builder.objects.begin(); position != builder.objects.end(); ++position)
                visited.push_back(position);
            return visited;
        };
        try {
            std::vector<uint32_t> numbers;
            // Asked at every flush, so that the table's list starts afresh.
            const bool listed = Facade::ChangedLocalRowObjects(numbers);
            if (!listed || builder.remoteObjects != 0 || drops != builder.drops)
                builder.exact = false;
            builder.drops = drops;
            if (!builder.exact)
                return every();
            std::vector<typename Builder::Position> alone;
            for (const auto& [order, position] : builder.toVisit)
                alone.push_back(position);
            for (const uint32_t number : numbers)
                builder.VisitOwner(number);
            for (const typename Builder::Position& position : alone) {
                const DbId row = Bank::RowId(*position->object);
                if (!IsStoredRow(row))
                    continue;
                numbers.clear();
                Facade::LocalRowObjectsOn(row, numbers);
                for (const uint32_t number : numbers)
                    builder.VisitOwner(number);
            }
            if (!builder.exact)
                return every();
            for (const auto& [order, position] : builder.toVisit)
                visited.push_back(position);
        } catch (...) {
            // The table's list is taken: its rows are visited by the next flush at the latest.
            builder.exact = false;
            throw;
        }
        return visited;
    }

    static void LogFailure(const MyString& what)
    {
        MyException::Log(Bank::kClassName, MyException::ERROR,
                         MyString("The history of a row could not be recorded at its destruction: %s", what.GetCString()));
    }
};
