#pragma once

#include <cstdint>
#include <vector>

#include "Utilities/Buffer.h"

namespace SelectorTestBytes {

// Little-endian bytes written out by hand.
class Bytes {
public:
    Bytes& U32(uint32_t value) { return Le(value, 4); }
    Bytes& I64(int64_t value) { return Le(static_cast<uint64_t>(value), 8); }
    Bytes& U8(uint8_t value) { return Le(value, 1); }
    // A DbSyncDbId form.
    Bytes& Id(bool present, int64_t backupVersion, int64_t clientId, int32_t entryId)
    {
        return U32(0x5D82B8).U8(present ? 1 : 0).I64(backupVersion).I64(clientId).U32(static_cast<uint32_t>(entryId));
    }
    // The bytes of `buffer` as they are; with `counted`, after its byte count (a nested
    // buffer's form).
    Bytes& Raw(const Buffer& buffer, bool counted = false)
    {
        if (counted)
            U32(buffer.GetSize());
        bytes.insert(bytes.end(), buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
        return *this;
    }
    Bytes& Cut(size_t size)
    {
        bytes.resize(size);
        return *this;
    }
    Buffer ToBuffer() const
    {
        Buffer buffer(100u);
        buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
        return buffer;
    }
    std::vector<uint8_t> bytes;

private:
    Bytes& Le(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
};

inline std::vector<uint8_t> BytesOf(const Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

}  // namespace SelectorTestBytes
