// The program's own action types -2 to -5 built through the action registry on a real
// "Tulvo.db3" (the consultation's record view 40 "Fiche" and search view 41 "Recherche"), under
// the test command's X server: their creation dialogs answered through wxTEST_DIALOG, the
// handler data read back byte for byte, runs from ActionCallbackData_t records opening real
// target windows, and what bad data does.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/ButtonActions.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindowActions.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace targettest;
using CW::TargetWindow;
using CW::MenuAndToolBar::ActionHandlerManager;
using Data = CW::TopLevelWindow::ActionCallbackData_t;
using Bytes = std::vector<uint8_t>;
using Entries = MyArray<CW::ConfigurableStringConfiguration::Entry_t>;

wxString W(const char* text)
{
    return wxString(TranslatedString(text));
}

Bytes BytesOf(const Buffer& buffer)
{
    return Bytes(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

Buffer BufferOf(const Bytes& bytes)
{
    Buffer buffer(100u);
    for (uint8_t byte : bytes)
        buffer << byte;
    return buffer;
}

void Append32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (uint32_t word : words)
        Append32(bytes, word);
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The handler data inside a stored action, after the action word and the type's id.
Bytes HandlerDataOf(const Buffer& action)
{
    Bytes all = BytesOf(action);
    return all.size() >= 12 ? Bytes(all.begin() + 12, all.end()) : Bytes();
}

// Chooses the row reading `row` of a single-choice dialog (Cancel when empty), after checking
// its caption and message; the other rows are recorded.
class ChooseNamed : public wxExpectModalBase<wxSingleChoiceDialog, ChooseNamed> {
public:
    ChooseNamed(wxString caption, wxString message, wxString row, guitest::Texts* rows = nullptr)
        : m_caption(std::move(caption)), m_message(std::move(message)), m_row(std::move(row)), m_rows(rows)
    {
    }

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), m_caption);
        guitest::Texts statics, rows;
        guitest::Collect(dialog, statics, rows);
        EXPECT_EQ(statics.size(), 1u);
        if (!statics.empty()) {
            EXPECT_EQ(wxString(statics.front()), m_message);
        }
        if (m_rows != nullptr)
            *m_rows = rows;
        if (m_row.empty())
            return wxID_CANCEL;
        auto* list = guitest::All<wxListBox>(dialog).front();
        const int found = list->FindString(m_row, true);
        EXPECT_NE(found, wxNOT_FOUND) << m_row;
        if (found == wxNOT_FOUND)
            return wxID_CANCEL;
        dialog->SetSelection(found);
        return wxID_OK;
    }

private:
    wxString m_caption;
    wxString m_message;
    wxString m_row;
    guitest::Texts* m_rows;
};

// The registry's choice of a type, answered with the type labelled `label`.
ChooseNamed ActionType(const char* label)
{
    return ChooseNamed(W("Selection d'une action"), W("Veuillez choisir le type d'action souhaitee :"), W(label));
}

// Checks a Yes/No box's caption and text, then answers `answer` (wxYES, wxNO or wxCANCEL, as
// wxMessageBox gives them).
class YesNo : public wxExpectModalBase<wxMessageDialog, YesNo> {
public:
    YesNo(wxString caption, wxString message, int answer)
        : m_caption(std::move(caption)), m_message(std::move(message)),
          m_answer(answer == wxYES ? wxID_YES : answer == wxNO ? wxID_NO : wxID_CANCEL)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetCaption(), m_caption);
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        return m_answer;
    }

private:
    wxString m_caption;
    wxString m_message;
    int m_answer;
};

// Records the string dialog's caption and starting entries, then answers `answer`.
class StringDialog : public wxExpectModalBase<CW::ConfigurableStringDialog, StringDialog> {
public:
    StringDialog(wxString caption, int answer) : m_caption(std::move(caption)), m_answer(answer) {}

protected:
    int OnInvoked(CW::ConfigurableStringDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), m_caption);
        EXPECT_EQ(dialog->GetEntries().GetSize(), 0u);
        return m_answer;
    }

private:
    wxString m_caption;
    int m_answer;
};

// What the opened target dialog hosts, read while it runs; then it is cancelled.
struct OpenedDialog_t {
    std::string configurationName;
    bool search = false;
    bool parentReadOnly = false;
    wxString title;
    int calls = 0;
};

class RecordTargetDialog : public wxExpectModalBase<TargetWindow::Dialog, RecordTargetDialog> {
public:
    explicit RecordTargetDialog(OpenedDialog_t& seen) : m_seen(seen) {}

protected:
    int OnInvoked(TargetWindow::Dialog* dialog) const override
    {
        ++m_seen.calls;
        m_seen.configurationName = S(dialog->GetConfigurationName());
        m_seen.search = dialog->GetConfigurableWindow()->GetIsForSearch();
        m_seen.parentReadOnly = dialog->GetParentIsReadOnly();
        m_seen.title = dialog->GetTitle();
        return wxID_CANCEL;
    }

private:
    OpenedDialog_t& m_seen;
};

