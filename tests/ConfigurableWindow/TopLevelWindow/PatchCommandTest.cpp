// The built-in configuration commands from the main window's menu bar, under the test
// command's X server on a "Tulvo.db3" made by the packaged script: the seven entries, the view
// regeneration, the Lua console, and the patch command end to end with a scripted
// synchronisation and the loopback test server answering the patch request.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stc/stc.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Application/ServerRequest.h"
#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Plugins/UpdateManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/ElementTreeDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestServer.h"
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/Base64.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"

namespace patchcommandtest {

using namespace entrytest;
using CW::MainWindow;

// Takes the place of the real synchronisation, so a test decides its outcome through `status` and
// nothing is exchanged. The default is success, which lets a test that does not care go straight
// on to the patch request.
class ScriptedSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow* parent, bool reportProblems, bool second, bool third) override
    {
        // The four conditions are folded into one bool per call. Comparing the whole vector with
        // {true} therefore checks two things at once: that there was exactly one call, and that it
        // had a parent and all three flags set.
        calls.push_back(parent != nullptr && reportProblems && second && third);
        return status;
    }
    std::vector<bool> calls;  // whether each call had a parent and its three flags true
    SyncStatus_t status = DbSync::SYNC_SUCCESS;
};

// Looks an expected text up by its source string, so the comparisons below do not depend on which
// language is loaded.
wxString Translated(const char* text)
{
    return wxString(TranslatedString(text));
}

// Checks one message box (caption, text, and buttons Yes/No or OK alone) and gives `answer`.
class Box : public guitest::AnyMessageBox<Box> {
public:
    // `answer` also selects the buttons that are expected: wxID_OK means a box with OK alone,
    // while wxID_YES or wxID_NO means a Yes/No box.
    Box(wxString caption, wxString message, int answer)
        : m_caption(std::move(caption)), m_message(std::move(message)), m_answer(answer)
    {
    }
    int Answer(const guitest::ShownBox& box) const
    {
        // These are EXPECTs rather than ASSERTs, so a wrong text is reported but the box still
        // gets its answer and the command under test can run to its end.
        EXPECT_EQ(box.caption, m_caption.utf8_string());
        EXPECT_EQ(box.message, m_message.utf8_string());
        EXPECT_EQ(box.yesNo, m_answer != wxID_OK) << m_message;
        return m_answer;
    }

private:
    wxString m_caption;
    wxString m_message;
    int m_answer;
};

// Shorthand for the boxes whose text needs no formatting. Messages with a version or a reason
// filled in are built with Box directly, since `message` is used here as a translation key.
Box PatchBox(const char* message, int answer)
{
    return Box(Translated("Application d'un patch"), Translated(message), answer);
}

// Records the caption and text of one message box, and answers OK.
class Notice : public guitest::AnyMessageBox<Notice> {
public:
    // Holds references because Answer is const and the hook keeps only the expectation object: the
    // results land in the caller's variables, which must outlive the wxTEST_DIALOG statement.
    Notice(wxString& caption, wxString& message) : m_caption(caption), m_message(message) {}
    int Answer(const guitest::ShownBox& box) const
    {
        m_caption = wxString::FromUTF8(box.caption);
        m_message = wxString::FromUTF8(box.message);
        return wxID_OK;
    }

private:
    wxString& m_caption;
    wxString& m_message;
};

// Records the text the element tree window shows (and whether it is read-only), then closes it
// (the window offers "Copier" and "Fermer").
class TreeWindow : public wxExpectModalBase<CW::ElementTreeDialog, TreeWindow> {
public:
    TreeWindow(wxString& text, wxString& title, bool& readOnly) : m_text(text), m_title(title), m_readOnly(readOnly) {}

protected:
    // Runs in place of the dialog's modal loop, and the value returned becomes the result of
    // ShowModal. Everything needed from the dialog is copied out here, because the command may
    // destroy it as soon as it has that result.
    int OnInvoked(CW::ElementTreeDialog* dialog) const override
    {
        m_text = dialog->GetTreeText().GetValue();
        m_title = dialog->GetTitle();
        m_readOnly = !dialog->GetTreeText().IsEditable();
        // The search is limited to children of this dialog, so a button with the same label in
        // another window cannot satisfy it.
        for (const char* label : {"Copier", "Fermer"})
            EXPECT_NE(wxWindow::FindWindowByLabel(Translated(label), dialog), nullptr) << label;
        return wxID_CANCEL;
    }

private:
    wxString& m_text;
    wxString& m_title;
    bool& m_readOnly;
};

