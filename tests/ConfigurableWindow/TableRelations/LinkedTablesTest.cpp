// The walks up the one-to-many relations on a real local cache: practice 1 -> * patient
// 1 -> * consultation, the linked tables of a table and of a record (links read, known
// parents, new records), the dependency graph and the display name of a path.

#include <string>
#include <vector>

#include <wx/log.h>

#include <gtest/gtest.h>

#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"

namespace {

using namespace relations_test;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;

// Collects what the toolkit's log receives, with its level.
class CapturedLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, std::string>> lines;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        lines.emplace_back(level, text.ToStdString());
    }
};

RelationPath PathOf(std::initializer_list<int32_t> relations)
{
    RelationPath path;
    for (int32_t relation : relations)
        path.AddElement(RelationPathStep_t(R(relation), false));
    return path;
}

// "<table>:<path>:<entry>" per linked table; entries as n (NEW_ID), i (INVALID_ID) or the
// record's local id.
std::vector<std::string> Listed(const MyArray<TableRelation::TableInfo_t>& tables)
{
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const auto& t = tables.GetElement(i);
        std::string path;
        for (uint32_t s = 0; s < t.path.GetNbElements(); ++s)
            path += (s ? "." : "") + std::to_string(t.path.GetElement(s).relationId.Val()) +
                    (t.path.GetElement(s).direction ? "f" : "");
        std::string entry;
        if (t.entry == DbId(DbId::NEW_ID))
            entry = "n";
        else if (t.entry == DbId(DbId::INVALID_ID))
            entry = "i";
        else {
            ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(t.entry);
            entry = std::to_string(t.entry.GetId());
        }
        listed.push_back(std::to_string(t.table.Val()) + ":" + path + ":" + entry);
        EXPECT_EQ(S(t.name), S(TableRelation::GetTableName(t.table)));
    }
    return listed;
}

std::string Id(const DbId& record)
{
    return std::to_string(record.GetId());
}

class LinkedTables : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        TableRow(1, "Cabinets");
        TableRow(2, "Patients");
        TableRow(3, "Consultations");
        RelationRow(10, TableRelation::OneToMany, 1, 2, "Patients", "Cabinet");
        RelationRow(11, TableRelation::OneToMany, 2, 3, "Consultations", "Patient");
        practice = Record(1);
        patient = Record(2);
        consultation = Record(3);
        Link(10, practice, patient);
        Link(11, patient, consultation);
    }
    std::vector<std::string> ForRecord(const DbId& record, bool isNew, std::vector<int32_t>* missing = nullptr,
                                       const MyArray<TableRelation::LinkedTableInfo_t>& known = {})
    {
        TableRelation::LinkedTablesInfo_t info;
        const auto result = TableRelation::GetLinkedTables(T(3), record, known, info, isNew);
        if (missing != nullptr)
            *missing = Numbers(result);
        last = info;
        return Listed(info.tables);
    }

    DbId practice, patient, consultation;
    TableRelation::LinkedTablesInfo_t last;
};

TEST_F(LinkedTables, OfATableDepthFirstFromTheTableItself)
{
    EXPECT_EQ(Listed(TableRelation::GetLinkedTables(T(3))), (std::vector<std::string>{"3::n", "2:11:n", "1:11.10:n"}));
    EXPECT_EQ(Listed(TableRelation::GetLinkedTables(T(1))), (std::vector<std::string>{"1::n"}));

    // Many-to-many and 0..1 -> * relations are not climbed; a second parent is, depth first.
    TableRow(4, "Medecins");
    RelationRow(12, TableRelation::ManyToMany, 4, 3);
    RelationRow(13, TableRelation::ZeroOrOneToMany, 4, 2);
    RelationRow(14, TableRelation::OneToZeroOrOne, 4, 3);
    EXPECT_EQ(Listed(TableRelation::GetLinkedTables(T(3))),
              (std::vector<std::string>{"3::n", "2:11:n", "1:11.10:n", "4:14:n"}));
}

