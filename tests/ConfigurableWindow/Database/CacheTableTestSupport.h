#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyArray.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

// A fresh data directory per test (SQLiteTest) and a database key of its own, so that the
// Tables that earlier tests left in the class registries are never met again.
class CacheTableTest : public SQLiteTest {
protected:
    void SetUp() override;

    const MyString& Key() const { return m_key; }
    // The engine object of this test's database (the one the table classes use).
    SQLiteDataBase& Db();
    // Runs `sql` on this test's database.
    void Run(const std::string& sql);
    // The single value of `sql` on this test's database.
    std::string Value(const std::string& sql);

private:
    MyString m_key;
};

// Saves `row`, a new row of a record-field bank, as a row of record (bv, cid, ceid) and
// sub-table `subTable`, locally deleted or not.
template <class Bank>
void SaveBankRow(Bank& row, int64_t bv, int64_t cid, int32_t ceid, int32_t subTable, bool locallyDeleted)
{
    row.SetTableDataID_BV(Int64(bv));
    row.SetTableDataID_CID(Int64(cid));
    row.SetTableDataID_CEID(Int32(ceid));
    row.SetSubTableId(ConfigurableWindow::SubTableId::From(subTable));
    row.SetDbSyncLocallyDeleted(Bool(locallyDeleted));
    row.Save(true);
}

// A column as the table definitions give it: name, value-type code, default text, BLOB flag.
struct ColumnFact {
    std::string name;
    uint32_t code;
    std::string defaultText;
    bool blob = false;
};

// The fourteen bookkeeping columns that close every synchronised cache table, in order.
const std::vector<ColumnFact>& SyncColumns();

// Expects the description of `Class` to hold exactly `expected`, in order: each column's name,
// value-type code, default text and BLOB flag. Fatal when the column count differs.
template <class Class>
void ExpectColumns(const MyString& key, const std::vector<ColumnFact>& expected)
{
    const auto& description = Class::GetTableDescription(key);
    ASSERT_EQ(description.GetColumnCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        const auto& column = description.columns.GetElement(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(column.name.GetCString(), column.name.Size()), expected[i].name) << "column " << i;
        EXPECT_EQ(column.valueType, expected[i].code);
        EXPECT_EQ(std::string(column.defaultText.GetCString(), column.defaultText.Size()), expected[i].defaultText);
        EXPECT_EQ(column.isBlob, expected[i].blob);
    }
}

// Collects the change records a table class hands to its callback; `user` is the Recorder.
template <class Record>
struct Recorder {
    std::vector<Record> records;

    static void Receive(void* data, void* user)
    {
        static_cast<Recorder*>(user)->records.push_back(*static_cast<Record*>(data));
    }
    std::vector<uint32_t> Kinds() const
    {
        std::vector<uint32_t> kinds;
        for (const Record& record : records) {
            kinds.push_back(record.Kind);
        }
        return kinds;
    }
};

// A callback that refuses every removal (records of kind 2).
template <class Record>
void VetoRemoval(void* data, void*)
{
    Record* record = static_cast<Record*>(data);
    if (record->Kind == 2) {
        record->AbortRemoval = true;
    }
}

// The bytes of `text`, as a std::string.
std::string Str(const MyString& text);

// A buffer holding exactly `bytes`.
Buffer Bytes(std::initializer_list<uint8_t> bytes);

// The entry ids of a query's results, in result order.
template <class Result>
std::vector<int32_t> Ids(const MyArray<Result>& results)
{
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < results.GetSize(); ++i) {
        ids.push_back(results.GetElement(i).Id.GetId());
    }
    return ids;
}
