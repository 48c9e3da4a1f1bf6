// The program's start in remote mode, in this process, on the PostgreSQL test cluster: a login
// role and a schema named alike (a name holding both quote characters) with the remote tables
// in it, and the same tables in "public" holding other rows as a decoy.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Application/RemoteLaunch.h"
#include "ConfigurableWindow/src/Application/ShellServices.h"
#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesDiagramShapes.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "tests/ConfigurableWindow/Application/RemoteClusterSupport.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace remotelaunchtest {

namespace fs = std::filesystem;
namespace CW = ::ConfigurableWindow;
using shelltest::MessageWith;

std::string Variable(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

using remotetest::QuotedName;
// The test's own connection to the cluster, apart from the program's.
using Admin = remotetest::Cluster;

// Answers the user-name entry with `name` (or cancels).
class UserNameAnswer : public wxExpectModalBase<wxTextEntryDialog, UserNameAnswer> {
public:
    explicit UserNameAnswer(std::string name, int answer = wxID_OK) : m_name(std::move(name)), m_answer(answer) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle().utf8_string(), wxString(TranslatedString("Connexion a la base de donnees")).utf8_string());
        dialog->SetValue(wxString::FromUTF8(m_name));
        return m_answer;
    }

private:
    std::string m_name;
    int m_answer;
};

// Types `password` into the password's masked entry (or cancels).
class PasswordAnswer : public wxExpectModalBase<wxPasswordEntryDialog, PasswordAnswer> {
public:
    explicit PasswordAnswer(std::string password, int answer = wxID_OK)
        : m_password(std::move(password)), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle().utf8_string(), wxString(TranslatedString("Connexion a la base de donnees")).utf8_string());
        dialog->SetValue(wxString::FromUTF8(m_password));
        return m_answer;
    }

private:
    std::string m_password;
    int m_answer;
};

std::atomic<int> testCounter{0};

void RecordStatement(void* statements, const MyString& statement)
{
    static_cast<std::vector<std::string>*>(statements)->emplace_back(statement.GetCString(), statement.Size());
}

class RemoteLaunch : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        if (Variable("KYL_TEST_PG_PORT").empty())
            GTEST_SKIP() << "no PostgreSQL test cluster (KYL_TEST_PG_PORT unset)";
        ShellTest::SetUp();
        const std::string number = std::to_string(getpid()) + "_" + std::to_string(testCounter++);
        user = "Dr \"O'Neil\" " + number;
        password = "r54-secret-" + number + "-xyzzy";
        database = "kyl_remote_" + number;
        std::ifstream script(KYL_TULVO_REMOTE_SCHEMA_SCRIPT, std::ios::binary);
        std::stringstream bytes;
        bytes << script.rdbuf();
        ASSERT_FALSE(bytes.str().empty());

        m_cluster = std::make_unique<Admin>("postgres", Variable("KYL_TEST_PG_USER", "postgres"),
                                            Variable("KYL_TEST_PG_PASSWORD"));
        m_cluster->Run("CREATE DATABASE " + QuotedName(database) + " ENCODING 'UTF8' TEMPLATE template0");
        m_cluster->Run("CREATE ROLE " + QuotedName(user) + " LOGIN PASSWORD '" + password + "'");
        Admin admin = Admin::Administrator(database);
        admin.Run("CREATE EXTENSION fuzzystrmatch SCHEMA pg_catalog");
        // The decoy: the same tables in "public", their names changed.
        admin.Run("SET search_path TO public;\n" + bytes.str());
        admin.Run("UPDATE public.\"ConfigurableWindowTableType\" SET \"Name\" = 'Leurre ' || \"Name\"");
        if (makeSchema) {
            admin.Run("CREATE SCHEMA " + QuotedName(user) + " AUTHORIZATION " + QuotedName(user));
            admin.Run("SET ROLE " + QuotedName(user) + "; SET search_path TO " + QuotedName(user) + ";\n" +
                      bytes.str() + "\nRESET ROLE;");
        }
        ASSERT_FALSE(HasFailure());

        Install();
        WriteConfiguration("[General]\nENABLE_REMOTE=1\nRemotePort=" + Variable("KYL_TEST_PG_PORT") +
                           "\nRemoteDatabase=" + database + "\n");
        // The service hooks are installed once per process: installed first, the start keeps the
        // recorder in place of the real publisher.
        Application::InstallServiceHooks();
        Application::SetWarningPublisher([this](wxWindow*, const MyString& subject, const MyString&) {
            warnings.emplace_back(subject.GetCString());
        });
        PostgresqlDataBase::SetStatementObserver(&RecordStatement, &statements);
    }

    void TearDown() override
    {
        if (!m_cluster)
            return;
        PostgresqlDataBase::SetStatementObserver(nullptr, nullptr);
        ShellTest::TearDown();
        Application::SetWarningPublisher(nullptr);
        PostgresqlDataBase::SetConfirmationHook(nullptr);
        // The flag is process-wide and never changes within one program; tests share a process.
        UseRemoteDatabase = 0;
        m_cluster->Run("DROP DATABASE IF EXISTS " + QuotedName(database) + " WITH (FORCE)");
        m_cluster->Run("DROP ROLE IF EXISTS " + QuotedName(user));
    }

    void WriteConfiguration(const std::string& text)
    {
        std::ofstream(ApplicationFolder() / "config.txt", std::ios::binary) << text;
    }

    // The schema's value of `sql`, read by the test's own connection.
    std::string SchemaValue(const std::string& sql)
    {
        Admin admin = Admin::Administrator(database);
        return admin.Run("SET search_path TO " + QuotedName(user) + "; " + sql);
    }

    bool MainWindowShown() const
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<CW::MainWindow*>(window) != nullptr && window->IsShown())
                return true;
        return false;
    }

    // Whether `text` is in some file under the test's private folders.
    bool InSomeFile(const std::string& text) const
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(Home().parent_path(), ignored)) {
            if (!entry.is_regular_file(ignored))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The remote start as the user. The first start on a schema the packaged script prepared
    // finds every table type it needs there: it asks about no statement (a box fails the
    // expectation). The boxes are then switched off for the case's own rows, as the user's Yes
    // to "Disable further warnings ?" does.
    void StartAsUser()
    {
        wxTEST_DIALOG(Start(), UserNameAnswer(user), PasswordAnswer(password));
        EXPECT_TRUE(PostgresqlDataBase::IsConfirmationEnabled()) << "the first start asked about a statement";
        PostgresqlDataBase::DisableConfirmation();
    }

    static std::string Caption() { return wxString(TranslatedString("Connexion a la base de donnees")).utf8_string(); }

    std::string user;
    std::string password;
    std::string database;
    bool makeSchema = true;
    std::vector<std::string> statements;
    std::vector<std::string> warnings;

private:
    std::unique_ptr<Admin> m_cluster;
};

