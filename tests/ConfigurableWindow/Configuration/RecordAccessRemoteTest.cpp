// The record access in remote mode: the head and bank rows on the PostgreSQL test cluster,
// their history in the local history file. The mode flag is process-wide and set before any
// facade exists, so this program sets it in its own main.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/PgConfigurableWindowTableDataTextAccess.h"
#include "Utilities/MyDate.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configuration/RowChangeRecords.h"
#include "tests/ConfigurableWindow/Configuration/ScriptTransactionCases.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Access = ConfigurableWindowDataAccess;
using Cells = std::vector<std::vector<std::string>>;

// Drives ConfigurableWindowDataAccess against a PostgreSQL cluster and checks it from three sides:
// the rows read back through Admin(), the statements the program sent, and the change records
// heard by Kinds. SetUp stores the type of table 40; several tests then save a new record, end
// that access and open the stored record again. ClearStatements() comes right before the step
// under test, since Statements() would otherwise also hold what preparing the record sent. A Kinds
// object must be alive during the step it listens to, and is built late where earlier records
// would disturb the comparison.
const TableId kTable = TableId::From(40);

// The kinds a table's class callbacks hear.
class Kinds {
public:
    // The callback is given this object's address, so the object must stay where it was built
    // until the destructor unregisters it under the number kept here.
    Kinds() { number = Access::RegisterClassCallback(kTable, &Kinds::Heard, this); }
    ~Kinds() { Access::UnregisterClassCallback(kTable, number); }
    std::vector<uint32_t> heard;
    // One flat list over all records heard, not one entry per record. Clearing heard leaves it
    // untouched, so a test that compares it counts from the construction of Kinds.
    std::vector<int32_t> fieldTypes;
    std::vector<Access::CallbackData_t> records;

private:
    // A static function fits the plain callback signature, and the pointer given at registration
    // comes back as self. The record is copied so that a test can still read it after the call has
    // returned.
    static void Heard(void* data, void* self)
    {
        const auto& record = *static_cast<const Access::CallbackData_t*>(data);
        auto& kinds = *static_cast<Kinds*>(self);
        kinds.heard.push_back(record.kind);
        kinds.records.push_back(record);
        // A record without modified fields adds its kind to heard but nothing here, so the two
        // lists may differ in length: creating a record and then setting one entry gives two kinds
        // and one type.
        for (uint32_t i = 0; i < record.modifiedFields.GetSize(); ++i)
            kinds.fieldTypes.push_back(record.modifiedFields.GetElement(i).type.RawVal());
    }
    uint32_t number;
};

class RemoteRecordAccess : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        RemoteModeToolkitTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, not from
        // this one. Without this test the table type would be stored although the base set-up did
        // not succeed.
        if (IsSkipped() || HasFailure())
            return;
        const auto& C = Configuration::TextStorageType;
        // The pairs are the read-only and writable sub-tables of the text, phonetic text, table
        // link and buffer banks, read-only ones numbered down from -1 and writable ones up from 0.
        // Here that gives text -1 and 0, phonetic text 0, table link 0 and buffer -1. Each field
        // then names its storage type, sub-table, index, label and field type, so a saved record
        // has two text rows and one row in each other bank.
        ConfiguredTableTypes::Store(kTable.Val(), "Distant", {{1, 1}, {0, 1}, {0, 1}, {1, 0}},
                                    {{C, 0, 3, "Nom", ConfiguredTableTypes::WithHistory(Configuration::TextFieldType)},
                                     {C, 0, 4, "Naissance", Configuration::DateFieldType},
                                     {Configuration::PhoneticTextStorageType, 0, 0, "Ville",
                                      Configuration::PhoneticTextFieldType},
                                     {Configuration::TableStorageType, 0, 1, "Sexe", Configuration::TableFieldType}});
    }
    std::string Rows(const char* bank, const DbId& record)
    {
        // The bank name completes the table name, "Text" giving ConfigurableWindowTableDataText.
        // Bank rows are found by the client entry id of the head, hence GetLocalId(), and the
        // count comes back as text.
        return Admin().Value(std::string("SELECT COUNT(*) FROM \"ConfigurableWindowTableData") + bank +
                             "\" WHERE \"TableDataID_CEID\" = " + std::to_string(record.GetLocalId()));
    }
};

