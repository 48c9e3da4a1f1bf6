// The registry of tables and relations on a real local cache: built from the stored rows on
// first use, kept current by the facades' notifications, the designer's operations and their
// checks, and the relation sets it must accept without failing (stored or synchronised
// cycles, orphans, tables removed before their relations).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <tuple>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"

namespace {

using namespace relations_test;
// The registry's hash tables raise their own InvalidParameter (class "MyHashTable").
template <class F>
void ExpectContainerFailure(F&& statement, const char* functionName, const char* description)
{
    // ADD_FAILURE records a failure without throwing, so it does not end up in the catch below. An
    // exception outside the MyException family passes through this helper and fails the test on
    // its own.
    try {
        statement();
        ADD_FAILURE() << "no exception, expected: " << description;
    } catch (const MyException& e) {
        EXPECT_EQ(S(e.GetClassName()), "MyHashTable");
        EXPECT_EQ(S(e.GetFunctionName()), functionName);
        EXPECT_EQ(S(e.GetDescription()), description);
    }
}

// Most checks come in pairs: what the registry answers through TableRelation, and what the rows
// hold, read straight by SQL. The two can rightly differ, for instance for a relation left out of
// the registry whose row stays stored.
class Registry : public FacadeTest {
protected:
    void TearDown() override
    {
        // The chooser is set through a static call and is not tied to a test object. It is taken
        // away before the base class tears down, since AssignmentRefusals begins by expecting that
        // none is installed.
        TableRelation::SetParentChooser(nullptr);
        FacadeTest::TearDown();
    }
    // A suppressed row stays in its table with this flag raised, so the answer is "1" after a
    // suppression and "0" while the row is live. The query finds it by its entry_id, not by the
    // TableId or RelationId the registry uses.
    std::string Deleted(const char* table, const DbId& row)
    {
        return One(std::string("SELECT DbSyncLocallyDeleted FROM ") + table + " WHERE entry_id = " + std::to_string(row.GetId()));
    }
    // Rows flagged as deleted are counted too. An unchanged count therefore shows that nothing was
    // inserted, and a count of 0 that no row was ever kept, not even a flagged one.
    int Count(const char* table) { return std::stoi(One(std::string("SELECT COUNT(*) FROM ") + table)); }
};

TEST_F(Registry, BuiltOnFirstUseFromTheRowsTheFirstRowOfAnIdWinningAndIdsGivenAboveEveryIdRead)
{
    TableRow(3, "Patients", 1);
    TableRow(7, "Consultations", 2);
    TableRow(3, "Doublon", 3);
    RelationRow(4, TableRelation::OneToMany, 3, 7, "Patients -> Consultations", "Consultations <- Patients");

    // The first question put to the registry, and so the moment it reads the rows stored above. Id
    // 3 was stored twice: "Patients" came first and stays, "Doublon" is dropped, which leaves two
    // tables out of three rows.
    EXPECT_TRUE(TableRelation::CheckTableExists(T(7)));
    EXPECT_EQ(S(TableRelation::GetTableName(T(3))), "Patients");
    const auto all = TableRelation::GetAllRegisteredTables();
    // Fatal on purpose of the next lines: elements 0 and 1 are read straight after, which needs a
    // size of 2.
    ASSERT_EQ(all.GetSize(), 2u);
    EXPECT_EQ(all.GetElement(0).id, T(3));
    EXPECT_EQ(all.GetElement(1).id, T(7));
    EXPECT_FALSE(all.GetElement(1).isVirtual);
    EXPECT_EQ(Numbers(TableRelation::GetAllFromDependencies(T(3))), std::vector<int32_t>{4});
    EXPECT_EQ(Numbers(TableRelation::GetAllToDependencies(T(7))), std::vector<int32_t>{4});
    EXPECT_EQ(TableRelation::GetDependencyType(R(4)), TableRelation::OneToMany);
    EXPECT_EQ(TableRelation::GetDependencyFromTable(R(4)), T(3));
    EXPECT_EQ(TableRelation::GetDependencyToTable(R(4)), T(7));
    EXPECT_EQ(S(TableRelation::GetDependencyToName(R(4))), "Consultations <- Patients");

    // Registered by the facade's announcement before AddTable returns.
    const TableId added = TableRelation::AddTable(MyString("Documents"));
    // The highest table id read is 7, so the new one is 8. The display order stored with it is 9,
    // although the highest order among the rows above is 3.
    EXPECT_EQ(added, T(8));
    EXPECT_EQ(S(TableRelation::GetTableName(T(8))), "Documents");
    // The last two columns are joined without a slash, so "00" is two zeros. In SQL a NULL operand
    // makes the whole || result NULL, so the match also shows that each joined column was filled
    // in.
    EXPECT_EQ(One("SELECT TableId || '/' || DisplayOrder || '/' || NbWritableTextTables || NbReadOnlyBufferTables FROM "
                  "ConfigurableWindowTableType WHERE Name = 'Documents'"),
              "8/9/00");
    const RelationId relation = TableRelation::AddDependency(Dependency(TableRelation::ManyToMany, 7, 8, "a", "b"));
    // Relations count apart from tables: the highest relation id read is 4, which gives 5 here
    // while the tables have already reached 8.
    EXPECT_EQ(relation, R(5));
    EXPECT_EQ(S(TableRelation::GetDependencyFromName(relation)), "a");
}

TEST_F(Registry, KeptCurrentByAddedAndRemovedRowsButNotByChangedOnes)
{
    // Asked while no table is stored, so the registry is built empty. What it knows from here on
    // can only have come from the announcements of the rows written below.
    EXPECT_FALSE(TableRelation::CheckTableExists(T(5)));
    const DbId table = TableRow(5, "Patients");
    TableRow(6, "Visites");
    EXPECT_EQ(S(TableRelation::GetTableName(T(5))), "Patients");

    // A change made past the registry (by synchronisation, say) is seen at the next start only.
    {
        ConfigurableWindowTableTypeAccess row(table);
        row.SetName(MyString("Renamed elsewhere"));
        row.Save(true);
    }
    // The old name stands because the row was saved directly. RenameTable is the way that changes
    // both the registry and the row, as NamesAndDisplayDataInMemoryAndInTheRows checks.
    EXPECT_EQ(S(TableRelation::GetTableName(T(5))), "Patients");

    const DbId relation = RelationRow(9, TableRelation::ZeroOrOneToMany, 5, 6, "x", "y");
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(9)));
    EXPECT_EQ(Numbers(TableRelation::GetAllRelationsOfTable(T(6))), std::vector<int32_t>{9});
    // Removing the row must clear the relation from the registry and also from the lists of the
    // tables at its ends; the list of table 6 is the one looked at here.
    RemoveRelationRow(relation);
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(9)));
    EXPECT_TRUE(Numbers(TableRelation::GetAllRelationsOfTable(T(6))).empty());
    RemoveTableRow(table);
    EXPECT_FALSE(TableRelation::CheckTableExists(T(5)));

    // Announced rows raise the counters too.
    TableRow(40, "Plus loin");
    // The announced id 40 lies far above 5 and 6, and the next id follows it: 40 + 1 = 41. Without
    // raising the counter on announcements, AddTable could hand out an id that a synchronised row
    // already uses.
    EXPECT_EQ(TableRelation::AddTable(MyString("Suivante")), T(41));
}

