// The links of records on a real local cache: deleting a record with its dependants along the
// one-to-many relations and the links touching them, deleting a link, a failing deletion
// undone whole, and the upkeep that keeps the links within their relation's rules as they are
// written (the notified link kept, whatever the synchronised identities of the others).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Callback.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"

namespace {

using namespace relations_test;

// Deletion here is a mark: a removed row stays in its table with DbSyncLocallyDeleted set. The
// helpers query the tables by SQL instead of asking the data access objects, so the tests judge
// what was written and not what an object holds in memory.
class RecordLinks : public FacadeTest {
protected:
    // The registry keeps the links from its construction on, which the program's first look
    // at the configuration brings about.
    void SetUp() override
    {
        FacadeTest::SetUp();
        // The answer is not used. The call has to come before the first link is written, or the
        // upkeep would not be there to see it.
        TableRelation::CheckTableExists(T(1));
    }
    bool Deleted(const char* table, const DbId& row)
    {
        return One(std::string("SELECT DbSyncLocallyDeleted FROM ") + table + " WHERE entry_id = " + std::to_string(row.GetId())) ==
               "1";
    }
    bool RecordGone(const DbId& record) { return Deleted("ConfigurableWindowTableData", record); }
    bool LinkGone(const DbId& link) { return Deleted("ConfigurableWindowRelationData", link); }
    // The live links of a relation, as "from>to" of the records' local ids.
    std::vector<std::string> LinksOf(int32_t relation)
    {
        // Removed links are filtered out and the rest come in the order of their row ids, so a
        // test can list its expected links in the order it wrote them.
        std::vector<std::string> links;
        for (const auto& row : Query("SELECT Table1_CEID || '>' || Table2_CEID FROM ConfigurableWindowRelationData WHERE "
                                     "DbSyncLocallyDeleted = 0 AND RelationId = " +
                                     std::to_string(relation) + " ORDER BY entry_id"))
            links.push_back(row[0]);
        return links;
    }
    // Gives the same "from>to" text as LinksOf, so that the two can be compared directly.
    static std::string Pair(const DbId& from, const DbId& to)
    {
        return std::to_string(from.GetId()) + ">" + std::to_string(to.GetId());
    }
};

TEST_F(RecordLinks, ARecordGoesWithItsDependantsDepthFirstAndEveryLinkTouchingThem)
{
    TableRow(1, "Patients");
    TableRow(2, "Consultations");
    TableRow(3, "Documents");
    RelationRow(10, TableRelation::OneToMany, 1, 2);
    RelationRow(11, TableRelation::OneToMany, 2, 3);
    const DbId patient = Record(1);
    const DbId other = Record(1);
    // Filled in the order the removals should take: both documents of a consultation, then the
    // consultation, and the patient last. That makes 3 * (2 + 1) + 1 = 10 records, joined by 3 + 6
    // = 9 links.
    std::vector<int32_t> expected;
    std::vector<DbId> links;
    for (int c = 0; c < 3; ++c) {
        const DbId consultation = Record(2);
        links.push_back(Link(10, patient, consultation));
        for (int d = 0; d < 2; ++d) {
            const DbId document = Record(3);
            links.push_back(Link(11, consultation, document));
            expected.push_back(document.GetId());
        }
        expected.push_back(consultation.GetId());
    }
    expected.push_back(patient.GetId());
    // A second patient with a consultation of its own, in the same tables and under the same
    // relation. It shows that the cascade follows links and does not sweep whole tables.
    const DbId otherConsultation = Record(2);
    const DbId otherLink = Link(10, other, otherConsultation);

    // Created after the records and before the deletion; its order lists the local ids of the
    // records as they are removed.
    Removals removals({1, 2, 3});
    TableRelation::DeleteTableEntry(patient);
    EXPECT_EQ(removals.order, expected) << "the first consultation's documents before the second consultation";
    for (int32_t record : expected)
        EXPECT_TRUE(RecordGone(DbId(record)));
    for (const DbId& link : links)
        EXPECT_TRUE(LinkGone(link));
    EXPECT_FALSE(RecordGone(other));
    EXPECT_FALSE(RecordGone(otherConsultation));
    EXPECT_FALSE(LinkGone(otherLink));
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
}

TEST_F(RecordLinks, LinksThatMakeNoDependantGoAloneAndARecordReachedTwiceGoesOnce)
{
    TableRow(1, "Patients");
    TableRow(2, "Medecins");
    TableRow(3, "Dossiers");
    RelationRow(20, TableRelation::ManyToMany, 2, 1);       // the patient is its to record
    RelationRow(21, TableRelation::ZeroOrOneToMany, 1, 2);  // the patient is its from record
    RelationRow(22, TableRelation::ManyToMany, 1, 1);       // the patient on both ends
    RelationRow(23, TableRelation::OneToMany, 1, 3);        // two relations reach the same file
    RelationRow(24, TableRelation::ZeroOrOneToMany, 1, 3);
    const DbId patient = Record(1);
    const DbId doctor = Record(2);
    const DbId treating = Record(2);
    const DbId file = Record(3);
    const DbId manyToMany = Link(20, doctor, patient);
    const DbId zeroOrOne = Link(21, patient, treating);
    // This link has the patient at both ends, so it can be met from either side of the same record
    // and must still be removed without trouble.
    const DbId itself = Link(22, patient, patient);
    const DbId owner = Link(23, patient, file);
    const DbId second = Link(24, patient, file);

    Removals removals({1, 2, 3});
    TableRelation::DeleteTableEntry(patient);
    // The file is a dependant through relation 23 alone, as a zero-or-one parent does not take its
    // children along. It is removed once although link 24 leads to it too, and that link goes
    // because it touches a removed record.
    EXPECT_EQ(removals.order, (std::vector<int32_t>{file.GetId(), patient.GetId()}));
    for (const DbId& link : {manyToMany, zeroOrOne, itself, owner, second})
        EXPECT_TRUE(LinkGone(link));
    EXPECT_FALSE(RecordGone(doctor));
    EXPECT_FALSE(RecordGone(treating)) << "left without parent";
    EXPECT_TRUE(RecordGone(file));
}

// Nothing checks that a link's ends are records of its relation's tables (a script may write
// any): links that lead back to a record of the cascade still end it, each record going once.
TEST_F(RecordLinks, LinksLeadingBackIntoTheCascadeEndIt)
{
    TableRow(1, "Patients");
    TableRow(2, "Consultations");
    RelationRow(10, TableRelation::OneToMany, 1, 2);
    const DbId patient = Record(1);
    const DbId consultation = Record(2);
    const DbId down = Link(10, patient, consultation);
    // Runs against the tables of relation 10, from a consultation to a patient. The upkeep leaves
    // both links, as their to records differ.
    const DbId back = Link(10, consultation, patient);

    Removals removals({1, 2});
    TableRelation::DeleteTableEntry(patient);
    // The cascade goes from the patient to the consultation, whose link leads back to the patient
    // already being deleted. It stops there, so the consultation is removed first and the patient
    // once, at the end.
    EXPECT_EQ(removals.order, (std::vector<int32_t>{consultation.GetId(), patient.GetId()}));
    EXPECT_TRUE(RecordGone(patient));
    EXPECT_TRUE(RecordGone(consultation));
    EXPECT_TRUE(LinkGone(down));
    EXPECT_TRUE(LinkGone(back));
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
}

TEST_F(RecordLinks, NewAndInvalidIdsDoNothingAndOpenNoTransaction)
{
    TableRow(1, "Patients");
    const DbId patient = Record(1);
    // Inside a transaction of the caller: one begun here would raise.
    ConfigurableWindowTableDataAccess::BeginTransaction();
    // Neither value names a stored record, so the call has to return before it begins a
    // transaction; otherwise it would raise inside the one already open.
    EXPECT_NO_THROW(TableRelation::DeleteTableEntry(DbId(DbId::NEW_ID)));
    EXPECT_NO_THROW(TableRelation::DeleteTableEntry(DbId(DbId::INVALID_ID)));
    ConfigurableWindowTableDataAccess::CommitTransaction();
    EXPECT_FALSE(RecordGone(patient));
}

TEST_F(RecordLinks, AVetoedRemovalOfADependantUndoesTheWholeDeletion)
{
    TableRow(1, "Patients");
    TableRow(2, "Consultations");
    TableRow(3, "Documents");
    RelationRow(10, TableRelation::OneToMany, 1, 2);
    RelationRow(11, TableRelation::OneToMany, 2, 3);
    // Leads from the document back to the patient, so that a link which makes no dependant is also
    // among the rows to be restored.
    RelationRow(12, TableRelation::ManyToMany, 3, 1);
    const DbId patient = Record(1);
    const DbId first = Record(2);
    const DbId document = Record(3);
    const DbId second = Record(2);
    const std::vector<DbId> records{patient, first, document, second};
    // Braced initialisers run from left to right, so the links are written in this order: links[1]
    // joins the first consultation to its document, and the patient's link to the second
    // consultation comes last.
    const std::vector<DbId> links{Link(10, patient, first), Link(11, first, document), Link(12, document, patient),
                                  Link(10, patient, second)};
    {
        // Rows that another object holds too (a window showing them, say) are undone as well.
        ConfigurableWindowRelationDataAccess heldLink(links[1]);
        ConfigurableWindowTableDataAccess heldRecord(document);
        Removals removals({1, 2, 3});
        // The second consultation is reached after the first and its document, so the refusal
        // comes when there are already removals to undo.
        removals.veto = second.GetId();
        EXPECT_THROW(TableRelation::DeleteTableEntry(patient), CallbackHandler::ExceptionGenerated);
        EXPECT_EQ(removals.order, (std::vector<int32_t>{document.GetId(), first.GetId()})) << "removed, then undone";
        EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
        // Both caches are flushed before the rows are read, so the checks do not run ahead of a
        // change that a held object might still have to write.
        ConfigurableWindowRelationDataAccess::FlushAll();
        ConfigurableWindowTableDataAccess::FlushAll();
        for (const DbId& record : records)
            EXPECT_FALSE(RecordGone(record)) << record.GetId();
        for (const DbId& link : links)
            EXPECT_FALSE(LinkGone(link)) << link.GetId();
        // Asked through the data access class this time, not by SQL. The two are the links of
        // relation 10; link 12 has the patient at its other end and does not count.
        EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetAllByTable1(patient).GetSize(), 2u);
    }
    // Written within the transaction, also when another object holds the row.
    ConfigurableWindowTableDataAccess heldPatient(patient);
    // The veto ended with the block above, so the same deletion now goes through. No flush stands
    // between it and the checks: the rows must be marked by the time the call returns.
    TableRelation::DeleteTableEntry(patient);
    for (const DbId& record : records)
        EXPECT_TRUE(RecordGone(record));
    for (const DbId& link : links)
        EXPECT_TRUE(LinkGone(link));
}

