// The facades of the record tables in local mode: references between rows
// (read, remembered, written with one notification, translated through the
// target), the banks' index refusals, the notification records with their
// values, the queries by record, field and entry, and a whole record (head,
// four banks, choice entries and their values) through the facades.

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataBufferAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImplCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImplCases.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableValueId;
using Head = ConfigurableWindowTableDataAccess;
using TextBank = ConfigurableWindowTableDataTextAccessImpl;
using PhoneticBank = ConfigurableWindowTableDataPhoneticTextAccessImpl;
using LinkBank = ConfigurableWindowTableDataTableAccessImpl;
using BufferBank = ConfigurableWindowTableDataBufferAccessImpl;
using Content = ConfigurableWindowTableContentAccess;
using Values = ConfigurableWindowTableDataTableValueAccess;

// Does no range checking of its own: the tests pass 5 and 0xFFFFFFFF through here and expect the
// bank, not this conversion, to refuse them.
SubTableIndex RecordIndex(uint32_t n)
{
    return SubTableIndex::From(n);
}

// Rows are created through the facades, while Column and Triple read them back in plain SQL, so a
// stored value is not judged by the facade read under test.
class RecordFacades : public FacadeTest {
protected:
    // Returns the id by value before the local facade goes away, so callers hold an id and no open
    // row.
    DbId NewHead(int32_t table)
    {
        Head head;
        head.SetTableId(Table(table));
        head.Save(true);
        return head.GetConfigurableWindowTableDataID();
    }
    // The entries share table 2 and sub-table 1, and `field` is the sub-table index that tells one
    // choice field from another. A query for (2, 1, 0) therefore finds the entries made without a
    // third argument.
    DbId NewEntry(const char* name, int32_t order, int32_t field = 0)
    {
        Content entry;
        entry.SetTableId(Table(2));
        entry.SetSubTableId(SubTableId::From(1));
        entry.SetSubTableIndex(RecordIndex(field));
        entry.SetName(MyString(name));
        entry.SetDisplayOrder(Int32(order));
        entry.Save(true);
        return entry.GetConfigurableWindowTableContentID();
    }
    // Shows what is stored, so a change still pending in a facade does not appear here until it is
    // saved or flushed.
    std::string Column(const char* table, const DbId& id, const std::string& column)
    {
        return One("SELECT " + column + " FROM " + table + " WHERE entry_id = " + std::to_string(id.GetId()));
    }
    // Joins the three columns that hold one reference, so a row naming backup version 7, client
    // 42, entry 12 gives "7,42,12". In SQL a single null part would make the whole expression
    // null.
    std::string Triple(const char* table, const DbId& id, const std::string& reference)
    {
        return One("SELECT " + reference + "_BV || ',' || " + reference + "_CID || ',' || " + reference +
                   "_CEID FROM " + table + " WHERE entry_id = " + std::to_string(id.GetId()));
    }
};

// The facades with one reference, by its getter and setter.
template <class Facade>
struct OneReference;
// A bank's reference to its record head.
template <class Bank>
struct HeadReference {
    using Target = Head;
    // The prefix of the three reference columns, as Triple expects it.
    static constexpr const char* kReference = "TableDataID";
    // The function named by the exception when a reference cannot be translated. It belongs to the
    // target's facade, not to the bank that holds the reference.
    static constexpr const char* kTargetFunction = "GetConfigurableWindowTableDataID";
    // The two Get overloads follow different paths. The one on a row may answer from the identity
    // the row remembers; the one on an id is the static read, which translates each time.
    static DbId Get(const Bank& row) { return row.GetTableDataID(); }
    static DbId Get(const DbId& id) { return Bank::GetTableDataID(id); }
    static void Set(Bank& row, const DbId& value) { row.SetTableDataID(value); }
    static void SetDefault(Bank& row, const DbId& value) { row.SetDefaultTableDataID(value); }
    // The flag in a change record that says this reference is what changed.
    static bool Flag(const typename Bank::CallbackData_t& r) { return r.TableDataIDModified; }
};
template <>
struct OneReference<TextBank> : HeadReference<TextBank> {};
template <>
struct OneReference<PhoneticBank> : HeadReference<PhoneticBank> {};
// Exercises the link entries instead of the bank's reference to its head. Index 4 is the last of
// the five, so getter, setter, default setter, column prefix and flag must all stay on entry 4
// together.
template <>
struct OneReference<LinkBank> {
    using Target = Content;
    static constexpr const char* kReference = "TableEntries_4";
    static constexpr const char* kTargetFunction = "GetConfigurableWindowTableContentID";
    static DbId Get(const LinkBank& row) { return row.GetTableEntries(RecordIndex(4)); }
    static DbId Get(const DbId& id) { return LinkBank::GetTableEntries(id, RecordIndex(4)); }
    static void Set(LinkBank& row, const DbId& value) { row.SetTableEntries(value, RecordIndex(4)); }
    static void SetDefault(LinkBank& row, const DbId& value) { row.SetDefaultTableEntries(value, RecordIndex(4)); }
    static bool Flag(const LinkBank::CallbackData_t& r) { return r.TableEntries_4Modified; }
};
template <>
struct OneReference<BufferBank> : HeadReference<BufferBank> {};
// A value names a choice entry, so its target and the function in its refusals are those of the
// content facade, as for the link bank.
template <>
struct OneReference<Values> {
    using Target = Content;
    static constexpr const char* kReference = "TableEntry";
    static constexpr const char* kTargetFunction = "GetConfigurableWindowTableContentID";
    static DbId Get(const Values& row) { return row.GetTableEntry(); }
    static DbId Get(const DbId& id) { return Values::GetTableEntry(id); }
    static void Set(Values& row, const DbId& value) { row.SetTableEntry(value); }
    static void SetDefault(Values& row, const DbId& value) { row.SetDefaultTableEntry(value); }
    static bool Flag(const Values::CallbackData_t& r) { return r.TableEntryModified; }
};

