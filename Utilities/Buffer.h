#pragma once

#include <concepts>
#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// A growable byte block with a read cursor: the carrier of every binary form and the
// program's byte-blob value. Copies are deep. Writes append at the end and put the read
// position back to 0, so a buffer is filled completely before it is read. Reads never
// change the content, so they work on a `const Buffer` (the read position is mutable).
//
// Not thread-safe: one thread uses an object at a time.
class Buffer : public Serialisable {
public:
    // Raised by any read past the end ("ReadData", "invalid read size").
    class InvalidIndex : public MyException {
    public:
        InvalidIndex(const MyString& functionName, const MyString& description);
    };
    // Raised by `FromDbString` for a database text that cannot encode bytes.
    class StringConversionError : public MyException {
    public:
        StringConversionError(const MyString& functionName, const MyString& description);
    };

    // Empty, with storage for 100 bytes.
    Buffer();
    // Empty, with storage for `capacity` bytes (100 when `capacity` is 0). A template so that
    // `Buffer(0)` means a capacity and not the embedded-form pointer below.
    template <std::integral T>
    explicit Buffer(T capacity) : Buffer(static_cast<uint32_t>(capacity), CapacityTag{}) {}
    // The bytes of `text` without its terminating zero; size and capacity are its length.
    explicit Buffer(const MyString& text);
    // Reads the array written by `GenerateEmbeddableResource`: a length of four bytes, most
    // significant first, then that many bytes. `embedded` must point to such an array.
    explicit Buffer(const unsigned char* embedded);

    // Deep copies: storage of the other's capacity, its bytes, read position 0.
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    // Takes the other's storage; the other is left empty with no storage.
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer() override;

    // Equal when the sizes and the bytes are equal; capacity and read position do not count.
    bool operator==(const Buffer& other) const;
    bool operator!=(const Buffer& other) const { return !(*this == other); }

    // Appends `byteCount` bytes from `source`.
    void PushPod(uint32_t byteCount, const void* source);
    // Copies the next `byteCount` bytes into `destination` and advances the read position.
    // Raises `InvalidIndex` when fewer remain; nothing is copied and the position is kept.
    void PopPod(uint32_t byteCount, void* destination) const;

    // Typed writes of the 4-byte and 1-byte values (little-endian); a bool is one byte, 1 or 0.
    Buffer& operator<<(int32_t value);
    Buffer& operator<<(uint32_t value);
    Buffer& operator<<(int8_t value);
    Buffer& operator<<(uint8_t value);
    Buffer& operator<<(char value);
    Buffer& operator<<(bool value);
    // Typed reads mirroring the writes; a bool is true when its byte is not 0. Raise
    // `InvalidIndex` as `PopPod` does.
    const Buffer& operator>>(int32_t& value) const;
    const Buffer& operator>>(uint32_t& value) const;
    const Buffer& operator>>(int8_t& value) const;
    const Buffer& operator>>(uint8_t& value) const;
    const Buffer& operator>>(char& value) const;
    const Buffer& operator>>(bool& value) const;

    // Size 0 and read position 0; the storage is kept for reuse.
    void ClearContent();

    uint32_t GetSeekPosition() const { return m_readPosition; }
    // Not validated: a position past the end makes the next read fail.
    void SetSeekPosition(uint32_t position) const { m_readPosition = position; }
    void ResetSeekPosition() const { m_readPosition = 0; }
    // Bytes left to read; 0 when the read position is at or past the end.
    uint32_t GetRemainingReadSize() const;
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }
    // The content, `GetSize()` bytes; valid until the next write, assignment or destruction.
    const uint8_t* GetDataPtr() const { return m_data; }

    // The bytes up to the first zero byte (all of them when there is none), as text.
    MyString ToString() const;
    // The SQL form: X'<hex>' for SQLITE_STATEMENT and UNQUOTED_VALUE, E'\\x<hex>' for
    // POSTGRESQL_STATEMENT, the Base64 text for any other kind. Hex digits are upper-case.
    MyString ToDbString(DatabaseType_t type) const;
    // Replaces the content by the bytes `text` encodes: SQLITE_STATEMENT and UNQUOTED_VALUE
    // read the X'<hex>' literal (either case), the other kinds PostgreSQL's bytea escape output.
    // An empty text gives an empty buffer. Raises `StringConversionError` for a text that is
    // not such a form; the content is then unchanged. The read position becomes 0.
    void FromDbString(const MyString& text, DatabaseType_t type);
    // A new buffer (capacity 100) filled by `FromDbString`.
    static Buffer GetFromDbString(const MyString& text, DatabaseType_t type);

    // The text of a C source that declares the content as `static unsigned char <arrayName>[]`
    // in the form the pointer constructor reads back, as bytes (no terminating zero).
    // `arrayName` must be a C identifier.
    Buffer GenerateEmbeddableResource(const MyString& arrayName) const;

private:
    friend class Serialisable;  // PushData/PopData write and read through LoadData/ReadData
    struct CapacityTag {};

    Buffer(uint32_t capacity, CapacityTag);

    void LoadData(uint32_t byteCount, const void* source);
    void ReadData(uint32_t byteCount, void* destination) const;
    // Makes room for `extra` more bytes by the growth rule (larger of 2 x extra and
    // size + extra).
    void Reserve(uint32_t extra);
    // Reallocates the storage to exactly `capacity` bytes when it is smaller.
    void EnsureCapacity(uint32_t capacity);

    // A nested buffer is its size (unsigned 32-bit) and its bytes, no version word. Reached
    // through `Serialisable&`. Deserialise raises `InvalidIndex` before allocating when the
    // announced size exceeds what `source` still holds.
    void Serialise(Buffer& target) const override;
    void Deserialise(const Buffer& source) override;

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    mutable uint32_t m_readPosition = 0;
};
