#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "Utilities/MyMutex.h"
#include "Utilities/MyString.h"

// The change records a bank row class (local `Cache…Access` or remote `Pg…Access`) sends to its
// class-wide registry of one database, captured while this object lives. The row classes'
// setters flag one entry per record and the synchronisation applies a row column by column, so
// a record naming several entries can only be made from a captured one: `SendAgain` hands it
// to the registry's listeners (the facades' relays among them) as the row class does.
template <class Row>
class RowChangeRecords {
public:
    using Record = typename Row::CallbackData_t;

    // `db`: the cache's path, or the remote database's name (empty: the default one).
    explicit RowChangeRecords(const MyString& db) : db(db), number(Row::RegisterClassCallback(&Heard, this, db)) {}
    ~RowChangeRecords() { Row::UnregisterClassCallback(number, db); }
    RowChangeRecords(const RowChangeRecords&) = delete;
    RowChangeRecords& operator=(const RowChangeRecords&) = delete;

    // Sends `record` to the registry's listeners (this object does not record it).
    void SendAgain(Record record)
    {
        sending = true;
        struct Done {
            bool& sending;
            ~Done() { sending = false; }
        } done{sending};
        if constexpr (requires { Row::GetTable(db); }) {
            auto& table = Row::GetTable(db);
            MyMutexAutoLock lock(table.mutex, true);
            table.classCallbacks.TriggerCallbacks(&record, true);
        } else {
            Row::GetBuilder(db).classCallbacks.TriggerCallbacks(&record, true);
        }
    }

    std::vector<Record> records;

private:
    static void Heard(void* data, void* self)
    {
        auto& me = *static_cast<RowChangeRecords*>(self);
        if (!me.sending)
            me.records.push_back(*static_cast<const Record*>(data));
    }

    MyString db;
    uint32_t number;
    bool sending = false;
};

// Sets one entry through `set`, then has its bank row's last change record (a table link
// writes its three columns one by one, relaying the last) sent again with the entries `also`
// flagged as well.
template <class Row, class... Flags>
std::function<void()> Flagging(RowChangeRecords<Row>& rows, std::function<void()> set, Flags... also)
{
    return [&rows, set, also...] {
        rows.records.clear();
        set();
        ASSERT_FALSE(rows.records.empty());
        auto record = rows.records.back();
        ((record.*also = true), ...);
        rows.SendAgain(record);
    };
}

// The fields of a kind 1 record, as stored (the save-history flag is part of the raw type).
inline void ExpectFields(const ConfigurableWindowDataAccess::CallbackData_t& data,
                         const std::vector<ConfigurableWindowDataAccess::ModifiedField_t>& expected, size_t c)
{
    ASSERT_EQ(data.modifiedFields.GetSize(), expected.size()) << c;
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const auto& field = data.modifiedFields.GetElement(i);
        EXPECT_EQ(field.type.RawVal(), expected[i].type.RawVal()) << c << "/" << i;
        EXPECT_EQ(field.subTableId, expected[i].subTableId) << c << "/" << i;
        EXPECT_EQ(field.subTableIndex, expected[i].subTableIndex) << c << "/" << i;
    }
}
