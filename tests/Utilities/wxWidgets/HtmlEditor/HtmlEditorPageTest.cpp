/*
 * Drives the HTML editor in a real web view and checks what passes between the C++ side and the
 * CKEditor page: content in both directions, toolbar commands, style edits and the modal dialog.
 * Editor opens a frame around the editor under test, evaluates scripts in its page and records the
 * insertion callbacks in kinds. The first fixture shares a single editor, and so its content,
 * between its tests; the second opens one for a test that needs its own. The page answers
 * asynchronously, so a test changes something, waits until the change can be read back, and only
 * then compares.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// Keeps the bytes as GetCString gives them, which is why expected accented text below is written
// with single-byte escapes such as \xE9.
std::string S(const MyString& text) { return text.GetCString(); }

// The given content: markup the library would rewrite, quotes, a literal "&lt;b&gt;" (text,
// not a tag) and a <pre> whose line feed must stay.
const char* const GIVEN = "<p class=x>Given   <b>content</b> with 'quotes' &amp; &lt;b&gt;</p>\n<pre>a\nb</pre>";

// Open must come before Eval, Body or any use of editor. The registered callback holds the address
// of kinds, so this object has to stay in place for as long as the editor can report a click.
struct Editor {
    wxFrame* frame = nullptr;
    HtmlEditor* editor = nullptr;
    std::vector<int> kinds;

    // The maker receives the frame as parent, so destroying the frame takes the editor with it.
    // The results of both waits are dropped here: a test has to assert IsReady itself before
    // relying on the page.
    void Open(HtmlEditor* (*make)(wxWindow*))
    {
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(900, 600));
        editor = make(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Registered before the frame is shown, so no report from the page can come ahead of it.
        editor->RegisterAddTagCallback(Callback<int>(&Editor::Record, &kinds));
        guitest::ShowAndWait(*frame);
        guitest::WaitUntil([this] { return editor->IsReady(); }, std::chrono::seconds(30));
    }
    void Close()
    {
        // The frame is still null when a test stopped before Open. Destroy only schedules the
        // deletion; the event processing after it carries it out.
        if (frame != nullptr)
            frame->Destroy();
        guitest::ProcessPendingEvents();
    }
    // A script's value in the page.
    std::string Eval(const std::string& expression)
    {
        return S(editor->ExecuteJavaScriptWithResult(MyString("%s", expression.c_str()), true));
    }
    std::string Body() { return Eval("CKEDITOR.instances.editor1.document.getBody().$.innerHTML"); }
    static void Record(const int& kind, std::vector<int>*& kinds) { kinds->push_back(kind); }
};

// One templated editor with the source view for the suite: each editor starts a web process.
class HtmlEditorPageTest : public testing::Test {
protected:
    // The environment comes first and is deleted last, because its temporary folder holds the
    // CKEditor folder while the editor is open.
    static void SetUpTestSuite()
    {
        s_env = new ScratchEnvironment;
        s_editor.Open([](wxWindow* parent) {
            return HtmlEditor::GetTemplatedEditor(parent, 210, GIVEN, true, true, HtmlEditorStyles::DefaultStyle);
        });
    }
    static void TearDownTestSuite()
    {
        s_editor.Close();
        delete s_env;
    }
    // A failed assertion here keeps the test body from running on a page that never loaded.
    // Clearing kinds lets a test count from zero, but the content left by earlier tests stays in
    // the editor.
    void SetUp() override
    {
        ASSERT_TRUE(s_editor.editor->IsReady());
        s_editor.kinds.clear();
    }
    static ScratchEnvironment* s_env;
    static Editor s_editor;
};
ScratchEnvironment* HtmlEditorPageTest::s_env = nullptr;
Editor HtmlEditorPageTest::s_editor;

// Reads the content given at opening, so it has to run before the tests below that append to the
// shared editor or replace its text.
TEST_F(HtmlEditorPageTest, AnUnchangedEditorGivesBackItsContentByteForByte)
{
    EXPECT_EQ(S(s_editor.editor->GetHtmlContent()), GIVEN);
    // What the editor shows: the literal stays text, the line feed of <pre> stays.
    EXPECT_EQ(s_editor.Eval("CKEDITOR.instances.editor1.document.$.querySelectorAll('b').length"), "1");
    EXPECT_EQ(s_editor.Eval("CKEDITOR.instances.editor1.document.$.querySelector('pre').textContent"), "a\nb");
    // Only the end of the paragraph is searched, since the page may write the unquoted attribute
    // its own way. An escape lost on the way in would turn the literal into a second b element.
    EXPECT_NE(s_editor.Body().find("with 'quotes' &amp; &lt;b&gt;</p>"), std::string::npos) << s_editor.Body();
}

TEST_F(HtmlEditorPageTest, TheLibraryFolderHoldsWholeFilesAndNoStaging)
{

    namespace fs = std::filesystem;
    const fs::path temporary(s_env->TemporaryFolder());
    std::ifstream script(temporary / "CKEditor" / "ckeditor.js");
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CKEDITOR.plugins.add( 'kyladdfield'"), std::string::npos);
    // rfind with position 0 matches only at the start of a name: "CKEditor" passes, while
    // "CKEditor-1" would give 0 and fail.
    for (const auto& entry : fs::directory_iterator(temporary))
        EXPECT_NE(entry.path().filename().string().rfind("CKEditor-", 0), 0u) << entry.path();
}

TEST_F(HtmlEditorPageTest, EveryToolbarItemExistsAndTheCommandsCannotBeUndone)
{
    // The toolbar text is a list of JavaScript object literals, so it can be pasted between the
    // brackets of an array. The script skips the "-" separators and joins the names the editor
    // does not know, so a failure shows which ones are missing.
    const std::string items = S(HtmlEditor::GetToolbar(HtmlEditor::TemplatedEditorWithSource));
    const std::string missing = s_editor.Eval(
        "(function(){var groups=[" + items + "];var missing=[];for(var g=0;g<groups.length;++g)"
        "for(var i=0;i<groups[g].items.length;++i){var n=groups[g].items[i];"
        "if(n!='-'&&!CKEDITOR.instances.editor1.ui.get(n))missing.push(n);}return missing.join(',');})()");
    EXPECT_EQ(missing, "");
    for (const char* command : {"kyladdfield", "kyladdformula", "kyladdifelse", "kyladditerate", "kyleditstyles"})
        EXPECT_EQ(s_editor.Eval(std::string("CKEDITOR.instances.editor1.getCommand('") + command + "').canUndo"),
                  "false") << command;
    // The r after \xE9 is not a hexadecimal digit, so the escape ends there and the literal needs
    // no split.
    EXPECT_EQ(s_editor.Eval("CKEDITOR.instances.editor1.ui.get('KylAddIterate').label"),
              "Ajouter une zone d'it\xE9ration");
}

TEST_F(HtmlEditorPageTest, EachCommandCallsTheInsertionCallbackOncePerClick)
{
    // One click at a time, each awaited: a loaded machine may take seconds to pass a title on.
    const std::vector<std::pair<const char*, int>> clicks = {
        {"kyladdfield", 0}, {"kyladdfield", 0}, {"kyladdformula", 1}, {"kyladdifelse", 2},
        {"kyladditerate", 3}, {"kyladdformula", 1}};
    // Grows by one with each click, so the third pass waits for three recorded calls. The repeated
    // kyladdfield shows that two equal clicks in a row are both reported.
    std::vector<int> wanted;
    for (const auto& [command, kind] : clicks) {
        s_editor.editor->ExecuteJavaScript(MyString("CKEDITOR.instances.editor1.execCommand('%s');", command), true);
        wanted.push_back(kind);
        // The wait accepts more calls than wanted, so that a doubled call does not end in a
        // time-out; the comparison of the whole lists after the loop catches it.
        ASSERT_TRUE(guitest::WaitUntil([&] { return s_editor.kinds.size() >= wanted.size(); }, std::chrono::seconds(30)))
            << command << " after " << s_editor.kinds.size() << " calls; title " << s_editor.Eval("document.title");
    }
    // Each click but the last was followed by a later title: no repeated call is on its way.
    EXPECT_EQ(s_editor.kinds, wanted);
}

TEST_F(HtmlEditorPageTest, InsertedMarkupComesBackWithQuotesBackslashesAndLineFeeds)
{
    // The markup holds what could break a script string built around it: both kinds of quotes and
    // a backslash.
    s_editor.editor->Append("<span id=\"q\">It's a \\ back</span>");
    ASSERT_TRUE(guitest::WaitUntil([] { return S(s_editor.editor->GetHtmlContent()).find("id=\"q\"") != std::string::npos; }));
    const std::string appended = S(s_editor.editor->GetHtmlContent());
    EXPECT_NE(appended.find("<span id=\"q\">It's a \\ back</span>"), std::string::npos) << appended;

    // Byte 0x80 is the euro sign in Windows-1252 but a control code in Latin-1, so a mix-up of the
    // two would show here.
    s_editor.editor->SetHtmlContent("<pre id=\"p\">one 'two'\nthree \xE9\x80</pre>");
    ASSERT_TRUE(guitest::WaitUntil([] { return S(s_editor.editor->GetHtmlContent()).find("id=\"p\"") != std::string::npos; }));
    const std::string replaced = S(s_editor.editor->GetHtmlContent());
    EXPECT_EQ(replaced.find("It's a"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("one 'two'\nthree \xE9\x80</pre>"), std::string::npos) << replaced;

    // Characters Windows-1252 lacks come back as references, the ballot boxes as the page writes them.
    s_editor.editor->ExecuteJavaScript("CKEDITOR.instances.editor1.insertHtml('<i>\\u0101\\u2610</i>');", true);
    ASSERT_TRUE(guitest::WaitUntil([] { return S(s_editor.editor->GetHtmlContent()).find("<i>") != std::string::npos; }));
    EXPECT_NE(S(s_editor.editor->GetHtmlContent()).find("<i>&#257;&#9744;</i>"), std::string::npos);
}

TEST_F(HtmlEditorPageTest, ContentCarryingScriptNeverReachesTheCallback)
{
    // Both titles imitate the form in which the page reports a click. If either script ran, 77 or
    // 78 could turn up in kinds.
    s_editor.editor->Append("<img id=\"bad\" src=\"missing.png\" onerror=\"document.title='CKEditor add tag : 77'\">"
                            "<script>document.title='CKEditor add tag : 78';</script>");
    ASSERT_TRUE(guitest::WaitUntil([] {
        return s_editor.Eval("!!CKEDITOR.instances.editor1.document.$.getElementById('bad')") == "true";
    }));
    // The handler is kept only in the editor's protected form, so it cannot run.
    EXPECT_EQ(s_editor.Eval("String(CKEDITOR.instances.editor1.document.$.getElementById('bad').getAttribute('onerror'))"), "null");
    EXPECT_EQ(s_editor.Eval("CKEDITOR.instances.editor1.document.$.getElementsByTagName('script').length"), "0");
    // A genuine click comes last, so the test waits for something that does happen. A forged call
    // that arrived before it would stand in front of the 3 and fail the comparison.
    s_editor.editor->ExecuteJavaScript("CKEDITOR.instances.editor1.execCommand('kyladditerate');", true);
    ASSERT_TRUE(guitest::WaitUntil([] { return !s_editor.kinds.empty(); }));
    EXPECT_EQ(s_editor.kinds, std::vector<int>{3});
}

TEST_F(HtmlEditorPageTest, AFailingReadBackRaisesInsteadOfLosingTheEdits)
{
    // GetHtmlContent reads through this page function, so replacing it makes the read fail. The
    // original is kept on window and put back afterwards, because later tests may use the same
    // page.
    s_editor.editor->ExecuteJavaScript("window.KeptGetHtmlContent = window.GetHtmlContent;"
                                       "window.GetHtmlContent = function() { throw new Error('x'); };", true);
    EXPECT_THROW(s_editor.editor->GetHtmlContent(), HtmlCtrl::JavaScriptError);
    s_editor.editor->ExecuteJavaScript("window.GetHtmlContent = window.KeptGetHtmlContent;", true);
    EXPECT_NO_THROW(s_editor.editor->GetHtmlContent());
}

// The style editing loop, seen from the editor's own button.
class ChooseCss : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    explicit ChooseCss(bool choose) : m_choose(choose) {}
protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        if (!m_choose)
            return wxID_CANCEL;
        // Rows count from 0, so this is the fourth. Confirming it leads to the CSS dialog that
        // WriteCss answers.
        dialog->SetSelection(3);
        return wxID_OK;
    }
private:
    bool m_choose;
};
class WriteCss : public wxExpectModalBase<HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg> {
protected:
    int OnInvoked(HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg* dialog) const override
    {
        // The apostrophe and the closing script tag would end a string or a script block early if
        // the CSS went into the page unescaped.
        dialog->m_text->SetValue("p.mark {color: #123456;} /* it's </script> */");
        return wxID_OK;
    }
};

