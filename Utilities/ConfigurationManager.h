#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

// A settings file: "[section]" headers and key=value lines (the key is everything before
// the first '=' from the second character on, the value everything after it up to the line
// end; nothing is trimmed). Every other line (comments, blank lines, headers, stray text,
// a repeated key) is kept. Keys and section names are compared byte for byte.
//
// The file is read once, when it is opened into an object; changes stay in memory until the
// file is rewritten: by Flush, when another file is opened into the object, and when the
// object is destroyed. Nothing is rewritten unless a write changed something. A rewrite
// gives back every line that was not changed byte for byte and in its place; a changed key
// line keeps its line end; a new key goes after the last line of its section (a new section
// at the end of the file). It goes to a new file beside the old one, is synced, then renamed
// over it, so a crash or a full disk leaves the old file whole. A new file gets mode 0600
// (it may hold credentials), an existing one keeps its mode; a symbolic link is followed and
// kept.
//
// The default configuration (a ConfigurationManager::Factory in the registry) serves the
// static operations. It starts on the global file ".Tulvo" of the per-user data folder
// ($KYL_HOME, by default "$XDG_DATA_HOME/Zorvane" or "~/.local/share/Zorvane", see
// Platform::UserDataFolder) and is switched to an application's "config.txt" by
// ChangeDefaultConfiguration.
//
// No lock: an object, the default configuration included, is used by one thread at a time
// (the GUI thread, in practice).
class ConfigurationManager {
public:
    // Class "ConfigurationManager" for all. No per-user data folder, a file that cannot be read
    // (function "Load"), or one that cannot be rewritten (Flush).
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("ConfigurationManager", functionName, description) {}
    };
    class KeyNotFoundError : public MyException {
    public:
        KeyNotFoundError(const MyString& functionName, const MyString& description)
            : MyException("ConfigurationManager", functionName, description) {}
    };
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const MyString& functionName, const MyString& description)
            : MyException("ConfigurationManager", functionName, description) {}
    };
    // Declared for a process without a global file; this program always has one.
    class NoConfigurationFile : public MyException {
    public:
        NoConfigurationFile(const MyString& functionName, const MyString& description)
            : MyException("ConfigurationManager", functionName, description) {}
    };
    // A section name, key or value that the file format cannot carry as given (it would
    // read back differently or as other lines). Parameter index: 1 section, 2 key, 3 value.
    class InvalidArgument : public InvalidParameterError {
    public:
        InvalidArgument(const MyString& functionName, const MyString& description,
                        uint32_t invalidParameterIndex)
            : InvalidParameterError("ConfigurationManager", functionName, description,
                                    invalidParameterIndex) {}
    };

    // The default configuration: the state of a ConfigurationManager, opened on the global
    // file when built. Registry name "ConfigurationManager::Factory".
    class Factory;

    // Opens `name` (a full path when `isPath`, else "." name in the per-user data folder, which
    // is created when it is the default one). Only a file that does not exist gives an empty
    // configuration, created at the first rewrite. Raises InternalError ("Factory::Factory()",
    // "ConfigurationManager::Factory::Factory() : unable to get HOME environment") when a name
    // must be placed and there is no per-user data folder (KYL_HOME, XDG_DATA_HOME and HOME
    // all unset) or its path is not a text the program can hold, and
    // InternalError ("Load", "Unable to read the configuration file %s (%s)" with the
    // system's reason, or "The configuration file %s is not a regular file") for a file that
    // exists but cannot be read whole, or a folder, FIFO or device in its place; such a file
    // is never rewritten.
    ConfigurationManager(const MyString& name, bool isPath);
    // Rewrites the file when something changed; a failure is written to the exception log,
    // never raised.
    virtual ~ConfigurationManager();
    ConfigurationManager(const ConfigurationManager&) = delete;
    ConfigurationManager& operator=(const ConfigurationManager&) = delete;

    // --- The default configuration --------------------------------------------------------

    // Never raises for a missing key. These operations build the default configuration at
    // their first use and raise the constructor's InternalError when its file cannot be read.
    static bool KeyExists(const MyString& section, const MyString& key);
    // Raises KeyNotFoundError ("ReadString", "key not found (%s:%s)").
    static MyString ReadString(const MyString& section, const MyString& key);
    // As ReadString, then InvalidFormat ("ReadLong", "ConfigurationManager::ReadLong : unable
    // to convert value to long : %s") when the value is not a whole decimal number.
    static int32_t ReadLong(const MyString& section, const MyString& key);
    // A setting that only shapes what is shown (a width, a sash, a debug switch): ReadLong's
    // value, or `fallback` when the key is missing or its value is no whole decimal number
    // (the InvalidFormat is logged as it is raised). Raises what KeyExists raises.
    static int32_t ReadLongOr(const MyString& section, const MyString& key, int32_t fallback);
    // A key naming a folder or a file ("Data_Dir", say), as a path to open: an absolute value
    // as it stands, a relative one joined to the folder of the configuration's file (the
    // application's folder, for its "config.txt"), so the working folder plays no part. As
    // ReadString, then InvalidFormat ("ReadPath", "The setting %s:%s is empty: it must name a
    // folder or a file") for an empty value.
    static MyString ReadPath(const MyString& section, const MyString& key);
    // In memory only. Raises InvalidArgument ("WriteString", ...) for a section name that is
    // empty or holds ']', a line feed or a carriage return; for a key that is empty, starts
    // with '[' or '#', or holds '=' after its first character, a line feed or a carriage
    // return; for a value holding a line feed or a carriage return; for a key line or a new
    // section's header that would not be read back in one piece (the file is read at most
    // 10485759 bytes at a time; two are counted for the line end). Nothing changes then.
    static void WriteString(const MyString& section, const MyString& key, const MyString& value);
    static void WriteLong(const MyString& section, const MyString& key, int32_t value);
    // Whether a section name (a key) can be written as given: it reads back the same and as
    // one line. The writes refuse anything else with InvalidArgument; callers that take names
    // from users check them first.
    static bool IsValidSectionName(const MyString& section);
    static bool IsValidKey(const MyString& key);
    // Rewrites the default configuration's file when something changed. Raises InternalError
    // ("Flush", "Unable to write the configuration file %s") when it cannot be written, or
    // was not read; the file is then as it was and the changes stay in memory.
    static void Flush();
    // Rewrites the current default file (a failure is logged), opens `name` as the
    // constructor does, then reopens the exception log from the new configuration.
    static void ChangeDefaultConfiguration(const MyString& name, bool isPath);
    // The bytes of the default configuration's file as they are on disk (unflushed changes
    // are not in it). Raises MyFileSystemAccess::InternalError when the file is missing.
    static Buffer GetConfigurationFileContent();

    // --- This object ----------------------------------------------------------------------

    bool KeyExistsFromConf(const MyString& section, const MyString& key);
    MyString ReadStringFromConf(const MyString& section, const MyString& key);
    int32_t ReadLongFromConf(const MyString& section, const MyString& key);
    void WriteStringFromConf(const MyString& section, const MyString& key, const MyString& value);
    void WriteLongFromConf(const MyString& section, const MyString& key, int32_t value);
    // Rewrites this object's file when something changed. Raises InternalError ("Flush",
    // "Unable to write the configuration file %s") as Flush does, the file then as it was.
    void FlushFromConf();

