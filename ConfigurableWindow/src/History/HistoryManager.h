#pragma once

#include <type_traits>

#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyString.h"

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

    // Records `value` as the entry's value in record `recordId` (a synchronised identity):
    // nothing at all when the entry keeps no history; otherwise one query of the entry's
    // history and, when it has no row yet or its newest row holds another value, a new row
    // stamped with the cache's change time and user. The row is written inside the enclosing
    // HistoryRecordingScope, which must be open when the entry keeps history. Raises the
    // history database's errors and DbId::InvalidData for an identity without a synchronised
    // part.
    void SaveValue(const DbId& recordId, const V& value) const
    {
        if (!this->saveHistory)
            return;
        const MyString& database = H::GetDefaultDbPath();
        const MyArray<HistoryRecord_t> history =
            H::GetFieldHistory(Int64(recordId.GetBackupVersion()), Int64(recordId.GetClientID()),
                               Int32(recordId.GetLocalId()), this->tableId, this->subTableId, this->subTableIndex, database);
        if (history.GetSize() != 0 && IsSameValue(history.GetLast(), value))
            return;
        HistoryRecordingScope::BeforeWrite();
        H row(DbId(DbId::NEW_ID), database, false);
        row.SetTableDataID_BV(Int64(recordId.GetBackupVersion()));
        row.SetTableDataID_CID(Int64(recordId.GetClientID()));
        row.SetTableDataID_CEID(Int32(recordId.GetLocalId()));
        row.SetTableId(this->tableId);
        row.SetSubTableId(this->subTableId);
        row.SetSubTableIndex(this->subTableIndex);
        row.SetChangeTimestamp(HistoryManagerCache::GetChangeTimestamp());
        const DbId& user = HistoryManagerCache::GetChangeUser();
        row.SetChangeUser_BV(Int64(user.GetBackupVersion()));
        row.SetChangeUser_CID(Int64(user.GetClientID()));
        row.SetChangeUser_CEID(Int32(user.GetLocalId()));
        FillNewValue(row, value);
        row.Save(true);
    }
};