// A host of the interface that records the ids it is handed and gives `window` as its own.
class IdRecordingHost : public CW::TopLevelWindow {
public:
    explicit IdRecordingHost(bool parentIsReadOnly = false, CW::ConfigurableWindow* window = nullptr)
        : TopLevelWindow(parentIsReadOnly), window(window)
    {
    }
    void ConnectMenuItemToCallback(wxMenuItem*, const Callback<Data>&) override {}
    void ConnectToolBarItemToCallback(wxToolBarToolBase*, const Callback<Data>&) override {}
    void SetIcon(const wxBitmap&) override {}
    void SetTitle(const MyString&) override {}
    CW::ConfigurableWindow* GetConfigurableWindow() override { return window; }
    void HandleId(int id) override { ids.push_back(id); }
    MyArray<CW::ConfigurableWindow*> GetAllConfigurableWindows() override { return {}; }

    CW::ConfigurableWindow* window;
    std::vector<int> ids;
};

class ScriptedSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow* parent, bool a, bool b, bool c) override
    {
        calls.push_back({parent, a && b && c});
        return DbSync::SYNC_SUCCESS;
    }
    std::vector<std::pair<wxWindow*, bool>> calls;
};

class ActionTypeTest : public TargetWindowTest {
protected:
    void SetUp() override
    {
        TargetWindowTest::SetUp();
        CW::MenuAndToolBar::RegisterBuiltInActionTypes();
    }

    // Runs the stored action `action` from the callback the registry builds for it.
    void RunAction(const Buffer& action, CW::TopLevelWindow* host = nullptr,
                   CW::ConfigurableWindow* window = nullptr)
    {
        const Callback<Data> callback = ActionHandlerManager::GetCallback(action);
        ASSERT_FALSE(callback.IsEmpty());
        callback(Data(window, parent, host, DbId(DbId::INVALID_ID)));
    }

    static Buffer Stored(const CW::ActionHandlerId& id, const Bytes& handlerData)
    {
        return ActionHandlerManager::MakeStoredForm(id, BufferOf(handlerData));
    }

    static std::string ConsultationTableName()
    {
        const auto tables = TableRelation::GetAllRegisteredTables();
        for (uint32_t i = 0; i < tables.GetSize(); ++i)
            if (tables.GetElement(i).id == kConsultation)
                return S(tables.GetElement(i).name);
        return "";
    }
};

// --- the shared shape ---------------------------------------------------------------------------

TEST_F(ActionTypeTest, RegisteredOnceWithTheirLabels)
{
    // A second call, as a second main window makes, registers nothing twice.
    CW::MenuAndToolBar::RegisterBuiltInActionTypes();
    guitest::Texts rows;
    wxTEST_DIALOG(
        {
            Buffer action(100u);
            EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action));
        },
        ChooseNamed(W("Selection d'une action"), W("Veuillez choisir le type d'action souhaitee :"), "", &rows));
    std::sort(rows.begin(), rows.end());
    // The nine types the main window registers, -1 to -9 (the default handlers come with the
    // plug-ins, not here).
    guitest::Texts expected;
    for (const char* label : {"Sauvegarde", "Synchroniser", "Ecran de recherche", "Boutons", "Fenetre cible",
                              "Edition des valeurs de table", "Copie d'une entree d'une table", "Visualisation des entrees freres",
                              "Historique"})
        expected.push_back(W(label).ToStdString());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    // None of these types can be edited after creation.
    for (const auto& id : {ActionHandlerManager::SyncHandlerId, ActionHandlerManager::SearchHandlerId,
                           ActionHandlerManager::ButtonHandlerId, ActionHandlerManager::TargetWindowHandlerId}) {
        Buffer action = Stored(id, Words({91273, 41, 3}) + Bytes{1});
        const Buffer before = action;
        EXPECT_FALSE(ActionHandlerManager::Update(parent, action)) << id.Val();
        EXPECT_EQ(BytesOf(action), BytesOf(before));
    }
}