TEST_F(RecordLinks, DeleteRelationTakesTheToRecordOnlyAlongAOneToManyRelation)
{
    TableRow(1, "Patients");
    TableRow(2, "Consultations");
    TableRow(3, "Documents");
    RelationRow(10, TableRelation::OneToMany, 1, 2);
    // One to zero-or-one also makes the to record a dependant, which is why the document goes with
    // its consultation further down.
    RelationRow(11, TableRelation::OneToZeroOrOne, 2, 3);
    RelationRow(12, TableRelation::ManyToMany, 1, 2);
    RelationRow(13, TableRelation::ZeroOrOneToMany, 1, 2);
    const DbId patient = Record(1);
    const DbId consultation = Record(2);
    const DbId document = Record(3);
    const DbId parent = Link(10, patient, consultation);
    const DbId below = Link(11, consultation, document);
    const DbId manyToMany = Link(12, patient, consultation);
    const DbId zeroOrOne = Link(13, patient, consultation);

    // These two are deleted first, while the consultation still exists. Deleting the parent link
    // would take the consultation and with it every link that touches it, leaving nothing to tell
    // apart.
    for (const DbId& link : {manyToMany, zeroOrOne}) {
        TableRelation::DeleteRelation(link);
        EXPECT_TRUE(LinkGone(link));
        EXPECT_FALSE(RecordGone(consultation));
    }
    EXPECT_FALSE(LinkGone(parent));
    // The to record goes as if it had been deleted itself: the consultation, then what hangs below
    // it. The from record, the patient, only loses the link.
    TableRelation::DeleteRelation(parent);
    for (const DbId& link : {parent, below})
        EXPECT_TRUE(LinkGone(link));
    EXPECT_TRUE(RecordGone(consultation));
    EXPECT_TRUE(RecordGone(document));
    EXPECT_FALSE(RecordGone(patient));
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
}

