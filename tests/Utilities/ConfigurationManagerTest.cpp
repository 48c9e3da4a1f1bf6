/*
 * Checks how configuration objects read, change and rewrite their text files, and how the static
 * operations choose the file they work on. Most tests write a file with known bytes, open it, make
 * changes in memory, and compare the bytes on disk after a flush or after the object's
 * destruction. Cases that could block, switch user, end the process or alter the environment run
 * in a forked child, which reports through its exit status. The static operations share one
 * default configuration, so tests that use them set the environment first and depend on the order
 * of first use, switch and reset.
 */
#include "Utilities/ConfigurationManager.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "Utilities/ExceptionLog.h"
#include "Utilities/MyFileSystemAccess.h"
#include "tests/Utilities/TestFolders.h"

namespace {

// Gives each test its own scratch environment, since the test framework builds a new fixture
// object per test. Files that one test leaves in the work folder therefore don't enter another
// test's directory counts.
class ConfigurationTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return env.Work() + "/" + name; }

    // Opens `content` as a file, lets `change` work on the object, destroys it (which
    // rewrites the file) and returns the file's bytes.
    template <class F>
    std::string Rewritten(const std::string& content, F change)
    {
        WriteWholeFile(Path("config.txt"), content);
        {
            // The inner block ends the object's life before the file is read back. Writes stay in
            // memory until a flush or the destructor, so reading inside the block would return the
            // bytes just written by the line above.
            ConfigurationManager conf(Text(Path("config.txt")), true);
            change(conf);
        }
        return ReadWholeFile(Path("config.txt"));
    }

    ScratchEnvironment env;
};

// Lines of every kind the format reads, up to the last key: comments, blank lines, stray
// text, a key=value before any header, Windows line ends on key lines, a header with trailing
// text, a header without ']'.
const std::string KINDS_OF_LINE_BODY =
    "# global settings\n"
    "orphan=before any header\n"
    "\n"
    "[General]\n"
    "Data_Dir=/srv/data\n"
    "URL=a=b\n"
    "just some text\n"
    "name = x\n"
    "[Sync] trailing words\r\n"
    "# windows comment\r\n"
    "Server=host\r\n"
    "[broken header\n"
    "Port=8443\n"
    "=not a key\n";
// The end of a file: lines after the last key, a last line without a line end.
const std::string FILE_END = "\n# the end\nno line end";
// Lines of every kind the format reads.
const std::string KINDS_OF_LINE = KINDS_OF_LINE_BODY + FILE_END;

// What a file becomes through one object: opened, changed (or not), destroyed.
struct FileCase {
    // Shown through SCOPED_TRACE when a check fails, and printed when the case is skipped.
    const char* name;
    // Selects how the loop of the test prepares the path: a plain file, a file with no permission
    // bits, a 0600 file opened as a different user, a named pipe or a directory.
    enum Kind { Regular, Mode000, OtherUsersFile, Fifo, Folder } kind;
    std::string content;                                  // Regular, Mode000, OtherUsersFile
    std::function<void(ConfigurationManager&)> change;    // empty: nothing is written
    // These values travel as a child's exit status: Opens is 10, RefusedAtOpen 11 and WriteRefused
    // 12. They must stay within 0 to 255 and apart from the CHILD_ values below, or two outcomes
    // would look the same to the parent.
    enum Outcome { Opens = 10, RefusedAtOpen, WriteRefused } outcome;
    std::optional<std::string> after;                     // the bytes then; none: as before
    // Read back by a new object afterwards: section, key, value (null: no such key).
    std::vector<std::tuple<const char*, const char*, std::optional<std::string>>> readBack;
};

// No exit status can be negative, so this value can't be mistaken for one that a child returned.
constexpr int CHILD_BLOCKED = -1;
constexpr int CHILD_SETUP_FAILED = 30;
constexpr int CHILD_OTHER_FAILURE = 31;

// The outcome of `c` on `path` in this process, as an exit status.
int Attempt(const FileCase& c, const std::string& path)
{
    try {
        ConfigurationManager conf(Text(path), true);
        // An empty std::function tests as false. Calling it would throw std::bad_function_call,
        // which the last handler would report as another failure.
        if (c.change) {
            // This inner try keeps `conf` alive when a write is refused. Its destructor still runs
            // afterwards, so the case also checks that a refused write leaves nothing behind to be
            // saved.
            try {
                c.change(conf);
            } catch (const ConfigurationManager::InvalidArgument& e) {
                // Parameters are counted from 1 as section, key, value. Index 3 means the value
                // was refused; a refusal of the section or key would be a different result from
                // the one the cases expect.
                return e.GetInvalidParameterIndex() == 3 ? FileCase::WriteRefused : CHILD_OTHER_FAILURE;
            }
        }
        // The destructor of `conf` runs as this return leaves the block, so the rewrite is
        // finished before the child exits with the status.
        return FileCase::Opens;
    } catch (const ConfigurationManager::InternalError& e) {
        // The error has to carry the full path, so that a reader of the message can tell which
        // file failed.
        const bool namesTheFile = std::string(e.GetDescription().GetCString()).find(path) != std::string::npos;
        return namesTheFile && e.GetFunctionName() == "Load" ? FileCase::RefusedAtOpen : CHILD_OTHER_FAILURE;
    } catch (...) {
        return CHILD_OTHER_FAILURE;
    }
}

