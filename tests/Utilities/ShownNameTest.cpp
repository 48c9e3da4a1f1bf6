#include <gtest/gtest.h>

#include <string>

#include "Utilities/ShownName.h"

namespace {

// Names as a text shows them: every character kept, control characters and bytes that are
// not UTF-8 escaped, so that a message stays on one line and tells such names apart.
TEST(ShownNameTest, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"notes.txt", "notes.txt"},
        {"a\\b:c*?.txt", "a\\b:c*?.txt"},
        {"\xC5\x81ukasz \xE6\x97\xA5\xF0\x9F\x98\x80 e\xCC\x81", "\xC5\x81ukasz \xE6\x97\xA5\xF0\x9F\x98\x80 e\xCC\x81"},
        {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn"},
        {"bell\x07 esc\x1B del\x7F", "bell\\x07 esc\\x1B del\\x7F"},
        {"next\xC2\x85 nbsp\xC2\xA0", "next\\u0085 nbsp\xC2\xA0"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        {"latin-1 caf\xE9", "latin-1 caf\\xE9"},
        {"byte \xFF", "byte \\xFF"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"cut \xE6\x97", "cut \\xE6\\x97"},
        {std::string("zero\0byte", 9), "zero\\x00byte"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

}  // namespace
