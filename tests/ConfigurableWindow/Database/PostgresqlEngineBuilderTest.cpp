/*
 * Checks how the PostgreSQL client library is loaded at run time and what a failed load leaves
 * behind. The tests set a library file name, ask for the engine and compare the raised exception's
 * origin and text with a table of load failures. The file name and the engine are reached through
 * static calls, so the order of setting the name and building the engine decides each outcome.
 */
#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"

namespace {

using PostgresqlEngineBuilderTest = PostgresqlRegistryTest;

struct LoadCase {
    const char* label;
    const char* fileName;
    // The expected text says libpq.dll whichever file name was set.
    const char* description;
};

const LoadCase kLoadFailures[] = {
    {"library missing", "libpq-not-installed-anywhere.so.5", "Unable to load libpq.dll"},
    // Lacks PQexec and five later functions: the first in resolution order is named.
    {"library incomplete", KYL_PARTIAL_CLIENT_LIBRARY, "Unable to load symbol PQexec from libpq.dll"},
};

TEST_F(PostgresqlEngineBuilderTest, DefaultsToTheSonameOfTheClientLibrary)
{
    EXPECT_STREQ(PostgresqlEngineBuilder::GetLibraryFileName().GetCString(), "libpq.so.5");
}

TEST_F(PostgresqlEngineBuilderTest, FailedBuildRaisesAndIsTriedAgainAtTheNextCall)
{
    for (const LoadCase& c : kLoadFailures) {
        SCOPED_TRACE(c.label);
        // Set once for both attempts: a half-built engine kept from the first would be returned by
        // the second instead of raising.
        PostgresqlEngineBuilder::SetLibraryFileName(MyString("%s", c.fileName));
        for (int attempt = 0; attempt < 2; ++attempt)
            ExpectRaises<MyException>([] { PostgresqlEngineBuilder::GetEngine(); },
                                      "PostgresqlEngineBuilder", "ctor", c.description);
    }
    // Nothing of the failed builds remains: the real library now builds the engine.
    PostgresqlEngineBuilder::SetLibraryFileName("libpq.so.5");
    PostgresqlEngineBuilder& engine = PostgresqlEngineBuilder::GetEngine();
    EXPECT_EQ(&engine, &PostgresqlEngineBuilder::GetEngine());
    // libpq answers a null result with PGRES_FATAL_ERROR, so this calls into the loaded library
    // without a server.
    EXPECT_EQ(PostgresqlEngineBuilder::PQresultStatus(nullptr), PGRES_FATAL_ERROR);
}

TEST_F(PostgresqlEngineBuilderTest, BuiltEngineKeepsItsLibraryWhenTheFileNameChanges)
{
    // Built before the name changes; in the reverse order the partial library would make this call
    // raise.
    PostgresqlEngineBuilder& engine = PostgresqlEngineBuilder::GetEngine();
    PostgresqlEngineBuilder::SetLibraryFileName(KYL_PARTIAL_CLIENT_LIBRARY);
    EXPECT_EQ(&engine, &PostgresqlEngineBuilder::GetEngine());
    EXPECT_EQ(PostgresqlEngineBuilder::PQntuples(nullptr), 0);
}

// Settings of a connection that is never made: the library fails first.
class UnreachedSettings : public PostgresqlDataBase::RegistrationInfo {
public:
    MyString GetServerAddress(const MyString&) override { return "127.0.0.1"; }
    MyString GetUserName(const MyString&) override { return "nobody"; }
    MyString GetPassword(const MyString&) override { return "none"; }
    MyString GetDatabaseName(const MyString&) override { return "none"; }
    // The class holds no state, so a new object is a full copy.
    RegistrationInfo* Clone() const override { return new UnreachedSettings; }
};

TEST_F(PostgresqlEngineBuilderTest, FirstRemoteConnectionReportsTheLoadErrorAndKeepsNoInstance)
{
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", UnreachedSettings());
    for (const LoadCase& c : kLoadFailures) {
        SCOPED_TRACE(c.label);
        PostgresqlEngineBuilder::SetLibraryFileName(MyString("%s", c.fileName));
        // The second case must raise its own text, which an instance kept from the first would
        // prevent.
        ExpectRaises<MyException>([] { PostgresqlDataBase::GetInstance("Tulvo", ""); },
                                  "PostgresqlEngineBuilder", "ctor", c.description);
    }
}

}  // namespace
