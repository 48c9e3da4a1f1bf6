// The window modules on real windows: the start-up call, the parent resolver, the
// configurable-window and element modules, the information listings and the formula
// function "lua".

#include <chrono>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/HtmlWindowElement.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Lua/WindowScripting.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/FormulaTestSupport.h"
#include "tests/ConfigurableWindow/Element/StoredSizerIdentity.h"
#include "tests/ConfigurableWindow/Lua/LuaWindowTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace luawindowtest {
namespace {

using entrytest::Blob;
using entrytest::kCards;
using entrytest::kOrdinary;
using entrytest::kSearch;
using CW::NormalGuiElement;

// Adds nothing to LuaWindowTest; it gives these tests a suite name of their own. They share one
// order of work: store the view's entries with AddEntry, call Open, which builds the window from
// those rows, then run scripts with that window as context or with none.
class LuaWindowModulesTest : public LuaWindowTest {};

// The names found are searched in the lists rather than compared with them as a whole, so a
// further module or function does not break the test, while a renamed function or a changed
// parameter list does.
TEST_F(LuaWindowModulesTest, TheStartUpCompletesTheModulesAndTheHelp)
{
    CW::InstallWindowScripting();  // again: nothing changes, "lua" is not registered twice
    CW::LuaManager::PoolHelper pooled;
    const MyArray<MyString> modules = pooled.GetManager().GetModuleNames();
    std::vector<std::string> names;
    for (uint32_t i = 0; i < modules.GetSize(); ++i)
        names.push_back(modules.GetElement(i).GetCString());
    for (const char* name :
         {"ConfigurableWindow", "Info", "SelectionDialog", "TargetWindow", "Element", "ElementHtmlWindow"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const MyArray<MyString> functions = pooled.GetManager().GetRegisteredFunctions();
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < functions.GetSize(); ++i)
        listed.push_back(functions.GetElement(i).GetCString());
    // The listing holds a call as one line with no space after the commas and without its results;
    // these strings have to match it to the character, parameter names included.
    for (const char* line : {"ConfigurableWindowGetChildElementById(handler,element_type,element_BV,element_CID,"
                             "element_CEID)",
                             "ElementHtmlWindowSetHtml(element_id,html)", "InfoGetAllTables()",
                             "SelectionDialogPerformSingleSelect(window_id,title,can_dissociate,default_values_id,"
                             "filtering_data_id)",
                             "TargetWindowShow(handle,displayed_entry_id,linked_tables_info_id,parent_tables_id,"
                             "add_callback,suppress_callback,default_values_id,force_default)"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), line), listed.end()) << line;
    // The usage text is the longer form: results first, then the call with a space after each
    // comma. Module and function are asked for separately, "TargetWindow" and "Show" giving
    // TargetWindowShow.
    EXPECT_EQ(S(pooled.GetManager().GetUsage(MyString("TargetWindow"), MyString("Show"))),
              "status,result_entry_id = TargetWindowShow(handle, displayed_entry_id, linked_tables_info_id, "
              "parent_tables_id, add_callback, suppress_callback, default_values_id, force_default)");
}

// Gives one manager four contexts in turn and reads the parent it resolves for each. The order
// tested is the parent passed in, then the element's window, then the window's own window for
// children, then null.
TEST_F(LuaWindowModulesTest, GetParentIsTheGivenOneElseTheElementsElseTheWindows)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    CW::TextEntry* entry = Only<CW::TextEntry>();
    ASSERT_NE(entry, nullptr);
    wxWindow* rootWindow = static_cast<CW::Element*>(window->GetSelectedEntryWindow())->GetWindowPtrForChildren();
    ASSERT_NE(rootWindow, nullptr);
    CW::LuaManager::PoolHelper pooled;
    CW::LuaManager& manager = pooled.GetManager();
    // Each row leaves out one more source than the row before, so the expected value is the best
    // source left: the first row passes all three and the frame must still win over entry and
    // window.
    const struct {
        CW::ConfigurableWindow* window;
        CW::Element* element;
        wxWindow* parent;
        wxWindow* expected;
    } cases[] = {
        {window, entry, frame, frame},
        {window, entry, nullptr, entry->GetWindowPtrForParent()},
        {window, nullptr, nullptr, rootWindow},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The script is empty because the call is made for its context alone. GetParent is read
        // after the run has ended, and since the same manager serves all rows, the last one also
        // shows that nothing of the earlier contexts remains.
        manager.TriggerScript(c.window, c.element, c.parent, MyString(), Callback<MyString>());
        EXPECT_EQ(manager.GetParent(), c.expected);
    }
    // Pins down what the second row compared with: a text entry is itself the window it gives for
    // a parent, so that row cannot have passed on two null pointers.
    EXPECT_EQ(entry->GetWindowPtrForParent(), static_cast<wxWindow*>(entry));
}

