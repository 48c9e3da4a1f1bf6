/*
 * Exercises MyFileSystemAccess on real folders, links and processes: splitting and normalising
 * paths, listing, loading, saving, copying, hooks, recursive removal and the private temporary
 * folder with its numbered names. Fixture tests work in the folders of a ScratchEnvironment and
 * often inspect the disk directly, so a result does not rest on the tested functions alone.
 * Failures are matched by exception type and exact text. The last tests cover lock files and the
 * name counter that processes share; there the order of draws matters, because a process that
 * finds no other holder empties the folder and counts from 0.
 */
#include "Utilities/MyFileSystemAccess.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "Utilities/Platform/FolderCleanup.h"
#include "Utilities/Platform/SingleInstanceLock.h"
#include "ValueTestSupport.h"

namespace {

using FileName_t = MyFileSystemAccess::FileName_t;

// The order in which a folder lists its entries is not fixed, so names are sorted before they are
// compared with a literal list.
std::vector<std::string> Sorted(const MyArray<MyString>& names)
{
    std::vector<std::string> result;
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        result.emplace_back(names.GetElement(i).GetCString());
    std::sort(result.begin(), result.end());
    return result;
}

using testvalues::BufferOf;
using testvalues::StringOf;

class FileSystemTest : public testing::Test {
protected:
    // Declared before work, whose initialiser reads it; members are initialised in declaration
    // order.
    ScratchEnvironment env;
    MyString work = Text(env.Work());
};

// --- paths ------------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    const char* name;
    const char* path;
};

// GoogleTest finds this by argument type and prints the input text for a failing row instead of
// the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class GetFileNameTest : public testing::TestWithParam<SplitCase> {};

