// The selector kinds in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster: remote mode has no local selector rows.

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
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

// The relay silent for ten seconds at most, so that a key whose handling waits for the server
// shows as late rather than holding the test; back to relaying when it ends.
class Silence {
public:
    explicit Silence(LoopbackProxy& proxy) : proxy(proxy)
    {
        proxy.SetSilent(true);
        thread = std::thread([this] {
            for (int i = 0; i < 100 && !ending; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            this->proxy.SetSilent(false);
            answered = true;
        });
    }
    ~Silence()
    {
        ending = true;
        thread.join();
    }
    // Whether the server answers again already.
    bool Answered() const { return answered; }

private:
    LoopbackProxy& proxy;
    std::atomic<bool> ending{false};
    std::atomic<bool> answered{false};
    std::thread thread;
};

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
// with the server silent, the space bar on the checkbox ticks it and the record holds it at
// once, the key's handling waiting for nothing; once the server answers again, the record's
// save stores it, read back with SQL.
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
    const auto view = [&](const char* name) {
        const DbId id = viewdef::StoreView(type.Val(), viewdef::ViewBlob(name, CW::SelectedEntryWindow::Config_t()));
        ConfigurableWindowGUIEntryAccess entry(viewdef::StoreEntry(id, viewdef::kTop, CW::NormalGuiElement::BooleanType,
                                                                   0, viewdef::ElementRecord("Actif"),
                                                                   CW::Configuration::BoolFieldType));
        entry.SetFieldTableId(table);
        entry.SetFieldSubTableIndex(index);
        entry.Save(true);
        return ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(id);
    };
    const DbId no = view("Non");
    const DbId yes = view("Oui");
    CW::BooleanSelector::Configuration_t boolean;
    boolean.field = CW::Configuration::FieldEntry_t(CW::RelationPath(), CW::Configuration::BoolFieldType, table,
                                                    subTable, index);
    boolean.trueSelection = ToView(yes);
    boolean.falseSelection = ToView(no);
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(type);
    selector.SetSelectorType(CW::Selector::BOOLEAN_SELECTOR_ID);
    selector.SetOnlineData(CW::BooleanSelector::ToBlob(boolean));
    selector.Save(true);
    {
        ConfigurableWindowWindowTypeAccess typeRow(viewdef::StoreType(type.Val(), "Consultation", table.Val()));
        typeRow.SetSelectorType(CW::Selector::BOOLEAN_SELECTOR_ID);
        typeRow.SetSelectorId(selector.GetConfigurableWindowSelectorID());
        typeRow.Save(true);
    }

    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "Consultation"),
                                                             [](wxFrame* f) { f->Destroy(); });
    using Window = CW::ConfigurableWindow;
    std::unique_ptr<Window> window(Window::GetInstance(
        nullptr, false, frame.get(), type, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), DbId(DbId::NEW_ID),
        MyArray<CW::TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(), Window::AddCallback_t(), nullptr,
        CW::RelationPath(), MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false));
    ASSERT_NE(window, nullptr);
    frame->Show();
    ASSERT_EQ(window->GetWindowEntryId().GetLocalId(), no.GetLocalId());
    const std::vector<CW::BooleanEntry*> boxes = guitest::All<CW::BooleanEntry>(window.get());
    ASSERT_EQ(boxes.size(), 1u);
    CW::BooleanEntry& box = *boxes.front();
    box.SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return box.HasFocus(); }));

    auto silence = std::make_unique<Silence>(proxy);
    ConfigurableWindowDataAccess& record = window->GetDataAccessor(CW::RelationPath(), table);
    wxUIActionSimulator().Char(' ');
    const bool held = guitest::WaitUntil(
        [&] { return box.GetValue() && record.GetBooleanEntries(subTable, index).GetValue(); },
        std::chrono::seconds(3));
    const bool silentThrough = !silence->Answered();
    silence.reset();
    EXPECT_TRUE(held && silentThrough) << "ticked " << box.GetValue() << ", held by the record "
                                       << record.GetBooleanEntries(subTable, index).GetValue()
                                       << ", before the server answered " << silentThrough;

    ASSERT_TRUE(window->GetDataHandler()->Save(false, true));
    const DbId stored = record.GetConfigurableWindowData();
    EXPECT_EQ(One("SELECT string_agg(\"TextEntries_2\", ',') FROM \"ConfigurableWindowTableDataText\" WHERE "
                  "\"TableId\" = 5"),
              "1");
    window.reset();

    // Two windows on the stored record: the key in one switches the other's view at once, from
    // the views it read when it opened, with nothing sent; the untick is stored once the server
    // answers again.
    const auto open = [&](wxFrame* parent) {
        return std::unique_ptr<Window>(Window::GetInstance(
            nullptr, false, parent, type, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), stored,
            MyArray<CW::TableRelation::LinkedTableInfo_t>(), Window::AddCallback_t(), Window::AddCallback_t(), nullptr,
            CW::RelationPath(), MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false));
    };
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
    silence = std::make_unique<Silence>(proxy);
    wxUIActionSimulator().Char(' ');
    const bool switched = guitest::WaitUntil(
        [&] { return !typed.front()->GetValue() && watching->GetWindowEntryId().GetLocalId() == no.GetLocalId(); },
        std::chrono::seconds(3));
    const bool silentWhileSwitched = !silence->Answered();
    silence.reset();
    EXPECT_TRUE(switched && silentWhileSwitched)
        << "unticked " << !typed.front()->GetValue() << ", the other window on view "
        << watching->GetWindowEntryId().GetLocalId() << ", before the server answered " << silentWhileSwitched;
    EXPECT_TRUE(Statements().empty()) << testing::PrintToString(Statements());
    ASSERT_TRUE(typing->GetDataHandler()->Save(false, true));
    EXPECT_EQ(One("SELECT string_agg(\"TextEntries_2\", ',') FROM \"ConfigurableWindowTableDataText\" WHERE "
                  "\"TableId\" = 5"),
              "0");
    typing.reset();
    watching.reset();
}

}  // namespace
