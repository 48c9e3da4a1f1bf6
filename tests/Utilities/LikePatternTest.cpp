/*
 * Runs Utilities::MatchesLikePattern over a table of texts and patterns, then over one large input
 * that a matcher with unlimited backtracking would not finish.
 */
#include "Utilities/LikePattern.h"

#include <gtest/gtest.h>

namespace {

struct LikeCase {
    const char* text;
    const char* pattern;
    bool matches;
};

void PrintTo(const LikeCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" LIKE \"" << c.pattern << '"';
}

class LikePatternTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikePatternTest, MatchesAsSqlLike)
{
    const LikeCase& c = GetParam();
    EXPECT_EQ(Utilities::MatchesLikePattern(c.text, c.pattern), c.matches)
        << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
}

// For "%iss%ppi" the first wildcard takes "m" and the second "issi", leaving "ppi" for the end;
// "%iss%pip" fails because the text does not end that way. In the last row the backslash is an
// ordinary character that the text would have to contain.
INSTANTIATE_TEST_SUITE_P(Cases, LikePatternTest, ::testing::Values(
    LikeCase{"", "", true},
    LikeCase{"a", "", false},
    LikeCase{"", "%", true},
    LikeCase{"", "_", false},
    LikeCase{"abc", "abc", true},
    LikeCase{"abc", "ab", false},
    LikeCase{"ab", "abc", false},
    LikeCase{"ABC", "abc", true},             // ASCII letters fold
    LikeCase{"\xC9", "\xE9", false},          // accented letters do not
    LikeCase{"abc", "a%", true},
    LikeCase{"abc", "%c", true},
    LikeCase{"abc", "%b%", true},
    LikeCase{"abc", "%d%", false},
    LikeCase{"abc", "a_c", true},
    LikeCase{"ac", "a_c", false},
    LikeCase{"abc", "___", true},
    LikeCase{"ab", "___", false},
    LikeCase{"abc", "%__", true},             // a run of '%' and '_': '_' each need one character
    LikeCase{"a", "%__", false},
    LikeCase{"abc", "a%_", true},
    LikeCase{"ab", "a_%_", false},
    LikeCase{"mississippi", "%iss%ppi", true},
    LikeCase{"mississippi", "%iss%pip", false},
    LikeCase{"aaa", "%a%a%a%", true},
    LikeCase{"aa", "%a%a%a%", false},
    LikeCase{"50%", "50%", true},             // no escape character: '%' in the pattern is a wildcard
    LikeCase{"x_y", "x\\_y", false}));

TEST(LikePatternLargeInput, StaysFastOnPathologicalPatterns)
{
    // The text has no b, so the match can fail only at the last wildcard. Retrying every earlier
    // one would multiply the ways to split 20000 letters; no time is asserted, so a slow matcher
    // shows as a hang.
    std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i)
        pattern += "%a";
    pattern += "%b";
    EXPECT_FALSE(Utilities::MatchesLikePattern(text.c_str(), pattern.c_str()));
}

}  // namespace
