/*
 * Gives scripts string.find, match, gmatch and gsub on a backtracking matcher that looks at the
 * run's bound while it works. Each function sets up a Matcher with Prepare, then calls Restart and
 * Match for every start position it tries. Match walks the pattern, hands captures and repetitions
 * to helpers that call it again for the rest of the pattern, and returns the end of the match or
 * null. The captures left in the Matcher are pushed before the next Restart drops them. All
 * pointers run into Lua strings, which must stay reachable for as long as the Matcher is used.
 */
#include "ConfigurableWindow/src/Lua/LuaPatterns.h"

#include <cctype>
#include <cstring>

#include "ConfigurableWindow/src/Lua/Lua.h"

// The matcher follows the reference manual's pattern rules (5.3, section 6.4.1) and the
// library's limits and messages, so scripts see no difference but the bound. Everything here
// is plain C data: a library error (a malformed pattern, a stop) may jump over any frame.
namespace LuaPatterns {

namespace {

const char kEscape = '%';
const int kMaxCaptures = 32;
// How deep the matcher recurses before "pattern too complex", as the library.
const int kMaxDepth = 200;
// Matcher steps between two looks at the run's bound.
const unsigned kStepsPerCheck = 20000;
// Both marks are negative, so no real capture length, zero included, can be mistaken for them.
const ptrdiff_t kUnfinished = -1;
const ptrdiff_t kPosition = -2;

// Points into the subject and owns nothing; the text is copied only when PushCapture hands it to
// Lua.
struct Capture {
    const char* start;
    ptrdiff_t length;  // or kUnfinished, kPosition
};

struct Matcher {
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    lua_State* state;
    // Levels of recursion left, counting down from kMaxDepth; Match takes one on entry and gives
    // it back on return.
    int depth;
    // Captures in use, open ones included; only entries below it hold meaningful values.
    int level;
    // Calls of Match since the last checkpoint. Restart leaves it alone, so many short attempts at
    // successive start positions add up to a checkpoint as one long attempt does.
    unsigned steps;
    Capture captures[kMaxCaptures];
};

// Leaves level and depth unset, so Restart must follow before the first Match.
void Prepare(Matcher& m, lua_State* state, const char* subject, size_t length, const char* pattern, size_t patternLength)
{
    m.state = state;
    m.subject = subject;
    m.subjectEnd = subject + length;
    m.patternEnd = pattern + patternLength;
    m.steps = 0;
}

void Restart(Matcher& m)
{
    m.level = 0;
    m.depth = kMaxDepth;
}

// The pattern byte at `p`, 0 past its end (the library reads the terminating zero there).
char At(const Matcher& m, const char* p) { return p < m.patternEnd ? *p : '\0'; }

// The end of the single-character class that starts at `p`.
const char* ClassEnd(Matcher& m, const char* p)
{
    // Returns the position just behind the class, where a repetition sign may stand: 2 bytes on
    // for "%a", 1 for "a", 4 for "[^x]". It also checks the form, so InSet and MatchesOne can rely
    // on a complete class.
    const char c = *p++;
    if (c == kEscape) {
        if (p >= m.patternEnd)
            luaL_error(m.state, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (At(m, p) == '^')
            ++p;
        // The first character of a set is taken as it is, "]" included.
        do {
            if (p >= m.patternEnd)
                luaL_error(m.state, "malformed pattern (missing ']')");
            // An escaped character is stepped over as a pair, so the "]" in "[%]]" does not end
            // the set.
            if (*(p++) == kEscape && p < m.patternEnd)
                ++p;
        } while (At(m, p) != ']');
        return p + 1;
    }
    return p;
}

// The class letters are ASCII, where every locale lowers and raises as ASCII does: no call
// into the C library's locale for the class itself (its tolower is a call here, a macro there).
bool IsAsciiUpper(int c) { return 'A' <= c && c <= 'Z'; }

// Tells whether byte `c` belongs to class letter `cl`. Both must be in the unsigned char range, as
// the C classification functions require. An upper-case class letter negates: "%D" takes what "%d"
// refuses. Anything that is no class letter stands for itself and is compared unchanged, without
// negation, so "%." matches only a dot.
bool InClass(int c, int cl)
{
    bool in;
    switch (IsAsciiUpper(cl) ? cl - 'A' + 'a' : cl) {
    case 'a': in = std::isalpha(c) != 0; break;
    case 'c': in = std::iscntrl(c) != 0; break;
    case 'd': in = std::isdigit(c) != 0; break;
    case 'g': in = std::isgraph(c) != 0; break;
    case 'l': in = std::islower(c) != 0; break;
    case 'p': in = std::ispunct(c) != 0; break;
    case 's': in = std::isspace(c) != 0; break;
    case 'u': in = std::isupper(c) != 0; break;
    case 'w': in = std::isalnum(c) != 0; break;
    case 'x': in = std::isxdigit(c) != 0; break;
    case 'z': in = c == 0; break;  // deprecated, still the library's
    default: return cl == c;
    }
    return IsAsciiUpper(cl) ? !in : in;
}

// `c` in the set [p, last], p at '[' and last at its ']'.
bool InSet(int c, const char* p, const char* last)
{
    // The answer for a member of the set: with "[^0-9]" it is false, so '5' returns false at the
    // range and 'x' runs through to the end and returns true.
    bool wanted = true;
    if (*(p + 1) == '^') {
        wanted = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (InClass(c, static_cast<unsigned char>(*p)))
                return wanted;
        } else if (*(p + 1) == '-' && p + 2 < last) {
            // A '-' makes a range only with a character on both sides. In "[a-z]" p moves to 'z'
            // and the bounds are p - 2 and p; in "[a-]" the '-' is last and is compared as a plain
            // character.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return wanted;
        } else if (static_cast<unsigned char>(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

bool MatchesOne(const Matcher& m, const char* s, const char* p, const char* classEnd)
{
    // The subject's end matches no class, which is also what stops the counting loops of the
    // repetitions.
    if (s >= m.subjectEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return InClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return InSet(c, p, classEnd - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(Matcher& m, const char* s, const char* p);

// Matches "%bxy" with `p` at x, the opening delimiter. On "(a(b)c)d" with "%b()" the count goes 1,
// 2, 1, 0 and the result points at 'd'. Null when the subject ends before the count reaches zero.
const char* Balanced(Matcher& m, const char* s, const char* p)
{
    if (p + 1 >= m.patternEnd)
        luaL_error(m.state, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.subjectEnd || *s != *p)
        return nullptr;
    const char open = *p, close = *(p + 1);
    int count = 1;
    while (++s < m.subjectEnd) {
        // The closing delimiter is tested first, so when both are the same character its second
        // occurrence ends the match instead of nesting.
        if (*s == close) {
            if (--count == 0)
                return s + 1;
        } else if (*s == open) {
            ++count;
        }
    }
    return nullptr;
}

// Takes as many characters as the class allows, then gives them back one at a time until the rest
// of the pattern matches. For "a*ab" on "aab" the count starts at 2, where "ab" fails, and
// succeeds at 1. The count is signed because the loop ends below zero, after the try with no
// character.
const char* LongestFirst(Matcher& m, const char* s, const char* p, const char* classEnd)
{
    ptrdiff_t count = 0;
    while (MatchesOne(m, s + count, p, classEnd))
        ++count;
    for (; count >= 0; --count)
        if (const char* end = Match(m, s + count, classEnd + 1))
            return end;
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails, so the
// repetition stays as short as possible.
const char* ShortestFirst(Matcher& m, const char* s, const char* p, const char* classEnd)
{
    for (;;) {
        if (const char* end = Match(m, s, classEnd + 1))
            return end;
        if (!MatchesOne(m, s, p, classEnd))
            return nullptr;
        ++s;
    }
}

// Records the capture before matching on, since the rest of the pattern may close it or refer to
// it. `kind` is kUnfinished for "(" and kPosition for "()".
const char* OpenCapture(Matcher& m, const char* s, const char* p, ptrdiff_t kind)
{
    if (m.level >= kMaxCaptures)
        luaL_error(m.state, "too many captures");
    m.captures[m.level].start = s;
    m.captures[m.level].length = kind;
    ++m.level;
    const char* end = Match(m, s, p);
    // A failed attempt must give its slot back, or the next alternative would number its captures
    // wrongly.
    if (end == nullptr)
        --m.level;
    return end;
}

// Closes the innermost capture still open; finished and position captures are passed over because
// their length is not kUnfinished.
const char* CloseCapture(Matcher& m, const char* s, const char* p)
{
    int open = m.level - 1;
    while (open >= 0 && m.captures[open].length != kUnfinished)
        --open;
    if (open < 0)
        luaL_error(m.state, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* end = Match(m, s, p);
    // Reopened on failure, so that a shorter or longer attempt further up can close it at another
    // place.
    if (end == nullptr)
        m.captures[open].length = kUnfinished;
    return end;
}

// Turns the digit of "%1" to "%9" into a 0-based index. "%0", a capture not yet opened and one
// still open all raise the error, so the caller gets a usable entry.
int CaptureIndex(Matcher& m, int digit)
{
    const int index = digit - '1';
    if (index < 0 || index >= m.level || m.captures[index].length == kUnfinished)
        luaL_error(m.state, "invalid capture index %%%d", index + 1);
    return index;
}

const char* SameAsCapture(Matcher& m, const char* s, int digit)
{
    const Capture& capture = m.captures[CaptureIndex(m, digit)];
    // A position capture's length of -2 becomes a huge unsigned value here, so the size test fails
    // and a reference to it matches nothing.
    const size_t length = static_cast<size_t>(capture.length);
    if (static_cast<size_t>(m.subjectEnd - s) >= length && std::memcmp(capture.start, s, length) == 0)
        return s + length;
    return nullptr;
}

// Matches the pattern from `p` at the subject from `s` and returns the end of the match, or null.
// Plain single characters advance in the loop without recursion; only captures and repetitions
// with a choice call Match again, so a long literal pattern uses no depth.
const char* Match(Matcher& m, const char* s, const char* p)
{
    if (m.depth-- == 0)
        luaL_error(m.state, "pattern too complex");
    // May raise to stop the run. The jump skips the matcher's frames, which hold nothing that
    // needs a destructor.
    if (++m.steps >= kStepsPerCheck) {
        m.steps = 0;
        Lua::Checkpoint(m.state);
    }
    while (s != nullptr && p < m.patternEnd) {
        const char* classEnd = nullptr;
        switch (*p) {
        case '(':
            s = At(m, p + 1) == ')' ? OpenCapture(m, s, p + 2, kPosition) : OpenCapture(m, s, p + 1, kUnfinished);
            // The nested call has already matched the whole rest of the pattern, so `p` goes to
            // the end and the loop finishes with its result. The branches below that recurse do
            // the same.
            p = m.patternEnd;
            continue;
        case ')':
            s = CloseCapture(m, s, p + 1);
            p = m.patternEnd;
            continue;
        case '$':
            // Only as the pattern's last byte is '$' an anchor; elsewhere it falls through to the
            // single-character case and matches itself.
            if (p + 1 == m.patternEnd) {
                s = s == m.subjectEnd ? s : nullptr;
                p = m.patternEnd;
                continue;
            }
            break;
        case kEscape: {
            const char next = At(m, p + 1);
            if (next == 'b') {
                s = Balanced(m, s, p + 2);
                // Steps over "%bxy", four bytes. If Balanced failed, `s` is null and the loop ends
                // before `p` is read.
                p += 4;
                continue;
            }
            if (next == 'f') {
                p += 2;
                if (At(m, p) != '[')
                    luaL_error(m.state, "missing '[' after '%%f' in pattern");
                classEnd = ClassEnd(m, p);
                // A frontier matches between two characters and consumes none: the one before must
                // be outside the set, the one here inside. Both edges of the subject count as a
                // zero byte, so "%f[%a]" matches at the start of "ab" and between '1' and 'a' in
                // "1a".
                const int before = s == m.subject ? 0 : static_cast<unsigned char>(*(s - 1));
                const int here = s < m.subjectEnd ? static_cast<unsigned char>(*s) : 0;
                if (!InSet(before, p, classEnd - 1) && InSet(here, p, classEnd - 1))
                    p = classEnd;
                else
                    s = nullptr;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(next))) {
                s = SameAsCapture(m, s, static_cast<unsigned char>(next));
                p += 2;
                continue;
            }
            // A '%' at the pattern's end also arrives here, with `next` zero; ClassEnd below
            // raises the error for it.
            break;
        }
        default: break;
        }
        // A single-character class with its optional repetition.
        classEnd = ClassEnd(m, p);
        const char repeat = At(m, classEnd);
        if (!MatchesOne(m, s, p, classEnd)) {
            // These three accept zero occurrences, so the class and its sign are skipped and `s`
            // stays; '+' or no sign means failure.
            if (repeat == '*' || repeat == '?' || repeat == '-')
                p = classEnd + 1;
            else
                s = nullptr;
            continue;
        }
        // Tries with the character taken first; if the rest then fails, the loop goes on from the
        // same `s` without it.
        if (repeat == '?') {
            if (const char* end = Match(m, s + 1, classEnd + 1)) {
                s = end;
                p = m.patternEnd;
            } else {
                p = classEnd + 1;
            }
            continue;
        }
        if (repeat == '+' || repeat == '*' || repeat == '-') {
            // '+' starts one character further on, because MatchesOne has just confirmed the first
            // one.
            s = repeat == '+'   ? LongestFirst(m, s + 1, p, classEnd)
                : repeat == '*' ? LongestFirst(m, s, p, classEnd)
                                : ShortestFirst(m, s, p, classEnd);
            p = m.patternEnd;
            continue;
        }
        ++s;
        p = classEnd;
    }
    ++m.depth;
    return s;
}

// Pushes capture `i` (the whole match [s, e) when the pattern has none).
void PushCapture(Matcher& m, int i, const char* s, const char* e)
{
    if (i >= m.level) {
        if (i != 0)
            luaL_error(m.state, "invalid capture index %%%d", i + 1);
        lua_pushlstring(m.state, s, static_cast<size_t>(e - s));
        return;
    }
    const Capture& capture = m.captures[i];
    if (capture.length == kUnfinished)
        luaL_error(m.state, "unfinished capture");
    if (capture.length == kPosition)
        lua_pushinteger(m.state, (capture.start - m.subject) + 1);
    else
        lua_pushlstring(m.state, capture.start, static_cast<size_t>(capture.length));
}

// Returns the number of values pushed. Without captures the whole match counts as one, except for
// a null `s`, with which find asks for explicit captures only.
int PushCaptures(Matcher& m, const char* s, const char* e)
{
    const int count = m.level == 0 && s != nullptr ? 1 : m.level;
    luaL_checkstack(m.state, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

bool HasSpecials(const char* p, size_t length)
{
    // True when the pattern needs the matcher. The zero byte is excluded because strchr would find
    // the list's own terminator for it.
    for (size_t i = 0; i < length; ++i)
        if (std::strchr("^$*+?.([%-", p[i]) != nullptr && p[i] != '\0')
            return true;
    return false;
}

// The C library's search, linear in the subject (a comparison at every position would be
// quadratic, and no look at the bound could end it sooner than the subject's end).
const char* FindPlain(const char* s, size_t length, const char* p, size_t patternLength)
{
    if (patternLength == 0)
        return s;
    return static_cast<const char*>(memmem(s, length, p, patternLength));
}

// Turns a negative position into one counted from the start: for length 5, -1 gives 5 and -7 gives
// 0, which the caller raises to 1. The negation is unsigned because the smallest integer has no
// positive counterpart.
lua_Integer Relative(lua_Integer position, size_t length)
{
    if (position >= 0)
        return position;
    if (0u - static_cast<size_t>(position) > length)
        return 0;
    return static_cast<lua_Integer>(length) + position + 1;
}

// Shared body of find and match. Find returns 1-based inclusive bounds followed by the captures;
// match returns the captures or the whole match. Both return nil when nothing matches.
int FindOrMatch(lua_State* state, bool find)
{
    size_t length = 0, patternLength = 0;
    const char* s = luaL_checklstring(state, 1, &length);
    const char* p = luaL_checklstring(state, 2, &patternLength);
    lua_Integer init = Relative(luaL_optinteger(state, 3, 1), length);
    if (init < 1)
        init = 1;
    else if (init > static_cast<lua_Integer>(length) + 1) {
        lua_pushnil(state);
        return 1;
    }
    if (find && (lua_toboolean(state, 4) || !HasSpecials(p, patternLength))) {
        if (const char* found = FindPlain(s + init - 1, length - static_cast<size_t>(init) + 1, p, patternLength)) {
            lua_pushinteger(state, (found - s) + 1);
            lua_pushinteger(state, (found - s) + static_cast<lua_Integer>(patternLength));
            return 2;
        }
    } else {
        Matcher m;
        const char* start = s + init - 1;
        const bool anchored = patternLength > 0 && *p == '^';
        if (anchored) {
            ++p;
            --patternLength;
        }
        Prepare(m, state, s, length, p, patternLength);
        do {
            Restart(m);
            if (const char* end = Match(m, start, p)) {
                if (find) {
                    // `start` and `end` are 0-based with `end` exclusive, so only the start needs
                    // the 1 added: "l+" in "hello" spans 2 to 4 and yields 3, 4.
                    lua_pushinteger(state, (start - s) + 1);
                    lua_pushinteger(state, end - s);
                    return PushCaptures(m, nullptr, nullptr) + 2;
                }
                return PushCaptures(m, start, end);
            }
        } while (start++ < m.subjectEnd && !anchored);
    }
    lua_pushnil(state);
    return 1;
}

int Find(lua_State* state) { return FindOrMatch(state, true); }

int MatchFunction(lua_State* state) { return FindOrMatch(state, false); }

// State of one gmatch loop, kept in a Lua userdata that the collector frees without running a
// destructor; it must stay plain data.
struct Iteration {
    Matcher matcher;
    const char* next;
    const char* pattern;
    const char* lastEnd;
};

// Upvalues: the subject, the pattern (kept from the collector) and the iteration.
int NextMatch(lua_State* state)
{
    auto* it = static_cast<Iteration*>(lua_touserdata(state, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it, so errors
    // and pushes must go to the current state.
    it->matcher.state = state;
    for (const char* s = it->next; s <= it->matcher.subjectEnd; ++s) {
        Restart(it->matcher);
        const char* end = Match(it->matcher, s, it->pattern);
        // An empty match right where the previous match ended is refused. With "%a*" on "abc" the
        // first call returns "abc"; the second finds only an empty match at 3, equal to lastEnd,
        // and the iteration ends.
        if (end != nullptr && end != it->lastEnd) {
            it->next = it->lastEnd = end;
            return PushCaptures(it->matcher, s, end);
        }
    }
    return 0;
}

// Does not treat a leading '^' as an anchor; Match then compares it as an ordinary character.
int GMatch(lua_State* state)
{
    size_t length = 0, patternLength = 0;
    const char* s = luaL_checklstring(state, 1, &length);
    const char* p = luaL_checklstring(state, 2, &patternLength);
    // Drops extra arguments, so that subject, pattern and the userdata pushed next are exactly the
    // closure's three upvalues.
    lua_settop(state, 2);
    auto* it = static_cast<Iteration*>(lua_newuserdata(state, sizeof(Iteration)));
    Prepare(it->matcher, state, s, length, p, patternLength);
    it->next = s;
    it->pattern = p;
    it->lastEnd = nullptr;
    lua_pushcclosure(state, &NextMatch, 3);
    return 1;
}

// Expands the replacement text: "%0" is the whole match, "%1" to "%9" the captures, "%%" a percent
// sign. Any other character after '%' raises, the terminating zero behind a trailing '%' included.
void AddReplacementText(Matcher& m, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* state = m.state;
    size_t length = 0;
    const char* text = lua_tolstring(state, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;  // text[length] is the string's terminating zero
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            if (c != kEscape)
                luaL_error(state, "invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(&buffer, text[i]);
        } else if (c == '0') {
            luaL_addlstring(&buffer, s, static_cast<size_t>(e - s));
        } else {
            PushCapture(m, c - '1', s, e);
            // A position capture is an integer, so it is converted to text. The original is
            // removed because luaL_addvalue takes only the top value and the buffer may keep its
            // own slot beneath it.
            luaL_tolstring(state, -1, nullptr);
            lua_remove(state, -2);
            luaL_addvalue(&buffer);
        }
    }
}

// Adds the substitute for the match [s, e). A function receives the captures as arguments; a table
// is looked up with the first capture, or with the whole match when there is none.
void AddReplacement(Matcher& m, luaL_Buffer& buffer, const char* s, const char* e, int kind)
{
    lua_State* state = m.state;
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(state, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(state, count, 1);
    } else if (kind == LUA_TTABLE) {
        PushCapture(m, 0, s, e);
        lua_gettable(state, 3);
    } else {
        AddReplacementText(m, buffer, s, e);
        return;
    }
    // Nil or false from the function or table keeps the matched text; the match still counts.
    if (!lua_toboolean(state, -1)) {
        lua_pop(state, 1);
        lua_pushlstring(state, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    luaL_addvalue(&buffer);
}

int GSub(lua_State* state)
{
    size_t length = 0, patternLength = 0;
    const char* s = luaL_checklstring(state, 1, &length);
    const char* p = luaL_checklstring(state, 2, &patternLength);
    const char* lastEnd = nullptr;
    const int kind = lua_type(state, 3);
    // One more than the length is the most matches possible, one per position and one at the end,
    // so the default sets no limit.
    const lua_Integer most = luaL_optinteger(state, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argcheck(state, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchored = patternLength > 0 && *p == '^';
    if (anchored) {
        ++p;
        --patternLength;
    }
    Matcher m;
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    Prepare(m, state, s, length, p, patternLength);
    lua_Integer count = 0;
    while (count < most) {
        Restart(m);
        const char* end = Match(m, s, p);
        // After an empty match `s` stays put, and the same match is refused the next time round;
        // the branch below then copies one byte and moves on. So an empty pattern with "-" turns
        // "abc" into "-a-b-c-" with 4 matches.
        if (end != nullptr && end != lastEnd) {
            ++count;
            AddReplacement(m, buffer, s, end, kind);
            s = lastEnd = end;
        } else if (s < m.subjectEnd) {
            luaL_addchar(&buffer, *s++);
        } else {
            break;
        }
        if (anchored)
            break;
    }
    // Whatever follows the last match is copied unchanged, also when the limit or the anchor ended
    // the loop early.
    luaL_addlstring(&buffer, s, static_cast<size_t>(m.subjectEnd - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(state, count);
    return 2;
}

}  // namespace

// Overwrites four entries of the existing "string" table and leaves the others, so the string
// library must be open before this runs.
void Install(lua_State* state)
{
    lua_getglobal(state, "string");
    const luaL_Reg functions[] = {
        {"find", &Find}, {"match", &MatchFunction}, {"gmatch", &GMatch}, {"gsub", &GSub}, {nullptr, nullptr}};
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

}  // namespace LuaPatterns
