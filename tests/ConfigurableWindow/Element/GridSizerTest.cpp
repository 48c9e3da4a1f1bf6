// Grid-bag and flex-grid sizers: their shared record and parameters, the grid-bag placement
// and its toolkit cells, growable rows and columns, the flex-grid's columns and add order, and
// the grid-bag description, on windows built from a definition on the local cache.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/gbsizer.h>

#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/FlexGridSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/GridBagSizer.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;
using E = CW::Element;
using Block = CW::GridBagSizer::CellPlacement::Block_t;
using Grid = CW::BaseGridSizer::Configuration_t;

// The version word that opens a grid record, one per kind of sizer. The two records share one
// layout, so this word is all that tells them apart: GetConfiguration is told which version to
// expect, and a record carrying the other one gives the default.
constexpr uint32_t kGridBag = 11;
constexpr uint32_t kFlexGrid = 0xEF36;

// Copies the array into a vector so that gtest can compare it with a braced list and print both
// sides when they differ.
std::vector<int32_t> Values(const MyArray<int32_t>& array)
{
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < array.GetSize(); ++i)
        values.push_back(array.GetElement(i));
    return values;
}

// An element record with these settings (label on the left unless set otherwise).
Buffer Record(const char* name, uint32_t nbCols = 1, uint32_t nbRows = 1, uint32_t labelPosition = E::LABEL_LEFT,
              bool extendable = true, uint32_t margin = 5)
{
    // Tests that give only a name get a one-by-one block, a label on the left, an extendable
    // control and a margin of 5. The counts come as columns then rows, the reverse of
    // CellPlacement::Place, which takes rows first.
    Blob blob;
    blob.record.name = MyString("%s", name);
    blob.record.nb_cols = nbCols;
    blob.record.nb_rows = nbRows;
    // The position arrives as a plain number so that a test can also store one with no enumerator,
    // as the label table does with 7.
    blob.record.label_position = static_cast<E::LabelPosition_t>(labelPosition);
    blob.record.extendable = extendable;
    blob.record.margin = margin;
    return blob.Write();
}

// Every value goes through uint32_t, so each takes the same four bytes whatever type the caller
// started from. Writing moves the buffer's position, so a test that then reads the same buffer
// must first seek back.
void Words(Buffer& buffer, const std::vector<uint32_t>& words)
{
    for (uint32_t word : words)
        buffer << word;
}

// The MyArray form of `values`.
std::vector<uint32_t> Array(const std::vector<int32_t>& values)
{
    // An array is stored as its version, 1, then its count, then its values: {0, 3} becomes 1, 2,
    // 0, 3, and an empty array becomes 1, 0.
    std::vector<uint32_t> words{1, static_cast<uint32_t>(values.size())};
    for (int32_t value : values)
        words.push_back(static_cast<uint32_t>(value));
    return words;
}

// An element record followed by a grid record written word by word.
Buffer GridBlob(const char* name, uint32_t version, int32_t columns, int32_t rows, const std::vector<int32_t>& fr,
                const std::vector<int32_t>& fc, const std::vector<int32_t>& frp, const std::vector<int32_t>& fcp)
{
    // After the version come the column count and the row count, then four arrays in the order
    // flexible rows, flexible columns, row proportions, column proportions. The proportions pair
    // up by position with the flexible lists, not by row or column number, so {1, 0} with {3, 2}
    // gives column 1 the proportion 3.
    Buffer buffer = Record(name);
    Words(buffer, {version, static_cast<uint32_t>(columns), static_cast<uint32_t>(rows)});
    for (const auto* values : {&fr, &fc, &frp, &fcp})
        Words(buffer, Array(*values));
    return buffer;
}

// --- the record -------------------------------------------------------------------------------

TEST(GridRecord, DamagedOrForeignRecordsGiveTheDefault)
{
    // Each case is the words that follow a valid element record, and whether they should come back
    // as written or be replaced as a whole by the default. No field is ever kept from a refused
    // record.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool readAsWritten;
    };
    const std::vector<int32_t> none;
    // Builds a grid of 4 columns and 3 rows with flexible row 2 of proportion 5; only the column
    // lists vary. `arrayVersion` replaces the leading word of all four arrays, which makes the
    // arrays foreign while the record's own version stays right.
    auto record = [&](uint32_t version, std::vector<int32_t> fc, std::vector<int32_t> fcp, uint32_t arrayVersion = 1) {
        std::vector<uint32_t> words{version, 4, 3};
        for (const auto& values : {std::vector<int32_t>{2}, fc, std::vector<int32_t>{5}, fcp}) {
            auto form = Array(values);
            form[0] = arrayVersion;
            words.insert(words.end(), form.begin(), form.end());
        }
        return words;
    };
    // Both kinds go through the same cases, since they share one reader and differ only in the
    // version they expect.
    for (uint32_t version : {kGridBag, kFlexGrid}) {
        const uint32_t other = version == kGridBag ? kFlexGrid : kGridBag;
        // Drops the last column proportion. The final array still announces two values but holds
        // one, so the reader runs out of data in the middle of an array whose header is valid.
        std::vector<uint32_t> cut = record(version, {0, 3}, {1, 2});
        cut.pop_back();
        const Case cases[] = {
            {"as written", record(version, {0, 3}, {1, 2}), true},
            {"nothing after the element", {}, false},
            {"the other kind's version", record(other, {0, 3}, {1, 2}), false},
            {"two columns, one proportion", record(version, {0, 3}, {1}), false},
            {"an array of version 2", record(version, {0, 3}, {1, 2}, 2), false},
            {"cut short", cut, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(version));
            Buffer buffer = Record("g");
            // Called only to move the position past the element record. The grid words are written
            // from there, and seeking back to `start` afterwards lets GetConfiguration read them.
            E::ParseElementConfiguration(buffer);
            const uint32_t start = buffer.GetSeekPosition();
            Words(buffer, c.words);
            buffer.SetSeekPosition(start);
            const Grid grid = CW::BaseGridSizer::GetConfiguration(buffer, version);
            if (c.readAsWritten) {
                EXPECT_EQ(std::tie(grid.nb_columns, grid.nb_rows), std::make_tuple(4, 3));
                EXPECT_EQ(Values(grid.flexible_rows), std::vector<int32_t>{2});
                EXPECT_EQ(Values(grid.flexible_columns), (std::vector<int32_t>{0, 3}));
                EXPECT_EQ(Values(grid.flexible_rows_prop), std::vector<int32_t>{5});
                EXPECT_EQ(Values(grid.flexible_columns_prop), (std::vector<int32_t>{1, 2}));
            } else {
                // The default is one column and one row, with column 0 stretching at proportion 1
                // and no flexible row. All five fields are checked so that a half-read record
                // can't pass.
                EXPECT_EQ(std::tie(grid.nb_columns, grid.nb_rows), std::make_tuple(1, 1));
                EXPECT_EQ(Values(grid.flexible_rows), none);
                EXPECT_EQ(Values(grid.flexible_columns), std::vector<int32_t>{0});
                EXPECT_EQ(Values(grid.flexible_rows_prop), none);
                EXPECT_EQ(Values(grid.flexible_columns_prop), std::vector<int32_t>{1});
            }
        }
    }
    // Here even the element record is absent, and the reader still gives the default.
    EXPECT_EQ(Values(CW::BaseGridSizer::GetConfiguration(Buffer(100u), kGridBag).flexible_columns),
              std::vector<int32_t>{0});
}

