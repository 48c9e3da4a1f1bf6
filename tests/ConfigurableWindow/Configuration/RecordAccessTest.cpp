// The record access, its live-record registry, its notifications and its entries on a real
// local cache ("Tulvo.db3" from the packaged script, a configured table type with read-only
// and writable sub-tables in every bank and flagged fields) and the real history file. Every
// statement SQLite runs on the cache is traced.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccessBuilder.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configuration/RowChangeRecords.h"
#include "tests/ConfigurableWindow/Configuration/ScriptTransactionCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/History/HistoryTestSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfiguredTableTypes::WithHistory;
using Access = ConfigurableWindowDataAccess;
using Cells = std::vector<std::vector<std::string>>;

// Tests the record access on a local SQLite cache by comparing what an access answers, what the
// tables hold, which statements ran and which change records were sent. The fixture stores two
// table types afresh for each test, CacheStatementLog gathers the cache's SQL and Listener gathers
// the class callbacks, noting for each call whether the registry's lock was free. Accesses to one
// stored record share its rows, so several tests open two of them and expect an edit, a discard or
// a rollback made through one to show in the other. The constant exists so that its initialiser
// registers the environment before the tests run.
[[maybe_unused]] ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// The statements run on "Tulvo.db3" by every connection opened after Start(), arguments
// written in; the history file's own statements (its transactions too) are left out.
class CacheStatementLog {
public:
    // Called from every SetUp, but the static local registers the hook just once per process.
    // SQLite calls such a hook for connections opened later, so a connection that is already open
    // stays untraced.
    static void Start()
    {
        static const bool started = [] {
            // The cast is how SQLite's interface wants it: the parameter is declared as a function
            // without arguments, although SQLite calls it with the three that Hook takes.
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Hook));
            return true;
        }();
        (void)started;
    }
    static void Clear() { Log().clear(); }
    // The statements beginning with one of `verbs`, in order.
    static std::vector<std::string> Starting(const std::vector<std::string>& verbs)
    {
        // A statement that begins with two of the given verbs would be listed twice, so callers
        // pass verbs that are not prefixes of each other. Order of execution is kept, which the
        // transaction tests rely on.
        std::vector<std::string> found;
        for (const std::string& statement : Log())
            for (const std::string& verb : verbs)
                if (statement.rfind(verb, 0) == 0)
                    found.push_back(statement);
        return found;
    }

private:
    // The list is a local static so that it is built on first use, whichever of Trace, Clear or
    // Starting comes first.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> statements;
        return statements;
    }
    static int Trace(unsigned int type, void*, void* statement, void* text)
    {
        // For a statement event SQLite passes the prepared statement as third argument and its SQL
        // text, with the parameters still unfilled, as fourth.
        const char* unexpanded = static_cast<const char*>(text);
        // SQLite reports the SQL run inside a trigger as a comment beginning with two dashes.
        // Leaving it out keeps the log to statements the program itself issued.
        if (type != SQLITE_TRACE_STMT || (unexpanded != nullptr && unexpanded[0] == '-' && unexpanded[1] == '-'))
            return 0;  // trigger programs
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        // The log is shared by all connections of the process, so the file behind each statement
        // decides whether it is kept. The name may be null, which has to be tested before a string
        // is made of it.
        const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
        if (file == nullptr || std::string(file).find("Tulvo.db3") == std::string::npos)
            return 0;
        // Gives the SQL with the bound values written in. It can return null, for instance when
        // memory runs out, and the unfilled text is logged then. The string belongs to the caller
        // and must go back through sqlite3_free, which accepts null.
        char* expanded = sqlite3_expanded_sql(stmt);
        Log().push_back(expanded != nullptr ? expanded : unexpanded);
        sqlite3_free(expanded);
        return 0;
    }
    static int Hook(sqlite3* connection, const char**, const struct sqlite3_api_routines*)
    {
        // The trace is set per connection, so it has to be done here, for each one as it opens.
        // Returning anything but SQLITE_OK would make the opening fail.
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &Trace, nullptr);
        return SQLITE_OK;
    }
};

// The table the rows of an INSERT go to.
std::string InsertedTable(const std::string& statement)
{
    // The statement must begin with this prefix. The name ends at the first space or parenthesis
    // after it, whichever comes first: "INSERT INTO ConfigurableWindowTableData(a" and the same
    // with a space before the parenthesis both give ConfigurableWindowTableData.
    const std::string prefix = "INSERT INTO ";
    const size_t end = statement.find_first_of(" (", prefix.size());
    return statement.substr(prefix.size(), end - prefix.size());
}

SubTableId Sub(int32_t id)
{
    return SubTableId::From(id);
}
SubTableIndex Index(uint32_t i)
{
    return SubTableIndex::From(i);
}
MyString Str(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    return MyString("%s", text);
}

// "Class: description" of the MyException `action` raises, or "none".
std::string Raised(const std::function<void()>& action)
{
    // Only MyException is turned into text; another exception type passes through and fails the
    // test. As "none" means that nothing was raised, tests that do not care about the message
    // compare against it.
    try {
        action();
    } catch (const MyException& error) {
        return std::string(error.GetClassName().GetCString()) + ": " + error.GetDescription().GetCString();
    }
    return "none";
}
// What Raised gives for a key missing from a dictionary. It is expected for a sub-table the record
// does not have and for a table that never had a class callback.
const char kNotFound[] = "MyDictionary: MyDictionary::Get : element does not exist";

// True when a thread other than this one can take the registry's lock now.
bool LockIsFree()
{
    auto& lock = Access::Builder::GetInstance().lock;
    bool free = false;
    // The attempt is made on another thread because the calling one may itself hold the lock: a
    // recursive lock would let it in again, and with a plain one the attempt would be undefined.
    // The result is read after join(), so the thread has finished writing it, and a lock that was
    // obtained is released at once.
    std::thread([&] {
        free = lock.try_lock();
        if (free)
            lock.unlock();
    }).join();
    return free;
}

// The class callbacks of a table, recording each record; `during` runs inside each call.
class Listener {
public:
    explicit Listener(const TableId& table) : table(table)
    {
        number = Access::RegisterClassCallback(table, &Listener::Heard, this);
    }
    ~Listener() { Access::UnregisterClassCallback(table, number); }
    // The registration points at this very object, so a copy would not be called, yet its
    // destructor would unregister the same number again.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::vector<uint32_t> Kinds() const
    {
        std::vector<uint32_t> kinds;
        for (const auto& record : records)
            kinds.push_back(record.kind);
        return kinds;
    }

    // Copies of the records in the order heard. Several tests clear this between steps so that
    // Kinds() covers a single step.
    std::vector<Access::CallbackData_t> records;
    // Filled together with records, one entry per call, so equal indexes belong to the same call
    // as long as neither list is cleared alone.
    std::vector<bool> lockFree;
    // May be empty. It can open accesses or throw, which is how the tests imitate a callback that
    // refuses a removal.
    std::function<void(const Access::CallbackData_t&)> during;

private:
    static void Heard(void* data, void* self)
    {
        auto& listener = *static_cast<Listener*>(self);
        const auto& record = *static_cast<const Access::CallbackData_t*>(data);
        // The record is stored before `during` runs, so a call that ends in an exception is still
        // counted among those heard.
        listener.records.push_back(record);
        listener.lockFree.push_back(LockIsFree());
        if (listener.during)
            listener.during(record);
    }

