/*
 * Checks LargeBuffer, a first-in first-out byte store that keeps its data in a file of the
 * temporary folder. The fixture's ScratchEnvironment names that folder, and SpoolFiles looks into
 * it to see the file from outside the class. Writes go to the end while reads go on from their own
 * position, so the two can alternate.
 */
#include "Utilities/LargeBuffer.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FilesTestSupport.h"

namespace {

class LargeBufferTest : public testing::Test {
protected:
    // The one spool file of the temporary folder.
    std::vector<std::string> SpoolFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(env.TemporaryFolder())) {
            const std::string name = entry.path().filename().string();
            // Dot files are left out, so tests that expect exactly one file count the spool file
            // alone.
            if (name[0] != '.')
                files.push_back(entry.path().string());
        }
        return files;
    }

    // Byte i is (i * 7 + seed) % 256, so seed 1 starts 1, 8, 15. As 7 and 256 share no factor, the
    // bytes repeat only after 256, and chunks with different seeds cannot be swapped unnoticed.
    static std::string Pattern(size_t size, int seed)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 256);
        return bytes;
    }

    // New for each test, and destroyed after the buffers, which are locals of the test bodies.
    ScratchEnvironment env;
};

TEST_F(LargeBufferTest, ReadsBackWhatWasWrittenInOrder)
{
    LargeBuffer buffer;
    std::string written;
    for (int i = 0; i < 3; ++i) {
        const std::string chunk = Pattern(1000, i);
        buffer.WriteData(chunk.size(), chunk.data());
        written += chunk;
    }
    // An empty write with a null pointer must be accepted and add nothing.
    buffer.WriteData(0, nullptr);
    EXPECT_EQ(buffer.GetRemainingReadSize(), 3000u);

    std::string read(2048, '\0');
    EXPECT_EQ(buffer.Read(2048, read.data()), 2048u);
    EXPECT_EQ(buffer.GetRemainingReadSize(), 952u);
    std::string rest(4096, '\0');
    // Asking for more than is left gives a short read, here 3000 - 2048 = 952 bytes, and no
    // exception.
    EXPECT_EQ(buffer.Read(4096, rest.data()), 952u);
    EXPECT_EQ(read + rest.substr(0, 952), written);
    EXPECT_EQ(buffer.GetRemainingReadSize(), 0u);
}

TEST_F(LargeBufferTest, DrainsMoreThanOneChunkAndInterleavesWritesAndReads)
{
    LargeBuffer buffer;
    // Five bytes over 3 MiB, so the last read is a partial one: with the three bytes added during
    // the loop it takes 8.
    const std::string first = Pattern(3 * 1048576 + 5, 1);
    buffer.WriteData(first.size(), first.data());
    std::string drained;
    std::vector<char> chunk(1048576);
    bool wroteMore = false;
    while (buffer.GetRemainingReadSize() != 0) {
        const uint64_t wanted = std::min<uint64_t>(buffer.GetRemainingReadSize(), chunk.size());
        drained.append(chunk.data(), buffer.Read(wanted, chunk.data()));
        if (!wroteMore) {
            // Written after a read, these bytes must still land at the end of the data, not at the
            // read position.
            buffer.WriteData(3, "end");
            wroteMore = true;
        }
    }
    EXPECT_EQ(drained, first + "end");
}

TEST_F(LargeBufferTest, ResetStartsTheFileAfresh)
{
    LargeBuffer buffer;
    buffer.WriteData(5, "stale");
    char one = 0;
    // Moves the read position off zero, so Reset has both positions to set back.
    buffer.Read(1, &one);
    buffer.Reset();
    EXPECT_EQ(buffer.GetRemainingReadSize(), 0u);
    buffer.WriteData(3, "new");
    const std::vector<std::string> files = SpoolFiles();
    ASSERT_EQ(files.size(), 1u);
    // Had the file not been cut, it would hold "newle".
    EXPECT_EQ(ReadWholeFile(files[0]), "new");
    char read[3];
    EXPECT_EQ(buffer.Read(3, read), 3u);
    EXPECT_EQ(std::string(read, 3), "new");
}

TEST_F(LargeBufferTest, ReadingPastTheDataRaisesAndKeepsThePosition)
{
    LargeBuffer buffer;
    char byte = 0;
    // The second round shows that a failed read neither moves the position nor blocks later writes
    // and reads.
    for (int round = 0; round < 2; ++round) {
        try {
            buffer.Read(1, &byte);
            ADD_FAILURE() << "nothing raised";
        } catch (const MyException& e) {
            EXPECT_STREQ(e.GetClassName().GetCString(), "LargeBuffer");
            EXPECT_STREQ(e.GetFunctionName().GetCString(), "Read");
            EXPECT_STREQ(e.GetDescription().GetCString(), "Unable to read in file");
        }
        buffer.WriteData(1, round == 0 ? "a" : "b");
        EXPECT_EQ(buffer.Read(1, &byte), 1u);
        EXPECT_EQ(byte, round == 0 ? 'a' : 'b');
    }
}

TEST_F(LargeBufferTest, FullDiskIsReported)
{
    LargeBuffer buffer;
    const std::string data = Pattern(200000, 3);
    bool raised = false;
    {
        // The limit is below the 200000 bytes of data, so the write cannot complete.
        const FileSizeLimit fullDisk(65536);
        try {
            buffer.WriteData(data.size(), data.data());
        } catch (const MyException& e) {
            raised = e.GetFunctionName() == "WriteData" && e.GetDescription() == "Unable to write in file";
        }
    }
    EXPECT_TRUE(raised);
}

TEST_F(LargeBufferTest, SpoolFileIsPrivateAndGoesWithTheBuffer)
{
    std::string path;
    {
        LargeBuffer buffer;
        // The file is there from construction, before anything is written.
        const std::vector<std::string> files = SpoolFiles();
        ASSERT_EQ(files.size(), 1u);
        path = files[0];
        EXPECT_EQ(std::filesystem::path(path).extension(), ".dat");
        EXPECT_EQ(FileMode(path), 0600u);
    }
    EXPECT_FALSE(PathExists(path));
}

}  // namespace