// --- the placement ----------------------------------------------------------------------------

TEST(GridBagPlacement, BlocksAreCutAtTheEdgeAndAtTheFirstTakenCellOfTheirRow)
{
    // `wanted` holds (rows, columns) pairs and `placed` holds row, column, rows, columns. In the
    // first case the second block asks for two columns at (0, 2) of a three-column grid, so it is
    // cut to one and the next block starts at (1, 0).
    struct Case {
        const char* what;
        int32_t columns;
        std::vector<std::pair<uint32_t, uint32_t>> wanted;  // rows, columns
        std::vector<Block> placed;
    } cases[] = {
        {"four blocks, one cut by the edge", 3, {{1, 2}, {1, 2}, {2, 1}, {1, 1}},
         {{0, 0, 1, 2}, {0, 2, 1, 1}, {1, 0, 2, 1}, {1, 1, 1, 1}}},
        {"a block cut by a taller one", 3, {{1, 1}, {2, 1}, {1, 1}, {1, 3}, {1, 1}},
         {{0, 0, 1, 1}, {0, 1, 2, 1}, {0, 2, 1, 1}, {1, 0, 1, 1}, {1, 2, 1, 1}}},
        {"counts of 0 are 1, no column is 1", 0, {{0, 0}, {0, 5}}, {{0, 0, 1, 1}, {1, 0, 1, 1}}},
        {"the cursor skips the lower rows of a block", 2, {{3, 1}, {1, 1}, {1, 1}, {1, 2}},
         {{0, 0, 3, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}}},
    };
    // In the second case, the two-row block at (0, 1) also holds (1, 1). The three-column block
    // placed at (1, 0) is therefore cut to one column, and the block after it skips to (1, 2).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One placement serves the whole case because each Place depends on the cells taken and
        // the cursor left by those before it. A new case needs a fresh one.
        CW::GridBagSizer::CellPlacement placement(c.columns);
        for (size_t i = 0; i < c.wanted.size(); ++i) {
            SCOPED_TRACE(i);
            const Block b = placement.Place(c.wanted[i].first, c.wanted[i].second);
            const Block& e = c.placed[i];
            EXPECT_EQ(std::tie(b.row, b.column, b.rows, b.columns), std::tie(e.row, e.column, e.rows, e.columns));
        }
    }
}

// --- on screen --------------------------------------------------------------------------------

const CW::SizerType kHollowSizer = CW::SizerType::From(-104);

// A sizer kind with neither window nor toolkit sizer for its parent; no toolkit object owns
// it, so the test deletes it once the window is gone.
class HollowSizer : public CW::BoxSizer {
public:
    using CW::BoxSizer::BoxSizer;
    // With no toolkit sizer to offer, the parent has nothing to put in a cell. This lets the tests
    // check how each grid treats a child that can't be placed: the grid-bag gives it no cell, the
    // flex-grid keeps its cells empty.
    wxSizer* GetSizerPtrForParent() override { return nullptr; }
    // Filled by Instanciate and emptied by the fixture's TearDown. It is static because the
    // registered handler is a plain function with no access to the fixture.
    static inline std::vector<HollowSizer*> made;
    static CW::SizerElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                         CW::SizerElement* parent, const Row_t& row, CW::SizerType type)
    {
        // The parent is dereferenced here, so this kind can only be created below another sizer
        // and not at the top of a window.
        made.push_back(new HollowSizer(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id, type,
                                       true, row.DisplayData, row.WindowEntryID));
        return made.back();
    }
};

// Shared fixture for the tests on real windows. The accessors assume that the window's first child
// is the grid under test, so a test adds that sizer at position 0 and calls Open before using
// them.
class GridSizers : public ElementTreeTest {
protected:
    void SetUp() override
    {
        ElementTreeTest::SetUp();
        // The registration outlives a single test, so it is made once per process. A null HTML
        // generator serves as the sign that the kind isn't registered yet, which works because the
        // handler is registered with a generator.
        if (CW::ConfigurableWindow::GetSizerHtmlGenerator(kHollowSizer) == nullptr) {
            CW::ConfigurableWindow::RegisterSizerHandler(kHollowSizer, MyString("Hollow"), &HollowSizer::Instanciate,
                                                         &CW::BoxSizer::HtmlGenerator);
        }
    }
    void TearDown() override
    {
        // The base class goes first, because the window still refers to the hollow sizers until it
        // is gone. Clearing the list afterwards keeps the next test from deleting the same objects
        // again.
        ElementTreeTest::TearDown();
        for (HollowSizer* hollow : HollowSizer::made)
            delete hollow;
        HollowSizer::made.clear();
    }

    // The window's first child as a grid-bag sizer, and its toolkit grid.
    CW::GridBagSizer& GridBag() { return *static_cast<CW::GridBagSizer*>(window->GetChild(0)); }
    // The cast is unchecked and holds only when the first child is a grid-bag sizer. The flex-grid
    // tests fetch their own toolkit sizer instead.
    wxGridBagSizer& Toolkit() { return *static_cast<wxGridBagSizer*>(GridBag().GetSizerPtrForParent()); }
    // Valid only for children that are test entries; a child sizer at this index must not be
    // fetched this way.
    TestEntry& Field(uint32_t i) { return *static_cast<TestEntry*>(window->GetChild(0)->GetChild(i)); }

    // "(row,col)(rows,cols)" of `item` in the toolkit grid, "-" when it is not there.
    std::string Cell(wxWindow* item)
    {
        // A null pointer is accepted so that an entry without a button can be passed directly.
        // FindItem comes first because the toolkit raises an assertion when asked for the position
        // of an item it does not hold.
        if (item == nullptr || Toolkit().FindItem(item) == nullptr)
            return "-";
        return Text(Toolkit().GetItemPosition(item), Toolkit().GetItemSpan(item));
    }
    std::string Cell(wxSizer* item)
    {
        if (Toolkit().FindItem(item) == nullptr)
            return "-";
        return Text(Toolkit().GetItemPosition(item), Toolkit().GetItemSpan(item));
    }
    static std::string Text(const wxGBPosition& at, const wxGBSpan& span)
    {
        // "(0,1)(2,4)" means toolkit row 0, column 1, spanning two rows and four columns. These
        // are toolkit cells: one logical cell of the grid-bag covers two toolkit rows and three
        // toolkit columns.
        return "(" + std::to_string(at.GetRow()) + "," + std::to_string(at.GetCol()) + ")(" +
               std::to_string(span.GetRowspan()) + "," + std::to_string(span.GetColspan()) + ")";
    }

