/*
 * Builds, for the configured tables of the local cache, the SQL texts of views that join records
 * with their field values, value-list entries and links, and an XML description of them.
 * ForEachTable goes through the table types and TableStatements makes one table's texts, adding to
 * xml on the way. GenerateViews drops the old views and runs the texts; GenerateViewsWhenChanged
 * first makes the same texts in memory and compares them with sqlite_master. Both make the
 * warnings statement before the tables, because the names already held in viewNames decide which
 * later names get a suffix.
 */
#include "ConfigurableWindow/src/Database/ViewGenerator.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"

namespace ConfigurableWindow {

namespace {

// The prefix of every generated view; the drop takes exactly the views that begin with it.
constexpr const char* kPrefix = "CW_";

// "m<n>" for a negative number, "p<n>" otherwise (join aliases).
MyString JoinSuffix(int32_t number)
{
    // Widened to 64 bits before the sign changes, since the smallest 32-bit number has no positive
    // counterpart in 32 bits. The letter replaces a minus sign, which an unquoted alias cannot
    // hold: -3 gives "m3", 3 gives "p3" and 0 gives "p0".
    return number < 0 ? MyString("m%" PRId64, -static_cast<int64_t>(number)) : MyString("p%" PRId32, number);
}

// "M<n>" for a negative number, "<n>" otherwise (view and technical names).
MyString Signed(int32_t number)
{
    return number < 0 ? MyString("M%" PRId64, -static_cast<int64_t>(number)) : MyString("%" PRId32, number);
}

MyString Joined(const MyArray<MyString>& items)
{
    MyString text;
    for (uint32_t i = 0; i < items.GetSize(); ++i) {
        if (i != 0)
            text << ", ";
        text << items.GetElement(i);
    }
    return text;
}

// The record head's own part of both joins; `indexPlace` follows the table name (the
// technical views put their index clause there).
MyString HeadJoin(const TableId& table, const char* indexPlace)
{
    // MainTableBV, MainTableCID and MainTableCEID repeat the three key parts under the names that
    // the ON clauses of AppendBank and of the parent links compare with. Locally deleted records
    // are left out here, and the LEFT JOINs added later cannot bring them back.
    return MyString("(SELECT entry_id AS ID, DbSyncFKBackupVersion||'|'||DbSyncFKClientUniqueId||'|'||DbSyncFKClientEntryId||'|'||entry_id AS IDP, "
                    "DbSyncFKBackupVersion AS ID_BV, DbSyncFKClientUniqueId AS ID_CID, DbSyncFKClientEntryId AS ID_CEID, "
                    "DbSyncFKBackupVersion AS MainTableBV, DbSyncFKClientUniqueId AS MainTableCID, DbSyncFKClientEntryId AS MainTableCEID "
                    "FROM ConfigurableWindowTableData%s WHERE TableId = %" PRId32 " AND DbSyncLocallyDeleted=0)",
                    indexPlace, table.Val());
}

// Where the technical join's index clause goes.
constexpr const char* kIndexPlace = "@INDEX@";

// What a field bank brings to the views.
enum class Shown { Value, Buffer, ValueListEntry };

// What a bank brings to the views beyond its own facts: the prefix of its technical columns
// and what its slots show.
struct TextBank : FieldBanks::Text {
    // Keeps equal slots of different banks apart in the technical views: slot 3 of sub-table 0 is
    // T_0_3 here and P_0_3 in the phonetic bank.
    static constexpr const char* kTechnical = "T_";
    static constexpr Shown kShown = Shown::Value;
};
struct PhoneticTextBank : FieldBanks::PhoneticText {
    static constexpr const char* kTechnical = "P_";
    static constexpr Shown kShown = Shown::Value;
};
struct TableBank : FieldBanks::Table {
    static constexpr const char* kTechnical = "TB_";
    // A slot of this bank holds the three-part key of an entry, not a value to show, so AppendBank
    // has to look the entry up.
    static constexpr Shown kShown = Shown::ValueListEntry;
};
struct BufferBank : FieldBanks::Buffer {
    static constexpr const char* kTechnical = "B_";
    static constexpr Shown kShown = Shown::Buffer;
};

// The name and id of the value-list entry a table-link slot references.
MyString ValueListLookup(uint32_t slot, const char* column)
{
    // A scalar subselect: an entry that is missing or locally deleted gives NULL and the record
    // stays. The TableEntries_ columns belong to the bank row around it, so this text works only
    // inside a select from that bank's table.
    return MyString("(SELECT ConfigurableWindowTableContent.%s FROM ConfigurableWindowTableContent WHERE "
                    "TableEntries_%" PRIu32 "_BV=ConfigurableWindowTableContent.DbSyncFKBackupVersion AND "
                    "TableEntries_%" PRIu32 "_CID=ConfigurableWindowTableContent.DbSyncFKClientUniqueId AND "
                    "TableEntries_%" PRIu32 "_CEID=ConfigurableWindowTableContent.DbSyncFKClientEntryId AND DbSyncLocallyDeleted=0)",
                    column, slot, slot, slot);
}

// One table's views while they are being put together.
struct TableViews {
    // Column names already taken in this table's main view. All banks and parent links share it,
    // so a label used twice gets a suffix even across banks.
    ViewGenerator::NameSet_t columnNames;
    MyArray<MyString> mainColumns;
    MyArray<MyString> technicalColumns;
    MyString mainJoin;
    MyString technicalJoin;
};

// Adds one bank's sub-tables to both selects and to the XML. Negative numbers are the read-only
// sub-tables, the others the writable ones: with 2 read-only and 3 writable, the loop runs through
// -2, -1, 0, 1 and 2. Sub-table and slot order matter, because the first field with a label keeps
// it and later ones get a suffix.
template <class Bank>
void AppendBank(const ConfigurableWindowTableTypeAccess& type, const TableId& table, TableViews& views, MyString& xml)
{
    const int32_t readOnly = Bank::ReadOnly(type).Val();
    const int32_t writable = Bank::Writable(type).Val();
    for (int32_t s = -readOnly; s < writable; ++s) {
        const SubTableId subTable = SubTableId::From(s);
        // Takes the first definition row found, so there must be one for each number in the loop's
        // range.
        const typename Bank::Definition definition(Bank::Definition::GetByTableId(table, subTable).GetElement(0).Id);
        // A sub-table without a used slot would add no column, so its join is left out. That also
        // helps to stay within the 64 tables SQLite allows in one join.
        bool anyUsed = false;
        for (uint32_t i = 0; i < Bank::kWidth && !anyUsed; ++i)
            anyUsed = Bank::Used(definition, SubTableIndex::From(i)).GetValue();
        if (!anyUsed)
            continue;
        const MyString j = JoinSuffix(s);
        // A record without a row in this bank (stored before the bank's first field was added,
        // or never given a value there) stays in the views with the bank's columns empty, as
        // the search lists it.
        const MyString open(" LEFT JOIN (SELECT TableDataID_BV AS %s%sBV, TableDataID_CID AS %s%sCID, TableDataID_CEID AS %s%sCEID",
                            Bank::kWord, j.GetCString(), Bank::kWord, j.GetCString(), Bank::kWord, j.GetCString());
        MyString mainSlots;
        MyString technicalSlots;
        for (uint32_t i = 0; i < Bank::kWidth; ++i) {
            const SubTableIndex index = SubTableIndex::From(i);
            if (!Bank::Used(definition, index).GetValue())
                continue;
            // The main view's column follows the field's label, the technical one its position:
            // slot 4 of text sub-table -1 is T_M1_4 whatever the label says, so relabelling a
            // field leaves its technical name alone.
            const MyString column = ViewGenerator::MakeIdentifier(Bank::Label(definition, index), views.columnNames);
            const MyString technical("%s%s_%" PRIu32, Bank::kTechnical, Signed(s).GetCString(), i);
            if constexpr (Bank::kShown == Shown::ValueListEntry) {
                const MyString id = column + MyString("_ID");
                views.mainColumns.AddElement(ViewGenerator::Quote(column));
                views.mainColumns.AddElement(ViewGenerator::Quote(id));
                mainSlots << ", " << ValueListLookup(i, "Name") << " AS " << ViewGenerator::Quote(column) << ", "
                          << ValueListLookup(i, "entry_id") << " AS " << ViewGenerator::Quote(id);
                views.technicalColumns.AddElement(technical);
                // The stored key is shown as well, so the technical view still tells which entry
                // was referenced when the lookup of its name gives NULL.
                for (const char* part : {"_BV", "_CID", "_CEID"})
                    views.technicalColumns.AddElement(technical + MyString("%s", part));
                technicalSlots << ", " << ValueListLookup(i, "Name") << " AS " << technical
                               << MyString(", TableEntries_%" PRIu32 "_BV AS %s_BV, TableEntries_%" PRIu32
                                           "_CID AS %s_CID, TableEntries_%" PRIu32 "_CEID AS %s_CEID",
                                           i, technical.GetCString(), i, technical.GetCString(), i, technical.GetCString());
                // Of the two main columns, the description lists only the id. The name needs no
                // XML escaping, as MakeIdentifier leaves nothing but letters, digits and
                // underscores.
                xml.Append("      <entry type=\"id\" name=\"%s_ID\"/>\n", column.GetCString());
            } else {
                views.mainColumns.AddElement(ViewGenerator::Quote(column));
                mainSlots.Append(", %s_%" PRIu32 " AS ", Bank::kColumn, i) << ViewGenerator::Quote(column);
                views.technicalColumns.AddElement(technical);
                technicalSlots.Append(", %s_%" PRIu32 " AS %s", Bank::kColumn, i, technical.GetCString());
                xml.Append("      <entry type=\"%s\" name=\"%s\"/>\n", Bank::kShown == Shown::Buffer ? "buffer" : "text",
                           column.GetCString());
            }
        }
        // The sub-table and deletion tests stand inside the subselect; applied after the LEFT
        // JOIN, they would drop the records that have no row in this bank. Two live rows of one
        // record in the same sub-table show that record twice, which the 'Not unique' branches of
        // WarningsQuery report.
        const MyString close(" FROM %s WHERE SubTableId = %" PRId32 " AND DbSyncLocallyDeleted=0) AS %s%s ON MainTableBV = %s%sBV "
                             "AND MainTableCID = %s%sCID AND MainTableCEID = %s%sCEID)",
                             Bank::kTable, s, Bank::kWord, j.GetCString(), Bank::kWord, j.GetCString(), Bank::kWord,
                             j.GetCString(), Bank::kWord, j.GetCString());
        // Nests from the left: after two sub-tables the text reads ((head LEFT JOIN first ON ...)
        // LEFT JOIN second ON ...). The parenthesis opened here is closed by the last character of
        // `close`.
        views.mainJoin = MyString("(") << views.mainJoin << open << mainSlots << close;
        views.technicalJoin = MyString("(") << views.technicalJoin << open << technicalSlots << close;
    }
}

// The parent record's entry_id of a link row.
constexpr const char* kParentRecord =
    "(SELECT entry_id FROM ConfigurableWindowTableData WHERE ConfigurableWindowTableData.DbSyncLocallyDeleted=0 AND "
    "ConfigurableWindowTableData.DbSyncFKBackupVersion=ConfigurableWindowRelationData.Table1_BV AND "
    "ConfigurableWindowTableData.DbSyncFKClientUniqueId=ConfigurableWindowRelationData.Table1_CID AND "
    "ConfigurableWindowTableData.DbSyncFKClientEntryId=ConfigurableWindowRelationData.Table1_CEID)";

// A record's entry_id by the link row's reference on side 1 or 2.
MyString LinkedRecord(int side)
{
    // The Table1_ or Table2_ columns are read from the link row around this subselect. A missing
    // or locally deleted record gives NULL, so the link row itself is still listed.
    return MyString("(SELECT entry_id FROM ConfigurableWindowTableData WHERE DbSyncLocallyDeleted=0 AND "
                    "DbSyncFKBackupVersion=Table%d_BV AND DbSyncFKClientUniqueId=Table%d_CID AND DbSyncFKClientEntryId=Table%d_CEID)",
                    side, side, side);
}

}  // namespace

// Doubles each inner quote, as SQL requires: a"b becomes "a""b".
MyString ViewGenerator::Quote(const MyString& name)
{
    MyString quoted("\"");
    const char* bytes = name.GetCString();
    for (uint32_t i = 0; i < name.Size(); ++i) {
        if (bytes[i] == '"')
            quoted << '"';
        quoted << bytes[i];
    }
    quoted << '"';
    return quoted;
}

// Turns a free text into a name that is not yet in `names`, and records it there. It works byte by
// byte, so an accented letter stored as two UTF-8 bytes becomes two underscores. A first byte that
// is no letter or underscore gets an underscore in front: "2nd name" gives "_2nd_name", and an
// empty text gives "_".
MyString ViewGenerator::MakeIdentifier(const MyString& text, NameSet_t& names)
{
    const auto isLetter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.GetCString());
    MyString name;
    if (text.IsEmpty() || !(isLetter(bytes[0]) || bytes[0] == '_'))
        name << '_';
    for (uint32_t i = 0; i < text.Size(); ++i) {
        const unsigned char c = bytes[i];
        name << (isLetter(c) || (c >= '0' && c <= '9') || c == '_' ? static_cast<char>(c) : '_');
    }
    if (names.Exists(name)) {
        // Suffixes _a to _z, then _aa to _az, _aaa..., the last letter advancing.
        std::string suffix = "_a";
        // The whole candidate is looked up each time, because a label may itself read "Name_a".
        // With "Name" and "Name_a" taken, a further "Name" becomes "Name_b".
        while (names.Exists(name + MyString("%s", suffix.c_str()))) {
            if (suffix.back() == 'z') {
                suffix.back() = 'a';
                suffix.push_back('a');
            } else {
                ++suffix.back();
            }
        }
        name << MyString("%s", suffix.c_str());
    }
    names.Insert(name, true);
    return name;
}

