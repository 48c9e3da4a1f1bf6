#include "ThumbGridLayout.h"

#include <algorithm>

namespace thumbgrid {
namespace {

bool Measurable(Extent element, Extent available)
{
    return element.width > 0 && element.height > 0 && available.width > 0 && available.height > 0;
}

// Fills everything but first and the scroll bar.
Layout Fit(int32_t resultCount, Extent element, Extent available)
{
    Layout layout;
    layout.usesGrid = true;
    layout.fittingCols = available.width / element.width;
    layout.fittingRows = available.height / element.height;
    layout.cols = std::max(layout.fittingCols, int32_t{1});
    layout.rows = std::max(layout.fittingRows, int32_t{1});
    // 64 bits: a huge area of tiny thumbnails must not wrap the product.
    layout.capacity = static_cast<int32_t>(
        std::min<int64_t>(int64_t{layout.cols} * layout.rows, int64_t{resultCount}));
    return layout;
}

// Brings a wished first index into the results, keeps the grid full at the end and aligns it on
// a grid row.
int32_t NormalisedFirst(int64_t wished, int32_t resultCount, const Layout& layout)
{
    int64_t start = wished < resultCount ? wished : resultCount - 1;
    const int64_t cols = layout.cols;
    const int64_t end = (resultCount + cols - 1) / cols * cols;
    if (start + layout.capacity > end)
        start = resultCount - layout.capacity;
    if (start < 0)
        start = 0;
    return static_cast<int32_t>(start / cols * cols);
}

} // namespace

Layout LayOut(int32_t resultCount, int32_t first, Extent element, Extent available)
{
    if (resultCount <= 0 || !Measurable(element, available))
        return Layout{};
    Layout layout = Fit(resultCount, element, available);
    layout.first = NormalisedFirst(first, resultCount, layout);
    layout.scrollBar = ScrollBarState{layout.first / layout.cols, layout.rows,
                                      (resultCount + layout.cols - 1) / layout.cols, layout.rows};
    return layout;
}

std::optional<int32_t> ScrolledFirst(int32_t resultCount, int32_t scrollPosition, Extent element, Extent available)
{
    if (resultCount <= 0 || !Measurable(element, available))
        return std::nullopt;
    const Layout layout = Fit(resultCount, element, available);
    return NormalisedFirst(int64_t{scrollPosition} * layout.cols, resultCount, layout);
}

} // namespace thumbgrid