    // The index of the first parameter row the grid family appends.
    uint32_t OwnRows(CW::Element& element)
    {
        // An element lists its general parameters before those of the grid. Looking for the column
        // count by name keeps the tests independent of how many rows come first.
        const auto rows = element.GetParameters();
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            if (rows.GetElement(i).name == MyString("Nb colonnes :"))
                return i;
        }
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded and the test goes on with row 0.
        ADD_FAILURE() << "no grid parameters";
        return 0;
    }
    // `own` counts from the "Nb colonnes :" row. For two stretching columns, 0 is the count, 1 and
    // 2 are the columns' stretch marks, 3 and 4 their proportions, and the rows start at 5. A
    // proportion is listed only for a column or row that stretches, so the later offsets shift
    // when a mark changes. The offset is looked up again on each call.
    void Set(CW::Element& element, uint32_t own, int32_t number, bool flag = false)
    {
        CW::ViewConfigurator::ParameterValue_t value;
        value.number = number;
        value.flag = flag;
        element.SetParameter(OwnRows(element) + own, value);
    }
};

// Block sizes come from each child's own record. With three logical columns, A takes columns 0 and
// 1. B also asks for two but is cut at the edge to the last one, toolkit column 6 and three wide.
// C starts logical row 1, toolkit row 2, and its two rows make four toolkit rows; D goes beside
// it.
TEST_F(GridSizers, SizerChildrenTakeTheirBlocksAndTheStoredRowCountGrows)
{
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 3, 1, {}, {}, {}, {}));
    AddSizer(grid, CW::SizerElement::BoxSizer, 0, Record("A", 2, 1));
    AddSizer(grid, CW::SizerElement::BoxSizer, 1, Record("B", 2, 1));
    AddSizer(grid, kHollowSizer, 2, Record("hollow", 1, 1));
    AddSizer(grid, CW::SizerElement::BoxSizer, 3, Record("C", 1, 2));
    AddSizer(grid, CW::SizerElement::BoxSizer, 4, Record("D", 1, 1));
    Open();
    ASSERT_NE(dynamic_cast<CW::GridBagSizer*>(window->GetChild(0)), nullptr);
    // Child sizers are found in the toolkit grid by the sizer they hand to their parent, so this
    // can't be used for child 2, which has none.
    auto sizerOf = [&](uint32_t i) { return GridBag().GetChild(i)->GetSizerPtrForParent(); };
    // The hollow child takes no cell and does not move the cursor.
    EXPECT_EQ(Cell(sizerOf(0)), "(0,0)(2,6)");
    EXPECT_EQ(Cell(sizerOf(1)), "(0,6)(2,3)");
    EXPECT_EQ(Cell(sizerOf(3)), "(2,0)(4,3)");
    EXPECT_EQ(Cell(sizerOf(4)), "(2,3)(2,3)");
    // Five children were added, but only four reached the toolkit grid.
    EXPECT_EQ(Toolkit().GetItemCount(), 4u);
    EXPECT_EQ(GridBag().GetGridConfiguration().nb_rows, 2);  // C's block reaches row 2
    EXPECT_EQ(std::string(GridBag().GetName().GetCString()), "g");

    // Saving under new ids leaves the loaded rows alone. Reading the saved data back shows that
    // the grown row count is stored and not only held in memory.
    const DbId saved = GridBag().SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, 0);
    const Buffer stored = ConfigurableWindowGUISizerAccess::GetDisplayData(saved);
    // The result is not needed; the call moves the read position to the start of the grid record.
    E::ParseElementConfiguration(stored);
    EXPECT_EQ(CW::BaseGridSizer::GetConfiguration(stored, kGridBag).nb_rows, 2);
}

// Covers each label position with and without a button. Every entry is as wide as the grid, so
// entry i starts at toolkit row 2i and the expected cells can be read one entry at a time.
TEST_F(GridSizers, LabelsAndButtonsGetCellsOfTheirOwn)
{
    // One entry per logical row, each two logical columns wide.
    struct Case {
        // The label on the left takes the block's first toolkit column and the button its last,
        // leaving the control 6 - 1 - 1 = 4 columns. A label above moves the control to the second
        // toolkit row, where it gets the full width, and the button stays in the label's row.
        // Position 7 has no enumerator and is laid out like a label on the left.
        uint32_t labelPosition;
        bool button;
        const char* label;  // "hidden" when not shown
        const char* control;
        const char* buttonCell;
    } cases[] = {
        {E::NO_LABEL, false, "hidden", "(0,0)(2,6)", "-"},
        {E::NO_LABEL, true, "hidden", "(2,0)(2,5)", "(2,5)(1,1)"},
        {E::LABEL_ABOVE, false, "(4,0)(1,3)", "(5,0)(1,6)", "-"},
        {E::LABEL_ABOVE, true, "(6,0)(1,2)", "(7,0)(1,6)", "(6,2)(1,1)"},
        {E::LABEL_LEFT, false, "(8,0)(1,1)", "(8,1)(2,5)", "-"},
        {E::LABEL_LEFT, true, "(10,0)(1,1)", "(10,1)(2,4)", "(10,5)(1,1)"},
        {7, true, "(12,0)(1,1)", "(12,1)(2,4)", "(12,5)(1,1)"},
    };
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 2, 1, {}, {0, 1}, {}, {1, 1}));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        // Alternating the extendable flag covers both sets of toolkit flags, and the margin of 4
        // differs from Record's default, so the border check can't pass by accident.
        AddEntry(grid, i, Record(c.button ? "with button" : "alone", 2, 1, c.labelPosition, i % 2 == 0, 4));
    }
    Open();
    std::vector<wxButton*> dropped;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].button) {
            // The pointers are kept because the first layout may already have put these buttons in
            // the grid, and the entry no longer leads to them once its field is null.
            dropped.push_back(Field(i).button);
            Field(i).button->Hide();
            Field(i).button = nullptr;  // the entry has no button now; the window stays in the panel
        }
    }
    // The layout made by Open used the buttons as they were then. Clearing the field changes
    // nothing on screen until the sizer places its children again.
    GridBag().ReconfigureSizer(true);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TestEntry& e = Field(i);
        // The label object exists even for NO_LABEL and is then only hidden, so visibility is
        // checked before its cell.
        const std::string label = e.GetLabelPtr()->IsShown() ? Cell(e.GetLabelPtr()) : "hidden";
        EXPECT_EQ(label, cases[i].label);
        EXPECT_EQ(Cell(&e), cases[i].control);
        EXPECT_EQ(Cell(e.button), cases[i].buttonCell);
        const wxSizerItem* control = Toolkit().FindItem(&e);
        ASSERT_NE(control, nullptr);
        // The extendable setting decides wxEXPAND, and the element's margin becomes the border on
        // all sides. A button takes the same flags as its control.
        EXPECT_EQ(control->GetFlag(), e.IsExtendable() ? (wxALL | wxEXPAND) : wxALL);
        EXPECT_EQ(control->GetBorder(), 4);
        if (e.button != nullptr) {
            EXPECT_EQ(Toolkit().FindItem(e.button)->GetFlag(), control->GetFlag());
        }
    }
    // The second layout must let go of items that the entries no longer own, or an invisible
    // button would keep its cell.
    for (wxButton* button : dropped)
        EXPECT_EQ(Toolkit().FindItem(button), nullptr);

    // On screen: a label on the left stands left of its control, one above stands over it, and
    // a button stands right of its control.
    ASSERT_TRUE(guitest::WaitUntil([&] { return Field(5).GetSize().GetWidth() > 10; }));
    const wxRect left = Field(5).GetRect();
    const wxRect above = Field(3).GetRect();
    EXPECT_LT(Field(5).GetLabelPtr()->GetRect().GetRight(), left.GetLeft());
    EXPECT_LE(Field(3).GetLabelPtr()->GetRect().GetBottom(), above.GetTop());
    EXPECT_LE(left.GetRight(), Field(5).button->GetRect().GetLeft());
    EXPECT_LT(Field(3).button->GetRect().GetBottom(), above.GetTop());
    SaveScreenshot("grid-bag.png");
}