// The separator at the cut belongs to neither part: "a/" gives an empty name with path "a".
// Separators further left stay as written, so "C:/x\y/z.txt" keeps "C:/x\y" as its path.
TEST_P(GetFileNameTest, SplitsAtTheLastSeparatorOfEitherKind)
{
    const FileName_t file = MyFileSystemAccess::GetFileName(GetParam().text);
    EXPECT_STREQ(file.name.GetCString(), GetParam().name);
    EXPECT_STREQ(file.path.GetCString(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Paths, GetFileNameTest,
                         testing::Values(SplitCase{"C:\\a\\b.txt", "b.txt", "C:\\a"},
                                         SplitCase{"b.txt", "b.txt", ""},
                                         SplitCase{"\\b.txt", "b.txt", ""},
                                         SplitCase{"a/", "", "a"},
                                         SplitCase{"C:/x\\y/z.txt", "z.txt", "C:/x\\y"},
                                         SplitCase{"/home/u/notes.txt", "notes.txt", "/home/u"},
                                         SplitCase{"", "", ""}));

TEST(FileNamesTest, FullNameAlwaysPutsTheSeparatorIn)
{
    // An empty path still gets its separator. Splitting "b.txt" gives an empty path, and joining
    // the parts again gives "/b.txt", not the relative name.
    EXPECT_STREQ(MyFileSystemAccess::GetFullName("b.txt", "").GetCString(), "/b.txt");
    EXPECT_STREQ(MyFileSystemAccess::GetFullName(FileName_t{"b.txt", "/a"}).GetCString(), "/a/b.txt");
    EXPECT_STREQ(MyFileSystemAccess::GetFileSeparator().GetCString(), "/");
}

TEST(FileNamesTest, NormalisedNamesCompareEquivalentSpellings)
{
    // Relative names are completed with the current folder, so their expected results have to be
    // built at run time.
    const std::string cwd = std::filesystem::current_path().string();
    // Backslashes become slashes, runs of separators shrink to one and a trailing one is dropped,
    // so "\tmp\\a\" ends as "/tmp/a". The root is the exception and keeps its only slash.
    struct Case {
        const char* text;
        std::string expected;
    } const cases[] = {
        {"/Data//x/", "/Data/x"},
        {"\\tmp\\\\a\\", "/tmp/a"},
        {"x", cwd + "/x"},
        {"x/../y", cwd + "/x/../y"},  // no resolution of ".."
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyFileSystemAccess::NormalizeFileName(MyString(c.text)).GetCString(), c.expected) << c.text;

    // The two paths differ only by doubled and trailing separators, which normalising removes; in
    // the next check the case of the name is enough to make the files differ.
    EXPECT_TRUE(MyFileSystemAccess::CompareFilePath({"x", "/a//b/"}, {"x", "/a/b"}));
    EXPECT_FALSE(MyFileSystemAccess::CompareFilePath({"X", "/a/b"}, {"x", "/a/b"}));
}

// --- listings and existence --------------------------------------------------------------

TEST_F(FileSystemTest, ListingsLeaveOutHiddenEntriesAndSortLinksByTarget)
{
    const std::string w = env.Work();
    WriteWholeFile(w + "/readme.txt", "r");
    WriteWholeFile(w + "/.hidden", "h");
    std::filesystem::create_directory(w + "/sub");
    std::filesystem::create_directory(w + "/.git");
    // One link leads to a file and the other to a folder; the kind of the target decides which
    // listing names the link.
    std::filesystem::create_symlink(w + "/readme.txt", w + "/file-link");
    std::filesystem::create_symlink(w + "/sub", w + "/folder-link");
    // The target does not exist, so the link cannot count as a folder and is expected among the
    // files.
    std::filesystem::create_symlink(w + "/missing", w + "/dangling");
    WriteWholeFile(w + "/caf\xc3\xa9.txt", "");             // representable: listed in Windows-1252
    WriteWholeFile(w + "/\xe6\x97\xa5\xe6\x9c\xac.txt", "");  // not representable: not listed

    // Names come back in Windows-1252, so the two UTF-8 bytes c3 a9 written above are expected as
    // the single byte e9.
    EXPECT_EQ(Sorted(MyFileSystemAccess::ListFiles(work)),
              (std::vector<std::string>{"caf\xe9.txt", "dangling", "file-link", "readme.txt"}));
    EXPECT_EQ(Sorted(MyFileSystemAccess::ListDirectories(work)),
              (std::vector<std::string>{"folder-link", "sub"}));
    // Listing a folder that does not exist gives an empty array and raises nothing.
    EXPECT_TRUE(MyFileSystemAccess::ListFiles(Text(w + "/none")).GetSize() == 0);

    struct Case {
        const char* name;
        bool file;
        bool directory;
    } const cases[] = {
        {"readme.txt", true, false}, {"README.TXT", false, false}, {".hidden", false, false},
        {"sub", false, true},        {".git", false, false},       {"folder-link", false, true},
        {"caf\xe9.txt", true, false}, {"absent", false, false},
    };
    // The existence queries have to agree with the listings: hidden entries count as absent
    // although they are on the disk, and a link to a folder counts as a directory.
    for (const Case& c : cases) {
        EXPECT_EQ(MyFileSystemAccess::FileExists(c.name, work), c.file) << c.name;
        EXPECT_EQ(MyFileSystemAccess::IsFile(FileName_t{c.name, work}), c.file) << c.name;
        EXPECT_EQ(MyFileSystemAccess::DirectoryExists(c.name, work), c.directory) << c.name;
        EXPECT_EQ(MyFileSystemAccess::IsDirectory(FileName_t{c.name, work}), c.directory) << c.name;
    }
}

// --- files ------------------------------------------------------------------------------

TEST_F(FileSystemTest, SavedBytesLoadBackUnchanged)
{
    // The size is 2,621,457 bytes: two whole chunks of 1 MiB and a rest of 524,305.
    std::string large(2621440 + 17, '\0');  // crosses the 1 MiB read chunks
    // The pattern repeats every 251 bytes, and 1 MiB is not a multiple of that (the remainder is
    // 149), so a chunk that was repeated or put in the wrong place would not match.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 % 251);
    // The explicit length of 6 keeps the bytes after the embedded zero. The contents also cover an
    // empty file, a line ending that must not be converted and a byte above 127.
    for (const std::string& content : {std::string(), std::string("a\0b\r\n\xff", 6), large}) {
        MyFileSystemAccess::SaveFile(BufferOf(content), "data.bin", work);
        EXPECT_EQ(ReadWholeFile(env.Work() + "/data.bin"), content);
        EXPECT_EQ(StringOf(MyFileSystemAccess::LoadFile("data.bin", work)), content);
    }
}

// The system sizes some files at 0 bytes (its own pseudo-files) or the size changes while the
// file is read: what is read is what the file holds, whatever its stated size.
TEST_F(FileSystemTest, AFileStatedAtZeroBytesLoadsWhole)
{
    const std::string content = ReadWholeFile("/proc/self/cmdline");
    // With an empty reference the comparison below could pass without showing anything.
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(StringOf(MyFileSystemAccess::LoadFile("cmdline", "/proc/self")), content);
}

TEST_F(FileSystemTest, CopyOverwritesAndKeepsTheSourcePermissions)
{
    WriteWholeFile(env.Work() + "/key.pem", "secret");
    chmod((env.Work() + "/key.pem").c_str(), 0600);
    // The target is longer than the source, so bytes left over from it would show if the copy did
    // not cut it short.
    WriteWholeFile(env.Work() + "/copy.pem", "an older and longer content");
    MyFileSystemAccess::CopyFileW(Text(env.Work() + "/key.pem"), Text(env.Work() + "/copy.pem"));
    EXPECT_EQ(ReadWholeFile(env.Work() + "/copy.pem"), "secret");
    // The target existed already with a mode of its own, so the copy has to apply the source's
    // 0600 and not rely on creating the file.
    EXPECT_EQ(FileMode(env.Work() + "/copy.pem"), 0600u);
}

TEST_F(FileSystemTest, FailuresRaiseWithTheirTexts)
{
    const std::string w = env.Work();
    WriteWholeFile(w + "/self.txt", "keep me");
    std::filesystem::create_directory(w + "/dir");
    const std::string missing = w + "/missing.txt";

    // The expected function name is the one stored in the exception, "CopyFile" for CopyFileW. The
    // full-disk row writes to the Linux device /dev/full, which opens normally but refuses the
    // data, so the failure comes from the write and not from the open.
    struct Case {
        const char* what;
        std::function<void()> operation;
        std::string function;
        std::string description;
    } const cases[] = {
        {"load missing", [&] { MyFileSystemAccess::LoadFile("missing.txt", work); }, "LoadFile",
         "Unable to open the file " + missing},
        {"load a folder", [&] { MyFileSystemAccess::LoadFile("dir", work); }, "LoadFile",
         "Unable to open the file " + w + "/dir"},
        {"save in missing folder", [&] { MyFileSystemAccess::SaveFile(BufferOf("x"), "f", Text(w + "/no")); },
         "SaveFile", "Unable to create the file " + w + "/no/f"},
        {"save on a full disk", [&] { MyFileSystemAccess::SaveFile(BufferOf("xyz"), "full", "/dev"); },
         "SaveFile", "Unable to write the file (nb_bytes_written : 0, buffer size : 3)"},
        {"delete missing", [&] { MyFileSystemAccess::SuppressFile("missing.txt", work); }, "SuppressFile",
         "Unable to delete file " + missing + " (result : 0)"},
        {"copy missing", [&] { MyFileSystemAccess::CopyFileW(Text(missing), Text(w + "/to.txt")); },
         "CopyFile", "Unable to copy the file " + missing + " to " + w + "/to.txt"},
        {"copy onto itself", [&] { MyFileSystemAccess::CopyFileW(Text(w + "/self.txt"), Text(w + "//self.txt")); },
         "CopyFile", "Unable to copy the file " + w + "/self.txt to " + w + "//self.txt"},
        {"change to missing folder", [&] { MyFileSystemAccess::ChangeCurrentDirectory(Text(w + "/no")); },
         "ChangeCurrentDirectory", "Unable to change current directory : " + w + "/no"},
    };
    for (const Case& c : cases) {
        try {
            c.operation();
            // ADD_FAILURE does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const MyFileSystemAccess::InternalError& e) {
            EXPECT_STREQ(e.GetClassName().GetCString(), "MyFileSystemAccess") << c.what;
            EXPECT_EQ(e.GetFunctionName().GetCString(), c.function) << c.what;
            EXPECT_EQ(e.GetDescription().GetCString(), c.description) << c.what;
        }
    }
    // The copy onto itself spelled its target with a doubled slash, so the two names differ as
    // text. Opening the target for writing would have emptied the source before it was read.
    EXPECT_EQ(ReadWholeFile(w + "/self.txt"), "keep me");
    // A copy whose source is missing must not leave an empty destination behind.
    EXPECT_FALSE(PathExists(w + "/to.txt"));
}

TEST_F(FileSystemTest, CreateDirectoryRefusesAnExistingFolderAndAMissingParent)
{
    // This folder is the one the first row below runs into. The second row names a parent that
    // does not exist, and missing parents are not created.
    MyFileSystemAccess::CreateDirectoryW("made", work);
    EXPECT_TRUE(std::filesystem::is_directory(env.Work() + "/made"));

    struct Case {
        MyString name;
        MyString path;
        std::string description;
    } const cases[] = {
        {"made", work, "path : " + env.Work() + ", diectory made : File already exists"},
        {"child", Text(env.Work() + "/none"), "path " + env.Work() + "/none, directory child : invalid path"},
    };
    for (const Case& c : cases) {
        try {
            MyFileSystemAccess::CreateDirectoryW(c.name, c.path);
            ADD_FAILURE() << c.description;
        } catch (const MyFileSystemAccess::InvalidArgument& e) {
            EXPECT_EQ(e.GetDescription().GetCString(), c.description);
            EXPECT_EQ(e.GetFunctionName(), "CreateDirectory");
            // Both rows expect the same index, so the description is what tells the two causes
            // apart.
            EXPECT_EQ(e.GetInvalidParameterIndex(), 2u);
        }
    }
}

// --- hooks ------------------------------------------------------------------------------

struct HookLog {
    std::vector<std::string> events;
    // Read by the list hook below; Record ignores it.
    std::string hideName;
    // Makes Record throw after it has noted the event, so a vetoed operation still appears in the
    // log.
    bool raise = false;
};

// Expects the data of the creation and deletion hooks, which is a FileName_t. List hooks receive a
// ListHookData_t, so Record must not be registered for them. The user data has to be a HookLog
// that is still alive when the hook runs.
void Record(const char* kind, void* data, void* userData)
{
    auto* log = static_cast<HookLog*>(userData);
    const auto* file = static_cast<FileName_t*>(data);
    log->events.push_back(std::string(kind) + " " + MyFileSystemAccess::GetFullName(*file).GetCString());
    if (log->raise)
        throw MyException("HookTest", "hook", "veto");
}

TEST_F(FileSystemTest, ListHookThatClearsKeepHidesTheEntryEverywhere)
{
    WriteWholeFile(env.Work() + "/a.txt", "");
    WriteWholeFile(env.Work() + "/b.txt", "");
    HookLog log;
    log.hideName = "a.txt";
    MyFileSystemAccess::RegisterFileListHook(
        [](void* data, void* userData) {
            // The log arrives through the user data pointer because the lambda captures nothing.
            // Clearing keep drops the entry from the result but leaves the file on the disk.
            auto* entry = static_cast<MyFileSystemAccess::ListHookData_t*>(data);
            if (entry->entry.name.GetCString() == static_cast<HookLog*>(userData)->hideName)
                entry->keep = false;
        },
        &log);
    EXPECT_EQ(Sorted(MyFileSystemAccess::ListFiles(work)), std::vector<std::string>{"b.txt"});
    // The file is still there; the existence query says no because it respects the list hook too.
    EXPECT_FALSE(MyFileSystemAccess::FileExists("a.txt", work));
    EXPECT_TRUE(MyFileSystemAccess::FileExists("b.txt", work));
}

TEST_F(FileSystemTest, PreHookExceptionPreventsTheOperationPostHookExceptionFollowsIt)
{
    HookLog pre;
    HookLog post;
    MyFileSystemAccess::RegisterFileCreationPreHook([](void* d, void* u) { Record("pre", d, u); }, &pre);
    MyFileSystemAccess::RegisterFileCreationPostHook([](void* d, void* u) { Record("post", d, u); }, &post);

    // The exception from the pre-hook passes through SaveFile before the file is made, so there is
    // neither a file nor a post-hook event.
    pre.raise = true;
    EXPECT_THROW(MyFileSystemAccess::SaveFile(BufferOf("x"), "vetoed.txt", work), MyException);
    EXPECT_FALSE(PathExists(env.Work() + "/vetoed.txt"));
    EXPECT_TRUE(post.events.empty());

    pre.raise = false;
    // The post-hook runs once the file is written: the caller gets the exception, yet the content
    // stays on the disk.
    post.raise = true;
    EXPECT_THROW(MyFileSystemAccess::SaveFile(BufferOf("x"), "kept.txt", work), MyException);
    EXPECT_EQ(ReadWholeFile(env.Work() + "/kept.txt"), "x");
    EXPECT_EQ(post.events, std::vector<std::string>{"post " + env.Work() + "/kept.txt"});

    // A copy reports its destination.
    post.raise = false;
    // Dropping the events of the two saves leaves only what the copy reports, and the list below
    // has no entry for the source.
    pre.events.clear();
    MyFileSystemAccess::CopyFileW(Text(env.Work() + "/kept.txt"), Text(env.Work() + "/copy.txt"));
    EXPECT_EQ(pre.events, std::vector<std::string>{"pre " + env.Work() + "/copy.txt"});
}

TEST_F(FileSystemTest, DirectoryMadeByAPreHookIsNotMadeAgain)
{
    HookLog post;
    MyFileSystemAccess::RegisterDirectoryCreationPreHook(
        [](void* data, void*) {
            const auto* folder = static_cast<FileName_t*>(data);
            // The hook makes the folder before CreateDirectoryW gets to it. The call then returns
            // normally, without the error for an existing folder, and the post-hook stays silent
            // because the call itself made nothing.
            mkdir(MyFileSystemAccess::GetFullName(*folder).GetCString(), 0700);
        },
        nullptr);
    MyFileSystemAccess::RegisterDirectoryCreationPostHook([](void* d, void* u) { Record("post", d, u); }, &post);
    MyFileSystemAccess::CreateDirectoryW("early", work);
    EXPECT_TRUE(std::filesystem::is_directory(env.Work() + "/early"));
    EXPECT_TRUE(post.events.empty());
}

// --- recursive removal ------------------------------------------------------------------

class RemoveDirectoryTest : public FileSystemTest {
protected:
    // Files get only a post-hook while directories get both, so a removed file leaves one event in
    // the log and a removed folder two.
    void SetUp() override
    {
        MyFileSystemAccess::RegisterFileDeletionPostHook([](void* d, void* u) { Record("file", d, u); }, &log);
        MyFileSystemAccess::RegisterDirectoryDeletionPreHook([](void* d, void* u) { Record("dir-pre", d, u); }, &log);
        MyFileSystemAccess::RegisterDirectoryDeletionPostHook([](void* d, void* u) { Record("dir-post", d, u); }, &log);
        // These files lie outside the trees being removed and are reached only through links, so
        // losing one would mean that a link was followed.
        std::filesystem::create_directories(outside + "/inner");
        WriteWholeFile(outside + "/precious.txt", "p");
        WriteWholeFile(outside + "/inner/deep.txt", "d");
    }

    HookLog log;
    // The base class part, including env, is constructed before this initialiser runs.
    std::string outside = env.Root() + "/outside";
};

TEST_F(RemoveDirectoryTest, RemovesDepthFirstAndNeverFollowsLinks)
{
    const std::string tree = env.Work() + "/tree";
    std::filesystem::create_directories(tree + "/sub");
    WriteWholeFile(tree + "/a.txt", "");
    WriteWholeFile(tree + "/sub/b.txt", "");
    // One link leads to a folder and the next to a file; in both cases the link has to go and its
    // target has to stay.
    std::filesystem::create_symlink(outside, tree + "/sub/escape");
    std::filesystem::create_symlink(outside + "/precious.txt", tree + "/file-link");

    MyFileSystemAccess::RemoveDirectoryW("tree", work);

    EXPECT_FALSE(PathExists(tree));
    EXPECT_EQ(ReadWholeFile(outside + "/precious.txt"), "p");
    EXPECT_EQ(ReadWholeFile(outside + "/inner/deep.txt"), "d");
    std::vector<std::string> events = log.events;
    // Files of one folder in listing order; the folder's hooks after everything inside it.
    ASSERT_EQ(events.size(), 8u);
    // Only a.txt and file-link share a folder and a listing, so only their order is open. In sub
    // the order is fixed: b.txt is a file, while escape leads to a folder and is handled after the
    // files, though it is reported with a file event.
    std::sort(events.begin(), events.begin() + 2);
    EXPECT_EQ(events[0], "file " + tree + "/a.txt");
    EXPECT_EQ(events[1], "file " + tree + "/file-link");
    EXPECT_EQ(events[2], "file " + tree + "/sub/b.txt");
    EXPECT_EQ(events[3], "file " + tree + "/sub/escape");
    EXPECT_EQ(events[4], "dir-pre " + tree + "/sub");
    EXPECT_EQ(events[5], "dir-post " + tree + "/sub");
    EXPECT_EQ(events[6], "dir-pre " + tree);
    EXPECT_EQ(events[7], "dir-post " + tree);
}

TEST_F(RemoveDirectoryTest, ALinkGivenAsTheFolderIsRemovedItself)
{
    std::filesystem::create_symlink(outside, env.Work() + "/link");
    // The link itself is removed and the folder it leads to keeps its content; treating it as an
    // ordinary folder would have emptied the target.
    MyFileSystemAccess::RemoveDirectoryW("link", work);
    EXPECT_FALSE(PathExists(env.Work() + "/link"));
    EXPECT_EQ(ReadWholeFile(outside + "/precious.txt"), "p");
    EXPECT_TRUE(PathExists(outside + "/inner/deep.txt"));
}

TEST_F(RemoveDirectoryTest, AFolderThatCannotBeRemovedIsReported)
{
    const std::string tree = env.Work() + "/tree";
    std::filesystem::create_directories(tree);
    // The removal works from listings, which leave out hidden entries. This file therefore stays,
    // and the folder cannot be removed because it is not empty.
    WriteWholeFile(tree + "/.hidden", "");
    WriteWholeFile(tree + "/seen.txt", "");
    try {
        MyFileSystemAccess::RemoveDirectoryW("tree", work);
        ADD_FAILURE() << "nothing raised";
    } catch (const MyFileSystemAccess::InternalError& e) {
        EXPECT_EQ(e.GetDescription().GetCString(), "Unable to remove directory " + tree);
    }
    EXPECT_TRUE(PathExists(tree + "/.hidden"));
    // The listed file was deleted before the folder failed; a failed removal does not bring back
    // what is already gone.
    EXPECT_FALSE(PathExists(tree + "/seen.txt"));
    EXPECT_EQ(log.events.back(), "dir-pre " + tree);  // and no post-hook
}

// --- the private temporary folder -------------------------------------------------------

TEST_F(FileSystemTest, TemporaryFolderIsPrivateToTheUser)
{
    const std::string folder = MyFileSystemAccess::GetTemporaryDirectory().GetCString();
    EXPECT_EQ(folder, env.TemporaryFolder());
    EXPECT_EQ(FileMode(folder), 0700u);

    // Opens the existing folder to everyone; the next call has to narrow it to 0700 again, not
    // only set the mode when it creates the folder.
    chmod(folder.c_str(), 0777);
    MyFileSystemAccess::GetTemporaryDirectory();
    EXPECT_EQ(FileMode(folder), 0700u);

    // The location is worked out anew, so it moves once the variable is gone. The fallback name
    // carries the effective user id, which keeps the folders of different users apart.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(MyFileSystemAccess::GetTemporaryDirectory().GetCString(),
              env.TmpDir() + "/Tulvo-" + std::to_string(geteuid()));
}

TEST_F(FileSystemTest, PlantedTemporaryFolderIsNeverUsed)
{
    const std::string planted = env.Root() + "/attacker";
    std::filesystem::create_directory(planted);
    // A link now stands where the private folder belongs. Using it would put temporary files into
    // the folder it leads to.
    std::filesystem::create_symlink(planted, env.TemporaryFolder());
    const std::string fallback = env.TmpDir() + "/Tulvo-" + std::to_string(geteuid());
    EXPECT_EQ(MyFileSystemAccess::GetTemporaryFileName("dat").path.GetCString(), fallback);
    // The linked folder staying empty shows that nothing was written through the link before the
    // fallback was chosen.
    EXPECT_TRUE(std::filesystem::is_empty(planted));

    // A real folder of another user is refused as well (only root can make one here).
    if (geteuid() == 0) {
        // Removes the link itself and not the folder behind it, which frees the name for a real
        // folder.
        std::filesystem::remove(env.TemporaryFolder());
        ASSERT_EQ(mkdir(env.TemporaryFolder().c_str(), 0700), 0);
        // The mode is already 0700, so the owner is the only thing wrong with this folder.
        // Changing the owner needs privileges, hence the check for user id 0.
        ASSERT_EQ(chown(env.TemporaryFolder().c_str(), 65534, 65534), 0);
        EXPECT_EQ(MyFileSystemAccess::GetTemporaryDirectory().GetCString(), fallback);
        EXPECT_TRUE(std::filesystem::is_empty(env.TemporaryFolder()));
    }
}

TEST_F(FileSystemTest, TemporaryFileIsANewPrivateFileEvenOverALink)
{
    const std::string target = env.Work() + "/victim.txt";
    WriteWholeFile(target, "important");
    const std::string folder = MyFileSystemAccess::GetTemporaryDirectory().GetCString();
    // The requested name already exists as a link to a file with content. Opening it for writing
    // would empty that file.
    std::filesystem::create_symlink(target, folder + "/key.pem");
    WriteWholeFile(folder + "/old.bmp", "old content");

    // The three names stand for a link, an older regular file and a free name; each has to end as
    // an empty regular file with mode 0600.
    for (const char* name : {"key.pem", "old.bmp", "new.zip"}) {
        const FileName_t file = MyFileSystemAccess::GetTemporaryFile(name);
        EXPECT_STREQ(file.name.GetCString(), name);
        EXPECT_EQ(file.path.GetCString(), folder);
        const std::string full = folder + "/" + name;
        EXPECT_FALSE(std::filesystem::is_symlink(full)) << name;
        EXPECT_EQ(ReadWholeFile(full), "") << name;
        EXPECT_EQ(FileMode(full), 0600u) << name;
    }
    EXPECT_EQ(ReadWholeFile(target), "important");

    // The name must be a plain file name. Those with a slash could lead to another folder, the
    // empty one would name the folder itself and ".." its parent.
    for (const char* bad : {"../escape", "", "..", "a/b"})
        EXPECT_THROW(MyFileSystemAccess::GetTemporaryFile(bad), MyFileSystemAccess::InternalError) << bad;
}

TEST_F(FileSystemTest, TemporaryNamesSkipListedNamesWithoutRegardToCase)
{
    // The first use builds the state (and cleans the folder); then two names are taken.
    const FileName_t first = MyFileSystemAccess::GetTemporaryFileName("log");
    EXPECT_STREQ(first.name.GetCString(), "Document_0.log");
    EXPECT_EQ(FileMode(env.TemporaryFolder() + "/Document_0.log"), 0600u);
    const std::string folder = env.TemporaryFolder();
    // Deleting the file frees its name but not its number: the count goes on from 1.
    MyFileSystemAccess::SuppressFile(first);
    WriteWholeFile(folder + "/Document_1.dat", "");
    // This differs from Document_2.dat only in case, yet it still blocks the number 2.
    WriteWholeFile(folder + "/DOCUMENT_2.DAT", "");

    // The count stands at 1. Document_1.dat is taken, 2 matches the upper-case name, and 3 is
    // free.
    EXPECT_STREQ(MyFileSystemAccess::GetTemporaryFileName("dat").name.GetCString(), "Document_3.dat");
    // The file holds the next number to try, so it reads 4 after 3 was handed out.
    EXPECT_EQ(ReadWholeFile(folder + "/.Tulvo_temp_dir.count"), "4");
    // The extension is added after a dot of its own, so ".html" yields two dots. The number 4
    // shows that all extensions share one count.
    EXPECT_STREQ(MyFileSystemAccess::GetTemporaryFileName(".html").name.GetCString(), "Document_4..html");
    // An extension with separators would turn the name into a path out of the folder, so it is
    // refused.
    EXPECT_THROW(MyFileSystemAccess::GetTemporaryFileName("/../../x"), MyFileSystemAccess::InternalError);
}

TEST_F(FileSystemTest, NameTakenOnDiskIsNeverReused)
{
    // The first draw also empties the folder, so it has to come before the competing file is made.
    MyFileSystemAccess::GetTemporaryFileName("dat");  // Document_0
    const std::string folder = env.TemporaryFolder();
    // A name a process without the shared counter made after the listing: it is skipped,
    // not truncated.
    MyFileSystemAccess::RegisterFileListHook(
        [](void* data, void* userData) {
            auto* entry = static_cast<MyFileSystemAccess::ListHookData_t*>(data);
            // Runs while the second draw lists the folder and meets Document_0.dat, the only name
            // there that triggers the write.
            if (entry->entry.name == "Document_0.dat")
                WriteWholeFile(*static_cast<std::string*>(userData) + "/Document_1.dat", "theirs");
        },
        const_cast<std::string*>(&folder));
    // The count offers 1, but that name now exists on the disk, so creating the file fails and the
    // draw moves on to 2.
    EXPECT_STREQ(MyFileSystemAccess::GetTemporaryFileName("dat").name.GetCString(), "Document_2.dat");
    EXPECT_EQ(ReadWholeFile(folder + "/Document_1.dat"), "theirs");
}

TEST_F(FileSystemTest, FirstProcessEmptiesTheFolderButSparesHiddenEntriesAndLinkTargets)
{
    const std::string folder = env.TemporaryFolder();
    const std::string outside = env.Root() + "/outside";
    std::filesystem::create_directories(outside);
    WriteWholeFile(outside + "/precious.txt", "p");
    // The folder is filled before the first draw, so the cleanup meets leftovers as if an earlier
    // run had made them.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::filesystem::create_directories(folder + "/old/deeper");
    WriteWholeFile(folder + "/Document_7.dat", "");
    WriteWholeFile(folder + "/old/deeper/x.zip", "");
    WriteWholeFile(folder + "/.keep", "k");
    std::filesystem::create_symlink(outside, folder + "/escape");

    MyFileSystemAccess::GetTemporaryFileName("dat");

    std::set<std::string> left;
    // The directory iterator also reports hidden entries, which the tested listings would leave
    // out.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    // The count starts at 0 although Document_7.dat was there: leftover names are deleted, not
    // used to continue the numbering.
    EXPECT_EQ(left, (std::set<std::string>{".keep", ".Tulvo_temp_dir.count", ".Tulvo_temp_dir.lock",
                                           "Document_0.dat"}));
    EXPECT_EQ(ReadWholeFile(outside + "/precious.txt"), "p");
}

// Lock files are never the cleanup's: one that a start has opened and not yet locked (between
// its open and its flock) keeps its file under its name and is left unlocked, and a held one
// stays too; the rest goes.
TEST_F(FileSystemTest, TheCleanupLeavesLockFilesAlone)
{
    const std::string folder = env.TemporaryFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Platform::SingleInstanceLock held("Held");
    ASSERT_TRUE(held.IsHeld()) << held.Error();
    // Opened but deliberately not locked, which is the state of a start between its open and its
    // flock.
    const int opening = open((folder + "/Opening.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(opening, 0);
    struct stat before {};
    // The inode number is kept to tell the same file from a new one made under the same name.
    ASSERT_EQ(fstat(opening, &before), 0);
    // An ordinary file that has to disappear, which shows that the cleanup did run.
    WriteWholeFile(folder + "/Document_3.dat", "");

    Platform::EmptyFolder(folder);

    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Held.lock", "Opening.lock"}));
    struct stat after {};
    ASSERT_EQ(stat((folder + "/Opening.lock").c_str(), &after), 0);
    // An equal inode means the file was neither deleted nor replaced, so a lock taken on the open
    // descriptor still concerns the file that others find by name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The non-blocking request would fail if the cleanup had left a lock on the file.
    EXPECT_EQ(flock(opening, LOCK_EX | LOCK_NB), 0);
    close(opening);
    // The lock object from the start of the test is still alive, and a second one of the same name
    // has to see that.
    EXPECT_TRUE(Platform::SingleInstanceLock("Held").HeldElsewhere());
}

// Counts the hook's calls and with them the opens. It is global because the hook lambda captures
// nothing.
int g_replacements = 0;

// A lock file replaced between a start's open and its flock: the start locks the file the name
// now gives, so the next start finds it held.
TEST_F(FileSystemTest, ALockFileReplacedBeforeItsFlockIsOpenedAgain)
{
    g_replacements = 0;
    Platform::SingleInstanceLock::SetOpenedHook([](const std::string& path) {
        if (g_replacements++ != 0)
            return;
        // Only the first call swaps the file: the descriptor just opened then belongs to a file
        // without a name, while a new file takes its place. Later calls return early, so the retry
        // can succeed.
        unlink(path.c_str());
        close(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    });
    Platform::SingleInstanceLock first("Zorvane");
    // Removed before the second lock opens the file, so the count below covers the first lock
    // only.
    Platform::SingleInstanceLock::SetOpenedHook(nullptr);
    ASSERT_TRUE(first.IsHeld()) << first.Error();
    // One open met the replaced file and the second met the file that stayed.
    EXPECT_EQ(g_replacements, 2);
    Platform::SingleInstanceLock second("Zorvane");
    // Had the first lock settled for the unlinked file, this one would have found the new file
    // free and taken it.
    EXPECT_TRUE(second.HeldElsewhere()) << second.Error();
}

// --- across processes -------------------------------------------------------------------

TEST_F(FileSystemTest, SecondProcessKeepsTheFolderAndContinuesTheNumbers)
{
    // This draw makes the test process a holder of the counter, so the child is not first and
    // neither empties the folder nor starts again at 0.
    const FileName_t mine = MyFileSystemAccess::GetTemporaryFileName("dat");
    EXPECT_STREQ(mine.name.GetCString(), "Document_0.dat");

    std::string output;
    EXPECT_EQ(ChildProcess("draw:2").Finish(output), 0);
    EXPECT_EQ(output, "Document_1.dat\nDocument_2.dat\n");
    EXPECT_TRUE(PathExists(env.TemporaryFolder() + "/Document_0.dat"));
    // The child took 1 and 2 in between, so the next number has to come from the shared count and
    // not from one remembered in this process.
    EXPECT_STREQ(MyFileSystemAccess::GetTemporaryFileName("dat").name.GetCString(), "Document_3.dat");
}

TEST_F(FileSystemTest, ProcessesDrawingAtOnceGetDistinctNumbers)
{
    MyFileSystemAccess::GetTemporaryFileName("dat");  // this process holds the counter: 0
    std::vector<std::string> names;
    {
        // Both children run while this process draws in the loop below, so three processes compete
        // for numbers.
        ChildProcess a("draw:40");
        ChildProcess b("draw:40");
        for (int i = 0; i < 40; ++i)
            names.emplace_back(MyFileSystemAccess::GetTemporaryFileName("dat").name.GetCString());
        std::string output;
        EXPECT_EQ(a.Finish(output), 0);
        for (const std::string& line : Lines(output))
            names.push_back(line);
        EXPECT_EQ(b.Finish(output), 0);
        for (const std::string& line : Lines(output))
            names.push_back(line);
    }
    std::set<std::string> expected;
    // Three times 40 draws give 120 names, numbered 1 to 120 because 0 went to the draw at the
    // top.
    for (int i = 1; i <= 120; ++i)
        expected.insert("Document_" + std::to_string(i) + ".dat");
    // Both checks are needed: 120 names that form exactly the expected set of 120 leave no room
    // for a duplicate or a gap.
    EXPECT_EQ(names.size(), 120u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST_F(FileSystemTest, AnEndedProcessLeavesNoHolderBehind)
{
    // The test process draws no name itself here; if it did, it would hold the counter and no
    // child could be first.
    const std::string folder = env.TemporaryFolder();
    std::string output;
    // No process holds the counter yet: the child is first, cleans, counts from 0.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteWholeFile(folder + "/stale.txt", "");
    EXPECT_EQ(ChildProcess("draw:1").Finish(output), 0);
    EXPECT_EQ(output, "Document_0.dat\n");
    EXPECT_FALSE(PathExists(folder + "/stale.txt"));

    // It has ended, so the next one is first again.
    WriteWholeFile(folder + "/stale.txt", "");
    // The name Document_0.dat is given out again: the earlier child's file was removed along with
    // the stale one before the count restarted.
    EXPECT_EQ(ChildProcess("draw:1").Finish(output), 0);
    EXPECT_EQ(output, "Document_0.dat\n");
    EXPECT_FALSE(PathExists(folder + "/stale.txt"));

    // One that skips the cleanup leaves the folder alone even when first.
    WriteWholeFile(folder + "/stale.txt", "");
    EXPECT_EQ(ChildProcess("skip-draw:1").Finish(output), 0);
    EXPECT_TRUE(PathExists(folder + "/stale.txt"));
}

}  // namespace
