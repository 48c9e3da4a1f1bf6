#include "Utilities/ExceptionLog.h"

#include <cstdarg>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/thread.h>

#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyStringUtility.h"
#include "Utilities/Platform/SystemPath.h"

const uint32_t MyException::Builder::id = MyStaticInitialisator::GetUniqueIdentifier();
const bool MyException::Builder::writerInstalled =
    (MyException::SetLineWriter(&MyException::Builder::ExceptionLineWriter), true);

namespace {

constexpr uint32_t KEPT_SEGMENTS = 1000;
constexpr MyException::LogLevel_t DEFAULT_THRESHOLD = 5;
constexpr const char* DEFAULT_LOG_LEVELS = "DEFAULT:ERROR,TOTO:INFO,TUTU:DEBUG";

// Set on a thread while it opens the log: exceptions raised then (by the configuration or
// file layers) must not start another opening, nor wait for the log's lock.
thread_local bool t_opening = false;

using OpeningScope = MyException::Builder::OpeningScope;

const char* LevelName(MyException::LogLevel_t level)
{
    if (level >= MyException::ERROR)
        return "ERROR";
    if (level >= MyException::INFO)
        return "INFO";
    return "DEBUG";
}

struct tm LocalNow()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return local;
}

// The log is read in the desktop's encoding: the program's texts go in as UTF-8.
std::string LogText(const MyString& text)
{
    return CodePage::ToUtf8(text.GetCString());
}

// Opens `path` for appending; a regular file is private to the user whatever mode it had (a
// device such as /dev/null keeps its mode: it is not ours to restrict).
FILE* OpenForAppending(const MyString& path)
{
    const int fd = open(Platform::ToSystemPath(path).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        fchmod(fd, info.st_mode & 0700);
    FILE* stream = fdopen(fd, "a");
    if (stream == nullptr)
        close(fd);
    return stream;
}

// Keeps the last 1000 segments between line feeds of the file's text (up to its first zero
// byte), each followed by a line feed but the empty last one a final line feed leaves: a
// kept file ends as it did, with a line feed added only after a line cut short, so that
// openings add no empty lines. A line feed is never part of a UTF-8 sequence, so no kept
// line starts or ends inside one. A segment that is not UTF-8 was written by an older
// program in Windows-1252 and is kept converted, so that the file reads in one encoding.
// Done in place through the descriptor: the file is the log, and no line is written while
// this runs. Best effort: a file that cannot be read or written stays as it is.
void Trim(const MyString& path)
{
    const int fd = open(Platform::ToSystemPath(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string content;
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<size_t>(got));
    if (got == 0) {
        const MyArray<MyString> segments = MyStringUtility::Tokenize(MyString("%s", content.c_str()), '\n');
        const uint32_t count = segments.GetSize();
        std::string kept;
        for (uint32_t i = count > KEPT_SEGMENTS ? count - KEPT_SEGMENTS : 0; i < count; ++i) {
            const MyString& segment = segments.GetElement(i);
            if (i + 1 == count && segment.IsEmpty())
                break;
            const std::string_view bytes = segment.GetCString();
            if (CodePage::IsUtf8(bytes))
                kept += bytes;
            else
                kept += CodePage::ToUtf8(bytes);
            kept += '\n';
        }
        if (pwrite(fd, kept.data(), kept.size(), 0) == static_cast<ssize_t>(kept.size()))
            (void)ftruncate(fd, static_cast<off_t>(kept.size()));
    }
    close(fd);
}

}  // namespace

// --- the builder --------------------------------------------------------------------------

MyException::Builder::OpeningScope::OpeningScope() : m_previous(t_opening)
{
    t_opening = true;
}

MyException::Builder::OpeningScope::~OpeningScope()
{
    t_opening = m_previous;
}

MyException::Builder::Builder()
{
    Adopt(ReadConfiguration());
    WriteDebugLevels();
}

MyException::Builder::~Builder()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    Close();
}

void MyException::Builder::Close()
{
    if (stream != nullptr)
        std::fclose(stream);
    stream = nullptr;
    thresholds = Thresholds_t();
}

void MyException::Builder::Adopt(const Opened& opened)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    Close();
    if (opened.toFile) {
        if (opened.trim)
            Trim(opened.path);
        stream = OpenForAppending(opened.path);
    }
    thresholds = opened.thresholds;
}

