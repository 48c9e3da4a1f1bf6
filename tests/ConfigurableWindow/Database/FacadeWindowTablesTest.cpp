// The facades of the window-definition tables in local mode: a window definition written and
// read back through them (window type and its selector, window entry, a sizer tree, special,
// field and table-link entries), references stored before the rows they name, the default
// parent, the window types' queries, the selectors' local-only OfflineData, and the handler's
// registration and flush of every facade.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using Selector = ConfigurableWindowSelectorAccess;
using WindowType = ConfigurableWindowWindowTypeAccess;
using WindowEntry = ConfigurableWindowWindowEntryAccess;
using Sizer = ConfigurableWindowGUISizerAccess;
using Special = ConfigurableWindowGUISpecialEntryAccess;
using FieldEntry = ConfigurableWindowGUIEntryAccess;
using TableLink = ConfigurableWindowTableLinkEntryAccess;

// The text, class and function of what `work` raised ("" when it did not).
template <class Work>
std::string Raised(Work work)
{
    // Only a MyException becomes text. An exception of another type passes through and fails the
    // test by itself.
    try {
        work();
    } catch (const MyException& e) {
        // With class and function in the text, a comparison also tells where the failure arose,
        // not merely that there was one.
        return Text(e.GetClassName()) + "/" + Text(e.GetFunctionName()) + "/" + Text(e.GetDescription());
    }
    // The empty result differs from every expected failure text, so work that succeeds by mistake
    // does not pass as a failure.
    return "";
}

// The function named is the one that looks up the target row, not the getter called on the
// referring row. Each kind of reference therefore fails with a text of its own.
const std::string kNoWindowEntry = "DbTableAccess/GetConfigurableWindowWindowEntryID/Cannot get normal ID of a non-existing element";
const std::string kNoSizer = "DbTableAccess/GetConfigurableWindowGUISizerID/Cannot get normal ID of a non-existing element";

// Helpers that make rows through the facades and return their ids once the row objects are gone,
// so a test decides for itself which objects hold a row.
class WindowFacades : public FacadeTest {
protected:
    DbId NewWindowEntry(int32_t window)
    {
        WindowEntry entry;
        entry.SetWindowId(CW::WindowId::From(window));
        entry.SetDisplayData(Bytes("view"));
        entry.Save(true);
        return entry.GetConfigurableWindowWindowEntryID();
    }
    // The references may be given in any form the facade accepts: a full id, a local id alone, or
    // DbId::NEW_ID for none.
    DbId NewSizer(const DbId& entry, const DbId& parent, int32_t order)
    {
        Sizer sizer;
        sizer.SetWindowEntryID(entry);
        sizer.SetParentGUISizerID(parent);
        sizer.SetSizerType(CW::SizerType::From(1));
        sizer.SetDisplayOrder(Int32(order));
        sizer.Save(true);
        return sizer.GetConfigurableWindowGUISizerID();
    }
    // Gives the stored row `id` of `Facade` the synchronised identity `identity`, as when it
    // came from another client.
    template <class Facade>
    void Reidentify(const DbId& id, const DbId& identity)
    {
        // Goes through the facade's Cache class, which has setters for the identity columns. A
        // first save through the facade would give the row this client's own identity instead.
        typename Facade::Cache row(DbId(id.GetId(), 0), Facade::Cache::DefaultDbPath, true);
        row.SetDbSyncFKBackupVersion(Int64(identity.GetBackupVersion()));
        row.SetDbSyncFKClientUniqueId(Int64(identity.GetClientID()));
        // The other client's entry number is wrapped as a local id because the setter takes a
        // DbId; it does not name a row of this database.
        row.SetDbSyncFKClientEntryId(DbId(identity.GetLocalId(), 0));
        row.Save(true);
    }
};

// --- A window definition ----------------------------------------------------------------------

