/*
 * Implements a byte string that keeps short text inside the object and longer text in a
 * reference-counted heap block shared between copies. Reads go through GetCString, while code that
 * changes characters first asks the storage for a writable buffer, which separates a shared block
 * and grows it when needed. The text length is kept apart from the storage size, which may be
 * larger, so a writer sets the terminator and the length itself after taking the buffer. On this
 * base stand formatting, searching, number parsing, PCRE2 matching, SQL quoting and a versioned
 * serialised form.
 */
#include "Utilities/MyString.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Utilities/Buffer.h"
#include "Utilities/CodePage.h"
#include "Utilities/LikePattern.h"

// constinit makes this constant-initialised, so static initialisers in other source files can use
// it whatever order they run in.
constinit const MyString MyString::EmptyString{};

namespace {

using Block = MyString::Block;

constexpr uint32_t kMaxCapacity = UINT32_MAX - 1;  // capacity + 1 must still be a uint32_t

// The block comes back already carrying the caller's reference, so storing the pointer needs no
// further increment. The characters past the first are uninitialised and `used` is left for the
// caller to set.
Block* NewBlock(uint32_t capacity)
{
    auto* block = new Block;
    // The extra byte holds the terminator, so a capacity of 100 allocates 101 bytes.
    block->characters = new char[static_cast<size_t>(capacity) + 1];
    block->characters[0] = '\0';
    block->capacity = capacity;
    block->referenceCounter.IncrementReferenceCounter();
    return block;
}

// Gives up one reference and frees the block with the last one. Null is accepted because inline
// text has no block.
void ReleaseBlock(Block* block)
{
    if (block != nullptr && block->referenceCounter.DecrementReferenceCounter()) {
        delete[] block->characters;
        delete block;
    }
}

// 'a'-'z' folded onto 'A'-'Z', every other byte itself. Built at compile time, so a
// concurrent first use cannot see it half filled.
constexpr auto kFoldTable = [] {
    struct Table {
        unsigned char map[256];
    } table{};
    for (int i = 0; i < 256; ++i)
        table.map[i] = static_cast<unsigned char>((i >= 'a' && i <= 'z') ? i - 'a' + 'A' : i);
    return table;
}();

// Guards the narrowing to 32 bits: without the test a text of 4294967301 bytes would pass as one
// of 5.
uint32_t CheckedLength(size_t length)
{
    if (length > kMaxCapacity)
        throw std::length_error("MyString: text too long");
    return static_cast<uint32_t>(length);
}

// Works from a count, so the slicing methods can pass a piece from the middle of a text that has
// no terminator of its own.
MyString FromBytes(const char* bytes, size_t count)
{
    return MyString::OfBytes(bytes, CheckedLength(count));
}

// The text with every quote doubled, read as a C string.
std::string DoubleQuotes(const char* text)
{
    // For example, O'Neil becomes O''Neil, and a text that is a single quote becomes two.
    std::string doubled;
    for (; *text != '\0'; ++text) {
        doubled += *text;
        if (*text == '\'')
            doubled += '\'';
    }
    return doubled;
}

// `end` is where a strto* call stopped. Stopping at the start means no number was found, and
// stopping before the terminator means something follows it, so "12x" and "12 " fail while " 12"
// passes, leading white space being skipped by the conversion.
bool ConsumesAll(const char* text, const char* end)
{
    return end != text && *end == '\0';
}

// `value` is written only on success, so a caller can try several spellings with the same
// variable.
bool ParseWholeDouble(const char* text, double& value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (!ConsumesAll(text, end))
        return false;
    value = parsed;
    return true;
}

// The three attempts of GetDouble/IsDouble.
bool ParseDouble(const MyString& text, double& value)
{
    // strtod takes its decimal separator from the current locale, hence the attempts with the text
    // as it is, with points, and with commas. With a point locale "3,14" stops at the comma first
    // and is then read as 3.14; "1,234.5" fails all three, since every separator is replaced and
    // two remain.
    if (text.GetCString()[0] == '\0')
        return false;
    if (ParseWholeDouble(text.GetCString(), value))
        return true;
    std::string copy = text.GetCString();
    std::replace(copy.begin(), copy.end(), ',', '.');
    if (ParseWholeDouble(copy.c_str(), value))
        return true;
    // Starts again from the original text, because the copy has already lost its commas.
    copy = text.GetCString();
    std::replace(copy.begin(), copy.end(), '.', ',');
    return ParseWholeDouble(copy.c_str(), value);
}

}  // namespace

