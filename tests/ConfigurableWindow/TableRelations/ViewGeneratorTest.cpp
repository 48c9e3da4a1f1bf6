// The readable views of the local cache and their XML description, on a real "Tulvo.db3":
// the statements as stored by SQLite (golden texts with quoted identifiers), the naming rule,
// what the drop takes and leaves, the file in the data directory, and the findings of the
// warnings view on a fixture holding each fault.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/ViewGenerator.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"

namespace {

using namespace relations_test;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::ViewGenerator;

// A table type with `text` writable text sub-tables and `readOnlyTable` read-only table-link
// sub-tables.
DbId TableType(int32_t id, const std::string& name, int32_t displayOrder, int32_t text = 0, int32_t readOnlyTable = 0)
{
    ConfigurableWindowTableTypeAccess row;
    row.SetTableId(T(id));
    // Takes the bytes with their length, so names outside ASCII pass unchanged.
    row.SetName(MyString::OfBytes(name.data(), static_cast<uint32_t>(name.size())));
    row.SetDisplayOrder(Int32(displayOrder));
    row.SetNbWritableTextTables(SubTableId::From(text));
    row.SetNbReadOnlyTableTables(SubTableId::From(readOnlyTable));
    row.Save(true);
    return row.GetConfigurableWindowTableTypeID();
}

// Definition rows: one label per slot in order, an unused slot as nullptr.
template <class Definition, class SetUsed, class SetLabel>
void Define(int32_t table, int32_t subTable, const std::vector<const char*>& labels, SetUsed setUsed, SetLabel setLabel)
{
    Definition row;
    row.SetTableId(T(table));
    row.SetSubTableId(SubTableId::From(subTable));
    // The position in the list is the slot number, and a skipped nullptr still counts: {nullptr,
    // "Ville"} leaves slot 0 unused and labels slot 1.
    for (uint32_t i = 0; i < labels.size(); ++i) {
        if (labels[i] == nullptr)
            continue;
        (row.*setUsed)(Bool(true), SubTableIndex::From(i));
        (row.*setLabel)(MyString::OfBytes(labels[i], static_cast<uint32_t>(std::strlen(labels[i]))), SubTableIndex::From(i));
    }
    row.Save(true);
}
void TextFields(int32_t table, int32_t subTable, const std::vector<const char*>& labels)
{
    Define<ConfigurableWindowTableTypeTextAccess>(table, subTable, labels, &ConfigurableWindowTableTypeTextAccess::SetTextEntriesUsed,
                                                  &ConfigurableWindowTableTypeTextAccess::SetTextEntriesLabels);
}
// Read-only sub-tables have negative numbers, so the first one of a table is -1, while writable
// ones count up from 0.
void TableFields(int32_t table, int32_t subTable, const std::vector<const char*>& labels)
{
    Define<ConfigurableWindowTableTypeTableAccess>(table, subTable, labels, &ConfigurableWindowTableTypeTableAccess::SetTableEntriesUsed,
                                                   &ConfigurableWindowTableTypeTableAccess::SetTableEntriesLabels);
}
// Fills slot 0 only. The row belongs to its record through the TableDataID key, and nothing here
// checks that the record is live or that the sub-table is free, which the warnings tests rely on.
DbId TextRow(const DbId& record, int32_t table, int32_t subTable, const char* first = "")
{
    ConfigurableWindowTableDataTextAccessImpl row;
    row.SetTableDataID(record);
    row.SetTableId(T(table));
    row.SetSubTableId(SubTableId::From(subTable));
    row.SetTextEntries(MyString("%s", first), SubTableIndex::From(0));
    row.Save(true);
    return row.GetConfigurableWindowTableDataTextID();
}

// Reads the generated views back from SQLite's own catalogue, so the tests compare what the
// database holds and not what the generator meant to send.
class Views : public FacadeTest {
protected:
    // Returns a marker text when the view is absent, so a failed comparison shows which view was
    // expected. The name is placed between single quotes and must not contain one.
    std::string Sql(const std::string& view)
    {
        const auto rows = Query("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = '" + view + "'");
        return rows.size() == 1 ? rows[0][0] : "<no view " + view + ">";
    }
    // SQLite sorts by byte value here, which puts capitals before small letters. The expected
    // lists follow that order: CW_7_NI stands before CW_7_Patient.
    std::vector<std::string> ViewNames()
    {
        std::vector<std::string> names;
        for (const auto& row : Query("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name"))
            names.push_back(row[0]);
        return names;
    }
    std::vector<std::string> Columns(const std::string& view)
    {
        std::vector<std::string> columns;
        // Builds a quoted identifier, doubling each inner quote. The closing quote is added in the
        // query below.
        std::string quoted = "\"";
        for (char c : view)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        // The second column of table_info is the column name, and the rows come in the order of
        // the view's columns.
        for (const auto& row : Query("PRAGMA table_info(" + quoted + "\")"))
            columns.push_back(row[1]);
        return columns;
    }
    std::string Xml() { return ReadFileBytes(DataDir() / "Tulvo.xml"); }
};

// The record head's part of a join, as the rule writes it.
std::string Head(int32_t table, const std::string& indexClause)
{
    // The index clause must bring its own leading space, as in " NOT INDEXED"; an empty one gives
    // the form used by the readable view. IDP joins the three key parts and the entry id with
    // bars, and the key also appears as MainTableBV, MainTableCID and MainTableCEID for the joins
    // to match on.
    return "(SELECT entry_id AS ID, DbSyncFKBackupVersion||'|'||DbSyncFKClientUniqueId||'|'||DbSyncFKClientEntryId||'|'||entry_id "
           "AS IDP, DbSyncFKBackupVersion AS ID_BV, DbSyncFKClientUniqueId AS ID_CID, DbSyncFKClientEntryId AS ID_CEID, "
           "DbSyncFKBackupVersion AS MainTableBV, DbSyncFKClientUniqueId AS MainTableCID, DbSyncFKClientEntryId AS MainTableCEID "
           "FROM ConfigurableWindowTableData" +
           indexClause + " WHERE TableId = " + std::to_string(table) + " AND DbSyncLocallyDeleted=0)";
}
// Looks up the value-list entry that a table-link slot points to: "Name" gives its text and
// "entry_id" its number. As a scalar subquery it yields NULL when the slot is empty or the entry
// is deleted, so the record stays listed.
std::string ValueList(const char* column, int slot)
{
    const std::string i = std::to_string(slot);
    return std::string("(SELECT ConfigurableWindowTableContent.") + column +
           " FROM ConfigurableWindowTableContent WHERE TableEntries_" + i +
           "_BV=ConfigurableWindowTableContent.DbSyncFKBackupVersion AND TableEntries_" + i +
           "_CID=ConfigurableWindowTableContent.DbSyncFKClientUniqueId AND TableEntries_" + i +
           "_CEID=ConfigurableWindowTableContent.DbSyncFKClientEntryId AND DbSyncLocallyDeleted=0)";
}
// Finds the live record at the origin end of a link. The names are qualified with their table,
// unlike in Side, and the stored text has to match to the letter.
const std::string kParent =
    "(SELECT entry_id FROM ConfigurableWindowTableData WHERE ConfigurableWindowTableData.DbSyncLocallyDeleted=0 AND "
    "ConfigurableWindowTableData.DbSyncFKBackupVersion=ConfigurableWindowRelationData.Table1_BV AND "
    "ConfigurableWindowTableData.DbSyncFKClientUniqueId=ConfigurableWindowRelationData.Table1_CID AND "
    "ConfigurableWindowTableData.DbSyncFKClientEntryId=ConfigurableWindowRelationData.Table1_CEID)";
// The side is 1 for the origin or 2 for the destination of the link. An end whose record is
// deleted comes out as NULL.
std::string Side(int side)
{
    const std::string n = std::to_string(side);
    return "(SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted=0 AND DbSyncFKBackupVersion=Table" + n +
           "_BV AND DbSyncFKClientUniqueId=Table" + n + "_CID AND DbSyncFKClientEntryId=Table" + n + "_CEID)";
}

// Cabinet (3, no field) 1 -> * Patient (7: "Nom" in text sub-table 0, "Ville" in table-link
// sub-table -1) by relation 12, and Cabinet * -> * Patient by relation 13.
class GoldenViews : public Views {
protected:
    void SetUp() override
    {
        Views::SetUp();
        TableType(3, "Cabinet", 1);
        TableType(7, "Patient", 2, 1, 1);
        TextFields(7, 0, {"Nom"});
        // Slot 0 is left unused on purpose, so the expected statements must name slot 1
        // (TableEntries_1, TB_M1_1) and a generator that counted only the used slots would fail.
        TableFields(7, -1, {nullptr, "Ville"});
        // The patient is on the "many" side, so this relation becomes a column of the patient's
        // views. The many-to-many relation below cannot be a single column and gets views of its
        // own.
        RelationRow(12, TableRelation::OneToMany, 3, 7, "Patients", "Cabinet");
        RelationRow(13, TableRelation::ManyToMany, 3, 7, "Medecins", "Patients suivis");
    }
};

// Compares whole statements, so a change in spacing, order or quoting in the generator shows up
// here. The expected text is put together from the fragments below, one for each join.
TEST_F(GoldenViews, StatementsWithQuotedIdentifiersAndTheDescription)
{
    // As the menus and the start-up call it (no parent window).
    ConfigurableWindowTypeAccess::GenerateViews(nullptr);
    // Each table gives four views, the many-to-many relation two and the warnings one, 4 + 4 + 2 +
    // 1 = 11. Relation 12 adds none. The space in "Patients suivis" has become an underscore.
    EXPECT_EQ(ViewNames(), (std::vector<std::string>{"CW_3_Cabinet", "CW_3_I1", "CW_3_I2", "CW_3_NI", "CW_7_I1", "CW_7_I2",
                                                     "CW_7_NI", "CW_7_Patient", "CW_A_13", "CW_A_13_Cabinet_Patient_Medecins_Patients_suivis_ASSOC",
                                                     "CW_Warnings"}));

    // Sub-table numbers are spelled into the aliases with p for zero and up and m for negative, so
    // 0 gives Textp0 and -1 gives Tablem1, which need no quoting.
    const std::string text = " LEFT JOIN (SELECT TableDataID_BV AS Textp0BV, TableDataID_CID AS Textp0CID, TableDataID_CEID AS Textp0CEID";
    const std::string textEnd = " FROM ConfigurableWindowTableDataText WHERE SubTableId = 0 AND DbSyncLocallyDeleted=0) AS Textp0 ON "
                                "MainTableBV = Textp0BV AND MainTableCID = Textp0CID AND MainTableCEID = Textp0CEID)";
    const std::string table = " LEFT JOIN (SELECT TableDataID_BV AS Tablem1BV, TableDataID_CID AS Tablem1CID, TableDataID_CEID AS Tablem1CEID";
    const std::string tableEnd = " FROM ConfigurableWindowTableDataTable WHERE SubTableId = -1 AND DbSyncLocallyDeleted=0) AS Tablem1 "
                                 "ON MainTableBV = Tablem1BV AND MainTableCID = Tablem1CID AND MainTableCEID = Tablem1CEID)";
    const std::string on = ") ON Assocp12BV=MainTableBV AND Assocp12CID=MainTableCID AND Assocp12CEID=MainTableCEID)";
    const std::string from = " FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted=0 AND RelationId=12";

    // The three opening brackets belong to the three joins (text, table link, relation 12), and
    // each join's fragment ends with the bracket that closes one. A table-link field gives two
    // columns, the text under its label and the number under the label with _ID.
    EXPECT_EQ(Sql("CW_7_Patient"),
              "CREATE VIEW \"CW_7_Patient\" AS SELECT ID, \"Nom\", \"Ville\", \"Ville_ID\", \"Cabinet\" FROM (((" + Head(7, "") +
                  text + ", TextEntries_0 AS \"Nom\"" + textEnd + table + ", " + ValueList("Name", 1) + " AS \"Ville\", " +
                  ValueList("entry_id", 1) + " AS \"Ville_ID\"" + tableEnd +
                  " LEFT JOIN (SELECT Table2_BV AS Assocp12BV, Table2_CID AS Assocp12CID, Table2_CEID AS Assocp12CEID, " + kParent +
                  " AS \"Cabinet\"" + from + on);
    // The technical view names its columns by position and not by label: T_0_0 is text sub-table
    // 0, slot 0, and TB_M1_1 is table-link sub-table -1, slot 1. Links also show the three parts
    // of their key. These names stay the same when a label is changed.
    EXPECT_EQ(Sql("CW_7_NI"),
              "CREATE VIEW \"CW_7_NI\" AS SELECT ID, IDP, ID_BV, ID_CID, ID_CEID, T_0_0, TB_M1_1, TB_M1_1_BV, TB_M1_1_CID, "
              "TB_M1_1_CEID, FK_12, FK_12_BV, FK_12_CID, FK_12_CEID FROM (((" +
                  Head(7, " NOT INDEXED") + text + ", TextEntries_0 AS T_0_0" + textEnd + table + ", " + ValueList("Name", 1) +
                  " AS TB_M1_1, TableEntries_1_BV AS TB_M1_1_BV, TableEntries_1_CID AS TB_M1_1_CID, TableEntries_1_CEID AS "
                  "TB_M1_1_CEID" +
                  tableEnd +
                  " LEFT JOIN (SELECT Table2_BV AS Assocp12BV, Table1_BV AS FK_12_BV, Table2_CID AS Assocp12CID, Table1_CID AS "
                  "FK_12_CID, Table2_CEID AS Assocp12CEID, Table1_CEID AS FK_12_CEID, " +
                  kParent + " AS FK_12" + from + on);
    // The other index variant is derived from this text by two replacements, 9 characters for the
    // quoted view name and 11 for the index clause. If either is not found, replace throws
    // std::out_of_range and the test fails.
    const std::string ni = Sql("CW_7_NI");
    std::string i1 = ni;
    i1.replace(i1.find("\"CW_7_NI\""), 9, "\"CW_7_I1\"");
    i1.replace(i1.find("NOT INDEXED"), 11, "INDEXED BY TableDataFKIndex");
    EXPECT_EQ(Sql("CW_7_I1"), i1) << "the technical views differ in their index clause only";
    EXPECT_NE(Sql("CW_7_I2").find("FROM ConfigurableWindowTableData INDEXED BY TableDataTableIndex WHERE TableId = 7"),
              std::string::npos);
    // With no field and no parent there is no join, hence no brackets around the head and ID as
    // the only column.
    EXPECT_EQ(Sql("CW_3_Cabinet"), "CREATE VIEW \"CW_3_Cabinet\" AS SELECT ID FROM " + Head(3, ""));

    // The two conditions stand in the opposite order to those of the joined relation above. SQLite
    // stores the statement as written, so the order matters to the comparison.
    const std::string where = " FROM ConfigurableWindowRelationData WHERE RelationId=13 AND DbSyncLocallyDeleted=0";
    EXPECT_EQ(Sql("CW_A_13_Cabinet_Patient_Medecins_Patients_suivis_ASSOC"),
              "CREATE VIEW \"CW_A_13_Cabinet_Patient_Medecins_Patients_suivis_ASSOC\" AS SELECT entry_id, " + Side(1) +
                  " AS \"Cabinet_ID\", " + Side(2) + " AS \"Patient_ID\"" + where);
    // The short association view has the same rows, with fixed column names that depend on neither
    // table name.
    EXPECT_EQ(Sql("CW_A_13"), "CREATE VIEW \"CW_A_13\" AS SELECT entry_id, " + Side(1) + " AS T1_ID, " + Side(2) + " AS T2_ID" + where);

    // The description drops the table and relation numbers from the names, so CW_7_Patient is
    // listed as CW_Patient. Of the two columns for "Ville" only the id is described, without a
    // foreign_table because it leads to a value list and not to a record table. The blank lines
    // are part of the expected bytes.
    EXPECT_EQ(Xml(), "<global>\n"
                     "\n   <table table_name=\"CW_Cabinet\">\n"
                     "\n   </table>\n"
                     "\n   <table table_name=\"CW_Patient\">\n"
                     "      <entry type=\"text\" name=\"Nom\"/>\n"
                     "      <entry type=\"id\" name=\"Ville_ID\"/>\n"
                     "      <entry type=\"id\" name=\"Cabinet\" foreign_table=\"CW_Cabinet\"/>\n"
                     "\n   </table>\n"
                     "\n   <table table_name=\"CW_Cabinet_Patient_Medecins_Patients_suivis_ASSOC\">\n"
                     "      <entry type=\"id\" name=\"Cabinet_ID\" foreign_table=\"CW_Cabinet\"/>\n"
                     "      <entry type=\"id\" name=\"Patient_ID\" foreign_table=\"CW_Patient\"/>\n"
                     "   </table>\n"
                     "\n</global>\n");
}

TEST_F(GoldenViews, TheViewsShowTheRecords)
{
    // A practice, a patient under it with a name and a town from the value list, and a
    // patient without a text or a table-link row (listed, those columns empty).
    ConfigurableWindowTableContentAccess town;
    // Table 7, sub-table -1 and slot 1 are the place of the "Ville" field, so this entry belongs
    // to that field's value list.
    town.SetTableId(T(7));
    town.SetSubTableId(SubTableId::From(-1));
    town.SetSubTableIndex(SubTableIndex::From(1));
    town.SetName(MyString("Namur"));
    town.Save(true);
    const DbId practice = Record(3);
    const DbId patient = Record(7);
    TextRow(patient, 7, 0, "Dupont");
    {
        ConfigurableWindowTableDataTableAccessImpl row;
        row.SetTableDataID(patient);
        row.SetTableId(T(7));
        row.SetSubTableId(SubTableId::From(-1));
        row.SetTableEntries(town.GetConfigurableWindowTableContentID(), SubTableIndex::From(1));
        row.Save(true);
    }
    // Has a head only: no text row, no table-link row and no link to a practice. It stays in the
    // view because the joins are LEFT JOINs.
    const DbId bare = Record(7);
    Link(12, practice, patient);
    Link(13, practice, patient);
    ViewGenerator::GenerateViews();

    EXPECT_EQ(Query("SELECT ID, Nom, Ville, Ville_ID, Cabinet FROM CW_7_Patient ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{std::to_string(patient.GetId()), "Dupont", "Namur",
                                                      std::to_string(town.GetConfigurableWindowTableContentID().GetId()),
                                                      std::to_string(practice.GetId())},
                                                     {std::to_string(bare.GetId()), "(null)", "(null)", "(null)", "(null)"}}));
    // The first two parts are the backup version and the client's unique id, not the table number,
    // which happens to be 7 as well. For a row created here the client's entry id equals the entry
    // id, so that number comes twice.
    EXPECT_EQ(One("SELECT IDP FROM CW_7_I2 WHERE ID = " + std::to_string(patient.GetId())), "7|42|" + std::to_string(patient.GetId()) + "|" + std::to_string(patient.GetId()));
    EXPECT_EQ(Query("SELECT Cabinet_ID, Patient_ID FROM CW_A_13_Cabinet_Patient_Medecins_Patients_suivis_ASSOC"),
              (std::vector<std::vector<std::string>>{{std::to_string(practice.GetId()), std::to_string(patient.GetId())}}));
    // Relation 12 asks for a practice for each patient, so the patient without a link is reported.
    // The many-to-many relation 13 makes no such demand.
    EXPECT_EQ(One("SELECT COUNT(*) FROM CW_Warnings"), "1") << "the second patient has no practice";
}

