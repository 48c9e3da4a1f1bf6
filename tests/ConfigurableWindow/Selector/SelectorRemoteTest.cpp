// The selector kinds in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster: remote mode has no local selector rows.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Database/SilentServer.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using Data = CW::SelectorSelection::Data_t;

const CW::WindowId kWindow = CW::WindowId::From(9);

// Remote mode from the start, before any facade exists.
void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("selector-remote-test");
    UseRemoteDatabase = 1;
}
const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

class RemoteSelectorTest : public RemoteModeTest {
protected:
    static DbId StoreView()
    {
        ConfigurableWindowWindowEntryAccess row;
        row.SetWindowId(kWindow);
        row.Save(true);
        return row.GetConfigurableWindowWindowEntryID();
    }
    static Buffer ToView(const DbId& view)
    {
        Data selection;
        selection.targetKind = Data::VIEW_TARGET;
        selection.targetId = view;
        return selection.Serialise();
    }
    // A view of window type `type` holding one checkbox on field `index` of table `table`'s
    // first text sub-table, and with `valueList` a value-list entry on field 1 of its first
    // table sub-table; its id with both parts.
    static DbId ViewWithBox(const CW::WindowId& type, const char* name, const CW::TableId& table,
                            const CW::SubTableIndex& index, bool valueList = false)
    {
        const DbId id = viewdef::StoreView(type.Val(), viewdef::ViewBlob(name, CW::SelectedEntryWindow::Config_t()));
        const auto entry = [&](const CW::NormalEntryType& kind, int32_t order, const CW::FieldType& field,
                               const CW::SubTableIndex& at) {
            ConfigurableWindowGUIEntryAccess row(
                viewdef::StoreEntry(id, viewdef::kTop, kind, order, viewdef::ElementRecord(name), field));
            row.SetFieldTableId(table);
            row.SetFieldSubTableIndex(at);
            row.Save(true);
        };
        entry(CW::NormalGuiElement::BooleanType, 0, CW::Configuration::BoolFieldType, index);
        if (valueList)
            entry(CW::NormalGuiElement::TableType, 1, CW::Configuration::TableFieldType, kListIndex);
        return ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(id);
    }
    static constexpr const char* kListColumn = "TableEntries_1_CEID";
    inline static const CW::SubTableIndex kListIndex = CW::SubTableIndex::From(1);
    // Window type `type` on table `table`, its views chosen by a boolean selector on the
    // field: `yes` when it is ticked, else `no`.
    static void StoreBooleanType(const CW::WindowId& type, const CW::TableId& table, const CW::SubTableIndex& index,
                                 const Buffer& yes, const Buffer& no)
    {
        CW::BooleanSelector::Configuration_t boolean;
        boolean.field = CW::Configuration::FieldEntry_t(CW::RelationPath(), CW::Configuration::BoolFieldType, table,
                                                        CW::SubTableId::From(0), index);
        boolean.trueSelection = yes;
        boolean.falseSelection = no;
        ConfigurableWindowSelectorAccess selector;
        selector.SetWindowId(type);
        selector.SetSelectorType(CW::Selector::BOOLEAN_SELECTOR_ID);
        selector.SetOnlineData(CW::BooleanSelector::ToBlob(boolean));
        selector.Save(true);
        ConfigurableWindowWindowTypeAccess typeRow(viewdef::StoreType(type.Val(), "Consultation", table.Val()));
        typeRow.SetSelectorType(CW::Selector::BOOLEAN_SELECTOR_ID);
        typeRow.SetSelectorId(selector.GetConfigurableWindowSelectorID());
        typeRow.Save(true);
    }
    // The root window of `type` on record `record` (DbId::NEW_ID: a new one) in `parent`.
    static std::unique_ptr<CW::ConfigurableWindow> Open(wxFrame* parent, const CW::WindowId& type, const DbId& record)
    {
        using Window = CW::ConfigurableWindow;
        return std::unique_ptr<Window>(Window::GetInstance(
            nullptr, false, parent, type, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), record,
            MyArray<CW::TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(), Window::AddCallback_t(), nullptr,
            CW::RelationPath(), MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false));
    }
    std::string Log()
    {
        std::ifstream in(data / "exceptions.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(RemoteSelectorTest, TheLocalKindHasNoRowOfItsOwnThere)
{
    const DbId first = StoreView();
    const DbId second = StoreView();
    ConfigurableWindowSelectorAccess row;
    row.SetWindowId(kWindow);
    row.SetSelectorType(CW::Selector::LOCAL_SELECTOR_ID);
    row.SetOnlineData(ToView(second));
    row.Save(true);
    const DbId id = row.GetConfigurableWindowSelectorID();

    CW::ConfigurableWindow window;
    const auto choose = [&](const CW::SelectorType& type) {
        const std::unique_ptr<CW::Selector> selector(CW::Selector::Instanciate(&window, type, id, kWindow));
        return selector->SelectWindowEntry(window).GetLocalId();
    };
    // The empty selection: the window type's first view, whatever another row may hold.
    EXPECT_EQ(choose(CW::Selector::LOCAL_SELECTOR_ID), first.GetLocalId());
    EXPECT_EQ(choose(CW::Selector::GLOBAL_SELECTOR_ID), second.GetLocalId());

    // Storing a local choice writes nothing and says so; the global one reaches the server.
    CW::LocalGlobalSelector(id, kWindow, true).StoreSelection(Data(ToView(first)));
    EXPECT_NE(Log().find("keeps no selection in remote mode"), std::string::npos);
    EXPECT_EQ(choose(CW::Selector::GLOBAL_SELECTOR_ID), second.GetLocalId());
    CW::LocalGlobalSelector(id, kWindow, false).StoreSelection(Data(ToView(first)));
    EXPECT_EQ(Data(ConfigurableWindowSelectorAccess::GetOnlineData(id)).targetId.GetLocalId(), first.GetLocalId());

    // Suppression reads no local blob either, and removes the row.
    CW::Selector::Suppress(id, kWindow);
    EXPECT_THROW(ConfigurableWindowSelectorAccess::GetOnlineData(id), MyException);
}

// A window whose boolean selector picks its view by the checkbox it shows, on a new record:
// with the server silent, the space bar on the checkbox ticks it, the record holds it and the
// window switches its own view at once, with nothing sent; once the server answers again, the
// record's save stores it, read back with SQL.
TEST_F(RemoteSelectorTest, ACheckboxOnTheSelectorsFieldWhileTheServerIsSilent)
{
    LoopbackProxy proxy(suite->server.host.c_str(), suite->server.port);
    StartRegistry(false, proxy.Port());
    const CW::TableId table = CW::TableId::From(5);
    const CW::WindowId type = CW::WindowId::From(40);
    const CW::SubTableId subTable = CW::SubTableId::From(0);
    const CW::SubTableIndex index = CW::SubTableIndex::From(2);
    ConfiguredTableTypes::Store(table.Val(), "Consultations", {{0, 1}, {}, {}, {}},
                                {{CW::Configuration::TextStorageType, 0, 2, "Actif",
                                  CW::Configuration::BoolFieldType}});
    // Two views of one checkbox on the field: "no" first, the type's view for an unticked box.
    const DbId no = ViewWithBox(type, "Non", table, index);
    const DbId yes = ViewWithBox(type, "Oui", table, index);
    StoreBooleanType(type, table, index, ToView(yes), ToView(no));

    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "Consultation"),
                                                             [](wxFrame* f) { f->Destroy(); });
    using Window = CW::ConfigurableWindow;
    std::unique_ptr<Window> window = Open(frame.get(), type, DbId(DbId::NEW_ID));
    ASSERT_NE(window, nullptr);
    frame->Show();
    ASSERT_EQ(window->GetWindowEntryId().GetLocalId(), no.GetLocalId());
    const std::vector<CW::BooleanEntry*> boxes = guitest::All<CW::BooleanEntry>(window.get());
    ASSERT_EQ(boxes.size(), 1u);
    CW::BooleanEntry& box = *boxes.front();
    box.SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return box.HasFocus(); }));

    ClearStatements();
    auto silence = std::make_unique<SilentServer>(proxy);
    ConfigurableWindowDataAccess& record = window->GetDataAccessor(CW::RelationPath(), table);
    wxUIActionSimulator().Char(' ');
    // The window typed in switches its own view too, as in local mode.
    const bool held = guitest::WaitUntil(
        [&] {
            return box.GetValue() && record.GetBooleanEntries(subTable, index).GetValue() &&
                   window->GetWindowEntryId().GetLocalId() == yes.GetLocalId();
        },
        std::chrono::seconds(3));
    const bool silentThrough = !silence->Answered();
    silence.reset();
    EXPECT_TRUE(held && silentThrough) << "ticked " << box.GetValue() << ", held by the record "
                                       << record.GetBooleanEntries(subTable, index).GetValue() << ", on view "
                                       << window->GetWindowEntryId().GetLocalId() << ", before the server answered "
                                       << silentThrough;
    EXPECT_TRUE(Statements().empty()) << testing::PrintToString(Statements());

    ASSERT_TRUE(window->GetDataHandler()->Save(false, true));
    const DbId stored = record.GetConfigurableWindowData();
    EXPECT_EQ(One("SELECT string_agg(\"TextEntries_2\", ',') FROM \"ConfigurableWindowTableDataText\" WHERE "
                  "\"TableId\" = 5"),
              "1");
    window.reset();

    // Two windows on the stored record: the key in one switches both views at once, from the
    // views they read when they opened, with nothing sent; the untick is stored once the server
    // answers again.
    const auto open = [&](wxFrame* parent) { return Open(parent, type, stored); };
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> other(new wxFrame(nullptr, wxID_ANY, "Consultation"),
                                                             [](wxFrame* f) { f->Destroy(); });
    std::unique_ptr<Window> watching = open(other.get());
    std::unique_ptr<Window> typing = open(frame.get());
    ASSERT_TRUE(watching != nullptr && typing != nullptr);
    other->Show();
    ASSERT_EQ(watching->GetWindowEntryId().GetLocalId(), yes.GetLocalId());
    const std::vector<CW::BooleanEntry*> typed = guitest::All<CW::BooleanEntry>(typing.get());
    ASSERT_EQ(typed.size(), 1u);
    typed.front()->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return typed.front()->HasFocus(); }));
    ClearStatements();
    silence = std::make_unique<SilentServer>(proxy);
    wxUIActionSimulator().Char(' ');
    const bool switched = guitest::WaitUntil(
        [&] {
            return !typed.front()->GetValue() && watching->GetWindowEntryId().GetLocalId() == no.GetLocalId() &&
                   typing->GetWindowEntryId().GetLocalId() == no.GetLocalId();
        },
        std::chrono::seconds(3));
    const bool silentWhileSwitched = !silence->Answered();
    silence.reset();
    EXPECT_TRUE(switched && silentWhileSwitched)
        << "unticked " << !typed.front()->GetValue() << ", the other window on view "
        << watching->GetWindowEntryId().GetLocalId() << ", the window typed in on view "
        << typing->GetWindowEntryId().GetLocalId() << ", before the server answered " << silentWhileSwitched;
    EXPECT_TRUE(Statements().empty()) << testing::PrintToString(Statements());
    ASSERT_TRUE(typing->GetDataHandler()->Save(false, true));
    EXPECT_EQ(One("SELECT string_agg(\"TextEntries_2\", ',') FROM \"ConfigurableWindowTableDataText\" WHERE "
                  "\"TableId\" = 5"),
              "0");
    typing.reset();
    watching.reset();
}

