// The icon dialog: choosing an icon of a size, adding, renaming and replacing icons.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Element/IconManagerDlg.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/IconTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using ConfigurableWindow::MainWindow;
using Dialog = ConfigurableWindow::IconManager::IconManagerDlg;
using Drive = dialoganswers::Drive<Dialog>;

// The items of a choice control.
std::vector<std::string> Items(const wxChoice* choice)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(choice->GetString(i).ToStdString());
    return items;
}

void Press(Dialog* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(click);
}

void PickSize(Dialog* dialog, int item)
{
    dialog->GetSizeChoice()->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, dialog->GetSizeChoice()->GetId());
    event.SetInt(item);
    event.SetEventObject(dialog->GetSizeChoice());
    dialog->GetSizeChoice()->GetEventHandler()->ProcessEvent(event);
}

void PickIcon(Dialog* dialog, int item)
{
    dialog->GetIconChoice()->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, dialog->GetIconChoice()->GetId());
    event.SetInt(item);
    event.SetEventObject(dialog->GetIconChoice());
    dialog->GetIconChoice()->GetEventHandler()->ProcessEvent(event);
}

class IconDialogTest : public IconTest {
protected:
    void SetUp() override
    {
        IconTest::SetUp();
        MainWindow::ResetMenuCategories();
        IconManager::Builder& store = IconManager::GetBuilder();
        icon16 = store.CreateIcon(MyString("seize"), IconManager::SIZE_16, Png(16, 16));
        icon24 = store.CreateIcon(MyString("vingt-quatre"), IconManager::SIZE_24, Png(24, 24));
    }
    void TearDown() override
    {
        MainWindow::ResetMenuCategories();
        IconTest::TearDown();
    }
    int32_t icon16 = -1;
    int32_t icon24 = -1;
};

TEST_F(IconDialogTest, SelectingOneSize)
{
    struct Case {
        const char* name;
        uint32_t size;
        int32_t current;
        std::vector<std::string> sizes;
        std::vector<std::string> icons;
        int32_t shownSelected;
    } cases[] = {
        {"current 24x24 icon selected and previewed", IconManager::SIZE_24, 1, {"24x24"}, {"N/A", "vingt-quatre"}, 1},
        {"a size without icons offers N/A alone", IconManager::SIZE_32, 1, {"32x32"}, {"N/A"}, -1},
        {"any size opens on 8x8, where the current icon is not", IconManager::SIZE_ANY, 1,
         {"8x8", "16x16", "24x24", "32x32"}, {"N/A"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t chosen = c.current;
        bool ok = false;
        int previewWidth = 0;
        std::vector<std::string> sizes, icons;
        wxTEST_DIALOG(ok = IconManager::SelectIcon(nullptr, chosen, c.size), Drive([&](Dialog* dialog) {
                          sizes = Items(dialog->GetSizeChoice());
                          icons = Items(dialog->GetIconChoice());
                          EXPECT_EQ(dialog->GetTitle(), "Selection d'une icone");
                          EXPECT_EQ(dialog->GetSelectedId(), c.shownSelected);
                          previewWidth = dialog->GetPreview()->GetBitmap().GetWidth();
                          return wxID_OK;
                      }));
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(icons, c.icons);
        EXPECT_TRUE(ok);
        EXPECT_EQ(chosen, c.shownSelected);
        EXPECT_EQ(previewWidth, c.shownSelected == -1 ? 16 : 24);
    }

    // Switching back to 24x24 and picking the icon again; cancel leaves the caller's id alone.
    int32_t chosen = icon24;
    wxTEST_DIALOG(IconManager::SelectIcon(nullptr, chosen, IconManager::SIZE_ANY), Drive([&](Dialog* dialog) {
                      PickSize(dialog, 2);
                      EXPECT_EQ(dialog->GetSelectedId(), -1);
                      PickIcon(dialog, 1);
                      EXPECT_EQ(dialog->GetSelectedId(), icon24);
                      return wxID_OK;
                  }));
    EXPECT_EQ(chosen, icon24);
    chosen = icon16;
    bool ok = true;
    wxTEST_DIALOG(ok = IconManager::SelectIcon(nullptr, chosen, IconManager::SIZE_16),
                  Drive([&](Dialog* dialog) {
                      PickIcon(dialog, 0);
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(chosen, icon16);
}

TEST_F(IconDialogTest, AddingRenamingAndChanging)
{
    const std::string p32 = MakeImageFile("p32.png", 32, 32);
    const std::string p24 = MakeImageFile("p24.png", 24, 24, 30);
    int32_t chosen = -1;
    bool ok = true;
    int32_t added = -1;
    wxTEST_DIALOG(ok = IconManager::SelectIcon(nullptr, chosen, IconManager::SIZE_ANY),
                  Drive([&](Dialog* dialog) {
                      // "N/A" selected: renaming and changing do nothing (no dialog is expected).
                      Press(dialog, Dialog::ID_RENAME);
                      Press(dialog, Dialog::ID_CHANGE);
                      Press(dialog, Dialog::ID_ADD);
                      added = dialog->GetSelectedId();
                      EXPECT_EQ(dialog->GetSizeChoice()->GetSelection(), 3);  // 32x32
                      EXPECT_EQ(Items(dialog->GetIconChoice()), (std::vector<std::string>{"N/A", "trente-deux"}));
                      EXPECT_EQ(dialog->GetIconChoice()->GetSelection(), 1);
                      PickSize(dialog, 2);
                      PickIcon(dialog, 1);
                      Press(dialog, Dialog::ID_RENAME);
                      EXPECT_EQ(Items(dialog->GetIconChoice()), (std::vector<std::string>{"N/A", "quatre"}));
                      Press(dialog, Dialog::ID_CHANGE);
                      dialoganswers::Screenshot(dialog, "IconManagerDlg");
                      return wxID_CANCEL;
                  }),
                  guitest::ChooseFile(p32), dialoganswers::Choose(3), dialoganswers::Type("trente-deux"),
                  dialoganswers::Type("quatre"), guitest::ChooseFile(p24));
    EXPECT_FALSE(ok);
    EXPECT_EQ(chosen, -1);  // the new icon stays in the store
    EXPECT_EQ(IconManager::GetBuilder().GetIconSize(added), IconManager::SIZE_32);
    EXPECT_EQ(std::string(IconManager::GetIconName(icon24).GetCString()), "quatre");
    EXPECT_EQ(IconManager::GetIconData(icon24), Png(24, 24, 30));
}

TEST_F(IconDialogTest, ManagingOffersAllSizesThenReloads)
{
    const auto& config = MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory);
    ASSERT_EQ(config.GetSize(), 1u);
    std::vector<std::string> sizes;
    std::string title;
    wxTEST_DIALOG(config.GetElement(0).callback(
                      ConfigurableWindow::TopLevelWindow::ActionCallbackData_t(nullptr, nullptr, nullptr, DbId())),
                  Drive([&](Dialog* dialog) {
                      sizes = Items(dialog->GetSizeChoice());
                      title = dialog->GetTitle().ToStdString();
                      return wxID_OK;
                  }));
    EXPECT_EQ(sizes, (std::vector<std::string>{"8x8", "16x16", "24x24", "32x32"}));
    EXPECT_EQ(title, "Gestion des icones");
}

}  // namespace