TEST_F(RemoteLaunch, StartsAsTheUsersRoleOnItsSchema)
{
    StartAsUser();
    ASSERT_NE(started.application, nullptr) << started.status;
    EXPECT_TRUE(IsRemoteDatabase());
    EXPECT_TRUE(MainWindowShown());

    const std::string quoted = QuotedName(user);
    ASSERT_GE(statements.size(), 2u);
    EXPECT_EQ(statements[0], "set role " + quoted);
    EXPECT_EQ(statements[1], "SET search_path TO " + quoted);

    const auto rows = PostgresqlDataBase::GetInstance("Tulvo", "").Execute(
        "SELECT current_user AS who, current_setting('search_path') AS path");
    ASSERT_EQ(rows.GetSize(), 1u);
    EXPECT_EQ(std::string(rows.GetElement(0).GetElement(0).value.GetCString()), user);
    EXPECT_EQ(std::string(rows.GetElement(0).GetElement(1).value.GetCString()), quoted);

    // The definitions are the schema's, not the decoy's.
    std::vector<std::string> names;
    const auto types = ConfigurableWindowTableTypeAccess::GetAll();
    for (uint32_t i = 0; i < types.GetSize(); ++i)
        names.emplace_back(types.GetElement(i).Name.GetCString());
    EXPECT_NE(std::find(names.begin(), names.end(), "Groupes"), names.end());
    for (const std::string& name : names)
        EXPECT_EQ(name.find("Leurre"), std::string::npos) << name;

    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "MAC Addresses"), warnings.end());
}

