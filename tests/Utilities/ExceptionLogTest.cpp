/*
 * Tests the log that MyException writes, both the line each exception adds when it is built and
 * the levelled lines of MyException::Log. A test first writes a configuration with Configure, then
 * uses MyException, which on the GUI thread opens the log on first use or on Initialise, and
 * finally reads the file back. Configure therefore has to come before that first use.
 * ResetRegistry allows a fresh opening within the same test, while ReloadLogFile reopens the log
 * in place. Most checks skip the first 17 characters of a line, which hold the date and time.
 */
#include "Utilities/ExceptionLog.h"

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FilesTestSupport.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationManager.h"

namespace {

// The default configuration (the global file) names `data` as the data folder and holds
// `extra` lines in section General.
class ExceptionLogTest : public testing::Test {
protected:
    // Replaces the whole configuration file, so a second call leaves nothing of the first. `extra`
    // has to bring its own line feeds. With `withDataDir` false the folder is still created but
    // not named, which sends the log to standard error.
    void Configure(const std::string& extra, bool withDataDir = true)
    {
        std::filesystem::create_directories(data);
        WriteWholeFile(env.KylHome() + "/.Tulvo",
                       "[General]\n" + (withDataDir ? "Data_Dir=" + data + "\n" : std::string()) + extra);
    }
    std::string Log() const { return ReadWholeFile(data + "/exceptions.log"); }

    // Has to stay declared before `data`, whose initialiser calls env.Work(); members are
    // initialised in declaration order.
    ScratchEnvironment env;
    std::string data = env.Work() + "/data";
};

// Groups 1 to 5 are the date and time, and group 6 is all the text after the EXCEPTION mark, class
// and method included.
const std::regex EXCEPTION_LINE(R"((\d\d)/(\d\d)/(\d{4}), (\d\d)h(\d\d) : EXCEPTION : (.*))");
// The class part stops at the first colon, while the text after it may hold more of them.
// EXCEPTION is not among the names, so no single line can match both patterns.
const std::regex LEVELLED_LINE(R"(\d\d/\d\d/\d{4}, \d\dh\d\d : (DEBUG|INFO|ERROR) : ([^:]*) : (.*))");

TEST_F(ExceptionLogTest, LinesCarryTheLocalDateAndTheirFormat)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    // The stamp has a resolution of one minute, and the minute may turn between the write and the
    // check. Taking the time on both sides lets the line match either one.
    const time_t before = time(nullptr);
    // Building the temporary is enough to write the line; nothing is thrown.
    MyException("Buffer", "ReadData", "invalid read size");
    MyException::Log("Sync", 12, "levelled text");
    const time_t after = time(nullptr);

    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, EXCEPTION_LINE)) << lines[0];
    EXPECT_EQ(match[6], "Buffer : ReadData -> invalid read size");
    bool dateMatches = false;
    for (time_t t : {before, after}) {
        struct tm local;
        localtime_r(&t, &local);
        char expected[64];
        // tm_mon counts from 0 and tm_year from 1900, hence the two corrections.
        std::snprintf(expected, sizeof expected, "%02d/%02d/%04d, %02dh%02d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900, local.tm_hour, local.tm_min);
        // 17 is the width of the stamp: 10 for "dd/mm/yyyy", 2 for the comma and space, 5 for
        // "HHhMM".
        dateMatches = dateMatches || lines[0].compare(0, 17, expected) == 0;
    }
    EXPECT_TRUE(dateMatches) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], match, LEVELLED_LINE)) << lines[1];
    EXPECT_EQ(lines[1].substr(17), " : ERROR : Sync : levelled text");
}

