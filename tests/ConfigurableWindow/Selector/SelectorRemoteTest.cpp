// The selector kinds in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster: remote mode has no local selector rows.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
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

}  // namespace
