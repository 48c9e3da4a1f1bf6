// The window list editor in remote mode (process-wide, hence the remote design program) on the
// test command's PostgreSQL cluster, reached through a relay the test cuts: a window's removal
// with its layouts, the server lost on the way.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignCut.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;

class RemoteWindowListCut : public remotedesign::RemoteDesignCut {
protected:
    void SetUp() override { SetUpThroughRelay({{2, "Patients", ConfiguredTableTypes::Layout{}, {}}}); }
    static void StoreWindow(int32_t id, const char* name, int32_t order)
    {
        ConfigurableWindowWindowTypeAccess window;
        window.SetWindowId(WindowId::From(id));
        window.SetName(MyString("%s", name));
        window.SetIsForSearch(Bool(false));
        window.SetMainTableId(TableId::From(2));
        window.SetDisplayOrder(Int32(order));
        window.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
        window.SetSelectorId(DbId(DbId::NEW_ID));
        window.Save(true);
    }
    // A layout of window `id`: a sizer holding a field.
    static void StoreLayout(int32_t id)
    {
        ConfigurableWindowWindowEntryAccess view;
        view.SetWindowId(WindowId::From(id));
        view.Save(true);
        ConfigurableWindowGUISizerAccess sizer;
        sizer.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
        sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
        sizer.Save(true);
        ConfigurableWindowGUIEntryAccess field;
        field.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
        field.SetParentGUISizerID(sizer.GetConfigurableWindowGUISizerID());
        field.Save(true);
    }
    // The rows on the server: "windows/views/sizers/fields".
    std::string Rows()
    {
        std::string counts;
        for (const char* table : {"ConfigurableWindowWindowType", "ConfigurableWindowWindowEntry",
                                  "ConfigurableWindowGUISizer", "ConfigurableWindowGUIEntry"})
            counts += (counts.empty() ? "" : "/") + One(std::string("SELECT COUNT(*) FROM \"") + table + "\"");
        return counts;
    }
};

// Mended: a removal whose server was lost on the way let its error out to the event loop's
// box. Now it shows the save's box once: "Reessayer" where nothing can have been stored (the
// window and its layouts then removed together), none after a COMMIT whose answer was lost;
// "Annuler" removes nothing of it. The list is read again once the removal is stored.
TEST_F(RemoteWindowListCut, ARemovalCutOnTheWayRemovesAllOrNothingUnderTheSavesBox)
{
    if (IsSkipped())
        return;
    struct Case {
        CutEnd end;
        std::string rows;
        Texts shown;
    };
    // The field's removal comes after the sizer's and the view's have reached the server.
    const char* const field = "DELETE FROM \"ConfigurableWindowGUIEntry\"";
    const std::vector<Case> cases{
        {Retried(field), "2/1/1/1", {"Principale", "Patient"}},
        {Cancelled(field), "3/2/2/2", {"Principale", "Patient", "Cabinet"}},
        {LostCommit(), "2/1/1/1", {"Principale", "Patient", "Cabinet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.name);
        for (const char* table : {"ConfigurableWindowGUIEntry", "ConfigurableWindowGUISizer",
                                  "ConfigurableWindowWindowEntry", "ConfigurableWindowWindowType"})
            Admin().Run(std::string("DELETE FROM \"") + table + "\"");
        StoreWindow(-1, "Principale", 0);
        StoreWindow(2, "Patient", 1);
        StoreWindow(5, "Cabinet", 2);
        StoreLayout(2);
        StoreLayout(5);
        ASSERT_EQ(Rows(), "3/2/2/2");
        Shown boxes;
        Texts shown;
        proxy->DropAround(c.end.cut, c.end.at);
        wxTEST_DIALOG(SelectorConfigurator::Dialog::Show(nullptr),
                      dialoganswers::Drive<SelectorConfigurator::Dialog>([&](SelectorConfigurator::Dialog* dialog) {
                          EXPECT_TRUE(ContextMenuItem(dialog, 2, SelectorConfigurator::Dialog::SuppressMenuId()));
                          shown = Column(dialog, 0);
                          return wxID_OK;
                      }),
                      dialoganswers::Answer(wxID_YES),
                      AnswerOnceBack(boxes, c.end.answer));
        ExpectOneSavesBox(boxes, c.end);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(shown, c.shown);
        AwaitServerReturn();
    }
}

}  // namespace