// Gives a test its own editor, for other makers or a page that reloads. TearDown closes it before
// the members are destroyed, so env is still there while the page goes away.
class HtmlEditorOwnPageTest : public testing::Test {
protected:
    ScratchEnvironment env;
    Editor editor;
    void TearDown() override { editor.Close(); }
};

TEST_F(HtmlEditorOwnPageTest, AConfirmedStyleEditReloadsWithTheNewCss)
{
    editor.Open([](wxWindow* parent) {
        return HtmlEditor::GetTemplatedEditor(parent, 0, "<p class=\"mark\">m</p>", true, false, HtmlEditorStyles::DefaultStyle);
    });
    ASSERT_TRUE(editor.editor->IsReady());
    // A reload replaces the page's global object, so this marker disappears with the old page and
    // tells the two apart.
    editor.Eval("window.beforeReload = 1");
    const auto addField = [this] {
        editor.editor->ExecuteJavaScript("CKEDITOR.instances.editor1.execCommand('kyladdfield');", true);
    };
    addField();
    ASSERT_TRUE(guitest::WaitUntil([&] { return editor.kinds.size() == 1; }, std::chrono::seconds(30)));
    bool reloaded = false;
    // The dialogs are expected in this order: a row is chosen, the CSS is written, and the choice
    // that comes back is cancelled, which ends the loop. The wait belongs inside the macro,
    // because the dialogs open only while events run.
    wxTEST_DIALOG(
        {
            editor.editor->ExecuteJavaScript("CKEDITOR.instances.editor1.execCommand('kyleditstyles');", true);
            reloaded = guitest::WaitUntil([&] {
                // The marker is tested first, so the colour is asked only of the new page. #123456
                // is 0x12, 0x34 and 0x56, that is 18, 52 and 86.
                return editor.Eval("typeof window.beforeReload") == "undefined" &&
                       editor.Eval("getComputedStyle(CKEDITOR.instances.editor1.document.$.querySelector('p.mark')).color") ==
                           "rgb(18, 52, 86)";
            }, std::chrono::seconds(30));
        },
        ChooseCss(true), WriteCss(), ChooseCss(false));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(editor.Eval("getComputedStyle(CKEDITOR.instances.editor1.document.$.querySelector('p.mark')).color"),
              "rgb(18, 52, 86)");
    EXPECT_EQ(HtmlEditorStyles::ReadStyleSet(editor.editor->GetEditorStyle()).additional_css,
              "p.mark {color: #123456;} /* it's </script> */");
    EXPECT_NE(S(editor.editor->GetHtmlContent()).find("m</p>"), std::string::npos);
    // The reloaded page counts its clicks from 0 again, and its first click still counts.
    addField();
    // kinds is not cleared by the reload, so the click before it and this one add up to two.
    EXPECT_TRUE(guitest::WaitUntil([&] { return editor.kinds.size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(editor.kinds, (std::vector<int>{0, 0}));
}

TEST_F(HtmlEditorOwnPageTest, PlainTextArrivesAsTextWithLineBreaks)
{
    editor.Open([](wxWindow* parent) {
        return HtmlEditor::GetEMailEditor(parent, 0, "a<b & c\nd", false, HtmlEditorStyles::DefaultStyle);
    });
    ASSERT_TRUE(editor.editor->IsReady());
    EXPECT_EQ(editor.Body(), "a&lt;b &amp; c<br>d");
    // The body's own markup comes back escaped once more: "<" in the text is "&lt;" in the body
    // and "&amp;lt;" here, and the line break's tag turns into text.
    EXPECT_EQ(S(editor.editor->GetHtmlContent()), "a&amp;lt;b &amp;amp; c&lt;br&gt;d");
    // The first seven characters are the text before the line break; what the break becomes is
    // left out of the comparison.
    EXPECT_EQ(S(editor.editor->GetRawContent()).substr(0, 7), "a<b & c");
    EXPECT_EQ(editor.Eval("CKEDITOR.instances.editor1.ui.get('Styles') ? 'styles' : 'none'"), "none");
}

// Plays the user inside the modal dialog. The page must be ready before Append, and the added text
// must read back before OK, or the dialog could close on the old content.
class ConfirmEditor : public wxExpectModalBase<HtmlEditorDialog> {
public:
    explicit ConfirmEditor(int answer) : m_answer(answer) {}
protected:
    int OnInvoked(HtmlEditorDialog* dialog) const override
    {
        HtmlEditor* editor = dialog->GetEditor();
        guitest::WaitUntil([editor] { return editor->IsReady(); }, std::chrono::seconds(30));
        if (m_answer == wxID_OK) {
            editor->Append("<b>added</b>");
            guitest::WaitUntil([editor] { return S(editor->GetHtmlContent()).find("added") != std::string::npos; });
        }
        return m_answer;
    }
private:
    int m_answer;
};

TEST_F(HtmlEditorOwnPageTest, TheDialogGivesTheEditOnlyWhenConfirmed)
{
    MyString content("<p>x</p>");
    // Starts as true, so the false expected after the cancel can only come from Edit.
    bool edited = true;
    wxTEST_DIALOG(edited = HtmlEditorDialog::Edit(nullptr, "Titre", content), ConfirmEditor(wxID_CANCEL));
    EXPECT_FALSE(edited);
    EXPECT_EQ(S(content), "<p>x</p>");
    wxTEST_DIALOG(edited = HtmlEditorDialog::Edit(nullptr, "Titre", content), ConfirmEditor(wxID_OK));
    EXPECT_TRUE(edited);
    EXPECT_NE(S(content).find("<b>added</b>"), std::string::npos) << S(content);
}

}  // namespace