TEST_F(Views, ARecordStoredBeforeTheFieldsOfEachBankIsInItsView)
{
    // The patient stored while the table had no field; then one field of each bank added as
    // the designer adds them (a sub-table appended, its first slot used), a formatted text and
    // a picture among them.
    const DbId type = TableType(1, "Patient", 1);
    // Only the head is written, so this record never gets a row in a field table, even after the
    // fields are added.
    const DbId early = Record(1);
    {
        ConfigurableWindowTypeAccess access(type);
        using Index = ConfigurableWindowTypeAccess::SimplifiedIndex;
        using ConfigurableWindow::Configuration;
        // The table was created without sub-tables, so each bank gets one appended before its slot
        // 0 is marked as used, labelled and typed.
        access.AppendTextEntriesAdditionalFields();
        access.SetTextEntriesUsed(Bool(true), Index::From(0));
        access.SetTextEntriesLabels(MyString("Notes"), Index::From(0));
        access.SetTextEntriesTypes(Configuration::FormattedTextFieldType, Index::From(0));
        access.AppendPhoneticTextEntriesAdditionalFields();
        access.SetPhoneticTextEntriesUsed(Bool(true), Index::From(0));
        access.SetPhoneticTextEntriesLabels(MyString("Nom"), Index::From(0));
        access.SetPhoneticTextEntriesTypes(Configuration::PhoneticTextFieldType, Index::From(0));
        access.AppendTableEntriesAdditionalFields();
        access.SetTableEntriesUsed(Bool(true), Index::From(0));
        access.SetTableEntriesLabels(MyString("Ville"), Index::From(0));
        access.SetTableEntriesTypes(Configuration::TableFieldType, Index::From(0));
        access.AppendBufferEntriesAdditionalFields();
        access.SetBufferEntriesUsed(Bool(true), Index::From(0));
        access.SetBufferEntriesLabels(MyString("Photo"), Index::From(0));
        access.SetBufferEntriesTypes(Configuration::ImageFieldType, Index::From(0));
        access.Save(false);
    }
    const DbId later = Record(1);
    TextRow(later, 1, 0, "Suivi");
    ViewGenerator::GenerateViews();

    // The banks follow each other as text, phonetic text, table link and buffer, and the table
    // link again takes two columns.
    EXPECT_EQ(Columns("CW_1_Patient"), (std::vector<std::string>{"ID", "Notes", "Nom", "Ville", "Ville_ID", "Photo"}));
    const std::string early_ = std::to_string(early.GetId());
    EXPECT_EQ(Query("SELECT ID, Notes FROM CW_1_Patient ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{early_, "(null)"}, {std::to_string(later.GetId()), "Suivi"}}));
    // Tests IS NULL in SQL, so an empty text in one of the columns would not pass for a missing
    // one.
    EXPECT_EQ(One("SELECT COUNT(*) FROM CW_1_Patient WHERE ID = " + early_ +
                  " AND Notes IS NULL AND Nom IS NULL AND Ville IS NULL AND Ville_ID IS NULL AND Photo IS NULL"),
              "1");
    // Both records count once in each technical view: the joins neither drop the one without field
    // rows nor repeat the other.
    for (const char* view : {"CW_1_NI", "CW_1_I1", "CW_1_I2"})
        EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + view), "2") << view;
}