protected:
    // Empty and not loaded; the Factory opens its file itself.
    ConfigurationManager();

private:
    // One line of the file, in file order, or a line added since.
    struct Line {
        MyString section;  // the section in force after this line
        bool isKey = false;
        // Exactly as in the file: the bytes can be written back as they are. Lines next to
        // each other that both are as read are written without anything between them.
        bool asRead = true;
        std::string text;  // not a key line: its bytes, line end included
        MyString key;      // a key line: key '=' value, then end
        MyString value;
        std::string end;   // what followed the value: its line end, empty on a last line
    };
    using KeyLines_t = MyHashTable<MyString, Line*, &MyString::Hash>;

    static ConfigurationManager& GetDefaultFactory();

    static bool KeyExists(const MyString& section, const MyString& key, ConfigurationManager& conf);
    static MyString ReadString(const MyString& section, const MyString& key,
                               ConfigurationManager& conf);
    static int32_t ReadLong(const MyString& section, const MyString& key,
                            ConfigurationManager& conf);
    static void WriteString(const MyString& section, const MyString& key, const MyString& value,
                            ConfigurationManager& conf);
    static void WriteLong(const MyString& section, const MyString& key, int32_t value,
                          ConfigurationManager& conf);

    // Rewrites (when changed), empties, then loads the file named by (name, isPath).
    void Open(const MyString& name, bool isPath);
    // Leaves the object not loaded when it raises.
    void Load(const MyString& path);
    void Clear();
    // Writes the whole file when something changed; false when it could not be written or
    // was never read.
    bool Rewrite();
    // Rewrite for paths that must not raise: a failure becomes a line in the exception log.
    void RewriteOrLog();
    // The line of a key, or null.
    Line* FindKey(const MyString& section, const MyString& key) const;

    std::vector<std::unique_ptr<Line>> lines;
    MyHashTable<MyString, KeyLines_t, &MyString::Hash> keyLines;  // section -> key -> line
    bool loaded = false;
    bool modified = false;
    MyString fileName;
};

class ConfigurationManager::Factory : public ConfigurationManager {
public:
    // Opens the global file ".Tulvo" of the per-user data folder; raises the constructor's
    // InternalError.
    Factory();
    ~Factory() override = default;

    static const uint32_t id;
};
