#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <libpq-fe.h>

// The tests' own libpq connection to the test command's PostgreSQL cluster (KYL_TEST_PG_*),
// apart from the program's: what prepares a remote user and reads the server independently.
namespace remotetest {

// `name` as a quoted SQL identifier.
inline std::string QuotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

class Cluster {
public:
    Cluster(const std::string& database, const std::string& user, const std::string& password,
            const std::string& options = std::string())
    {
        const std::string host = Setting("KYL_TEST_PG_HOST", "127.0.0.1");
        const std::string port = Setting("KYL_TEST_PG_PORT");
        const char* keys[] = {"host", "port", "dbname", "user", "password", "options", nullptr};
        const char* values[] = {host.c_str(), port.c_str(), database.c_str(), user.c_str(), password.c_str(),
                                options.c_str(), nullptr};
        m_connection = PQconnectdbParams(keys, values, 0);
        EXPECT_EQ(PQstatus(m_connection), CONNECTION_OK) << PQerrorMessage(m_connection);
    }
    ~Cluster() { PQfinish(m_connection); }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // The cluster's administrator on `database`.
    static Cluster Administrator(const std::string& database)
    {
        return Cluster(database, Setting("KYL_TEST_PG_USER", "postgres"), Setting("KYL_TEST_PG_PASSWORD"));
    }

    // Runs `sql` (several statements allowed); a failure fails the test unless `quiet`. The
    // first value, "(null)" for a null, "<no row>" when there is none, "<error: ...>" on failure.
    std::string Run(const std::string& sql, bool quiet = false)
    {
        PGresult* result = PQexec(m_connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!quiet) {
            EXPECT_TRUE(ok) << PQresultErrorMessage(result) << "\n" << sql.substr(0, 300);
        }
        std::string value = "<no row>";
        if (!ok)
            value = std::string("<error: ") + PQresultErrorMessage(result) + ">";
        else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = PQgetisnull(result, 0, 0) ? "(null)" : PQgetvalue(result, 0, 0);
        PQclear(result);
        return value;
    }

private:
    static std::string Setting(const char* name, const char* fallback = "")
    {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : fallback;
    }

    PGconn* m_connection = nullptr;
};

}  // namespace remotetest
