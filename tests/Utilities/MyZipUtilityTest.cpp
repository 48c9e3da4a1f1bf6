/*
 * Writes, crafts, lists and unpacks zip archives in a temporary folder and compares the results
 * with exact bytes, folder trees, exception texts and the results of unzip, Python and other
 * tools. Archives come from MyZipUtility in WriteMode, from command-line tools, or from zipbytes,
 * which sets single header fields so that damaged or disagreeing archives can be made. A written
 * archive can be read under its name only after Close or the end of the writer's scope. Tests of
 * refusals check the exception and also what is on the disk afterwards, usually that the target
 * folder was not made.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitiser's allocator interface (sanitizer/allocator_interface.h, not packaged with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "SystemTestSupport.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/ShownName.h"
#include "ZipBytes.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

namespace {

namespace fs = std::filesystem;
using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::WriteBytes;

using zipbytes::Entry;

// Gives the entries an ordinary directory and end record; tests that need a special end record
// call zipbytes::Build themselves.
std::string BuildArchive(const std::vector<Entry>& entries) { return zipbytes::Build(entries); }

// `entry` as an archiver on Windows writes it, where '\\' separates folders too.
Entry MadeOnWindows(Entry entry) {
    // The argument is a copy, so changing its host leaves the caller's entry as it was.
    entry.host = 0;
    return entry;
}

// Name and general-purpose flags of each central-directory record of an archive's bytes.
std::vector<std::pair<std::string, uint16_t>> CentralNames(const std::string& archive) {
    std::vector<std::pair<std::string, uint16_t>> names;
    // Finds records by their signature and not through the end record. Entry data holding the same
    // four bytes would be taken for a record, so this suits archives with plain, short contents.
    for (size_t at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4)) {
        // Reads a little-endian 16-bit number: the bytes 00 08 give 0x0800. The casts to unsigned
        // char keep bytes from 0x80 on from becoming negative and filling the upper bits.
        auto u16 = [&](size_t offset) {
            return static_cast<uint16_t>(static_cast<unsigned char>(archive[at + offset]) |
                                         static_cast<unsigned char>(archive[at + offset + 1]) << 8);
        };
        // In a central record the flags are at offset 8, the length of the name is at 28, and the
        // name itself follows the 46 fixed bytes.
        names.emplace_back(archive.substr(at + 46, u16(28)), u16(8));
    }
    return names;
}

// Runs the operation and checks the class, function and description of what it raises. Catching by
// reference accepts classes derived from Exception too; an exception of another type passes
// through and fails the test in the framework.
template <typename Exception>
void ExpectRaise(const std::function<void()>& operation, const char* function, const std::string& description) {
    try {
        operation();
        ADD_FAILURE() << "no exception, expected " << description;
    } catch (const Exception& error) {
        EXPECT_STREQ(error.GetClassName().GetCString(), "MyZipUtility");
        EXPECT_STREQ(error.GetFunctionName().GetCString(), function);
        EXPECT_EQ(std::string(error.GetDescription().GetCString()), description);
    }
}

class MyZipUtilityTest : public testing::Test {
protected:
    // Path, File and Text name the same file in the temporary folder in three types: for the
    // standard library and tools, for parameters taking a FileName_t, and for those taking a
    // MyString.
    std::string Path(const std::string& name) const { return m_folder / name; }
    MyFileSystemAccess::FileName_t File(const std::string& name) const { return m_folder.File(name); }
    MyString Text(const std::string& name) const { return MyString("%s", Path(name).c_str()); }
    // Every path under `root`, relative, sorted; folders end with '/', links are not followed.
    static std::vector<std::string> Tree(const std::string& root) {
        // The status of the link itself is asked for, so a link to a folder appears without the
        // final slash and can be told from a real folder.
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            paths.push_back(entry.path().lexically_relative(root).string() +
                            (fs::is_directory(entry.symlink_status()) ? "/" : ""));
        // The order in which a directory is read is unspecified; sorting makes the list
        // comparable.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    testsupport::TemporaryFolder m_folder;
};

TEST_F(MyZipUtilityTest, WrittenArchiveTestsCleanAndReadsBack) {
    // 70,000 bytes that repeat after 251, so the data is longer than 64 KiB and holds zero bytes
    // and values above 127.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(i * 131 % 251);
    WriteBytes(Path("one.txt"), "first file\n");
    WriteBytes(Path("two.bin"), binary);
    {
        // The end of this scope finishes the archive; unzip and the reader below need it complete.
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        EXPECT_TRUE(zip.AddToZip("one.txt", File("one.txt")));
        EXPECT_TRUE(zip.AddToZip("data\\two.bin", File("two.bin")));
    }
    std::string output;
    // The -t option makes unzip unpack without writing and compare the checksums, a judgement that
    // does not depend on the class under test.
    EXPECT_EQ(RunTool("unzip -t " + Quoted(Path("archive.zip")), &output), 0) << output;

    MyZipUtility reader(File("archive.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip("one.txt", File("one.out"));
    reader.ExtractFromZip("data/two.bin", File("two.out"));
    EXPECT_EQ(ReadBytes(Path("one.out")), "first file\n");
    EXPECT_EQ(ReadBytes(Path("two.out")), binary);
    // A name asked for with a backslash finds the entry stored with a slash, just as the name
    // given to AddToZip was converted.
    reader.ExtractFromZip("data\\two.bin", File("two.again"));
    EXPECT_EQ(ReadBytes(Path("two.again")), binary);
}

// Small files are deflated ahead of the writing and handed over as they are stored, large
// ones streamed: every size on either side of the bound, and more files than are held ahead
// at once, read back the same by the zip tool (checksums checked) and by the unpacking.
TEST_F(MyZipUtilityTest, FilesOfEverySizeReadBackWhetherDeflatedAheadOrStreamed) {
    // The fixed seed makes the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(3);
    // Random bytes hardly compress, so the stored size stays close to the size of the file.
    const auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        return bytes;
    };
    // The bound is 1 MiB: one file has exactly 1,048,576 bytes and one a single byte more. The
    // empty file and the well compressible large one cover the other extremes.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"one", "1"}, {"text", std::string(5000, 'a') + "end"}, {"noise", noise(70000)},
        {"bound", noise(1 << 20)}, {"past-bound", noise((1 << 20) + 1)}, {"large", std::string(3 << 20, 'l')},
    };
    // Every seventh file gets as many random bytes as its number, up to 2,499, so small files
    // differ in length and in how well they compress.
    for (int i = 0; i < 2500; ++i)
        files.push_back({"many/f" + std::to_string(i), "file " + std::to_string(i) + (i % 7 == 0 ? noise(i) : "")});
    fs::create_directories(Path("src/many"));
    MyZipUtility zip(File("sizes.zip"), MyZipUtility::WriteMode);
    for (const auto& [name, bytes] : files) {
        WriteBytes(Path("src/" + name), bytes);
        ASSERT_TRUE(zip.AddFile(name, Path("src/" + name)));
    }
    // The archive is complete only after this call, and the zip object stays in scope below.
    zip.Close();
    std::string output;
    EXPECT_EQ(RunTool("unzip -tq " + Quoted(Path("sizes.zip")), &output), 0) << output;
    MyZipUtility::ExtractZipArchive(File("sizes.zip"), Text("out"));
    for (const auto& [name, bytes] : files)
        ASSERT_EQ(ReadBytes(Path("out/" + name)), bytes) << name;
}

TEST_F(MyZipUtilityTest, EmptyEntriesInAnyOrderTestCleanAndReadBack) {
    std::string large;
    for (int i = 0; i < 70000; ++i)
        large += static_cast<char>(i * 131 % 251);
    // Empty files alone, doubled, before, after and between others, one of them longer than 64
    // KiB, since an entry without data must not disturb the bytes or headers of its neighbours.
    const std::vector<std::vector<std::string>> cases = {
        {""},
        {"", ""},
        {"after text", ""},
        {"", "after empty"},
        {large, "", "x", "", ""},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::string archive = "archive" + std::to_string(c) + ".zip";
        {
            MyZipUtility zip(File(archive), MyZipUtility::WriteMode);
            for (size_t i = 0; i < cases[c].size(); ++i) {
                const std::string name = "in" + std::to_string(i);
                WriteBytes(Path(name), cases[c][i]);
                EXPECT_TRUE(zip.AddToZip(name.c_str(), File(name))) << "case " << c << " entry " << i;
            }
            // Close is called here rather than left to the end of the scope so that a failure is
            // seen as an exception.
            EXPECT_NO_THROW(zip.Close()) << "case " << c;
        }
        std::string output;
        EXPECT_EQ(RunTool("unzip -t " + Quoted(Path(archive)), &output), 0) << "case " << c << "\n" << output;
        MyZipUtility reader(File(archive), MyZipUtility::ReadMode);
        for (size_t i = 0; i < cases[c].size(); ++i) {
            const std::string name = "in" + std::to_string(i);
            // The same target is used for each entry, so an empty entry must also replace what the
            // one before it left there.
            reader.ExtractFromZip(name.c_str(), File("out"));
            EXPECT_EQ(ReadBytes(Path("out")), cases[c][i]) << "case " << c << " entry " << i;
        }
    }
}

// Names are given in Windows-1252 and stored as UTF-8: the byte E9 becomes C3 A9 and 80 becomes E2
// 82 AC. The UTF-8 flag is set only for the name beyond ASCII. Characters that Windows forbids
// stay as they are, while a backslash becomes a slash.
TEST_F(MyZipUtilityTest, EntryNamesAreStoredUnchangedAsFlaggedUtf8) {
    WriteBytes(Path("f"), "x");
    const struct {
        MyString given;
        std::string stored;  // UTF-8 bytes
        bool utf8Flag;
    } cases[] = {
        {"re:port?.txt", "re:port?.txt", false},
        {"a*b\"c<d>e|f.txt", "a*b\"c<d>e|f.txt", false},
        {"dir\\sub\\file.txt", "dir/sub/file.txt", false},
        {"caf\xE9/d\xE9j\xE0 \x80.txt", "caf\xC3\xA9/d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC.txt", true},
    };
    {
        MyZipUtility zip(File("names.zip"), MyZipUtility::WriteMode);
        for (const auto& c : cases)
            EXPECT_TRUE(zip.AddToZip(c.given, File("f")));
    }
    const auto names = CentralNames(ReadBytes(Path("names.zip")));
    // Stops on a wrong count, because the loop below uses the same index for both lists.
    ASSERT_EQ(names.size(), std::size(cases));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].first, cases[i].stored);
        // Bit 0x0800 of the flags says that the name is UTF-8.
        EXPECT_EQ((names[i].second & 0x0800) != 0, cases[i].utf8Flag) << cases[i].stored;
    }

    // The reference tool extracts the accented name as that name; this class finds it again.
    std::string output;
    ASSERT_EQ(RunTool("unzip -q -d " + Quoted(Path("by-unzip")) + " " + Quoted(Path("names.zip")), &output), 0) << output;
    EXPECT_EQ(ReadBytes(Path("by-unzip/caf\xC3\xA9/d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC.txt")), "x");
    MyZipUtility reader(File("names.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip(cases[3].given, File("accented.out"));
    EXPECT_EQ(ReadBytes(Path("accented.out")), "x");
    MyZipUtility::ExtractZipArchive(File("names.zip"), Text("tree"));
    EXPECT_EQ(ReadBytes(Path("tree/caf\xC3\xA9/d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC.txt")), "x");
}

TEST_F(MyZipUtilityTest, EarlierArchiveStaysUntilTheNewOneIsComplete) {
    WriteBytes(Path("archive.zip"), "earlier archive");
    ::chmod(Path("archive.zip").c_str(), 0640);
    WriteBytes(Path("new.txt"), "new");
    {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        ASSERT_TRUE(zip.AddToZip("new.txt", File("new.txt")));
        // The entry has been added, but the name must still lead to the earlier bytes until the
        // writer is finished.
        EXPECT_EQ(ReadBytes(Path("archive.zip")), "earlier archive");
    }
    EXPECT_EQ(RunTool("unzip -t " + Quoted(Path("archive.zip"))), 0);
    struct stat status;
    ASSERT_EQ(::stat(Path("archive.zip").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // Also shows that no temporary file stays beside the archive.
    EXPECT_EQ(Tree(m_folder.Path()), (std::vector<std::string>{"archive.zip", "new.txt"}));
}

TEST_F(MyZipUtilityTest, ScopeLeftByAnExceptionKeepsTheEarlierArchive) {
    WriteBytes(Path("one.txt"), "one");
    WriteBytes(Path("two.txt"), "two");
    {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        ASSERT_TRUE(zip.AddToZip("one.txt", File("one.txt")));
    }
    // The whole bytes are kept, since the archive must be the same file content afterwards and not
    // merely a readable one.
    const std::string earlier = ReadBytes(Path("archive.zip"));

    try {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        ASSERT_TRUE(zip.AddToZip("two.txt", File("two.txt")));
        // Throws between two additions, so the writer is destroyed by unwinding while it holds one
        // entry. The call of AddToZip after it is not reached.
        const auto readNextFile = [] { throw std::runtime_error("a file of the backup could not be read"); };
        readNextFile();
        zip.AddToZip("one.txt", File("one.txt"));
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadBytes(Path("archive.zip")), earlier);
    EXPECT_EQ(Tree(m_folder.Path()), (std::vector<std::string>{"archive.zip", "one.txt", "two.txt"}));

    // An archive written from a destructor that runs during unwinding was not interrupted
    // itself: leaving its scope normally commits it.
    struct WritesOnDestruction {
        MyFileSystemAccess::FileName_t archive, file;
        // Runs while the exception thrown below is on its way, so an exception is already active
        // when this writer is made. The writer must tell that from one that leaves its own scope;
        // asking only whether some exception is active would drop this archive.
        ~WritesOnDestruction() {
            MyZipUtility zip(archive, MyZipUtility::WriteMode);
            zip.AddToZip("two.txt", file);
        }
    };
    try {
        WritesOnDestruction writer{File("archive.zip"), File("two.txt")};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    MyZipUtility reader(File("archive.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip("two.txt", File("two.out"));
    EXPECT_EQ(ReadBytes(Path("two.out")), "two");
    // The new archive replaced the earlier one instead of adding to it, so one.txt is gone.
    EXPECT_THROW(reader.ExtractFromZip("one.txt", File("one.out")), MyZipUtility::InternalError);
}

TEST_F(MyZipUtilityTest, ExtractFromZipTakesTheExactMatchOrRaises) {
    // Two names that differ only in the case of one letter, with the other one first: a search
    // ignoring case would return upper for dup.txt.
    WriteBytes(Path("crafted.zip"), BuildArchive({{"Dup.txt", "upper"}, {"dup.txt", "lower"}}));
    MyZipUtility reader(File("crafted.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip("dup.txt", File("dup.out"));
    EXPECT_EQ(ReadBytes(Path("dup.out")), "lower");

    // The target exists beforehand, and a name that is not found must leave its content alone.
    WriteBytes(Path("kept.txt"), "precious");
    ExpectRaise<MyZipUtility::InternalError>(
        [&] { reader.ExtractFromZip("DUP.TXT", File("kept.txt")); }, "ExtractFromZip",
        "The entry DUP.TXT is not in the archive " + Path("crafted.zip"));
    EXPECT_EQ(ReadBytes(Path("kept.txt")), "precious");
}

TEST_F(MyZipUtilityTest, ModeMisuseRaisesInvalidMode) {
    WriteBytes(Path("f"), "x");
    {
        MyZipUtility zip(File("w.zip"), MyZipUtility::WriteMode);
        ExpectRaise<MyZipUtility::InvalidMode>([&] { zip.ExtractFromZip("f", File("out")); }, "ExtractFromZip",
                                               "Cannot extract from zip in mode 1");
        // After Close the mode is still WriteMode, hence mode 1 in the message, but nothing more
        // can be added. A second Close raises nothing.
        zip.Close();
        ExpectRaise<MyZipUtility::InvalidMode>([&] { zip.AddToZip("f", File("f")); }, "AddToZip",
                                               "Cannot add to zip in mode 1");
        zip.Close();
    }
    // Closing without having added an entry still left an archive that opens for reading.
    MyZipUtility reader(File("w.zip"), MyZipUtility::ReadMode);
    ExpectRaise<MyZipUtility::InvalidMode>([&] { reader.AddToZip("f", File("f")); }, "AddToZip",
                                           "Cannot add to zip in mode 0");
    ExpectRaise<MyZipUtility::InvalidMode>(
        [&] { MyZipUtility missing(File("missing.zip"), MyZipUtility::ReadMode); }, "Constructor",
        "Mode id ReadMode and file " + Path("missing.zip") + " does not exist");
    // The value 2 lies outside the two modes, 0 for reading and 1 for writing, and is refused
    // although the file exists.
    ExpectRaise<MyZipUtility::InvalidMode>(
        [&] { MyZipUtility bad(File("w.zip"), static_cast<MyZipUtility::Mode_t>(2)); }, "Constructor",
        "Mode id 2 is invalid");
}

TEST_F(MyZipUtilityTest, ArchivesOfTheZipToolExtract) {
    fs::create_directories(Path("src/a/b"));
    // An empty folder has no file to imply it, so it comes back only if its own entry is unpacked.
    fs::create_directories(Path("src/empty"));
    WriteBytes(Path("src/a/b/c.txt"), "deep");
    WriteBytes(Path("src/top.txt"), "top");
    WriteBytes(Path("src/\xC3\xA9t\xC3\xA9.txt"), "summer");
    std::string output;
    // The tool runs inside src, so the names in the archive are relative to it and the two trees
    // can be compared directly.
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && zip -qr " + Quoted(Path("tool.zip")) + " .", &output), 0) << output;

    MyZipUtility::ExtractZipArchive(File("tool.zip"), Text("out"));
    EXPECT_EQ(Tree(Path("out")), Tree(Path("src")));
    EXPECT_EQ(ReadBytes(Path("out/a/b/c.txt")), "deep");
    EXPECT_EQ(ReadBytes(Path("out/\xC3\xA9t\xC3\xA9.txt")), "summer");

    MyZipUtility reader(File("tool.zip"), MyZipUtility::ReadMode);
    // The tool stored this name with slashes; the backslash form must find it too.
    reader.ExtractFromZip("a\\b\\c.txt", File("c.out"));
    EXPECT_EQ(ReadBytes(Path("c.out")), "deep");
}

// Made on Windows, '\\' separates folders; made on Unix, it is a character of the name.
TEST_F(MyZipUtilityTest, BackslashNamesAndFolderEntriesMakeFolders) {
    WriteBytes(Path("crafted.zip"), BuildArchive({MadeOnWindows({"a\\b\\c.txt", "back"}), {"x/y/z.txt", "forward"},
                                                  {"only/folder/", ""}, {"d\\e.txt", "unix"}}));
    MyZipUtility::ExtractZipArchive(File("crafted.zip"), Text("out"));
    EXPECT_EQ(Tree(Path("out")), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "d\\e.txt", "only/", "only/folder/", "x/",
                                                           "x/y/", "x/y/z.txt"}));
    EXPECT_EQ(ReadBytes(Path("out/a/b/c.txt")), "back");
    EXPECT_EQ(ReadBytes(Path("out/d\\e.txt")), "unix");
}

TEST_F(MyZipUtilityTest, EntriesThatWouldLeaveTheFolderAreRefused) {
    fs::create_directories(Path("base/target"));
    fs::create_directories(Path("base/outside"));
    WriteBytes(Path("base/outside/victim.txt"), "victim");
    // These links already stand in the target folder and lead out of it, so a name such as
    // link/evil7.txt looks harmless as text and is caught only by looking at the disk.
    fs::create_directory_symlink(Path("base/outside"), Path("base/target/link"));
    fs::create_symlink(Path("base/outside/victim.txt"), Path("base/target/alias.txt"));

    const std::string outside = Path("base/outside");
    // Covers parent steps, absolute paths, drive letters and existing links. The ordinary entry
    // comes last to show that the unpacking goes on after the refused ones.
    WriteBytes(Path("evil.zip"), BuildArchive({
                                     {"../evil1.txt", "1"},
                                     {outside + "/evil2.txt", "2"},
                                     MadeOnWindows({"a\\..\\..\\evil3.txt", "3"}),
                                     {"sub/../../evil4.txt", "4"},
                                     MadeOnWindows({"C:\\evil5.txt", "5"}),
                                     MadeOnWindows({"C:/evil6.txt", "6"}),
                                     {"link/evil7.txt", "7"},
                                     {"alias.txt", "8"},
                                     {"./../evil9.txt", "9"},
                                     {"good/ok.txt", "ok"},
                                 }));
    // Refused entries are passed over without an exception; what counts is the tree below.
    MyZipUtility::ExtractZipArchive(File("evil.zip"), Text("base/target"));

    // The list holds the two links as they were and one new file. Anything written through a link
    // would show under outside.
    EXPECT_EQ(Tree(Path("base")), (std::vector<std::string>{"outside/", "outside/victim.txt", "target/", "target/alias.txt",
                                                            "target/good/", "target/good/ok.txt", "target/link"}));
    EXPECT_EQ(ReadBytes(Path("base/outside/victim.txt")), "victim");
    EXPECT_EQ(ReadBytes(Path("base/target/good/ok.txt")), "ok");
}

// Listed, judged and unpacked are the names both headers of an entry give; an entry they name
// apart refuses the whole archive, before anything is written.
TEST_F(MyZipUtilityTest, BothHeadersOfAnEntryNameIt) {
    // The flag absolute is what the listing must report; differ says that the two headers give
    // different names, so the archive must be refused.
    struct Case {
        const char* name;
        Entry entry;
        bool absolute;
        bool differ;
    };
    // In an entry the first text is the name in the local header, the second the data, and the
    // third, if given, the name in the central directory.
    const Case cases[] = {
        {"one name", {"a/b.txt", "x"}, false, false},
        {"absolute in both", {"/b.txt", "x"}, true, false},
        {"absolute the Windows way in both", MadeOnWindows({"\\b.txt", "x"}), true, false},
        {"absolute in the central directory", {"b.txt", "x", "/b.txt"}, true, true},
        {"absolute in the local header", {"/b.txt", "x", "b.txt"}, true, true},
        {"the Windows way in the central directory", MadeOnWindows({"b.txt", "x", "\\b.txt"}), true, true},
        {"two relative names", {"c.txt", "x", "b.txt"}, false, true},
        {"a parent in the local header", {"../b.txt", "x", "a/b.txt"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry in question stands between two plain ones, so unpacking before the check of
        // the whole archive would leave first.txt behind.
        WriteBytes(Path("two.zip"), BuildArchive({{"first.txt", "1"}, c.entry, {"last.txt", "3"}}));
        fs::remove_all(Path("out"));
        if (c.differ) {
            const std::string refusal = "The central directory of the archive " + Path("two.zip") +
                                        " disagrees with the local headers of its entries or with its end record";
            // Listing and unpacking must refuse with the same kind and text, so a caller that
            // lists first is not told something else than one that unpacks.
            for (const auto& operation : std::vector<std::function<void()>>{
                     [&] { MyZipUtility::ListEntries(File("two.zip"), [](const MyZipUtility::EntryInfo_t&) { return true; }); },
                     [&] { MyZipUtility::ExtractZipArchive(File("two.zip"), Text("out")); }})
                try {
                    operation();
                    ADD_FAILURE() << "not refused";
                } catch (const MyZipUtility::Damaged& damage) {
                    EXPECT_EQ(damage.GetKind(), MyZipUtility::Damaged::HeadersDisagree);
                    EXPECT_EQ(std::string(damage.GetDescription().GetCString()), refusal);
                }
            EXPECT_FALSE(fs::exists(Path("out")));
            continue;
        }
        std::vector<std::pair<std::string, bool>> listed;
        MyZipUtility::ListEntries(File("two.zip"), [&](const MyZipUtility::EntryInfo_t& info) {
            listed.emplace_back(info.name, info.storedAbsolute);
            return true;
        });
        // An absolute name in both headers is no disagreement: it is listed and marked as
        // absolute, while the unpacking below leaves the entry out and writes its neighbours.
        EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{
                              {"first.txt", false}, {c.entry.name, c.absolute}, {"last.txt", false}}));
        MyZipUtility::ExtractZipArchive(File("two.zip"), Text("out"));
        std::vector<std::string> expected = {"first.txt", "last.txt"};
        if (!c.absolute)
            expected = {"a/", "a/b.txt", "first.txt", "last.txt"};
        EXPECT_EQ(Tree(Path("out")), expected);
    }
    // Looks where a wrongly handled name would have ended up: beside the out folder and at the
    // root of the file system.
    EXPECT_FALSE(fs::exists(Path("b.txt")));
    EXPECT_FALSE(fs::exists("/b.txt"));
}

// Archives of every sound form unpack whole: what tools write (Python's zipfile, the zip
// tool, with and without 64-bit records and stubs before them) and what the format allows.
TEST_F(MyZipUtilityTest, SoundArchivesOfEveryFormUnpack) {
    using zipbytes::Archive;
    using zipbytes::End;
    const std::vector<Entry> entries = {{"Tulvo.db3", "database"}, {"Pieces/scan.txt", "scan"}, {"empty/", ""}};
    // Copies of the same three entries, changed below in one respect each, so one expected tree
    // serves for the whole table.
    std::vector<Entry> descriptors = entries, zip64 = entries, knownSizes = entries;
    for (Entry& entry : descriptors)
        entry.descriptor = true;
    // Sets the unpacked size in the local header although a data descriptor follows as well; a
    // reader must accept that as long as the values agree.
    for (Entry& entry : knownSizes) {
        entry.descriptor = true;
        entry.localSize = entry.data.size();
    }
    for (Entry& entry : zip64)
        entry.zip64 = true;
    // The prefix is given to Archive before the entries, so their offsets count from the start of
    // the file and include it.
    const auto withPrefix = [&](const std::string& prefix) {
        Archive archive(prefix);
        for (const Entry& entry : entries)
            archive.Add(entry);
        return archive.AddEnd(archive.AddDirectory()).Bytes();
    };
    End unneeded64, needed64, longComment;
    unneeded64.zip64 = true;
    needed64.zip64 = needed64.full = true;
    // 65,535 is the largest length the 16-bit field of the end record can hold, so the end record
    // lies as far from the end of the file as a comment can push it.
    for (int i = 0; i < 65535; ++i)
        longComment.comment += static_cast<char>('a' + i % 26);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain", zipbytes::Build(entries)},
        {"data descriptors", zipbytes::Build(descriptors)},
        {"data descriptors, the unpacked size known in the local header", zipbytes::Build(knownSizes)},
        {"64-bit sizes and offsets with 64-bit data descriptors", zipbytes::Build(
             [&] { auto both = zip64; for (Entry& e : both) e.descriptor = true; return both; }())},
        {"64-bit records throughout", zipbytes::Build(zip64, needed64)},
        {"a 64-bit end record it does not need", zipbytes::Build(entries, unneeded64)},
        {"a comment of 65,535 bytes", zipbytes::Build(entries, longComment)},
        {"a stub before it, counted by the offsets", withPrefix(std::string(4096, 'S'))},
        {"1,000 zero bytes after it", zipbytes::Build(entries) + std::string(1000, '\0')},
        {"a comment ending in zeros, then zeros", zipbytes::Build(entries, [] { End end; end.comment = std::string("c\0\0", 3); return end; }()) +
                                                      std::string(70000, '\0')},
    };
    const std::vector<std::string> tree = {"Pieces/", "Pieces/scan.txt", "Tulvo.db3", "empty/"};
    // unzip judges each archive first; a failure there points at the crafted bytes rather than at
    // the class.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("sound.zip"), c.bytes);
        std::string output;
        EXPECT_EQ(RunTool("unzip -tq " + Quoted(Path("sound.zip")), &output), 0) << output;
        // Removed each time, so files of the previous case cannot stand in for missing ones.
        fs::remove_all(Path("out"));
        MyZipUtility::ExtractZipArchive(File("sound.zip"), Text("out"));
        EXPECT_EQ(Tree(Path("out")), tree);
        EXPECT_EQ(ReadBytes(Path("out/Tulvo.db3")), "database");
        EXPECT_EQ(ReadBytes(Path("out/Pieces/scan.txt")), "scan");
    }

    // The tools' own: Python's zipfile with 64-bit records, appended to a stub; the zip tool's
    // data descriptors (from a pipe) and its adjusted stub.
    fs::create_directories(Path("src/Pieces"));
    WriteBytes(Path("src/Tulvo.db3"), "database");
    WriteBytes(Path("src/Pieces/scan.txt"), "scan");
    // Python opens this file in append mode, so the archive begins after these seven bytes.
    WriteBytes(Path("python.zip"), "#!stub\n");
    const std::string python =
        "import zipfile, sys\n"
        "with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:\n"
        "    for name in ('Tulvo.db3', 'Pieces/scan.txt'):\n"
        "        with open(sys.argv[2] + '/' + name, 'rb') as f, z.open(name, 'w', force_zip64=True) as out:\n"
        "            out.write(f.read())\n";
    WriteBytes(Path("make.py"), python);
    std::string output;
    ASSERT_EQ(RunTool("python3 " + Quoted(Path("make.py")) + " " + Quoted(Path("python.zip")) + " " + Quoted(Path("src")),
                      &output), 0) << output;
    // Reading from a pipe, the tool cannot know the size beforehand and names the entry "-", which
    // is why this archive is read by ExtractFromZip below and not in the loop.
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && cat Tulvo.db3 | zip -q " + Quoted(Path("piped.zip")) + " -",
                      &output), 0) << output;
    // The -A option rewrites the offsets to count the four stub bytes put in front.
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && zip -qr " + Quoted(Path("plain.zip")) + " . && { printf stub; cat " +
                          Quoted(Path("plain.zip")) + "; } > " + Quoted(Path("stub.zip")) + " && zip -qA " + Quoted(Path("stub.zip")),
                      &output), 0) << output;
    for (const char* made : {"python.zip", "stub.zip"}) {
        SCOPED_TRACE(made);
        fs::remove_all(Path("out"));
        MyZipUtility::ExtractZipArchive(File(made), Text("out"));
        EXPECT_EQ(ReadBytes(Path("out/Tulvo.db3")), "database");
        EXPECT_EQ(ReadBytes(Path("out/Pieces/scan.txt")), "scan");
    }
    MyZipUtility reader(File("piped.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip("-", File("piped.out"));
    EXPECT_EQ(ReadBytes(Path("piped.out")), "database");

    // More entries than the end record's 16 bits count, without 64-bit records: counted
    // modulo 65,536, as the zip tool's writer did, and read whole.
    std::vector<Entry> many;
    for (int i = 0; i < 100001; ++i)
        many.push_back({"f" + std::to_string(i), ""});
    many.back().data = "last";
    End modulo;
    // 100,001 modulo 65,536 is 34,465. A reader that trusted this count would stop there, so the
    // listing must reach all the entries and the last one must be readable by name.
    modulo.count = many.size() % 65536;
    WriteBytes(Path("many.zip"), zipbytes::Build(many, modulo));
    size_t listed = 0;
    // The comma expression counts the entry and returns true, which keeps the listing going.
    MyZipUtility::ListEntries(File("many.zip"), [&](const MyZipUtility::EntryInfo_t&) { return ++listed, true; });
    EXPECT_EQ(listed, many.size());
    MyZipUtility(File("many.zip"), MyZipUtility::ReadMode).ExtractFromZip("f100000", File("last.out"));
    EXPECT_EQ(ReadBytes(Path("last.out")), "last");
}

// One zip64 entry whose local 64-bit field gives a size one more than the central record's:
// the unpacked size at `field` 0, the stored one at 8.
std::string Zip64LocalField(size_t field) {
    Entry entry{"big.txt", "data"};
    entry.zip64 = true;
    std::string bytes = zipbytes::Build({entry});
    // The local header has 30 fixed bytes, then the name of 7, then 4 bytes of id and length of
    // the 64-bit field. So field 0 is byte 41 and field 8 is byte 49; adding one to the lowest
    // byte turns a size of 4 into 5.
    bytes[30 + entry.name.size() + 4 + field] += 1;
    return bytes;
}

// The bytes the heap holds now: the sanitiser's count where it runs (what it keeps of freed
// blocks left out), else the C library's.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks that the C library maps on their own are counted in hblkhd and not in uordblks,
    // so both are needed.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// An archive that cannot be read as one is refused whole, before anything is written, with
// what is wrong.
TEST_F(MyZipUtilityTest, ArchivesWithoutOneReadingAreRefusedWhole) {
    using Kind = MyZipUtility::Damaged::Kind_t;
    using zipbytes::Archive;
    using zipbytes::End;
    const std::vector<Entry> three = {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}};
    const std::string sound = zipbytes::Build(three);
    End lyingSize, oneOfThree, offsetOff, inflatedComment;
    // Covers the first two records only, 106 bytes; with the third, whose name has 9 letters, the
    // directory has 161.
    lyingSize.size = 46 + 7 + 46 + 7;
    oneOfThree.count = 1;
    offsetOff.offset = 1;
    // Announces ten bytes of comment where three follow.
    inflatedComment.comment = "end";
    inflatedComment.commentLength = 10;
    struct Case {
        std::string name;
        std::string bytes;
        Kind kind;
        std::string description;  // after "The ... archive <path>"
    };
    // The description is matched as a part of the message directly after the path, so a case need
    // not repeat the whole sentence. An empty one checks only that the archive is named.
    std::vector<Case> cases = {
        {"two names of one entry", zipbytes::Build({{"one.txt", "1"}, {"two.txt", "2", "other.txt"}}), Kind::HeadersDisagree,
         " disagrees with the local headers"},
        {"a directory size that lies", zipbytes::Build(three, lyingSize), Kind::DamagedDirectory, " is damaged"},
        {"a count of one of three entries", zipbytes::Build(three, oneOfThree), Kind::DamagedDirectory, " is damaged"},
        {"a directory offset that lies", zipbytes::Build(three, offsetOff), Kind::DamagedDirectory, " is damaged"},
        {"a comment longer than what follows", zipbytes::Build(three, inflatedComment), Kind::DamagedDirectory, " is damaged"},
        // Offsets count from the file's start: such bytes push every entry off its place.
        {"bytes before it that its offsets do not count", std::string(100, 'p') + sound, Kind::NotAZip,
         " is not a zip archive"},
        {"a name twice", zipbytes::Build({{"dup.txt", "1"}, {"dup.txt", "2"}}), Kind::RepeatedName,
         " holds the name dup.txt twice"},
        {"cut short", sound.substr(0, sound.size() - 10), Kind::DamagedDirectory, " is damaged"},
        {"no archive at all", "plain text, long enough to hold an end record of an archive", Kind::NotAZip,
         " is not a zip archive"},
        // A data descriptor's entry is held to its central record as any other.
        {"a local size beside a data descriptor that is not the central one",
         [] { Entry e{"one.txt", "1"}; e.descriptor = true; e.localSize = 7; return zipbytes::Build({e}); }(),
         Kind::HeadersDisagree, " disagrees with the local headers"},
        {"a data descriptor whose checksum is not the central one",
         [] { Entry e{"one.txt", "1"}; e.descriptor = true; e.localSize = 1; e.descriptorLies = true; return zipbytes::Build({e}); }(),
         Kind::HeadersDisagree, " disagrees with the local headers"},
        // Both headers' 32-bit sizes full: the local 64-bit field's sizes are held to the
        // central ones as any other.
        {"a local 64-bit field whose unpacked size is not the central one", Zip64LocalField(0), Kind::HeadersDisagree,
         " disagrees with the local headers"},
        {"a local 64-bit field whose stored size is not the central one", Zip64LocalField(8), Kind::HeadersDisagree,
         " disagrees with the local headers"},
        // Apart in the archive: found before anything is written.
        {"a name twice, apart", zipbytes::Build({{"dup.txt", "1"}, {"other.txt", "2"}, {"dup.txt", "3"}}),
         Kind::RepeatedName, " holds the name dup.txt twice"},
        {"a file that is the folder of another, apart", zipbytes::Build({{"a", "1"}, {"b", "2"}, {"a/c", "3"}}),
         Kind::FileAndFolder, " holds a both as a file and as a folder"},
    };
    {
        // The zip tool's parts of one archive split at 64 KiB: the first and the last.
        std::string noise;
        // Simple pseudo-random bytes. They do not compress, so 200,000 of them fill several parts
        // of 64 KiB; the unsigned arithmetic wraps by definition and gives the same bytes each
        // time.
        uint32_t state = 7;
        for (int i = 0; i < 200000; ++i)
            noise += static_cast<char>((state = state * 1103515245 + 12345) >> 24);
        WriteBytes(Path("noise.bin"), noise);
        std::string output;
        EXPECT_EQ(RunTool("cd " + Quoted(m_folder.Path()) + " && zip -q -s 64k split.zip noise.bin", &output), 0) << output;
        // The part ending in .zip is the last one, with the directory; .z01 is the first, with
        // entry data. Both must be recognised as pieces and not reported as damaged.
        cases.push_back({"the last part of a multi-part archive", ReadBytes(Path("split.zip")), Kind::MultiPart,
                         " is one part of an archive split into several (a multi-part archive), which the program does not read"});
        cases.push_back({"the first part of a multi-part archive", ReadBytes(Path("split.z01")), Kind::MultiPart,
                         " is one part of an archive split into several"});
        cases.push_back({"bytes other than zeros after the end", sound + "trailing", Kind::HeadersDisagree, ""});
    }
    // The expected kind follows from the wording of the decoy's name: one placed in the comment
    // counts as a second end record, the others as disagreement. Changing those names in zipbytes
    // changes what is expected here.
    for (zipbytes::Decoy& decoy : zipbytes::Decoys())
        cases.push_back({decoy.name, decoy.bytes,
                         decoy.name.find("in the comment") != std::string::npos ? Kind::SecondEnd : Kind::HeadersDisagree,
                         ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("refused.zip"), c.bytes);
        fs::remove_all(Path("out"));
        try {
            MyZipUtility::ExtractZipArchive(File("refused.zip"), Text("out"));
            ADD_FAILURE() << "not refused";
        } catch (const MyZipUtility::Damaged& damage) {
            EXPECT_EQ(damage.GetKind(), c.kind);
            const std::string description = damage.GetDescription().GetCString();
            EXPECT_NE(description.find(Path("refused.zip") + c.description), std::string::npos) << description;
        }
        // Not even the empty target folder may be made, since the archive is judged before the
        // unpacking begins.
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

TEST_F(MyZipUtilityTest, DamageIsReportedAfterTheEntriesBeforeIt) {
    // The last member of second.txt makes its data damaged while the headers agree. So the archive
    // as a whole passes the check made beforehand, and the fault appears when that entry is
    // reached.
    WriteBytes(Path("damaged.zip"), BuildArchive({{"first.txt", "one"}, {"second.txt", "two", nullptr, true}, {"third.txt", "three"}}));
    ExpectRaise<MyZipUtility::InternalError>(
        [&] { MyZipUtility::ExtractZipArchive(File("damaged.zip"), Text("out")); }, "ExtractZipArchive",
        "The entry second.txt of the archive " + Path("damaged.zip") + " is damaged");
    // The entry before the damage stays, the damaged one leaves no file, and third.txt is not
    // reached.
    EXPECT_EQ(Tree(Path("out")), (std::vector<std::string>{"first.txt"}));

    MyZipUtility reader(File("damaged.zip"), MyZipUtility::ReadMode);
    // Extracting a single damaged entry must leave an existing target as it was.
    WriteBytes(Path("kept.txt"), "precious");
    EXPECT_THROW(reader.ExtractFromZip("second.txt", File("kept.txt")), MyZipUtility::InternalError);
    EXPECT_EQ(ReadBytes(Path("kept.txt")), "precious");

    const std::string whole = BuildArchive({{"first.txt", "one"}, {"second.txt", "two"}});
    // The end record has 22 bytes without a comment, so cutting 10 leaves it incomplete.
    WriteBytes(Path("truncated.zip"), whole.substr(0, whole.size() - 10));
    EXPECT_THROW(MyZipUtility::ExtractZipArchive(File("truncated.zip"), Text("out2")), MyZipUtility::InternalError);
    ExpectRaise<MyZipUtility::InternalError>(
        [&] { MyZipUtility::ExtractZipArchive(File("missing.zip"), Text("out3")); }, "ExtractZipArchive",
        "Unable to open the archive " + Path("missing.zip"));
}

TEST_F(MyZipUtilityTest, WriteFailureIsReportedAndNothingReplaced) {
    std::string noise;
    uint32_t state = 12345;
    // One MiB of bytes that do not compress, so the archive must exceed the limit of 64 KiB set
    // below.
    for (int i = 0; i < 1 << 20; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noise += static_cast<char>(state);
    }
    // Written before the limit is set, which would stop this file as well.
    WriteBytes(Path("noise.bin"), noise);
    WriteBytes(Path("archive.zip"), "earlier archive");

    // Files of this process may not grow beyond 64 KiB: the disk is full for the archive.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The system sends SIGXFSZ when a file would grow past the limit, and its default action ends
    // the process. Ignored, the write fails with an error that the class can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the earlier value can be restored without privileges.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The results are kept in variables and checked after the limit and the handler are back, so a
    // failed check cannot leave the later tests under the limit.
    bool added = false;
    std::string raised;
    {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        // The data is written by Close: the failure names the archive, where it was written.
        added = zip.AddToZip("noise.bin", File("noise.bin"));
        try {
            zip.Close();
        } catch (const MyZipUtility::InternalError& error) {
            raised = error.GetDescription().GetCString();
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(added);
    // The ending is the system's text for the error of a file over the size limit.
    EXPECT_EQ(raised, "Unable to write the archive " + Path("archive.zip") + " : File too large");
    EXPECT_EQ(ReadBytes(Path("archive.zip")), "earlier archive");
    EXPECT_EQ(Tree(m_folder.Path()), (std::vector<std::string>{"archive.zip", "noise.bin"}));
}

TEST_F(MyZipUtilityTest, FailedCommitIsReportedAndLeavesNothingBehind) {
    // The name of the archive is taken by a folder that is not empty, so the finished file cannot
    // take its place and the failure comes at the very end of Close.
    fs::create_directories(Path("taken/inside"));
    WriteBytes(Path("f"), "x");
    MyZipUtility zip(File("taken"), MyZipUtility::WriteMode);
    EXPECT_TRUE(zip.AddToZip("f", File("f")));
    EXPECT_THROW(zip.Close(), MyZipUtility::InternalError);
    EXPECT_EQ(Tree(m_folder.Path()), (std::vector<std::string>{"f", "taken/", "taken/inside/"}));
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Read as unsigned, so that the shift gives an index from 0 to 15: the byte C5 gives c and 5.
    // As a signed value it would give a negative index.
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Each entry as Python's zipfile reads it: the name's UTF-8 bytes, whether the UTF-8 flag is
// set, the data; all in hexadecimal, one line each.
std::vector<std::string> ReadByPython(const std::string& archive, const std::string& script) {
    // Hexadecimal output keeps each entry on one line even when its name holds a line feed, and
    // does not depend on the encoding of the terminal.
    WriteBytes(script, "import sys, zipfile\n"
                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                       "    print(i.filename.encode('utf-8').hex(), int(bool(i.flag_bits & 0x800)),\n"
                       "          zipfile.ZipFile(sys.argv[1]).read(i).hex())\n");
    std::string output;
    EXPECT_EQ(RunTool("python3 " + Quoted(script) + " " + Quoted(archive), &output), 0) << output;
    std::vector<std::string> lines;
    // Takes the text up to each line feed and continues behind it; a rest without a line feed is
    // not added.
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

// Names as the system holds them are stored as they are, whatever their characters; what
// cannot be stored as UTF-8 and read back by libzip fails the archive: bytes that are not
// UTF-8, control characters other than tab, line feed and carriage return, no name.
TEST_F(MyZipUtilityTest, SystemNamesAreStoredAsTheyAre) {
    // Contains a composed and a decomposed accent, characters beyond 16 bits, control characters
    // that are allowed, a backslash that must stay one, and a name of 255 bytes.
    const std::vector<std::string> names = {
        "\xC5\x81ukasz.pdf", "Nguy\xE1\xBB\x85n.pdf", "Dvo\xC5\x99\xC3\xA1k.pdf", "M\xC3\xBCller.pdf",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xF0\x9F\x98\x80.txt", "e\xCC\x81te\xCC\x81.txt",
        "notes:2024.txt", "notes.2024.txt", "a\\b.txt", "a:b", "line\nbreak\ttab\rreturn\x7F\xC2\x85.txt", ".hidden.txt",
        ".config/.inner", std::string(255, 'n'),
    };
    std::vector<std::string> expected;
    {
        MyZipUtility zip(File("names.zip"), MyZipUtility::WriteMode);
        for (size_t i = 0; i < names.size(); ++i) {
            // Each file has its own content, so a name paired with the data of another file would
            // be noticed.
            const std::string data = "data " + std::to_string(i);
            WriteBytes(Path("f" + std::to_string(i)), data);
            EXPECT_TRUE(zip.AddFile(names[i], Path("f" + std::to_string(i)))) << names[i];
            // The flag is expected as soon as one byte has its top bit set.
            const bool ascii = std::all_of(names[i].begin(), names[i].end(), [](char c) { return (c & 0x80) == 0; });
            expected.push_back(Hex(names[i]) + " " + (ascii ? "0" : "1") + " " + Hex(data));
        }
        EXPECT_TRUE(zip.AddFolder(".empty"));
        // A folder is stored with a final slash and no data, so the line ends with the blank that
        // Python prints before the empty third value.
        expected.push_back(Hex(".empty/") + " 0 ");
    }
    std::string output;
    EXPECT_EQ(RunTool("unzip -tq " + Quoted(Path("names.zip")), &output), 0) << output;
    EXPECT_EQ(ReadByPython(Path("names.zip"), Path("read.py")), expected);

    // The name with a zero byte is given with its length of 9, because a plain literal would end
    // at the zero and be the valid name zero.
    const struct {
        const char* what;
        std::string name;
    } refused[] = {
        {"a byte that is not UTF-8", "bad\xFF.txt"},
        {"an overlong form", "over\xC0\xAFlong"},
        {"a surrogate", "half\xED\xA0\x80.txt"},
        {"a truncated sequence", "cut\xE6\x97"},
        {"no name", ""},
        {"a zero byte", std::string("zero\0byte", 9)},
        {"a control character", "start\x01of heading"},
        {"an escape", "esc\x1B[0m.txt"},
    };
    WriteBytes(Path("archive.zip"), "earlier archive");
    // The files f0 and f1 still exist from the first half, so the name alone can be the reason for
    // the refusal.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // StorableName must say beforehand what AddFile then decides.
        EXPECT_FALSE(MyZipUtility::StorableName(c.name));
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        EXPECT_TRUE(zip.AddFile("before", Path("f0")));
        EXPECT_FALSE(zip.AddFile(c.name, Path("f1")));
        // One refused name fails the whole archive: Close raises although the entry named before
        // was accepted, and the earlier archive remains.
        EXPECT_THROW(zip.Close(), MyZipUtility::InternalError);
        EXPECT_EQ(ReadBytes(Path("archive.zip")), "earlier archive");
    }
}

// A file that cannot be read when it is added is named, and nothing is written; one that
// goes away before Close reads it (a temporary export) is left out and named by LeftOut, the
// rest written.
TEST_F(MyZipUtilityTest, AnUnreadableFileIsNamedAndAVanishedOneLeftOut) {
    WriteBytes(Path("one.txt"), "one");
    WriteBytes(Path("two.txt"), "two");
    WriteBytes(Path("archive.zip"), "earlier archive");
    try {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        // The exception leaves the scope of the writer, so the earlier archive is kept, as the
        // check after the block shows.
        zip.AddFile("missing", Path("missing.txt"));
        ADD_FAILURE() << "not refused";
    } catch (const MyZipUtility::Unreadable_t& error) {
        EXPECT_EQ(error.GetFile(), Path("missing.txt"));
        EXPECT_EQ(std::string(error.GetDescription().GetCString()), "Unable to read the file " + Path("missing.txt"));
    }
    EXPECT_EQ(ReadBytes(Path("archive.zip")), "earlier archive");
    {
        MyZipUtility zip(File("archive.zip"), MyZipUtility::WriteMode);
        ASSERT_TRUE(zip.AddFile("one", Path("one.txt")));
        ASSERT_TRUE(zip.AddFile("two", Path("two.txt")));
        // Removed after it was accepted and before Close. This one is not an error: the archive is
        // written without it.
        fs::remove(Path("two.txt"));
        zip.Close();
        // The path on the disk is reported, not the name of the entry.
        EXPECT_EQ(zip.LeftOut(), std::vector<std::string>{Path("two.txt")});
    }
    std::vector<std::string> names;
    MyZipUtility::ListEntries(File("archive.zip"), [&](const MyZipUtility::EntryInfo_t& entry) {
        names.push_back(entry.name);
        return true;
    });
    EXPECT_EQ(names, std::vector<std::string>{"one"});
    EXPECT_EQ(Tree(m_folder.Path()), (std::vector<std::string>{"archive.zip", "one.txt"}));
}

// A full disk names the archive, where the data was being written, never the file read.
TEST_F(MyZipUtilityTest, AFullDiskNamesTheArchive) {
    fs::create_directories(Path("small"));
    // The mount is tried only as root. Without it there is no small disk to fill, so the test is
    // skipped rather than failed.
    if (::geteuid() != 0 || ::mount("tmpfs", Path("small").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "no file system of 1 MiB can be mounted here (root and CAP_SYS_ADMIN needed)";
    // Unmounts however the test ends, also after a fatal assertion. Declared before the writer, it
    // is destroyed after it, and before the fixture's folder goes.
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{Path("small")};
    // Two MiB of bytes that do not compress, for a file system of one MiB; the loop fills them in
    // place.
    std::string noise(2 << 20, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    WriteBytes(Path("noise.bin"), noise);
    // Only the archive lies on the small file system. The source file is outside it, so the
    // message shows whether the right one of the two is named.
    const MyFileSystemAccess::FileName_t archive{MyString("backup.zip"), MyString("%s", Path("small").c_str())};
    MyZipUtility zip(archive, MyZipUtility::WriteMode);
    ASSERT_TRUE(zip.AddFile("noise.bin", Path("noise.bin")));
    ExpectRaise<MyZipUtility::InternalError>([&] { zip.Close(); }, "Close",
                                             "Unable to write the archive " + Path("small/backup.zip") + " : the disk is full");
    // The unfinished data must be gone as well, or the disk would stay full.
    EXPECT_EQ(Tree(Path("small")), std::vector<std::string>{});
}

// A file past 4 GiB is streamed through, in 64-bit records, without being held: the
// process's peak memory grows by far less than the file.
TEST_F(MyZipUtilityTest, FilesPastFourGiBAreStreamedInSixtyFourBitRecords) {
    const uint64_t size = (4ull << 30) + (512ull << 20);
    {
        // The block closes the stream, so the start is on the disk before truncate extends the
        // file.
        std::ofstream(Path("large.bin"), std::ios::binary) << "start";
    }
    // Extends the file to 4.5 GiB without writing the zeros, so the test needs little room for the
    // source.
    ASSERT_EQ(::truncate(Path("large.bin").c_str(), static_cast<off_t>(size)), 0);
    WriteBytes(Path("after.txt"), "after");
    struct rusage before, after;
    ::getrusage(RUSAGE_SELF, &before);
    {
        MyZipUtility zip(File("large.zip"), MyZipUtility::WriteMode);
        ASSERT_TRUE(zip.AddFile("large.bin", Path("large.bin")));
        ASSERT_TRUE(zip.AddFile("after.txt", Path("after.txt")));
        zip.Close();
    }
    ::getrusage(RUSAGE_SELF, &after);
    // Linux gives ru_maxrss in KiB, so the bound is 64 MiB, a small part of the 4.5 GiB that pass
    // through.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB";
    fs::remove(Path("large.bin"));
    std::vector<std::pair<std::string, uint64_t>> entries;
    MyZipUtility::ListEntries(File("large.zip"), [&](const MyZipUtility::EntryInfo_t& entry) {
        entries.emplace_back(entry.name, entry.announcedSize);
        return true;
    });
    // The size does not fit into 32 bits, so the listing must take it from the 64-bit record; the
    // small file after it must be unaffected.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint64_t>>{{"large.bin", size}, {"after.txt", 5}}));
    std::string output;
    EXPECT_EQ(RunTool("unzip -tq " + Quoted(Path("large.zip")), &output), 0) << output;
    MyZipUtility reader(File("large.zip"), MyZipUtility::ReadMode);
    reader.ExtractFromZip("after.txt", File("after.out"));
    EXPECT_EQ(ReadBytes(Path("after.out")), "after");
}

// One rule gives each entry name its path, for judging and for unpacking alike.
TEST_F(MyZipUtilityTest, EachNameHasOnePath) {
    using Placement = MyZipUtility::Placement_t;
    // A single "." and doubled separators are dropped, and any ".." component puts the name
    // outside, even in sub/../a.txt, which would stay within. A letter and a colon count as a
    // drive only alone or before a separator: C: and C:/a.txt are outside, C:a.txt and 1:/a.txt
    // are names. With backslashSeparates false, backslashes and drives are ordinary characters.
    const struct {
        std::string name;
        Placement placement;
        std::string path;
        bool backslashSeparates = true;
    } cases[] = {
        {"a.txt", Placement::Inside, "a.txt"},
        {"./a.txt", Placement::Inside, "a.txt"},
        {"sub//a.txt", Placement::Inside, "sub/a.txt"},
        {"sub/./a.txt", Placement::Inside, "sub/a.txt"},
        {"sub\\a.txt", Placement::Inside, "sub/a.txt"},
        {"sub/", Placement::Inside, "sub"},
        {"..a/b..", Placement::Inside, "..a/b.."},
        {"\xC3\xA9t\xC3\xA9.txt", Placement::Inside, "\xC3\xA9t\xC3\xA9.txt"},
        {"/a.txt", Placement::Outside, ""},
        {"\\a.txt", Placement::Outside, ""},
        {"C:a.txt", Placement::Inside, "C:a.txt"},
        {"a:b", Placement::Inside, "a:b"},
        {"notes:2024.txt", Placement::Inside, "notes:2024.txt"},
        {"sub/C:", Placement::Inside, "sub/C:"},
        {"1:/a.txt", Placement::Inside, "1:/a.txt"},
        {"C:", Placement::Outside, ""},
        {"C:/a.txt", Placement::Outside, ""},
        {"c:\\a.txt", Placement::Outside, ""},
        {"C:\\a.txt", Placement::Inside, "C:\\a.txt", false},
        {"C:", Placement::Inside, "C:", false},
        {"C:/a.txt", Placement::Inside, "C:/a.txt", false},
        {"sub\\a.txt", Placement::Inside, "sub\\a.txt", false},
        {"\\a.txt", Placement::Inside, "\\a.txt", false},
        {"..\\a.txt", Placement::Inside, "..\\a.txt", false},
        {"/a.txt", Placement::Outside, "", false},
        {"../a.txt", Placement::Outside, "", false},
        {"../a.txt", Placement::Outside, ""},
        {"sub/../a.txt", Placement::Outside, ""},
        {"sub\\..\\a.txt", Placement::Outside, ""},
        {"./", Placement::Outside, ""},
        {"", Placement::Outside, ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", Placement::Inside, "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"\xC5\x81ukasz.pdf", Placement::Inside, "\xC5\x81ukasz.pdf"},
        {"e\xCC\x81te\xCC\x81.txt", Placement::Inside, "e\xCC\x81te\xCC\x81.txt"},
        {"\xF0\x9F\x98\x80.txt", Placement::Inside, "\xF0\x9F\x98\x80.txt"},
        {"line\nbreak.txt", Placement::Inside, "line\nbreak.txt"},
        {"byte\xFF.txt", Placement::Inside, "byte\xFF.txt"},
        {std::string("a\0b", 3), Placement::Unnamed, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that the path is emptied when the name is refused.
        std::string path = "before";
        EXPECT_EQ(MyZipUtility::EntryPath(c.name, path, c.backslashSeparates), c.placement) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
}

// An archive naming one path twice is refused whole, before anything is written, by every
// reading: the names the unpacking took for one file, a file that is also a folder.
TEST_F(MyZipUtilityTest, OnePathUnderTwoNamesIsRefusedWhole) {
    using Kind = MyZipUtility::Damaged::Kind_t;
    // The path is what both names come to after the rule for entry paths, and is the one the
    // exception reports. The kind is a repeated name unless one of the two is a file and the other
    // a folder.
    const struct {
        const char* name;
        std::vector<Entry> entries;
        std::string path;
        Kind kind = Kind::RepeatedName;
    } cases[] = {
        {"a name and its ./ form", {{"Tulvo.db3", std::string(4096, 'd')}, {"./Tulvo.db3", std::string(22, 'e')}}, "Tulvo.db3"},
        {"a doubled separator", {{"sub/a.txt", "1"}, {"sub//a.txt", "2"}}, "sub/a.txt"},
        {"a . component", {{"sub/a.txt", "1"}, {"sub/./a.txt", "3"}}, "sub/a.txt"},
        {"the two separators of Windows", {MadeOnWindows({"sub\\a.txt", "1"}), {"sub/a.txt", "2"}}, "sub/a.txt"},
        {"a folder and a file", {{"sub/", ""}, {"sub", "file"}}, "sub", Kind::FileAndFolder},
        {"a file and a folder on the way", {{"sub", "file"}, {"sub/a.txt", "1"}}, "sub", Kind::FileAndFolder},
        {"a folder twice", {{"sub/", ""}, {"./sub/", ""}}, "sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("two.zip"), BuildArchive(c.entries));
        fs::remove_all(Path("out"));
        // The same archive is loaded into memory for ReadEntries, which takes bytes instead of a
        // file.
        const Buffer bytes = MyFileSystemAccess::LoadFile(File("two.zip"));
        // The three ways of reading must refuse alike. The bound of UINT64_MAX rules out size as
        // the reason for the refusal in memory.
        for (const auto& operation : std::vector<std::function<void()>>{
                 [&] { MyZipUtility::ListEntries(File("two.zip"), [](const MyZipUtility::EntryInfo_t&) { return true; }); },
                 [&] { MyZipUtility::ExtractZipArchive(File("two.zip"), Text("out")); },
                 [&] { MyZipUtility::ReadEntries(bytes, UINT64_MAX, [](const MyZipUtility::EntryInfo_t&, Buffer&) { return true; }); }})
            try {
                operation();
                ADD_FAILURE() << "not refused";
            } catch (const MyZipUtility::Damaged& damage) {
                EXPECT_EQ(damage.GetKind(), c.kind);
                // The cleaned path is reported: for ./Tulvo.db3 beside Tulvo.db3 it is Tulvo.db3.
                EXPECT_EQ(damage.GetEntry(), c.path);
                const std::string description = damage.GetDescription().GetCString();
                const std::string said = c.kind == Kind::RepeatedName ? " holds the name " + c.path + " twice"
                                                                      : " holds " + c.path + " both as a file and as a folder";
                EXPECT_NE(description.find(said), std::string::npos) << description;
            }
        EXPECT_FALSE(fs::exists(Path("out")));
    }

    // Names that differ by case are two files where the file system tells them apart, and so
    // are, made on Unix, a '\\' in a name and a folder, a composed and a decomposed accent.
    WriteBytes(Path("case.zip"), BuildArchive({{"Notes.txt", "upper"}, {"notes.txt", "lower"}, {"a\\b.txt", "back"},
                                               {"a/b.txt", "forward"}, {"\xC3\xA9t\xC3\xA9", "composed"},
                                               {"e\xCC\x81te\xCC\x81", "decomposed"}}));
    // The loop ended with the out folder absent, so the files read below come from this archive
    // alone.
    MyZipUtility::ExtractZipArchive(File("case.zip"), Text("out"));
    EXPECT_EQ(ReadBytes(Path("out/Notes.txt")), "upper");
    EXPECT_EQ(ReadBytes(Path("out/notes.txt")), "lower");
    EXPECT_EQ(ReadBytes(Path("out/a\\b.txt")), "back");
    EXPECT_EQ(ReadBytes(Path("out/a/b.txt")), "forward");
    EXPECT_EQ(ReadBytes(Path("out/\xC3\xA9t\xC3\xA9")), "composed");
    EXPECT_EQ(ReadBytes(Path("out/e\xCC\x81te\xCC\x81")), "decomposed");
}

// Each entry gives the bytes its headers announce, whatever its compression: more or fewer
// is a damaged entry, and its file is not written. Python's zipfile refuses those whose
// checksum then fails too.
TEST_F(MyZipUtilityTest, EachEntryGivesTheSizeItsHeadersAnnounce) {
    const std::string data(1024, 'k');
    // Makes an entry of 1,024 bytes that is compressed correctly and lies only in the size its
    // headers announce.
    const auto deflated = [&](uint64_t announced) {
        Entry entry{"big.bin", data};
        entry.method = 8;
        entry.stored = zipbytes::DeflateStored(data);
        entry.announced = announced;
        return entry;
    };
    Entry storedShort{"big.bin", data};
    storedShort.announced = 100;
    // With 2,000 bytes announced Python reads the full data and finds the checksum right, so it
    // does not refuse; this class must still do so, because fewer bytes came than announced.
    const struct {
        const char* name;
        Entry entry;
        bool pythonRefuses;
    } cases[] = {
        {"deflated, 100 bytes announced", deflated(100), true},
        {"deflated, 2,000 bytes announced", deflated(2000), false},
        {"deflated, none announced", deflated(0), true},
        {"stored, 100 bytes announced", storedShort, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("sized.zip"), BuildArchive({{"first.txt", "one"}, c.entry}));
        fs::create_directories(Path("out"));
        // A file of that name is already there, so the check afterwards shows that the data was
        // judged before the old file was replaced.
        WriteBytes(Path("out/big.bin"), "precious");
        ExpectRaise<MyZipUtility::InternalError>(
            [&] { MyZipUtility::ExtractZipArchive(File("sized.zip"), Text("out")); }, "ExtractZipArchive",
            "The entry big.bin of the archive " + Path("sized.zip") + " is damaged");
        EXPECT_EQ(ReadBytes(Path("out/big.bin")), "precious");
        const Buffer bytes = MyFileSystemAccess::LoadFile(File("sized.zip"));
        // Reading into memory must notice the wrong size too, and not only the unpacking to the
        // disk.
        EXPECT_THROW(MyZipUtility::ReadEntries(bytes, UINT64_MAX, [](const MyZipUtility::EntryInfo_t&, Buffer&) { return true; }),
                     MyZipUtility::InternalError);
        if (c.pythonRefuses) {
            EXPECT_NE(RunTool("python3 -c \"import zipfile, sys; zipfile.ZipFile(sys.argv[1]).read('big.bin')\" " +
                              Quoted(Path("sized.zip"))), 0);
        }
    }
    // Announced rightly, it unpacks.
    WriteBytes(Path("sized.zip"), BuildArchive({deflated(data.size())}));
    // The same entry with a size of 1,024 now replaces the file that the damaged ones had to leave
    // alone.
    MyZipUtility::ExtractZipArchive(File("sized.zip"), Text("out"));
    EXPECT_EQ(ReadBytes(Path("out/big.bin")), data);
}

// Entries the program cannot read say why, before anything is written: encrypted (the zip
// tool's password, AES), or compressed by a method it does not read (Python's LZMA); one of
// a method it reads (BZIP2) unpacks.
TEST_F(MyZipUtilityTest, UnreadableEntriesSayWhy) {
    WriteBytes(Path("s.txt"), "secret");
    std::string output;
    ASSERT_EQ(RunTool("cd " + Quoted(m_folder.Path()) + " && zip -q -P word " + Quoted(Path("password.zip")) + " s.txt", &output), 0)
        << output;
    Entry aes{"s.txt", "secret"};
    aes.method = 99;
    aes.flags = 1;
    // The bytes have only the layout of an encrypted entry, 16, 2, the data of 6 and 10, and are
    // not really encrypted: the entry must be refused from its headers.
    aes.stored = std::string(16, 's') + "pv" + "secret" + std::string(10, 'a');
    // The literal is split before AE because A and E are hexadecimal digits and would be read as
    // part of the escape before them. The length of 11 is given because the text holds zero bytes.
    aes.extra = std::string("\x01\x99\x07\x00\x02\x00" "AE\x03\x00\x00", 11);  // AE-2, AES-256, stored beneath
    WriteBytes(Path("aes.zip"), BuildArchive({{"first.txt", "one"}, aes}));
    // In both archives first.txt is stored without compression, so one readable entry stands
    // before the one in question.
    WriteBytes(Path("make.py"), "import sys, zipfile\n"
                                "for name, method in (('lzma.zip', zipfile.ZIP_LZMA), ('bzip2.zip', zipfile.ZIP_BZIP2)):\n"
                                "    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w', method) as z:\n"
                                "        z.writestr('first.txt', 'one', zipfile.ZIP_STORED)\n"
                                "        z.writestr('s.txt', 'secret')\n");
    ASSERT_EQ(RunTool("python3 " + Quoted(Path("make.py")) + " " + Quoted(m_folder.Path()), &output), 0) << output;
    const struct {
        const char* archive;
        std::string why;
    } cases[] = {
        {"password.zip", "encrypted"},
        {"aes.zip", "encrypted"},
        {"lzma.zip", "compressed by a method the program does not read (LZMA)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        bool listed = false;
        MyZipUtility::ListEntries(File(c.archive), [&](const MyZipUtility::EntryInfo_t& entry) {
            listed = listed || entry.name == "s.txt";
            // Unreadable gives an empty text for an entry that can be read, so the listing can
            // show the reason for each entry without raising.
            EXPECT_EQ(MyZipUtility::Unreadable(entry), entry.name == "s.txt" ? c.why : "") << entry.name;
            return true;
        });
        // Makes sure that the callback saw s.txt, since the check inside it would otherwise pass
        // unnoticed when no entry is listed.
        EXPECT_TRUE(listed);
        fs::remove_all(Path("out"));
        ExpectRaise<MyZipUtility::InternalError>(
            [&] { MyZipUtility::ExtractZipArchive(File(c.archive), Text("out")); }, "ExtractZipArchive",
            "The entry s.txt of the archive " + Path(c.archive) + " is " + c.why);
        // The readable first.txt was not written either: the reason is found before the unpacking
        // begins.
        EXPECT_FALSE(fs::exists(Path("out")));
        ExpectRaise<MyZipUtility::InternalError>(
            [&] { MyZipUtility(File(c.archive), MyZipUtility::ReadMode).ExtractFromZip("s.txt", File("s.out")); },
            "ExtractFromZip", "The entry s.txt of the archive " + Path(c.archive) + " is " + c.why);
    }
    MyZipUtility::ExtractZipArchive(File("bzip2.zip"), Text("out"));
    EXPECT_EQ(ReadBytes(Path("out/s.txt")), "secret");
}

// A name beyond ASCII reads in the texts as it was written.
TEST_F(MyZipUtilityTest, TextsNameEntriesAsTheyRead) {
    WriteBytes(Path("accented.zip"), BuildArchive({{"notes-\xC3\xA9t\xC3\xA9.txt", "x", nullptr, true}}));
    try {
        MyZipUtility::ExtractZipArchive(File("accented.zip"), Text("out"));
        ADD_FAILURE() << "not refused";
    } catch (const MyZipUtility::InternalError& error) {
        // The text of an exception is Windows-1252, so the stored bytes C3 A9 appear as E9.
        EXPECT_EQ(error.GetDescription(), MyString("The entry notes-\xE9t\xE9.txt of the archive %s is damaged",
                                                   Path("accented.zip").c_str()));
    }
    WriteBytes(Path("twice.zip"), BuildArchive({{"\xC3\xA9t\xC3\xA9.txt", "1"}, {"./\xC3\xA9t\xC3\xA9.txt", "2"}}));
    try {
        MyZipUtility::ListEntries(File("twice.zip"), [](const MyZipUtility::EntryInfo_t&) { return true; });
        ADD_FAILURE() << "not refused";
    } catch (const MyZipUtility::Damaged& damage) {
        EXPECT_EQ(damage.GetDescription(), MyString("The archive %s holds the name \xE9t\xE9.txt twice", Path("twice.zip").c_str()));
        // GetEntry gives the name as UTF-8, unlike the description, so that it can be compared
        // with names of the archive or used as a path.
        EXPECT_EQ(damage.GetEntry(), "\xC3\xA9t\xC3\xA9.txt");
    }
}

// Folder entries unpack as empty folders; the zip tool and Python find them sound.
TEST_F(MyZipUtilityTest, FolderEntriesUnpackAsFolders) {
    WriteBytes(Path("f"), "x");
    {
        MyZipUtility zip(File("folders.zip"), MyZipUtility::WriteMode);
        EXPECT_TRUE(zip.AddFolderToZip("empty"));
        // The backslashes become slashes and the accented letters UTF-8, as for files; the parent
        // deep/er gets no entry of its own.
        EXPECT_TRUE(zip.AddFolderToZip("deep\\er\\d\xE9j\xE0"));
        EXPECT_TRUE(zip.AddToZip("f", File("f")));
    }
    std::string output;
    EXPECT_EQ(RunTool("unzip -tq " + Quoted(Path("folders.zip")), &output), 0) << output;
    // Python takes a name for a folder by its final slash, so this also checks that the slash was
    // stored.
    EXPECT_EQ(RunTool("python3 -c \"import zipfile, sys; print(sorted(i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.is_dir()))\" " +
                          Quoted(Path("folders.zip")), &output), 0);
    EXPECT_EQ(output, "['deep/er/d\xC3\xA9j\xC3\xA0/', 'empty/']\n");
    MyZipUtility::ExtractZipArchive(File("folders.zip"), Text("out"));
    EXPECT_EQ(Tree(Path("out")), (std::vector<std::string>{"deep/", "deep/er/", "deep/er/d\xC3\xA9j\xC3\xA0/", "empty/", "f"}));
}

// All the entries read into memory are bounded together, each under its own bound: refused
// before any is read when what they announce passes it.
TEST_F(MyZipUtilityTest, EntriesReadIntoMemoryAreBoundedTogether) {
    const std::string zeros(10 << 20, '\0');
    std::string output;
    WriteBytes(Path("make.py"), "import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                "    for name in ('a.so', 'b.so'):\n"
                                "        z.writestr(name, bytes(10 << 20))\n");
    ASSERT_EQ(RunTool("python3 " + Quoted(Path("make.py")) + " " + Quoted(Path("zeros.zip")), &output), 0) << output;
    const Buffer bytes = MyFileSystemAccess::LoadFile(File("zeros.zip"));
    // The bound depends on the size of the archive: a ratio, an allowance for small archives and
    // an upper end. The archive is tiny because zeros compress well, so the bound stays far below
    // the upper end.
    MyZipUtility::InflateLimit_t limit;
    limit.totalBytes = 512u << 20;
    limit.ratio = 100;
    limit.graceBytes = 16u << 20;
    const uint64_t bound = limit.For(bytes.GetSize());
    // The two entries announce 20 MiB together. If the bound were not below that, the refusal
    // expected next would not be due.
    ASSERT_LT(bound, 20u << 20);
    int visits = 0;
    // Each entry has 10 MiB and passes its own bound of 11 MiB, so only the sum can be the reason.
    // No visit means that the announced sizes were added up first.
    ExpectRaise<MyZipUtility::TooLarge>(
        [&] {
            MyZipUtility::ReadEntries(bytes, 11u << 20, limit, [&](const MyZipUtility::EntryInfo_t&, Buffer&) { return ++visits, true; });
        },
        "ReadEntries", "The archive in memory unpacks to more than " + std::to_string(bound) + " bytes");
    EXPECT_EQ(visits, 0);
    // Without the common limit the same archive is read whole, one entry after the other.
    MyZipUtility::ReadEntries(bytes, 11u << 20, [&](const MyZipUtility::EntryInfo_t&, Buffer& data) {
        EXPECT_EQ(data.GetSize(), zeros.size());
        return ++visits, true;
    });
    EXPECT_EQ(visits, 2);
}

// Every name a file of Linux can have unpacks as its bytes, from the archives the tools write:
// names Windows-1252 cannot hold, a decomposed accent, a ':' and a line feed in a name,
// hidden names, and, made on Unix without the UTF-8 flag, a byte that is no UTF-8. Made
// on Windows without the flag, a name reads in code page 437.
TEST_F(MyZipUtilityTest, NamesUnpackAsTheSystemNamesThem) {
    // Holds pairs that are easily confused, such as a\b.txt and a/b.txt, which must stay two
    // different files, and C:, which is an ordinary name on this system.
    const std::vector<std::string> names = {
        "\xC5\x81ukasz.pdf", "Nguy\xE1\xBB\x85n.pdf", "Dvo\xC5\x99\xC3\xA1k.pdf", "M\xC3\xBCller.pdf", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
        "\xF0\x9F\x98\x80.txt", "e\xCC\x81te\xCC\x81.txt", "\xC3\xA9t\xC3\xA9.txt", "notes:2024.txt", "notes.2024.txt", "a:b",
        "C:", "line\nbreak.txt", ".hidden.txt", ".config/settings", "a\\b.txt", "a/b.txt", "tab\there",
    };
    fs::create_directories(Path("src/.config"));
    fs::create_directories(Path("src/a"));
    for (const std::string& name : names)
        WriteBytes(Path("src/" + name), "bytes of " + name);
    // One archive from each tool, as they store names, flags and folders in their own ways.
    // Python's walk adds files only, but each folder of src holds one, so the trees still agree.
    std::string output;
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && zip -qr " + Quoted(Path("tool.zip")) + " .", &output), 0) << output;
    WriteBytes(Path("make.py"), "import os, sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                "    for folder, _, files in os.walk(sys.argv[2]):\n"
                                "        for f in files:\n"
                                "            path = os.path.join(folder, f)\n"
                                "            z.write(path, os.path.relpath(path, sys.argv[2]))\n");
    ASSERT_EQ(RunTool("python3 " + Quoted(Path("make.py")) + " " + Quoted(Path("python.zip")) + " " + Quoted(Path("src")), &output),
              0) << output;
    for (const char* archive : {"tool.zip", "python.zip"}) {
        SCOPED_TRACE(archive);
        fs::remove_all(Path("out"));
        MyZipUtility::ExtractZipArchive(File(archive), Text("out"));
        EXPECT_EQ(Tree(Path("out")), Tree(Path("src")));
        // Each content holds its own name, so two files exchanged or merged would be found.
        for (const std::string& name : names)
            EXPECT_EQ(ReadBytes(Path("out/" + name)), "bytes of " + name) << name;
    }

    // The zip tool stores a name that is no UTF-8 as its bytes, without the flag.
    fs::remove_all(Path("raw"));
    fs::create_directories(Path("raw"));
    // The byte FF cannot occur in UTF-8, so the name must come through as plain bytes.
    WriteBytes(Path("raw/byte\xFF.txt"), "raw");
    ASSERT_EQ(RunTool("cd " + Quoted(Path("raw")) + " && zip -q " + Quoted(Path("raw.zip")) + " *", &output), 0) << output;
    // The byte 82 is an e with acute accent in code page 437, so the file is expected under the
    // UTF-8 bytes C3 A9.
    Entry dos = MadeOnWindows({"caf\x82.txt", "dos"});
    WriteBytes(Path("dos.zip"), BuildArchive({dos}));
    fs::remove_all(Path("out"));
    MyZipUtility::ExtractZipArchive(File("raw.zip"), Text("out"));
    MyZipUtility::ExtractZipArchive(File("dos.zip"), Text("out"));
    EXPECT_EQ(Tree(Path("out")), (std::vector<std::string>{"byte\xFF.txt", "caf\xC3\xA9.txt"}));
}

// Texts show a name on one line, as it reads.
TEST_F(MyZipUtilityTest, ShownNamesEscapeWhatWouldNotRead) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\xC5\x81ukasz \xE6\x97\xA5.txt", "\xC5\x81ukasz \xE6\x97\xA5.txt"},
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"bell\x07" "del\x7F", "bell\\x07del\\x7F"},
        {"c1\xC2\x85", "c1\\u0085"},
        {"sep\xE2\x80\xA8", "sep\\u2028"},
        {"byte\xFF", "byte\\xFF"},
        {"cut\xC3", "cut\\xC3"},
        {"a\\b", "a\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
    // In the texts raised, too: a damaged entry whose name holds a line feed.
    WriteBytes(Path("newline.zip"), BuildArchive({{"two\nlines.txt", "x", nullptr, true}}));
    // Also pins the exact class, EntryDamaged, which callers can catch to tell one bad entry from
    // other failures.
    ExpectRaise<MyZipUtility::EntryDamaged>([&] { MyZipUtility::ExtractZipArchive(File("newline.zip"), Text("out")); },
                                            "ExtractZipArchive",
                                            "The entry two\\nlines.txt of the archive " + Path("newline.zip") + " is damaged");
}

// A file or folder the system refuses to make is raised with the system's error and the
// entry's path; the file is not left half-written.
TEST_F(MyZipUtilityTest, RefusedWritesSayWhichEntryAndWhy) {
    // Linux file systems commonly allow 255 bytes for one component, so 256 fails with
    // ENAMETOOLONG, once for the file and once for its folder. In both cases the path reported is
    // that of the entry.
    const struct {
        const char* name;
        Entry entry;
        int error;
        std::string path;
    } cases[] = {
        {"a name of 256 bytes", {std::string(256, 'n'), "x"}, ENAMETOOLONG, std::string(256, 'n')},
        {"a folder of 256 bytes", {std::string(256, 'd') + "/f.txt", "x"}, ENAMETOOLONG, std::string(256, 'd') + "/f.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("long.zip"), BuildArchive({{"first.txt", "1"}, c.entry}));
        fs::remove_all(Path("out"));
        try {
            MyZipUtility::ExtractZipArchive(File("long.zip"), Text("out"));
            ADD_FAILURE() << "not refused";
        } catch (const MyZipUtility::WriteFailed& failure) {
            EXPECT_EQ(failure.Errno(), c.error);
            EXPECT_EQ(failure.GetEntry(), c.path);
            const std::string description = failure.GetDescription().GetCString();
            // Searching backwards from position 0 tests whether the description begins with this
            // text.
            EXPECT_EQ(description.rfind("Unable to write the entry ", 0), 0u) << description;
            EXPECT_NE(description.find(" into " + Path("out") + " : " + std::strerror(c.error)), std::string::npos) << description;
        }
        // The entry before the refused one stays; of the refused one neither a file nor a folder
        // is left.
        EXPECT_EQ(Tree(Path("out")), std::vector<std::string>{"first.txt"});
    }
}


// What the archive says of each file comes back: its date (before 1970 and from 2038 on too)
// and permission bits (never setuid, setgid or sticky), from this writer's archives and the
// zip tool's alike, a folder's date and permission bits once what it holds is written; a link is made
// only where its text stays inside the folder, whatever links it passes.
TEST_F(MyZipUtilityTest, DatesModesAndLinksComeBackAsStored) {
    // The mode given to the source file and the one expected afterwards are apart because setuid
    // and setgid must not come back: 04755 becomes 0755.
    struct Case {
        const char* name;
        mode_t mode;      // as the source holds it
        mode_t restored;  // as the unpacking makes it (umask 022)
        time_t date;
    };
    const Case cases[] = {
        {"script.sh", 0755, 0755, 1000000000},
        {"private.txt", 0600, 0600, 1200000000},
        {"group.txt", 0640, 0640, 1300000000},
        {"setuid", 04755, 0755, 1400000000},
        {"setgid", 02750, 0750, 1500000000},
        {"1960.txt", 0644, 0644, -315619200},
        {"2040.txt", 0644, 0644, 2208988800},
    };
    // Fixed for the duration of the test, since the modes of new files depend on it.
    const mode_t previous = ::umask(022);
    fs::create_directories(Path("src/zdocs"));
    WriteBytes(Path("src/zdocs/in.txt"), "inside");
    for (const Case& c : cases) {
        // The order matters: writing sets the date to now, so the date is set last.
        WriteBytes(Path("src/" + std::string(c.name)), c.name);
        ASSERT_EQ(::chmod(Path("src/" + std::string(c.name)).c_str(), c.mode), 0);
        const struct timespec times[2] = {{c.date, 0}, {c.date, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("src/" + std::string(c.name)).c_str(), times, 0), 0);
    }
    {
        MyZipUtility zip(File("own.zip"), MyZipUtility::WriteMode);
        for (const Case& c : cases)
            ASSERT_TRUE(zip.AddFile(c.name, Path("src/" + std::string(c.name))));
        // The link comes before the folder it leads to, so it must be made without its target
        // being there yet.
        ASSERT_TRUE(zip.AddLink("adocs", "zdocs"));
        ASSERT_TRUE(zip.AddFile("zdocs/in.txt", Path("src/zdocs/in.txt")));
        // From inside zdocs one step up is still the unpacking folder, so this link is allowed,
        // while the same step at the top would leave it.
        ASSERT_TRUE(zip.AddLink("zdocs/up", ".."));
        // Left out: outside the folder, or a ".." after a name (through "here", which is ".").
        ASSERT_TRUE(zip.AddLink("outside", "../elsewhere"));
        ASSERT_TRUE(zip.AddLink("absolute", "/etc"));
        ASSERT_TRUE(zip.AddLink("here", "."));
        ASSERT_TRUE(zip.AddLink("escape", "here/.."));
        // A folder's date, set once what it holds is written.
        ASSERT_TRUE(zip.AddFolder("dated", 1100000000, 0750));
        // Writing a file into the folder changes the folder's date, so the stored date survives
        // only if it is set afterwards.
        ASSERT_TRUE(zip.AddFile("dated/in.txt", Path("src/zdocs/in.txt")));
        WriteBytes(Path("src/2200.txt"), "2200");
        const struct timespec in2200[2] = {{7258118400, 0}, {7258118400, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path("src/2200.txt").c_str(), in2200, 0), 0);
        ASSERT_TRUE(zip.AddFile("2200.txt", Path("src/2200.txt")));
        ASSERT_TRUE(zip.AddFolder("shared", 7258118400, 01755));
        zip.Close();
    }
    std::string output;
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && zip -q tool.zip script.sh private.txt group.txt setuid setgid 1960.txt 2040.txt", &output), 0)
        << output;
    // The order counts: after the loop the out folder holds the contents of own.zip, and the
    // checks below look for the folders and links that only this archive has.
    for (const std::string& archive : {Path("src/tool.zip"), Path("own.zip")}) {
        SCOPED_TRACE(archive);
        fs::remove_all(Path("out"));
        MyZipUtility::ExtractZipArchive(MyFileSystemAccess::GetFileName(MyString("%s", archive.c_str())), Text("out"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            struct stat info;
            ASSERT_EQ(::stat(Path("out/" + std::string(c.name)).c_str(), &info), 0);
            // The mask 07777 includes setuid, setgid and sticky, so a bit that should be gone
            // would show.
            EXPECT_EQ(info.st_mode & 07777, c.restored);
            EXPECT_EQ(info.st_mtim.tv_sec, c.date);
            EXPECT_EQ(ReadBytes(Path("out/" + std::string(c.name))), c.name);
        }
    }
    ::umask(previous);
    struct stat folder;
    ASSERT_EQ(::stat(Path("out/dated").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(folder.st_mode & 07777, 0750u);
    // Past what the extended timestamp's 32 bits hold, where the DOS date wraps: the NTFS
    // times carry the date; a shared folder keeps its sticky bit.
    ASSERT_EQ(::stat(Path("out/2200.txt").c_str(), &folder), 0);
    // 7,258,118,400 is above 4,294,967,295, the largest number 32 bits can hold, so a shortened
    // field would give an earlier date.
    EXPECT_EQ(folder.st_mtim.tv_sec, 7258118400);
    ASSERT_EQ(::stat(Path("out/shared").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 01755u);
    EXPECT_EQ(folder.st_mtim.tv_sec, 7258118400);
    // Before 1601 no field holds the date: the entry keeps the DOS date, and says so.
    MyException::ReconfigureLogFile(Text("zip.log"), MyException::DEBUG);
    {
        MyZipUtility zip(File("ancient.zip"), MyZipUtility::WriteMode);
        // 20,000,000,000 seconds before 1970 is in the fourteenth century, well before 1601.
        ASSERT_TRUE(zip.AddFolder("ancient", -20000000000));
        zip.Close();
    }
    EXPECT_NE(ReadBytes(Path("zip.log")).find("The entry ancient keeps only the DOS date of its file"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(Path("out/adocs")), "zdocs");
    EXPECT_EQ(fs::read_symlink(Path("out/zdocs/up")), "..");
    EXPECT_EQ(fs::read_symlink(Path("out/here")), ".");
    // Reads through the link, which shows that it leads to the unpacked folder and not just that
    // its text is right.
    EXPECT_EQ(ReadBytes(Path("out/adocs/in.txt")), "inside");
    // Asks for the status of the link itself: a link whose target is missing would otherwise count
    // as absent even if it had been made.
    for (const char* leftOut : {"outside", "absolute", "escape"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("out/" + std::string(leftOut))))) << leftOut;
}

// A name ends at its first zero byte, as the zip tool, 7-Zip, bsdtar and Python end it: the
// entry is listed and written under what comes before it.
TEST_F(MyZipUtilityTest, ANameEndsAtItsFirstZeroByteAsOtherReadersEndIt) {
    // The names are given with their length of 7, so the zero byte and what follows it get into
    // the archive.
    WriteBytes(Path("zeros.zip"), zipbytes::Build({{std::string("a\0b.txt", 7), "ab"},
                                                   {std::string("sub/c\0d", 7), "cd"},
                                                   {"plain.txt", "plain"}}));
    std::vector<std::string> names;
    MyZipUtility::ListEntries(File("zeros.zip"), [&](const MyZipUtility::EntryInfo_t& entry) {
        names.push_back(entry.name);
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"a", "sub/c", "plain.txt"}));
    MyZipUtility::ExtractZipArchive(File("zeros.zip"), Text("ours"));
    std::string output;
    // The exit code is not checked, since the tool may warn about such names; what counts is the
    // tree it makes, and its output is shown if the trees differ.
    RunTool("cd " + Quoted(m_folder.Path()) + " && unzip -qo zeros.zip -d tool", &output);
    EXPECT_EQ(Tree(Path("ours")), (std::vector<std::string>{"a", "plain.txt", "sub/", "sub/c"}));
    EXPECT_EQ(Tree(Path("ours")), Tree(Path("tool"))) << output;
    EXPECT_EQ(ReadBytes(Path("ours/a")), "ab");
    EXPECT_EQ(ReadBytes(Path("ours/sub/c")), "cd");
}

// A link whose text no link can hold (6,000 bytes) is left out with a line in the log, as the
// zip tool leaves it out; the rest is unpacked.
TEST_F(MyZipUtilityTest, ALinkLongerThanALinkCanBeIsLeftOutAndTheRestUnpacked) {
    // The data of a link entry is the text it points to, and the mode 0120777 marks the entry as a
    // symbolic link.
    Entry longLink{"long", std::string(6000, 'x')};
    longLink.mode = 0120777;
    Entry shortLink{"short", "after.txt"};
    shortLink.mode = 0120777;
    WriteBytes(Path("links.zip"), zipbytes::Build({longLink, shortLink, {"after.txt", "after"}}));
    MyException::ReconfigureLogFile(Text("zip.log"), MyException::DEBUG);
    MyZipUtility::ExtractZipArchive(File("links.zip"), Text("out"));
    // The long link is missing without an exception, and the entries after it are there; the log
    // line checked below is the only sign of it.
    EXPECT_EQ(Tree(Path("out")), (std::vector<std::string>{"after.txt", "short"}));
    EXPECT_EQ(fs::read_symlink(Path("out/short")), "after.txt");
    EXPECT_EQ(ReadBytes(Path("out/after.txt")), "after");
    const std::string logged = ReadBytes(Path("zip.log"));
    EXPECT_NE(logged.find("The link long of the archive " + Path("links.zip") +
                          " is longer than a link can be (6000 bytes): left out"),
              std::string::npos)
        << logged;
}

// The records' comments are read from the file when asked for, never held: 4,096 records with
// comments of 64 KiB (256 MiB of directory, sparse on the disk) are unpacked with the heap of a
// few MiB, and each comment is still given as stored.
TEST_F(MyZipUtilityTest, RecordCommentsAreNotHeldWhileTheArchiveIsRead) {
    // 4,096 comments of 65,535 bytes come to about 256 MiB, which would show plainly in the heap
    // if they were kept.
    std::vector<Entry> entries;
    for (int i = 0; i < 4096; ++i)
        entries.push_back({"f" + std::to_string(i), "data " + std::to_string(i)});
    ASSERT_TRUE(zipbytes::WriteWithHoledComments(Path("comments.zip"), entries, 65535));
    const size_t before = HeapInUse();
    size_t most = 0;
    uint64_t commented = 0;
    MyZipUtility::ExtractZipArchive(File("comments.zip"), Text("out"), MyZipUtility::InflateLimit_t(),
                                    [&](const MyZipUtility::EntryInfo_t& entry) {
                                        // Taken at each entry and before its comment is read. The
                                        // minimum keeps the unsigned difference from wrapping when
                                        // the heap is smaller than at the start: the result is
                                        // then 0.
                                        most = std::max(most, HeapInUse() - std::min(before, HeapInUse()));
                                        // Adds one for each comment that comes back as 65,535 zero
                                        // bytes, which is what the holes in the file read as.
                                        commented += entry.comment == std::string(65535, '\0');
                                        return MyZipUtility::Admission_t::Unpack;
                                    });
    EXPECT_EQ(commented, entries.size());
    EXPECT_LT(most, 16u << 20);
    EXPECT_EQ(Tree(Path("out")).size(), entries.size());
    EXPECT_EQ(ReadBytes(Path("out/f4095")), "data 4095");
}

// The peak of the resident memory since `Reset`, past what was resident then (Linux's
// clear_refs resets the peak).
struct PeakMemory {
    long start = 0;
    // Finds the line of /proc/self/status that begins with the name and reads the number after it,
    // in KiB. The conversion skips the blanks and stops at the unit; a missing field gives 0.
    static long Field(const char* name) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, std::strlen(name), name) == 0)
                return std::stol(line.substr(std::strlen(name)));
        return 0;
    }
    void Reset() {
        // The temporary stream is closed at the end of the statement, so the peak is reset before
        // the current value is read as the start.
        std::ofstream("/proc/self/clear_refs") << "5";
        start = Field("VmRSS:");
    }
    long GrownKiB() const { return Field("VmHWM:") - start; }
};

// A half-megabyte archive of a few very deep paths (names of 64 KiB, each component one letter) is
// judged with memory linear in its names: a check that kept each folder on the way of each
// path apart would take the square of the depth.
TEST_F(MyZipUtilityTest, DeepPathsAreJudgedInLinearMemory) {
    std::vector<zipbytes::Entry> entries;
    for (char letter : std::string("abcd")) {
        // Each name repeats a letter and a slash up to 65,000 bytes, which is 32,500 folders, and
        // stays below the limit of 65,535 for a name. Keeping the path of each folder on the way
        // apart would need about 1 GB for one such name.
        std::string name;
        while (name.size() < 65000)
            name += std::string(1, letter) + "/";
        entries.push_back({name + "file", "x"});
    }
    // And the file "a" (whose path is the first folder of another), refused as both.
    entries.push_back({"a", "file"});
    WriteBytes(Path("deep.zip"), zipbytes::Build(entries));
    // Each name is in the archive twice, in the local header and in the directory: four times two
    // times 65 KB stays below this bound.
    EXPECT_LT(fs::file_size(Path("deep.zip")), 600u * 1024);
    PeakMemory peak;
    // Reset directly before the call, so building the archive above does not count.
    peak.Reset();
    try {
        MyZipUtility::ListEntries(File("deep.zip"), [](const MyZipUtility::EntryInfo_t&) { return true; });
        ADD_FAILURE() << "not refused";
    } catch (const MyZipUtility::Damaged& damage) {
        EXPECT_EQ(damage.GetKind(), MyZipUtility::Damaged::FileAndFolder);
        EXPECT_EQ(damage.GetEntry(), "a");
    }
    EXPECT_LT(peak.GrownKiB(), 64 * 1024);
}

// Archives whose bytes hold a second directory beside the one their end record names: each is
// unpacked exactly as the zip tool unpacks it, or refused before anything is written. The
// first entry has a data descriptor, as streaming writers leave it.
TEST_F(MyZipUtilityTest, TheDirectoryCheckedIsTheOneUnpacked) {
    using zipbytes::Archive;
    Entry streamed{"notes.txt", "honest notes"};
    streamed.descriptor = true;
    // An archive of `entries` whose offsets count from `start`: one that lies at `start` of
    // another file, as appending writers adjust them.
    const auto placedAt = [](uint64_t start, const std::vector<Entry>& entries) {
        // The zeros only move the offsets: the entries are laid out as if they began at start, and
        // the zeros are cut off again before the bytes are returned.
        Archive inner(std::string(start, '\0'));
        for (const Entry& entry : entries)
            inner.Add(entry);
        inner.AddEnd(inner.AddDirectory());
        return inner.Bytes().substr(start);
    };
    // The honest archive: the streamed notes, then a database whose bytes end with `tail`.
    const auto withDatabaseTail = [&](const std::function<std::string(uint64_t)>& tail) {
        // A trial archive with the first entry gives the position of the second. Adding its 30
        // header bytes, its name and the 8 bytes of database gives the place where the tail will
        // lie, which the hidden archive needs for its offsets.
        Archive probe;
        probe.Add(streamed);
        const uint64_t start = probe.Position() + 30 + std::string("Tulvo.db3").size() + std::string("database").size();
        return zipbytes::Build({streamed, {"Tulvo.db3", "database" + tail(start)}});
    };
    // A backup the program wrote, of a planted database, notes and a script.
    fs::create_directories(Path("planted"));
    WriteBytes(Path("planted/Tulvo.db3"), "planted rows");
    WriteBytes(Path("planted/notes.txt"), "other notes");
    WriteBytes(Path("planted/run.sh"), "#!/bin/sh\n");
    {
        MyZipUtility own(File("own.zip"), MyZipUtility::WriteMode);
        // Gives the planted archive the comment of a real backup, so it looks like one in that
        // respect as well.
        own.SetComment("Zorvane backup");
        for (const char* name : {"Tulvo.db3", "notes.txt", "run.sh"})
            ASSERT_TRUE(own.AddFile(name, Path("planted/" + std::string(name))));
        own.Close();
    }
    const std::string ownBackup = ReadBytes(Path("own.zip"));

    // A zip64 locator and end record in the comment of the last central record, naming a
    // directory hidden in the first entry's data.
    const auto locatorInComment = [&] {
        Entry cover{"cover.txt", ""}, last{"Tulvo.db3", "database"};
        // The data of the first entry begins after 30 header bytes and a name of 9, so at byte 39;
        // the hidden directory is built for that place.
        const uint64_t start = 30 + std::string("cover.txt").size();
        Archive hidden(std::string(start, '\0'));
        hidden.Add({"hidden2.txt", "planted"});
        const zipbytes::Directory hiddenDirectory = hidden.AddDirectory();
        cover.data = hidden.Bytes().substr(start);
        // A filler of the same length as the record that replaces it, so the positions measured in
        // the first build still hold in the second.
        last.comment = std::string(zipbytes::Archive::kZip64EndSize, 'c');
        const std::string first = zipbytes::Build({cover, last});
        // The comment of the last central record ends where the end record begins, so its start is
        // found by counting back from the end of the file.
        const uint64_t commentAt = first.size() - zipbytes::Archive::kEndSize - zipbytes::Archive::kZip64EndSize;
        last.comment = zipbytes::Archive::Zip64End(hiddenDirectory, commentAt);
        return zipbytes::Build({cover, last});
    };
    // A directory of other names between the entries and the directory the end record names.
    const auto directoryBefore = [&] {
        Archive archive;
        archive.Add(streamed).Add({"Tulvo.db3", "database"});
        // Adds records that point at the two real entries by their index, one under another name.
        // The end record is built from the directory added after it.
        archive.AddDirectory({{0, "notes.txt"}, {1, "hidden2.txt"}});
        return archive.AddEnd(archive.AddDirectory()).Bytes();
    };
    // Where the second archive is only data of an entry, the archive is sound and must unpack like
    // any other. It is refused where the extra records lie among the real ones.
    const struct {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"a second archive inside the database, its offsets counted where it lies",
         withDatabaseTail([&](uint64_t start) { return placedAt(start, {{"Tulvo.db3", "planted rows"}, {"hidden2.txt", "x"}}); }),
         false},
        {"a backup of the program appended inside the database", withDatabaseTail([&](uint64_t) { return ownBackup; }), false},
        {"a second directory that disagrees with its local headers",
         withDatabaseTail([&](uint64_t start) { return placedAt(start, {{"other.bin", "planted", "Tulvo.db3"}}); }), false},
        {"a zip64 end in the comment of the last central record", locatorInComment(), true},
        {"a second directory before the one the end record names", directoryBefore(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path("crafted.zip"), c.bytes);
        fs::remove_all(Path("out"));
        fs::remove_all(Path("reference"));
        const Buffer bytes = MyFileSystemAccess::LoadFile(File("crafted.zip"));
        if (c.refused) {
            EXPECT_THROW(MyZipUtility::ExtractZipArchive(File("crafted.zip"), Text("out")), MyZipUtility::Damaged);
            EXPECT_FALSE(fs::exists(Path("out")));
            // The reader working in memory must come to the same refusal as the one working on the
            // file.
            EXPECT_THROW(MyZipUtility::ReadEntries(bytes, 1 << 20,
                                                   [](const MyZipUtility::EntryInfo_t&, Buffer&) { return true; }),
                         MyZipUtility::Damaged);
            continue;
        }
        std::string listing;
        // The result of unzip is the reference, for the tree first and then for the bytes of each
        // file.
        ASSERT_EQ(RunTool("unzip -qo " + Quoted(Path("crafted.zip")) + " -d " + Quoted(Path("reference")), &listing), 0)
            << listing;
        MyZipUtility::ExtractZipArchive(File("crafted.zip"), Text("out"));
        ASSERT_EQ(Tree(Path("out")), Tree(Path("reference")));
        for (const std::string& path : Tree(Path("reference"))) {
            if (path.back() != '/') {
                EXPECT_EQ(ReadBytes(Path("out/" + path)), ReadBytes(Path("reference/" + path))) << path;
            }
        }
        // The plug-in container reader takes the same directory.
        std::vector<std::string> names;
        MyZipUtility::ReadEntries(bytes, 1 << 20,
                                  [&](const MyZipUtility::EntryInfo_t& info, Buffer&) { return names.push_back(info.path), true; });
        // The entries come in the order of the archive, the reference tree is sorted.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, Tree(Path("reference")));
    }
}

// An end record that announces a directory as large as the file costs the reading what it
// reads: the first record that is not one ends it.
TEST_F(MyZipUtilityTest, AnAnnouncedDirectoryCostsOnlyWhatIsRead) {
    constexpr uint64_t kSize = uint64_t{1} << 30;
    const std::string sound = zipbytes::Build({{"Tulvo.db3", "database"}});
    const std::string head = sound.substr(0, sound.size() - zipbytes::Archive::kEndSize);
    // Where the only central record begins: it has 46 fixed bytes and a name of 9, and ends where
    // head ends.
    const uint64_t directory = head.size() - (46 + 9);
    // One record, then zeros where the end record announces more, in a sparse file of 1 GiB.
    const std::string end = zipbytes::Archive::EndRecord(1, kSize - zipbytes::Archive::kEndSize - directory, directory, 0);
    {
        std::ofstream file(Path("sparse.zip"), std::ios::binary);
        file.write(head.data(), static_cast<std::streamsize>(head.size()));
        // Skips to the place of the end record without writing, which leaves a hole that takes
        // almost no room and reads as zeros.
        file.seekp(static_cast<std::streamoff>(kSize - end.size()));
        file.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    ASSERT_EQ(fs::file_size(Path("sparse.zip")), kSize);
    PeakMemory peak;
    peak.Reset();
    try {
        MyZipUtility::ExtractZipArchive(File("sparse.zip"), Text("out"));
        ADD_FAILURE() << "not refused";
    } catch (const MyZipUtility::Damaged& damage) {
        EXPECT_EQ(damage.GetKind(), MyZipUtility::Damaged::DamagedDirectory);
    }
    // Asking for the comment of such an archive gives an empty text and does not raise.
    EXPECT_EQ(MyZipUtility::ArchiveComment(File("sparse.zip")), "");
    // Puts the measured growth into the test report, where it can be followed even while the test
    // passes.
    RecordProperty("peak_growth_KiB", std::to_string(peak.GrownKiB()));
    EXPECT_LT(peak.GrownKiB(), 64 * 1024);
    EXPECT_FALSE(fs::exists(Path("out")));
}

// bsdtar's archives: data descriptors throughout, a file past 4 GiB in 64-bit local and
// descriptor fields with its 32-bit ones full, and zero bytes after the archive.
TEST_F(MyZipUtilityTest, ArchivesOfBsdtarUnpackAsUnzipUnpacksThem) {
    fs::create_directories(Path("src/Pieces"));
    WriteBytes(Path("src/Tulvo.db3"), "database");
    WriteBytes(Path("src/Pieces/scan.txt"), std::string(100000, 's'));
    std::string output;
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && bsdtar --format zip -cf " + Quoted(Path("small.zip")) + " Tulvo.db3 Pieces",
                      &output), 0) << output;
    // The same archive with 4,096 zero bytes behind its end, which must be accepted as padding.
    WriteBytes(Path("padded.zip"), ReadBytes(Path("small.zip")) + std::string(4096, '\0'));
    for (const char* archive : {"small.zip", "padded.zip"}) {
        SCOPED_TRACE(archive);
        fs::remove_all(Path("out"));
        MyZipUtility::ExtractZipArchive(File(archive), Text("out"));
        EXPECT_EQ(ReadBytes(Path("out/Tulvo.db3")), "database");
        EXPECT_EQ(ReadBytes(Path("out/Pieces/scan.txt")), std::string(100000, 's'));
    }

    // 4.5 GiB unpacked: room for it twice over, or the case is left out.
    constexpr uint64_t kLarge = uint64_t{9} << 29;
    const fs::space_info room = fs::space(m_folder.Path());
    // Asks for 10 GiB: twice 4.5 GiB and one more as a reserve. The checks on the small archives
    // have already run by then.
    if (room.available < 2 * kLarge + (uint64_t{1} << 30))
        GTEST_SKIP() << "no room for a file of 4.5 GiB";
    fs::remove_all(Path("out"));
    fs::resize_file(Path("src/Tulvo.db3"), kLarge);  // sparse: zeros after "database"
    ASSERT_EQ(RunTool("cd " + Quoted(Path("src")) + " && bsdtar --format zip -cf " + Quoted(Path("large.zip")) + " Tulvo.db3 Pieces",
                      &output), 0) << output;
    // Frees the source before the unpacking, which writes the whole size again.
    fs::remove(Path("src/Tulvo.db3"));
    MyZipUtility::ExtractZipArchive(File("large.zip"), Text("out"));
    EXPECT_EQ(fs::file_size(Path("out/Tulvo.db3")), kLarge);
    // Only the first eight bytes are read, since reading the whole file would hold 4.5 GiB in
    // memory; its length was checked just before.
    std::ifstream database(Path("out/Tulvo.db3"), std::ios::binary);
    std::string start(8, '\0');
    database.read(start.data(), 8);
    EXPECT_EQ(start, "database");
    EXPECT_EQ(ReadBytes(Path("out/Pieces/scan.txt")), std::string(100000, 's'));
    // Removed at once and not left to the end of the test, as the file is large.
    fs::remove_all(Path("out"));
}

}  // namespace
