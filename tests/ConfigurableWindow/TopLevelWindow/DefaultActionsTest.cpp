// The HTML display (-1019) and Lua script (-1026) actions registered with the plug-ins, the
// history action (-9) and the plug-ins' timer: handler data byte for byte, real Lua runs of
// the prologue, the dialogs the actions open.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryViewer.h"
#include "ConfigurableWindow/src/History/ShowHistoryAction.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Lua/WindowScripting.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/DefaultActionHandlers.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/Timer.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/ActionTypeMoreTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace moreactiontest {

using CW::DefaultActionHandlers;
using dialoganswers::CountModals;
using dialoganswers::Drive;
using dialoganswers::Type;

// The version word goes first, then each text in order, so the result serves both as input for a
// handler and as the expected value of a byte comparison. An empty list leaves the version word
// alone, which the tests use as data cut short.
Buffer Words(uint32_t version, std::initializer_list<const char*> texts)
{
    Buffer data(100);
    data << version;
    for (const char* text : texts)
        MyString(text).Serialise(data);
    return data;
}

// Answers each run with success.
class QuietSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow*, bool, bool, bool) override { return DbSync::SYNC_SUCCESS; }
};

// The main window is handed a reference to the fixture's synchronisation, so TearDown deletes that
// window while the member still exists. A test that adds another user of the member must end it
// before the fixture goes.
class DefaultActionsTest : public MoreActionTest {
protected:
    void TearDown() override
    {
        // Only one test here asks for a main window with GetInstance(false, synchronisation). The
        // catch lets teardown go on when the call without arguments throws instead of returning an
        // instance.
        try {
            delete &CW::MainWindow::GetInstance();
        } catch (const MyException&) {
        }
        MoreActionTest::TearDown();
    }

    // What a run of `script` from the main window's menus left in the Lua error it raises.
    static std::string Failure(const std::string& script, const Data& data)
    {
        // The exception is the way values come back: a script calls error() with what it wants to
        // report, and the description carries it here. "no error" means that nothing was thrown,
        // which is also the result when the handler runs no script.
        try {
            Trigger(DefaultActionHandlers::LuaScriptHandlerId(), Words(671293, {script.c_str()}), data);
        } catch (const MyException& error) {
            return S(error.GetDescription());
        }
        return "no error";
    }

    QuietSynchronisation synchronisation;
};

// The registry as the program fills it: the plug-ins first, then the main window's types.
class PluginRegistrationTest : public TargetWindowTest {};

TEST_F(PluginRegistrationTest, ThePluginsRegisterBothTypesBesideTheMainWindowsOwn)
{
    // Texts recorded from earlier dialogs would break the count of one below and the reading of
    // Shown()[0].
    Shown().clear();
    CW::PluginManager::RegisterAllPlugins();
    CW::MenuAndToolBar::RegisterBuiltInActionTypes();
    Buffer action(100);
    // Starts as true so that the expected false can only come from CreateNew.
    bool created = true;
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), Pick(""));
    EXPECT_FALSE(created);
    ASSERT_EQ(Shown().size(), 1u);
    // The offered labels follow the last '|' of the recorded text, separated by ';'.
    const std::string rows = Shown()[0].substr(Shown()[0].rfind('|') + 1);
    std::set<std::string> labels;
    // The last label has no ';' after it: find gives npos, and min brings that back to the size.
    // With "A;B" (size 3), the first pass takes 0 to 1, the second 2 to 3, and start becomes 4,
    // which ends the loop.
    for (size_t start = 0; start <= rows.size();) {
        const size_t end = std::min(rows.find(';', start), rows.size());
        labels.insert(rows.substr(start, end - start));
        start = end + 1;
    }
    for (const char* label : {"Afficheur Html", "Script Lua", "Edition des valeurs de table",
                              "Copie d'une entree d'une table", "Visualisation des entrees freres"})
        EXPECT_EQ(labels.count(Tr(label)), 1u) << label;
    EXPECT_EQ(labels.count("Historique"), 1u);
    // Registering again is refused.
    EXPECT_THROW(DefaultActionHandlers::Register(), MyException);
    EXPECT_THROW(CW::RegisterShowHistoryAction(), MyException);
}