// Runs the same tests on each facade through OneReference, so a test body never names a getter or
// column of its own.
template <class Facade>
class References : public RecordFacades {
protected:
    using R = OneReference<Facade>;
    using F = FacadeClass<Facade>;

    // `n` becomes the table id of a new head or the display order of a new entry; the reference
    // tests only need the row to exist.
    DbId NewTarget(int n)
    {
        if constexpr (std::is_same_v<typename R::Target, Head>)
            return NewHead(n);
        else
            return NewEntry("Choix", n);
    }
    // Must name the table that NewTarget fills, because the tests delete and rewrite targets there
    // by SQL.
    const char* TargetTable() const
    {
        return std::is_same_v<typename R::Target, Head> ? "ConfigurableWindowTableData"
                                                        : "ConfigurableWindowTableContent";
    }
    // A saved row naming `target`.
    DbId NewRow(const DbId& target)
    {
        // Works with a target that does not exist, provided `target` already carries its
        // synchronised identity: nothing has to be looked up then.
        Facade row;
        R::Set(row, target);
        row.Save(true);
        return F::GetId(row);
    }
};

using ReferenceFacades = ::testing::Types<TextBank, PhoneticBank, LinkBank, BufferBank, Values>;
// Each typed test below runs five times, once per facade. A further facade needs its own
// OneReference specialisation before it can join the list.
TYPED_TEST_SUITE(References, ReferenceFacades);

TYPED_TEST(References, AreStoredAsTheTargetsIdentityAndReadBackAsItsLocalId)
{
    using R = OneReference<TypeParam>;
    using F = FacadeClass<TypeParam>;
    // The test database gives new rows backup version 7 and client 42, with the row's own entry id
    // as third part. A target with entry id 12 is thus stored as 7,42,12.
    const DbId target = this->NewTarget(3);
    const DbId id = this->NewRow(target);
    EXPECT_EQ(this->Triple(F::kTableName, id, R::kReference), "7,42," + std::to_string(target.GetId()));

    // A freshly opened row has remembered nothing yet, so this first read has to find the target.
    // The delete that follows goes by plain SQL, behind the facades.
    TypeParam row(id);
    const DbId first = R::Get(row);
    EXPECT_EQ(first.GetId(), target.GetId());
    EXPECT_EQ(first.GetLocalId(), target.GetId());
    // The remembered identity answers now: the target may even be gone.
    this->Run(std::string("DELETE FROM ") + this->TargetTable() +
              " WHERE entry_id = " + std::to_string(target.GetId()));
    // A new lookup would fail here, since the target's row is gone; an equal answer proves that
    // none was made.
    const DbId second = R::Get(row);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.GetId(), target.GetId()) << "the remembered identity keeps its local id";
    // ... and across a change of row onto a row with the same reference.
    const DbId twin = this->NewRow(SyncOnly(7, 42, target.GetId()));
    // What is remembered hangs on the reference's value and not on the row: the twin stores the
    // same three parts, so the answer survives the change of row although the target no longer
    // exists.
    row.ChangeEntry(twin);
    EXPECT_EQ(R::Get(row).GetId(), target.GetId());
    // The static read always translates.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { R::Get(id); }, R::kTargetFunction,
                                              "Cannot get normal ID of a non-existing element");
}