// Records the report window's text, once its page has loaded, and answers it.
class Report : public wxExpectModalBase<HtmlDialog, Report> {
public:
    Report(wxString& text, wxString& title, bool& backButton) : m_text(text), m_title(title), m_backButton(backButton) {}

protected:
    // The hook replaces the modal display, so the window is shown modelessly here to give the web
    // view a chance to load its page. Loading is asynchronous, hence the polling. The wait looks
    // for the word "Entry", so this expectation only suits reports that name at least one row.
    int OnInvoked(HtmlDialog* dialog) const override
    {
        HtmlCtrl& view = dialog->GetHtmlControl();
        dialog->Show();
        // innerText gives the text as rendered, without markup. That is what lets the caller tell
        // a page that was interpreted as HTML from one whose tags appear literally.
        const auto text = [&] { return wxString(view.ExecuteJavaScriptWithResult("document.body.innerText", true)); };
        guitest::WaitUntil([&] { return text().Contains("Entry"); });
        m_text = text();
        dialog->Hide();
        m_title = dialog->GetTitle();
        m_backButton = dialog->GetBackButton() != nullptr;
        return wxID_OK;
    }

private:
    wxString& m_text;
    wxString& m_title;
    bool& m_backButton;
};

// Finds a command by its visible label, with mnemonics and accelerators stripped. It looks through
// the items directly in each menu, not inside submenus, and returns wxID_NONE when nothing
// matches; the first match wins.
int ItemId(const wxMenuBar& bar, const wxString& label)
{
    for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        for (const wxMenuItem* item : bar.GetMenu(i)->GetMenuItems())
            if (item->GetItemLabelText() == label)
                return item->GetId();
    return wxID_NONE;
}

class PatchCommandTest : public EntryTest {
protected:
    // The base SetUp comes first because the view and the window type below are stored in the
    // database. The menu categories are static and outlive a window, so they are emptied before
    // each test as well as after it.
    void SetUp() override
    {
        EntryTest::SetUp();
        MainWindow::ResetMenuCategories();
        // Gives the main window something to host: a view named "Accueil", attached to the default
        // window type. The element tree test relies on this hosted window being there.
        const DbId view = viewdef::StoreView(-1, viewdef::ViewBlob("Accueil", CW::SelectedEntryWindow::Config_t()));
        StoreWindowType(CW::ConfigurableWindow::DEFAULT_WINDOW_ID, "Accueil", false, view);
        KylSoap::Settings_t settings = SoapTest::TestSettings();
        // The port is known only once the server member exists, so both addresses are completed at
        // run time, and the settings must be in use before any request is made.
        settings.clientHost = settings.publicHost = "http://127.0.0.1:" + std::to_string(server.Port());
        KylSoap::UseSettings(settings);
        // Accepts whatever certificate text arrives by copying it to the trusted output, so the
        // scripted certificate can be any word.
        request.SetCertificateVerifier([](const MyString& text, MyString& trusted) {
            trusted = text;
            return true;
        });
        UpdateManager::SetServerRequest(&request);
        UpdateManager::SetClientInfoProvider([] {
            KylClient::ClientInfo_t info;
            // An arbitrary but recognisable id: a later test looks for "31" in the body of the
            // patch request to show that the provider was consulted.
            info.clientId = 31;
            return info;
        });
    }
    // The order matters. Remote mode is switched off first, so the window and the base class are
    // torn down in local mode. The window goes while the synchronisation it was given is still
    // alive. UpdateManager then has to drop its raw pointer to `request`, a fixture member that is
    // destroyed after this method.
    void TearDown() override
    {
        UseRemoteDatabase = 0;
        if (window != nullptr)
            delete window;
        UpdateManager::SetServerRequest(nullptr);
        UpdateManager::SetClientInfoProvider(nullptr);
        MainWindow::ResetMenuCategories();
        EntryTest::TearDown();
    }