// ---------------------------------------------------------------- ReferenceCounter

bool ReferenceCounter::DecrementReferenceCounter()
{
    // True is returned only by the call that takes the count from 1 to 0, which tells ReleaseBlock
    // to free. A count already below 1 is left alone, so it cannot go negative and report a second
    // release.
    if (m_count < 1)
        return false;
    return --m_count == 0;
}

// ---------------------------------------------------------------- Storage

MyString::Storage::Storage(const Storage& other) : m_size(other.m_size), m_block(other.m_block)
{
    // A block is shared rather than copied; GetWritableBuffer separates the owners before one of
    // them writes.
    if (m_block != nullptr)
        m_block->referenceCounter.IncrementReferenceCounter();
    else
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
}

MyString::Storage& MyString::Storage::operator=(const Storage& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped. If both objects already share a
    // block held by just the two of them, its count goes 2, 3, 2 and never comes near zero.
    if (other.m_block != nullptr)
        other.m_block->referenceCounter.IncrementReferenceCounter();
    Release();
    m_size = other.m_size;
    m_block = other.m_block;
    if (m_block == nullptr)
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    return *this;
}

// The old block pointer is overwritten without a release, so the storage must not hold a block
// when this is called. `n` must be above INLINE_CAPACITY, because GetBuffer chooses between inline
// characters and block by size alone. The caller fills in the text and its terminator.
char* MyString::Storage::NewBlockFor(uint32_t n)
{
    m_block = NewBlock(n);
    m_block->used = n;
    m_size = n;
    return m_block->characters;
}

// Leaves m_size as it was, so the caller must set a new size and block before the next read:
// GetBuffer would follow the null pointer if the size were still above the inline capacity.
void MyString::Storage::Release()
{
    ReleaseBlock(m_block);
    m_block = nullptr;
}

const char* MyString::Storage::GetBuffer() const
{
    // A block exists exactly while the size is above the inline capacity.
    return m_size <= INLINE_CAPACITY ? m_inline : m_block->characters;
}

// Returns characters with room for `n` bytes and a terminator that no other string shares, keeping
// the present text. It neither terminates the new text nor knows its length; that is the caller's
// part. Pointers obtained earlier may be dangling afterwards, since the characters can move.
char* MyString::Storage::GetWritableBuffer(uint32_t n)
{
    const uint32_t oldSize = m_size;
    // The size only grows here. A 100-byte text cut to 5 bytes keeps size 100 and stays in its
    // block, which preserves the rule that GetBuffer relies on.
    m_size = std::max(m_size, n);
    if (m_size <= INLINE_CAPACITY)
        return m_inline;
    if (m_block == nullptr) {
        m_block = NewBlock(m_size);
        // The old size is within the inline capacity here, and the extra byte carries the
        // terminator across.
        std::memcpy(m_block->characters, m_inline, static_cast<size_t>(oldSize) + 1);
    } else if (m_block->referenceCounter.GetReferenceCounter() > 1) {
        // Another string uses the same block, so this one moves to a copy and drops its reference.
        // This comes before the growth step, which replaces the character array in place and would
        // otherwise change it under the other owners.
        Block* own = NewBlock(m_block->capacity);
        own->used = m_block->used;
        std::memcpy(own->characters, m_block->characters, static_cast<size_t>(m_block->used) + 1);
        ReleaseBlock(m_block);
        m_block = own;
    }
    if (m_block->capacity < m_size) {
        // Doubling keeps repeated appends from reallocating each time: capacity 100 grows to 200
        // for a need of 150, but straight to 500 for a need of 500. The 64-bit product cannot
        // wrap, so 3000000000 doubles to 6000000000 and is then cut to kMaxCapacity.
        const uint64_t doubled = 2 * static_cast<uint64_t>(m_block->capacity);
        const uint32_t capacity =
            static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(doubled, m_size), kMaxCapacity));
        char* characters = new char[static_cast<size_t>(capacity) + 1];
        std::memcpy(characters, m_block->characters, static_cast<size_t>(m_block->capacity) + 1);
        delete[] m_block->characters;
        m_block->characters = characters;
        m_block->capacity = capacity;
    }
    // The cloning step above copies `used` + 1 bytes, so this must cover all the characters a
    // sharing string may hold.
    m_block->used = m_size;
    return m_block->characters;
}

