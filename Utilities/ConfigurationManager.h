#pragma once

#include <cstdint>

#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

// A settings file: "[section]" headers and key=value lines (the key is everything before
// the first '=' from the second character on, the value everything after it up to the line
// end; nothing is trimmed). Every other line (comments, blank lines, headers, stray text)
// is kept and written back in its place. Keys and section names are compared byte for byte.
//
// The file is read once, when it is opened into an object; changes stay in memory until the
// whole file is rewritten: by Flush, when another file is opened into the object, and when
// the object is destroyed. A rewrite goes to a new file beside the old one, is synced, then
// renamed over it, so a crash or a full disk leaves the old file whole. A new file gets mode
// 0600 (it may hold credentials), an existing one keeps its mode; a symbolic link is
// followed and kept.
//
// The default configuration (a ConfigurationManager::Factory in the registry) serves the
// static operations. It starts on the global file "$KYL_HOME/.Tulvo" and is switched to an
// application's "config.txt" by ChangeDefaultConfiguration.
//
// No lock: an object, the default configuration included, is used by one thread at a time
// (the GUI thread, in practice).
class ConfigurationManager {
public:
    // Class "ConfigurationManager" for all. "KYL_HOME" not set, or a file that cannot be
    // rewritten (Flush).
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

    // Opens `name` (a full path when `isPath`, else "$KYL_HOME/." name). A missing file gives
    // an empty configuration, created at the first rewrite. Raises InternalError
    // ("Factory::Factory()", "ConfigurationManager::Factory::Factory() : unable to get HOME
    // environment") when a name must be placed and KYL_HOME is not set.
    ConfigurationManager(const MyString& name, bool isPath);
    // Rewrites the file; a failure is written to the exception log, never raised.
    virtual ~ConfigurationManager();
    ConfigurationManager(const ConfigurationManager&) = delete;
    ConfigurationManager& operator=(const ConfigurationManager&) = delete;

    // --- The default configuration --------------------------------------------------------

    // Never raises for a missing key.
    static bool KeyExists(const MyString& section, const MyString& key);
    // Raises KeyNotFoundError ("ReadString", "key not found (%s:%s)").
    static MyString ReadString(const MyString& section, const MyString& key);
    // As ReadString, then InvalidFormat ("ReadLong", "ConfigurationManager::ReadLong : unable
    // to convert value to long : %s") when the value is not a whole decimal number.
    static int32_t ReadLong(const MyString& section, const MyString& key);
    // In memory only. Raises InvalidArgument ("WriteString", ...) for a section name that is
    // empty or holds ']', a line feed or a carriage return; for a key that is empty, starts
    // with '[' or '#', or holds '=' after its first character, a line feed or a carriage
    // return; for a value holding a line feed or a carriage return. Nothing changes then.
    static void WriteString(const MyString& section, const MyString& key, const MyString& value);
    static void WriteLong(const MyString& section, const MyString& key, int32_t value);
    // Rewrites the default configuration's file. Raises InternalError ("Flush",
    // "Unable to write the configuration file %s") when it cannot be written; the file is
    // then as it was and the changes stay in memory.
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

protected:
    // Empty and not loaded; the Factory opens its file itself.
    ConfigurationManager();

private:
    using KeyValues_t = MyHashTable<MyString, MyString, &MyString::Hash>;
    using KeyLines_t = MyHashTable<MyString, MyArray<MyString>, &MyString::Hash>;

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

    // Rewrites (when loaded), empties, then loads the file named by (name, isPath).
    void Open(const MyString& name, bool isPath);
    void Load(const MyString& path);
    void Clear();
    // Writes the whole file when loaded; false when it could not be written.
    bool Rewrite() const;
    // Rewrite for paths that must not raise: a failure becomes a line in the exception log.
    void RewriteOrLog() const;
    void StoreKeyLine(const MyString& section, const MyString& key, const MyString& value,
                      MyArray<MyString>& pendingLines);

    MyHashTable<MyString, KeyValues_t, &MyString::Hash> values;
    MyHashTable<MyString, KeyLines_t, &MyString::Hash> keyLines;
    MyHashTable<MyString, MyArray<MyString>, &MyString::Hash> sectionKeys;
    MyArray<MyString> sections;
    MyString lastSection;
    MyString lastKey;
    MyArray<MyString> trailingLines;
    bool loaded = false;
    MyString fileName;
};

class ConfigurationManager::Factory : public ConfigurationManager {
public:
    // Opens the global file "$KYL_HOME/.Tulvo"; raises InternalError when KYL_HOME is not set.
    Factory();
    ~Factory() override = default;

    static const uint32_t id;
};
