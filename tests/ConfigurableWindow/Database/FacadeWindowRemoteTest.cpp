// The window-definition facades in remote mode (the program's main sets the flag), on the
// PostgreSQL test cluster: rows and references are forwarded to the remote classes, the
// queries give copies in the remote order, and the selectors' local-only OfflineData is
// refused rather than reached through a local row that does not exist.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "tests/ConfigurableWindow/Database/FacadeCases.h"
#include "tests/ConfigurableWindow/Database/FacadeValueSupport.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using Selector = ConfigurableWindowSelectorAccess;
using WindowType = ConfigurableWindowWindowTypeAccess;
using WindowEntry = ConfigurableWindowWindowEntryAccess;
using Sizer = ConfigurableWindowGUISizerAccess;
using Special = ConfigurableWindowGUISpecialEntryAccess;
using FieldEntry = ConfigurableWindowGUIEntryAccess;
using TableLink = ConfigurableWindowTableLinkEntryAccess;

// The builders still open a local cache, in the test's data directory.
class WindowRemote : public RemoteModeTest {
protected:
    // Searches the statements logged since the last ClearStatements. It returns their full text
    // and not a count, so that a failed comparison with an empty list shows what was sent.
    std::vector<std::string> Sent(const std::string& fragment)
    {
        std::vector<std::string> found;
        for (const std::string& statement : Statements())
            if (statement.find(fragment) != std::string::npos)
                found.push_back(statement);
        return found;
    }
    // A parent of DbId::NEW_ID places the sizer directly in the window entry. The row object is
    // gone on return, and callers go on with the id alone.
    DbId NewSizer(const DbId& entry, const DbId& parent, int32_t order)
    {
        Sizer sizer;
        sizer.SetWindowEntryID(entry);
        sizer.SetParentGUISizerID(parent);
        sizer.SetDisplayOrder(Int32(order));
        sizer.Save(true);
        return sizer.GetConfigurableWindowGUISizerID();
    }
};