TEST_F(Views, NamingRuleAndKeywordLabels)
{
    TableType(1, "Warnings", 1, 1);
    // Each label tries one rule: a repeated name, a byte outside ASCII, a leading digit with a
    // space, an empty label, two SQL keywords, and a name that an earlier suffix has already
    // taken.
    TextFields(1, 0, {"Nom", "Nom", "Pr\xe9nom", "2e adresse", "", "Table", "Order", "Nom_a"});
    // Table names are made unique before the number is put in front, so the second "Patient"
    // becomes CW_2_Patient_a although the number 2 already tells it apart. "Warnings" gets a
    // suffix for a similar reason, as CW_Warnings is the name of the warnings view.
    TableType(-3, "Patient", 2);
    TableType(2, "Patient", 3);
    ViewGenerator::GenerateViews();

    // The second "Nom" becomes Nom_a, so the last label, really "Nom_a", has to move on to
    // Nom_a_a. The empty label becomes a single underscore. Table and Order stay as they are
    // because the statement quotes its identifiers.
    EXPECT_EQ(Columns("CW_1_Warnings_a"),
              (std::vector<std::string>{"ID", "Nom", "Nom_a", "Pr_nom", "_2e_adresse", "_", "Table", "Order", "Nom_a_a"}));
    for (const char* view : {"CW_M3_Patient", "CW_M3_I1", "CW_M3_I2", "CW_M3_NI", "CW_2_Patient_a"})
        EXPECT_NE(Sql(view).find("CREATE VIEW"), std::string::npos) << view;
    // The minus sign turns into M in the names only; the condition still compares with the real
    // number.
    EXPECT_NE(Sql("CW_M3_Patient").find("WHERE TableId = -3 AND"), std::string::npos);

    // The suffixes after _z: _aa, then after _az: _aaa.
    ViewGenerator::NameSet_t names;
    std::vector<std::string> given;
    // The set remembers each name given, so the same input moves on one suffix per call. Of the 54
    // calls, index 0 gives "x", 1 to 26 give _a to _z, 27 to 52 give _aa to _az, and 53 gives
    // _aaa, not _ba.
    for (int i = 0; i < 28 + 26; ++i)
        given.push_back(S(ViewGenerator::MakeIdentifier(MyString("x"), names)));
    EXPECT_EQ(given[1], "x_a");
    EXPECT_EQ(given[26], "x_z");
    EXPECT_EQ(given[27], "x_aa");
    EXPECT_EQ(given[52], "x_az");
    EXPECT_EQ(given[53], "x_aaa");

    // Unquoted, as the rule's names were once written, a keyword label breaks the statement.
    try {
        // TABLE is a reserved word in SQLite and is refused as a bare alias. This shows why the
        // labels above can stay unchanged only within quotes.
        Run("CREATE VIEW probe AS SELECT 1 AS Table");
        ADD_FAILURE() << "accepted";
    } catch (const MyException& e) {
        EXPECT_NE(S(e.GetDescription()).find("near \"Table\": syntax error"), std::string::npos) << S(e.GetDescription());
    }
}

