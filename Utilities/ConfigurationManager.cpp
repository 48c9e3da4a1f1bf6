#include "Utilities/ConfigurationManager.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/ExceptionLog.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/SystemPath.h"
#include "Utilities/Platform/UserDataFolder.h"

const uint32_t ConfigurationManager::Factory::id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

// Lines are read as through a buffer of this size, at most one byte less at a time.
constexpr size_t LINE_BUFFER_SIZE = 10485760;

// The longest line end a written line may get: a changed key line keeps its own.
constexpr size_t LONGEST_LINE_END = 2;

bool HasLineEnd(const MyString& text)
{
    return text.Contains('\n') || text.Contains('\r');
}

// Whether a line of `length` bytes before its line end is read back in one piece.
bool FitsOneRead(size_t length)
{
    return length + LONGEST_LINE_END <= LINE_BUFFER_SIZE - 1;
}

enum class ReadResult { Read, Missing, NotRegular, Failed };

// The whole content of the regular file at `path`. Never blocks on a FIFO or a device: the
// file's kind is checked before it is opened, and again on the opened descriptor. `error`
// is the system's error number for Failed.
ReadResult ReadRegularFile(const std::string& path, std::string& content, int& error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = errno;
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    if (!S_ISREG(info.st_mode))
        return ReadResult::NotRegular;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    ReadResult result = ReadResult::Read;
    if (fstat(fd, &info) != 0) {
        error = errno;
        result = ReadResult::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = ReadResult::NotRegular;
    } else {
        char chunk[65536];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = errno;
                result = ReadResult::Failed;
            }
            if (got <= 0)
                break;
            content.append(chunk, static_cast<size_t>(got));
        }
    }
    close(fd);
    return result;
}