    // The fixture owns the window and deletes it in TearDown. A test that deletes it earlier must
    // set `window` to null. Pending events are processed so that the frame is settled before a
    // test acts on it.
    MainWindow& Create(bool administratorMode = true)
    {
        window = &MainWindow::GetInstance(administratorMode, synchronisation);
        window->Show();
        guitest::ProcessPendingEvents();
        return *window;
    }

    // Sends the menu event directly to the window. ProcessEvent runs the handler before returning,
    // so the modal dialogs the command opens must already be expected when this is called. A
    // failed ASSERT leaves only this method, not the calling test.
    void Choose(const char* label)
    {
        ASSERT_NE(window->GetMenuBar(), nullptr);
        const int id = ItemId(*window->GetMenuBar(), Translated(label));
        ASSERT_NE(id, wxID_NONE) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // The server's next answers: the root certificate unless `via` has it, then the patch.
    void ScriptPatch(int status, int version, const std::string& patch, const ServerRequest* via = nullptr)
    {
        // A request that already holds a root certificate will not ask for one, so only the patch
        // answer is queued. A surplus certificate reply would otherwise be given to the patch
        // request. `via` matters when the test uses a ServerRequest other than the fixture's.
        if (!(via != nullptr ? via : &request)->GetRootCertificateFile().IsEmpty()) {
            ScriptAnswer(status, version, patch);
            return;
        }
        // The certificate travels Base64-encoded inside the XML, so the plain word is encoded
        // before it is inserted.
        const MyString root = Base64::EncodeStr(MyString("%s", "root"));
        server.ScriptReply(200, SoapTest::ClientResponse("<ns3:RootCertificateInfo><ns3:certificate>" +
                                                         std::string(root.GetCString()) +
                                                         "</ns3:certificate></ns3:RootCertificateInfo>"));
        ScriptAnswer(status, version, patch);
    }
    // The patch is pasted into the XML without escaping, so it must not contain "<" or "&". The
    // JSON patches used in these tests contain neither.
    void ScriptAnswer(int status, int version, const std::string& patch)
    {
        server.ScriptReply(200, SoapTest::ClientResponse("<ns1:getNextPatchResponse><status>" + std::to_string(status) +
                                                         "</status><version>" + std::to_string(version) +
                                                         "</version><patch>" + patch +
                                                         "</patch></ns1:getNextPatchResponse>"));
    }

    // Counts by SOAP action, so certificate requests are left out. The count runs from the start
    // of the test and is never reset.
    size_t PatchRequests()
    {
        size_t count = 0;
        for (const SoapTest::Request_t& received : server.Requests())
            count += received.soapAction.find("getNextPatch") != std::string::npos ? 1 : 0;
        return count;
    }

    // Stores a row under the key 1, 1, `ceid`, which is the key ContentPatch addresses. All the
    // change flags start at 0, so a 1 found later was set by the patch. The value goes into the
    // SQL as it is and must not contain a quote.
    void SeedContent(int32_t ceid, const char* value)
    {
        Run(std::string("INSERT INTO ConfigurableWindowTableContent (Name, Value, DbSyncLocallyModified, "
                        "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncFKBackupVersion, DbSyncFKClientUniqueId, "
                        "DbSyncFKClientEntryId) VALUES ('n', '") +
            value + "', 0, 0, 0, 1, 1, " + std::to_string(ceid) + ")");
    }

    // Gives an empty string when the version row does not exist, so a before and after comparison
    // works on a database that was never patched.
    std::string Version()
    {
        const auto rows = Query("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE TableId=-1019");
        return rows.empty() ? "" : rows[0][0];
    }

    // A patch over the content table's Value column: deleting the row 1 as it is, changing the
    // row 2 from `expected`.
    static std::string ContentPatch(const std::string& expected, bool withDeletion)
    {
        // A brace list of string-keyed pairs becomes a JSON object and any other list an array, so
        // the extra braces around the modified entry make an array of one object. The value arrays
        // have one element because the description below declares a single field.
        nlohmann::json change{{"added_entries", nlohmann::json::array()},
                              {"suppressed_entries", nlohmann::json::array()},
                              {"modified_entries",
                               {{{"foreign_key", {{"BV", 1}, {"CID", 1}, {"CEID", 2}}},
                                 {"original_values", {expected}},
                                 {"new_values", {"patche"}}}}}};
        // The original value "un" is what SeedContent stores for row 1 in the tests, so the
        // deletion meets no conflict.
        if (withDeletion)
            change["suppressed_entries"].push_back(
                {{"foreign_key", {{"BV", 1}, {"CID", 1}, {"CEID", 1}}}, {"original_values", {"un"}}});
        return nlohmann::json{{"gui_description",
                               {{{"name", "ConfigurableWindowTableContent"},
                                 {"fields", {{{"name", "Value"}, {"type", 0}}}}}}},
                              {"gui_patch", {change}}}
            .dump();
    }

    // Declared before `request`, so it is destroyed after it: members go in reverse order.
    SoapTest::SoapTestServer server;
    ServerRequest request;
    ScriptedSynchronisation synchronisation;
    // Null until Create is called, which lets tests that need no window skip it.
    MainWindow* window = nullptr;
};

// The seven commands, in administrator mode only, once however often the window is made.
TEST_F(PatchCommandTest, TheSevenCommandsNeedMenuModeTwo)
{
    // In the order the entries are filed. The order numbers are not consecutive: 502 is absent, so
    // the third entry is 503.
    const std::vector<std::tuple<uint32_t, const char*, const char*>> expected{
        {500, "Configurer les tables", "Permet de configurer les differentes tables du systeme"},
        {501, "Configurer les fenetre", "Permet de configurer les differentes fenetre du systeme"},
        {503, "Generer les vues DB", "Generer les vues de la base de donnees"},
        {504, "Generer l'arbre des elements graphiques",
         "Afficher l'arbre des elements graphiques de la fenetre, pour le lire et le copier"},
        {505, "Configurer les jeux de configuration", "Configurer les jeux de configuration"},
        {506, "Console Lua", "Console Lua"},
        {507, "Appliquer un patch", "Appliquer un patch depuis le serveur"},
    };
    Create(false);
    EXPECT_EQ(window->GetMenuBar(), nullptr);
    // Cleared at once because TearDown deletes whatever `window` points to.
    delete window;
    window = nullptr;
    Create(true);
    // The categories are not reset between the two windows, so commands filed a second time would
    // break the count of seven.
    const MyArray<MainWindow::MenuEntry>& filed = MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory);
    ASSERT_EQ(filed.GetSize(), expected.size());
    wxString labels;
    for (uint32_t i = 0; i < filed.GetSize(); ++i) {
        const MainWindow::MenuEntry& entry = filed.GetElement(i);
        const auto& [order, label, help] = expected[i];
        EXPECT_EQ(entry.orderNumber, order);
        EXPECT_EQ(entry.label, TranslatedString(label));
        EXPECT_EQ(entry.helpText, TranslatedString(help));
        EXPECT_EQ(entry.minimumMenuMode, 2);
        EXPECT_EQ(entry.subMenu, 0u);
        EXPECT_FALSE(entry.callback.IsEmpty());
        labels += (i > 0 ? "|" : "") + Translated(label);
    }
    ASSERT_NE(window->GetMenuBar(), nullptr);
    const wxMenu* menu = window->GetMenuBar()->GetMenu(window->GetMenuBar()->FindMenu(Translated("Configuration")));
    ASSERT_NE(menu, nullptr);
    // Separators are spelled out as "---", so one that slipped in between the commands would break
    // the comparison, as would a missing, extra or reordered item.
    wxString shown;
    for (const wxMenuItem* item : menu->GetMenuItems())
        shown += (shown.empty() ? "" : "|") + (item->IsSeparator() ? wxString("---") : item->GetItemLabelText());
    EXPECT_EQ(shown, labels);
}