// What a switch reads below the selector's own selection, read at the window's opening: a
// selection with no target (the type's first view), a chained selector; the element rows of a
// view this process never built, and the value list an entry of that view shows. On a stored
// record, with the server silent, the space bar on the checkbox switches the window typed in
// within 3 s with nothing sent (and a pick in the new view's value list is held with nothing
// sent); the new values are stored once the server answers again.
TEST_F(RemoteSelectorTest, ASwitchBelowTheSelectionReadsNothingWhileTheServerIsSilent)
{
    LoopbackProxy proxy(suite->server.host.c_str(), suite->server.port);
    StartRegistry(false, proxy.Port());
    const CW::SubTableId subTable = CW::SubTableId::From(0);
    const CW::SubTableIndex index = CW::SubTableIndex::From(2);
    const auto chained = [](const CW::WindowId& type, const CW::SelectorType& kind, const Buffer& blob) {
        ConfigurableWindowSelectorAccess row;
        row.SetWindowId(type);
        row.SetSelectorType(kind);
        row.SetOnlineData(blob);
        row.Save(true);
        Data selection;
        selection.targetKind = Data::SELECTOR_TARGET;
        selection.targetSelectorType = kind;
        selection.targetId = row.GetConfigurableWindowSelectorID();
        return selection.Serialise();
    };
    // What the selection of the view the key switches to holds: nothing, a chained selector,
    // the view itself.
    enum class Below { NoTarget, Chained, View };
    const struct {
        const char* name;
        Below below;
        bool ticked;
        // The view switched to shows a value list.
        bool valueList;
    } cases[] = {
        {"a selection with no target", Below::NoTarget, true, false},
        {"a chained selector", Below::Chained, false, false},
        {"a view with a value list", Below::View, false, true},
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CW::TableId table = CW::TableId::From(6 + n);
        const CW::WindowId type = CW::WindowId::From(41 + n);
        ++n;
        ConfiguredTableTypes::Store(
            table.Val(), "Consultations", {{0, 1}, {}, {0, 1}, {}},
            {{CW::Configuration::TextStorageType, 0, 2, "Actif", CW::Configuration::BoolFieldType},
             {CW::Configuration::TableStorageType, 0, kListIndex.Val(), "Urgence", CW::Configuration::TableFieldType}});
        int32_t order = 0;
        const auto addChoice = [&](const char* name) {
            ConfigurableWindowTableContentAccess row;
            row.SetTableId(table);
            row.SetSubTableId(subTable);
            row.SetSubTableIndex(kListIndex);
            row.SetName(MyString("%s", name));
            row.SetValue(MyString("%s", name));
            row.SetDisplayOrder(Int32(order++));
            row.Save(true);
        };
        addChoice("Normale");
        addChoice("Urgente");
        // The value list in both views: the record's value is then read by the view shown at
        // the opening, and the view switched to reads only its own list.
        const DbId no = ViewWithBox(type, "Non", table, index, c.valueList);
        const DbId yes = ViewWithBox(type, "Oui", table, index, c.valueList);
        // The view the key switches to, below the ticked or the unticked box's selection.
        Buffer below;
        if (c.below == Below::NoTarget)
            below = Data().Serialise();
        else if (c.below == Below::Chained)
            below = chained(type, CW::Selector::DEFAULT_SELECTOR_ID, CW::DefaultSelector::WrapSelection(ToView(yes)));
        else
            below = ToView(yes);
        // Ticked, "yes" or what lies below; unticked, "no" or what lies below.
        StoreBooleanType(type, table, index, c.ticked ? ToView(yes) : below, c.ticked ? below : ToView(no));
        const DbId expected = c.ticked ? no : yes;

        const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "Consultation"),
                                                                 [](wxFrame* f) { f->Destroy(); });
        DbId stored(DbId::NEW_ID);
        {
            std::unique_ptr<CW::ConfigurableWindow> creating = Open(frame.get(), type, DbId(DbId::NEW_ID));
            ASSERT_NE(creating, nullptr);
            ConfigurableWindowDataAccess& record = creating->GetDataAccessor(CW::RelationPath(), table);
            record.SetBooleanEntries(Bool(c.ticked), subTable, index);
            ASSERT_TRUE(creating->GetDataHandler()->Save(false, true));
            stored = record.GetConfigurableWindowData();
        }
        std::unique_ptr<CW::ConfigurableWindow> window = Open(frame.get(), type, stored);
        ASSERT_NE(window, nullptr);
        frame->Show();
        ASSERT_EQ(window->GetWindowEntryId().GetLocalId(), (c.ticked ? yes : no).GetLocalId());
        const std::vector<CW::BooleanEntry*> boxes = guitest::All<CW::BooleanEntry>(window.get());
        ASSERT_EQ(boxes.size(), 1u);
        boxes.front()->SetFocus();
        ASSERT_TRUE(guitest::WaitUntil([&] { return boxes.front()->HasFocus(); }));

        ClearStatements();
        auto silence = std::make_unique<SilentServer>(proxy);
        wxUIActionSimulator().Char(' ');
        const bool switched = guitest::WaitUntil(
            [&] { return window->GetWindowEntryId().GetLocalId() == expected.GetLocalId(); }, std::chrono::seconds(3));
        // The value list of the view shown (the one replaced stays, hidden), or null.
        const auto shownList = [&]() -> CW::TableEntry* {
            std::vector<CW::TableEntry*> lists = guitest::All<CW::TableEntry>(window.get());
            std::erase_if(lists, [](const CW::TableEntry* list) { return !list->IsShownOnScreen(); });
            return lists.size() == 1 ? lists.front() : nullptr;
        };
        if (switched && c.valueList) {
            // The second value picked, as the toolkit reports a pick: the selection, then its
            // event.
            ASSERT_NE(shownList(), nullptr);
            CW::TableEntry& list = *shownList();
            ASSERT_EQ(list.GetChoices().GetSize(), 2u);
            list.SetSelection(1);
            wxCommandEvent event(wxEVT_COMBOBOX, list.GetId());
            event.SetEventObject(&list);
            event.SetInt(1);
            list.ProcessWindowEvent(event);
        }
        const bool silentThrough = !silence->Answered();
        silence.reset();
        EXPECT_TRUE(switched && silentThrough) << "on view " << window->GetWindowEntryId().GetLocalId()
                                               << ", before the server answered " << silentThrough;
        EXPECT_TRUE(Statements().empty()) << testing::PrintToString(Statements());
        ASSERT_TRUE(window->GetDataHandler()->Save(false, true));
        EXPECT_EQ(One("SELECT string_agg(\"TextEntries_2\", ',') FROM \"ConfigurableWindowTableDataText\" WHERE "
                      "\"TableId\" = " +
                      std::to_string(table.Val())),
                  c.ticked ? "0" : "1");
        if (c.valueList) {
            EXPECT_EQ(One(std::string("SELECT \"") + kListColumn +
                          "\"::text FROM \"ConfigurableWindowTableDataTable\" WHERE \"TableId\" = " +
                          std::to_string(table.Val())),
                      One("SELECT \"entry_id\"::text FROM \"ConfigurableWindowTableContent\" WHERE \"TableId\" = " +
                          std::to_string(table.Val()) + " AND \"Name\" = 'Urgente'"));
            // A value added after the opening is listed by the next view built.
            addChoice("Differee");
            const std::vector<CW::BooleanEntry*> shownBoxes = guitest::All<CW::BooleanEntry>(window.get());
            const auto box = std::find_if(shownBoxes.begin(), shownBoxes.end(),
                                          [](const CW::BooleanEntry* b) { return b->IsShownOnScreen(); });
            ASSERT_NE(box, shownBoxes.end());
            (*box)->SetFocus();
            ASSERT_TRUE(guitest::WaitUntil([&] { return (*box)->HasFocus(); }));
            wxUIActionSimulator().Char(' ');
            EXPECT_TRUE(guitest::WaitUntil([&] {
                return window->GetWindowEntryId().GetLocalId() == no.GetLocalId() && shownList() != nullptr &&
                       shownList()->GetChoices().GetSize() == 3;
            }));
        }
        window.reset();
    }
}

}  // namespace
