/*
 * Parses JSON text tolerantly into an nlohmann::json tree, writes such a tree back as styled text,
 * and wraps it in shared immutable values with checked accessors. Decoding settles the text's
 * encoding first, then runs a recursive reader over a UTF-8 copy; encoding walks the tree and
 * yields UTF-8 bytes. Inside the tree strings and member names are UTF-8, so texts are converted
 * from or to the 8-bit code page whenever a constructor, key lookup or getter passes them.
 * Accessors test the kind before touching the tree, because the library's own typed access would
 * fail differently. An element taken out of a container points into the same tree and keeps all of
 * it alive.
 */
#include "Utilities/Json/JSONElement.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <wx/strconv.h>

#include "Utilities/CodePage.h"

namespace JSON {

namespace {

using json = nlohmann::json;

// Deeper documents end the reading: the reader and the writer recurse once per level.
constexpr int MAX_DEPTH = 512;

// A MyString of `bytes` up to their first zero byte (MyString texts end there).
MyString TextFromBytes(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    MyString text;
    // The terminating zero goes to index size(), one past the text, so the allocation must leave
    // room for size() + 1 characters.
    char* characters = text.Allocate(static_cast<uint32_t>(bytes.size()));
    std::memcpy(characters, bytes.data(), bytes.size());
    characters[bytes.size()] = '\0';
    return text;
}

// The view is built from a C string, so it ends at the first zero byte.
std::string ToUtf8(const MyString& text) { return CodePage::ToUtf8(std::string_view(text.GetCString())); }

// UTF-8 to the 8-bit code page; a text with a character the code page lacks becomes empty, as
// every conversion into MyString does.
MyString FromUtf8(const std::string& utf8)
{
    std::string bytes;
    if (!CodePage::FromUtf8(utf8, bytes))
        return MyString();
    return TextFromBytes(bytes);
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    // Pure ASCII is valid UTF-8 and needs no conversion; an empty text also passes here. The cast
    // matters where char is signed: bytes from 0x80 up would be negative and pass the test.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    // With a null destination ToWChar only measures, and reports failure for malformed input. The
    // length is passed because a view need not end in a zero.
    return wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED;
}

// Appends one code point in one to four bytes, the lead byte's high bits giving the count and each
// later byte carrying six bits. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 |
// 0x2C, that is E2 82 AC. Surrogates must be sorted out by the caller, as they are not rejected
// here.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The tolerant reader over a UTF-8 document. Every step consumes at least one character or
// ends at the end of the input, so any input terminates.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // The root object or array; false when the text holds neither.
    bool ReadDocument(json& root)
    {
        // Anything ahead of the first bracket is passed over, a byte order mark included.
        while (m_pos < m_text.size() && m_text[m_pos] != '{' && m_text[m_pos] != '[')
            ++m_pos;
        if (AtEnd())
            return false;
        // At depth 0 with a bracket current, ReadValue cannot fail, so its result is not needed.
        // Text after the root's closing bracket is not looked at.
        ReadValue(root, 0);
        return true;
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Current() const { return m_text[m_pos]; }

    // Blanks and comments; an unterminated comment runs to the end.
    void SkipSpace()
    {
        while (!AtEnd()) {
            const char c = Current();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                // The line feed is consumed with the comment; a carriage return before it counts
                // as part of the comment.
                const size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                const size_t end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 2;
            } else {
                return;
            }
        }
    }

    static bool IsSeparator(char c)
    {
        return c == ',' || c == ':' || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' ||
               c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '/';
    }