    TableId table;
    uint32_t number;
};

const TableId kTable = TableId::From(30);
// Same layout as kTable but no configured field. It serves to show that a record of one table
// cannot be opened as another's, and that a change to one table's type does not reach the other.
const TableId kOther = TableId::From(31);
const SubTableId kFields = Sub(0);

std::vector<ConfiguredTableTypes::Field> Fields()
{
    const auto& C = Configuration::TextStorageType;
    const auto& P = Configuration::PhoneticTextStorageType;
    const auto& T = Configuration::TableStorageType;
    const auto& B = Configuration::BufferStorageType;
    // Each line gives storage type, sub-table, index, label and field type. The gaps matter too:
    // text 0/8 and 0/9 have no type and must be reported as 0 when flagged. Entries 5 and 6 and
    // the phonetic "Ville" carry the history flag, so that a report losing this flag would be
    // noticed.
    return {
        {C, 0, 0, "Actif", Configuration::BoolFieldType},
        {C, 0, 1, "Naissance", Configuration::DateFieldType},
        {C, 0, 2, "Heure", Configuration::TimeFieldType},
        {C, 0, 3, "Deces", Configuration::OptionalDateFieldType},
        {C, 0, 4, "Options", Configuration::BitwiseBoolFieltType},
        {C, 0, 5, "Visite", WithHistory(Configuration::DateFieldType)},
        {C, 0, 6, "Nom", WithHistory(Configuration::TextFieldType)},
        {C, 0, 7, "Prenom", Configuration::TextFieldType},
        {C, -1, 0, "Code", Configuration::TextFieldType},
        {C, 1, 2, "Courriel", Configuration::EMailFieldType},
        {P, 0, 0, "Ville", WithHistory(Configuration::PhoneticTextFieldType)},
        {T, 0, 1, "Sexe", Configuration::TableFieldType},
        {B, 0, 0, "Photo", Configuration::ImageFieldType},
    };
}

// Text -1, 0, 1; phonetic text, table link and buffer -1, 0.
const ConfiguredTableTypes::Layout kLayout{{1, 2}, {1, 1}, {1, 1}, {1, 1}};

class RecordAccessTest : public FacadeTest {
protected:
    void SetUp() override
    {
        // Has to come before the base set-up, because only connections opened after the hook is
        // registered are traced.
        CacheStatementLog::Start();
        FacadeTest::SetUp();
        // The mode flag is global to the process, so it is put to local explicitly, before the
        // table types are stored.
        UseRemoteDatabase = 0;
        PluginManager::RegisterRunningPlugin(PluginId::From(-1), &UserSymbols);
        ConfiguredTableTypes::Store(kTable.Val(), "Patients", kLayout, Fields());
        ConfiguredTableTypes::Store(kOther.Val(), "Autres", kLayout, {});
    }
    void TearDown() override
    {
        // Undoes the registration before the base tear-down, in the reverse order of SetUp. One
        // test runs TearDown and SetUp again in its own body, so the pair has to work repeatedly
        // within a process.
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        FacadeTest::TearDown();
    }

    // A stored record of kTable with "Dupont" in text 0/6.
    DbId StoredRecord(const char* name = "Dupont")
    {
        // The access ends as the function returns, so the record is closed when the caller gets
        // its id and a later access has to load it.
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.SetTextEntries(Str(name), kFields, Index(6));
        access.Save(true, false);
        return access.GetConfigurableWindowData();
    }
    std::string Count(const char* bank, const DbId& record)
    {
        // Rows marked as locally deleted are still in the table, so the condition on that column
        // is needed to count live rows only. The bank name completes the table name, as in "Text"
        // or "Buffer".
        return One(std::string("SELECT COUNT(*) FROM ConfigurableWindowTableData") + bank +
                   " WHERE TableDataID_CEID = " + std::to_string(record.GetId()) + " AND DbSyncLocallyDeleted = 0");
    }
    // A value-list entry of kTable, to link to.
    static DbId Choice()
    {
        // The row needs its table and has to be saved before its id can be used as the target of a
        // table link.
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(kTable);
        row.Save(true);
        return row.GetConfigurableWindowTableContentID();
    }
    // Counts live heads over all tables, not just kTable, so it may be compared with "0" or "1"
    // only while a test has made no other record.
    std::string Heads() { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted = 0"); }
};

TEST_F(RecordAccessTest, ANewRecordHasAFreshRowPerSubTableWithTheTypedDefaultsAndStoresNothing)
{
    Access access(kTable, DbId(DbId::NEW_ID), false);
    EXPECT_EQ(access.GetMainTableId(), kTable);
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));
    for (int32_t sub : {-1, 0, 1})
        EXPECT_TRUE(access.TextEntriesIsValid(Sub(sub))) << sub;
    for (int32_t sub : {-1, 0}) {
        EXPECT_TRUE(access.PhoneticTextEntriesIsValid(Sub(sub)));
        EXPECT_TRUE(access.TableEntriesIsValid(Sub(sub)));
        EXPECT_TRUE(access.BufferEntriesIsValid(Sub(sub)));
    }
    // Ids just outside the layout: text goes from -1 to 1, phonetic text from -1 to 0. So -2 is
    // one too low for the first and 1 is one too high for the second.
    EXPECT_FALSE(access.TextEntriesIsValid(Sub(-2)));
    EXPECT_FALSE(access.PhoneticTextEntriesIsValid(Sub(1)));
    EXPECT_EQ(access.GetTextAccess(Sub(1))->GetSubTableId(), Sub(1));
    EXPECT_EQ(access.GetBufferAccess(Sub(-1))->GetTableId(), kTable);

    // Defaults by field type, the save-history flag ignored (the flagged date of index 5).
    const std::vector<std::pair<uint32_t, std::string>> defaults = {
        {0, "0"}, {1, "2000-01-01"}, {2, "00:00:00"}, {3, "0000-00-00"}, {4, "0"}, {5, "2000-01-01"}, {6, ""}, {7, ""}};
    // The stored text is compared first and the typed getters afterwards, so that a wrong default
    // can be told from a wrong conversion.
    for (const auto& [index, text] : defaults)
        EXPECT_EQ(access.GetTextEntries(kFields, Index(index)).GetCString(), text) << index;
    EXPECT_FALSE(access.GetBooleanEntries(kFields, Index(0)).GetValue());
    EXPECT_TRUE(access.GetDateEntries(kFields, Index(1)) == MyDate(1, 1, 2000));
    EXPECT_TRUE(access.GetTimeEntries(kFields, Index(2)) == MyHour(0, 0, 0));
    EXPECT_TRUE(access.GetOptionalDateEntries(kFields, Index(3)) == MyDate::INVALID_DATE);
    // Filling in the defaults must not count as a change, otherwise merely opening a new record
    // would mark it as modified.
    EXPECT_FALSE(access.IsModified());
    EXPECT_EQ(Heads(), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText"), "0");
}