TEST_F(Views, DropTakesExactlyTheCwViewsAndNothingElseRuns)
{
    TableType(1, "Patients", 1);
    // The name of this view holds a quote followed by a complete statement. A drop that did not
    // double the quote would end the identifier early and run the rest, which the row count
    // further down would reveal.
    Run("CREATE VIEW \"CW_x\"\";DROP TABLE ConfigurableWindowTableType;--\" AS SELECT 1");
    Run("CREATE VIEW CW_Old AS SELECT 1");
    // These three names differ from the CW_ prefix by a missing underscore or by case. A plain
    // LIKE 'CW_%' in SQLite would take them all, since the underscore matches any character and
    // ASCII case is ignored.
    Run("CREATE VIEW CWx AS SELECT 1");
    Run("CREATE VIEW cw_mine AS SELECT 1");
    Run("CREATE VIEW Cw_other AS SELECT 1");
    ViewGenerator::GenerateViews();
    const auto names = ViewNames();
    for (const char* kept : {"CWx", "Cw_other", "cw_mine"})
        EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << kept;
    // The catalogue holds the name with a single quote character, where the CREATE statement had
    // to double it.
    for (const char* gone : {"CW_x\";DROP TABLE ConfigurableWindowTableType;--", "CW_Old"})
        EXPECT_EQ(std::find(names.begin(), names.end(), gone), names.end()) << gone;
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableType"), "1");

    // A second run replaces its own views.
    ViewGenerator::GenerateViews();
    // The comparison covers the three foreign views as well, so they survive a second run and no
    // generated view is left twice or renamed.
    EXPECT_EQ(ViewNames(), names);
}