TYPED_TEST(References, ResolveLiveTargetsFirstThenLocallyDeletedOnesAndRefuseMissingOrTwinTargets)
{
    using R = OneReference<TypeParam>;
    using F = FacadeClass<TypeParam>;
    // Four targets cover the lookup: one live, one removed through its facade, and two that are
    // given the same identity by SQL.
    const DbId live = this->NewTarget(1);
    const DbId deleted = this->NewTarget(2);
    {
        // Remove only marks the row as deleted and leaves it in the table, which is why a
        // reference to it can still be resolved below.
        typename R::Target target(deleted);
        target.Remove();
    }
    // Writes the pending removal out, so that the lookups meet it in the database.
    R::Target::FlushAll();
    // Both rows get the identity 1,2,3 below, so a reference to 1,2,3 matches two rows and cannot
    // be given one local id.
    const DbId twin = this->NewTarget(3);
    const DbId twinToo = this->NewTarget(4);
    this->Run(std::string("UPDATE ") + this->TargetTable() +
              " SET DbSyncFKBackupVersion = 1, DbSyncFKClientUniqueId = 2, "
              "DbSyncFKClientEntryId = 3 WHERE entry_id IN (" +
              std::to_string(twin.GetId()) + ", " + std::to_string(twinToo.GetId()) + ")");
    struct Case {
        const char* what;
        DbId stored;
        int32_t expected; // 0: refused
    };
    // Zero marks a refusal, so the empty reference expects DbId::NEW_ID instead. Its stored form
    // 1,-1,-1 shows that client and entry of -1 make it empty even when the backup version is set.
    const std::vector<Case> cases = {
        {"live target", SyncOnly(7, 42, live.GetId()), live.GetId()},
        {"locally deleted target", SyncOnly(7, 42, deleted.GetId()), deleted.GetId()},
        {"missing target", SyncOnly(7, 42, 999), 0},
        {"two targets", SyncOnly(1, 2, 3), 0},
        {"empty, no target needed", SyncOnly(1, -1, -1), DbId::NEW_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row may name a row that is not there: the reference is stored as it is.
        const DbId id = this->NewRow(c.stored);
        EXPECT_EQ(this->Triple(F::kTableName, id, R::kReference), std::to_string(c.stored.GetBackupVersion()) + "," +
                                                                      std::to_string(c.stored.GetClientID()) + "," +
                                                                      std::to_string(c.stored.GetLocalId()));
        // Opened anew for each case, so that no identity remembered from the case before can
        // answer.
        TypeParam row(id);
        if (c.expected == 0) {
            ExpectRaises<DbTableAccess::InvalidUsage>([&] { R::Get(row); }, R::kTargetFunction,
                                                      "Cannot get normal ID of a non-existing element");
            // The static read must refuse as the row does. It is given an id with the local part
            // only, so the row itself has to be found before its reference is.
            ExpectRaises<DbTableAccess::InvalidUsage>([&] { R::Get(DbId(id.GetId(), 0)); }, R::kTargetFunction,
                                                      "Cannot get normal ID of a non-existing element");
            continue;
        }
        EXPECT_EQ(R::Get(row).GetId(), c.expected);
        // Row and static read must agree, also for the empty reference, where both give
        // DbId::NEW_ID.
        EXPECT_EQ(R::Get(DbId(id.GetId(), 0)).GetId(), c.expected);
    }
}

TYPED_TEST(References, AChangedReferenceIsHeardOnceAndAnUnchangedOneNever)
{
    using R = OneReference<TypeParam>;
    using F = FacadeClass<TypeParam>;
    using Record = typename TypeParam::CallbackData_t;
    // No row 500 exists. Setting and comparing references needs no target as long as the full
    // identity is given.
    const DbId id = this->NewRow(SyncOnly(7, 42, 500));
    // Cleared once, before the loop. The unchanged case stands first because it alone starts from
    // 0 and so shows that the setter marks the row even when the value stays the same.
    this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncLocallyModified = 0");
    FacadeRecorder<Record> listener;
    // The callback holds a plain pointer to `listener`, so the registration must end before the
    // listener goes out of scope.
    const uint32_t number = TypeParam::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    {
        TypeParam row(id);
        // `heard` is the number of change records expected from one setter call.
        struct Case {
            const char* what;
            DbId value;
            size_t heard;
        };
        // Each case starts from the reference the one before stored.
        const std::vector<Case> cases = {
            {"unchanged", SyncOnly(7, 42, 500), 0},    {"backup version alone", SyncOnly(8, 42, 500), 1},
            {"client alone", SyncOnly(8, 43, 500), 1}, {"entry alone", SyncOnly(8, 43, 501), 1},
            {"all three", SyncOnly(9, 44, 502), 1},    {"emptied", DbId(DbId::NEW_ID), 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            listener.Clear();
            R::Set(row, c.value);
            // A reference spans three columns, yet the "all three" case, going from 8,43,501 to
            // 9,44,502, must be heard once and not three times. The check also guards the access
            // to records[0] below.
            ASSERT_EQ(listener.records.size(), c.heard);
            if (c.heard) {
                // Kind 1 is a change; elsewhere in these tests 0 stands for an added row and 3 for
                // a removed one.
                EXPECT_EQ(listener.records[0].Kind, 1u);
                EXPECT_TRUE(R::Flag(listener.records[0]));
            }
            // Stores the case's value, which the next case then takes as its starting point.
            row.Save(false);
            EXPECT_EQ(this->Column(F::kTableName, id, "DbSyncLocallyModified"), "1") << "marked even when unchanged";
            // The switch silences the notifications of the single columns while a reference is
            // written. Left up, it would also silence later changes.
            EXPECT_FALSE(FacadePeer<TypeParam>::Deactivated());
        }
        // The last case emptied the reference, and an empty one is stored as -1 in all three
        // columns.
        EXPECT_EQ(this->Triple(F::kTableName, id, R::kReference), "-1,-1,-1");
    }

    // A target that is not there: refused before any column is written, the mark
    // already set, the switch down again.
    this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncLocallyModified = 0");
    // A second facade on the same row, opened after the mark was cleared, so that a 1 found later
    // can only come from the refused call.
    TypeParam other(id);
    listener.Clear();
    // An id with a local part only has to be translated before it can be stored. No row 4711
    // exists, so the setter throws.
    EXPECT_ANY_THROW(R::Set(other, DbId(4711, 0)));
    EXPECT_FALSE(FacadePeer<TypeParam>::Deactivated());
    // Saving after the refusal shows what the failed call left behind: the mark is written, the
    // reference is still empty, and no record was sent.
    other.Save(false);
    EXPECT_EQ(this->Column(F::kTableName, id, "DbSyncLocallyModified"), "1");
    EXPECT_EQ(this->Triple(F::kTableName, id, R::kReference), "-1,-1,-1");
    EXPECT_TRUE(listener.records.empty());
    TypeParam::UnregisterClassCallback(number);
}

TYPED_TEST(References, TheDefaultSetterTranslatesAndMarksNothing)
{
    using R = OneReference<TypeParam>;
    using F = FacadeClass<TypeParam>;
    const DbId target = this->NewTarget(6);
    TypeParam row;
    // The same row as `target` but without its synchronised identity, so the default setter has to
    // look it up. The object is const, yet its identity is filled in, and callers will find it
    // completed after the call.
    const DbId local(target.GetId(), 0);
    R::SetDefault(row, local);
    EXPECT_TRUE(local.HasDbSyncFK()) << "translated in place";
    // Defaults are those of the facade's next new row.
    row.ChangeEntry(DbId(DbId::NEW_ID));
    // No ordinary setter was called on the new row, so the stored reference can only come from the
    // default.
    row.Save(true);
    const DbId id = F::GetId(row);
    EXPECT_EQ(this->Triple(F::kTableName, id, R::kReference), "7,42," + std::to_string(target.GetId()));
    // Unlike the ordinary setter, the default setter leaves the new row unmarked.
    EXPECT_EQ(this->Column(F::kTableName, id, "DbSyncLocallyModified"), "0");
    EXPECT_EQ(R::Get(row).GetId(), target.GetId());
}

// The field banks and their refusals.
TEST_F(RecordFacades, BanksRefuseIndexesPastTheirEndWithTheClassTextAfterMarkingTheRow)
{
    // The link bank comes first and in full, because it shows the order of marking and checking;
    // the other banks are then tested for their texts alone.
    const DbId head = NewHead(1);
    DbId link;
    {
        LinkBank row;
        row.SetTableDataID(head);
        row.Save(true);
        link = row.GetConfigurableWindowTableDataTableID();
    }
    const DbId entry = NewEntry("Oui", 0);
    // The bank holds five entries, so 5 is the first index past the end. The largest unsigned
    // value would pass as -1 if the check were made on a signed number.
    for (uint32_t bad : {5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        // Cleared in each round, since the setter at the end of the previous round has marked the
        // row.
        Run("UPDATE ConfigurableWindowTableDataTable SET DbSyncLocallyModified = "
            "0");
        LinkBank row(link);
        // Runs one call and checks the three texts of its refusal. The class text lacks "Impl" and
        // ends in "::". A call that does not throw is reported by ADD_FAILURE.
        auto expect = [&](auto statement, const char* function) {
            try {
                statement();
                ADD_FAILURE() << function;
            } catch (const MyException& e) {
                EXPECT_EQ(Text(e.GetClassName()), "ConfigurableWindowTableDataTableAccess::");
                EXPECT_EQ(Text(e.GetFunctionName()), function);
                EXPECT_EQ(Text(e.GetDescription()), "Invalid index");
            }
        };
        expect([&] { row.GetTableEntries(RecordIndex(bad)); }, "GetTableEntries");
        expect([&] { LinkBank::GetTableEntries(DbId(link.GetId(), 0), RecordIndex(bad)); }, "GetTableEntries");
        expect([&] { row.SetDefaultTableEntries(entry, RecordIndex(bad)); }, "SetDefaultTableEntries");
        // Saved before the ordinary setter is tried: the getters and the default setter must have
        // left the row unmarked, or the 1 below would prove nothing.
        row.Save(false);
        EXPECT_EQ(Column("ConfigurableWindowTableDataTable", link, "DbSyncLocallyModified"), "0");
        expect([&] { row.SetTableEntries(entry, RecordIndex(bad)); }, "SetTableEntries");
        row.Save(false);
        EXPECT_EQ(Column("ConfigurableWindowTableDataTable", link, "DbSyncLocallyModified"), "1")
            << "the setter marks before it looks at the index";
    }
    // Five entries, so 0 to 4 are valid.
    EXPECT_EQ(LinkBank::GetTableEntriesNbEntries().Val(), 5u);
    // The static getter translates the row first.
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { LinkBank::GetTableEntries(SyncOnly(7, 42, 999), RecordIndex(9)); },
                                              "GetConfigurableWindowTableDataTableID",
                                              "Cannot get normal ID of a non-existing element");

    // The other banks: the class text without "Impl", the member's name.
    TextBank text;
    // Saved so that the static getters below have a real row to find; otherwise they would fail on
    // the id before they reached the index.
    text.Save(true);
    PhoneticBank phonetic;
    phonetic.Save(true);
    BufferBank buffer;
    buffer.Save(true);
    // The statements hold the rows above by reference, so those rows must stay in scope until the
    // loop has run.
    struct Case {
        const char* classText;
        const char* function;
        std::function<void()> statement;
    };
    const std::vector<Case> cases = {
        {"ConfigurableWindowTableDataTextAccess::", "SetTextEntries",
         [&] { text.SetTextEntries(MyString("x"), RecordIndex(10)); }},
        {"ConfigurableWindowTableDataTextAccess::", "GetTextEntries",
         [&] { TextBank::GetTextEntries(text.GetConfigurableWindowTableDataTextID(), RecordIndex(10)); }},
        {"ConfigurableWindowTableDataPhoneticTextAccess::", "GetPhoneticTextEntries",
         [&] { phonetic.GetPhoneticTextEntries(RecordIndex(5)); }},
        {"ConfigurableWindowTableDataPhoneticTextAccess::", "SetDefaultPhoneticTextEntries",
         [&] { phonetic.SetDefaultPhoneticTextEntries(MyString("x"), RecordIndex(5)); }},
        {"ConfigurableWindowTableDataBufferAccess::", "SetBufferEntries",
         [&] { buffer.SetBufferEntries(Buffer(), RecordIndex(1)); }},
        {"ConfigurableWindowTableDataBufferAccess::", "GetBufferEntries",
         [&] { BufferBank::GetBufferEntries(buffer.GetConfigurableWindowTableDataBufferID(), RecordIndex(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        try {
            c.statement();
            ADD_FAILURE();
        } catch (const MyException& e) {
            EXPECT_EQ(Text(e.GetClassName()), c.classText);
            EXPECT_EQ(Text(e.GetFunctionName()), c.function);
            EXPECT_EQ(Text(e.GetDescription()), "Invalid index");
        }
    }
    // The indexes refused above are those right past these ends: 10 for texts, 5 for phonetic
    // texts, 1 for buffers.
    EXPECT_EQ(TextBank::GetTextEntriesNbEntries().Val(), 10u);
    EXPECT_EQ(PhoneticBank::GetPhoneticTextEntriesNbEntries().Val(), 5u);
    EXPECT_EQ(BufferBank::GetBufferEntriesNbEntries().Val(), 1u);
}

TEST_F(RecordFacades, TheConstructionGuardNamesTheClassWithoutImpl)
{
    // Without its row in this table the database counts as never synchronised, and each facade
    // refuses to be constructed.
    Run("DELETE FROM TulvoSyncInfo");
    // The lambdas capture nothing, so they convert to plain function pointers. Constructing the
    // row is the whole test.
    const std::vector<std::pair<const char*, void (*)()>> cases = {
        {"ConfigurableWindowTableDataAccess", [] { Head row; }},
        {"ConfigurableWindowTableDataTextAccess", [] { TextBank row; }},
        {"ConfigurableWindowTableDataPhoneticTextAccess", [] { PhoneticBank row; }},
        {"ConfigurableWindowTableDataTableAccess", [] { LinkBank row; }},
        {"ConfigurableWindowTableDataBufferAccess", [] { BufferBank row; }},
        {"ConfigurableWindowTableContentAccess", [] { Content row; }},
        {"ConfigurableWindowTableDataTableValueAccess", [] { Values row; }},
    };
    for (const auto& [text, construct] : cases) {
        try {
            construct();
            ADD_FAILURE() << text;
        } catch (const MyException& e) {
            // Here the class text comes without the "::" that the index refusals carry.
            EXPECT_EQ(Text(e.GetClassName()), text);
            EXPECT_EQ(Text(e.GetDescription()), "Cannot use database until first synchronisation");
        }
    }
}

TEST_F(RecordFacades, BankRecordsCarryTheReferenceAndKeysAndTheLinkEntriesFlags)
{
    using Record = LinkBank::CallbackData_t;
    const DbId head = NewHead(4);
    const DbId entry = NewEntry("Rouge", 0);
    FacadeRecorder<Record> listener;
    const uint32_t number = LinkBank::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    DbId id;
    {
        // The setters on a row not yet saved send nothing: after three of them and the save, one
        // record of kind 0 is all that was heard.
        LinkBank row;
        row.SetTableDataID(head);
        row.SetTableId(Table(4));
        row.SetSubTableId(SubTableId::From(2));
        row.Save(true);
        id = row.GetConfigurableWindowTableDataTableID();
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0}));
        // An added row's reference is read again, translated.
        EXPECT_EQ(listener.records[0].TableDataID.GetId(), head.GetId());
        EXPECT_EQ(listener.records[0].TableId, Table(4));
        EXPECT_EQ(listener.records[0].SubTableId, SubTableId::From(2));
        listener.Clear();

        row.SetTableEntries(entry, RecordIndex(2));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        // Eight flags: the reference, the two keys, then the five link entries. Entry 2 is
        // therefore at position 3 + 2 = 5, and no other flag may be up.
        EXPECT_EQ(FacadeClass<LinkBank>::Flags(listener.records[0]),
                  (std::vector<bool>{false, false, false, false, false, true, false, false}));
        listener.Clear();
        row.SetTableId(Table(5));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        EXPECT_EQ(listener.records[0].TableId, Table(4)) << "a change carries the previous value";
        // The reference travels with the change although only the table id changed, so a listener
        // knows which record is concerned.
        EXPECT_EQ(listener.records[0].TableDataID, SyncOnly(7, 42, head.GetId()));
        listener.Clear();
        row.Remove();
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{3}));
        // Unlike the added row's reference, this one has no local id; a listener has to translate
        // it if it needs one.
        EXPECT_FALSE(listener.records[0].TableDataID.HasNormal()) << "a deleted row's reference as stored";
        EXPECT_EQ(listener.records[0].TableDataID, SyncOnly(7, 42, head.GetId()));
    }
    // A row that arrives before the record it names is announced with the
    // reference as stored.
    listener.Clear();
    {
        // Writes through the cache class beneath the facade, with the reference given in its three
        // separate parts. No head 3,4,5 exists, and 3,4,6 is the identity of the row itself.
        LinkBank::Cache row(DbId(DbId::NEW_ID), MyString("Tulvo"), false);
        row.SetTableDataID_BV(Int64(3));
        row.SetTableDataID_CID(Int64(4));
        row.SetTableDataID_CEID(Int32(5));
        row.SetDbSyncFKBackupVersion(Int64(3));
        row.SetDbSyncFKClientUniqueId(Int64(4));
        row.SetDbSyncFKClientEntryId(DbId(6));
        row.Save(true);
    }
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0}));
    // Had the missing head been refused here, a row could not be announced before its record
    // arrives.
    EXPECT_EQ(listener.records[0].TableDataID, SyncOnly(3, 4, 5));
    LinkBank::UnregisterClassCallback(number);
}

