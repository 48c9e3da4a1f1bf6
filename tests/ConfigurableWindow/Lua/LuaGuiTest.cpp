/*
 * Tests the parts of the program's Lua support that show windows: dialog functions called by
 * scripts, window and sizer handles, the script editor, stored scripts, and the run clock while a
 * dialog is open. A modal dialog blocks its caller, so small classes derived from
 * wxExpectModalBase fill it in and answer it while wxTEST_DIALOG runs the code that opens it.
 * Dialogs with a loop of their own are closed by a posted event or a timer. Results are read from
 * Lua values, from the editor's console or from logged lines. Admin mode and the error prompt are
 * set through static functions, so tests that change them put them back.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaUIModule.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Lua/LuaBoundSetting.h"
#include "tests/ConfigurableWindow/Lua/LuaTestSupport.h"
#include "tests/Utilities/ProgramCatalogue.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

using namespace ConfigurableWindow;

namespace {

// Closes the modal dialog that is running once the event loop turns (a posted event), with
// `code`; for dialogs wxTEST_DIALOG cannot answer (they run their own loop).
void EndNextModal(int code)
{
    // The call is queued and runs once the dialog's own loop handles events, so EndNextModal must
    // come before the code that opens the dialog. If no dialog is modal at that moment, nothing is
    // closed.
    wxTheApp->CallAfter([code] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
                dialog->EndModal(code);
                // Only the first modal dialog found is ended.
                return;
            }
    });
}

// --- The UI module -----------------------------------------------------------------------

class EnterText : public wxExpectModalBase<wxTextEntryDialog> {
public:
    EnterText(const wxString& text, int answer) : m_text(text), m_answer(answer) {}

protected:
    // The returned value becomes the result of ShowModal. The text is entered even when the answer
    // is Cancel, so a test can show that the script does not receive it.
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(m_text);
        return m_answer;
    }

private:
    wxString m_text;
    int m_answer;
};

// Selects one entry, counted from 0, and answers OK. The title check shows that the script's first
// argument reached the dialog.
class ChooseOne : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    explicit ChooseOne(int index) : m_index(index) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "T");
        dialog->SetSelection(m_index);
        return wxID_OK;
    }

private:
    int m_index;
};

class ChooseMany : public wxExpectModalBase<wxMultiChoiceDialog> {
public:
    explicit ChooseMany(wxArrayInt indexes, int answer) : m_indexes(std::move(indexes)), m_answer(answer) {}

protected:
    int OnInvoked(wxMultiChoiceDialog* dialog) const override
    {
        dialog->SetSelections(m_indexes);
        // No button is pressed here, so the step that copies the ticked entries into the dialog's
        // result has to be called by hand; GetSelections would otherwise not see them.
        dialog->TransferDataFromWindow();
        return m_answer;
    }

private:
    wxArrayInt m_indexes;
    int m_answer;
};

wxArrayInt Indexes(std::initializer_list<int> values)
{
    wxArrayInt indexes;
    for (int value : values)
        indexes.Add(value);
    return indexes;
}

// Answers with `answer` and records the buttons the message box has.
class AnswerMessage : public wxExpectModalBase<wxMessageDialog> {
public:
    AnswerMessage(int answer, long* style) : m_answer(answer), m_style(style) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_style = dialog->GetMessageDialogStyle();
        return m_answer;
    }

private:
    int m_answer;
    // Belongs to the caller, who keeps it alive until the dialog has been answered.
    long* m_style;
};

TEST_F(LuaTest, UIDialogsReturnTheirAnswers)
{
    // The ids are bits that a script can add up: OK 1, Cancel 2, Yes 4, No 8. OK and Cancel
    // combine to 3, and with Yes and No written after it the text is "348".
    EXPECT_EQ(ValueOf("r = UICombineIds(UIGetIdOk(), UIGetIdCancel()) .. UIGetIdYes() .. UIGetIdNo()"), "348");
    long style = 0;
    wxTEST_DIALOG(EXPECT_EQ(ValueOf("r = UIMessageDialog('T', 'M', 3)"), "1"), AnswerMessage(wxID_OK, &style));
    EXPECT_TRUE((style & wxOK) && (style & wxCANCEL) && !(style & wxYES_NO));
    // Only Yes is asked for, yet the box shows Yes and No, and the script can receive 8, a button
    // it did not name.
    wxTEST_DIALOG(EXPECT_EQ(ValueOf("r = UIMessageDialog('T', 'M', UIGetIdYes())"), "8"),
                  AnswerMessage(wxID_NO, &style));
    EXPECT_EQ(style & wxYES_NO, wxYES_NO);
    // A result that matches none of the four buttons reaches the script as 0.
    wxTEST_DIALOG(EXPECT_EQ(ValueOf("r = UIMessageDialog('T', 'M', 1)"), "0"), AnswerMessage(wxID_APPLY, &style));
    wxTEST_DIALOG(EXPECT_EQ(ValueOf("r = UIMessageDialog('T', 'M', 8)"), "4"), AnswerMessage(wxID_YES, &style));
    wxTEST_DIALOG(EXPECT_EQ(ValueOf("r = UIMessageDialog('T', 'M', 2)"), "2"), AnswerMessage(wxID_CANCEL, &style));
    // OK asked beside Yes and No: the toolkit gets Yes and No (and Cancel when asked), and
    // the script the answer of the button pressed.
    struct Mixed {
        const char* buttons;
        int pressed;
        const char* answer;
        bool cancel;
    };
    // As sums of the bits, 5 is OK and Yes, 13 is OK, Yes and No, and 7 is OK, Cancel and Yes. In
    // each the OK button gives way to the Yes and No pair, and only 7 adds Cancel.
    for (const Mixed& c : std::vector<Mixed>{{"5", wxID_YES, "4", false},
                                             {"5", wxID_NO, "8", false},
                                             {"13", wxID_NO, "8", false},
                                             {"7", wxID_CANCEL, "2", true}}) {
        SCOPED_TRACE(c.buttons);
        wxTEST_DIALOG(EXPECT_EQ(ValueOf((std::string("r = UIMessageDialog('T', 'M', ") + c.buttons + ")").c_str()),
                                c.answer),
                      AnswerMessage(c.pressed, &style));
        // The mask keeps the button bits alone, so other style flags such as an icon do not
        // matter.
        EXPECT_EQ(style & (wxOK | wxYES_NO | wxCANCEL), wxYES_NO | (c.cancel ? wxCANCEL : 0));
    }

    // The function returns two values, the button and the text. After Cancel the text is empty,
    // neither "typed" nor "initial".
    const char* entry = "local id, text = UITextEntryDialog('T', 'M', 'initial'); r = id .. '/' .. text";
    wxTEST_DIALOG(EXPECT_EQ(ValueOf(entry), "1/typed"), EnterText("typed", wxID_OK));
    wxTEST_DIALOG(EXPECT_EQ(ValueOf(entry), "2/"), EnterText("typed", wxID_CANCEL));

    // The second value is the index counted from 0, so 1 stands for 'b'.
    const char* single = "local id, i = UISingleSelectionDialog('T', 'M', {'a', 'b', 'c'}); r = id .. '/' .. i";
    wxTEST_DIALOG(EXPECT_EQ(ValueOf(single), "1/1"), ChooseOne(1));
    // The returned table is an ordinary Lua list starting at 1, but the indexes in it count from
    // 0. Ticking 'a' and 'c' gives t[1] = 0 and t[2] = 2, hence "1/2/02"; after Cancel the list is
    // empty and both reads give nil.
    const char* multi =
        "local id, t = UIMultiSelectionDialog('T', 'M', {'a', 'b', 'c'}); r = id .. '/' .. #t .. "
        "'/' .. tostring(t[1]) .. tostring(t[2])";
    wxTEST_DIALOG(EXPECT_EQ(ValueOf(multi), "1/2/02"), ChooseMany(Indexes({0, 2}), wxID_OK));
    wxTEST_DIALOG(EXPECT_EQ(ValueOf(multi), "2/0/nilnil"), ChooseMany(Indexes({0}), wxID_CANCEL));

    // Refused arguments: a number and a text where a list is needed, a list that holds a table,
    // and an argument to a function that takes none.
    for (const char* script : {"UISingleSelectionDialog('T', 'M', 3)", "UISingleSelectionDialog('T', 'M', 'abc')",
                               "UISingleSelectionDialog('T', 'M', {{}})", "UIGetIdOk(1)"})
        EXPECT_EQ(ErrorOf(script), "Invalid Usage.\n") << script;

    // The date dialog answers 1 however it ends; closed without OK the date is the initial one.
    EndNextModal(wxID_CANCEL);
    // The closing was queued just before, since this call does not return until the dialog has
    // ended.
    EXPECT_EQ(ValueOf("local id, d = UIDateSelectionDialog('Naissance', 'x', '05-03-2024'); r = id .. '/' .. d"),
              "1/05-03-2024");
    EndNextModal(wxID_OK);
    // select('#', ...) counts the returned values; 0 means none at all, which differs from one
    // nil.
    EXPECT_EQ(ValueOf("r = select('#', UIHtmlDialog('T', '<p>x</p>', 'ScriptHtml'))"), "0");
}

TEST_F(LuaTest, ToolkitWindowsAndColours)
{
    LuaManager::PoolHelper helper;
    lua_State* state = helper.GetManager().GetState();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "colours");
    const int32_t handle = wxWindowModule::PushwxWindow(state, frame);
    helper.GetManager().TriggerScript(nullptr, nullptr, nullptr,
                                      MyString("wxWindowSetBGColor(%d, 300, 2, 3, 255)", handle), Logger());
    // A colour channel holds one byte, so 300 wraps to 300 - 256 = 44.
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(44, 2, 3));
    frame->Destroy();
    // Destroy() on a frame only schedules its deletion. The events must be handled before the
    // handle can be seen to point to nothing.
    guitest::ProcessPendingEvents();
    // The id itself stays known after the window has gone: the message speaks of a destroyed
    // object, not of an id out of range.
    ExpectRaises<MyArray<wxWindow*>::InvalidParameter>(
        [&] { wxWindowModule::GetwxWindow(state, handle); }, "GetElement",
        MyString("Invalid id : %d (object destroyed)", handle).GetCString());

    // Index 5 in the script below is wxSYS_COLOUR_WINDOW, so its answer can be compared with the
    // toolkit's own, whatever the theme.
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    logged.clear();
    helper.GetManager().TriggerScript(nullptr, nullptr, nullptr,
                                      "local r, g, b = wxWindowGetSystemCoulour(5); Log(r .. ',' .. g .. ',' .. b)",
                                      Logger());
    EXPECT_EQ(logged, (std::vector<std::string>{std::to_string(window.Red()) + "," + std::to_string(window.Green()) +
                                                "," + std::to_string(window.Blue())}));
    // Both ends of the range are tried: -1 lies just before the first index, and wxSYS_COLOUR_MAX
    // is one past the last.
    EXPECT_EQ(ErrorOf("wxWindowGetSystemCoulour(-1)"), "Invalid Usage.\n");
    EXPECT_EQ(ErrorOf(MyString("wxWindowGetSystemCoulour(%d)", static_cast<int>(wxSYS_COLOUR_MAX)).GetCString()),
              "Invalid Usage.\n");

    logged.clear();
    Run("wxWindowGetSystemCouloursIds()");
    // One heading and 28 colours numbered 0 to 27, so the last colour stands at position 28 of the
    // log.
    ASSERT_EQ(logged.size(), 29u);
    EXPECT_EQ(logged[0], "System colors : \n");
    EXPECT_EQ(logged[1], "   - wxSYS_COLOUR_SCROLLBAR (0) : The scrollbar grey area.\n");
    // rfind with position 0 only matches at the start of the line, so the description after the
    // colon is left open.
    EXPECT_EQ(logged[28].rfind("   - wxSYS_COLOUR_GRADIENTACTIVECAPTION (27) : ", 0), 0u);
}

TEST_F(LuaTest, SizerHandlesFollowTheirWindowAndTheirOwner)
{
    LuaManager::PoolHelper helper;
    lua_State* state = helper.GetManager().GetState();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sizers");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // From here the frame owns this sizer and deletes it with itself. The other one has no window
    // and stays with the test.
    frame->SetSizer(sizer);
    auto* loose = new wxBoxSizer(wxHORIZONTAL);
    EXPECT_EQ(wxSizerModule::PushwxSizer(state, sizer), 0);
    // Pushing the same sizer again gives a second handle; both lead to the one object.
    EXPECT_EQ(wxSizerModule::PushwxSizer(state, sizer), 1);
    EXPECT_EQ(wxSizerModule::PushwxSizer(state, loose), 2);
    EXPECT_EQ(wxSizerModule::GetwxSizer(state, 1), sizer);
    frame->Destroy();
    guitest::ProcessPendingEvents();
    EXPECT_THROW(wxSizerModule::GetwxSizer(state, 0), MyException);
    EXPECT_EQ(wxSizerModule::GetwxSizer(state, 2), loose);
    // No window announces the end of a loose sizer, so whoever deletes it must say so first.
    // Otherwise handle 2 would still lead to freed memory.
    wxSizerModule::Forget(loose);
    delete loose;
    EXPECT_THROW(wxSizerModule::GetwxSizer(state, 2), MyException);
    helper.GetManager().ResetInterpreter();
    // A reset empties the table of handles, so id 0 is now out of range (nb_elements : 0) and no
    // longer a destroyed object.
    ExpectRaises<MyException>([&] { wxSizerModule::GetwxSizer(state, 0); }, "GetElement",
                              "Invalid id : 0 (nb_elements : 0)");
}

// --- The editor --------------------------------------------------------------------------

TEST(LuaEditorText, ExecutedTextAndCompletion)
{
    // The end of the selection is not included: 1 to 3 of "abcdef" is "bc". An empty selection,
    // where start and end are equal, means the whole text.
    EXPECT_EQ(LuaEditor::ScriptToRun("abcdef", 1, 3), "bc");
    EXPECT_EQ(LuaEditor::ScriptToRun("abcdef", 3, 3), "abcdef");
    // The word is read backwards from the caret over letters, digits and underscores. At 7 in
    // "f(Id_2x" it stops at the bracket and gives "Id_2x"; right after a space it is empty.
    EXPECT_EQ(LuaEditor::WordBefore("x = Da", 6), "Da");
    EXPECT_EQ(LuaEditor::WordBefore("f(Id_2x", 7), "Id_2x");
    EXPECT_EQ(LuaEditor::WordBefore("a + ", 4), "");
    MyArray<MyString> entries;
    for (const char* entry : {"DataAccessGetId(access_id)", "DateGetToday()", "IdGetNewId()"})
        entries.AddElement(entry);
    // The entries that begin with the typed letters are joined by spaces. "Dat" still fits both
    // DataAccessGetId and DateGetToday; one more letter, "Date", leaves only the second.
    EXPECT_EQ(LuaEditor::CompletionList(entries, "Da"), "DataAccessGetId(access_id) DateGetToday()");
    EXPECT_EQ(LuaEditor::CompletionList(entries, "Dat"), "DataAccessGetId(access_id) DateGetToday()");
    EXPECT_EQ(LuaEditor::CompletionList(entries, "Date"), "DateGetToday()");
    EXPECT_EQ(LuaEditor::CompletionList(entries, "zz"), "");
}

// Works the editor while OnEditFormula shows it, then answers `answer`.
class WorkEditor : public wxExpectModalBase<LuaEditor> {
public:
    WorkEditor(std::function<void(LuaEditor&)> work, int answer) : m_work(std::move(work)), m_answer(answer) {}

protected:
    int OnInvoked(LuaEditor* editor) const override
    {
        // The work is done before the answer is returned, so OK hands back the text as the work
        // left it.
        m_work(*editor);
        return m_answer;
    }

private:
    std::function<void(LuaEditor&)> m_work;
    int m_answer;
};

// Sends the event a click on the tool would send, without the mouse. It is handled before this
// returns, so the console can be read on the next line.
void Tool(LuaEditor& editor, int id)
{
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(editor.GetToolBar());
    editor.GetToolBar()->ProcessWindowEvent(event);
}

TEST_F(LuaTest, TheEditorRunsCompletesAndConfirms)
{
    MyString script("x = 1\nLog('all')");
    // An ASSERT_ macro inside the lambda leaves only the lambda. This flag, set on its last line,
    // shows that the work went through to the end.
    bool answered = false;
    auto work = [&](LuaEditor& editor) {
        ASSERT_TRUE(guitest::ShowAndWait(editor));
        EXPECT_EQ(editor.GetSize(), wxSize(546, 434));
        wxStyledTextCtrl& text = *editor.GetScriptEditor();
        EXPECT_EQ(text.GetLexer(), 15);
        EXPECT_EQ(text.StyleGetForeground(5), wxColour(0, 0, 255));
        EXPECT_TRUE(text.StyleGetBold(5));
        EXPECT_TRUE(text.StyleGetItalic(1));
        EXPECT_EQ(text.StyleGetForeground(14), wxColour(0, 128, 255));
        EXPECT_EQ(text.StyleGetBackground(wxSTC_STYLE_BRACELIGHT), wxColour(128, 0, 196));
        EXPECT_EQ(editor.GetToolBar()->GetToolsCount(), 7u);  // with the stored-script tools

        Tool(editor, LuaEditor::ExecuteId());
        EXPECT_EQ(editor.GetConsole()->GetValue(), "all\nSuccess !");
        // A stored script saved while the editor is open runs in its manager too.
        LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "s", "fromStore = 'yes'");
        text.SetText("Log(fromStore)");
        // Emptied before each run, since the comparisons below take the console's whole text.
        Tool(editor, LuaEditor::ClearId());
        Tool(editor, LuaEditor::ExecuteId());
        EXPECT_EQ(editor.GetConsole()->GetValue(), "yes\nSuccess !");
        text.SetText("x = 1\nLog('all')");
        Tool(editor, LuaEditor::ClearId());
        // Characters 0 to 5 are selected and the failing line is added after them. Only the
        // selection runs, so nothing is logged and the run succeeds.
        text.SetSelection(0, 5);  // "x = 1"
        text.AppendText("\nerror('late')");
        Tool(editor, LuaEditor::ExecuteId());
        EXPECT_EQ(editor.GetConsole()->GetValue(), "\nSuccess !");
        Tool(editor, LuaEditor::ResetId());
        // With the selection gone the whole text runs, and error('late') is now reached.
        text.SetEmptySelection(0);
        Tool(editor, LuaEditor::ClearId());
        Tool(editor, LuaEditor::ExecuteId());
        EXPECT_NE(editor.GetConsole()->GetValue().Find("Detail de l'erreur : \n   - Lua::RunScript -> "), wxNOT_FOUND)
            << editor.GetConsole()->GetValue();

        text.SetText("x = Da");
        // Completion looks at the word in front of the caret, so the caret must stand after "Da".
        text.GotoPos(text.GetLength());
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_SPACE;
        key.SetControlDown(true);
        text.ProcessWindowEvent(key);
        EXPECT_TRUE(text.AutoCompActive());
        // A screenshot of the editor with its completion list.
        guitest::ProcessPendingEvents();
        const wxRect area = editor.GetScreenRect();
        wxBitmap picture(area.width, area.height, 24);
        {
            // The drawing context holds the bitmap while it exists; this block ends it before the
            // picture is saved.
            wxMemoryDC target(picture);
            wxScreenDC screen;
            target.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
        }
        picture.SaveFile(wxString(guitest::OutputFolder()) + "/lua-editor.png", wxBITMAP_TYPE_PNG);
        text.AutoCompCancel();

        // OK then No: the editor stays, nothing changes.
        wxTEST_DIALOG(
            {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                editor.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
            },
            wxExpectModal<wxMessageDialog>(wxID_NO).Describe("confirm OK"));
        // The dialog that was answered is the confirmation; the editor's own modal run has not
        // ended.
        EXPECT_TRUE(editor.IsShown());
        wxTEST_DIALOG(
            {
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                editor.FindWindow(wxID_CANCEL)->ProcessWindowEvent(cancel);
            },
            wxExpectModal<wxMessageDialog>(wxID_NO).Describe("confirm Cancel"));
        EXPECT_TRUE(editor.IsShown());

        // In administrator mode the manager's own box comes first; No makes the run a success.
        Application::SetAdminMode(true);
        // A null prompt makes the manager show its own message box, which is the one under test.
        // The previous prompt is kept so that it can be put back.
        const LuaManager::ErrorPrompt_t prompt = LuaManager::SetErrorPrompt(nullptr);
        text.SetText("error('shown')");
        Tool(editor, LuaEditor::ClearId());
        wxTEST_DIALOG(Tool(editor, LuaEditor::ExecuteId()), wxExpectModal<wxMessageDialog>(wxID_NO).Describe("admin box"));
        // The script raised an error, but after No the console reports a normal run with no logged
        // line.
        EXPECT_EQ(editor.GetConsole()->GetValue(), "\nSuccess !");
        LuaManager::SetErrorPrompt(prompt);
        Application::SetAdminMode(false);
        // Set last, because this is the text that the caller must find in its script after OK.
        text.SetText("y = 2");
        answered = true;
    };
    // The result comes straight from WorkEditor and not from a click on the button, so no
    // confirmation box opens on this way out.
    wxTEST_DIALOG(EXPECT_TRUE(LuaEditor::OnEditFormula(nullptr, script, nullptr, nullptr, nullptr, true)),
                  WorkEditor(work, wxID_OK));
    EXPECT_TRUE(answered);
    EXPECT_STREQ(script.GetCString(), "y = 2");

    // Cancel leaves the text; without the flag only three tools.
    wxTEST_DIALOG(EXPECT_FALSE(LuaEditor::OnEditFormula(nullptr, script, nullptr, nullptr, nullptr, false)),
                  WorkEditor(
                      [](LuaEditor& editor) {
                          EXPECT_EQ(editor.GetToolBar()->GetToolsCount(), 4u);  // three tools and a separator
                          editor.GetScriptEditor()->SetText("changed");
                      },
                      wxID_CANCEL));
    // The editor's text was "changed" when it was cancelled, yet the caller's script keeps its
    // value.
    EXPECT_STREQ(script.GetCString(), "y = 2");
}

// The console's face: each tool says what it does, the title says where it was opened from;
// print writes Lua's line (tab-separated) to the console.
TEST_F(LuaTest, TheConsoleNamesItsToolsAndPrintsIntoItself)
{
    MyString script;
    wxTEST_DIALOG(LuaEditor::OnEditFormula(nullptr, script, nullptr, nullptr, nullptr, true, true),
                  WorkEditor(
                      [](LuaEditor& editor) {
                          EXPECT_EQ(editor.GetTitle(), "Console Lua");
                          std::vector<std::string> labels;
                          wxToolBar& tools = *editor.GetToolBar();
                          // Separators count as tools in the toolbar but have no label to compare,
                          // so they are skipped.
                          for (size_t i = 0; i < tools.GetToolsCount(); ++i)
                              if (!tools.GetToolByPos(static_cast<int>(i))->IsSeparator())
                                  labels.push_back(tools.GetToolByPos(static_cast<int>(i))->GetLabel().ToStdString());
                          EXPECT_EQ(labels, (std::vector<std::string>{"Executer", "Reinitialiser", "Effacer", "Scripts",
                                                                      "Ajouter un script"}));
                          editor.GetScriptEditor()->SetText("print('bonjour', 6 * 7)\nprint()\nprint(nil, true)");
                          Tool(editor, LuaEditor::ExecuteId());
                          // The first print gives "bonjour", a tab and 42, the second an empty
                          // line, the third "nil", a tab and "true", each with its own line end.
                          // The last newline belongs to "\nSuccess !", which a run adds after its
                          // output.
                          EXPECT_EQ(editor.GetConsole()->GetValue(), "bonjour\t42\n\nnil\ttrue\n\nSuccess !");
                      },
                      wxID_CANCEL));
    wxTEST_DIALOG(LuaEditor::OnEditFormula(nullptr, script, nullptr, nullptr, nullptr, false),
                  WorkEditor([](LuaEditor& editor) { EXPECT_EQ(editor.GetTitle(), "Edition de la formule"); },
                             wxID_CANCEL));
    // Elsewhere print stays Lua's own: nothing reaches a run's log.
    Run("print('ailleurs')");
    EXPECT_TRUE(logged.empty());
}

// The administrator's box after a failed script: No is the default, so Return never ends the
// program; the catalogue gives its texts their accents.
TEST_F(LuaTest, TheScriptErrorBoxDefaultsToNoAndCarriesItsAccents)
{
    Application::SetAdminMode(true);
    const LuaManager::ErrorPrompt_t prompt = LuaManager::SetErrorPrompt(nullptr);
    long style = 0;
    // After No the failure goes no further: the caller of the script sees no error.
    wxTEST_DIALOG(EXPECT_EQ(ErrorOf("error('shown')"), "no error"), AnswerMessage(wxID_NO, &style));
    EXPECT_EQ(style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    long stored = 0;
    wxTEST_DIALOG(
        {
            LuaManager::PoolHelper pooled;
            pooled.GetManager().ExecuteDefaultScript("s", "error('stored')");
        },
        AnswerMessage(wxID_NO, &stored));
    EXPECT_EQ(stored & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    LuaManager::SetErrorPrompt(prompt);
    Application::SetAdminMode(false);

    std::unique_ptr<wxTranslations> french(testcatalogue::MakeFrenchTranslations());
    const struct {
        const char* source;
        const char* translated;
    } texts[] = {
        {"Une erreur est survenue pendant l'execution du script !\nDetail de l'erreur : %s::%s -> %s\n\n"
         "Voulez-vous arreter le programme ?",
         "Une erreur est survenue pendant l'exécution du script !\nDétail de l'erreur : %s::%s -> %s\n\n"
         "Voulez-vous arrêter le programme ?"},
        {"Une erreur est survenue pendant l'execution du script par default %s !\nDetail de l'erreur : %s::%s -> "
         "%s\n\nVoulez-vous arreter le programme ?",
         "Une erreur est survenue pendant l'exécution du script par défaut %s !\nDétail de l'erreur : %s::%s -> "
         "%s\n\nVoulez-vous arrêter le programme ?"},
        {"Erreur d'execution", "Erreur d'exécution"},
        {"le script %s ne repond pas : l'arreter ?", "le script %s ne répond pas : l'arrêter ?"},
        {"Executer", "Exécuter"},
        {"Reinitialiser", "Réinitialiser"},
    };
    for (const auto& text : texts) {
        // The source text is the lookup key. If a message changes in the program and not in the
        // catalogue, this returns null, which is why it is checked before it is read.
        const wxString* found = french->GetTranslatedString(text.source, "KYL_FR");
        ASSERT_NE(found, nullptr) << text.source;
        EXPECT_EQ(*found, wxString::FromUTF8(text.translated)) << text.source;
    }
}

// A stored script that fails when the save runs them all again: the row is written, the failure
// is reported, every manager has still run every script, and the tool returns normally.
TEST_F(LuaTest, AFailingStoredScriptIsReportedAfterItsRowIsWritten)
{
    LuaDefaultScripts::CheckAndCreateTables();
    LuaManager::PoolHelper held;  // as an open editor holds one
    LuaDefaultScripts::StoreScript(DbId(DbId::NEW_ID), "first", "one = 1");
    // The assignment stands before the error on purpose: two keeps its value although the script
    // fails, and the last check reads it.
    const auto write = WorkEditor([](LuaEditor& editor) { editor.GetScriptEditor()->SetText("two = 2 error('stored')"); },
                                  wxID_OK);
    std::string reported;
    LuaManager::SetFailureReport(nullptr);  // the program's own box
    // The dialogs are expected in this order: the name, the editor, then the box that reports the
    // failure.
    wxTEST_DIALOG(LuaDefaultScripts::AddScript(nullptr), EnterText("second", wxID_OK), write,
                  dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* box) {
                      reported = box->GetMessage().ToStdString();
                      return wxID_OK;
                  }));
    EXPECT_NE(reported.find("stored"), std::string::npos) << reported;
    EXPECT_EQ(LuaDefaultScripts::GetScripts().GetSize(), 2u);
    std::vector<std::string> log;
    // Both globals are read in the manager held since before the scripts were stored. With one = 1
    // and two = 2 the joined text is "12"; a script that had not run there would leave a nil and
    // raise an error instead.
    held.GetManager().TriggerScript(nullptr, nullptr, nullptr, "Log(one .. two)",
                                    Callback<MyString>(+[](const MyString& text, std::vector<std::string>*& lines) {
                                        lines->push_back(text.GetCString());
                                    }, &log));
    EXPECT_EQ(log, std::vector<std::string>{"12"});
}

// Real input: the selection made with the keyboard, Execute clicked. Letters of two bytes
// above the selection do not move what runs.
TEST_F(LuaTest, LuaEditorInputExecutesExactlyTheSelection)
{
    // The editor counts positions in UTF-8 bytes. The first line has 14 characters but 19 bytes,
    // five of its letters taking two, so the second line begins at byte 20 and at character 15.
    // Mixing the two counts would shift what runs by five.
    MyString script(wxString::FromUTF8("-- été, à côté\nLog('abc')\nerror('not selected')"));
    wxTEST_DIALOG(
        LuaEditor::OnEditFormula(nullptr, script, nullptr, nullptr, nullptr, true),
        WorkEditor(
            [](LuaEditor& editor) {
                ASSERT_TRUE(guitest::ShowAndWait(editor));
                wxStyledTextCtrl& text = *editor.GetScriptEditor();
                wxUIActionSimulator sim;
                // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
                sim.MouseMove(text.GetScreenRect().GetPosition() + wxPoint(40, 10));
                sim.MouseClick();
                // The click reaches the window through the display server, so the focus arrives
                // some time later. Keys sent before it would go elsewhere.
                ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == &text; }));
                // The second line, from its start to its end.
                sim.Char(WXK_HOME, wxMOD_CONTROL);
                sim.Char(WXK_DOWN);
                sim.Char(WXK_HOME);
                // Shift with End selects up to the line's end without its newline.
                sim.Char(WXK_END, wxMOD_SHIFT);
                ASSERT_TRUE(guitest::WaitUntil([&] { return text.GetSelectedText() == "Log('abc')"; }))
                    << text.GetSelectedText();
                // The first tool: Execute.
                const wxRect tools = editor.GetToolBar()->GetScreenRect();
                // A point 12 pixels from the left edge and halfway down the bar falls on the first
                // tool.
                sim.MouseMove(tools.GetPosition() + wxPoint(12, tools.height / 2));
                sim.MouseClick();
                EXPECT_TRUE(guitest::WaitUntil([&] { return editor.GetConsole()->GetValue().Contains("Success"); }))
                    << editor.GetConsole()->GetValue();
                // The third line would have raised an error, so this text also shows that nothing
                // below the selection ran.
                EXPECT_EQ(editor.GetConsole()->GetValue(), "abc\nSuccess !");
            },
            wxID_CANCEL));
}

// Selects a stored script by its place in the list. The selection is made even for Cancel, so a
// cancelled choice is shown to open no editor.
class ChooseScript : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    ChooseScript(int index, int answer) : m_index(index), m_answer(answer) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Edition du script lua");
        dialog->SetSelection(m_index);
        return m_answer;
    }

private:
    int m_index;
    int m_answer;
};

TEST_F(LuaTest, StoredScriptToolsPromptAndStore)
{
    LuaDefaultScripts::CheckAndCreateTables();
    // With nothing stored there is nothing to choose from: a message box is the only dialog.
    wxTEST_DIALOG(LuaDefaultScripts::EditScript(nullptr), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("none yet"));

    auto write = [](const char* text) {
        return WorkEditor(
            [text](LuaEditor& editor) {
                EXPECT_EQ(editor.GetToolBar()->GetToolsCount(), 4u);  // nested: no stored-script tools
                editor.GetScriptEditor()->SetText(text);
            },
            wxID_OK);
    };
    // Cancelling the name ends the whole action; no editor is expected here, and no row is
    // written.
    wxTEST_DIALOG(LuaDefaultScripts::AddScript(nullptr), EnterText("first", wxID_CANCEL));
    EXPECT_EQ(LuaDefaultScripts::GetScripts().GetSize(), 0u);
    wxTEST_DIALOG(LuaDefaultScripts::AddScript(nullptr), EnterText("first", wxID_OK), write("one = 1"));
    // A name is not a key: adding "first" a second time makes a second row and leaves the first as
    // it was.
    wxTEST_DIALOG(LuaDefaultScripts::AddScript(nullptr), EnterText("first", wxID_OK), write("two = 2"));
    ASSERT_EQ(LuaDefaultScripts::GetScripts().GetSize(), 2u);

    wxTEST_DIALOG(LuaDefaultScripts::EditScript(nullptr), ChooseScript(1, wxID_CANCEL));
    // Storing after an edit replaces the chosen row, so the count stays at two and "two = 2" is
    // gone.
    wxTEST_DIALOG(LuaDefaultScripts::EditScript(nullptr), ChooseScript(1, wxID_OK), write("two = 22"));
    const MyArray<LuaDefaultScripts::ScriptEntry_t> scripts = LuaDefaultScripts::GetScripts();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < scripts.GetSize(); ++i)
        texts.push_back(std::string(scripts.GetElement(i).name.GetCString()) + ":" +
                        scripts.GetElement(i).script.GetCString());
    // Sorted so that the comparison does not depend on the order in which the rows are returned.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first:one = 1", "first:two = 22"}));
}

}  // namespace

// --- The modal clock ---------------------------------------------------------------------

namespace {

// Registered before any interpreter, so the toolkit calls it after the interpreter's modal
// clock (it calls the latest registered first): while armed it answers every dialog without
// showing it, once the clock has counted it, as the program's termination follower does.
class AnswerAfterTheClock : public wxModalDialogHook {
public:
    AnswerAfterTheClock() { Register(); }
    bool armed = false;

protected:
    // Any value but wxID_NONE is taken as the dialog's answer and keeps it off the screen;
    // wxID_NONE lets it open as usual.
    int Enter(wxDialog*) override { return armed ? wxID_OK : wxID_NONE; }
    void Exit(wxDialog*) override {}
};
// Lives with the process: the toolkit's list keeps it.
AnswerAfterTheClock& g_lateHook = *new AnswerAfterTheClock;

// Lua calls a plain function that carries no data of its own, so what it has to show is passed
// through this variable. It must be filled before a script calls ShowDialog().
std::function<void()> g_showDialog;

// ShowDialog() calls g_showDialog.
class ShowsDialogs : public Lua::Module {
public:
    void Initialise(lua_State* state) override { ExportFunction(&Show, MyString("ShowDialog"), state); }

private:
    static int Show(lua_State*)
    {
        g_showDialog();
        return 0;
    }
};

size_t g_runawayQuestions = 0;
// Stands in for the question to the user. It returns true to stop the script and counts how often
// it was asked.
bool CountAndStop(const MyString&)
{
    ++g_runawayQuestions;
    return true;
}

// Closes `dialog` once it has been on screen for `after` (a toolkit box through GTK, whose own
// loop it runs).
void CloseWhenShownFor(wxDialog& dialog, std::chrono::milliseconds after)
{
    // Made on the heap because it must go on after this function returns, while the dialog runs;
    // its handler deletes it.
    auto* timer = new wxTimer();
    // Empty until the dialog is first seen on screen, so the wait is measured from then and not
    // from this call. It is shared because the handler cannot change its own captured copies.
    auto since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    timer->Bind(wxEVT_TIMER, [timer, weak = wxWeakRef<wxDialog>(&dialog), after, since](wxTimerEvent&) {
        wxDialog* shown = weak.get();
        auto* widget = shown != nullptr ? static_cast<GtkWidget*>(shown->GetHandle()) : nullptr;
        // A message box in its own GTK loop is not modal in the toolkit's eyes, so the visibility
        // of its widget is asked as well.
        if (shown == nullptr || !(shown->IsModal() || (widget != nullptr && gtk_widget_get_visible(widget))))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!*since)
            *since = now;
        if (now - **since < after)
            return;
        timer->Stop();
        if (shown->IsModal())
            shown->EndModal(wxID_OK);
        else
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
        // The timer's own handler is still running here, so the deletion is left to a later turn
        // of the event loop.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->Start(20);
}

}  // namespace

// The time a dialog waits for the user is no run's, but only while it is on screen: one that
// a later hook answers without showing gets no Exit from the toolkit, and the clock of the run
// that opened it goes on at once, whether the dialog goes with the answer or is kept.
TEST_F(LuaTest, TheModalClockStopsOnlyWhileADialogIsOnScreen)
{
    using namespace std::chrono_literals;
    // The run may last 150 ms, while the shown dialogs stay up for 600 ms. If their time were
    // counted, those runs would be stopped.
    const luatest::BoundSetting bound("MaxRunMilliseconds", 150, 5000);
    const Lua::RunawayPrompt_t previous = Lua::SetRunawayPrompt(&CountAndStop);
    Lua lua(false);
    lua.InsertModule(new ShowsDialogs);
    wxDialog* kept = nullptr;
    // The hook is armed only around ShowModal, so a dialog opened at another moment is shown
    // normally.
    const auto answered = [](wxDialog& dialog) {
        g_lateHook.armed = true;
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        g_lateHook.armed = false;
    };
    struct Case {
        const char* name;
        std::function<void()> show;
        // True where the dialog never reached the screen: the clock must still be running, and the
        // busy loop after it has to be cut short.
        bool stopped;
    };
    const Case cases[] = {
        {"box answered", [&] { wxMessageDialog box(nullptr, "x"); answered(box); }, true},
        {"box answered and kept", [&] { answered(*(kept = new wxMessageDialog(nullptr, "x"))); }, true},
        {"dialog answered and kept", [&] { answered(*(kept = new wxDialog(nullptr, wxID_ANY, "x"))); }, true},
        {"box shown", [] { wxMessageDialog box(nullptr, "x"); CloseWhenShownFor(box, 600ms); box.ShowModal(); }, false},
        {"dialog shown", [] { wxDialog dialog(nullptr, wxID_ANY, "x"); CloseWhenShownFor(dialog, 600ms); dialog.ShowModal(); }, false},
    };
    for (const Case& c : cases) {
        g_showDialog = c.show;
        g_runawayQuestions = 0;
        std::string error = "no error";
        try {
            // In the answered cases the script spins for up to 3 seconds of processor time, twenty
            // times the bound, so a running clock must stop it. In the shown cases the loop ends
            // at once, and only wrongly counted dialog time could cause a stop.
            lua.RunScript(MyString("ShowDialog()\nlocal stop = os.clock() + (%s) while os.clock() < stop do end",
                                   c.stopped ? "3" : "0"));
        } catch (const Lua::ScriptError& raised) {
            error = raised.GetDescription().GetCString();
        }
        EXPECT_EQ(error.find("script stopped by the user after running longer than 150 ms") != std::string::npos, c.stopped)
            << c.name << ": " << error;
        // The question is put once for a run that is stopped and not at all otherwise.
        EXPECT_EQ(g_runawayQuestions, c.stopped ? 1u : 0u) << c.name;
        // Destroyed only after the run, as these cases need the dialog to exist while the script
        // spins.
        if (kept != nullptr)
            kept->Destroy();
        kept = nullptr;
    }
    // The stored function refers to local variables of this test, which end with it.
    g_showDialog = nullptr;
    Lua::SetRunawayPrompt(previous);
}
