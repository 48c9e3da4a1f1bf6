// The selected-entry window built from a stored view, under the test command's X server on a
// "Tulvo.db3" made by the packaged script. The entry kinds are the tests' own, registered as
// plug-ins register theirs.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/treectrl.h>

#include <memory>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/IconManagerDlg.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/ToolBarEditor.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/ConfigurableWindow/Element/IconTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/EditorTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;
using View = CW::SelectedEntryWindow;
using viewdef::kTop;

std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// A frame hosting one view: it takes the view's title as its own and counts the icons.
class HostFrame : public wxFrame, public CW::TopLevelWindow {
public:
    HostFrame() : wxFrame(nullptr, wxID_ANY, "hote", wxDefaultPosition, wxSize(640, 480)), TopLevelWindow(false) {}
    void ConnectMenuItemToCallback(wxMenuItem*, const Callback<ActionCallbackData_t>&) override {}
    void ConnectToolBarItemToCallback(wxToolBarToolBase*, const Callback<ActionCallbackData_t>&) override {}
    void SetIcon(const wxBitmap& icon) override { icons.push_back(icon.IsOk()); }
    void SetTitle(const MyString& title) override
    {
        titles.push_back(S(title));
        wxFrame::SetTitle(wxString(title));
    }
    CW::ConfigurableWindow* GetConfigurableWindow() override { return nullptr; }
    void HandleId(int) override {}
    MyArray<CW::ConfigurableWindow*> GetAllConfigurableWindows() override { return {}; }

    std::vector<bool> icons;
    std::vector<std::string> titles;
};

// A least window whose search flag a test chooses, on a record of the data handler's tests'
// consultations when it is given one.
class SearchableWindow : public CW::ConfigurableWindow {
public:
    bool GetIsForSearch() const override { return forSearch; }
    CW::TableId GetMainTableId() const override
    {
        return helper != nullptr ? handler_test::kConsultation : CW::ConfigurableWindow::GetMainTableId();
    }
    CW::ConfigurableWindowDataHandlerHelper* GetDataHandlerHelper() const override { return helper.get(); }
    void ShowRecord(const DbId& record)
    {
        auto* handler = new CW::ConfigurableWindowDataHandler(
            handler_test::kConsultation, record, false, handler_test::Links(), this, handler_test::AddCallback(),
            handler_test::AddCallback(), handler_test::Defaults());
        helper = std::make_unique<CW::ConfigurableWindowDataHandlerHelper>(*handler, CW::RelationPath(),
                                                                           handler_test::kConsultation, true);
    }

    bool forSearch = false;
    std::unique_ptr<CW::ConfigurableWindowDataHandlerHelper> helper;
};

class SelectedEntryWindowTest : public ElementTreeTest {
protected:
    void TearDown() override
    {
        if (host != nullptr)
            host->Destroy();
        host = nullptr;
        guitest::ProcessPendingEvents();
        ElementTreeTest::TearDown();
    }

    void StoreSettings(const View::Config_t& config, int32_t orientation = 8)
    {
        ConfigurableWindowWindowEntryAccess row(entry);
        row.SetDisplayData(viewdef::ViewBlob("vue", config, orientation));
        row.Save(true);
    }

