#pragma once

#include <cstdint>
#include <initializer_list>

class Buffer;

// Everything with a binary form. Forms are little-endian, unpadded, at the widths the
// 32-bit program wrote, so buffers stay exchangeable with it.
class Serialisable {
public:
    virtual ~Serialisable() = default;

    // Appends this value's binary form to `target`.
    virtual void Serialise(Buffer& target) const = 0;
    // Replaces this value by the form at the read position of `source`. Raises
    // `DeserialiseError` for a bad version word and `Buffer::InvalidIndex` for a short buffer.
    virtual void Deserialise(const Buffer& source) = 0;

protected:
    Serialisable() = default;
    Serialisable(const Serialisable&) = default;
    Serialisable& operator=(const Serialisable&) = default;

    static void PushData(uint32_t byteCount, const void* source, Buffer& target);
    static void PopData(uint32_t byteCount, void* destination, const Buffer& source);
    // Reads the 4-byte version word at the read position of `source` and gives it back.
    // Raises `DeserialiseError`(className, "Deserialise", description) when it is none of
    // `accepted`.
    static uint32_t PopVersion(const Buffer& source, std::initializer_list<uint32_t> accepted,
                               const char* className, const char* description);
};