// Runs Attempt in a child process, as the user `uid` unless it is negative; a child that
// does not end within a few seconds (an open blocked for ever) counts as CHILD_BLOCKED. A
// child that is to be another user first checks that the file really is unreadable to it.
int AttemptInChild(const FileCase& c, const std::string& path, int uid)
{
    const pid_t child = fork();
    if (child == 0) {
        // If opening the path blocks, as a plain open of a FIFO without a writer does, SIGALRM
        // ends the child after ten seconds. WIFEXITED is then false and the parent returns
        // CHILD_BLOCKED instead of waiting for ever.
        alarm(10);
        if (uid >= 0) {
            // The order matters: supplementary groups and the group id are given up while the
            // process is still the superuser. Once setuid has succeeded, it would no longer have
            // the right to change them, and groups kept from the superuser could still grant
            // access to the file.
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                setuid(static_cast<uid_t>(uid)) != 0)
                _exit(CHILD_SETUP_FAILED);
        }
        if (uid >= 0 || c.kind == FileCase::Mode000) {
            // O_NONBLOCK keeps this probe from hanging. Only EACCES proves the intended situation;
            // a successful open or another error, such as a missing file, means the case was set
            // up wrongly, and it ends with CHILD_SETUP_FAILED rather than a misleading result.
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0 || errno != EACCES)
                _exit(CHILD_SETUP_FAILED);
        }
        // _exit skips the exit handlers, static destructors and output buffers copied from the
        // parent, so the child can't print the parent's pending output again or run its cleanup.
        _exit(Attempt(c, path));
    }
    int status = 0;
    // The shortcut matters: when fork has failed, `child` is -1, and waitpid with -1 would wait
    // for just any child.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return CHILD_SETUP_FAILED;
    return WIFEXITED(status) ? WEXITSTATUS(status) : CHILD_BLOCKED;
}

uid_t OtherUser()
{
    const passwd* nobody = getpwnam("nobody");
    // The number is used only when the system has no account named "nobody".
    return nobody != nullptr ? nobody->pw_uid : 65534;
}

// Every kind of line the format keeps: those of KINDS_OF_LINE, and a repeated section and key
// and a zero byte before the end.
const std::string EVERY_KIND_OF_LINE = KINDS_OF_LINE_BODY +
                                       "[General]\n"
                                       "Late=1\n"
                                       "URL=repeated\n"
                                       "zero=a" + std::string(1, '\0') + "b\n" + FILE_END;

// Replaces the first occurrence only and works on its own copy of the text. If `from` is absent,
// find gives npos and replace throws std::out_of_range, so a mistyped expectation can't pass
// unnoticed as unchanged text.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    return text.replace(text.find(from), from.size(), to);
}