// "Generer les vues DB" and "Configurer les tables" regenerate the views (the latter whatever
// its dialog did); "Configurer les fenetre" does not. Only the first says what it wrote.
TEST_F(PatchCommandTest, WhichCommandsRegenerateTheViews)
{
    Create();
    const auto views = [this] { return One("SELECT COUNT(*) FROM sqlite_master WHERE type='view'"); };
    // Chooses the command and answers the message box it ends with, returning the text.
    const auto generate = [this] {
        wxString caption, message;
        wxTEST_DIALOG(Choose("Generer les vues DB"), Notice(caption, message));
        EXPECT_EQ(caption, Translated("Generer les vues DB"));
        return message;
    };
    // This first run gives the reference count. If it were zero, the cases below could not tell a
    // regeneration from none, hence the ASSERT.
    generate();
    const std::string generated = views();
    ASSERT_NE(generated, "0");
    // Dropping all views before each case makes the effect visible: the count stays at 0 unless
    // the command creates them again.
    const auto dropViews = [this] {
        for (const auto& row : Query("SELECT name FROM sqlite_master WHERE type='view'"))
            Run("DROP VIEW \"" + row[0] + "\"");
    };
    const std::vector<std::pair<const char*, bool>> cases{
        {"Configurer les fenetre", false},
        {"Configurer les tables", true},
        {"Generer les vues DB", true},
    };
    for (const auto& [label, regenerates] : cases) {
        SCOPED_TRACE(label);
        dropViews();
        // This command goes through `generate` because its message box needs an answer; the other
        // two are chosen with no box expected.
        if (std::string(label) == "Generer les vues DB")
            generate();
        else
            Choose(label);
        EXPECT_EQ(views(), regenerates ? generated : "0");
    }
}