    // Opens the stored view in a host frame through the window's construction.
    View& OpenView(bool withWindow = true, bool defaultScrolling = true)
    {
        host = new HostFrame();
        owner = new SearchableWindow();
        owner->Create(host, wxID_ANY);
        owner->forSearch = forSearch;
        if (record != DbId(DbId::NEW_ID))
            owner->ShowRecord(record);
        view = new View(withWindow ? owner : nullptr, nullptr, entry, entry, owner, CW::WindowId::From(9),
                        defaultScrolling, host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        owner->SetSizer(sizer);
        guitest::ShowAndWait(*host);
        return *view;
    }

    static int ScrollStep(View& view)
    {
        int x = 0;
        int y = 0;
        view.GetScrollPixelsPerUnit(&x, &y);
        return y;
    }

    HostFrame* host = nullptr;
    SearchableWindow* owner = nullptr;
    View* view = nullptr;
    bool forSearch = false;
    DbId record = DbId(DbId::NEW_ID);
};

TEST_F(SelectedEntryWindowTest, ChildrenOfEveryFamilyComeInDisplayOrderUnderTheViewsTitleAndIcon)
{
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Dossier ")));
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("patient")));
    config.iconId = 12;
    StoreSettings(config);
    AddEntry(kTop, 3, Named("entree"));
    AddLink(kTop, 1, Named("lien"));
    AddSpecial(kTop, 2, Named("special"));
    const DbId box = AddSizer(kTop, CW::SizerElement::BoxSizer, 4, BoxBlob("boite", 4, {}, {}));
    AddEntry(box, 0, Named("dedans"));

    View& shown = OpenView();
    ASSERT_EQ(shown.GetNbChildren(), 4u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < shown.GetNbChildren(); ++i)
        names.push_back(S(shown.GetChild(i)->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"lien", "special", "entree", "boite"}));
    // Laid out top to bottom in that order.
    int previous = -1;
    for (uint32_t i = 0; i < 3; ++i) {
        const int y = shown.GetChild(i)->GetWindowPtrForParent()->GetPosition().y;
        EXPECT_GT(y, previous) << names[i];
        previous = y;
    }
    auto* inner = static_cast<CW::SizerElement*>(shown.GetChild(3));
    ASSERT_EQ(inner->GetNbChildren(), 1u);
    EXPECT_GT(inner->GetChild(0)->GetWindowPtrForParent()->GetPosition().y, previous);

    EXPECT_EQ(host->titles, (std::vector<std::string>{"Dossier patient"}));
    EXPECT_EQ(host->GetTitle().ToStdString(), "Dossier patient");
    EXPECT_EQ(host->icons.size(), 1u);
    ASSERT_NE(shown.GetTitleString(), nullptr);
    SaveScreenshot(shown, *host, "selected-entry-window.png");
}

TEST_F(SelectedEntryWindowTest, WithoutAnOwningWindowThePanelStaysEmpty)
{
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Titre")));
    config.iconId = 12;
    StoreSettings(config);
    AddEntry(kTop, 1, Named("entree"));

    View& shown = OpenView(false);
    EXPECT_EQ(shown.GetNbChildren(), 0u);
    EXPECT_TRUE(host->titles.empty());
    EXPECT_TRUE(host->icons.empty());
    EXPECT_EQ(shown.GetTitleString(), nullptr);
    EXPECT_FALSE(shown.TableIsCurrentlyAvailable(CW::RelationPath(), TestTable()));
    EXPECT_EQ(shown.GetHandledTables().GetSize(), 0u);
}

struct ScrollingCase {
    uint32_t stored;
    bool byDefault;
    bool scrolls;
};

TEST_F(SelectedEntryWindowTest, TheStoredScrollingModeOverridesTheDefault)
{
    const ScrollingCase cases[] = {{View::SCROLLING_DEFAULT, true, true},
                                   {View::SCROLLING_DEFAULT, false, false},
                                   {View::SCROLLING_ON, false, true},
                                   {View::SCROLLING_OFF, true, false}};
    for (const ScrollingCase& c : cases) {
        View::Config_t config;
        config.scrolling = c.stored;
        StoreSettings(config);
        View& shown = OpenView(true, c.byDefault);
        EXPECT_EQ(ScrollStep(shown) == 5, c.scrolls) << c.stored << " " << c.byDefault;
        host->Destroy();
        host = nullptr;
        guitest::ProcessPendingEvents();
    }
}

TEST_F(SelectedEntryWindowTest, ASearchWindowsEntriesStayEditable)
{
    AddEntry(kTop, 1, Named("entree"));
    for (bool search : {false, true}) {
        forSearch = search;
        View& shown = OpenView();
        shown.CheckReadOnly(true);
        EXPECT_EQ(shown.GetChild(0)->GetWindowPtrForParent()->IsEnabled(), search);
        host->Destroy();
        host = nullptr;
        guitest::ProcessPendingEvents();
    }
}

