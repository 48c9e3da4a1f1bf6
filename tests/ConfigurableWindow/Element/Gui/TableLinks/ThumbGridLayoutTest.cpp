// The thumbnail grid's arithmetic: capacity, first index and scroll bar for each layout and
// scroll case, without a display.
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbGridLayout.h"

#include <gtest/gtest.h>

namespace {

using thumbgrid::Extent;
using thumbgrid::ScrollBarState;

// One row of the table test: the inputs to `LayOut`, then the results expected from it. The rows
// are aggregate-initialised by position, so the order of the fields must match the initialisers
// below.
struct LayoutCase {
    const char* name;
    int32_t results;
    int32_t first;
    Extent element;
    Extent available;
    // `capacity` counts results shown, not cells: a 5 x 10 grid with 3 results expects 3.
    int32_t cols, rows, capacity, newFirst;
    // Counted in rows, not results: first 6 in 2 columns gives position 3, and 10 results in 3
    // columns give a range of 4, the part-filled row included. The second and fourth values are
    // the grid's rows.
    ScrollBarState scrollBar;
};

const LayoutCase kLayoutCases[] = {
    {"ten results in a 2 x 2 grid", 10, 0, {100, 50}, {250, 120}, 2, 2, 4, 0, {0, 2, 5, 2}},
    // Showing 8 and 9 in a 2 x 1 grid, then growing to 2 x 2: the grid stays full.
    {"growing near the end moves first back", 10, 8, {100, 50}, {250, 120}, 2, 2, 4, 6, {3, 2, 5, 2}},
    {"area smaller than one thumbnail", 10, 0, {100, 50}, {40, 20}, 1, 1, 1, 0, {0, 1, 10, 1}},
    {"fewer results than the grid holds", 3, 0, {100, 50}, {500, 500}, 5, 10, 3, 0, {0, 10, 1, 10}},
    {"first beyond the results", 10, 40, {100, 50}, {250, 120}, 2, 2, 4, 6, {3, 2, 5, 2}},
    {"first not on a row boundary is aligned", 20, 5, {100, 50}, {250, 120}, 2, 2, 4, 4, {2, 2, 10, 2}},
    // 3 columns, 10 results: end 12, so first 6 may show a part-filled last row.
    {"last row partly filled", 10, 6, {100, 50}, {300, 100}, 3, 2, 6, 6, {2, 2, 4, 2}},
    {"one result", 1, 0, {100, 50}, {250, 120}, 2, 2, 1, 0, {0, 2, 1, 2}},
};

class ThumbGridLayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(ThumbGridLayoutCases, GivesGridFirstAndScrollBar)
{
    const LayoutCase& c = GetParam();
    const thumbgrid::Layout layout = thumbgrid::LayOut(c.results, c.first, c.element, c.available);
    // An assertion, since the remaining expectations mean nothing without a grid.
    ASSERT_TRUE(layout.usesGrid);
    EXPECT_EQ(layout.cols, c.cols);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.capacity, c.capacity);
    EXPECT_EQ(layout.first, c.newFirst);
    EXPECT_LE(layout.first, c.first) << "the pool only inserts children at the front";
    EXPECT_EQ(layout.scrollBar, c.scrollBar);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbGridLayoutCases, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, so two cases must not differ in punctuation
                             // alone.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ThumbGridLayout, NothingToLayOutResetsTheScrollBar)
{
    // Each case spoils one input: no results, then a zero or negative thumbnail side, then an area
    // with no width or no height.
    struct Case {
        int32_t results;
        Extent element, available;
    } const cases[] = {
        {0, {100, 50}, {250, 120}},
        {10, {0, 50}, {250, 120}},
        {10, {100, -1}, {250, 120}},
        {10, {100, 50}, {0, 120}},
        {10, {100, 50}, {250, 0}},
    };
    for (const Case& c : cases) {
        const thumbgrid::Layout layout = thumbgrid::LayOut(c.results, 0, c.element, c.available);
        EXPECT_FALSE(layout.usesGrid) << c.results << " " << c.element.width << " " << c.available.width;
        EXPECT_EQ(layout.scrollBar, thumbgrid::kEmptyScrollBar);
        EXPECT_FALSE(thumbgrid::ScrolledFirst(c.results, 1, c.element, c.available).has_value());
    }
}

TEST(ThumbGridLayout, FittingCountsAreReportedBeforeTheRaiseToOne)
{
    // 40 / 100 fits no column and 120 / 50 fits two rows; only the column count is raised to 1.
    const thumbgrid::Layout layout = thumbgrid::LayOut(10, 0, {100, 50}, {40, 120});
    EXPECT_EQ(layout.fittingCols, 0);
    EXPECT_EQ(layout.fittingRows, 2);
    EXPECT_EQ(layout.cols, 1);
}

TEST(ThumbGridLayout, ScrollingGivesTheRowsFirstAndTheLastFullGridBeyondTheEnd)
{
    // The grid is 2 x 2, so row 1 starts at result 2. With 10 results, row 4 would start at 8 and
    // leave half the grid empty, hence 6; 3 results all fit, hence 0.
    struct Case {
        int32_t results, position, expected;
    } const cases[] = {
        {10, 0, 0}, {10, 1, 2}, {10, 3, 6}, {10, 4, 6}, {10, 99, 6}, {1000, 250, 500}, {1000, 499, 996}, {1000, 100, 200},
        {3, 5, 0},
    };
    // The result is an optional, so an empty one fails the comparison too.
    for (const Case& c : cases)
        EXPECT_EQ(thumbgrid::ScrolledFirst(c.results, c.position, {100, 50}, {250, 120}), c.expected)
            << c.results << " results, row " << c.position;
}

TEST(ThumbGridLayout, HugeAreaOfTinyThumbnailsDoesNotOverflow)
{
    // 100000 x 100000 cells is 10^10, beyond 32 bits, while the capacity stays bounded by the 1000
    // results.
    const thumbgrid::Layout layout = thumbgrid::LayOut(1000, 0, {1, 1}, {100000, 100000});
    EXPECT_EQ(layout.capacity, 1000);
    EXPECT_EQ(layout.first, 0);
}

} // namespace
