#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <wx/string.h>

#include "Utilities/DatabaseType.h"
#include "Utilities/Serialisable.h"

class Buffer;
struct pcre2_real_code_8;

// A plain (not atomic) reference count; starts at 0. Copying copies the count.
class ReferenceCounter {
public:
    ReferenceCounter() = default;
    ReferenceCounter(const ReferenceCounter&) = default;
    ReferenceCounter& operator=(const ReferenceCounter&) = default;
    ReferenceCounter& operator=(ReferenceCounter&&) = default;

    void IncrementReferenceCounter() { ++m_count; }
    // False, and no change, when the count is below 1; otherwise takes one off and is true
    // exactly when that was the last reference.
    bool DecrementReferenceCounter();
    int32_t GetReferenceCounter() const { return m_count; }

private:
    int32_t m_count = 0;
};

// The program's text: one Windows-1252 byte per character, always followed by a zero byte.
// Texts of up to 100 characters live inside the object; longer ones in a heap block that
// copies share until one of them writes (copy-on-write). The sharing counts are plain
// integers: objects sharing a block must stay on one thread; hand another thread a copy on
// which DeepCopy() was called.
//
// Operations that read the text "as a C string" (comparison, hashing, conversion, number
// parsing, regular expressions) stop at the first zero byte; the length-based ones (search,
// Replace, EndsWith) use Size().
class MyString : public Serialisable {
public:
    enum compare_t { LESS = -1, EQUAL = 0, GREATER = 1 };

    // The shared heap text. Freed with its array when the last reference goes.
    struct Block {
        ReferenceCounter referenceCounter;
        char* characters = nullptr;  // capacity + 1 bytes
        uint32_t capacity = 0;       // characters the array holds besides the terminating zero
        uint32_t used = 0;           // the owning storage's size at its last access
    };

    // Where the characters are: inline while size <= 100, else in a Block.
    class Storage {
    public:
        static constexpr uint32_t INLINE_CAPACITY = 100;

        constexpr Storage() : m_inline{} {}
        Storage(const Storage& other);
        Storage& operator=(const Storage& other);
        ~Storage()
        {
            if (m_block != nullptr)
                Release();
        }

        // Read access; never unshares.
        const char* GetBuffer() const;
        // Write access for at least `n` characters (plus the zero). Raises the size to n if it
        // is below, moves the text to a block above 100, gives this object a private block when
        // the current one is shared, and grows the block to max(2 x capacity, size).
        char* GetWritableBuffer(uint32_t n);

        // The high-water mark of requested characters (not the text length).
        uint32_t GetSize() const { return m_size; }
        // Null while the text is inline.
        const Block* GetBlock() const { return m_block; }

    private:
        friend class MyString;
        // Inline, size 100, its characters unset: the owner writes them at once.
        struct Unset {};
        explicit Storage(Unset) {}
        void Release();
        // A private block of exactly `n` characters (n above 100) for storage built Unset;
        // returns its characters.
        char* NewBlockFor(uint32_t n);

        uint32_t m_size = INLINE_CAPACITY;
        // Zeroed by the default constructor only: a copy overwrites it whole.
        char m_inline[INLINE_CAPACITY + 1];
        Block* m_block = nullptr;
    };

    // A compiled regular expression (PCRE2 syntax, bytes, no UTF mode): case-sensitive, '^'
    // and '$' anchor at the ends of the whole text, leftmost match. A pattern that does not
    // compile raises nothing and matches nothing.
    class Regexp {
    public:
        // Offsets are byte offsets into the searched text; a group that took no part in the
        // match has start and end -1.
        class MatchResult {
        public:
            bool IsMatched() const { return m_matched; }
            int32_t GetStart() const { return m_start; }
            int32_t GetEnd() const { return m_end; }
            // Number of capturing groups of the expression (group 0, the whole match, not counted).
            int32_t GetGroupCount() const { return static_cast<int32_t>(m_groups.size()); }
            // `group` from 1 to GetGroupCount(); -1 for any other.
            int32_t GetGroupStart(int32_t group) const;
            int32_t GetGroupEnd(int32_t group) const;

        private:
            friend class Regexp;
            bool m_matched = false;
            int32_t m_start = -1;
            int32_t m_end = -1;
            std::vector<std::pair<int32_t, int32_t>> m_groups;
        };