TEST_F(SelectedEntryWindowTest, RemovedRowsStayUntilTheCleanupRemovesThemOnce)
{
    const DbId box = AddSizer(kTop, CW::SizerElement::BoxSizer, 4, BoxBlob("boite", 8, {}, {}));
    const DbId field = AddEntry(kTop, 1, Named("entree"));
    const DbId special = AddSpecial(kTop, 2, Named("special"));
    const DbId link = AddLink(kTop, 3, Named("lien"));
    View& shown = OpenView();
    shown.AppendSizerElementForDeletion(box);
    shown.AppendNormalGuiElementForDeletion(field);
    shown.AppendSpecialGuiElementForDeletion(special);
    shown.AppendTableLinkElementForDeletion(link);
    auto rows = [&] {
        return ConfigurableWindowGUISizerAccess::GetByWindowAndParent(entry, kTop).GetSize() +
               ConfigurableWindowGUIEntryAccess::GetBySizer(entry, kTop).GetSize() +
               ConfigurableWindowGUISpecialEntryAccess::GetBySizer(entry, kTop).GetSize() +
               ConfigurableWindowTableLinkEntryAccess::GetBySizer(entry, kTop).GetSize();
    };
    EXPECT_EQ(rows(), 4u);
    EXPECT_EQ(shown.GetSizersForDeletion().GetSize(), 1u);

    shown.CleanupSuppressedElements();
    EXPECT_EQ(rows(), 0u);
    EXPECT_EQ(shown.GetSizersForDeletion().GetSize() + shown.GetNormalGuiElementsForDeletion().GetSize() +
                  shown.GetSpecialGuiElementsForDeletion().GetSize() +
                  shown.GetTableLinkElementsForDeletion().GetSize(),
              0u);
    EXPECT_NO_THROW(shown.CleanupSuppressedElements());
}

// The title's editor is the configurable-string dialog on the view's own title, which takes
// the dialog's list only on OK.
TEST_F(SelectedEntryWindowTest, TheTitleIsEditedInTheStringDialogAndKeptOnlyOnOk)
{
    using D = CW::ConfigurableStringDialog;
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Dossier ")));
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("patient")));
    StoreSettings(config);
    View& shown = OpenView();
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        std::string caption, preview;
        wxTEST_DIALOG(shown.EditLabel(), dialoganswers::Drive<D>([&](D* dialog) {
                          caption = dialog->GetTitle().ToStdString();
                          preview = dialog->GetResult()->GetValue().ToStdString();
                          dialog->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                          editortest::Tool(dialog, D::ID_DOWN);
                          return answer;
                      }));
        EXPECT_EQ(caption, KYL_GET_TRANSLATION("Edition du titre de la fenetre")) << answer;
        EXPECT_EQ(preview, "Dossier patient") << answer;
    }
    const auto& title = shown.GetViewConfiguration().title;
    ASSERT_EQ(title.GetSize(), 2u);
    EXPECT_EQ(S(title.GetElement(0).text), "patient");
    EXPECT_EQ(S(title.GetElement(1).text), "Dossier ");
}

