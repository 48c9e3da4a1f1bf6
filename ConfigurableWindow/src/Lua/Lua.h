#pragma once

#include <exception>

#include <lua5.3/lua.hpp>

#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// One interpreter state with the binding modules inserted into it. Scripts are trusted
// configuration: every standard library is open, except that only text chunks are loaded
// (the library does not verify precompiled code), native code cannot be loaded from a script
// (package.loadlib and the C searchers are gone) and os.exit goes through the shell's orderly
// exit (Application::RequestOrderlyExit), a script error while none is installed.
//
// Errors never unwind through the library's C frames: each exported function runs behind one
// edge that catches a C++ exception, ends the script with a Lua error, and RunScript rethrows
// that same exception once lua_pcall has returned. GUI thread only.
class Lua {
public:
    class Module {
    public:
        virtual ~Module() = default;
        // Registers the module's script functions in `state`.
        virtual void Initialise(lua_State* state) {}
        // Releases what the module keeps for `state`.
        virtual void Cleanup(lua_State* state) {}

    protected:
        // Registers `function` as the global `name`, behind the exception edge. A second
        // function under the same name replaces the first. `usage` (static text, or null for
        // the bare "Invalid Usage.\n") is what LuaArguments::WrongCall raises for it.
        static void ExportFunction(lua_CFunction function, const MyString& name, lua_State* state,
                                   const char* usage = nullptr);
    };

    // Class "Lua"; the description is the interpreter's message ("chunk:line: text").
    class ScriptError : public MyException {
    public:
        ScriptError(const MyString& functionName, const MyString& description)
            : MyException("Lua", functionName, description)
        {
        }
    };

    // A wrong call of a script function. Not a MyException: it never reaches the exception
    // log or the caller of RunScript; the edge turns it into the Lua error `text` with the
    // calling line's position in front, after every temporary of the function is gone.
    class UsageError {
    public:
        explicit UsageError(const MyString& text) : m_text(text) {}
        const MyString& GetText() const { return m_text; }

    private:
        MyString m_text;
    };
    [[noreturn]] static void RaiseUsage(const MyString& text) { throw UsageError(text); }
    // The usage text of the script function running now, or null.
    static const char* CurrentUsage(lua_State* state);

    // With `withGenericModules` the configuration, file-system and SQLite modules are
    // inserted (plug-ins' interpreters); the program's manager passes false.
    explicit Lua(bool withGenericModules = true);
    // Cleans up and deletes the modules, last inserted first, then closes the state.
    virtual ~Lua();
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;

    // Takes ownership of `module`, appends it and initialises it at once.
    void InsertModule(Module* module);
    lua_State* GetState() const { return m_state; }

    // Run a text chunk. A script that does not compile, a precompiled chunk, a file that
    // cannot be read and a Lua error raise ScriptError ("Lua", "RunScript", the message); a
    // C++ exception raised by a script function passes unchanged. The state stays usable.
    // Texts and buffers are loaded from memory under the name the temporary file
    // "Document_N.lua" of the temporary folder would have, so messages keep that form.
    void RunScript(const MyFileSystemAccess::FileName_t& file);
    void RunScript(const Buffer& script);
    void RunScript(const MyString& script);

    // A text as a Lua string literal that reads back as the same bytes (the rules of
    // string.format's %q): what puts a text into a script's source.
    static MyString ToStringLiteral(const MyString& text);

protected:
    // What the destructor does; derived classes call it first in their own destructor so the
    // modules go while the derived part still stands. Idempotent.
    void Close();
    void SetUserData(void* userData) { SetUserData(m_state, userData); }
    static void SetUserData(lua_State* state, void* userData);
    // Constant time from any thread (coroutine) of the interpreter.
    static void* GetUserData(lua_State* state);

private:
    struct StateInfo;
    static StateInfo& Info(lua_State* state);
    static int Edge(lua_State* state);
    // Pushes `function` as a closure behind the exception edge; `usage` as for ExportFunction.
    static void PushGuarded(lua_State* state, lua_CFunction function, const char* usage);
    static int EndRun(lua_State* state);
    static void EndingHook(lua_State* state, lua_Debug* debug);
    static int CallWithTextMode(lua_State* state, int modeIndex);
    static int SafeLoad(lua_State* state);
    static int SafeLoadFile(lua_State* state);
    static int SafeDoFile(lua_State* state);
    static int OrderlyExit(lua_State* state);
    void RunChunk(const char* bytes, size_t size, const char* chunkName);
    void InstallSafeForms();

    lua_State* m_state;
    MyArray<Module*> m_modules;
    StateInfo* m_info;
};