// "Generer les vues DB" ends with a message naming how many views went into which file and
// where their description is; in remote mode it says that nothing was written.
TEST_F(PatchCommandTest, TheViewsCommandSaysWhatItWrote)
{
    Create();
    wxString caption, message;
    {
        wxTEST_DIALOG(Choose("Generer les vues DB"), Notice(caption, message));
    }
    // GLOB treats the underscore as a plain character, whereas LIKE would let it match any
    // character. Only views with this prefix are included in the number the message gives.
    const std::string views = One("SELECT COUNT(*) FROM sqlite_master WHERE type='view' AND name GLOB 'CW_*'");
    ASSERT_NE(views, "0");
    const std::string text = message.utf8_string();
    // A search from position 0 that must succeed at 0 is a "starts with" test. The trailing space
    // keeps a count of 12 from matching a message that begins with 123.
    EXPECT_EQ(text.rfind(views + " ", 0), 0u) << text;
    // canonical resolves links, so the path compares equal to the one in the message, and it
    // throws when the file does not exist, so both files are also checked for presence.
    const std::filesystem::path database = std::filesystem::canonical(DbFile("Tulvo"));
    const std::filesystem::path description = std::filesystem::canonical(DataDir() / "Tulvo.xml");
    EXPECT_NE(text.find(database.string()), std::string::npos) << text;
    EXPECT_NE(text.find(description.string()), std::string::npos) << text;

    // Set last, after the local checks; TearDown switches it back.
    UseRemoteDatabase = 1;
    {
        wxTEST_DIALOG(Choose("Generer les vues DB"),
                      Box(Translated("Generer les vues DB"),
                          Translated("En mode base de donnees distante, les vues ne sont pas generees : "
                                     "rien n'a ete ecrit."),
                          wxID_OK));
    }
}

