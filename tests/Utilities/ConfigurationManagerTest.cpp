#include "Utilities/ConfigurationManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "Utilities/ExceptionLog.h"
#include "Utilities/MyFileSystemAccess.h"

namespace {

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
            ConfigurationManager conf(Text(Path("config.txt")), true);
            change(conf);
        }
        return ReadWholeFile(Path("config.txt"));
    }

    ScratchEnvironment env;
};

// A file with every kind of line the format keeps: comments, blank lines, stray text, a
// key=value before any header, Windows line ends, a header with trailing text, a header
// without ']', lines after the last key and a last line without a line end.
const std::string EVERY_KIND_OF_LINE =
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
    "=not a key\n"
    "\n"
    "# the end\n"
    "no line end";

TEST_F(ConfigurationTest, UnchangedFileIsWrittenBackByteForByte)
{
    // Only key lines are written anew, with this platform's line end.
    std::string expected = EVERY_KIND_OF_LINE;
    expected.replace(expected.find("Server=host\r\n"), 13, "Server=host\n");
    EXPECT_EQ(Rewritten(EVERY_KIND_OF_LINE, [](ConfigurationManager&) {}), expected);
}

TEST_F(ConfigurationTest, KeysAndValuesAreSplitAtTheFirstEqualsSignWithNothingTrimmed)
{
    WriteWholeFile(Path("config.txt"), EVERY_KIND_OF_LINE + "\n[Odd]\n==v\n=a=b\nk=\n");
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
        conf.WriteStringFromConf("A", "two", "deux=2");
        conf.WriteStringFromConf("A", "four", "4");
        conf.WriteLongFromConf("B", "five", -5);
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

TEST_F(ConfigurationTest, RepeatedSectionJoinsTheFirstAndRepeatedKeyKeepsTheFirstValue)
{
    const std::string before = "[A]\na=1\n[B]\nb=2\n[A]\nc=3\na=second\n";
    WriteWholeFile(Path("config.txt"), before);
    {
        ConfigurationManager conf(Text(Path("config.txt")), true);
        EXPECT_STREQ(conf.ReadStringFromConf("A", "a").GetCString(), "1");
        EXPECT_STREQ(conf.ReadStringFromConf("A", "c").GetCString(), "3");
    }
    // The second [A] block moves behind the first one's keys; the repeated key stays in it as
    // text.
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), "[A]\na=1\n[A]\nc=3\na=second\n[B]\nb=2\n");
}

TEST_F(ConfigurationTest, MissingFileStartsEmptyAndIsCreatedPrivate)
{
    {
        ConfigurationManager conf(Text(Path("new.txt")), true);
        EXPECT_FALSE(conf.KeyExistsFromConf("S", "K"));
        conf.WriteStringFromConf("S", "K", "V");
    }
    EXPECT_EQ(ReadWholeFile(Path("new.txt")), "\n[S]\nK=V\n");
    EXPECT_EQ(FileMode(Path("new.txt")), 0600u);
}

TEST_F(ConfigurationTest, RewriteKeepsAnExistingFilesModeAndALinkInPlace)
{
    WriteWholeFile(Path("real.txt"), "[S]\nK=1\n");
    chmod(Path("real.txt").c_str(), 0640);
    std::filesystem::create_symlink(Path("real.txt"), Path("link.txt"));
    {
        ConfigurationManager conf(Text(Path("link.txt")), true);
        conf.WriteStringFromConf("S", "K", "2");
    }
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
    auto conf = std::make_unique<ConfigurationManager>(Text(Path("config.txt")), true);
    conf->WriteStringFromConf("General", "Big", MyString(std::string(200000, 'x').c_str()));

    // The disk is "full" once 64 KiB are written: the new file cannot be completed.
    {
        const FileSizeLimit fullDisk(65536);
        conf.reset();  // the destructor's rewrite fails and must not raise
    }

    EXPECT_EQ(ReadWholeFile(Path("config.txt")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Work()), {}), 1);
}

TEST_F(ConfigurationTest, FlushReportsAFileThatCannotBeWritten)
{
    setenv("KYL_HOME", (env.Work() + "/missing-folder").c_str(), 1);
    ConfigurationManager::WriteString("S", "K", "V");
    try {
        ConfigurationManager::Flush();
        ADD_FAILURE() << "nothing raised";
    } catch (const ConfigurationManager::InternalError& e) {
        EXPECT_EQ(e.GetDescription().GetCString(),
                  "Unable to write the configuration file " + env.Work() + "/missing-folder/.Tulvo");
    }
    EXPECT_STREQ(ConfigurationManager::ReadString("S", "K").GetCString(), "V");
}

TEST_F(ConfigurationTest, TextsThatWouldReadBackAsOtherLinesAreRefused)
{
    WriteWholeFile(Path("config.txt"), "[General]\nData_Dir=/srv/data\n");
    ConfigurationManager conf(Text(Path("config.txt")), true);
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
            EXPECT_EQ(std::string(e.GetDescription().GetCString()).find("/tmp/elsewhere"), std::string::npos);
        }
    }
    EXPECT_STREQ(conf.ReadStringFromConf("General", "Data_Dir").GetCString(), "/srv/data");
    EXPECT_FALSE(conf.KeyExistsFromConf("General", "Window"));
}

TEST_F(ConfigurationTest, NumbersAndMissingKeysRaiseWithTheirTexts)
{
    WriteWholeFile(Path("config.txt"), "[N]\nlead= 12\ntrail=12 \nempty=\nword=twelve\nneg=-7\n");
    ConfigurationManager conf(Text(Path("config.txt")), true);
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
    EXPECT_EQ(ReadWholeFile(global), "[General]\nWhere=global\n");
    const Buffer onDisk = ConfigurationManager::GetConfigurationFileContent();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(onDisk.GetDataPtr()), onDisk.GetSize()),
              "[General]\nWhere=global\n");

    WriteWholeFile(Path("config.txt"), "[General]\nWhere=application\n");
    ConfigurationManager::ChangeDefaultConfiguration(Text(Path("config.txt")), true);
    EXPECT_EQ(ReadWholeFile(global), "[General]\nWhere=global\nSeen=1\n");
    EXPECT_STREQ(ConfigurationManager::ReadString("General", "Where").GetCString(), "application");
    EXPECT_FALSE(ConfigurationManager::KeyExists("General", "Seen"));

    ConfigurationManager::WriteLong("General", "Count", 3);
    env.ResetRegistry();  // the teardown rewrites the default configuration
    EXPECT_EQ(ReadWholeFile(Path("config.txt")), "[General]\nWhere=application\nCount=3\n");
}

TEST_F(ConfigurationTest, NameWithoutPathNeedsKylHome)
{
    unsetenv("KYL_HOME");
    try {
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

TEST_F(ConfigurationTest, SwitchingReopensTheExceptionLogInTheNewDataFolder)
{
    const std::string data = env.Work() + "/data";
    std::filesystem::create_directory(data);
    WriteWholeFile(Path("config.txt"), "[General]\nData_Dir=" + data + "\nLogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();  // on the global file, which has no Data_Dir
    ConfigurationManager::ChangeDefaultConfiguration(Text(Path("config.txt")), true);
    MyException("Probe", "Switch", "after the switch");
    EXPECT_NE(ReadWholeFile(data + "/exceptions.log").find(" : EXCEPTION : Probe : Switch -> after the switch\n"),
              std::string::npos);
}

}  // namespace
