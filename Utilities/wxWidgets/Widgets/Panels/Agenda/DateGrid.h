#pragma once

#include <cstdint>
#include <vector>

// The arithmetic of the date panel's grid of month calendars, kept apart from the toolkit.
// Calendars are numbered row x 15 + column; the display order lists, for each shown month
// position (reading order), the calendar that shows it.
namespace DateGrid {

constexpr uint32_t MAX_COLUMNS = 15;
constexpr uint32_t MAX_ROWS = 15;

struct Size_t {
    uint32_t columns = 1;
    uint32_t rows = 1;
    bool operator==(const Size_t&) const = default;
};

// The grid that fits width x height: whole cells (a calendar and its gap), plus one more
// calendar when what is left holds one without its gap; 1 to 15 each way.
Size_t Fit(int32_t calendarWidth, int32_t calendarHeight, int32_t horizontalGap,
           int32_t verticalGap, int64_t width, int64_t height);

// The display order of a grid: r x 15 + c for each row r, then each column c.
std::vector<uint32_t> DisplayOrder(const Size_t& size);

// Months entering and leaving the view, as offsets from the first shown month.
struct MonthChanges_t {
    std::vector<int32_t> loads;
    std::vector<int32_t> releases;
    bool operator==(const MonthChanges_t&) const = default;
};

// The grid goes from `before` shown positions to `after`: positions before..after-1 enter,
// after..before-1 leave.
MonthChanges_t Reshape(uint32_t before, uint32_t after);
// Every month moves one position back (the first month one forward), or forward.
MonthChanges_t Increment(uint32_t shown);
MonthChanges_t Decrement(uint32_t shown);

// One copy of a calendar's day statuses into another.
struct StatusCopy_t {
    uint32_t to;
    uint32_t from;
    bool operator==(const StatusCopy_t&) const = default;
};

// After a reshape, position i keeps its month's statuses: the calendar at new position i
// takes those of the calendar at old position i. All sources are read before any is written.
std::vector<StatusCopy_t> ReshapeCopies(const std::vector<uint32_t>& before,
                                        const std::vector<uint32_t>& after);
// The copies of a one-month move, applied in order (each reads what earlier ones left): the
// statuses follow their months; the position that gets a new month keeps its old flags until
// the data access sets them.
std::vector<StatusCopy_t> IncrementCopies(const std::vector<uint32_t>& order);
std::vector<StatusCopy_t> DecrementCopies(const std::vector<uint32_t>& order);

}  // namespace DateGrid