// The element tree is the hosted window's, not the frame's: logged at the debug level, and
// shown in a window where it can be read and copied.
TEST_F(PatchCommandTest, TheElementTreeIsThatOfTheIssuingWindow)
{
    Create();
    // The log already holds text from creating the window, so its length is noted and only what
    // follows is examined.
    const size_t before = guitest::LoggedText().size();
    wxString shown, title;
    bool readOnly = false;
    {
        wxTEST_DIALOG(Choose("Generer l'arbre des elements graphiques"), TreeWindow(shown, title, readOnly));
    }
    const std::string dump = guitest::LoggedText().substr(before);
    EXPECT_NE(dump.find(" - Window ConfigurableWindow::ConfigurableWindow"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("MainWindow"), std::string::npos) << dump;
    EXPECT_EQ(title, Translated("Arbre des elements graphiques"));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(shown.StartsWith(" - Window ConfigurableWindow::ConfigurableWindow")) << shown;
    EXPECT_FALSE(shown.Contains("MainWindow")) << shown;
    // A search rather than an equality, because the log may hold more than the tree itself.
    EXPECT_NE(dump.find(shown.utf8_string()), std::string::npos) << "the window shows what the log has";
}

// "Copier" puts the whole tree on the clipboard.
TEST_F(PatchCommandTest, TheElementTreeWindowCopiesTheTree)
{
    Create();
    // Built directly and shown modelessly, so that the test can press the button itself instead of
    // going through a modal hook.
    auto* dialog = new CW::ElementTreeDialog(window, MyString(" - Window A[displayed]\n    - Sizer B\n"));
    dialog->Show();
    guitest::ProcessPendingEvents();
    wxWindow* copy = wxWindow::FindWindowByLabel(Translated("Copier"), dialog);
    ASSERT_NE(copy, nullptr);
    // A synthetic click is enough: a command event propagates from the button to its parents, so
    // it is handled whether the handler is bound to the button or to the dialog.
    wxCommandEvent click(wxEVT_BUTTON, copy->GetId());
    click.SetEventObject(copy);
    copy->GetEventHandler()->ProcessEvent(click);
    wxTextDataObject data;
    {
        // The clipboard must be open for GetData. The locker opens it and closes it again at the
        // end of this block.
        wxClipboardLocker locker;
        // wxClipboardLocker can only be tested with operator!, which is true when opening failed,
        // hence the double negative.
        ASSERT_FALSE(!locker);
        ASSERT_TRUE(wxTheClipboard->GetData(data));
    }
    EXPECT_EQ(data.GetText(), " - Window A[displayed]\n    - Sizer B\n");
    // Destroy defers the deletion of a top-level window until its pending events are done, which a
    // plain delete would not.
    dialog->Destroy();
}

// The console opens on an empty script with the stored scripts' tools; nothing is kept.
TEST_F(PatchCommandTest, TheLuaConsoleOpensOnAnEmptyScript)
{
    Create();
    bool shown = false;
    class Console : public wxExpectModalBase<CW::LuaEditor, Console> {
    public:
        explicit Console(bool& shown) : m_shown(shown) {}

    protected:
        int OnInvoked(CW::LuaEditor* editor) const override
        {
            m_shown = true;
            EXPECT_TRUE(editor->GetScriptEditor()->GetText().empty());
            EXPECT_NE(editor->GetToolBar(), nullptr);
            // Text is entered and the dialog accepted with OK on purpose: even then the number of
            // rows in the text table must stay the same.
            editor->GetScriptEditor()->SetText("x = 1");
            return wxID_OK;
        }

    private:
        bool& m_shown;
    };
    const auto before = Query("SELECT COUNT(*) FROM ConfigurableWindowTableDataText");
    {
        wxTEST_DIALOG(Choose("Console Lua"), Console(shown));
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ConfigurableWindowTableDataText"), before);
}

// The whole command: synchronised, fetched, confirmed, applied, reported in the HTML window.
TEST_F(PatchCommandTest, AnAppliedPatchWithADeletionShowsTheReport)
{
    SeedContent(1, "un");
    SeedContent(2, "deux");
    Create();
    // Row 2 really holds "deux", the original value the patch expects, so no question about a
    // changed row comes between the version box and the report.
    ScriptPatch(1, 12, ContentPatch("deux", true));
    wxString text;
    wxString title;
    // Starts as true, so the false checked at the end can only have come from the report window.
    bool backButton = true;
    {
        // The expectations are consumed in order: first the version question, answered Yes, then
        // the report. A dialog that is missing or out of order fails the test.
        wxTEST_DIALOG(Choose("Appliquer un patch"),
                      Box(Translated("Application d'un patch"),
                          wxString(MyString(KYL_GET_TRANSLATION("Voulez-vous patcher l'application a la version %d ?"), 12)),
                          wxID_YES),
                      Report(text, title, backButton));
    }
    EXPECT_EQ(synchronisation.calls, std::vector<bool>{true});
    EXPECT_EQ(PatchRequests(), 1u);
    EXPECT_NE(server.Requests().back().body.find("31"), std::string::npos);
    // The page, not an address: its text is the report's.
    EXPECT_TRUE(text.Contains("Table ConfigurableWindowTableContent:")) << text;
    // The three numbers are the row's key as in the patch, BV, CID and CEID: 1.1.1 is the row
    // seeded with 1.
    EXPECT_TRUE(text.Contains("Entry 1.1.1 : properly suppressed")) << text;
    EXPECT_FALSE(text.Contains("<li>")) << text;
    EXPECT_EQ(title, Translated("Application d'un patch"));
    EXPECT_FALSE(backButton);
    // A deletion does not remove the row: it keeps its value "un" and gets the shall-delete flag.
    // The changed row has the new value and the locally-modified flag.
    EXPECT_EQ(Query("SELECT Value, DbSyncShallDelete, DbSyncLocallyModified FROM ConfigurableWindowTableContent "
                    "WHERE DbSyncFKBackupVersion=1 ORDER BY DbSyncFKClientEntryId"),
              (std::vector<std::vector<std::string>>{{"un", "1", "0"}, {"patche", "0", "1"}}));
    EXPECT_EQ(Version(), "12");
    EXPECT_FALSE(Db().IsInTransaction());
}

// Every other way through the command, each with the boxes it shows in order and what it
// leaves in the database.
TEST_F(PatchCommandTest, EachWayOutShowsItsBoxes)
{
    // The cases below share one window, one server and one database, so their order matters: each
    // relies on the earlier ones having written nothing to these rows.
    SeedContent(1, "un");
    SeedContent(2, "deux");
    Create();
    const std::string before = Version();
    const wxString versionQuestion(MyString(KYL_GET_TRANSLATION("Voulez-vous patcher l'application a la version %d ?"), 12));
    const wxString refused(
        MyString(KYL_GET_TRANSLATION("Le patch n'a pas pu etre applique :\n\n%s"),
                 "Table not allowed in a patch : TulvoSyncInfo"));
    const std::string badTable = R"({"gui_description":[{"name":"TulvoSyncInfo","fields":[]}],)"
                                 R"("gui_patch":[{"added_entries":[],"suppressed_entries":[],"modified_entries":[]}]})";
    // Box compares the whole message, so the spelling and line breaks must be exactly those the
    // command uses.
    const char* const syncQuestion =
        "La synchronisation de vos donnees avec le serveur n'a pas pu etre realisee.\n\n"
        "Voulez-vous neanmoins appliuer le patch .";

    // A failed synchronisation declined: no fetch.
    synchronisation.status = DbSync::SYNC_CHANNEL_FAILURE;
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"), PatchBox(syncQuestion, wxID_NO));
    }
    EXPECT_EQ(PatchRequests(), 0u);

    // Accepted: the fetch goes on; nothing to apply.
    ScriptPatch(0, 0, "");
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"), PatchBox(syncQuestion, wxID_YES),
                      PatchBox("Lapplication est a jour. Auncun patch n'est disponible.", wxID_OK));
    }
    // Still 1 in total, because the declined run before it sent nothing.
    EXPECT_EQ(PatchRequests(), 1u);
    synchronisation.status = DbSync::SYNC_SUCCESS;

    // The service fails.
    server.ScriptReply(503, "");
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"),
                      PatchBox("Une erreur est survenue pendant la recuperation du patch.\n\n"
                               "L'application du patch ne peut pas avoir lieu.",
                               wxID_OK));
    }

    // The version declined.
    ScriptPatch(1, 12, ContentPatch("deux", true));
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"), Box(Translated("Application d'un patch"), versionQuestion, wxID_NO));
    }
    // The patch has been fetched by now, but fetching alone does not record its version.
    EXPECT_EQ(Version(), before);

    // A refused patch: shown, nothing written, the program goes on.
    ScriptPatch(1, 12, badTable);
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"), Box(Translated("Application d'un patch"), versionQuestion, wxID_YES),
                      Box(Translated("Application d'un patch"), refused, wxID_OK));
    }
    // The version question was answered Yes, yet the old version remains: a refused patch does not
    // leave its number behind. The transaction must also be closed, or the cases that follow would
    // run inside it.
    EXPECT_EQ(Version(), before);
    EXPECT_FALSE(Db().IsInTransaction());

    // Only a forced update: the row question, then the success notice, not the report.
    ScriptPatch(1, 12, ContentPatch("autre", false));
    {
        // The patch expects "autre" while row 2 still holds "deux", so the command asks about
        // entry 1.1.2. Yes overwrites the value all the same. With no deletion in the patch, a
        // plain success box ends the command.
        wxTEST_DIALOG(Choose("Appliquer un patch"), Box(Translated("Application d'un patch"), versionQuestion, wxID_YES),
                      Box(Translated("Confirm"), "Entry 1.1.2 of ConfigurableWindowTableContent modified. Patch anyway ?", wxID_YES),
                      PatchBox("Le patch a ete correctement applique", wxID_OK));
    }
    EXPECT_EQ(One("SELECT Value FROM ConfigurableWindowTableContent WHERE DbSyncFKBackupVersion=1 AND "
                  "DbSyncFKClientUniqueId=1 AND DbSyncFKClientEntryId=2"), "patche");
    EXPECT_EQ(Version(), "12");

    // Remote mode: unavailable, nothing asked of the server.
    const size_t requests = server.Requests().size();
    UseRemoteDatabase = 1;
    {
        wxTEST_DIALOG(Choose("Appliquer un patch"),
                      PatchBox("L'application d'un patch n'est pas disponible en mode base de donnees distante.", wxID_OK));
    }
    UseRemoteDatabase = 0;
    EXPECT_EQ(server.Requests().size(), requests);
}