TEST_F(Views, TheDescriptionGoesToTheDataDirectoryNotTheCurrentOne)
{
    TableType(1, "Patients", 1);
    const std::filesystem::path elsewhere = DataDir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // A file opened by its bare name would now land in this directory, so the two checks after the
    // run tell the data directory from the current one.
    std::filesystem::current_path(elsewhere);
    ViewGenerator::GenerateViews();
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Tulvo.xml"));
    EXPECT_EQ(Xml(), "<global>\n\n   <table table_name=\"CW_Patients\">\n\n   </table>\n\n</global>\n");
}

TEST_F(Views, MissingDefinitionRowOfACountedSubTable)
{
    // Two text sub-tables are counted, but only sub-table 0 gets a definition row. The generator
    // then finds nothing for sub-table 1, and the error comes from reading element 0 of an empty
    // array.
    TableType(1, "Patients", 1, 2);
    TextFields(1, 0, {"Nom"});
    ExpectRaises<MyException>([] { ViewGenerator::GenerateViews(); }, "GetElement", "Invalid id : 0 (nb_elements : 0)");
}

// Shows that the run is not one transaction: the old views are already dropped, and what was
// created before the refused statement stays.
TEST_F(Views, ARefusedStatementLeavesTheViewsMadeBeforeIt)
{
    Run("CREATE VIEW CW_Old AS SELECT 1");
    TableType(1, "Patients", 1);
    TableType(2, "Visites", 2);
    TableType(3, "Dossiers", 3);
    // A table of the user's holding the name of the second table's second view.
    Run("CREATE TABLE CW_2_I1 (x)");
    // SQLite keeps tables and views in one namespace, so creating the view CW_2_I1 fails while the
    // table has that name.
    EXPECT_THROW(ViewGenerator::GenerateViews(), MyException);
    // The list tells how far the run came. The warnings view and all four views of table 1 exist,
    // table 2 has its readable view only, and table 3 was not reached.
    EXPECT_EQ(ViewNames(), (std::vector<std::string>{"CW_1_I1", "CW_1_I2", "CW_1_NI", "CW_1_Patients", "CW_2_Visites",
                                                     "CW_Warnings"}));
    // The description file does not exist either, as the exception ended the run before it was
    // written.
    EXPECT_FALSE(std::filesystem::exists(DataDir() / "Tulvo.xml"));
    EXPECT_FALSE(Db().IsInTransaction());
}

