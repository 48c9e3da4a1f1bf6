/*
 * Turns the bytes of a name into a single line of UTF-8 text. ShownName walks the input one
 * sequence at a time: SequenceLength sizes it from the lead byte, CodePage::IsUtf8 judges it, and
 * the sequence is then copied whole or written as an escape, the numeric ones through
 * AppendEscape. Empty input gives an empty text.
 */
#include "Utilities/ShownName.h"

#include <cstdio>

#include "Utilities/CodePage.h"

namespace {

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

void AppendEscape(const char* format, unsigned value, std::string& out)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

std::string ShownName(std::string_view bytes)
{
    std::string shown;
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        const size_t length = SequenceLength(lead);
        // The length tests come first, so substr gets a whole sequence and the later reads at `at
        // + 1` and `at + 2` stay inside it. A failure escapes one byte and resumes at the next: E9
        // 74 wants three bytes, has two, and becomes "\xE9" and then "t".
        if (length == 0 || at + length > bytes.size() || !CodePage::IsUtf8(bytes.substr(at, length))) {
            AppendEscape("\\x%02X", lead, shown);
            ++at;
            continue;
        }
        if (lead == '\t')
            shown += "\\t";
        else if (lead == '\n')
            shown += "\\n";
        else if (lead == '\r')
            shown += "\\r";
        else if (lead < 0x20 || lead == 0x7F)
            AppendEscape("\\x%02X", lead, shown);
        else if (lead == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0)
            AppendEscape("\\u%04X", static_cast<unsigned char>(bytes[at + 1]), shown);
        else if (lead == 0xE2 && static_cast<unsigned char>(bytes[at + 1]) == 0x80 &&
                 (static_cast<unsigned char>(bytes[at + 2]) == 0xA8 || static_cast<unsigned char>(bytes[at + 2]) == 0xA9))
            AppendEscape("\\u%04X", 0x2000u + static_cast<unsigned char>(bytes[at + 2]) - 0x80u, shown);
        else
            shown.append(bytes.substr(at, length));
        at += length;
    }
    return shown;
}
