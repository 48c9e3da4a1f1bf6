#pragma once

namespace Utilities {

// True when the whole of `text` matches the SQL LIKE `pattern`: '%' matches any run of
// characters (the empty run included), '_' exactly one, every other character itself, ASCII
// letters compared without regard to case. There is no escape character. Both are read as
// C strings; neither may be null. Runs in O(len(text) x len(pattern)) at worst.
bool MatchesLikePattern(const char* text, const char* pattern);

}  // namespace Utilities