// --- the warnings view ------------------------------------------------------------------------

std::string Branch(const char* table, const char* source)
{
    // Expected text of the branch that reports live field rows whose record key matches no live
    // record, be it gone or marked as deleted.
    return std::string("SELECT entry_id, '") + source + "' AS Source, 'Not linked to existing TableData entry' AS Reason FROM " + table +
           " WHERE DbSyncLocallyDeleted=0 AND NOT EXISTS (SELECT entry_id FROM ConfigurableWindowTableData WHERE "
           "DbSyncLocallyDeleted=0 AND DbSyncFKBackupVersion=TableDataID_BV AND DbSyncFKClientUniqueId=TableDataID_CID AND "
           "DbSyncFKClientEntryId = TableDataID_CEID)";
}
std::string Unique(const char* table, const char* source)
{
    // Expected text of the branch for two live rows of one record in the same sub-table. Both rows
    // are reported, since each finds the other. The alias is written both tmp and Tmp, which
    // SQLite treats alike but the comparison does not.
    return std::string("SELECT entry_id, '") + source + "' AS Source, 'Not unique' AS Reason FROM " + table +
           " AS Main WHERE DbSyncLocallyDeleted=0 AND EXISTS (SELECT entry_id FROM " + table +
           " AS tmp WHERE DbSyncLocallyDeleted=0 AND Main.TableDataID_BV=Tmp.TableDataID_BV AND "
           "Main.TableDataID_CID=Tmp.TableDataID_CID AND Main.TableDataID_CEID=Tmp.TableDataID_CEID AND "
           "Main.SubTableId=Tmp.SubTableId AND Main.entry_id!=Tmp.entry_id)";
}