// ---------------------------------------------------------------- Regexp

int32_t MyString::Regexp::MatchResult::GetGroupStart(int32_t group) const
{
    // Groups count from 1 while the vector counts from 0. The result is -1 both for a number out
    // of range and for a group that took no part in the match.
    return (group >= 1 && group <= GetGroupCount()) ? m_groups[group - 1].first : -1;
}

int32_t MyString::Regexp::MatchResult::GetGroupEnd(int32_t group) const
{
    return (group >= 1 && group <= GetGroupCount()) ? m_groups[group - 1].second : -1;
}

MyString::Regexp::Regexp(const MyString& pattern) : m_pattern(new MyString(pattern))
{
    Compile();
}

// The pattern is compiled again instead of sharing m_code, because each object frees its own
// compiled code in Destroy.
MyString::Regexp::Regexp(const Regexp& other) : m_pattern(new MyString(*other.m_pattern))
{
    Compile();
}

MyString::Regexp& MyString::Regexp::operator=(const Regexp& other)
{
    // Without this test, self-assignment would delete the pattern and then copy from it.
    if (this != &other) {
        Destroy();
        m_pattern = new MyString(*other.m_pattern);
        Compile();
    }
    return *this;
}

MyString::Regexp::~Regexp()
{
    Destroy();
}

void MyString::Regexp::Compile()
{
    // pcre2_compile requires both outputs, but the values are not passed on: a failed compilation
    // shows only as a null m_code. PCRE2_DOLLAR_ENDONLY makes $ match only at the very end, not
    // before a final newline.
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Null when the pattern does not compile; such an expression matches nothing.
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern->GetCString()),
                           PCRE2_ZERO_TERMINATED, PCRE2_DOLLAR_ENDONLY, &errorCode,
                           &errorOffset, nullptr);
}

void MyString::Regexp::Destroy()
{
    // pcre2_code_free accepts null, so an expression that did not compile needs no special case.
    pcre2_code_free(m_code);
    m_code = nullptr;
    delete m_pattern;
    m_pattern = nullptr;
}

// Offsets in the result count from the beginning of the text, not from `start`. The whole text is
// handed to PCRE2 with a start offset, so anchors and lookbehinds still see what comes before: ^b
// does not match "ab" from 1.
MyString::Regexp::MatchResult MyString::Regexp::Match(const MyString& text, int32_t start) const
{
    MatchResult result;
    const char* subject = text.GetCString();
    const size_t length = std::strlen(subject);
    // A start equal to the length is allowed, as an empty match is possible at the end of the
    // text.
    if (m_code == nullptr || start < 0 || static_cast<size_t>(start) > length)
        return result;

    // Sized from the pattern, so there is room for all its groups and a successful match does not
    // return 0.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    if (data == nullptr)
        throw std::bad_alloc();
    // A positive result is one more than the highest group that matched. No match and a matching
    // error are both negative, and both leave the result unmatched.
    const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject), length,
                               static_cast<PCRE2_SIZE>(start), 0, data, nullptr);
    if (rc > 0) {
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
        uint32_t groupCount = 0;
        pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &groupCount);
        // A group inside the range of rc can be unset too: (a)|(b) on "b" gives rc 3 with group 1
        // unset, which becomes -1. For (a)(b)? on "a", rc is 2 and group 2 is filled in by the
        // loop's other branch.
        auto offset = [](PCRE2_SIZE value) {
            return value == PCRE2_UNSET ? -1 : static_cast<int32_t>(value);
        };
        result.m_matched = true;
        result.m_start = offset(offsets[0]);
        result.m_end = offset(offsets[1]);
        for (uint32_t group = 1; group <= groupCount; ++group) {
            // Groups past the highest one that matched are left out of rc; they are unset.
            if (group < static_cast<uint32_t>(rc))
                result.m_groups.emplace_back(offset(offsets[2 * group]), offset(offsets[2 * group + 1]));
            else
                result.m_groups.emplace_back(-1, -1);
        }
    }
    pcre2_match_data_free(data);
    return result;
}

// ---------------------------------------------------------------- construction

