#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// Test names stay ASCII: other bytes are shown as \xNN.
std::string Printable(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

struct LikeCase {
    const char* text;
    const char* pattern;
    bool matches;
};

void PrintTo(const LikeCase& c, std::ostream* os)
{
    *os << '"' << Printable(c.text) << "\" LIKE \"" << Printable(c.pattern) << '"';
}

class DbTableAccessLikeTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(DbTableAccessLikeTest, MatchesWholeText)
{
    const LikeCase& c = GetParam();
    EXPECT_EQ(DbTableAccess::MatchesLikePattern(MyString("%s", c.text), MyString("%s", c.pattern)),
              c.matches)
        << "\"" << Printable(c.text) << "\" LIKE \"" << Printable(c.pattern) << "\"";
}

INSTANTIATE_TEST_SUITE_P(Cases, DbTableAccessLikeTest, ::testing::Values(
    LikeCase{"", "", true},
    LikeCase{"x", "", false},
    LikeCase{"Dupont", "dup%", true},
    LikeCase{"Dupont", "%PON_", true},
    LikeCase{"Dupont", "%pon", false},        // the whole text must match
    LikeCase{"50%", "50\\%", false},          // no escape character
    LikeCase{"\xC9tienne", "\xE9%", false}    // accented letters are not folded
));

// A text with a heap block and one with an embedded zero are both read as C strings.
TEST(DbTableAccessLike, ReadsBothAsCStrings)
{
    const MyString longText("%0200d", 7);
    EXPECT_TRUE(DbTableAccess::MatchesLikePattern(longText, MyString("%s", "%7")));

    MyString withZero("ab");
    withZero << '\0' << "cd";
    EXPECT_TRUE(DbTableAccess::MatchesLikePattern(withZero, "ab"));
    EXPECT_FALSE(DbTableAccess::MatchesLikePattern(withZero, MyString("%s", "ab%cd")));
}

}  // namespace
