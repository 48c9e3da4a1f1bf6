/*
 * Gives PostgreSQL tests a database of their own and a libpq connection that bypasses the engine
 * under test. The server fixture's SetUp resets the registry, reads the cluster's address from the
 * environment, creates a uniquely named database and registers settings for it; TearDown undoes
 * this in reverse. Those settings live in one shared struct, so a test can alter what the
 * registered object answers. SQL errors on the direct connections are recorded as non-fatal test
 * failures, so callers must check for them before relying on the result.
 */
#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

namespace {

// The per-user folders in a root of the program's own: the fixtures' resets remove the global
// settings file there, never one of the user's.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment("postgresql-test"));

std::atomic<int> databaseCounter{0};

// An empty variable counts as unset, so callers need only one null check.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Embedded double quotes are not escaped, so the identifier must contain none.
std::string Quoted(const std::string& identifier)
{
    return "\"" + identifier + "\"";
}

}  // namespace

MyString TestSettings::GetServerAddress(const MyString& name)
{
    Asked(name);
    // The value goes through "%s" so that a percent sign in it is not read as a format directive.
    return MyString("%s", m_values->host.c_str());
}

uint32_t TestSettings::GetServerPort(const MyString& name)
{
    Asked(name);
    return m_values->port;
}

MyString TestSettings::GetUserName(const MyString& name)
{
    Asked(name);
    return MyString("%s", m_values->user.c_str());
}

MyString TestSettings::GetPassword(const MyString& name)
{
    Asked(name);
    return MyString("%s", m_values->password.c_str());
}

MyString TestSettings::GetDatabaseName(const MyString& name)
{
    Asked(name);
    return MyString("%s", m_values->database.c_str());
}

AdminConnection::AdminConnection(const ServerAddress& server, const std::string& database)
{
    const std::string port = std::to_string(server.port);
    m_connection = PQsetdbLogin(server.host.c_str(), port.c_str(), nullptr, nullptr,
                                database.c_str(), server.user.c_str(), server.password.c_str());
    if (PQstatus(m_connection) != CONNECTION_OK)
        ADD_FAILURE() << "test connection failed: " << PQerrorMessage(m_connection);
    // At warning level the server no longer sends notices, such as the one DROP DATABASE IF EXISTS
    // raises for a missing database.
    PQclear(PQexec(m_connection, "SET client_encoding TO 'UTF8'; SET client_min_messages TO warning"));
}

AdminConnection::~AdminConnection()
{
    // libpq requires this even when the connection attempt failed.
    PQfinish(m_connection);
}

std::vector<std::vector<std::string>> AdminConnection::Rows(const std::string& sql)
{
    PGresult* result = PQexec(m_connection, sql.c_str());
    std::vector<std::vector<std::string>> rows;
    const ExecStatusType status = PQresultStatus(result);
    // A command without a result set ends in PGRES_COMMAND_OK and yields no rows, which is what
    // Run relies on.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
    } else {
        for (int r = 0; r < PQntuples(result); ++r) {
            rows.emplace_back();
            // PQgetvalue returns an empty string for SQL NULL, so the two look alike in the
            // returned rows.
            for (int c = 0; c < PQnfields(result); ++c)
                rows.back().emplace_back(PQgetvalue(result, r, c));
        }
    }
    // The cell pointers belong to the result, so it is released only after the texts have been
    // copied.
    PQclear(result);
    return rows;
}

std::string AdminConnection::Value(const std::string& sql)
{
    const auto rows = Rows(sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
        ADD_FAILURE() << "expected one value from: " << sql;
        return {};
    }
    return rows[0][0];
}

void PostgresqlRegistryTest::SetUp()
{
    MyStaticInitialisator::Reset();
    PostgresqlEngineBuilder::SetLibraryFileName("libpq.so.5");
    PostgresqlDataBase::SetConfirmationHook(nullptr);
}

void PostgresqlRegistryTest::TearDown()
{
    PostgresqlDataBase::SetConfirmationHook(nullptr);
    // Closes every engine connection.
    MyStaticInitialisator::Reset();
    PostgresqlEngineBuilder::SetLibraryFileName("libpq.so.5");
}