TEST_F(Registry, LookupsOfWhatIsNotRegisteredAndTheTwoOperationsNotImplemented)
{
    // An unknown table surfaces as the hash table's own failure, an unknown relation as
    // InvalidRelation from GetRelation. Code that is unsure of an id should ask CheckTableExists
    // or CheckDependencyExists first, which answer false instead of raising.
    ExpectContainerFailure([] { TableRelation::GetTableName(T(99)); }, "Get", "Element not found");
    ExpectContainerFailure([] { TableRelation::GetAllFromDependencies(T(99)); }, "Get", "Element not found");
    ExpectRaises<TableRelation::InvalidRelation>([] { TableRelation::GetDependencyType(R(99)); }, "GetRelation",
                                                 "Invalid relation id");
    ExpectRaises<MyException>([] { TableRelation::GetDependenciesOfTAbles(T(1), true); }, "GetDependenciesOfTAbles",
                              "Not implemented");
    ExpectRaises<MyException>([] { TableRelation::GetTablesWithNoDependency(); }, "GetTablesWithNoDependency",
                              "Not implemented");
    // The call above has already shown that this raises; it is repeated to read the class name,
    // which must carry the namespace.
    try {
        TableRelation::GetTablesWithNoDependency();
    } catch (const MyException& e) {
        EXPECT_EQ(S(e.GetClassName()), "ConfigurableWindow::TableRelation");
    }
}

TEST_F(Registry, ARelationFromATableToItselfIsListedOnce)
{
    TableRow(1, "Personnes");
    // Many-to-many, because a one-to-many relation of a table to itself counts as a cycle and
    // would be left out. Table 1 is both ends, so the relation stands in its from list and its to
    // list, and the joined list must not show it twice.
    RelationRow(2, TableRelation::ManyToMany, 1, 1, "Parents", "Enfants");
    EXPECT_EQ(Numbers(TableRelation::GetAllFromDependencies(T(1))), std::vector<int32_t>{2});
    EXPECT_EQ(Numbers(TableRelation::GetAllToDependencies(T(1))), std::vector<int32_t>{2});
    EXPECT_EQ(Numbers(TableRelation::GetAllRelationsOfTable(T(1))), std::vector<int32_t>{2});
}