    // A run of characters up to the next separator (at least one character).
    std::string_view ReadToken()
    {
        // The first character is taken untested, which guarantees progress. Callers come here only
        // when it is not a separator.
        const size_t start = m_pos++;
        while (!AtEnd() && !IsSeparator(Current()))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // A value at the current (non-blank) character. False, after consuming the offending
    // token, when there is no value there; a separator is left for the caller.
    bool ReadValue(json& out, int depth)
    {
        const char c = Current();
        if (c == '{' || c == '[') {
            // The root is read at depth 0 and its children at depth 1, so 512 nested containers
            // are accepted and the 513th is refused. Moving to the end of the text makes every
            // enclosing loop see AtEnd and return with what it has gathered, instead of reading on
            // in the middle of a refused container.
            if (depth >= MAX_DEPTH) {
                m_pos = m_text.size();
                return false;
            }
            if (c == '{')
                ReadObject(out, depth + 1);
            else
                ReadArray(out, depth + 1);
            return true;
        }
        if (c == '"') {
            std::string text = ReadString();
            // A string may continue over several quoted pieces.
            for (;;) {
                // Comments may stand between the pieces as well. In an array a forgotten comma
                // therefore joins two strings: ["a" "b"] has the single item "ab", whereas [1 2]
                // has two items.
                SkipSpace();
                if (AtEnd() || Current() != '"')
                    break;
                text += ReadString();
            }
            out = std::move(text);
            return true;
        }
        // The one failure that consumes nothing. Both container loops consume or act on these four
        // characters at their next turn, and that is what keeps them from looping forever; a new
        // character here needs the same handling there.
        if (c == ',' || c == ':' || c == '}' || c == ']')
            return false;
        if (IsSeparator(c)) {
            ++m_pos;  // a lone '/'
            return false;
        }
        return ReadLiteral(ReadToken(), out);
    }

    bool ReadLiteral(std::string_view token, json& out)
    {
        // Lowered in a copy, since the token is a view into the document. Only ASCII letters
        // change, so the result does not depend on the locale.
        std::string lower(token);
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        if (lower == "true" || lower == "false") {
            out = lower == "true";
            return true;
        }
        if (lower == "null") {
            out = nullptr;
            return true;
        }
        return ReadNumber(lower, out);
    }

    // Keeps the narrowest exact form: signed 64-bit, then unsigned 64-bit, then double.
    // 9223372036854775807 stays signed, 9223372036854775808 becomes unsigned, and
    // 18446744073709551616 becomes a double and may lose digits in general.
    static bool ReadNumber(const std::string& token, json& out)
    {
        // The filter shuts out forms the C functions would accept, such as "inf", "nan" and
        // hexadecimal. It does not check the grammar: "1-2" passes here and fails below because
        // the conversion stops before the end.
        if (token.empty() || token.find_first_not_of("+-0123456789.eE") != std::string::npos)
            return false;
        const char* begin = token.c_str();
        const char* end = begin + token.size();
        char* stop = nullptr;
        if (token.find_first_of(".eE") == std::string::npos) {
            // strtoll reports overflow only through errno and never clears it, so a value left by
            // an earlier call would look like an overflow. Base 10 makes 007 read as 7, not as
            // octal.
            errno = 0;
            const long long value = std::strtoll(begin, &stop, 10);
            if (stop == end && errno == 0) {
                out = static_cast<int64_t>(value);
                return true;
            }
            // strtoull accepts a minus sign and wraps the result: -9223372036854775809 would come
            // out as 9223372036854775807. Negative numbers too large for 64 bits therefore go on
            // to the double.
            if (stop == end && token[0] != '-') {
                errno = 0;
                const unsigned long long unsignedValue = std::strtoull(begin, &stop, 10);
                if (stop == end && errno == 0) {
                    out = static_cast<uint64_t>(unsignedValue);
                    return true;
                }
            }
        }
        // Takes numbers with a point or exponent and integers too wide for 64 bits. 1e3 is thus
        // held as a double although its value is whole.
        const double value = std::strtod(begin, &stop);
        if (stop != end)
            return false;
        out = value;
        return true;
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hexadecimal digits after "\u"; -1 when they are not there (nothing consumed).
    int32_t ReadHex4()
    {
        // All four digits are checked before the position moves, so a failed escape leaves its
        // characters to be read as ordinary text.
        if (m_pos + 4 > m_text.size())
            return -1;
        int32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = HexValue(m_text[m_pos + i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        m_pos += 4;
        return value;
    }

    // A quoted string at the current '"'; an unterminated one runs to the end.
    std::string ReadString()
    {
        std::string out;
        ++m_pos;
        while (!AtEnd()) {
            // The characters up to the next quote or escape, in one piece.
            size_t end = m_pos;
            // Comparing single bytes is enough in UTF-8: every byte of a multi-byte character is
            // 0x80 or more and cannot be mistaken for a quote or backslash.
            while (end < m_text.size() && m_text[end] != '"' && m_text[end] != '\\')
                ++end;
            out.append(m_text, m_pos, end - m_pos);
            m_pos = end;
            if (AtEnd())
                break;
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd())
                break;
            const char escaped = m_text[m_pos++];
            switch (escaped) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': AppendUtf8(out, ReadEscapedCodePoint()); break;
            default:
                // An unknown escape keeps its character and drops the backslash: \q gives q.
                out += escaped;
                break;
            }
        }
        return out;
    }

    // The character of a "\u" escape (the "\u" already read), surrogate pairs joined; a bad
    // or lone escape gives U+FFFD.
    char32_t ReadEscapedCodePoint()
    {
        const int32_t first = ReadHex4();
        if (first < 0)
            return 0xFFFD;
        if (first >= 0xD800 && first <= 0xDBFF && m_pos + 1 < m_text.size() && m_text[m_pos] == '\\' &&
            m_text[m_pos + 1] == 'u') {
            const size_t save = m_pos;
            m_pos += 2;
            const int32_t second = ReadHex4();
            if (second >= 0xDC00 && second <= 0xDFFF)
                return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                       (static_cast<char32_t>(second) - 0xDC00);
            // The second escape was no low surrogate, so the position goes back and it is read
            // again as a character of its own; only the first becomes U+FFFD.
            m_pos = save;
        }
        if (first >= 0xD800 && first <= 0xDFFF)
            return 0xFFFD;
        return static_cast<char32_t>(first);
    }

    void ReadObject(json& out, int depth)
    {
        out = json::object();
        ++m_pos;  // '{'
        for (;;) {
            SkipSpace();
            if (AtEnd())
                return;  // missing '}' tolerated
            const char c = Current();
            if (c == '}' || c == ']') {  // a mismatched ']' closes the object too
                ++m_pos;
                return;
            }
            if (c == ',') {  // an extra ','
                ++m_pos;
                continue;
            }
            // Only quoted names are accepted. In {a:1,"b":2} the a, the ':' and the 1 are dropped
            // one by one, and b is read normally.
            if (c != '"') {  // not a member name: skipped
                if (IsSeparator(c))
                    ++m_pos;
                else
                    ReadToken();
                continue;
            }
            // A name is a single quoted piece, unlike a string value. That is why {"a" "b"} can be
            // read as member a with value "b".
            std::string key = ReadString();
            SkipSpace();
            if (!AtEnd() && Current() == ':')
                ++m_pos;  // a missing ':' is tolerated
            SkipSpace();
            if (AtEnd())
                return;
            json value;
            // A member without a readable value is left out: {"a":,"b":1} holds only b. When a
            // name occurs twice, the assignment lets the later value win.
            if (ReadValue(value, depth))
                out[key] = std::move(value);
            SkipSpace();
            if (!AtEnd() && Current() == ',')
                ++m_pos;
        }
    }

    void ReadArray(json& out, int depth)
    {
        out = json::array();
        ++m_pos;  // '['
        for (;;) {
            SkipSpace();
            if (AtEnd())
                return;  // missing ']' tolerated
            const char c = Current();
            if (c == ']' || c == '}') {  // a mismatched '}' closes the array too
                ++m_pos;
                return;
            }
            if (c == ',' || c == ':') {  // an extra separator
                ++m_pos;
                continue;
            }
            json value;
            // An unreadable item is dropped, not replaced by null, so the later ones move up: [1,
            // foo, 2] has 2 at index 1.
            if (ReadValue(value, depth))
                out.push_back(std::move(value));
            SkipSpace();
            if (!AtEnd() && Current() == ',')
                ++m_pos;
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// Characters written as they are, in runs (the escapes below are rare).
bool Plain(char c)
{
    // The cast keeps UTF-8 bytes from 0x80 up out of the control range where char is signed. Such
    // bytes are written unescaped.
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
}

// Writes a quoted string, copying plain runs whole and escaping one character at a time between
// them. The text is expected to be UTF-8 already and is not checked.
void WriteString(const std::string& text, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        while (end < text.size() && Plain(text[end]))
            ++end;
        if (end > i) {
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        const char c = text[i++];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char digits[] = "0123456789abcdef";
                out += "\\u00";
                out += digits[(c >> 4) & 0xF];
                out += digits[c & 0xF];
            } else {
                out += c;
            }
            break;
        }
    }
    out += '"';
}

// The styled form: one member or item per line, each level indented by 3 more spaces.
void WriteStyled(const json& value, size_t indent, std::string& out)
{
    switch (value.type()) {
    case json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        // Counts down so that the last member gets no comma; JSON allows none before the closing
        // brace.
        size_t left = value.size();
        for (auto member = value.begin(); member != value.end(); ++member) {
            out.append(indent + 3, ' ');
            WriteString(member.key(), out);
            out += " : ";
            WriteStyled(member.value(), indent + 3, out);
            out += --left > 0 ? ",\n" : "\n";
        }
        // The closing brace aligns with the line that opened the object, hence the caller's indent
        // and not the members' indent + 3.
        out.append(indent, ' ');
        out += '}';
        return;
    }
    case json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        size_t left = value.size();
        for (const json& item : value) {
            out.append(indent + 3, ' ');
            WriteStyled(item, indent + 3, out);
            out += --left > 0 ? ",\n" : "\n";
        }
        out.append(indent, ' ');
        out += ']';
        return;
    }
    case json::value_t::string:
        WriteString(value.get_ref<const std::string&>(), out);
        return;
    case json::value_t::boolean:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        // The library writes integers exactly and doubles with enough digits to read back the same
        // value. A whole double keeps its ".0", so it is read again as a double. Infinity and NaN
        // have no JSON form and come out as null.
        out += value.dump();
        return;
    default:
        out += "null";
        return;
    }
}

// Lets Value() return a reference even for an element that holds nothing. The static lives to the
// end of the program, and its first use from several threads is safe under the language's rules
// for local statics.
const json& NullValue()
{
    static const json null;
    return null;
}

// Must be called with a number, as the default branch takes the value for a double. The conditions
// have to match ClampedInteger, so that a value reported as fitting is one that comes back
// unclamped.
template <class Integer>
bool FitsInteger(const json& value)
{
    constexpr Integer low = std::numeric_limits<Integer>::min();
    constexpr Integer high = std::numeric_limits<Integer>::max();
    switch (value.type()) {
    case json::value_t::number_integer: {
        const int64_t number = value.get<int64_t>();
        return number >= low && number <= high;
    }
    case json::value_t::number_unsigned:
        // An unsigned value cannot lie below the range, so only the upper bound is tested.
        return value.get<uint64_t>() <= static_cast<uint64_t>(high);
    default: {
        // -low is a power of two, exact as a double.
        const double number = std::trunc(value.get<double>());
        // The upper test is a strict "<" against 2^31 or 2^63, because the largest int64_t has no
        // exact double and would round up to 2^63. 2147483647.9 is cut to 2147483647 and fits
        // int32_t; 2147483648.0 does not. NaN fails both comparisons.
        return number >= static_cast<double>(low) && number < -static_cast<double>(low);
    }
    }
}

// Brings a number of any stored form into the range of Integer: 3000000000 gives 2147483647 for
// int32_t, and -2.7 gives -2. Like FitsInteger it expects a number.
template <class Integer>
Integer ClampedInteger(const json& value)
{
    constexpr Integer low = std::numeric_limits<Integer>::min();
    constexpr Integer high = std::numeric_limits<Integer>::max();
    switch (value.type()) {
    case json::value_t::number_integer: {
        const int64_t number = value.get<int64_t>();
        return number < low ? low : number > high ? high : static_cast<Integer>(number);
    }
    case json::value_t::number_unsigned: {
        const uint64_t number = value.get<uint64_t>();
        return number > static_cast<uint64_t>(high) ? high : static_cast<Integer>(number);
    }
    default: {
        const double number = std::trunc(value.get<double>());
        // NaN compares false with both bounds and would reach the cast, whose result is undefined
        // for it.
        if (std::isnan(number))
            return 0;
        // Compared as doubles: both bounds are powers of two (less one for high), and any
        // double at or above 2^63 (or 2^31) is out of range.
        if (number <= static_cast<double>(low))
            return low;
        // Both bounds are settled before the cast because converting an out-of-range double to an
        // integer is undefined. Infinities end at the bounds as well.
        if (number >= -static_cast<double>(low))
            return high;
        return static_cast<Integer>(number);
    }
    }
}

}  // namespace

Element::InvalidOperation::InvalidOperation(const MyString& functionName, const MyString& description)
    : MyException("JSON::Element", functionName, description)
{
}

Element::Element() = default;

Element::~Element() = default;

// The tree becomes const as it is stored. Sharing parts of it between elements and threads relies
// on nothing modifying it afterwards.
Element::Element(json&& value) : m_value(std::make_shared<const json>(std::move(value))) {}

// Takes part in an existing tree without copying; the pointer may aim at an inner value while
// owning the whole.
Element::Element(std::shared_ptr<const json> value) : m_value(std::move(value)) {}

// The json is built with parentheses on purpose of meaning: braces can be taken as a list and make
// a one-item array.
Element::Element(const MyString& text) : Element(json(ToUtf8(text))) {}

Element::Element(int32_t number) : Element(json(static_cast<int64_t>(number))) {}

// Stored in the library's unsigned form, so code that switches on the stored type must handle both
// integer kinds.
Element::Element(uint32_t number) : Element(json(static_cast<uint64_t>(number))) {}

Element::Element(long number) : Element(json(static_cast<int64_t>(number))) {}

Element::Element(long long number) : Element(json(static_cast<int64_t>(number))) {}

// Widening is exact, which shows in the written text: 0.1f appears as 0.10000000149011612.
Element::Element(float number) : Element(json(static_cast<double>(number))) {}

Element::Element(bool value) : Element(json(value)) {}

Element::Element(bool, const MyString& text) : Element(Decode(text, false)) {}

Element::Element(const MyArray<Element>& items)
{
    json array = json::array();
    // Each item's tree is copied into the new array, so the result does not depend on the sources.
    // An invalid element goes in as null and keeps its index.
    for (uint32_t i = 0; i < items.GetSize(); ++i)
        array.push_back(items.GetElement(i).Value());
    m_value = std::make_shared<const json>(std::move(array));
}

Element::Element(const MyDictionary<MyString, Element>& members)
{
    json object = json::object();
    const MyArray<MyString> keys = members.GetAllKeys();
    // Names are converted to UTF-8 like every key, which is what lets HasObjectEntry and
    // GetObjectEntry find them again.
    for (uint32_t i = 0; i < keys.GetSize(); ++i)
        object[ToUtf8(keys.GetElement(i))] = members.Get(keys.GetElement(i)).Value();
    m_value = std::make_shared<const json>(std::move(object));
}

const json& Element::Value() const { return m_value ? *m_value : NullValue(); }

Element Element::Decode(const MyString& text, bool noUtf8)
{
    const std::string_view bytes(text.GetCString(), text.Size());
    std::string utf8;
    // The choice is made for the whole text: one malformed byte, such as a lone 0xE9, has all of
    // it read in the code page.
    if (!noUtf8 && !bytes.empty() && IsWellFormedUtf8(bytes))
        utf8.assign(bytes);
    else
        utf8 = CodePage::ToUtf8(bytes);

    json root;
    // The reader only views utf8, which must outlive it; the strings put into the tree are copies.
    if (!Reader(utf8).ReadDocument(root))
        return Element();
    return Element(std::move(root));
}

MyString Element::Encode(bool noUtf8) const
{
    std::string out;
    WriteStyled(Value(), 0, out);
    out += '\n';
    // The bytes go into the MyString unchanged. Passing them through FromUtf8 would turn the
    // document into the code page, and empty it on a character missing there.
    return TextFromBytes(out);
}

// Folds the library's three number forms into one kind. Null falls to the default, so a null read
// from a document and an element without a value look alike.
Element::Type_t Element::GetType() const
{
    switch (Value().type()) {
    case json::value_t::string: return STRING;
    case json::value_t::boolean: return BOOLEAN;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return NUMBER;
    case json::value_t::array: return ARRAY;
    case json::value_t::object: return OBJECT;
    default: return INVALID;
    }
}

MyString Element::GetString() const
{
    if (GetType() != STRING)
        throw InvalidOperation("GetString", "Not a string");
    // An empty result can also mean that the string has a character outside the code page.
    return FromUtf8(Value().get_ref<const std::string&>());
}

bool Element::GetBoolean() const
{
    if (GetType() != BOOLEAN)
        throw InvalidOperation("GetBoolean", "Not a boolean");
    return Value().get<bool>();
}

bool Element::FitsInt32() const
{
    // The kind test must come first, since FitsInteger would otherwise ask a non-number for a
    // double.
    return GetType() == NUMBER && FitsInteger<int32_t>(Value());
}

bool Element::FitsInt64() const
{
    return GetType() == NUMBER && FitsInteger<int64_t>(Value());
}

int32_t Element::GetInt32() const
{
    if (GetType() != NUMBER)
        throw InvalidOperation("GetInt32", "Not a number");
    return ClampedInteger<int32_t>(Value());
}

int64_t Element::GetInt64() const
{
    if (GetType() != NUMBER)
        throw InvalidOperation("GetInt64", "Not a number");
    return ClampedInteger<int64_t>(Value());
}

float Element::GetFloat32() const
{
    if (GetType() != NUMBER)
        throw InvalidOperation("GetFloat32", "Not a number");
    const json& value = Value();
    // Integers go straight to float. A detour through double would round twice for large values
    // and could end on a different float.
    if (value.type() != json::value_t::number_float)
        return value.type() == json::value_t::number_unsigned ? static_cast<float>(value.get<uint64_t>())
                                                               : static_cast<float>(value.get<int64_t>());
    // For example 1e39 gives infinity. NaN and infinities skip the range test and convert as they
    // are.
    const double number = value.get<double>();
    // Beyond float's range the conversion would be undefined.
    if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
        return number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

uint32_t Element::GetArraySize() const
{
    if (GetType() != ARRAY)
        throw InvalidOperation("GetArraySize", "Not an array");
    return static_cast<uint32_t>(Value().size());
}

Element Element::GetArrayEntry(uint32_t index) const
{
    if (GetType() != ARRAY)
        throw InvalidOperation("GetArrayEntry", "Not an array");
    const json& array = Value();
    // The library does not check the index of a const array, so going past the end would be
    // undefined. With three items, index 3 already gives the invalid element.
    if (index >= array.size())
        return Element();
    // Values never change, so the entry can share the whole document instead of a copy.
    return Element(std::shared_ptr<const json>(m_value, &array[index]));
}

// True also for a member whose value is null. GetObjectEntry gives an invalid element both for
// that and for a missing member, so this call is the way to tell them apart.
bool Element::HasObjectEntry(const MyString& key) const
{
    if (GetType() != OBJECT)
        throw InvalidOperation("HasObjectEntry", "Not an object");
    return Value().contains(ToUtf8(key));
}

Element Element::GetObjectEntry(const MyString& key) const
{
    if (GetType() != OBJECT)
        throw InvalidOperation("GetObjectEntry", "Not an object");
    const json& object = Value();
    // Uses find because indexing a const object requires that the name exists.
    const auto member = object.find(ToUtf8(key));
    if (member == object.end())
        return Element();
    return Element(std::shared_ptr<const json>(m_value, &*member));
}

MyArray<MyString> Element::GetAllObjectIndices() const
{
    if (GetType() != OBJECT)
        throw InvalidOperation("GetAllObjectIndices", "Not an object");
    const json& object = Value();
    MyArray<MyString> keys(static_cast<uint32_t>(object.size()));
    // Names come in the order of their UTF-8 bytes. One with a character the code page lacks is
    // returned as an empty text and cannot be used to look the member up.
    for (auto member = object.begin(); member != object.end(); ++member)
        keys.AddElement(FromUtf8(member.key()));
    return keys;
}

}  // namespace JSON
