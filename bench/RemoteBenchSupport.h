#pragma once

// What the remote-table benchmarks share: a database of their own on the test cluster
// (KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD, see scripts/pg-test-cluster.sh), made by the
// packaged creation script and dropped at the end, the classes' engine registered on it under
// "Tulvo" with the confirmation off, and a direct libpq connection for the raw counterparts.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyStaticInitialisator.h"

namespace remote_bench {

inline const char* Variable(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

class BenchSettings : public PostgresqlDataBase::RegistrationInfo {
public:
    explicit BenchSettings(std::string database) : m_database(std::move(database)) {}
    MyString GetServerAddress(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_HOST", "127.0.0.1")); }
    uint32_t GetServerPort(const MyString&) override { return std::strtoul(Variable("KYL_TEST_PG_PORT", "0"), nullptr, 10); }
    MyString GetUserName(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_USER", "postgres")); }
    MyString GetPassword(const MyString&) override { return MyString("%s", Variable("KYL_TEST_PG_PASSWORD", "")); }
    MyString GetDatabaseName(const MyString&) override { return MyString("%s", m_database.c_str()); }
    RegistrationInfo* Clone() const override { return new BenchSettings(m_database); }

private:
    std::string m_database;
};

inline PGconn* Connect(const std::string& database)
{
    PGconn* connection = PQsetdbLogin(Variable("KYL_TEST_PG_HOST", "127.0.0.1"), Variable("KYL_TEST_PG_PORT", "0"),
                                      nullptr, nullptr, database.c_str(), Variable("KYL_TEST_PG_USER", "postgres"),
                                      Variable("KYL_TEST_PG_PASSWORD", ""));
    PQclear(PQexec(connection, "SET client_encoding TO 'UTF8'; SET bytea_output=escape;"));
    return connection;
}

inline void Run(PGconn* connection, const std::string& sql)
{
    PQclear(PQexec(connection, sql.c_str()));
}

inline std::string Text(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// The bench database with the remote tables, the classes' engine on it and a direct connection.
class Database {
public:
    Database() : m_registry(std::make_unique<MyStaticInitialisator>()), m_name("kyl_remote_bench_" + std::to_string(getpid()))
    {
        m_cluster = Connect("postgres");
        Run(m_cluster, "CREATE DATABASE " + m_name + " ENCODING 'UTF8' TEMPLATE template0");
        direct = Connect(m_name);
        std::ifstream in(KYL_TULVO_REMOTE_SCHEMA_SCRIPT, std::ios::binary);
        std::ostringstream script;
        script << in.rdbuf();
        Run(direct, script.str());
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", BenchSettings(m_name));
        PostgresqlDataBase::DisableConfirmation();
    }
    ~Database()
    {
        PQfinish(direct);
        m_registry.reset();
        Run(m_cluster, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        PQfinish(m_cluster);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    PGconn* direct = nullptr;

private:
    std::unique_ptr<MyStaticInitialisator> m_registry;
    std::string m_name;
    PGconn* m_cluster = nullptr;
};

}  // namespace remote_bench