MyString::MyString(const char* format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    // Formatting takes two passes, one to measure and one to write. A va_list is used up by the
    // first pass, so that one runs on a copy.
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        va_end(args);
        throw MyException("MyString", "ctor", "Invalid needed size");
    }
    char* buffer = m_storage.GetWritableBuffer(static_cast<uint32_t>(needed));
    const int written = std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
    va_end(args);
    // The buffer is cut back to an empty text before throwing; m_length is set only once the write
    // has succeeded.
    if (written != needed) {
        buffer[0] = '\0';
        throw MyException("MyString", "ctor", "Invalid written size");
    }
    m_length = static_cast<uint32_t>(needed);
}

// Reserves room without adding text: m_length is not raised, though the storage size becomes the
// capacity. A request above kMaxCapacity is reduced to it instead of refused.
MyString::MyString(uint32_t capacity)
{
    if (capacity > Storage::INLINE_CAPACITY)
        m_storage.GetWritableBuffer(std::min(capacity, kMaxCapacity));
}

MyString::MyString(const wxString& text)
{
    // A failed conversion leaves the string empty, and converted text is taken only up to its
    // first zero byte.
    std::string bytes;
    if (!CodePage::FromWxString(text, bytes))
        return;
    AssignBytes(bytes.c_str(), CheckedLength(std::strlen(bytes.c_str())));
}

MyString::MyString(const MyString& other)
    : Serialisable(other), m_storage(other.m_storage), m_length(other.m_length)
{
}

MyString& MyString::operator=(const MyString& other)
{
    if (this != &other) {
        m_storage = other.m_storage;
        m_length = other.m_length;
    }
    return *this;
}

MyString::operator wxString() const
{
    const char* text = GetCString();
    return CodePage::ToWxString(std::string_view(text, std::strlen(text)));
}

void MyString::AssignBytes(const char* text, uint32_t count)
{
    char* buffer = m_storage.GetWritableBuffer(count);
    // memmove permits a source that lies in this object's own characters and overlaps the target.
    std::memmove(buffer, text, count);
    buffer[count] = '\0';
    m_length = count;
}

void MyString::AppendBytes(const char* text, uint32_t count)
{
    // Returning here also spares a shared block from being copied for nothing.
    if (count == 0)
        return;
    // The source may lie in this object's own characters, which taking the writable buffer
    // can move.
    const char* current = GetCString();
    // std::less orders even unrelated pointers consistently, which the built-in < does not
    // promise. A source within the stored characters or at their terminator is copied aside, so
    // appending a string to itself works even when the buffer moves.
    std::string copy;
    if (!std::less<const char*>()(text, current) &&
        std::less<const char*>()(text, current + m_storage.GetSize() + 1)) {
        copy.assign(text, count);
        text = copy.data();
    }
    // The sum is formed in size_t before the check. In 32 bits, 3000000000 + 2000000000 would wrap
    // to 705032704 and pass.
    const uint32_t newLength = CheckedLength(static_cast<size_t>(m_length) + count);
    char* buffer = m_storage.GetWritableBuffer(newLength);
    std::memcpy(buffer + m_length, text, count);
    buffer[newLength] = '\0';
    m_length = newLength;
}

// ---------------------------------------------------------------- access

char* MyString::Allocate(uint32_t n)
{
    // The length is `n` from here on, so the caller is expected to fill that many bytes; those
    // beyond the earlier text have no defined content. Write through the pointer before copying
    // the string, since a copy shares the block and would see later writes.
    char* buffer = m_storage.GetWritableBuffer(n);
    buffer[n] = '\0';
    m_length = n;
    return buffer;
}

void MyString::DeepCopy()
{
    // Asking for a writable buffer at the present length is enough to leave a shared block; the
    // pointer itself is not needed. Inline text has nothing to separate.
    m_storage.GetWritableBuffer(m_length);
}

// ---------------------------------------------------------------- comparison

MyString::compare_t MyString::Compare(const MyString& other, bool caseSensitive) const
{
    if (caseSensitive) {
        // strcmp orders the bytes as unsigned values, which is the order wanted here.
        const int order = std::strcmp(GetCString(), other.GetCString());
        return order < 0 ? LESS : (order > 0 ? GREATER : EQUAL);
    }
    // Both texts are walked together and the end tests come before folding, so a text that is a
    // prefix of the other is LESS.
    const auto* left = reinterpret_cast<const unsigned char*>(GetCString());
    const auto* right = reinterpret_cast<const unsigned char*>(other.GetCString());
    for (;; ++left, ++right) {
        if (*left == 0)
            return *right == 0 ? EQUAL : LESS;
        if (*right == 0)
            return GREATER;
        // Folded bytes are compared as signed values, so bytes from 0x80 sort before ASCII, unlike
        // in the case-sensitive branch. Byte 0xE9 counts as -23 and is LESS than 'A' (65), where
        // strcmp would put it after.
        const auto l = static_cast<signed char>(kFoldTable.map[*left]);
        const auto r = static_cast<signed char>(kFoldTable.map[*right]);
        if (l != r)
            return l < r ? LESS : GREATER;
    }
}