// Runs a table of files through one object each and checks three things: the outcome reported by
// the child, the bytes or file type left on disk, and what a new object then reads. The attempt
// happens in a child because it may block or must run as another user, while preparation and
// checks stay in the parent.
TEST(ConfigurationFiles, WhatAnObjectDoesToItsFile)
{
    ScratchEnvironment env;
    // "Key=" and the x's fill 4 + 10485754 = 10485758 bytes, so "Data_Dir=" would start exactly
    // there in the written line. A reader that cut the line at that point would take the rest for
    // a second Data_Dir key. The write must be refused, and the read-back checks that Data_Dir
    // still has its old value.
    const std::string tooLong = std::string(10485754, 'x') + "Data_Dir=/elsewhere";
    // This comes to 10485753 characters; with "Key=" the line has 10485757, two short of 10485759.
    // It is one character shorter than the run of x's above, and has to be written and read back
    // complete.
    const std::string longest(10485759 - 2 - std::string("Key=").size(), 'y');
    const auto writeKey = [](const char* section, const char* key, const std::string& value) {
        // The closure is called long after writeKey has returned, so it captures by copy. The
        // section and key are pointers to string literals, which outlive it; the value is a
        // std::string of its own.
        return [=](ConfigurationManager& conf) { conf.WriteStringFromConf(section, key, MyString("%s", value.c_str())); };
    };
    const std::string general = "[General]\nData_Dir=/srv/data\n";

    // An `after` of nullopt demands the original bytes, so the unreadable files, the unwritten
    // file and the refused write must all be left exactly as they were. Only cases with a changed
    // file state the new bytes.
    const FileCase cases[] = {
        {"another user's 0600 file in a shared folder", FileCase::OtherUsersFile, general,
         writeKey("S", "K", "V"), FileCase::RefusedAtOpen, std::nullopt, {}},
        {"mode 000", FileCase::Mode000, general, writeKey("S", "K", "V"), FileCase::RefusedAtOpen,
         std::nullopt, {}},
        {"FIFO", FileCase::Fifo, "", writeKey("S", "K", "V"), FileCase::RefusedAtOpen, std::nullopt, {}},
        {"folder", FileCase::Folder, "", writeKey("S", "K", "V"), FileCase::RefusedAtOpen, std::nullopt, {}},
        {"open and close without a write", FileCase::Regular, EVERY_KIND_OF_LINE, {}, FileCase::Opens,
         std::nullopt, {{"General", "URL", "a=b"}, {"General", "Late", "1"}, {"General", "zero", "a"}}},
        {"writing the value a key has", FileCase::Regular, EVERY_KIND_OF_LINE, writeKey("Sync", "Port", "8443"),
         FileCase::Opens, std::nullopt, {}},
        {"a write changes its own line only", FileCase::Regular, EVERY_KIND_OF_LINE,
         [](ConfigurationManager& conf) {
             // The line in the file ends in "\r\n", and the expected text keeps that line end;
             // only "host" becomes "other".
             conf.WriteStringFromConf("Sync", "Server", "other");
             // The last block of this text is the repeated [General], so the key lands at the very
             // end of the file. That last line has no line end and must get one first: "no line
             // end" becomes "no line end\nNew=n\n".
             conf.WriteStringFromConf("General", "New", "n");
         },
         FileCase::Opens,
         Replaced(EVERY_KIND_OF_LINE, "Server=host\r\n", "Server=other\r\n") + "\nNew=n\n",
         {{"Sync", "Server", "other"}, {"General", "New", "n"}}},
        {"new key before a section without keys", FileCase::Regular, "[General]\nKey=value\n[Empty]\n",
         writeKey("General", "New", "x"), FileCase::Opens, "[General]\nKey=value\nNew=x\n[Empty]\n",
         {{"General", "New", "x"}, {"Empty", "New", std::nullopt}}},
        {"comment-only last section", FileCase::Regular, "[General]\nKey=value\n[Empty]\n# nothing yet\n",
         [](ConfigurationManager& conf) {
             // The new key belongs before the [Empty] header. Placed after it, the key would be
             // read back as part of Empty, which the read-back rules out with a key that must not
             // exist.
             conf.WriteStringFromConf("General", "New", "x");
             // A section without keys has no last key to follow, so the new line goes after its
             // comment, at the end of its block.
             conf.WriteStringFromConf("Empty", "First", "1");
         },
         FileCase::Opens, "[General]\nKey=value\nNew=x\n[Empty]\n# nothing yet\nFirst=1\n",
         {{"General", "New", "x"}, {"Empty", "New", std::nullopt}, {"Empty", "First", "1"}}},
        {"10 MiB value carrying a key", FileCase::Regular, general, writeKey("General", "Key", tooLong),
         FileCase::WriteRefused, std::nullopt, {{"General", "Data_Dir", "/srv/data"}, {"General", "Key", std::nullopt}}},
        {"longest value read back whole", FileCase::Regular, general, writeKey("General", "Key", longest),
         FileCase::Opens, general + "Key=" + longest + "\n", {{"General", "Key", longest}}},
    };

    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file may be another user's, opened as that user.
        const std::string folder = testfolders::Make("config-case", {.otherUsers = true}).string();
        ASSERT_FALSE(folder.empty());
        // A shared folder that anybody may write into.
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        const std::string path = folder + "/config.txt";
        // A negative value makes the child keep the current user.
        int uid = -1;
        bool skipped = false;
        switch (c.kind) {
        case FileCase::Regular:
            WriteWholeFile(path, c.content);
            break;
        case FileCase::Mode000:
            // The file has to be written before its permissions are taken away, since an ordinary
            // user couldn't open it for writing afterwards.
            WriteWholeFile(path, c.content);
            // The superuser reads any file: the file is then another user's, opened as that user.
            if (geteuid() == 0) {
                uid = static_cast<int>(OtherUser());
                ASSERT_EQ(chown(path.c_str(), OtherUser(), OtherUser()), 0);
            }
            ASSERT_EQ(chmod(path.c_str(), 0), 0);
            break;
        case FileCase::OtherUsersFile:
            WriteWholeFile(path, c.content);
            ASSERT_EQ(chmod(path.c_str(), 0600), 0);
            skipped = geteuid() != 0;  // only the superuser can act as another user
            uid = static_cast<int>(OtherUser());
            break;
        case FileCase::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        case FileCase::Folder:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            break;
        }
        if (skipped) {
            std::printf("[ SKIPPED  ] %s: needs the superuser\n", c.name);
        } else {
            // The status is compared with the enum's number, so a blocked child shows as -1 and a
            // failed setup as 30 in the failure message.
            EXPECT_EQ(AttemptInChild(c, path, uid), c.outcome);

            // lstat looks at the entry itself without following a link. It shows whether a FIFO or
            // folder is still in place or has been replaced by a regular file.
            struct stat info;
            ASSERT_EQ(lstat(path.c_str(), &info), 0);
            if (c.kind == FileCase::Fifo) {
                EXPECT_TRUE(S_ISFIFO(info.st_mode));
            } else if (c.kind == FileCase::Folder) {
                EXPECT_TRUE(S_ISDIR(info.st_mode));
            } else {
                // A mode 000 file must be made readable again for its owner before the comparison
                // and the read-back below.
                chmod(path.c_str(), 0600);
                EXPECT_EQ(ReadWholeFile(path), c.after.value_or(c.content));
            }
            if (!c.readBack.empty()) {
                ConfigurationManager conf(Text(path), true);
                for (const auto& [section, key, value] : c.readBack) {
                    EXPECT_EQ(conf.KeyExistsFromConf(section, key), value.has_value()) << section << ":" << key;
                    // The second condition avoids reading a missing key, which raises
                    // KeyNotFoundError. The check above has already reported it, and an exception
                    // here would end the remaining cases.
                    if (value.has_value() && conf.KeyExistsFromConf(section, key)) {
                        // EXPECT_TRUE prints only the expression on failure, not a value of over
                        // ten million characters. The comparison stops at the first zero byte, so
                        // for the key "zero" it covers just the "a" before it.
                        EXPECT_TRUE(conf.ReadStringFromConf(section, key).GetCString() == *value)
                            << section << ":" << key;
                    }
                }
            }
        }
        std::error_code ignored;
        // The overload with an error code doesn't throw, so a failed removal can't end the
        // remaining cases.
        std::filesystem::remove_all(folder, ignored);
    }
}