TEST_F(ActionTypeTest, BadDataShowsTheMessageOnlyForSearchAndButtons)
{
    const Bytes truncated = Words({91273});
    const struct {
        const char* name;
        CW::ActionHandlerId id;
        Bytes data;
        const char* caption;  // null: silent
    } cases[] = {
        {"search: empty", ActionHandlerManager::SearchHandlerId, {}, "Ecran de recherche"},
        {"search: foreign word", ActionHandlerManager::SearchHandlerId, Words({9249, 41, 3}) + Bytes{1}, "Ecran de recherche"},
        {"search: cut after the version", ActionHandlerManager::SearchHandlerId, truncated, "Ecran de recherche"},
        {"search: blocking byte missing", ActionHandlerManager::SearchHandlerId, Words({91273, 41, 3}), "Ecran de recherche"},
        {"button: empty", ActionHandlerManager::ButtonHandlerId, {}, "Bouton"},
        {"button: cut after the version", ActionHandlerManager::ButtonHandlerId, Words({9249}), "Bouton"},
        {"button: text buffer longer than the data", ActionHandlerManager::ButtonHandlerId,
         Words({9249, 0}) + Bytes{0} + Words({0, 50}), "Bouton"},
        {"target: empty", ActionHandlerManager::TargetWindowHandlerId, {}, nullptr},
        {"target: cut after the version", ActionHandlerManager::TargetWindowHandlerId, Words({1283123}), nullptr},
        {"target: bad title array", ActionHandlerManager::TargetWindowHandlerId,
         Words({1283123, 3}) + Bytes{0} + Words({0, 40, 2, 0}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IdRecordingHost host;
        if (c.caption != nullptr) {
            wxTEST_DIALOG(RunAction(Stored(c.id, c.data), &host),
                          guitest::Message(W(c.caption).ToStdString(),
                                           W("La configuration de cette action n'est pas valide !").ToStdString()));
        } else {
            guitest::NoDialog none;
            RunAction(Stored(c.id, c.data), &host);
        }
        EXPECT_TRUE(host.ids.empty());
        EXPECT_EQ(OpenTargetFrame(), nullptr);
    }
}

// An editable type of the same shape, for what the shape promises the types that have an
// editing function: its handler data holds one number; the run raises what it is given.
struct EditableProbeTraits {
    static constexpr uint32_t VERSION = 4242;
    enum Raise_t { NOTHING, SHORT_READ, OTHER };
    struct Config_t {
        int32_t number = 0;
    };
    static inline bool accept = true;
    static inline Raise_t raise = NOTHING;
    static inline std::vector<int32_t> runs;

    static const CW::ActionHandlerId& Id()
    {
        static const CW::ActionHandlerId id = CW::ActionHandlerId::From(-40);
        return id;
    }
    static MyString Label() { return MyString("Sonde"); }
    static bool Create(wxWindow*, Config_t& config)
    {
        config.number = 1;
        return accept;
    }
    static bool Edit(wxWindow*, Config_t& config)
    {
        config.number += 10;
        return accept;
    }
    static void Write(Buffer& target, const Config_t& config) { target << config.number; }
    static void Read(const Buffer& source, Config_t& config) { source >> config.number; }
    static void Run(const Data&, const Config_t& config)
    {
        runs.push_back(config.number);
        if (raise == SHORT_READ)
            throw Buffer::InvalidIndex("ReadData", "invalid read size");
        if (raise == OTHER)
            throw MyException("Sonde", "Run", "autre");
    }
};
using EditableProbe = CW::MenuAndToolBar::BuiltInActionType<EditableProbeTraits>;

TEST_F(ActionTypeTest, EditingAndErrorsOfTheSharedShape)
{
    EditableProbe::Register();
    EditableProbeTraits::accept = true;
    EditableProbeTraits::raise = EditableProbeTraits::NOTHING;
    EditableProbeTraits::runs.clear();
    const CW::ActionHandlerId id = EditableProbeTraits::Id();

    Buffer action = Stored(id, Words({4242, 5}));
    EXPECT_TRUE(ActionHandlerManager::Update(parent, action));
    EXPECT_EQ(HandlerDataOf(action), Words({4242, 15}));

    // A refused edit and data that does not decode leave the action as it was.
    EditableProbeTraits::accept = false;
    for (const Bytes& data : {Words({4242, 5}), Words({4243, 5}), Words({4242}), Bytes{}}) {
        Buffer stored = Stored(id, data);
        EXPECT_FALSE(ActionHandlerManager::Update(parent, stored));
        EXPECT_EQ(HandlerDataOf(stored), data);
    }
    Buffer created = BufferOf(Words({4242, 5}));
    EXPECT_FALSE(EditableProbe::OnCreate(parent, created));
    EXPECT_EQ(BytesOf(created), Words({4242, 5}));

    // A short read while acting is bad data (silent here); any other error reaches the caller.
    guitest::NoDialog none;
    EditableProbeTraits::raise = EditableProbeTraits::SHORT_READ;
    RunAction(Stored(id, Words({4242, 7})));
    EditableProbeTraits::raise = EditableProbeTraits::OTHER;
    EXPECT_THROW(RunAction(Stored(id, Words({4242, 8}))), MyException);
    EXPECT_EQ(EditableProbeTraits::runs, (std::vector<int32_t>{7, 8}));
}

// --- search screen ------------------------------------------------------------------------------

TEST_F(ActionTypeTest, SearchScreenCreation)
{
    const wxString caption = W("Ajout d'une action de recherche");
    const wxString question = W("Voulez-vous implementer une fenetre de recherche bloquante ?");
    StoreWindowType(CW::WindowId::From(42), "Autre recherche", true, 2);
    const struct {
        const char* name;
        int answer;
        Bytes data;
    } cases[] = {
        {"blocking", wxYES, Words({91273, 41, 3}) + Bytes{1}},
        {"not blocking", wxNO, Words({91273, 41, 3}) + Bytes{0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer action(100u);
        guitest::Texts rows;
        wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Ecran de recherche"),
                      ChooseNamed(caption, W("Veuillez selectionner la fenetre de recherche cible :"), "Recherche", &rows),
                      YesNo(caption, question, c.answer));
        EXPECT_EQ(rows, (guitest::Texts{"Recherche", "Autre recherche"}));  // the database's order
        EXPECT_EQ(HandlerDataOf(action), c.data);
    }

    // Cancelled: the action stays as it was.
    Buffer action = Stored(ActionHandlerManager::SyncHandlerId, {});
    const Bytes before = BytesOf(action);
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Ecran de recherche"),
                  ChooseNamed(caption, W("Veuillez selectionner la fenetre de recherche cible :"), ""));
    EXPECT_EQ(BytesOf(action), before);

    // Mended: with no search window to offer, the creation ends as cancelled without a choice.
    Run("UPDATE ConfigurableWindowWindowType SET IsForSearch = 0");
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Ecran de recherche"));
    EXPECT_EQ(BytesOf(action), before);
}

TEST_F(ActionTypeTest, SearchScreenRunOpensTheSearchWindow)
{
    // Any non-zero blocking byte blocks: a modal dialog on the search view.
    for (uint8_t blocking : {1, 2}) {
        OpenedDialog_t seen;
        IdRecordingHost readOnlyHost(true);
        wxTEST_DIALOG(RunAction(Stored(ActionHandlerManager::SearchHandlerId, Words({91273, 41, 3}) + Bytes{blocking}),
                                &readOnlyHost),
                      RecordTargetDialog(seen));
        EXPECT_EQ(seen.calls, 1) << int(blocking);
        EXPECT_EQ(seen.configurationName, "TargetWindow_Dialog_41");
        EXPECT_TRUE(seen.search);
        EXPECT_FALSE(seen.parentReadOnly);  // never read-only, whatever the host
        EXPECT_EQ(seen.title, wxString());
    }

    // Not blocking: a frame, and the same callback opens one again at the next trigger.
    const Callback<Data> callback =
        ActionHandlerManager::GetCallback(Stored(ActionHandlerManager::SearchHandlerId, Words({91273, 41, 3}) + Bytes{0}));
    for (int trigger = 0; trigger < 2; ++trigger) {
        guitest::NoDialog none;
        callback(Data(nullptr, parent, nullptr, DbId(DbId::INVALID_ID)));
        TargetWindow::Frame* frame = OpenTargetFrame();
        ASSERT_NE(frame, nullptr) << trigger;
        EXPECT_EQ(S(frame->GetConfigurationName()), "TargetWindow_Frame_41");
        EXPECT_TRUE(frame->GetConfigurableWindow()->GetIsForSearch());
        frame->HandleId(wxID_OK);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(OpenTargetFrame(), nullptr);
    }
}

// --- target window ------------------------------------------------------------------------------

TEST_F(ActionTypeTest, TargetWindowCreation)
{
    const wxString caption = W("Fenetre cible");
    const wxString table = wxString(ConsultationTableName());
    const wxString titleCaption = W("Veuillez configurer le titre de la fenetre a afficher : ");
    const auto chooseTable = [&](const wxString& row) {
        return ChooseNamed(caption, W("Veuillez choisir la table cible :"), row);
    };
    const auto chooseWindow = [&](const wxString& row) {
        return ChooseNamed(caption, W("Veuillez choisir la fenetre a afficher :"), row);
    };
    const YesNo searchYes(caption, W("Voulez-vous selectionner une fenetre de recherche ?"), wxYES);
    const YesNo searchNo(caption, W("Voulez-vous selectionner une fenetre de recherche ?"), wxNO);
    const YesNo blockingYes(caption, W("Voulez-vous afficher une fenetre bloquante ?"), wxYES);
    const YesNo blockingNo(caption, W("Voulez-vous afficher une fenetre bloquante ?"), wxNO);
    const Bytes emptyTitle = Words({1, 0});

    {
        Buffer action(100u);
        wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Fenetre cible"),
                      chooseTable(table), searchYes, blockingYes, chooseWindow("Recherche"),
                      StringDialog(titleCaption, wxID_OK));
        EXPECT_EQ(HandlerDataOf(action), Words({1283123, 3}) + Bytes{1} + Words({0, 41}) + emptyTitle);
    }
    {
        Buffer action(100u);
        wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Fenetre cible"),
                      chooseTable(table), searchNo, blockingNo, chooseWindow("Fiche"),
                      StringDialog(titleCaption, wxID_OK));
        EXPECT_EQ(HandlerDataOf(action), Words({1283123, 3}) + Bytes{0} + Words({1, 40}) + emptyTitle);
    }

    // Each step can give up; the title's cancel too, although table and window were chosen.
    Buffer action = Stored(ActionHandlerManager::SyncHandlerId, {});
    const Bytes before = BytesOf(action);
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Fenetre cible"),
                  chooseTable(""));
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Fenetre cible"),
                  chooseTable(table), searchNo, blockingNo, chooseWindow(""));
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Fenetre cible"),
                  chooseTable(table), searchNo, blockingYes, chooseWindow("Fiche"),
                  StringDialog(titleCaption, wxID_CANCEL));
    EXPECT_EQ(BytesOf(action), before);
}

