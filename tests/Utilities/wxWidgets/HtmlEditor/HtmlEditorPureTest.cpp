/*
 * Checks the editor's text functions by their results: encoding for script strings and text areas,
 * the toolbar text of each mode, the reading of page titles, and the building of stand-alone
 * documents. These tests need no window and hand nothing to one another. In the title test the
 * order of the steps counts, since one protocol object carries its state from step to step. The
 * last test does build an editor in a frame, under a backend name that does not exist, so it
 * changes the backend choice and sets it again afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/webview.h>

#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"
#include "tests/Utilities/FilesTestSupport.h"

namespace {

std::string S(const MyString& text) { return text.GetCString(); }

TEST(HtmlEditorEncoders, EachLevelEncodesAmpersandFirstAndKeepsLineFeeds)
{
    // The Html encoders take markup; the Str encoders take plain text and turn it into markup
    // first. For a text area that markup is then escaped once more: the < of a<b becomes &lt; and
    // then &amp;lt;. If the ampersand were escaped after the angle brackets, the entities just
    // made would be damaged.
    struct Case {
        MyString (*encoder)(const MyString&);
        const char* input;
        const char* expected;
    } cases[] = {
        {&HtmlEditor::EncodeHtmlForJavascriptString, "It's a \\ <b>x</b>\r\nnext",
         "It\\'s a \\\\ <b>x<\\/b>\\nnext"},
        {&HtmlEditor::EncodeHtmlForJavascriptString, "&lt;b&gt;", "&lt;b&gt;"},
        {&HtmlEditor::EncodeHtmlForTextAreaContent, "<pre>a\r\nb</pre> &lt;b&gt;",
         "&lt;pre&gt;a\nb&lt;/pre&gt; &amp;lt;b&amp;gt;"},
        {&HtmlEditor::EncodeHtmlForTextAreaContent, "</textarea><script>", "&lt;/textarea&gt;&lt;script&gt;"},
        {&HtmlEditor::EncodeStrForJavascriptString, "a<b & 'c'\\\r\nd",
         "a&lt;b &amp; \\'c\\'\\\\<br>d"},
        {&HtmlEditor::EncodeStrForTextAreaContent, "a<b\nc", "a&amp;lt;b&lt;br&gt;c"},
        {&HtmlEditor::EncodeStrForTextAreaContent, "&lt; >\r\n", "&amp;amp;lt; &amp;gt;&lt;br&gt;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(c.encoder(c.input)), c.expected) << c.input;
}

TEST(HtmlEditorEncoders, StyleSheetBecomesOneSafeScriptString)
{
    // The carriage return and the line feed each become a blank, hence the two blanks expected.
    // The slash of the end tag gets a backslash, because an HTML parser would otherwise end the
    // surrounding script element there, even inside a string.
    EXPECT_EQ(S(HtmlEditor::EncodeCssForScriptString("a {content: 'x\\'}\r\n</script>")),
              "a {content: \\'x\\\\\\'}  <\\/script>");
}

TEST(HtmlEditorToolbar, ModesShowTheirGroups)
{
    const std::string email = S(HtmlEditor::GetToolbar(HtmlEditor::EMailEditor));
    EXPECT_EQ(email.find("'Styles'"), std::string::npos);
    EXPECT_EQ(email.find("KylAddField"), std::string::npos);
    // rfind with start position 0 can match only at index 0, so this asks whether the toolbar text
    // begins with the clipboard group.
    EXPECT_EQ(email.rfind("{ name: 'clipboard', items: ['Cut','Copy','Paste','-','Undo','Redo'] },\n", 0), 0u);
    EXPECT_NE(S(HtmlEditor::GetToolbar(HtmlEditor::FullFieldEditor)).find("'Styles'"), std::string::npos);
    const std::string templated = S(HtmlEditor::GetToolbar(HtmlEditor::TemplatedEditor));
    EXPECT_NE(templated.find("'KylEditStyles'"), std::string::npos);
    EXPECT_NE(templated.find("'PageBreak'"), std::string::npos);
    EXPECT_EQ(templated.find("'Source'"), std::string::npos);
    const std::string source = S(HtmlEditor::GetToolbar(HtmlEditor::TemplatedEditorWithSource));
    // The search text spans two groups, so it also fixes their order: Source stands directly
    // before print.
    EXPECT_NE(source.find("{ name: 'Source', items: ['Source'] },\n{ name: 'print', items: ['Print'] }"),
              std::string::npos);
    // Mode numbers 4 and -1 give an empty toolbar text, not that of a neighbouring mode.
    EXPECT_EQ(S(HtmlEditor::GetToolbar(4)), "");
    EXPECT_EQ(S(HtmlEditor::GetToolbar(-1)), "");
}

TEST(HtmlEditorTitles, CountersPerKindAndTheLoadingState)
{
    using Action = HtmlEditor::TitleProtocol::Action_t;
    // The steps run in order on one protocol. A number is compared with the last one handled for
    // the same kind: tag 0 repeated is dropped, tag 1 is taken, and formula 0 is still new
    // although tag 0 was handled. After tag 1 a 0 counts again, so the numbers need not rise.
    struct Step {
        const char* title;
        Action action;
        int kind;
    } steps[] = {
        {"CKEditor add tag : 0", Action::None, -1},  // before "CKEditor loaded": dropped
        {"DEBUG : CKEditor loaded", Action::None, -1},
        {"CKEditor loaded", Action::RetrieveOriginalContent, -1},
        {"CKEditor loaded", Action::None, -1},
        {"CKEditor add tag : 0", Action::AddTag, 0},
        {"CKEditor add tag : 0", Action::None, -1},
        {"CKEditor add tag : 1", Action::AddTag, 0},
        {"CKEditor add formula : 0", Action::AddTag, 1},
        {"CKEditor add IfElse : 0", Action::AddTag, 2},
        {"CKEditor add Iterate : 0", Action::AddTag, 3},
        {"CKEditor edit style : 0", Action::EditStyle, -1},
        {"CKEditor edit style : 0", Action::None, -1},
        // No digits read as 0, which the tag kind has not handled last.
        {"CKEditor add tag :", Action::AddTag, 0},
        {"CKEditor add tag : x", Action::None, -1},
        {"CKEditor add tag : 12abc", Action::AddTag, 0},
        {"CKEditor changed : <p>x</p>", Action::None, -1},
        {"Other title", Action::None, -1},
    };
    HtmlEditor::TitleProtocol protocol;
    // Without the loading state the first step would not be dropped, and "CKEditor loaded" would
    // have nothing to end.
    protocol.SetLoading();
    for (const Step& step : steps) {
        const auto result = protocol.OnTitle(step.title);
        EXPECT_EQ(result.action, step.action) << step.title;
        // The kind means something only for AddTag; the -1 in the other rows is a filler and is
        // not compared.
        if (step.action == Action::AddTag) {
            EXPECT_EQ(result.insertKind, step.kind) << step.title;
        }
    }
    EXPECT_FALSE(protocol.IsLoading());
}

TEST(HtmlEditorConvert, StandAloneDocuments)
{
    // The expected sheet comes from ExtractCSS itself, so the comparison below is about the
    // document around it and not about the CSS.
    const std::string css = HtmlEditorStyles::ExtractCSS(HtmlEditorStyles::DefaultStyle, 0).GetCString();
    // The input byte E9 is an e with acute accent in Latin-1; the document must hold it as the
    // UTF-8 pair C3 A9.
    EXPECT_EQ(S(HtmlEditor::ConvertToHtml(0, "<p>\xE9</p>", true, HtmlEditorStyles::DefaultStyle)),
              "<html>\n<head>\n<style>\n" + css + "\n</style>\n</head>\n<body>\n<p>\xC3\xA9</p>\n</body>\n</html>\n");
    // With false the content is plain text: its special characters are escaped and the line end
    // becomes a break.
    const std::string text = S(HtmlEditor::ConvertToHtml(0, "a<b & c>\r\nd", false, HtmlEditorStyles::DefaultStyle));
    EXPECT_NE(text.find("<body>\na&lt;b &amp; c&gt;<br>d\n</body>"), std::string::npos) << text;

    HtmlEditorStyles::StyleSet_t set;
    // The end tag is in capitals because HTML matches tag names without regard to case.
    set.additional_css = "p {} </STYLE><script>alert(1)</script>";
    Buffer style;
    HtmlEditorStyles::WriteStyleSet(set, style);
    const std::string escaped = S(HtmlEditor::ConvertToHtml(210, "x", true, style));
    EXPECT_EQ(escaped.find("</STYLE>"), std::string::npos);
    EXPECT_NE(escaped.find("<\\/STYLE><script>"), std::string::npos);
    EXPECT_NE(escaped.find("width: 210mm;"), std::string::npos);
}

TEST(HtmlEditorWithoutEngine, GivesBackTheGivenContent)
{
    ScratchEnvironment env;
    // The choice must be made before the editor is created, since the editor finds its engine
    // missing while it is being built.
    HtmlCtrl::UseBackend("no-such-engine");
    wxFrame frame(nullptr, wxID_ANY, "none");
    HtmlEditor* editor = nullptr;
    // The macro answers the expected message box with OK and fails if no such box comes up.
    wxTEST_DIALOG(editor = HtmlEditor::GetFullFieldEditor(&frame, 0, "<p>as given</p>", true,
                                                          HtmlEditorStyles::DefaultStyle),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    // The backend choice outlives this test, so WebKit is chosen again before the checks, which
    // could end the test.
    HtmlCtrl::UseBackend(wxWebViewBackendWebKit);
    EXPECT_FALSE(editor->IsEngineAvailable());
    EXPECT_EQ(S(editor->GetHtmlContent()), "<p>as given</p>");
    EXPECT_EQ(S(editor->GetRawContent()), "");
}

}  // namespace
