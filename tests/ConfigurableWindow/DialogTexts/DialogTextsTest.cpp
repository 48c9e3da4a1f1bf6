// Every dialog and window kind of the program opened at its default size on the field entries'
// "Tulvo.db3" world (and on the ready-made configuration for the tables diagram and the main
// window), under the test command's X server: no label, button, check box, read-only field,
// column header, grid cell or title is wider than the place it is given. A picture of each goes
// to the test output folder.

#include <algorithm>
#include <functional>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Application/ApplicationWizard.h"
#include "ConfigurableWindow/src/Application/SynchronisationManager.h"
#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfigurableSetDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TypeConfigurator.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ViewConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/WindowListEditor.h"
#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/TopLevelWindow/ToolBarEditor.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/DialogTexts/TextFit.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/PasswordDialog.h"

namespace dialogtexts {

using namespace entrytest;
using dialoganswers::Drive;

const CW::WindowId kNewWindow = CW::WindowId::From(62);

// Fails the test with every cut text of `window` that `kept` does not keep, after saving its
// picture as `name`.png.
void ExpectWhole(wxTopLevelWindow& window, const std::string& name,
                 const std::function<bool(const textfit::Cut&)>& kept = nullptr)
{
    std::vector<textfit::Cut> cuts = textfit::Inspect(window, name);
    if (kept)
        cuts.erase(std::remove_if(cuts.begin(), cuts.end(), kept), cuts.end());
    EXPECT_TRUE(cuts.empty()) << name << " cuts its texts:" << textfit::Describe(cuts);
}

// The answer to a modal dialog of class T: looked at, then answered `answer`.
template <class T>
Drive<T> Inspected(const std::string& name, int answer = wxID_CANCEL)
{
    return Drive<T>([name, answer](T* dialog) {
        ExpectWhole(*dialog, name);
        return answer;
    });
}

// Answers every modal dialog while alive: choosers take their first row, everything else is
// cancelled; each is looked at first (the toolkit's native message boxes only for their
// message, which the toolkit lays out itself).
class InspectEveryDialog : public wxModalDialogHook {
public:
    // `then` runs on each dialog of the program's own after it was looked at.
    explicit InspectEveryDialog(std::string prefix, std::function<void(wxDialog*)> then = {})
        : m_prefix(std::move(prefix)), m_then(std::move(then))
    {
        Register();
    }
    ~InspectEveryDialog() override { Unregister(); }
    std::vector<std::string> shown;
    // A chooser offering this row takes it instead of its first.
    wxString choose;
    // When not empty, what a text prompt is answered (OK) instead of its Cancel.
    wxString answer;

protected:
    int Enter(wxDialog* dialog) override
    {
        shown.push_back(dialog->GetTitle().utf8_string());
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
            EXPECT_FALSE(message->GetMessage().empty()) << "a message box titled \"" << shown.back() << "\" says nothing";
            return message->HasFlag(wxYES_NO) ? wxID_NO : wxID_OK;
        }
        ExpectWhole(*dialog, m_prefix + "-" + std::to_string(shown.size()));
        if (m_then)
            m_then(dialog);
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            const std::vector<wxListBox*> lists = guitest::All<wxListBox>(dialog);
            if (lists.empty() || lists.front()->IsEmpty())
                return wxID_CANCEL;
            const int row = choose.empty() ? wxNOT_FOUND : lists.front()->FindString(choose, true);
            choice->SetSelection(row == wxNOT_FOUND ? 0 : row);
            return wxID_OK;
        }
        if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog); prompt != nullptr && !answer.empty()) {
            prompt->SetValue(answer);
            return wxID_OK;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    std::string m_prefix;
    std::function<void(wxDialog*)> m_then;
};

class NoSynchronisation : public Application::SynchronisationManager {
public:
    SyncStatus_t Synchronise(wxWindow*, bool, bool, bool) override { return DbSync::SYNC_SUCCESS; }
};