TEST_F(ActionTypeTest, TargetWindowRunOpensTheChosenWindow)
{
    Buffer titled(100u);
    MyArray<TargetWindow::Entry_t> title;
    title.AddElement(TargetWindow::Entry_t::OfText(MyString("Titre ")));
    title.AddElement(TargetWindow::Entry_t::OfText(MyString("fixe")));
    title.Serialise(titled);
    const Bytes titleBytes = BytesOf(titled);

    // A blocking record window, read-only as its host's parent is, under the stored title; an
    // empty title list is valid; no host means not read-only.
    const struct {
        const char* name;
        Bytes data;
        bool hosted, hostReadOnly;
        std::string configurationName;
        bool search, readOnly;
        wxString title;
    } cases[] = {
        {"record window, titled, read-only host", Words({1283123, 3}) + Bytes{0} + Words({0, 40}) + titleBytes, true, true,
         "TargetWindow_Dialog_40", false, true, "Titre fixe"},
        {"search window, no title, no host", Words({1283123, 3}) + Bytes{3} + Words({0, 41, 1, 0}), false, false,
         "TargetWindow_Dialog_41", true, false, ""},
        {"writable host", Words({1283123, 3}) + Bytes{0} + Words({0, 40, 1, 0}), true, false, "TargetWindow_Dialog_40",
         false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedDialog_t seen;
        IdRecordingHost host(c.hostReadOnly);
        wxTEST_DIALOG(RunAction(Stored(ActionHandlerManager::TargetWindowHandlerId, c.data), c.hosted ? &host : nullptr),
                      RecordTargetDialog(seen));
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.configurationName, c.configurationName);
        EXPECT_EQ(seen.search, c.search);
        EXPECT_EQ(seen.parentReadOnly, c.readOnly);
        EXPECT_EQ(seen.title, c.title);
    }

    // Type 1: a frame, on a new record.
    {
        guitest::NoDialog none;
        RunAction(Stored(ActionHandlerManager::TargetWindowHandlerId, Words({1283123, 3}) + Bytes{0} + Words({1, 40}) +
                                                                          titleBytes));
    }
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(S(frame->GetConfigurationName()), "TargetWindow_Frame_40");
    EXPECT_EQ(frame->GetTitle(), "Titre fixe");
    // On a new record its fields take input, as any new record's.
    auto* handler = frame->GetConfigurableWindow()->GetDataHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(Shown(*handler, kRoot, kConsultation), DbId::NEW_ID);
    EXPECT_TRUE(handler->TableIsCurrentlyAvailable(kRoot, kConsultation)) << "the record window shows no record";
    frame->HandleId(wxID_CANCEL);
    guitest::ProcessPendingEvents();
}

