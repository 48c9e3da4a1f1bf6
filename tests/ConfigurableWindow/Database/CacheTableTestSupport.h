#pragma once

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

// The statements SQLite runs, as the connections of this process see them: every connection
// opened after the first Start() reports each statement it begins (prepared ones with their
// arguments written in), trigger programs excepted. Safe to read from the test thread while
// others run statements.
class StatementLog {
public:
    // Hooks every connection opened from now on; later calls do nothing.
    static void Start();
    static void Clear();
    static std::vector<std::string> Statements();
    // The same statements as compiled, without their arguments.
    static std::vector<std::string> Texts();
    // The statements that contain `fragment`.
    static std::vector<std::string> Containing(const std::string& fragment);
};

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
