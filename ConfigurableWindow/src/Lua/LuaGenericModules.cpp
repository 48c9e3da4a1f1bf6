#include "ConfigurableWindow/src/Lua/LuaGenericModules.h"

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Lua/LuaArguments.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDictionary.h"

namespace {

using A = LuaArguments;

MyDictionary<lua_State*, MyArray<ConfigurationManager*>>& Configurations()
{
    static MyDictionary<lua_State*, MyArray<ConfigurationManager*>> configurations;
    return configurations;
}

MyDictionary<lua_State*, MyArray<SQLiteDataBase*>>& Databases()
{
    static MyDictionary<lua_State*, MyArray<SQLiteDataBase*>> databases;
    return databases;
}

// --- Configuration ------------------------------------------------------------------------

int OpenConfiguration(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotBool(state, 2))
        A::WrongCall(state);
    MyArray<ConfigurationManager*>& list = Configurations().Get(state);
    ConfigurationManager* configuration = new ConfigurationManager(A::GetString(state, 1), A::GetBool(state, 2));
    list.AddElement(configuration);
    A::PushInt(state, static_cast<int32_t>(list.GetSize()) - 1);
    return 1;
}

int GetDefaultConfiguration(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    A::PushInt(state, -1);
    return 1;
}

// The configuration of the handle at index 1, null for the default one; the function's
// invalid-id message for a handle outside -1 .. count - 1.
ConfigurationManager* ConfigurationOf(lua_State* state, const char* function)
{
    const int32_t id = A::GetInt(state, 1);
    MyArray<ConfigurationManager*>& list = Configurations().Get(state);
    if (id < -1 || id >= static_cast<int32_t>(list.GetSize()))
        Lua::RaiseUsage(MyString("%s : Invalid configuration id", function));
    return id == -1 ? nullptr : list.GetElement(static_cast<uint32_t>(id));
}

// Runs `work`, turning the default configuration's absence into the function's message.
template <class Work>
auto OnConfiguration(const char* function, Work work)
{
    try {
        return work();
    } catch (const ConfigurationManager::NoConfigurationFile&) {
        Lua::RaiseUsage(MyString("%s : no default configuration exists", function));
    }
}

bool NotSectionAndKey(lua_State* state)
{
    return A::NotInt(state, 1) || A::NotString(state, 2) || A::NotString(state, 3);
}

int ReadString(lua_State* state)
{
    static const char name[] = "ConfigurationManagerReadString";
    if (A::InvalidNbArgs(state, 3) || NotSectionAndKey(state))
        A::WrongCall(state);
    ConfigurationManager* conf = ConfigurationOf(state, name);
    const MyString section = A::GetString(state, 2), key = A::GetString(state, 3);
    const MyString value = OnConfiguration(name, [&] {
        const bool exists =
            conf == nullptr ? ConfigurationManager::KeyExists(section, key) : conf->KeyExistsFromConf(section, key);
        if (!exists)
            Lua::RaiseUsage(MyString("%s : parameter does not exist", name));
        return conf == nullptr ? ConfigurationManager::ReadString(section, key)
                               : conf->ReadStringFromConf(section, key);
    });
    A::PushString(state, value);
    return 1;
}

int WriteString(lua_State* state)
{
    static const char name[] = "ConfigurationManagerWriteString";
    if (A::InvalidNbArgs(state, 4) || NotSectionAndKey(state) || A::NotString(state, 4))
        A::WrongCall(state);
    ConfigurationManager* conf = ConfigurationOf(state, name);
    const MyString section = A::GetString(state, 2), key = A::GetString(state, 3), value = A::GetString(state, 4);
    OnConfiguration(name, [&] {
        if (conf == nullptr)
            ConfigurationManager::WriteString(section, key, value);
        else
            conf->WriteStringFromConf(section, key, value);
        return 0;
    });
    return 0;
}

int ReadLong(lua_State* state)
{
    static const char name[] = "ConfigurationManagerReadLong";
    if (A::InvalidNbArgs(state, 3) || NotSectionAndKey(state))
        A::WrongCall(state);
    ConfigurationManager* conf = ConfigurationOf(state, name);
    const MyString section = A::GetString(state, 2), key = A::GetString(state, 3);
    const int32_t value = OnConfiguration(name, [&] {
        const bool exists =
            conf == nullptr ? ConfigurationManager::KeyExists(section, key) : conf->KeyExistsFromConf(section, key);
        if (!exists)
            Lua::RaiseUsage(MyString("%s : parameter does not exist", name));
        try {
            return conf == nullptr ? ConfigurationManager::ReadLong(section, key)
                                   : conf->ReadLongFromConf(section, key);
        } catch (const ConfigurationManager::InvalidFormat&) {
            Lua::RaiseUsage(MyString("%s : parameter is not a long", name));
        }
    });
    A::PushInt(state, value);
    return 1;
}

