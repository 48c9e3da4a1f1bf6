// The facades of the relation tables in local mode: a link's two records by reference (one
// notification per changed record, the values its listeners see), the seven link queries with
// the records in synchronised form, and the relation types' queries and notification record.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"

namespace {

using ConfigurableWindow::RelationId;
using Link = ConfigurableWindowRelationDataAccess;
using Relation = ConfigurableWindowRelationTypeAccess;
using Head = ConfigurableWindowTableDataAccess;
using LinkRecord = Link::CallbackData_t;

// Helpers that build rows through the facades and hand back their identities. Each facade object
// ends with its helper, so a test holds an identity and opens the row again when it needs one.
class RelationFacades : public FacadeTest {
protected:
    DbId NewHead()
    {
        Head head;
        head.SetTableId(Table(1));
        head.Save(true);
        return head.GetConfigurableWindowTableDataID();
    }
    // The two records are not required to exist: a synchronised identity that matches no row is
    // accepted and saved, and the failure comes later, when the link's record is read. One test
    // relies on this with the local id 999.
    DbId NewLink(int32_t relation, const DbId& first, const DbId& second)
    {
        Link link;
        link.SetRelationId(RelationId::From(relation));
        link.SetTable1(first);
        link.SetTable2(second);
        link.Save(true);
        return link.GetConfigurableWindowRelationDataID();
    }
    // Reduces a result to its local ids in the order received, so that one comparison checks the
    // content, the order and the absence of extra rows.
    static std::vector<int32_t> Ids(const MyArray<Link::SearchResult_t>& rows)
    {
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            ids.push_back(rows.GetElement(i).Id.GetId());
        return ids;
    }
};

// What a listener reads of the row it is notified of, at the moment of the notice.
struct Reader {
    std::vector<LinkRecord> records;
    std::vector<DbId> table1;

    static void Receive(void* data, void* user)
    {
        auto* self = static_cast<Reader*>(user);
        const auto& record = *static_cast<const LinkRecord*>(data);
        self->records.push_back(record);
        // A removal is recorded but not read back, since its row can no longer be asked for its
        // record. After a removal table1 is therefore one entry shorter than records.
        if (record.Kind == 3)
            return;
        try {
            // The static getter is given the local id alone, so it answers from the row itself and
            // not from the facade object whose setter caused the notice.
            self->table1.push_back(Link::GetTable1(DbId(record.Id.GetId(), 0)));
        } catch (const DbTableAccess::InvalidUsage&) {
            // The placeholder keeps one entry in table1 for a notice whose record cannot be found,
            // and keeps the exception from leaving the callback and breaking the setter that is
            // being tested.
            self->table1.push_back(DbId(DbId::INVALID_ID)); // no such record
        }
    }
    void Clear()
    {
        records.clear();
        table1.clear();
    }
};

TEST_F(RelationFacades, AChangedRecordIsAnnouncedOnceAndItsListenerReadsTheNewRecord)
{
    const DbId a = NewHead();
    const DbId b = NewHead();
    Reader reader;
    const uint32_t number = Link::RegisterClassCallback(&Reader::Receive, &reader);
    Link link;
    link.SetRelationId(RelationId::From(3));
    link.SetTable1(a);
    link.SetTable2(b);
    EXPECT_TRUE(reader.records.empty()) << "a new row is not announced to the class";
    link.Save(true);
    ASSERT_EQ(reader.records.size(), 1u);
    EXPECT_EQ(reader.records[0].Kind, 0u);
    EXPECT_EQ(reader.records[0].RelationId, RelationId::From(3));
    EXPECT_EQ(reader.records[0].Table1.GetId(), a.GetId()) << "an added row's records are read again, translated";
    EXPECT_EQ(reader.records[0].Table2.GetId(), b.GetId());
    reader.Clear();

    // The local id alone stands for the synchronised identity already stored in the link, so the
    // comparison must happen after translation. Comparing the two forms directly would report a
    // change.
    link.SetTable1(DbId(a.GetId(), 0));
    EXPECT_TRUE(reader.records.empty()) << "the same record: no notification";

    struct Case {
        const char* what;
        DbId value;
        DbId recorded; // the record's Table1 (the columns before the announcing write)
    };
    // Heads made here have the identity (7, 42, own id). The first case leaves (8, 42, a) in the
    // link; the second then writes (7, 42, b), and its notice shows (7, 42, a): the version is
    // already the new one while the local id is still the old one. The cases depend on this order.
    const std::vector<Case> cases = {
        {"backup version alone", SyncOnly(8, 42, a.GetId()), SyncOnly(7, 42, a.GetId())},
        {"another record", DbId(b.GetId(), 0), SyncOnly(7, 42, a.GetId())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader.Clear();
        link.SetTable1(c.value);
        ASSERT_EQ(reader.records.size(), 1u);
        EXPECT_EQ(reader.records[0].Kind, 1u);
        EXPECT_TRUE(reader.records[0].Table1Modified);
        EXPECT_FALSE(reader.records[0].Table2Modified);
        // A change carries the reference as its columns hold it, without a local id. The checks on
        // this record must use GetLocalId, whereas the added row above could be checked with
        // GetId.
        EXPECT_FALSE(reader.records[0].Table1.HasNormal());
        EXPECT_EQ(reader.records[0].Table1.GetBackupVersion(), c.recorded.GetBackupVersion());
        // Just the count is checked here, because in the first case no head has backup version 8
        // and the entry is the placeholder. The value is checked after the loop, for the second
        // case, which names an existing head.
        ASSERT_EQ(reader.table1.size(), 1u);
    }
    // The listener that read the row saw the link's new record, not the one of its record.
    EXPECT_EQ(reader.table1[0].GetId(), b.GetId());
    EXPECT_EQ(reader.records[0].Table1.GetLocalId(), a.GetId());
    EXPECT_EQ(link.GetTable1().GetId(), b.GetId());

    reader.Clear();
    link.SetRelationId(RelationId::From(4));
    ASSERT_EQ(reader.records.size(), 1u);
    EXPECT_TRUE(reader.records[0].RelationIdModified);
    EXPECT_EQ(reader.records[0].RelationId, RelationId::From(3)) << "the previous value";

    reader.Clear();
    // The identity is taken before Remove, to have something to compare the removal notice with.
    const DbId id = link.GetConfigurableWindowRelationDataID();
    link.Remove();
    ASSERT_EQ(reader.records.size(), 1u);
    EXPECT_EQ(reader.records[0].Kind, 3u);
    EXPECT_EQ(reader.records[0].Id.GetId(), id.GetId());
    EXPECT_EQ(reader.records[0].Table2, SyncOnly(7, 42, b.GetId()));
    EXPECT_FALSE(reader.records[0].Table2.HasNormal());
    // The class keeps a pointer to the local reader, so the registration has to end before the
    // reader goes out of scope.
    Link::UnregisterClassCallback(number);
}

TEST_F(RelationFacades, TheLinksRecordsAreRememberedAndAMissingRecordIsRefused)
{
    const DbId a = NewHead();
    // The second record has the local id 999, which no head has. The link is stored all the same.
    const DbId id = NewLink(1, a, SyncOnly(7, 42, 999));
    Link link(id);
    EXPECT_EQ(link.GetTable1().GetId(), a.GetId());
    // Plain SQL deletes the head behind the facades, so the open link gets no sign that the record
    // it has already translated is gone.
    Run("DELETE FROM ConfigurableWindowTableData WHERE entry_id = " + std::to_string(a.GetId()));
    EXPECT_EQ(link.GetTable1().GetId(), a.GetId()) << "unchanged: answered without a lookup";
    // The static getter does not share what the open link remembers. It looks the head up again
    // and fails, while the object still answers for the same row.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { Link::GetTable1(DbId(id.GetId(), 0)); },
                                              "GetConfigurableWindowTableDataID",
                                              "Cannot get normal ID of a non-existing element");
    // This reference was not translated before, so there is nothing remembered to answer with and
    // the lookup fails on the object too.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { link.GetTable2(); }, "GetConfigurableWindowTableDataID",
                                              "Cannot get normal ID of a non-existing element");
}