TEST_F(RecordFacades, TheRecordHeadsRecordCarriesTheTableIdAndItsQueriesSkipDeletedRecords)
{
    using Record = Head::CallbackData_t;
    FacadeRecorder<Record> listener;
    const uint32_t number = Head::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &listener);
    // Two heads share table 3 and one has table 4, so the queries below can tell filtering by
    // table from filtering by deletion.
    const DbId a = NewHead(3);
    const DbId b = NewHead(3);
    const DbId c = NewHead(4);
    ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(listener.records[2].TableId, Table(4));
    listener.Clear();
    {
        Head row(b);
        row.SetTableId(Table(8));
        ASSERT_EQ(listener.Kinds(), (std::vector<uint32_t>{1}));
        // The previous table id again, not the 8 just set.
        EXPECT_EQ(listener.records[0].TableId, Table(3));
        // Put back to 3 before the removal, so that only the deletion can keep this head out of
        // GetAll for table 3.
        row.SetTableId(Table(3));
        row.Remove();
    }
    Head::UnregisterClassCallback(number);
    // Writes the removal before the queries run.
    Head::FlushAll();
    auto ids = [](const MyArray<Head::Cache::GetAllResult_t>& rows) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(rows.GetElement(i).Id.GetId());
        return out;
    };
    EXPECT_EQ(ids(Head::GetAll(Table(3))), (std::vector<int32_t>{a.GetId()}));
    EXPECT_EQ(ids(Head::GetAll(Table(4))), (std::vector<int32_t>{c.GetId()}));
    EXPECT_EQ(ids(Head::GetById(DbId(c.GetId(), 0))), (std::vector<int32_t>{c.GetId()}));
    // The search by id leaves out a removed head too, instead of refusing it.
    EXPECT_TRUE(ids(Head::GetById(DbId(b.GetId(), 0))).empty());
}

