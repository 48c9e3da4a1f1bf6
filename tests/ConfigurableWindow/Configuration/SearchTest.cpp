// Searches on a local cache made by the packaged creation script: the shared cases, then what
// only the local form has (the deletion filter) and the statement's logging.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Configuration/SearchCases.h"
#include "tests/ConfigurableWindow/Configuration/SearchRowCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

class LocalSearch : public FacadeTest {
protected:
    void BreakTextTable() { Run("ALTER TABLE ConfigurableWindowTableDataText RENAME TO SearchTestAside"); }
    void RepairTextTable() { Run("ALTER TABLE SearchTestAside RENAME TO ConfigurableWindowTableDataText"); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Local, SearchCases, ::testing::Types<LocalSearch>);
INSTANTIATE_TYPED_TEST_SUITE_P(Local, SearchRowCases, ::testing::Types<LocalSearch>);

namespace {

using namespace SearchCasesDetail;

class LocalOnlySearch : public SearchCases<LocalSearch> {
protected:
    // `count` more patients, each with a text row named `name` and its id, and a date in
    // text 2 (the first of a month of 2024).
    void AddPatients(int count, const char* name)
    {
        Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
            ") INSERT INTO ConfigurableWindowTableData (TableId, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
            "DbSyncFKClientEntryId, DbSyncLocallyDeleted) SELECT 12, 7, 42, -i, 0 FROM n");
        Run(std::string("INSERT INTO ConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, "
                        "TableDataID_CEID, TableId, SubTableId, TextEntries_0, TextEntries_2, DbSyncLocallyDeleted) "
                        "SELECT 7, 42, entry_id, 12, 0, '") +
            name +
            "' || entry_id, printf('2024-%02d-01', 1 + entry_id % 12), 0 FROM ConfigurableWindowTableData WHERE "
            "DbSyncFKClientEntryId < 0");
        Run("UPDATE ConfigurableWindowTableData SET DbSyncFKClientEntryId = entry_id WHERE DbSyncFKClientEntryId < 0");
    }
};

// While set, the read-only connections opened fail to open (an automatic extension's error fails
// the opening), as a file that cannot be opened again does.
std::atomic<bool> refuseReadOnly{false};
int RefuseReadOnlyConnections(sqlite3* connection, const char**, const sqlite3_api_routines*)
{
    return refuseReadOnly && sqlite3_db_readonly(connection, "main") == 1 ? SQLITE_ERROR : SQLITE_OK;
}

TEST_F(LocalOnlySearch, LocallyDeletedRowsAreLeftOut)
{
    SearchCriterions visits = Patients();
    visits.AddResult(Step(kRelation, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0));
    // A deleted record, a deleted bank row and a deleted link are each not followed.
    ConfigurableWindowTableDataAccess(DbId(data.patients[3].GetId())).Remove();
    Run("UPDATE ConfigurableWindowTableDataText SET DbSyncLocallyDeleted = 1 WHERE TextEntries_0 = 'angine'");
    Run("UPDATE ConfigurableWindowRelationData SET DbSyncLocallyDeleted = 1 WHERE entry_id = "
        "(SELECT MAX(entry_id) FROM ConfigurableWindowRelationData)");
    EXPECT_EQ(Found(visits), (Answer{{"Dupont", "grippe"}}));
    EXPECT_EQ(Found(Patients()), (Answer{{"Dupont"}, {"O'Brien"}, {"x' OR '1'='1"}}));
}

TEST_F(LocalOnlySearch, PhoneticCriterionReadsTheKeyColumn)
{
    SearchCriterions search = Patients();
    const std::string key = One("SELECT PhoneticTextEntries_0_phonetics FROM ConfigurableWindowTableDataPhoneticText "
                                "WHERE PhoneticTextEntries_0 = 'Durand'");
    ASSERT_FALSE(key.empty());
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0),
                        With(S::Phonetic, Quoted(key)));
    EXPECT_EQ(Found(search), (Answer{{"x' OR '1'='1"}}));
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(LocalOnlySearch, TheStatementIsLoggedAtDebugOnly)
{
    MyException::Initialise();
    EXPECT_GT(MyException::GetLogLevel("SearchCriterion"), MyException::DEBUG);
    SearchCriterions search = Patients();
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::TextStorageType, Sub(0), I(0),
                        With(S::Equals, Quoted("Dupont")));
    const std::filesystem::path quiet = DataDir() / "quiet.log";
    MyException::ReconfigureLogFile(MyString("%s", quiet.c_str()), MyException::INFO);
    search.PerformSearch(false);
    const std::filesystem::path debug = DataDir() / "debug.log";
    MyException::ReconfigureLogFile(MyString("%s", debug.c_str()), MyException::DEBUG);
    search.PerformSearch(false);
    MyException::ReconfigureLogFile(MyString("%s", (DataDir() / "after.log").c_str()), MyException::INFO);
    EXPECT_EQ(ReadAll(quiet).find("Dupont"), std::string::npos);
    const std::string logged = ReadAll(debug);
    EXPECT_NE(logged.find(" : DEBUG : SearchCriterion : " + Str(search.BuildStatement())), std::string::npos)
        << logged;
    // No debug copy of the statement anywhere in the data folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataDir()))
        EXPECT_NE(entry.path().filename(), "request.sql");
}