TEST_F(RelationFacades, LinkQueriesGiveTheRecordsInSynchronisedFormInIdentityOrder)
{
    const DbId a = NewHead();
    const DbId b = NewHead();
    const DbId c = NewHead();
    const DbId ab = NewLink(1, a, b);
    const DbId abToo = NewLink(1, a, b);
    const DbId ac = NewLink(1, a, c);
    const DbId other = NewLink(2, a, b);
    // Same relation and same records as ab and abToo, so it would match most of the queries below
    // if a removed link were still returned.
    const DbId gone = NewLink(1, a, b);
    {
        Link link(gone);
        link.Remove();
    }
    // Flushed between the work done through the facades and the raw UPDATE, which changes the
    // table without their knowledge.
    Link::FlushAll();
    // The rows' own synchronised identity orders the searches by record: give abToo the smallest.
    Run("UPDATE ConfigurableWindowRelationData SET DbSyncFKBackupVersion = 1 WHERE entry_id = " +
        std::to_string(abToo.GetId()));

    const DbId first(a.GetId(), 0);
    // abToo was created after ab but now has backup version 1 against 7, so it comes first. An
    // order by entry_id would give the opposite result and fail here.
    EXPECT_EQ(Ids(Link::GetByAll(RelationId::From(1), first, DbId(b.GetId(), 0))),
              (std::vector<int32_t>{abToo.GetId(), ab.GetId()}));
    EXPECT_TRUE(first.HasDbSyncFK()) << "the caller's identity is completed in place";
    EXPECT_EQ(Ids(Link::GetByTable1Table2(RelationId::From(1), a, b)),
              (std::vector<int32_t>{abToo.GetId(), ab.GetId()}));
    EXPECT_EQ(Ids(Link::GetByTable1(RelationId::From(1), a)),
              (std::vector<int32_t>{abToo.GetId(), ab.GetId(), ac.GetId()}));
    // Without a relation in the search, the link of relation 2 is found too. It comes last because
    // it has the same version and client as ab and ac and the highest local id.
    EXPECT_EQ(Ids(Link::GetAllByTable1(a)),
              (std::vector<int32_t>{abToo.GetId(), ab.GetId(), ac.GetId(), other.GetId()}));
    EXPECT_EQ(Ids(Link::GetByTable2(RelationId::From(1), c)), (std::vector<int32_t>{ac.GetId()}));
    EXPECT_EQ(Ids(Link::GetAllByTable2(b)), (std::vector<int32_t>{abToo.GetId(), ab.GetId(), other.GetId()}));
    const auto all = Link::GetAll(RelationId::From(1));
    EXPECT_EQ(Ids(all), (std::vector<int32_t>{ab.GetId(), abToo.GetId(), ac.GetId()})) << "GetAll by entry_id";
    // Element 2 is ac, the one link of relation 1 whose second record differs, so a mix-up of rows
    // or of the two references would show.
    const Link::SearchResult_t& row = all.GetElement(2);
    EXPECT_EQ(row.RelationId, RelationId::From(1));
    EXPECT_FALSE(row.Table1.HasNormal());
    EXPECT_EQ(row.Table1, SyncOnly(7, 42, a.GetId()));
    EXPECT_EQ(row.Table2, SyncOnly(7, 42, c.GetId()));
    // An unused relation gives an empty result, while an identity that cannot be completed to a
    // head raises, as the next check shows.
    EXPECT_TRUE(Link::GetByTable1(RelationId::From(9), a).GetSize() == 0);
    ExpectRaises<DbTableAccess::InvalidUsage>([] { Link::GetAllByTable1(DbId::UnMarshall(MyString("0-0-0-0-0-0-0"))); },
                                              "GetConfigurableWindowTableDataFK",
                                              "Cannot get FK ID of a non-existing element");
}

