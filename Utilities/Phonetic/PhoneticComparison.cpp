/*
 * Compares texts by sound and builds the matching SQL conditions. ComputeMetaphoneKeys supplies
 * the two keys to the other methods, and ComputePhonetic joins them with a blank into the form
 * that CompareStringWithPhonetic splits again. CompareStrings tries plain equality before it turns
 * to the keys.
 */
#include "Utilities/Phonetic/PhoneticComparison.h"

#include <string_view>

#include "Utilities/Phonetic/DoubleMetaphone.h"

namespace {

// The parts of `text` between blanks; n blanks give n + 1 parts, empty ones kept.
MyArray<MyString> SplitAtBlanks(const MyString& text)
{
    MyArray<MyString> parts;
    const char* start = text.GetCString();
    const char* end = start + text.Size();
    const char* partStart = start;
    // Runs up to and including the end, which closes the last part. "K " thus gives "K" and an
    // empty part, so an empty alternate key keeps its place.
    for (const char* p = start; p <= end; ++p) {
        if (p == end || *p == ' ') {
            MyString part(static_cast<uint32_t>(0));
            const auto length = static_cast<uint32_t>(p - partStart);
            char* bytes = part.Allocate(length);
            std::char_traits<char>::copy(bytes, partStart, length);
            bytes[length] = '\0';
            parts.AddElement(part);
            partStart = p + 1;
        }
    }
    return parts;
}

}  // namespace

PhoneticComparison::Keys_t PhoneticComparison::ComputeMetaphoneKeys(const MyString& text)
{
    const Phonetic::MetaphoneKeys keys =
        Phonetic::ComputeDoubleMetaphone(std::string_view(text.GetCString(), text.Size()));
    return Keys_t{MyString("%s", keys.primary.c_str()), MyString("%s", keys.alternate.c_str())};
}

MyString PhoneticComparison::ComputePhonetic(const MyString& text)
{
    const Keys_t keys = ComputeMetaphoneKeys(text);
    // The blank is written even when a key is empty, and no key contains one, so splitting gives
    // exactly two parts.
    return MyString("%s %s", keys.primary.GetCString(), keys.alternate.GetCString());
}

MyArray<MyString> PhoneticComparison::ComputePhonetics(const MyString& text)
{
    const Keys_t keys = ComputeMetaphoneKeys(text);
    MyArray<MyString> result(50);
    // The primary key comes first, and the alternate follows even when it is equal or empty.
    result.AddElement(keys.primary);
    result.AddElement(keys.alternate);
    return result;
}

PhoneticComparison::ComparisonStatus_t PhoneticComparison::CompareStrings(const MyString& first,
                                                                          const MyString& second)
{
    // Equality is by byte: "Smith" and "SMITH" go on to the keys and give PHONETIC_MATCH.
    if (first.Size() == second.Size() &&
        std::string_view(first.GetCString(), first.Size()) ==
            std::string_view(second.GetCString(), second.Size())) {
        return EXACT_MATCH;
    }
    return CompareStringWithPhonetic(second, ComputePhonetic(first));
}

PhoneticComparison::ComparisonStatus_t
PhoneticComparison::CompareStringWithPhonetic(const MyString& text, MyString phonetic)
{
    // Parts 0 and 1 are read below, so `phonetic` must contain a blank, as the result of
    // ComputePhonetic does.
    const MyArray<MyString> a = SplitAtBlanks(ComputePhonetic(text));
    const MyArray<MyString> b = SplitAtBlanks(phonetic);
    const MyString& b0 = b.GetElement(0);
    const MyString& b1 = b.GetElement(1);
    const MyString& a0 = a.GetElement(0);
    const MyString& a1 = a.GetElement(1);
    const bool d0 = a0 == b0;
    const bool d1 = a1 == b1;
    // Keys are also compared crosswise. SMITH (SM0 XMT) and SCHMIDT (XMT SMT) share only XMT,
    // hence PARTIAL_MATCH.
    const bool x0 = a0 == b1;
    const bool x1 = a1 == b0;
    if ((d0 && d1) || (x0 && x1)) return PHONETIC_MATCH;
    if (d0 || d1 || x0 || x1) return PARTIAL_MATCH;
    return NO_MATCH;
}

MyString PhoneticComparison::GetSQLComparison(const MyString& value, const MyString& column,
                                              bool phonetic, const MyString& suffix)
{
    if (phonetic) {
        // Keys hold only capitals and the digit 0: nothing in them needs quoting.
        const Keys_t keys = ComputeMetaphoneKeys(value);
        // In the format %% writes one percent sign: SMITH searches for "%SM0%" or "%XMT%" in the
        // column named by `column` and `suffix` together.
        return MyString("((%s%s LIKE \"%%%s%%\") OR (%s%s LIKE \"%%%s%%\"))", column.GetCString(),
                        suffix.GetCString(), keys.primary.GetCString(), column.GetCString(),
                        suffix.GetCString(), keys.alternate.GetCString());
    }
    MyString quoted(value);
    // Doubling comes before the value is put in, since a lone quote would end the SQL literal
    // early. `suffix` plays no part here.
    quoted.Replace(MyString("\""), MyString("\"\""));
    return MyString("%s LIKE \"%%%s%%\"", column.GetCString(), quoted.GetCString());
}
