#pragma once

#include <cstdint>
#include <cstdio>

#include "Utilities/MyFileSystemAccess.h"

// A byte store of unbounded size kept in a private temporary file; only the counters are in
// memory. Data is appended by WriteData and read back in order by Read.
//
// No lock: one thread uses an object at a time. Non-copyable; the destructor closes and
// deletes the file.
class LargeBuffer {
public:
    // Creates a new temporary file ("dat"). Raises MyFileSystemAccess::InternalError when the
    // file cannot be created, or MyException ("LargeBuffer", "LargeBuffer",
    // "Unable to open temporary file") when it cannot be opened.
    LargeBuffer();
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Appends `byteCount` bytes of `source`. Raises MyException ("LargeBuffer", "WriteData",
    // "Unable to write in file") when the file takes no more bytes; the bytes written until
    // then stay counted.
    void WriteData(uint64_t byteCount, const void* source);
    // Copies up to `byteCount` bytes from the read position into `destination`, advances the
    // position by the number copied and returns it. Raises MyException ("LargeBuffer", "Read",
    // "Unable to read in file") when no byte can be read; the position is then unchanged.
    uint64_t Read(uint64_t byteCount, void* destination);
    // Bytes written and not read yet.
    uint64_t GetRemainingReadSize() const { return m_writtenSize - m_readPosition; }
    // Empties the file; both counters back to 0. Raises MyException ("LargeBuffer", "Reset",
    // "Unable to empty file") when the file cannot be emptied; the counters are then kept.
    void Reset();

private:
    MyFileSystemAccess::FileName_t m_fileName;
    FILE* m_file = nullptr;
    uint64_t m_writtenSize = 0;
    uint64_t m_readPosition = 0;
};