TEST_F(Registry, SuppressDependencyWithAndWithoutForce)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    const DbId relation = RelationRow(3, TableRelation::OneToMany, 1, 2);
    const DbId link = Link(3, Record(1), Record(2));

    // One link is enough to refuse without force. The refusal must leave the link, the relation
    // row and the registry as they were, so that the same call can be repeated with force.
    EXPECT_FALSE(TableRelation::SuppressDependency(R(3), false));
    EXPECT_EQ(Deleted("ConfigurableWindowRelationData", link), "0");
    EXPECT_EQ(Deleted("ConfigurableWindowRelationType", relation), "0");
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(3)));

    // With force the link goes along with the relation. Both rows are flagged rather than erased,
    // while the registry forgets the relation at once.
    EXPECT_TRUE(TableRelation::SuppressDependency(R(3), true));
    EXPECT_EQ(Deleted("ConfigurableWindowRelationData", link), "1");
    EXPECT_EQ(Deleted("ConfigurableWindowRelationType", relation), "1");
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(3)));
    EXPECT_TRUE(Numbers(TableRelation::GetAllFromDependencies(T(1))).empty());
}

TEST_F(Registry, SuppressTable)
{
    const DbId patients = TableRow(1, "Patients");
    TableRow(2, "Visites");
    TableRow(3, "Cabinets");
    // The three relations put table 1 at the from end, at the to end and at both ends, so its
    // suppression has to go through each kind of list and meet relation 12 in two of them.
    const DbId toVisits = RelationRow(10, TableRelation::OneToMany, 1, 2);
    const DbId fromPractices = RelationRow(11, TableRelation::ZeroOrOneToMany, 3, 1);
    const DbId toItself = RelationRow(12, TableRelation::ManyToMany, 1, 1);
    const DbId visit = Record(2);
    TableRelation::AddVirtualTable(MyString("Agenda"), T(-50));

    // Force does not help here: a virtual table is refused even with true.
    EXPECT_FALSE(TableRelation::SuppressTable(T(-50), true)) << "a virtual table";
    EXPECT_FALSE(TableRelation::SuppressTable(T(2), false)) << "a table with records";
    EXPECT_TRUE(TableRelation::CheckTableExists(T(2)));
    EXPECT_EQ(Deleted("ConfigurableWindowTableData", visit), "0");

    // Table 1 has no records, so force is not needed, although three relations still touch it.
    // They are suppressed with it, and table 3 at the far end of relation 11 must end up with an
    // empty list.
    EXPECT_TRUE(TableRelation::SuppressTable(T(1), false));
    EXPECT_FALSE(TableRelation::CheckTableExists(T(1)));
    for (const DbId& row : {toVisits, fromPractices, toItself})
        EXPECT_EQ(Deleted("ConfigurableWindowRelationType", row), "1");
    EXPECT_EQ(Deleted("ConfigurableWindowTableType", patients), "1");
    EXPECT_TRUE(Numbers(TableRelation::GetAllRelationsOfTable(T(3))).empty());
}

TEST_F(Registry, NamesAndDisplayDataInMemoryAndInTheRows)
{
    const DbId patients = TableRow(1, "Patients");
    TableRow(2, "Visites");
    const DbId relation = RelationRow(3, TableRelation::OneToMany, 1, 2, "de", "vers");
    TableRelation::AddVirtualTable(MyString("Agenda"), T(-50));

    TableRelation::RenameTable(T(1), MyString("Malades"));
    EXPECT_EQ(S(TableRelation::GetTableName(T(1))), "Malades");
    EXPECT_EQ(S(ConfigurableWindowTableTypeAccess::GetName(patients)), "Malades");
    TableRelation::SetTableXmlDisplayData(T(1), MyString("<box x=\"1\"/>"));
    EXPECT_EQ(S(TableRelation::GetTableXmlDisplayData(T(1))), "<box x=\"1\"/>");

    // Taken after the changes to the real table, so that only the calls on the virtual table lie
    // between the two counts.
    const int before = Count("ConfigurableWindowTableType");
    TableRelation::RenameTable(T(-50), MyString("Calendrier"));
    TableRelation::SetTableXmlDisplayData(T(-50), MyString("<box/>"));
    EXPECT_EQ(S(TableRelation::GetTableName(T(-50))), "Calendrier");
    // The two setters differ for a virtual table: the new name is kept in memory, while the
    // display data is dropped and reads back empty.
    EXPECT_TRUE(TableRelation::GetTableXmlDisplayData(T(-50)).IsEmpty());
    EXPECT_TRUE(TableRelation::GetTableIsVirtual(T(-50)));
    EXPECT_EQ(Count("ConfigurableWindowTableType"), before) << "a virtual table writes nothing";
    ExpectContainerFailure(
        [] { TableRelation::AddVirtualTable(MyString("Encore"), T(-50)); }, "Insert", "Element already exists");

    // These setters take the registry's relation id, while the facade's getters below take the
    // row's DbId. Reading through both shows that a change reached the memory and the row.
    TableRelation::SetDependencyFromName(R(3), MyString("depuis"));
    TableRelation::SetDependencyToName(R(3), MyString("jusque"));
    TableRelation::SetDependencyXmlDisplayData(R(3), MyString("<line/>"));
    EXPECT_EQ(S(TableRelation::GetDependencyFromName(R(3))), "depuis");
    EXPECT_EQ(S(ConfigurableWindowRelationTypeAccess::GetRelationFromName(relation)), "depuis");
    EXPECT_EQ(S(ConfigurableWindowRelationTypeAccess::GetRelationToName(relation)), "jusque");
    EXPECT_EQ(S(TableRelation::GetDependencyXmlDisplayData(R(3))), "<line/>");
}

