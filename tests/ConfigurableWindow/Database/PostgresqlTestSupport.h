#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

// The test cluster's address, from KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD.
struct ServerAddress {
    std::string host;
    uint32_t port = 0;
    std::string user;
    std::string password;
};

// Settings whose values the test may change after registering them: every clone shares them,
// and records the registry names it was asked with.
class TestSettings : public PostgresqlDataBase::RegistrationInfo {
public:
    struct Values {
        std::string host;
        uint32_t port = 0;
        std::string user;
        std::string password;
        std::string database;
        std::vector<std::string> askedNames;
    };

    explicit TestSettings(std::shared_ptr<Values> values) : m_values(std::move(values)) {}

    MyString GetServerAddress(const MyString& name) override;
    uint32_t GetServerPort(const MyString& name) override;
    MyString GetUserName(const MyString& name) override;
    MyString GetPassword(const MyString& name) override;
    MyString GetDatabaseName(const MyString& name) override;
    RegistrationInfo* Clone() const override { return new TestSettings(m_values); }

private:
    void Asked(const MyString& name) { m_values->askedNames.emplace_back(name.GetCString()); }

    std::shared_ptr<Values> m_values;
};

// A connection of the test's own, straight through the client library, to prepare databases
// and to check what the engine wrote independently of the engine's own reading.
class AdminConnection {
public:
    AdminConnection(const ServerAddress& server, const std::string& database);
    ~AdminConnection();
    AdminConnection(const AdminConnection&) = delete;
    AdminConnection& operator=(const AdminConnection&) = delete;

    // Runs `sql`; a failure fails the test. Rows of cell texts (UTF-8 as the server sends).
    std::vector<std::vector<std::string>> Rows(const std::string& sql);
    std::string Value(const std::string& sql);
    void Run(const std::string& sql) { Rows(sql); }

private:
    PGconn* m_connection = nullptr;
};

// Every test starts with a fresh singleton registry (engine, connection registry, confirmation
// switch) and the default library file name.
class PostgresqlRegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test on the PostgreSQL test cluster: a database of its own, created for the test and
// dropped after it, and settings for it registered under "Tulvo". The confirmation is
// switched off unless `keepConfirmation` is set before SetUp.
class PostgresqlServerTest : public PostgresqlRegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings for this test's database, with the cluster's user and password.
    std::shared_ptr<TestSettings::Values> NewSettings() const;
    // The registered instance "Tulvo".
    PostgresqlDataBase& Db() { return PostgresqlDataBase::GetInstance("Tulvo", ""); }
    AdminConnection& Admin() { return *m_admin; }
    const std::string& DatabaseName() const { return m_database; }
    const ServerAddress& Server() const { return m_server; }

    bool keepConfirmation = false;
    std::shared_ptr<TestSettings::Values> settings;

private:
    ServerAddress m_server;
    std::string m_database;
    std::unique_ptr<AdminConnection> m_admin;
    std::unique_ptr<AdminConnection> m_clusterAdmin;
};

// The cells of an engine result as (name, value) strings.
using Cells = std::vector<std::pair<std::string, std::string>>;
std::vector<Cells> ToCells(const MyArray<MyArray<DataBase::result_t>>& rows);

// Runs `statement` and expects the exception `E` with the given class, function and
// description.
template <class E, class F>
void ExpectRaises(F&& statement, const char* className, const char* functionName,
                  const std::string& description)
{
    try {
        statement();
        ADD_FAILURE() << "no exception, expected: " << description;
    } catch (const E& e) {
        EXPECT_STREQ(e.GetClassName().GetCString(), className);
        EXPECT_STREQ(e.GetFunctionName().GetCString(), functionName);
        EXPECT_EQ(std::string(e.GetDescription().GetCString()), description);
    }
}