TEST_F(RecordAccessTest, SaveOfANewRecordWritesTheHeadThenEveryBankInOneTransactionThenAnnouncesIt)
{
    Listener listener(kTable);
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.SetTextEntries(Str("Dupont"), kFields, Index(6));
    // Emptied after the access was opened and the entry set, so that BEGIN is the first statement
    // kept.
    CacheStatementLog::Clear();
    access.Save(true, false);

    const DbId record = access.GetConfigurableWindowData();
    ASSERT_FALSE(record == DbId(DbId::NEW_ID));
    const auto statements = CacheStatementLog::Starting({"BEGIN", "COMMIT", "ROLLBACK", "INSERT"});
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front(), "BEGIN TRANSACTION");
    EXPECT_EQ(statements.back(), "COMMIT TRANSACTION");
    std::vector<std::string> tables;
    // Skips the first and last statements, BEGIN and COMMIT. One in between that is not an INSERT
    // is kept in full, so a nested transaction statement would show up in the comparison below.
    for (size_t i = 1; i + 1 < statements.size(); ++i)
        tables.push_back(statements[i].rfind("INSERT", 0) == 0 ? InsertedTable(statements[i]) : statements[i]);
    const std::string head = "ConfigurableWindowTableData";
    // Ten inserts in a fixed order: the head, three text rows, then two each for phonetic text,
    // buffer and table link. The head has to come first because the bank rows carry its identity.
    EXPECT_EQ(tables, (std::vector<std::string>{head, head + "Text", head + "Text", head + "Text", head + "PhoneticText",
                                                head + "PhoneticText", head + "Buffer", head + "Buffer", head + "Table",
                                                head + "Table"}));
    EXPECT_EQ(Count("Text", record), "3");
    EXPECT_EQ(Count("Buffer", record), "2");
    EXPECT_EQ(One("SELECT TextEntries_6 FROM ConfigurableWindowTableDataText WHERE SubTableId = 0"), "Dupont");
    // The bank rows name the record by its synchronised identity.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataTable WHERE TableDataID_BV = 7 AND TableDataID_CID = 42"),
              "2");

    // Kind 0 once, with the record id, once the lock was free.
    ASSERT_EQ(listener.Kinds(), std::vector<uint32_t>{0});
    EXPECT_TRUE(listener.records[0].id == record);
    // The lock was free during the call itself, not just after the save, so a callback on another
    // thread's behalf would not have to wait for Save to finish.
    EXPECT_TRUE(listener.lockFree[0]);
    EXPECT_TRUE(LockIsFree());
    // The flagged name has its first history row.
    EXPECT_FALSE(access.IsModified());
}

TEST_F(RecordAccessTest, SaveWithoutCreateOnANewRecordStoresNothingAndAnnouncesNothing)
{
    Listener listener(kTable);
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.SetTextEntries(Str("Dupont"), kFields, Index(6));
    // With the first argument false a record that has no stored row is left alone. The call does
    // not fail; the access simply stays new and no transaction remains open.
    access.Save(false, false);
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));
    EXPECT_EQ(Heads(), "0");
    EXPECT_TRUE(listener.records.empty());
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
}

TEST_F(RecordAccessTest, SaveBeginsNoTransactionWhenToldOrWhenOneIsOpen)
{
    const DbId record = StoredRecord();
    Access access(kTable, record, false);
    // Two passes for two reasons not to begin. In the first no transaction is open and the second
    // argument tells the save not to start one; in the second that argument is false and the save
    // has to notice the caller's open transaction.
    for (bool inOpenTransaction : {false, true}) {
        access.SetTextEntries(Str(inOpenTransaction ? "Durand" : "Martin"), kFields, Index(7));
        if (inOpenTransaction)
            ConfigurableWindowTableDataAccess::BeginTransaction();
        // Comes after BeginTransaction, so the caller's BEGIN is not mistaken for one of the
        // save's.
        CacheStatementLog::Clear();
        access.Save(true, !inOpenTransaction);
        EXPECT_TRUE(CacheStatementLog::Starting({"BEGIN", "COMMIT"}).empty()) << inOpenTransaction;
        // Exactly one UPDATE although the record has three text rows: only the row that changed is
        // written.
        EXPECT_EQ(CacheStatementLog::Starting({"UPDATE ConfigurableWindowTableDataText"}).size(), 1u);
        if (inOpenTransaction) {
            // The save must leave the transaction to its owner, which ends it on the next line.
            EXPECT_TRUE(ConfigurableWindowTableDataAccess::IsInTransaction());
            ConfigurableWindowTableDataAccess::CommitTransaction();
        }
    }
    EXPECT_EQ(One("SELECT TextEntries_7 FROM ConfigurableWindowTableDataText WHERE SubTableId = 0"), "Durand");
}

TEST_F(RecordAccessTest, AFailedSaveIsRolledBackLeavingTheRecordNewWithItsEntriesAndTheLockFree)
{
    Listener listener(kTable);
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.SetTextEntries(Str("Dupont"), kFields, Index(6));
    access.SetBufferEntries(Buffer(Str("image")), Sub(0), Index(0));
    // The trigger stops the first buffer insert. Head, text and phonetic text rows are written
    // before the buffers, so the failure comes in the middle of the save and the zero counts below
    // can only result from a rollback.
    Run("CREATE TRIGGER refuse BEFORE INSERT ON ConfigurableWindowTableDataBuffer BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(access.Save(true, false), MyException);

    EXPECT_TRUE(LockIsFree());
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
    EXPECT_EQ(Heads(), "0");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText"), "0");
    EXPECT_TRUE(listener.records.empty());
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));
    // The entries stay in memory after the failure, so the user's input is not lost with the
    // transaction.
    EXPECT_STREQ(access.GetTextEntries(kFields, Index(6)).GetCString(), "Dupont");

    Run("DROP TRIGGER refuse");
    // The same access tries again. It must insert all rows anew, including those that had already
    // been inserted once before the rollback, so the text bank has to hold three rows and not
    // fewer.
    access.Save(true, false);
    const DbId record = access.GetConfigurableWindowData();
    EXPECT_EQ(Heads(), "1");
    EXPECT_EQ(Count("Text", record), "3");
    EXPECT_EQ(One("SELECT TextEntries_6 FROM ConfigurableWindowTableDataText WHERE SubTableId = 0"), "Dupont");
    EXPECT_EQ(One("SELECT BufferEntries_0 FROM ConfigurableWindowTableDataBuffer WHERE SubTableId = 0"), "image");
    // A single kind 0 for two attempts: the failed one announced nothing.
    EXPECT_EQ(listener.Kinds(), std::vector<uint32_t>{0});
}