TEST_F(WindowFacades, AWindowDefinitionIsWrittenAndReadBackThroughTheFacades)
{
    // The rows are written from the outside in (selector, type, entry, sizers, sizer contents),
    // since each later row refers to an earlier one. References are passed at times as full ids
    // and at times as local ids, and both must store the same identity.
    DbId selector;
    {
        Selector row;
        row.SetSelectorType(CW::SelectorType::From(2));
        row.SetWindowId(CW::WindowId::From(9));
        // Six bytes: two letters, a backslash, a newline, 0xC7 and a final NUL. The explicit
        // length keeps the NUL.
        row.SetOnlineData(Bytes(std::string("on\\\n\xC7\0", 6)));
        row.SetOfflineData(Bytes("off"));
        row.Save(true);
        selector = row.GetConfigurableWindowSelectorID();
    }
    {
        WindowType type;
        type.SetWindowId(CW::WindowId::From(9));
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // "d" of the next part is one.
        type.SetName("Dossier m\xE9""dical");
        type.SetIsForSearch(Bool(true));
        type.SetMainTableId(CW::TableId::From(3));
        type.SetDisplayOrder(Int32(4));
        type.SetSelectorType(CW::SelectorType::From(2));
        type.SetSelectorId(DbId(selector.GetId(), 0));
        type.Save(true);
        EXPECT_EQ(type.GetSelectorId().GetId(), selector.GetId());
    }
    const DbId entry = NewWindowEntry(9);
    const DbId root = NewSizer(DbId(entry.GetId(), 0), DbId(DbId::NEW_ID), 0);
    // Made with display order 2 before the sizer with 1, so the query below cannot pass by
    // returning the rows in id order.
    const DbId second = NewSizer(entry, root, 2);
    const DbId first = NewSizer(entry, root, 1);
    {
        Special special;
        special.SetSpecialEntryType(CW::SpecialEntryType::From(4));
        special.SetWindowEntryID(entry);
        special.SetParentGUISizerID(first);
        special.SetDisplayOrder(Int32(1));
        special.SetDisplayData(Bytes("notebook"));
        special.Save(true);
    }
    DbId field;
    {
        FieldEntry entryRow;
        entryRow.SetParentGUISizerID(DbId(first.GetId(), 0));
        entryRow.SetWindowEntryID(DbId(entry.GetId(), 0));
        entryRow.SetNormalEntryType(CW::NormalEntryType::From(7));
        // The second step has the largest signed 32-bit relation number and the backward
        // direction, to check that the stored path keeps the full range and the flag of each step.
        entryRow.SetFieldRelationPath(PathOf({{5, true}, {2147483647, false}}));
        entryRow.SetFieldTableId(CW::TableId::From(3));
        entryRow.SetFieldSubTableId(CW::SubTableId::From(2));
        entryRow.SetFieldSubTableIndex(CW::SubTableIndex::From(4294967295u));
        entryRow.SetFieldType(CW::FieldType::FromRaw(1000000006));
        entryRow.SetDisplayOrder(Int32(0));
        entryRow.SetDisplayData(Bytes("field"));
        entryRow.Save(true);
        field = entryRow.GetConfigurableWindowGUIEntryID();
    }
    {
        TableLink link;
        link.SetTableLinkEntryType(CW::TableLinkEntryType::From(2));
        link.SetFieldRelationPath(PathOf({{11, true}}));
        link.SetFieldRelationId(CW::RelationId::From(11));
        link.SetWindowEntryID(entry);
        link.SetParentGUISizerID(first);
        link.SetDisplayOrder(Int32(3));
        link.Save(true);
    }

    // The window type, its selector by its synchronised identity.
    const auto types = WindowType::GetByWindowId(CW::WindowId::From(9));
    // ASSERT stops the test here, because the next line reads element 0 and needs it to exist.
    ASSERT_EQ(types.GetSize(), 1u);
    const WindowType::GetAllResult_t& type = types.GetElement(0);
    EXPECT_EQ(Text(type.Name), "Dossier m\xE9""dical");
    EXPECT_TRUE(type.IsForSearch.GetValue());
    EXPECT_EQ(type.MainTableId, CW::TableId::From(3));
    EXPECT_EQ(type.SelectorType, CW::SelectorType::From(2));
    // The result holds the selector's synchronised identity and no local id. The static calls
    // below take it in that form and find the row.
    EXPECT_FALSE(type.SelectorId.HasNormal());
    EXPECT_EQ(type.SelectorId.GetLocalId(), selector.GetId());
    EXPECT_EQ(Selector::GetConfigurableWindowSelectorID(type.SelectorId).GetId(), selector.GetId());
    EXPECT_EQ(BytesOf(Selector::GetOnlineData(type.SelectorId)), std::string("on\\\n\xC7\0", 6));
    // The same kind of getter also accepts the opposite form, a local id without an identity.
    EXPECT_EQ(BytesOf(Selector::GetOfflineData(DbId(selector.GetId(), 0))), "off");

    const auto entries = WindowEntry::GetByWindowId(CW::WindowId::From(9));
    ASSERT_EQ(IdsOf(entries), (std::vector<int32_t>{entry.GetId()}));
    EXPECT_EQ(BytesOf(entries.GetElement(0).DisplayData), "view");

    // The sizer tree: the root (stored with no parent), then its children by display order;
    // both arguments gain their synchronised identities.
    const DbId entryArgument(entry.GetId(), 0);
    // Named variables are used in place of temporaries where the test looks at the arguments again
    // after the call.
    const DbId noParent(DbId::NEW_ID);
    const auto roots = Sizer::GetByWindowAndParent(entryArgument, noParent);
    ASSERT_EQ(IdsOf(roots), (std::vector<int32_t>{root.GetId()}));
    // The query completes the caller's DbId in place, even though it is const. It went in as a
    // bare local id and now carries client 42 and the entry's number.
    EXPECT_EQ(entryArgument.GetLocalId(), entry.GetId());
    EXPECT_EQ(entryArgument.GetClientID(), kClientUniqueId);
    EXPECT_FALSE(roots.GetElement(0).WindowEntryID.HasNormal());
    // The reference in the record equals (7, 42, entry id), the identity the fixture gives this
    // client.
    EXPECT_EQ(roots.GetElement(0).WindowEntryID, SyncOnly(kBackupVersion, kClientUniqueId, entry.GetId()));
    const DbId rootArgument(root.GetId(), 0);
    // The sizer with display order 1 comes first although it was made last.
    EXPECT_EQ(IdsOf(Sizer::GetByWindowAndParent(entry, rootArgument)), (std::vector<int32_t>{first.GetId(), second.GetId()}));
    EXPECT_EQ(rootArgument.GetLocalId(), root.GetId());
    // A new object on the stored row turns the parent's identity back into a local id, and the
    // root's lack of a parent into DbId::NEW_ID on the next line.
    EXPECT_EQ(Sizer(second).GetParentGUISizerID().GetId(), root.GetId());
    EXPECT_EQ(Sizer(root).GetParentGUISizerID().GetId(), DbId::NEW_ID);

    // The children of the first sizer, one table each.
    const auto specials = Special::GetBySizer(entry, first);
    ASSERT_EQ(specials.GetSize(), 1u);
    EXPECT_EQ(specials.GetElement(0).SpecialEntryType, CW::SpecialEntryType::From(4));
    EXPECT_EQ(BytesOf(specials.GetElement(0).DisplayData), "notebook");
    const auto fields = FieldEntry::GetBySizer(entry, first);
    ASSERT_EQ(IdsOf(fields), (std::vector<int32_t>{field.GetId()}));
    const auto& fieldRecord = fields.GetElement(0);
    // Paths are compared step by step in order, so a swapped step or a lost direction would show.
    EXPECT_EQ(fieldRecord.FieldRelationPath, PathOf({{5, true}, {2147483647, false}}));
    EXPECT_EQ(fieldRecord.FieldSubTableIndex.Val(), 4294967295u);
    EXPECT_EQ(fieldRecord.FieldType.RawVal(), 1000000006) << "the save-history flag is kept";
    EXPECT_EQ(fieldRecord.NormalEntryType, CW::NormalEntryType::From(7));
    const auto links = TableLink::GetBySizer(entry, first);
    ASSERT_EQ(links.GetSize(), 1u);
    EXPECT_EQ(links.GetElement(0).FieldRelationPath, PathOf({{11, true}}));
    EXPECT_EQ(links.GetElement(0).FieldRelationId, CW::RelationId::From(11));
    // A sizer without field entries gives an empty array.
    EXPECT_EQ(FieldEntry::GetBySizer(entry, second).GetSize(), 0u);

    // The field entry's row: its references, and the stored texts of its particular columns.
    FieldEntry fieldRow(field);
    EXPECT_EQ(fieldRow.GetParentGUISizerID().GetId(), first.GetId());
    EXPECT_EQ(fieldRow.GetWindowEntryID().GetId(), entry.GetId());
    EXPECT_EQ(FieldEntry::GetWindowEntryID(DbId(field.GetId(), 0)).GetId(), entry.GetId());
    const std::string own = std::to_string(field.GetId());
    // Raw SQL checks the stored form, which a matching error in writing and reading would hide.
    // The path is kept as text, the index as the unsigned number and not -1, and the field type as
    // the raw value that was given.
    EXPECT_EQ(Query("SELECT ParentGUISizerID_CEID, WindowEntryID_CEID, FieldRelationPath, FieldSubTableIndex, FieldType "
                    "FROM ConfigurableWindowGUIEntry WHERE entry_id = " + own),
              (std::vector<std::vector<std::string>>{{std::to_string(first.GetId()), std::to_string(entry.GetId()),
                                                      "25Qz5gEAAAACAAAABQAAAAH///9/AA==", "4294967295", "1000000006"}}));
    // The type was given the selector's local id only, yet its column holds the entry part of the
    // selector's identity.
    EXPECT_EQ(One("SELECT SelectorId_CEID FROM ConfigurableWindowWindowType"), std::to_string(selector.GetId()));
}