TEST_F(RemoteRecordAccess, ARecordIsSavedInOneRemoteTransactionLoadedChangedAndRemoved)
{
    Kinds kinds;
    DbId record;
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        // The date default is already there before anything is saved, and it comes from the field
        // type alone.
        EXPECT_STREQ(access.GetTextEntries(SubTableId::From(0), SubTableIndex::From(4)).GetCString(), "2000-01-01");
        access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
        // Opening the access may send statements of its own; dropping them lets the front of the
        // list be the BEGIN of the save.
        ClearStatements();
        access.Save(true, false);
        // The id is taken after the save because until then the access still answers DbId::NEW_ID.
        // It is kept outside the block, which ends the access, so that the record can be opened
        // afresh below.
        record = access.GetConfigurableWindowData();
        const auto statements = Statements();
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.front(), "BEGIN TRANSACTION");
        EXPECT_EQ(statements.back(), "COMMIT TRANSACTION");
    }
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{0});
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 40"), "1");
    // Two text rows for sub-tables -1 and 0, one buffer row for -1. A row is written for each
    // configured sub-table, even where no entry was set.
    EXPECT_EQ(Rows("Text", record), "2");
    EXPECT_EQ(Rows("Buffer", record), "1");

    // A row the record lacks is made by the load.
    Admin().Run("DELETE FROM \"ConfigurableWindowTableDataPhoneticText\"");
    Access access(kTable, record, false);
    EXPECT_EQ(Rows("PhoneticText", record), "1");
    EXPECT_STREQ(access.GetTextEntries(SubTableId::From(0), SubTableIndex::From(3)).GetCString(), "Dupont");
    EXPECT_STREQ(Access::GetTextValue(kTable, record, SubTableId::From(0), SubTableIndex::From(3)).GetCString(), "Dupont");

    kinds.heard.clear();
    access.SetTextEntries(MyString("%s", "Durand"), SubTableId::From(0), SubTableIndex::From(3));
    // Kind 1 arrives from the setter itself, before any save. The next check sees one single type
    // although fieldTypes was not cleared, which also shows that the creation record listed no
    // field.
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{1});
    EXPECT_EQ(kinds.fieldTypes, std::vector<int32_t>{ConfiguredTableTypes::WithHistory(Configuration::TextFieldType).RawVal()});
    access.Save(true, false);
    // The sub-table condition is needed because the record also has a text row for sub-table -1,
    // and Value would have two rows to choose from.
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0"),
              "Durand");

    kinds.heard.clear();
    access.Remove(false);
    ASSERT_FALSE(kinds.heard.empty());
    // Only the two ends are fixed: 2 is sent before the removal and 3 after it. What other records
    // may come in between is left open.
    EXPECT_EQ(kinds.heard.front(), 2u);
    EXPECT_EQ(kinds.heard.back(), 3u);
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Rows("Text", record), "0");
}

// The edits of a stored record (the first of the process's edits included) change the
// record in memory only: what the change records name of the fields was read with the record,
// so no edit sends a statement, and each still names its field by type.
TEST_F(RemoteRecordAccess, EditsOfAStoredRecordSendNothing)
{
    DbId record;
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.Save(true, false);
        record = access.GetConfigurableWindowData();
    }
    Access access(kTable, record, false);
    // Built after the record was created and opened, so that the fieldTypes compared below come
    // from the three edits alone.
    Kinds kinds;
    ClearStatements();
    const auto at = [](uint32_t i) { return SubTableIndex::From(i); };
    access.SetPhoneticTextEntries(MyString("%s", "L"), SubTableId::From(0), at(0));
    // The same entry is set twice on purpose: each edit gives its own report, so the phonetic type
    // is expected twice, and the save further down writes only the last value, "Ly".
    access.SetPhoneticTextEntries(MyString("%s", "Ly"), SubTableId::From(0), at(0));
    access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), at(3));
    EXPECT_EQ(Statements(), std::vector<std::string>{});
    EXPECT_EQ(kinds.fieldTypes,
              (std::vector<int32_t>{Configuration::PhoneticTextFieldType.RawVal(), Configuration::PhoneticTextFieldType.RawVal(),
                                    ConfiguredTableTypes::WithHistory(Configuration::TextFieldType).RawVal()}));
    access.Save(true, false);
    EXPECT_EQ(Admin().Value("SELECT \"PhoneticTextEntries_0\" FROM \"ConfigurableWindowTableDataPhoneticText\""), "Ly");
}