TEST_F(LuaWindowModulesTest, TheWindowFunctionsOnTheContextWindow)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    // Each script begins by asking for the root path, whose handle is kept in p; the functions
    // below take that handle to say from where a table is reached.
    const std::string root = "p = RelationPathGetRoot()\n";
    // Rows are script, expected log, expected error. A negative handle means the context window,
    // so -1 and -7 both work, and '-1' as a string is converted. From 0 on, a handle counts the
    // windows pushed: none was, hence "Invalid id : 0 (nb_elements : 0)". Paths are counted apart:
    // the root is the one path held, so 5 fails with nb_elements 1. Table 3 is the card's and is
    // handled, table 4 is not. A flag must be a real boolean: 1 is refused where false is taken.
    ExpectCases(
        {
            {"Log(tostring(ConfigurableWindowGetParentHandler()))", "-1", ""},
            {"ConfigurableWindowGetParentHandler(1)", "", "Invalid Usage.\n"},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled(-1, p, 3)))", "true", ""},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled(-1, p, 4)))", "false", ""},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled('-1', p, '3')))", "true", ""},
            {root + "Log(tostring(ConfigurableWindowTableIsCurrentlyAvailable(-7, p, 3)))", "true", ""},
            {root + "Log(tostring(ConfigurableWindowEnsureExists(-1, p, 3)))", "true", ""},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled(-1, p)))", "", "Invalid Usage.\n"},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled(0, p, 3)))", "",
             "Invalid id : 0 (nb_elements : 0)"},
            {root + "Log(tostring(ConfigurableWindowTableIsHandled(-1, 5, 3)))", "",
             "Invalid id : 5 (nb_elements : 1)"},
            {root + "a = ConfigurableWindowGetDataHandler(-1, p, 3)\nLog(DataAccessGetTextEntries(a, 0, 0))", "Dupont",
             ""},
            {"ConfigurableWindowSave(-1, 1)", "", "Invalid Usage.\n"},
            {"Log(tostring(ConfigurableWindowSave(-1, false)))", "true", ""},
            {"ConfigurableWindowRemove()", "", "Invalid Usage.\n"},
            {"ConfigurableWindowTriggerEditDataId(-1)", "", "Invalid Usage.\n"},
        },
        window);
    // Without a context window a negative handle has nothing to name; a pushed one works.
    ExpectCases({{root + "ConfigurableWindowTableIsHandled(-1, p, 3)", "",
                  "No configurable window available from context"}},
                nullptr);
    {
        CW::LuaManager::PoolHelper pooled;
        // The handles belong to this manager, so the pushes and the script have to use the same
        // one; going through the Script helper would not guarantee that.
        lua_State* state = pooled.GetManager().GetState();
        EXPECT_EQ(CW::ConfigurableWindowModule::PushConfigurableWindow(state, window), 0);
        // Pushing the same window again gives a second handle, 1, instead of finding handle 0. The
        // script below uses that 1, with no context window, so the pushed handle is what leads to
        // the window.
        EXPECT_EQ(CW::ConfigurableWindowModule::PushConfigurableWindow(state, window), 1);
        std::vector<std::string> log;
        // The script text goes in as the argument of "%s", so that a percent sign in a script is
        // not read as a format directive. The callback is a lambda without captures turned into a
        // function pointer by the unary plus; the vector it fills reaches it as the second
        // argument.
        pooled.GetManager().TriggerScript(
            nullptr, nullptr, nullptr,
            MyString("%s", (root + "Log(tostring(ConfigurableWindowTableIsHandled(1, p, 3)))").c_str()),
            Callback<MyString>(+[](const MyString& text, std::vector<std::string>*& lines) {
                lines->push_back(text.GetCString());
            }, &log));
        EXPECT_EQ(log, std::vector<std::string>{"true"});
    }
    // The edit callbacks hear the one record named.
    std::vector<DbId> heard;
    // Collects the ids from the window's edit notice. The notice names the record and carries no
    // data with it, which is why its data list is expected to be empty.
    window->RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(
        +[](const CW::ConfigurableWindow::EditData_t& data, std::vector<DbId>*& ids) {
            for (uint32_t i = 0; i < data.ids.GetSize(); ++i)
                ids->push_back(data.ids.GetElement(i));
            EXPECT_EQ(data.data.GetSize(), 0u);
        },
        &heard));
    // The Lua text of the id serves twice: quoted as the script's argument, then as the value the
    // id heard must marshal back to. A loss on the way from script to callback would show as a
    // different text.
    const std::string text = S(CW::IdModule::GetLuaRepresentation(card));
    ExpectCases({{"ConfigurableWindowTriggerEditDataId(-1, '" + text + "')", "", ""}}, window);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(S(heard[0].Marshall()), text);
}