// Which searches give the main identity's parts bare: every one but those that return the main
// record itself as a result.
TEST_F(LocalOnlySearch, AllButTheMainRecordAsAResultGiveTheIdentityBare)
{
    Criterion record(S::IdEquals);
    record.Id = DbId(data.patients[0].GetId());
    Criterion records(S::IdIn);
    records.Ids.AddElement(NormalDbId(DbId(data.patients[0].GetId())));
    RelationPath there = Step(kRelation, false);
    there.AddElement(RelationPathStep_t(RelationId::From(kRelation), true));
    const auto none = Configuration::NoStorageType;
    const auto text = Configuration::TextStorageType;
    const struct {
        const char* what;
        std::function<void(SearchCriterions&)> add;
        bool bare;
    } cases[] = {
        {"a related record", [&](SearchCriterions& s) { s.AddCriterion(Step(kRelation, false), T(kPatients), none, Sub(0), I(0), record); }, true},
        {"related records", [&](SearchCriterions& s) { s.AddCriterion(Step(kRelation, false), T(kPatients), none, Sub(0), I(0), records); }, true},
        {"a record two steps away", [&](SearchCriterions& s) { s.AddCriterion(there, T(kVisits), none, Sub(0), I(0), record); }, true},
        {"no relation", [&](SearchCriterions& s) { s.AddCriterion(RelationPath(), T(kVisits), none, Sub(0), I(0), record); }, true},
        {"a related field", [&](SearchCriterions& s) { s.AddCriterion(Step(kRelation, false), T(kPatients), text, Sub(0), I(0), With(S::Equals, Quoted("Dupont"))); }, true},
        {"a field two steps away", [&](SearchCriterions& s) {
             s.AddCriterion(Step(kRelation, false), T(kPatients), none, Sub(0), I(0), record);
             s.AddCriterion(there, T(kVisits), text, Sub(0), I(0), With(S::Equals, Quoted("grippe")));
         }, true},
        {"a related result", [&](SearchCriterions& s) {
             s.AddCriterion(Step(kRelation, false), T(kPatients), none, Sub(0), I(0), record);
             s.AddResult(Step(kRelation, false), T(kPatients), none, Sub(0), I(0));
         }, true},
        {"the main record as a result", [&](SearchCriterions& s) {
             s.AddCriterion(Step(kRelation, false), T(kPatients), none, Sub(0), I(0), record);
             s.AddResult(RelationPath(), T(kVisits), none, Sub(0), I(0));
         }, false},
    };
    const std::string joined = "(\"Tp7BV\"||'|'||\"Tp7CID\"||'|'||\"Tp7CEID\"||'|'||\"Tp7ID\") AS \"Tp7ID\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SearchCriterions search(T(kVisits));
        search.AddResult(RelationPath(), T(kVisits), text, Sub(0), I(0));
        c.add(search);
        const std::string statement = Str(search.BuildStatement());
        const bool bare = statement.rfind("SELECT \"Tp7BV\" AS \"BV\", \"Tp7CID\" AS \"CID\", \"Tp7CEID\" AS "
                                          "\"CEID\", \"Tp7ID\" AS \"ID\", \"Ep7p1p0p0\" AS \"Result0\"", 0) == 0;
        EXPECT_EQ(bare, c.bare) << statement;
        EXPECT_EQ(statement.find(joined) == std::string::npos, c.bare) << statement;
        if (c.bare) {
            EXPECT_NE(statement.find("SELECT \"Tp7BV\", \"Tp7CID\", \"Tp7CEID\", \"Tp7ID\", \"Ep7p1p0p0\" FROM"),
                      std::string::npos)
                << statement;
        }
        // Either form gives whole identities.
        for (const auto& row : Found(search))
            EXPECT_EQ(row.size(), search.GetResultNames().GetSize());
    }
}