TEST_F(DefaultActionsTest, HtmlCreationKeepsACancelledTitleEmptyAndStopsOnlyWithTheEditor)
{
    using Editor = Drive<HtmlEditorDialog>;
    // Calls the handler directly, not through the registry, so the buffer holds the handler's own
    // data without the stored form around it.
    const auto create = [](Buffer& data) { return DefaultActionHandlers::HtmlDisplayActionHandler::OnCreate(nullptr, data); };
    Buffer data = Untouched();
    bool created = false;
    std::string editorTitle;
    // The dialogs are answered in the order they open: the title first, then the editor. The
    // cancelled title does not end the creation; the editor still opens and its OK decides the
    // result.
    wxTEST_DIALOG(created = create(data), Type("", false), Editor([&](HtmlEditorDialog* dialog) {
                      editorTitle = U8(dialog->GetTitle());
                      return wxID_OK;
                  }));
    ASSERT_TRUE(created);
    // The buffer was filled beforehand, so equality also shows that creation replaces the old
    // contents instead of adding to them.
    EXPECT_EQ(data, Words(81236, {"", ""}));
    EXPECT_EQ(editorTitle, Tr("Edition du contenu de l'action HTML"));

    // Filled again, because the comparison after the cancelled editor must show that nothing was
    // written, not even the title already typed.
    data = Untouched();
    wxTEST_DIALOG(created = create(data), Type("Accueil"), Editor([](HtmlEditorDialog*) { return wxID_CANCEL; }));
    EXPECT_FALSE(created);
    EXPECT_EQ(data, Untouched());
}

TEST_F(DefaultActionsTest, HtmlRunShowsThePageUnderItsTitleAndBadDataNothing)
{
    std::string shown;
    wxTEST_DIALOG(Trigger(DefaultActionHandlers::HtmlDisplayHandlerId(), Words(81236, {"Accueil", "<p>Bonjour</p>"}),
                          Data(nullptr, parent, nullptr, DbId(DbId::INVALID_ID))),
                  Drive<HtmlDialog>([&](HtmlDialog* dialog) {
                      // Title and configuration name are joined so that one comparison checks
                      // both; if no dialog opened, the string would stay empty and fail it.
                      shown = U8(dialog->GetTitle()) + "|" + S(dialog->GetConfigurationName());
                      return wxID_OK;
                  }));
    EXPECT_EQ(shown, "Accueil|DefaultActionHandlers_OnHtmlDisplay");

    CountModals modals;
    // Three ways to be unreadable: nothing written at all, a version one above the expected 81236,
    // and the right version with the second text absent.
    for (const Buffer& bad : {Buffer(100), Words(81237, {"a", "b"}), Words(81236, {"a"})})
        Trigger(DefaultActionHandlers::HtmlDisplayHandlerId(), bad, Data(nullptr, parent, nullptr, DbId()));
    EXPECT_EQ(modals.count, 0);
}

TEST_F(DefaultActionsTest, ANewScriptIsTheCommentedDefaultAndItsEditCanBeCancelled)
{
    CW::MainWindow& main = CW::MainWindow::GetInstance(false, synchronisation);
    const std::string defaultScript = DefaultActionHandlers::DefaultScript;
    // Pins the length in bytes: a change to the default script that alters its length has to be
    // matched here.
    EXPECT_EQ(defaultScript.size(), 247u);

    bool created = false;
    Buffer action(100);
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), Pick("Script Lua"),
                  Drive<CW::LuaEditor>([&](CW::LuaEditor* editor) {
                      EXPECT_EQ(U8(editor->GetScriptEditor()->GetText()), defaultScript);
                      return wxID_OK;
                  }));
    ASSERT_TRUE(created);
    // The action is a stored form, from which Update later finds the handler again; only the
    // handler's part of it is compared with version and script.
    EXPECT_EQ(HandlerDataOf(action), Words(671293, {defaultScript.c_str()}));
    (void)main;

    // Editing: cancel leaves the stored action as it was, OK replaces the script.
    const Buffer stored = action;
    // The expectation sits inside the macro because Update has to run while the dialog hook is in
    // place. The text is changed before the cancel, so an edit that leaked through would show in
    // the comparison with the stored copy.
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::Update(nullptr, action)),
                  Drive<CW::LuaEditor>([](CW::LuaEditor* editor) {
                      editor->GetScriptEditor()->SetText("x = 1");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(action, stored);
    wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::Update(nullptr, action)),
                  Drive<CW::LuaEditor>([](CW::LuaEditor* editor) {
                      editor->GetScriptEditor()->SetText("x = 2");
                      return wxID_OK;
                  }));
    EXPECT_EQ(HandlerDataOf(action), Words(671293, {"x = 2"}));

    // A stored script that does not read is not edited.
    CountModals modals;
    for (const Buffer& bad : {Buffer(100), Words(671294, {"x"}), Words(671293, {})}) {
        // The bad data is wrapped with the Lua handler's identifier, so that Update reaches that
        // handler and the refusal comes from the data itself.
        Buffer form = ActionHandlerManager::MakeStoredForm(DefaultActionHandlers::LuaScriptHandlerId(), bad);
        EXPECT_FALSE(ActionHandlerManager::Update(nullptr, form));
    }
    EXPECT_EQ(modals.count, 0);
}

