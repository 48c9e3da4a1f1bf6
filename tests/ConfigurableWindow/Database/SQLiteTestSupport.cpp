#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "Utilities/ConfigurationManager.h"

namespace {

PrivateFoldersEnvironment* const kEnvironment = new PrivateFoldersEnvironment("sqlite-engine-test");
[[maybe_unused]] ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(kEnvironment);

std::atomic<int> testCounter{0};

}  // namespace

void SQLiteTest::SetUp()
{
    m_savedDirectory = std::filesystem::current_path();
    m_dataDir = kEnvironment->Root() / ("data-" + std::to_string(testCounter++));
    std::filesystem::create_directories(m_dataDir);
    ConfigurationManager::WriteString("General", "Data_Dir", MyString("%s", m_dataDir.c_str()));
}

void SQLiteTest::TearDown()
{
    SQLiteDataBase::ReleaseAllInstances();
    std::filesystem::current_path(m_savedDirectory);
}

std::filesystem::path SQLiteTest::DbFile(const std::string& name) const
{
    return m_dataDir / (name + ".db3");
}

SQLiteDataBase* SQLiteTest::OpenFile(const std::filesystem::path& file)
{
    return new SQLiteDataBase(MyFileSystemAccess::GetFileName(MyString("%s", file.c_str())));
}

std::vector<std::vector<std::string>> SQLiteTest::Rows(SQLiteDataBase& database, const char* sql)
{
    const MyArray<MyArray<DataBase::result_t>> result = database.Execute(MyString("%s", sql));
    std::vector<std::vector<std::string>> rows;
    for (uint32_t r = 0; r < result.GetSize(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c < result.GetElement(r).GetSize(); ++c) {
            const MyString& value = result.GetElement(r).GetElement(c).value;
            row.emplace_back(value.GetCString(), value.Size());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SQLiteTest::Value(SQLiteDataBase& database, const char* sql)
{
    const auto rows = Rows(database, sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
        ADD_FAILURE() << "expected one value from: " << sql;
        return {};
    }
    return rows[0][0];
}

bool SQLiteTest::FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work, done] {
        try {
            work();
        } catch (...) {
        }
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) == std::future_status::ready) {
        return true;
    }
    ADD_FAILURE() << "the operation did not end: a lock was left taken";
    std::_Exit(EXIT_FAILURE);
}

MyArray<MyString> ScriptInfo::GetData() const
{
    ++m_calls;
    MyArray<MyString> statements;
    for (const std::string& statement : m_statements) {
        statements.AddElement(MyString("%s", statement.c_str()));
    }
    return statements;
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}