// The rows the record layer holds are written first, in the order of their classes.
class FlushingSearch : public SearchCases<LocalSearch> {
protected:
    void SetUp() override
    {
        StatementLog::Start();
        SearchCases<LocalSearch>::SetUp();
    }
};

TEST_F(FlushingSearch, PendingRowsAreWrittenInClassOrderBeforeTheStatement)
{
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(T(99));
    head.Save(true);
    ConfigurableWindowTableDataBufferAccessImpl buffer;
    buffer.SetTableDataID(data.patients[0]);
    buffer.Save(true);
    ConfigurableWindowTableContentAccess value(data.values[0]);
    ConfigurableWindowRelationDataAccess link;
    link.SetRelationId(RelationId::From(kRelation));
    link.SetTable1(data.patients[2]);
    link.SetTable2(data.visits[2]);
    link.Save(true);
    ConfigurableWindowTableDataTextAccessImpl text(data.textRow1);
    ConfigurableWindowTableDataPhoneticTextAccessImpl phonetic(
        ConfigurableWindowTableDataPhoneticTextAccessImpl::GetByTableDataID(data.patients[0], Sub(0)).GetElement(0).Id);
    ConfigurableWindowTableDataTableAccessImpl table(
        ConfigurableWindowTableDataTableAccessImpl::GetByTableDataID(data.patients[0], Sub(0)).GetElement(0).Id);

    // Changed in the reverse of the flush order.
    link.SetRelationId(RelationId::From(kRelation + 1));
    value.SetName(M("Vert"));
    phonetic.SetPhoneticTextEntries(M("Mercier"), I(0));
    buffer.SetBufferEntries(Buffer(M("x")), I(0));
    table.SetTableEntries(data.values[1], I(1));
    text.SetTextEntries(M("Durand"), I(0));
    head.SetTableId(T(98));

    StatementLog::Clear();
    Found(Patients());
    std::vector<std::string> order;
    for (const std::string& statement : StatementLog::Statements()) {
        std::string table;
        if (statement.rfind("UPDATE ", 0) == 0)
            table = statement.substr(7, statement.find(' ', 7) - 7);
        else if (statement.find("AS \"ID\"") != std::string::npos)
            table = "search";
        if (!table.empty() && (order.empty() || order.back() != table))
            order.push_back(table);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ConfigurableWindowTableData", "ConfigurableWindowTableDataText",
                                               "ConfigurableWindowTableDataTable", "ConfigurableWindowTableDataBuffer",
                                               "ConfigurableWindowTableDataPhoneticText",
                                               "ConfigurableWindowTableContent", "ConfigurableWindowRelationData",
                                               "search"}));
}