TEST_F(RecordFacades, ChoiceEntriesComeInDisplayOrderWithTheirPendingChangesAndValuesByEntry)
{
    // Created before the entries that must precede it, so the order of creation cannot pass for
    // the display order.
    const DbId second = NewEntry("Deux", 2);
    const DbId first = NewEntry("Un", 1);
    const DbId tie = NewEntry("Un bis", 1);
    // With display order 0 this entry would lead the list if removed entries were not left out; so
    // would the one in field 3 if the field were ignored.
    const DbId gone = NewEntry("Parti", 0);
    NewEntry("Autre champ", 0, 3);
    {
        Content row(gone);
        row.Remove();
    }
    // A change not yet written is seen: the query writes pending changes first.
    Content open(second);
    open.SetName(MyString("Deux (modifié)"));
    const auto entries = Content::GetAll(Table(2), SubTableId::From(1), RecordIndex(0));
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        names.push_back(Text(entries.GetElement(i).Name));
        ids.push_back(entries.GetElement(i).Id.GetId());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Un", "Un bis", "Deux (modifié)"}));
    // "Un" and "Un bis" both have order 1; the one created first comes first.
    EXPECT_EQ(ids, (std::vector<int32_t>{first.GetId(), tie.GetId(), second.GetId()}));
    EXPECT_EQ(Content::GetAll(Table(2), SubTableId::From(1), RecordIndex(4)).GetSize(), 0u);

    // Values of an entry, by value id; the entry's identity is completed in
    // place.
    for (const char* text : {"12", "13"}) {
        Values value;
        value.SetValueId(TableValueId::From(7));
        value.SetTableEntry(first);
        value.SetValue(MyString(text));
        value.Save(true);
    }
    // Local part only: the values store the entry's full identity, so the query has to complete it
    // before it can search.
    const DbId entry(first.GetId(), 0);
    const auto values = Values::GetByTableEntry(TableValueId::From(7), entry);
    EXPECT_TRUE(entry.HasDbSyncFK());
    ASSERT_EQ(values.GetSize(), 2u);
    EXPECT_EQ(Text(values.GetElement(0).Value), "12");
    EXPECT_EQ(Values::GetByTableEntry(TableValueId::From(8), first).GetSize(), 0u);
    {
        // Removes "13" by the id the query returned, leaving "12" as the one value still found
        // after the flush.
        Values row(values.GetElement(1).Id);
        row.Remove();
    }
    Values::FlushAll();
    EXPECT_EQ(Values::GetByTableEntry(TableValueId::From(7), first).GetSize(), 1u);
}

