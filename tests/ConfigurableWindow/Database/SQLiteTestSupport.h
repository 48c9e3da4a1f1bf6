#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

// What every engine test stands on: the singleton registry for the whole program, and per test
// a fresh data directory (the setting "Data_Dir") in a temporary folder. Opening a database
// moves the process's current directory; each test gets it back afterwards.
class SQLiteTest : public ::testing::Test {
public:
    // The rows of `sql` as plain strings, row by row, cell values only.
    static std::vector<std::vector<std::string>> Rows(SQLiteDataBase& database, const char* sql);
    // The single value of `sql`; fails the test unless there is exactly one row of one cell.
    static std::string Value(SQLiteDataBase& database, const char* sql);

protected:
    void SetUp() override;
    void TearDown() override;

    // The data directory of this test.
    const std::filesystem::path& DataDir() const { return m_dataDir; }
    // "<data dir>/<name>.db3".
    std::filesystem::path DbFile(const std::string& name) const;

    // An unregistered connection to a file of the data directory (created empty when missing).
    static SQLiteDataBase* OpenFile(const std::filesystem::path& file);

private:
    std::filesystem::path m_dataDir;
    std::filesystem::path m_savedDirectory;
};

// A schema given as a list of statements; counts how often it was asked for.
class ScriptInfo : public SQLiteDataBase::GenerationInfo {
public:
    explicit ScriptInfo(std::vector<std::string> statements) : m_statements(std::move(statements)) {}
    MyArray<MyString> GetData() const override;
    int Calls() const { return m_calls; }

private:
    std::vector<std::string> m_statements;
    mutable int m_calls = 0;
};

// Byte strings of a file.
std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
// How often `part` (not empty) stands in `text`, without overlaps: the lines of a log that
// name one value, for example.
size_t CountOccurrences(const std::string& text, const std::string& part);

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
    // The statements that write a table (INSERT, UPDATE, DELETE), as Statements() gives them.
    static std::vector<std::string> Writes();
    // Whether a statement of exactly the text `text` (as compiled) ran.
    static bool Ran(const std::string& text);
};