TEST_F(RemoteLaunch, TheSchemaStartsWithTheLocalScriptsReadyMadeRows)
{
    Admin admin = Admin::Administrator(database);
    const std::string tables = admin.Run(
        "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = " +
        std::string("'") + [&] {
            std::string literal;
            for (char c : user)
                literal += c == '\'' ? std::string("''") : std::string(1, c);
            return literal;
        }() + "'");
    std::stringstream list(tables);
    std::string table;
    int compared = 0;
    while (std::getline(list, table, ',')) {
        const std::string local = Value(Cache(), "SELECT count(*) FROM " + table);
        EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"" + table + "\""), local) << table;
        // Row by row, each of the remote table's columns as the bytes of the program's 8-bit
        // text form of its value (a boolean as 0 or 1), whatever each script's quoting.
        std::string literal;
        for (char c : table)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        std::stringstream columns(SchemaValue(
            "SELECT string_agg(column_name || ':' || data_type, ',' ORDER BY ordinal_position) FROM "
            "information_schema.columns WHERE table_schema = current_schema() AND table_name = '" + literal + "'"));
        std::string remoteRow = "concat_ws(','", localRow;
        for (std::string column; std::getline(columns, column, ',');) {
            const std::string name = column.substr(0, column.find(':'));
            const std::string type = column.substr(column.find(':') + 1);
            const std::string quoted = "\"" + name + "\"";
            if (type == "boolean")
                remoteRow += ", CASE WHEN " + quoted + " IS NULL THEN 'NULL' WHEN " + quoted + " THEN '31' ELSE '30' END";
            else if (type == "bytea")
                remoteRow += ", coalesce(encode(" + quoted + ", 'hex'), 'NULL')";
            else
                remoteRow += ", coalesce(encode(convert_to(" + quoted + "::text, 'WIN1252'), 'hex'), 'NULL')";
            localRow += std::string(localRow.empty() ? "" : " || ',' || ") + "CASE WHEN " + name + " IS NULL THEN 'NULL' ELSE lower(hex(" + name + ")) END";
        }
        remoteRow += ")";
        EXPECT_EQ(SchemaValue("SELECT coalesce(string_agg(r, ';' ORDER BY entry_id), '') FROM (SELECT entry_id, " +
                              remoteRow + " AS r FROM \"" + table + "\") rows"),
                  Value(Cache(), "SELECT coalesce(group_concat(r, ';'), '') FROM (SELECT " + localRow + " AS r FROM " +
                                     table + " ORDER BY entry_id)"))
            << table;
        ++compared;
    }
    EXPECT_EQ(compared, 22);
    EXPECT_EQ(SchemaValue("SELECT \"Name\" || '/' || \"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableType\" "
                          "WHERE \"TableId\" = -1002"),
              Value(Cache(), "SELECT Name || '/' || DbSyncFKClientEntryId FROM ConfigurableWindowTableType WHERE TableId = -1002"));
    // A row the program adds later takes an id after the ready-made ones.
    EXPECT_EQ(SchemaValue("INSERT INTO \"ConfigurableWindowTableType\" (\"TableId\", \"Name\") VALUES (9, 'x') "
                          "RETURNING \"entry_id\" > (SELECT max(\"entry_id\") FROM \"ConfigurableWindowTableType\" "
                          "WHERE \"TableId\" < 0)"),
              "t");
}

TEST_F(RemoteLaunch, ChangingStatementsAskFirstAndARefusalKeepsTheRowPending)
{
    StartAsUser();
    ASSERT_NE(started.application, nullptr) << started.status;
    // A new process: the boxes are on again, and its start writes nothing.
    Restart();
    statements.clear();
    wxTEST_DIALOG(Start(), UserNameAnswer(user), PasswordAnswer(password));
    ASSERT_NE(started.application, nullptr) << started.status;
    EXPECT_TRUE(PostgresqlDataBase::IsConfirmationEnabled());

    ConfigurableWindowTableTypeAccess row;
    row.SetTableId(ConfigurableWindow::TableId::From(7));
    row.SetName(MyString("Consultations"));
    bool refused = false;
    wxTEST_DIALOG(
        {
            try {
                row.Save(true);
            } catch (const MyException& error) {
                refused = std::string(error.GetDescription().GetCString()).find("Refused") != std::string::npos;
            }
        },
        MessageWith("Confirm", "Will execute query : INSERT", wxID_NO));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(started.application->HasExited());
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Consultations'"),
              "0");

    // Yes, then switching the boxes off: the kept row lands in the user's schema only.
    wxTEST_DIALOG(row.Save(true), MessageWith("Confirm", "Will execute query : INSERT", wxID_YES),
                  MessageWith("Confirm", "Disable further warnings ?", wxID_YES));
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Consultations'"),
              "1");
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM public.\"ConfigurableWindowTableType\" WHERE \"Name\" = 'Consultations'"),
              "0");
    // No box any more.
    row.SetName(MyString("Consultations du jour"));
    row.Save(true);
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Consultations du jour'"),
              "1");
}

TEST_F(RemoteLaunch, PendingChangesAreWrittenOnTheWayOut)
{
    StartAsUser();
    ASSERT_NE(started.application, nullptr) << started.status;
    {
        ConfigurableWindowTableTypeAccess row;
        row.SetTableId(ConfigurableWindow::TableId::From(8));
        row.SetName(MyString("Ordonnances"));
        row.Save(true);
        ConfigurableWindowTableTypeAccess again(row.GetConfigurableWindowTableTypeID());
        again.SetName(MyString("Ordonnances 2"));
        // Held by a living row object when the program ends.
        started.application->Exit(0);
    }
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Ordonnances 2'"), "1");
}

