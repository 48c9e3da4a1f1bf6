#pragma once

#include <string>
#include <string_view>

namespace Phonetic {

// The two Double Metaphone keys of one text.
struct MetaphoneKeys {
    std::string primary;
    std::string alternate;
};

// Encodes `text` with the first published Double Metaphone rule set, as stored phonetic
// columns expect it:
// - the bytes are taken as they stand: no trimming, no accent folding, no word splitting, so
//   blanks are positions like any other and only the first sounds of the whole text count;
// - a to z are folded to A to Z; only those 26 letters are encoded, every other byte (accented
//   letters, C cedilla and N tilde included) adds nothing and is skipped;
// - the rules see the text as if five blanks followed it;
// - the scan stops once both keys hold four characters, and each key is cut to four.
// Each key holds 0 to 4 of A F H J K L M N P R S T X and 0. Pure; safe on any thread.
MetaphoneKeys ComputeDoubleMetaphone(std::string_view text);

}  // namespace Phonetic