// Writes `content` to a new file beside `path`, syncs it and renames it over `path`. The
// old file stays whole until the rename. A symbolic link at `path` is kept: its target is
// replaced. An existing file keeps its permissions; a new one gets mode 0600.
bool ReplaceFile(const std::string& path, const std::string& content)
{
    std::string target = path;
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    struct stat linkInfo;
    if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return false;
        target = resolved;
        std::free(resolved);
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "/." + leaf + ".XXXXXX";

    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = !exists || fchmod(fd, info.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < content.size();) {
        const ssize_t put = write(fd, content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        done += put > 0 ? static_cast<size_t>(put) : 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

}  // namespace

// --- life ---------------------------------------------------------------------------------

ConfigurationManager::ConfigurationManager() = default;

ConfigurationManager::ConfigurationManager(const MyString& name, bool isPath)
{
    Open(name, isPath);
}

ConfigurationManager::~ConfigurationManager()
{
    try {
        RewriteOrLog();
    } catch (...) {
    }
}

ConfigurationManager::Factory::Factory()
{
    // An exception raised here must not open the log: the log reads this configuration.
    MyException::Builder::OpeningScope opening;
    Open("Tulvo", false);
}

ConfigurationManager& ConfigurationManager::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<Factory>(Factory::id, "ConfigurationManager::Factory");
}

void ConfigurationManager::Clear()
{
    lines.clear();
    keyLines = decltype(keyLines)();
    loaded = false;
    modified = false;
    fileName = MyString();
}

void ConfigurationManager::Open(const MyString& name, bool isPath)
{
    RewriteOrLog();
    Clear();
    MyString path = name;
    if (!isPath) {
        const std::optional<std::string> home = Platform::UserDataFolder();
        MyString folder;
        if (!home.has_value() || !Platform::FromSystemPath(*home, folder))
            throw InternalError("Factory::Factory()",
                                "ConfigurationManager::Factory::Factory() : unable to get HOME environment");
        path = MyString("%s%s.%s", folder.GetCString(),
                        MyFileSystemAccess::GetFileSeparator().GetCString(), name.GetCString());
    }
    Load(path);
}

// --- reading the file ---------------------------------------------------------------------

void ConfigurationManager::Load(const MyString& path)
{
    fileName = path;
    std::string content;
    int error = 0;
    switch (ReadRegularFile(Platform::ToSystemPath(path), content, error)) {
    case ReadResult::Read:
        break;
    case ReadResult::Missing:
        loaded = true;
        return;
    case ReadResult::NotRegular:
        throw InternalError("Load", MyString("The configuration file %s is not a regular file",
                                             path.GetCString()));
    case ReadResult::Failed:
        throw InternalError("Load", MyString("Unable to read the configuration file %s (%s)",
                                             path.GetCString(), std::strerror(error)));
    }

    MyString section;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        if (end - start > LINE_BUFFER_SIZE - 1)
            end = start + LINE_BUFFER_SIZE - 1;
        const std::string_view raw(content.data() + start, end - start);
        start = end;

        // A line is read as a C string: it ends at a zero byte. A line cut so keeps its line
        // end, so the next line stays a line. What is read is a prefix of the raw bytes, up
        // to that line end.
        const size_t zero = raw.find('\0');
        std::string bytes(raw.substr(0, zero));
        if (zero != std::string_view::npos && !bytes.empty() && raw.back() == '\n')
            bytes.push_back('\n');

        auto line = std::make_unique<Line>();
        line->text = raw;
        if (!bytes.empty() && bytes[0] == '[') {
            const size_t close = bytes.find(']');
            if (close != std::string::npos)
                section = MyString("%s", bytes.substr(1, close - 1).c_str());
        } else if (!bytes.empty() && bytes[0] != '#' && !section.IsEmpty()) {
            const size_t equal = bytes.find('=', 1);
            const MyString key = equal == std::string::npos
                                     ? MyString()
                                     : MyString("%s", bytes.substr(0, equal).c_str());
            // A hand-edited file may repeat a key: the first one is the key, the repeat a
            // plain line.
            if (equal != std::string::npos && FindKey(section, key) == nullptr) {
                const size_t valueEnd = bytes.find_first_of("\r\n", equal + 1);
                const size_t valueLength =
                    (valueEnd == std::string::npos ? bytes.size() : valueEnd) - equal - 1;
                line->isKey = true;
                line->key = key;
                line->value = MyString("%s", bytes.substr(equal + 1, valueLength).c_str());
                line->end = raw.substr(equal + 1 + valueLength);
                line->text.clear();
                if (!keyLines.Exists(section))
                    keyLines.Insert(section, KeyLines_t());
                keyLines.Get(section).Insert(key, line.get());
            }
        }
        line->section = section;
        lines.push_back(std::move(line));
    }
    loaded = true;
}

ConfigurationManager::Line* ConfigurationManager::FindKey(const MyString& section, const MyString& key) const
{
    if (!keyLines.Exists(section) || !keyLines.Get(section).Exists(key))
        return nullptr;
    return keyLines.Get(section).Get(key);
}

// --- writing the file ---------------------------------------------------------------------

bool ConfigurationManager::Rewrite()
{
    if (!modified)
        return true;
    if (!loaded)
        return false;
    std::string content;
    bool previousAsRead = true;
    for (const std::unique_ptr<Line>& line : lines) {
        // Only the file's last line, or a piece of a line too long to be read at once, lacks
        // a line end. A changed or new line next to it starts a line of its own; two pieces
        // as read stay one line.
        const bool asRead = line->asRead;
        if (!content.empty() && content.back() != '\n' && !(previousAsRead && asRead))
            content.push_back('\n');
        if (line->isKey) {
            content += line->key.GetCString();
            content += '=';
            content += line->value.GetCString();
            content += line->end;
        } else {
            content += line->text;
        }
        previousAsRead = asRead;
    }
    if (!ReplaceFile(Platform::ToSystemPath(fileName), content))
        return false;
    modified = false;
    return true;
}

void ConfigurationManager::RewriteOrLog()
{
    if (!Rewrite()) {
        // Constructing the exception writes it to the exception log.
        InternalError("Flush", MyString("Unable to write the configuration file %s",
                                        fileName.GetCString()));
    }
}

