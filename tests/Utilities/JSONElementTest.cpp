/*
 * Checks JSON::Element from three sides: the typed accessors, the tolerant decoder and the styled
 * encoder. Documents enter as bytes through MyStringOf and Decode, and results leave through Text,
 * so expectations are plain byte strings. The tolerant decoding table is checked by encoding again
 * what was read, so a change in the encoder's layout fails those cases as well. Kind INVALID
 * answers both for JSON null and for an entry that is not there, which many of the tests rely on.
 */
#include "Utilities/Json/JSONElement.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ValueTestSupport.h"

using JSON::Element;

namespace {

using testvalues::MyStringOf;
using testvalues::Text;

// The false is the noUtf8 argument, so bytes are tried as UTF-8 first; tests that need the other
// setting call Element::Decode themselves.
Element Decode(const std::string& document) { return Element::Decode(MyStringOf(document), false); }

// ---- Kinds and accessor errors --------------------------------------------------------

struct Accessor {
    // Compared with the exception's GetFunctionName(), so it has to be spelled as the class
    // reports it.
    const char* function;
    const char* description;
    // The one kind for which the call must succeed; for any other it must throw InvalidOperation.
    Element::Type_t accepted;
    std::function<void(const Element&)> call;
};

const std::vector<Accessor>& Accessors()
{
    // Built on the first call and kept for the rest of the run. The entry getters are also called
    // on the empty containers of the test below, where they must not throw: an absent entry is an
    // INVALID element, not an error.
    static const std::vector<Accessor> accessors = {
        {"GetString", "Not a string", Element::STRING, [](const Element& e) { e.GetString(); }},
        {"GetBoolean", "Not a boolean", Element::BOOLEAN, [](const Element& e) { e.GetBoolean(); }},
        {"GetInt32", "Not a number", Element::NUMBER, [](const Element& e) { e.GetInt32(); }},
        {"GetInt64", "Not a number", Element::NUMBER, [](const Element& e) { e.GetInt64(); }},
        {"GetFloat32", "Not a number", Element::NUMBER, [](const Element& e) { e.GetFloat32(); }},
        {"GetArraySize", "Not an array", Element::ARRAY, [](const Element& e) { e.GetArraySize(); }},
        {"GetArrayEntry", "Not an array", Element::ARRAY, [](const Element& e) { e.GetArrayEntry(0); }},
        {"GetAllObjectIndices", "Not an object", Element::OBJECT, [](const Element& e) { e.GetAllObjectIndices(); }},
        {"HasObjectEntry", "Not an object", Element::OBJECT, [](const Element& e) { e.HasObjectEntry("a"); }},
        {"GetObjectEntry", "Not an object", Element::OBJECT, [](const Element& e) { e.GetObjectEntry("a"); }},
    };
    return accessors;
}

TEST(JSONElementKinds, AccessorsServeOnlyTheirKind)
{
    // Four rows report NUMBER because the signed, unsigned, 64-bit and float constructors share
    // that kind. The last two, a default Element and a decoded null, report INVALID, which no
    // accessor accepts, so all ten calls must throw on them.
    const std::vector<std::pair<Element, Element::Type_t>> elements = {
        {Element(MyString("x")), Element::STRING},
        {Element(true), Element::BOOLEAN},
        {Element(int32_t{-4}), Element::NUMBER},
        {Element(uint32_t{4000000000u}), Element::NUMBER},
        {Element(5000000000LL), Element::NUMBER},
        {Element(2.5f), Element::NUMBER},
        {Element(MyArray<Element>()), Element::ARRAY},
        {Element(MyDictionary<MyString, Element>()), Element::OBJECT},
        {Element(), Element::INVALID},
        {Decode("[null]").GetArrayEntry(0), Element::INVALID},
    };
    for (const auto& [element, kind] : elements) {
        EXPECT_EQ(element.GetType(), kind);
        for (const Accessor& accessor : Accessors()) {
            if (accessor.accepted == kind) {
                EXPECT_NO_THROW(accessor.call(element)) << accessor.function;
                // Keeps the accepted kind away from the try block, where a normal return counts as
                // a failure.
                continue;
            }
            try {
                accessor.call(element);
                ADD_FAILURE() << accessor.function << " served kind " << kind;
            } catch (const Element::InvalidOperation& e) {
                EXPECT_EQ(e.GetClassName(), "JSON::Element");
                EXPECT_EQ(e.GetFunctionName(), accessor.function);
                EXPECT_EQ(e.GetDescription(), accessor.description);
            }
        }
    }
}

TEST(JSONElementValues, ConstructorsKeepTheirValues)
{
    EXPECT_EQ(Text(Element(MyStringOf("caf\xE9 50%")).GetString()), "caf\xE9 50%");
    EXPECT_TRUE(Element(true).GetBoolean());
    EXPECT_FALSE(Element(false).GetBoolean());
    // INT32_MIN is written as a subtraction because 2147483648 does not fit an int, so negating
    // that literal would give a wider type.
    EXPECT_EQ(Element(int32_t{-2147483647 - 1}).GetInt32(), -2147483647 - 1);
    // Read as 64 bits to show that the value stayed unsigned; kept as a signed 32-bit number it
    // would come back as -1.
    EXPECT_EQ(Element(uint32_t{4294967295u}).GetInt64(), 4294967295LL);
    EXPECT_EQ(Element(5000000000LL).GetInt64(), 5000000000LL);
    // long and long long are distinct types even where both have 64 bits, so the cast tests
    // another argument type than the line before.
    EXPECT_EQ(Element(static_cast<long>(-5000000000LL)).GetInt64(), -5000000000LL);
    EXPECT_EQ(Element(0.1f).GetFloat32(), 0.1f);
    EXPECT_EQ(Element(int32_t{3}).GetFloat32(), 3.0f);

    MyArray<Element> items;
    items.AddElement(Element(int32_t{1}));
    items.AddElement(Element(MyString("x")));
    const Element array(items);
    ASSERT_EQ(array.GetArraySize(), 2u);
    EXPECT_EQ(array.GetArrayEntry(0).GetInt32(), 1);
    EXPECT_EQ(Text(array.GetArrayEntry(1).GetString()), "x");
    // Index 2 is one past the end. The next line uses the greatest 32-bit index, which would turn
    // into -1 if it were handled as signed.
    EXPECT_EQ(array.GetArrayEntry(2).GetType(), Element::INVALID);
    EXPECT_EQ(array.GetArrayEntry(4294967295u).GetType(), Element::INVALID);

    MyDictionary<MyString, Element> members;
    members.Insert(MyStringOf("50%"), Element(int32_t{50}));
    members.Insert(MyStringOf("\xE9t\xE9"), array);
    const Element object(members);
    EXPECT_TRUE(object.HasObjectEntry(MyStringOf("50%")));
    EXPECT_FALSE(object.HasObjectEntry("missing"));
    EXPECT_EQ(object.GetObjectEntry(MyStringOf("\xE9t\xE9")).GetArraySize(), 2u);
    EXPECT_EQ(object.GetObjectEntry("missing").GetType(), Element::INVALID);
    const MyArray<MyString> names = object.GetAllObjectIndices();
    // An ASSERT, so that the test stops before GetElement is called on names that are not there.
    // The order expected below fits both insertion and sorting; WritesTheStyledForm is the test
    // that inserts out of order.
    ASSERT_EQ(names.GetSize(), 2u);
    EXPECT_EQ(Text(names.GetElement(0)), "50%");  // returned literally
    EXPECT_EQ(Text(names.GetElement(1)), "\xE9t\xE9");
}

struct NumberCase {
    const char* document;  // an array holding one number
    // Expected from GetInt32: the fraction is dropped, and a value out of range becomes the
    // nearest limit.
    int32_t int32;
    int64_t int64;
    float float32;
};

class JSONNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The number sits in an array because a scalar at the root decodes to null, as the scalarRoot case
// shows.
TEST_P(JSONNumberTest, ConvertsBetweenWidthsClamping)
{
    const NumberCase& c = GetParam();
    const Element number = Decode(c.document).GetArrayEntry(0);
    ASSERT_EQ(number.GetType(), Element::NUMBER);
    EXPECT_EQ(number.GetInt32(), c.int32);
    EXPECT_EQ(number.GetInt64(), c.int64);
    // Exact comparison works here because the expected literals are floats too, and equal
    // infinities compare equal.
    EXPECT_EQ(number.GetFloat32(), c.float32);
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONNumberTest, ::testing::Values(
    NumberCase{"[1]", 1, 1, 1.0f},
    NumberCase{"[-12]", -12, -12, -12.0f},
    NumberCase{"[5000000000]", 2147483647, 5000000000LL, 5e9f},
    NumberCase{"[-5000000000]", -2147483647 - 1, -5000000000LL, -5e9f},
    NumberCase{"[18446744073709551615]", 2147483647, INT64_MAX, 1.8446744e19f},
    NumberCase{"[1.9]", 1, 1, 1.9f},
    NumberCase{"[-1.9e0]", -1, -1, -1.9f},
    NumberCase{"[1e300]", 2147483647, INT64_MAX, std::numeric_limits<float>::infinity()},
    NumberCase{"[-1e300]", -2147483647 - 1, INT64_MIN, -std::numeric_limits<float>::infinity()},
    NumberCase{"[99999999999999999999999]", 2147483647, INT64_MAX, 1e23f}));

// ---- Decoding -------------------------------------------------------------------------

TEST(JSONDecode, ReadsAnObjectAndMissesAbsentMembers)
{
    const Element document = Decode("{\"a\" : 1}");
    ASSERT_EQ(document.GetType(), Element::OBJECT);
    EXPECT_EQ(document.GetObjectEntry("a").GetInt32(), 1);
    EXPECT_EQ(document.GetObjectEntry("b").GetType(), Element::INVALID);
    // This constructor parses its text as well, and must give the same member as Decode.
    EXPECT_EQ(Element(true, MyStringOf("{\"a\" : 1}")).GetObjectEntry("a").GetInt32(), 1);
}

struct TolerantCase {
    const char* name;
    std::string document;
    std::string expectedEncoding;  // Encode(false) of what was read
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// members.
void PrintTo(const TolerantCase& c, std::ostream* os) { *os << c.name; }

class JSONTolerantDecodeTest : public ::testing::TestWithParam<TolerantCase> {};

// Bad input raises nothing: what could be read is kept, and a text without an array or object
// gives an INVALID element, encoded as null.
TEST_P(JSONTolerantDecodeTest, ReadsWhatTheReaderCanBuild)
{
    const TolerantCase& c = GetParam();
    EXPECT_EQ(Text(Decode(c.document).Encode(false)), c.expectedEncoding);
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONTolerantDecodeTest, ::testing::Values(
    TolerantCase{"keywordsInAnyCase", "{\"a\":True, \"b\":FALSE, \"c\":Null}",
                 "{\n   \"a\" : true,\n   \"b\" : false,\n   \"c\" : null\n}\n"},
    TolerantCase{"comments", "/* head */ {\"a\" : 1, // line\n \"b\" /* in */ : 2}",
                 "{\n   \"a\" : 1,\n   \"b\" : 2\n}\n"},
    TolerantCase{"missingClosingBrackets", "{\"a\" : [1, {\"b\" : 2",
                 "{\n   \"a\" : [\n      1,\n      {\n         \"b\" : 2\n      }\n   ]\n}\n"},
    TolerantCase{"stringInPieces", "{\"a\" : \"ab\" \"cd\" /* c */ \"e\"}", "{\n   \"a\" : \"abcde\"\n}\n"},
    TolerantCase{"textBeforeTheRoot", "garbage [1]", "[\n   1\n]\n"},
    TolerantCase{"textAfterTheRoot", "[1] [2]", "[\n   1\n]\n"},
    TolerantCase{"missingColonAndCommas", "{\"a\" 1 \"b\" : 2}", "{\n   \"a\" : 1,\n   \"b\" : 2\n}\n"},
    TolerantCase{"extraCommas", "[,1,,2,]", "[\n   1,\n   2\n]\n"},
    TolerantCase{"unknownWordsSkipped", "[1, foo, 2]", "[\n   1,\n   2\n]\n"},
    TolerantCase{"mismatchedCloser", "[1}", "[\n   1\n]\n"},
    TolerantCase{"loneSlash", "[1 / 2]", "[\n   1,\n   2\n]\n"},
    TolerantCase{"unterminatedString", "{\"a\" : \"xy", "{\n   \"a\" : \"xy\"\n}\n"},
    TolerantCase{"unterminatedComment", "[1 /* 2", "[\n   1\n]\n"},
    TolerantCase{"laterDuplicateWins", "{\"a\":1,\"a\":2}", "{\n   \"a\" : 2\n}\n"},
    TolerantCase{"escapes", "[\"q\\\"b\\\\s\\/n\\nt\\tu\\u0041\"]", "[\n   \"q\\\"b\\\\s/n\\nt\\tuA\"\n]\n"},
    TolerantCase{"scalarRoot", "5", "null\n"},
    TolerantCase{"stringRoot", "\"x\"", "null\n"},
    TolerantCase{"notJson", "hello", "null\n"},
    TolerantCase{"empty", "", "null\n"},
    TolerantCase{"emptyContainers", "{\"a\":[],\"b\":{}}", "{\n   \"a\" : [],\n   \"b\" : {}\n}\n"}));

TEST(JSONDecode, NullMembersArePresentButInvalid)
{
    const Element document = Decode("{\"a\" : null}");
    // HasObjectEntry is what tells a null member from an absent one, since GetObjectEntry answers
    // INVALID for both.
    EXPECT_TRUE(document.HasObjectEntry("a"));
    EXPECT_EQ(document.GetObjectEntry("a").GetType(), Element::INVALID);
}

struct EncodingCase {
    const char* name;
    std::string document;
    // True turns the UTF-8 reading off, so the bytes C3 A9 stay two characters.
    bool noUtf8;
    std::string value;  // GetString of the first item, in the 8-bit code page
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class JSONTextEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(JSONTextEncodingTest, ReadsUtf8ElseTheEightBitCodePage)
{
    const EncodingCase& c = GetParam();
    EXPECT_EQ(Text(Element::Decode(MyStringOf(c.document), c.noUtf8).GetArrayEntry(0).GetString()), c.value);
}

// The bytes C3 A9 are UTF-8 for U+00E9 and come back as the single byte E9. A lone E9 is not valid
// UTF-8, so the text is read in the code page and the byte stays as it is. U+20AC becomes byte 80.
// Where a character cannot be converted the whole string is emptied, including the plain letter a
// of surrogatePair.
INSTANTIATE_TEST_SUITE_P(Cases, JSONTextEncodingTest, ::testing::Values(
    EncodingCase{"utf8", "[\"\xC3\xA9\"]", false, "\xE9"},
    EncodingCase{"eightBit", "[\"\xE9\"]", false, "\xE9"},
    EncodingCase{"eightBitEuro", "[\"\x80\"]", false, "\x80"},
    EncodingCase{"noUtf8ReadsBytesAsTheCodePage", "[\"\xC3\xA9\"]", true, "\xC3\xA9"},
    EncodingCase{"escapedLatin", "[\"\\u00e9\"]", false, "\xE9"},
    EncodingCase{"escapedEuro", "[\"\\u20AC\"]", false, "\x80"},
    // A character the code page lacks empties the text, as every conversion to MyString does.
    EncodingCase{"surrogatePair", "[\"a\\ud83d\\ude00\"]", false, ""},
    EncodingCase{"chinese", "[\"\xE4\xB8\xAD\"]", false, ""},
    EncodingCase{"loneSurrogate", "[\"\\udc00x\"]", false, ""},
    EncodingCase{"badEscape", "[\"\\u12\"]", false, ""},
    EncodingCase{"zeroEscapeEndsTheText", "[\"ab\\u0000cd\"]", false, "ab"}));

TEST(JSONDecode, DeepNestingEndsTheReadingWithoutExhaustingTheStack)
{
    // A reader that recursed once for each of these 200000 brackets would use up the stack. The
    // root must still be an array, and encoding must cope with whatever depth was kept; the depth
    // itself is not checked.
    const std::string deep(200000, '[');
    const Element document = Decode(deep);
    EXPECT_EQ(document.GetType(), Element::ARRAY);
    EXPECT_NO_THROW(document.Encode(false));

    std::string nested = "{\"a\":";
    // A hundred levels must be read in full, so a nesting limit may not be set below this. The
    // closing brackets are left out on purpose, since the reader supplies them.
    for (int i = 0; i < 100; ++i)
        nested += "[";
    nested += "7";
    const Element reasonable = Decode(nested);
    Element item = reasonable.GetObjectEntry("a");
    // GetObjectEntry gave the outermost of the 100 arrays; 99 steps lead to the innermost, and the
    // check below opens that one to find 7.
    for (int i = 0; i < 99; ++i)
        item = item.GetArrayEntry(0);
    EXPECT_EQ(item.GetArrayEntry(0).GetInt32(), 7);
}

// ---- Encoding -------------------------------------------------------------------------

TEST(JSONEncode, WritesTheStyledForm)
{
    MyArray<Element> items;
    items.AddElement(Element(int32_t{1}));
    items.AddElement(Element(MyString("x")));
    EXPECT_EQ(Text(Element(items).Encode(false)), "[\n   1,\n   \"x\"\n]\n");

    MyDictionary<MyString, Element> inner;
    inner.Insert("c", Element(true));
    MyDictionary<MyString, Element> members;
    members.Insert("b", Element(inner));
    members.Insert("a", Element(items));
    // Inserted after b and a, yet the expected text has a first: members are written sorted by
    // name. The code page byte 80 becomes the UTF-8 bytes E2 82 AC; quotes and the line feed are
    // escaped, the apostrophe is not.
    members.Insert(MyStringOf("\xE9"), Element(MyStringOf("l'\xE9t\xE9 \x80 \"q\"\n")));
    EXPECT_EQ(Text(Element(members).Encode(false)),
              "{\n"
              "   \"a\" : [\n"
              "      1,\n"
              "      \"x\"\n"
              "   ],\n"
              "   \"b\" : {\n"
              "      \"c\" : true\n"
              "   },\n"
              "   \"\xC3\xA9\" : \"l'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \\\"q\\\"\\n\"\n"
              "}\n");
    // The flag must make no difference for this document.
    EXPECT_EQ(Text(Element(members).Encode(true)), Text(Element(members).Encode(false)));
    EXPECT_EQ(Text(Element().Encode(false)), "null\n");
    // A control character without a short escape is written as four hex digits. A bare string can
    // be encoded, although Decode would not accept it as a root.
    EXPECT_EQ(Text(Element(MyStringOf("\x01")).Encode(false)), "\"\\u0001\"\n");
    EXPECT_EQ(Text(Element(2.5f).Encode(false)), "2.5\n");
}

TEST(JSONEncode, DecodeReadsBackWhatEncodeWrote)
{
    const std::string document =
        "{\"n\":[1,-2,3.5,18446744073709551615,-9223372036854775808],"
        "\"s\":\"a\\\"b\\\\c\\td\\u00e9\",\"t\":true,\"f\":false,\"z\":null,\"o\":{\"e\":[]}}";
    const Element first = Decode(document);
    const MyString encoded = first.Encode(false);
    // Decoding the encoded text and encoding it again must give the same bytes. The two checks
    // after it look at values in the first document directly.
    EXPECT_EQ(Text(Element::Decode(encoded, false).Encode(false)), Text(encoded));
    EXPECT_EQ(Text(first.GetObjectEntry("s").GetString()), "a\"b\\c\td\xE9");
    // The magnitude of INT64_MIN is one more than INT64_MAX, so the sign has to be taken into
    // account before any clamping.
    EXPECT_EQ(first.GetObjectEntry("n").GetArrayEntry(4).GetInt64(), INT64_MIN);
}

TEST(JSONSharing, EntriesOutliveTheirDocument)
{
    // Declared outside the block so that the document is destroyed first; the entry must keep its
    // own contents alive.
    Element entry;
    {
        const Element document = Decode("{\"list\":[\"kept\"]}");
        entry = document.GetObjectEntry("list");
    }
    EXPECT_EQ(Text(entry.GetArrayEntry(0).GetString()), "kept");
    const Element copy = entry;
    EXPECT_EQ(copy.GetArraySize(), 1u);
}

}  // namespace
