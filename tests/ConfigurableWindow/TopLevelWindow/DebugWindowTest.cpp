// The element-tree dump read back from the toolkit's log: small toolkit trees as golden texts,
// a configured window naming its elements, and nothing when the log takes no debug messages.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/DebugWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace debugwindowtest {

namespace CW = ConfigurableWindow;

// What one dump of `root` adds to the log, without the log's own prefix (time stamp) before
// its first line and the line end the test log adds after it.
std::string DumpOf(wxWindow* root)
{
    const size_t before = guitest::LoggedText().size();
    CW::DebugWindow::DisplayWindowTree(root);
    std::string text = guitest::LoggedText().substr(before);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t start = text.find(" - Window ");
    return start == std::string::npos ? text : text.substr(start);
}

// A hidden frame to build toolkit trees in; its windows go with it.
class DumpTreeTest : public testing::Test {
protected:
    void TearDown() override { frame->Destroy(); }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "arbre");
};

TEST_F(DumpTreeTest, SmallTreesGiveTheirGoldenText)
{
    struct Case {
        const char* name;
        // Builds the tree under `frame`; returns the dump's root.
        wxWindow* (*build)(wxFrame* frame);
        const char* expected;
    };
    const std::vector<Case> cases{
        {"a window without sizer or children gives one line",
         [](wxFrame* frame) -> wxWindow* { return new wxPanel(frame); }, " - Window wxPanel[displayed]\n"},
        {"a hidden child no sizer lays out comes first, then the sizer tree with its spacer",
         [](wxFrame* frame) -> wxWindow* {
             auto* panel = new wxPanel(frame);
             auto* sizer = new wxBoxSizer(wxVERTICAL);
             sizer->Add(new wxButton(panel, wxID_ANY, "a"));
             sizer->AddSpacer(10);
             auto* inner = new wxBoxSizer(wxHORIZONTAL);
             inner->Add(new wxButton(panel, wxID_ANY, "b"));
             sizer->Add(inner);
             panel->SetSizer(sizer);
             (new wxButton(panel, wxID_ANY, "libre"))->Hide();
             return panel;
         },
         " - Window wxPanel[displayed]\n"
         "   - 1 non-linked windows :\n"
         "       - Window wxButton[hidden]\n"
         "    - Sizer wxBoxSizer\n"
         "       - Window wxButton[displayed]\n"
         "      - Spacer\n"
         "       - Sizer wxBoxSizer\n"
         "          - Window wxButton[displayed]\n"},
        {"a window laid out by the sizer of a window that is not its parent is marked",
         [](wxFrame* frame) -> wxWindow* {
             auto* root = new wxPanel(frame);
             auto* left = new wxPanel(root);
             auto* right = new wxPanel(root);
             auto* rootSizer = new wxBoxSizer(wxHORIZONTAL);
             rootSizer->Add(left);
             rootSizer->Add(right);
             root->SetSizer(rootSizer);
             auto* stray = new wxButton(left, wxID_ANY, "ailleurs");
             auto* leftSizer = new wxBoxSizer(wxVERTICAL);
             leftSizer->Add(stray);
             left->SetSizer(leftSizer);
             // Moved away, it stays in the sizer of its former parent.
             stray->Reparent(right);
             return root;
         },
         " - Window wxPanel[displayed]\n"
         "    - Sizer wxBoxSizer\n"
         "       - Window wxPanel[displayed]\n"
         "          - Sizer wxBoxSizer\n"
         "            @@@@@@@@@@@@@@@@@ element not in children of parent !!!!!!!!!!!! :\n"
         "             - Window wxButton[displayed]\n"
         "       - Window wxPanel[displayed]\n"
         "         - 1 non-linked windows :\n"
         "             - Window wxButton[displayed]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxWindow* root = c.build(frame);
        EXPECT_EQ(DumpOf(root), c.expected);
        root->Destroy();
    }
}

// With the log taking nothing below informational messages, nothing is logged.
TEST_F(DumpTreeTest, NothingWithoutTheDebugLevel)
{
    wxWindow* root = new wxPanel(frame);
    wxLog::SetLogLevel(wxLOG_Info);
    const size_t before = guitest::LoggedText().size();
    CW::DebugWindow::DisplayWindowTree(root);
    const size_t after = guitest::LoggedText().size();
    wxLog::SetLogLevel(wxLOG_Max);
    EXPECT_EQ(after, before);
    const size_t beforeNull = guitest::LoggedText().size();
    CW::DebugWindow::DisplayWindowTree(nullptr);
    EXPECT_EQ(guitest::LoggedText().size(), beforeNull);
}

// A configured window names its elements: the root sizer, a box sizer kind (itself a toolkit
// sizer), a spacer kind (itself a window) and a field entry.
class DumpConfiguredWindowTest : public entrytest::EntryTest {};

TEST_F(DumpConfiguredWindowTest, ElementsAreNamed)
{
    const DbId box = viewdef::StoreSizer(ordinaryView, viewdef::kTop, CW::SizerElement::BoxSizer, 0,
                                         entrytest::Blob("Colonne", viewdef::BoxRecord(wxVERTICAL)));
    AddEntry(entrytest::kOrdinary, CW::NormalGuiElement::TextType, entrytest::kName, entrytest::Blob("Nom"),
             entrytest::kCards, box);
    viewdef::StoreSizer(ordinaryView, box, CW::SizerElement::SpacerSizer, 1, entrytest::Blob("Vide"));
    CW::ConfigurableWindow* window = Open(entrytest::kOrdinary, card);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Only<CW::TextEntry>(), nullptr);

    // The label is the entry's own window, which no element stands for; on its left in a
    // column, the two share a line of their own.
    EXPECT_EQ(DumpOf(window), " - Window ConfigurableWindow::ConfigurableWindow[displayed]\n"
                              "    - Sizer wxBoxSizer\n"
                              "       - Window ConfigurableWindow::SelectedEntryWindow (Vue)[displayed]\n"
                              "          - Sizer wxBoxSizer\n"
                              "             - Sizer ConfigurableWindow::BoxSizer (Colonne)\n"
                              "                - Sizer ConfigurableWindow::LabelLine\n"
                              "                   - Window wxStaticText[displayed]\n"
                              "                   - Window ConfigurableWindow::TextEntry (Nom)[displayed]\n"
                              "                - Window ConfigurableWindow::Spacer (Vide)[displayed]\n");
}

}  // namespace debugwindowtest
