// The window list editor in remote mode (process-wide, hence the remote design program) on the
// test command's PostgreSQL cluster, reached through a relay the test cuts: a window's removal
// with its layouts, its addition, renaming, search switch and change or first edit of its
// selector, the server lost on the way.

#include <functional>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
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
    static void StoreWindow(int32_t id, const char* name, int32_t order,
                            const SelectorType& kind = Selector::DEFAULT_SELECTOR_ID,
                            const DbId& selector = DbId(DbId::NEW_ID))
    {
        ConfigurableWindowWindowTypeAccess window;
        window.SetWindowId(WindowId::From(id));
        window.SetName(MyString("%s", name));
        window.SetIsForSearch(Bool(false));
        window.SetMainTableId(TableId::From(2));
        window.SetDisplayOrder(Int32(order));
        window.SetSelectorType(kind);
        window.SetSelectorId(selector);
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

// Every dialog of one action on the list answered as its user would: the list itself by
// `act`, "Fiche" typed as a name, the first table or selector kind chosen, No to the search
// question, a selector's editor confirmed (counted); the save's failure box kept and answered
// `failed` once the server is back.
class ListActionAnswers : public wxModalDialogHook {
public:
    ListActionAnswers(LoopbackProxy& proxy, std::function<void(wxDialog*)> act, int failed)
        : proxy(proxy), act(std::move(act)), failed(failed)
    {
        Register();
    }
    ~ListActionAnswers() override { Unregister(); }
    std::vector<std::string> captions, yesLabels;
    int editors = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<SelectorConfigurator::Dialog*>(dialog) != nullptr) {
            act(dialog);
            return wxID_OK;
        }
        if (auto* text = dynamic_cast<wxTextEntryDialog*>(dialog)) {
            text->SetValue("Fiche");
            return wxID_OK;
        }
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            choice->SetSelection(0);
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            if (box->GetTitle() != "Enregistrement impossible")
                return wxID_NO;
            captions.push_back(box->GetTitle().ToStdString());
            yesLabels.push_back((box->GetMessageDialogStyle() & wxYES_NO) != 0 ? box->GetYesLabel().ToStdString()
                                                                               : std::string());
            proxy.SetDown(false);
            return failed;
        }
        ++editors;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    LoopbackProxy& proxy;
    std::function<void(wxDialog*)> act;
    int failed;
};