TEST_F(RelationFacades, RelationTypesCarryTheirRelationIdAndOnlyTheSearchByRelationIsInIdentityOrder)
{
    using Record = Relation::CallbackData_t;
    FacadeRecorder<Record> listener;
    const uint32_t number = Relation::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    auto make = [](int32_t relation, int32_t from, int32_t to, const char* name) {
        Relation row;
        row.SetRelationId(RelationId::From(relation));
        row.SetTable1Id(Table(from));
        row.SetTable2Id(Table(to));
        row.SetRelationFromName(MyString(name));
        row.SetXmlDisplayData(MyString("<a b='c'/>"));
        row.Save(true);
        return row.GetConfigurableWindowRelationTypeID();
    };
    const DbId first = make(5, 1, 2, "Médecin traitant");
    const DbId second = make(5, 1, 3, "Correspondant");
    const DbId third = make(6, 2, 3, "Parent");
    // One notice for each Save and none for the setters before it: a row not stored yet does not
    // reach the class listeners.
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(listener.records[2].RelationId, RelationId::From(6));
    listener.Clear();
    {
        // The notice comes from the setter, as no Save is called on this row. The later checks
        // that expect this row find it by its tables or by its id, not by its relation.
        Relation row(third);
        row.SetRelationId(RelationId::From(7));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        EXPECT_TRUE(listener.records[0].RelationIdModified);
        EXPECT_EQ(listener.records[0].RelationId, RelationId::From(6));
        EXPECT_FALSE(listener.records[0].XmlDisplayDataModified);
    }
    Relation::UnregisterClassCallback(number);
    // The second row now has the smallest synchronised identity, which separates the two orders:
    // the search by relation gives second before first, the other searches keep first before
    // second.
    Run("UPDATE ConfigurableWindowRelationType SET DbSyncFKBackupVersion = 1 WHERE entry_id = " +
        std::to_string(second.GetId()));
    auto ids = [](const MyArray<Relation::Cache::GetAllResult_t>& rows) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(rows.GetElement(i).Id.GetId());
        return out;
    };
    EXPECT_EQ(ids(Relation::GetByRelationId(RelationId::From(5))),
              (std::vector<int32_t>{second.GetId(), first.GetId()}));
    EXPECT_EQ(ids(Relation::GetByFromTable(Table(1))), (std::vector<int32_t>{first.GetId(), second.GetId()}));
    EXPECT_EQ(ids(Relation::GetByToTable(Table(3))), (std::vector<int32_t>{second.GetId(), third.GetId()}));
    EXPECT_EQ(ids(Relation::GetByFromAndToTable(Table(1), Table(3))), (std::vector<int32_t>{second.GetId()}));
    const auto all = Relation::GetAll();
    EXPECT_EQ(ids(all), (std::vector<int32_t>{first.GetId(), second.GetId(), third.GetId()}));
    // The accented name must come back exactly as it was given, which covers text outside ASCII on
    // its way through the table.
    EXPECT_EQ(Text(all.GetElement(0).RelationFromName), "Médecin traitant");
    {
        Relation row(first);
        row.Remove();
    }
    Relation::FlushAll();
    EXPECT_EQ(ids(Relation::GetByRelationId(RelationId::From(5))), (std::vector<int32_t>{second.GetId()}));
}

} // namespace