// --- References to rows not there yet ------------------------------------------------------------

// The four tables whose rows sit in a sizer of a window entry.
template <class Facade>
class ChildRows : public WindowFacades {
protected:
    // The rows of `entry` whose parent is `parent`, by the table's query.
    static std::vector<int32_t> Children(const DbId& entry, const DbId& parent)
    {
        // The choice is made at compile time. The sizer facade has no GetBySizer and takes the
        // second branch; only the branch that fits the facade is compiled, so each type needs just
        // its own query.
        if constexpr (requires { Facade::GetBySizer(entry, parent); })
            return IdsOf(Facade::GetBySizer(entry, parent));
        else
            return IdsOf(Facade::GetByWindowAndParent(entry, parent));
    }
    // Each facade's id getter carries the table's name, so generic code reaches it through
    // FacadeClass.
    static DbId IdOf(const Facade& row) { return FacadeClass<Facade>::GetId(row); }
};
using ChildFacades = ::testing::Types<Sizer, Special, FieldEntry, TableLink>;
// Each TYPED_TEST below runs once per facade in this list. The base class depends on the type,
// which is why the tests reach inherited members through this->.
TYPED_TEST_SUITE(ChildRows, ChildFacades);

// A child that arrives before its window entry and parent keeps their identities; reading its
// references fails with each target's text until the target is there, then gives its row.
TYPED_TEST(ChildRows, ReferencesToMissingRowsFailUntilTheRowsArrive)
{
    // (5, 77) is not this client's (7, 42), and no local id is given, so nothing in this database
    // can match until a row receives that identity.
    const DbId entryIdentity = SyncOnly(5, 77, 500);
    const DbId parentIdentity = SyncOnly(5, 77, 600);
    DbId child;
    {
        TypeParam row;
        row.SetWindowEntryID(entryIdentity);
        row.SetParentGUISizerID(parentIdentity);
        row.Save(true);
        child = this->IdOf(row);
    }
    // This object lives through the whole test. The same object must first fail and later succeed,
    // so a failed lookup may not be remembered as final.
    TypeParam row(child);
    EXPECT_EQ(Raised([&] { row.GetWindowEntryID(); }), kNoWindowEntry);
    EXPECT_EQ(Raised([&] { row.GetParentGUISizerID(); }), kNoSizer);
    // The static getter works without a row object and must fail with the same text.
    EXPECT_EQ(Raised([&] { TypeParam::GetParentGUISizerID(DbId(child.GetId(), 0)); }), kNoSizer);
    // The query takes identities as they are: the child is found by them.
    EXPECT_EQ(this->Children(entryIdentity, parentIdentity), (std::vector<int32_t>{child.GetId()}));

    // The new entry first gets this client's identity; changing it to the awaited one stands for
    // its arrival from the other client.
    const DbId entry = this->NewWindowEntry(9);
    this->template Reidentify<WindowEntry>(entry, entryIdentity);
    // Nothing touched `row` in between: the reference is resolved when it is read.
    EXPECT_EQ(row.GetWindowEntryID().GetId(), entry.GetId());
    EXPECT_EQ(Raised([&] { row.GetParentGUISizerID(); }), kNoSizer) << "the failed read is tried again";
    // The sizer needs neither a window entry nor a parent of its own here, since the lookup goes
    // by its identity alone.
    const DbId parent = this->NewSizer(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), 0);
    this->template Reidentify<Sizer>(parent, parentIdentity);
    EXPECT_EQ(row.GetParentGUISizerID().GetId(), parent.GetId());
    EXPECT_EQ(TypeParam::GetParentGUISizerID(DbId(child.GetId(), 0)).GetId(), parent.GetId());
    // Now that both targets exist, local ids work as well: the query translates them to the (5,
    // 77) identities the child has stored.
    EXPECT_EQ(this->Children(DbId(entry.GetId(), 0), DbId(parent.GetId(), 0)), (std::vector<int32_t>{child.GetId()}));
}