// Mended: while the window's date text was refused, a script's DataAccessSave on the window's
// record access created or wrote the record with the last date accepted, and its
// ConfigurableWindowSave, refused, answered nothing, so the script went on as if it had
// saved. The first now ends with an error the script reads (through pcall) and writes nothing;
// the second answers false. The date mended, both save.
TEST_F(LuaWindowModulesTest, AScriptsSavesAnswerWhetherTheRecordWasWrittenWhileADateTextIsRefused)
{
    Buffer dateSection(100u);
    dateSection << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << static_cast<uint32_t>(0);
    AddEntry(kOrdinary, NormalGuiElement::DateType, entrytest::kDate, Blob("date", dateSection));
    // Runs its query at every call, so that the count taken before the saves can be compared with
    // the count after them. It is text, which is why the last check of the loop converts it.
    const auto cards = [this] { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = 3"); };
    const std::string before = cards();
    // The access is fetched anew at the head of each script that needs it, so no script relies on
    // a handle left by an earlier one.
    const std::string access = "a = ConfigurableWindowGetDataHandler(-1, RelationPathGetRoot(), 3)\n";
    const std::string rename = access + "DataAccessSetTextEntries(a, 0, 0, 'Par script')\n";
    // pcall turns the raised error into a false and a message, so the script goes on to its next
    // line. On success there is no message, and tostring(nil) makes the line "true nil".
    const std::string dataSave = "local ok, message = pcall(DataAccessSave, a, true)\n"
                                 "Log(tostring(ok) .. ' ' .. tostring(message))\n";
    // The stored card goes first and the new one second. The first pass adds no record, so the
    // count taken before the loop still holds as the starting point of the second.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the stored card" : "a new card");
        CW::ConfigurableWindow* window = Open(kOrdinary, stored ? card : DbId(DbId::NEW_ID));
        ASSERT_NE(window, nullptr);
        auto* date = Named<CW::DateEntry>("date");
        ASSERT_NE(date, nullptr);
        wxTextCtrl& text = *date->GetTextCtrl();
        // Selecting the whole text first makes WriteText replace it. The 31st of February has the
        // right form but is no date, so the entry has to refuse it.
        text.SelectAll();
        text.WriteText("31/02/1990");
        // To the window itself, as a click elsewhere in it moves it: the toolkit names the
        // window for the focus at once.
        const auto leave = [&text, window] {
            window->SetFocus();
            // The focus event is sent by hand, so the entry hears of the loss even if the platform
            // delivers none during a test. Pending events are run before returning, so that what
            // the handler posts happens inside this call.
            wxFocusEvent event(wxEVT_KILL_FOCUS, text.GetId());
            event.SetEventObject(&text);
            text.ProcessWindowEvent(event);
            guitest::ProcessPendingEvents();
        };
        // The hook requires exactly this message box while leave() runs and answers it with OK;
        // without it the modal box would wait for a user.
        wxTEST_DIALOG(leave(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refusal at focus loss"));
        // Reads the stored card in both passes. While a new card is open this checks that the
        // refused saves leave the other, existing card alone; by then its date is the one the
        // first pass saved.
        const std::string storedDate = StoredText(entrytest::kDate, card);
        {
            // The script's path says nothing: its answer is the error.
            guitest::NoDialog none;
            // The error stays empty because pcall took it, and two lines are expected: the
            // refusal, then "la suite", which shows that the script ran on after it. The size is
            // asserted before the lines are indexed.
            const Outcome refused = Script(rename + dataSave + "Log('la suite')", window);
            EXPECT_EQ(refused.error, "");
            ASSERT_EQ(refused.log.size(), 2u) << refused.Joined();
            // rfind with position 0 looks at the start of the string alone, so this is a test for
            // the prefix "false ".
            EXPECT_EQ(refused.log[0].rfind("false ", 0), 0u) << refused.log[0];
            EXPECT_NE(refused.log[0].find("Save refused"), std::string::npos) << refused.log[0];
            EXPECT_EQ(refused.log[1], "la suite");
        }
        Outcome windowSave;
        // Unlike the record access, the window's own save tells the user, so a message box is
        // expected here in addition to the false that the script receives.
        wxTEST_DIALOG(windowSave = Script("Log(tostring(ConfigurableWindowSave(-1, true)))", window),
                      wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Date invalide"));
        EXPECT_EQ(windowSave.Joined(), "false");
        EXPECT_EQ(cards(), before);
        // (A stored record's edits are live: its name is written by the next search.)
        EXPECT_EQ(StoredText(entrytest::kDate, card), storedDate);
        // The refused text stays in the field for the user to amend; the refusal neither clears it
        // nor puts the former date back.
        EXPECT_EQ(text.GetValue(), "31/02/1990");

        text.SelectAll();
        text.WriteText("28/02/1990");
        // This time leave() runs without an expected dialog, as the date exists. NoDialog comes
        // after it and covers the saves that follow.
        leave();
        guitest::NoDialog none;
        // This script saves without setting the name again. "Par script" is found stored below
        // because the change made by the refused script stayed in the window's record.
        EXPECT_EQ(Script(access + dataSave, window).Joined(), "true nil");
        // Read after the save, since a new card has no stored id before it. The date typed as
        // 28/02/1990 is stored year first, as 1990-02-28.
        const DbId saved = Record().GetConfigurableWindowData();
        EXPECT_EQ(StoredText(entrytest::kName, saved), "Par script");
        EXPECT_EQ(StoredText(entrytest::kDate, saved), "1990-02-28");
        EXPECT_EQ(Script("Log(tostring(ConfigurableWindowSave(-1, true)))", window).Joined(), "true");
        // A stored card is rewritten in place and leaves the count as it was; a new one adds
        // exactly one row, even though it was saved twice, through the access and through the
        // window.
        EXPECT_EQ(cards(), std::to_string(std::stoi(before) + (stored ? 0 : 1)));
    }
}

// An element is looked up by kind and by three numbers: backup version, client id and local id.
// All four must match, and what is found is answered as a flag and a handle.
TEST_F(LuaWindowModulesTest, ChildElementsByTheirWholeSynchronisedIdentity)
{
    const DbId nameRow = AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    AddEntry(kOrdinary, NormalGuiElement::DateType, entrytest::kDate, Blob("date"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    const std::string ceid = std::to_string(EntryIdOf(nameRow));
    // Kind 1 is a normal element. The backup version 5000000000 does not fit in 32 bits, so the
    // lookup succeeds only if the number passes from Lua to the database in full width.
    const std::string find = "found, e = ConfigurableWindowGetChildElementById(-1, 1, 5000000000, 42, " + ceid + ")\n";
    // Handles count from 0 within a run, and two requests for the same window give two of them, 0
    // and 1. 705032704 is 5000000000 - 4294967296, what a cut to 32 bits would leave; it must find
    // nothing. Kind 2 with the same three numbers finds nothing either, since special elements are
    // looked up apart, and the handle is then -1. Passing that -1 on raises an error: for elements
    // a negative handle has no context to stand for.
    ExpectCases(
        {
            {find + "Log(tostring(found) .. ' ' .. e)", "true 0", ""},
            {find + "ok, w = ElementGetWindowForParent(e)\nLog(tostring(ok) .. ' ' .. w)", "true 0", ""},
            {find + "a, w1 = ElementGetWindowForParent(e)\nb, w2 = ElementGetWindowForParent(e)\nLog(w1 .. ' ' .. w2)",
             "0 1", ""},
            // A field entry offers no window to children.
            {find + "Log(tostring(ElementGetWindowForChild(e)))", "false", ""},
            {find + "Log(tostring(ElementGetSizerForParent(e)))", "false", ""},
            // The low 32 bits of the backup version name nothing.
            {"Log(tostring(ConfigurableWindowGetChildElementById(-1, 1, 705032704, 42, " + ceid + ")))", "false", ""},
            {"f, e = ConfigurableWindowGetChildElementById(-1, 2, 5000000000, 42, " + ceid + ")\nLog(e)", "-1", ""},
            {"ConfigurableWindowGetChildElementById(-1, 1, 5000000000, 42)", "", "Invalid Usage.\n"},
            {"ElementGetWindowForParent(-1)", "", "Invalid id : -1 (nb_elements : 0)"},
            {"ElementGetWindowForParent()", "", "Invalid Usage.\n"},
        },
        window);

    // An element handle of a destroyed window raises instead of reaching it.
    CW::LuaManager::PoolHelper pooled;
    CW::LuaManager& manager = pooled.GetManager();
    // The handle e is a Lua global, so it outlives this run and is still there for the next one on
    // the same manager. That is why both runs use the manager directly.
    manager.TriggerScript(window, nullptr, nullptr, MyString("%s", find.c_str()), Callback<MyString>());
    Close();
    try {
        // The entry went with its window, but its slot is kept and marked: the error says "object
        // destroyed" for id 0 instead of reporting that there are no elements.
        manager.TriggerScript(nullptr, nullptr, nullptr, MyString("%s", "ElementGetWindowForParent(e)"),
                              Callback<MyString>());
        ADD_FAILURE() << "no error";
    } catch (const MyException& error) {
        EXPECT_EQ(S(error.GetDescription()), "Invalid id : 0 (object destroyed)");
    }
}

// Asks entries for things that fit them or not. A text entry given a page answers false, whereas a
// missing or unusable argument raises an error, so a script can tell a wrong element from a wrong
// call.
TEST_F(LuaWindowModulesTest, TheDateOfADateEntryAndHtmlOnlyForTheHtmlElement)
{
    const DbId nameRow = AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    const DbId dateRow = AddEntry(kOrdinary, NormalGuiElement::DateType, entrytest::kDate, Blob("date"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    // Builds the lookup line for a stored row; it works for normal entries alone, as the kind in
    // it is 1. The page further down needs kind 2.
    const auto find = [](const DbId& row) {
        return "f, e = ConfigurableWindowGetChildElementById(-1, 1, 5000000000, 42, " + std::to_string(EntryIdOf(row)) +
               ")\n";
    };
    ExpectCases(
        {
            {find(dateRow) + "Log(ElementGetDateContent(e))", "05-03-2024", ""},
            {find(nameRow) + "Log(tostring(ElementHtmlWindowSetHtml(e, '<b>x</b>')))", "false", ""},
            {find(nameRow) + "Log(tostring(ElementHtmlWindowSetHtml(e, 12)))", "false", ""},
            {find(nameRow) + "ElementHtmlWindowSetHtml(e)", "", "Invalid Usage.\n"},
            {find(nameRow) + "ElementHtmlWindowSetHtml(e, {})", "", "Invalid Usage.\n"},
        },
        window);
    // Asking a text entry for a date has to raise. The wording is left open: the test wants some
    // error and an empty log.
    const Outcome text = Script(find(nameRow) + "ElementGetDateContent(e)", window);
    EXPECT_NE(text.error, "");
    EXPECT_EQ(text.log, std::vector<std::string>());

    // A real HTML window element (no scripts of its own) takes the page.
    ConfigurableWindowGUISpecialEntryAccess special;
    // The HTML element is stored straight through the table's access, since AddEntry is used for
    // normal elements. A new id as parent sizer places it at the top level of the view.
    special.SetWindowEntryID(ordinaryView);
    special.SetSpecialEntryType(CW::SpecialGuiElement::HtmlWindowType);
    special.SetParentGUISizerID(DbId(DbId::NEW_ID));
    special.SetDisplayOrder(Int32(10));
    special.SetDisplayData(Blob("page"));
    special.Save(true);
    // Has to follow the save, which gives the row its id. The local id taken here is the last of
    // the three numbers that name the element in a script.
    const int32_t pageId = ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(
                               special.GetConfigurableWindowGUISpecialEntryID())
                               .GetLocalId();
    // The window opened above was built before the page's row existed, so a new one is opened to
    // have the element in it. The pointers and handles of the former are not used again.
    window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    const std::vector<CW::HtmlWindowElement*> views = All<CW::HtmlWindowElement>();
    ASSERT_EQ(views.size(), 1u);
    CW::HtmlWindowElement* view = views.front();
    const std::string findPage =
        "f, e = ConfigurableWindowGetChildElementById(-1, 2, 5000000000, 42, " + std::to_string(pageId) + ")\n";
    // A true answer means that the element took the page, not that the page is shown yet; the text
    // is waited for below.
    ExpectCases({{findPage + "Log(tostring(ElementHtmlWindowSetHtml(e, '<p id=\"p\">' .. 'du script</p>')))", "true",
                  ""},
                 {findPage + "Log(tostring(ElementGetWindowForParent(e)))", "true", ""}},
                window);
    // The lookup and the call have been checked by now without an engine. What follows needs one
    // to run JavaScript, so the rest is skipped where there is none.
    if (!view->IsEngineAvailable())
        GTEST_SKIP() << "no web view engine";
    // The page loads in its own time, so the condition is tried again until it holds. The
    // JavaScript first asks whether the paragraph exists, as the document may still be the former
    // one, and gives an empty text until then.
    EXPECT_TRUE(guitest::WaitUntil([view] {
        MyString result;
        return view->TryExecuteJavaScriptWithResult(
                   MyString("document.getElementById('p') ? document.getElementById('p').textContent : ''"), true,
                   MyString(), result) &&
               S(result) == "du script";
    }));
    EXPECT_TRUE(view->IsEnabled());
    // A number is loaded as its decimal text.
    ExpectCases({{findPage + "Log(tostring(ElementHtmlWindowSetHtml(e, 12)))", "true", ""}}, window);
    EXPECT_TRUE(guitest::WaitUntil([view] {
        MyString result;
        return view->TryExecuteJavaScriptWithResult(MyString("document.body ? document.body.textContent : ''"), true,
                                                    MyString(), result) &&
               S(result) == "12";
    }));
}

// Most expected lines are built from ids read back at run time, as relations and entries get
// theirs when they are stored.
TEST_F(LuaWindowModulesTest, TheListingsOfTheConfiguration)
{
    const DbId nameRow = AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    const DbId dateRow = AddEntry(kOrdinary, NormalGuiElement::DateType, entrytest::kDate, Blob("date"));
    // Links the cards to the other table and carries two names, one for each side. The listing of
    // table 3 shows it under "from" as "fiches liees", that of table 4 under "to" as "autres",
    // with the same id.
    const RelationId relation =
        CW::TableRelation::AddDependency(CW::TableRelation::Dependency_t{MyString("fiches liees"), MyString("autres"),
                                                                          RelationId::Zero(), DbId(DbId::NEW_ID),
                                                                          CW::TableRelation::OneToZeroOrOne, kCards,
                                                                          entrytest::kOtherTable});
    const std::string r = std::to_string(relation.Val());
    const std::string name = std::to_string(EntryIdOf(nameRow));
    const std::string date = std::to_string(EntryIdOf(dateRow));
    // at(0) throws on an empty log, so a listing that gave nothing fails the test instead of
    // reading past the end.
    const Outcome tables = Script("InfoGetAllTables()");
    EXPECT_EQ(tables.log.at(0), "Registered tables :\n");
    EXPECT_NE(std::find(tables.log.begin(), tables.log.end(), " - Fiches (3) (DB view : CW_3)\n"), tables.log.end());
    // No window is needed for these listings. The table id is taken as a number or as a string,
    // while 99 names no table and raises. The two entries of the view share kind, backup version
    // and client id, and differ in their last number alone.
    ExpectCases(
        {
            {"InfoGetAllRelations(3)",
             "Table Fiches (3):\n   - from :\n      - fiches liees (" + r +
                 ") (to table Autres (4)), type 1->0..1 (3)\n   - to :\n",
             ""},
            {"InfoGetAllRelations('4')",
             "Table Autres (4):\n   - from :\n   - to :\n      - autres (" + r +
                 ") (from table Fiches (3)), type 1->0..1 (3)\n",
             ""},
            {"InfoGetAllRelations(99)", "", "Element not found"},
            {"InfoGetAllRelations()", "", "Invalid Usage.\n"},
            {"InfoGetSelectedEntriesOfWindow(60)",
             "Existing entry windows :\n   - Vue (BV 5000000000, CID 42, CEID " +
                 std::to_string(ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(ordinaryView)
                                    .GetLocalId()) +
                 ")\n",
             ""},
            {"InfoGetElementsOfConfigurableWindow(5000000000, 42, " +
                 std::to_string(ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(ordinaryView)
                                    .GetLocalId()) +
                 ")",
             "Content of selected window :\n   - nom (normal GUI element, type 1) (BV 5000000000, CID 42, CIED " + name +
                 ")\n   - date (normal GUI element, type 1) (BV 5000000000, CID 42, CIED " + date + ")\n",
             ""},
            {"Log(InfoGetTableValue('" + S(CW::IdModule::GetLuaRepresentation(card)) + "', 0))", "N/A", ""},
            {"InfoGetTableValue()", "", "Invalid Usage.\n"},
        },
        nullptr);
    const Outcome fields = Script("InfoGetAllFieldsOfTable(3)");
    ASSERT_FALSE(fields.log.empty()) << fields.error;
    EXPECT_EQ(fields.log[0], "Registered fields of table Fiches (3) (DB view : CW_3):\n");
    // The lines cover the four kinds of storage. The two numbers after the name are sub-table and
    // index, and the database view is named from them with a prefix for the storage: (1, 2) in
    // text storage is T_1_2. Name, town and sex can therefore all be (0, 0) without clashing:
    // T_0_0, P_0_0 and TB_0_0.
    for (const char* line : {
             "   - Nom (0, 0), type TextFieldType (-1), storage TextStorageType (1) (DB view T_0_0)\n",
             "   - Options (1, 2), type BitwiseBoolFieltType (-16), storage TextStorageType (1) (DB view T_1_2)\n",
             "   - Ville (0, 0), type PhoneticTextFieldType (-2), storage PhoneticTextStorageType (2) (DB view P_0_0)\n",
             "   - Sexe (0, 0), type TableFieldType (-10), storage TableStorageType (3) (DB view TB_0_0)\n",
             "   - Photo (0, 0), type ImageFieldType (-13), storage BufferStorageType (4) (DB view B_0_0)\n",
         })
        EXPECT_NE(std::find(fields.log.begin(), fields.log.end(), line), fields.log.end()) << line;
    const Outcome choices = Script("InfoGetTableChoices(3, 0, 0)");
    ASSERT_EQ(choices.log.size(), 4u) << choices.error;
    // Compared up to the client id; the local id that ends the line is left out of the comparison.
    EXPECT_EQ(choices.log[1].rfind("   - Femme : 5000000000 42 ", 0), 0u) << choices.log[1];

    // The window type the run's window shows is the current one; without one, none is.
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    // Counts the marked lines rather than looking for one, so that a second window type marked as
    // current would be noticed.
    const auto current = [](const Outcome& outcome) {
        return std::count_if(outcome.log.begin(), outcome.log.end(),
                             [](const std::string& line) { return line.find(" (Current)") != std::string::npos; });
    };
    const Outcome withWindow = Script("InfoGetConfigurableWindows()", window);
    EXPECT_EQ(current(withWindow), 1);
    EXPECT_NE(std::find(withWindow.log.begin(), withWindow.log.end(),
                        "   - Fiche (id 60) - normal - linked to table 3 (Current))\n"),
              withWindow.log.end());
    EXPECT_EQ(current(Script("InfoGetConfigurableWindows()")), 0);
    const Outcome views = Script("InfoGetAllViews()");
    EXPECT_EQ(views.log.at(0), "Registered views :\n");
    for (const char* line : {"   - Fiche (60) : view of table Fiches (3)\n",
                             "   - Recherche de fiches (61) : search of table Fiches (3)\n"})
        EXPECT_NE(std::find(views.log.begin(), views.log.end(), line), views.log.end()) << line;
}

// Rows that share an identity are the danger for a listing that walks down from parent to
// children: a sizer with its parent's identity would list the parent's children again, itself
// among them, without end. Such a row must appear once and bring no children of its own.
TEST_F(LuaWindowModulesTest, TheElementListingTakesEachSizersChildrenOnce)
{
    // Stores a sizer row with the name as its display data and returns its id, which can be the
    // parent of the next. The order decides its place among its siblings.
    const auto sizer = [this](const DbId& parent, int32_t order, const char* name) {
        ConfigurableWindowGUISizerAccess row;
        row.SetWindowEntryID(ordinaryView);
        row.SetParentGUISizerID(parent);
        row.SetDisplayOrder(Int32(order));
        row.SetDisplayData(Blob(name));
        row.Save(true);
        return row.GetConfigurableWindowGUISizerID();
    };
    // Gives one line of the listing, indented by three spaces a level: a level 2 line begins with
    // six.
    const auto line = [](int level, const char* name, const char* kind, int64_t bv, int64_t cid, int32_t ceid) {
        return std::string(3 * level, ' ') + "- " + name + " (" + kind + ") (BV " + std::to_string(bv) + ", CID " +
               std::to_string(cid) + ", CIED " + std::to_string(ceid) + ")\n";
    };
    // The numbers are read from the database when the line is built, after the identities have
    // been rewritten. For a row that copies another's identity, the other's id is passed in.
    const auto sizerLine = [&line](int level, const char* name, const DbId& row) {
        const DbId identity = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(DbId(row.GetId()));
        return line(level, name, "sizer, type 0", identity.GetBackupVersion(), identity.GetClientID(),
                    identity.GetLocalId());
    };
    // Sizer rows as a peer may write them: one with the top level's identity, one with its
    // parent's, one with its grandparent's.
    const DbId top(DbId::NEW_ID);
    // The orders -3, -2 and -1 put the three top-level sizers in the sequence the expected text
    // has. This one then takes -1, -1, -1, the identity that stands for the top level.
    Run(storedsizers::SetIdentity(sizer(top, -3, "moi"), -1, -1, -1));
    const DbId box = sizer(top, -2, "boite");
    const DbId field = AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"), kCards, box);
    // The order 1000 puts the copy behind the name entry in its box. With the box's identity it
    // could be taken for the parent of that entry and of itself.
    Run(storedsizers::CopyIdentity(sizer(box, 1000, "copie"), box));
    const DbId outer = sizer(top, -1, "dehors");
    const DbId middle = sizer(outer, 0, "milieu");
    // The repeated identity is two levels up here, so comparing a sizer with its direct parent
    // would not be enough to notice it.
    Run(storedsizers::CopyIdentity(sizer(middle, 0, "dedans"), outer));
    const DbId& view = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(ordinaryView);
    // Seven lines follow the heading, one for each stored row. "moi", "copie" and "dedans" have
    // nothing below them, and the last two carry the numbers of the box and of the outer sizer.
    ExpectCases({{"InfoGetElementsOfConfigurableWindow(" + std::to_string(view.GetBackupVersion()) + ", " +
                      std::to_string(view.GetClientID()) + ", " + std::to_string(view.GetLocalId()) + ")",
                  "Content of selected window :\n" + line(1, "moi", "sizer, type 0", -1, -1, -1) +
                      sizerLine(1, "boite", box) +
                      line(2, "nom", "normal GUI element, type 1", kWideBackupVersion, 42, EntryIdOf(field)) +
                      sizerLine(2, "copie", box) + sizerLine(1, "dehors", outer) + sizerLine(2, "milieu", middle) +
                      sizerLine(3, "dedans", outer),
                  ""}});
}

// What the script passes to Log is joined without separators and becomes the text of the formula's
// value. A script that logs nothing still gives a valid, empty text.
TEST_F(LuaWindowModulesTest, TheFormulaFunctionGivesWhatTheScriptLogs)
{
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    const CW::MathFormulaParser::VariableTable_t variables(7, 1.0f);
    // Takes the window by reference, so the assignment of null further down changes the context of
    // the later evaluations without a second helper.
    const auto evaluate = [&](const char* text) {
        CW::MathFormula formula{Buffer()};
        return CW::MathFormulaParser(MyString("%s", text))
            .EvaluateExpression(variables, window, FormulaTestSupport::NoHelper(), formula);
    };
    // With a window, both handles given to the script are 0, the first of their kind. The nested
    // case builds its quotes with string.char(34), because a plain double quote would end the
    // formula's own string; the inner formula is lua("Log(42)") and gives 42. A number as
    // argument, or two arguments, makes the value INVALID with an empty text.
    const struct {
        const char* formula;
        int32_t type;
        std::string text;
    } cases[] = {
        {"lua(\"Log('a') Log('b')\")", CW::MathFormulaParser::VariableValue_t::TEXT, "ab"},
        {"lua(\"x = 1\")", CW::MathFormulaParser::VariableValue_t::TEXT, ""},
        {"lua(\"Log(configurable_window_id .. '/' .. parent_window_id)\")", CW::MathFormulaParser::VariableValue_t::TEXT,
         "0/0"},
        {"lua(\"Log(tostring(ConfigurableWindowTableIsHandled(configurable_window_id, RelationPathGetRoot(), 3)))\")",
         CW::MathFormulaParser::VariableValue_t::TEXT, "true"},
        // A nested call collects its own text; the outer one keeps what it had.
        {"lua(\"q = string.char(34) Log('before ') Log(ProbeEvaluate('lua(' .. q .. 'Log(42)' .. q .. ')')) "
         "Log(' after')\")",
         CW::MathFormulaParser::VariableValue_t::TEXT, "before 42 after"},
        {"lua(1)", CW::MathFormulaParser::VariableValue_t::INVALID, ""},
        {"lua(\"a\", \"b\")", CW::MathFormulaParser::VariableValue_t::INVALID, ""},
    };
    for (const auto& c : cases) {
        const auto value = evaluate(c.formula);
        EXPECT_EQ(value.type, c.type) << c.formula;
        EXPECT_EQ(S(value.text), c.text) << c.formula;
    }
    // Without a window the handles are -1, which names no window.
    window = nullptr;
    EXPECT_EQ(S(evaluate("lua(\"Log(configurable_window_id .. '/' .. parent_window_id)\")").text), "-1/-1");
    try {
        // The -1 is a negative handle, so it asks for the context window, and there is none. The
        // script's error leaves the evaluation as an exception instead of turning into an invalid
        // value.
        evaluate("lua(\"ConfigurableWindowSave(configurable_window_id, true)\")");
        ADD_FAILURE() << "no error";
    } catch (const MyException& error) {
        EXPECT_EQ(S(error.GetDescription()), "No configurable window available from context");
    }
}

// A record access lent to a script is guarded like the window: kept by a manager across two
// runs (as the console keeps its own), it raises once its window is gone.
TEST_F(LuaWindowModulesTest, ALentRecordAccessRaisesOnceItsWindowIsGone)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    // Held for the whole test: the global "kept" lives in this manager's interpreter, and another
    // manager would not know it.
    CW::LuaManager::PoolHelper pooled;
    std::vector<std::string> log;
    const auto run = [&](const char* script, CW::ConfigurableWindow* context) {
        pooled.GetManager().TriggerScript(context, nullptr, nullptr, MyString("%s", script),
                                          Callback<MyString>(+[](const MyString& text, std::vector<std::string>*& lines) {
                                              lines->push_back(text.GetCString());
                                          }, &log));
    };
    // The access belongs to the window and is lent for the script's use. Reading the name first
    // shows that the handle works before the window is closed.
    run("kept = ConfigurableWindowGetDataHandler(-1, RelationPathGetRoot(), 3)\nLog(DataAccessGetTextEntries(kept, 0, 0))",
        window);
    EXPECT_EQ(log, std::vector<std::string>{"Dupont"});
    Close();
    try {
        // Run without a context window, so the error can come from the kept handle alone. The
        // access is reported as destroyed under its former id, 0.
        run("Log(DataAccessGetTextEntries(kept, 0, 0))", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const MyException& error) {
        EXPECT_EQ(S(error.GetDescription()), "Invalid id : 0 (object destroyed)");
    }
    // An access the script made itself is its own.
    log.clear();
    // The new access gets handle 1 because slot 0 stays taken by the destroyed one. Handles are
    // not given out again, so an old handle cannot come to mean another record.
    run("own = DataAccessInitAccessor(3)\nLog(tostring(own))", nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"1"});
}

// A script's own transaction around a save that joins it (DataAccessSave's third argument),
// with a window open on the card: the window's field, read after the script, is what is
// stored, and the change is pending in the script's access while it lives.
TEST_F(LuaWindowModulesTest, AScriptsOwnTransactionIsFollowedByTheWindowOnTheRecord)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    // Two cases undo the script's change and two keep it, with different spellings of the same
    // statements. ROLLBACK TO undoes the work but leaves the savepoint standing, hence the RELEASE
    // after it.
    const struct {
        const char* begin;
        const char* end;
        bool stored;
    } cases[] = {
        {"BEGIN TRANSACTION", "ROLLBACK TRANSACTION", false},
        {"SAVEPOINT a", "ROLLBACK TO a; RELEASE a", false},
        {"BEGIN TRANSACTION", "COMMIT TRANSACTION", true},
        {"START TRANSACTION", "END", true},
    };
    // What the database and the window should show, carried from case to case: "Dupont" through
    // both rollbacks, then "Par COMMIT TRANSACTION", then "Par END".
    std::string shown = "Dupont";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begin);
        // Made from the closing statement, so the value differs in each case and one left over
        // from an earlier case cannot pass for the new one.
        const std::string value = std::string("Par ") + c.end;
        // Two accesses to the same card: w is the window's and s the script's own. The change goes
        // through s between the opening and closing statements, and the log then shows s and w
        // side by side. The first case gives "Par ROLLBACK TRANSACTION|Dupont": s keeps its value
        // while w shows what is stored.
        const Outcome run = Script(std::string("local res = SearchCriterionInitSearchResult()\n"
                                               "local w = ConfigurableWindowGetDataHandler(-1, RelationPathGetRoot(), 3)\n"
                                               "local s = DataAccessInitAccessor(3)\n"
                                               "DataAccessChangeEntry(s, DataAccessGetId(w))\n"
                                               "DatabasePerformQuery('") +
                                       c.begin + "', res)\n"
                                       "DataAccessSetTextEntries(s, 0, 0, '" + value + "')\n"
                                       "DataAccessSave(s, false, true)\n"
                                       "DatabasePerformQuery('" + c.end + "', res)\n"
                                       "Log(DataAccessGetTextEntries(s, 0, 0) .. '|' .. DataAccessGetTextEntries(w, 0, 0))\n",
                                   window);
        EXPECT_EQ(run.error, "");
        if (c.stored)
            shown = value;
        EXPECT_EQ(run.Joined(), value + "|" + shown);
        EXPECT_EQ(StoredText(entrytest::kName, card), shown);
        EXPECT_EQ(S(Record().GetTextEntries(CW::SubTableId::From(0), CW::SubTableIndex::From(0))), shown);
        // Following the stored value must not count as an edit, or the window would hold a change
        // that its user did not make.
        EXPECT_FALSE(Record().IsModified());
    }
}

// A view's stored post-creation script (run once a new card is first saved) that never ends,
// or eats memory, fails the save as a failing script does, after the user's Yes; the card is
// stored, and the next card is created on a fresh interpreter.
TEST_F(LuaWindowModulesTest, RunawayPostCreationScriptsAreStoppedAndTheNextRunHasAFreshInterpreter)
{
    // Lowers the time bound to 300 ms, the figure that the error texts below quote.
    const luatest::BoundSetting time("MaxRunMilliseconds", 300, 5000);
    // 16 << 20 is 16777216 bytes, the figure in the memory error below.
    const luatest::BoundSetting memory("MaxMemoryBytes", 16 << 20, 268435456);
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    // The view row as a designer's client or a synchronisation writes it.
    const auto store = [&](const char* script) {
        CW::Element::ElementConfiguration_t record;
        record.name = MyString("Vue");
        record.post_creation_script = MyString("%s", script);
        Buffer blob = viewdef::WriteElementRecord(record);
        CW::SelectedEntryWindow::WriteConfiguration(blob, CW::SelectedEntryWindow::Config_t(), viewdef::BoxRecord(8));
        ConfigurableWindowWindowEntryAccess row(ordinaryView);
        row.SetDisplayData(blob);
        row.Save(true);
    };
    // A new card named `name`, saved: the description of the script error the save raised
    // ("" for none); the card must be stored either way.
    const auto create = [&](const char* name) -> std::string {
        CW::ConfigurableWindow* window = Open(kOrdinary, DbId(DbId::NEW_ID));
        if (window == nullptr)
            return "no window";
        Record().SetTextEntries(MyString("%s", name), entrytest::kName.Sub(), entrytest::kName.Index());
        std::string error;
        // Takes script errors alone; another exception would leave the lambda and fail the test.
        // The checks after the catch run in both cases, so they also show that the card was stored
        // although Save raised.
        try {
            window->Save(true);
        } catch (const Lua::ScriptError& raised) {
            error = S(raised.GetDescription());
        }
        const DbId stored = Record().GetConfigurableWindowData();
        EXPECT_GE(stored.GetId(), 0) << name;
        EXPECT_EQ(StoredText(entrytest::kName, stored), name);
        return error;
    };

    store("error('failed')");
    // Searches for the word instead of comparing the whole text, because Lua's error() puts the
    // position in the script before the message.
    EXPECT_NE(create("Erreur").find("failed"), std::string::npos);

    // The global is set before the loop on purpose: it is the mark that a later run looks for to
    // tell whether it has the same interpreter.
    store("leaked = 1\nwhile true do end");
    std::string question, error;
    long style = 0;
    // The box is answered with Yes, and its text and style are kept for the checks below, as it is
    // gone by the time create() returns.
    wxTEST_DIALOG(error = create("Boucle"), Answer<wxMessageDialog>([&](wxMessageDialog* box) {
                      question = box->GetMessage().ToStdString();
                      style = box->GetMessageDialogStyle();
                      return wxID_YES;
                  }));
    EXPECT_EQ(error, "script stopped by the user after running longer than 300 ms");
    EXPECT_EQ(question.rfind("le script Document_", 0), 0u) << question;
    EXPECT_NE(question.find(".lua ne repond pas : l'arreter ?"), std::string::npos) << question;
    // Masked with both flags, the style must be exactly Yes and No: there is no Cancel button that
    // would need an answer of its own.
    EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO);
    // nil shows that the interpreter with the endless script was not used again; its globals went
    // with it.
    EXPECT_EQ(Script("Log(tostring(leaked))").Joined(), "nil");

    // A message handler that loops: once the user answered Yes, no handler runs on.
    store("xpcall(function() while true do end end, function(m) while true do end end)");
    wxTEST_DIALOG(error = create("Gestionnaire"), Answer<wxMessageDialog>([](wxMessageDialog*) { return wxID_YES; }));
    EXPECT_EQ(error, "script stopped by the user after running longer than 300 ms");

    // Each turn keeps a string of a little over 65536 bytes, so 256 of them alone reach 16777216.
    // No dialog is expected: the memory bound stops the script without asking.
    store("t = {}\nwhile true do t[#t + 1] = string.rep('x', 1 << 16) .. #t end");
    EXPECT_EQ(create("Memoire"), "script stopped, its memory went past 16777216 bytes");

    // An ordinary script after the stopped ones. An empty result from create() means that the save
    // raised nothing, so the earlier stops do not carry over to it.
    store("Log(tostring(t))");
    EXPECT_EQ(create("Suivante"), "");
}

// A loop over a program function that reads the window's record: the function's time is the
// run's, so the bound is met at its time, and the user's Yes stops it.
TEST_F(LuaWindowModulesTest, ALoopOverARecordReadStopsAtTheBound)
{
    const luatest::BoundSetting time("MaxRunMilliseconds", 300, 5000);
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    int questions = 0;
    Outcome outcome;
    // Measured with the steady clock, which a change of the system time does not affect.
    const auto started = std::chrono::steady_clock::now();
    // Each turn loads the card from the database and reads its name.
    const std::string script = "local access = DataAccessInitAccessor(3)\nwhile true do DataAccessChangeEntry(access, " +
                               S(CW::IdModule::GetLuaRepresentation(card)) +
                               ") DataAccessGetTextEntries(access, 0, 0) end";
    // Yes is the answer that ends the loop. The count shows that the question comes once and is
    // not repeated while the script is being stopped.
    wxTEST_DIALOG(outcome = Script(script, window),
                  Answer<wxMessageDialog>([&](wxMessageDialog*) {
                      ++questions;
                      return wxID_YES;
                  }));
    // The bound is 300 ms; the 2000 leave room for the dialog and a slow machine, yet would be
    // passed if the time spent inside the record functions did not count.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    EXPECT_EQ(outcome.error, "script stopped by the user after running longer than 300 ms");
    EXPECT_EQ(questions, 1);
}

// A view's script that leaves a finalizer looping for ever over a library loop: the window
// closes, and so do the interpreters at the program's end (the pool goes with the test's
// registry, as with the program's), the finalizer stopped at the bound without a question.
TEST_F(LuaWindowModulesTest, AWindowWhoseScriptLeavesALoopingFinalizerClosesAndSoDoesTheProgram)
{
    const luatest::BoundSetting time("MaxRunMilliseconds", 300, 5000);
    AddEntry(kOrdinary, NormalGuiElement::TextType, entrytest::kName, Blob("nom"));
    CW::Element::ElementConfiguration_t record;
    record.name = MyString("Vue");
    // "kept" is a global so that the object stays alive until its interpreter is closed, which is
    // when the finalizer runs. The table of 64 strings gives table.concat work to do, so the loop
    // spends its time inside a library function.
    record.post_creation_script = MyString("local t = {} for i = 1, 64 do t[i] = 'x' end\n"
                                           "kept = setmetatable({}, {__gc = function() while true do table.concat(t) end end})");
    Buffer blob = viewdef::WriteElementRecord(record);
    CW::SelectedEntryWindow::WriteConfiguration(blob, CW::SelectedEntryWindow::Config_t(), viewdef::BoxRecord(8));
    {
        ConfigurableWindowWindowEntryAccess row(ordinaryView);
        row.SetDisplayData(blob);
        row.Save(true);
    }

    CW::ConfigurableWindow* window = Open(kOrdinary, DbId(DbId::NEW_ID));
    ASSERT_NE(window, nullptr);
    Record().SetTextEntries(MyString("Durand"), entrytest::kName.Sub(), entrytest::kName.Index());
    // Saving the new card is what runs the script and creates the object with its finalizer. The
    // check after it makes sure that the object is there, as the rest would otherwise prove
    // nothing.
    window->Save(true);
    EXPECT_EQ(Script("Log(type(kept))").Joined(), "table");
    Close();
    // Nothing of the close asks.
    static int questions = 0;
    // Replaces the question by a counter. The lambda becomes a plain function pointer and so
    // cannot capture, which is why the counter is static. The former prompt is kept to be put
    // back.
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(+[](const MyString&) {
        ++questions;
        return false;
    });
    const auto closing = std::chrono::steady_clock::now();
    // Called by hand to end the interpreters inside the measured time, with the counting prompt
    // still in place.
    LuaWindowTest::TearDown();
    // One finalizer stopped at 300 ms fits well within three seconds; one that was not stopped
    // would keep the call from returning.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
    EXPECT_EQ(questions, 0);
    // Put back before the fixture is set up again, so that later tests do not run with the
    // counting prompt.
    Lua::SetRunawayPrompt(previous);
    // GoogleTest calls TearDown once more after the body, so the fixture is set up again to give
    // that call something to take down.
    LuaWindowTest::SetUp();
}

}  // namespace
}  // namespace luawindowtest