TEST_F(SelectedEntryWindowTest, TheScrollingParameterAndTheSavedViewRecord)
{
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Titre")));
    config.iconId = 3;
    StoreSettings(config, 4);
    View& shown = OpenView();

    const uint32_t row = shown.GetNbCommonParameters();
    const auto parameters = shown.GetParameters();
    ASSERT_GT(parameters.GetSize(), row);
    EXPECT_EQ(S(parameters.GetElement(row).name), KYL_GET_TRANSLATION("Scrolling active :"));
    EXPECT_EQ(parameters.GetElement(row).choices.GetSize(), 3u);
    EXPECT_EQ(S(parameters.GetElement(row).value.text), KYL_GET_TRANSLATION("Defaut"));

    const struct {
        const char* text;
        uint32_t scrolling;
    } choices[] = {{"Oui", 1}, {"Non", 2}, {"Peut-etre", 0}, {"Defaut", 0}};
    for (const auto& choice : choices) {
        CW::ViewConfigurator::ParameterValue_t value;
        value.text = MyString(KYL_GET_TRANSLATION(choice.text));
        shown.SetParameter(row, value);
        EXPECT_EQ(shown.GetViewConfiguration().scrolling, choice.scrolling) << choice.text;
    }
    CW::ViewConfigurator::ParameterValue_t no;
    no.text = MyString(KYL_GET_TRANSLATION("Non"));
    shown.SetParameter(row, no);

    EXPECT_EQ(shown.SaveConfigToDb(DbId(), DbId(), DbId(), 0).GetId(), entry.GetId());
    const Buffer stored = ConfigurableWindowWindowEntryAccess::GetDisplayData(entry);
    EXPECT_EQ(S(CW::Element::ParseElementConfiguration(stored).name), "vue");
    View::Config_t read;
    CW::BaseBoxSizer::Configuration_t box;
    View::GetConfiguration(stored, read, box);
    EXPECT_EQ(read.scrolling, View::SCROLLING_OFF);
    EXPECT_EQ(read.iconId, 3u);
    ASSERT_EQ(read.title.GetSize(), 1u);
    EXPECT_EQ(S(read.title.GetElement(0).text), "Titre");
    EXPECT_EQ(box.orientation, 4);
    EXPECT_EQ(ConfigurableWindowWindowEntryAccess::GetWindowId(entry).Val(), 9);

    ExpectRefused([&] { shown.MarkNodeForDeletion(); }, "ConfigurableWindow", "MarkNodeForDeletion",
                  "Should not be called on this element type");
}

TEST_F(SelectedEntryWindowTest, TheMainTablesRecordIsTheWindowsOwnWhateverTheElementsAnswer)
{
    handler_test::StoreSchema();
    record = handler_test::StoredRecord(handler_test::kConsultation, "Visite 1");
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Consultation")));
    StoreSettings(config);
    AddEntry(kTop, 1, Named("entree"));
    View& shown = OpenView();

    DbId found(DbId::NEW_ID);
    ASSERT_TRUE(shown.GetTableEntry(handler_test::kConsultation, found));
    EXPECT_EQ(ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(found).GetId(), record.GetId());
    EXPECT_FALSE(shown.GetTableEntry(handler_test::kDoctor, found));
    EXPECT_TRUE(shown.TableIsCurrentlyAvailable(CW::RelationPath(), handler_test::kConsultation));
    EXPECT_TRUE(shown.GetHandledTables().Exists(handler_test::kConsultation));
    EXPECT_EQ(host->titles, (std::vector<std::string>{"Consultation"}));
    // The view's title leaves the handler with the view (the sanitizer sees any dangling one).
    host->Destroy();
    host = nullptr;
    guitest::ProcessPendingEvents();
}