bool MyString::operator==(const MyString& other) const
{
    return m_length == other.m_length && std::strcmp(GetCString(), other.GetCString()) == 0;
}

bool MyString::operator!=(const MyString& other) const
{
    return std::strcmp(GetCString(), other.GetCString()) != 0;
}

bool MyString::operator==(const char* text) const
{
    // Null equals no string, not even an empty one.
    if (text == nullptr)
        return false;
    // Length + 1 bytes, the zero included, without reading past the end of a shorter `text`.
    const char* mine = GetCString();
    for (uint32_t i = 0; i <= m_length; ++i) {
        if (mine[i] != text[i])
            return false;
        if (text[i] == '\0')
            return i == m_length;
    }
    return true;
}

bool MyString::operator!=(const char* text) const
{
    return !(*this == text);
}

// ---------------------------------------------------------------- search and slicing

bool MyString::Contains(const MyString& s) const
{
    // An empty `s` is found in any text, an empty one included.
    if (s.m_length > m_length)
        return false;
    return std::string_view(GetCString(), m_length).find(std::string_view(s.GetCString(), s.m_length)) !=
           std::string_view::npos;
}

bool MyString::Contains(char c) const
{
    // The search covers m_length bytes, so the terminator itself is not found when `c` is zero.
    return std::memchr(GetCString(), c, m_length) != nullptr;
}

bool MyString::StartsWith(const MyString& s) const
{
    return s.m_length <= m_length && std::memcmp(GetCString(), s.GetCString(), s.m_length) == 0;
}

bool MyString::EndsWith(const MyString& s) const
{
    return s.m_length <= m_length &&
           std::memcmp(GetCString() + (m_length - s.m_length), s.GetCString(), s.m_length) == 0;
}

// This and the three methods below return the whole text when `c` is absent. For "a=b=c" and '=',
// AfterFirst gives "b=c", AfterLast "c", BeforeFirst "a" and BeforeLast "a=b".
MyString MyString::AfterFirst(char c) const
{
    const std::string_view text(GetCString(), m_length);
    const size_t at = text.find(c);
    return at == std::string_view::npos ? *this : FromBytes(text.data() + at + 1, m_length - at - 1);
}

MyString MyString::AfterLast(char c) const
{
    const std::string_view text(GetCString(), m_length);
    const size_t at = text.rfind(c);
    return at == std::string_view::npos ? *this : FromBytes(text.data() + at + 1, m_length - at - 1);
}

MyString MyString::BeforeFirst(char c) const
{
    const std::string_view text(GetCString(), m_length);
    const size_t at = text.find(c);
    return at == std::string_view::npos ? *this : FromBytes(text.data(), at);
}

MyString MyString::BeforeLast(char c) const
{
    const std::string_view text(GetCString(), m_length);
    const size_t at = text.rfind(c);
    return at == std::string_view::npos ? *this : FromBytes(text.data(), at);
}

MyString MyString::Strip(char c) const
{
    const char* text = GetCString();
    uint32_t first = 0;
    while (first < m_length && text[first] == c)
        ++first;
    // The lower bound `first` stops this loop on a text made only of `c`, which yields an empty
    // result. For "xxaxx" and 'x', first is 2 and last is 3, leaving "a".
    uint32_t last = m_length;
    while (last > first && text[last - 1] == c)
        --last;
    return FromBytes(text + first, last - first);
}

// Returns what vsscanf returns: the number of values stored, or EOF when the text ends before the
// first conversion.
int MyString::Scan(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const int result = std::vsscanf(GetCString(), format, args);
    va_end(args);
    return result;
}

// ---------------------------------------------------------------- modification

