// The parameter dialogs, the parameter editor action and the start-up registration.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/ParameterDialogs.h"
#include "ConfigurableWindow/src/Element/ParameterEditorHandler.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/Plugins/Package.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"

namespace {

using ConfigurableWindow::EmbeddedConfiguration;
using ConfigurableWindow::MainWindow;
using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using CreateDialog = EmbeddedConfiguration::CreateDialog;
using EditDialog = EmbeddedConfiguration::EditDialog;
using Handler = EmbeddedConfiguration::ParameterEditorHandler;
using Entry = EmbeddedConfiguration::PossibleValueEntry_t;
using Data = ConfigurableWindow::TopLevelWindow::ActionCallbackData_t;

MyArray<Entry> Values(std::initializer_list<std::pair<const char*, int32_t>> values)
{
    MyArray<Entry> list;
    for (const auto& [label, value] : values)
        list.AddElement(Entry(MyString("%s", label), value));
    return list;
}

// The labels of the radio buttons and which one is selected ("*").
std::string Buttons(const EditDialog* dialog)
{
    std::string text;
    for (uint32_t i = 0; i < dialog->radioButtons.GetSize(); ++i) {
        const wxRadioButton* button = dialog->radioButtons.GetElement(i);
        text += (i > 0 ? " " : "") + button->GetLabel().ToStdString() + (button->GetValue() ? "*" : "");
    }
    return text;
}

// Fills the create dialog: the four texts, then the grid rows (label, value).
void Fill(CreateDialog* dialog, const char* category, const char* key,
          std::vector<std::pair<const char*, const char*>> rows)
{
    dialog->categoryText->SetValue(category);
    dialog->keyText->SetValue(key);
    dialog->titleText->SetValue("Titre");
    dialog->messageText->SetValue("Choisir\nune valeur");
    wxGrid* grid = dialog->valuesGrid;
    if (grid->GetNumberRows() > 0)
        grid->DeleteRows(0, grid->GetNumberRows());
    for (size_t i = 0; i < rows.size(); ++i) {
        grid->AppendRows(1);
        grid->SetCellValue(static_cast<int>(i), 0, rows[i].first);
        grid->SetCellValue(static_cast<int>(i), 1, rows[i].second);
    }
}

void Press(wxDialog* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(click);
}

class ParameterEditorTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        MainWindow::ResetMenuCategories();
    }
    void TearDown() override
    {
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        MainWindow::ResetMenuCategories();
        FacadeTest::TearDown();
    }
};