// A window definition written through the facades lands on the server with its references as
// the targets' identities; the queries send the remote orders and hand out copies.
TEST_F(WindowRemote, AWindowDefinitionIsForwardedAndReadBackInTheRemoteOrder)
{
    DbId selector;
    {
        Selector row;
        row.SetSelectorType(CW::SelectorType::From(2));
        // The length is given because the bytes end in a NUL that a plain literal would lose.
        // Backslash, newline, 0xC7 and NUL are bytes that text escaping could damage; they come
        // back below as hex 5c 0a c7 00.
        row.SetOnlineData(Bytes(std::string("\\\n\xC7\0", 4)));
        row.Save(true);
        selector = row.GetConfigurableWindowSelectorID();
    }
    {
        WindowType type;
        type.SetWindowId(CW::WindowId::From(9));
        type.SetName("Dossier");
        // Only the local id is passed, so the facade has to work out the identity that the server
        // column stores.
        type.SetSelectorId(DbId(selector.GetId(), 0));
        type.Save(true);
        EXPECT_EQ(type.GetSelectorId().GetId(), selector.GetId());
    }
    // A row made on the server carries -1 for backup version and client, and its identity is
    // completed by the server's own row id.
    EXPECT_EQ(One("SELECT \"SelectorId_BV\" || ',' || \"SelectorId_CID\" || ',' || \"SelectorId_CEID\" FROM "
                  "\"ConfigurableWindowWindowType\""),
              "-1,-1," + std::to_string(selector.GetId()));
    EXPECT_EQ(One("SELECT encode(\"OnlineData\", 'hex') FROM \"ConfigurableWindowSelector\""), "5c0ac700");
    const auto types = WindowType::GetByWindowId(CW::WindowId::From(9));
    ASSERT_EQ(types.GetSize(), 1u);
    // A query result names its target by synchronised identity only. The id getter on the next
    // line turns that into the row's id.
    EXPECT_FALSE(types.GetElement(0).SelectorId.HasNormal());
    EXPECT_EQ(Selector::GetConfigurableWindowSelectorID(types.GetElement(0).SelectorId).GetId(), selector.GetId());

    DbId entry;
    {
        WindowEntry row;
        row.SetWindowId(CW::WindowId::From(9));
        row.SetDisplayData(Bytes("view"));
        row.Save(true);
        entry = row.GetConfigurableWindowWindowEntryID();
    }
    const DbId root = NewSizer(entry, DbId(DbId::NEW_ID), 0);
    // The sizer with display order 5 is made before the one with 1, so sorting by id and sorting
    // by display order give different results.
    const DbId late = NewSizer(entry, root, 5);
    const DbId early = NewSizer(entry, root, 1);
    // The fields are made in falling display order for the same reason: "field 2" must come back
    // first although it has the higher id.
    for (int order : {4, 2}) {
        FieldEntry field;
        field.SetParentGUISizerID(early);
        field.SetWindowEntryID(entry);
        // The largest unsigned 32-bit value checks that the index is not squeezed through a signed
        // 32-bit column on its way to the server and back.
        field.SetFieldSubTableIndex(CW::SubTableIndex::From(4294967295u));
        field.SetFieldType(CW::FieldType::FromRaw(-1000000004));
        field.SetDisplayOrder(Int32(order));
        field.SetDisplayData(Bytes("field " + std::to_string(order)));
        field.Save(true);
    }
    {
        Special special;
        special.SetWindowEntryID(entry);
        special.SetParentGUISizerID(early);
        special.Save(true);
        TableLink link;
        link.SetWindowEntryID(entry);
        link.SetParentGUISizerID(early);
        link.SetFieldRelationId(CW::RelationId::From(11));
        link.Save(true);
    }

    // Drops the statements of the set-up, so that the counts below cover only the queries that
    // follow.
    ClearStatements();
    const auto entries = WindowEntry::GetByWindowId(CW::WindowId::From(9));
    ASSERT_EQ(IdsOf(entries), (std::vector<int32_t>{entry.GetId()}));
    // This has to be checked before the sizer queries run, since those do send an ORDER BY.
    EXPECT_EQ(Sent("ORDER BY"), std::vector<std::string>()) << "the window entries come in the server's order";
    // Both arguments hold a local id only; the query has to complete them before it can compare
    // them with the stored identities.
    const auto children = Sizer::GetByWindowAndParent(DbId(entry.GetId(), 0), DbId(root.GetId(), 0));
    EXPECT_EQ(IdsOf(children), (std::vector<int32_t>{early.GetId(), late.GetId()}));
    EXPECT_FALSE(children.GetElement(0).WindowEntryID.HasNormal());
    EXPECT_EQ(children.GetElement(0).WindowEntryID.GetLocalId(), entry.GetId());
    // Asking for no parent finds just the root; the two sizers inside it are not direct children
    // of the window entry.
    EXPECT_EQ(IdsOf(Sizer::GetByWindowAndParent(entry, DbId(DbId::NEW_ID))), (std::vector<int32_t>{root.GetId()}));

    auto fields = FieldEntry::GetBySizer(entry, early);
    ASSERT_EQ(fields.GetSize(), 2u);
    EXPECT_EQ(BytesOf(fields.GetElement(0).DisplayData), "field 2");
    EXPECT_EQ(fields.GetElement(0).FieldSubTableIndex.Val(), 4294967295u);
    EXPECT_EQ(fields.GetElement(0).FieldType.RawVal(), -1000000004);
    // A copy: changing it changes neither the row nor the server.
    fields.GetElement(0).DisplayData = Bytes("changed");
    // The static getter asks for the row again by its id, so it shows whether the change above
    // went further than the copy.
    EXPECT_EQ(BytesOf(FieldEntry::GetDisplayData(DbId(fields.GetElement(0).Id.GetId(), 0))), "field 2");
    EXPECT_EQ(Special::GetBySizer(entry, early).GetSize(), 1u);
    const auto links = TableLink::GetBySizer(entry, early);
    ASSERT_EQ(links.GetSize(), 1u);
    EXPECT_EQ(links.GetElement(0).FieldRelationId, CW::RelationId::From(11));
    // The path was not set on this link, and it reads back as an empty path.
    EXPECT_EQ(links.GetElement(0).FieldRelationPath, CW::RelationPath());
    // The sizer, field, special and table-link queries each sorted by display order alone.
    EXPECT_EQ(Sent("ORDER BY \"DisplayOrder\"").size(), 5u);
    // The five statements are two sizer queries and one each for fields, specials and table links.
    // A second sort column would follow the first after a comma, which is the fragment looked for
    // here.
    EXPECT_EQ(Sent("ORDER BY \"DisplayOrder\" ,").size(), 0u);
    EXPECT_EQ(Sent("DbSyncLocally"), std::vector<std::string>()) << "no deletion filter remotely";

    {
        // Element 1 is "field 4". Its id comes straight from the query result, so this also checks
        // that such an id can open the row.
        FieldEntry row(fields.GetElement(1).Id);
        EXPECT_EQ(row.GetParentGUISizerID().GetId(), early.GetId());
        row.SetParentGUISizerID(late);
        row.Save(false);
    }
    // The move takes the row out of one sizer's list and into the other's; "field 2" stays where
    // it was.
    EXPECT_EQ(FieldEntry::GetBySizer(entry, early).GetSize(), 1u);
    EXPECT_EQ(FieldEntry::GetBySizer(entry, late).GetSize(), 1u);
    {
        Sizer row(late);
        row.Remove();
    }
    // Of the three sizers, root and early are left. The count has no filter, so a row that was
    // merely marked as deleted would still be counted.
    EXPECT_EQ(One("SELECT COUNT(*) FROM \"ConfigurableWindowGUISizer\""), "2") << "a remote row is deleted for good";
}