// A flexible column c stretches toolkit column 3c + 1, which holds the control, and a flexible row
// r stretches toolkit row 2r + 1. Columns 0, 2 and 1 give toolkit 1, 7 and 4, and rows 0 and 4
// give 1 and 9. The entries fill six columns and two rows, so 7 and 9 must not be applied.
TEST_F(GridSizers, GrowableRowsAndColumnsAreAppliedWithinTheGridAndUndoneFirst)
{
    // Three columns, two 1-by-1 entries: the toolkit grid is 6 wide and 2 high, so flexible
    // column 2 (toolkit 7) and row 4 (toolkit 9) lie beyond it.
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 3, 1, {0, 4}, {0, 2, 1}, {2, 1}, {3, 1, 2}));
    AddEntry(grid, 0, Record("e"));
    AddEntry(grid, 1, Record("f"));
    Open();
    ASSERT_EQ(std::make_pair(Toolkit().GetCols(), Toolkit().GetRows()), std::make_pair(6, 2));
    // Puts columns and rows in one list, rows offset by 100, so {1, 4, 101} means columns 1 and 4
    // and row 1. The loops run to 9, past the grid's own size, to catch an index applied beyond
    // it.
    auto growable = [&] {
        std::vector<int> columns;
        for (int c = 0; c < 10; ++c) {
            if (Toolkit().IsColGrowable(c))
                columns.push_back(c);
        }
        for (int r = 0; r < 10; ++r) {
            if (Toolkit().IsRowGrowable(r))
                columns.push_back(100 + r);
        }
        return columns;
    };
    EXPECT_EQ(growable(), (std::vector<int>{1, 4, 101}));
    // Column 1 stops stretching: undone before the next placement, and what was never applied
    // is not undone (the toolkit would refuse).
    Set(GridBag(), 2, 0, false);
    EXPECT_EQ(Values(GridBag().GetGridConfiguration().flexible_columns), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(growable(), (std::vector<int>{1, 101}));
    // A further layout with nothing changed must undo and apply the same set again, and column 7
    // must still be left out of both steps.
    GridBag().ReconfigureSizer(true);
    EXPECT_EQ(growable(), (std::vector<int>{1, 101}));
}

// The record lists the columns as {1, 0} with proportions {3, 2}. The parameters are still shown
// in column order, so column 1 on screen has proportion 2 and column 2 has 3. Labels count from 1
// while the stored indices count from 0.
TEST_F(GridSizers, ParametersFollowTheGridAndANewColumnCountKeepsTheRowsThatStillExist)
{
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 2, 2, {}, {1, 0}, {}, {3, 2}));
    AddEntry(grid, 0, Record("e"));
    Open(true);
    CW::GridBagSizer& sizer = GridBag();
    const auto rows = sizer.GetParameters();
    const uint32_t own = OwnRows(sizer);
    using P = CW::ViewConfigurator;
    struct Row {
        const char* name;
        uint32_t kind;
        int32_t number;
        bool flag;
    } expected[] = {
        {"Nb colonnes :", P::PARAMETER_NUMBER, 2, false},        {"Colonne 1 : extensible :", P::PARAMETER_BOOLEAN, 0, true},
        {"Colonne 2 : extensible :", P::PARAMETER_BOOLEAN, 0, true}, {"Colonne 1 : proportion :", P::PARAMETER_NUMBER, 2, false},
        {"Colonne 2 : proportion :", P::PARAMETER_NUMBER, 3, false}, {"Rangee 1 : extensible :", P::PARAMETER_BOOLEAN, 0, false},
        {"Rangee 2 : extensible :", P::PARAMETER_BOOLEAN, 0, false},
    };
    // Checked before the loop, which reads a fixed number of rows from `own` on.
    ASSERT_EQ(rows.GetSize(), own + std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows.GetElement(own + i);
        EXPECT_STREQ(row.name.GetCString(), expected[i].name);
        EXPECT_EQ(row.kind, expected[i].kind);
        if (row.kind == P::PARAMETER_NUMBER) {
            EXPECT_EQ(row.value.number, expected[i].number);
            EXPECT_EQ(row.maximum, 10);
        } else {
            EXPECT_EQ(row.value.flag, expected[i].flag);
        }
    }
    // The grid can't be given fewer than one column, while a proportion may be 0.
    EXPECT_EQ(rows.GetElement(own).minimum, 1);
    EXPECT_EQ(rows.GetElement(own + 3).minimum, 0);

    // Offset 3 is the proportion of the first column, index 0. That column is second in the stored
    // list, so the 7 lands in the second slot.
    Set(sizer, 3, 7);
    EXPECT_EQ(Values(sizer.GetGridConfiguration().flexible_columns_prop), (std::vector<int32_t>{3, 7}));
    // Ticking the row adds its proportion as a new parameter at offset 7. The two calls must stay
    // in this order, because the second one addresses a row that the first creates.
    Set(sizer, 6, 0, true);  // row 2 stretches
    Set(sizer, 7, 4);        // with proportion 4
    EXPECT_EQ(Values(sizer.GetGridConfiguration().flexible_rows), std::vector<int32_t>{1});
    EXPECT_EQ(Values(sizer.GetGridConfiguration().flexible_rows_prop), std::vector<int32_t>{4});

    // One column: column 1 (the second) goes with its proportion; row 1 is below nb_rows and
    // stays.
    Set(sizer, 0, 1);
    // The list and its proportions must shrink together. Index 1 goes with its 3, leaving index 0
    // with the 7 set above; were only the index removed, column 0 would inherit 3.
    const Grid& after = sizer.GetGridConfiguration();
    EXPECT_EQ(after.nb_columns, 1);
    EXPECT_EQ(Values(after.flexible_columns), std::vector<int32_t>{0});
    EXPECT_EQ(Values(after.flexible_columns_prop), std::vector<int32_t>{7});
    EXPECT_EQ(Values(after.flexible_rows), std::vector<int32_t>{1});
    // The six rows left are the column count, the stretch mark and proportion of the one column,
    // two row marks and the proportion of the second row.
    EXPECT_EQ(sizer.GetParameters().GetSize(), own + 6);
}