// Returns one compound SELECT of entry_id, Source and Reason, with rows for the inconsistencies
// found among the live rows. It starts with nine branches, two per bank and one for duplicate
// links; each relation then adds two for missing ends and up to two for its cardinality.
MyString ViewGenerator::WarningsQuery(const RelationRows_t& relations)
{
    std::vector<MyString> branches;
    const char* banks[4][2] = {{"ConfigurableWindowTableDataText", "TableDataText"},
                               {"ConfigurableWindowTableDataPhoneticText", "TableDataPhoneticText"},
                               {"ConfigurableWindowTableDataTable", "TableDataTable"},
                               {"ConfigurableWindowTableDataBuffer", "TableDataBuffer"}};
    for (const auto& bank : banks)
        branches.push_back(MyString("SELECT entry_id, '%s' AS Source, 'Not linked to existing TableData entry' AS Reason FROM %s "
                                    "WHERE DbSyncLocallyDeleted=0 AND NOT EXISTS (SELECT entry_id FROM ConfigurableWindowTableData "
                                    "WHERE DbSyncLocallyDeleted=0 AND DbSyncFKBackupVersion=TableDataID_BV AND "
                                    "DbSyncFKClientUniqueId=TableDataID_CID AND DbSyncFKClientEntryId = TableDataID_CEID)",
                                    bank[1], bank[0]));
    // Each row of a duplicate pair finds the other one, so both are reported. The two aliases let
    // a row be compared with the rest of its own table; SQLite ignores the difference in case
    // between tmp and Tmp.
    for (const auto& bank : banks)
        branches.push_back(MyString("SELECT entry_id, '%s' AS Source, 'Not unique' AS Reason FROM %s AS Main WHERE "
                                    "DbSyncLocallyDeleted=0 AND EXISTS (SELECT entry_id FROM %s AS tmp WHERE DbSyncLocallyDeleted=0 "
                                    "AND Main.TableDataID_BV=Tmp.TableDataID_BV AND Main.TableDataID_CID=Tmp.TableDataID_CID AND "
                                    "Main.TableDataID_CEID=Tmp.TableDataID_CEID AND Main.SubTableId=Tmp.SubTableId AND "
                                    "Main.entry_id!=Tmp.entry_id)",
                                    bank[1], bank[0], bank[0]));
    // Gives one row per group of equal links: three equal links make a single warning, with the
    // entry_id of one of them.
    branches.push_back(MyString("SELECT entry_id, 'RelationData' AS Source, 'Duplicate Relation' AS Reason FROM "
                                "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted=0 GROUP BY RelationID, Table1_BV, "
                                "Table1_CID, Table1_CEID, Table2_BV, Table2_CID, Table2_CEID HAVING COUNT(*) > 1"));
    for (uint32_t r = 0; r < relations.GetSize(); ++r) {
        const auto& row = relations.GetElement(r);
        const int32_t k = row.RelationId.Val();
        const int32_t t1 = row.Table1Id.Val();
        const int32_t t2 = row.Table2Id.Val();
        // The relation's table number is part of the test, so a link to a live record of a
        // different table is reported like a link to no record.
        for (const auto& [end, reason, table] : {std::tuple{1, "Origin does not exists", t1}, std::tuple{2, "Destination does not exists", t2}})
            branches.push_back(MyString("SELECT entry_id, 'TableDataAssociation' AS Source, '%s' AS Reason FROM "
                                        "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted=0 AND RelationId=%" PRId32
                                        " AND NOT EXISTS (SELECT entry_id FROM ConfigurableWindowTableData WHERE "
                                        "DbSyncLocallyDeleted=0 AND ConfigurableWindowTableData.DbSyncFKBackupVersion=Table%d_BV AND "
                                        "ConfigurableWindowTableData.DbSyncFKClientUniqueId=Table%d_CID AND "
                                        "ConfigurableWindowTableData.DbSyncFKClientEntryId=Table%d_CEID AND TableId=%" PRId32 ")",
                                        reason, k, end, end, end, table));
        // Cardinality of the records of one end: how many rows of the relation name them.
        const auto count = [&branches, k](const char* reason, int32_t table, int end, const char* test) {
            // `reason` is a format of its own, filled with the relation number before it enters
            // the statement. The count is a scalar subselect, so a record that no link names
            // counts as 0 and stays in the comparison, which the "!= 1" test depends on.
            branches.push_back(MyString("SELECT entry_id, 'TableData' AS Source, '%s' AS Reason FROM ConfigurableWindowTableData "
                                        "WHERE DbSyncLocallyDeleted=0 AND TableId=%" PRId32 " AND (SELECT COUNT(entry_id) FROM "
                                        "ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted=0 AND RelationId=%" PRId32
                                        " AND Table%d_BV=ConfigurableWindowTableData.DbSyncFKBackupVersion AND "
                                        "Table%d_CID=ConfigurableWindowTableData.DbSyncFKClientUniqueId AND "
                                        "Table%d_CEID=ConfigurableWindowTableData.DbSyncFKClientEntryId) %s",
                                        MyString(reason, k).GetCString(), table, k, end, end, end, test));
        };
        // A record on end 2 must be linked exactly once here, so 0 and 2 links are both reported,
        // while the ZeroOrOneToMany case accepts 0. OneToZeroOrOne gets a second branch further
        // down, as a record on its end 1 may be linked once at most.
        if (row.RelationType == TableRelation::OneToMany || row.RelationType == TableRelation::OneToZeroOrOne)
            count("1->* constraint %" PRId32 " is violated", t2, 2, "!= 1");
        if (row.RelationType == TableRelation::ZeroOrOneToMany)
            count("0..1->* constraint %" PRId32 " is violated", t2, 2, "> 1");
        if (row.RelationType == TableRelation::OneToZeroOrOne)
            count("->0..1* constraint %" PRId32 " is violated", t1, 1, "> 1");
    }

    // SQLite refuses a compound SELECT of more terms than this: a larger configuration's
    // branches are put in groups, each a compound of its own, united again (the same rows).
    const size_t kMaxTerms = 500;
    const auto unite = [](auto first, auto last) {
        MyString query;
        for (auto branch = first; branch != last; ++branch) {
            if (branch != first)
                query << " UNION ";
            query << *branch;
        }
        return query;
    };
    // With 122 relations of four branches each there are 9 + 488 = 497 branches, which fit one
    // compound. With 123 there are 501, split into a group of 500 and a group of 1.
    if (branches.size() <= kMaxTerms)
        return unite(branches.begin(), branches.end());
    MyString query;
    for (size_t group = 0; group < branches.size(); group += kMaxTerms) {
        if (group != 0)
            query << " UNION ";
        // As a subselect, a whole group counts as one term of the outer compound. The end is
        // capped at the last branch, since the last group may be shorter.
        query << "SELECT entry_id, Source, Reason FROM ("
              << unite(branches.begin() + group, branches.begin() + std::min(branches.size(), group + kMaxTerms)) << ")";
    }
    return query;
}