bool ChooseA(wxWindow*, ConfigurableWindow::TableLinkEntryType& type)
{
    // The tests compare the addresses of ChooseA and ChooseB and do not call them. The differing
    // values also keep the two bodies distinct, as a linker that folds identical functions could
    // give them one address.
    type = ConfigurableWindow::TableLinkEntryType::From(1);
    return true;
}
bool ChooseB(wxWindow*, ConfigurableWindow::TableLinkEntryType& type)
{
    type = ConfigurableWindow::TableLinkEntryType::From(2);
    return true;
}

TEST_F(Registry, SelectorExtensionsPreferTheFromTableAndReplaceOnlyWhenAsked)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    RelationRow(3, TableRelation::OneToMany, 1, 2);
    TableRelation::SelectorExtension_t found = nullptr;
    // Nothing is registered yet, so the answer is false. Callers must test the result before using
    // the pointer.
    EXPECT_FALSE(TableRelation::CheckTableRelationExceptionForFromRelation(R(3), found));

    // Each registration names two sides: the table's end in the relation, then the side of the
    // relation being selected. With only the to table's extension present, the lookup falls back
    // on it and finds ChooseB.
    TableRelation::AddTableRelationSelectorExtensionForToTableForFromRelation(T(2), TableRelation::OneToMany, &ChooseB, false);
    ASSERT_TRUE(TableRelation::CheckTableRelationExceptionForFromRelation(R(3), found));
    EXPECT_EQ(found, &ChooseB);
    TableRelation::AddTableRelationSelectorExtensionForFromTableForFromRelation(T(1), TableRelation::OneToMany, &ChooseB, false);
    ExpectContainerFailure(
        [] {
            TableRelation::AddTableRelationSelectorExtensionForFromTableForFromRelation(T(1), TableRelation::OneToMany,
                                                                                        &ChooseA, false);
        },
        "Insert", "Element already exists");
    // The last argument allows replacing; with false the same key was refused just above. Table 2
    // still has ChooseB registered, so getting ChooseA shows both that the from table goes first
    // and that its entry was replaced.
    TableRelation::AddTableRelationSelectorExtensionForFromTableForFromRelation(T(1), TableRelation::OneToMany, &ChooseA, true);
    ASSERT_TRUE(TableRelation::CheckTableRelationExceptionForFromRelation(R(3), found));
    EXPECT_EQ(found, &ChooseA) << "the from table's extension, replaced";

    // The to side has tables of its own; another type finds nothing.
    EXPECT_FALSE(TableRelation::CheckTableRelationExceptionForToRelation(R(3), found));
    TableRelation::AddTableRelationSelectorExtensionForToTableForToRelation(T(2), TableRelation::OneToMany, &ChooseB, false);
    // Registered for many-to-many, whereas relation 3 is one-to-many. If the type were ignored,
    // the from table would win and give ChooseA; as it counts, the search goes on to table 2 and
    // gives ChooseB.
    TableRelation::AddTableRelationSelectorExtensionForFromTableForToRelation(T(1), TableRelation::ManyToMany, &ChooseA, false);
    ASSERT_TRUE(TableRelation::CheckTableRelationExceptionForToRelation(R(3), found));
    EXPECT_EQ(found, &ChooseB);
}

// --- the designer's checks --------------------------------------------------------------------

struct Refusal {
    // The two texts of a refused relation: the exception's description, and the longer message
    // meant for the user.
    std::string description;
    std::string message;
};

Refusal RefusalOf(const TableRelation::Dependency_t& dependency)
{
    try {
        // If the relation is accepted, it has been written by the time the failure is recorded,
        // and the empty Refusal returned makes the caller's text comparisons fail as well.
        // Exceptions other than InvalidDependancy are not caught here.
        TableRelation::AddDependency(dependency);
    } catch (const TableRelation::InvalidDependancy& e) {
        EXPECT_EQ(S(e.GetFunctionName()), "AddDependency");
        EXPECT_EQ(S(e.GetClassName()), "ConfigurableWindow::TableRelation");
        return Refusal{S(e.GetDescription()), S(e.GetUserMessage())};
    }
    ADD_FAILURE() << "accepted";
    return {};
}