// --- buttons ------------------------------------------------------------------------------------

TEST_F(ActionTypeTest, ButtonCreation)
{
    const wxString caption = W("Creation d'une action Bouton");
    const wxString message = W("Veuillez choisir le type de bouton a generer :");
    const YesNo confirmYes(caption, W("Voulez-vous configurer un message de confirmation ?"), wxYES);
    const YesNo confirmNo(caption, W("Voulez-vous configurer un message de confirmation ?"), wxNO);
    const StringDialog titleOk(W("Configuration du titre du dialogue de confirmation"), wxID_OK);
    const StringDialog titleCancel(W("Configuration du titre du dialogue de confirmation"), wxID_CANCEL);
    const StringDialog textOk(W("Configuration du contenu du dialogue de confirmation"), wxID_OK);
    const StringDialog textCancel(W("Configuration du contenu du dialogue de confirmation"), wxID_CANCEL);

    // The list's order puts 6 before 4 and 5: the stored value is the kind's, not the row's.
    guitest::Texts rows;
    Buffer action(100u);
    wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Boutons"),
                  ChooseNamed(caption, message, "Avant", &rows), confirmNo);
    guitest::Texts labels;
    for (const char* label : {"OK", "Annuler", "Sauver", "Supprimer et changer vers nouveau", "Supprimer et fermer",
                              "Avant", "Arriere", "Nouveau"})
        labels.push_back(W(label).ToStdString());
    EXPECT_EQ(rows, labels);
    const Bytes noConfirmation = Bytes{0} + Words({0, 0});
    EXPECT_EQ(HandlerDataOf(action), Words({9249, 4}) + noConfirmation);

    // Confirmation is kept only when both strings were confirmed; a cancel does not cancel the
    // creation.
    const Bytes emptyConfiguration = Words({0x0125EECF, 1, 0});
    const struct {
        const char* row;
        uint32_t kind;
        bool textAsked, titleOk, textOk;
        Bytes tail;
    } cases[] = {
        {"Supprimer et fermer", 6, true, true, true,
         Bytes{1} + Words({12}) + emptyConfiguration + Words({12}) + emptyConfiguration},
        {"Arriere", 5, true, true, false, noConfirmation},
        {"Nouveau", 7, false, false, false, noConfirmation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Buffer created(100u);
        const ChooseNamed kind(caption, message, W(c.row));
        if (c.textAsked) {
            wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, created)), ActionType("Boutons"), kind,
                          confirmYes, titleOk, c.textOk ? textOk : textCancel);
        } else {
            wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, created)), ActionType("Boutons"), kind,
                          confirmYes, titleCancel);
        }
        EXPECT_EQ(HandlerDataOf(created), Words({9249, c.kind}) + c.tail);
    }

    const Bytes before = BytesOf(action);
    wxTEST_DIALOG(EXPECT_FALSE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Boutons"),
                  ChooseNamed(caption, message, ""));
    EXPECT_EQ(BytesOf(action), before);
}

// The handler data of a button of `kind`, with a confirmation of fixed texts when asked.
Bytes ButtonData(uint32_t kind, bool confirmation)
{
    Bytes bytes = Words({9249, kind}) + Bytes{static_cast<uint8_t>(confirmation ? 1 : 0)};
    for (const char* text : {"Titre fixe", "Vraiment ?"}) {
        if (!confirmation) {
            Append32(bytes, 0);
            continue;
        }
        Entries entries;
        entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("%s", text)));
        const Bytes form = BytesOf(CW::ConfigurableStringConfiguration::SerialiseConfiguration(entries));
        Append32(bytes, static_cast<uint32_t>(form.size()));
        bytes = bytes + form;
    }
    return bytes;
}