// A table's field definitions are read with its first record and kept for the table: opening
// another record of it reads no definition row, until the table types change.
TEST_F(RemoteRecordAccess, AnotherRecordOfATableReadsNoDefinitions)
{
    // Counts the sent statements that name a definition table. The closing quote belongs to the
    // searched text, so a longer table name with the same beginning does not match; a statement
    // naming two of the tables counts twice.
    const auto definitionReads = [this] {
        int reads = 0;
        for (const std::string& statement : Statements())
            for (const char* table : {"ConfigurableWindowTableTypeText\"", "ConfigurableWindowTableTypePhoneticText\"",
                                      "ConfigurableWindowTableTypeBuffer\"", "ConfigurableWindowTableTypeTable\""})
                reads += statement.find(table) != std::string::npos;
        return reads;
    };
    // Drops what the set-up sent, so that the count starts with the first record of the table.
    ClearStatements();
    DbId records[2];
    for (DbId& record : records) {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.Save(true, false);
        record = access.GetConfigurableWindowData();
    }
    // This check gives the later zero its meaning: it proves that the searched names do occur in
    // the statements when definitions are read.
    EXPECT_GT(definitionReads(), 0) << "the first record of the table";
    ClearStatements();
    // Each pass builds and ends its own access, so no record is still open when the next one is
    // loaded.
    for (const DbId& record : records)
        Access opened(kTable, record, false);
    EXPECT_EQ(definitionReads(), 0) << testing::PrintToString(Statements());
}

// Changes given up on the server's record: every access shows the server's values again and no
// statement writes them, neither then nor as the accesses end.
TEST_F(RemoteRecordAccess, DiscardedChangesAreNeverSent)
{
    DbId record;
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
        access.Save(true, false);
        record = access.GetConfigurableWindowData();
    }
    // Cleared before the accesses open and read only after their block has closed, so the list
    // covers the loads, the discard and both destructors.
    ClearStatements();
    {
        Access first(kTable, record, false);
        Access second(kTable, record, false);
        first.SetTextEntries(MyString("%s", "Durand"), SubTableId::From(0), SubTableIndex::From(3));
        second.SetPhoneticTextEntries(MyString("%s", "Lyon"), SubTableId::From(0), SubTableIndex::From(0));
        // Called on the second access only, yet the first one's edit must vanish too, because both
        // stand on the same rows of the record.
        second.DiscardChanges();
        EXPECT_FALSE(first.IsModified());
        EXPECT_STREQ(first.GetTextEntries(SubTableId::From(0), SubTableIndex::From(3)).GetCString(), "Dupont");
        EXPECT_STREQ(second.GetPhoneticTextEntries(SubTableId::From(0), SubTableIndex::From(0)).GetCString(), "");
    }
    // rfind with position 0 tests the beginning of the text and nothing further. Anything but a
    // SELECT fails here, even a BEGIN with no write after it.
    for (const std::string& statement : Statements())
        EXPECT_EQ(statement.rfind("SELECT", 0), 0u) << statement;
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0"),
              "Dupont");
}

TEST_F(RemoteRecordAccess, AFailedRemoteSaveLeavesNothingOnTheServer)
{
    // The layout has one buffer sub-table, so saving a new record has to insert a buffer row and
    // meets this exception. Text rows and a head belong to the same save, and their absence
    // afterwards shows that the whole of it was taken back.
    Admin().Run(
        "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
    Admin().Run("CREATE TRIGGER refuse BEFORE INSERT ON \"ConfigurableWindowTableDataBuffer\" "
                "FOR EACH ROW EXECUTE FUNCTION refuse()");
    Kinds kinds;
    Access access(kTable, DbId(DbId::NEW_ID), false);
    access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
    EXPECT_THROW(access.Save(true, false), MyException);
    // The trigger goes first, since PostgreSQL refuses to drop a function that a trigger still
    // depends on.
    Admin().Run("DROP TRIGGER refuse ON \"ConfigurableWindowTableDataBuffer\"");
    Admin().Run("DROP FUNCTION refuse()");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\""), "0");
    EXPECT_TRUE(kinds.heard.empty());
    // The id is new again after the failure. If it kept the number of a row that was rolled back,
    // the next save would take the record for a stored one.
    EXPECT_TRUE(access.GetConfigurableWindowData() == DbId(DbId::NEW_ID));

    // The same access saves again without its text being set anew, so the entry has to survive the
    // failed attempt. The single kind 0 below shows that only this save was announced.
    access.Save(true, false);
    EXPECT_EQ(Rows("Text", access.GetConfigurableWindowData()), "2");
    EXPECT_EQ(Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0"),
              "Dupont");
    EXPECT_EQ(kinds.heard, std::vector<uint32_t>{0});
}