// The program's texts are Windows-1252 inside; the log and the console that a user reads
// in a UTF-8 desktop get them as UTF-8, in every kind of line and on either stream.
TEST_F(ExceptionLogTest, LinesAreWrittenInUtf8)
{
    // The literal is split after some escapes because a hex escape takes in every hex digit that
    // follows: "\xe9es" would read the 'e' as part of the number. Byte 0x80 is the euro sign in
    // Windows-1252 and becomes the three bytes e2 82 ac.
    const std::string message = "La connexion \xe0 la base de donn\xe9" "es distante a \xe9" "chou\xe9 (\x80)";
    const std::string utf8 =
        "La connexion \xc3\xa0 la base de donn\xc3\xa9" "es distante a \xc3\xa9" "chou\xc3\xa9 (\xe2\x82\xac)";
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "exceptions.log" : "standard error");
        // Without a new registry the second round would go on with the log opened by the first and
        // never see the configuration that lacks Data_Dir.
        env.ResetRegistry();
        std::filesystem::remove(data + "/exceptions.log");
        Configure("LogLevel=DEFAULT:ERROR\n", toFile);
        testing::internal::CaptureStderr();
        MyException("Application", "Launch", Text(message));
        // Level 10 passes in both rounds: the file round has threshold 10 from DEFAULT:ERROR, and
        // the round on standard error has 5. The class name holds an accented byte as well, to
        // show that it is converted like the text.
        MyException::Log("Applic\xe9", 10, Text(message));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::vector<std::string> lines = Lines(toFile ? Log() : err);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(17), " : EXCEPTION : Application : Launch -> " + utf8);
        EXPECT_EQ(lines[1].substr(17), " : ERROR : Applic\xc3\xa9 : " + utf8);
    }
}

// A log an older program wrote in Windows-1252, or one it began and this one went on with:
// each line is kept, in UTF-8, and the lines already in UTF-8 as they were.
TEST_F(ExceptionLogTest, TheCutKeepsAnOlderLogsLinesInUtf8)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    // Opens the log once, so that in each case below the reload is what reads the prepared file.
    MyException::Initialise();
    const std::string old = "01/02/2020, 10h00 : EXCEPTION : Db : Open -> donn\xe9" "es \xe0 refaire \x80\n";
    const std::string oldInUtf8 = "01/02/2020, 10h00 : EXCEPTION : Db : Open -> donn\xc3\xa9" "es \xc3\xa0 refaire \xe2\x82\xac\n";
    const std::string now = "01/02/2026, 10h00 : ERROR : Db : d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80\n";
    std::string many, manyKept;
    for (int i = 0; i < 1200; ++i) {
        many += (i % 2 == 0 ? old : now);
        if (i >= 201)  // 1201 segments with the final line feed's empty one
            manyKept += (i % 2 == 0 ? oldInUtf8 : now);
    }
    // The mixed cases show that the encoding is decided line by line: an old line is converted
    // while its UTF-8 neighbours stay untouched. Converting a whole file at once would encode the
    // newer lines twice. The cut-short case also gains the line feed it lacks.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"older", old + old, oldInUtf8 + oldInUtf8},
        {"older then newer", old + now + now, oldInUtf8 + now + now},
        {"newer only", now + now, now + now},
        {"the older cut short", now + "d\xe9j\xe0", now + "d\xc3\xa9j\xc3\xa0\n"},
        {"past 1000 lines", many, manyKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(data + "/exceptions.log", c.before);
        MyException::ReloadLogFile();
        EXPECT_EQ(Log(), c.after);
        // Read again at the next opening, it stays as it is.
        MyException::ReloadLogFile();
        EXPECT_EQ(Log(), c.after);
    }
}

TEST_F(ExceptionLogTest, LevelsAreNamedByRange)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    // A threshold below every level used here.
    MyException::ReconfigureLogFile(Text(data + "/exceptions.log"), -100);
    // The names cover ranges: below 5 is DEBUG, 5 to 9 is INFO, 10 and above is ERROR. The values
    // -1 and 12 show that both ends are open, and 4, 5, 9 and 10 sit on the borders.
    const struct {
        MyException::LogLevel_t level;
        const char* name;
    } cases[] = {{-1, "DEBUG"}, {0, "DEBUG"}, {4, "DEBUG"}, {5, "INFO"}, {7, "INFO"},
                 {9, "INFO"},   {10, "ERROR"}, {12, "ERROR"}};
    for (const auto& c : cases)
        MyException::Log("C", c.level, MyString("%d", c.level));
    const std::vector<std::string> lines = Lines(Log());
    // Fatal on a mismatch, since the loop uses the line's index to look up its case.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(17), std::string(" : ") + cases[i].name + " : C : " +
                                           std::to_string(cases[i].level));
}