TEST_F(RecordAccessTest, LoadingAStoredRecordCreatesAndSavesTheRowsItLacks)
{
    const DbId record = StoredRecord();
    // Takes away one of the two phonetic text rows and, on the next line, both buffer rows, so
    // that a partly filled and an empty bank are repaired by the same load.
    Run("DELETE FROM ConfigurableWindowTableDataPhoneticText WHERE SubTableId = -1");
    Run("DELETE FROM ConfigurableWindowTableDataBuffer");
    {
        Access access(kTable, record, false);
        EXPECT_STREQ(access.GetTextEntries(kFields, Index(6)).GetCString(), "Dupont");
    }
    // The access was only opened and read, never saved by the test, so the missing rows were
    // stored by the load itself.
    EXPECT_EQ(Count("PhoneticText", record), "2");
    EXPECT_EQ(Count("Buffer", record), "2");
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataBuffer WHERE TableId = 30 AND SubTableId = -1"), "1");
}

TEST_F(RecordAccessTest, DuplicateRowsOrAnotherTablesRecordFailTheLoadWithTheLockFree)
{
    const DbId record = StoredRecord();
    const std::string id = std::to_string(record.GetId());
    // The 4294967295 in the messages is sub-table -1 printed as an unsigned 32-bit number, that is
    // 2^32 - 1.
    const std::vector<std::pair<std::string, std::string>> duplicates = {
        {"Text", "Two or more entries for text id " + id + ", table id 4294967295"},
        {"PhoneticText", "Two or more entries for phonetic text id " + id + ", table id 4294967295"},
        {"Buffer", "Two or more entries for buffer id " + id + ", table id 4294967295"},
        {"Table", "Two or more entries for table id " + id + ", table id 4294967295"},
    };
    for (const auto& [bank, message] : duplicates) {
        const std::string table = "ConfigurableWindowTableData" + bank;
        // Duplicates the row of sub-table -1 by way of a temporary table, so that no column has to
        // be named. The copy needs another entry_id to stand beside the original, hence the shift
        // by 1000.
        Run("CREATE TEMP TABLE copy AS SELECT * FROM " + table + " WHERE SubTableId = -1");
        Run("UPDATE copy SET entry_id = entry_id + 1000");
        Run("INSERT INTO " + table + " SELECT * FROM copy");
        try {
            Access access(kTable, record, false);
            // Reached only if the constructor did not throw, which is the failure being tested
            // for.
            ADD_FAILURE() << bank;
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetDescription().GetCString(), message.c_str());
            EXPECT_STREQ(error.GetFunctionName().GetCString(), "InternalChangeConfigurableWindowData");
        }
        EXPECT_TRUE(LockIsFree()) << bank;
        // Removes just the copy, so the next bank is tested with this one intact again; otherwise
        // the error of an earlier bank could be raised instead.
        Run("DELETE FROM " + table + " WHERE entry_id IN (SELECT entry_id FROM copy)");
        Run("DROP TABLE copy");
    }
    // The record belongs to kTable.
    try {
        Access access(kOther, record, false);
        ADD_FAILURE();
    } catch (const MyException& error) {
        EXPECT_STREQ(error.GetDescription().GetCString(), "Invalid handled id");
    }
    // A table without a table type.
    try {
        // The lookup of the table type finds nothing for 99, and taking element 0 of an empty
        // result raises the index error expected below.
        Access access(TableId::From(99), DbId(DbId::NEW_ID), false);
        ADD_FAILURE();
    } catch (const MyException& error) {
        EXPECT_STREQ(error.GetDescription().GetCString(), "Invalid id : 0 (nb_elements : 0)");
    }
    EXPECT_TRUE(LockIsFree());
    // After all these failed loads the record still opens, so none of them left anything behind
    // that blocks it.
    Access again(kTable, record, false);
    EXPECT_STREQ(again.GetTextEntries(kFields, Index(6)).GetCString(), "Dupont");
}

TEST_F(RecordAccessTest, ChangingRecordsRebindsEveryRowAndNewGivesFreshRows)
{
    const DbId first = StoredRecord("Dupont");
    const DbId second = StoredRecord("Martin");
    Access access(kTable, first, false);
    access.ChangeConfigurableWindowData(second);
    EXPECT_TRUE(access.GetConfigurableWindowData() == second);
    EXPECT_STREQ(access.GetTextEntries(kFields, Index(6)).GetCString(), "Martin");
    // Going back to a new record must bring the defaults, not the previous record's text: index 6
    // is empty again and the date at index 1 is 2000-01-01.
    access.ChangeConfigurableWindowData(DbId(DbId::NEW_ID));
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));
    EXPECT_STREQ(access.GetTextEntries(kFields, Index(6)).GetCString(), "");
    EXPECT_STREQ(access.GetTextEntries(kFields, Index(1)).GetCString(), "2000-01-01");
}

TEST_F(RecordAccessTest, RemoveAnnouncesItAroundTheRemovalAndAVetoRollsItBack)
{
    const DbId record = StoredRecord();
    {
        Listener listener(kTable);
        bool veto = true;
        // Throws on kind 2 only, the announcement made before the removal. The flag is captured by
        // reference, so setting it to false below lets the second attempt pass with the same
        // listener.
        listener.during = [&](const Access::CallbackData_t& data) {
            if (data.kind == 2 && veto)
                throw MyException("Test", "Veto", "refused");
        };
        Listener other(kTable);
        Access access(kTable, record, false);
        // The callback's own exception type does not come through; the caller gets
        // CallbackHandler::ExceptionGenerated instead.
        EXPECT_THROW(access.Remove(false), CallbackHandler::ExceptionGenerated);
        EXPECT_EQ(listener.Kinds(), (std::vector<uint32_t>{2, 4}));
        // The second listener hears the same two kinds although the first one threw: 2 for the
        // intended removal and 4 once it was undone. A listener that reacted to 2 can go back on
        // 4.
        EXPECT_EQ(other.Kinds(), (std::vector<uint32_t>{2, 4}));
        EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
        EXPECT_EQ(Heads(), "1");
        EXPECT_EQ(Count("Text", record), "3");

        veto = false;
        listener.records.clear();
        // A second access on the same record while the vetoed one is still open. Only records is
        // cleared before it, so lockFree no longer matches it by index.
        Access again(kTable, record, false);
        again.Remove(false);
        // The head's own removal report (3) comes between the access's 2 and 3.
        EXPECT_EQ(listener.Kinds(), (std::vector<uint32_t>{2, 3, 3}));
        for (const auto& data : listener.records)
            EXPECT_TRUE(data.id == record);
    }
    EXPECT_EQ(Heads(), "0");
    EXPECT_EQ(Count("Text", record), "0");
    EXPECT_EQ(Count("Table", record), "0");

    // A new record's removal sends nothing.
    Listener listener(kTable);
    // No row exists yet, so there is nothing to remove and nothing to tell.
    Access fresh(kTable, DbId(DbId::NEW_ID), false);
    fresh.Remove(false);
    EXPECT_TRUE(listener.records.empty());
}

