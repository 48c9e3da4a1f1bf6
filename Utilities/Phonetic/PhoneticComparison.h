#pragma once

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// Phonetic keys of texts (typically names) and comparisons by those keys, so that a search
// finds names spelt differently that sound alike. Static functions without state: safe on
// any thread.
//
// A phonetic text is the primary key, one blank and the alternate key (Double Metaphone
// codes, 0 to 4 characters each). It is the form stored in the "_phonetics" columns, filled
// by the SQL function DbSyncGetPhonetics, so its computation must not change.
class PhoneticComparison {
public:
    enum ComparisonStatus_t {
        // No key of one text equals a key of the other.
        NO_MATCH = 0,
        // Some key of one equals some key of the other, but not a full pair.
        PARTIAL_MATCH = 1,
        // Both keys match as a pair, straight (primary/primary, alternate/alternate) or
        // crosswise.
        PHONETIC_MATCH = 2,
        // The texts are equal byte for byte (CompareStrings only).
        EXACT_MATCH = 3,
    };

    // The phonetic text of `text`: "%s %s" of its primary and alternate keys. A text without
    // any letter A to Z gives a single blank.
    static MyString ComputePhonetic(const MyString& text);
    // The two keys of the whole text (it is not split into words): element 0 the primary,
    // element 1 the alternate key.
    static MyArray<MyString> ComputePhonetics(const MyString& text);

    // EXACT_MATCH when the texts are equal (length and bytes, case counting); otherwise
    // CompareStringWithPhonetic(second, phonetic text of first).
    static ComparisonStatus_t CompareStrings(const MyString& first, const MyString& second);
    // Compares the keys of `text` with the two blank-separated parts of `phonetic` (stored
    // form; parts beyond the second are ignored). Raises MyArray<MyString>::InvalidParameter
    // ("GetElement") when `phonetic` holds no blank.
    static ComparisonStatus_t CompareStringWithPhonetic(const MyString& text, MyString phonetic);

    // A WHERE condition that searches `value` in the column `column`. With `phonetic`, the
    // column reference is `column` followed by `suffix` and either key of `value` is sought
    // anywhere in it; otherwise `suffix` is not used and the value is sought anywhere in the
    // column, its double quotes doubled ('%' and '_' in it stay wildcards). `column` and
    // `suffix` are pasted as they are: they must come from the program, never from input.
    static MyString GetSQLComparison(const MyString& value, const MyString& column, bool phonetic,
                                     const MyString& suffix);

private:
    struct Keys_t {
        MyString primary;
        MyString alternate;
    };
    static Keys_t ComputeMetaphoneKeys(const MyString& text);
};
