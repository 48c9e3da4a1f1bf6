/*
 * Works out which calendars show which months, and what a resize or a one-month move changes. Fit
 * turns pixels into a grid, DisplayOrder turns the grid into calendar numbers, and the remaining
 * functions describe the step from one state to the next. Nothing is stored here; the caller
 * applies the results.
 */
#include "Utilities/wxWidgets/Widgets/Panels/Agenda/DateGrid.h"

#include <algorithm>

namespace DateGrid {

namespace {

uint32_t FitOneWay(int64_t extent, int64_t calendar, int64_t gap, uint32_t maximum)
{
    // With calendar 200, gap 5 and extent 610, 610 / 205 gives 2 whole cells; the remaining 200
    // hold a third calendar, since the last one needs no gap.
    const int64_t cell = calendar + gap;
    int64_t count = cell > 0 ? extent / cell : 1;
    if (count < 1)
        count = 1;
    // Signed: a panel smaller than one cell leaves a negative remainder, not a huge one.
    if (extent - count * cell >= calendar)
        ++count;
    return static_cast<uint32_t>(std::min<int64_t>(count, maximum));
}

}  // namespace

Size_t Fit(int32_t calendarWidth, int32_t calendarHeight, int32_t horizontalGap,
           int32_t verticalGap, int64_t width, int64_t height)
{
    return {FitOneWay(width, calendarWidth, horizontalGap, MAX_COLUMNS),
            FitOneWay(height, calendarHeight, verticalGap, MAX_ROWS)};
}

std::vector<uint32_t> DisplayOrder(const Size_t& size)
{
    // Numbers jump between rows: a 2 x 2 grid gives 0, 1, 15, 16.
    std::vector<uint32_t> order;
    for (uint32_t r = 0; r < size.rows; ++r)
        for (uint32_t c = 0; c < size.columns; ++c)
            order.push_back(r * MAX_COLUMNS + c);
    return order;
}

MonthChanges_t Reshape(uint32_t before, uint32_t after)
{
    MonthChanges_t changes;
    for (uint32_t i = before; i < after; ++i)
        changes.loads.push_back(static_cast<int32_t>(i));
    for (uint32_t i = after; i < before; ++i)
        changes.releases.push_back(static_cast<int32_t>(i));
    return changes;
}

MonthChanges_t Increment(uint32_t shown)
{
    // Offsets count from the first month before the move: with 4 shown, month 4 enters and month 0
    // leaves.
    return {{static_cast<int32_t>(shown)}, {0}};
}

MonthChanges_t Decrement(uint32_t shown)
{
    return {{-1}, {static_cast<int32_t>(shown) - 1}};
}

std::vector<StatusCopy_t> ReshapeCopies(const std::vector<uint32_t>& before,
                                        const std::vector<uint32_t>& after)
{
    // A source may also be an earlier target: going from 3 x 2 to 2 x 2 yields 15 from 2, then 16
    // from 15.
    std::vector<StatusCopy_t> copies;
    const size_t common = std::min(before.size(), after.size());
    for (size_t i = 0; i < common; ++i)
        copies.push_back({after[i], before[i]});
    return copies;
}

std::vector<StatusCopy_t> IncrementCopies(const std::vector<uint32_t>& order)
{
    std::vector<StatusCopy_t> copies;
    for (size_t i = 1; i < order.size(); ++i)
        copies.push_back({order[i - 1], order[i]});
    return copies;
}

std::vector<StatusCopy_t> DecrementCopies(const std::vector<uint32_t>& order)
{
    std::vector<StatusCopy_t> copies;
    // Last position first, so each calendar is read before it is overwritten: order 0, 1, 15 gives
    // 15 from 1, then 1 from 0.
    for (size_t i = order.size(); i-- > 1;)
        copies.push_back({order[i], order[i - 1]});
    return copies;
}

}  // namespace DateGrid