        explicit Regexp(const MyString& pattern);
        Regexp(const Regexp& other);
        Regexp& operator=(const Regexp& other);
        ~Regexp();

        // Searches `text` (as a C string) from byte offset `start` for the leftmost match.
        // A start beyond the text finds nothing.
        MatchResult Match(const MyString& text, int32_t start = 0) const;

    private:
        void Compile();
        void Destroy();

        MyString* m_pattern = nullptr;
        pcre2_real_code_8* m_code = nullptr;
    };

    // The empty text; constant-initialised, so usable during static initialisation.
    static const MyString EmptyString;

    // Empty, inline.
    constexpr MyString() = default;
    // printf-style. A null format gives the empty text. A text that may hold '%' must be
    // passed as the argument of "%s", never as the format. Raises MyException ("MyString",
    // "ctor", "Invalid needed size" / "Invalid written size") when formatting fails.
    MyString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Empty, with room for `capacity` characters: above 100 a heap block of that capacity.
    explicit MyString(uint32_t capacity);
    // The `count` bytes at `bytes` (`count` below 4294967295), then the zero, built in place:
    // the cheapest way to make a text of known length.
    static MyString OfBytes(const char* bytes, uint32_t count) { return MyString(BytesTag{}, bytes, count); }
    // Converts through the fixed Windows-1252 converter; the text ends at the first U+0000.
    // A string with a character Windows-1252 cannot hold gives the empty text.
    MyString(const wxString& text);
    // Shares the other's heap block (no characters copied for a heap text).
    MyString(const MyString& other);
    MyString& operator=(const MyString& other);
    ~MyString() override = default;

    // Through the fixed Windows-1252 converter.
    operator wxString() const;

    // Access.
    const char* GetCString() const { return m_storage.GetBuffer(); }
    uint32_t Size() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    // Sets the length to `n` and returns the writable buffer; the caller writes n characters
    // and the terminating zero.
    char* Allocate(uint32_t n);
    // Gives this object a private block when its block is shared; no effect on inline texts.
    void DeepCopy();
    // A copy (shares the heap text).
    MyString Marshall() const { return *this; }
    static MyString UnMarshall(const MyString& text) { return text; }

    // Comparison. Case-sensitive: bytes as unsigned values, a prefix sorting first.
    // Case-insensitive: 'a'-'z' folded to 'A'-'Z', bytes then compared as signed values (so
    // 0x80-0xFF sort before ASCII).
    compare_t Compare(const MyString& other, bool caseSensitive = true) const;
    int DbCompare(const MyString& other) const { return Compare(other, true); }
    // Lengths equal and C strings equal.
    bool operator==(const MyString& other) const;
    // The C strings differ.
    bool operator!=(const MyString& other) const;
    // Length + 1 bytes compared, the zero included: `text` must end where this text ends.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator<(const MyString& other) const { return Compare(other, true) == LESS; }
    bool operator<=(const MyString& other) const { return Compare(other, true) != GREATER; }
    bool operator>(const MyString& other) const { return Compare(other, true) == GREATER; }
    bool operator>=(const MyString& other) const { return Compare(other, true) != LESS; }

    // Search and slicing; the object is unchanged.
    bool Contains(const MyString& s) const;
    bool Contains(char c) const;
    bool StartsWith(const MyString& s) const;
    bool EndsWith(const MyString& s) const;
    // Each returns the whole text when `c` does not occur.
    MyString AfterFirst(char c) const;
    MyString AfterLast(char c) const;
    MyString BeforeFirst(char c) const;
    MyString BeforeLast(char c) const;
    // Without the leading and trailing runs of `c`.
    MyString Strip(char c) const;
    // vsscanf over the text; its result.
    int Scan(const char* format, ...) const __attribute__((format(scanf, 2, 3)));