TEST_F(RecordAccessTest, ASilentAccessSendsNoKindOfItsOwnButItsRowsChangesAreReported)
{
    Listener listener(kTable);
    // The third argument makes the access silent. Without it the same steps would give 0 for the
    // save, 1 for the setter and 2, 3, 3 for the removal; here only the setter's 1 and the 3 sent
    // by the head row remain.
    Access access(kTable, DbId(DbId::NEW_ID), true);
    access.Save(true, false);
    access.SetTextEntries(Str("Dupont"), kFields, Index(6));
    access.Save(true, false);
    access.Remove(false);
    // Kind 1 of the setter and the head's removal report only.
    EXPECT_EQ(listener.Kinds(), (std::vector<uint32_t>{1, 3}));
}

TEST_F(RecordAccessTest, AnEntrySetOnAStoredRecordIsReportedAtOnceByItsStoredFieldType)
{
    // The definitions are read as a record of the table is read: a sub-table left without its
    // definition row is so from the start.
    Run("UPDATE ConfigurableWindowTableTypePhoneticText SET DbSyncLocallyDeleted = 1 WHERE TableId = 30 AND "
        "SubTableId = -1");
    const DbId record = StoredRecord();
    Listener listener(kTable);
    Access fresh(kTable, DbId(DbId::NEW_ID), false);
    // Edits of a record that is not stored yet are not reported, as there is no id a listener
    // could use.
    fresh.SetTextEntries(Str("x"), kFields, Index(6));
    EXPECT_TRUE(listener.records.empty());

    Access access(kTable, record, false);
    const DbId choice = Choice();
    // Runs in step with `expected`: entry i of one belongs to entry i of the other, so both lists
    // have to be changed together.
    const std::vector<std::function<void()>> setters = {
        [&] { access.SetTextEntries(Str("Durand"), kFields, Index(6)); },
        [&] { access.SetPhoneticTextEntries(Str("Lyon"), Sub(0), Index(0)); },
        [&] { access.SetTableEntries(choice, Sub(0), Index(1)); },
        [&] { access.SetBufferEntries(Buffer(Str("png")), Sub(0), Index(0)); },
        [&] { access.SetTextEntries(Str("AB12"), Sub(-1), Index(0)); },
    };
    const std::vector<Access::ModifiedField_t> expected = {
        {WithHistory(Configuration::TextFieldType), Sub(0), Index(6)},
        {WithHistory(Configuration::PhoneticTextFieldType), Sub(0), Index(0)},
        {Configuration::TableFieldType, Sub(0), Index(1)},
        {Configuration::ImageFieldType, Sub(0), Index(0)},
        {Configuration::TextFieldType, Sub(-1), Index(0)},
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        listener.records.clear();
        setters[i]();
        // The kind is checked right after the setter, with no save between, so the report has to
        // be sent from within the call.
        ASSERT_EQ(listener.Kinds(), std::vector<uint32_t>{1}) << i;
        const auto& data = listener.records[0];
        EXPECT_TRUE(data.id == record);
        ASSERT_EQ(data.modifiedFields.GetSize(), 1u) << i;
        const auto& field = data.modifiedFields.GetElement(0);
        // As stored: the flag is part of the raw value.
        EXPECT_EQ(field.type.RawVal(), expected[i].type.RawVal()) << i;
        EXPECT_EQ(field.subTableId, expected[i].subTableId);
        EXPECT_EQ(field.subTableIndex, expected[i].subTableIndex);
    }
    // A sub-table without a definition row is reported without the field.
    listener.records.clear();
    // The row's definition was marked as deleted at the start. The change is still announced with
    // kind 1, but its field list is empty, so listeners must be ready for a record without fields.
    access.SetPhoneticTextEntries(Str("Lyon"), Sub(-1), Index(2));
    ASSERT_EQ(listener.Kinds(), std::vector<uint32_t>{1});
    EXPECT_EQ(listener.records[0].modifiedFields.GetSize(), 0u);
}

// A sub-table found without its definition row is asked again once the definitions change: a
// row the designer makes then gives the next report its field. The same in a second database
// opened after the first in the process (the registry and its databases closed in between).
TEST_F(RecordAccessTest, ADefinitionRowMadeLaterIsReadByTheNextReport)
{
    for (const char* database : {"first database", "second database"}) {
        SCOPED_TRACE(database);
        // The second pass swaps the database by hand. Listener and access are locals of the loop
        // body and have already ended by then; the framework's own tear-down later closes the
        // set-up made here.
        if (database[0] == 's') {
            TearDown();
            SetUp();
        }
        Run("UPDATE ConfigurableWindowTableTypePhoneticText SET DbSyncLocallyDeleted = 1 WHERE TableId = 30 AND "
            "SubTableId = -1");
        const DbId record = StoredRecord();
        Listener listener(kTable);
        Access access(kTable, record, false);
        access.SetPhoneticTextEntries(Str("Lyon"), Sub(-1), Index(2));
        ASSERT_EQ(listener.Kinds(), std::vector<uint32_t>{1});
        // The access has now looked for the definition and found none. That missing answer is what
        // must not be kept for good.
        EXPECT_EQ(listener.records[0].modifiedFields.GetSize(), 0u) << "no definition row";

        {
            ConfigurableWindowTableTypePhoneticTextAccess definition;
            definition.SetTableId(kTable);
            definition.SetSubTableId(Sub(-1));
            // Gives index 2 a type with the history flag, the very entry set before and after, so
            // that the next report can be matched to this new row.
            definition.SetPhoneticTextEntriesTypes(WithHistory(Configuration::PhoneticTextFieldType), Index(2));
            definition.Save(true);
        }
        listener.records.clear();
        // Done through the access opened before the definition existed, so it is not reopening the
        // record that brings the field in. The text differs from the first one to make it a real
        // change.
        access.SetPhoneticTextEntries(Str("Lille"), Sub(-1), Index(2));
        ASSERT_EQ(listener.Kinds(), std::vector<uint32_t>{1});
        ASSERT_EQ(listener.records[0].modifiedFields.GetSize(), 1u) << "the row made since";
        const auto& field = listener.records[0].modifiedFields.GetElement(0);
        EXPECT_EQ(field.type.RawVal(), WithHistory(Configuration::PhoneticTextFieldType).RawVal());
        EXPECT_EQ(field.subTableId, Sub(-1));
        EXPECT_EQ(field.subTableIndex, Index(2));
    }
}