// A parent never set keeps the default (1, -1, -1): it reads as no parent, yet the query for
// the rows placed directly in the window entry (parent -1, -1, -1) does not find the row.
TYPED_TEST(ChildRows, AParentNeverSetReadsAsNoneButIsNotFoundAsARootRow)
{
    const DbId entry = this->NewWindowEntry(9);
    DbId unset, root;
    {
        TypeParam row;
        row.SetWindowEntryID(entry);
        row.Save(true);
        unset = this->IdOf(row);
        // The getter gives the same answer as for a row with no parent, although the stored values
        // differ, as the query on the columns shows.
        EXPECT_EQ(row.GetParentGUISizerID(), DbId(DbId::NEW_ID));
    }
    {
        TypeParam row;
        row.SetWindowEntryID(entry);
        // Setting "no parent" explicitly stores (-1, -1, -1). Code that wants a row to be found
        // directly under the window entry must therefore make this call and not rely on the
        // default.
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        row.Save(true);
        root = this->IdOf(row);
    }
    const std::string table = FacadeClass<TypeParam>::kTableName;
    // The three columns are joined by commas, so a single value shows the whole stored reference.
    EXPECT_EQ(this->One("SELECT ParentGUISizerID_BV || ',' || ParentGUISizerID_CID || ',' || ParentGUISizerID_CEID FROM " +
                        table + " WHERE entry_id = " + std::to_string(unset.GetId())),
              "1,-1,-1");
    EXPECT_EQ(TypeParam::GetParentGUISizerID(DbId(unset.GetId(), 0)).GetId(), DbId::NEW_ID);
    // Both rows belong to the entry, but only the one with the explicit setting is returned.
    EXPECT_EQ(this->Children(entry, DbId(DbId::NEW_ID)), (std::vector<int32_t>{root.GetId()}));
}