void PostgresqlServerTest::SetUp()
{
    PostgresqlRegistryTest::SetUp();
    const char* port = Variable("KYL_TEST_PG_PORT");
    if (port == nullptr) {
        const char* ci = Variable("CI");
        // With CI set to "true" a missing cluster is a failure, so the tests cannot silently drop
        // out there; elsewhere they are skipped.
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "KYL_TEST_PG_PORT is not set: the test command starts the PostgreSQL cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    }
    m_server.host = Variable("KYL_TEST_PG_HOST") ? Variable("KYL_TEST_PG_HOST") : "127.0.0.1";
    m_server.port = static_cast<uint32_t>(std::strtoul(port, nullptr, 10));
    m_server.user = Variable("KYL_TEST_PG_USER") ? Variable("KYL_TEST_PG_USER") : "postgres";
    m_server.password = Variable("KYL_TEST_PG_PASSWORD") ? Variable("KYL_TEST_PG_PASSWORD") : "";

    // Process id plus counter keeps parallel processes and successive tests apart: process 4711
    // uses kyl_pg_4711_0, then kyl_pg_4711_1.
    m_database = "kyl_pg_" + std::to_string(getpid()) + "_" + std::to_string(databaseCounter++);
    // PostgreSQL cannot drop the database a session is connected to, so creating and dropping go
    // through "postgres".
    m_clusterAdmin = std::make_unique<AdminConnection>(m_server, "postgres");
    // Removes a leftover from an earlier process with the same id. DROP and CREATE are separate
    // calls because neither may run in a transaction block, which several statements in one PQexec
    // would form.
    m_clusterAdmin->Run("DROP DATABASE IF EXISTS " + Quoted(m_database) + " WITH (FORCE)");
    // template0 allows an encoding that differs from that of template1.
    m_clusterAdmin->Run("CREATE DATABASE " + Quoted(m_database) + " ENCODING 'UTF8' TEMPLATE template0");
    // Turns the non-fatal failures recorded above into a stop before connecting to a database that
    // may not exist.
    ASSERT_FALSE(HasFailure());
    m_admin = std::make_unique<AdminConnection>(m_server, m_database);

    settings = NewSettings();
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", TestSettings(settings));
    if (!keepConfirmation)
        PostgresqlDataBase::DisableConfirmation();
}

void PostgresqlServerTest::TearDown()
{
    // Engine connections close first, then the test's own, so that the drop finds the database
    // free; FORCE ends any session still left.
    PostgresqlRegistryTest::TearDown();
    m_admin.reset();
    // Null when SetUp failed or skipped before connecting, since googletest calls TearDown in
    // those cases too.
    if (m_clusterAdmin) {
        m_clusterAdmin->Run("DROP DATABASE IF EXISTS " + Quoted(m_database) + " WITH (FORCE)");
        m_clusterAdmin.reset();
    }
}

std::shared_ptr<TestSettings::Values> PostgresqlServerTest::NewSettings() const
{
    // Each call makes a separate struct, so changing one set of settings leaves the others alone.
    auto values = std::make_shared<TestSettings::Values>();
    values->host = m_server.host;
    values->port = m_server.port;
    values->user = m_server.user;
    values->password = m_server.password;
    values->database = m_database;
    return values;
}

std::vector<Cells> ToCells(const MyArray<MyArray<DataBase::result_t>>& rows)
{
    std::vector<Cells> cells;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        cells.emplace_back();
        const MyArray<DataBase::result_t>& row = rows.GetElement(r);
        for (uint32_t c = 0; c < row.GetSize(); ++c) {
            const DataBase::result_t& cell = row.GetElement(c);
            // Passing the size keeps zero bytes inside a name or value from cutting the text
            // short.
            cells.back().emplace_back(std::string(cell.name.GetCString(), cell.name.Size()),
                                      std::string(cell.value.GetCString(), cell.value.Size()));
        }
    }
    return cells;
}