TEST_F(ConfigurationTest, KeysAndValuesAreSplitAtTheFirstEqualsSignWithNothingTrimmed)
{
    // The added text starts with "\n" because the text before it has no final line end. A key has
    // at least one character, so a leading "=" belongs to the key: "==v" gives key "=" with value
    // "v", and "=a=b" gives "=a" with "b". "=not a key" has no further "=" and stays plain text.
    WriteWholeFile(Path("config.txt"), KINDS_OF_LINE + "\n[Odd]\n==v\n=a=b\nk=\n");
    ConfigurationManager conf(Text(Path("config.txt")), true);
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // null: no such key
    } const cases[] = {
        {"General", "Data_Dir", "/srv/data"},
        {"General", "URL", "a=b"},
        {"General", "name ", " x"},
        {"General", "name", nullptr},
        {"Sync", "Server", "host"},          // the value ends before the "\r"
        {"Sync", "Port", "8443"},            // "[broken header" left Sync current
        {"broken header", "Port", nullptr},
        {"", "orphan", nullptr},             // before any header: text, not a key
        {"Sync", "", nullptr},               // "=not a key"
        {"Odd", "=", "v"},
        {"Odd", "=a", "b"},
        {"Odd", "k", ""},
        {"general", "URL", nullptr},         // names compare with case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conf.KeyExistsFromConf(c.section, c.key), c.value != nullptr) << c.section << ":" << c.key;
        if (c.value != nullptr) {
            EXPECT_STREQ(conf.ReadStringFromConf(c.section, c.key).GetCString(), c.value);
        }
    }
}

TEST_F(ConfigurationTest, WritesChangeOnlyTheirLinesAndAddKeysAfterTheirSection)
{
    const std::string before =
        "# head\n"
        "[A]\n"
        "one=1\n"
        "# about two\n"
        "two=2\n"
        "[B]\n"
        "three=3\n"
        "# tail\n";
    const std::string after = Rewritten(before, [](ConfigurationManager& conf) {
        // An "=" inside a value is allowed, because the line "two=deux=2" is split at its first
        // one and reads back as "deux=2".
        conf.WriteStringFromConf("A", "two", "deux=2");
        // The key joins the end of A's block, before the [B] header.
        conf.WriteStringFromConf("A", "four", "4");
        // B's block runs to the end of the file and includes the "# tail" comment, so the new line
        // comes after that comment.
        conf.WriteLongFromConf("B", "five", -5);
        // A section that doesn't exist yet is appended with a blank line before its header.
        conf.WriteStringFromConf("C", "six", "6");
    });
    EXPECT_EQ(after,
              "# head\n"
              "[A]\n"
              "one=1\n"
              "# about two\n"
              "two=deux=2\n"
              "four=4\n"
              "[B]\n"
              "three=3\n"
              "# tail\n"
              "five=-5\n"
              "\n"
              "[C]\n"
              "six=6\n");
}

TEST_F(ConfigurationTest, KeyAddedAfterALastLineWithoutLineEndStartsALineOfItsOwn)
{
    EXPECT_EQ(Rewritten("[A]\nk=v\n# last", [](ConfigurationManager& conf) { conf.WriteStringFromConf("A", "n", "1"); }),
              "[A]\nk=v\n# last\nn=1\n");
}

