#pragma once

#include <string>
#include <string_view>

// A name or path as the system holds it (bytes, UTF-8 where well-formed), as a text shows it:
// UTF-8, every character kept but the control characters (U+0000 to U+001F, U+007F, U+0080
// to U+009F) and the line and paragraph separators (U+2028, U+2029), which are written as
// escapes ("\t", "\n", "\r", "\x01", "\u0085", "\u2028"), and bytes
// that are not UTF-8, written "\xFF". So a message holding a name stays one line, and names
// that differ only by such bytes read differently.
std::string ShownName(std::string_view bytes);