// --- the shared implementations -----------------------------------------------------------

bool ConfigurationManager::KeyExists(const MyString& section, const MyString& key,
                                     ConfigurationManager& conf)
{
    return conf.FindKey(section, key) != nullptr;
}

MyString ConfigurationManager::ReadString(const MyString& section, const MyString& key,
                                          ConfigurationManager& conf)
{
    const Line* line = conf.FindKey(section, key);
    if (line == nullptr)
        throw KeyNotFoundError("ReadString", MyString("key not found (%s:%s)", section.GetCString(),
                                                      key.GetCString()));
    return line->value;
}

int32_t ConfigurationManager::ReadLong(const MyString& section, const MyString& key,
                                       ConfigurationManager& conf)
{
    const MyString text = ReadString(section, key, conf);
    if (!text.IsLong())
        throw InvalidFormat("ReadLong",
                            MyString("ConfigurationManager::ReadLong : unable to convert value to long : %s",
                                     text.GetCString()));
    return text.GetLong();
}

bool ConfigurationManager::IsValidSectionName(const MyString& section)
{
    return !section.IsEmpty() && !section.Contains(']') && !HasLineEnd(section);
}

bool ConfigurationManager::IsValidKey(const MyString& key)
{
    const std::string_view keyText(key.GetCString());
    return !keyText.empty() && keyText[0] != '[' && keyText[0] != '#' &&
           keyText.find('=', 1) == std::string_view::npos && !HasLineEnd(key);
}

void ConfigurationManager::WriteString(const MyString& section, const MyString& key,
                                       const MyString& value, ConfigurationManager& conf)
{
    // What would read back as something else, or as further lines, is refused: a caller's
    // text must never be able to add keys (a "Data_Dir" moving every file, say).
    if (!IsValidSectionName(section))
        throw InvalidArgument("WriteString",
                              "ConfigurationManager::WriteString : invalid section name "
                              "(empty, or holding ']' or a line end)",
                              1);
    if (!IsValidKey(key))
        throw InvalidArgument("WriteString",
                              MyString("ConfigurationManager::WriteString : invalid key in section %s "
                                       "(empty, starting with '[' or '#', or holding '=' or a line end)",
                                       section.GetCString()),
                              2);
    // The value itself is not named: it may be a credential.
    if (HasLineEnd(value))
        throw InvalidArgument("WriteString",
                              MyString("ConfigurationManager::WriteString : invalid value for %s:%s "
                                       "(holding a line end)",
                                       section.GetCString(), key.GetCString()),
                              3);

    // A line longer than one read would be read back as several lines, the rest of the value
    // as a line of its own, a key perhaps.
    if (!FitsOneRead(1 + section.Size() + 1))
        throw InvalidArgument("WriteString",
                              "ConfigurationManager::WriteString : invalid section name (too long)", 1);
    if (!FitsOneRead(key.Size() + 1 + value.Size()))
        throw InvalidArgument("WriteString",
                              MyString("ConfigurationManager::WriteString : invalid value for %s:%s "
                                       "(too long)",
                                       section.GetCString(), key.GetCString()),
                              3);

    if (Line* line = conf.FindKey(section, key)) {
        if (line->value == value)
            return;
        line->value = value;
        line->asRead = false;
        conf.modified = true;
        return;
    }
    // After the last line of the section (the block of its last lines when it occurs more
    // than once); a section the file lacks is added at its end.
    auto place = conf.lines.end();
    bool found = false;
    for (auto at = conf.lines.rbegin(); at != conf.lines.rend() && !found; ++at) {
        found = (*at)->section == section;
        place = at.base();
    }
    if (!found) {
        auto header = std::make_unique<Line>();
        header->section = section;
        header->asRead = false;
        header->text = MyString("\n[%s]\n", section.GetCString()).GetCString();
        conf.lines.push_back(std::move(header));
        place = conf.lines.end();
    }
    auto line = std::make_unique<Line>();
    line->section = section;
    line->isKey = true;
    line->asRead = false;
    line->key = key;
    line->value = value;
    line->end = "\n";
    if (!conf.keyLines.Exists(section))
        conf.keyLines.Insert(section, KeyLines_t());
    conf.keyLines.Get(section).Insert(key, line.get());
    conf.lines.insert(place, std::move(line));
    conf.modified = true;
}