// The relation types are read once here, so the warnings and the tables of a run work from the
// same rows.
ViewGenerator::ViewGenerator()
    : database(ConfigurableWindowTableContentAccess::GetDatabase()),
      relations(ConfigurableWindowRelationTypeAccess::GetAll())
{
}

// Replaces the generated views and then writes Tulvo.xml; on a remote database it does nothing. A
// failing statement raises at once inside a caller's transaction, otherwise from the second
// attempt, and the XML file is then not written.
void ViewGenerator::GenerateViews()
{
    if (IsRemoteDatabase())
        return;
    const auto make = [](ViewGenerator& generator) {
        DataBase& database = generator.database;
        // The old views go first: CREATE VIEW fails on a name that exists, and views of tables no
        // longer configured have to disappear too.
        generator.DropViews();
        database.Execute(generator.WarningsStatement());
        generator.ForEachTable([&database](const Statements_t& statements) {
            MyString text;
            // The texts can be put one after the other because each ends with its own semicolon.
            for (const MyString& statement : statements)
                text << statement;
            database.Execute(text);
        });
    };
    // One transaction for the run, not one commit per statement. Inside a transaction of the
    // caller's (an automatic one) the statements join it.
    std::unique_ptr<ViewGenerator> generator(new ViewGenerator());
    DataBase& database = generator->database;
    // SQLite refuses BEGIN while a transaction is open, and a commit here would end the caller's
    // transaction early.
    if (database.IsInTransaction()) {
        make(*generator);
    } else {
        database.BeginTransaction();
        try {
            make(*generator);
            database.CommitTransaction();
        } catch (...) {
            // A transaction in which a statement failed stores nothing. The views dropped and
            // created before the failing statement are to stay, as statement by statement:
            // the run is made again so, and raises where it fails.
            try {
                // Some SQLite errors, a full disk for example, can roll the transaction back by
                // themselves, and a ROLLBACK would then fail in its turn.
                if (database.IsInTransaction())
                    database.RollbackTransaction();
            } catch (...) {
                // The statement's own failure is the one to report, raised again below.
            }
            // The first generator cannot be used again: its viewNames keep the names given so far,
            // so a table "Clients" would now come out as "Clients_a".
            generator.reset(new ViewGenerator());
            make(*generator);
        }
    }
    // Reached only once the views are made, so a failed run does not leave a description of views
    // that were not created.
    MyFileSystemAccess::SaveFile(Buffer(generator->xml), "Tulvo.xml", ConfigurationManager::ReadPath("General", "Data_Dir"));
}