    // Modification (in place; a shared block is unshared first).
    // printf-style append. Raises MyException ("MyString", "Append", "Invalid written size")
    // when formatting fails; the text is then unchanged.
    MyString& Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    MyString& Append(const MyString& other);
    MyString& operator<<(const MyString& other) { return Append(other); }
    MyString& operator<<(const char* text);
    MyString& operator<<(char c);
    MyString& operator<<(unsigned char value);
    MyString& operator<<(short value);
    MyString& operator<<(unsigned short value);
    MyString& operator<<(int32_t value);
    MyString& operator<<(uint32_t value);
    MyString& operator<<(int64_t value);
    MyString& operator<<(uint64_t value);
    MyString& operator<<(long long value);
    MyString& operator<<(unsigned long long value);
    // Every `from` byte becomes `to`; a zero `from` changes nothing.
    MyString& Replace(char from, char to);
    // Every occurrence, left to right; inserted text is never searched again. An empty
    // `from` changes nothing.
    MyString& Replace(const MyString& from, const MyString& to);
    // ASCII only.
    MyString& ToLower();
    MyString& ToUpper();

    // Numbers, read as a C string with 32-bit "long" semantics. None raises; 0 when no
    // number is found.
    int32_t GetLong() const;             // strtol base 10, saturating at the int32_t bounds
    uint32_t GetUnsignedLong() const;    // strtoul base 10: "-1" gives 4294967295
    int64_t GetLongLong() const;
    bool IsLong() const;                 // strtol consumes the whole (non-empty) text
    bool IsUnsignedLong() const;
    bool IsLongLong() const;             // [+-]?[0-9]+ and nothing else
    // strtod on the text, then with ',' as '.', then with '.' as ','; the first attempt that
    // consumes the whole text wins; 0.0 when none does.
    double GetDouble() const;
    bool IsDouble() const;

    // djb2 over the C string with bytes taken as signed, 32-bit wrap-around; 5381 for "".
    static uint32_t Hash(const MyString& text);

    // True when some part of the text matches the SQL LIKE `pattern`.
    bool Like(const MyString& pattern) const;

    // Regular expressions (searches over the text as a C string).
    bool RegexpMatches(const Regexp& regexp) const;
    MyString GetMatch(const Regexp& regexp, int32_t start = 0) const;
    MyString GetBeforeMatch(const Regexp& regexp) const;
    MyString GetAfterMatch(const Regexp& regexp) const;
    // On a match fills the three outputs and returns true; otherwise leaves them unchanged.
    bool ExtractFirstMatch(const Regexp& regexp, MyString& before, MyString& match,
                           MyString& after) const;

    // SQL forms. Quotes are doubled and the text enclosed in quotes, except for
    // POSTGRESQL_RAW and UNQUOTED_VALUE, which give the bare text and must only be bound as
    // parameters, never pasted into statement text.
    MyString ToDbString(DatabaseType_t type) const;
    // A LIKE operand: quotes doubled for every type, '%' and '_' left as wildcards, "%"
    // added at an unanchored end, quoted for every type but UNQUOTED_VALUE.
    MyString ToDbSearchString(DatabaseType_t type, bool anchoredAtStart, bool anchoredAtEnd) const;
    void FromDbString(const MyString& text, DatabaseType_t type);
    static MyString GetFromDbString(const MyString& text, DatabaseType_t type);

    // Binary form: u32 0xA3E06, u32 byte count, UTF-8 bytes. Deserialise also reads the older
    // version 1 (ISO-8859-1 bytes); other versions raise DeserialiseError. Undecodable text
    // gives the empty text; a short buffer raises the Buffer's read error and keeps the text.
    void Serialise(Buffer& target) const override;
    void Deserialise(const Buffer& source) override;

    // Read-only view of the storage, for diagnostics and tests.
    const Storage& GetStorage() const { return m_storage; }

    static constexpr uint32_t SERIALISATION_VERSION = 0xA3E06;
    static constexpr uint32_t LATIN1_SERIALISATION_VERSION = 1;

private:
    struct BytesTag {};
    MyString(BytesTag, const char* bytes, uint32_t count) : m_storage(Storage::Unset{}), m_length(count)
    {
        char* buffer = count <= Storage::INLINE_CAPACITY ? m_storage.m_inline : m_storage.NewBlockFor(count);
        std::memcpy(buffer, bytes, count);
        buffer[count] = '\0';
    }

    // Appends `count` bytes of `text`.
    void AppendBytes(const char* text, uint32_t count);
    void AssignBytes(const char* text, uint32_t count);

    Storage m_storage;
    uint32_t m_length = 0;
};

// MyException and DeserialiseError come with the text type, so every Deserialise can raise
// and catch them with this header alone.
#include "Utilities/MyException.h"