// Changing the column count also filters the flexible rows. With two rows, index 1 stays with its
// proportion 5 and index 3 goes with its 6; among the columns, index 2 goes with its 4.
TEST_F(GridSizers, ANewColumnCountDropsTheFlexibleRowsNotBelowTheRowCount)
{
    // A stored record may name a row the grid does not offer (3 with two rows).
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 3, 2, {1, 3}, {0, 2}, {5, 6}, {1, 4}));
    AddEntry(grid, 0, Record("e", 3, 1));
    Open();
    Set(GridBag(), 0, 2);
    const Grid& after = GridBag().GetGridConfiguration();
    EXPECT_EQ(Values(after.flexible_columns), std::vector<int32_t>{0});
    EXPECT_EQ(Values(after.flexible_columns_prop), std::vector<int32_t>{1});
    EXPECT_EQ(Values(after.flexible_rows), std::vector<int32_t>{1});
    EXPECT_EQ(Values(after.flexible_rows_prop), std::vector<int32_t>{5});
    EXPECT_EQ(Toolkit().GetCols(), 6);
    // Two logical columns make six toolkit columns. The label on the left takes column 0 and the
    // button column 5, so the control spans 1 to 4.
    EXPECT_EQ(Cell(&Field(0)), "(0,1)(2,4)");  // cut to the two columns left
}

// --- the flex-grid ----------------------------------------------------------------------------

TEST_F(GridSizers, FlexGridColumnsFollowTheirLabelsAndButtonsAndCellsComeInAddOrder)
{
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::FlexGridSizer, 0,
                               GridBlob("f", kFlexGrid, 2, 1, {1, 6}, {0, 1}, {2, 1}, {1, 3}));
    AddEntry(grid, 0, Record("G0", 1, 1, E::LABEL_LEFT));
    AddEntry(grid, 1, Record("G1", 1, 1, E::NO_LABEL));
    AddEntry(grid, 2, Record("G2", 1, 1, E::NO_LABEL));
    AddSizer(grid, CW::SizerElement::BoxSizer, 3, Record("S3"));
    AddSizer(grid, kHollowSizer, 4, Record("hollow"));  // its cells stay, so G5 keeps column 1
    AddEntry(grid, 5, Record("G5", 1, 1, E::NO_LABEL));
    Open();
    auto& sizer = *dynamic_cast<CW::FlexGridSizer*>(window->GetChild(0));
    auto& toolkit = *static_cast<wxFlexGridSizer*>(sizer.GetSizerPtrForParent());
    // Valid for children 0, 1, 2 and 5 only; 3 and 4 are sizers.
    auto field = [&](uint32_t i) -> TestEntry& { return *static_cast<TestEntry*>(sizer.GetChild(i)); };
    // G1 and G5 (column 1) have a button.
    for (uint32_t i : {0u, 2u})
        field(i).button = nullptr;
    sizer.ReconfigureSizer(true);

    EXPECT_EQ(toolkit.GetCols(), 4);  // column 0: label and control; column 1: control and button
    wxSizer* s3 = sizer.GetChild(3)->GetSizerPtrForParent();
    struct Item {
        wxWindow* window;
        wxSizer* sizer;
    };
    // The toolkit fills its cells in add order, so a cell without content needs a spacer, or
    // everything after it would slide. The twelve items are three rows of four: G2 is preceded by
    // a spacer in the label column, S3 is followed by one in the button column, and the hollow
    // child leaves two.
    const std::vector<Item> expected{
        {field(0).GetLabelPtr(), nullptr}, {&field(0), nullptr}, {&field(1), nullptr}, {field(1).button, nullptr},
        {nullptr, nullptr},                {&field(2), nullptr}, {nullptr, s3},        {nullptr, nullptr},
        {nullptr, nullptr},                {nullptr, nullptr},   {&field(5), nullptr}, {field(5).button, nullptr},
    };
    ASSERT_EQ(toolkit.GetItemCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const wxSizerItem* item = toolkit.GetItem(i);
        EXPECT_EQ(item->GetWindow(), expected[i].window);
        EXPECT_EQ(item->GetSizer(), expected[i].sizer);
        if (expected[i].window == nullptr && expected[i].sizer == nullptr) {
            EXPECT_TRUE(item->IsSpacer());
        }
        EXPECT_EQ(item->GetBorder(), 0);
    }
    EXPECT_EQ(toolkit.GetItem(size_t{1})->GetProportion(), 1);
    EXPECT_EQ(toolkit.GetItem(size_t{1})->GetFlag(), wxALL | wxEXPAND);
    // The index is typed because a bare 0 could also be a null window or sizer pointer, which
    // GetItem accepts too. The label is not expanded, whereas the control next to it is.
    EXPECT_EQ(toolkit.GetItem(size_t{0})->GetFlag(), wxALL);
    EXPECT_FALSE(field(1).GetLabelPtr()->IsShown());
    EXPECT_FALSE(field(2).GetLabelPtr()->IsShown());
    EXPECT_TRUE(field(0).GetLabelPtr()->IsShown());
    // Six children in two columns fill three rows, and that replaces the stored count of 1. The
    // hollow child counts because its cells are kept.
    EXPECT_EQ(sizer.GetGridConfiguration().nb_rows, 3);

    // Control columns 1 and 2 stretch; flexible row 1 reaches the grid, row 6 lies beyond it.
    std::vector<int> growable;
    for (int c = 0; c < 4; ++c) {
        if (toolkit.IsColGrowable(c))
            growable.push_back(c);
    }
    for (int r = 0; r < 8; ++r) {
        if (toolkit.IsRowGrowable(r))
            growable.push_back(100 + r);
    }
    // Logical column 0 has its control in toolkit column 1, after the label, and logical column 1
    // in toolkit column 2, before the button. Rows are not doubled as in the grid-bag, so flexible
    // row 1 is toolkit row 1.
    EXPECT_EQ(growable, (std::vector<int>{1, 2, 101}));
    Set(sizer, 1, 0, false);  // column 1 (logical 0) stops stretching
    EXPECT_FALSE(toolkit.IsColGrowable(1));
    EXPECT_TRUE(toolkit.IsColGrowable(2));
}

