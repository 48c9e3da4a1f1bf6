#include "ConfigurableWindow/src/Lua/Lua.h"

#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/LuaGenericModules.h"

// What the interpreter as a whole keeps beside its state; the state's extra space holds its
// address, so every thread of the interpreter (coroutines copy the extra space) reaches it.
struct Lua::StateInfo {
    lua_State* mainState = nullptr;
    void* userData = nullptr;
    // The C++ exception that ended the current run, rethrown once lua_pcall has returned.
    std::exception_ptr pending;
    // The script asked the orderly exit and the shell's hook returned: the run ends quietly.
    bool exitRequested = false;
    // The usage text of the script function running now.
    const char* usage = nullptr;
};

namespace {

// Text every further script function call raises once the run is ending.
const char kRunEnding[] = "the script run is ending";

std::atomic<int32_t> g_chunkNumber{0};

// The name the run's temporary file would have ("@<temporary folder>/Document_N.lua");
// nothing is written there.
std::string ChunkName()
{
    static const std::string prefix = [] {
        MyString folder;
        try {
            folder = MyFileSystemAccess::GetTemporaryDirectory();
        } catch (const MyException&) {
        }
        return std::string("@") + MyFileSystemAccess::GetFullName(MyString("Document_"), folder).GetCString();
    }();
    char number[24];
    std::snprintf(number, sizeof number, "%" PRId32 ".lua", g_chunkNumber.fetch_add(1) + 1);
    return prefix + number;
}

MyString ErrorText(lua_State* state, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    if (text != nullptr)
        return MyString::OfBytes(text, static_cast<uint32_t>(length));
    return MyString("(error object is a %s value)", luaL_typename(state, index));
}

}  // namespace

Lua::StateInfo& Lua::Info(lua_State* state) { return **static_cast<StateInfo**>(lua_getextraspace(state)); }

void Lua::SetUserData(lua_State* state, void* userData) { Info(state).userData = userData; }

void* Lua::GetUserData(lua_State* state) { return Info(state).userData; }

// Once a run is ending every further instruction raises again, so a script's pcall cannot
// carry on after a program exception or an exit.
void Lua::EndingHook(lua_State* state, lua_Debug*)
{
    lua_pushstring(state, kRunEnding);
    lua_error(state);
}

int Lua::EndRun(lua_State* state)
{
    StateInfo& info = Info(state);
    lua_sethook(state, &Lua::EndingHook, LUA_MASKCOUNT, 1);
    if (info.mainState != nullptr && info.mainState != state)
        lua_sethook(info.mainState, &Lua::EndingHook, LUA_MASKCOUNT, 1);
    lua_pushstring(state, kRunEnding);
    return lua_error(state);
}

int Lua::Edge(lua_State* state)
{
    StateInfo& info = Info(state);
    if (info.pending || info.exitRequested)
        return EndRun(state);
    const lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, lua_upvalueindex(1)));
    const char* const outerUsage = info.usage;
    info.usage = static_cast<const char*>(lua_touserdata(state, lua_upvalueindex(2)));
    int results = 0;
    bool usage = false;
    try {
        results = function(state);
    } catch (const UsageError& error) {
        lua_pushlstring(state, error.GetText().GetCString(), error.GetText().Size());
        usage = true;
    } catch (...) {
        info.pending = std::current_exception();
    }
    info.usage = outerUsage;
    // Only here, with every C++ object of the function gone, may the library jump away.
    if (usage) {
        luaL_where(state, 1);
        lua_insert(state, -2);
        lua_concat(state, 2);
        return lua_error(state);
    }
    if (info.pending || info.exitRequested)
        return EndRun(state);
    return results;
}

const char* Lua::CurrentUsage(lua_State* state) { return Info(state).usage; }

void Lua::PushGuarded(lua_State* state, lua_CFunction function, const char* usage)
{
    lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
    lua_pushlightuserdata(state, const_cast<char*>(usage));
    lua_pushcclosure(state, &Lua::Edge, 2);
}

void Lua::Module::ExportFunction(lua_CFunction function, const MyString& name, lua_State* state, const char* usage)
{
    PushGuarded(state, function, usage);
    lua_setglobal(state, name.GetCString());
}

// load, loadfile and dofile keep their interfaces but read text chunks only: the library runs
// precompiled code unverified. The originals are the closures' upvalues.
// Calls the original (upvalue 1) with the chunk mode argument at `modeIndex` forced to "t".
int Lua::CallWithTextMode(lua_State* state, int modeIndex)
{
    int count = lua_gettop(state);
    while (count < modeIndex - 1) {
        lua_pushnil(state);
        ++count;
    }
    lua_pushstring(state, "t");
    if (count >= modeIndex)
        lua_replace(state, modeIndex);
    else
        ++count;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, count, LUA_MULTRET);
    return lua_gettop(state);
}

int Lua::SafeLoad(lua_State* state) { return CallWithTextMode(state, 3); }

int Lua::SafeLoadFile(lua_State* state) { return CallWithTextMode(state, 2); }

