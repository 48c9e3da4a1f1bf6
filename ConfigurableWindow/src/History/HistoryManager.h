#pragma once

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <exception>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyString.h"
#include "Utilities/MyTimestamp.h"

template <class H, class V>
class PendingHistoryRows;

// The history of one entry of a record-field row: `H` is the history class of the entry's
// bank, `V` the type of the entry's value. A manager knows whether the entry's field type keeps
// history and which table and sub-table the row belongs to; its position in the row never
// changes. Unbound (no history, ids 0) until the row binds it.
template <class H, class V>
class HistoryManagerBase {
public:
    using HistoryRecord_t = typename H::GetFieldHistoryResult_t;

    explicit HistoryManagerBase(const ConfigurableWindow::SubTableIndex& subTableIndex)
        : tableId(ConfigurableWindow::TableId::From(0)),
          subTableId(ConfigurableWindow::SubTableId::From(0)),
          subTableIndex(subTableIndex)
    {
    }
    HistoryManagerBase(const HistoryManagerBase&) = default;
    HistoryManagerBase& operator=(const HistoryManagerBase&) = default;
    virtual ~HistoryManagerBase() = default;

    // True when `value` is the value `newest` recorded.
    virtual bool IsSameValue(const HistoryRecord_t& newest, const V& value) const = 0;
    // Puts `value` into the new history row.
    virtual void FillNewValue(H& row, const V& value) const = 0;

    // The entry's flag and its row's table and sub-table, set together.
    void Bind(bool keepsHistory, const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable)
    {
        saveHistory = keepsHistory;
        tableId = table;
        subTableId = subTable;
    }
    bool KeepsHistory() const { return saveHistory; }
    const ConfigurableWindow::TableId& GetTableId() const { return tableId; }
    const ConfigurableWindow::SubTableId& GetSubTableId() const { return subTableId; }
    const ConfigurableWindow::SubTableIndex& GetSubTableIndex() const { return subTableIndex; }

protected:
    bool saveHistory = false;
    ConfigurableWindow::TableId tableId;
    ConfigurableWindow::SubTableId subTableId;
    ConfigurableWindow::SubTableIndex subTableIndex;
};

// The manager of the four banks: text and phonetic text (MyString), table link (DbId, the
// linked record's synchronised identity) and buffer (Buffer).
template <class H, class V>
class HistoryManager final : public HistoryManagerBase<H, V> {
public:
    using typename HistoryManagerBase<H, V>::HistoryRecord_t;
    using HistoryManagerBase<H, V>::HistoryManagerBase;

    // A link is unchanged only when all three parts of its synchronised identity are.
    bool IsSameValue(const HistoryRecord_t& newest, const V& value) const override
    {
        if constexpr (std::is_same_v<V, DbId>) {
            return value.GetBackupVersion() == newest.NewValue_BV.GetValue() &&
                   value.GetClientID() == newest.NewValue_CID.GetValue() &&
                   value.GetLocalId() == newest.NewValue_CEID.GetValue();
        } else {
            return newest.NewValue == value;
        }
    }
    void FillNewValue(H& row, const V& value) const override
    {
        if constexpr (std::is_same_v<V, DbId>) {
            row.SetNewValue_BV(Int64(value.GetBackupVersion()));
            row.SetNewValue_CID(Int64(value.GetClientID()));
            row.SetNewValue_CEID(Int32(value.GetLocalId()));
        } else {
            row.SetNewValue(value);
        }
    }

    // One recorded change of a field, as it is queued and then stored.
    struct Row_t {
        int64_t recordBackupVersion;
        int64_t recordClientId;
        int32_t recordEntryId;
        ConfigurableWindow::TableId tableId;
        ConfigurableWindow::SubTableId subTableId;
        ConfigurableWindow::SubTableIndex subTableIndex;
        MyTimestamp changeTimestamp;
        DbId changeUser;
        V value;
        // Compared with the field's newest value when queued; otherwise the stored newest is
        // compared when it is stored.
        bool compared;
    };