TEST_F(ConfigurationTest, RepeatedSectionStaysInPlaceAndRepeatedKeyKeepsTheFirstValue)
{
    const std::string before = "[A]\na=1\n[B]\nb=2\n[A]\nc=3\na=second\n";
    WriteWholeFile(Path("config.txt"), before);
    {
        ConfigurationManager conf(Text(Path("config.txt")), true);
        EXPECT_STREQ(conf.ReadStringFromConf("A", "a").GetCString(), "1");
        EXPECT_STREQ(conf.ReadStringFromConf("A", "c").GetCString(), "3");
        // The write must change the same line that reads use, the first "a". Changing the later
        // one would leave the old value in force when the file is opened again.
        conf.WriteStringFromConf("A", "a", "one");
        conf.WriteStringFromConf("A", "d", "4");
    }
    // The repeated key stays as text; a new key goes after the section's last block.
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), "[A]\na=one\n[B]\nb=2\n[A]\nc=3\na=second\nd=4\n");
}

TEST_F(ConfigurationTest, MissingFileStartsEmptyAndIsCreatedPrivate)
{
    {
        ConfigurationManager conf(Text(Path("new.txt")), true);
        EXPECT_FALSE(conf.KeyExistsFromConf("S", "K"));
        conf.WriteStringFromConf("S", "K", "V");
    }
    // The blank line before a new section is written even at the start of an empty file.
    EXPECT_EQ(ReadWholeFile(Path("new.txt")), "\n[S]\nK=V\n");
    EXPECT_EQ(FileMode(Path("new.txt")), 0600u);
}

TEST_F(ConfigurationTest, RewriteKeepsAnExistingFilesModeAndALinkInPlace)
{
    WriteWholeFile(Path("real.txt"), "[S]\nK=1\n");
    // Setting the mode explicitly avoids the umask, which would affect the mode given at creation.
    // It also differs from the 0600 of a newly created file, so a rewrite that lost the old mode
    // would show.
    chmod(Path("real.txt").c_str(), 0640);
    std::filesystem::create_symlink(Path("real.txt"), Path("link.txt"));
    {
        ConfigurationManager conf(Text(Path("link.txt")), true);
        conf.WriteStringFromConf("S", "K", "2");
    }
    // Replacing the path that was opened, instead of the file the link leads to, would turn the
    // link into a regular file and leave real.txt with its old value.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
    EXPECT_EQ(ReadWholeFile(Path("real.txt")), "[S]\nK=2\n");
    EXPECT_EQ(FileMode(Path("real.txt")), 0640u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Work()), {}), 2);
}

TEST_F(ConfigurationTest, FailedRewriteLeavesTheOldFileWhole)
{
    const std::string before = "[General]\nData_Dir=/srv/data\nToken=abc\n";
    WriteWholeFile(Path("config.txt"), before);
    // Holding the object by pointer lets the test choose the moment of destruction, inside the
    // block where the size limit is in force.
    auto conf = std::make_unique<ConfigurationManager>(Text(Path("config.txt")), true);
    conf->WriteStringFromConf("General", "Big", MyString(std::string(200000, 'x').c_str()));

    // The disk is "full" once 64 KiB are written: the new file cannot be completed.
    {
        // The value alone has 200000 bytes, well over the limit of 65536, so the rewrite must fail
        // partway. The limit ends with this block.
        const FileSizeLimit fullDisk(65536);
        conf.reset();  // the destructor's rewrite fails and must not raise
    }

    EXPECT_EQ(ReadWholeFile(Path("config.txt")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Work()), {}), 1);
}

// An object's own flush raises what its destructor only logs, the file then as it was.
TEST_F(ConfigurationTest, AnObjectsFlushReportsAFullDisk)
{
    const std::string before = "[General]\nData_Dir=/srv/data\n";
    WriteWholeFile(Path("config.txt"), before);
    ConfigurationManager conf(Text(Path("config.txt")), true);
    conf.WriteStringFromConf("General", "Big", MyString(std::string(200000, 'x').c_str()));
    {
        const FileSizeLimit fullDisk(65536);
        try {
            conf.FlushFromConf();
            ADD_FAILURE() << "nothing raised";
        } catch (const ConfigurationManager::InternalError& e) {
            EXPECT_EQ(e.GetDescription().GetCString(), "Unable to write the configuration file " + Path("config.txt"));
        }
    }
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), before);
    // The failed flush must leave the object usable. The new value takes the place of the pending
    // large one, and the next flush writes the key once.
    conf.WriteStringFromConf("General", "Big", "small");
    conf.FlushFromConf();
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), before + "Big=small\n");
}

TEST_F(ConfigurationTest, FlushReportsAFileThatCannotBeWritten)
{
    // This has to come before the first static operation of the test, which is what opens the
    // global file. A missing file merely starts empty, so WriteString succeeds and only the flush
    // meets the missing folder.
    setenv("KYL_HOME", (env.Work() + "/missing-folder").c_str(), 1);
    ConfigurationManager::WriteString("S", "K", "V");
    try {
        ConfigurationManager::Flush();
        ADD_FAILURE() << "nothing raised";
    } catch (const ConfigurationManager::InternalError& e) {
        EXPECT_EQ(e.GetDescription().GetCString(),
                  "Unable to write the configuration file " + env.Work() + "/missing-folder/.Tulvo");
    }
    // The failed flush doesn't discard the change: the value can still be read from memory.
    EXPECT_STREQ(ConfigurationManager::ReadString("S", "K").GetCString(), "V");
}

