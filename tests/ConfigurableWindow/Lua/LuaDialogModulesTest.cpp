// The target-window and selection-dialog modules on the real target window and selection
// dialog: answered through wxTEST_DIALOG, or run modally for real where the dialog itself
// must end its run (a choice, "Aucun").

#include <chrono>

#include <gtest/gtest.h>
#include <wx/button.h>

#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/LuaWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace luawindowtest {
namespace {

using entrytest::Blob;
using entrytest::kOrdinary;
using CW::NormalGuiElement;

// The text form in which scripts take and return record ids. The tests use it both to write an id
// into a script and to compare it with what the script logged.
std::string DialogIdText(const DbId& id) { return S(CW::IdModule::GetLuaRepresentation(id)); }

// Adds to the window fixture a way to read a card's name back through a new data access, so that a
// check sees what was stored and not what the dialog still shows.
class LuaDialogModulesTest : public LuaWindowTest {
protected:
    std::string StoredName(const DbId& record)
    {
        ConfigurableWindowDataAccess access(entrytest::kCards, record, false);
        return S(access.GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index()));
    }
};

// The lists of a target, then a target of the card table shown on `entry` with the two
// callback names; logs " status <s> <result id text>".
std::string ShowScript(bool dialog, const std::string& entry, const std::string& add, const std::string& suppress)
{
    // All three callbacks are defined in every script, but only the names passed as `add` and
    // `suppress` are registered; an empty name registers none. The final Log runs once
    // TargetWindowShow has returned, so a callback's line comes before the status line. `entry`
    // and the names are put between single quotes as they are and must hold none themselves.
    return "function onAdd(id, w) Log('added ' .. id .. ' ' .. w) end\n"
           "function onRaise(id, w) error('raised inside') end\n"
           "function onRemove(id, w) Log('removed ' .. id .. ' ' .. w) end\n"
           "a = TargetWindowInitAdditionalTables()\nl = TargetWindowInitLinkedTables()\n"
           "p = TargetWindowInitParentTables()\nd = TargetWindowInitDefaultValues()\n"
           "t = TargetWindowCreateTargetWindow(3, false, false, a, " +
           std::string(dialog ? "true" : "false") +
           ", 60, 'Nouvelle fiche')\n"
           "s, id = TargetWindowShow(t, '" +
           entry + "', l, p, '" + add + "', '" + suppress + "', d, false)\nLog(' status ' .. s .. ' ' .. id)";
}

// Answers the target dialog: types `name` into its text entry, then closes it with `id`.
Answer<CW::TargetWindow::Dialog> TypeAndClose(const char* name, int id)
{
    // A null `name` leaves the text entry as it was, for runs that only look at how the dialog
    // ends. The pointer is kept, not the text, so it must live until the dialog is answered; the
    // callers pass literals.
    return Answer<CW::TargetWindow::Dialog>([name, id](CW::TargetWindow::Dialog* dialog) {
        const std::vector<CW::TextEntry*> entries = guitest::All<CW::TextEntry>(dialog);
        EXPECT_EQ(entries.size(), 1u);
        // The count above is checked with EXPECT because a failing ASSERT returns nothing, which a
        // function returning an int cannot do. The emptiness test then keeps front() from being
        // called on an empty list.
        if (!entries.empty() && name != nullptr)
            entries.front()->SetValue(name);
        return id;
    });
}

