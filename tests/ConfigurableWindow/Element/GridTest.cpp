// The dialogs' grid: its look and the column widths remembered in the configuration file.

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Element/Grid.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using ConfigurableWindow::Grid;

MyArray<MyString> Labels()
{
    MyArray<MyString> labels;
    labels.AddElement(MyString("Nom"));
    labels.AddElement(MyString("Valeur"));
    return labels;
}

// Builds the preset list in column order, so the first number belongs to column 0; an empty list
// stands for no preset at all.
MyArray<int32_t> Widths(std::initializer_list<int32_t> widths)
{
    MyArray<int32_t> list;
    for (int32_t width : widths)
        list.AddElement(width);
    return list;
}

// Gives each test a fresh top-level frame as parent. Grids that a test does not delete itself go
// away with that frame.
class GridTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "grille");
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only queues the deletion, so the pending events are
        // processed before the base fixture is torn down. A grid writes its column widths when it
        // is destroyed, and that must happen while the configuration is still in place.
        frame->Destroy();
        guitest::ProcessPendingEvents();
        FacadeTest::TearDown();
    }
    wxFrame* frame = nullptr;
};

TEST_F(GridTest, LooksAsSetAndCannotBeEdited)
{
    auto* grid = new Grid(frame, Labels(), MyString("GridLook"), 0, Widths({}));
    EXPECT_EQ(grid->GetNumberCols(), 2);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_EQ(grid->GetColLabelValue(1), "Valeur");
    EXPECT_EQ(grid->GetRowLabelSize(), 0);
    EXPECT_EQ(grid->GetColLabelSize(), 30);
    EXPECT_FALSE(grid->IsEditable());
    EXPECT_FALSE(grid->CanDragColMove());
    EXPECT_TRUE(grid->CanDragColSize(0));
    grid->AppendRows(1);
    // Without a current cell, CanEnableCellControl() would be false whatever the edit settings
    // are. The added row and the cursor make the next check depend on the grid being read-only.
    grid->SetGridCursor(0, 0);
    EXPECT_FALSE(grid->CanEnableCellControl());
}

TEST_F(GridTest, WidthsComeBackUnderTheSameName)
{
    struct Case {
        const char* name;
        const char* stored0;  // nullptr: no key
        int32_t preset0;
        int expected0;
    } cases[] = {
        {"preset, nothing stored", nullptr, 120, 120},
        {"stored wins over preset", "77", 120, 77},
        {"stray text keeps the preset", "large", 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own section, such as GridWidths_none or GridWidths_77, so widths
        // saved by one case cannot be read back by the next.
        const MyString section("GridWidths_%s", c.stored0 == nullptr ? "none" : c.stored0);
        if (c.stored0 != nullptr)
            ConfigurationManager::WriteString(section, "column_0_size", MyString("%s", c.stored0));
        // More preset widths than columns: the extra one is ignored.
        auto* grid = new Grid(frame, Labels(), section, 40, Widths({c.preset0, 90, 300}));
        EXPECT_EQ(grid->GetColSize(0), c.expected0);
        EXPECT_EQ(grid->GetColSize(1), 90);
        // Wider than its header: a narrower one would grow to the header's width.
        grid->SetColSize(1, 95);
        // The destructor is what saves the widths, so the keys can be read right after it. For the
        // "large" case this replaces the stray text with 120.
        delete grid;
        EXPECT_EQ(ConfigurationManager::ReadLong(section, "column_1_size"), 95);
        EXPECT_EQ(ConfigurationManager::ReadLong(section, "column_0_size"), c.expected0);
        // The presets of 10 differ from the stored widths on purpose: getting 95 for column 1
        // proves that the value came from the configuration.
        auto* again = new Grid(frame, Labels(), section, 40, Widths({10, 10}));
        EXPECT_EQ(again->GetColSize(0), c.expected0);
        EXPECT_EQ(again->GetColSize(1), 95);
    }
}

}  // namespace
