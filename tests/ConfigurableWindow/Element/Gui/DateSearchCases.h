#pragma once

// The date and hour searches that must find the same cards on the local cache and on the
// PostgreSQL database: the local program and the remote one run this same table. The
// criteria are the entries' own SQL literals ('YYYY-MM-DD', 'HH:MM:SS'); the stored dates
// cross a month and a year boundary, so that comparing them as texts or as dates differ
// nowhere the table does not say.
//
// `World` is the card world of the entries' tests (or a fixture exposing its StoreCard,
// AddEntry, Open, All, Found and card).

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dateevt.h>

#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace entrytest {

template <class World>
void RunDateSearchEquality(World& world)
{
    // The world's own card: 2024-03-05, optional 2024-01-02, 09:05:07.
    const DbId newYear = world.StoreCard({{kDate, "2024-01-01"}, {kOptionalDate, "2023-12-31"}, {kHour, "09:05:07"}});
    const DbId newYearsEve = world.StoreCard({{kDate, "2023-12-31"}, {kHour, "23:59:59"}});
    const DbId october = world.StoreCard({{kDate, "2024-10-01"}, {kOptionalDate, "2024-01-02"}, {kHour, "09:05:00"}});
    const std::vector<int32_t> all{world.card.GetId(), newYear.GetId(), newYearsEve.GetId(), october.GetId()};

    Buffer section(100u);
    section << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << uint32_t{0};
    world.AddEntry(kSearch, CW::NormalGuiElement::DateType, kDate, Blob("date", section));
    world.AddEntry(kSearch, CW::NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", section));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    CW::DateEntry* date = world.template All<CW::DateEntry>().at(0);
    CW::DateEntry* optional = world.template All<CW::DateEntry>().at(1);
    const auto pick = [](CW::DateEntry& entry, const wxDateTime& value) {
        entry.SetDate(value);
        wxDateEvent event(&entry, value, wxEVT_DATE_CHANGED);
        entry.ProcessWindowEvent(event);
    };
    const auto day = [](int d, int m, int y) {
        return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(m - 1), y);
    };
    const auto sorted = [](std::vector<int32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const uint32_t operatorRow = date->GetNbCommonParameters() + 1;

    const struct {
        const char* op;
        wxDateTime date;
        wxDateTime optional;  // invalid: no optional criterion
        std::vector<int32_t> found;
    } cases[] = {
        {"=", day(5, 3, 2024), wxDefaultDateTime, {world.card.GetId()}},
        {"<", day(1, 1, 2024), wxDefaultDateTime, {newYearsEve.GetId()}},
        {"<=", day(1, 1, 2024), wxDefaultDateTime, {newYear.GetId(), newYearsEve.GetId()}},
        {">", day(5, 3, 2024), wxDefaultDateTime, {october.GetId()}},
        {">=", day(5, 3, 2024), wxDefaultDateTime, {world.card.GetId(), october.GetId()}},
        {">=", day(1, 1, 2000), wxDefaultDateTime, all},
        {">", day(31, 12, 2023), day(2, 1, 2024), {world.card.GetId(), october.GetId()}},
        {"<", day(1, 1, 2030), day(31, 12, 2023), {newYear.GetId()}},
    };
    for (const auto& c : cases) {
        CW::ViewConfigurator::ParameterValue_t value;
        value.text = MyString("%s", c.op);
        date->SetParameter(operatorRow, value);
        pick(*date, c.date);
        pick(*optional, c.optional);
        EXPECT_EQ(world.Found(), sorted(c.found)) << c.op << " " << c.date.FormatISODate() << " "
                                                  << (c.optional.IsValid() ? c.optional.FormatISODate() : "-");
    }

    // The hour compares by equality, seconds included.
    world.AddEntry(kSearch, CW::NormalGuiElement::HourType, kHour, Blob("heure"));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    date = world.template All<CW::DateEntry>().at(0);
    CW::HourEntry* hour = world.template All<CW::HourEntry>().at(0);
    CW::ViewConfigurator::ParameterValue_t atLeast;
    atLeast.text = MyString(">=");
    date->SetParameter(operatorRow, atLeast);
    pick(*date, day(1, 1, 2000));
    for (const auto& [h, m, s, found] : std::vector<std::tuple<int, int, int, std::vector<int32_t>>>{
             {9, 5, 7, {world.card.GetId(), newYear.GetId()}},
             {9, 5, 0, {october.GetId()}},
             {23, 59, 59, {newYearsEve.GetId()}},
             {12, 0, 0, {}}}) {
        const wxDateTime time(static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(m),
                              static_cast<wxDateTime::wxDateTime_t>(s));
        hour->SetValue(time);
        EXPECT_EQ(world.Found(), sorted(found)) << h << ":" << m << ":" << s;
    }
}

}  // namespace entrytest