std::string CycleMessage(const char* path)
{
    return S(MyString(KYL_GET_TRANSLATION("En ajoutant la relation demandee, un cycle dans les relations est cree (%s)"), path));
}

TEST_F(Registry, DesignTimeCycleCheckWithItsPathTheDiamondIncluded)
{
    // Names follow the ids, 1 giving "A" and 6 giving "F", so the expected paths below can be read
    // off the ids. The temporary string lives until TableRow returns, which keeps its c_str()
    // valid for the call.
    for (int32_t id = 1; id <= 6; ++id)
        TableRow(id, std::string(1, static_cast<char>('A' + id - 1)).c_str());  // A..F
    // A -> B, A -> C, B -> D, C -> D: each accepted.
    for (auto [from, to] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 4}, std::pair{3, 4}})
        TableRelation::AddDependency(Dependency(TableRelation::OneToMany, from, to));
    const int relations = Count("ConfigurableWindowRelationType");

    const std::string cycle = S(TranslatedString("La relation que vous ajoutez cree un cycle dans les relations existantes"));
    struct Case {
        RelationType type;
        int32_t from, to;
        const char* path;  // nullptr: accepted
    };
    // The check looks below the new relation and refuses as soon as a table is met twice. For 5 ->
    // 1 it goes E, A, B, D, then C and D again, and reports the branch it is on, E -> A -> C -> D,
    // though that path does not return to E. The same diamond was accepted above because nothing
    // lay below D when C -> D was added. Many-to-many and zero-or-one-to-many relations are not
    // followed, so the last two cases pass.
    const Case cases[] = {
        {TableRelation::OneToMany, 5, 1, "E -> A -> C -> D"},  // D reached twice below A
        {TableRelation::OneToMany, 6, 6, "F -> F"},
        {TableRelation::OneToZeroOrOne, 4, 1, "D -> A -> B -> D"},
        {TableRelation::ManyToMany, 6, 6, nullptr},
        {TableRelation::ZeroOrOneToMany, 4, 1, nullptr},
    };
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        if (c.path == nullptr) {
            TableRelation::AddDependency(Dependency(c.type, c.from, c.to));
            ++accepted;
            continue;
        }
        const Refusal refusal = RefusalOf(Dependency(c.type, c.from, c.to));
        EXPECT_EQ(refusal.description, cycle);
        EXPECT_EQ(refusal.message, CycleMessage(c.path));
    }
    // Four relations before the loop and two accepted cases make 6.
    EXPECT_EQ(Count("ConfigurableWindowRelationType"), relations + accepted) << "a refusal writes nothing";

    // Table 77 does not exist. This failure names CheckNewDependency as its function, whereas the
    // refusals read by RefusalOf name AddDependency.
    ExpectRaises<MyException>([] { TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 1, 77)); },
                              "CheckNewDependency", "Source or destination table does not exist !");
}

TEST_F(Registry, RestrictionsOfPlugIns)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    TableRow(3, "Cabinets");
    MyArray<RelationType> onlyManyToMany;
    onlyManyToMany.AddElement(TableRelation::ManyToMany);
    // The array lists the types that are allowed, not those forbidden. Table 1 is restricted as a
    // from end and table 2 as a to end, each independently of the other. A second list for the
    // same table and end is refused, not merged.
    TableRelation::AddDependencyFromTableRestriction(T(1), onlyManyToMany);
    TableRelation::AddDependencyToTableRestriction(T(2), onlyManyToMany);
    ExpectContainerFailure(
        [&] { TableRelation::AddDependencyFromTableRestriction(T(1), onlyManyToMany); }, "Insert", "Element already exists");

    // Only the from end is restricted in 1 -> 3, and only the to end in 3 -> 2 below, so each
    // refusal can come from one rule alone and its text names the table concerned.
    Refusal from = RefusalOf(Dependency(TableRelation::OneToMany, 1, 3));
    EXPECT_EQ(from.description, S(TranslatedString("Vous ne pouvez pas ajouter de relation de ce type depuis cette table !")));
    EXPECT_EQ(from.message, "Vous essayez d'ajouter une relation de type \"1 -> *\" depuis la table Patients.\n\n"
                            "Cette table ne supporte pas ce type de relation !");
    Refusal to = RefusalOf(Dependency(TableRelation::OneToZeroOrOne, 3, 2));
    EXPECT_EQ(to.description, "Vous ne pouvez pas ajouter de relation de ce type vers cette table !");
    EXPECT_EQ(to.message, "Vous essayez d'ajouter une relation de type \"1 -> 0..1\" vers la table Visites.\n\n"
                          "Cette table ne supporte pas ce type de relation !");
    // Both ends are restricted here and both allow many-to-many. In the next line table 1 is the
    // to end, where its from restriction does not apply.
    EXPECT_NO_THROW(TableRelation::AddDependency(Dependency(TableRelation::ManyToMany, 1, 2)));
    EXPECT_NO_THROW(TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 3, 1))) << "unrestricted ends";
}

