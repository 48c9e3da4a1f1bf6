/*
 * Gives each test suite a PostgreSQL database of its own and each test emptied tables in it. Suite
 * set-up creates the database, runs the schema script and lists the tables; test set-up truncates
 * them, registers the database with the engine and installs the hooks. The hooks are plain
 * functions, so what they record and the prefix they refuse are kept in process-wide state that
 * the fixture's methods read, set and clear.
 */
#include "tests/ConfigurableWindow/Database/RemoteTableTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ConfigurableWindow/src/Database/PostgresqlEngineBuilder.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Database/GlobalSettingsTestSupport.h"

std::unique_ptr<RemoteTableTest::Suite> RemoteTableTest::suite;
// Empty means that no statement is refused.
std::string RemoteTableTest::refusedPrefix;

namespace {

// Keeps the suites of one process apart, as the process id does for programs running side by side:
// in process 4321 the databases are kyl_remote_4321_0, then kyl_remote_4321_1.
int suiteCounter = 0;

// Both lists are touched only with the lock held.
struct Recorder {
    std::mutex lock;
    std::vector<std::string> statements;
    std::vector<std::string> traces;
};

Recorder& GetRecorder()
{
    static Recorder recorder;
    return recorder;
}

void Record(void*, const MyString& statement)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    // The explicit size keeps zero bytes inside a statement, where a plain C string would end
    // early.
    recorder.statements.emplace_back(statement.GetCString(), statement.Size());
}

void RecordTrace(const MyString& text)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.traces.emplace_back(text.GetCString(), text.Size());
}

// Answering no to the question about further warnings keeps the confirmation on, so later
// statements are still asked about. With the prefix "UPDATE", the text "Will execute query :
// UPDATE ..." loses its 21-character head and is refused, while an INSERT passes.
bool Confirm(const MyString&, const MyString& text)
{
    const std::string question(text.GetCString(), text.Size());
    if (question == "Disable further warnings ?")
        return false;
    const std::string head = "Will execute query : ";
    const std::string statement = question.substr(head.size());
    return RemoteTableTest::refusedPrefix.empty() || statement.rfind(RemoteTableTest::refusedPrefix, 0) != 0;
}