// Mended: each of these actions wrote outside a transaction, and its failure reached the event
// loop's box (the change of selector made three writes: the new selector, the window's switch
// to it, the former one's removal). Now each is one transaction under the save's box:
// "Reessayer" stores all of it once the server is back, "Annuler" nothing (a selector made for
// a switch not stored is removed again), and after a COMMIT whose answer was lost no retry and
// the list as it was shown. The list shows an action once it is stored.
TEST_F(RemoteWindowListCut, EveryListChangeCutOnTheWayStoresAllOrNothingUnderTheSavesBox)
{
    if (IsSkipped())
        return;
    const auto menu = [](int id) {
        return [id](wxDialog* dialog) { EXPECT_TRUE(ContextMenuItem(dialog, 1, id)); };
    };
    struct Action {
        const char* name;
        std::function<void(wxDialog*)> act;
        // The request cut before the server sees it: the action's second write where it has
        // more than one, so that the first has reached the server.
        const char* at;
        std::string stored;
        Texts shownStored;
        int editorsStored;
    };
    const std::string before = "-1:Principale:false:0,2:Patient:false:-2|-2";
    const Texts shownBefore{"Principale:non", "Patient:non"};
    const std::vector<Action> actions{
        {"rename", menu(SelectorConfigurator::Dialog::RenameMenuId()), "UPDATE \"ConfigurableWindowWindowType\"",
         "-1:Principale:false:0,2:Fiche:false:-2|-2", {"Principale:non", "Fiche:non"}, 0},
        {"search switch", menu(SelectorConfigurator::Dialog::SearchMenuId()),
         "UPDATE \"ConfigurableWindowWindowType\"", "-1:Principale:false:0,2:Patient:true:-2|-2",
         {"Principale:non", "Patient:oui"}, 0},
        {"add", [](wxDialog* dialog) { PressButton(dialog, "Ajouter"); }, "INSERT INTO \"ConfigurableWindowWindowType\"",
         "-1:Principale:false:0,2:Patient:false:-2,3:Fiche:false:0|-2", {"Principale:non", "Patient:non", "Fiche:non"}, 0},
        {"change of selector", menu(SelectorConfigurator::Dialog::ChangeMenuId()),
         "DELETE FROM \"ConfigurableWindowSelector\"", "-1:Principale:false:0,2:Patient:false:0|0",
         {"Principale:non", "Patient:non"}, 1},
        {"first edit of a selector", [](wxDialog* dialog) { GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, 2); },
         "UPDATE \"ConfigurableWindowWindowType\"", "-1:Principale:false:0,2:Patient:false:-2|0,-2",
         {"Principale:non", "Patient:non"}, 1},
    };
    // "id:name:search:selector kind" of the windows by order, then the stored selectors' kinds.
    const auto rows = [this] {
        return One("SELECT string_agg(\"WindowId\" || ':' || \"Name\" || ':' || \"IsForSearch\"::text || ':' || "
                   "\"SelectorType\", ',' ORDER BY \"DisplayOrder\") FROM \"ConfigurableWindowWindowType\"") +
               "|" +
               One("SELECT COALESCE(string_agg(\"SelectorType\"::text, ',' ORDER BY \"SelectorType\" DESC), '') FROM "
                   "\"ConfigurableWindowSelector\"");
    };
    struct End {
        const char* name;
        bool retry;
        bool lostCommit;
    };
    const End ends[] = {{"Reessayer", true, false}, {"Annuler", false, false}, {"its COMMIT's answer lost", false, true}};
    for (const Action& action : actions) {
        for (const End& end : ends) {
            SCOPED_TRACE(std::string(action.name) + ", " + end.name);
            for (const char* table : {"ConfigurableWindowWindowType", "ConfigurableWindowSelector"})
                Admin().Run(std::string("DELETE FROM \"") + table + "\"");
            ConfigurableWindowSelectorAccess global{DbId(DbId::NEW_ID)};
            global.SetWindowId(WindowId::From(2));
            global.SetSelectorType(Selector::GLOBAL_SELECTOR_ID);
            global.Save(true);
            StoreWindow(-1, "Principale", 0);
            StoreWindow(2, "Patient", 1, Selector::GLOBAL_SELECTOR_ID, global.GetConfigurableWindowSelectorID());
            ASSERT_EQ(rows(), before);
            Texts shown;
            const int failed = end.lostCommit ? wxID_OK : (end.retry ? wxID_YES : wxID_NO);
            ListActionAnswers answers(
                *proxy,
                [&](wxDialog* dialog) {
                    if (end.lostCommit)
                        proxy->DropAround(LoopbackProxy::Commit::DropAnswerThenDown, "COMMIT TRANSACTION");
                    else
                        proxy->DropAround(LoopbackProxy::Commit::DropBeforeServer, action.at);
                    action.act(dialog);
                    for (const auto& [name, search] : [&] {
                             std::vector<std::pair<std::string, std::string>> cells;
                             const Texts names = Column(dialog, 0), searches = Column(dialog, 1);
                             for (size_t i = 0; i < names.size(); ++i)
                                 cells.emplace_back(names[i], searches[i]);
                             return cells;
                         }())
                        shown.push_back(name + ":" + search);
                },
                failed);
            SelectorConfigurator::Dialog::Show(nullptr);
            proxy->SetDown(false);
            EXPECT_NE(proxy->CutRequest().find(end.lostCommit ? "COMMIT TRANSACTION" : action.at), std::string::npos)
                << "the request cut: " << proxy->CutRequest();
            EXPECT_EQ(answers.captions, (std::vector<std::string>{"Enregistrement impossible"}));
            EXPECT_EQ(answers.yesLabels, (std::vector<std::string>{end.lostCommit ? "" : "Reessayer"}));
            const bool stored = end.retry || end.lostCommit;
            EXPECT_EQ(rows(), stored ? action.stored : before);
            EXPECT_EQ(shown, end.retry ? action.shownStored : shownBefore);
            // The selector's editor opens after a first edit's row is stored, and before a change.
            const bool editorAfter = std::string(action.name) == "first edit of a selector";
            EXPECT_EQ(answers.editors, editorAfter && !end.retry ? 0 : action.editorsStored);
            AwaitServerReturn();
        }
    }
}

}  // namespace