struct ThresholdCase {
    const char* logLevel;
    std::vector<std::pair<const char*, int>> expected;  // class, threshold
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* out)
{
    *out << '"' << c.logLevel << '"';
}

// Joins the existing fixture with a parameter, so that TEST_P can use Configure and the scratch
// environment.
class ThresholdTest : public ExceptionLogTest, public testing::WithParamInterface<ThresholdCase> {};

// GetLogLevel is the first use of the log here, so the first call also opens it and reads the
// configured levels.
TEST_P(ThresholdTest, LogLevelItemsGiveThePerClassThresholds)
{
    Configure(std::string("LogLevel=") + GetParam().logLevel + "\n");
    for (const auto& [name, threshold] : GetParam().expected)
        EXPECT_EQ(MyException::GetLogLevel(name), threshold) << GetParam().logLevel << " " << name;
}

// For a named class the first item wins (Sync:INFO then Sync:ERROR gives 5), but for DEFAULT the
// last one does (ERROR then DEBUG gives 0). Without a DEFAULT item other classes get 5. An unknown
// level name such as "Info" counts as 0, and an item without exactly two parts is skipped, so Sync
// and Db fall back to 10. Class names are matched exactly, case and leading space included: ",
// Sync:INFO" sets " Sync" and leaves "Sync" at 10.
INSTANTIATE_TEST_SUITE_P(
    LogLevel, ThresholdTest,
    testing::Values(ThresholdCase{"DEFAULT:ERROR,Sync:INFO", {{"Sync", 5}, {"Other", 10}, {"sync", 10}}},
                    ThresholdCase{"Sync:INFO,Sync:ERROR", {{"Sync", 5}, {"Other", 5}}},
                    ThresholdCase{"DEFAULT:ERROR,DEFAULT:DEBUG", {{"Other", 0}}},
                    ThresholdCase{"Sync:Info", {{"Sync", 0}}},
                    ThresholdCase{"Sync:INFO:x,Db,DEFAULT:ERROR", {{"Sync", 10}, {"Db", 10}}},
                    ThresholdCase{"DEFAULT:ERROR, Sync:INFO", {{"Sync", 10}, {" Sync", 5}}}));

// A line is written when its level is at least the threshold: Sync has 5, so 5 passes and 4 does
// not. Db has no item of its own and takes the 10 of DEFAULT, so 9 is dropped and 10 is kept.
TEST_F(ExceptionLogTest, ThresholdDecidesWhichLevelledLinesAreWritten)
{
    Configure("LogLevel=DEFAULT:ERROR,Sync:INFO\n");
    MyException::Log("Sync", 5, "sync info");
    MyException::Log("Sync", 4, "sync debug");
    MyException::Log("Db", 9, "db info");
    MyException::Log("Db", 10, "db error");
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(17), " : INFO : Sync : sync info");
    EXPECT_EQ(lines[1].substr(17), " : ERROR : Db : db error");
}

// The first start, which writes the missing "LogLevel", logs as every later start does.
TEST_F(ExceptionLogTest, MissingLogLevelIsWrittenWithItsDefaultAndAppliesAtOnce)
{
    Configure("");
    // INFO is 5 and "Application" falls under DEFAULT:ERROR, so this line is dropped, while the
    // same level passes for TOTO. The single line expected at the end rests on that.
    MyException::Log("Application", MyException::INFO, "Application : New Start");
    MyException::Log("TOTO", MyException::INFO, "toto info");
    EXPECT_EQ(MyException::GetLogLevel("Other"), 10);
    EXPECT_EQ(MyException::GetLogLevel("TOTO"), 5);
    EXPECT_EQ(MyException::GetLogLevel("TUTU"), 0);
    EXPECT_STREQ(ConfigurationManager::ReadString("General", "LogLevel").GetCString(),
                 "DEFAULT:ERROR,TOTO:INFO,TUTU:DEBUG");
    // From here the levels come from the value that the first opening wrote, and must equal those
    // it applied itself.
    MyException::ReloadLogFile();
    EXPECT_EQ(MyException::GetLogLevel("Other"), 10);
    EXPECT_EQ(MyException::GetLogLevel("TOTO"), 5);
    EXPECT_EQ(MyException::GetLogLevel("TUTU"), 0);
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].substr(17), " : INFO : TOTO : toto info");
}