// Returns true when it made the views anew or wrote the XML file, and false on a remote database
// or when nothing differed. Until a difference is found, it only reads from the database.
bool ViewGenerator::GenerateViewsWhenChanged()
{
    if (IsRemoteDatabase())
        return false;
    {
        // SQLite keeps a view's statement as it was given, without its final ';'.
        const auto kept = [](const MyString& statement) {
            // Cuts exactly one byte, so a statement has to end with its semicolon: a blank or line
            // end after it would make the view look changed on every call.
            return std::string(statement.GetCString(), statement.Size() - 1);
        };
        ViewGenerator generator;
        // Same order as in GenerateViews. With the tables first, one called "Warnings" would get
        // another name here than in a real run, and the comparison would fail each time.
        std::vector<std::string> made{kept(generator.WarningsStatement())};
        generator.ForEachTable([&made, &kept](const Statements_t& statements) {
            for (const MyString& statement : statements)
                made.push_back(kept(statement));
        });
        const auto views = generator.database.Execute(
            MyString("select sql from sqlite_master where type = 'view' AND name GLOB '%s*';", kPrefix));
        std::vector<std::string> there;
        for (uint32_t i = 0; i < views.GetSize(); ++i) {
            const MyString& sql = views.GetElement(i).GetElement(0).value;
            there.emplace_back(sql.GetCString(), sql.Size());
        }
        // The order in sqlite_master need not be the order of generation, so both lists are
        // sorted. Comparing whole lists also finds a view that is missing or left over, not just a
        // changed text.
        std::sort(made.begin(), made.end());
        std::sort(there.begin(), there.end());
        if (made == there) {
            // The views stand as a run would make them: at most the description is written.
            const MyString folder = ConfigurationManager::ReadPath("General", "Data_Dir");
            if (MyFileSystemAccess::IsFile("Tulvo.xml", folder)) {
                const Buffer description = MyFileSystemAccess::LoadFile("Tulvo.xml", folder);
                // The sizes are compared first because std::equal reads as many bytes from the
                // loaded file as xml has.
                if (description.GetSize() == generator.xml.Size() &&
                    std::equal(generator.xml.GetCString(), generator.xml.GetCString() + generator.xml.Size(),
                               reinterpret_cast<const char*>(description.GetDataPtr())))
                    return false;
            }
            MyFileSystemAccess::SaveFile(Buffer(generator.xml), "Tulvo.xml", folder);
            return true;
        }
    }
    GenerateViews();
    return true;
}