TEST_F(DefaultActionsTest, TheScriptRunsAfterThePrologueOfTheFourVariables)
{
    // Level 0 makes Lua's error() add no position to the message, so the four values arrive as
    // written. The first two are reported by type only, as their values differ from run to run;
    // the two identifiers are joined in directly.
    const std::string report =
        "error(type(configurable_window) .. '|' .. type(parent) .. '|' .. element_id .. '|' .. relation_id, 0)";
    const DbId relation(7, 0);
    const DbId record = records.consultation;
    struct Case {
        const char* name;
        Data data;
        std::string expected;
    } cases[] = {
        {"from the main window's menus", Data(nullptr, parent, nullptr, DbId(DbId::INVALID_ID)),
         "number|number|" + S(DbId(DbId::INVALID_ID).Marshall()) + "|" + S(DbId(DbId::NEW_ID).Marshall())},
        {"on a record and a relation", Data(nullptr, parent, &host, record, relation),
         "number|number|" + S(record.Marshall()) + "|" + S(relation.Marshall())},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = Failure(report, c.data);
        // Searched for, not compared whole, so text that the error's description puts around the
        // report does not matter.
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
    }
    // The default script is comments only: its run is the prologue's.
    EXPECT_EQ(Failure(DefaultActionHandlers::DefaultScript, cases[0].data), "no error");
    // Bad data runs nothing.
    for (const Buffer& bad : {Buffer(100), Words(671294, {"error('ran')"}), Words(671293, {})})
        EXPECT_NO_THROW(Trigger(DefaultActionHandlers::LuaScriptHandlerId(), bad, cases[0].data));
}

void HeardEdit(const CW::ConfigurableWindow::EditData_t& data, std::vector<int32_t>*& ids)
{
    // Appends to the vector given at registration and never clears it, so a second notification
    // would show as extra identifiers.
    for (uint32_t i = 0; i < data.ids.GetSize(); ++i)
        ids->push_back(data.ids.GetElement(i).GetId());
}

TEST_F(DefaultActionsTest, TheScriptReachesTheTriggeringWindowAndRecordByItsVariables)
{
    // Comes before the trigger, as the script calls a window function by name.
    CW::InstallWindowScripting();
    handler_test::RecordingWindow window;
    std::vector<int32_t> edited;
    window.RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(&HeardEdit, &edited));
    // A round trip: the window and the record go into the script as plain numbers, and the call
    // must turn them back into this window and this record for the callback to hear the right
    // identifier.
    Trigger(DefaultActionHandlers::LuaScriptHandlerId(),
            Words(671293, {"ConfigurableWindowTriggerEditDataId(configurable_window, element_id)"}),
            Data(&window, parent, &host, records.consultation));
    EXPECT_EQ(edited, std::vector<int32_t>{records.consultation.GetId()});
}

// --- the history action -----------------------------------------------------------------------

