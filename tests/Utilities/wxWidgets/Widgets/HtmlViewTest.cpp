/*
 * Drives real web view controls in a GUI and checks what they report back: navigation requests,
 * titles, script results, dialog history and saved pages. Most tests share one view, created when
 * the suite starts, whose recorded requests are cleared before each test. A test loads its own
 * page, runs scripts in it and then polls, because loads, clicks and titles are reported through
 * the event loop some time after the call that caused them. The last fixture swaps the engine for
 * one that does not exist and puts the usual one back afterwards.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/webview.h>

#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// A view that records what it is asked and vetoes URLs starting with a chosen prefix.
class RecordingView : public HtmlCtrl {
public:
    explicit RecordingView(wxWindow* parent) : HtmlCtrl(parent, -1)
    {
        // Registered in the constructor so that the load a new view reports by itself is counted;
        // two places wait for it without having loaded anything.
        NotifyDomLoaded(Callback<bool>(this, &RecordingView::OnLoaded));
        NotifyTitleChange(Callback<MyString>(this, &RecordingView::OnTitle));
        // Without an engine there is no inner view to bind to. The raw event and the callback
        // write to the same vector, which makes their relative order visible.
        if (GetWebView() != nullptr)
            GetWebView()->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &RecordingView::OnTitleEvent, this);
    }

    // Only ever grows: a waiter compares it with a value read earlier, so resetting it between
    // tests is not needed.
    int loads = 0;
    std::vector<std::string> asked;
    std::vector<std::string> newWindows;
    std::vector<std::string> order;  // "event:" and "callback:" lines of the titles
    std::string blockPrefix = "about:";

    // Loads `html` and waits until it is the page (every page has the same file).
    bool Show(const MyString& html)
    {
        // Read before the load starts, so a load that finishes quickly still counts as new.
        const int before = loads;
        // A fresh id per call, shown-1 then shown-2, tells the new page from the previous one,
        // since the address cannot. The page text goes in as an argument of the format, so a
        // percent sign in it stays literal.
        const std::string marker = "shown-" + std::to_string(++shown);
        LoadPage(MyString("%s<span id='%s'></span>", html.GetCString(), marker.c_str()));
        return guitest::WaitUntil([&] {
            return loads > before && Eval(("!!document.getElementById('" + marker + "')").c_str()) == "true";
        });
    }
    int shown = 0;
    // A failing script also gives an empty string here, so use TryExecuteJavaScriptWithResult
    // where the two must be told apart.
    std::string Eval(const char* expression)
    {
        return ExecuteJavaScriptWithResult(expression, true).GetCString();
    }

protected:
    // Records before deciding, so the list also holds addresses that are let through; returning
    // true vetoes.
    bool BlockNavigation(const wxString& url) override
    {
        asked.push_back(url.ToStdString());
        return url.StartsWith(blockPrefix);
    }
    bool BlockCreateBrowser(const wxString& url) override
    {
        newWindows.push_back(url.ToStdString());
        return true;
    }

private:
    void OnLoaded(const bool&) { ++loads; }
    void OnTitle(const MyString& title) { order.push_back(std::string("callback:") + title.GetCString()); }
    void OnTitleEvent(wxWebViewEvent& event)
    {
        order.push_back("event:" + event.GetString().ToStdString());
        // Handlers bound later run first, so without Skip those bound earlier would not receive
        // the title event.
        event.Skip();
    }
};

// One web view for the whole suite: each one starts a web process.
class HtmlViewTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_env = new ScratchEnvironment;
        s_frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(600, 400));
        s_view = new RecordingView(s_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(s_view, 1, wxEXPAND);
        s_frame->SetSizer(sizer);
        guitest::ShowAndWait(*s_frame);
        guitest::WaitUntil([] { return s_view->loads > 0; });
    }
    static void TearDownTestSuite()
    {
        // Destroy defers the deletion of a top-level window, so events are processed before the
        // environment is deleted. The view goes with its parent frame.
        s_frame->Destroy();
        guitest::ProcessPendingEvents();
        delete s_env;
    }
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a view without an engine.
        ASSERT_TRUE(s_view->IsEngineAvailable());
        s_view->asked.clear();
        s_view->newWindows.clear();
        s_view->order.clear();
    }

    static ScratchEnvironment* s_env;
    static wxFrame* s_frame;
    static RecordingView* s_view;
};
ScratchEnvironment* HtmlViewTest::s_env = nullptr;
wxFrame* HtmlViewTest::s_frame = nullptr;
RecordingView* HtmlViewTest::s_view = nullptr;

TEST_F(HtmlViewTest, OwnLoadPassesAndALinkIsOfferedToTheHook)
{
    ASSERT_TRUE(s_view->Show("<a id='l' href='about:blank#next'>next</a>"));
    // The load made by Show must not reach the hook; only the click below may.
    EXPECT_TRUE(s_view->asked.empty());
    const std::string page = s_view->Eval("window.location.href");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(page.rfind("file://", 0), 0u) << page;
    s_view->ExecuteJavaScript("document.getElementById('l').click();", true);
    ASSERT_TRUE(guitest::WaitUntil([] { return !s_view->asked.empty(); }));
    EXPECT_EQ(s_view->asked.front(), "about:blank#next");
    // Vetoed: the page stays.
    EXPECT_EQ(s_view->Eval("window.location.href"), page);
}

TEST_F(HtmlViewTest, NewWindowsAreOfferedAndVetoed)
{
    // The _blank target sends the request to BlockCreateBrowser instead of BlockNavigation.
    ASSERT_TRUE(s_view->Show("<a id='l' href='about:blank' target='_blank'>new</a>"));
    s_view->ExecuteJavaScript("document.getElementById('l').click();", true);
    ASSERT_TRUE(guitest::WaitUntil([] { return !s_view->newWindows.empty(); }));
    EXPECT_EQ(s_view->newWindows.front(), "about:blank");
}

TEST_F(HtmlViewTest, ThreeTitlesGiveThreeCallbacksInOrderEachAfterItsEvent)
{
    ASSERT_TRUE(s_view->Show("<p>t</p>"));
    // Drops titles reported by the page load itself, so that only the three set below remain.
    s_view->order.clear();
    s_view->ExecuteJavaScript("document.title='one';", true);
    s_view->ExecuteJavaScript("document.title='two';", true);
    s_view->ExecuteJavaScript("document.title='three';", true);
    std::vector<std::string> callbacks;
    ASSERT_TRUE(guitest::WaitUntil([&] {
        // Rebuilt on every poll, since the wait may run this several times while titles arrive.
        callbacks.clear();
        for (const std::string& line : s_view->order)
            if (line.rfind("callback:", 0) == 0)
                callbacks.push_back(line);
        return callbacks.size() >= 3;
    }));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"callback:one", "callback:two", "callback:three"}));
    for (const char* title : {"one", "two", "three"}) {
        const auto& order = s_view->order;
        // A missing event is found at the end, past its callback, so the comparison fails for it
        // too.
        const auto event = std::find(order.begin(), order.end(), std::string("event:") + title);
        const auto callback = std::find(order.begin(), order.end(), std::string("callback:") + title);
        EXPECT_LT(event - order.begin(), callback - order.begin()) << title;
    }
}

TEST_F(HtmlViewTest, ResultsComeThroughOneHiddenInput)
{
    ASSERT_TRUE(s_view->Show("<p>r</p>"));
    EXPECT_EQ(s_view->Eval("1 + 2"), "3");
    // The third argument runs before the expression: x is 21, so the result is 42.
    EXPECT_EQ(s_view->ExecuteJavaScriptWithResult("x * 2", true, "var x = 21;").GetCString(), std::string("42"));
    EXPECT_EQ(s_view->Eval("document.querySelectorAll('#webViewJSReturnEltId').length"), "1");
    EXPECT_EQ(s_view->Eval("document.body.lastElementChild.id + ':' + document.body.lastElementChild.type"),
              "webViewJSReturnEltId:hidden");
    // The input holds the last result when the next script reads it.
    EXPECT_EQ(s_view->Eval("document.getElementById('webViewJSReturnEltId').value"),
              "webViewJSReturnEltId:hidden");
    // Characters outside Windows-1252 come back as references; quotes and backslashes as they are.
    EXPECT_EQ(s_view->Eval("'\\u2610 \\u00e9 \\'\"\\\\'"), "&#9744; \xE9 '\"\\");
    // Wherever the first character beyond ASCII stands, if anywhere.
    const std::pair<const char*, std::string> texts[] = {
        {"''", ""},
        {"'plain text'", "plain text"},
        {"'ab\\u00e9\\u2610cd'", "ab\xE9&#9744;cd"},
        {"'abc\\u20ac'", "abc\x80"},
        {"'x'.repeat(5000) + '\\u00e9'", std::string(5000, 'x') + "\xE9"},
    };
    // The euro sign has a Windows-1252 byte, 0x80, and comes back as that; U+2610 has none and
    // becomes its decimal reference, 9744. The long text puts the first non-ASCII character after
    // 5000 plain ones.
    for (const auto& [expression, expected] : texts)
        EXPECT_EQ(s_view->Eval(expression), expected) << expression;
}

TEST_F(HtmlViewTest, AFailingScriptIsToldApart)
{
    ASSERT_TRUE(s_view->Show("<p>f</p>"));
    MyString result("kept");
    EXPECT_FALSE(s_view->TryExecuteJavaScriptWithResult("undefinedFunction()", true, "", result));
    // A failure must leave the caller's variable untouched.
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(s_view->Eval("undefinedFunction()"), "");
    EXPECT_TRUE(s_view->TryExecuteJavaScriptWithResult("'ok'", true, "", result));
    EXPECT_EQ(result, "ok");
}

TEST_F(HtmlViewTest, TheDialogStepsBackThroughWhatTheProgramShowed)
{
    const MyString url = s_view->ExecuteJavaScriptWithResult("window.location.href", true);
    HtmlDialog dialog(nullptr, "HtmlDialogTest", "Titre", "<p id='p'>A</p>", false, true);
    std::vector<std::string> asked;
    struct Recorder {
        static void Record(const HtmlDialog::NavigationInfo& info, std::vector<std::string>*& seen)
        {
            seen->push_back(info.url.GetCString());
            // The callback receives the info as const, yet the verdict is handed back through its
            // block field, hence the cast.
            const_cast<HtmlDialog::NavigationInfo&>(info).block = info.url.StartsWith("about:");
        }
    };
    dialog.NotifyNavigate(Callback<HtmlDialog::NavigationInfo>(&Recorder::Record, &asked));
    HtmlCtrl& view = dialog.GetHtmlControl();
    int loads = 0;
    struct Counter {
        static void Count(const bool&, int*& count) { ++*count; }
    };
    view.NotifyDomLoaded(Callback<bool>(&Counter::Count, &loads));
    dialog.Show();
    auto text = [&] { return std::string(view.ExecuteJavaScriptWithResult("document.body.innerText", true).GetCString()); };
    ASSERT_TRUE(guitest::WaitUntil([&] { return text() == "A"; }));

    dialog.SetURI(url);  // the suite's last page
    dialog.SetPage("<p>C</p><a id='l' href='about:blank'>x</a>");
    ASSERT_TRUE(guitest::WaitUntil([&] { return text().rfind("C", 0) == 0; }));
    // The opening page, the address and the second page. The back steps below rely on this count,
    // so a mismatch stops the test.
    ASSERT_EQ(dialog.GetHistory().GetSize(), 3u);
    EXPECT_TRUE(asked.empty()) << asked.front();
    view.ExecuteJavaScript("document.getElementById('l').click();", true);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked.front(), "about:blank");
    EXPECT_EQ(text().rfind("C", 0), 0u);

    wxCommandEvent click;
    dialog.OnBack(click);
    ASSERT_TRUE(guitest::WaitUntil([&] {
        return std::string(view.ExecuteJavaScriptWithResult("window.location.href", true).GetCString()) == url.GetCString();
    }));
    EXPECT_TRUE(dialog.GetHistory().GetLast().isUrl);
    dialog.OnBack(click);
    ASSERT_TRUE(guitest::WaitUntil([&] { return text() == "A"; }));
    // With one entry left, a further step back must keep it: the sizes go 3, 2, 1, 1.
    dialog.OnBack(click);
    EXPECT_EQ(dialog.GetHistory().GetSize(), 1u);
    EXPECT_FALSE(dialog.GetHistory().GetLast().isUrl);
    EXPECT_EQ(dialog.GetHistory().GetLast().content, "<p id='p'>A</p>");
    // Still only the clicked link: going back is not offered to the navigation callback.
    EXPECT_TRUE(asked.size() == 1u);
}

TEST_F(HtmlViewTest, WithoutBackButtonTheHistoryIsKeptButUnreachable)
{
    HtmlDialog dialog(nullptr, "HtmlDialogTest", "Titre", "A", false, false);
    EXPECT_EQ(dialog.GetBackButton(), nullptr);
    EXPECT_NE(dialog.GetPrintButton(), nullptr);
    // The opening page "A" is not counted here, so the three pages set below give 3, not 4.
    EXPECT_EQ(dialog.GetHistory().GetSize(), 0u);
    for (const char* page : {"1", "2", "3"})
        dialog.SetPage(page);
    EXPECT_EQ(dialog.GetHistory().GetSize(), 3u);
}

class CancelFileDialog : public wxExpectModalBase<wxFileDialog> {
protected:
    // The returned value becomes the result of ShowModal, as if the user had cancelled.
    int OnInvoked(wxFileDialog*) const override { return wxID_CANCEL; }
};

TEST_F(HtmlViewTest, SaveToFileWritesThePageSource)
{
    // A UTF-8 page: what Windows-1252 lacks is written as a reference, not dropped.
    ASSERT_TRUE(s_view->Show("<meta charset='utf-8'><p id='saved'>saved \xC3\xA9 \xE2\x98\x90</p>"));
    const std::string path = s_env->Work() + "/page.html";
    wxTEST_DIALOG(s_view->SaveToFile(), guitest::ChooseFile(path));
    std::ifstream file(path);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<p id='saved'>saved \xE9 &#9744;</p>"), std::string::npos) << text;
    // Cancelled: nothing written.
    std::filesystem::remove(path);
    wxTEST_DIALOG(s_view->SaveToFile(), CancelFileDialog());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HtmlViewTest, TheDestructorSurvivesAPageFileAlreadyGone)
{
    // A view of its own, because the test deletes it and the shared one must survive.
    auto* view = new RecordingView(s_frame);
    ASSERT_TRUE(guitest::WaitUntil([view] { return view->loads > 0; }));
    const wxString url = view->Eval("window.location.href");
    ASSERT_TRUE(url.StartsWith("file://"));
    std::filesystem::remove(std::string(url.Mid(7).utf8_str()));
    EXPECT_NO_THROW(delete view);
}

class MissingEngineTest : public testing::Test {
protected:
    ScratchEnvironment env;
    // The backend choice outlives the control, so it is restored here, which also runs when an
    // assertion fails.
    void TearDown() override { HtmlCtrl::UseBackend(wxWebViewBackendWebKit); }
};

TEST_F(MissingEngineTest, TheMessageShowsOnceAndTheControlStaysEmpty)
{
    HtmlCtrl::UseBackend("no-such-engine");
    // Declared before the owning pointers, so the controls are destroyed first; otherwise the
    // frame would delete its children and the pointers would delete them again.
    wxFrame frame(nullptr, wxID_ANY, "none");
    std::unique_ptr<HtmlCtrl> first;
    // The reason follows the message.
    wxTEST_DIALOG(first.reset(new HtmlCtrl(&frame, -1)),
                  guitest::Message("Message", "Le moteur web n'est pas correctement installe sur votre ordinateur !\n"
                                              "le moteur web no-such-engine n'est pas disponible"));
    EXPECT_FALSE(first->IsEngineAvailable());
    // Any message box now would be unexpected and fail the test.
    std::unique_ptr<HtmlCtrl> second;
    // The expected file dialog is optional, so showing no dialog at all passes.
    wxTEST_DIALOG(second.reset(new HtmlCtrl(&frame, -1)),
                  wxExpectModal<wxFileDialog>(wxString("none")).Optional());
    EXPECT_FALSE(second->IsEngineAvailable());
    first->LoadPage("<p></p>");
    first->ExecuteJavaScript("1", true);
    EXPECT_EQ(first->ExecuteJavaScriptWithResult("1", true), "");
    MyString result("kept");
    EXPECT_FALSE(first->TryExecuteJavaScriptWithResult("1", true, "", result));
}

}  // namespace