TEST_F(ParameterEditorTest, EditDialogShowsAndReturnsTheChoice)
{
    struct Case {
        const char* name;
        EmbeddedConfiguration::Scope_t scope;
        const char* valueText;
        MyArray<Entry> values;
        const char* shown;
        const char* returned;
    } cases[] = {
        {"the first button of the value", 2, "7", Values({{"trois", 3}, {"sept", 7}, {"encore", 7}}),
         "trois sept* encore", "7"},
        {"no match selects the first", 0, "9", Values({{"un", 1}, {"deux", 2}}), "un* deux", "1"},
        {"a text that is no number selects the first", 1, "x", Values({{"un", 1}}), "un*", "1"},
        {"no values", 1, "4", Values({}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditDialog::Selection_t selection;
        selection.scope = c.scope;
        selection.valueText = MyString("%s", c.valueText);
        std::string shown, message, title;
        int scopeShown = -1;
        bool ok = false;
        wxTEST_DIALOG(ok = EditDialog::Edit(nullptr, MyString("Le titre"), MyString("Le message"), selection, c.values),
                      dialoganswers::Drive<EditDialog>([&](EditDialog* dialog) {
                          shown = Buttons(dialog);
                          message = dialog->messageLabel->GetLabel().ToStdString();
                          title = dialog->GetTitle().ToStdString();
                          scopeShown = dialog->scopeChoice->GetSelection();
                          return wxID_OK;
                      }));
        EXPECT_TRUE(ok);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(message, "Le message");
        EXPECT_EQ(title, "Le titre");
        EXPECT_EQ(scopeShown, c.scope);
        EXPECT_EQ(selection.scope, c.scope);
        EXPECT_EQ(std::string(selection.valueText.GetCString()), c.returned);
    }
    EditDialog::Selection_t kept;
    kept.scope = 2;
    kept.valueText = MyString("3");
    bool ok = true;
    wxTEST_DIALOG(ok = EditDialog::Edit(nullptr, MyString("t"), MyString("m"), kept, Values({{"un", 1}})),
                  dialoganswers::Drive<EditDialog>([](EditDialog* dialog) {
                      dialog->scopeChoice->SetSelection(0);
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(kept.scope, 2);
    EXPECT_EQ(std::string(kept.valueText.GetCString()), "3");
}

TEST_F(ParameterEditorTest, CreateDialogShowsAgainUntilTheDefinitionIsValid)
{
    using dialoganswers::Answer;
    using dialoganswers::Drive;
    const std::string refused = "Certaines valeurs encodees ne sont pas correctes !";
    std::vector<std::string> messages;
    const auto fillAndOk = [](const char* category, const char* key,
                              std::vector<std::pair<const char*, const char*>> rows) {
        return Drive<CreateDialog>([=](CreateDialog* dialog) {
            Fill(dialog, category, key, rows);
            return wxID_OK;
        });
    };
    MyString category, key, title, message;
    MyArray<Entry> values;
    bool ok = false;
    struct Case {
        const char* name;
        const char* category;
        const char* key;
        std::vector<std::pair<const char*, const char*>> rows;
    } refusals[] = {
        {"no category", "", "k", {{"un", "1"}}},
        {"no key", "Cat", "", {{"un", "1"}}},
        {"no value row", "Cat", "k", {}},
        {"a row without label", "Cat", "k", {{"", "1"}}},
        {"a value that is no integer", "Cat", "k", {{"un", "1a"}}},
        {"an added, untouched last row", "Cat", "k", {{"un", "1"}, {"", ""}}},
        // Names the configuration file cannot hold as section and key.
        {"a section closing and opening", "Cat]\n[General", "k", {{"un", "1"}}},
        {"a key holding '='", "Cat", "Data_Dir=/tmp", {{"un", "1"}}},
        {"a key read as a comment", "Cat", "#k", {{"un", "1"}}},
    };
    // Each refused try shows the message and the dialog again, which the next try fixes.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        messages.clear();
        wxTEST_DIALOG(ok = CreateDialog::Edit(nullptr, category, key, title, message, values),
                      fillAndOk(c.category, c.key, c.rows), Answer(wxID_OK, &messages),
                      fillAndOk("Cat", "k", {{"un", "1"}, {"deux", "-2"}}));
        EXPECT_EQ(messages, std::vector<std::string>{refused});
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(std::string(category.GetCString()), "Cat");
    EXPECT_EQ(std::string(key.GetCString()), "k");
    EXPECT_EQ(std::string(title.GetCString()), "Titre");
    EXPECT_EQ(std::string(message.GetCString()), "Choisir\nune valeur");
    ASSERT_EQ(values.GetSize(), 2u);
    EXPECT_EQ(values.GetElement(1).value, -2);

    // "Annuler" asks first; No keeps the dialog and what was typed.
    std::string keptCategory;
    wxTEST_DIALOG(ok = CreateDialog::Edit(nullptr, category, key, title, message, values),
                  Drive<CreateDialog>([&](CreateDialog* dialog) {
                      Press(dialog, CreateDialog::ID_ADD_ROW);
                      EXPECT_EQ(dialog->valuesGrid->GetNumberRows(), 2);
                      dialog->categoryText->SetValue("Gardee");
                      dialog->SetReturnCode(0);
                      Press(dialog, wxID_CANCEL);
                      EXPECT_EQ(dialog->GetReturnCode(), 0);
                      keptCategory = dialog->categoryText->GetValue().ToStdString();
                      Press(dialog, wxID_CANCEL);
                      return dialog->GetReturnCode();
                  }),
                  Answer(wxID_NO), Answer(wxID_YES));
    EXPECT_FALSE(ok);
    EXPECT_EQ(keptCategory, "Gardee");
}

TEST_F(ParameterEditorTest, ActionCreatesStoresAndRuns)
{
    EmbeddedConfiguration::Register();
    // The registered type, through the registry's own choice.
    Buffer action(100);
    bool created = false;
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), dialoganswers::Choose(0),
                  dialoganswers::Drive<CreateDialog>([](CreateDialog* dialog) {
                      Fill(dialog, "Agenda", "Vue", {{"Jour", "1"}, {"Semaine", "2"}});
                      return wxID_OK;
                  }));
    ASSERT_TRUE(created);

    // Word, id, handler data: version, title, message, category, key, array version, count, entries.
    Buffer expected(100);
    expected << uint32_t{712310};
    for (const char* text : {"Titre", "Choisir\nune valeur", "Agenda", "Vue"})
        MyString("%s", text).Serialise(expected);
    expected << uint32_t{1} << uint32_t{2};
    Entry(MyString("Jour"), 1).Serialise(expected);
    Entry(MyString("Semaine"), 2).Serialise(expected);
    EXPECT_EQ(action, ActionHandlerManager::MakeStoredForm(Handler::HANDLER_ID, expected));

    // Run twice: the computer's value shown, then a user value stored (everybody's without the
    // user plug-in) while the computer's unreadable entry is rewritten.
    ConfigurationManager::WriteLong("Agenda", "Vue", 2);
    const Callback<Data> run = ActionHandlerManager::GetCallback(action);
    std::string shown;
    int scopeShown = -1;
    wxTEST_DIALOG(run(Data(nullptr, nullptr, nullptr, DbId())), dialoganswers::Drive<EditDialog>([&](EditDialog* dialog) {
                      shown = Buttons(dialog);
                      scopeShown = dialog->scopeChoice->GetSelection();
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(shown, "Jour Semaine*");
    EXPECT_EQ(scopeShown, 2);
    ConfigurationManager::WriteString("Agenda", "Vue", "rien");
    wxTEST_DIALOG(run(Data(nullptr, nullptr, nullptr, DbId())), dialoganswers::Drive<EditDialog>([&](EditDialog* dialog) {
                      dialog->radioButtons.GetElement(0)->SetValue(true);
                      dialog->scopeChoice->SetSelection(1);
                      return wxID_OK;
                  }));
    int32_t value = 0;
    EmbeddedConfiguration::Scope_t scope = -1;
    EmbeddedConfiguration::GetValue(MyString("Agenda"), MyString("Vue"), value, scope);
    // The computer's entry stays in force with the new value; the row is everybody's.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(scope, EmbeddedConfiguration::SCOPE_LOCAL_COMPUTER);
    EXPECT_EQ(ConfigurationManager::ReadLong("Agenda", "Vue"), 1);
    EXPECT_EQ(Query("SELECT TextEntries_2, TextEntries_3 FROM ConfigurableWindowTableDataText WHERE TableId = -1017"),
              (std::vector<std::vector<std::string>>{{"", "1"}}));

    // Bad handler data runs silently; a refused creation gives no action.
    dialoganswers::CountModals modals;
    Buffer otherWord(100);
    otherWord << uint32_t{712311};
    Buffer cut(100);
    cut.PushPod(expected.GetSize() - 3, expected.GetDataPtr());
    for (const Buffer& bad : {Buffer(100), otherWord, cut})
        Handler::OnAction(Data(nullptr, nullptr, nullptr, DbId()), bad);
    EXPECT_EQ(modals.count, 0);
    Buffer untouched = otherWord;
    EXPECT_FALSE(Handler::OnCreate(nullptr, untouched));  // the counting hook cancels the dialog
    EXPECT_EQ(untouched, otherWord);
}

TEST_F(ParameterEditorTest, RegisterAllPluginsOpensNoRecord)
{
    PluginManager::RegisterAllPlugins();
    EXPECT_EQ(ConfigurableWindow::Package::GetSpecialFilteredTables().GetSize(), 1u);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableType WHERE TableId = -1003"), "1");
    // The parameter table is made by the store's first use, not by the registration.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableType WHERE TableId = -1017"), "0");
    EXPECT_EQ(MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory).GetSize(), 1u);
    // The history layer takes its change user at the first record: a user plug-in that starts
    // after the registration is still the one it takes.
    PluginManager::RegisterRunningPlugin(PluginId::From(-1), [](uint32_t number) -> void* {
        return number == 1 ? reinterpret_cast<void*>(+[] { return DbId(true, 3, 0, 8, 9, 10); }) : nullptr;
    });
    EXPECT_EQ(HistoryManagerCache::GetChangeUser().GetBackupVersion(), 8);
}

}  // namespace