void ConfigurationManager::WriteLong(const MyString& section, const MyString& key, int32_t value,
                                     ConfigurationManager& conf)
{
    WriteString(section, key, MyString("%" PRId32, value), conf);
}

// --- the default configuration ------------------------------------------------------------

bool ConfigurationManager::KeyExists(const MyString& section, const MyString& key)
{
    return KeyExists(section, key, GetDefaultFactory());
}

MyString ConfigurationManager::ReadString(const MyString& section, const MyString& key)
{
    return ReadString(section, key, GetDefaultFactory());
}

int32_t ConfigurationManager::ReadLong(const MyString& section, const MyString& key)
{
    return ReadLong(section, key, GetDefaultFactory());
}

int32_t ConfigurationManager::ReadLongOr(const MyString& section, const MyString& key, int32_t fallback)
{
    ConfigurationManager& conf = GetDefaultFactory();
    if (conf.FindKey(section, key) == nullptr)
        return fallback;
    try {
        return ReadLong(section, key, conf);
    } catch (const InvalidFormat&) {
        return fallback;
    }
}

MyString ConfigurationManager::ReadPath(const MyString& section, const MyString& key)
{
    ConfigurationManager& conf = GetDefaultFactory();
    const MyString value = ReadString(section, key, conf);
    if (value.IsEmpty())
        throw InvalidFormat("ReadPath", MyString("The setting %s:%s is empty: it must name a folder or a file",
                                                 section.GetCString(), key.GetCString()));
    if (value.GetCString()[0] == '/')
        return value;
    const MyString folder = MyFileSystemAccess::GetFileName(conf.fileName).path;
    return MyFileSystemAccess::GetFullName(value, MyFileSystemAccess::NormalizeFileName(folder));
}

void ConfigurationManager::WriteString(const MyString& section, const MyString& key,
                                       const MyString& value)
{
    WriteString(section, key, value, GetDefaultFactory());
}

void ConfigurationManager::WriteLong(const MyString& section, const MyString& key, int32_t value)
{
    WriteLong(section, key, value, GetDefaultFactory());
}

void ConfigurationManager::Flush()
{
    ConfigurationManager& conf = GetDefaultFactory();
    if (!conf.Rewrite())
        throw InternalError("Flush", MyString("Unable to write the configuration file %s",
                                              conf.fileName.GetCString()));
}

void ConfigurationManager::FlushFromConf()
{
    if (!Rewrite())
        throw InternalError("Flush", MyString("Unable to write the configuration file %s", fileName.GetCString()));
}

void ConfigurationManager::ChangeDefaultConfiguration(const MyString& name, bool isPath)
{
    GetDefaultFactory().Open(name, isPath);
    MyException::ReloadLogFile();
}

Buffer ConfigurationManager::GetConfigurationFileContent()
{
    return MyFileSystemAccess::LoadFile(MyFileSystemAccess::GetFileName(GetDefaultFactory().fileName));
}

// --- this object --------------------------------------------------------------------------

bool ConfigurationManager::KeyExistsFromConf(const MyString& section, const MyString& key)
{
    return KeyExists(section, key, *this);
}

MyString ConfigurationManager::ReadStringFromConf(const MyString& section, const MyString& key)
{
    return ReadString(section, key, *this);
}

int32_t ConfigurationManager::ReadLongFromConf(const MyString& section, const MyString& key)
{
    return ReadLong(section, key, *this);
}

void ConfigurationManager::WriteStringFromConf(const MyString& section, const MyString& key,
                                               const MyString& value)
{
    WriteString(section, key, value, *this);
}

void ConfigurationManager::WriteLongFromConf(const MyString& section, const MyString& key,
                                             int32_t value)
{
    WriteLong(section, key, value, *this);
}