    // Records `value` as the entry's value in record `recordId` (a synchronised identity):
    // nothing at all when the entry keeps no history; otherwise, when the field's newest
    // value (queued, else stored, asked with one query of the entry's history) is another or
    // there is none, a row stamped with the cache's change time and user is queued in the
    // enclosing HistoryRecordingScope, which must be open then, and stored at its Commit. A
    // stored row whose time stamp cannot be read counts as the field's oldest. When the history
    // file cannot be read the row is queued all the same (see HistoryRecordingScope). Raises
    // DbId::InvalidData for an identity without a synchronised part, and BeforeWrite's error.
    void SaveValue(const DbId& recordId, const V& value) const
    {
        if (!this->saveHistory)
            return;
        Row_t row{recordId.GetBackupVersion(), recordId.GetClientID(), recordId.GetLocalId(), this->tableId,
                  this->subTableId, this->subTableIndex, MyTimestamp(), DbId(), value, false};
        auto& pending = HistoryRecordingScope::Pending<PendingHistoryRows<H, V>>();
        if (const V* newest = pending.Newest(row)) {
            if (SameValue(*newest, value))
                return;
            row.compared = true;
        } else if (HistoryRecordingScope::FileUsable()) {
            try {
                if (NewestStoredIs(row, value))
                    return;
                row.compared = true;
            } catch (const MyException& error) {
                HistoryRecordingScope::FileFailed(error.GetDescription());
            } catch (const std::exception& error) {
                HistoryRecordingScope::FileFailed(MyString("%s", error.what()));
            }
        }
        HistoryRecordingScope::BeforeWrite();
        row.changeTimestamp = HistoryManagerCache::GetChangeTimestamp();
        row.changeUser = HistoryManagerCache::GetChangeUser();
        pending.Add(std::move(row));
    }

    // Stores `row` in the history database, unless it was queued without comparison and the
    // field's newest stored value equals it. Raises the history database's errors.
    void StoreRow(const Row_t& row) const
    {
        if (!row.compared && NewestStoredIs(row, row.value))
            return;
        const MyString& database = H::GetDefaultDbPath();
        H stored(DbId(DbId::NEW_ID), database, false);
        stored.SetTableDataID_BV(Int64(row.recordBackupVersion));
        stored.SetTableDataID_CID(Int64(row.recordClientId));
        stored.SetTableDataID_CEID(Int32(row.recordEntryId));
        stored.SetTableId(row.tableId);
        stored.SetSubTableId(row.subTableId);
        stored.SetSubTableIndex(row.subTableIndex);
        stored.SetChangeTimestamp(row.changeTimestamp);
        stored.SetChangeUser_BV(Int64(row.changeUser.GetBackupVersion()));
        stored.SetChangeUser_CID(Int64(row.changeUser.GetClientID()));
        stored.SetChangeUser_CEID(Int32(row.changeUser.GetLocalId()));
        FillNewValue(stored, row.value);
        stored.Save(true);
    }

    static bool SameValue(const V& a, const V& b)
    {
        if constexpr (std::is_same_v<V, DbId>) {
            return a.GetBackupVersion() == b.GetBackupVersion() && a.GetClientID() == b.GetClientID() &&
                   a.GetLocalId() == b.GetLocalId();
        } else {
            return a == b;
        }
    }

private:
    // Whether the newest stored row of the row's field holds `value` (false without one).
    bool NewestStoredIs(const Row_t& row, const V& value) const
    {
        try {
            const MyArray<HistoryRecord_t> history =
                H::GetFieldHistory(Int64(row.recordBackupVersion), Int64(row.recordClientId), Int32(row.recordEntryId),
                                   row.tableId, row.subTableId, row.subTableIndex, H::GetDefaultDbPath());
            return history.GetSize() != 0 && IsSameValue(history.GetLast(), value);
        } catch (const MyDate::InvalidFormat&) {
        } catch (const MyHour::InvalidFormat&) {
        }
        return NewestReadableIs(row, value);
    }

