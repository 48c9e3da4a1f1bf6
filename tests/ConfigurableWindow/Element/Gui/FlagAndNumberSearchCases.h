#pragma once

// The flag, bit and number searches that must find the same cards on the local cache and on
// the PostgreSQL database (bit 31 included, beyond a signed 32-bit integer): the local program
// and the remote one run this same table.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace entrytest {

// Stores the cards, opens the search window with a boolean entry on the flag, bitwise entries
// on bits 31 and 4 of the mask and a number entry, then sets each case's boxes (and number)
// and checks the cards found. `stored` is the world's own card (flag "1", mask "9", "42").
template <class World>
void RunFlagAndNumberSearchEquality(World& world, const DbId& stored)
{
    const DbId bit31 = world.StoreCard({{kBool, "0"}, {kBits, "2147483648"}, {kInteger, "7"}});
    const DbId all = world.StoreCard({{kBool, "1"}, {kBits, "4294967295"}, {kInteger, "42"}});
    const DbId bit4 = world.StoreCard({{kBool, "0"}, {kBits, "16"}, {kInteger, "-3"}});
    const DbId none = world.StoreCard({{kBool, "0"}, {kBits, ""}});
    const auto section = [](uint32_t bit) {
        Buffer buffer(100u);
        buffer << CW::BitwiseBooleanEntry::VERSION << bit;
        return buffer;
    };
    world.AddEntry(kSearch, CW::NormalGuiElement::BooleanType, kBool, Blob("actif"));
    world.AddEntry(kSearch, CW::NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 31", section(31)));
    world.AddEntry(kSearch, CW::NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 4", section(4)));
    world.AddEntry(kSearch, CW::NormalGuiElement::SpinCtrlType, kInteger, Blob("nombre"));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    CW::BooleanEntry* flag = world.template All<CW::BooleanEntry>().at(0);
    CW::BitwiseBooleanEntry* high = world.template All<CW::BitwiseBooleanEntry>().at(0);
    CW::BitwiseBooleanEntry* low = world.template All<CW::BitwiseBooleanEntry>().at(1);
    CW::NumberEntry* number = world.template All<CW::NumberEntry>().at(0);

    constexpr int kUntouched = 1 << 30;  // the number entry left as it is: no criterion
    const struct {
        bool flag, high, low;
        int number;
        std::vector<DbId> found;
    } cases[] = {
        {false, false, false, kUntouched, {none}}, {true, false, false, kUntouched, {stored}},
        {false, true, false, kUntouched, {bit31}}, {true, true, true, kUntouched, {all}},
        {false, false, true, kUntouched, {bit4}},  {true, true, false, kUntouched, {}},
        {true, false, false, 42, {stored}},        {true, true, true, 42, {all}},
        {false, false, true, -3, {bit4}},          {false, false, true, 42, {}},
        {false, true, false, 7, {bit31}},
    };
    for (const auto& c : cases) {
        Click(*flag, c.flag);
        Click(*high, c.high);
        Click(*low, c.low);
        if (c.number != kUntouched)
            Spin(*number, c.number);
        std::vector<int32_t> expected;
        for (const DbId& id : c.found)
            expected.push_back(id.GetId());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(world.Found(), expected) << "flag " << c.flag << ", bit 31 " << c.high << ", bit 4 " << c.low
                                           << ", number " << c.number;
    }
}

}  // namespace entrytest