// Moving a row to another sizer is heard once, with only the parent's flag; the same parent
// again is not heard; a removed row is gone from the query.
TYPED_TEST(ChildRows, AMoveIsHeardOnceAndARemovedRowIsLeftOut)
{
    using Record = typename TypeParam::CallbackData_t;
    const DbId entry = this->NewWindowEntry(9);
    const DbId a = this->NewSizer(entry, DbId(DbId::NEW_ID), 0);
    const DbId b = this->NewSizer(entry, DbId(DbId::NEW_ID), 1);
    TypeParam row;
    row.SetWindowEntryID(entry);
    row.SetParentGUISizerID(a);
    row.Save(true);
    FacadeRecorder<Record> heard;
    // Registered after the first save, so the record of the added row does not reach this
    // listener.
    const uint32_t number = row.RegisterInstanceCallback(&FacadeRecorder<Record>::Receive, &heard);
    // The new parent is given by its local id only and must still be recognised as a different row
    // from `a`.
    row.SetParentGUISizerID(DbId(b.GetId(), 0));
    ASSERT_EQ(heard.Kinds(), (std::vector<uint32_t>{1}));
    const std::vector<bool> flags = FacadeClass<TypeParam>::Flags(heard.records[0]);
    EXPECT_TRUE(heard.records[0].ParentGUISizerIDModified);
    // Exactly one flag is set, and the check above shows that the parent's is; together they rule
    // out a report for another column.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 1);
    heard.Clear();
    // The same sizer in its other form, now with the full identity. The comparison goes by the row
    // meant and not by how the id is filled in, so nothing is sent.
    row.SetParentGUISizerID(b);
    EXPECT_TRUE(heard.records.empty());
    row.Save(true);
    EXPECT_EQ(this->Children(entry, b), (std::vector<int32_t>{this->IdOf(row).GetId()}));
    row.UnregisterInstanceCallback(number);
    row.Remove();
    // `row` is still in scope, yet after Remove the query no longer returns it.
    EXPECT_TRUE(this->Children(entry, b).empty());
}

// --- A row written whole ------------------------------------------------------------------------