// Each kind of list numbers its handles from 0 on its own, and the numbering starts again with
// each script. Arguments of a wrong type or number answer "Invalid Usage."; a well-typed handle
// that names no element answers "Invalid id" with the count of elements.
TEST_F(LuaDialogModulesTest, TheListsCountOnTheirOwnAndEveryWrongCallIsRefused)
{
    // Each case is a script, the text it logs and its error, empty when it must succeed. In "0000"
    // the window, linked, parent and default lists each get their first handle; in "0101" two
    // search parameters and two filters are counted separately.
    ExpectCases({
        {"Log(TargetWindowCreateTargetWindow(3, false, false, TargetWindowInitAdditionalTables(), true, 60, 't') .. "
         "TargetWindowInitLinkedTables() .. TargetWindowInitParentTables() .. TargetWindowInitDefaultValues())",
         "0000", ""},
        {"a = TargetWindowInitAdditionalTables()\nTargetWindowAppendAdditionalTable(a, 'Autres', 4)\n"
         "Log(TargetWindowCreateTargetWindow(3, false, false, a, false, 60, 't'))",
         "0", ""},
        {"TargetWindowCreateTargetWindow(3, false, false, 0, true, 60, 't')", "", "Invalid id : 0 (nb_elements : 0)"},
        {"TargetWindowCreateTargetWindow(3, 0, false, TargetWindowInitAdditionalTables(), true, 60, 't')", "",
         "Invalid Usage.\n"},
        {"Log(TargetWindowGetOkStatus() .. TargetWindowGetCancelStatus() .. TargetWindowGetForwardStatus() .. "
         "TargetWindowGetBackwardStatus())",
         "1234", ""},
        {"TargetWindowGetOkStatus(1)", "", "Invalid Usage.\n"},
        {"TargetWindowShow(0, 'x', 0, 0, '', '', 0)", "", "Invalid Usage.\n"},
        {"TargetWindowShow(0, 'x', 0, 0, '', '', 0, 1)", "", "Invalid Usage.\n"},
        {"TargetWindowShow(0, 'x', 0, 0, '', '', 0, false)", "", "Invalid id : 0 (nb_elements : 0)"},
        {"l = TargetWindowInitLinkedTables()\nTargetWindowAppendLinkedTable(l, RelationPathGetRoot(), 3, 'x')", "", ""},
        {"p = TargetWindowInitParentTables()\nTargetWindowAppendParentTable(p, 3)", "", "Invalid Usage.\n"},
        {"Log(SelectionDialogInitialiseDefaultSearchParameters() .. SelectionDialogInitialiseDefaultSearchParameters()"
         " .. SelectionDialogInitialiseFilteringData() .. SelectionDialogInitialiseFilteringData())",
         "0101", ""},
        {"SelectionDialogInitialiseDefaultSearchParameters(1)", "",
         "Invalid Usage.\nUsage : [search_param_id] = SelectionDialogInitialiseDefaultSearchParameters"},
        {"SelectionDialogInitialiseFilteringData(nil)", "",
         "Invalid Usage.\nUsage : [filtering_data_id] = SelectionDialogInitialiseFilteringData"},
        {"SelectionDialogPerformSingleSelect(61, 't', 0, 0, 0)", "",
         "Invalid Usage.\nUsage : [success], [id_array] = SelectionDialogPerformSingleSelect <window_id> <title> "
         "<can_dissociate> <default_values_id> <filtering_data_id>"},
        {"SelectionDialogPerformSingleSelect(61, 't', true, 0)", "",
         "Invalid Usage.\nUsage : [success], [id_array] = SelectionDialogPerformSingleSelect <window_id> <title> "
         "<can_dissociate> <default_values_id> <filtering_data_id>"},
        // A filtering handle equal to the count: nothing is shown.
        {"SelectionDialogPerformSingleSelect(61, 't', true, SelectionDialogInitialiseDefaultSearchParameters(), 0)", "",
         "Invalid id : 0 (nb_elements : 0)"},
    });
}