// A change record flagging several entries of one bank row gives one record listing each, in
// entry order, by the type its table type stores (an unused slot's 0 too); the facades' relay
// folds a table link's three flags into one. Entries of two sub-tables set and then saved give
// one record per change, at the change, and none at the save.
TEST_F(RecordAccessTest, AChangeRecordFlaggingSeveralEntriesListsThemAllInOneRecord)
{
    using TextRows = CacheConfigurableWindowTableDataTextAccess;
    using PhoneticRows = CacheConfigurableWindowTableDataPhoneticTextAccess;
    using TableRows = CacheConfigurableWindowTableDataTableAccess;
    const DbId record = StoredRecord();
    Access access(kTable, record, false);
    const DbId choice = Choice();
    Listener listener(kTable);

    access.SetTextEntries(Str("Jean"), kFields, Index(7));
    access.SetTextEntries(Str("a@b.c"), Sub(1), Index(2));
    access.Save(true, false);
    // Two edits in two sub-tables give two records, each with one field; the save that followed
    // added no third.
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1, 1}));
    ASSERT_EQ(listener.records[0].modifiedFields.GetSize(), 1u);
    EXPECT_EQ(listener.records[0].modifiedFields.GetElement(0).subTableId, kFields);
    ASSERT_EQ(listener.records[1].modifiedFields.GetSize(), 1u);
    EXPECT_EQ(listener.records[1].modifiedFields.GetElement(0).subTableId, Sub(1));
    EXPECT_EQ(listener.records[1].modifiedFields.GetElement(0).type.RawVal(), Configuration::EMailFieldType.RawVal());

    RowChangeRecords<TextRows> text(TextRows::DefaultDbPath);
    RowChangeRecords<PhoneticRows> phonetic(PhoneticRows::DefaultDbPath);
    RowChangeRecords<TableRows> table(TableRows::DefaultDbPath);
    using R = TextRows::CallbackData_t;
    const FieldType unused = FieldType::FromRaw(0);
    // The first member runs a setter and has its record sent again with the given flags raised
    // too; the second is the list then expected. Setting entry 6 while flagging 5 must list 5
    // first, since the order follows the entries. Indexes without a configured type appear with
    // raw type 0 instead of being dropped, and one flag out of a link's three, here _CID, is
    // enough to list it.
    const std::vector<std::pair<std::function<void()>, std::vector<Access::ModifiedField_t>>> cases = {
        {Flagging(text, [&] { access.SetTextEntries(Str("10:30:00"), kFields, Index(2)); }, &R::TextEntries_7Modified),
         {{Configuration::TimeFieldType, kFields, Index(2)}, {Configuration::TextFieldType, kFields, Index(7)}}},
        {Flagging(text, [&] { access.SetTextEntries(Str("Martin"), kFields, Index(6)); }, &R::TextEntries_5Modified),
         {{WithHistory(Configuration::DateFieldType), kFields, Index(5)},
          {WithHistory(Configuration::TextFieldType), kFields, Index(6)}}},
        {Flagging(text, [&] { access.SetTextEntries(Str("Paul"), kFields, Index(7)); }, &R::TextEntries_9Modified,
                  &R::TextEntries_0Modified),
         {{Configuration::BoolFieldType, kFields, Index(0)},
          {Configuration::TextFieldType, kFields, Index(7)},
          {unused, kFields, Index(9)}}},
        {Flagging(text, [&] { access.SetTextEntries(Str("c@d.e"), Sub(1), Index(2)); }, &R::TextEntries_3Modified),
         {{Configuration::EMailFieldType, Sub(1), Index(2)}, {unused, Sub(1), Index(3)}}},
        {Flagging(phonetic, [&] { access.SetPhoneticTextEntries(Str("Lyon"), Sub(0), Index(0)); },
                  &PhoneticRows::CallbackData_t::PhoneticTextEntries_4Modified),
         {{WithHistory(Configuration::PhoneticTextFieldType), Sub(0), Index(0)}, {unused, Sub(0), Index(4)}}},
        {Flagging(table, [&] { access.SetTableEntries(choice, Sub(0), Index(1)); },
                  &TableRows::CallbackData_t::TableEntries_3_CIDModified),
         {{Configuration::TableFieldType, Sub(0), Index(1)}, {unused, Sub(0), Index(3)}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        listener.records.clear();
        cases[c].first();
        // The setter's own record, then the one sent again.
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1, 1})) << c;
        // Record 0 is the setter's own with a single field, so the comparison uses the second.
        const auto& data = listener.records[1];
        EXPECT_TRUE(data.id == record) << c;
        ExpectFields(data, cases[c].second, c);
    }
}

TEST_F(RecordAccessTest, EveryClassCallbackRunsThenTheFailureIsRaised)
{
    const DbId record = StoredRecord();
    // Registered before the other listener, so its exception comes up while the second has yet to
    // be called.
    Listener failing(kTable);
    failing.during = [](const Access::CallbackData_t&) { throw MyException("Test", "Heard", "refused"); };
    Listener second(kTable);
    Access access(kTable, record, false);
    // The exception reaches the caller of the setter only after both listeners were called, as the
    // two checks below show.
    EXPECT_THROW(access.SetTextEntries(Str("Durand"), kFields, Index(7)), CallbackHandler::ExceptionGenerated);
    EXPECT_EQ(failing.Kinds(), std::vector<uint32_t>{1});
    EXPECT_EQ(second.Kinds(), std::vector<uint32_t>{1});

    // A table that never had a class callback; an emptied handler is reused.
    EXPECT_EQ(Raised([] { Access::UnregisterClassCallback(TableId::From(77), 0); }), kNotFound);
}

TEST_F(RecordAccessTest, ACallbackUnderTheLockMayOpenARecordAndReadAValue)
{
    const DbId other = StoredRecord("Martin");
    // The text bank facade announces each row it inserts while Save holds the lock.
    struct During {
        DbId other;
        std::vector<std::string> names;
    } during{other, {}};
    // Registers on the text row facade, not on the record access, because those calls come while
    // Save still holds the lock. The lambda captures nothing, as it has to convert to a plain
    // function pointer, and gets its state through self.
    const uint32_t number = ConfigurableWindowTableDataTextAccessImpl::RegisterClassCallback(
        [](void* data, void* self) {
            if (static_cast<const ConfigurableWindowTableDataTextAccessImpl::CallbackData_t*>(data)->Kind != 0)
                return;
            auto& state = *static_cast<During*>(self);
            // Opens a stored record on the thread that already holds the lock; this would never
            // return if the lock could not be taken twice by its owner.
            Access nested(kTable, state.other, false);
            state.names.push_back(nested.GetTextEntries(kFields, Index(6)).GetCString());
            state.names.push_back(Access::GetTextValue(kTable, state.other, kFields, Index(6)).GetCString());
        },
        &during);
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.Save(true, false);
    // Done before `during` goes out of scope, since the registration holds its address.
    ConfigurableWindowTableDataTextAccessImpl::UnregisterClassCallback(number);
    // Three text rows are inserted, for sub-tables -1, 0 and 1, and each call adds two names,
    // which makes six.
    EXPECT_EQ(during.names.size(), 6u);
    EXPECT_EQ(during.names.front(), "Martin");
    EXPECT_TRUE(LockIsFree());
}