TEST_F(ActionTypeTest, ButtonsSendTheirIdToTheHost)
{
    const struct {
        uint32_t kind;
        std::vector<int> ids;
    } cases[] = {
        {0, {wxID_OK}}, {1, {wxID_CANCEL}}, {4, {wxID_FORWARD}}, {5, {wxID_BACKWARD}}, {9, {}},
        // Without a hosted window the commands on it do nothing.
        {2, {}}, {3, {}}, {6, {}}, {7, {}},
    };
    for (const auto& c : cases) {
        IdRecordingHost host;
        guitest::NoDialog none;
        RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(c.kind, false)), &host);
        EXPECT_EQ(host.ids, c.ids) << c.kind;
    }
    // From the main window's menus nothing carries a host.
    guitest::NoDialog none;
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(0, false)));
}

TEST_F(ActionTypeTest, TheConfirmationIsAskedAtEveryTrigger)
{
    const Callback<Data> callback =
        ActionHandlerManager::GetCallback(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(1, true)));
    IdRecordingHost host;
    for (int answer : {wxNO, wxYES, wxCANCEL, wxYES}) {
        wxTEST_DIALOG(callback(Data(nullptr, parent, &host, DbId(DbId::INVALID_ID))),
                      YesNo("Titre fixe", "Vraiment ?", answer));
    }
    EXPECT_EQ(host.ids, (std::vector<int>{wxID_CANCEL, wxID_CANCEL}));
    // A kind without effect still asks first, then does nothing, without a message.
    wxTEST_DIALOG(RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(9, true)), &host),
                  YesNo("Titre fixe", "Vraiment ?", wxYES));
    EXPECT_EQ(host.ids.size(), 2u);
}

// A save started by a move to another record ("Nouveau", a list's line) that meets
// a failure before its transaction shows the save's box once, as a failure of its writes does,
// then the question about the changes it could not store; kept, they are saved by the next
// move. Before, the failure left the move and reached the event loop's box.
TEST_F(ActionTypeTest, AMoveToAnotherRecordReportsTheSavesFailureInItsOwnBox)
{
    TargetWindow target = Target(TargetWindow::FRAME_TYPE);
    DbId result;
    Show(target, records.consultation, result);
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Gardee");
    Probe().save = ProbeState::RAISE;
    {
        std::string message, caption, question, questionCaption;
        ModalScript script;
        script.AnswerMessage(wxID_OK, message, caption).AnswerMessage(wxID_NO, question, questionCaption);
        frame->GetConfigurableWindow()->ChangeEntry(DbId(DbId::NEW_ID), MyArray<CW::TableRelation::LinkedTableInfo_t>());
        EXPECT_EQ(script.captions, (std::vector<std::string>{"Enregistrement impossible", "Changement d'entree"}));
    }
    // No kept the record and its typing.
    EXPECT_EQ(frame->GetConfigurableWindow()->GetDataAccessor(CW::RelationPath(), kConsultation).GetConfigurableWindowData(),
              records.consultation);
    Probe().save = ProbeState::ACCEPT;
    frame->GetConfigurableWindow()->ChangeEntry(DbId(DbId::NEW_ID), MyArray<CW::TableRelation::LinkedTableInfo_t>());
    EXPECT_EQ(StoredName(records.consultation), "Gardee");
    frame->HandleId(wxID_CANCEL);
    guitest::ProcessPendingEvents();
}