class DialogTextsTest : public EntryTest {
protected:
    void SetUp() override
    {
        criticals = std::make_unique<textfit::ToolkitCriticals>();
        EntryTest::SetUp();
        former = CW::DesignDialogs::Register(CW::DesignDialogs_t());
        CW::ConfiguratorDialogs::Install();
        // A window as the window list makes a new one: its view "Nouvelle vue" behind the
        // default selector.
        CW::SelectedEntryWindow::Config_t config;
        newView = viewdef::StoreView(kNewWindow.Val(), viewdef::ViewBlob("Nouvelle vue", config));
        StoreWindowType(kNewWindow, "Nouvelle fenetre", false, newView);
    }
    void TearDown() override
    {
        CW::DesignDialogs::Register(former);
        EntryTest::TearDown();
        // No window of the test made the toolkit complain (a sizer asked to fit less than its
        // minimum gives GTK negative sizes).
        const std::vector<std::string> complaints = criticals->Take();
        EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
    }

    // Runs `open` with `act` called on its modal dialog of class T from the event loop (the
    // dialog shows for real); a dialog still open after `act` is cancelled.
    template <class T>
    void WithModal(const std::function<void(T*)>& act, const std::function<void()>& open)
    {
        bool acted = false;
        wxTheApp->CallAfter([&] {
            T* dialog = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* found = dynamic_cast<T*>(window); found != nullptr && found->IsModal())
                    dialog = found;
            if (dialog == nullptr)
                return;
            acted = true;
            act(dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        open();
        EXPECT_TRUE(acted) << "the dialog did not open";
    }

    std::unique_ptr<textfit::ToolkitCriticals> criticals;
    CW::DesignDialogs_t former;
    DbId newView;
};

TEST_F(DialogTextsTest, TheFieldEditorShowsItsHeadersWhole)
{
    wxTEST_DIALOG(CW::TypeConfigurator::EditType(frame, kCards),
                  Inspected<CW::TypeConfigurator>("field-editor"));
}

// Once a field was added through its tool (its kind chosen, its name typed), the field editor
// still shows its headers whole.
TEST_F(DialogTextsTest, TheFieldEditorShowsItsHeadersWholeOnceAFieldIsAdded)
{
    WithModal<CW::TypeConfigurator>(
        [&](CW::TypeConfigurator* editor) {
            wxGrid& grid = *guitest::All<wxGrid>(editor).at(0);
            const int before = grid.GetNumberRows();
            {
                InspectEveryDialog every("field-editor-add");
                every.answer = "Naissance";
                designdialogs::Tool(editor, CW::TypeConfigurator::AddFieldToolId());
                EXPECT_EQ(every.shown.size(), 2u);
            }
            guitest::ProcessPendingEvents();
            EXPECT_EQ(grid.GetNumberRows(), before + 1);
            ExpectWhole(*editor, "field-editor-added");
        },
        [&] { CW::TypeConfigurator::EditType(frame, kCards); });
}

TEST_F(DialogTextsTest, TheValueListEditorShowsItsTextsWhole)
{
    wxTEST_DIALOG(CW::TableConfigurator::EditTableContent(frame, kCards, kSex.Sub(), kSex.Index(),
                                                          MyString("Valeurs du champ Sexe")),
                  Inspected<CW::TableConfigurator>("value-list-editor"));
}

TEST_F(DialogTextsTest, TheWindowListShowsItsHeadersAndSelectorsWhole)
{
    wxTEST_DIALOG(CW::SelectorConfigurator::Dialog::Show(frame),
                  Inspected<CW::SelectorConfigurator::Dialog>("window-list"));
}

TEST_F(DialogTextsTest, TheWindowSelectorShowsItsViewWhole)
{
    const auto types = ConfigurableWindowWindowTypeAccess::GetByWindowId(kNewWindow);
    ASSERT_EQ(types.GetSize(), 1u);
    const DbId selector = ConfigurableWindowWindowTypeAccess::GetSelectorId(types.GetElement(0).Id);
    DbId edited;
    wxTEST_DIALOG(CW::Selector::Edit(frame, selector, kNewWindow, false, edited),
                  Inspected<CW::SelectorEditor>("window-selector"));
}

TEST_F(DialogTextsTest, TheMenuAndToolBarEditorsShowTheirEntriesWhole)
{
    namespace MT = CW::MenuAndToolBar;
    MT::Toolbar tools;
    MT::Toolbar::Entry_t tool;
    tool.label = MyString("Nouvelle fiche patient");
    tools.entries.AddElement(tool);
    Buffer toolbar = tools.Serialise();
    wxTEST_DIALOG(CW::ToolBarEditor::Edit(frame, toolbar), Inspected<CW::ToolBarEditor>("tool-bar-editor"));

    MT::MenuEntry root;
    MT::MenuEntry file;
    file.SetLabel(MyString("Fichier"));
    MT::MenuEntry action;
    action.SetKind(MT::MenuEntry::ActionKind);
    action.SetLabel(MyString("Nouvelle fiche patient"));
    file.AppendChild(action);
    root.AppendChild(file);
    Buffer menu = root.Serialise();
    wxTEST_DIALOG(CW::MenuEditor::Edit(frame, menu), Inspected<CW::MenuEditor>("menu-editor"));
}

// A question asked through the configurable-string editor carries it in the dialog's body.
TEST_F(DialogTextsTest, TheTitleQuestionIsInTheBody)
{
    const MyString question = TranslatedString("Veuillez configurer le titre de la fenetre a afficher : ");
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> title;
    wxTEST_DIALOG(CW::ConfigurableStringDialog::Edit(frame, question, title, kCards, {}),
                  Drive<CW::ConfigurableStringDialog>([&](CW::ConfigurableStringDialog* dialog) {
                      ExpectWhole(*dialog, "title-question");
                      guitest::Texts statics, rows;
                      guitest::Collect(dialog, statics, rows);
                      EXPECT_NE(std::find(statics.begin(), statics.end(),
                                          "Veuillez configurer le titre de la fenetre a afficher :"),
                                statics.end())
                          << "the question is only in the title bar";
                      return wxID_CANCEL;
                  }));
}

// The title editor as the menu editor opens it for an action's window, once a text was added:
// the kind of each part shows whole beside its value.
TEST_F(DialogTextsTest, TheTitleEditorShowsItsPartsWhole)
{
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> title;
    title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Accueil")));
    wxTEST_DIALOG(CW::ConfigurableStringDialog::Edit(frame, TranslatedString("Titre de la fenetre"), title, kCards, {}),
                  Inspected<CW::ConfigurableStringDialog>("title-editor"));
}

TEST_F(DialogTextsTest, TheChoosersAndPromptsShowTheirTextsWhole)
{
    InspectEveryDialog every("chooser");
    MyArray<MyString> rows;
    rows.AddElement(MyString("Vue"));
    rows.AddElement(MyString("Selecteur"));
    CW::Choosers::ChooseRow(frame, TranslatedString("Veuillez choisir le type de cible :"),
                            TranslatedString("Changement de la cible"), rows);
    wxTextEntryDialog prompt(frame, TranslatedString("Veuillez configurer le titre de la fenetre d'edition :"),
                             TranslatedString("Edition des valeurs de table"));
    prompt.ShowModal();
    EXPECT_EQ(every.shown.size(), 2u);
}

// The tree item labelled `label` below `from`, depth first; invalid when none.
wxTreeItemId Item(wxTreeCtrl& tree, const wxString& label, const wxTreeItemId& from)
{
    if (tree.GetItemText(from) == label)
        return from;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(from, cookie); child.IsOk(); child = tree.GetNextChild(from, cookie))
        if (const wxTreeItemId found = Item(tree, label, child); found.IsOk())
            return found;
    return wxTreeItemId();
}

// The shown text fields of the layout editor's preview.
std::vector<wxTextCtrl*> PreviewFields(CW::ViewConfiguratorDialog& editor)
{
    std::vector<wxTextCtrl*> shown;
    for (wxTextCtrl* field : guitest::All<wxTextCtrl>(editor.GetLiveWindow()))
        if (field->IsShownOnScreen())
            shown.push_back(field);
    return shown;
}

// The grid's names' and values' columns lie within the grid's part on screen: the names show
// whole beside their values without a scroll to the side.
void ExpectColumnsInView(wxGrid& grid)
{
    const int shown = std::min(grid.GetGridWindow()->GetClientSize().x, textfit::ShownWidth(*grid.GetGridWindow()));
    EXPECT_GE(shown, grid.GetColSize(0) + grid.GetColSize(1))
        << "the names' column (" << grid.GetColSize(0) << " px) and the values' (" << grid.GetColSize(1)
        << " px) in " << shown << " px";
    int x = 0;
    grid.GetViewStart(&x, nullptr);
    EXPECT_EQ(x, 0) << "the grid starts scrolled to the side";
}

// At its default size the layout editor shows its texts whole (its parameters' names too, beside
// their values), its parameter grid lies within its pane (so it scrolls to every row), a field added shows at once in the preview, and GTK
// reports nothing on the way.
TEST_F(DialogTextsTest, TheLayoutEditorShowsEveryRowAndEachAdditionAtOnce)
{
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kNotes, Blob("Notes"));
    WithModal<CW::ViewConfiguratorDialog>(
        [&](CW::ViewConfiguratorDialog* editor) {
            // With no stored geometry: as large as the display allows (the grid's rows whole),
            // within it.
            const wxRect area = wxDisplay(editor).GetClientArea();
            EXPECT_TRUE(area.Contains(editor->GetRect()));
            EXPECT_GE(editor->GetSize().x, 950);
            EXPECT_GE(editor->GetSize().y, 900);
            wxTreeCtrl& tree = *editor->GetTree();
            tree.ExpandAll();
            tree.SelectItem(Item(tree, "Notes", tree.GetRootItem()));
            ExpectWhole(*editor, "layout-editor");
            ExpectColumnsInView(*editor->GetGrid());

            wxGrid& grid = *editor->GetGrid();
            const wxRect shown(grid.GetScreenPosition(), grid.GetSize());
            for (wxWindow* pane = grid.GetParent(); pane != nullptr; pane = pane->GetParent()) {
                const wxRect area(pane->ClientToScreen(wxPoint(0, 0)), pane->GetClientSize());
                EXPECT_TRUE(area.Contains(shown)) << "the parameter grid (bottom " << shown.GetBottom()
                                                  << ") runs past its " << wxString(pane->GetClassInfo()->GetClassName()).utf8_string()
                                                  << " (bottom " << area.GetBottom() << ")";
                if (pane->IsTopLevel())
                    break;
            }
            const int last = grid.GetNumberRows() - 1;
            ASSERT_GT(last, 0);
            grid.MakeCellVisible(last, 0);
            guitest::ProcessPendingEvents();
            EXPECT_TRUE(grid.IsVisible(last, 0, true)) << "row " << grid.GetCellValue(last, 0).utf8_string();

            // A field added to the view: its entry shows with its place at once.
            tree.SelectItem(tree.GetRootItem());
            const size_t before = PreviewFields(*editor).size();
            {
                InspectEveryDialog every("layout-editor-add");
                designdialogs::Tool(editor, CW::ViewConfiguratorDialog::ToolId(CW::ViewConfiguratorDialog::TOOL_ADD_ELEMENT));
                EXPECT_FALSE(every.shown.empty());
            }
            guitest::ProcessPendingEvents();
            const std::vector<wxTextCtrl*> after = PreviewFields(*editor);
            ASSERT_EQ(after.size(), before + 1);
            for (wxTextCtrl* field : after)
                EXPECT_GE(textfit::ShownWidth(*field), 40) << "a field of the preview has no room";
            ExpectWhole(*editor, "layout-editor-added");
            ExpectColumnsInView(*editor->GetGrid());
        },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
}

// A tabbed search added to a view from the layout editor's "Avance" tool is laid out in the
// preview without GTK being handed a size below a child's minimum (the fixture fails on any
// toolkit critical).
TEST_F(DialogTextsTest, TheLayoutEditorLaysOutAnAddedTabbedSearch)
{
    // A search wider than the pane it gets, so its scroll bars show.
    AddEntry(kSearch, CW::NormalGuiElement::TextType, kNotes, Blob("Notes de la fiche recherchee"));
    WithModal<CW::ViewConfiguratorDialog>(
        [&](CW::ViewConfiguratorDialog* editor) {
            wxTreeCtrl& tree = *editor->GetTree();
            tree.SelectItem(tree.GetRootItem());
            const size_t before = tree.GetChildrenCount(tree.GetRootItem(), false);
            {
                InspectEveryDialog every("layout-editor-add-special");
                every.choose = wxString(TranslatedString("Fenetre de recherche tabulee"));
                designdialogs::Tool(editor, CW::ViewConfiguratorDialog::ToolId(CW::ViewConfiguratorDialog::TOOL_ADD_SPECIAL));
                EXPECT_FALSE(every.shown.empty());
            }
            ASSERT_EQ(tree.GetChildrenCount(tree.GetRootItem(), false), before + 1);
            wxTreeItemIdValue cookie;
            wxTreeItemId added = tree.GetFirstChild(tree.GetRootItem(), cookie);
            for (size_t i = 1; i < before + 1; ++i)
                added = tree.GetNextChild(tree.GetRootItem(), cookie);
            tree.SelectItem(added);
            guitest::ProcessPendingEvents();
            // One entry showing the card search beside the card.
            const auto numbered = [](const char* format) {
                return wxString::Format(wxString(TranslatedString(format)), 1, 1);
            };
            for (const auto& [name, value] : std::vector<std::pair<wxString, wxString>>{
                     {wxString(TranslatedString("Nb elements")), "1"},
                     {numbered("#%d : nom"), "Fiches"},
                     {numbered("#%d : tab %d : fenetre de recherche"), "Recherche de fiches"},
                     {numbered("#%d : tab %d : fenetre de resultat"), "Fiche"}}) {
                wxGrid& grid = *editor->GetGrid();
                int row = 0;
                while (row < grid.GetNumberRows() && grid.GetCellValue(row, 0) != name)
                    ++row;
                ASSERT_LT(row, grid.GetNumberRows()) << "no parameter " << name.utf8_string();
                grid.SetGridCursor(row, 1);
                grid.SetCellValue(row, 1, value);
                wxGridEvent changed(grid.GetId(), wxEVT_GRID_CELL_CHANGED, &grid, row, 1);
                grid.ProcessWindowEvent(changed);
                guitest::ProcessPendingEvents();
            }
            EXPECT_FALSE(guitest::All<wxSplitterWindow>(editor->GetLiveWindow()).empty());
            ExpectWhole(*editor, "layout-editor-added-tabbed-search");
        },
        [&] { CW::ViewConfigurator::Edit(frame, kNewWindow, newView); });
}

// Every tool of the design editors' tool bars says what it does.
TEST_F(DialogTextsTest, TheDesignEditorsToolsHaveTooltips)
{
    const auto expectTooltips = [](wxWindow* dialog, const std::string& name) {
        const std::vector<wxToolBar*> bars = guitest::All<wxToolBar>(dialog);
        ASSERT_FALSE(bars.empty()) << name;
        for (wxToolBar* bar : bars)
            for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
                const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
                if (tool->IsSeparator())
                    continue;
                const wxString help = tool->GetShortHelp();
                EXPECT_TRUE(!help.empty() && help != "tool" && !help.Contains("&"))
                    << name << ": tool " << i << " says \"" << help.utf8_string() << "\"";
            }
    };
    Buffer toolbar;
    wxTEST_DIALOG(CW::ToolBarEditor::Edit(frame, toolbar), Drive<CW::ToolBarEditor>([&](CW::ToolBarEditor* dialog) {
                      expectTooltips(dialog, "tool-bar editor");
                      return wxID_CANCEL;
                  }));
    Buffer menu;
    wxTEST_DIALOG(CW::MenuEditor::Edit(frame, menu), Drive<CW::MenuEditor>([&](CW::MenuEditor* dialog) {
                      expectTooltips(dialog, "menu editor");
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(CW::TypeConfigurator::EditType(frame, kCards), Drive<CW::TypeConfigurator>([&](CW::TypeConfigurator* dialog) {
                      expectTooltips(dialog, "field editor");
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(CW::TableConfigurator::EditTableContent(frame, kCards, kSex.Sub(), kSex.Index(), MyString("Sexe")),
                  Drive<CW::TableConfigurator>([&](CW::TableConfigurator* dialog) {
                      expectTooltips(dialog, "value list editor");
                      return wxID_CANCEL;
                  }));
    WithModal<CW::ViewConfiguratorDialog>(
        [&](CW::ViewConfiguratorDialog* editor) { expectTooltips(editor, "layout editor"); },
        [&] { CW::ViewConfigurator::Edit(frame, kOrdinary, ordinaryView); });
}

// The further design dialogs and the program's own small dialogs, each through its entry point,
// every question on the way answered as InspectEveryDialog does.
TEST_F(DialogTextsTest, TheOtherDialogsShowTheirTextsWhole)
{
    {
        InspectEveryDialog every("associated-values");
        CW::TableAssociatedValueEditor::Edit(frame, MyString("Valeurs associees"), kCards, kSex.Sub(), kSex.Index(),
                                             CW::TableValueId::From(0));
    }
    {
        InspectEveryDialog every("configurable-sets");
        CW::ConfigurableSet::Configure(frame);
    }
    {
        InspectEveryDialog every("formula-editor");
        Buffer formula;
        CW::MathFormula::Edit(frame, kCards, formula);
        EXPECT_FALSE(every.shown.empty());
    }
    {
        // As a plug-in may ask it, with the remote start's long caption.
        InspectEveryDialog every("password");
        MyString password;
        PasswordDialog::AskPassword(frame, TranslatedString("Connexion a la base de donnees"),
                                    MyString("%s %s", TranslatedString("Mot de passe de").GetCString(), "tulvo"), password);
        EXPECT_EQ(every.shown.size(), 1u);
    }
    {
        InspectEveryDialog every("wizard");
        Application::ApplicationWizard wizard(frame, "Tulvo");
        wizard.ShowModal();
    }
}

// The wizard's backup path and its "Parcourir..." serve a restore only: offered while it is
// chosen, by real clicks on the two choices.
TEST_F(DialogTextsTest, TheWizardOffersTheBackupOnlyWhileARestoreIsChosen)
{
    Application::ApplicationWizard wizard(frame, "Tulvo");
    wizard.Show();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wizard.IsShownOnScreen(); }));
    const auto labelled = [&](const char* french) -> wxWindow* {
        for (wxWindow* child : wizard.GetChildren())
            if (child->GetLabel() == wxString(TranslatedString(french)))
                return child;
        return nullptr;
    };
    auto* fresh = dynamic_cast<wxRadioButton*>(labelled("Creer une nouvelle application"));
    auto* restore = dynamic_cast<wxRadioButton*>(labelled("Restaurer une sauvegarde"));
    wxWindow* browse = labelled("Parcourir...");
    const std::vector<wxTextCtrl*> paths = guitest::All<wxTextCtrl>(&wizard);
    ASSERT_TRUE(fresh != nullptr && restore != nullptr && browse != nullptr);
    ASSERT_EQ(paths.size(), 1u);
    const auto offered = [&] { return std::vector<bool>{paths[0]->IsEnabled(), browse->IsEnabled()}; };
    EXPECT_EQ(offered(), std::vector<bool>({false, false})) << "as the wizard opens";
    struct Case {
        wxRadioButton* clicked;
        bool offered;
    };
    for (const Case& c : {Case{restore, true}, Case{fresh, false}, Case{restore, true}}) {
        ASSERT_TRUE(realpointer::ClickAt(c.clicked->GetScreenRect().GetPosition() + wxPoint(8, c.clicked->GetSize().y / 2)));
        ASSERT_TRUE(guitest::WaitUntil([&] { return c.clicked->GetValue(); }))
            << c.clicked->GetLabel().utf8_string() << " never chosen";
        EXPECT_EQ(offered(), std::vector<bool>({c.offered, c.offered})) << c.clicked->GetLabel().utf8_string();
    }
    wizard.Hide();
}

// The windows that show records: the selection dialog over a search window, the target window
// as a dialog and as a frame.
TEST_F(DialogTextsTest, TheSelectionAndTargetWindowsShowTheirTextsWhole)
{
    AddEntry(kSearch, CW::NormalGuiElement::TextType, kName, Blob("Nom"));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom"));
    {
        InspectEveryDialog every("selection-dialog");
        MyArray<DbId> chosen;
        CW::SelectionDialog::Select(frame, kSearch, MyString("Selection d'une fiche"), chosen, false, {},
                                    CW::SelectionDialog::FilteringData());
        EXPECT_EQ(every.shown.size(), 1u);
    }
    MyArray<CW::TargetWindow::Entry_t> title;
    title.AddElement(CW::TargetWindow::Entry_t::OfText(MyString("Fiche du patient")));
    for (const uint32_t type : {CW::TargetWindow::DIALOG_TYPE, CW::TargetWindow::FRAME_TYPE}) {
        const bool dialog = type == CW::TargetWindow::DIALOG_TYPE;
        InspectEveryDialog every("target-dialog");
        CW::TargetWindow target(MyString("Cible"), kCards, false, false, {}, type, kOrdinary, title);
        DbId result;
        target.Show(result, frame, false, card, {}, {}, CW::TargetWindow::AddCallback_t(),
                    CW::TargetWindow::AddCallback_t(), {}, false);
        if (dialog) {
            EXPECT_EQ(every.shown.size(), 1u);
            continue;
        }
        wxTopLevelWindow* opened = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (window != frame && window->IsShown())
                opened = dynamic_cast<wxTopLevelWindow*>(window);
        ASSERT_NE(opened, nullptr);
        ExpectWhole(*opened, "target-frame");
        opened->Destroy();
        guitest::ProcessPendingEvents();
    }
}

// The editor of every kind of selector, as the window list creates one.
TEST_F(DialogTextsTest, TheSelectorEditorsShowTheirTextsWhole)
{
    const MyArray<CW::Selector::SelectorEntry_t> kinds = CW::Selector::GetAvailableSelectors();
    ASSERT_GT(kinds.GetSize(), 1u);
    for (uint32_t k = 0; k < kinds.GetSize(); ++k) {
        InspectEveryDialog every("selector-editor-" + std::to_string(k));
        DbId created(DbId::NEW_ID);
        CW::Selector::CreateNew(frame, kinds.GetElement(k).type, kNewWindow, created);
    }
}

// The toolkit's own message box (GTK's): its size is GTK's, read from its widget while it runs
// modally, then it is answered No.
struct NativeBox {
    int width = 0;
    std::string title;
};

NativeBox RunNativeBox(wxWindow* parent, const char* message, const char* caption, long style)
{
    // GTK's calls, found at run time: the test links no GTK of its own.
    using Width_t = int (*)(void*);
    using Title_t = const char* (*)(void*);
    using Response_t = void (*)(void*, int);
    const auto width = reinterpret_cast<Width_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    const auto title = reinterpret_cast<Title_t>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    const auto respond = reinterpret_cast<Response_t>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    NativeBox seen;
    wxMessageDialog box(parent, TranslatedString(message), TranslatedString(caption), style);
    const auto look = [&] {
        if (box.m_widget == nullptr) {
            ADD_FAILURE() << "the message box did not show";
            return;
        }
        seen.width = width(box.m_widget);
        seen.title = title(box.m_widget);
        respond(box.m_widget, -9);  // GTK_RESPONSE_NO
    };
    wxTheApp->CallAfter([&] {
        // The box is laid out once it is on screen.
        guitest::WaitUntil([&] { return box.m_widget != nullptr && width(box.m_widget) > 1; });
        look();
    });
    box.ShowModal();
    return seen;
}

// The program's questions in GTK's message box keep their title whole.
TEST_F(DialogTextsTest, TheMessageBoxesShowTheirTitlesWhole)
{
    const struct {
        const char* message;
        const char* caption;
        long style;
    } boxes[] = {
        {"Voulez-vous copier une vue existante ?", "Changement de la cible", wxYES_NO},
        {"Aucune vue n'existe. Voulez-vous en creer une nouvelle ?", "Changement de la cible", wxYES_NO},
        {"Voulez-vous vraiment supprimer cet element ?", "Suppression d'un element", wxYES_NO},
        {"Vous devez dabord associer une cible avant de l'editer", "Configuration de la cible", wxOK},
    };
    for (const auto& shown : boxes) {
        const NativeBox seen = RunNativeBox(frame, shown.message, shown.caption, shown.style);
        EXPECT_EQ(seen.title, S(TranslatedString(shown.caption)));
        const wxFont bold = frame->GetFont().Bold();
        int needed = 0;
        frame->GetTextExtent(wxString::FromUTF8(seen.title), &needed, nullptr, nullptr, nullptr, &bold);
        EXPECT_GE(seen.width, needed + 48) << "\"" << seen.title << "\" over a box of " << seen.width << " px";
    }
}

// The Lua editor opened as the console is.
TEST_F(DialogTextsTest, TheLuaEditorShowsItsTextsWhole)
{
    InspectEveryDialog every("lua-editor");
    MyString script;
    CW::LuaEditor::OnEditFormula(frame, script, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(every.shown.size(), 1u);
}

// The tables diagram on the ready-made configuration.
class ReadyMadeDialogTextsTest : public DialogTextsTest {
protected:
    bool KeepsReadyMadeConfiguration() const override { return true; }
};

std::vector<CW::TableShape*> Boxes(CW::Diagram::Canvas& canvas)
{
    std::vector<CW::TableShape*> boxes;
    for (const auto& shape : canvas.GetManager().GetShapes())
        if (auto* box = dynamic_cast<CW::TableShape*>(shape.get()))
            boxes.push_back(box);
    return boxes;
}

// Every box holds its name; a relation line carries labels only where the relation has names.
void ExpectLabelsInPlace(CW::Diagram::Canvas& canvas)
{
    for (CW::TableShape* box : Boxes(canvas)) {
        const wxRect2DDouble name = box->GetNameLabel().GetBoundingBox();
        const wxRect2DDouble outline = box->GetBoundingBox();
        // A few pixels of the box on each side of its name.
        constexpr double kSide = 3;
        EXPECT_TRUE(name.m_x - kSide >= outline.m_x && name.m_x + name.m_width + kSide <= outline.m_x + outline.m_width)
            << "\"" << box->GetNameLabel().GetText().utf8_string() << "\" runs to or past its box";
    }
    for (const auto& shape : canvas.GetManager().GetShapes())
        if (auto* line = dynamic_cast<CW::RelationShape*>(shape.get())) {
            wxString label = line->GetNameLabel().GetText();
            label.Replace("\n", "");
            EXPECT_NE(label.Strip(wxString::both), "/") << "a relation without names shows a lone slash";
        }
}

// The ready-made diagram, then a new table asked for where the designer clicked.
TEST_F(ReadyMadeDialogTextsTest, TheTablesDiagramShowsItsLabelsWholeAndInPlace)
{
    InspectEveryDialog every("tables-diagram", [](wxDialog* dialog) {
        CW::Diagram::Canvas& canvas = *guitest::All<CW::Diagram::Canvas>(dialog).at(0);
        ExpectLabelsInPlace(canvas);

        const wxRealPoint clicked(420, 300);
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(canvas.ToDevice(wxPoint(static_cast<int>(clicked.x), static_cast<int>(clicked.y))));
        click.m_leftDown = true;
        click.SetEventObject(&canvas);
        canvas.GetEventHandler()->ProcessEvent(click);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetPosition(click.GetPosition());
        canvas.GetEventHandler()->ProcessEvent(release);

        const size_t before = Boxes(canvas).size();
        wxToolBar* tools = guitest::All<wxToolBar>(dialog).at(0);
        wxCommandEvent add(wxEVT_TOOL, tools->GetToolByPos(0)->GetId());
        add.SetEventObject(tools);
        tools->ProcessWindowEvent(add);
        const std::vector<CW::TableShape*> boxes = Boxes(canvas);
        ASSERT_EQ(boxes.size(), before + 1);
        const wxRect2DDouble added = boxes.back()->GetBoundingBox();
        EXPECT_NEAR(added.m_x + added.m_width / 2, clicked.x, CW::Diagram::Canvas::GRID_SIZE);
        EXPECT_NEAR(added.m_y + added.m_height / 2, clicked.y, CW::Diagram::Canvas::GRID_SIZE);
        ExpectLabelsInPlace(canvas);
        ExpectWhole(*static_cast<wxTopLevelWindow*>(dialog), "tables-diagram-added");
    });
    CW::TablesConfigurator::Edit(frame);
    EXPECT_EQ(every.shown.size(), 1u);
}

// A new application's main window, in user and in administrator mode.
TEST_F(ReadyMadeDialogTextsTest, TheMainWindowShowsItsTextsWholeInBothModes)
{
    NoSynchronisation synchronisation;
    CW::MainWindow::ResetMenuCategories();
    for (const bool administrator : {false, true}) {
        CW::MainWindow& window = CW::MainWindow::GetInstance(administrator, synchronisation);
        ExpectWhole(window, administrator ? "main-window-administrator" : "main-window-user");
        delete &window;
        CW::MainWindow::ResetMenuCategories();
    }
}

}  // namespace dialogtexts