    // NewestStoredIs for a field with a row whose time stamp cannot be read: the newest of the
    // rows with a readable one (by time stamp, then entry_id) decides; false when none has.
    bool NewestReadableIs(const Row_t& row, const V& value) const
    {
        const MyString& database = H::GetDefaultDbPath();
        const MyArray<MyArray<DataBase::result_t>> rows = H::GetTable(database).database->Execute(MyString(
            "SELECT entry_id, ChangeTimestamp FROM %s WHERE TableDataID_BV = %" PRId64 " AND TableDataID_CID = %" PRId64
            " AND TableDataID_CEID = %" PRId32 " AND TableId = %" PRId32 " AND SubTableId = %" PRId32
            " AND SubTableIndex = %" PRId32 " ORDER BY entry_id",
            H::GetTableDescription(database).tableName.GetCString(), row.recordBackupVersion, row.recordClientId,
            row.recordEntryId, row.tableId.Val(), row.subTableId.Val(), static_cast<int32_t>(row.subTableIndex.Val())));
        bool found = false;
        MyTimestamp newest;
        int32_t newestId = 0;
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            MyTimestamp stamp;
            try {
                stamp.FromDbString(rows.GetElement(i).GetElement(1).value, UNQUOTED_VALUE);
            } catch (const MyDate::InvalidFormat&) {
                continue;
            } catch (const MyHour::InvalidFormat&) {
                continue;
            }
            if (!found || stamp.Compare(newest) != MyTimestamp::LESS) {
                found = true;
                newest = stamp;
                newestId = rows.GetElement(i).GetElement(0).value.GetLong();
            }
        }
        if (!found)
            return false;
        const H stored(DbId(newestId), database, false);
        HistoryRecord_t record;
        if constexpr (std::is_same_v<V, DbId>) {
            record.NewValue_BV = stored.GetNewValue_BV();
            record.NewValue_CID = stored.GetNewValue_CID();
            record.NewValue_CEID = stored.GetNewValue_CEID();
        } else {
            record.NewValue = stored.GetNewValue();
        }
        return IsSameValue(record, value);
    }
};

// The rows of bank H queued for the history file, in order (HistoryRecordingScope).
template <class H, class V>
class PendingHistoryRows final : public HistoryRecordingScope::PendingRows {
public:
    using Manager = HistoryManager<H, V>;
    using Row_t = typename Manager::Row_t;

    // The newest queued value of `row`'s field; null when none is queued.
    const V* Newest(const Row_t& row) const
    {
        const auto found = newest.find(KeyOf(row));
        return found == newest.end() ? nullptr : &rows[found->second].value;
    }
    void Add(Row_t row)
    {
        newest[KeyOf(row)] = rows.size();
        rows.push_back(std::move(row));
    }

    void StoreAll() override
    {
        for (const Row_t& row : rows) {
            Manager manager(row.subTableIndex);
            manager.Bind(true, row.tableId, row.subTableId);
            manager.StoreRow(row);
        }
    }
    bool IsEmpty() const override { return rows.empty(); }
    void Clear() override
    {
        rows.clear();
        newest.clear();
        mark = 0;
        transactionMark = 0;
    }
    void Mark() override { mark = rows.size(); }
    bool DropSinceMark() override { return DropFrom(mark); }
    void MarkTransaction() override { transactionMark = mark; }
    bool DropSinceTransactionMark() override
    {
        const bool dropped = DropFrom(transactionMark);
        mark = std::min(mark, rows.size());
        return dropped;
    }

private:
    using Key_t = std::tuple<int64_t, int64_t, int32_t, int32_t, int32_t, int32_t>;
    static Key_t KeyOf(const Row_t& row)
    {
        return Key_t(row.recordBackupVersion, row.recordClientId, row.recordEntryId, row.tableId.Val(), row.subTableId.Val(),
                     static_cast<int32_t>(row.subTableIndex.Val()));
    }

    bool DropFrom(size_t first)
    {
        if (first >= rows.size())
            return false;
        rows.resize(first);
        newest.clear();
        for (size_t i = 0; i < rows.size(); ++i)
            newest[KeyOf(rows[i])] = i;
        return true;
    }

    std::vector<Row_t> rows;
    // Per field, the index of its newest queued row.
    std::map<Key_t, size_t> newest;
    size_t mark = 0;
    size_t transactionMark = 0;
};
