#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/GeneratedColumns.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

// One class of the whole-layer run (CacheLayerTest.cpp). The build writes one small source
// per table description that registers its class here at start-up, so that every table added
// joins the run and no source has to hold every class at once.
struct CacheLayerCase {
    std::string className;
    void (*run)(SQLiteDataBase& database);
};

// The registered classes, in no particular order.
std::vector<CacheLayerCase>& CacheLayerCases();

// A new row with every column at sample 1 is saved through the class's default key; then it is
// read back through the table, the static getters and a fresh row object.
template <class Class>
void CacheLayerWriteAndReadBack(SQLiteDataBase& database)
{
    using G = GeneratedClass<Class>;
    const MyString& key = Class::GetDefaultDbPath();
    EXPECT_STREQ(key.GetCString(), "Tulvo");
    const auto columns = G::Columns();
    DbId id;
    {
        Class row;
        for (const auto& column : columns) {
            column.set(row, 1);
        }
        row.Save(true);
        id = G::GetId(row);
    }
    ASSERT_GT(id.GetId(), 0);
    EXPECT_TRUE(Class::ReferencesAreClean(key)) << "the last row object wrote and released the row";
    const std::string count =
        "SELECT COUNT(*) FROM " + std::string(G::kTableName) + " WHERE entry_id = " + std::to_string(id.GetId());
    EXPECT_EQ(SQLiteTest::Value(database, count.c_str()), "1");
    for (const auto& column : columns) {
        EXPECT_EQ(column.staticGet(id, key), column.sample(1)) << column.name;
    }
    Class again(id);
    for (const auto& column : columns) {
        EXPECT_EQ(column.get(again), column.sample(1)) << column.name;
    }
}

template <class Class>
bool RegisterCacheLayerCase()
{
    CacheLayerCases().push_back(CacheLayerCase{GeneratedClass<Class>::kClassName, &CacheLayerWriteAndReadBack<Class>});
    return true;
}