// OfflineData has no remote column and no local row in remote mode: its members are refused;
// the static getter translates through the server, then reads the local table.
TEST_F(WindowRemote, TheSelectorsOfflineDataIsRefusedInRemoteMode)
{
    Selector row;
    // All three members raise the same text, and the function name given with it tells them apart.
    const std::string refusal = "Local-only column, no local row in remote mode";
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.GetOfflineData(); }, "GetOfflineData", refusal.c_str());
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.SetOfflineData(Bytes("x")); }, "SetOfflineData", refusal.c_str());
    ExpectRaises<DbTableAccess::InvalidUsage>([&] { row.SetDefaultOfflineData(Bytes("x")); }, "SetDefaultOfflineData",
                                              refusal.c_str());
    // The refused calls must not leave the object unusable: its other columns can still be set and
    // saved.
    row.SetWindowId(CW::WindowId::From(4));
    row.Save(true);
    const DbId id = row.GetConfigurableWindowSelectorID();
    EXPECT_TRUE(row.IsUpToDate());
    // Neither the save nor IsUpToDate may mention the column to the server, which does not have
    // it.
    EXPECT_EQ(Sent("OfflineData"), std::vector<std::string>());
    EXPECT_EQ(One("SELECT \"WindowId\" FROM \"ConfigurableWindowSelector\""), "4");
    // No local row has that id.
    EXPECT_THROW(Selector::GetOfflineData(DbId(id.GetId(), 0)), MyException);
    // Here the failure comes one step earlier: no server row has the identity (5, 6, 99), so the
    // translation to a local id raises, under its own function name.
    ExpectRaises<DbTableAccess::InvalidUsage>(
        [] { Selector::GetOfflineData(DbId(false, 0, 0, 5, 6, 99)); }, "GetConfigurableWindowSelectorID",
        "Cannot get normal ID of a non-existing element");
}

// The remote rows are heard in the facades' form: a move to another sizer with only its flag.
TEST_F(WindowRemote, AMoveOfARemoteRowIsHeardWithItsFlagOnly)
{
    using Record = Special::CallbackData_t;
    DbId entry;
    {
        WindowEntry row;
        row.Save(true);
        entry = row.GetConfigurableWindowWindowEntryID();
    }
    const DbId a = NewSizer(entry, DbId(DbId::NEW_ID), 0);
    const DbId b = NewSizer(entry, DbId(DbId::NEW_ID), 1);
    FacadeRecorder<Record> heard;
    const uint32_t number = Special::RegisterClassCallback(&FacadeRecorder<Record>::Receive, &heard);
    DbId id;
    {
        Special row;
        row.SetWindowEntryID(entry);
        row.SetParentGUISizerID(a);
        row.Save(true);
        id = row.GetConfigurableWindowGUISpecialEntryID();
    }
    // The two setters before the first save are not heard separately; the new row arrives as a
    // single record of kind 0.
    ASSERT_EQ(heard.Kinds(), (std::vector<uint32_t>{0}));
    heard.Clear();
    {
        Special row(id);
        row.SetParentGUISizerID(b);
        // The same sizer named by its local id alone is not a change, so the two calls together
        // give one record.
        row.SetParentGUISizerID(DbId(b.GetId(), 0));
    }
    Special::UnregisterClassCallback(number);
    ASSERT_EQ(heard.Kinds(), (std::vector<uint32_t>{1}));
    const Record& record = heard.records[0];
    EXPECT_TRUE(record.ParentGUISizerIDModified);
    // The row's reference to the window entry must not be reported along with the move, although
    // both columns are references of the same kind.
    EXPECT_FALSE(record.WindowEntryIDModified || record.SpecialEntryTypeModified || record.DisplayOrderModified ||
                 record.DisplayDataModified);
}

}  // namespace