TEST_F(DefaultActionsTest, HistoryParametersAreEmptyAndEachTriggerOpensTheViewer)
{
    Buffer parameters = Untouched();
    {
        CountModals modals;
        EXPECT_TRUE(CW::CreateShowHistoryParameters(nullptr, parameters));
        EXPECT_EQ(modals.count, 0);
    }
    EXPECT_EQ(parameters.GetSize(), 0u);

    // The consultation's name keeps its history, and has one recorded change: the viewer
    // lists it only under the record's synchronised identity and its table.
    {
        // Looks up the stored definition of the field by table and sub-table. Exactly one row is
        // required, since the first one is then changed to the type that keeps a history.
        const auto rows = ConfigurableWindowTableTypeTextAccess::GetByTableId(kConsultation, kSub);
        ASSERT_EQ(rows.GetSize(), 1u);
        ConfigurableWindowTableTypeTextAccess row(rows.GetElement(0).Id);
        row.SetTextEntriesTypes(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType), Index(0));
        row.Save(false);
    }
    // The history row refers to the record by the three parts of this identity (backup version,
    // client, local identifier), not by the local identifier that opens the window.
    const DbId identity = ConfigurableWindowTableDataAccess(records.consultation).GetConfigurableWindowTableDataID();
    EXPECT_EQ(identity.GetBackupVersion(), kBackupVersion);
    HistoryConfigurableWindowTableDataTextAccess change;
    change.SetTableDataID_BV(Int64(identity.GetBackupVersion()));
    change.SetTableDataID_CID(Int64(identity.GetClientID()));
    change.SetTableDataID_CEID(Int32(identity.GetLocalId()));
    change.SetTableId(kConsultation);
    change.SetSubTableId(kSub);
    change.SetSubTableIndex(Index(0));
    change.SetChangeTimestamp(MyTimestamp(MyDate(5, 3, 2021), MyHour(9, 5, 7)));
    change.SetNewValue(MyString("Visite 1"));
    change.Save(true);

    // Opened only once the field's new type and the change are stored, so that the window and its
    // viewer read them.
    CW::ConfigurableWindow* window = OpenRecordWindow(records.consultation);
    ASSERT_NE(window, nullptr);
    const auto callback = CW::GetShowHistoryCallback(parameters);
    int opened = 0;
    const auto viewer = [&](CW::HistoryViewer* dialog) {
        ++opened;
        EXPECT_EQ(U8(dialog->GetTitle()), Tr("Visualisation de l'historique"));
        const std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(dialog);
        EXPECT_EQ(lists.size(), 2u);
        // A plain test instead of an ASSERT: those macros return without a value, which a lambda
        // returning the dialog's answer does not allow.
        if (lists.size() == 2) {
            EXPECT_EQ(lists[0]->GetItemCount(), 1);
            EXPECT_EQ(lists[1]->GetItemCount(), 1);
        }
        return wxID_OK;
    };
    // Both calls form the macro's first argument, separated by a semicolon, and each one uses up
    // one of the two expected viewers. The record passed is a default DbId, so the change listed
    // is found through the window and not through the triggering record.
    wxTEST_DIALOG(callback(Data(window, parent, &host, DbId())); callback(Data(window, parent, &host, DbId())),
                  Drive<CW::HistoryViewer>(viewer), Drive<CW::HistoryViewer>(viewer));
    EXPECT_EQ(opened, 2);

    // Without a window, or a window without a data handler, nothing opens.
    handler_test::RecordingWindow bare;
    CountModals modals;
    callback(Data(nullptr, parent, &host, DbId()));
    callback(Data(&bare, parent, &host, DbId()));
    EXPECT_EQ(modals.count, 0);
}

// --- the timer --------------------------------------------------------------------------------

void CountExpiry(const bool&, int*& count)
{
    ++*count;
}

TEST_F(DefaultActionsTest, TheTimerFiresOnceOrEveryPeriodUntilStopped)
{
    int once = 0;
    CW::Timer single(Callback<bool>(&CountExpiry, &once));
    ASSERT_TRUE(single.Start(5, false));
    EXPECT_TRUE(guitest::WaitUntil([&] { return once >= 1; }));
    // The condition is never true, so this waits out the full 60 ms while events are handled:
    // about twelve periods of 5 ms, in which a second expiry would show.
    guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(60));
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single.IsRunning());

    int every = 0;
    CW::Timer periodic(Callback<bool>(&CountExpiry, &every));
    ASSERT_TRUE(periodic.Start(5, true));
    // At least three, not exactly three, because more expiries may be handled before the condition
    // is looked at again.
    EXPECT_TRUE(guitest::WaitUntil([&] { return every >= 3; }));
    periodic.Stop();
    // Read after Stop, so that expiries counted up to then are not taken for late ones.
    const int stoppedAt = every;
    guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(60));
    EXPECT_EQ(every, stoppedAt);

    // Without a callback an expiry does nothing; a timer destroyed while running fires no more.
    CW::Timer empty{Callback<bool>()};
    ASSERT_TRUE(empty.Start(5, true));
    // Declared outside the block because the callback holds its address and it is read after the
    // timer is gone.
    int late = 0;
    {
        CW::Timer dropped(Callback<bool>(&CountExpiry, &late));
        // The block ends before events are handled again, so the timer is destroyed while running
        // and before any expiry could be counted.
        dropped.Start(5, true);
    }
    // Serves both timers: the one without a callback keeps expiring during this wait, and the
    // destroyed one must leave the count at 0.
    guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(60));
    EXPECT_EQ(late, 0);
}

}  // namespace moreactiontest