// A label above its control shares the control's cell, the label first; only labels on the
// left take a column of their own.
TEST_F(GridSizers, FlexGridLabelsAboveShareTheirControlsCell)
{
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::FlexGridSizer, 0,
                               GridBlob("f", kFlexGrid, 1, 1, {}, {0}, {}, {1}));
    AddEntry(grid, 0, Record("above", 1, 1, E::LABEL_ABOVE));
    AddEntry(grid, 1, Record("left", 1, 1, E::LABEL_LEFT));
    Open();
    auto& sizer = *dynamic_cast<CW::FlexGridSizer*>(window->GetChild(0));
    auto& toolkit = *static_cast<wxFlexGridSizer*>(sizer.GetSizerPtrForParent());
    auto field = [&](uint32_t i) -> TestEntry& { return *static_cast<TestEntry*>(sizer.GetChild(i)); };
    for (uint32_t i : {0u, 1u})
        field(i).button = nullptr;
    // Laid out twice: the line made by the first layout goes with the second.
    sizer.ReconfigureSizer(true);
    sizer.ReconfigureSizer(true);
    EXPECT_EQ(toolkit.GetCols(), 2);  // the left label's column, then the controls'
    ASSERT_EQ(toolkit.GetItemCount(), 4u);
    EXPECT_TRUE(toolkit.GetItem(size_t{0})->IsSpacer());
    // The label and control are held by a nested vertical sizer that takes a single cell. Two
    // items in it after two layouts show that nothing was left over from the first.
    wxSizer* line = toolkit.GetItem(size_t{1})->GetSizer();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetItemCount(), 2u);
    EXPECT_EQ(line->GetItem(size_t{0})->GetWindow(), field(0).GetLabelPtr());
    EXPECT_EQ(line->GetItem(size_t{1})->GetWindow(), &field(0));
    EXPECT_EQ(static_cast<wxBoxSizer*>(line)->GetOrientation(), wxVERTICAL);
    EXPECT_EQ(toolkit.GetItem(size_t{2})->GetWindow(), field(1).GetLabelPtr());
    EXPECT_EQ(toolkit.GetItem(size_t{3})->GetWindow(), &field(1));
    EXPECT_TRUE(field(0).GetLabelPtr()->IsShown());
    // The only logical column stretches at its control, which is toolkit column 1 because the
    // label column comes first.
    EXPECT_TRUE(toolkit.IsColGrowable(1));
}

TEST_F(GridSizers, RecordsAreWrittenInTheirFixedWidthsUnderTheirVersion)
{
    // Nothing after the element record, or nothing at all: the default, written back as
    // thirteen words; an empty row takes the kind's default name.
    struct Case {
        CW::SizerType type;
        Buffer data;
        uint32_t version;
        const char* name;
    } cases[] = {
        {CW::SizerElement::FlexGridSizer, Record("f"), kFlexGrid, "f"},
        {CW::SizerElement::GidBagSizer, Record("g"), kGridBag, "g"},
        {CW::SizerElement::FlexGridSizer, Buffer(100u), kFlexGrid, "Positionneur Flex-Grid"},
        {CW::SizerElement::GidBagSizer, Buffer(100u), kGridBag, "Positionneur Grid-Bag"},
    };
    // The four sizers sit side by side at the top of the window, in table order, so child i
    // matches case i.
    for (uint32_t i = 0; i < std::size(cases); ++i)
        AddSizer(DbId(DbId::NEW_ID), cases[i].type, static_cast<int32_t>(i), cases[i].data);
    Open();
    ASSERT_EQ(window->GetNbChildren(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CW::Element& sizer = *window->GetChild(i);
        EXPECT_STREQ(sizer.GetName().GetCString(), cases[i].name);
        const DbId saved = sizer.SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, i);
        const Buffer stored = ConfigurableWindowGUISizerAccess::GetDisplayData(saved);
        // Skips the element record, so the words read below belong to the grid record alone.
        E::ParseElementConfiguration(stored);
        std::vector<uint32_t> words;
        // Reads until fewer than four bytes are left. The check for zero remaining bytes then
        // proves that every field is a whole word and that nothing trails the record.
        while (stored.GetRemainingReadSize() >= 4) {
            uint32_t word = 0;
            stored >> word;
            words.push_back(word);
        }
        EXPECT_EQ(stored.GetRemainingReadSize(), 0u);
        // Version, 1 column, 1 row, then the arrays: no flexible rows (1, 0), flexible column 0
        // (1, 1, 0), no row proportions (1, 0) and column proportion 1 (1, 1, 1). That makes 3 + 2
        // + 3 + 2 + 3 = 13 words.
        EXPECT_EQ(words, (std::vector<uint32_t>{cases[i].version, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1}));
    }
}

// --- the description --------------------------------------------------------------------------

const CW::NormalEntryType kDescribedEntry = CW::NormalEntryType::From(-105);
// Gets one value per entry described, telling whether the id handed to the generator had its
// synchronised part. It is global because the generator is a plain function; the fixture's SetUp
// clears it.
std::vector<bool> completedIds;