int Lua::SafeDoFile(lua_State* state)
{
    lua_settop(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_pushstring(state, "t");
    lua_call(state, 2, 2);
    if (lua_isnil(state, -2)) {
        lua_remove(state, -2);
        return lua_error(state);
    }
    lua_pop(state, 1);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 1;
}

int Lua::OrderlyExit(lua_State* state)
{
    int status = EXIT_SUCCESS;
    if (lua_isboolean(state, 1))
        status = lua_toboolean(state, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else if (!lua_isnoneornil(state, 1))
        status = static_cast<int>(luaL_optinteger(state, 1, EXIT_SUCCESS));
    if (!Application::RequestOrderlyExit(status))
        RaiseUsage("os.exit : the application offers no orderly exit here");
    Info(state).exitRequested = true;
    return 0;
}

void Lua::InstallSafeForms()
{
    lua_State* state = m_state;
    lua_getglobal(state, "load");
    lua_pushcclosure(state, &Lua::SafeLoad, 1);
    lua_setglobal(state, "load");
    lua_getglobal(state, "loadfile");
    lua_pushvalue(state, -1);
    lua_pushcclosure(state, &Lua::SafeLoadFile, 1);
    lua_setglobal(state, "loadfile");
    lua_pushcclosure(state, &Lua::SafeDoFile, 1);  // the original loadfile
    lua_setglobal(state, "dofile");

    // Native code comes in only as a signed plug-in: no loadlib, no C searchers.
    lua_getglobal(state, "package");
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");
    lua_getfield(state, -1, "searchers");
    lua_pushnil(state);
    lua_rawseti(state, -2, 4);
    lua_pushnil(state);
    lua_rawseti(state, -2, 3);
    lua_pop(state, 2);

    lua_getglobal(state, "os");
    PushGuarded(state, &Lua::OrderlyExit, nullptr);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
}

Lua::Lua(bool withGenericModules) : m_state(luaL_newstate()), m_modules(50), m_info(new StateInfo)
{
    if (m_state == nullptr) {
        delete m_info;
        throw MyException("Lua", "Lua", "Unable to create the interpreter");
    }
    *static_cast<StateInfo**>(lua_getextraspace(m_state)) = m_info;
    m_info->mainState = m_state;
    luaL_openlibs(m_state);
    InstallSafeForms();
    if (withGenericModules) {
        try {
            InsertModule(new LuaConfigurationManagerModule);
            InsertModule(new LuaMyFileSystemAccessModule);
            InsertModule(new LuaSQLiteDatabaseModule);
        } catch (...) {
            Close();
            throw;
        }
    }
}

Lua::~Lua() { Close(); }

void Lua::Close()
{
    if (m_state == nullptr)
        return;
    while (m_modules.GetSize() > 0) {
        Module* module = m_modules.RemoveLast();
        try {
            module->Cleanup(m_state);
        } catch (const MyException&) {
            // Written to the exception log when raised; the other modules still go.
        }
        delete module;
    }
    lua_close(m_state);
    m_state = nullptr;
    delete m_info;
    m_info = nullptr;
}

void Lua::InsertModule(Module* module)
{
    m_modules.AddElement(module);
    module->Initialise(m_state);
}

void Lua::RunChunk(const char* bytes, size_t size, const char* chunkName)
{
    const int top = lua_gettop(m_state);
    m_info->pending = nullptr;
    m_info->exitRequested = false;
    int status = luaL_loadbufferx(m_state, bytes, size, chunkName, "t");
    if (status == LUA_OK)
        status = lua_pcall(m_state, 0, LUA_MULTRET, 0);
    lua_sethook(m_state, nullptr, 0, 0);
    if (m_info->pending) {
        // Also when the script caught the error: a program exception always ends the run.
        std::exception_ptr pending = m_info->pending;
        m_info->pending = nullptr;
        lua_settop(m_state, top);
        std::rethrow_exception(pending);
    }
    if (m_info->exitRequested) {
        m_info->exitRequested = false;
        lua_settop(m_state, top);
        return;
    }
    if (status != LUA_OK) {
        const MyString message = ErrorText(m_state, -1);
        lua_settop(m_state, top);
        throw ScriptError("RunScript", message);
    }
    lua_settop(m_state, top);
}

void Lua::RunScript(const MyString& script) { RunChunk(script.GetCString(), script.Size(), ChunkName().c_str()); }

void Lua::RunScript(const Buffer& script)
{
    RunChunk(reinterpret_cast<const char*>(script.GetDataPtr()), script.GetSize(), ChunkName().c_str());
}

void Lua::RunScript(const MyFileSystemAccess::FileName_t& file)
{
    const MyString fullName = MyFileSystemAccess::GetFullName(file);
    Buffer content;
    try {
        content = MyFileSystemAccess::LoadFile(file);
    } catch (const MyException& error) {
        throw ScriptError("RunScript", MyString("cannot open %s", fullName.GetCString()));
    }
    RunChunk(reinterpret_cast<const char*>(content.GetDataPtr()), content.GetSize(),
             MyString("@%s", fullName.GetCString()).GetCString());
}

MyString Lua::ToStringLiteral(const MyString& text)
{
    MyString literal("\"");
    const char* bytes = text.GetCString();
    for (uint32_t i = 0; i < text.Size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\' || c == '\n') {
            literal << '\\' << static_cast<char>(c);
        } else if (c == '\r') {
            literal << "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            // Three digits, so a digit that follows cannot join the escape.
            literal.Append("\\%03u", static_cast<unsigned>(c));
        } else {
            literal << static_cast<char>(c);
        }
    }
    literal << '"';
    return literal;
}