// --- relation sets that arrive otherwise -------------------------------------------------------

TEST_F(Registry, StoredCyclesAndOrphansAreLeftOutTheDiamondKept)
{
    for (int32_t id = 1; id <= 4; ++id)
        TableRow(id, std::string(1, static_cast<char>('A' + id - 1)).c_str());
    // These rows are all stored before the first question, so they are judged together when the
    // registry is built. Of the relations that form a loop, the earlier row stays and the one that
    // closes it is left out: 10 is kept, 11 is not. Relation 13 goes because table 99 does not
    // exist.
    const DbId ab = RelationRow(10, TableRelation::OneToMany, 1, 2);
    const DbId ba = RelationRow(11, TableRelation::OneToZeroOrOne, 2, 1);  // closes A -> B -> A
    const DbId cc = RelationRow(12, TableRelation::OneToMany, 3, 3);       // a table on itself
    const DbId orphan = RelationRow(13, TableRelation::ManyToMany, 1, 99);
    RelationRow(14, TableRelation::OneToMany, 1, 3);  // the diamond A -> B, A -> C, B -> D, C -> D
    RelationRow(15, TableRelation::OneToMany, 2, 4);
    RelationRow(16, TableRelation::OneToMany, 3, 4);
    RelationRow(17, TableRelation::ZeroOrOneToMany, 4, 1);  // not followed: no cycle

    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(10)));
    for (int32_t left : {11, 12, 13})
        EXPECT_FALSE(TableRelation::CheckDependencyExists(R(left))) << left;
    for (int32_t kept : {14, 15, 16, 17})
        EXPECT_TRUE(TableRelation::CheckDependencyExists(R(kept))) << kept;
    for (const DbId& row : {ab, ba, cc, orphan})
        EXPECT_EQ(Deleted("ConfigurableWindowRelationType", row), "0") << "rows untouched";
    // The walk goes from a table up to its parents and lists a table once per path, so A appears
    // twice: D, B, A by relations 15 and 10, then C, A by 16 and 14. Unlike the designer's check,
    // the build accepts such a diamond.
    EXPECT_EQ(TableRelation::GetLinkedTables(T(4)).GetSize(), 5u) << "D, then B, A, then C, A: the walks end";
    EXPECT_EQ(TableRelation::AddDependency(Dependency(TableRelation::ManyToMany, 1, 2)), R(18))
        << "ids above the left-out rows too";

    // Removing a left-out relation is no error.
    EXPECT_NO_THROW(RemoveRelationRow(ba));
    // Removing the left-out row 11 must not disturb relation 10, which joins the same two tables
    // the other way round.
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(10)));
}

TEST_F(Registry, ACycleThroughRelationsStoredAgainstTheTablesOrderIsFound)
{
    TableRow(1, "A");
    TableRow(2, "B");
    TableRow(3, "C");
    RelationRow(1, TableRelation::OneToMany, 3, 1);       // C -> A
    RelationRow(2, TableRelation::OneToZeroOrOne, 1, 2);  // A -> B
    RelationRow(3, TableRelation::OneToMany, 2, 3);       // B -> C closes C -> A -> B -> C
    // B can now be reached from C directly and through A. That is two paths but no loop, so the
    // relation is kept.
    RelationRow(4, TableRelation::OneToMany, 3, 2);       // C -> B
    RelationRow(5, TableRelation::ManyToMany, 2, 3);      // not followed
    for (int32_t kept : {1, 2, 4, 5})
        EXPECT_TRUE(TableRelation::CheckDependencyExists(R(kept))) << kept;
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(3)));
    // Announced later, against the order again: B's parents are A and C.
    TableRow(4, "D");
    // The questions above have built the registry, so these relations are judged one by one as
    // they are announced, each against those already kept. Relation 6 stays, and 7 and 8 each lead
    // from D back to D through B.
    RelationRow(6, TableRelation::OneToMany, 2, 4);  // B -> D
    RelationRow(7, TableRelation::OneToMany, 4, 3);  // D -> C closes D -> C -> B -> D
    RelationRow(8, TableRelation::OneToMany, 4, 1);  // D -> A closes D -> A -> B -> D
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(6)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(7)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(8)));
    // One entry per path upwards: D, its parent B, then B's parents A and C, and C once more as
    // the parent of A.
    EXPECT_EQ(TableRelation::GetLinkedTables(T(4)).GetSize(), 5u) << "D, B, A, C, C";
}