TEST_F(LinkedTables, OfARecordWithItsParentsFromTheLinks)
{
    std::vector<int32_t> missing{-1};
    EXPECT_EQ(ForRecord(consultation, false, &missing),
              (std::vector<std::string>{"3::" + Id(consultation), "2:11:" + Id(patient), "1:11.10:" + Id(practice)}));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(last.newAssociations.GetSize(), 0u);

    // No link through the first relation: reported; the tables above are still visited.
    const DbId alone = Record(3);
    EXPECT_EQ(ForRecord(alone, false, &missing), (std::vector<std::string>{"3::" + Id(alone), "2:11:i", "1:11.10:i"}));
    EXPECT_EQ(missing, std::vector<int32_t>{11});

    // Two links (past the upkeep, which keeps one): the first on the first level, none on a
    // deeper one.
    const DbId second = Record(2);
    const DbId twice = Record(3);
    Link(11, patient, twice);
    Link(11, second, twice, true);
    Link(10, practice, second);
    Link(10, Record(1), second, true);
    EXPECT_EQ(ForRecord(twice, false, &missing), (std::vector<std::string>{"3::" + Id(twice), "2:11:" + Id(patient), "1:11.10:" + Id(practice)}));
    const DbId viaSecond = Record(3);
    Link(11, second, viaSecond);
    EXPECT_EQ(ForRecord(viaSecond, false), (std::vector<std::string>{"3::" + Id(viaSecond), "2:11:" + Id(second), "1:11.10:i"}));

    // A new record: every table above is to be created, no link read, nothing missing.
    EXPECT_EQ(ForRecord(consultation, true, &missing), (std::vector<std::string>{"3::n", "2:11:n", "1:11.10:n"}));
    EXPECT_TRUE(missing.empty());
}

TEST_F(LinkedTables, KnownParentsOfTheStartingTable)
{
    MyArray<TableRelation::LinkedTableInfo_t> known;
    const DbId other = Record(2);
    Link(10, practice, other);
    known.AddElement(TableRelation::LinkedTableInfo_t{PathOf({11}), T(2), other});
    EXPECT_EQ(ForRecord(DbId(DbId::NEW_ID), false, nullptr, known),
              (std::vector<std::string>{"3::n", "2:11:" + Id(other), "1:11.10:" + Id(practice)}));
    ASSERT_EQ(last.newAssociations.GetSize(), 1u);
    const auto& association = last.newAssociations.GetElement(0);
    EXPECT_EQ(association.path.GetNbElements(), 0u);
    EXPECT_EQ(association.relation, R(11));
    EXPECT_TRUE(association.flag);
    EXPECT_EQ(association.entry.GetId(), other.GetId());

    // A stored record with a known parent: no association is asked for.
    ForRecord(consultation, false, nullptr, known);
    EXPECT_EQ(last.newAssociations.GetSize(), 0u);

    // A known parent still to be created is not handled: logged, nothing above it.
    auto* log = new CapturedLog;
    delete wxLog::SetActiveTarget(log);
    MyArray<TableRelation::LinkedTableInfo_t> knownNew;
    knownNew.AddElement(TableRelation::LinkedTableInfo_t{PathOf({11}), T(2), DbId(DbId::NEW_ID)});
    EXPECT_EQ(ForRecord(consultation, false, nullptr, knownNew), (std::vector<std::string>{"3::" + Id(consultation)}));
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->lines[0].first, wxLOG_Message);
    EXPECT_EQ(log->lines[0].second, "To implement...");
    delete wxLog::SetActiveTarget(nullptr);
}

TEST_F(LinkedTables, AVirtualParentIsListedByTheTableFormOnly)
{
    TableRow(4, "Notes");
    TableRelation::AddVirtualTable(MyString("Agenda"), T(-5));
    TableRelation::AddDependency(Dependency(TableRelation::OneToMany, -5, 4));
    EXPECT_EQ(Listed(TableRelation::GetLinkedTables(T(4))), (std::vector<std::string>{"4::n", "-5:12:n"}));
    TableRelation::LinkedTablesInfo_t info;
    TableRelation::GetLinkedTables(T(4), DbId(DbId::NEW_ID), {}, info, true);
    EXPECT_EQ(Listed(info.tables), (std::vector<std::string>{"4::n"}));
}

TEST_F(LinkedTables, DependencyGraphAndPathNames)
{
    // A diamond above the consultation: the practice is reached again through the doctor.
    TableRow(4, "Medecins");
    RelationRow(12, TableRelation::OneToMany, 1, 4, "Medecins", "Cabinet");
    RelationRow(13, TableRelation::OneToZeroOrOne, 4, 3, "Consultation", "Medecin");
    const auto graph = TableRelation::GetOneToManyDependencyGraph(T(3));
    std::vector<std::string> edges;
    const auto all = graph.GetAllEdges();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        edges.push_back(std::to_string(all.GetElement(i).Val()) + ":" + std::to_string(graph.GetFromNode(all.GetElement(i)).Val()));
    EXPECT_EQ(edges, (std::vector<std::string>{"10:2", "11:3", "13:3"})) << "no second edge into the practice";
    EXPECT_TRUE(graph.NodeExists(T(4)));
    EXPECT_EQ(graph.GetPossiblePaths(T(3), T(1)).GetSize(), 1u);

    EXPECT_EQ(S(TableRelation::GetPathDisplayName(RelationPath())), S(TranslatedString("Table principale")));
    EXPECT_EQ(S(TableRelation::GetPathDisplayName(PathOf({11, 10}))), "Patient -> Cabinet");
    EXPECT_THROW(TableRelation::GetPathDisplayName(PathOf({99})), TableRelation::InvalidRelation);
}

}  // namespace