// A variable set to an empty text counts as unset.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string ReadScript()
{
    std::ifstream in(KYL_TULVO_REMOTE_SCHEMA_SCRIPT, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

MyString FromAdmin(const std::string& text)
{
    std::string bytes;
    CodePage::FromUtf8(text, bytes);
    MyString result;
    // Sized from the converted bytes, since the lengths can differ: an accented letter takes two
    // bytes in UTF-8 but one in a single-byte code page.
    char* buffer = result.Allocate(static_cast<uint32_t>(bytes.size()));
    bytes.copy(buffer, bytes.size());
    return result;
}

void RemoteTableTest::SetUpTestSuite()
{
    suite = std::make_unique<Suite>();
    const char* port = Variable("KYL_TEST_PG_PORT");
    if (port == nullptr) {
        const char* ci = Variable("CI");
        // Only the verdict is stored here; SetUp acts on it for each test. The database name stays
        // empty, which tells TearDownTestSuite that there is nothing to drop.
        suite->skip = ci != nullptr && std::string(ci) == "true" ? "fail" : "skip";
        return;
    }
    ServerAddress& server = suite->server;
    server.host = Variable("KYL_TEST_PG_HOST") ? Variable("KYL_TEST_PG_HOST") : "127.0.0.1";
    server.port = static_cast<uint32_t>(std::strtoul(port, nullptr, 10));
    server.user = Variable("KYL_TEST_PG_USER") ? Variable("KYL_TEST_PG_USER") : "postgres";
    server.password = Variable("KYL_TEST_PG_PASSWORD") ? Variable("KYL_TEST_PG_PASSWORD") : "";
    suite->database = "kyl_remote_" + std::to_string(getpid()) + "_" + std::to_string(suiteCounter++);
    {
        AdminConnection cluster(server, "postgres");
        cluster.Run("DROP DATABASE IF EXISTS \"" + suite->database + "\" WITH (FORCE)");
        // PostgreSQL accepts an encoding that differs from the default template's only with
        // template0.
        cluster.Run("CREATE DATABASE \"" + suite->database + "\" ENCODING 'UTF8' TEMPLATE template0");
        // Takes effect for sessions opened later, so the engine's own connections find the tables
        // without naming the schema.
        cluster.Run("ALTER DATABASE \"" + suite->database + "\" SET search_path TO kyl_remote");
    }
    suite->admin = std::make_unique<AdminConnection>(server, suite->database);
    suite->admin->Run("CREATE SCHEMA kyl_remote");
    suite->admin->Run("SET search_path TO kyl_remote");
    suite->admin->Run(ReadScript());
    suite->admin->Run("SET bytea_output TO escape");
    // Read from the catalogue, so a table added to the script is truncated between tests without a
    // change here.
    for (const auto& row : suite->admin->Rows("SELECT tablename FROM pg_tables WHERE schemaname = 'kyl_remote' ORDER BY 1"))
        suite->tables.push_back(row[0]);
}

void RemoteTableTest::TearDownTestSuite()
{
    if (suite && !suite->database.empty()) {
        // Our own session is closed first; FORCE ends those that others still hold, which would
        // otherwise block the drop.
        suite->admin.reset();
        AdminConnection cluster(suite->server, "postgres");
        cluster.Run("DROP DATABASE IF EXISTS \"" + suite->database + "\" WITH (FORCE)");
    }
    suite.reset();
}

// FAIL and GTEST_SKIP leave only this method, so a derived SetUp has to check for them before it
// goes on.
void RemoteTableTest::SetUp()
{
    if (suite->skip == "fail")
        FAIL() << "KYL_TEST_PG_PORT is not set: the test command starts the PostgreSQL cluster";
    if (suite->skip == "skip")
        GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
    globalsettings::ResetRegistry();
    PostgresqlEngineBuilder::SetLibraryFileName("libpq.so.5");
    PostgresqlDataBase::SetConfirmationHook(nullptr);
    refusedPrefix.clear();
    // One statement names all the tables, because PostgreSQL refuses to truncate a table that a
    // foreign key references unless the referencing table is in the same command. Tables A and B
    // give TRUNCATE "A", "B" RESTART IDENTITY, which also restarts the ids.
    std::string truncate = "TRUNCATE ";
    for (size_t i = 0; i < suite->tables.size(); ++i)
        truncate += (i ? ", \"" : "\"") + suite->tables[i] + "\"";
    Admin().Run(truncate + " RESTART IDENTITY");
    {
        Recorder& recorder = GetRecorder();
        std::lock_guard<std::mutex> guard(recorder.lock);
        recorder.statements.clear();
        recorder.traces.clear();
    }
    StartRegistry(false);
    // Installed last, so that the lists start empty for the test body.
    PostgresqlDataBase::SetStatementObserver(&Record, nullptr);
    MyException::SetLineWriter(&RecordTrace);
}

// Port 0 stands for the suite's server; another value redirects the engine alone, as the admin
// connection keeps its own address.
void RemoteTableTest::StartRegistry(bool confirmation, uint32_t port)
{
    MyStaticInitialisator::Reset();
    auto values = std::make_shared<TestSettings::Values>();
    values->host = suite->server.host;
    values->port = port != 0 ? port : suite->server.port;
    values->user = suite->server.user;
    values->password = suite->server.password;
    values->database = suite->database;
    PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", TestSettings(values));
    if (!confirmation)
        PostgresqlDataBase::DisableConfirmation();
}

void RemoteTableTest::TearDown()
{
    MyException::SetLineWriter(nullptr);
    PostgresqlDataBase::SetStatementObserver(nullptr, nullptr);
    PostgresqlDataBase::SetConfirmationHook(nullptr);
    globalsettings::ResetRegistry();
    // The tables outlive the test and are only emptied, so a trigger left dropped would change the
    // tests that follow. After a skipped set-up the list is empty and no server is needed.
    for (const std::string& table : droppedTriggers)
        Admin().Run("CREATE OR REPLACE TRIGGER \"" + table + "ClientEntryId\" BEFORE INSERT ON \"" + table +
                    "\" FOR EACH ROW EXECUTE FUNCTION \"TulvoSetClientEntryId\"()");
    droppedTriggers.clear();
}

std::vector<std::string> RemoteTableTest::Statements() const
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    return recorder.statements;
}

void RemoteTableTest::ClearStatements()
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    recorder.statements.clear();
}

std::vector<std::string> RemoteTableTest::TraceLines() const
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> guard(recorder.lock);
    return recorder.traces;
}

// A second call with another prefix finds the confirmation still on and keeps the running
// registry; only the prefix changes.
void RemoteTableTest::RefuseStatementsStartingWith(const std::string& prefix)
{
    refusedPrefix = prefix;
    // The switch has no way back on: a fresh registry starts with it on.
    if (!PostgresqlDataBase::IsConfirmationEnabled())
        StartRegistry(true);
    PostgresqlDataBase::SetConfirmationHook(&Confirm);
}

void RemoteTableTest::DropTrigger(const std::string& table)
{
    Admin().Run("DROP TRIGGER \"" + table + "ClientEntryId\" ON \"" + table + "\"");
    // Noted only once the drop has succeeded, for TearDown to create the trigger again.
    droppedTriggers.push_back(table);
}
