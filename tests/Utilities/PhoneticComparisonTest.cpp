/*
 * Checks PhoneticComparison against tables of literal texts: the pair of keys computed for a text,
 * the same pair joined into its stored form, the status of comparing a text with another text or
 * with a stored form, and the SQL condition built for a column. Each table feeds its own fixture,
 * whose test body wraps the strings of one case in MyString and checks the result. The groups
 * build on each other, as the keys pinned first explain the statuses and LIKE patterns expected
 * further down. A stored form that cannot be split in two raises, so a plain test covers it.
 */
#include "Utilities/Phonetic/PhoneticComparison.h"

#include <string>

#include <gtest/gtest.h>

#include "ValueTestSupport.h"

namespace {

// Parameter names shown by the test runner stay ASCII.
std::string Printable(const char* text)
{
    // The qualified name matters: a bare Printable(text) would find this function and call itself
    // without end.
    return "\"" + testvalues::Printable(text) + "\"";
}

struct KeysCase {
    const char* text;  // Windows-1252 bytes
    const char* primary;
    // Repeats the primary key when a text has a single reading, as HELICE does with HLS twice; it
    // is not left empty to say "same".
    const char* alternate;

    // googletest finds this friend through the type of its argument, so a failing case is shown by
    // its text and not as the raw bytes of the struct.
    friend void PrintTo(const KeysCase& c, std::ostream* os) { *os << Printable(c.text); }
};

// The stored "_phonetics" columns depend on these keys, so every rule is pinned by example.
const KeysCase kKeysCases[] = {
    // The texts given with the rules, including their deviations from the published set.
    {"SMITH", "SM0", "XMT"},
    {"SCHMIDT", "XMT", "SMT"},
    {"MICHAEL", "MKL", "MXL"},
    {"XAVIER", "SF", "SFR"},
    {"PAIN BLANC", "PNPL", "PNPL"},     // one run of letters; stops at four
    {"FRAN\xC7" "AIS", "FRN", "FRNS"},  // C cedilla adds nothing
    {"H\xC9LICE", "LS", "LS"},          // an accented letter is no vowel
    {"HELICE", "HLS", "HLS"},
    {"smith", "SM0", "XMT"},            // lower case folds
    {"", "", ""},
    {"123-45", "", ""},
    {"\xC9\xC8\xC0", "", ""},
    {"NI\xD1" "O", "N", "N"},           // N tilde adds nothing
    // Classic examples of the published rules (words of several origins).
    {"JOSE", "HS", "HS"},
    {"CAESAR", "SSR", "SSR"},
    {"CHIANTI", "KNT", "KNT"},
    {"CHEMISTRY", "KMST", "KMST"},
    {"ORCHESTRA", "ARKS", "ARKS"},
    {"MCHUGH", "MK", "MK"},
    {"CZERNY", "SRN", "XRN"},
    {"FOCACCIA", "FKX", "FKX"},
    {"MCCLELLAN", "MKLL", "MKLL"},
    {"BELLOCCHIO", "PLX", "PLX"},
    {"BACCHUS", "PKS", "PKS"},
    {"ACCIDENT", "AKST", "AKST"},
    {"EDGE", "AJ", "AJ"},
    {"EDGAR", "ATKR", "ATKR"},
    {"GHISLANE", "JLN", "JLN"},
    {"HUGH", "H", "H"},
    {"LAUGH", "LF", "LF"},
    {"CAGNEY", "KKN", "KKN"},
    {"TAGLIARO", "TKLR", "TLR"},
    {"BIAGGI", "PJ", "PK"},
    {"ROGIER", "RJ", "RJR"},
    {"HOCHMEIER", "HKMR", "HKMR"},
    {"ISLAND", "ALNT", "ALNT"},
    {"SUGAR", "XKR", "SKR"},
    {"SCHOOL", "SKL", "SKL"},
    {"SCHERMERHORN", "XRMR", "SKRM"},
    {"RESNAIS", "RSN", "RSNS"},
    {"THOMAS", "TMS", "TMS"},
    {"WASSERMAN", "ASRM", "FSRM"},
    {"ARNOW", "ARN", "ARNF"},
    {"FILIPOWICZ", "FLPT", "FLPF"},
    {"BREAUX", "PR", "PR"},
    {"ZHAO", "J", "J"},
    {"CABRILLO", "KPRL", "KPR"},
    {"GALLEGOS", "KLKS", "KKS"},
    {"DUMB", "TM", "TM"},
    {"CAMPBELL", "KMPL", "KMPL"},
    {"KNIGHT", "NT", "NT"},
    {"PSYCHE", "SX", "SK"},
    {"WRIGHT", "RT", "RT"},
    // French surnames.
    {"RICHARD", "RXRT", "RKRT"},
    {"DUBOIS", "TP", "TPS"},
    {"LEFEBVRE", "LFPF", "LFPF"},
    {"FOURNIER", "FRN", "FRNR"},
    {"GIRARD", "JRRT", "KRRT"},
    {"MERCIER", "MRS", "MRXR"},
    {"CHEVALIER", "XFL", "XFLR"},
    {"GAUTHIER", "K0", "KTR"},
    {"SCHNEIDER", "XNTR", "SNTR"},
};

class PhoneticKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(PhoneticKeys, ComputePhoneticsGivesBothKeys)
{
    const KeysCase& c = GetParam();
    const MyArray<MyString> keys = PhoneticComparison::ComputePhonetics(MyString("%s", c.text));
    // Two keys are due even for a text without letters: "123-45" gives two empty strings. A wrong
    // count ends the test here, because GetElement raises on an index past the end.
    ASSERT_EQ(keys.GetSize(), 2u);
    EXPECT_STREQ(keys.GetElement(0).GetCString(), c.primary);
    EXPECT_STREQ(keys.GetElement(1).GetCString(), c.alternate);
}

TEST_P(PhoneticKeys, ComputePhoneticJoinsTheKeysWithOneBlank)
{
    const KeysCase& c = GetParam();
    // SMITH gives "SM0 XMT". The blank stays when both keys are empty, so "" gives " ", which is
    // the stored form used for "123" further down.
    const std::string expected = std::string(c.primary) + " " + c.alternate;
    EXPECT_EQ(std::string(PhoneticComparison::ComputePhonetic(MyString("%s", c.text)).GetCString()),
              expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, PhoneticKeys, ::testing::ValuesIn(kKeysCases));

// Serves two tables: second is a plain text in kCompareCases and an already computed key pair in
// kStoredFormCases.
struct CompareCase {
    const char* first;
    const char* second;
    PhoneticComparison::ComparisonStatus_t expected;

    friend void PrintTo(const CompareCase& c, std::ostream* os)
    {
        *os << Printable(c.first) << " / " << Printable(c.second);
    }
};

// Equal texts are exact even when they have no keys, as "!!" shows; otherwise the keys decide.
// SMITH (SM0, XMT) and SCHMIDT (XMT, SMT) share only XMT, hence a partial match, while SMITH and
// smith differ as texts but agree in both keys.
const CompareCase kCompareCases[] = {
    {"SMITH", "SMITH", PhoneticComparison::EXACT_MATCH},
    {"!!", "!!", PhoneticComparison::EXACT_MATCH},
    {"123", "456", PhoneticComparison::PHONETIC_MATCH},  // both pairs of empty keys
    {"SMITH", "smith", PhoneticComparison::PHONETIC_MATCH},
    {"SMITH", "SCHMIDT", PhoneticComparison::PARTIAL_MATCH},
    {"SMITH", "DUPONT", PhoneticComparison::NO_MATCH},
    {"SCHNEIDER", "SNIDER", PhoneticComparison::PHONETIC_MATCH},  // crosswise
};

class PhoneticCompareStrings : public ::testing::TestWithParam<CompareCase> {};

TEST_P(PhoneticCompareStrings, Status)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(PhoneticComparison::CompareStrings(MyString("%s", c.first), MyString("%s", c.second)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PhoneticCompareStrings, ::testing::ValuesIn(kCompareCases));

// Both keys must be found for a phonetic match, in either order. "SM0 XMS" shares only SM0 with
// SMITH and is partial. The last case pairs the two empty keys of "123" with the two empty parts
// around a single blank.
const CompareCase kStoredFormCases[] = {
    {"SMITH", "SM0 XMT", PhoneticComparison::PHONETIC_MATCH},
    {"SMITH", "XMT SM0", PhoneticComparison::PHONETIC_MATCH},  // crosswise pair
    {"SMITH", "SM0 XMS", PhoneticComparison::PARTIAL_MATCH},
    {"SMITH", "SM0 XMT extra", PhoneticComparison::PHONETIC_MATCH},  // third part ignored
    {"SMITH", "TPN TPN", PhoneticComparison::NO_MATCH},
    {"123", " ", PhoneticComparison::PHONETIC_MATCH},
};

// A fixture apart from PhoneticCompareStrings, although the case type is the same: googletest runs
// a table against each TEST_P of its fixture, and stored forms must not reach CompareStrings as
// plain texts.
class PhoneticCompareWithStored : public ::testing::TestWithParam<CompareCase> {};

TEST_P(PhoneticCompareWithStored, Status)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(PhoneticComparison::CompareStringWithPhonetic(MyString("%s", c.first),
                                                            MyString("%s", c.second)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(StoredForms, PhoneticCompareWithStored, ::testing::ValuesIn(kStoredFormCases));

TEST(PhoneticCompareWithStoredErrors, PhoneticTextWithoutBlankIsRefused)
{
    try {
        // "SM0" splits into one part, so asking for the second key, index 1, goes past the end of
        // the array.
        PhoneticComparison::CompareStringWithPhonetic("SMITH", "SM0");
        FAIL() << "no exception";
    } catch (const MyArray<MyString>::InvalidParameter& e) {
        // Function name and description together show that the error comes from the array access
        // itself and reaches the caller unchanged.
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "GetElement");
        EXPECT_STREQ(e.GetDescription().GetCString(), "Invalid id : 1 (nb_elements : 1)");
    }
}

struct SqlCase {
    const char* value;
    const char* column;
    bool phonetic;
    // Appended to the column name when phonetic is true: t.Name becomes t.Name_phonetics.
    // Otherwise it has no effect, as the Dupont case shows.
    const char* suffix;
    const char* expected;

    friend void PrintTo(const SqlCase& c, std::ostream* os) { *os << Printable(c.value); }
};

// The phonetic form looks for either key of the value, so "42", which has two empty keys, gives
// the pattern "%%" twice. The plain form searches for the value itself and doubles its quotation
// marks, since the literal is enclosed in them.
const SqlCase kSqlCases[] = {
    {"SMITH", "t.Name", true, "_phonetics",
     "((t.Name_phonetics LIKE \"%SM0%\") OR (t.Name_phonetics LIKE \"%XMT%\"))"},
    {"42", "Name", true, "_p", "((Name_p LIKE \"%%\") OR (Name_p LIKE \"%%\"))"},
    {"Dupont", "Name", false, "_phonetics", "Name LIKE \"%Dupont%\""},
    {"say \"hi\"", "Name", false, "", "Name LIKE \"%say \"\"hi\"\"%\""},
    {"50%_off", "Name", false, "", "Name LIKE \"%50%_off%\""},
};

class PhoneticSqlComparison : public ::testing::TestWithParam<SqlCase> {};

TEST_P(PhoneticSqlComparison, Condition)
{
    const SqlCase& c = GetParam();
    // The strings are passed as arguments of "%s" because the first one is a format: the per cent
    // sign in "50%_off" would otherwise be taken for a conversion.
    EXPECT_STREQ(PhoneticComparison::GetSQLComparison(MyString("%s", c.value), MyString("%s", c.column),
                                                      c.phonetic, MyString("%s", c.suffix))
                     .GetCString(),
                 c.expected);
}

INSTANTIATE_TEST_SUITE_P(Conditions, PhoneticSqlComparison, ::testing::ValuesIn(kSqlCases));

}  // namespace