MyString& MyString::Append(const char* format, ...)
{
    if (format == nullptr)
        return *this;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        va_end(args);
        throw MyException("MyString", "Append", "Invalid written size");
    }
    // Formatted aside first: the arguments may point into this object's own characters.
    std::string formatted(static_cast<size_t>(needed), '\0');
    // The size passed includes the terminator, which lands on the string's own closing zero.
    const int written = std::vsnprintf(formatted.data(), formatted.size() + 1, format, args);
    va_end(args);
    if (written != needed)
        throw MyException("MyString", "Append", "Invalid written size");
    AppendBytes(formatted.data(), CheckedLength(formatted.size()));
    return *this;
}

MyString& MyString::Append(const MyString& other)
{
    AppendBytes(other.GetCString(), other.m_length);
    return *this;
}

MyString& MyString::operator<<(const char* text)
{
    if (text != nullptr)
        AppendBytes(text, CheckedLength(std::strlen(text)));
    return *this;
}

// A plain char is appended as a character, while the unsigned char overload below appends a
// number: the value 65 gives "A" here and "65" there.
MyString& MyString::operator<<(char c)
{
    AppendBytes(&c, 1);
    return *this;
}

MyString& MyString::operator<<(unsigned char value)
{
    return Append("%u", static_cast<unsigned>(value));
}

MyString& MyString::operator<<(short value)
{
    return Append("%d", static_cast<int>(value));
}

MyString& MyString::operator<<(unsigned short value)
{
    return Append("%u", static_cast<unsigned>(value));
}

MyString& MyString::operator<<(int32_t value)
{
    return Append("%" PRId32, value);
}

MyString& MyString::operator<<(uint32_t value)
{
    return Append("%" PRIu32, value);
}

MyString& MyString::operator<<(int64_t value)
{
    return Append("%" PRId64, value);
}

MyString& MyString::operator<<(uint64_t value)
{
    return Append("%" PRIu64, value);
}

MyString& MyString::operator<<(long long value)
{
    return Append("%lld", value);
}

MyString& MyString::operator<<(unsigned long long value)
{
    return Append("%llu", value);
}

MyString& MyString::Replace(char from, char to)
{
    // Testing first means a shared block is not copied when there is nothing to replace.
    if (from == '\0' || !Contains(from))
        return *this;
    char* buffer = m_storage.GetWritableBuffer(m_length);
    std::replace(buffer, buffer + m_length, from, to);
    return *this;
}

MyString& MyString::Replace(const MyString& from, const MyString& to)
{
    // An empty `from` must be turned away: it would be found at every position without moving
    // `position` on, and the loop below would not end.
    if (from.m_length == 0 || m_length < from.m_length)
        return *this;
    const std::string_view text(GetCString(), m_length);
    const std::string_view pattern(from.GetCString(), from.m_length);
    const std::string_view replacement(to.GetCString(), to.m_length);
    // The result is built aside because the views point into the characters of this string, `from`
    // and `to`, which may be the same object.
    std::string result;
    size_t position = 0;
    bool replaced = false;
    // The search resumes after each match and does not look at inserted text. Replacing "aa" by
    // "b" in "aaa" finds one match at 0, moves to 2 and gives "ba".
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, position)) {
        result.append(text.substr(position, at - position)).append(replacement);
        position = at + pattern.size();
        replaced = true;
    }
    if (!replaced)
        return *this;
    result.append(text.substr(position));
    AssignBytes(result.data(), CheckedLength(result.size()));
    return *this;
}

namespace {

// Moves the ASCII letters `from`..`from`+25 to the other case starting at `to`; every other
// byte, the accented letters of the code page included, stays.
void ChangeAsciiCase(char* bytes, uint32_t length, char from, char to)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] >= from && bytes[i] <= from + 25)
            bytes[i] = static_cast<char>(bytes[i] - from + to);
    }
}

}  // namespace

MyString& MyString::ToLower()
{
    // Taking the writable buffer first keeps the change from reaching strings that share the
    // block.
    ChangeAsciiCase(m_storage.GetWritableBuffer(m_length), m_length, 'A', 'a');
    return *this;
}

MyString& MyString::ToUpper()
{
    ChangeAsciiCase(m_storage.GetWritableBuffer(m_length), m_length, 'a', 'A');
    return *this;
}

// ---------------------------------------------------------------- numbers