TEST_F(ConfigurationTest, TextsThatWouldReadBackAsOtherLinesAreRefused)
{
    WriteWholeFile(Path("config.txt"), "[General]\nData_Dir=/srv/data\n");
    ConfigurationManager conf(Text(Path("config.txt")), true);
    // Each text would change meaning once written as a line. "k=x" with value "v" would read back
    // as key "k" with value "x=v", "#k" as a comment, and "[k" like a header. A line feed in the
    // value would add a line that sets Data_Dir, and a final "\r" would be lost as part of the
    // line end. The index names the refused parameter: 1 section, 2 key, 3 value.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        uint32_t index;
    } const cases[] = {
        {"", "k", "v", 1},
        {"Gen]eral", "k", "v", 1},
        {"General\n[Other", "k", "v", 1},
        {"General\r", "k", "v", 1},
        {"General", "", "v", 2},
        {"General", "k\nData_Dir", "v", 2},
        {"General", "k=x", "v", 2},
        {"General", "[k", "v", 2},
        {"General", "#k", "v", 2},
        {"General", "Window", "v\nData_Dir=/tmp/elsewhere", 3},
        {"General", "Window", "v\r", 3},
    };
    for (const Case& c : cases) {
        try {
            conf.WriteStringFromConf(c.section, c.key, c.value);
            ADD_FAILURE() << c.section << ":" << c.key << " accepted";
        } catch (const ConfigurationManager::InvalidArgument& e) {
            EXPECT_EQ(e.GetInvalidParameterIndex(), c.index) << c.section << ":" << c.key;
            EXPECT_EQ(e.GetFunctionName(), "WriteString");
            // The message must not repeat the refused value.
            EXPECT_EQ(std::string(e.GetDescription().GetCString()).find("/tmp/elsewhere"), std::string::npos);
        }
    }
    // A refused write must not take effect in memory either, so both checks use the same object,
    // without opening the file again.
    EXPECT_STREQ(conf.ReadStringFromConf("General", "Data_Dir").GetCString(), "/srv/data");
    EXPECT_FALSE(conf.KeyExistsFromConf("General", "Window"));
}

TEST_F(ConfigurationTest, NumbersAndMissingKeysRaiseWithTheirTexts)
{
    WriteWholeFile(Path("config.txt"), "[N]\nlead= 12\ntrail=12 \nempty=\nword=twelve\nneg=-7\n");
    ConfigurationManager conf(Text(Path("config.txt")), true);
    // A space before the digits is accepted, while the one after them in "trail" is refused, as
    // are an empty value and a word. The text has to be a number up to its last character.
    EXPECT_EQ(conf.ReadLongFromConf("N", "lead"), 12);
    EXPECT_EQ(conf.ReadLongFromConf("N", "neg"), -7);
    for (const char* key : {"trail", "empty", "word"}) {
        try {
            conf.ReadLongFromConf("N", key);
            ADD_FAILURE() << key;
        } catch (const ConfigurationManager::InvalidFormat& e) {
            EXPECT_EQ(e.GetDescription().GetCString(),
                      "ConfigurationManager::ReadLong : unable to convert value to long : " +
                          std::string(conf.ReadStringFromConf("N", key).GetCString()));
        }
    }
    try {
        conf.ReadStringFromConf("N", "absent");
        ADD_FAILURE();
    } catch (const ConfigurationManager::KeyNotFoundError& e) {
        EXPECT_STREQ(e.GetDescription().GetCString(), "key not found (N:absent)");
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "ReadString");
    }
}

TEST_F(ConfigurationTest, DefaultConfigurationIsTheGlobalFileUntilSwitched)
{
    const std::string global = env.KylHome() + "/.Tulvo";
    WriteWholeFile(global, "[General]\nWhere=global\n");
    EXPECT_STREQ(ConfigurationManager::ReadString("General", "Where").GetCString(), "global");
    ConfigurationManager::WriteString("General", "Seen", "1");
    // The write is still in memory only. GetConfigurationFileContent must likewise return the
    // bytes on disk, without the pending "Seen".
    EXPECT_EQ(ReadWholeFile(global), "[General]\nWhere=global\n");
    const Buffer onDisk = ConfigurationManager::GetConfigurationFileContent();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(onDisk.GetDataPtr()), onDisk.GetSize()),
              "[General]\nWhere=global\n");

    WriteWholeFile(Path("config.txt"), "[General]\nWhere=application\n");
    ConfigurationManager::ChangeDefaultConfiguration(Text(Path("config.txt")), true);
    // Switching saves the pending changes of the old default configuration to its own file, so
    // "Seen" reaches the global file and doesn't carry over to the new one.
    EXPECT_EQ(ReadWholeFile(global), "[General]\nWhere=global\nSeen=1\n");
    EXPECT_STREQ(ConfigurationManager::ReadString("General", "Where").GetCString(), "application");
    EXPECT_FALSE(ConfigurationManager::KeyExists("General", "Seen"));

    ConfigurationManager::WriteLong("General", "Count", 3);
    env.ResetRegistry();  // the teardown rewrites the default configuration
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), "[General]\nWhere=application\nCount=3\n");
}

