#include "Utilities/ConfigurationManager.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/SystemPath.h"

const uint32_t ConfigurationManager::Factory::id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

// Lines are read as through a buffer of this size, at most one byte less at a time.
constexpr size_t LINE_BUFFER_SIZE = 10485760;

bool HasLineEnd(const MyString& text)
{
    return text.Contains('\n') || text.Contains('\r');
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
    Open("Tulvo", false);
}

ConfigurationManager& ConfigurationManager::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<Factory>(Factory::id, "ConfigurationManager::Factory");
}

void ConfigurationManager::Clear()
{
    values = decltype(values)();
    keyLines = decltype(keyLines)();
    sectionKeys = decltype(sectionKeys)();
    sections = MyArray<MyString>();
    lastSection = MyString();
    lastKey = MyString();
    trailingLines = MyArray<MyString>();
    loaded = false;
    fileName = MyString();
}

void ConfigurationManager::Open(const MyString& name, bool isPath)
{
    if (loaded)
        RewriteOrLog();
    Clear();
    MyString path = name;
    if (!isPath) {
        const char* home = std::getenv("KYL_HOME");
        MyString folder;
        if (home == nullptr || !Platform::FromSystemPath(home, folder))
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
    loaded = true;
    fileName = path;
    FILE* file = std::fopen(Platform::ToSystemPath(path).c_str(), "re");
    if (file == nullptr)
        return;
    std::string content;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    std::fclose(file);

    MyString section;
    MyArray<MyString> pending;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        if (end - start > LINE_BUFFER_SIZE - 1)
            end = start + LINE_BUFFER_SIZE - 1;
        std::string_view raw(content.data() + start, end - start);
        start = end;

        // A line is read as a C string: it ends at a zero byte. A line starting with one is
        // dropped; one cut further on keeps its line end, so the next line stays a line.
        const size_t zero = raw.find('\0');
        std::string bytes(raw.substr(0, zero));
        if (zero != std::string_view::npos && !bytes.empty() && raw.back() == '\n')
            bytes.push_back('\n');
        const MyString line("%s", bytes.c_str());

        if (bytes.empty() || bytes[0] == '#') {
            pending.AddElement(line);
            continue;
        }
        if (bytes[0] == '[') {
            pending.AddElement(line);
            const size_t close = bytes.find(']');
            if (close != std::string::npos)
                section = MyString("%s", bytes.substr(1, close - 1).c_str());
            continue;
        }
        const size_t equal = bytes.find('=', 1);
        if (section.IsEmpty() || equal == std::string::npos) {
            pending.AddElement(line);
            continue;
        }
        const size_t valueEnd = bytes.find_first_of("\r\n", equal + 1);
        const MyString key("%s", bytes.substr(0, equal).c_str());
        const MyString value(
            "%s", bytes.substr(equal + 1, valueEnd == std::string::npos ? std::string::npos
                                                                         : valueEnd - equal - 1)
                      .c_str());
        if (values.Exists(section) && values.Get(section).Exists(key)) {
            // A hand-edited file may repeat a key. The first one is the key; the repeat is
            // kept as a plain line, so the rewrite gives the file back as it was.
            pending.AddElement(line);
            continue;
        }
        StoreKeyLine(section, key, value, pending);
    }
    trailingLines = pending;
}

void ConfigurationManager::StoreKeyLine(const MyString& section, const MyString& key,
                                        const MyString& value, MyArray<MyString>& pendingLines)
{
    if (!values.Exists(section)) {
        values.Insert(section, KeyValues_t());
        sections.AddElement(section);
        sectionKeys.Insert(section, MyArray<MyString>());
    }
    sectionKeys.Get(section).AddElement(key);
    if (!keyLines.Exists(section))
        keyLines.Insert(section, KeyLines_t());
    keyLines.Get(section).Insert(key, pendingLines);
    pendingLines = MyArray<MyString>();
    values.Get(section).Insert(key, value);
    lastSection = section;
    lastKey = key;
}