// The remote rows' change records take the facades' other relay: several flagged entries still
// give one record listing each by its stored type, a table link's three flags folded into one.
TEST_F(RemoteRecordAccess, AChangeRecordFlaggingSeveralEntriesListsThemAllInOneRecord)
{
    using TextRows = PgConfigurableWindowTableDataTextAccess;
    using PhoneticRows = PgConfigurableWindowTableDataPhoneticTextAccess;
    using TableRows = PgConfigurableWindowTableDataTableAccess;
    const SubTableId fields = SubTableId::From(0);
    DbId record;
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.Save(true, false);
        record = access.GetConfigurableWindowData();
    }
    // A value-list row of the table, saved so that its id can serve as the target of the table
    // link set further down.
    ConfigurableWindowTableContentAccess choice;
    choice.SetTableId(kTable);
    choice.Save(true);
    Access access(kTable, record, false);
    Kinds kinds;

    // No field is configured in text sub-table -1, so this edit is reported with type 0. The two
    // setters give two records, one per sub-table, and the save adds none.
    access.SetTextEntries(MyString("%s", "Code"), SubTableId::From(-1), SubTableIndex::From(0));
    access.SetTextEntries(MyString("%s", "Dupont"), fields, SubTableIndex::From(3));
    access.Save(true, false);
    EXPECT_EQ(kinds.heard, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(kinds.fieldTypes,
              (std::vector<int32_t>{0, ConfiguredTableTypes::WithHistory(Configuration::TextFieldType).RawVal()}));

    RowChangeRecords<TextRows> text{MyString()};
    RowChangeRecords<PhoneticRows> phonetic{MyString()};
    RowChangeRecords<TableRows> table{MyString()};
    using R = TextRows::CallbackData_t;
    const FieldType unused = FieldType::FromRaw(0);
    const auto at = [](uint32_t i) { return SubTableIndex::From(i); };
    // Each case pairs an action with the fields expected from it. The action runs the setter,
    // whose record is then sent again with the named flags raised as well. Fields are expected in
    // entry order and not in flag order: setting entry 4 while flagging 9 and 0 must list 0, 4 and
    // 9. Raising only the _BV flag of link 4 is enough to list that link once.
    const std::vector<std::pair<std::function<void()>, std::vector<Access::ModifiedField_t>>> cases = {
        {Flagging(text, [&] { access.SetTextEntries(MyString("%s", "Durand"), fields, at(3)); }, &R::TextEntries_4Modified),
         {{ConfiguredTableTypes::WithHistory(Configuration::TextFieldType), fields, at(3)},
          {Configuration::DateFieldType, fields, at(4)}}},
        {Flagging(text, [&] { access.SetTextEntries(MyString("%s", "2001-02-03"), fields, at(4)); },
                  &R::TextEntries_9Modified, &R::TextEntries_0Modified),
         {{unused, fields, at(0)}, {Configuration::DateFieldType, fields, at(4)}, {unused, fields, at(9)}}},
        {Flagging(phonetic, [&] { access.SetPhoneticTextEntries(MyString("%s", "Lyon"), fields, at(0)); },
                  &PhoneticRows::CallbackData_t::PhoneticTextEntries_2Modified),
         {{Configuration::PhoneticTextFieldType, fields, at(0)}, {unused, fields, at(2)}}},
        {Flagging(table, [&] { access.SetTableEntries(choice.GetConfigurableWindowTableContentID(), fields, at(1)); },
                  &TableRows::CallbackData_t::TableEntries_4_BVModified),
         {{Configuration::TableFieldType, fields, at(1)}, {unused, fields, at(4)}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        kinds.records.clear();
        kinds.heard.clear();
        cases[c].first();
        // The setter's own record, then the one sent again.
        ASSERT_EQ(kinds.heard, (std::vector<uint32_t>{1, 1})) << c;
        // Record 0 is the setter's own and names one field; record 1 is the one with the added
        // flags, so the comparison is made on it.
        EXPECT_TRUE(kinds.records[1].id == record) << c;
        ExpectFields(kinds.records[1], cases[c].second, c);
    }
}

// Inside a caller's transaction a save joins it: it neither begins nor commits, so the
// caller's rollback takes the record back.
TEST_F(RemoteRecordAccess, ASaveInsideTheCallersTransactionJoinsIt)
{
    ConfigurableWindowTableDataAccess::BeginTransaction();
    {
        Access access(kTable, DbId(DbId::NEW_ID), false);
        access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
        // The caller's own BEGIN went out earlier and must not be counted, so the list is emptied
        // just before the save.
        ClearStatements();
        access.Save(true, false);
        for (const std::string& statement : Statements()) {
            EXPECT_NE(statement, "BEGIN TRANSACTION");
            EXPECT_NE(statement, "COMMIT TRANSACTION");
        }
    }
    // The access has already ended, so the rollback acts on rows whose save reported success. Head
    // and text rows must both be gone.
    ConfigurableWindowTableDataAccess::RollbackTransaction();
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\""), "0");
    EXPECT_EQ(Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\""), "0");
}