// Describes a test entry as its name; a label when its position is not NO_LABEL, a button when
// its name ends with '+'.
void DescribeWithCells(const CW::HtmlGeneratorGuiElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
{
    // The control, its label and its button are returned as separate fragments, with flags for the
    // last two. The grid uses them to give each fragment a cell of its own.
    completedIds.push_back(data.id.HasDbSyncFK());
    generated.elementConfiguration = E::ParseElementConfiguration(data.configuration);
    const std::string name = generated.elementConfiguration.name.GetCString();
    generated.json.Append("{\"entry\":\"%s\"}", name.c_str());
    generated.html.Append("<i>%s</i>", name.c_str());
    if (generated.elementConfiguration.label_position != E::NO_LABEL) {
        generated.labelHtml.Append("<b>%s</b>", name.c_str());
        generated.hasLabel = true;
    }
    // The empty check must come first, since back() on an empty string is undefined.
    if (!name.empty() && name.back() == '+') {
        generated.labelAfterHtml = MyString("<u/>");
        generated.hasLabelAfter = true;
    }
}

// These tests call a generator directly on the stored rows and never open a window, so the
// description is built from the saved records alone.
class GridBagDescriptions : public GridSizers {
protected:
    void SetUp() override
    {
        GridSizers::SetUp();
        completedIds.clear();
        if (CW::ConfigurableWindow::GetGuiHtmlGenerator(kDescribedEntry) == nullptr) {
            CW::ConfigurableWindow::RegisterNormalGuiHandler(kDescribedEntry, MyArray<CW::FieldType>(),
                                                             MyArray<CW::FieldType>(), MyString("Described"),
                                                             &TestEntry::Instanciate, &DescribeWithCells);
        }
    }
    // Fills in what a generator needs: the full id, the stored configuration and the window entry
    // whose children are looked up. The generator is a parameter so that the flex-grid's can be
    // run on the same row.
    std::pair<std::string, std::string> Describe(const DbId& id,
                                                 void (*generator)(const CW::HtmlGeneratorSizerElementData_t&,
                                                                   CW::HtmlGeneratorGeneratedData_t&) =
                                                     &CW::GridBagSizer::HtmlGenerator)
    {
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        CW::HtmlGeneratorSizerElementData_t data;
        data.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(id);
        data.configuration = ConfigurableWindowGUISizerAccess::GetDisplayData(id);
        data.windowEntryId = entry;
        generator(data, generated);
        return {generated.json.GetCString(), generated.html.GetCString()};
    }
    // The expected element part, with defaults that match those of Record. The name appears
    // encoded in the JSON, so callers pass the encoded text.
    static std::string Element(const char* base64, int labelPosition = 1, bool extendable = true)
    {
        return std::string("{\"extendable\":") + (extendable ? "true" : "false") +
               ",\"nb_cols\":1,\"nb_rows\":1,\"margin\":5,\"label_position\":" + std::to_string(labelPosition) +
               ",\"read_write_status\":0,\"tab_order\":1, \"name\":\"" + base64 + "\", \"switch_posthook_script\":\"\"}";
    }
    // The part of the HTML before the first cell, including the opening of the first table row.
    // Columns are counted in thirds of a logical column, as in the toolkit grid, but rows are not
    // doubled: one column and one row give 3 and 1.
    static std::string Frame(int cols, int rows, const char* growableCols, const char* growableRows,
                             const char* colsProportions, const char* rowsProportions)
    {
        return "<div class='flexgrid' style='height:100%;width:100%' nb_cols='" + std::to_string(cols) + "' nb_rows='" +
               std::to_string(rows) + "' growable_cols='" + growableCols + "' growable_rows='" + growableRows +
               "' cols_proportions='" + colsProportions + "' rows_proportions='" + rowsProportions +
               "'><table class='grid_bag_sizer'><tr>\n";
    }
};

TEST_F(GridBagDescriptions, AnEmptyDefaultGridAndThePlacedCellsOfItsChildren)
{
    const DbId empty = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0, Record("g"));
    const auto [json, html] = Describe(empty);
    EXPECT_EQ(json, "{\"type\":\"grid-bag-sizer\",\"element\":" + Element("Zw==") +
                        ",\"config\":{\"nb_columns\":1,\"nb_rows\":1,\"flexible_rows\":[],\"flexible_columns\":[0],"
                        "\"flexible_rows_prop\":[],\"flexible_columns_prop\":[1]},\"children\":[]}");
    // The JSON keeps the logical index 0 for the flexible column, while the HTML gives its control
    // column, 3 * 0 + 1 = 1.
    EXPECT_EQ(html, Frame(3, 1, "1", "", "1", "") + "</tr></table></div>\n");

    // X with a label, no button, extendable; Y with a button, no label, not extendable.
    const DbId pair = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 1,
                               GridBlob("p", kGridBag, 2, 1, {0}, {0, 1}, {2}, {1, 3}));
    AddEntry(pair, 0, Record("X", 1, 1, E::LABEL_LEFT, true), kDescribedEntry);
    AddEntry(pair, 1, Record("Y+", 1, 1, E::NO_LABEL, false), kDescribedEntry);
    const auto [pairJson, pairHtml] = Describe(pair);
    EXPECT_EQ(pairJson, "{\"type\":\"grid-bag-sizer\",\"element\":" + Element("cA==") +
                            ",\"config\":{\"nb_columns\":2,\"nb_rows\":1,\"flexible_rows\":[0],\"flexible_columns\":[0,1],"
                            "\"flexible_rows_prop\":[2],\"flexible_columns_prop\":[1,3]},\"children\":["
                            "{\"entry\":\"X\"},{\"entry\":\"Y+\"}]}");
    // Each entry owns three columns. X uses 0 for its label and, having no button, 1 and 2 for its
    // control; Y+ has no label, so its control takes 3 and 4 and its button 5. Only the cells of
    // the controls carry the expand attributes. Flexible columns 0 and 1 become 1 and 4, while
    // flexible row 0 stays 0.
    EXPECT_EQ(pairHtml, Frame(6, 1, "1,4", "0", "1,3", "2") +
                            "<td col_id='0' row_id='0' colspan='1' rowspan='1'><b>X</b></td>"
                            "<td col_id='1' row_id='0' colspan='2' rowspan='1' expand_h='1' expand_v='1'><i>X</i></td>"
                            "<td col_id='3' row_id='0' colspan='2' rowspan='1' expand_h='0' expand_v='0'><i>Y+</i></td>"
                            "<td col_id='5' row_id='0' colspan='1' rowspan='1'><u/></td>"
                            "</tr></table></div>\n");
    // Each child got its row's id with the synchronised identity.
    EXPECT_EQ(completedIds, (std::vector<bool>{true, true}));
}