// Types `text` into the record dialog's one text entry, then answers OK.
class RecordDialogAnswer : public wxExpectModalBase<CW::TargetWindow::Dialog, RecordDialogAnswer> {
public:
    explicit RecordDialogAnswer(std::string text) : m_text(std::move(text)) {}

protected:
    int OnInvoked(CW::TargetWindow::Dialog* dialog) const override
    {
        const std::vector<CW::TextEntry*> entries = guitest::All<CW::TextEntry>(dialog);
        EXPECT_EQ(entries.size(), 1u);
        if (!entries.empty())
            entries.front()->SetValue(wxString::FromUTF8(m_text));
        return wxID_OK;
    }

private:
    std::string m_text;
};

TEST_F(RemoteLaunch, ARecordSavedThroughItsWindowLandsInTheUsersSchema)
{
    StartAsUser();
    ASSERT_NE(started.application, nullptr) << started.status;
    // A table outside every relation and a record window of one text entry on "Nom", through the
    // program's own facades: in the user's schema.
    handler_test::StoreSchema();
    const CW::WindowId card = CW::WindowId::From(70);
    viewdef::StoreType(card.Val(), "Fiche", handler_test::kOutside.Val());
    CW::Element::ElementConfiguration_t record;
    record.name = MyString("Nom");
    record.label_position = CW::Element::LABEL_LEFT;
    const DbId view = viewdef::StoreView(card.Val(), viewdef::ViewBlob("Fiche", CW::SelectedEntryWindow::Config_t()));
    {
        // Row objects must not outlive the process's registry.
        ConfigurableWindowGUIEntryAccess entry(viewdef::StoreEntry(view, viewdef::kTop, CW::NormalGuiElement::TextType,
                                                                   0, viewdef::WriteElementRecord(record),
                                                                   CW::Configuration::TextFieldType));
        entry.SetFieldTableId(handler_test::kOutside);
        entry.Save(true);
    }

    // A new process: the confirmation boxes are on again.
    Restart();
    wxTEST_DIALOG(Start(), UserNameAnswer(user), PasswordAnswer(password));
    ASSERT_NE(started.application, nullptr) << started.status;

    const std::string text = "Visite \xc3\xa0 domicile l'apr\xc3\xa8s-midi";
    CW::TargetWindow target(MyString("Fiche"), handler_test::kOutside, false, false,
                            MyArray<CW::FieldSelector::AdditionalTableInfo_t>(), CW::TargetWindow::DIALOG_TYPE, card,
                            MyArray<CW::TargetWindow::Entry_t>());
    DbId saved(DbId::INVALID_ID);
    CW::TargetWindow::ShowStatus_t status = CW::TargetWindow::STATUS_NONE;
    wxTEST_DIALOG(status = target.Show(saved, &CW::MainWindow::GetInstance(), false, DbId(DbId::NEW_ID),
                                       handler_test::Links(), MyArray<CW::ConfigurableString::ParentTableInfo_t>(),
                                       handler_test::AddCallback(), handler_test::AddCallback(),
                                       handler_test::Defaults(), false),
                  RecordDialogAnswer(text), MessageWith("Confirm", "Will execute query : INSERT", wxID_YES),
                  MessageWith("Confirm", "Disable further warnings ?", wxID_YES));
    EXPECT_EQ(status, CW::TargetWindow::STATUS_OK);
    ASSERT_NE(saved, DbId(DbId::INVALID_ID));
    ASSERT_NE(saved, DbId(DbId::NEW_ID));

    // Read back by the test's own connection: in the user's schema, under the record's id.
    std::string literal;
    for (char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string where = " WHERE \"TextEntries_0\" = '" + literal + "'";
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM \"ConfigurableWindowTableDataText\"" + where +
                          " AND \"TableDataID_CEID\" = " + std::to_string(saved.GetLocalId())),
              "1");
    EXPECT_EQ(SchemaValue("SELECT count(*) FROM public.\"ConfigurableWindowTableDataText\"" + where), "0");
}

TEST_F(RemoteLaunch, CancelledOrEmptyLoginEndsWithStatusZero)
{
    wxTEST_DIALOG(Start(), UserNameAnswer("", wxID_CANCEL));
    EXPECT_EQ(started.application, nullptr);
    EXPECT_EQ(started.status, 0);
    EXPECT_FALSE(IsRemoteDatabase());

    Restart();
    wxTEST_DIALOG(Start(), UserNameAnswer("   "), MessageWith(Caption(), "vide", wxID_OK), UserNameAnswer(user),
                  PasswordAnswer("", wxID_CANCEL));
    EXPECT_EQ(started.application, nullptr);
    EXPECT_EQ(started.status, 0);
    EXPECT_TRUE(statements.empty());
}

// A refused login: the password wrong, the role unknown, no schema of the user's name, no
// such database, or no server on the port; the message names the server's reason (or the
// client library's, when no server answered), never the program's own text for the log.
enum class Target { Configured, MissingDatabase, NoServer };
struct RefusalCase {
    const char* name;
    bool wrongPassword;
    bool unknownRole;
    bool schema;
    const char* reason;
    Target target = Target::Configured;
};