TEST_F(Registry, AnAnnouncedRelationClosingACycleIsLeftOutAndATableRemovedFirstTakesItsRelations)
{
    TableRow(1, "A");
    TableRow(2, "B");
    // Builds the registry while it has two tables and no relation, so both relations below arrive
    // as announcements.
    EXPECT_TRUE(TableRelation::CheckTableExists(T(1)));
    RelationRow(5, TableRelation::OneToMany, 1, 2);
    const DbId back = RelationRow(6, TableRelation::OneToMany, 2, 1);
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(5)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(6)));
    EXPECT_EQ(Deleted("ConfigurableWindowRelationType", back), "0");
    // B and its parent A. Had the relation 2 -> 1 been kept, the walk upwards would have gone
    // round between the two tables.
    EXPECT_EQ(TableRelation::GetLinkedTables(T(2)).GetSize(), 2u);
    EXPECT_NO_THROW(RemoveRelationRow(back));

    // As a synchronisation applies the server's removals: the table, then its relation.
    const DbId a = ConfigurableWindowTableTypeAccess::GetAll().GetElement(0).Id;
    const DbId ab = ConfigurableWindowRelationTypeAccess::GetAll().GetElement(0).Id;
    // Removing the table must take relation 5 out of the registry as well, or B would keep a
    // parent that no longer exists. Its walk then lists B alone.
    RemoveTableRow(a);
    EXPECT_FALSE(TableRelation::CheckTableExists(T(1)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(5)));
    EXPECT_TRUE(Numbers(TableRelation::GetAllToDependencies(T(2))).empty());
    EXPECT_EQ(TableRelation::GetLinkedTables(T(2)).GetSize(), 1u);
    // The relation's own removal comes after the registry has already dropped it with the table,
    // and must pass without an error.
    EXPECT_NO_THROW(RemoveRelationRow(ab));
}

// --- assigning the existing records of a new one-to-many relation -----------------------------

struct Chooser {
    // Choose is static and has no object to write to, so what it was offered is kept in static
    // members. They outlive a test: Reset clears the count and the answer, while the texts and
    // windows stay until the next call.
    static inline int calls = 0;
    static inline DbId answer;
    static inline std::string caption, message, title;
    static inline std::vector<std::string> windows;
    static bool Choose(const MyString& c, const MyString& m, const MyArray<TableRelation::SearchWindow_t>& offered,
                       const MyString& t, DbId& parent)
    {
        ++calls;
        caption = S(c);
        message = S(m);
        title = S(t);
        windows.clear();
        for (uint32_t i = 0; i < offered.GetSize(); ++i)
            windows.push_back(S(offered.GetElement(i).name) + "/" + std::to_string(offered.GetElement(i).window.Val()));
        // An invalid answer plays the user who cancels: the result is false and the parent is left
        // untouched. The count has been raised by then, so a cancelled question still counts as
        // asked.
        if (answer == DbId(DbId::INVALID_ID))
            return false;
        parent = answer;
        return true;
    }
    static void Reset(const DbId& with)
    {
        calls = 0;
        answer = with;
    }
};

TEST_F(Registry, AddDependencyLinksExistingRecordsToTheChosenParentInOneTransaction)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    TableRow(3, "Vide");
    const DbId parent = Record(1);
    // A braced list is evaluated from left to right, so the vector holds the records in the order
    // they were created, which the comparison by index below depends on.
    std::vector<DbId> visits{Record(2), Record(2), Record(2)};
    // The search windows of the from table are offered, in display order; no other window.
    for (auto [window, name, search, table, order] : {std::tuple{5, "Recherche patients", true, 1, 2},
                                                      std::tuple{6, "Fiche patient", false, 1, 0},
                                                      std::tuple{7, "Recherche visites", true, 2, 0},
                                                      std::tuple{8, "Patients par nom", true, 1, 1}}) {
        // Windows 8 and 5 are search windows of table 1, with orders 1 and 2, and are expected in
        // that order. Window 6 is not for searching and window 7 belongs to table 2; both have
        // order 0 and would come first if they were let through.
        ConfigurableWindowWindowTypeAccess row;
        row.SetWindowId(ConfigurableWindow::WindowId::From(window));
        row.SetName(MyString("%s", name));
        row.SetIsForSearch(Bool(search));
        row.SetMainTableId(T(table));
        row.SetDisplayOrder(Int32(order));
        row.Save(true);
    }

    // An empty to table: no question, only the relation row.
    Chooser::Reset(parent);
    TableRelation::SetParentChooser(&Chooser::Choose);
    TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 1, 3));
    EXPECT_EQ(Chooser::calls, 0);
    EXPECT_EQ(Count("ConfigurableWindowRelationData"), 0);

    const RelationId relation = TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 1, 2));
    // One question covers the three existing records; they all get the same parent.
    EXPECT_EQ(Chooser::calls, 1);
    EXPECT_EQ(Chooser::caption, "Ajout d'une relation");
    EXPECT_EQ(Chooser::message,
              S(MyString(KYL_GET_TRANSLATION("Des entrees existent deja dans la table %s.\n\nVous devez assigner ces entrees a une "
                                             "entree de la table %s pour pouvoir creer cette relation.\n\nVeuillez choisir l'ecran "
                                             "de recherche qui vous permettra d'effectuer ce choix :"),
                         "Visites", "Patients")));
    EXPECT_EQ(Chooser::title, S(TranslatedString("Selection du parent des entrees existantes")));
    EXPECT_EQ(Chooser::windows, (std::vector<std::string>{"Patients par nom/8", "Recherche patients/5"}));
    const auto links = ConfigurableWindowRelationDataAccess::GetAll(relation);
    // Fatal if it fails, because the loop uses the same index into visits, which holds three
    // records.
    ASSERT_EQ(links.GetSize(), 3u);
    for (uint32_t i = 0; i < links.GetSize(); ++i) {
        const DbId from = links.GetElement(i).Table1;
        const DbId to = links.GetElement(i).Table2;
        ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(from);
        ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(to);
        EXPECT_EQ(from.GetId(), parent.GetId());
        EXPECT_EQ(to.GetId(), visits[i].GetId());
    }
    // AddDependency must have closed its transaction by the time it returns, with the relation and
    // its three links in it.
    EXPECT_FALSE(ConfigurableWindowRelationTypeAccess::IsInTransaction());
}