// An entry of several lines: each line carries the stamp, so none reads as a line of its own;
// a blank line of the text (a box's paragraph break) is left out, it would say nothing.
TEST_F(ExceptionLogTest, EveryLineOfAnEntryIsStamped)
{
    Configure("LogLevel=DEFAULT:INFO\n");
    // Only the first line names the class and method; the later ones carry the stamp and the
    // EXCEPTION mark alone. A levelled entry, in contrast, repeats its class on each line.
    MyException("Search", "Run", "first\nsecond\n\nfourth\n");
    // The middle line holds a single space and counts as blank too.
    MyException::Log("Sync", MyException::ERROR, "one\n \ntwo");
    const std::vector<std::string> lines = Lines(Log());
    const std::vector<std::string> expected = {" : EXCEPTION : Search : Run -> first", " : EXCEPTION : second",
                                               " : EXCEPTION : fourth", " : ERROR : Sync : one",
                                               " : ERROR : Sync : two"};
    ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 17), std::regex(R"(\d\d/\d\d/\d{4}, \d\dh\d\d)"))) << lines[i];
        EXPECT_EQ(lines[i].substr(17), expected[i]);
    }
}

// A callback's failure is logged once, as itself: the trigger's exception that carries it,
// and its copies, add no line. A failure that wrote no line of its own (not one of ours) is
// logged through the trigger's.
TEST_F(ExceptionLogTest, ACallbacksFailureIsLoggedOnceWithoutTheTriggersWrapping)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    const struct {
        bool ours;
        std::vector<std::string> expected;
    } cases[] = {
        {true, {" : EXCEPTION : Probe : Fail -> first"}},
        {false,
         {" : EXCEPTION : CallbackHandler : TriggerCallbacks -> CallbackHandler::TriggerCallbacks : An exception was "
          "generated during the trigger of the callbacks"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours ? "MyException" : "std::exception");
        // Each case starts from an empty file, so the count of lines below concerns that case
        // alone.
        WriteWholeFile(data + "/exceptions.log", "");
        MyException::ReloadLogFile();
        CallbackHandler handler;
        // The callback gets the address of this local copy as its user pointer; it outlives the
        // trigger call that reads it.
        bool ours = c.ours;
        handler.RegisterCallback(
            [](void*, void* user) {
                if (*static_cast<bool*>(user))
                    throw MyException("Probe", "Fail", "first");
                throw std::runtime_error("first");
            },
            &ours);
        // The wrapper is caught by reference because a catch by value would copy it, and in the
        // std::exception case a copy writes a line of its own, which would make two lines instead
        // of one.
        try {
            handler.TriggerCallbacks(nullptr, false);
            ADD_FAILURE() << "the trigger raised nothing";
        } catch (const CallbackHandler::ExceptionGenerated& wrapped) {
            EXPECT_NE(wrapped.GetFirstFailure(), nullptr);
            // A copy of one that only wraps is as quiet as it (any other copy writes its line).
            if (c.ours) {
                const CallbackHandler::ExceptionGenerated copy(wrapped);
                EXPECT_NE(copy.GetFirstFailure(), nullptr);
            }
        }
        // The line count matters as much as the text: a second line would mean that the wrapper
        // was logged beside the failure it carries.
        const std::vector<std::string> lines = Lines(Log());
        ASSERT_EQ(lines.size(), c.expected.size()) << testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(17), c.expected[i]);
    }
}

TEST_F(ExceptionLogTest, DebugLevelsAreListedWhenTheLogClassLetsThemThrough)
{
    // The list is written at DEBUG level under the class LOG, so it needs a threshold of 0 for
    // that class. With DEFAULT:ERROR, as in most other tests here, it stays out of the log and
    // does not disturb their line counts.
    Configure("LogLevel=DEFAULT:DEBUG\n");
    MyException::Initialise();
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(17), " : DEBUG : LOG : Debug levels:");
    EXPECT_EQ(lines[1].substr(17), " : DEBUG : LOG :    - DEFAULT: 0");
}