// --- writing the file ---------------------------------------------------------------------

bool ConfigurationManager::Rewrite() const
{
    if (!loaded)
        return true;
    std::string content;
    // Stored lines keep their line ends; only the file's last line may lack one, and when
    // something now follows it, it gets one so that the next line stays a line.
    auto put = [&content](const char* text) {
        if (text[0] != '\0' && !content.empty() && content.back() != '\n')
            content.push_back('\n');
        content += text;
    };
    auto putLines = [&put](const MyArray<MyString>& lines) {
        for (uint32_t i = 0; i < lines.GetSize(); ++i)
            put(lines.GetElement(i).GetCString());
    };

    bool trailingWritten = false;
    for (uint32_t s = 0; s < sections.GetSize(); ++s) {
        const MyString& section = sections.GetElement(s);
        const MyArray<MyString>& keys = sectionKeys.Get(section);
        const KeyValues_t& sectionValues = values.Get(section);
        for (uint32_t k = 0; k < keys.GetSize(); ++k) {
            const MyString& key = keys.GetElement(k);
            if (keyLines.Exists(section) && keyLines.Get(section).Exists(key))
                putLines(keyLines.Get(section).Get(key));
            put(key.GetCString());
            content += '=';
            content += sectionValues.Get(key).GetCString();
            content += '\n';
            if (!trailingWritten && section == lastSection && key == lastKey) {
                putLines(trailingLines);
                trailingWritten = true;
            }
        }
    }
    if (!trailingWritten)
        putLines(trailingLines);
    return ReplaceFile(Platform::ToSystemPath(fileName), content);
}

void ConfigurationManager::RewriteOrLog() const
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
    return conf.values.Exists(section) && conf.values.Get(section).Exists(key);
}

MyString ConfigurationManager::ReadString(const MyString& section, const MyString& key,
                                          ConfigurationManager& conf)
{
    if (!KeyExists(section, key, conf))
        throw KeyNotFoundError("ReadString", MyString("key not found (%s:%s)", section.GetCString(),
                                                      key.GetCString()));
    return conf.values.Get(section).Get(key);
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

void ConfigurationManager::WriteString(const MyString& section, const MyString& key,
                                       const MyString& value, ConfigurationManager& conf)
{
    // What would read back as something else, or as further lines, is refused: a caller's
    // text must never be able to add keys (a "Data_Dir" moving every file, say).
    if (section.IsEmpty() || section.Contains(']') || HasLineEnd(section))
        throw InvalidArgument("WriteString",
                              "ConfigurationManager::WriteString : invalid section name "
                              "(empty, or holding ']' or a line end)",
                              1);
    const std::string_view keyText(key.GetCString());
    if (keyText.empty() || keyText[0] == '[' || keyText[0] == '#' ||
        keyText.find('=', 1) != std::string_view::npos || HasLineEnd(key))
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

    if (conf.values.Exists(section)) {
        KeyValues_t& sectionValues = conf.values.Get(section);
        if (sectionValues.Exists(key)) {
            sectionValues.Get(key) = value;
            return;
        }
        sectionValues.Insert(key, value);
        conf.sectionKeys.Get(section).AddElement(key);
        return;
    }
    KeyValues_t sectionValues;
    sectionValues.Insert(key, value);
    MyArray<MyString> keys;
    keys.AddElement(key);
    MyArray<MyString> header;
    header.AddElement(MyString("\n[%s]\n", section.GetCString()));
    KeyLines_t lines;
    lines.Insert(key, header);

    conf.values.Insert(section, sectionValues);
    conf.sectionKeys.Insert(section, keys);
    conf.keyLines.Insert(section, lines);
    conf.sections.AddElement(section);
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
    const ConfigurationManager& conf = GetDefaultFactory();
    if (!conf.Rewrite())
        throw InternalError("Flush", MyString("Unable to write the configuration file %s",
                                              conf.fileName.GetCString()));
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