TEST_F(Registry, AssignmentRefusals)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    TableRow(3, "Dossiers");
    // One record in Visites and two in Dossiers: a 1 -> 0..1 relation could still be satisfied for
    // the first table, but not for the second.
    Record(2);
    Record(3);
    Record(3);
    const std::string description = S(TranslatedString(
        "Vous ne pouvez pas ajouter de relation de type 1->* si des entrees de la table de destination existent deja !"));
    const auto message = [](const char* from, const char* to) {
        return S(MyString(KYL_GET_TRANSLATION("Vous essayez d'ajouter une relation de type \"1 -> *\" depuis la table %s vers la "
                                              "table %s.\n\nCependant, des entrees existent deja dans la table %s. Si la relation "
                                              "est ajoutee, aucune des entrees ajoutees ne sera liee a la table %s, ce qui violera "
                                              "la nouvelle relation !"),
                          from, to, to, from));
    };

    // No chooser installed, and a cancelled choice (the "1 -> *" text for 1 -> 0..1 too).
    Refusal none = RefusalOf(Dependency(TableRelation::OneToMany, 1, 2));
    EXPECT_EQ(none.description, description);
    EXPECT_EQ(none.message, message("Patients", "Visites"));
    Chooser::Reset(DbId(DbId::INVALID_ID));
    TableRelation::SetParentChooser(&Chooser::Choose);
    // With a single record in Visites the relation is possible, so the user is asked once;
    // cancelling then gives the same message as having no chooser.
    EXPECT_EQ(RefusalOf(Dependency(TableRelation::OneToZeroOrOne, 1, 2)).message, message("Patients", "Visites"));
    EXPECT_EQ(Chooser::calls, 1);

    // One parent cannot keep two records of a 1 -> 0..1 relation: refused without asking.
    Chooser::Reset(Record(1));
    // The chooser would give a valid parent, so the count of 0 shows that the two records were
    // noticed before any question.
    EXPECT_EQ(RefusalOf(Dependency(TableRelation::OneToZeroOrOne, 1, 3)).message, message("Patients", "Dossiers"));
    EXPECT_EQ(Chooser::calls, 0);
    // None of the three refusals leaves a row behind, not even a flagged one, since Count includes
    // those.
    EXPECT_EQ(Count("ConfigurableWindowRelationType"), 0);
    EXPECT_EQ(Count("ConfigurableWindowRelationData"), 0);
}

TEST_F(Registry, AFailedLinkRollsTheRelationBackAndLeavesNoTransactionOpen)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    const DbId parent = Record(1);
    Record(2);
    // The trigger lets the relation row be written and makes the first link fail. In SQLite,
    // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so closing it is
    // up to AddDependency.
    Run("CREATE TRIGGER refuse_links BEFORE INSERT ON ConfigurableWindowRelationData BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Chooser::Reset(parent);
    TableRelation::SetParentChooser(&Chooser::Choose);
    EXPECT_THROW(TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 1, 2)), MyException);
    EXPECT_FALSE(ConfigurableWindowRelationTypeAccess::IsInTransaction());
    // The relation row is gone altogether, not flagged, as a rollback leaves it. The registry must
    // follow: neither the relation nor table 1's list may still show id 1.
    EXPECT_EQ(Count("ConfigurableWindowRelationType"), 0);
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(1)));
    EXPECT_TRUE(Numbers(TableRelation::GetAllFromDependencies(T(1))).empty());

    // The consumed id is not handed out again.
    Run("DROP TRIGGER refuse_links");
    // Id 1 went to the attempt that was rolled back, and the counter is not set back with it. The
    // chooser and its answer are still in place, so this time the link is written and the relation
    // gets 2.
    EXPECT_EQ(TableRelation::AddDependency(Dependency(TableRelation::OneToMany, 1, 2)), R(2));
}

}  // namespace