TEST_F(RecordLinks, AnUnknownRelationTypeOrAnUnregisteredRelationRefusesTheDeletionWhole)
{
    TableRow(1, "Patients");
    TableRow(2, "Autres");
    RelationRow(30, TableRelation::ZeroOrOneToMany, 1, 2);
    // Type 7 matches none of the relation types the deletion handles. The row is still accepted
    // and links can be written under it; the refusal comes only on deletion.
    RelationRow(31, RelationType::From(7), 1, 2);
    const DbId patient = Record(1);
    // Written before the link of unknown type, so the deletion of the patient has already removed
    // it when it meets the other one.
    const DbId first = Link(30, patient, Record(2));
    const DbId unknown = Link(31, patient, Record(2));
    // The two entry points refuse separately, as the differing method names show: one for a link
    // deleted directly, one for a link met while a record is being deleted.
    ExpectRaises<MyException>([&] { TableRelation::DeleteRelation(unknown); }, "DeleteRelation", "Unknown relation type");
    ExpectRaises<MyException>([&] { TableRelation::DeleteTableEntry(patient); }, "DeleteTableEntryInternal",
                              "Unknown relation type");
    // No relation 99 was set up, yet the link can be written. The lookup of its relation is what
    // raises, before the type is considered.
    const DbId unregistered = Link(99, patient, Record(2));
    ExpectRaises<TableRelation::InvalidRelation>([&] { TableRelation::DeleteRelation(unregistered); }, "GetRelation",
                                                 "Invalid relation id");
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
    EXPECT_FALSE(LinkGone(first)) << "removed before the refusal, then undone";
    EXPECT_FALSE(RecordGone(patient));
}