TEST_F(ExceptionLogTest, WithoutDataDirTheLogGoesToStandardErrorAndReadsNoLevels)
{
    // The configured DEFAULT:DEBUG would give 0; the 5 expected below shows that the levels are
    // not read when no data folder is named.
    Configure("LogLevel=DEFAULT:DEBUG\n", false);
    testing::internal::CaptureStderr();
    MyException("Where", "Does", "this go");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" : EXCEPTION : Where : Does -> this go\n"), std::string::npos);
    EXPECT_EQ(MyException::GetLogLevel("Anything"), 5);
    EXPECT_FALSE(PathExists(data + "/exceptions.log"));
}

TEST_F(ExceptionLogTest, OpeningKeepsTheLast1000Segments)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    // The final line feed makes one more, empty, segment, which counts among the 1000. 1500 lines
    // are 1501 segments, of which 502 to 1501 stay, so the first line kept is 502. 999 lines are
    // exactly 1000 segments and lose nothing; 1000 lines are 1001 and lose the first.
    const struct {
        int lines;
        int firstKept;
    } cases[] = {{1500, 502}, {10, 1}, {999, 1}, {1000, 2}};
    for (const auto& c : cases) {
        std::string content;
        for (int i = 1; i <= c.lines; ++i)
            content += "line " + std::to_string(i) + "\n";
        WriteWholeFile(data + "/exceptions.log", content);
        MyException::ReloadLogFile();
        std::string expected;
        for (int i = c.firstKept; i <= c.lines; ++i)
            expected += "line " + std::to_string(i) + "\n";
        EXPECT_EQ(Log(), expected) << c.lines << " lines";
    }
}

// Each start opens the log again (and reloads it once the configuration is read): what is
// kept gains no empty line, only the line feed that a line cut short by a crash lacks.
TEST_F(ExceptionLogTest, OpeningsAddNoEmptyLine)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", ""},
        {"one\n", "one\n"},
        {"one\ntwo\n", "one\ntwo\n"},
        {"one\n\ntwo\n", "one\n\ntwo\n"},
        {"one\ncut sho", "one\ncut sho\n"},
        {"\n", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        WriteWholeFile(data + "/exceptions.log", c.before);
        // Three starts with two openings each make six passes over the same file, so a line feed
        // added at each opening would show up as several empty lines.
        for (int start = 0; start < 3; ++start) {
            env.ResetRegistry();
            MyException::Initialise();
            MyException::ReloadLogFile();
        }
        EXPECT_EQ(Log(), c.after);
    }
}

TEST_F(ExceptionLogTest, LogFileIsPrivate)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    EXPECT_EQ(FileMode(data + "/exceptions.log"), 0600u);

    // The second half covers a log that already exists with wider rights: opening it has to narrow
    // 0644 to 0600, not just create new files that way.
    env.ResetRegistry();
    chmod((data + "/exceptions.log").c_str(), 0644);
    MyException::Initialise();
    EXPECT_EQ(FileMode(data + "/exceptions.log"), 0600u);
}

TEST_F(ExceptionLogTest, ADeviceAsLogKeepsItsMode)
{
    // A helper may be asked to log to /dev/null; restricting it would deny it to every other
    // user of the machine.
    struct stat before;
    ASSERT_EQ(stat("/dev/null", &before), 0);
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    MyException::ReconfigureLogFile("/dev/null", 10);
    MyException::Log("Sync", 10, "gone");
    struct stat after;
    ASSERT_EQ(stat("/dev/null", &after), 0);
    // When the test runs with enough rights to have changed the device, the old mode is put back
    // before the check reports it, so a failing run does not leave /dev/null closed to others. The
    // mask 07777 keeps the permission bits and leaves out the file type.
    if ((after.st_mode & 07777) != (before.st_mode & 07777))
        chmod("/dev/null", before.st_mode & 07777);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
}

TEST_F(ExceptionLogTest, WorkerThreadsWriteOnlyOnceTheGuiThreadBuiltTheLog)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    // A start value that no threshold here uses, so the 5 checked below can only have come from
    // GetLogLevel.
    MyException::LogLevel_t seen = -100;
    std::thread early([&seen] {
        MyException("Worker", "Early", "lost");
        seen = MyException::GetLogLevel("Worker");
    });
    // Joining first makes the thread's write to `seen` visible here and ends its use of the log
    // before the checks.
    early.join();
    // The configuration says ERROR, which would be 10; 5 is the answer while the log is not built.
    // The worker's use must not build it either, and its line is lost rather than kept for later.
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(MyException::Builder::id));
    EXPECT_FALSE(PathExists(data + "/exceptions.log"));

    MyException::Initialise();
    std::thread late([] { MyException("Worker", "Late", "kept"); });
    late.join();
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(17), " : EXCEPTION : Worker : Late -> kept");
}