int WriteLong(lua_State* state)
{
    static const char name[] = "ConfigurationManagerWriteLong";
    if (A::InvalidNbArgs(state, 4) || NotSectionAndKey(state) || A::NotInt(state, 4))
        A::WrongCall(state);
    ConfigurationManager* conf = ConfigurationOf(state, name);
    const MyString section = A::GetString(state, 2), key = A::GetString(state, 3);
    const int32_t value = A::GetInt(state, 4);
    OnConfiguration(name, [&] {
        if (conf == nullptr)
            ConfigurationManager::WriteLong(section, key, value);
        else
            conf->WriteLongFromConf(section, key, value);
        return 0;
    });
    return 0;
}

int KeyExists(lua_State* state)
{
    static const char name[] = "ConfigurationManagerKeyExists";
    if (A::InvalidNbArgs(state, 3) || NotSectionAndKey(state))
        A::WrongCall(state);
    ConfigurationManager* conf = ConfigurationOf(state, name);
    const MyString section = A::GetString(state, 2), key = A::GetString(state, 3);
    const bool exists = OnConfiguration(name, [&] {
        return conf == nullptr ? ConfigurationManager::KeyExists(section, key) : conf->KeyExistsFromConf(section, key);
    });
    A::PushBool(state, exists);
    return 1;
}

// --- File system --------------------------------------------------------------------------

using FS = MyFileSystemAccess;

// Runs `work`; the file system's own errors become script errors with their description.
template <class Work>
void OnFiles(Work work)
{
    try {
        work();
    } catch (const FS::InternalError& error) {
        Lua::RaiseUsage(error.GetDescription());
    } catch (const FS::InvalidArgument& error) {
        Lua::RaiseUsage(error.GetDescription());
    }
}

int GetTemporaryFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    A::PushString(state, FS::GetFullName(FS::GetTemporaryFileName(A::GetString(state, 1))));
    return 1;
}

int GetTemporaryDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    A::PushString(state, FS::GetTemporaryDirectory());
    return 1;
}

int CreateDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    const MyString path = A::GetString(state, 1), name = A::GetString(state, 2);
    OnFiles([&] { FS::CreateDirectoryW(name, path); });
    return 0;
}

int RemoveDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const FS::FileName_t folder = FS::GetFileName(A::GetString(state, 1));
    OnFiles([&] { FS::RemoveDirectoryW(folder); });
    return 0;
}

int LoadFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const FS::FileName_t file = FS::GetFileName(A::GetString(state, 1));
    Buffer content;
    OnFiles([&] { content = FS::LoadFile(file); });
    const char* bytes = reinterpret_cast<const char*>(content.GetDataPtr());
    size_t length = 0;
    while (length < content.GetSize() && bytes[length] != '\0')
        ++length;
    Lua::Protected(state, [bytes, length](lua_State* inner) { lua_pushlstring(inner, length == 0 ? "" : bytes, length); });
    return 1;
}

int MoveFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    const FS::FileName_t from = FS::GetFileName(A::GetString(state, 1)), to = FS::GetFileName(A::GetString(state, 2));
    OnFiles([&] {
        FS::CopyFileW(from, to);
        FS::SuppressFile(from);
    });
    return 0;
}

int CopyFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    const FS::FileName_t from = FS::GetFileName(A::GetString(state, 1)), to = FS::GetFileName(A::GetString(state, 2));
    OnFiles([&] { FS::CopyFileW(from, to); });
    return 0;
}

int RemoveFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const FS::FileName_t file = FS::GetFileName(A::GetString(state, 1));
    OnFiles([&] { FS::SuppressFile(file); });
    return 0;
}

int GetFileSeparator(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    A::PushString(state, FS::GetFileSeparator());
    return 1;
}

int IsFile(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const FS::FileName_t file = FS::GetFileName(A::GetString(state, 1));
    bool answer = false;
    OnFiles([&] { answer = FS::IsFile(file); });
    A::PushBool(state, answer);
    return 1;
}

int IsDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const FS::FileName_t folder = FS::GetFileName(A::GetString(state, 1));
    bool answer = false;
    OnFiles([&] { answer = FS::IsDirectory(folder); });
    A::PushBool(state, answer);
    return 1;
}

int SetCurrentDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    const MyString path = A::GetString(state, 1);
    OnFiles([&] { FS::ChangeCurrentDirectory(path); });
    return 0;
}

int GetCurrentDirectory(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    MyString path;
    OnFiles([&] { path = FS::GetCurrentDirectoryW(); });
    A::PushString(state, path);
    return 1;
}

// --- SQLite -------------------------------------------------------------------------------

SQLiteDataBase*& DatabaseOf(lua_State* state)
{
    MyArray<SQLiteDataBase*>& list = Databases().Get(state);
    const int32_t id = A::GetInt(state, 1);
    if (id < 0 || id >= static_cast<int32_t>(list.GetSize()) || list.GetElement(static_cast<uint32_t>(id)) == nullptr)
        Lua::RaiseUsage("LuaSQLiteDatabaseModule : Invalid DB_id");
    return list.GetElement(static_cast<uint32_t>(id));
}

int OpenDatabase(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::WrongCall(state);
    MyArray<SQLiteDataBase*>& list = Databases().Get(state);
    SQLiteDataBase* database = new SQLiteDataBase(FS::GetFileName(A::GetString(state, 1)));
    list.AddElement(database);
    A::PushInt(state, static_cast<int32_t>(list.GetSize()) - 1);
    return 1;
}

int CloseDatabase(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::WrongCall(state);
    SQLiteDataBase*& database = DatabaseOf(state);
    delete database;
    database = nullptr;
    return 0;
}

// The result table of ExecuteQuery: nb_results and results, each row's nb_columns and columns,
// each column's name and value, rows and columns counted from 0.
void PushRows(lua_State* state, const MyArray<MyArray<DataBase::result_t>>& rows)
{
    lua_createtable(state, 0, 2);
    lua_pushinteger(state, rows.GetSize());
    lua_setfield(state, -2, "nb_results");
    lua_createtable(state, 0, static_cast<int>(rows.GetSize()));
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const MyArray<DataBase::result_t>& row = rows.GetElement(i);
        lua_createtable(state, 0, 2);
        lua_pushinteger(state, row.GetSize());
        lua_setfield(state, -2, "nb_columns");
        lua_createtable(state, 0, static_cast<int>(row.GetSize()));
        for (uint32_t j = 0; j < row.GetSize(); ++j) {
            lua_createtable(state, 0, 2);
            lua_pushstring(state, row.GetElement(j).name.GetCString());
            lua_setfield(state, -2, "name");
            lua_pushstring(state, row.GetElement(j).value.GetCString());
            lua_setfield(state, -2, "value");
            lua_rawseti(state, -2, j);
        }
        lua_setfield(state, -2, "columns");
        lua_rawseti(state, -2, i);
    }
    lua_setfield(state, -2, "results");
}

int ExecuteQuery(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    SQLiteDataBase* database = DatabaseOf(state);
    const MyArray<MyArray<DataBase::result_t>> rows = database->Execute(A::GetString(state, 2));
    Lua::Protected(state, [&rows](lua_State* inner) { PushRows(inner, rows); });
    return 1;
}

}  // namespace

void LuaConfigurationManagerModule::Initialise(lua_State* state)
{
    Configurations().Insert(state, MyArray<ConfigurationManager*>(50));
    ExportFunction(&OpenConfiguration, "ConfigurationManagerOpenConfiguration", state,
                   "Invalid Usage.\nUsage : [conf_id] = ConfigurationManagerOpenConfiguration <path> <is_absolute>");
    ExportFunction(&GetDefaultConfiguration, "ConfigurationManagerGetDefaultConfiguration", state,
                   "Invalid Usage\nUsage : [conf_id] = ConfigurationManagerGetDefaultConfiguration");
    ExportFunction(&ReadString, "ConfigurationManagerReadString", state,
                   "Invalid Usage.\nUsage : [value] = ConfigurationManagerReadString <conf_id> <path> <key>");
    ExportFunction(&WriteString, "ConfigurationManagerWriteString", state,
                   "Invalid Usage.\nUsage : ConfigurationManagerWriteString <conf_id> <path> <key> <value>");
    ExportFunction(&ReadLong, "ConfigurationManagerReadLong", state,
                   "Invalid Usage.\nUsage : [value] = ConfigurationManagerReadLong <conf_id> <path> <key>");
    ExportFunction(&WriteLong, "ConfigurationManagerWriteLong", state,
                   "Invalid Usage.\nUsage : ConfigurationManagerWriteLong <conf_id> <path> <key> <value>");
    ExportFunction(&KeyExists, "ConfigurationManagerKeyExists", state,
                   "Invalid Usage.\nUsage : [value] = ConfigurationManagerKeyExists <conf_id> <path> <key>");
}