TEST_F(RecordAccessTest, StaticValueReadersAnswerFromTheFirstOpenAccessElseFromTheDatabase)
{
    const DbId record = StoredRecord();
    {
        Access first(kTable, record, false);
        Access second(kTable, record, false);
        first.SetTextEntries(Str("Durand"), kFields, Index(7));
        // Both accesses share the row, so the later edit replaces the earlier one and "Martin" is
        // read although neither has been saved.
        second.SetTextEntries(Str("Martin"), kFields, Index(7));
        EXPECT_STREQ(Access::GetTextValue(kTable, record, kFields, Index(7)).GetCString(), "Martin");
        // Both stand on the same stored row: the second's change is the row's.
        const DbId choice = Choice();
        first.SetTableEntries(choice, Sub(0), Index(1));
        first.SetBufferEntries(Buffer(Str("ab")), Sub(0), Index(0));
        first.SetPhoneticTextEntries(Str("Lyon"), Sub(0), Index(0));
        EXPECT_STREQ(Access::GetPhoneticTextValue(kTable, record, Sub(0), Index(0)).GetCString(), "Lyon");
        // A buffer is given back as a hexadecimal SQL literal: "a" is 61 and "b" is 62, hence
        // X'6162'. The same form is expected after the accesses have closed.
        EXPECT_STREQ(Access::GetBufferValue(kTable, record, Sub(0), Index(0)).GetCString(), "X'6162'");
        EXPECT_EQ(std::string(Access::GetTableValue(kTable, record, Sub(0), Index(1)).GetCString()),
                  std::string(choice.ToDbString(SQLITE_STATEMENT).GetCString()));
        // Saving through the first access also stores what was set through the second.
        first.Save(true, false);
    }
    // No access is open on the record any more, so this answer has to come from the database and
    // must equal the one given before.
    EXPECT_STREQ(Access::GetTextValue(kTable, record, kFields, Index(7)).GetCString(), "Martin");
    EXPECT_STREQ(Access::GetTextValue(kTable, record, kFields, Index(6)).GetCString(), "Dupont");
    EXPECT_STREQ(Access::GetBufferValue(kTable, record, Sub(0), Index(0)).GetCString(), "X'6162'");
    // No row for the sub-table.
    EXPECT_EQ(Raised([&] { Access::GetTextValue(kTable, record, Sub(5), Index(0)); }),
              "MyArray: Invalid id : 0 (nb_elements : 0)");
    EXPECT_TRUE(LockIsFree());
}

TEST_F(RecordAccessTest, AnAppendedSubTableReachesEveryOpenRecordOfItsTable)
{
    const DbId record = StoredRecord();
    Access stored(kTable, record, false);
    Access fresh(kTable, DbId(DbId::NEW_ID), false);
    Access elsewhere(kOther, DbId(DbId::NEW_ID), false);
    {
        // The table type has an id of its own, so it is first looked up by table id and then
        // opened by the id of the single match.
        ConfigurableWindowTypeAccess type(ConfigurableWindowTypeAccess::GetById(kTable).GetElement(0).Id);
        // Text had sub-tables -1, 0 and 1, so the appended one is 2. Both accesses on kTable must
        // know it without being reopened, while the one on kOther must not.
        type.AppendTextEntriesAdditionalFields();
        type.Save(true);
    }
    EXPECT_TRUE(stored.TextEntriesIsValid(Sub(2)));
    EXPECT_TRUE(fresh.TextEntriesIsValid(Sub(2)));
    EXPECT_FALSE(elsewhere.TextEntriesIsValid(Sub(2)));
    // The stored record's row at once; the new record's with its first save.
    EXPECT_EQ(Count("Text", record), "4");
    fresh.SetTextEntries(Str("x"), Sub(2), Index(9));
    fresh.Save(true, false);
    EXPECT_EQ(Count("Text", fresh.GetConfigurableWindowData()), "4");

    // Sub-table 2 is already present in the open records, so adding it by hand is refused. The
    // lock has to be released on this path as well, which the next check confirms.
    EXPECT_EQ(Raised([] { Access::AddTextTable(kTable, Sub(2)); }),
              "MyDictionary: MyDictionary::Insert : element already exists");
    EXPECT_TRUE(LockIsFree());
    // No record of table 99 is open, so there is nothing to extend and the call must pass without
    // an error.
    Access::AddBufferTable(TableId::From(99), Sub(3));
    // A later access takes it from the table type.
    Access later(kTable, record, false);
    EXPECT_TRUE(later.TextEntriesIsValid(Sub(2)));
}

TEST_F(RecordAccessTest, TypedEntriesKeepTheirTextForms)
{
    Access access(kTable, DbId(DbId::NEW_ID), false);
    struct Read {
        const char* text;
        bool raises;
        bool value;
    };
    // Both 1 and the quoted '1' read as true. An empty text and "2" are accepted by the setter and
    // raise only when read as a boolean, so a bad value shows up at the reader.
    for (const Read& read : {Read{"1", false, true}, Read{"'1'", false, true}, Read{"0", false, false},
                             Read{"", true, false}, Read{"2", true, false}}) {
        access.SetTextEntries(Str(read.text), kFields, Index(0));
        if (read.raises) {
            EXPECT_THROW(access.GetBooleanEntries(kFields, Index(0)), Bool::InvalidFormat) << read.text;
        } else {
            EXPECT_EQ(access.GetBooleanEntries(kFields, Index(0)).GetValue(), read.value) << read.text;
        }
    }
    struct Write {
        std::function<void()> set;
        uint32_t index;
        const char* text;
    };
    // The lambdas are run one after the other on the same access. MyDate takes day, month, year,
    // so MyDate(5, 3, 2021) is stored as 2021-03-05, and hours are padded to two digits.
    const std::vector<Write> writes = {
        {[&] { access.SetBooleanEntries(Bool(true), kFields, Index(0)); }, 0, "1"},
        {[&] { access.SetBooleanEntries(Bool(false), kFields, Index(0)); }, 0, "0"},
        {[&] { access.SetDateEntries(MyDate(5, 3, 2021), kFields, Index(1)); }, 1, "2021-03-05"},
        {[&] { access.SetTimeEntries(MyHour(9, 5, 7), kFields, Index(2)); }, 2, "09:05:07"},
        {[&] { access.SetOptionalDateEntries(MyDate::INVALID_DATE, kFields, Index(3)); }, 3, "0000-00-00"},
        {[&] { access.SetOptionalDateEntries(MyDate(5, 3, 2021), kFields, Index(3)); }, 3, "2021-03-05"},
    };
    for (const Write& write : writes) {
        write.set();
        EXPECT_STREQ(access.GetTextEntries(kFields, Index(write.index)).GetCString(), write.text);
    }
    EXPECT_TRUE(access.GetDateEntries(kFields, Index(1)) == MyDate(5, 3, 2021));
    EXPECT_TRUE(access.GetTimeEntries(kFields, Index(2)) == MyHour(9, 5, 7));
    // An unset optional date is stored as 0000-00-00 and must read back as INVALID_DATE, not as an
    // error.
    access.SetOptionalDateEntries(MyDate::INVALID_DATE, kFields, Index(3));
    EXPECT_TRUE(access.GetOptionalDateEntries(kFields, Index(3)) == MyDate::INVALID_DATE);
    // A default is what the next fresh row takes.
    access.SetDefaultDateEntries(MyDate(1, 2, 2003), Sub(1), Index(8));
    // Changing to a new record once more gives fresh rows, and only those pick up the default just
    // set, here 1 February 2003.
    access.ChangeConfigurableWindowData(DbId(DbId::NEW_ID));
    EXPECT_STREQ(access.GetTextEntries(Sub(1), Index(8)).GetCString(), "2003-02-01");

    // Addresses the record does not have.
    EXPECT_FALSE(access.BooleanEntriesIsValid(Sub(7)));
    EXPECT_EQ(access.BooleanEntriesIsValid(Sub(1)), access.TextEntriesIsValid(Sub(1)));
    EXPECT_EQ(Raised([&] { access.GetBooleanEntries(Sub(7), Index(0)); }), kNotFound);
    EXPECT_EQ(Raised([&] { access.GetTextAccess(Sub(7)); }), kNotFound);
    // The key consists of the sub-table and a callback number; the sub-table is unknown, so the
    // dictionary error comes up before the number matters.
    EXPECT_EQ(Raised([&] { access.UnregisterBufferInstanceCallback({Sub(7), 0}); }), kNotFound);
    // A row has ten entries, 0 to 9, so 10 is the first index to be refused. Only part of the
    // message is compared.
    EXPECT_NE(Raised([&] { access.GetTextEntries(kFields, Index(10)); }).find("Invalid index"), std::string::npos);
}