// A script's BEGIN ... ROLLBACK (or COMMIT, or a savepoint's) around a save that joins it, on
// the test cluster, a window's access open on the record.
TEST_F(RemoteRecordAccess, AScriptsOwnTransactionIsFollowedByEveryAccessOfTheRecord)
{
    // The shared cases take the address of the entry to edit, a function that makes a stored
    // record holding "Dupont", and one that reads the stored text directly with SQL, past any open
    // access.
    ScriptTransactionCases::Run(
        kTable, SubTableId::From(0), SubTableIndex::From(3),
        [] {
            Access access(kTable, DbId(DbId::NEW_ID), false);
            access.SetTextEntries(MyString("%s", "Dupont"), SubTableId::From(0), SubTableIndex::From(3));
            access.Save(true, false);
            return access.GetConfigurableWindowData();
        },
        [&](const DbId& record) {
            // Both conditions are needed to reach a single row, as each record has text rows for
            // sub-tables -1 and 0.
            return Admin().Value("SELECT \"TextEntries_3\" FROM \"ConfigurableWindowTableDataText\" WHERE "
                                 "\"SubTableId\" = 0 AND \"TableDataID_CEID\" = " +
                                 std::to_string(record.GetLocalId()));
        });
}

// The server's own transaction state is asked, not only the engine's begin.
TEST_F(RemoteRecordAccess, TheServersTransactionIsAskedOfTheConnection)
{
    // A cast to a reference throws std::bad_cast when the database is of another kind, so the test
    // cannot pass on a local one.
    auto& database = dynamic_cast<PostgresqlDataBase&>(ConfigurableWindowTableDataAccess::GetDatabase());
    EXPECT_FALSE(database.ServerInTransaction());
    ConfigurableWindowTableDataAccess::BeginTransaction();
    EXPECT_TRUE(database.ServerInTransaction());
    EXPECT_TRUE(EngineTransaction::IsOpen());
    ConfigurableWindowTableDataAccess::RollbackTransaction();
    EXPECT_FALSE(database.ServerInTransaction());
}