TEST_F(LuaDialogModulesTest, TheTargetDialogSavesReportsAndCallsTheScriptBack)
{
    // The target window gets a single text entry, the one TypeAndClose expects and StoredName
    // reads.
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    const std::string fresh = DialogIdText(DbId(DbId::NEW_ID));

    // A new card, saved on OK: the add callback hears it with a window handle.
    Outcome added;
    wxTEST_DIALOG(added = Script(ShowScript(true, fresh, "onAdd", "")), TypeAndClose("Durand", wxID_OK));
    ASSERT_EQ(added.error, "");
    ASSERT_EQ(added.log.size(), 2u) << added.Joined();
    // Cuts the ten characters of " status 1 " off the status line; what is left is the id text of
    // the card just made.
    const std::string result = added.log[1].substr(std::string(" status 1 ").size());
    // The callback must have been given the same id that the script gets as its result, and the
    // first window handle, 0.
    EXPECT_EQ(added.log[0], "added " + result + " 0");
    EXPECT_EQ(StoredName(CW::IdModule::FromLuaRepresentation(MyString("%s", result.c_str()))), "Durand");

    // A raising callback and a name that names no function: logged, the dialog ends normally
    // and the card is kept.
    for (const char* name : {"onRaise", "nowhere"}) {
        // `fresh` still means a new card in each round, so every round saves a card of its own.
        Outcome raised;
        wxTEST_DIALOG(raised = Script(ShowScript(true, fresh, name, "")), TypeAndClose("Martin", wxID_OK));
        EXPECT_EQ(raised.error, "") << name;
        ASSERT_EQ(raised.log.size(), 2u) << raised.Joined();
        // rfind with position 0 matches only at the start of the line. The rest of it is Lua's own
        // message, so only a telling part is looked for below.
        EXPECT_EQ(raised.log[0].rfind(std::string("Callback ") + name + " : ", 0), 0u) << raised.log[0];
        // Comparing with a std::string compares the texts, not the pointers. "attempt to call" is
        // Lua's message when the name yields nil instead of a function.
        EXPECT_NE(raised.log[0].find(name == std::string("onRaise") ? "raised inside" : "attempt to call"),
                  std::string::npos)
            << raised.log[0];
        const std::string kept = raised.log[1].substr(std::string(" status 1 ").size());
        EXPECT_EQ(StoredName(CW::IdModule::FromLuaRepresentation(MyString("%s", kept.c_str()))), "Martin");
    }

    // The stored card: each way out gives its status; saving what existed calls nothing back.
    const struct {
        // The id the dialog is closed with.
        int id;
        // The status the script then gets: 1 to 4 for OK, cancel, forward and backward, as the
        // TargetWindowGet...Status functions answer, and 0 for the other ids tried.
        const char* status;
    } ends[] = {{wxID_OK, "1"},  {wxID_CANCEL, "2"}, {wxID_APPLY, "0"},   {wxID_YES, "0"},
                {wxID_NO, "0"},  {wxID_STATIC, "0"}, {wxID_FORWARD, "3"}, {wxID_BACKWARD, "4"}};
    for (const auto& end : ends) {
        Outcome shown;
        wxTEST_DIALOG(shown = Script(ShowScript(true, DialogIdText(card), "onAdd", "")), TypeAndClose(nullptr, end.id));
        EXPECT_EQ(shown.error, "") << end.id;
        // onAdd is registered here too, so a single line shows that it was not called for a card
        // that already existed.
        ASSERT_EQ(shown.log.size(), 1u) << shown.Joined();
        // Saved or not, the result is the card the dialog held.
        EXPECT_EQ(shown.log[0], std::string(" status ") + end.status + " " + DialogIdText(card));
    }

    // Removing the shown card from the dialog calls the suppress callback with it.
    const DbId doomed = StoreCard({{entrytest::kName, "Supprime"}});
    Outcome removed;
    wxTEST_DIALOG(removed = Script(ShowScript(true, DialogIdText(doomed), "", "onRemove")),
                  Answer<CW::TargetWindow::Dialog>([](CW::TargetWindow::Dialog* dialog) {
                      // The card is removed through the window itself while the dialog is still
                      // open; the id returned next then ends the dialog as a deletion.
                      dynamic_cast<CW::TopLevelWindow*>(dialog)->GetConfigurableWindow()->Remove();
                      return CW::TargetWindow::RECORD_DELETED_ID;
                  }));
    EXPECT_EQ(removed.error, "");
    ASSERT_EQ(removed.log.size(), 2u) << removed.Joined();
    // The callback still hears the id of the removed card, whereas the script's result below is
    // the invalid id, as no card is left to return.
    EXPECT_EQ(removed.log[0], "removed " + DialogIdText(doomed) + " 0");
    EXPECT_EQ(removed.log[1], " status 0 " + DialogIdText(DbId(DbId::INVALID_ID)));
}