// WriteRow leaves every row state as the facade on the row followed by Save(true) leaves it:
// the same stored rows, the same failure, the same id, a change heard by the class listeners;
// a row object holding the row sees what was written.
TEST_F(WindowFacades, AWholeRowIsWrittenAsTheFacadeOnTheRowWritesIt)
{
    // Runs every case twice, once through a row object and once through WriteRow, and takes the
    // first outcome as the expectation. No expected values are written down, so the test holds
    // WriteRow to whatever the row object does, failures included.
    const DbId entry = NewWindowEntry(9);
    const DbId parent = NewSizer(entry, DbId(DbId::NEW_ID), 0);
    // The one writer is used both ways, so a difference in outcome can come only from the way of
    // writing.
    const auto fill = [&](FieldEntry& row) {
        row.SetWindowEntryID(entry);
        row.SetParentGUISizerID(parent);
        row.SetNormalEntryType(CW::NormalEntryType::From(7));
        row.SetFieldRelationPath(PathOf({{5, true}}));
        row.SetFieldTableId(CW::TableId::From(3));
        row.SetFieldSubTableId(CW::SubTableId::From(2));
        row.SetFieldSubTableIndex(CW::SubTableIndex::From(4));
        row.SetFieldType(CW::FieldType::FromRaw(1000000006));
        row.SetDisplayOrder(Int32(5));
        row.SetDisplayData(Bytes("written"));
    };
    struct Case {
        const char* name;
        // Run on the stored row (`id`) before the write; what it leaves open lives until after.
        std::function<void(const DbId& id, std::unique_ptr<FieldEntry>& holder)> before;
        // Whether the writer names the row by its synchronised identity too, as read before.
        bool identityKnown = true;
    };
    const std::vector<Case> cases{
        {"changed behind the facades",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             // Also puts the modified mark back to 0, which makes it visible whether the write
             // sets it again.
             Run("UPDATE ConfigurableWindowGUIEntry SET DisplayOrder = 99, DisplayData = x'00', "
                 "DbSyncLocallyModified = 0 WHERE entry_id = " + std::to_string(id.GetId()));
         }},
        {"already as written", [&](const DbId& id, std::unique_ptr<FieldEntry>&) { FieldEntry::WriteRow(id, fill); }},
        {"held with a pending change",
         [&](const DbId& id, std::unique_ptr<FieldEntry>& holder) {
             // The held object has display order 42 unsaved while the writer sets 5. The case
             // checks which value the object and the stored row end up with.
             holder = std::make_unique<FieldEntry>(id);
             holder->SetDisplayOrder(Int32(42));
         }},
        {"locally deleted",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             // The row is still in the table and only carries the deletion mark, unlike the next
             // case, where nothing is left to write to.
             Run("UPDATE ConfigurableWindowGUIEntry SET DbSyncLocallyDeleted = 1 WHERE entry_id = " +
                 std::to_string(id.GetId()));
         }},
        {"gone",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             Run("DELETE FROM ConfigurableWindowGUIEntry WHERE entry_id = " + std::to_string(id.GetId()));
         }},
        {"made here, its identity not complete",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             // The writer has already read the complete identity, so it no longer agrees with the
             // stored one. The same holds for the backup version in the next case.
             Run("UPDATE ConfigurableWindowGUIEntry SET DbSyncFKClientEntryId = -1 WHERE entry_id = " +
                 std::to_string(id.GetId()));
         }},
        {"given another identity",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             Run("UPDATE ConfigurableWindowGUIEntry SET DbSyncFKBackupVersion = 3 WHERE entry_id = " +
                 std::to_string(id.GetId()));
         }},
        {"named by its local id only",
         [&](const DbId& id, std::unique_ptr<FieldEntry>&) {
             Run("UPDATE ConfigurableWindowGUIEntry SET DisplayOrder = 99 WHERE entry_id = " + std::to_string(id.GetId()));
         },
         false},
    };
    // What both runs are compared by: the stored rows, the failure's text, the returned id and the
    // view of an object that held the row. The number of records heard is compared more loosely.
    struct Outcome {
        std::vector<std::vector<std::string>> rows;
        std::string raised, id, held;
        size_t heard = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plays a case from an empty table to the final read; `whole` selects WriteRow, otherwise
        // a row object is used.
        const auto outcome = [&](bool whole) {
            // Both runs number their rows alike.
            Run("DELETE FROM ConfigurableWindowGUIEntry");
            // SQLite keeps the last number of an AUTOINCREMENT table here even after its rows are
            // deleted. Without this reset the second run would get a higher id and the rows would
            // differ for that reason alone.
            Run("DELETE FROM sqlite_sequence WHERE name = 'ConfigurableWindowGUIEntry'");
            DbId id(DbId::NEW_ID);
            {
                FieldEntry row;
                row.SetDisplayOrder(Int32(1));
                row.SetDisplayData(Bytes("stored"));
                row.Save(true);
                // Keeps just the local id; a case's preparation gets the row in that form.
                id = DbId(row.GetConfigurableWindowGUIEntryID().GetId(), 0);
            }
            // A copy of its own, because the call below fills the identity into its argument. It
            // is read before the preparation step, so the writer goes in with what was true
            // earlier.
            DbId known(id.GetId(), 0);
            if (c.identityKnown)
                FieldEntry::GetConfigurableWindowGUIEntryFK(known);
            std::unique_ptr<FieldEntry> holder;
            c.before(id, holder);
            // Listening starts after the preparation, so changes made there are not counted as
            // part of the write.
            FacadeRecorder<FieldEntry::CallbackData_t> heard;
            const uint32_t number = FieldEntry::RegisterClassCallback(&FacadeRecorder<FieldEntry::CallbackData_t>::Receive, &heard);
            Outcome result;
            result.raised = Raised([&] {
                // Lives inside the guarded work: when the write raises, result.id stays empty and
                // both runs must agree on that too.
                DbId written(DbId::NEW_ID);
                if (whole) {
                    written = FieldEntry::WriteRow(known, fill);
                } else {
                    // The object ends with this block, before the holder is read and the table is
                    // queried.
                    FieldEntry row(known, false);
                    fill(row);
                    row.Save(true);
                    written = row.GetConfigurableWindowGUIEntryID();
                }
                // Written as local id, then backup version, client and entry: an untouched row
                // made here reads "1/7.42.1".
                result.id = std::to_string(written.GetId()) + "/" + std::to_string(written.GetBackupVersion()) + "." +
                            std::to_string(written.GetClientID()) + "." + std::to_string(written.GetLocalId());
            });
            FieldEntry::UnregisterClassCallback(number);
            result.heard = heard.records.size();
            if (holder) {
                // Read from the object that was opened before the write, so it shows whether that
                // object sees the new values or still its old ones.
                result.held = std::to_string(holder->GetDisplayOrder().GetValue()) + "/" + BytesOf(holder->GetDisplayData());
                holder.reset();
            }
            // Raw SQL does not see what objects still hold, so held changes are written out before
            // the table is read.
            FieldEntry::FlushAll();
            // Takes all columns, so the synchronisation marks and the identity are compared along
            // with the data.
            result.rows = Query("SELECT * FROM ConfigurableWindowGUIEntry ORDER BY entry_id");
            return result;
        };
        // The two runs follow one another on the same database; each clears the table at its
        // start, so the first leaves nothing in it for the second.
        const Outcome expected = outcome(false);
        const Outcome written = outcome(true);
        EXPECT_EQ(written.rows, expected.rows);
        EXPECT_EQ(written.raised, expected.raised);
        EXPECT_EQ(written.id, expected.id);
        EXPECT_EQ(written.held, expected.held);
        // Every change is heard: a row object once per changed column, a row written whole once,
        // even when it held those values already.
        if (expected.heard > 0) {
            // With a silent row object the other count is left open, since a whole write is heard
            // even when the values were there before.
            EXPECT_TRUE(written.heard == 1 || written.heard == expected.heard) << written.heard;
        }
    }
}

// --- Window types -------------------------------------------------------------------------------