// --- upkeep ----------------------------------------------------------------------------------

TEST_F(RecordLinks, EachRuleKeepsTheLinkJustWritten)
{
    TableRow(1, "Parents");
    TableRow(2, "Enfants");
    const DbId a = Record(1);
    const DbId b = Record(1);
    const DbId x = Record(2);
    const DbId y = Record(2);
    // The pairs in written are (from, to), in the order they are saved; kept holds the positions
    // in written of the links that should still be live at the end.
    struct Case {
        RelationType type;
        std::vector<std::pair<DbId, DbId>> written;
        std::vector<size_t> kept;
    };
    // With one-to-many and zero-or-one-to-many, a to record has one link at most, while a from
    // record may have several. One to zero-or-one limits both ends, so a>x followed by a>y leaves
    // a>y. Many-to-many removes only a repeat of the same pair.
    const std::vector<Case> cases{
        {TableRelation::OneToMany, {{a, x}, {a, x}}, {1}},
        {TableRelation::OneToMany, {{a, x}, {b, x}}, {1}},  // the record moves to its new parent
        {TableRelation::OneToMany, {{a, x}, {a, y}}, {0, 1}},
        {TableRelation::ZeroOrOneToMany, {{a, x}, {b, x}}, {1}},
        {TableRelation::ZeroOrOneToMany, {{a, x}, {a, y}}, {0, 1}},
        {TableRelation::OneToZeroOrOne, {{a, x}, {a, y}}, {1}},
        {TableRelation::OneToZeroOrOne, {{a, x}, {b, x}}, {1}},
        {TableRelation::OneToZeroOrOne, {{a, x}, {b, y}}, {0, 1}},
        {TableRelation::ManyToMany, {{a, x}, {a, x}}, {1}},
        {TableRelation::ManyToMany, {{a, x}, {b, x}, {a, y}, {b, y}}, {0, 1, 2, 3}},
    };
    int32_t relation = 40;
    for (const Case& c : cases) {
        // Each case has a relation of its own, 41 to 50 for the ten cases, so the four records can
        // be shared without the links of one case affecting the next.
        ++relation;
        RelationRow(relation, c.type, 1, 2);
        for (const auto& [from, to] : c.written)
            Link(relation, from, to);
        std::vector<std::string> expected;
        for (size_t k : c.kept)
            expected.push_back(Pair(c.written[k].first, c.written[k].second));
        EXPECT_EQ(LinksOf(relation), expected) << TableRelation::GetRelationTypeLabel(c.type) << ", case of relation " << relation;
    }
}