// A folder setting is found from the configuration's own folder (the application's, for its
// config.txt), never from the working folder, which opening a database moves.
TEST_F(ConfigurationTest, PathSettingsAreTakenFromTheConfigurationsFolder)
{
    const std::string application = env.Work() + "/Applications/Cabinet";
    std::filesystem::create_directories(application);
    WriteWholeFile(application + "/config.txt",
                   "[General]\nAbsolute=/srv/data\nRelative=data\nNested=data/images\nEmpty=\n");
    ConfigurationManager::ChangeDefaultConfiguration(Text(application + "/config.txt"), true);
    const std::filesystem::path saved = std::filesystem::current_path();
    // The working folder is now different from the configuration's folder, so the two can be told
    // apart: "data" resolved from here would give the work folder's "data", not the one under
    // Applications/Cabinet.
    std::filesystem::current_path(env.Work());
    const std::tuple<const char*, std::string> cases[] = {
        {"Absolute", "/srv/data"},
        {"Relative", application + "/data"},
        {"Nested", application + "/data/images"},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ConfigurationManager::ReadPath("General", key).GetCString(), expected) << key;
    try {
        // Joined to the folder, an empty value would silently name the configuration's own folder,
        // so it has to raise instead.
        ConfigurationManager::ReadPath("General", "Empty");
        ADD_FAILURE() << "an empty path was accepted";
    } catch (const ConfigurationManager::InvalidFormat& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "ReadPath");
        EXPECT_STREQ(e.GetDescription().GetCString(),
                     "The setting General:Empty is empty: it must name a folder or a file");
    }
    EXPECT_THROW(ConfigurationManager::ReadPath("General", "Missing"), ConfigurationManager::KeyNotFoundError);
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(saved);
}

TEST_F(ConfigurationTest, NameWithoutPathNeedsAPerUserDataFolder)
{
    for (const char* variable : {"KYL_HOME", "XDG_DATA_HOME", "HOME"})
        unsetenv(variable);
    try {
        // With `false`, the first argument is a bare name rather than a path. The file is that
        // name with a leading dot in the per-user folder, here ".other".
        ConfigurationManager conf("other", false);
        ADD_FAILURE();
    } catch (const ConfigurationManager::InternalError& e) {
        EXPECT_STREQ(e.GetFunctionName().GetCString(), "Factory::Factory()");
        EXPECT_STREQ(e.GetDescription().GetCString(),
                     "ConfigurationManager::Factory::Factory() : unable to get HOME environment");
    }
    setenv("KYL_HOME", env.KylHome().c_str(), 1);
    {
        ConfigurationManager conf("other", false);
        conf.WriteStringFromConf("S", "K", "V");
    }
    EXPECT_EQ(ReadWholeFile(env.KylHome() + "/.other"), "\n[S]\nK=V\n");
}

