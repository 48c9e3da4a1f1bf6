#pragma once

#include "Utilities/MyString.h"

// The base of every generated table-access class.
class DbTableAccess {
public:
    // True when the whole of `text` matches the SQL LIKE `pattern` ('%' any run, '_' one
    // character, ASCII letters without regard to case, no escape character). Both are read as
    // C strings. Raises nothing.
    static bool MatchesLikePattern(const MyString& text, const MyString& pattern);
};