TEST_F(ExceptionLogTest, LinesOfManyThreadsStayWhole)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException::Initialise();
    std::vector<std::thread> threads;
    // 8 threads with 100 lines each make 800, half exceptions and half levelled lines at the
    // threshold of 10. That stays below the 1000 segments a reload keeps, so the trimming cannot
    // remove any of them.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                if (i % 2 == 0)
                    MyException("T", MyString("%d", t), MyString("exception %d", i));
                else
                    MyException::Log("T", 10, MyString("thread %d line %d", t, i));
            }
        });
    }
    // A reload in the middle waits for the lines being written and they wait for it. Its
    // trimming adds the one empty line of the final line feed.
    MyException::ReloadLogFile();
    for (std::thread& thread : threads)
        thread.join();
    size_t written = 0;
    size_t empty = 0;
    for (const std::string& line : Lines(Log())) {
        if (line.empty()) {
            ++empty;
            continue;
        }
        ++written;
        // A line mixed from two threads would most likely fit neither pattern, and the total below
        // catches lost or joined ones.
        EXPECT_TRUE(std::regex_match(line, EXCEPTION_LINE) || std::regex_match(line, LEVELLED_LINE)) << line;
    }
    EXPECT_EQ(written, 800u);
    EXPECT_LE(empty, 1u);
}

TEST_F(ExceptionLogTest, ReconfiguredLogWritesToItsOwnFileWithOneThreshold)
{
    Configure("LogLevel=DEFAULT:DEBUG,Sync:DEBUG\n");
    MyException::Initialise();
    const std::string own = env.Work() + "/bridge.log";
    // The single threshold replaces the per-class ones: Sync was at DEBUG, yet after this its
    // level 5 line is dropped.
    MyException::ReconfigureLogFile(Text(own), 10);
    MyException::Log("Sync", 5, "dropped");
    MyException::Log("Sync", 10, "kept");
    EXPECT_EQ(MyException::GetLogLevel("Sync"), 10);
    const std::vector<std::string> lines = Lines(ReadWholeFile(own));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(17), " : ERROR : Sync : kept");
}

TEST_F(ExceptionLogTest, FailureWhileOpeningPassesOutWithoutASecondOpening)
{
    // No per-user data folder: the global file cannot be placed.
    for (const char* variable : {"KYL_HOME", "XDG_DATA_HOME", "HOME"})
        unsetenv(variable);
    // With no log open yet, the failure's own line goes to standard error, where the test looks
    // for it.
    testing::internal::CaptureStderr();
    EXPECT_THROW(MyException::Initialise(), ConfigurationManager::InternalError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" : EXCEPTION : ConfigurationManager : Factory::Factory() -> "), std::string::npos);
    // A failed opening leaves the log unbuilt, which is what lets a later use try again.
    EXPECT_FALSE(MyStaticInitialisator::IsBuilt(MyException::Builder::id));

    // Once the configuration can be read, the next use opens it.
    setenv("KYL_HOME", env.KylHome().c_str(), 1);
    // Setting KYL_HOME again is enough for the global file to be placed; the two other variables
    // stay unset.
    Configure("LogLevel=DEFAULT:ERROR\n");
    MyException("After", "Fix", "written");
    EXPECT_NE(Log().find(" : EXCEPTION : After : Fix -> written\n"), std::string::npos);
}

TEST_F(ExceptionLogTest, NothingIsWrittenWithoutARegistry)
{
    Configure("LogLevel=DEFAULT:ERROR\n");
    // With no registry there is nothing to hold the log, so both kinds of line vanish without
    // reaching even standard error, and the level asked for is 5.
    env.DropRegistry();
    testing::internal::CaptureStderr();
    MyException("No", "Registry", "dropped");
    MyException::Log("No", 10, "dropped");
    EXPECT_EQ(MyException::GetLogLevel("No"), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(PathExists(data + "/exceptions.log"));
}

}  // namespace