void LuaConfigurationManagerModule::Cleanup(lua_State* state)
{
    MyArray<ConfigurationManager*> list = Configurations().Remove(state);
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        delete list.GetElement(i);
}

void LuaMyFileSystemAccessModule::Initialise(lua_State* state)
{
    ExportFunction(&GetTemporaryFile, "MyFileSystemAccessGetTemporaryFile", state,
                   "Invalid Usage.\nUsage : [file_name] = MyFileSystemAccessGetTemporaryFile <extension>");
    ExportFunction(&GetTemporaryDirectory, "MyFileSystemAccessGetTemporaryDirectory", state,
                   "Invalid Usage.\nUsage : [file_name] = MyFileSystemAccessGetTemporaryDirectory");
    ExportFunction(&CreateDirectory, "MyFileSystemAccessCreateDirectory", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessCreateDirectory <path> <name>");
    ExportFunction(&RemoveDirectory, "MyFileSystemAccessRemoveDirectory", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessRemoveDirectory <path>");
    ExportFunction(&LoadFile, "MyFileSystemAccessLoadFile", state,
                   "Invalid Usage.\nUsage : [file_content] = MyFileSystemAccessLoadFile <path>");
    ExportFunction(&MoveFile, "MyFileSystemAccessMoveFile", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessMoveFile <from_path> <to_path>");
    ExportFunction(&CopyFile, "MyFileSystemAccessCopyFile", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessCopyFile <from_path> <to_path>");
    ExportFunction(&RemoveFile, "MyFileSystemAccessRemoveFile", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessRemoveFile <path>");
    ExportFunction(&GetFileSeparator, "MyFileSystemAccessGetFileSeparator", state,
                   "Invalid Usage.\nUsage : [file_separator] = MyFileSystemAccessGetFileSeparator");
    ExportFunction(&IsFile, "MyFileSystemAccessIsFile", state,
                   "Invalid Usage.\nUsage : [bool] = MyFileSystemAccessIsFile <path>");
    ExportFunction(&IsDirectory, "MyFileSystemAccessIsDirectory", state,
                   "Invalid Usage.\nUsage : [bool] = MyFileSystemAccessIsDirectory <path>");
    ExportFunction(&SetCurrentDirectory, "MyFileSystemAccessSetCurrentDirectory", state,
                   "Invalid Usage.\nUsage : MyFileSystemAccessSetCurrentDirectory <path>");
    ExportFunction(&GetCurrentDirectory, "MyFileSystemAccessGetCurrentDirectory", state,
                   "Invalid Usage.\nUsage : [path] = MyFileSystemAccessGetCurrentDirectory");
}

void LuaSQLiteDatabaseModule::Initialise(lua_State* state)
{
    Databases().Insert(state, MyArray<SQLiteDataBase*>(50));
    ExportFunction(&OpenDatabase, "SQLiteDatabaseOpenDatabase", state,
                   "Invalid Usage.\nUsage : [DB_id] = SQLiteDatabaseOpenDatabase <complete_path>");
    ExportFunction(&CloseDatabase, "SQLiteDatabaseCloseDatabase", state,
                   "Invalid Usage.\nUsage : SQLiteDatabaseCloseDatabase <DB_id>");
    ExportFunction(&ExecuteQuery, "SQLiteDatabaseExecuteQuery", state,
                   "Invalid Usage.\nUsage : [lua_table] = SQLiteDatabaseExecuteQuery <DB_id> <SQL_string>");
}

void LuaSQLiteDatabaseModule::Cleanup(lua_State* state)
{
    MyArray<SQLiteDataBase*> list = Databases().Remove(state);
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        delete list.GetElement(i);
}
