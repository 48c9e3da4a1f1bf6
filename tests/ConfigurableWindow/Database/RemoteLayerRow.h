#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteColumns.h"
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

// One class of the whole remote-layer run (RemoteLayerTest.cpp). Each generated pattern source
// registers its class here at start-up, so that every synchronised table joins the run.
struct RemoteLayerCase {
    std::string className;
    std::string tableName;
    void (*run)(AdminConnection& admin);
};

// The registered classes, in no particular order.
std::vector<RemoteLayerCase>& RemoteLayerCases();

// A new row with every column at sample 1 is saved through the default database; it is read
// back through the test's own connection, the static getters, a fresh row object and each own
// query, then removed.
template <class Class>
void RemoteLayerWriteReadRemove(AdminConnection& admin)
{
    using Facts = RemoteClass<Class>;
    const MyString db;
    const auto columns = Facts::Columns();
    DbId id;
    {
        Class row;
        for (const auto& column : columns)
            column.set(row, 1);
        row.Save(true);
        id = Facts::GetId(row);
    }
    ASSERT_GT(id.GetId(), 0);
    const DbId local(id.GetId());
    const std::string where = "\" WHERE entry_id = " + std::to_string(id.GetId());
    for (const auto& column : columns) {
        const auto rows = admin.Rows("SELECT \"" + column.name + "\" FROM \"" + Facts::kTableName + where);
        ASSERT_EQ(rows.size(), 1u) << column.name;
        EXPECT_EQ(column.fromText(FromAdmin(rows[0][0])), column.sample(1)) << column.name;
        EXPECT_EQ(column.staticGet(local, db), column.sample(1)) << column.name;
    }
    {
        Class again(local, db);
        for (const auto& column : columns)
            EXPECT_EQ(column.get(again), column.sample(1)) << column.name;
    }
    for (const auto& query : Facts::Queries(1, id))
        EXPECT_EQ(query.check(), "") << query.name;
    {
        Class row(local, db);
        row.Remove();
    }
    EXPECT_EQ(admin.Value(std::string("SELECT count(*) FROM \"") + Facts::kTableName + "\""), "0");
}

template <class Class>
bool RegisterRemoteLayerCase()
{
    RemoteLayerCases().push_back(
        RemoteLayerCase{RemoteClass<Class>::kClassName, RemoteClass<Class>::kTableName, &RemoteLayerWriteReadRemove<Class>});
    return true;
}
