/*
 * Checks the byte form and comparison of Color, and the ranges and repeatability of
 * RandomGenerator. Colours go through a Buffer and are compared as raw bytes or read back. The
 * generator keeps its state between static calls, so the tests call Initialise(false) before they
 * draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SystemTestSupport.h"
#include "Utilities/Color.h"
#include "Utilities/RandomGenerator.h"

namespace {

using testsupport::ToBuffer;
using testsupport::ToBytes;

TEST(Color, SerialisedFormIsVersionThenRgb) {
    Buffer buffer;
    Color(1, 2, 3).Serialise(buffer);
    // Four version bytes come before one byte each for red, green and blue. The explicit length 7
    // is needed because the literal contains a zero byte.
    EXPECT_EQ(ToBytes(buffer), std::string("\xD0\x42\x03\x00\x01\x02\x03", 7));
}

TEST(Color, ForeignOrShortFormsReadAsBlack) {
    const struct {
        const char* what;
        std::string bytes;
        Color expected;
    } cases[] = {
        {"own form", std::string("\xD0\x42\x03\x00\x0A\x14\x1E", 7), Color(10, 20, 30)},
        {"other version, 8 bytes", std::string("\xD1\x42\x03\x00\x0A\x14\x1E\x28", 8), Color()},
        {"version word only", std::string("\xD0\x42\x03\x00", 4), Color()},
        {"two colour bytes", std::string("\xD0\x42\x03\x00\x0A\x14", 6), Color()},
        {"empty", std::string(), Color()},
    };
    for (const auto& c : cases) {
        // A colour other than black, so that a black result must come from Deserialise and not
        // from the starting value.
        Color colour(200, 100, 50);
        EXPECT_NO_THROW(colour.Deserialise(ToBuffer(c.bytes))) << c.what;
        EXPECT_EQ(colour, c.expected) << c.what;
    }
}

TEST(Color, Comparison) {
    EXPECT_TRUE(Color(1, 2, 3) == Color(1, 2, 3));
    EXPECT_TRUE(Color(1, 2, 3) != Color(1, 2, 4));
    EXPECT_TRUE(Color() == Color(0, 0, 0));
}

TEST(RandomGenerator, UnseededStartGivesTheSameSequenceEveryTime) {
    // Restarting inside the lambda is what makes both runs equal; without it the second run would
    // continue the sequence of the first.
    auto draw = [] {
        RandomGenerator::Initialise(false);
        std::vector<uint32_t> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(RandomGenerator::Generate(0, 1000000));
        return values;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(RandomGenerator, RangesAndTheirEnds) {
    RandomGenerator::Initialise(false);
    for (int i = 0; i < 1000; ++i) {
        const float unit = RandomGenerator::Generate();
        EXPECT_GE(unit, 0.0f);
        EXPECT_LT(unit, 1.0f);
        // Both ends of an integer range are included, so a range of one number can only return
        // that number.
        EXPECT_EQ(RandomGenerator::Generate(5, 5), 5u);
        const uint32_t wide = RandomGenerator::Generate(0, 4294967295u);
        (void)wide;  // any value; the conversion must stay defined at the top of the range
        const uint32_t shifted = RandomGenerator::Generate(1000, 1010);
        EXPECT_GE(shifted, 1000u);
        EXPECT_LE(shifted, 1010u);
    }
    // The maximum needs the one draw 32767 of 32768: about 61 times in two million, while
    // every other value comes about 200000 times.
    std::array<int, 11> counts{};
    for (int i = 0; i < 2000000; ++i)
        ++counts[RandomGenerator::Generate(0, 10)];
    // The lower limit proves that the maximum can be reached at all. The upper one, 200, leaves
    // room above the expected 61 but is far below an even share.
    EXPECT_GT(counts[10], 0);
    EXPECT_LT(counts[10], 200);
    for (int value = 0; value < 10; ++value)
        EXPECT_GT(counts[value], 150000) << value;
}

}  // namespace