// Makes the statements table by table and hands each set to `each`, so one caller can run them and
// another collect them. xml starts afresh and is complete only on return. viewNames is not
// emptied, so a generator serves for a single pass.
template <class Each>
void ViewGenerator::ForEachTable(Each each)
{
    xml = MyString("<global>\n");
    const auto types = ConfigurableWindowTableTypeAccess::GetAll();
    for (uint32_t i = 0; i < types.GetSize(); ++i) {
        const auto& row = types.GetElement(i);
        // Of two tables whose names come out alike, the one that GetAll lists later gets the
        // suffix.
        const MyString viewName = MakeIdentifier(row.Name, viewNames);
        each(TableStatements(row.Id, row.TableId, viewName));
    }
    xml << "\n</global>\n";
}

void ViewGenerator::DropViews()
{
    // GLOB, not LIKE: exactly the names that begin with "CW_", in this case.
    const auto views = database.Execute(MyString("select name from sqlite_master where type = 'view' AND name GLOB '%s*';", kPrefix));
    for (uint32_t i = 0; i < views.GetSize(); ++i)
        database.Execute(MyString("DROP VIEW ") << Quote(views.GetElement(i).GetElement(0).value) << ";");
}

// Also reserves "Warnings" in viewNames, which is why it has to run before ForEachTable: a table
// of that name then becomes "Warnings_a".
MyString ViewGenerator::WarningsStatement()
{
    const MyString query = WarningsQuery(relations);
    viewNames.Insert("Warnings", true);
    return MyString("CREATE VIEW ") << Quote(MyString("%sWarnings", kPrefix)) << " AS " << query << ";";
}