// "" when `given` holds ExtractID of each row's identity text, else the first row that differs.
std::string GivenAsExtracted(const MyArray<MyArray<MyString>>& rows, const std::vector<DbId>& given)
{
    if (given.size() != rows.GetSize())
        return "count " + std::to_string(given.size());
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyString& text = rows.GetElement(r).GetElement(0);
        if (!(SearchCriterions::ExtractID(text).Marshall() == given[r].Marshall()))
            return Str(text);
    }
    return "";
}

// A search hands its rows' identities over once, and only for the very rows it gave: rows
// changed since (as a Post script changes them), another array, a second asking get none.
TEST_F(LocalOnlySearch, IdentitiesAreHandedOverOnceForTheRowsTheSearchGave)
{
    struct Case {
        const char* label;
        std::function<MyArray<MyArray<MyString>>(const MyArray<MyArray<MyString>>&)> asked;
        bool given;
    };
    const Case cases[] = {
        {"the rows given", [](const auto& rows) { return rows; }, true},
        {"a row's text changed",
         [](const auto& rows) {
             MyArray<MyArray<MyString>> changed = rows;
             changed.GetElement(0).GetElement(1) = MyString("Zorro");
             return changed;
         },
         false},
        {"rows read again", [](const auto& rows) {
             MyArray<MyArray<MyString>> copy(rows.GetSize());
             for (uint32_t r = 0; r < rows.GetSize(); ++r)
                 copy.AddElement(rows.GetElement(r));
             return copy;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SearchCriterions search = Patients();
        const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
        ASSERT_GT(rows.GetSize(), 1u);
        std::vector<DbId> given;
        EXPECT_EQ(search.TakeIdentities(c.asked(rows), given), c.given);
        EXPECT_EQ(GivenAsExtracted(rows, given), c.given ? "" : "count 0");
        given.clear();
        EXPECT_FALSE(search.TakeIdentities(rows, given)) << "handed over once";
    }
}

// The identity texts of a bare search are those the statement's own join gave, a record with
// a NULL part of its synchronised identity included (the whole join NULL, read as "(null)").
TEST_F(LocalOnlySearch, ABareIdentityReadsAsTheStatementsJoinGaveIt)
{
    DataBase& db = ConfigurableWindowTableContentAccess::GetDatabase();
    // Parts as a peer or a script may have stored them: NULL, a real, a text, 64-bit extremes.
    const char* const parts[] = {"DbSyncFKClientUniqueId = NULL", "DbSyncFKBackupVersion = 1.5",
                                 "DbSyncFKClientEntryId = 'x7'",
                                 "DbSyncFKBackupVersion = -9223372036854775808, DbSyncFKClientUniqueId = 1099511627776"};
    for (size_t p = 0; p < std::size(parts); ++p)
        db.Execute(MyString("UPDATE ConfigurableWindowTableData SET %s WHERE entry_id = %d", parts[p],
                            static_cast<int>(data.patients[p].GetId())));
    const MyArray<MyArray<DataBase::result_t>> joined = db.Execute(MyString(
        "SELECT DbSyncFKBackupVersion||'|'||DbSyncFKClientUniqueId||'|'||DbSyncFKClientEntryId||'|'||entry_id FROM "
        "ConfigurableWindowTableData WHERE TableId = %d AND DbSyncLocallyDeleted = 0",
        static_cast<int>(kPatients)));
    std::vector<std::string> expected;
    for (uint32_t r = 0; r < joined.GetSize(); ++r)
        expected.push_back(Str(joined.GetElement(r).GetElement(0).value));
    ASSERT_NE(std::find(expected.begin(), expected.end(), "(null)"), expected.end());
    // No field asked: no join of a field bank, whose join on the identity's parts would leave
    // that record out.
    const SearchCriterions search(T(kPatients));
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    std::vector<DbId> given;
    EXPECT_FALSE(search.TakeIdentities(rows, given)) << "parts that are no integers are read from their text";
    EXPECT_TRUE(given.empty());
    std::vector<std::string> found;
    for (uint32_t r = 0; r < rows.GetSize(); ++r)
        found.push_back(Str(rows.GetElement(r).GetElement(0)));
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

// The wrapper of a related table, with the texts the registry's relation 3 (12 -> 7) gives.
TEST_F(LocalOnlySearch, RelatedTableWrapperInBothDirections)
{
    SearchCriterions forward(T(kPatients));
    forward.AddCriterion(Step(kRelation, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0),
                         With(S::Equals, Quoted("grippe")));
    const std::string d = " AND \"DbSyncLocallyDeleted\"=0";
    const std::string main =
        "SELECT \"Tp12BV\", \"Tp12CID\", \"Tp12CEID\", \"Tp12ID\" FROM (SELECT entry_id AS \"Tp12ID\", \"DbSyncFKBackupVersion\" AS \"Tp12BV\", "
        "\"DbSyncFKClientUniqueId\" AS \"Tp12CID\", \"DbSyncFKClientEntryId\" AS \"Tp12CEID\" FROM "
        "\"ConfigurableWindowTableData\" WHERE \"TableId\" = 12" + d + ") AS TOTO WHERE 1=1";
    const std::string child =
        "SELECT \"TFp3p7BV\", \"TFp3p7CID\", \"TFp3p7CEID\", (\"TFp3p7BV\"||'|'||\"TFp3p7CID\"||'|'||"
        "\"TFp3p7CEID\"||'|'||\"TFp3p7ID\") AS \"TFp3p7ID\" FROM ((SELECT entry_id AS \"TFp3p7ID\", "
        "\"DbSyncFKBackupVersion\" AS \"TFp3p7BV\", \"DbSyncFKClientUniqueId\" AS \"TFp3p7CID\", "
        "\"DbSyncFKClientEntryId\" AS \"TFp3p7CEID\" FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 7" + d +
        ") AS TOTO INNER JOIN (SELECT \"TableDataID_BV\" AS \"TFp3p7TextSTFp3p7p0BV\", \"TableDataID_CID\" AS "
        "\"TFp3p7TextSTFp3p7p0CID\", \"TableDataID_CEID\" AS \"TFp3p7TextSTFp3p7p0CEID\", \"TextEntries_0\" AS "
        "\"EFp3p7p1p0p0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0" + d +
        ") AS \"TFp3p7TextSTFp3p7p0\" ON \"TFp3p7BV\" = \"TFp3p7TextSTFp3p7p0BV\" AND \"TFp3p7CID\" = "
        "\"TFp3p7TextSTFp3p7p0CID\" AND \"TFp3p7CEID\" = \"TFp3p7TextSTFp3p7p0CEID\") WHERE 1=1 AND "
        "\"EFp3p7p1p0p0\"='grippe'";
    const std::string expected =
        "SELECT \"Tp12BV\" AS \"BV\", \"Tp12CID\" AS \"CID\", \"Tp12CEID\" AS \"CEID\", \"Tp12ID\" AS \"ID\" "
        "FROM (SELECT * FROM (SELECT \"Table1\".*, \"Table2_BV\" AS \"Tp12JOIN0BV\", "
        "\"Table2_CID\" AS \"Tp12JOIN0CID\", \"Table2_CEID\" AS \"Tp12JOIN0CEID\" FROM (SELECT * FROM (" + main +
        ") AS TOTO) AS \"Table1\" INNER JOIN (SELECT * FROM \"ConfigurableWindowRelationData\" WHERE \"RelationId\"=3" +
        d + ") AS TOTO ON \"Tp12BV\"=\"Table1_BV\" AND \"Tp12CID\"=\"Table1_CID\" AND \"Tp12CEID\"=\"Table1_CEID\") "
        "AS \"Table1\" INNER JOIN (" + child + ") AS \"Table2\" ON \"Table1\".\"Tp12JOIN0BV\"=\"Table2\".\"TFp3p7BV\" "
        "AND \"Table1\".\"Tp12JOIN0CID\"=\"Table2\".\"TFp3p7CID\" AND \"Table1\".\"Tp12JOIN0CEID\"=\"Table2\"."
        "\"TFp3p7CEID\") AS TOTO";
    EXPECT_EQ(Str(forward.BuildStatement()), expected);

    // Backwards the relation's records swap roles and the related table is its from-table.
    SearchCriterions backward(T(kVisits));
    backward.AddResult(Step(kRelation, false), T(kPatients), Configuration::TextStorageType, Sub(0), I(0));
    const std::string text = Str(backward.BuildStatement());
    for (const char* piece :
         {"\"Table1_BV\" AS \"Tp7JOIN0BV\", \"Table1_CID\" AS \"Tp7JOIN0CID\", \"Table1_CEID\" AS \"Tp7JOIN0CEID\"",
          "ON \"Tp7BV\"=\"Table2_BV\" AND \"Tp7CID\"=\"Table2_CID\" AND \"Tp7CEID\"=\"Table2_CEID\")",
          "WHERE \"TableId\" = 12", "\"Table1\".\"Tp7JOIN0BV\"=\"Table2\".\"TBp3p12BV\"",
          "\"Tp7CEID\" AS \"CEID\", \"Tp7ID\" AS \"ID\", \"EBp3p12p1p0p0\" AS \"Result0\" FROM ("})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// A large search read in ranges of the main table's id on several connections gives the rows
// of one read, ordered by that id, the ranges read on the calling thread in their place; a small
// one, one inside a transaction and one whose other connections cannot be opened are read on
// the database's own connection.
TEST_F(LocalOnlySearch, ARangedReadGivesTheRowsOfOneRead)
{
    auto& db = dynamic_cast<SQLiteDataBase&>(ConfigurableWindowTableContentAccess::GetDatabase());
    const auto rowsOf = [](const SearchCriterions& search) {
        const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
        // Read in ranges or in one, the identities handed over are ExtractID's of the texts.
        std::vector<DbId> given;
        EXPECT_TRUE(search.TakeIdentities(rows, given));
        EXPECT_EQ(GivenAsExtracted(rows, given), "");
        std::vector<std::vector<std::string>> texts;
        for (uint32_t r = 0; r < rows.GetSize(); ++r) {
            texts.emplace_back();
            for (uint32_t c = 0; c < rows.GetElement(r).GetSize(); ++c)
                texts.back().push_back(Str(rows.GetElement(r).GetElement(c)));
        }
        return texts;
    };
    const auto localId = [](const std::vector<std::string>& row) {
        return SearchCriterions::ExtractID(MyString("%s", row[0].c_str())).GetId();
    };
    SearchCriterions visits = Patients();
    visits.AddResult(Step(kRelation, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0));
    std::unique_ptr<ConfigurableWindowTableDataTextAccessImpl> pending;
    const auto refuseOtherConnections = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RefuseReadOnlyConnections));
        refuseReadOnly = true;
    };
    const auto allowOtherConnections = [] {
        refuseReadOnly = false;
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&RefuseReadOnlyConnections));
    };
    struct Case {
        const char* label;
        std::function<void()> before;
        std::function<void()> after;
        // Read in ranges (ordered by id); on the other connections too, or (false) on the
        // calling thread's alone. The calling thread takes ranges while it waits, so how many
        // the others take is their threads' race, none included.
        bool ranged;
        bool apart;
        // A name the rows must hold.
        const char* present;
        // The setting for tests decides which connection reads each range: `apart` is exact.
        bool held = false;
    };
    // The other connections pass these ranges on to the calling thread (bit r for range r).
    const auto readHere = [&db](uint64_t ranges) { return [&db, ranges] { db.SetRangesReadHereForTests(ranges); }; };
    const auto raceAgain = [&db] { db.SetRangesReadHereForTests(std::nullopt); };
    const Case cases[] = {
        {"the few rows of the fixture", [] {}, [] {}, false, false, "Dupont"},
        {"other connections that cannot be opened",
         [&] {
             AddPatients(6000, "p");
             refuseOtherConnections();
         },
         allowOtherConnections, true, false, "p6000"},
        // The second range's connection opened by a read in two ranges, the later ones never:
        // their ranges, read on the calling thread, come after it.
        {"only the first other connection opened",
         [&] {
             db.SetRangedReadParts(2);
             rowsOf(Patients());
             refuseOtherConnections();
         },
         allowOtherConnections, true, true, "p6000"},
        {"many rows", [] {}, [] {}, true, true, "p6000"},
        // Ranges 0, 2 and 4 read on the calling thread, 1, 3 and those after 4 on the others.
        {"ranges read here between ranges read apart", readHere(0b10100), raceAgain, true, true, "p6000", true},
        {"every range read here though the others could", readHere(~uint64_t{0}), raceAgain, true, false, "p6000",
         true},
        {"rows added and removed since the last search",
         [&] {
             AddPatients(700, "q");
             Run("DELETE FROM ConfigurableWindowTableDataText WHERE TextEntries_0 LIKE 'p1%'");
             Run("UPDATE ConfigurableWindowTableData SET DbSyncLocallyDeleted = 1 WHERE entry_id % 7 = 0");
         },
         [] {}, true, true, "q6701"},
        {"an edit not written yet",
         [&] {
             const std::string row = One("SELECT entry_id FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = "
                                         "'Dupont'");
             pending = std::make_unique<ConfigurableWindowTableDataTextAccessImpl>(DbId(std::stoi(row)), false);
             pending->SetTextEntries(MyString("Dupond"), I(0));
             ASSERT_EQ(One("SELECT count(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Dupond'"), "0");
         },
         [&] { pending.reset(); }, true, true, "Dupond"},
        {"inside a transaction", [&] { db.BeginTransaction(); }, [&] { db.RollbackTransaction(); }, false, false,
         "Dupond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.before();
        if (HasFatalFailure())
            return;
        const SearchCriterions searches[] = {Patients(), visits};
        for (const SearchCriterions& search : searches) {
            db.SetRangedReadParts(4);
            const auto found = rowsOf(search);
            const bool apart = db.GetRangesReadApart() > 0;
            db.SetRangedReadParts(1);
            auto expected = rowsOf(search);
            if (c.ranged)
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const auto& a, const auto& b) { return localId(a) < localId(b); });
            if (!c.apart || c.held) {
                EXPECT_EQ(apart, c.apart);
            }
            EXPECT_EQ(found.size(), expected.size());
            EXPECT_TRUE(found == expected);
            if (&search == &searches[0]) {
                EXPECT_TRUE(
                    std::any_of(found.begin(), found.end(), [&](const auto& row) { return row[1] == c.present; }));
            }
        }
        c.after();
    }
    db.SetRangedReadParts(SQLiteDataBase::DefaultRangedReadParts());
}