// A new record of a table of one phonetic text and one date field, the first table a user
// makes: its save is the transaction, the head's INSERT and one INSERT per bank row, each id
// and synchronised identity taken from the statement that wrote it; an edit's save is its
// UPDATEs in the transaction. The rows hold what the server's own columns and trigger give.
TEST_F(RemoteRecordAccess, ASaveSendsOneStatementPerRowWrittenInsideItsTransaction)
{
    // A table without read-only sub-tables keeps the count small: one head, one text row and one
    // phonetic text row make three INSERTs, five statements with BEGIN and COMMIT.
    const TableId patients = TableId::From(41);
    ConfiguredTableTypes::Store(patients.Val(), "Patient", {{0, 1}, {0, 1}, {0, 0}, {0, 0}},
                                {{Configuration::PhoneticTextStorageType, 0, 0, "Nom", Configuration::PhoneticTextFieldType},
                                 {Configuration::TextStorageType, 0, 0, "Naissance", Configuration::DateFieldType}});
    const SubTableId fields = SubTableId::From(0);
    const SubTableIndex first = SubTableIndex::From(0);
    // Reduces each statement to its first word, "BEGIN TRANSACTION" becoming "BEGIN". A statement
    // without a space is kept whole, since find then returns npos.
    const auto kinds = [](const std::vector<std::string>& sent) {
        std::vector<std::string> words;
        for (const std::string& statement : sent)
            words.push_back(statement.substr(0, statement.find(' ')));
        return words;
    };
    Access access(patients, DbId(DbId::NEW_ID), false);
    access.SetPhoneticTextEntries(MyString("%s", "Dupont"), fields, first);
    access.SetDateEntries(MyDate(15, 3, 1962), fields, first);
    ClearStatements();
    access.Save(true, false);
    const std::vector<std::string> created = Statements();
    EXPECT_LE(created.size(), 5u) << testing::PrintToString(created);
    // The exact list leaves no room for a SELECT that fetches an id back after an INSERT.
    EXPECT_EQ(kinds(created), (std::vector<std::string>{"BEGIN", "INSERT", "INSERT", "INSERT", "COMMIT"}))
        << testing::PrintToString(created);

    // The record's identity as the server made it: a row made here takes its own id as its
    // client entry id, and each bank row names the head by that identity.
    const DbId record = access.GetConfigurableWindowData();
    ASSERT_TRUE(record.HasNormal() && record.HasDbSyncFK());
    // The column order matters below: positions 1 to 3 are the backup version, client id and
    // client entry id against which the bank rows are compared.
    const Cells head = Admin().Rows("SELECT entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
                                    "\"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 41");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0], (std::vector<std::string>{std::to_string(record.GetId()), std::to_string(record.GetBackupVersion()),
                                                 std::to_string(record.GetClientID()), std::to_string(record.GetId())}));
    EXPECT_EQ(record.GetLocalId(), record.GetId());
    for (const char* bank : {"Text", "PhoneticText"}) {
        SCOPED_TRACE(bank);
        // The last column is a comparison made by the server, which PostgreSQL returns as "t" when
        // true. It checks that the bank row also took its own id as its client entry id.
        const Cells rows = Admin().Rows(std::string("SELECT \"TableDataID_BV\", \"TableDataID_CID\", \"TableDataID_CEID\", "
                                                    "entry_id = \"DbSyncFKClientEntryId\" FROM \"ConfigurableWindowTableData") +
                                        bank + "\" WHERE \"TableId\" = 41");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{head[0][1], head[0][2], head[0][3], "t"}));
    }
    EXPECT_EQ(One("SELECT \"PhoneticTextEntries_0\" FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableId\" = 41"),
              "Dupont");
    EXPECT_EQ(One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableId\" = 41"),
              "1962-03-15");
    // The bank rows' own identities, as the server holds them.
    const auto ownIdentity = [](const DbId& id) {
        // Lists the parts in the same order as the SELECTs below, so that the identity held in
        // memory can be compared with the server's row as a whole.
        return std::vector<std::string>{std::to_string(id.GetId()), std::to_string(id.GetBackupVersion()),
                                        std::to_string(id.GetClientID()), std::to_string(id.GetLocalId())};
    };
    EXPECT_EQ(ownIdentity(access.GetTextAccess(fields)->GetConfigurableWindowTableDataTextID()),
              Admin().Rows("SELECT entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\" "
                           "FROM \"ConfigurableWindowTableDataText\" WHERE \"TableId\" = 41")[0]);
    EXPECT_EQ(ownIdentity(access.GetPhoneticTextAccess(fields)->GetConfigurableWindowTableDataPhoneticTextID()),
              Admin().Rows("SELECT entry_id, \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\" "
                           "FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableId\" = 41")[0]);

    access.SetPhoneticTextEntries(MyString("%s", "Durand"), fields, first);
    access.SetDateEntries(MyDate(16, 3, 1962), fields, first);
    ClearStatements();
    access.Save(true, false);
    const std::vector<std::string> edited = Statements();
    // One UPDATE for the phonetic text row and one for the text row. The head has not changed, so
    // no third one is expected.
    EXPECT_EQ(kinds(edited), (std::vector<std::string>{"BEGIN", "UPDATE", "UPDATE", "COMMIT"}))
        << testing::PrintToString(edited);
    EXPECT_EQ(One("SELECT \"PhoneticTextEntries_0\" FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE \"TableId\" = 41"),
              "Durand");
    EXPECT_EQ(One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableId\" = 41"),
              "1962-03-16");
}

}  // namespace

int main(int argc, char** argv)
{
    // Private folders for the settings, the local cache the builders open and the history file.
    return RemoteModeMain(argc, argv, "record-access-remote-test");
}