// Without a server request the fetch fails at once.
TEST_F(PatchCommandTest, WithoutAServerRequestTheFetchFails)
{
    // No window is created here: GetNextPatch is called directly, so the result can be checked
    // without any dialog.
    UpdateManager::SetServerRequest(nullptr);
    const KylClient::GetNextPatchStatus_t next = UpdateManager::GetNextPatch();
    EXPECT_EQ(next.status, 2);
    EXPECT_EQ(next.version, 0);
    EXPECT_TRUE(next.patch.IsEmpty());
    // A refused root certificate fails the same way.
    ServerRequest refusing;
    refusing.SetCertificateVerifier([](const MyString&, MyString&) { return false; });
    UpdateManager::SetServerRequest(&refusing);
    // `refusing` is new and holds no certificate, so passing it queues the certificate answer even
    // if the fixture's request already had one. The patch answer behind it is not used, since the
    // count below shows no patch request was sent.
    ScriptPatch(1, 4, "{}", &refusing);
    const KylClient::GetNextPatchStatus_t refused = UpdateManager::GetNextPatch();
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.version, 0);
    EXPECT_EQ(PatchRequests(), 0u);
    // `refusing` is a local object about to be destroyed, so UpdateManager must not keep pointing
    // at it.
    UpdateManager::SetServerRequest(&request);
}

}  // namespace patchcommandtest