TEST_F(SelectedEntryWindowTest, TheDesignersEditorsChangeTheViewsSettingsOnlyWhenAccepted)
{
    using IconDialog = CW::IconManager::IconManagerDlg;
    using dialoganswers::Drive;
    using editortest::Tool;
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Dossier")));
    StoreSettings(config);
    const int32_t icon =
        CW::IconManager::GetBuilder().CreateIcon(MyString("seize"), CW::IconManager::SIZE_16, PngBytes(16, 16));
    View& shown = OpenView();
    const uint32_t iconBefore = shown.GetViewConfiguration().iconId;
    auto cancel = [](auto*) { return wxID_CANCEL; };

    // Cancelled, each editor leaves its setting alone.
    wxTEST_DIALOG(shown.EditMenu(), Drive<CW::MenuEditor>([](CW::MenuEditor* editor) {
                      Tool(editor, CW::MenuEditor::ID_ADD_SPACER);
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(shown.EditToolBar(), Drive<CW::ToolBarEditor>([](CW::ToolBarEditor* editor) {
                      Tool(editor, CW::ToolBarEditor::ID_ADD_SPACER);
                      return wxID_CANCEL;
                  }));
    wxTEST_DIALOG(shown.EditIcon(), Drive<IconDialog>(cancel));
    wxTEST_DIALOG(shown.EditLabel(), Drive<CW::ConfigurableStringDialog>(cancel));
    EXPECT_EQ(shown.GetMenu().GetChildCount(), 0u);
    EXPECT_EQ(shown.GetToolBar()->entries.GetSize(), 0u);
    EXPECT_EQ(shown.GetViewConfiguration().iconId, iconBefore);
    EXPECT_EQ(shown.GetViewConfiguration().title.GetSize(), 1u);

    // Accepted: the menu, the tool bar, a 16x16 icon and the title as edited.
    std::string labelCaption;
    std::vector<std::string> iconsOffered;
    wxTEST_DIALOG(shown.EditMenu(),
                  Drive<CW::MenuEditor>([](CW::MenuEditor* editor) {
                      editor->GetTree()->SelectItem(editor->GetTree()->GetRootItem());
                      Tool(editor, CW::MenuEditor::ID_ADD_SUBMENU);
                      return wxID_OK;
                  }),
                  dialoganswers::Type("Outils"));
    wxTEST_DIALOG(shown.EditToolBar(), Drive<CW::ToolBarEditor>([](CW::ToolBarEditor* editor) {
                      Tool(editor, CW::ToolBarEditor::ID_ADD_SPACER);
                      return wxID_OK;
                  }));
    wxTEST_DIALOG(shown.EditIcon(), Drive<IconDialog>([&](IconDialog* dialog) {
                      wxChoice* icons = dialog->GetIconChoice();
                      for (unsigned i = 0; i < icons->GetCount(); ++i)
                          iconsOffered.push_back(icons->GetString(i).ToStdString());
                      icons->SetSelection(1);
                      wxCommandEvent picked(wxEVT_CHOICE, icons->GetId());
                      picked.SetInt(1);
                      picked.SetEventObject(icons);
                      icons->GetEventHandler()->ProcessEvent(picked);
                      return wxID_OK;
                  }));
    wxTEST_DIALOG(shown.EditLabel(),
                  Drive<CW::ConfigurableStringDialog>([&](CW::ConfigurableStringDialog* dialog) {
                      labelCaption = dialog->GetTitle().ToStdString();
                      Tool(dialog, CW::ConfigurableStringDialog::ID_ADD_TEXT);
                      return wxID_OK;
                  }),
                  dialoganswers::Type(" patient"));
    EXPECT_EQ(shown.GetMenu().GetChildCount(), 1u);
    EXPECT_EQ(shown.GetToolBar()->entries.GetSize(), 1u);
    EXPECT_EQ(shown.GetViewConfiguration().iconId, static_cast<uint32_t>(icon));
    EXPECT_EQ(shown.GetViewConfiguration().title.GetSize(), 2u);
    EXPECT_EQ(iconsOffered, (std::vector<std::string>{"N/A", "seize"}));
    EXPECT_EQ(labelCaption, KYL_GET_TRANSLATION("Edition du titre de la fenetre"));

    // What the editors left is what the view record keeps.
    shown.SaveConfigToDb(DbId(), DbId(), DbId(), 0);
    View::Config_t read;
    CW::BaseBoxSizer::Configuration_t box;
    const Buffer stored = ConfigurableWindowWindowEntryAccess::GetDisplayData(entry);
    CW::Element::ParseElementConfiguration(stored);  // the common part first
    View::GetConfiguration(stored, read, box);
    ASSERT_EQ(read.menu.GetChildCount(), 1u);
    EXPECT_EQ(S(read.menu.GetChild(0).GetLabel()), "Outils");
    ASSERT_EQ(read.toolbar->entries.GetSize(), 1u);
    EXPECT_EQ(read.iconId, static_cast<uint32_t>(icon));
    ASSERT_EQ(read.title.GetSize(), 2u);
    EXPECT_EQ(S(read.title.GetElement(1).text), " patient");
}

}  // namespace