int32_t MyString::GetLong() const
{
    // strtol is 64-bit here; the values saturate at the 32-bit bounds the stored forms use.
    const long value = std::strtol(GetCString(), nullptr, 10);
    // "3000000000" gives 2147483647, and a text that does not start with a number gives 0.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

uint32_t MyString::GetUnsignedLong() const
{
    // A 32-bit strtoul: the magnitude must fit in 32 bits (else 4294967295), and a minus
    // negates it modulo 2^32.
    const char* text = GetCString();
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // strtoull accepts a minus and returns the negated value in 64 bits, so the sign has to be
    // noted separately to recover the magnitude.
    const bool negative = *p == '-';
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE)
        return UINT32_MAX;
    // For "-5" the value is 2^64 - 5, the magnitude 5 and the result 4294967291. For "-4294967297"
    // the magnitude does not fit, so the result is 4294967295.
    const unsigned long long magnitude = negative ? 0ULL - value : value;
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    const auto narrow = static_cast<uint32_t>(magnitude);
    return negative ? 0U - narrow : narrow;
}

int64_t MyString::GetLongLong() const
{
    // The same as scanning "%I64d" (white space, sign, digits), with a defined result on
    // overflow: the 64-bit bounds.
    return static_cast<int64_t>(std::strtoll(GetCString(), nullptr, 10));
}

// Checks the form and not the range: a number too large for 32 bits passes, and GetLong then
// saturates.
bool MyString::IsLong() const
{
    const char* text = GetCString();
    char* end = nullptr;
    std::strtol(text, &end, 10);
    return ConsumesAll(text, end);
}

// A leading minus passes, as strtoul accepts it and GetUnsignedLong gives it a meaning.
bool MyString::IsUnsignedLong() const
{
    const char* text = GetCString();
    char* end = nullptr;
    std::strtoul(text, &end, 10);
    return ConsumesAll(text, end);
}

// Stricter than IsLong about white space: " 12" passes there but fails here, where only one
// optional sign and digits are allowed. A sign alone fails.
bool MyString::IsLongLong() const
{
    const char* p = GetCString();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '\0')
        return false;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

double MyString::GetDouble() const
{
    // Zero stands both for the number 0 and for text that is no number; IsDouble tells them apart.
    double value = 0.0;
    return ParseDouble(*this, value) ? value : 0.0;
}

bool MyString::IsDouble() const
{
    double value = 0.0;
    return ParseDouble(*this, value);
}

// ---------------------------------------------------------------- hashing and matching

uint32_t MyString::Hash(const MyString& text)
{
    // The hash wraps modulo 2^32; "a" gives 5381 * 33 + 97 = 177670. The cast to signed char makes
    // bytes from 0x80 count as negative on platforms with either kind of plain char, and changing
    // it would change the hashes of such texts.
    uint32_t hash = 5381;
    for (const char* p = text.GetCString(); *p != '\0'; ++p)
        hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return hash;
}

bool MyString::Like(const MyString& pattern) const
{
    // In the format, %% stands for one percent sign, so the pattern "ab" becomes "%ab%" and may
    // match anywhere in the text.
    const MyString anywhere("%%%s%%", pattern.GetCString());
    return Utilities::MatchesLikePattern(GetCString(), anywhere.GetCString());
}

bool MyString::RegexpMatches(const Regexp& regexp) const
{
    return regexp.Match(*this, 0).IsMatched();
}

MyString MyString::GetMatch(const Regexp& regexp, int32_t start) const
{
    // An empty result can mean either no match or a match of length zero; RegexpMatches tells
    // whether the expression matches from the beginning.
    const Regexp::MatchResult match = regexp.Match(*this, start);
    if (!match.IsMatched())
        return MyString();
    return FromBytes(GetCString() + match.GetStart(), match.GetEnd() - match.GetStart());
}

MyString MyString::GetBeforeMatch(const Regexp& regexp) const
{
    const Regexp::MatchResult match = regexp.Match(*this, 0);
    if (!match.IsMatched())
        return MyString();
    return FromBytes(GetCString(), match.GetStart());
}

MyString MyString::GetAfterMatch(const Regexp& regexp) const
{
    const Regexp::MatchResult match = regexp.Match(*this, 0);
    if (!match.IsMatched())
        return MyString();
    const char* text = GetCString();
    return FromBytes(text + match.GetEnd(), std::strlen(text) - match.GetEnd());
}