TEST_F(Views, WarningsViewWithoutRelationsHoldsTheNineFixedBranches)
{
    // Without tables or relations what remains is one missing-record branch and one uniqueness
    // branch for each of the four banks, plus the duplicate link, 4 + 4 + 1 = 9.
    ViewGenerator::GenerateViews();
    const char* banks[4][2] = {{"ConfigurableWindowTableDataText", "TableDataText"},
                               {"ConfigurableWindowTableDataPhoneticText", "TableDataPhoneticText"},
                               {"ConfigurableWindowTableDataTable", "TableDataTable"},
                               {"ConfigurableWindowTableDataBuffer", "TableDataBuffer"}};
    std::string query;
    // All missing-record branches come first and then all uniqueness branches, so two loops are
    // needed. Only the very first branch goes without UNION.
    for (const auto& bank : banks)
        query += (query.empty() ? "" : " UNION ") + Branch(bank[0], bank[1]);
    for (const auto& bank : banks)
        query += " UNION " + Unique(bank[0], bank[1]);
    // A link counts as duplicated when the relation and both end keys agree. entry_id is not part
    // of the grouping, so SQLite shows the number of one row of the group.
    query += " UNION SELECT entry_id, 'RelationData' AS Source, 'Duplicate Relation' AS Reason FROM ConfigurableWindowRelationData "
             "WHERE DbSyncLocallyDeleted=0 GROUP BY RelationID, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
             "Table2_CEID HAVING COUNT(*) > 1";
    EXPECT_EQ(Sql("CW_Warnings"), "CREATE VIEW \"CW_Warnings\" AS " + query);
}

TEST_F(Views, WarningsViewOfALargeConfiguration)
{
    // 250 relations give 509 branches, more than one compound SELECT may hold.
    Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) INSERT INTO ConfigurableWindowRelationType "
        "(RelationId, Table1Id, Table2Id, RelationType, DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
        "DbSyncFKClientEntryId) SELECT i, 98, 99, 2, 0, 7, 42, i FROM n");
    // Only table 1 exists, whereas the 250 relations join tables 98 and 99. The branches are 9
    // fixed ones and 2 for each relation, 9 + 500 = 509, and SQLite's default limit is 500.
    TableType(1, "Patients", 1);
    const DbId record = Record(1);
    // Uses the last relation number, so its findings show that the branches at the far end of the
    // query work too. The record is of table 1, which is wrong for both ends, hence two findings
    // for one link.
    const DbId link = Link(250, record, record);
    ViewGenerator::GenerateViews();
    EXPECT_EQ(Query("SELECT entry_id, Source, Reason FROM CW_Warnings ORDER BY Reason"),
              (std::vector<std::vector<std::string>>{{std::to_string(link.GetId()), "TableDataAssociation", "Destination does not exists"},
                                                     {std::to_string(link.GetId()), "TableDataAssociation", "Origin does not exists"}}));
}

