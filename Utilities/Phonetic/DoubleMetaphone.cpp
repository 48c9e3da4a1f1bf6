/*
 * Turns a text into two phonetic keys in one left-to-right scan. ComputeDoubleMetaphone wraps the
 * text in a Word, which does not change afterwards, and picks a rule by the letter at the current
 * position. The rule tests neighbouring letters through Word, appends codes to the shared Keys and
 * yields the next position. Each handler returns a position past the one it was given, which is
 * what makes the loop end even when no code is added. Within a handler the tests run from special
 * to general and mostly return at once, so their order decides the result.
 */
#include "Utilities/Phonetic/DoubleMetaphone.h"

#include <initializer_list>

namespace Phonetic {

namespace {

constexpr std::size_t kMaxKeyLength = 4;
// The blanks let a pattern that ends in a blank match at the end of the text: "VAN" alone fits
// "VAN ", and a final CH meets the blank in EncodeC's list of following letters.
constexpr std::size_t kPadding = 5;

// The text under the rules: upper-cased, followed by five blanks. Positions outside the
// padded text read as no character ('\0'), which no rule matches.
class Word {
public:
    // The length kept here leaves out the padding, so the scan and Last() end at the real text
    // while At() and StringAt() can still see the blanks.
    explicit Word(std::string_view text) : m_length(static_cast<int>(text.size())) {
        m_text.reserve(text.size() + kPadding);
        for (char c : text) {
            // Only a to z matter: no other byte is encoded, and no upper-casing of an 8-bit
            // letter gives an ASCII letter, so the locale plays no part in the result.
            m_text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        m_text.append(kPadding, ' ');
        // Taken once over the whole text, so a W, K or CZ anywhere changes the rules for letters
        // far from it. The W of WAGNER makes its GN give KN in both keys.
        m_slavoGermanic = m_text.find('W') != std::string::npos ||
                          m_text.find('K') != std::string::npos ||
                          m_text.find("CZ") != std::string::npos;
    }

    int Length() const { return m_length; }
    int Last() const { return m_length - 1; }
    bool SlavoGermanic() const { return m_slavoGermanic; }

    // The range test lets handlers look behind position 0 or past the padding without checking
    // first.
    char At(int position) const {
        if (position < 0 || position >= static_cast<int>(m_text.size())) return '\0';
        return m_text[static_cast<std::size_t>(position)];
    }

    // A vowel of the text itself (the padding holds none).
    bool IsVowel(int position) const {
        // The bound is the real length, so a handler may ask about the position before the first
        // letter or after the last one and gets false.
        if (position < 0 || position >= m_length) return false;
        switch (m_text[static_cast<std::size_t>(position)]) {
            case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y': return true;
            default: return false;
        }
    }

    // True when one of `candidates` (all of the same length) starts at `start`.
    bool StringAt(int start, std::initializer_list<std::string_view> candidates) const {
        if (start < 0 || start >= static_cast<int>(m_text.size())) return false;
        std::string_view rest(m_text);
        rest.remove_prefix(static_cast<std::size_t>(start));
        for (std::string_view candidate : candidates) {
            // Near the end substr gives fewer characters than the candidate has, so the two differ
            // and the candidate fails.
            if (rest.substr(0, candidate.size()) == candidate) return true;
        }
        return false;
    }

private:
    std::string m_text;
    int m_length;
    bool m_slavoGermanic;
};

// Collects the codes of both keys during the scan. The two grow apart in length when a rule writes
// to one of them alone.
class Keys {
public:
    // Both keys get `both`.
    void Add(std::string_view both) {
        m_primary += both;
        m_alternate += both;
    }
    // The primary key gets `primary`, the alternate key `alternate`; a blank stands for
    // "nothing in the alternate key".
    void Add(std::string_view primary, std::string_view alternate) {
        // An empty `primary` writes to the alternate key alone, as the final S of -AIS does.
        m_primary += primary;
        if (alternate != " ") m_alternate += alternate;
    }
    bool Full() const {
        // Both keys must be long enough: one may pass four characters while the other still needs
        // codes from later letters.
        return m_primary.size() >= kMaxKeyLength && m_alternate.size() >= kMaxKeyLength;
    }
    // Moves the strings out, so it is called once, after the scan. The cut is needed because a
    // code can have two letters: KS added to a key of three makes five.
    MetaphoneKeys Take() {
        if (m_primary.size() > kMaxKeyLength) m_primary.resize(kMaxKeyLength);
        if (m_alternate.size() > kMaxKeyLength) m_alternate.resize(kMaxKeyLength);
        return MetaphoneKeys{std::move(m_primary), std::move(m_alternate)};
    }

private:
    std::string m_primary;
    std::string m_alternate;
};

// Looks at the start of the whole text, not of the current word. The blank in "VAN " keeps names
// such as VANCE out.
bool GermanicStart(const Word& w) {
    return w.StringAt(0, {"VAN ", "VON "}) || w.StringAt(0, {"SCH"});
}

// Each handler encodes the letter at `current` and returns the next position.

int EncodeC(const Word& w, Keys& k, int current) {
    // Germanic -ACH-, but not -ACHI- or -ACHE- (except BACHER, MACHER).
    if (current > 1 && !w.IsVowel(current - 2) && w.StringAt(current - 1, {"ACH"}) &&
        w.At(current + 2) != 'I' &&
        (w.At(current + 2) != 'E' || w.StringAt(current - 2, {"BACHER", "MACHER"}))) {
        // BACH: the C is at 2, B at 0 is no vowel and a blank follows CH, so K is added and the H
        // is stepped over.
        k.Add("K");
        return current + 2;
    }
    // The step of two also passes the A; the E after it adds nothing, so CAESAR becomes SSR.
    if (current == 0 && w.StringAt(current, {"CAESAR"})) {
        k.Add("S");
        return current + 2;
    }
    if (w.StringAt(current, {"CHIA"})) {
        k.Add("K");
        return current + 2;
    }
    if (w.StringAt(current, {"CH"})) {
        if (current > 0 && w.StringAt(current, {"CHAE"})) {
            // MICHAEL: primary MKL, alternate MXL.
            k.Add("K", "X");
            return current + 2;
        }
        // Greek roots at the start: CHARACTER, CHARISMA, CHORUS, CHYMIST, CHEMISTRY.
        if (current == 0 &&
            (w.StringAt(current + 1, {"HARAC", "HARIS"}) ||
             w.StringAt(current + 1, {"HOR", "HYM", "HIA", "HEM"})) &&
            !w.StringAt(0, {"CHORE"})) {
            // CHORUS gets K here, while CHORE is held back and falls through to the plain X below.
            k.Add("K");
            return current + 2;
        }
        // CH is K in a Germanic text, in words like ORCHESTRA or ARCHITECT, before T or S, and, at
        // the start or after A, O, U or E, before the listed consonants or a blank (LOCH).
        if (GermanicStart(w) || w.StringAt(current - 2, {"ORCHES", "ARCHIT", "ORCHID"}) ||
            w.StringAt(current + 2, {"T", "S"}) ||
            ((w.StringAt(current - 1, {"A", "O", "U", "E"}) || current == 0) &&
             w.StringAt(current + 2, {"L", "R", "N", "M", "B", "H", "F", "V", "W", " "}))) {
            k.Add("K");
        } else if (current > 0) {
            if (w.StringAt(0, {"MC"})) {
                // MCHUGH: the C belongs to the prefix, so both keys get K instead of X and K.
                k.Add("K");
            } else {
                k.Add("X", "K");
            }
        } else {
            k.Add("X");
        }
        return current + 2;
    }
    if (w.StringAt(current, {"CZ"}) && !w.StringAt(current - 2, {"WICZ"})) {
        k.Add("S", "X");
        return current + 2;
    }
    if (w.StringAt(current + 1, {"CIA"})) {
        // FOCACCIA: at the first C of CCIA one X covers CCI, and the scan goes on at the final A.
        k.Add("X");
        return current + 3;
    }
    // Double C, but not as in MCCLELLAN.
    if (w.StringAt(current, {"CC"}) && !(current == 1 && w.At(0) == 'M')) {
        // HU is left out so that BACCHUS gets a plain K below; its H then follows a consonant and
        // adds nothing.
        if (w.StringAt(current + 2, {"I", "E", "H"}) && !w.StringAt(current + 2, {"HU"})) {
            if ((current == 1 && w.At(current - 1) == 'A') ||
                w.StringAt(current - 1, {"UCCEE", "UCCES"})) {
                // In ACCIDENT and SUCCESS the two Cs sound apart, hence KS. BELLOCCHIO takes the X
                // branch.
                k.Add("KS");
            } else {
                k.Add("X");
            }
            return current + 3;
        }
        k.Add("K");
        return current + 2;
    }
    if (w.StringAt(current, {"CK", "CG", "CQ"})) {
        k.Add("K");
        return current + 2;
    }
    if (w.StringAt(current, {"CI", "CE", "CY"})) {
        if (w.StringAt(current, {"CIO", "CIE", "CIA"})) {
            k.Add("S", "X");
        } else {
            k.Add("S");
        }
        return current + 2;
    }
    k.Add("K");
    // MAC CAFFREY: from the C at 2 the scan goes to 5, past the blank and the second C, so K is
    // written once.
    if (w.StringAt(current + 1, {" C", " Q", " G"})) return current + 3;
    if (w.StringAt(current + 1, {"C", "K", "Q"}) && !w.StringAt(current + 1, {"CE", "CI"})) {
        return current + 2;
    }
    return current + 1;
}

int EncodeD(const Word& w, Keys& k, int current) {
    if (w.StringAt(current, {"DG"})) {
        // A soft DG takes the vowel with it: EDGE gets J, EDGAR gets TK.
        if (w.StringAt(current + 2, {"I", "E", "Y"})) {
            k.Add("J");
            return current + 3;
        }
        k.Add("TK");
        return current + 2;
    }
    k.Add("T");
    return w.StringAt(current, {"DT", "DD"}) ? current + 2 : current + 1;
}

int EncodeG(const Word& w, Keys& k, int current) {
    if (w.At(current + 1) == 'H') {
        // GH after a consonant is always K, so the rules below may take it that a vowel comes
        // before the G.
        if (current > 0 && !w.IsVowel(current - 1)) {
            k.Add("K");
            return current + 2;
        }
        if (current == 0) {
            k.Add(w.At(current + 2) == 'I' ? "J" : "K");
            return current + 2;
        }
        // Silent GH after B, H or D one to three letters back: HUGH, BOUGH, BROUGHTON.
        if ((current > 1 && w.StringAt(current - 2, {"B", "H", "D"})) ||
            (current > 2 && w.StringAt(current - 3, {"B", "H", "D"})) ||
            (current > 3 && w.StringAt(current - 4, {"B", "H"}))) {
            return current + 2;
        }
        // LAUGH: U stands before the G and L three back, so GH gives F. After an I, as in NIGHT,
        // nothing is added; otherwise GH gives K.
        if (current > 2 && w.At(current - 1) == 'U' &&
            w.StringAt(current - 3, {"C", "G", "L", "R", "T"})) {
            k.Add("F");
        } else if (current > 0 && w.At(current - 1) != 'I') {
            k.Add("K");
        }
        return current + 2;
    }
    if (w.At(current + 1) == 'N') {
        // AGNES has its GN right after a first vowel, so KN goes to the primary key. SIGN takes
        // the next branch, with N as primary.
        if (current == 1 && w.IsVowel(0) && !w.SlavoGermanic()) {
            k.Add("KN", "N");
        } else if (!w.StringAt(current + 2, {"EY"}) && w.At(current + 1) != 'Y' &&
                   !w.SlavoGermanic()) {
            k.Add("N", "KN");
        } else {
            k.Add("KN");
        }
        return current + 2;
    }
    if (w.StringAt(current + 1, {"LI"}) && !w.SlavoGermanic()) {
        // TAGLIARO: the L is stepped over as well, since both codes already hold it.
        k.Add("KL", "L");
        return current + 2;
    }
    if (current == 0 &&
        (w.At(current + 1) == 'Y' ||
         w.StringAt(current + 1,
                    {"ES", "EP", "EB", "EL", "EY", "IB", "IL", "IN", "IE", "EI", "ER"}))) {
        k.Add("K", "J");
        return current + 2;
    }
    // BURGER gets K with J as alternate. DANGER is kept out and gets the reverse, J with K, from
    // the next rule.
    if ((w.StringAt(current + 1, {"ER"}) || w.At(current + 1) == 'Y') &&
        !w.StringAt(0, {"DANGER", "RANGER", "MANGER"}) && !w.StringAt(current - 1, {"E", "I"}) &&
        !w.StringAt(current - 1, {"RGY", "OGY"})) {
        k.Add("K", "J");
        return current + 2;
    }
    if (w.StringAt(current + 1, {"E", "I", "Y"}) || w.StringAt(current - 1, {"AGGI", "OGGI"})) {
        if (GermanicStart(w) || w.StringAt(current + 1, {"ET"})) {
            k.Add("K");
        } else if (w.StringAt(current + 1, {"IER "})) {
            // The blank in "IER " ties this to the end of a word, where J goes to both keys.
            k.Add("J");
        } else {
            k.Add("J", "K");
        }
        return current + 2;
    }
    k.Add("K");
    return w.At(current + 1) == 'G' ? current + 2 : current + 1;
}

int EncodeJ(const Word& w, Keys& k, int current) {
    if (w.StringAt(current, {"JOSE"}) || w.StringAt(0, {"SAN "})) {
        // JOSE as a whole first word, or any J in a text that starts with "SAN ", is H in both
        // keys; JOSEPH gets J with H as alternate.
        if ((current == 0 && w.At(current + 4) == ' ') || w.StringAt(0, {"SAN "})) {
            k.Add("H");
        } else {
            k.Add("J", "H");
        }
        return current + 1;
    }
    if (current == 0 && !w.StringAt(current, {"JOSE"})) {
        // JOHN becomes JN and AN: the alternate treats the first J like a starting vowel.
        k.Add("J", "A");
    } else if (w.IsVowel(current - 1) && !w.SlavoGermanic() &&
               (w.At(current + 1) == 'A' || w.At(current + 1) == 'O')) {
        k.Add("J", "H");
    } else if (current == w.Last()) {
        k.Add("J", " ");
    } else if (!w.StringAt(current + 1, {"L", "T", "K", "S", "N", "M", "B", "Z"}) &&
               !w.StringAt(current - 1, {"S", "K", "L"})) {
        // A J beside one of the listed consonants reaches no branch and adds nothing.
        k.Add("J");
    }
    return w.At(current + 1) == 'J' ? current + 2 : current + 1;
}

int EncodeL(const Word& w, Keys& k, int current) {
    if (w.At(current + 1) == 'L') {
        // Spanish -ILLO, -ILLA, -ALLE: CABRILLO, GALLEGOS.
        if ((current == w.Length() - 3 && w.StringAt(current - 1, {"ILLO", "ILLA", "ALLE"})) ||
            ((w.StringAt(w.Last() - 1, {"AS", "OS"}) || w.StringAt(w.Last(), {"A", "O"})) &&
             w.StringAt(current - 1, {"ALLE"}))) {
            // CABRILLO: length 8 and the first L at 5, so the L goes to the primary key alone,
            // giving KPRL and KPR.
            k.Add("L", " ");
            return current + 2;
        }
        k.Add("L");
        return current + 2;
    }
    k.Add("L");
    return current + 1;
}

int EncodeS(const Word& w, Keys& k, int current) {
    // The S of ISLAND or CARLYSLE is silent. This must come first, or a later rule would write it.
    if (w.StringAt(current - 1, {"ISL", "YSL"})) return current + 1;
    if (current == 0 && w.StringAt(current, {"SUGAR"})) {
        k.Add("X", "S");
        return current + 1;
    }
    if (w.StringAt(current, {"SH"})) {
        k.Add(w.StringAt(current + 1, {"HEIM", "HOEK", "HOLM", "HOLZ"}) ? "S" : "X");
        return current + 2;
    }
    if (w.StringAt(current, {"SIO", "SIA"}) || w.StringAt(current, {"SIAN"})) {
        if (!w.SlavoGermanic()) {
            k.Add("S", "X");
        } else {
            k.Add("S");
        }
        return current + 3;
    }
    // SMITH against SCHMIDT, SNIDER against SCHNEIDER; Slavic -SZ-.
    if ((current == 0 && w.StringAt(current + 1, {"M", "N", "L", "W"})) ||
        w.StringAt(current + 1, {"Z"})) {
        // SMITH becomes SM0 and XMT, and SCHMIDT becomes XMT and SMT, so the alternate of one
        // meets the primary of the other. Only a Z is stepped over here; M, N, L and W still add
        // their own code.
        k.Add("S", "X");
        return w.StringAt(current + 1, {"Z"}) ? current + 2 : current + 1;
    }
    if (w.StringAt(current, {"SC"})) {
        if (w.At(current + 2) == 'H') {
            if (w.StringAt(current + 3, {"OO", "ER", "EN", "UY", "ED", "EM"})) {
                // SCHERMERHORN may sound as X or SK, while SCHOOL is SK in both keys.
                if (w.StringAt(current + 3, {"ER", "EN"})) {
                    k.Add("X", "SK");
                } else {
                    k.Add("SK");
                }
                return current + 3;
            }
            // Position 3 is the letter right after SCH, since the scan is at 0.
            if (current == 0 && !w.IsVowel(3) && w.At(3) != 'W') {
                k.Add("X", "S");
            } else {
                k.Add("X");
            }
            return current + 3;
        }
        k.Add(w.StringAt(current + 2, {"I", "E", "Y"}) ? "S" : "SK");
        return current + 3;
    }
    // French final -AIS, -OIS.
    if (current == w.Last() && w.StringAt(current - 2, {"AI", "OI"})) {
        k.Add("", "S");
    } else {
        k.Add("S");
    }
    return w.StringAt(current + 1, {"S", "Z"}) ? current + 2 : current + 1;
}

int EncodeT(const Word& w, Keys& k, int current) {
    if (w.StringAt(current, {"TION"})) {
        // NATION becomes NXN: the step of three stops at the N, which adds its own code.
        k.Add("X");
        return current + 3;
    }
    if (w.StringAt(current, {"TIA", "TCH"})) {
        k.Add("X");
        return current + 3;
    }
    if (w.StringAt(current, {"TH"}) || w.StringAt(current, {"TTH"})) {
        // THOMAS and THAMES have a plain T. In MATTHEW the step of two leaves the H, which follows
        // a consonant and adds nothing.
        if (w.StringAt(current + 2, {"OM", "AM"}) || GermanicStart(w)) {
            k.Add("T");
        } else {
            k.Add("0", "T");
        }
        return current + 2;
    }
    k.Add("T");
    return w.StringAt(current + 1, {"T", "D"}) ? current + 2 : current + 1;
}

int EncodeW(const Word& w, Keys& k, int current) {
    // Serves a WR inside the text; at the start ComputeDoubleMetaphone has already passed the W.
    if (w.StringAt(current, {"WR"})) {
        k.Add("R");
        return current + 2;
    }
    // There is no return here: a first W still goes through the tests below, so one text can get
    // codes from both.
    if (current == 0 && (w.IsVowel(current + 1) || w.StringAt(current, {"WH"}))) {
        if (w.IsVowel(current + 1)) {
            k.Add("A", "F");
        } else {
            k.Add("A");
        }
    }
    if ((current == w.Last() && w.IsVowel(current - 1)) ||
        w.StringAt(current - 1, {"EWSKI", "EWSKY", "OWSKI", "OWSKY"}) || w.StringAt(0, {"SCH"})) {
        // ARNOW: only the alternate key gets F, which brings it to the keys of ARNOFF.
        k.Add("", "F");
        return current + 1;
    }
    if (w.StringAt(current, {"WICZ", "WITZ"})) {
        k.Add("TS", "FX");
        return current + 4;
    }
    return current + 1;
}

int EncodeX(const Word& w, Keys& k, int current) {
    // French final -IAUX, -EAUX, -AUX, -OUX are silent.
    if (!(current == w.Last() &&
          (w.StringAt(current - 3, {"IAU", "EAU"}) || w.StringAt(current - 2, {"AU", "OU"})))) {
        k.Add("KS");
    }
    return w.StringAt(current + 1, {"C", "X"}) ? current + 2 : current + 1;
}

int EncodeZ(const Word& w, Keys& k, int current) {
    if (w.At(current + 1) == 'H') {
        k.Add("J");
        return current + 2;
    }
    if (w.StringAt(current + 1, {"ZO", "ZI", "ZA"}) ||
        (w.SlavoGermanic() && current > 0 && w.At(current - 1) != 'T')) {
        // PIZZA may sound as S or TS. In a Slavo-Germanic text a Z past the start gets the same
        // pair unless a T precedes it.
        k.Add("S", "TS");
    } else {
        k.Add("S");
    }
    return w.At(current + 1) == 'Z' ? current + 2 : current + 1;
}

// A letter that is written once whatever its doubling: `code` is added and a following
// `twin` is skipped.
int EncodeSimple(const Word& w, Keys& k, int current, char twin, std::string_view code) {
    k.Add(code);
    // Only one twin is skipped, so BBB adds its code twice.
    return w.At(current + 1) == twin ? current + 2 : current + 1;
}

}  // namespace

// A text without any of the 26 letters, the empty one included, gives two empty keys.
MetaphoneKeys ComputeDoubleMetaphone(std::string_view text) {
    const Word w(text);
    Keys k;
    int current = 0;

    // Silent first letter of GN, KN, PN, WR, PS.
    if (w.StringAt(0, {"GN", "KN", "PN", "WR", "PS"})) current += 1;
    // A first X sounds as S: XAVIER.
    if (w.At(0) == 'X') {
        k.Add("S");
        current += 1;
    }

    // Handlers may return a position beyond the end, hence the test with "less than".
    while (!k.Full() && current < w.Length()) {
        switch (w.At(current)) {
            case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y':
                // Only a vowel that starts the text is written, always as A.
                if (current == 0) k.Add("A");
                current += 1;
                break;
            case 'B': current = EncodeSimple(w, k, current, 'B', "P"); break;
            case 'C': current = EncodeC(w, k, current); break;
            case 'D': current = EncodeD(w, k, current); break;
            case 'F': current = EncodeSimple(w, k, current, 'F', "F"); break;
            case 'G': current = EncodeG(w, k, current); break;
            case 'H':
                // Kept only at the start or after a vowel, and before a vowel.
                if ((current == 0 || w.IsVowel(current - 1)) && w.IsVowel(current + 1)) {
                    k.Add("H");
                    // The vowel after the H is passed too; it would add nothing, as it is not at
                    // the start.
                    current += 2;
                } else {
                    current += 1;
                }
                break;
            case 'J': current = EncodeJ(w, k, current); break;
            case 'K': current = EncodeSimple(w, k, current, 'K', "K"); break;
            case 'L': current = EncodeL(w, k, current); break;
            case 'M':
                // Silent B of -UMB at the end or before -ER: DUMB, THUMBER.
                k.Add("M");
                if ((w.StringAt(current - 1, {"UMB"}) &&
                     (current + 1 == w.Last() || w.StringAt(current + 2, {"ER"}))) ||
                    w.At(current + 1) == 'M') {
                    current += 2;
                } else {
                    current += 1;
                }
                break;
            case 'N': current = EncodeSimple(w, k, current, 'N', "N"); break;
            case 'P':
                if (w.At(current + 1) == 'H') {
                    k.Add("F");
                    current += 2;
                } else {
                    // CAMPBELL, RASPBERRY.
                    k.Add("P");
                    current += w.StringAt(current + 1, {"P", "B"}) ? 2 : 1;
                }
                break;
            case 'Q': current = EncodeSimple(w, k, current, 'Q', "K"); break;
            case 'R':
                // French final -IER, but not -MEIER or -MAIER.
                if (current == w.Last() && !w.SlavoGermanic() && w.StringAt(current - 2, {"IE"}) &&
                    !w.StringAt(current - 4, {"ME", "MA"})) {
                    // ROGIER: the final R is silent in the primary key and kept in the alternate.
                    k.Add("", "R");
                } else {
                    k.Add("R");
                }
                current += w.At(current + 1) == 'R' ? 2 : 1;
                break;
            case 'S': current = EncodeS(w, k, current); break;
            case 'T': current = EncodeT(w, k, current); break;
            case 'V': current = EncodeSimple(w, k, current, 'V', "F"); break;
            case 'W': current = EncodeW(w, k, current); break;
            case 'X': current = EncodeX(w, k, current); break;
            case 'Z': current = EncodeZ(w, k, current); break;
            default:
                // Blanks, digits, punctuation and every 8-bit letter add nothing.
                current += 1;
                break;
        }
    }
    return k.Take();
}

}  // namespace Phonetic
