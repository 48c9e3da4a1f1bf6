#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <zip.h>

#include "Utilities/MyZipUtility.h"
#include "Utilities/Platform/WrittenFileRecord.h"

// The new archive being written: its descriptor and name, and libzip's archive over it. The
// entries' data is read from their files only while zip_close writes them.
struct MyZipUtility::Output {
    // One file of the archive being written, read while libzip writes it: its system path is the
    // folder `folder` of the output and the name at `leaf` in its names. Kept small: an archive
    // may hold hundreds of thousands.
    struct Slot {
        Output* out;
        uint64_t leaf;
        uint32_t folder;    // kNoFolder: the leaf is the whole path
        uint32_t position;  // among the slots
        uint32_t index;     // the entry's index in the archive
        bool leftOut;       // gone before the archive was written: its entry deleted
        static constexpr uint32_t kNoFolder = UINT32_MAX;
    };

    // A file read whole and deflated (raw deflate, level 6), as libzip stores it.
    struct Deflated {
        bool ready = false;
        bool whole = false;  // false: not taken ahead (empty, large, or unreadable), streamed instead
        int error = 0;       // the system's error when it could not be read
        uint64_t size = 0;
        uint32_t crc = 0;
        std::vector<unsigned char> data;
    };

    int fd = -1;
    std::string temporaryPath;
    std::string targetPath;
    zip_t* zip = nullptr;
    zip_error_t error;
    zip_error_t entryError;           // the last failure of an entry's source
    int writeErrno = 0;               // the first failed write to the new file
    uint64_t entries = 0;
    bool failed = false;
    std::unique_ptr<Platform::WrittenFile> record;  // names the new file while it is written
    std::vector<std::unique_ptr<std::string>> linkTexts;  // the data of the link entries

    // The files of the entries, in archive order; their paths as folders and leaves, each
    // folder once for the run of files in it.
    std::deque<Slot> slots;
    std::vector<std::string> folders;
    std::string leaves;  // each leaf followed by a zero byte

    // The writes of libzip to the new file, gathered: `block` holds the bytes from
    // `blockStart`; `position` is where libzip writes next, `end` the file's length.
    std::vector<char> block;
    uint64_t blockStart = 0;
    uint64_t position = 0;
    uint64_t end = 0;

    // While zip_close runs: the deflating ahead, and the file being streamed.
    class Ahead;
    std::unique_ptr<Ahead> ahead;
    const Slot* current = nullptr;
    const Deflated* currentDeflated = nullptr;
    int currentFd = -1;
    uint64_t currentSize = 0;
    uint64_t currentRead = 0;

    Output();
    ~Output();

    std::string PathOf(const Slot& slot) const {
        const char* leaf = leaves.data() + slot.leaf;
        return slot.folder == Slot::kNoFolder ? std::string(leaf) : folders[slot.folder] + "/" + leaf;
    }
    Slot& AddSlot(const std::string& file, uint32_t index);

    bool Flush();
    bool Write(const char* bytes, uint64_t length);

    // libzip's archive source: writes go to `fd`, which the source does not own. A new
    // archive is never read back.
    static zip_int64_t Target(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);

    // libzip's source of one file entry: its file deflated ahead where it is small, else read
    // as libzip asks. libzip reads the entries one after another, in archive order.
    static zip_int64_t FileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);

    void CloseCurrent();
    // Makes `slot` the entry being read; false, the error set, when its file cannot be read.
    bool Select(const Slot& slot);

    zip_int64_t Fail(int code) {
        zip_error_set(&error, code, errno);
        return -1;
    }
};