// Each range of a read in ranges takes its records from the covering speed index and seeks
// every sub-table row by its record's identity, whatever the criteria: left to itself, SQLite
// scanned the value index of a range criterion for every record of the range. The rows are
// those of one read, and the plain statement's plan never takes the speed index.
TEST_F(LocalOnlySearch, EachRangeSeeksTheSubTableRowsByTheirRecord)
{
    auto& db = dynamic_cast<SQLiteDataBase&>(ConfigurableWindowTableContentAccess::GetDatabase());
    AddPatients(6000, "p");
    const auto rowsOf = [&db](const SearchCriterions& search, uint32_t parts) {
        db.SetRangedReadParts(parts);
        const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
        std::vector<std::pair<int32_t, std::vector<std::string>>> texts;
        for (uint32_t r = 0; r < rows.GetSize(); ++r) {
            texts.emplace_back(SearchCriterions::ExtractID(rows.GetElement(r).GetElement(0)).GetId(),
                               std::vector<std::string>());
            for (uint32_t c = 0; c < rows.GetElement(r).GetSize(); ++c)
                texts.back().second.push_back(Str(rows.GetElement(r).GetElement(c)));
        }
        return texts;
    };
    const auto plan = [&db](const MyString& statement) {
        std::vector<std::string> lines;
        for (const auto& row : SQLiteTest::Rows(db, ("EXPLAIN QUERY PLAN " + Str(statement)).c_str()))
            lines.push_back(row.back());
        return lines;
    };
    Criterion red(S::IdEquals);
    red.Id = data.values[0];
    struct Case {
        const char* label;
        DbStorageType bank;
        int32_t subTable;
        uint32_t field;
        Criterion criterion;
        size_t rows;
    };
    const Case cases[] = {
        {"no criterion", Configuration::NoStorageType, 0, 0, Criterion(S::IdIn), 6004},
        {"a date bound", Configuration::TextStorageType, 0, 2, With(S::GreaterOrEquals, MyString("'2024-07-01'")),
         3000},
        {"a date range's upper bound", Configuration::TextStorageType, 0, 2,
         With(S::Lesser, MyString("'2024-03-01'")), 1000},
        {"an equal text", Configuration::TextStorageType, 0, 0, With(S::Equals, Quoted("Dupont")), 1},
        {"a second sub-table", Configuration::TextStorageType, 1, 0, With(S::Like, MyString("%s", "'sec%'")), 3},
        {"a phonetic key", Configuration::PhoneticTextStorageType, 0, 0, With(S::Phonetic, MyString("%s", "'MRTN%'")), 2},
        {"a link", Configuration::TableStorageType, 0, 1, red, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SearchCriterions search = Patients();
        if (c.bank != Configuration::NoStorageType)
            search.AddCriterion(RelationPath(), T(kPatients), c.bank, Sub(c.subTable), I(c.field), c.criterion);
        // Which connection reads which range is the threads' race: the plans below are the
        // statement's, whoever ran it.
        const auto found = rowsOf(search, 4);
        auto expected = rowsOf(search, 1);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(found.size(), c.rows);
        EXPECT_TRUE(found == expected);

        const std::vector<std::string> ranged = plan(search.BuildRangeStatement());
        ASSERT_FALSE(ranged.empty());
        EXPECT_EQ(ranged.front(), "SEARCH ConfigurableWindowTableData USING COVERING INDEX "
                                  "ConfigurableWindowTableData_RangedRead_index (TableId=? AND "
                                  "DbSyncLocallyDeleted=? AND entry_id>? AND entry_id<?)");
        for (size_t line = 1; line < ranged.size(); ++line) {
            const std::string& detail = ranged[line];
            const bool byRecord = detail.find(" USING INDEX TableDataTableTextDataFKIndex (") != std::string::npos ||
                                  detail.find(" USING INDEX TableDataPhoneticTextTableDataFKIndex (") !=
                                      std::string::npos ||
                                  detail.find(" USING INDEX TableDataTableTableDataFKIndex (") != std::string::npos;
            EXPECT_TRUE(byRecord) << detail;
        }
        for (const std::string& detail : plan(search.BuildStatement()))
            EXPECT_EQ(detail.find("RangedRead"), std::string::npos) << detail;
    }
    db.SetRangedReadParts(SQLiteDataBase::DefaultRangedReadParts());
}

}  // namespace