TEST_F(RecordLinks, AnOlderLinkOfAClientSortingAfterThisOneIsTheOneRemoved)
{
    TableRow(1, "Parents");
    TableRow(2, "Enfants");
    RelationRow(50, TableRelation::OneToMany, 1, 2);
    const DbId a = Record(1);
    const DbId b = Record(1);
    const DbId x = Record(2);
    // Another client's link, older, whose synchronised identity (client 99) sorts after every
    // link of this client (42).
    const DbId older = Link(50, a, x, true);
    // A choice by synchronised identity would keep this link, as 99 sorts after 42. The test
    // expects the link just written to win all the same.
    Run("UPDATE ConfigurableWindowRelationData SET DbSyncFKClientUniqueId = 99, DbSyncFKClientEntryId = 5 WHERE entry_id = " +
        std::to_string(older.GetId()));
    // Saving this link gives x a second parent; the upkeep then removes the other link that ends
    // at x.
    const DbId added = Link(50, b, x);
    EXPECT_TRUE(LinkGone(older));
    EXPECT_FALSE(LinkGone(added));
    EXPECT_EQ(LinksOf(50), std::vector<std::string>{Pair(b, x)});
}

TEST_F(RecordLinks, AChangedLinkIsKeptByTheEndsItHasNow)
{
    TableRow(1, "Parents");
    TableRow(2, "Enfants");
    RelationRow(60, TableRelation::OneToMany, 1, 2);
    const DbId a = Record(1);
    const DbId b = Record(1);
    const DbId x = Record(2);
    const DbId y = Record(2);
    const DbId first = Link(60, a, x);
    // Both links may stand at this point, since x and y each have one parent.
    const DbId moved = Link(60, b, y);
    {
        // Its change record names y, the to record it had.
        ConfigurableWindowRelationDataAccess link(moved);
        // Now a>x and b>x compete for x. An upkeep that looked at y, the end before the change,
        // would find no rival there and leave x with two parents.
        link.SetTable2(x);
        link.Save(true);
    }
    EXPECT_TRUE(LinkGone(first));
    EXPECT_EQ(LinksOf(60), std::vector<std::string>{Pair(b, x)});
}

TEST_F(RecordLinks, SuppressTableWithForceRemovesItsRecordsThenItsRelations)
{
    TableRow(1, "Patients");
    // The row id of the table's own entry is kept, because the last checks look at that row after
    // the table has left the registry.
    const DbId visits = TableRow(2, "Visites");
    RelationRow(70, TableRelation::OneToMany, 1, 2);
    const DbId patient = Record(1);
    const DbId first = Record(2);
    // Has no link at all, so it can be found only as a record of the table, not by following
    // relation 70.
    const DbId second = Record(2);
    const DbId link = Link(70, patient, first);
    {
        Removals removals({2});
        // Without force the call answers false and touches nothing, as the table still has records
        // and a relation. It does not raise, so a caller has to look at the result.
        EXPECT_FALSE(TableRelation::SuppressTable(T(2), false));
        EXPECT_TRUE(removals.order.empty());
        EXPECT_TRUE(TableRelation::SuppressTable(T(2), true));
        EXPECT_EQ(removals.order, (std::vector<int32_t>{first.GetId(), second.GetId()}));
    }
    EXPECT_TRUE(RecordGone(first));
    EXPECT_TRUE(RecordGone(second));
    // The patient belongs to the other table and is the from record, so it loses its link and
    // nothing else.
    EXPECT_FALSE(RecordGone(patient));
    EXPECT_TRUE(LinkGone(link));
    EXPECT_TRUE(Deleted("ConfigurableWindowTableType", visits));
    // Table and relation have to leave the registry as well as the database, or later lookups
    // would still find them.
    EXPECT_FALSE(TableRelation::CheckTableExists(T(2)));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(R(70)));
}

TEST_F(RecordLinks, AVetoStopsAForcedSuppressionWithTheRelationsInPlace)
{
    TableRow(1, "Patients");
    TableRow(2, "Visites");
    RelationRow(71, TableRelation::OneToMany, 1, 2);
    const DbId first = Record(2);
    const DbId second = Record(2);
    Removals removals({2});
    // Records go in the order they were created, so the first is already removed when the second
    // is refused.
    removals.veto = second.GetId();
    EXPECT_THROW(TableRelation::SuppressTable(T(2), true), CallbackHandler::ExceptionGenerated);
    // Unlike the cascade from a single record, a forced suppression is not undone as a whole: what
    // was removed before the veto stays removed.
    EXPECT_TRUE(RecordGone(first)) << "each record in a transaction of its own";
    EXPECT_FALSE(RecordGone(second));
    // The table and its relations are taken away only after the last record, so an exception on
    // the way leaves the second record with its table and relation still defined.
    EXPECT_TRUE(TableRelation::CheckTableExists(T(2)));
    EXPECT_TRUE(TableRelation::CheckDependencyExists(R(71)));
    EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
}

}  // namespace