MyException::Builder::Opened MyException::Builder::ReadConfiguration()
{
    OpeningScope opening;
    Opened opened;
    int32_t defaultThreshold = DEFAULT_THRESHOLD;
    // The folder as the databases find it; an empty one names none, as a missing key.
    MyString folder;
    if (ConfigurationManager::KeyExists("General", "Data_Dir") &&
        !ConfigurationManager::ReadString("General", "Data_Dir").IsEmpty())
        folder = ConfigurationManager::ReadPath("General", "Data_Dir");
    if (!folder.IsEmpty()) {
        const MyFileSystemAccess::FileName_t file{"exceptions.log", folder};
        opened.toFile = true;
        opened.path = MyFileSystemAccess::GetFullName(file);
        opened.trim = MyFileSystemAccess::FileExists(file);

        // A missing "LogLevel" is written, and read as written: the first start logs what
        // every later one does.
        MyString levels(DEFAULT_LOG_LEVELS);
        if (ConfigurationManager::KeyExists("General", "LogLevel"))
            levels = ConfigurationManager::ReadString("General", "LogLevel");
        else
            ConfigurationManager::WriteString("General", "LogLevel", DEFAULT_LOG_LEVELS);
        const MyArray<MyString> items = MyStringUtility::Tokenize(levels, ',');
        for (uint32_t i = 0; i < items.GetSize(); ++i) {
            const MyArray<MyString> parts = MyStringUtility::Tokenize(items.GetElement(i), ':');
            if (parts.GetSize() != 2)
                continue;
            const MyString& name = parts.GetElement(0);
            const MyString& word = parts.GetElement(1);
            const int32_t level = word == "ERROR" ? 10 : (word == "INFO" ? 5 : 0);
            if (name == "DEFAULT")
                defaultThreshold = level;
            else if (!opened.thresholds.Exists(name))
                opened.thresholds.Insert(name, level);
        }
    }
    opened.thresholds.Insert("DEFAULT", defaultThreshold);
    return opened;
}

void MyException::Builder::WriteDebugLevels()
{
    Thresholds_t table;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        table = thresholds;
    }
    WriteLevelled("LOG", DEBUG, "Debug levels:");
    const MyArray<MyString> names = table.GetAllKeys();
    for (uint32_t i = 0; i < names.GetSize(); ++i) {
        const MyString& name = names.GetElement(i);
        WriteLevelled("LOG", DEBUG, MyString("   - %s: %d", name.GetCString(), static_cast<int>(table.Get(name))));
    }
}

MyException::LogLevel_t MyException::Builder::ThresholdOf(const MyString& className) const
{
    return thresholds.Exists(className) ? thresholds.Get(className) : thresholds.Get("DEFAULT");
}

void MyException::Builder::WriteLine(const char* format, ...)
{
    FILE* out = stream != nullptr ? stream : stderr;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out, format, arguments);
    va_end(arguments);
    // Flushed at once, so that the lines before a crash are on disk.
    std::fflush(out);
}

void MyException::Builder::WriteStamped(const char* head, const MyString& text)
{
    const struct tm now = LocalNow();
    const std::string whole = LogText(text);
    size_t begin = 0;
    for (;;) {
        const size_t end = whole.find('\n', begin);
        const std::string line = whole.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // A blank line of the text (a paragraph's break) would stand as a line that says nothing.
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            WriteLine("%02d/%02d/%04d, %02dh%02d : %s%s\n", now.tm_mday, now.tm_mon + 1, now.tm_year + 1900,
                      now.tm_hour, now.tm_min, head, line.c_str());
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
}

void MyException::Builder::WriteException(const MyString& text)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    WriteStamped("EXCEPTION : ", text);
}

void MyException::Builder::WriteLevelled(const MyString& className, LogLevel_t level,
                                         const MyString& text)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (level < ThresholdOf(className))
        return;
    const std::string head = std::string(LevelName(level)) + " : " + LogText(className) + " : ";
    WriteStamped(head.c_str(), text);
}

void MyException::Builder::ExceptionLineWriter(const MyString& text)
{
    if (t_opening) {
        const struct tm now = LocalNow();
        std::fprintf(stderr, "%02d/%02d/%04d, %02dh%02d : EXCEPTION : %s\n", now.tm_mday,
                     now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, LogText(text).c_str());
        return;
    }
    Builder* builder = GetBuilder();
    if (builder != nullptr)
        builder->WriteException(text);
}

// --- the static operations of MyException -------------------------------------------------

MyException::Builder* MyException::GetBuilder()
{
    // No registry (before the application object, after it, during its teardown): nothing is
    // written, and the process must not end because an exception was raised.
    if (t_opening || !MyStaticInitialisator::IsAvailable())
        return nullptr;
    if (wxThread::IsMain()) {
        OpeningScope opening;
        return &MyStaticInitialisator::GetContainer<Builder>(Builder::id, "MyException::Builder");
    }
    if (!MyStaticInitialisator::IsBuilt(Builder::id))
        return nullptr;
    return &MyStaticInitialisator::GetContainer<Builder>(Builder::id, "MyException::Builder");
}

void MyException::Log(const MyString& className, LogLevel_t level, const MyString& text)
{
    Builder* builder = GetBuilder();
    if (builder != nullptr)
        builder->WriteLevelled(className, level, text);
}

MyException::LogLevel_t MyException::GetLogLevel(const MyString& className)
{
    Builder* builder = GetBuilder();
    if (builder == nullptr)
        return DEFAULT_THRESHOLD;
    std::lock_guard<std::recursive_mutex> guard(builder->lock);
    return builder->ThresholdOf(className);
}

void MyException::Initialise()
{
    GetBuilder();
}

void MyException::ReloadLogFile()
{
    Builder* builder = GetBuilder();
    if (builder == nullptr)
        return;
    builder->Adopt(Builder::ReadConfiguration());
    builder->WriteDebugLevels();
}

void MyException::ReconfigureLogFile(const MyString& path, LogLevel_t threshold)
{
    Builder* builder = GetBuilder();
    if (builder == nullptr)
        return;
    Builder::Opened opened;
    opened.toFile = true;
    opened.path = path;
    opened.thresholds.Insert("DEFAULT", threshold);
    builder->Adopt(opened);
}