TEST_F(ActionTypeTest, ButtonsWorkOnTheHostedRecord)
{
    // A frame on the consultation is the host; its window is the triggering one too.
    const auto openFrame = [&](const DbId& record) {
        TargetWindow target = Target(TargetWindow::FRAME_TYPE);
        DbId result;
        Show(target, record, result);
        return OpenTargetFrame();
    };

    // Save.
    TargetWindow::Frame* frame = openFrame(records.consultation);
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Sauvee");
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(2, false)), frame,
              frame->GetConfigurableWindow());
    EXPECT_EQ(StoredName(records.consultation), "Sauvee");

    // A failure the save lets out before its transaction is reported as a save's, over the
    // window, never left to the event loop; the next press saves.
    Rename(*frame, "Sauvee enfin");
    Probe().save = ProbeState::RAISE;
    std::vector<std::string> said;
    wxTEST_DIALOG(RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(2, false)), frame,
                            frame->GetConfigurableWindow()),
                  dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* box) {
                      said.push_back(box->GetTitle().ToStdString());
                      return wxID_OK;
                  }));
    EXPECT_EQ(said, std::vector<std::string>{"Enregistrement impossible"});
    Probe().save = ProbeState::ACCEPT;
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(2, false)), frame,
              frame->GetConfigurableWindow());
    EXPECT_EQ(StoredName(records.consultation), "Sauvee enfin");

    // A window nested in the host's (a tabbed search's record pane) saves its own record.
    const DbId nested = StoredRecord(kConsultation, "Imbriquee");
    TargetWindow::Frame* inner = nullptr;
    {
        TargetWindow target = Target(TargetWindow::FRAME_TYPE);
        DbId result;
        Show(target, nested, result);
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* candidate = dynamic_cast<TargetWindow::Frame*>(window); candidate != nullptr && candidate != frame)
                inner = candidate;
    }
    ASSERT_NE(inner, nullptr);
    Rename(*inner, "Sauvee aussi");
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(2, false)), frame,
              inner->GetConfigurableWindow());
    EXPECT_EQ(StoredName(nested), "Sauvee aussi");
    inner->HandleId(wxID_CANCEL);
    guitest::ProcessPendingEvents();

    // New with nobody following the window's edits (a card opened on its own): the window
    // saves the record it shows and moves to a new one.
    Rename(*frame, "Avant le nouveau");
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(7, false)), frame,
              frame->GetConfigurableWindow());
    EXPECT_EQ(StoredName(records.consultation), "Avant le nouveau");
    EXPECT_EQ(Shown(*frame->GetConfigurableWindow()->GetDataHandler(), kRoot, kConsultation), DbId::NEW_ID);
    frame->GetConfigurableWindow()->ChangeEntry(records.consultation, {});

    // New: the triggering window's edit callbacks hear one new identity and no data.
    std::vector<std::pair<std::vector<int32_t>, uint32_t>> edits;
    struct EditSink {
        static void Heard(const CW::ConfigurableWindow::EditData_t& data,
                          std::vector<std::pair<std::vector<int32_t>, uint32_t>>*& sink)
        {
            std::vector<int32_t> ids;
            for (uint32_t i = 0; i < data.ids.GetSize(); ++i)
                ids.push_back(data.ids.GetElement(i).GetLocalId());
            sink->emplace_back(ids, data.data.GetSize());
        }
    };
    frame->GetConfigurableWindow()->RegisterEditCallback(
        Callback<CW::ConfigurableWindow::EditData_t>(&EditSink::Heard, &edits));
    RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(7, false)), frame,
              frame->GetConfigurableWindow());
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, std::vector<int32_t>{DbId::NEW_ID});
    EXPECT_EQ(edits[0].second, 0u);

    // Remove and change to new: the record goes, without a question, and the window shows a
    // new one.
    const auto live = [&](const DbId& record) {
        return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                   std::to_string(record.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0");
    };
    EXPECT_EQ(live(records.consultation), "1");
    {
        guitest::NoDialog none;
        RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(3, false)), frame,
                  frame->GetConfigurableWindow());
    }
    EXPECT_EQ(live(records.consultation), "0");
    EXPECT_EQ(Shown(*frame->GetConfigurableWindow()->GetDataHandler(), kRoot, kConsultation), DbId::NEW_ID);
    frame->HandleId(wxID_CANCEL);
    guitest::ProcessPendingEvents();

    // Remove and close.
    const DbId other = StoredRecord(kConsultation, "Autre");
    frame = openFrame(other);
    ASSERT_NE(frame, nullptr);
    {
        guitest::NoDialog none;
        RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(6, false)), frame,
                  frame->GetConfigurableWindow());
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    EXPECT_EQ(live(other), "0");
}

// The window's remove buttons when the database refuses the deletion: the save's failure box
// once, the window still on its record with what was typed, the record stored, and the next
// save stores the typing. Allowed, the deletion goes and the window moves on or closes.
TEST_F(ActionTypeTest, RemoveButtonsKeepTheTypingWhenTheDeletionIsRefused)
{
    const auto live = [&](const DbId& record) {
        return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                   std::to_string(record.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0");
    };
    // Read from the file: a record access would show the window's pending typing.
    const auto storedName = [&](const DbId& record) {
        return One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE COALESCE(DbSyncLocallyDeleted, 0) "
                   "= 0 AND SubTableId = 0 AND TableDataID_CEID = " + std::to_string(record.GetId()));
    };
    const struct {
        uint32_t kind;
        bool refused;
    } cases[] = {{3, true}, {6, true}, {3, false}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.refused ? ", refused" : ", allowed"));
        // A consultation linked as the window's relations ask, so that it can be saved.
        const DbId record = StoreLinkedConsultation().consultation;
        const std::string before = storedName(record);
        TargetWindow target = Target(TargetWindow::FRAME_TYPE);
        DbId result;
        Show(target, record, result);
        TargetWindow::Frame* frame = OpenTargetFrame();
        ASSERT_NE(frame, nullptr);
        CW::ConfigurableWindow* window = frame->GetConfigurableWindow();
        Rename(*frame, "Tapee");
        if (c.refused) {
            Run("CREATE TEMP TRIGGER RefuseRemoval BEFORE DELETE ON ConfigurableWindowTableData BEGIN SELECT "
                "RAISE(ABORT, 'refused by the test'); END");
            Run("CREATE TEMP TRIGGER RefuseRemovalMark BEFORE UPDATE OF DbSyncLocallyDeleted ON "
                "ConfigurableWindowTableData WHEN NEW.DbSyncLocallyDeleted = 1 BEGIN SELECT RAISE(ABORT, 'refused "
                "by the test'); END");
            std::vector<std::string> captions;
            wxTEST_DIALOG(RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(c.kind, false)), frame,
                                    window),
                          dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* box) {
                              captions.push_back(box->GetTitle().ToStdString());
                              return wxID_OK;
                          }));
            guitest::ProcessPendingEvents();
            Run("DROP TRIGGER RefuseRemoval");
            Run("DROP TRIGGER RefuseRemovalMark");
            EXPECT_EQ(captions, std::vector<std::string>{"Suppression impossible"});
            ASSERT_EQ(OpenTargetFrame(), frame) << "the window stays open";
            EXPECT_EQ(live(record), "1");
            EXPECT_EQ(storedName(record), before);
            ConfigurableWindowDataAccess& shown = window->GetDataAccessor(RelationPath(), kConsultation);
            EXPECT_EQ(shown.GetConfigurableWindowData(), record);
            EXPECT_TRUE(shown.IsModified());
            EXPECT_EQ(S(shown.GetTextEntries(kSub, Index(0))), "Tapee");
            {
                guitest::NoDialog none;
                EXPECT_TRUE(window->Save(true));
            }
            EXPECT_EQ(storedName(record), "Tapee");
            EXPECT_EQ(live(record), "1");
            frame->HandleId(wxID_CANCEL);
        } else {
            {
                guitest::NoDialog none;
                RunAction(Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(c.kind, false)), frame, window);
            }
            guitest::ProcessPendingEvents();
            EXPECT_EQ(live(record), "0");
            if (c.kind == 3) {
                ASSERT_EQ(OpenTargetFrame(), frame);
                EXPECT_EQ(Shown(*window->GetDataHandler(), kRoot, kConsultation), DbId::NEW_ID);
                frame->HandleId(wxID_CANCEL);
            } else {
                EXPECT_EQ(OpenTargetFrame(), nullptr);
            }
        }
        guitest::ProcessPendingEvents();
        ASSERT_EQ(OpenTargetFrame(), nullptr);
    }
}