TEST_F(Views, WarningsViewFindsEachFault)
{
    TableType(1, "Parents", 1);
    TableType(2, "Enfants", 2);
    TableType(3, "Notes", 3);
    // Each relation brings different rules. In 21 a child needs exactly one parent and a parent
    // may have one child at most; in 22 a note may have one parent at most; in 23 only the ends
    // themselves are checked.
    RelationRow(21, TableRelation::OneToZeroOrOne, 1, 2);
    RelationRow(22, TableRelation::ZeroOrOneToMany, 1, 3);
    RelationRow(23, TableRelation::ManyToMany, 1, 3);
    // A parent with two children; a child without a parent; a note with two parents. The
    // faulty links are written past the link upkeep, which would not leave them.
    const DbId parent = Record(1);
    const DbId other = Record(1);
    const DbId first = Record(2);
    const DbId second = Record(2);
    const DbId orphan = Record(2);
    const DbId note = Record(3);
    // The permitted link goes through the normal path and the one too many is written quietly
    // afterwards, so that both remain.
    Link(21, parent, first);
    Link(21, parent, second, true);
    Link(22, parent, note);
    Link(22, other, note, true);
    // A field row whose record is gone, a field row left after its record's deletion, two
    // rows of one sub-table, a link twice, and links whose ends are missing.
    const DbId gone = Record(3);
    // The field row is added while the record is live. The head is then marked as deleted by SQL
    // alone, which leaves the field row behind.
    const DbId stray = TextRow(gone, 3, 0);
    Run("UPDATE ConfigurableWindowTableData SET DbSyncLocallyDeleted = 1 WHERE entry_id = " + std::to_string(gone.GetId()));
    // Two rows for the same record and sub-table are enough for the finding; the text in them
    // plays no part.
    const DbId twin1 = TextRow(note, 3, 0);
    const DbId twin2 = TextRow(note, 3, 0);
    // A correct row, linked to a live record and alone in its sub-table. It must not show up among
    // the findings.
    TextRow(parent, 1, 0);
    const DbId duplicate = Link(23, parent, note);
    const DbId again = Link(23, parent, note, true);
    // Relation 23 goes from table 1 to table 3. Here a note stands at the origin, and in the next
    // link a parent stands at the destination; each link has one wrong end only.
    const DbId badOrigin = Link(23, note, note);
    const DbId badEnd = Link(23, parent, parent);
    ViewGenerator::GenerateViews();

    const auto id = [](const DbId& row) { return std::to_string(row.GetId()); };
    std::set<std::string> findings;
    // Findings become "source/id/reason" in a set, so the order of the rows in the view does not
    // matter.
    for (const auto& row : Query("SELECT entry_id, Source, Reason FROM CW_Warnings")) {
        // One entry_id of the group stands for a duplicated link.
        const bool ofGroup = row[1] == "RelationData" && (row[0] == id(duplicate) || row[0] == id(again));
        findings.insert(row[1] + "/" + (ofGroup ? std::string("group") : row[0]) + "/" + row[2]);
    }
    // The parent breaks relation 21 by having two children, the orphan by having no parent, and
    // the note breaks relation 22 by having two parents. The second parent is absent, since having
    // no child is allowed.
    const std::set<std::string> expected{
        "TableDataText/" + id(stray) + "/Not linked to existing TableData entry",
        "TableDataText/" + id(twin1) + "/Not unique",
        "TableDataText/" + id(twin2) + "/Not unique",
        "RelationData/group/Duplicate Relation",
        "TableDataAssociation/" + id(badOrigin) + "/Origin does not exists",
        "TableDataAssociation/" + id(badEnd) + "/Destination does not exists",
        "TableData/" + id(orphan) + "/1->* constraint 21 is violated",
        "TableData/" + id(parent) + "/->0..1* constraint 21 is violated",
        "TableData/" + id(note) + "/0..1->* constraint 22 is violated",
    };
    // Equality also proves the silence about everything else, such as the properly linked child
    // and the parent's single text row.
    EXPECT_EQ(findings, expected);

    // A field row of a deleted record is reported until it is deleted too.
    Run("UPDATE ConfigurableWindowTableDataText SET DbSyncLocallyDeleted = 1 WHERE entry_id = " + std::to_string(stray.GetId()));
    // The branch looks at live field rows only, so marking the stray row as deleted clears the
    // last finding of this kind.
    EXPECT_EQ(One("SELECT COUNT(*) FROM CW_Warnings WHERE Reason = 'Not linked to existing TableData entry'"), "0");
}

}  // namespace
