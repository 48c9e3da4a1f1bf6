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
// (the library does not verify precompiled code: load, loadfile, dofile and require's file
// searcher are this class's own, and no original loader stays reachable, not even through
// debug; debug.setupvalue leaves C functions alone), native code cannot be loaded from a
// script (package.loadlib and the C searchers are gone) and os.exit goes through the shell's
// orderly exit (Application::RequestOrderlyExit), a script error while none is installed.
//
// Runs are bounded: a run that has gone on longer than "Lua"/"MaxRunMilliseconds" (all of its
// time, the exported functions' included, but the time a modal dialog waits for the user)
// asks the user whether to stop it, again after every further such stretch; the library's
// loops in C look at the bound too (LuaPatterns.h, LuaLibraryLoops.h). No hook is armed while
// the bound is far, so scripts run at the library's own speed. The bound is watched
// from a thread of its own, which has the GUI thread set the interpreter's hook (a signal) on
// the thread running script code (the main state or the coroutine resumed) when it passes: the
// question comes at the next instruction, call or return, so within one step of the slowest
// single call of any loop; a single call (a program function, a call blocked in the system)
// runs to its end and is asked after it. Finalizers are the library's own: the collector calls
// them on the thread that collects, with the hooks off, so a finalizer is stopped where it looks
// at the bound (a program function, a library loop); script code that no hook reaches past the
// bound plus a margin (such a finalizer, or the library's work in a program function's protected
// step) is the user's to wait for or to end the program, from a box the watch shows out of the
// GUI thread's way (LuaWatchdog.h). Live memory is bounded by
// "Lua"/"MaxMemoryBytes": a growth past it is granted while the state stays within twice the
// bound, and the next look (the next instruction of whichever thread runs, the allocator having
// the hook set there; a program function or library loop step; an error caught by a protected
// call, LuaProtectedCalls.h; the run's end) collects all garbage and stops the run if live
// memory still passes; a growth
// past twice the bound is refused, and decided once the garbage is collected. Either way the
// run ends with a ScriptError that no pcall or xpcall handler of the script can delay, in
// whichever thread it is caught (the stop is raised as a memory error, for which the library
// calls no handler, and raised again wherever it is caught), and the state is then opened
// afresh (Reopen) for the next run. Closing the state runs its finalizers under the same
// bounds: past the time bound, those that look at it are stopped unasked and the close goes on;
// one that does not look gets the watch's box, as in a run.
//
// Errors never unwind through the library's C frames: each exported function runs behind one
// edge that catches a C++ exception, ends the script with a Lua error, and RunScript rethrows
// that same exception once lua_pcall has returned. Nor does a Lua error jump over a C++ object
// of an exported function: what it makes in the state it makes through Protected, and the edge
// raises what was held. GUI thread only.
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

    // Asks the user whether to stop the script `name` that does not answer; true stops it.
    // The default shows a Yes/No box; tests install their own. Null restores the default.
    using RunawayPrompt_t = bool (*)(const MyString& question);
    static RunawayPrompt_t SetRunawayPrompt(RunawayPrompt_t prompt);

    // Past the run's time bound, asks the user (the question above; at the close, nobody);
    // on Yes, or while the run is ending anyway, raises the error that ends it. For C code of
    // the library's kind that may run long without an instruction (a pattern matcher, a loop
    // over a table): nothing of C++ may be alive in the frames it jumps over.
    static void Checkpoint(lua_State* state);
    // Checkpoint's look where a protected call caught an error (pcall, xpcall, a resume, a
    // load): a growth refused or granted past the memory bound is decided now, and a run that
    // is ending (a stop, a program exception, an exit) ends again in this thread. The time
    // bound is not looked at: it comes with the watch's hook at the next instruction.
    static void AfterCaughtError(lua_State* state);

    // Calls a global function from a C function of a run (a callback of a modal dialog), every
    // step in protected mode: `pushCall`, behind the exception edge, gets `data` as its only
    // argument (a light userdata) and pushes the function's global name, then its arguments,
    // and answers their count; the name is then looked up and the function called. Its
    // script code gets a time bound of its own. Answers the call's status; on an error,
    // `message` gets the error's text. The stack is left as it was.
    static int CallGlobal(lua_State* state, lua_CFunction pushCall, void* data, MyString& message);

    // For a script function behind the exception edge: runs `push(state)` in protected mode,
    // where it may make and push values (Lua API calls on plain data, nothing with a
    // destructor in its frame); they stay on the function's stack. A Lua error raised there
    // (a growth past the memory bound, a finalizer's error or stop from a collection step)
    // never jumps over the function's C++ objects: it is held, Protected throws Raised, which
    // the function lets pass, and the edge raises the error once they are gone. The step's time
    // is the library's, not the function's: the watch counts it as code no hook reaches.
    struct Raised {
        int status;
    };
    template <class Push>
    static void Protected(lua_State* state, const Push& push)
    {
        RunProtected(state, [](lua_State* inner, const void* work) { (*static_cast<const Push*>(work))(inner); },
                     &push);
    }
    // The text of the value at `index` (a string or a number, converted in place as the
    // library's lua_tolstring does), in protected mode as Protected; null for another value.
    static const char* ToString(lua_State* state, int index);

    // A text as a Lua string literal that reads back as the same bytes (the rules of
    // string.format's %q): what puts a text into a script's source.
    static MyString ToStringLiteral(const MyString& text);

protected:
    // What the destructor does; derived classes call it first in their own destructor so the
    // modules go while the derived part still stands. Idempotent.
    void Close();
    // Closes the state and opens a new one with the same modules, each cleaned up and
    // initialised again (OnReopen runs in between). Not during a run.
    void Reopen();
    // Called by Reopen once the new state holds the standard libraries, before the modules
    // are initialised again; then OnReopened once they are.
    virtual void OnReopen() {}
    virtual void OnReopened() {}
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
    static void RunProtected(lua_State* state, void (*step)(lua_State*, const void*), const void* work,
                             int arguments = 0);
    static int ProtectedStep(lua_State* state);
    static int LookAfterRun(lua_State* state);
    static bool StopsNow(StateInfo& info);
    static void StopAsOnYes(StateInfo& info);
    static void StopForMemory(StateInfo& info);
    static void LookSoon(StateInfo& info);
    static void LookAtMemory(lua_State* state, StateInfo& info);
    static void Watch(lua_State* state, lua_Debug* debug);
    static void* Allocate(void* info, void* block, size_t oldSize, size_t newSize);
    static int SafeLoad(lua_State* state);
    static int SafeLoadFile(lua_State* state);
    static int SafeDoFile(lua_State* state);
    static int SafeSearcher(lua_State* state);
    static int SafeSetUpvalue(lua_State* state);
    static int RefuseSetHook(lua_State* state);
    static int OrderlyExit(lua_State* state);
    void RunChunk(const char* bytes, size_t size, const char* chunkName);
    void Open();
    void CloseState();
    void InstallSafeForms();

    lua_State* m_state;
    MyArray<Module*> m_modules;
    StateInfo* m_info;
    bool m_reopening = false;
};
