#include "Utilities/LargeBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Utilities/Platform/SystemPath.h"

LargeBuffer::LargeBuffer() : m_fileName(MyFileSystemAccess::GetTemporaryFileName("dat"))
{
    // The file was just made private and empty; it is opened without following a link.
    const int fd = open(Platform::ToSystemPath(MyFileSystemAccess::GetFullName(m_fileName)).c_str(),
                        O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        m_file = fdopen(fd, "w+b");
        if (m_file == nullptr)
            close(fd);
    }
    if (m_file == nullptr) {
        try {
            MyFileSystemAccess::SuppressFile(m_fileName);
        } catch (const MyException&) {
        }
        throw MyException("LargeBuffer", "LargeBuffer", "Unable to open temporary file");
    }
}

LargeBuffer::~LargeBuffer()
{
    std::fclose(m_file);
    try {
        MyFileSystemAccess::SuppressFile(m_fileName);
    } catch (...) {
        // The file stays for the next cleanup of the temporary folder.
    }
}

void LargeBuffer::WriteData(uint64_t byteCount, const void* source)
{
    if (byteCount == 0)
        return;
    if (fseeko(m_file, 0, SEEK_END) != 0)
        throw MyException("LargeBuffer", "WriteData", "Unable to write in file");
    const char* bytes = static_cast<const char*>(source);
    while (byteCount > 0) {
        const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(byteCount), m_file);
        m_writtenSize += written;
        bytes += written;
        byteCount -= written;
        if (written == 0)
            throw MyException("LargeBuffer", "WriteData", "Unable to write in file");
    }
    // A full disk shows when the stream hands its buffer to the file.
    if (std::fflush(m_file) != 0)
        throw MyException("LargeBuffer", "WriteData", "Unable to write in file");
}

uint64_t LargeBuffer::Read(uint64_t byteCount, void* destination)
{
    // Written bytes may still sit in the stream's buffer; the seek hands them to the file.
    size_t got = 0;
    if (fseeko(m_file, static_cast<off_t>(m_readPosition), SEEK_SET) == 0)
        got = std::fread(destination, 1, static_cast<size_t>(byteCount), m_file);
    if (got == 0) {
        std::clearerr(m_file);
        throw MyException("LargeBuffer", "Read", "Unable to read in file");
    }
    m_readPosition += got;
    return got;
}

void LargeBuffer::Reset()
{
    std::fflush(m_file);
    if (ftruncate(fileno(m_file), 0) != 0 || fseeko(m_file, 0, SEEK_SET) != 0)
        throw MyException("LargeBuffer", "Reset", "Unable to empty file");
    m_writtenSize = 0;
    m_readPosition = 0;
}
