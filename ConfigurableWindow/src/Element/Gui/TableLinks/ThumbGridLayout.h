#pragma once

#include <cstdint>
#include <optional>

// The arithmetic of the thumbnail grid, apart from any window: how many thumbnails fit, which
// result the first one shows and what the vertical scroll bar says. The thumbnail view applies
// the result to its pool of children; keeping it pure lets every case be checked without a display.
namespace thumbgrid {

struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};

// The scroll bar counts grid rows.
struct ScrollBarState {
    int32_t position = 0;
    int32_t thumbSize = 1;
    int32_t range = 0;
    int32_t pageSize = 1;
    bool operator==(const ScrollBarState&) const = default;
};

// The state of the scroll bar with nothing to show.
constexpr ScrollBarState kEmptyScrollBar{0, 1, 0, 1};

struct Layout {
    // False when there is nothing to lay out (no result, or a size of 0 or less): the scroll bar
    // is reset and the grid stays as it is.
    bool usesGrid = false;
    // Before a 0 is raised to 1, as the trace line reports them.
    int32_t fittingCols = 0;
    int32_t fittingRows = 0;
    int32_t cols = 1;
    int32_t rows = 1;
    // Thumbnails shown when the grid is full: cols x rows, at most the number of results.
    int32_t capacity = 0;
    // Index of the result shown by the first thumbnail: a multiple of cols, never above the
    // previous first, chosen so that the grid stays full near the end of the results.
    int32_t first = 0;
    ScrollBarState scrollBar = kEmptyScrollBar;
};

// The layout pass: resultCount results, the first thumbnail showing result `first` before the
// pass, every thumbnail measuring `element`, the grid area measuring `available`.
Layout LayOut(int32_t resultCount, int32_t first, Extent element, Extent available);

// The first index after a scroll to row `scrollPosition`; none when the scroll changes nothing
// (no result, or a size of 0 or less). A position beyond the last row gives the last full grid.
std::optional<int32_t> ScrolledFirst(int32_t resultCount, int32_t scrollPosition, Extent element, Extent available);

} // namespace thumbgrid