TEST_F(RecordFacades, ARecordWithItsFourBanksThroughTheFacades)
{
    const DbId head = NewHead(2);
    const DbId choice = NewEntry("Célibataire", 0);
    const SubTableId sub = SubTableId::From(1);
    {
        // The first and last text fields are filled, 0 and 9, so both ends of the bank are used.
        TextBank text;
        text.SetTableDataID(head);
        text.SetTableId(Table(2));
        text.SetSubTableId(sub);
        text.SetTextEntries(MyString("Dupont"), RecordIndex(0));
        text.SetTextEntries(MyString("l'aîné"), RecordIndex(9));
        text.Save(true);
        PhoneticBank phonetic;
        phonetic.SetTableDataID(head);
        phonetic.SetSubTableId(sub);
        // Index 4 is the last phonetic text; its up-to-date check further down depends on that.
        phonetic.SetPhoneticTextEntries(MyString("Martin"), RecordIndex(4));
        phonetic.Save(true);
        LinkBank link;
        link.SetTableDataID(head);
        link.SetSubTableId(sub);
        // Fills entry 0 only, so that entry 1 can later be read as an empty field.
        link.SetTableEntries(choice, RecordIndex(0));
        link.Save(true);
        BufferBank buffer;
        buffer.SetTableDataID(head);
        buffer.SetSubTableId(sub);
        Buffer bytes(100);
        // A zero byte, a quote and a byte beyond ASCII would each do harm if the buffer passed as
        // text. As hexadecimal they are 00, 58, 27 and FF, hence X'005827FF' below.
        const unsigned char raw[] = {0, 'X', '\'', 0xFF};
        bytes.PushPod(sizeof raw, raw);
        buffer.SetBufferEntries(bytes, RecordIndex(0));
        buffer.Save(true);
    }
    // Found by the record's local id alone, which each query completes in place.
    const DbId record(head.GetId(), 0);
    const auto texts = TextBank::GetByTableDataID(record, sub);
    EXPECT_TRUE(record.HasDbSyncFK());
    ASSERT_EQ(texts.GetSize(), 1u);
    // The query gives row ids, and the text is then read by id and index without opening a row.
    EXPECT_EQ(Text(TextBank::GetTextEntries(texts.GetElement(0).Id, RecordIndex(9))), "l'aîné");
    const auto phonetics = PhoneticBank::GetByTableDataID(record, sub);
    ASSERT_EQ(phonetics.GetSize(), 1u);
    EXPECT_EQ(Text(PhoneticBank::GetPhoneticTextEntries(phonetics.GetElement(0).Id, RecordIndex(4))), "Martin");
    EXPECT_NE(One("SELECT PhoneticTextEntries_4_phonetics FROM "
                  "ConfigurableWindowTableDataPhoneticText"),
              "")
        << "the phonetic key is the database's";
    {
        // The last entry lies past the phonetic keys of the others: it counts too.
        PhoneticBank phonetic(phonetics.GetElement(0).Id);
        EXPECT_TRUE(phonetic.IsUpToDate());
        phonetic.SetPhoneticTextEntries(MyString("Martine"), RecordIndex(4));
        EXPECT_FALSE(phonetic.IsUpToDate());
        // Drops the mark of the change again, so the scope does not end with "Martine" still
        // pending.
        phonetic.ResetModificationFlags();
    }
    const auto links = LinkBank::GetByTableDataID(record, sub);
    ASSERT_EQ(links.GetSize(), 1u);
    LinkBank link(links.GetElement(0).Id);
    EXPECT_EQ(link.GetTableEntries(RecordIndex(0)).GetId(), choice.GetId());
    // An empty field gives DbId::NEW_ID and raises nothing, so callers must test for it before
    // opening an entry.
    EXPECT_EQ(link.GetTableEntries(RecordIndex(1)), DbId(DbId::NEW_ID)) << "an empty field";
    EXPECT_EQ(link.GetTableDataID().GetId(), head.GetId());
    const auto buffers = BufferBank::GetByTableDataID(record, sub);
    ASSERT_EQ(buffers.GetSize(), 1u);
    // Four bytes come back: the 100 given to the buffer is not its length.
    EXPECT_EQ(Text(BufferBank::GetBufferEntries(buffers.GetElement(0).Id, RecordIndex(0)).ToDbString(SQLITE_STATEMENT)),
              "X'005827FF'");
    // The same record under another sub-table has no bank row, which shows that the search uses
    // both keys.
    EXPECT_EQ(TextBank::GetByTableDataID(record, SubTableId::From(2)).GetSize(), 0u);

    // A removed bank row is left out; its record still resolves.
    {
        TextBank text(texts.GetElement(0).Id);
        text.Remove();
    }
    TextBank::FlushAll();
    EXPECT_EQ(TextBank::GetByTableDataID(record, sub).GetSize(), 0u);
    // The search needs the head's identity first, so the refusal carries the name of the head's
    // function and not that of the bank's search.
    ExpectRaises<DbTableAccess::InvalidUsage>(
        [&] { TextBank::GetByTableDataID(DbId::UnMarshall(MyString("0-0-0-0-0-0-0")), sub); },
        "GetConfigurableWindowTableDataFK", "Cannot get FK ID of a non-existing element");
}