TEST_F(GridBagDescriptions, ARowBreakAFillerCellAndAChildWithoutGenerator)
{
    // A two rows high at (0, 0), B at (0, 1), C after the row break at (1, 1); the child
    // without a generator takes no cell and is described as not supported with the grid's own
    // element record.
    const DbId grid = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::GidBagSizer, 0,
                               GridBlob("g", kGridBag, 2, 1, {}, {}, {}, {}));
    AddEntry(grid, 0, Record("A", 1, 2, E::NO_LABEL), kDescribedEntry);
    AddEntry(grid, 1, Record("B", 1, 1, E::NO_LABEL), kDescribedEntry);
    AddEntry(grid, 2, Record("unknown"), CW::NormalEntryType::From(-999));
    AddEntry(grid, 3, Record("C", 1, 1, E::NO_LABEL), kDescribedEntry);
    const auto [json, html] = Describe(grid);
    // The unsupported child keeps its place among the JSON children even though it has no cell.
    // The configuration still shows the stored row count of 1, whereas the HTML frame below counts
    // the two rows that the placement used.
    EXPECT_EQ(json, "{\"type\":\"grid-bag-sizer\",\"element\":" + Element("Zw==") +
                        ",\"config\":{\"nb_columns\":2,\"nb_rows\":1,\"flexible_rows\":[],\"flexible_columns\":[],"
                        "\"flexible_rows_prop\":[],\"flexible_columns_prop\":[]},\"children\":["
                        "{\"entry\":\"A\"},{\"entry\":\"B\"},{\"type\":\"not-supported-GridBagSizer\",\"element\":" +
                        Element("Zw==") + ",\"config\":{},\"children\":[]},{\"entry\":\"C\"}]}");
    // C asks for one cell, and the first free one after B is (1, 1), because A also holds (1, 0).
    // The second table row therefore opens with an empty cell three columns wide before C at
    // column 3.
    EXPECT_EQ(html, Frame(6, 2, "", "", "", "") +
                        "<td col_id='0' row_id='0' colspan='3' rowspan='2' expand_h='1' expand_v='1'><i>A</i></td>"
                        "<td col_id='3' row_id='0' colspan='3' rowspan='1' expand_h='1' expand_v='1'><i>B</i></td>"
                        "</tr><tr>"
                        "<td col_id='0' row_id='1' colspan='3' rowspan='1'></td>"
                        "<td col_id='3' row_id='1' colspan='3' rowspan='1' expand_h='1' expand_v='1'><i>C</i></td>"
                        "</tr></table></div>\n");

    // The flex-grid's generator describes no children: it gives the not-supported form, which
    // still carries the element's own record.
    const auto [flexJson, flexHtml] = Describe(grid, &CW::FlexGridSizer::HtmlGenerator);
    EXPECT_EQ(flexJson, "{\"type\":\"not-supported-FlexGridSizer\",\"element\":" + Element("Zw==") +
                            ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(flexHtml, "<p>non-supporte</p>");
}

// The layout editor adds an element after the selected one by appending it and moving it up,
// and removes one from its sizer: each "Rangee N : extensible" stays with the child it was
// ticked for, in a box and in a one-column grid; a grid of more columns keeps its rows' marks.
struct MarksCase {
    // Also used as the name of the test instance, so it must be unique and made of letters, digits
    // or underscores.
    const char* kind;
    bool box;
    int32_t columns;
    // The marks after "birth" moved up past "list", then after the first child removed.
    std::vector<int32_t> afterAdd, afterRemove;
};

class ExtensibleMarks : public GridSizers, public ::testing::WithParamInterface<MarksCase> {};

// The mark starts on "list" at index 1. Moving "birth" above it pushes "list" to 2, and removing
// "name" brings it back to 1. With two columns a row holds several children, so the mark belongs
// to the row and stays at 1 throughout.
TEST_P(ExtensibleMarks, FollowTheirChildWhenChildrenAreAddedMovedOrRemoved)
{
    const MarksCase& c = GetParam();
    const DbId sizerId =
        c.box ? AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("b", 8, {1}, {3}))
              : AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::FlexGridSizer, 0,
                         GridBlob("f", kFlexGrid, c.columns, 2, {1}, {0}, {3}, {1}));
    AddEntry(sizerId, 0, Record("name", 1, 1, E::NO_LABEL));
    AddEntry(sizerId, 1, Record("list", 1, 1, E::NO_LABEL));
    AddEntry(sizerId, 2, Record("birth", 1, 1, E::NO_LABEL));  // added last, as the editor adds
    Open();
    auto& sizer = *dynamic_cast<CW::BaseSizer*>(window->GetChild(0));
    // Boxes and grids keep their marks in different configuration types, so the lambda picks by
    // the sizer's class. For a sizer that is neither, the cast to a reference throws instead of
    // reading the wrong record.
    auto marks = [&] {
        if (auto* box = dynamic_cast<CW::BaseBoxSizer*>(&sizer))
            return Values(box->GetBoxConfiguration().flexible_rows);
        return Values(dynamic_cast<CW::BaseGridSizer&>(sizer).GetGridConfiguration().flexible_rows);
    };
    // Right after "name", where the editor puts an element added while "name" is selected.
    sizer.MoveChildUp(sizer.GetChild(2));
    // Confirms the move itself, so that a wrong mark below can't be blamed on children in an
    // unexpected order.
    ASSERT_EQ(std::string(sizer.GetChild(2)->GetName().GetCString()), "list");
    EXPECT_EQ(marks(), c.afterAdd);
    sizer.RemoveChild(sizer.GetChild(0), true);
    EXPECT_EQ(marks(), c.afterRemove);
    // The marks are only indices, so the box is also checked in the toolkit. After the removal,
    // child 0 is "birth" with proportion 0 and child 1 is "list", which must still have the 3 it
    // was stored with.
    if (auto* box = dynamic_cast<CW::BaseBoxSizer*>(&sizer)) {
        // The list stretches with its proportion, the date does not.
        const wxSizerItem* birth = box->GetBoxSizer()->GetItem(sizer.GetChild(0)->GetWindowPtrForParent());
        const wxSizerItem* list = box->GetBoxSizer()->GetItem(sizer.GetChild(1)->GetWindowPtrForParent());
        ASSERT_NE(birth, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(birth->GetProportion(), 0);
        EXPECT_EQ(list->GetProportion(), 3);
        EXPECT_EQ(Values(box->GetBoxConfiguration().flexible_rows_prop), std::vector<int32_t>{3});
    }
}

// The two one-dimensional layouts expect the mark to follow the child through 2 and back to 1; the
// two-column grid expects no change. The last argument names each instance after its `kind`, so a
// failure shows the layout and not a number.
INSTANTIATE_TEST_SUITE_P(GridSizers, ExtensibleMarks,
                         ::testing::Values(MarksCase{"Box", true, 1, {2}, {1}},
                                           MarksCase{"OneColumnGrid", false, 1, {2}, {1}},
                                           MarksCase{"TwoColumnGrid", false, 2, {1}, {1}}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(GridSizers, BothKindsAreRegisteredAfterTheBoxesAndBeforeTheNormalSizer)
{
    std::vector<std::string> labels;
    const auto sizers = CW::ConfigurableWindow::GetAllRegisteredSizerEntries();
    for (uint32_t i = 0; i < sizers.GetSize(); ++i) {
        // Leaves out kinds with lower type numbers, such as the hollow sizer at -104, which is
        // registered only if another test ran first. The result then doesn't depend on the order
        // of the tests.
        if (sizers.GetElement(i).type.Val() >= -9)
            labels.push_back(sizers.GetElement(i).label.GetCString());
    }
    const std::vector<std::string> ours{"Box in window", "Flex-Grid", "Grid-Bag", "Wrap"};
    // Fatal on purpose: the next line takes four labels from the start, which would run past the
    // end of a shorter list.
    ASSERT_GE(labels.size(), ours.size());
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 4), ours);
}

}  // namespace