// --- synchronise --------------------------------------------------------------------------------

TEST_F(ActionTypeTest, SynchroniseRunsTheMainWindowsManager)
{
    Buffer action(100u);
    wxTEST_DIALOG(EXPECT_TRUE(ActionHandlerManager::CreateNew(parent, action)), ActionType("Synchroniser"));
    EXPECT_TRUE(HandlerDataOf(action).empty());

    // Without a main window the run raises.
    EXPECT_THROW(RunAction(action), MyException);

    StoreWindowType(CW::ConfigurableWindow::DEFAULT_WINDOW_ID, "Accueil", false, 0);
    ScriptedSynchronisation synchronisation;
    CW::MainWindow& window = CW::MainWindow::GetInstance(false, synchronisation);
    // The main window registered the types again for nothing: it is once per process.
    RunAction(action);
    RunAction(Stored(ActionHandlerManager::SyncHandlerId, Words({1, 2, 3})));  // the data is ignored
    EXPECT_EQ(synchronisation.calls, (std::vector<std::pair<wxWindow*, bool>>{{parent, true}, {parent, true}}));
    delete &window;
}

// The id of the command labelled `label` in `menu` or its sub-menus; wxID_NONE when none.
int CommandId(const wxMenu& menu, const wxString& label)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->GetSubMenu() != nullptr) {
            if (const int id = CommandId(*item->GetSubMenu(), label); id != wxID_NONE)
                return id;
        } else if (item->GetItemLabelText() == label) {
            return item->GetId();
        }
    }
    return wxID_NONE;
}

TEST_F(ActionTypeTest, TheMainWindowsConfiguredMenuRunsTheTypes)
{
    namespace MT = CW::MenuAndToolBar;
    StoreWindowType(CW::ConfigurableWindow::DEFAULT_WINDOW_ID, "Accueil", false, 0);
    const auto command = [](const char* label, const Buffer& stored) {
        MT::MenuEntry entry;
        entry.SetKind(MT::MenuEntry::ActionKind);
        entry.SetLabel(MyString("%s", label));
        entry.SetAction(stored);
        return entry;
    };
    MT::MenuEntry actions;
    actions.SetLabel(MyString("Actions"));
    actions.AppendChild(command("Synchro", Stored(ActionHandlerManager::SyncHandlerId, {})));
    actions.AppendChild(
        command("Chercher", Stored(ActionHandlerManager::SearchHandlerId, Words({91273, 41, 3}) + Bytes{0})));
    actions.AppendChild(command("Nouveau", Stored(ActionHandlerManager::ButtonHandlerId, ButtonData(7, false))));
    actions.AppendChild(command("Casse", Stored(ActionHandlerManager::TargetWindowHandlerId, Words({1283123}))));
    CW::SelectedEntryWindow::Config_t config;
    config.menu.AppendChild(actions);
    const auto views = ConfigurableWindowWindowEntryAccess::GetByWindowId(CW::ConfigurableWindow::DEFAULT_WINDOW_ID);
    ASSERT_EQ(views.GetSize(), 1u);
    ConfigurableWindowWindowEntryAccess view(views.GetElement(0).Id);
    view.SetDisplayData(viewdef::ViewBlob("Accueil", config));
    view.Save(true);

    ScriptedSynchronisation synchronisation;
    CW::MainWindow& window = CW::MainWindow::GetInstance(false, synchronisation);
    const auto choose = [&](const char* label) {
        wxMenuBar* bar = window.GetMenuBar();
        ASSERT_NE(bar, nullptr);
        int id = wxID_NONE;
        for (size_t i = 0; i < bar->GetMenuCount() && id == wxID_NONE; ++i)
            id = CommandId(*bar->GetMenu(i), label);
        ASSERT_NE(id, wxID_NONE) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    };
    guitest::NoDialog none;
    choose("Synchro");
    EXPECT_EQ(synchronisation.calls, (std::vector<std::pair<wxWindow*, bool>>{{&window, true}}));
    choose("Chercher");
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(S(frame->GetConfigurationName()), "TargetWindow_Frame_41");
    EXPECT_EQ(frame->GetParent(), &window);
    frame->HandleId(wxID_OK);
    guitest::ProcessPendingEvents();
    // "Nouveau" needs a triggering window, which the main window's menus do not give; the
    // broken target action is silent.
    choose("Nouveau");
    choose("Casse");
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    delete &window;
}

}  // namespace