// The lookups behind a reference read and the searches by record rest on the schema's
// indexes of the synchronised identities.
TEST_F(RecordFacades, RecordLookupsUseTheIdentityIndexes)
{
    struct Case {
        const char* sql;
        const char* index;
    };
    // Each statement is paired with the index its plan must name. The values are arbitrary, as the
    // statements are only explained and never run.
    const std::vector<Case> cases = {
        {"SELECT entry_id, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp FROM ConfigurableWindowTableData "
         "WHERE DbSyncFKBackupVersion == 7 AND DbSyncFKClientUniqueId == 42 AND DbSyncFKClientEntryId == 3 AND "
         "DbSyncLocallyDeleted == 0 ORDER BY entry_id",
         "TableDataFKIndex"},
        {"SELECT entry_id FROM ConfigurableWindowTableDataText WHERE DbSyncLocallyDeleted == 0 AND TableDataID_BV == 7 "
         "AND TableDataID_CID == 42 AND TableDataID_CEID == 3 AND SubTableId == 1 ORDER BY entry_id",
         "TableDataTableTextDataFKIndex"},
        {"SELECT entry_id FROM ConfigurableWindowTableDataTable WHERE DbSyncLocallyDeleted == 0 AND TableDataID_BV == 7 "
         "AND TableDataID_CID == 42 AND TableDataID_CEID == 3 AND SubTableId == 1 ORDER BY entry_id",
         "TableDataTableTableDataFKIndex"},
        {"SELECT entry_id FROM ConfigurableWindowTableDataBuffer WHERE DbSyncLocallyDeleted == 0 AND TableDataID_BV == 7 "
         "AND TableDataID_CID == 42 AND TableDataID_CEID == 3 AND SubTableId == 1 ORDER BY entry_id",
         "TableDataBufferTableDataFKIndex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::string plan;
        // The last column of a plan row is SQLite's readable description of the step.
        for (const auto& row : Query(std::string("EXPLAIN QUERY PLAN ") + c.sql))
            plan += row.back() + "\n";
        // Looking for "INDEX " and the name also accepts a covering index, which SQLite words as
        // "USING COVERING INDEX".
        EXPECT_NE(plan.find(std::string("INDEX ") + c.index), std::string::npos) << plan;
    }
}

// The statements behind the reads, as the facades run them: an unchanged reference is read
// again without any, and the translation of a record's identity and each bank's search by
// record use the schema's indexes of the synchronised identities.
TEST_F(RecordFacades, AnUnchangedReferenceRunsNoStatementAndTheRecordLookupsAreIndexed)
{
    StatementLog::Start(); // before the cache's connection opens
    const DbId head = NewHead(1);
    const SubTableId sub = SubTableId::From(1);
    DbId text;
    {
        TextBank row;
        row.SetTableDataID(head);
        row.SetSubTableId(sub);
        row.Save(true);
        text = row.GetConfigurableWindowTableDataTextID();
    }
    // A new facade on the saved row, so that nothing is remembered from the one that set the
    // reference.
    TextBank row(text);
    // Leaves in the log only what the reads below cause.
    StatementLog::Clear();
    EXPECT_EQ(row.GetTableDataID().GetId(), head.GetId());
    const std::vector<std::string> translation = StatementLog::Texts();
    ASSERT_EQ(translation.size(), 1u) << "the first read translates the record's identity";
    StatementLog::Clear();
    // Repeated reads must answer from the remembered identity, without a statement.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row.GetTableDataID().GetId(), head.GetId());
    EXPECT_TRUE(StatementLog::Statements().empty());

    struct Case {
        // Kept as a copy, because the log is cleared before each search.
        std::string ran;
        const char* index;
    };
    std::vector<Case> cases = {{translation[0], "TableDataFKIndex"}};
    // Runs one search and keeps the statements that read its table. The space after the name keeps
    // out tables whose longer names begin alike, and statements on other tables, such as the
    // translation of the record, are passed over.
    auto searched = [&](auto search, const char* table, const char* index) {
        StatementLog::Clear();
        search();
        for (const std::string& statement : StatementLog::Texts())
            if (statement.find(std::string("FROM ") + table + " ") != std::string::npos)
                cases.push_back({statement, index});
    };
    const DbId record(head.GetId(), 0);
    searched([&] { TextBank::GetByTableDataID(record, sub); }, "ConfigurableWindowTableDataText",
             "TableDataTableTextDataFKIndex");
    searched([&] { PhoneticBank::GetByTableDataID(record, sub); }, "ConfigurableWindowTableDataPhoneticText",
             "TableDataPhoneticTextTableDataFKIndex");
    searched([&] { LinkBank::GetByTableDataID(record, sub); }, "ConfigurableWindowTableDataTable",
             "TableDataTableTableDataFKIndex");
    searched([&] { BufferBank::GetByTableDataID(record, sub); }, "ConfigurableWindowTableDataBuffer",
             "TableDataBufferTableDataFKIndex");
    // One translation and four searches: a search that ran no statement on its table, or more than
    // one, would change the count.
    ASSERT_EQ(cases.size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran);
        std::string plan;
        for (const auto& step : Query("EXPLAIN QUERY PLAN " + c.ran))
            plan += step.back() + "\n";
        // Stricter than the test above: a covering index would be worded differently and not
        // match.
        EXPECT_NE(plan.find(std::string("USING INDEX ") + c.index), std::string::npos) << plan;
        // SQLite writes SCAN for a step that walks a whole table or index, and SEARCH for one that
        // goes straight to the matching rows.
        EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
    }
}

} // namespace
