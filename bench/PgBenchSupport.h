#pragma once

// What the benchmarks on the test cluster share (KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD,
// see scripts/pg-test-cluster.sh): a database of their own, dropped at the end, the engine
// registered on it under "Tulvo" with the confirmation off, and a direct libpq connection for
// the raw counterparts.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <libpq-fe.h>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyStaticInitialisator.h"

namespace pg_bench {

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

// A direct connection speaking UTF-8 and reading bytea in the escape form, as the engine does.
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

// The whole content of a file, empty when it cannot be read.
inline std::string FileText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bench database "<prefix><process id>", made by `schema` (run on the direct connection),
// the engine registered on it and a direct connection to it.
class Database {
public:
    Database(const std::string& prefix, const std::string& schema)
        : m_registry(std::make_unique<MyStaticInitialisator>()), m_name(prefix + std::to_string(getpid()))
    {
        m_cluster = Connect("postgres");
        Run(m_cluster, "CREATE DATABASE " + m_name + " ENCODING 'UTF8' TEMPLATE template0");
        direct = Connect(m_name);
        Run(direct, schema);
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

    bool Ready() const { return PQstatus(direct) == CONNECTION_OK; }

    PGconn* direct = nullptr;

private:
    std::unique_ptr<MyStaticInitialisator> m_registry;
    std::string m_name;
    PGconn* m_cluster = nullptr;
};

}  // namespace pg_bench