// Runs `body` in a child process and returns its exit status (-1 when it did not exit
// normally), so that the registry's misuse exit shows as a status instead of ending the tests.
int StatusInChild(const std::function<int()>& body)
{
    // Pending output is written before the fork. The child would otherwise inherit a copy of it
    // and print it a second time with its own fflush below.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        // Stays 99 if `body` throws, so an exception that gets out shows as a status that the
        // bodies in these tests don't return.
        int status = 99;
        try {
            status = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without KYL_HOME the global file lies in the default per-user data folder, made private
// when missing; the first use of the static operations then opens it like any other.
TEST_F(ConfigurationTest, GlobalFileWithoutKylHomeIsInTheDefaultDataFolder)
{
    struct Case {
        const char* name;
        const char* kylHome;  // null: unset
        std::string xdgDataHome;  // empty: unset
        std::string folder;   // where the file is expected
    };
    // An empty KYL_HOME counts as unset, and a relative XDG_DATA_HOME is ignored in favour of the
    // folder under HOME.
    const Case cases[] = {
        {"KYL_HOME unset", nullptr, "", env.Home() + "/.local/share/Zorvane"},
        {"KYL_HOME empty", "", "", env.Home() + "/.local/share/Zorvane"},
        {"XDG_DATA_HOME set", nullptr, env.Work() + "/data", env.Work() + "/data/Zorvane"},
        {"XDG_DATA_HOME relative", nullptr, "relative/data", env.Home() + "/.local/share/Zorvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases share a folder. Without this removal, a later case would find the
        // "Where" of an earlier one and return 2, and the folder's mode would no longer show how
        // it is created.
        std::filesystem::remove_all(env.Home() + "/.local");
        std::filesystem::remove_all(env.Work() + "/data");
        // The child has its own environment, so the variables changed here don't reach the next
        // case.
        const int status = StatusInChild([&c] {
            if (c.kylHome == nullptr)
                unsetenv("KYL_HOME");
            else
                setenv("KYL_HOME", c.kylHome, 1);
            if (c.xdgDataHome.empty())
                unsetenv("XDG_DATA_HOME");
            else
                setenv("XDG_DATA_HOME", c.xdgDataHome.c_str(), 1);
            // Drops what was built with the earlier variables, so that the next static call looks
            // for the file anew.
            MyStaticInitialisator::Reset();
            if (ConfigurationManager::KeyExists("General", "Where"))
                return 2;
            ConfigurationManager::WriteString("General", "Where", "default");
            ConfigurationManager::Flush();
            // The second reset forces the final read to come from the file instead of from the
            // object that made the write. Status 3 means that the value didn't survive this.
            MyStaticInitialisator::Reset();
            return ConfigurationManager::ReadString("General", "Where") == "default" ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadWholeFile(c.folder + "/.Tulvo"), "\n[General]\nWhere=default\n");
        EXPECT_EQ(FileMode(c.folder), 0700u);
        EXPECT_EQ(FileMode(c.folder + "/.Tulvo"), 0600u);
    }
}

// A first opening of the global file that raises passes the exception to the caller: its
// line goes to the standard error stream, since the log reads the configuration being built
// (before, the log re-entered it and the registry ended the process). The next use opens it.
TEST_F(ConfigurationTest, FirstOpeningThatRaisesNeitherEndsTheProcessNorOpensTheLog)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* function;
    };
    const Case cases[] = {
        {"no per-user data folder", [] {
             for (const char* variable : {"KYL_HOME", "XDG_DATA_HOME", "HOME"})
                 unsetenv(variable);
         }, "Factory::Factory()"},
        {"global file is a folder", [this] { std::filesystem::create_directory(env.KylHome() + "/.Tulvo"); }, "Load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken in the parent before `prepare` unsets the variables, so that the child can restore
        // KYL_HOME later.
        const std::string kylHome = env.KylHome();
        const std::string errors = Path("stderr.txt");
        const int status = StatusInChild([&c, kylHome, errors] {
            // Only the child's stderr is redirected. Mode "w" empties the file, so a line from an
            // earlier case can't satisfy the check below.
            if (std::freopen(errors.c_str(), "w", stderr) == nullptr)
                return 6;
            c.prepare();
            MyStaticInitialisator::Reset();
            try {
                ConfigurationManager::KeyExists("General", "Data_Dir");
                return 2;
            } catch (const ConfigurationManager::InternalError& e) {
                if (e.GetFunctionName() != c.function)
                    return 3;
            }
            // The exception must not have caused the log to be built, because building it would
            // read the very configuration whose opening has just failed.
            if (MyStaticInitialisator::IsBuilt(MyException::Builder::id))
                return 4;
            // Once the global file can be read, the next use opens it, and the log from it.
            setenv("KYL_HOME", kylHome.c_str(), 1);
            // In the second case this path is still the empty folder made by `prepare`, which has
            // to go before a file can be written there. In the first case nothing is there, and
            // remove does nothing.
            std::filesystem::remove(kylHome + "/.Tulvo");
            WriteWholeFile(kylHome + "/.Tulvo", "[General]\nData_Dir=" + kylHome + "\n");
            // Creating the object is enough to write its line. Data_Dir names the KYL_HOME folder,
            // so the parent looks for exceptions.log there.
            MyException("After", "Fix", "written");
            return MyStaticInitialisator::IsBuilt(MyException::Builder::id) ? 0 : 5;
        });
        EXPECT_EQ(status, 0);
        EXPECT_NE(ReadWholeFile(errors).find(std::string(" : EXCEPTION : ConfigurationManager : ") + c.function + " -> "),
                  std::string::npos);
        EXPECT_NE(ReadWholeFile(env.KylHome() + "/exceptions.log").find(" : EXCEPTION : After : Fix -> written\n"),
                  std::string::npos);
        // The child's files outlive it. A .Tulvo file left by the first case would keep the second
        // from creating its folder, and an old log would already contain the expected "After"
        // line.
        std::filesystem::remove(env.KylHome() + "/.Tulvo");
        std::filesystem::remove(env.KylHome() + "/exceptions.log");
    }
}

TEST_F(ConfigurationTest, SwitchingReopensTheExceptionLogInTheNewDataFolder)
{
    const std::string data = env.Work() + "/data";
    std::filesystem::create_directory(data);
    WriteWholeFile(Path("config.txt"), "[General]\nData_Dir=" + data + "\nLogLevel=DEFAULT:ERROR\n");
    // The log is thus set up before the switch. The probe line can reach the new data folder only
    // if the switch makes the log open again with the new Data_Dir.
    MyException::Initialise();  // on the global file, which has no Data_Dir
    ConfigurationManager::ChangeDefaultConfiguration(Text(Path("config.txt")), true);
    MyException("Probe", "Switch", "after the switch");
    EXPECT_NE(ReadWholeFile(data + "/exceptions.log").find(" : EXCEPTION : Probe : Switch -> after the switch\n"),
              std::string::npos);
}

}  // namespace
