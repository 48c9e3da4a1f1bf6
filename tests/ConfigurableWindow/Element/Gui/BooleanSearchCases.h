#pragma once

// The flag and bit searches that must find the same cards on the local cache and on the
// PostgreSQL database (bit 31 included, beyond a signed 32-bit integer): the local program
// and the remote one run this same table.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace entrytest {

// Stores the cards, opens the search window with a boolean entry on the flag and bitwise
// entries on bits 31 and 4 of the mask, then sets each case's boxes and checks the cards
// found. `stored` is the world's own card (flag "1", mask "9").
template <class World>
void RunBooleanSearchEquality(World& world, const DbId& stored)
{
    const DbId bit31 = world.StoreCard({{kBool, "0"}, {kBits, "2147483648"}});
    const DbId all = world.StoreCard({{kBool, "1"}, {kBits, "4294967295"}});
    const DbId bit4 = world.StoreCard({{kBool, "0"}, {kBits, "16"}});
    const DbId none = world.StoreCard({{kBool, "0"}, {kBits, ""}});
    const auto section = [](uint32_t bit) {
        Buffer buffer(100u);
        buffer << CW::BitwiseBooleanEntry::VERSION << bit;
        return buffer;
    };
    world.AddEntry(kSearch, CW::NormalGuiElement::BooleanType, kBool, Blob("actif"));
    world.AddEntry(kSearch, CW::NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 31", section(31)));
    world.AddEntry(kSearch, CW::NormalGuiElement::BitwiseBooleanType, kBits, Blob("bit 4", section(4)));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    CW::BooleanEntry* flag = world.template All<CW::BooleanEntry>().at(0);
    CW::BitwiseBooleanEntry* high = world.template All<CW::BitwiseBooleanEntry>().at(0);
    CW::BitwiseBooleanEntry* low = world.template All<CW::BitwiseBooleanEntry>().at(1);

    const struct {
        bool flag, high, low;
        std::vector<DbId> found;
    } cases[] = {
        {false, false, false, {none}},  {true, false, false, {stored}}, {false, true, false, {bit31}},
        {true, true, true, {all}},      {false, false, true, {bit4}},   {true, true, false, {}},
    };
    for (const auto& c : cases) {
        Click(*flag, c.flag);
        Click(*high, c.high);
        Click(*low, c.low);
        std::vector<int32_t> expected;
        for (const DbId& id : c.found)
            expected.push_back(id.GetId());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(world.Found(), expected) << "flag " << c.flag << ", bit 31 " << c.high << ", bit 4 " << c.low;
    }
}

}  // namespace entrytest