// The four queries: not locally deleted, by display order then local id; by window id, equal
// orders by synchronised identity first.
TEST_F(WindowFacades, WindowTypeQueriesFilterAndOrderTheirRows)
{
    // The four columns that the queries filter and sort by; the rest keep their defaults.
    struct Made {
        int32_t window, order;
        bool search;
        int32_t mainTable;
    };
    std::vector<int32_t> ids;
    // Rows 0 and 3 are alike in all four columns, so only the second sort key can order them. Row
    // 1 is the one not meant for search, and row 2 has another window and main table.
    for (const Made& m : std::vector<Made>{{1, 5, true, 3}, {1, 2, false, 3}, {2, 2, true, 4}, {1, 5, true, 3}}) {
        WindowType type;
        type.SetWindowId(CW::WindowId::From(m.window));
        type.SetDisplayOrder(Int32(m.order));
        type.SetIsForSearch(Bool(m.search));
        type.SetMainTableId(CW::TableId::From(m.mainTable));
        type.Save(true);
        ids.push_back(type.GetConfigurableWindowWindowTypeID().GetId());
    }
    // The last row came from another client with a smaller identity.
    Reidentify<WindowType>(DbId(ids[3], 0), SyncOnly(3, 9, 1));
    // Order 2 gives rows 1 and 2, order 5 gives rows 0 and 3. The tie goes by local id here, so
    // row 3's smaller identity has no effect.
    EXPECT_EQ(IdsOf(WindowType::GetAll()), (std::vector<int32_t>{ids[1], ids[2], ids[0], ids[3]}));
    // The same tie goes the other way in this query: backup version 3 comes before 7, so row 3
    // stands ahead of row 0.
    EXPECT_EQ(IdsOf(WindowType::GetByWindowId(CW::WindowId::From(1))), (std::vector<int32_t>{ids[1], ids[3], ids[0]}));
    EXPECT_EQ(IdsOf(WindowType::GetBySearch(Bool(true))), (std::vector<int32_t>{ids[2], ids[0], ids[3]}));
    EXPECT_EQ(IdsOf(WindowType::GetBySearchAndMainTableId(Bool(true), CW::TableId::From(3))),
              (std::vector<int32_t>{ids[0], ids[3]}));
    // The temporary object ends with the statement, so no object is left on the row when the query
    // runs.
    WindowType(DbId(ids[0], 0)).Remove();
    EXPECT_EQ(IdsOf(WindowType::GetBySearch(Bool(true))), (std::vector<int32_t>{ids[2], ids[3]}));
    // A window type without a selector.
    EXPECT_EQ(WindowType::GetAll().GetElement(0).SelectorId, DbId(DbId::NEW_ID));
    // No selector was set, and both the query's record and the row's getter report that as
    // DbId::NEW_ID, not as a failed lookup.
    EXPECT_EQ(WindowType(DbId(ids[1], 0)).GetSelectorId().GetId(), DbId::NEW_ID);

    FacadeRecorder<WindowType::CallbackData_t> heard;
    const uint32_t number = WindowType::RegisterClassCallback(&FacadeRecorder<WindowType::CallbackData_t>::Receive, &heard);
    {
        WindowType type(DbId(ids[1], 0));
        type.SetDisplayOrder(Int32(9));
    }
    WindowType::UnregisterClassCallback(number);
    ASSERT_EQ(heard.Kinds(), (std::vector<uint32_t>{1}));
    // Display order is the fifth of the seven flags, and the only one set.
    EXPECT_EQ(FacadeClass<WindowType>::Flags(heard.records[0]),
              (std::vector<bool>{false, false, false, false, true, false, false}));
    // Order 9 moves row 1 from first to last, and the removed row 0 stays out.
    EXPECT_EQ(IdsOf(WindowType::GetAll()), (std::vector<int32_t>{ids[2], ids[3], ids[1]}));
}

// --- Selectors ------------------------------------------------------------------------------------