// Changes given up: every access on the stored record shows what the database holds again and
// nothing of them is written, as they are dropped or as the accesses end; a new record takes its
// defaults.
TEST_F(RecordAccessTest, DiscardedChangesAreNeverWritten)
{
    const DbId record = StoredRecord();
    {
        Access first(kTable, record, false);
        Access second(kTable, record, false);
        first.SetTextEntries(Str("Durand"), kFields, Index(6));
        first.SetPhoneticTextEntries(Str("Lyon"), Sub(0), Index(0));
        second.SetBufferEntries(Buffer(Str("ab")), Sub(0), Index(0));
        // Discards through the first access also the buffer that was set through the second, as
        // both use the same rows.
        first.DiscardChanges();
        EXPECT_FALSE(first.IsModified());
        EXPECT_FALSE(second.IsModified());
        EXPECT_STREQ(second.GetTextEntries(kFields, Index(6)).GetCString(), "Dupont");
        EXPECT_STREQ(first.GetPhoneticTextEntries(Sub(0), Index(0)).GetCString(), "");
        // The record was stored without a picture, so the buffer goes back to empty.
        EXPECT_EQ(second.GetBufferEntries(Sub(0), Index(0)).GetSize(), 0u);
        // A later change is a change again, and written by the save.
        second.SetTextEntries(Str("Martin"), kFields, Index(7));
        // Writes the change made after the discard and nothing from before it: "Martin" is stored
        // at index 7 while index 6 keeps "Dupont".
        second.Save(true, false);
    }
    EXPECT_STREQ(Access::GetTextValue(kTable, record, kFields, Index(6)).GetCString(), "Dupont");
    EXPECT_STREQ(Access::GetTextValue(kTable, record, kFields, Index(7)).GetCString(), "Martin");
    EXPECT_STREQ(Access::GetPhoneticTextValue(kTable, record, Sub(0), Index(0)).GetCString(), "");

    Access fresh(kTable, DbId(DbId::NEW_ID), false);
    // Read before the edit, so that the text after the discard is compared with what the fresh row
    // really started from.
    const MyString initial = fresh.GetTextEntries(kFields, Index(6));
    fresh.SetTextEntries(Str("Neuf"), kFields, Index(6));
    fresh.DiscardChanges();
    EXPECT_STREQ(fresh.GetTextEntries(kFields, Index(6)).GetCString(), initial.GetCString());
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_TRUE(LockIsFree());
}

TEST_F(RecordAccessTest, ModificationIsAskedOfTheBankRowsOnly)
{
    const DbId record = StoredRecord();
    Access access(kTable, record, false);
    EXPECT_FALSE(access.IsModified());
    // Changes the head row only. IsModified still answers false, so a caller cannot use it to
    // learn of a change in the head.
    access.GetAccessor().SetTableId(kOther);
    EXPECT_FALSE(access.IsModified());
    access.SetBufferEntries(Buffer(Str("x")), Sub(-1), Index(0));
    EXPECT_TRUE(access.IsModified());
    // Clears the marks without saving, after which the access counts as unmodified.
    access.ResetModificationFlags();
    EXPECT_FALSE(access.IsModified());
}

}  // namespace

namespace {

// A script's BEGIN ... ROLLBACK (or COMMIT, or a savepoint's) around a save that joins it, on
// the real cache file, a window's access open on the record.
TEST_F(RecordAccessTest, AScriptsOwnTransactionIsFollowedByEveryAccessOfTheRecord)
{
    // The shared cases get the address of the entry, a maker of stored records with "Dupont" in
    // it, and a reader that goes to the table by SQL and so shows what is stored, not what an
    // access holds.
    ScriptTransactionCases::Run(
        kTable, kFields, Index(6), [&] { return StoredRecord(); },
        [&](const DbId& record) {
            return One("SELECT TextEntries_6 FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND "
                       "TableDataID_CEID = " +
                       std::to_string(record.GetId()));
        });
}

// A failed statement inside it stores nothing at the script's COMMIT, which says so.
TEST_F(RecordAccessTest, AScriptsCommitAfterAFailedStatementIsARollback)
{
    const DbId record = StoredRecord();
    Access window(kTable, record, false);
    Access script(kTable, record, false);
    // Begins through the engine, as a script does, and not through the facade's BeginTransaction.
    // The save below therefore finds a transaction it did not open.
    EngineTransaction::Execute(Str("BEGIN"));
    script.SetTextEntries(Str("Durand"), kFields, Index(6));
    script.Save(false, true, Access::Gate::Passed);
    // The failed statement spoils the whole transaction, including the save that had succeeded
    // before it.
    EXPECT_NE(Raised([] { EngineTransaction::Execute(Str("SELECT nothing FROM nowhere")); }), "none");
    // COMMIT must raise here, otherwise the script would believe that "Durand" was stored.
    EXPECT_NE(Raised([] { EngineTransaction::Execute(Str("COMMIT")); }), "none");
    EXPECT_FALSE(TransactionEnd::IsOpen());
    // The window shares the rows with the script's access, so it has to show the database's value
    // again after the rollback.
    EXPECT_EQ(window.GetTextEntries(kFields, Index(6)).GetCString(), std::string("Dupont"));
    // The script's edit counts as unsaved once more. This is why the second save further down can
    // write "Durand" without setting it again.
    EXPECT_TRUE(script.IsModified());
    // A second BEGIN is refused without failing the transaction; COMMIT outside one is the
    // engine's error.
    EngineTransaction::Execute(Str("BEGIN"));
    EXPECT_NE(Raised([] { EngineTransaction::Execute(Str("BEGIN")); }), "none");
    script.Save(false, true, Access::Gate::Passed);
    // Succeeds although the BEGIN just before was refused, which shows that such a refusal does
    // not spoil the transaction as a failed statement does.
    EngineTransaction::Execute(Str("COMMIT"));
    EXPECT_EQ(window.GetTextEntries(kFields, Index(6)).GetCString(), std::string("Durand"));
    EXPECT_NE(Raised([] { EngineTransaction::Execute(Str("COMMIT")); }), "none");
}

}  // namespace