// Every step of a callback runs in its protected call: a script whose globals raise on an
// undefined name gets the log line, and the dialog ends normally. A record access taken in the
// callback raises once the dialog is gone.
TEST_F(LuaDialogModulesTest, CallbacksLookUpInsideTheirProtectedCallAndTheirAccessesEndWithTheDialog)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    const std::string fresh = DialogIdText(DbId(DbId::NEW_ID));
    Outcome strict;
    // With this metatable the mere lookup of "nowhere" raises, before any call is tried. A lookup
    // made outside the protected call would let that error escape into the code around the dialog.
    // Only reads of undefined names are affected, so the functions and variables assigned
    // afterwards work as usual.
    wxTEST_DIALOG(strict = Script("setmetatable(_G, {__index = function(_, name) error('undefined ' .. name) end})\n" +
                                  ShowScript(true, fresh, "nowhere", "")),
                  TypeAndClose("Strict", wxID_OK));
    EXPECT_EQ(strict.error, "");
    ASSERT_EQ(strict.log.size(), 2u) << strict.Joined();
    EXPECT_EQ(strict.log[0].rfind("Callback nowhere : ", 0), 0u) << strict.log[0];
    EXPECT_NE(strict.log[0].find("undefined nowhere"), std::string::npos) << strict.log[0];

    Outcome kept;
    // `kept` is a global, so the handle outlives the callback. The same read is made twice: in the
    // callback, where it logs the name, and after TargetWindowShow returned, where it must raise.
    wxTEST_DIALOG(kept = Script("function onKeep(id, w) kept = ConfigurableWindowGetDataHandler(w, "
                                "RelationPathGetRoot(), 3) Log(DataAccessGetTextEntries(kept, 0, 0)) end\n" +
                                ShowScript(true, fresh, "onKeep", "") + "\nLog(DataAccessGetTextEntries(kept, 0, 0))"),
                  TypeAndClose("Kept", wxID_OK));
    // At least one line and not exactly one, since the status line is logged before the last read
    // raises.
    ASSERT_GE(kept.log.size(), 1u);
    EXPECT_EQ(kept.log[0], "Kept");
    // The handle is still a known number, but its object is gone: hence "object destroyed" and not
    // the count given for a handle that never existed.
    EXPECT_EQ(kept.error, "Invalid id : 0 (object destroyed)");
}

TEST_F(LuaDialogModulesTest, AFrameTakesNoCallbackAndReturnsAtOnce)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    const Outcome refused = Script(ShowScript(false, DialogIdText(card), "onAdd", ""));
    EXPECT_EQ(refused.error, "Invalid Usage.\n");
    EXPECT_EQ(refused.Joined(), "Cannot register callback on non-dialog. Use empty string for null callback or switch "
                                "to dialog...");
    // wxWidgets destroys a top-level window later, not within Destroy(), so a closed frame can
    // stay in the list for a while. Frames already being deleted are left out.
    const auto frames = [] {
        std::vector<CW::TargetWindow::Frame*> found;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<CW::TargetWindow::Frame*>(top); frame != nullptr && !frame->IsBeingDeleted())
                found.push_back(frame);
        return found;
    };
    // The refused call must not have opened a frame before it failed.
    EXPECT_TRUE(frames().empty());

    const Outcome opened = Script(ShowScript(false, DialogIdText(card), "", ""));
    EXPECT_EQ(opened.error, "");
    // The script does not wait for the frame, so there is no outcome to report: status 0 and the
    // invalid id.
    EXPECT_EQ(opened.Joined(), " status 0 " + DialogIdText(DbId(DbId::INVALID_ID)));
    const std::vector<CW::TargetWindow::Frame*> open = frames();
    EXPECT_EQ(open.size(), 1u);
    // Closes every frame found, even if the count above was wrong, so that none stays open for the
    // tests that follow.
    for (CW::TargetWindow::Frame* frame : open)
        frame->Destroy();
    EXPECT_TRUE(guitest::WaitUntil([&frames] { return frames().empty(); }));
}

// Logs "<success> <pairs> <t[0]>".
const char* const kSelect =
    "ok, t = SelectionDialogPerformSingleSelect(61, 'Choisir', %s, SelectionDialogInitialiseDefaultSearchParameters(), "
    "SelectionDialogInitialiseFilteringData())\n"
    "n = 0 for k in pairs(t) do n = n + 1 end\n"
    "Log(tostring(ok) .. ' ' .. n .. ' ' .. #t .. ' ' .. tostring(t[0]))";

// The script logs the success, the number of pairs, the length #t and t[0]. kSelect is a format
// whose one %s becomes a Lua boolean; any other percent sign added to it must be doubled.
std::string Select(bool canDissociate)
{
    return S(MyString(kSelect, canDissociate ? "true" : "false"));
}