// Splits the text around the first match: "ab12cd" with [0-9]+ gives "ab", "12" and "cd". Without
// a match the three outputs keep their old values.
bool MyString::ExtractFirstMatch(const Regexp& regexp, MyString& before, MyString& match,
                                 MyString& after) const
{
    const Regexp::MatchResult result = regexp.Match(*this, 0);
    if (!result.IsMatched())
        return false;
    // Built before any output is assigned: an output may be this object itself.
    const char* text = GetCString();
    MyString head = FromBytes(text, result.GetStart());
    MyString body = FromBytes(text + result.GetStart(), result.GetEnd() - result.GetStart());
    MyString tail = FromBytes(text + result.GetEnd(), std::strlen(text) - result.GetEnd());
    before = head;
    match = body;
    after = tail;
    return true;
}

// ---------------------------------------------------------------- SQL forms

MyString MyString::ToDbString(DatabaseType_t type) const
{
    // These two types get the text unchanged, with neither outer quotes nor doubled ones. For the
    // others O'Neil becomes 'O''Neil'.
    if (type == POSTGRESQL_RAW || type == UNQUOTED_VALUE)
        return *this;
    return MyString("'%s'", DoubleQuotes(GetCString()).c_str());
}

MyString MyString::ToDbSearchString(DatabaseType_t type, bool anchoredAtStart, bool anchoredAtEnd) const
{
    const std::string doubled = DoubleQuotes(GetCString());
    // An unanchored side gets a percent sign, written %% in the format. For "ab" anchored only at
    // the end, the unquoted form "%%%s" gives "%ab" and the quoted one gives '%ab'.
    const char* format;
    if (type == UNQUOTED_VALUE)
        format = anchoredAtStart ? (anchoredAtEnd ? "%s" : "%s%%") : (anchoredAtEnd ? "%%%s" : "%%%s%%");
    else
        format = anchoredAtStart ? (anchoredAtEnd ? "'%s'" : "'%s%%'") : (anchoredAtEnd ? "'%%%s'" : "'%%%s%%'");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format is not a literal at this point, hence the silenced warning, but it is one of the
    // eight above, each taking exactly one string.
    return MyString(format, doubled.c_str());
#pragma GCC diagnostic pop
}

// The type plays no part: the value is taken over as it stands, and doubled quotes are not
// reduced.
void MyString::FromDbString(const MyString& text, DatabaseType_t)
{
    *this = text;
}

MyString MyString::GetFromDbString(const MyString& text, DatabaseType_t)
{
    return text;
}

// ---------------------------------------------------------------- serialised form

void MyString::Serialise(Buffer& target) const
{
    // The order is version, byte count, bytes, and Deserialise must read them in the same order.
    target << SERIALISATION_VERSION;
    const char* text = GetCString();
    const size_t length = std::strlen(text);
    // Empty text is written as a count of zero with no data after it, which Deserialise takes as
    // its signal to stop reading.
    if (m_length == 0 || length == 0) {
        target << uint32_t{0};
        return;
    }
    const std::string utf8 = CodePage::ToUtf8(std::string_view(text, length));
    // The count is that of the UTF-8 bytes, which can exceed the text's own length when it has
    // accented letters.
    const uint32_t count = CheckedLength(utf8.size());
    target << count;
    PushData(count, utf8.data(), target);
}

void MyString::Deserialise(const Buffer& source)
{
    // Both versions share one layout and differ in how the bytes are decoded below, so buffers in
    // the Latin-1 form remain readable.
    const uint32_t version = PopVersion(source, {SERIALISATION_VERSION, LATIN1_SERIALISATION_VERSION},
                                        "MyString", "Invalid MyString version");
    uint32_t count = 0;
    source >> count;
    if (count == 0) {
        *this = MyString();
        return;
    }
    // Refused before anything is allocated for a count that a damaged buffer may announce.
    if (count > source.GetRemainingReadSize())
        throw Buffer::InvalidIndex("ReadData", "invalid read size");
    std::string raw(count, '\0');
    PopData(count, raw.data(), source);

    std::string bytes;
    const bool decoded = version == SERIALISATION_VERSION ? CodePage::FromUtf8(raw, bytes)
                                                          : CodePage::FromLatin1(raw, bytes);
    // Built in a separate string, so this object keeps its old text until decoding is done. Bytes
    // that cannot be decoded give an empty string, not an exception.
    MyString text;
    if (decoded)
        text.AssignBytes(bytes.c_str(), CheckedLength(std::strlen(bytes.c_str())));
    *this = text;
}