// Returns one table's statements, each with its final semicolon, and adds the table's part to xml.
// Two selects grow side by side: the main one names its columns after the configuration, the
// technical one after numbers and with the stored key parts added.
ViewGenerator::Statements_t ViewGenerator::TableStatements(const DbId& rowId, const TableId& table, const MyString& viewName)
{
    const ConfigurableWindowTableTypeAccess type(rowId);
    TableViews views;
    // Reserved before any field is named, so a field labelled "ID" becomes "ID_a" and the record's
    // own ID keeps its name.
    views.columnNames.Insert("ID", true);
    views.mainColumns.AddElement("ID");
    for (const char* column : {"ID", "IDP", "ID_BV", "ID_CID", "ID_CEID"})
        views.technicalColumns.AddElement(column);
    views.mainJoin = HeadJoin(table, "");
    views.technicalJoin = HeadJoin(table, MyString(" %s", kIndexPlace).GetCString());
    xml.Append("\n   <table table_name=\"%s%s\">\n", kPrefix, viewName.GetCString());

    // The order of these four calls, with the parent links after them, decides who gets a suffix:
    // a text and a phonetic field both labelled "Name" become "Name" and "Name_a". Another order
    // would rename columns of the views.
    AppendBank<TextBank>(type, table, views, xml);
    AppendBank<PhoneticTextBank>(type, table, views, xml);
    AppendBank<TableBank>(type, table, views, xml);
    AppendBank<BufferBank>(type, table, views, xml);

    // Parent links: the parent record of each relation that gives this table's records one.
    for (uint32_t r = 0; r < relations.GetSize(); ++r) {
        const auto& row = relations.GetElement(r);
        const RelationType& kind = row.RelationType;
        // In these three kinds a record on end 2 has one parent at most, so the parent fits in a
        // single column of that record's row.
        if (row.Table2Id != table ||
            !(kind == TableRelation::OneToMany || kind == TableRelation::OneToZeroOrOne || kind == TableRelation::ZeroOrOneToMany))
            continue;
        const int32_t k = row.RelationId.Val();
        const MyString j = JoinSuffix(k);
        const MyString column = MakeIdentifier(row.RelationToName, views.columnNames);
        const MyString foreign("FK_%s", Signed(k).GetCString());
        views.mainColumns.AddElement(Quote(column));
        views.technicalColumns.AddElement(foreign);
        for (const char* part : {"_BV", "_CID", "_CEID"})
            views.technicalColumns.AddElement(foreign + MyString("%s", part));
        const MyString on(") ON Assoc%sBV=MainTableBV AND Assoc%sCID=MainTableCID AND Assoc%sCEID=MainTableCEID)", j.GetCString(),
                          j.GetCString(), j.GetCString());
        const MyString from(" FROM ConfigurableWindowRelationData WHERE DbSyncLocallyDeleted=0 AND RelationId=%" PRId32, k);
        // A record without a parent stays, with NULL in this column. A record with several live
        // links of the relation appears once per link; the cardinality branches of WarningsQuery
        // report it.
        views.mainJoin = MyString("(") << views.mainJoin
                                       << MyString(" LEFT JOIN (SELECT Table2_BV AS Assoc%sBV, Table2_CID AS Assoc%sCID, Table2_CEID AS Assoc%sCEID, ",
                                                   j.GetCString(), j.GetCString(), j.GetCString())
                                       << kParentRecord << " AS " << Quote(column) << from << on;
        // Besides the parent's entry_id, this brings its stored key. For relation -4 the columns
        // are FK_M4, FK_M4_BV, FK_M4_CID and FK_M4_CEID, and they must match the names put in
        // technicalColumns above.
        views.technicalJoin = MyString("(") << views.technicalJoin
                                            << MyString(" LEFT JOIN (SELECT Table2_BV AS Assoc%sBV, Table1_BV AS %s_BV, Table2_CID AS Assoc%sCID, "
                                                        "Table1_CID AS %s_CID, Table2_CEID AS Assoc%sCEID, Table1_CEID AS %s_CEID, ",
                                                        j.GetCString(), foreign.GetCString(), j.GetCString(), foreign.GetCString(),
                                                        j.GetCString(), foreign.GetCString())
                                            << kParentRecord << " AS " << foreign << from << on;
        // An optional parent has its column in the views but no entry here; the description shows
        // that relation through its association table below.
        if (kind != TableRelation::ZeroOrOneToMany) {
            NameSet_t names;
            xml.Append("      <entry type=\"id\" name=\"%s\" foreign_table=\"%s%s\"/>\n", column.GetCString(), kPrefix,
                       MakeIdentifier(TableRelation::GetTableName(row.Table1Id), names).GetCString());
        }
    }

    xml << "\n   </table>\n";
    const MyString mainSelect = MyString("SELECT ") << Joined(views.mainColumns) << " FROM " << views.mainJoin;
    const MyString technicalSelect = MyString("SELECT ") << Joined(views.technicalColumns) << " FROM " << views.technicalJoin;
    // Works on a copy, so the marker stays in technicalSelect for the next clause. The technical
    // columns are named from fixed prefixes and numbers, so none of them can contain the marker.
    const auto technical = [&technicalSelect](const char* clause) {
        MyString text = technicalSelect;
        text.Replace(MyString("%s", kIndexPlace), MyString("%s", clause));
        return text;
    };

    // Association views of the relations whose links are not parent links alone.
    Statements_t associations;
    for (uint32_t r = 0; r < relations.GetSize(); ++r) {
        const auto& row = relations.GetElement(r);
        // Testing end 2 alone means a relation is handled with one table only. ZeroOrOneToMany
        // passes this test as well as the one above, so it gets both a parent column and
        // association views.
        if (row.Table2Id != table || row.RelationType == TableRelation::OneToMany || row.RelationType == TableRelation::OneToZeroOrOne)
            continue;
        const int32_t k = row.RelationId.Val();
        // Starts empty for each relation, so suffixes only keep these three names apart: if the
        // table and the first dependency are both called "Client", the latter becomes "Client_a".
        NameSet_t names;
        const MyString a = MakeIdentifier(TableRelation::GetTableName(row.Table1Id), names);
        const MyString b = MakeIdentifier(TableRelation::GetDependencyFromName(row.RelationId), names);
        const MyString c = MakeIdentifier(TableRelation::GetDependencyToName(row.RelationId), names);
        const MyString where(" FROM ConfigurableWindowRelationData WHERE RelationId=%" PRId32 " AND DbSyncLocallyDeleted=0;", k);
        associations.push_back(MyString("CREATE VIEW ")
                               << Quote(MyString("%sA_%s_%s_%s_%s_%s_ASSOC", kPrefix, Signed(k).GetCString(), a.GetCString(),
                                                 viewName.GetCString(), b.GetCString(), c.GetCString()))
                               << " AS SELECT entry_id, " << LinkedRecord(1) << " AS " << Quote(a + MyString("_ID")) << ", "
                               << LinkedRecord(2) << " AS " << Quote(viewName + MyString("_ID")) << where);
        // The same rows under a name that depends on the relation number alone, CW_A_12 for
        // relation 12, so it survives a renaming of the tables or of the relation's ends.
        associations.push_back(MyString("CREATE VIEW ") << Quote(MyString("%sA_%s", kPrefix, Signed(k).GetCString()))
                                                        << " AS SELECT entry_id, " << LinkedRecord(1) << " AS T1_ID, "
                                                        << LinkedRecord(2) << " AS T2_ID" << where);
        xml.Append("\n   <table table_name=\"%s%s_%s_%s_%s_ASSOC\">\n", kPrefix, a.GetCString(), viewName.GetCString(),
                   b.GetCString(), c.GetCString());
        xml.Append("      <entry type=\"id\" name=\"%s_ID\" foreign_table=\"%s%s\"/>\n", a.GetCString(), kPrefix, a.GetCString());
        xml.Append("      <entry type=\"id\" name=\"%s_ID\" foreign_table=\"%s%s\"/>\n", viewName.GetCString(), kPrefix,
                   viewName.GetCString());
        xml << "   </table>\n";
    }

    const MyString number = Signed(table.Val());
    Statements_t statements;
    // For table 7 called "Clients" the four views are CW_7_Clients, CW_7_I1, CW_7_I2 and CW_7_NI;
    // for table -7 the number reads M7.
    statements.push_back(MyString("CREATE VIEW ") << Quote(MyString("%s%s_%s", kPrefix, number.GetCString(), viewName.GetCString()))
                                                  << " AS " << mainSelect << ";");
    // INDEXED BY makes SQLite refuse a query that cannot use the named index, so reading the I1
    // and I2 views depends on these indexes existing on ConfigurableWindowTableData. The three
    // technical views return the same rows and differ only in how the record table is searched.
    statements.push_back(MyString("CREATE VIEW ") << Quote(MyString("%s%s_I1", kPrefix, number.GetCString())) << " AS "
                                                  << technical("INDEXED BY TableDataFKIndex") << ";");
    statements.push_back(MyString("CREATE VIEW ") << Quote(MyString("%s%s_I2", kPrefix, number.GetCString())) << " AS "
                                                  << technical("INDEXED BY TableDataTableIndex") << ";");
    statements.push_back(MyString("CREATE VIEW ") << Quote(MyString("%s%s_NI", kPrefix, number.GetCString())) << " AS "
                                                  << technical("NOT INDEXED") << ";");
    for (MyString& statement : associations)
        statements.push_back(std::move(statement));
    return statements;
}

}  // namespace ConfigurableWindow