// A loopback port nothing listens on: one the system gave, let go at once.
std::string FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::string port;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = std::to_string(ntohs(address.sin_port));
    if (probe >= 0)
        close(probe);
    return port;
}

class RemoteLaunchRefusal : public RemoteLaunch, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override
    {
        makeSchema = GetParam().schema;
        RemoteLaunch::SetUp();
    }
};

TEST_P(RemoteLaunchRefusal, NamesUserServerAndDatabaseNeverThePassword)
{
    const RefusalCase& refusal = GetParam();
    const std::string login = refusal.unknownRole ? "Personne " + user : user;
    const std::string typed = refusal.wrongPassword ? password + "-wrong" : password;
    if (refusal.target != Target::Configured) {
        const std::string port = refusal.target == Target::NoServer ? FreePort() : Variable("KYL_TEST_PG_PORT");
        ASSERT_FALSE(port.empty());
        WriteConfiguration("[General]\nENABLE_REMOTE=1\nRemotePort=" + port + "\nRemoteDatabase=" + database +
                           (refusal.target == Target::MissingDatabase ? "_absent" : "") + "\n");
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    wxTEST_DIALOG(Start(), UserNameAnswer(login), PasswordAnswer(typed),
                  MessageWith("Zorvane", {"Utilisateur : " + login, refusal.reason},
                              {"PostgresqlDataBase", "Operation ", "Server returned", "Unable to connect"}, wxID_OK));
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(started.application, nullptr);
    EXPECT_NE(started.status, 0);
    EXPECT_FALSE(MainWindowShown());
    EXPECT_EQ(output.find(typed), std::string::npos);
    EXPECT_FALSE(InSomeFile(typed));
    EXPECT_FALSE(InSomeFile(password));
    // The log says it as the box did, in UTF-8 (the desktop's encoding).
    std::ifstream in(ApplicationFolder() / "exceptions.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(" : ERROR : Application : La connexion \xc3\xa0 la base de donn\xc3\xa9"
                       "es distante a \xc3\xa9" "chou\xc3\xa9.\n"),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(RemoteLaunch, RemoteLaunchRefusal,
                         ::testing::Values(RefusalCase{"WrongPassword", true, false, true,
                                                       "password authentication failed for user"},
                                           RefusalCase{"UnknownRole", false, true, true,
                                                       "password authentication failed for user"},
                                           RefusalCase{"MissingSchema", false, false, false, "does not exist"},
                                           RefusalCase{"MissingDatabase", false, false, true,
                                                       "_absent\" does not exist", Target::MissingDatabase},
                                           RefusalCase{"NoServer", false, false, true, "Connection refused",
                                                       Target::NoServer}),
                         [](const auto& info) { return std::string(info.param.name); });

// "ENABLE_REMOTE" other than 1: a local launch, no login asked.
class RemoteLaunchOff : public RemoteLaunch, public ::testing::WithParamInterface<const char*> {};

TEST_P(RemoteLaunchOff, LaunchesLocally)
{
    const std::string value = GetParam();
    WriteConfiguration(value == "absent" ? "[General]\n" : "[General]\nENABLE_REMOTE=" + value + "\n");
    Start();
    ASSERT_NE(started.application, nullptr) << started.status;
    EXPECT_FALSE(IsRemoteDatabase());
    EXPECT_TRUE(statements.empty());
    EXPECT_TRUE(MainWindowShown());
}

// A statement holding a long unbroken value (a layout's text) asked for real: the box and its
// buttons stand inside the screen, the statement wrapped and scrolled, and a click on its "Yes"
// runs it.
TEST_F(RemoteLaunch, AStatementLongerThanTheScreenIsAskedInABoxInsideTheScreen)
{
    StartAsUser();
    ASSERT_NE(started.application, nullptr) << started.status;
    Restart();
    wxTEST_DIALOG(Start(), UserNameAnswer(user), PasswordAnswer(password));
    ASSERT_NE(started.application, nullptr) << started.status;

    ConfigurableWindowTableTypeAccess row;
    row.SetTableId(ConfigurableWindow::TableId::From(8));
    row.SetName(MyString("Longue"));
    row.SetXmlDisplayData(MyString(std::string(5000, 'A').c_str()));
    const wxRect screen = wxDisplay(0u).GetClientArea();
    bool asked = false;
    realdialogs::AnswerTheOthers others([](wxDialog* dialog) { return dynamic_cast<MyMessageDialog*>(dialog) != nullptr; });
    realdialogs::WhenShown<MyMessageDialog>("Confirm", [&](MyMessageDialog& box) {
        asked = true;
        EXPECT_EQ(box.GetMessage().utf8_string().rfind("Will execute query : INSERT", 0), 0u) << box.GetMessage();
        EXPECT_TRUE(screen.Contains(box.GetScreenRect()))
            << "the box at " << box.GetScreenRect().x << "," << box.GetScreenRect().y << " "
            << box.GetScreenRect().width << "x" << box.GetScreenRect().height;
        wxWindow* yes = box.FindWindow(wxID_YES);
        ASSERT_NE(yes, nullptr);
        ASSERT_NE(box.FindWindow(wxID_NO), nullptr);
        for (wxWindow* button : {yes, box.FindWindow(wxID_NO)})
            EXPECT_TRUE(box.GetScreenRect().Contains(button->GetScreenRect())) << button->GetLabel() << " is off the box";
        ASSERT_TRUE(realdialogs::ClickButton(*yes)) << "the box's Yes never took a click";
    });
    row.Save(true);
    EXPECT_TRUE(asked) << "the statement was not asked in the program's own box";
    EXPECT_EQ(others.messages, std::vector<std::string>{"Disable further warnings ?"});
    EXPECT_EQ(SchemaValue("SELECT length(\"XmlDisplayData\") FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Longue'"),
              "5000");
}

INSTANTIATE_TEST_SUITE_P(RemoteLaunch, RemoteLaunchOff, ::testing::Values("absent", "0", "yes"),
                         [](const auto& info) { return std::string(info.param); });

// The tables diagram in remote mode, as the designer meets it: opened from the main window's
// configuration menu, a box dragged with the pointer, OK clicked. The remote confirmations are
// the program's own message boxes, answered as wxTEST_DIALOG answers a native box (GTK's box
// runs a loop of its own that no control of ours can end).
class DiagramAnswers : public wxModalDialogHook {
public:
    // `refuse` says No to the statement it takes; every other statement is answered Yes and
    // "Disable further warnings ?" No, so that every statement is asked.
    explicit DiagramAnswers(std::function<bool(const std::string&)> refuse) : m_refuse(std::move(refuse))
    {
        Register();
    }
    ~DiagramAnswers() override { Unregister(); }

    std::vector<std::string> asked;     // the statements, in the order they were asked
    std::vector<std::string> messages;  // every other message box's text

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        // A statement too long for the toolkit's box comes in the program's own.
        auto* own = dynamic_cast<MyMessageDialog*>(dialog);
        if (box == nullptr && own == nullptr) {
            if (dialog->GetTitle() == wxString(TranslatedString("Configuration des tables")))
                return wxID_NONE;  // the diagram: shown for real, driven by the pointer
            ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().utf8_string();
            return wxID_CANCEL;
        }
        const std::string text = (box != nullptr ? box->GetMessage() : own->GetMessage()).utf8_string();
        const std::string prefix = "Will execute query : ";
        if (text == "Disable further warnings ?")
            return wxID_NO;
        if (text.rfind(prefix, 0) == 0) {
            std::string statement = text.substr(prefix.size());
            statement = statement.substr(0, statement.rfind("\n\nOK ?"));
            asked.push_back(statement);
            return m_refuse(statement) ? wxID_NO : wxID_YES;
        }
        messages.push_back(text);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<bool(const std::string&)> m_refuse;
};

std::string Translated(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

// Whether `statement` writes a table type's layout; the row it names.
bool IsLayoutUpdate(const std::string& statement)
{
    return statement.rfind("UPDATE \"ConfigurableWindowTableType\" SET \"XmlDisplayData\" = ", 0) == 0;
}
std::string RowOf(const std::string& statement)
{
    const std::string where = "WHERE entry_id = ";
    const size_t at = statement.rfind(where);
    return at == std::string::npos ? std::string() : statement.substr(at + where.size());
}

// The statements of `asked` that were asked more than once.
std::set<std::string> AskedTwice(const std::vector<std::string>& asked)
{
    std::set<std::string> seen;
    std::set<std::string> twice;
    for (const std::string& statement : asked)
        if (!seen.insert(statement).second)
            twice.insert(statement);
    return twice;
}

// Real pointer input on `window`, each move awaited until the window has seen it.
class Pointer {
public:
    explicit Pointer(wxWindow& window) : m_window(window)
    {
        m_window.Bind(wxEVT_MOTION, &Pointer::OnMotion, this);
    }
    ~Pointer() { m_window.Unbind(wxEVT_MOTION, &Pointer::OnMotion, this); }

    bool MoveTo(const wxPoint& screen)
    {
        const int before = m_motions;
        m_input.MouseMove(screen);
        return guitest::WaitUntil([&] { return m_motions > before; });
    }
    // From `from` to `to` (screen points) with the left button held, in `steps` moves.
    bool Drag(const wxPoint& from, const wxPoint& to, int steps)
    {
        if (!MoveTo(from))
            return false;
        m_input.MouseDown();
        if (!guitest::WaitUntil([&] { return m_window.HasCapture(); }))
            return false;
        for (int step = 1; step <= steps; ++step)
            if (!MoveTo(from + (to - from) * step / steps))
                return false;
        m_input.MouseUp();
        return guitest::WaitUntil([&] { return !m_window.HasCapture(); });
    }

private:
    void OnMotion(wxMouseEvent& event)
    {
        ++m_motions;
        event.Skip();
    }
    wxWindow& m_window;
    wxUIActionSimulator m_input;
    int m_motions = 0;
};

class RemoteTablesDiagram : public RemoteLaunch {
protected:
    // The names of the three tables the designer made earlier, none placed yet.
    static inline const char* const kTables[] = {"Patients", "Consultations", "Medecins"};

    void SetUp() override
    {
        RemoteLaunch::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        // The configuration menu is the administrator's.
        WriteConfiguration("[General]\nENABLE_REMOTE=1\nAdminMode=1\nRemotePort=" + Variable("KYL_TEST_PG_PORT") +
                           "\nRemoteDatabase=" + database + "\n");
        StartAsUser();
        ASSERT_NE(started.application, nullptr) << started.status;
        int32_t table = 3;
        for (const char* name : kTables)
            ConfiguredTableTypes::Store(table++, name, ConfiguredTableTypes::Layout{ConfiguredTableTypes::Bank{0, 1}, {}, {}, {}}, {});
        // A new process: the boxes are on again.
        Restart();
        wxTEST_DIALOG(Start(), UserNameAnswer(user), PasswordAnswer(password));
        ASSERT_NE(started.application, nullptr) << started.status;
        ASSERT_TRUE(PostgresqlDataBase::IsConfirmationEnabled());
    }
    void TearDown() override
    {
        // What a failed case left pending is written on the way out: Yes, never a box shown.
        DiagramAnswers yes([](const std::string&) { return false; });
        RemoteLaunch::TearDown();
    }

    // Opens the diagram from the menu, drags the box named `table` by `by` with the pointer and
    // clicks OK; returns once the menu's command has ended.
    void MoveAndPressOK(const std::string& table, const wxPoint& by)
    {
        wxWeakRef<wxDialog> shown;
        bool opened = false;
        // The click's handler ends the dialog in the dialog's own loop, not in one of ours: a
        // click that missed would leave it open.
        wxTimer missed;
        missed.Bind(wxEVT_TIMER, [&shown](wxTimerEvent&) {
            if (shown && shown->IsModal()) {
                ADD_FAILURE() << "the diagram is still open";
                shown->EndModal(wxID_CANCEL);
            }
        });
        realdialogs::WhenShown<wxDialog>(Translated("Configuration des tables"), [&](wxDialog& dialog) {
            shown = &dialog;
            opened = true;
            missed.StartOnce(60000);
            if (!MoveAndClickOK(dialog, table, by)) {
                ADD_FAILURE() << "the diagram could not be driven";
                dialog.EndModal(wxID_CANCEL);
            }
        });
        CW::MainWindow& frame = CW::MainWindow::GetInstance();
        wxMenuBar* bar = frame.GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int id = bar->FindMenuItem(wxString::FromUTF8(Translated("Configuration")),
                                         wxString::FromUTF8(Translated("Configurer les tables")));
        ASSERT_NE(id, wxNOT_FOUND);
        wxCommandEvent choice(wxEVT_MENU, id);
        choice.SetEventObject(&frame);
        frame.ProcessWindowEvent(choice);
        missed.Stop();
        EXPECT_TRUE(opened) << "the diagram never showed";
    }

    // The stored layout of the table type row `entryId`, read by the test's own connection.
    std::string StoredLayout(const std::string& entryId)
    {
        return SchemaValue("SELECT \"XmlDisplayData\" FROM \"ConfigurableWindowTableType\" WHERE entry_id = " + entryId);
    }

    // How many refusals of `statement` the exception log holds (each raised refusal writes
    // its statement once; the traces added on its way up follow in the same record).
    size_t LoggedRefusals(const std::string& statement) const
    {
        const std::string refusal = "PostgresqlDataBase::Execute -> Operation " + statement + ", Refused by the user";
        size_t count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(Home().parent_path(), ignored)) {
            if (entry.path().filename() != "exceptions.log")
                continue;
            // The entries as they were logged: each line of an entry carries the stamp, taken off.
            std::ifstream in(entry.path(), std::ios::binary);
            std::string log;
            for (std::string line; std::getline(in, line);) {
                const std::string stamp = " : EXCEPTION : ";
                log += (line.size() > 17 && line.compare(17, stamp.size(), stamp) == 0 ? line.substr(17 + stamp.size()) : line) + "\n";
            }
            for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
                ++count;
        }
        return count;
    }

private:
    static bool MoveAndClickOK(wxDialog& dialog, const std::string& table, const wxPoint& by)
    {
        const std::vector<CW::Diagram::Canvas*> canvases = guitest::All<CW::Diagram::Canvas>(&dialog);
        if (canvases.size() != 1 || !guitest::WaitUntil([&] { return canvases[0]->IsShownOnScreen(); }))
            return false;
        CW::Diagram::Canvas& canvas = *canvases[0];
        CW::TableShape* box = nullptr;
        for (const auto& shape : canvas.GetManager().GetShapes())
            if (auto* found = dynamic_cast<CW::TableShape*>(shape.get());
                found != nullptr && found->GetNameLabel().GetText().utf8_string() == table)
                box = found;
        if (box == nullptr)
            return false;
        const wxRealPoint at = box->GetAbsolutePosition() + wxRealPoint(8, 8);
        const wxPoint from = canvas.ClientToScreen(canvas.ToDevice(wxPoint(int(at.x), int(at.y))));
        const wxRealPoint before = box->GetAbsolutePosition();
        Pointer pointer(canvas);
        if (!pointer.Drag(from, from + by, 6))
            return false;
        EXPECT_NE(box->GetAbsolutePosition(), before) << "the box did not move";
        wxButton* ok = nullptr;
        for (wxButton* button : guitest::All<wxButton>(&dialog))
            if (button->GetLabel().utf8_string() == Translated("OK"))
                ok = button;
        if (ok == nullptr)
            return false;
        // The layouts are written, and the confirmations asked, in the click's handler.
        wxUIActionSimulator click;
        click.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
        click.MouseClick();
        return true;
    }
};

// A No to one table's layout refuses that statement only: the other tables' layouts are asked
// once each and stored, the refused one is asked once in that save and once more, on its own,
// at the diagram's next save, which stores it.
TEST_F(RemoteTablesDiagram, ARefusedLayoutWaitsForItsOwnNextSave)
{
    std::string refused;
    {
        DiagramAnswers answers([&refused](const std::string& statement) {
            if (refused.empty() && IsLayoutUpdate(statement))
                refused = statement;
            return statement == refused;
        });
        MoveAndPressOK(kTables[0], wxPoint(160, 100));
        ASSERT_FALSE(refused.empty()) << "no layout was asked";
        const std::string row = RowOf(refused);
        std::set<std::string> others;
        EXPECT_EQ(AskedTwice(answers.asked), std::set<std::string>());
        for (const std::string& statement : answers.asked) {
            EXPECT_TRUE(IsLayoutUpdate(statement)) << statement;
            if (RowOf(statement) != row)
                others.insert(RowOf(statement));
        }
        EXPECT_EQ(std::count_if(answers.asked.begin(), answers.asked.end(),
                                [&](const std::string& statement) { return RowOf(statement) == row; }),
                  1);
        // Every table of the diagram had no place yet: each got one.
        EXPECT_GE(others.size(), std::size(kTables) - 1);
        for (const std::string& other : others)
            EXPECT_NE(StoredLayout(other), "") << other;
        EXPECT_EQ(StoredLayout(row), "");
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_NE(answers.messages[0].find(" 1 table(s) "), std::string::npos) << answers.messages[0];
        EXPECT_NE(answers.messages[0].find("Refused by the user"), std::string::npos) << answers.messages[0];
        EXPECT_EQ(LoggedRefusals(refused), 1u);
    }

    // Its own next save: the box moved again, its layout asked once, and stored.
    const std::string row = RowOf(refused);
    const std::string name = SchemaValue("SELECT \"Name\" FROM \"ConfigurableWindowTableType\" WHERE entry_id = " + row);
    DiagramAnswers answers([](const std::string&) { return false; });
    MoveAndPressOK(name, wxPoint(-60, 80));
    EXPECT_EQ(std::count_if(answers.asked.begin(), answers.asked.end(),
                            [&](const std::string& statement) { return RowOf(statement) == row; }),
              1);
    EXPECT_EQ(AskedTwice(answers.asked), std::set<std::string>());
    EXPECT_NE(StoredLayout(row), "");
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
    EXPECT_EQ(LoggedRefusals(refused), 1u);
}

TEST(RemoteLaunchIdentifier, QuotesEveryNameAsOneIdentifier)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dupont", "\"dupont\""},
        {"O'Neil", "\"O'Neil\""},
        {"a\"b", "\"a\"\"b\""},
        {"x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(std::string(Application::RemoteLaunch::QuoteIdentifier(name).GetCString()), quoted) << name;
}

}  // namespace remotelaunchtest