// OfflineData stays on the local row: its setter marks nothing and is heard by nobody, yet an
// unsaved change of it makes the row not up to date; the other columns are heard and mark.
TEST_F(WindowFacades, TheSelectorsOfflineDataIsLocalOnly)
{
    // Starts from a saved row without OfflineData, so its first value is written by the steps
    // below.
    DbId id;
    {
        Selector row;
        row.SetWindowId(CW::WindowId::From(3));
        row.Save(true);
        id = row.GetConfigurableWindowSelectorID();
    }
    const std::string own = std::to_string(id.GetId());
    // With the mark at 0, a later 1 can come only from a setter or save made after this point.
    Run("UPDATE ConfigurableWindowSelector SET DbSyncID = 12, DbSyncLocallyModified = 0 WHERE entry_id = " + own);
    // Both kinds of registration are used, on the class and on the object, since each has to stay
    // silent.
    FacadeRecorder<Selector::CallbackData_t> classHeard, rowHeard;
    const uint32_t number = Selector::RegisterClassCallback(&FacadeRecorder<Selector::CallbackData_t>::Receive, &classHeard);
    {
        Selector row(id);
        row.RegisterInstanceCallback(&FacadeRecorder<Selector::CallbackData_t>::Receive, &rowHeard);
        EXPECT_TRUE(row.IsUpToDate());
        row.SetOfflineData(Bytes("kept here"));
        // The value is held by the object and not yet stored, so IsUpToDate must count this column
        // although it has no flag in the records sent to listeners.
        EXPECT_FALSE(row.IsUpToDate());
        // Resetting makes the object count as up to date again without a save. The value is then
        // set anew, and that one is stored.
        row.ResetModificationFlags();
        EXPECT_TRUE(row.IsUpToDate());
        // Starts with a NUL and ends with 0xFF: six bytes that would be cut off or altered if they
        // were treated as text.
        row.SetOfflineData(Bytes(std::string("\0kept\xFF", 6)));
        row.Save(true);
        EXPECT_EQ(BytesOf(row.GetOfflineData()), std::string("\0kept\xFF", 6));
    }
    EXPECT_TRUE(classHeard.records.empty());
    EXPECT_TRUE(rowHeard.records.empty());
    // QUOTE shows the blob as hex, 00 then "kept" then FF, so the stored bytes are compared
    // exactly. The mark beside it is still 0 after the save.
    EXPECT_EQ(Query("SELECT QUOTE(OfflineData), DbSyncLocallyModified FROM ConfigurableWindowSelector WHERE entry_id = " + own),
              (std::vector<std::vector<std::string>>{{"X'006B657074FF'", "0"}}));
    EXPECT_EQ(BytesOf(Selector::GetOfflineData(DbId(id.GetId(), 0))), std::string("\0kept\xFF", 6));

    {
        Selector row(id);
        // No Save follows: the pending change is written when the object leaves its scope, as the
        // raw read of the mark below shows.
        row.SetSelectorType(CW::SelectorType::From(-1));
    }
    Selector::UnregisterClassCallback(number);
    ASSERT_EQ(classHeard.Kinds(), (std::vector<uint32_t>{1}));
    // Three flags, the selector type's first; the earlier changes of OfflineData have left no
    // trace in the record.
    EXPECT_EQ(FacadeClass<Selector>::Flags(classHeard.records[0]), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(One("SELECT DbSyncLocallyModified FROM ConfigurableWindowSelector WHERE entry_id = " + own), "1");
    // Writing another column must leave the stored OfflineData as it was.
    EXPECT_EQ(BytesOf(Selector::GetOfflineData(DbId(id.GetId(), 0))), std::string("\0kept\xFF", 6));
}

// --- The handler ------------------------------------------------------------------------------

// Every synchronised table's facade registers its builder, each table number once.
TEST_F(WindowFacades, TheHandlerRegistersEveryBuilderByItsTableNumber)
{
    TulvoSynchronize& handler = TulvoSynchronize::Instance();
    ASSERT_EQ(handler.GetSynchronisedTables().GetSize(), static_cast<uint32_t>(KYL_SYNCHRONISED_DESCRIPTION_COUNT));
    // The sorted numbers must equal 0, 1, 2 and so on up to the count less one. With the count
    // already checked, a number used twice would leave a gap and fail.
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < handler.GetSynchronisedTables().GetSize(); ++i)
        numbers.push_back(handler.GetSynchronisedTables().GetElement(i)->GetSyncTableNumber());
    std::sort(numbers.begin(), numbers.end());
    std::vector<int32_t> expected;
    for (int32_t n = 0; n < KYL_SYNCHRONISED_DESCRIPTION_COUNT; ++n) {
        expected.push_back(n);
        // The lookup by number is checked apart from the list, as it could return the wrong table
        // even when the list is complete.
        EXPECT_EQ(handler.GetSynchronisedTable(n)->GetSyncTableNumber(), n);
    }
    EXPECT_EQ(numbers, expected);
    // Two numbers are fixed by value. The checks above would still pass if two tables swapped
    // numbers, while timestamps are looked up by table number.
    EXPECT_EQ(FacadePeer<TableLink>::BuilderTableNumber(), 21);
    EXPECT_EQ(FacadePeer<Selector>::BuilderTableNumber(), 15);
}

// The handler's FlushAll writes the changes row objects still hold, table by table in
// table-number order.
TEST_F(WindowFacades, FlushAllWritesEveryFacadesHeldChangesInTableNumberOrder)
{
    StatementLog::Start();
    Db();
    // Rows made in the reverse of the table order, each left with a change it holds.
    TableLink link;
    link.Save(true);
    FieldEntry field;
    field.Save(true);
    Sizer sizer;
    sizer.Save(true);
    WindowType type;
    type.Save(true);
    Selector selector;
    selector.Save(true);
    ConfigurableWindowTableTypeAccess tableType;
    tableType.Save(true);
    // Setters only, without a save. The six objects stay alive until the test ends, so their own
    // end cannot write these changes before FlushAll does.
    link.SetDisplayOrder(Int32(1));
    field.SetDisplayOrder(Int32(1));
    sizer.SetDisplayOrder(Int32(1));
    type.SetDisplayOrder(Int32(1));
    selector.SetWindowId(CW::WindowId::From(1));
    tableType.SetDisplayOrder(Int32(1));
    // Drops the inserts and other set-up statements, leaving only what the flush writes.
    StatementLog::Clear();
    TulvoSynchronize::FlushAll();
    std::vector<std::string> tables;
    for (const std::string& statement : StatementLog::Writes())
        tables.push_back(statement.substr(0, statement.find(" SET")));
    // The order runs from table type (0) through selector (15) to table link (21), the reverse of
    // the order in which the rows were made and changed.
    EXPECT_EQ(tables, (std::vector<std::string>{
                          "UPDATE ConfigurableWindowTableType", "UPDATE ConfigurableWindowSelector",
                          "UPDATE ConfigurableWindowWindowType", "UPDATE ConfigurableWindowGUISizer",
                          "UPDATE ConfigurableWindowGUIEntry", "UPDATE ConfigurableWindowTableLinkEntry"}));
    // The link object is still open, so the raw read shows that the flush stored its value and did
    // not wait for the object to end.
    EXPECT_EQ(One("SELECT DisplayOrder FROM ConfigurableWindowTableLinkEntry"), "1");
}

}  // namespace