// The ids are keyed from 0, while Lua's # counts from 1. One chosen id therefore reads "true 1 0
// <id>": one pair, length 0, the id at t[0]. A cancelled dialog gives false and an empty table.
TEST_F(LuaDialogModulesTest, TheSelectionComesKeyedFromZero)
{
    Outcome cancelled;
    wxTEST_DIALOG(cancelled = Script(Select(false)),
                  Answer<CW::SelectionDialog>([](CW::SelectionDialog*) { return wxID_CANCEL; }));
    EXPECT_EQ(cancelled.Joined(), "false 0 0 nil");

    Outcome none;
    {
        InsideModal inside({[](wxDialog* dialog) {
            std::vector<wxButton*> buttons = guitest::All<wxButton>(dialog);
            wxButton* aucun = nullptr;
            for (wxButton* button : buttons)
                if (button->GetLabel() == "Aucun")
                    aucun = button;
            ASSERT_NE(aucun, nullptr);
            // The click is made by hand and handled at once by the button's own handlers. Nothing
            // here calls EndModal: the dialog has to end its run itself.
            wxCommandEvent click(wxEVT_BUTTON, aucun->GetId());
            click.SetEventObject(aucun);
            aucun->ProcessWindowEvent(click);
        }});
        none = Script(Select(true));
        // No step is left over, so the dialog did show and was answered.
        EXPECT_EQ(inside.Left(), 0u);
    }
    // "Aucun" counts as a success: the table holds one id, the invalid one, unlike the empty table
    // of a cancelled dialog.
    EXPECT_EQ(none.Joined(), "true 1 0 " + DialogIdText(DbId(DbId::INVALID_ID)));

    Outcome chosen;
    {
        InsideModal inside({[this](wxDialog* dialog) {
            EXPECT_TRUE(guitest::All<wxButton>(dialog).size() >= 2u);
            CW::ConfigurableWindow::EditData_t data{MyArray<DbId>(1u), Buffer(100u)};
            data.ids.AddElement(card);
            // Reports `card` as the edited record through the window's callbacks; as with "Aucun",
            // the dialog must close by itself on it.
            static_cast<CW::SelectionDialog*>(dialog)->GetConfigurableWindow()->TriggerEditCallbacks(data);
        }});
        chosen = Script(Select(false));
    }
    EXPECT_EQ(chosen.Joined(), "true 1 0 " + DialogIdText(card));
}

// The questions asked by the runaway prompt. The prompt is a plain function pointer and its lambda
// can capture nothing, so they are collected in a global, cleared when the test starts.
std::vector<std::string> g_runawayQuestions;

// The time a modal dialog of a run waits for the user is not the run's: the selection
// dialog, kept open past the bound (as a user takes their time), and the loop after it.
TEST_F(LuaDialogModulesTest, TheWaitOfAModalDialogIsNotTheRunsTime)
{
    const luatest::BoundSetting bound("MaxRunMilliseconds", 300, 5000);
    g_runawayQuestions.clear();
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(+[](const MyString& question) {
        g_runawayQuestions.push_back(question.GetCString());
        // Answering true stops the script, as the error of the endless loop below shows.
        return true;
    });
    Outcome none;
    {
        InsideModal inside({[](wxDialog* dialog) {
            const auto shown = std::chrono::steady_clock::now();
            // The dialog stays open for 600 ms, twice the bound of 300 ms, while events go on
            // being handled.
            guitest::WaitUntil([&] { return std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(600); });
            dialog->EndModal(wxID_CANCEL);
        }});
        // The loop gives the run something to do after the dialog: were the 600 ms counted, it
        // would already be past its bound there and the question would be asked.
        none = Script(Select(true) + "\nfor i = 1, 100000 do end");
        EXPECT_EQ(inside.Left(), 0u);
    }
    EXPECT_EQ(none.error, "");
    EXPECT_EQ(g_runawayQuestions, std::vector<std::string>());

    // A run that a modal window started (a script of one of its elements) has its own time
    // counted, the window's wait around it not stopping its clock.
    Outcome inner;
    {
        InsideModal inside({[&inner](wxDialog* dialog) {
            // This run starts while the outer one waits in its dialog. It never ends by itself, so
            // only the prompt's answer lets the next line close the dialog.
            inner = Script("while true do end");
            dialog->EndModal(wxID_CANCEL);
        }});
        Script(Select(true));
        EXPECT_EQ(inside.Left(), 0u);
    }
    EXPECT_EQ(inner.error, "script stopped by the user after running longer than 300 ms");
    // One question, for the inner loop; the outer run asks none, though its dialog was open for
    // longer than the bound.
    EXPECT_EQ(g_runawayQuestions.size(), 1u);
    // The test checks with EXPECT only: a failing ASSERT in its body would return before this line
    // and leave the prompt set for later tests.
    Lua::SetRunawayPrompt(previous);
}

}  // namespace
}  // namespace luawindowtest
