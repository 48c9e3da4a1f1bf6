#include "ConfigurableWindow/src/Lua/Lua.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Lua/LuaChildProcesses.h"
#include "ConfigurableWindow/src/Lua/LuaGenericModules.h"
#include "ConfigurableWindow/src/Lua/LuaLibraryLoops.h"
#include "ConfigurableWindow/src/Lua/LuaPatterns.h"
#include "ConfigurableWindow/src/Lua/LuaProtectedCalls.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

// What the interpreter as a whole keeps beside its state; the state's extra space holds its
// address, so every thread of the interpreter (coroutines copy the extra space) reaches it.
// It outlives Reopen: the allocator of every state the object opens keeps its count here.
struct Lua::StateInfo {
    using Clock = std::chrono::steady_clock;

    lua_State* mainState = nullptr;
    void* userData = nullptr;
    // The C++ exception that ended the current run, rethrown once lua_pcall has returned.
    std::exception_ptr pending;
    // The script asked the orderly exit and the shell's hook returned: the run ends quietly.
    bool exitRequested = false;
    // The usage text of the script function running now.
    const char* usage = nullptr;

    // Runs of this state under way (a run may start another on the same state).
    int depth = 0;
    // The state is being closed: its finalizers run under the bounds, unasked.
    bool closing = false;
    // The chunk name of the outermost run, as the question to the user names it.
    std::string runName;
    // Since when (on the run's clock, Now) the run counts against the time bound; the modal
    // dialogs shown when the stretch started, whose time is the run's.
    Clock::time_point stretchStart;
    size_t modalDepth = 0;
    Clock::duration timeBound = std::chrono::milliseconds(5000);
    // Why the run was stopped by a bound: the text of its script error; empty while it goes on.
    std::string stopReason;
    size_t memoryUsed = 0;
    size_t memoryBound = 0;
    // The growth last refused past twice the memory bound, until the library asks for it again
    // after its emergency collection (the core) or gives it up (an auxiliary buffer).
    struct Refusal {
        const void* block = nullptr;
        size_t oldSize = 0;
        size_t newSize = 0;
    };
    std::optional<Refusal> refused;
    // Set when a growth passed the bound or a buffer gave a refused one up: the bytes that must
    // fit beside the live memory at the next look (LookAtMemory), which collects and decides.
    std::optional<size_t> memoryLook;
    // EndRun is raising its memory error: every growth is refused, until the core has asked
    // again for the one refused first (`endAsked`), after which it raises.
    bool raisingEnd = false;
    std::optional<Refusal> endAsked;

    bool Ending() const { return pending || exitRequested || !stopReason.empty(); }
    // The refused growth was given up: what it asked for must fit at the next look (`freed`:
    // its block is gone with it, so all of the new size).
    void GiveUpRefusal(bool freed)
    {
        const size_t kept = !freed && refused->block != nullptr ? refused->oldSize : 0;
        memoryLook = std::max(memoryLook.value_or(0), refused->newSize - kept);
        refused.reset();
    }
    bool Bounded() const { return depth > 0 || closing; }
    Clock::time_point Now() const;
    // A stretch of its own (a run, a callback, the close) from now; answers the outer one.
    std::pair<Clock::time_point, size_t> StartStretch()
    {
        const std::pair<Clock::time_point, size_t> outer{stretchStart, modalDepth};
        modalDepth = ModalDepthNow();
        stretchStart = Now();
        return outer;
    }
    void EndStretch(const std::pair<Clock::time_point, size_t>& outer)
    {
        stretchStart = outer.first;
        modalDepth = outer.second;
    }
    static size_t ModalDepthNow();
};

namespace {

using Clock = std::chrono::steady_clock;

// Text every further script function call raises once the run is ending.
const char kRunEnding[] = "the script run is ending";
const int32_t kDefaultMaxRunMilliseconds = 5000;
const int32_t kDefaultMaxMemoryBytes = 268435456;

std::atomic<int32_t> g_chunkNumber{0};

bool AskToStop(const MyString& question)
{
    return MyMessageDialog::Box(wxString(question), wxMessageBoxCaptionStr, wxYES_NO | wxICON_WARNING) == wxYES;
}

Lua::RunawayPrompt_t g_runawayPrompt = &AskToStop;

// The time modal dialogs have waited for the user, the toolkit's modal hook giving both
// ends of each (a dialog a script opened, the runaway question itself): that time is no run's.
// A run started while `depth` dialogs were shown (a script of a modal window) stops its clock
// only while one more is shown, one it opened. A hook registered before this one is called
// after it and may answer a dialog that this one counted, without showing it: the toolkit
// then calls no Exit. So an entry holds its dialog weakly and lasts only while the dialog is
// on screen (modal, shown, or its toolkit box running); each look drops the others, their
// time uncounted. (A look made by another hook's Enter, before the dialog shows, drops it too.)
class ModalTime : public wxModalDialogHook {
public:
    size_t Depth()
    {
        Prune();
        return m_shown.size();
    }
    // The steady clock less the time during which more than `depth` modal dialogs were shown.
    Clock::time_point ScriptNow(size_t depth)
    {
        Prune();
        const Clock::time_point now = Clock::now();
        Clock::duration waited = depth < m_waited.size() ? m_waited[depth] : Clock::duration::zero();
        if (depth < m_shown.size())
            waited += now - m_shown[depth].since;
        return now - waited;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        Prune();
        m_shown.push_back({wxWeakRef<wxDialog>(dialog), Clock::now()});
        LuaWatchdog::DialogsShown(m_shown.size());
        if (m_waited.size() < m_shown.size())
            m_waited.resize(m_shown.size(), Clock::duration::zero());
        return wxID_NONE;
    }
    // Also called for a dialog whose Enter another hook answered first: only ours count.
    void Exit(wxDialog* dialog) override
    {
        const auto shown = std::find_if(m_shown.begin(), m_shown.end(),
                                        [dialog](const Shown& entry) { return entry.dialog.get() == dialog; });
        if (shown == m_shown.end())
            return;
        const size_t level = static_cast<size_t>(shown - m_shown.begin());
        m_waited[level] += Clock::now() - shown->since;
        m_shown.erase(shown);
        LuaWatchdog::DialogsShown(m_shown.size());
    }

private:
    struct Shown {
        wxWeakRef<wxDialog> dialog;
        Clock::time_point since;
    };
    static bool OnScreen(wxDialog& dialog)
    {
        if (dialog.IsModal() || dialog.IsShown())
            return true;
        // A toolkit box (a message box) runs GTK's own loop on a widget that exists only then.
        auto* widget = static_cast<GtkWidget*>(dialog.GetHandle());
        return widget != nullptr && gtk_widget_get_visible(widget);
    }
    void Prune()
    {
        std::erase_if(m_shown, [](const Shown& entry) { return entry.dialog.get() == nullptr || !OnScreen(*entry.dialog); });
        LuaWatchdog::DialogsShown(m_shown.size());
    }
    std::vector<Shown> m_shown;
    // Per level: the time the dialogs shown at that level (and so above it) have waited.
    std::vector<Clock::duration> m_waited;
};

// Registered with the first interpreter and kept for the process: the toolkit keeps the list.
ModalTime& Modal()
{
    static ModalTime* const hook = [] {
        auto* made = new ModalTime;
        made->Register();
        return made;
    }();
    return *hook;
}

}  // namespace

size_t Lua::StateInfo::ModalDepthNow() { return Modal().Depth(); }

Lua::StateInfo::Clock::time_point Lua::StateInfo::Now() const { return Modal().ScriptNow(modalDepth); }

namespace {

// A bound of the "Lua" section; a value missing, unreadable or not positive leaves the default.
int32_t Bound(const char* key, int32_t fallback)
{
    try {
        if (ConfigurationManager::KeyExists("Lua", key)) {
            const int32_t value = ConfigurationManager::ReadLong("Lua", key);
            if (value > 0)
                return value;
        }
    } catch (const MyException&) {
        // No readable configuration: the default holds.
    }
    return fallback;
}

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

// "Document_3.lua" of "@/tmp/.../Document_3.lua".
std::string ShortName(const char* chunkName)
{
    std::string name = chunkName[0] == '@' || chunkName[0] == '=' ? chunkName + 1 : chunkName;
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

MyString ErrorText(lua_State* state, int index)
{
    size_t length = 0;
    index = lua_absindex(state, index);
    if (lua_type(state, index) == LUA_TNUMBER) {
        // Its text is a new string, made where no error may escape to a frame of C++.
        try {
            Lua::ToString(state, index);
        } catch (const Lua::Raised&) {
            lua_pop(state, 1);
            return MyString("(error object is a %s value)", luaL_typename(state, index));
        }
    }
    const char* text = lua_type(state, index) == LUA_TSTRING ? lua_tolstring(state, index, &length) : nullptr;
    if (text != nullptr)
        return MyString::OfBytes(text, static_cast<uint32_t>(length));
    return MyString("(error object is a %s value)", luaL_typename(state, index));
}

int Panic(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
                 text != nullptr ? CodePage::ToUtf8(text).c_str() : "?");
    return 0;
}

// The mode a loader hands the library for the mode a script asked: text chunks only. A mode
// without "t" refuses text as well, so the library gets none: it then refuses either kind from
// the chunk's first byte, before it reads any further (AnswerForMode gives the message back the
// mode asked).
const char* LoadMode(const char* asked) { return std::strchr(asked, 't') != nullptr ? "t" : ""; }

const char kTextRefusedWithoutMode[] = "attempt to load a text chunk (mode is '')";
const char kBinaryRefusedWithoutMode[] = "attempt to load a binary chunk (mode is '')";

// After a load under LoadMode(asked) failed with its message on top: a text chunk refused gets
// the library's message for the mode asked, a precompiled one the message of every other path
// (the mode "t" that every loader of the interpreter reads under).
void AnswerForMode(lua_State* state, int status, const char* asked)
{
    if (status != LUA_ERRSYNTAX || *LoadMode(asked) != '\0' || lua_type(state, -1) != LUA_TSTRING)
        return;
    const char* message = lua_tostring(state, -1);
    if (std::strcmp(message, kTextRefusedWithoutMode) == 0) {
        lua_pop(state, 1);
        lua_pushfstring(state, "attempt to load a text chunk (mode is '%s')", asked);
    } else if (std::strcmp(message, kBinaryRefusedWithoutMode) == 0) {
        lua_pop(state, 1);
        lua_pushliteral(state, "attempt to load a binary chunk (mode is 't')");
    }
}

// What the library's loaders do once a chunk is compiled: `env`, when given, becomes its
// first upvalue; a failure answers nil and the message (for the mode the script asked).
int LoadResult(lua_State* state, int status, int env, const char* asked)
{
    if (status != LUA_OK) {
        // The compiler catches every error, a stop of the run and a reader's included.
        Lua::AfterCaughtError(state);
        AnswerForMode(state, status, asked);
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    if (env != 0) {
        lua_pushvalue(state, env);
        if (lua_setupvalue(state, -2, 1) == nullptr)
            lua_pop(state, 1);
    }
    return 1;
}

// What Lua::Protected runs in protected mode.
struct ProtectedWork {
    void (*step)(lua_State*, const void*);
    const void* work;
};

// Where load keeps the reader's last piece, out of the collector's reach.
const int kReaderSlot = 5;

const char* ReadPiece(lua_State* state, void*, size_t* size)
{
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, kReaderSlot);
    return lua_tolstring(state, kReaderSlot, size);
}

}  // namespace

Lua::StateInfo& Lua::Info(lua_State* state) { return **static_cast<StateInfo**>(lua_getextraspace(state)); }

void Lua::SetUserData(lua_State* state, void* userData) { Info(state).userData = userData; }

void* Lua::GetUserData(lua_State* state) { return Info(state).userData; }

Lua::RunawayPrompt_t Lua::SetRunawayPrompt(RunawayPrompt_t prompt)
{
    const RunawayPrompt_t previous = g_runawayPrompt;
    g_runawayPrompt = prompt != nullptr ? prompt : &AskToStop;
    return previous;
}

// The state's allocator. It never runs the collector (the library may be half-way through any
// change) and raises nothing. During a run, a growth past the bound is granted as long as the
// state stays within twice the bound, and the next look (LookAtMemory: the next instruction of
// whichever thread runs, a program function, a step of a library loop) collects all garbage and
// stops the run if live memory still passes. A growth past twice the bound is refused once: the
// core then collects (its emergency collection, which runs no finalizer) and asks again, and
// that second request decides with only live memory counted. The auxiliary library's buffers
// ask once and give up instead (they free the block, or move on to another request, and raise a
// plain error): the refusal then stands for the next look, which decides before the script can
// go on. A close that has stopped is refused nothing but the raise of its end.
void* Lua::Allocate(void* opaque, void* block, size_t oldSize, size_t newSize)
{
    StateInfo& info = *static_cast<StateInfo*>(opaque);
    const size_t old = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        if (info.refused && block != nullptr && info.refused->block == block && info.refused->oldSize == oldSize)
            info.GiveUpRefusal(true);
        std::free(block);
        info.memoryUsed -= old;
        return nullptr;
    }
    // Nearly every request: nothing refused or ending, and the bound far (or no run to bound).
    // Scripts allocate at the rate they run, so this path costs little beside the library's own.
    if (!info.raisingEnd && !info.refused) {
        const size_t growth = newSize > old ? newSize - old : 0;
        if (!info.Bounded() || (growth <= info.memoryBound && info.memoryUsed <= info.memoryBound - growth)) {
            void* grown = block == nullptr ? std::malloc(newSize) : std::realloc(block, newSize);
            if (grown == nullptr)
                return nullptr;
            info.memoryUsed = info.memoryUsed - old + newSize;
            return grown;
        }
    }
    if (newSize > old) {
        if (info.raisingEnd) {
            if (info.endAsked && info.endAsked->block == block && info.endAsked->oldSize == oldSize &&
                info.endAsked->newSize == newSize) {
                // Raised now: what runs next (the next finalizer of a close) may grow again.
                info.raisingEnd = false;
                info.endAsked.reset();
            } else {
                info.endAsked = StateInfo::Refusal{block, oldSize, newSize};
            }
            return nullptr;
        }
        const bool retry = info.refused && info.refused->block == block && info.refused->oldSize == oldSize &&
                           info.refused->newSize == newSize;
        // Between a refusal and its retry the core only frees: any other growth is a buffer's.
        if (info.refused && !retry)
            info.GiveUpRefusal(false);
        info.refused.reset();
        const size_t growth = newSize - old;
        if (info.Bounded() && (growth > info.memoryBound || info.memoryUsed > info.memoryBound - growth)) {
            const size_t ceiling = 2 * info.memoryBound;
            // A close that has stopped refuses nothing: the library calls each finalizer still
            // to come without looking at its stack, where every failed one leaves its error, and
            // each of them stops at its first look.
            const bool refusing = !(info.closing && info.Ending());
            if (refusing && (growth > ceiling || info.memoryUsed > ceiling - growth)) {
                if (retry) {
                    StopForMemory(info);
                } else {
                    info.refused = StateInfo::Refusal{block, oldSize, newSize};
                    LookSoon(info);
                }
                return nullptr;
            }
            if (!info.memoryLook)
                info.memoryLook = 0;
            LookSoon(info);
        }
    }
    void* grown = std::realloc(block, newSize);
    if (grown == nullptr)
        return nullptr;
    info.memoryUsed = info.memoryUsed - old + newSize;
    return grown;
}

// The next instruction, call or return of the thread that runs script code looks, or of the
// thread it resumes or goes back to first; a program function or a library loop may look before.
// With no hook armed while the bound is far, the allocator, which sees every growth, is what has
// the look come. (At the close no hook reaches the finalizers: they look where they call.)
void Lua::LookSoon(StateInfo&) { LuaWatchdog::HookNow(); }

// Decides what the allocator could not: with all garbage collected (twice, as what the first
// collection's finalizers let go goes only with the next), a run whose live memory and what a
// refused buffer asked for pass the bound stops. Runs finalizers, like any collection.
void Lua::LookAtMemory(lua_State* state, StateInfo& info)
{
    // A refusal that no retry followed: a buffer gave it up.
    if (info.refused)
        info.GiveUpRefusal(false);
    if (!info.memoryLook)
        return;
    const size_t need = *info.memoryLook;
    info.memoryLook.reset();
    if (info.Ending() || !info.Bounded())
        return;
    const auto fits = [&info, need] {
        return info.memoryUsed <= info.memoryBound && need <= info.memoryBound - info.memoryUsed;
    };
    // At the close everything is garbage, and a collection would run the finalizers still
    // pending inside the one that looks: the close's finalizers stop at the bound instead.
    if (info.closing) {
        if (!fits())
            StopForMemory(info);
        return;
    }
    lua_gc(state, LUA_GCCOLLECT, 0);
    if (!fits())
        lua_gc(state, LUA_GCCOLLECT, 0);
    if (!fits())
        StopForMemory(info);
}

// Some library code takes a refusal for a plain error: the run ends at the first stop.
void Lua::StopForMemory(StateInfo& info)
{
    if (!info.stopReason.empty())
        return;
    info.stopReason = "script stopped, its memory went past " + std::to_string(info.memoryBound) + " bytes";
    LuaWatchdog::HookNow();
    lua_sethook(info.mainState, &Lua::Watch, LUA_MASKCOUNT, 1);
}

// At the next instruction, call or return once the watch had the hook set for the bound, a
// request to end the program came, or the allocator wants a look at the memory; the hook then
// goes, and the script runs unhooked again. The watch's away mark stays as it is: the hook may
// come inside a program function's protected step. Once a run is ending the hook stays, and every
// further instruction raises again, so a script's pcall cannot carry on after a program
// exception, an exit or a stop.
void Lua::Watch(lua_State* state, lua_Debug*)
{
    StateInfo& info = Info(state);
    info.raisingEnd = false;
    LuaWatchdog::Reached();
    if (!info.Ending())
        lua_sethook(state, nullptr, 0, 0);
    Checkpoint(state);
}

void Lua::Checkpoint(lua_State* state)
{
    StateInfo& info = Info(state);
    info.raisingEnd = false;
    LookAtMemory(state, info);
    if (!info.Ending()) {
        // A program function is never asked half-done (the hook may come in its protected
        // step): its edge asks once it has returned.
        if (!info.Bounded() || LuaWatchdog::InProgramFunction() || !StopsNow(info))
            return;
        StopAsOnYes(info);
    }
    EndRun(state);
}

void Lua::AfterCaughtError(lua_State* state)
{
    StateInfo& info = Info(state);
    info.raisingEnd = false;
    LookAtMemory(state, info);
    if (info.Ending())
        EndRun(state);
}

// The one place where the watch decides that a run stops as on the user's Yes: past the time
// bound, when the user says so (the close has nothing left to save and stops its finalizers
// unasked); a No gives the run a further stretch.
bool Lua::StopsNow(StateInfo& info)
{
    // A program asked to end stops the run as the user's Yes does, unasked, and so does a
    // question that the request closed (which then answers No).
    if (Platform::TerminationRequested())
        return true;
    const Clock::duration spent = info.Now() - info.stretchStart;
    if (spent < info.timeBound) {
        // Later than the bound on the run's clock when a modal dialog waits meanwhile: the
        // watch's hook then comes early and this look sets the right time.
        LuaWatchdog::Due(Clock::now() + (info.timeBound - spent));
        return false;
    }
    if (info.closing)
        return true;
    bool stop = true;
    const LuaWatchdog::Mark mark = LuaWatchdog::Asking();
    try {
        stop = g_runawayPrompt(
                   MyString(KYL_GET_TRANSLATION("le script %s ne repond pas : l'arreter ?"), info.runName.c_str())) ||
               Platform::TerminationRequested();
    } catch (...) {
        // No answer to be had: the script does not go on unasked.
    }
    LuaWatchdog::Restore(mark);
    if (!stop) {
        info.stretchStart = info.Now();
        LuaWatchdog::Due(Clock::now() + info.timeBound);
    }
    return stop;
}

// The stop a Yes gives: from here every further instruction of the run ends it again. A stop
// for the program's end names it and the time the run had, which may be short of the bound.
void Lua::StopAsOnYes(StateInfo& info)
{
    const auto milliseconds = [](StateInfo::Clock::duration span) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) + " ms";
    };
    const char* what = info.closing ? "finalizer stopped at the close" : "script stopped";
    if (Platform::TerminationRequested())
        info.stopReason = std::string(what) + " as the program ends, after running " +
                          milliseconds(info.Now() - info.stretchStart);
    else
        info.stopReason = std::string(what) + (info.closing ? "" : " by the user") + " after running longer than " +
                          milliseconds(info.timeBound);
}

// Raised as a memory error (a growth the allocator refuses while raisingEnd holds): the
// library calls no message handler for one, so no xpcall handler of the script runs on, not
// even after a raise from the watch, where the library has the hooks off.
int Lua::EndRun(lua_State* state)
{
    StateInfo& info = Info(state);
    lua_sethook(state, &Lua::Watch, LUA_MASKCOUNT, 1);
    if (info.mainState != nullptr && info.mainState != state)
        lua_sethook(info.mainState, &Lua::Watch, LUA_MASKCOUNT, 1);
    info.raisingEnd = true;
    info.endAsked.reset();
    // The userdata needs one free slot, and a full stack cannot grow now (every growth is
    // refused): the ending frame gives up its top value for it. A C function that filled its
    // stack holds at least the LUA_MINSTACK values it was given; a hook always has room.
    if (!lua_checkstack(state, 1) && lua_gettop(state) > 0)
        lua_pop(state, 1);
    lua_newuserdata(state, 1);
    // Not reached: the library raised its memory error above.
    info.raisingEnd = false;
    lua_pushstring(state, kRunEnding);
    return lua_error(state);
}

int Lua::Edge(lua_State* state)
{
    StateInfo& info = Info(state);
    info.raisingEnd = false;
    LookAtMemory(state, info);
    if (info.Ending())
        return EndRun(state);
    const lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, lua_upvalueindex(1)));
    const char* const outerUsage = info.usage;
    info.usage = static_cast<const char*>(lua_touserdata(state, lua_upvalueindex(2)));
    int results = 0;
    bool usage = false;
    // The status of a Lua error held for the edge, its error object on top of the stack.
    int held = LUA_OK;
    // The function may work long (a query): the watch waits for it, asked after it returns. Only
    // here and at the question does the GUI thread go away from script code and come back.
    const LuaWatchdog::Mark mark = LuaWatchdog::Away();
    {
        MyString usageText;
        try {
            results = function(state);
        } catch (const UsageError& error) {
            usageText = error.GetText();
            usage = true;
        } catch (const Raised& raised) {
            held = raised.status;
        } catch (...) {
            info.pending = std::current_exception();
        }
        if (usage) {
            try {
                Protected(state, [&usageText](lua_State* inner) {
                    lua_pushlstring(inner, usageText.GetCString(), usageText.Size());
                });
            } catch (const Raised& raised) {
                usage = false;
                held = raised.status;
            }
        }
    }
    LuaWatchdog::Restore(mark);
    info.usage = outerUsage;
    // Only here, with every C++ object of the function gone, may the library jump away.
    if (usage) {
        luaL_where(state, 1);
        lua_insert(state, -2);
        lua_concat(state, 2);
        return lua_error(state);
    }
    // The function's time is the run's: a loop over a program function meets the bound here
    // (and ends here once the function made the run end).
    Checkpoint(state);
    if (held == LUA_ERRMEM)
        return EndRun(state);
    if (held != LUA_OK)
        return lua_error(state);
    return results;
}

// The step Protected runs: its last argument says what to call, the others are the work's.
int Lua::ProtectedStep(lua_State* state)
{
    const ProtectedWork call = *static_cast<const ProtectedWork*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    call.step(state, call.work);
    return lua_gettop(state);
}

void Lua::RunProtected(lua_State* state, void (*step)(lua_State*, const void*), const void* work, int arguments)
{
    ProtectedWork call{step, work};
    // The growth is itself protected: a stack that cannot grow is a refused growth.
    if (!lua_checkstack(state, 2)) {
        lua_pop(state, arguments);
        throw Raised{LUA_ERRMEM};
    }
    lua_pushcfunction(state, &Lua::ProtectedStep);
    lua_insert(state, -(arguments + 1));
    lua_pushlightuserdata(state, &call);
    // Inside a program function, the library's work here (a collection step, its finalizers) is
    // not the function's own time: the watch counts it as code no hook reaches.
    const LuaWatchdog::Mark mark = LuaWatchdog::LibraryStep();
    const int status = lua_pcall(state, arguments + 1, LUA_MULTRET, 0);
    LuaWatchdog::Restore(mark);
    if (status != LUA_OK)
        throw Raised{status};
}

const char* Lua::ToString(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING)
        return lua_tostring(state, index);
    if (type != LUA_TNUMBER)
        return nullptr;
    // A number becomes a new string: the growth of a conversion, and a collection step.
    const int slot = lua_absindex(state, index);
    if (!lua_checkstack(state, 1))
        throw Raised{LUA_ERRMEM};
    lua_pushvalue(state, slot);
    RunProtected(state, [](lua_State* inner, const void*) { lua_tostring(inner, 1); }, nullptr, 1);
    lua_replace(state, slot);
    return lua_tostring(state, slot);
}

int Lua::LookAfterRun(lua_State* state)
{
    LookAtMemory(state, Info(state));
    return 0;
}

int Lua::CallGlobal(lua_State* state, lua_CFunction pushCall, void* data, MyString& message)
{
    StateInfo& info = Info(state);
    const int top = lua_gettop(state);
    const auto outer = info.StartStretch();
    std::optional<LuaWatchdog::Scope> watched;
    if (info.Bounded())
        watched.emplace(info.runName, state, &Lua::Watch, Clock::now() + info.timeBound);
    int status = LUA_ERRMEM;
    if (lua_checkstack(state, 3)) {
        lua_pushcfunction(state, [](lua_State* inner) -> int {
            const auto guarded = reinterpret_cast<lua_CFunction>(lua_touserdata(inner, 1));
            void* argument = lua_touserdata(inner, 2);
            lua_settop(inner, 0);
            PushGuarded(inner, guarded, nullptr);
            lua_pushlightuserdata(inner, argument);
            lua_call(inner, 1, LUA_MULTRET);
            const int count = lua_gettop(inner);
            if (count < 1)
                return 0;
            lua_getglobal(inner, lua_tostring(inner, 1));
            lua_replace(inner, 1);
            lua_call(inner, count - 1, 0);
            return 0;
        });
        lua_pushlightuserdata(state, reinterpret_cast<void*>(pushCall));
        lua_pushlightuserdata(state, data);
        status = lua_pcall(state, 2, 0, 0);
        info.raisingEnd = false;
        if (status != LUA_OK)
            message = ErrorText(state, -1);
    } else {
        message = "stack overflow";
    }
    watched.reset();
    info.EndStretch(outer);
    lua_settop(state, top);
    return status;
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

// load, loadfile and dofile keep their interfaces but read text chunks only, whatever mode is
// asked (a mode without "t" refuses text too, as the library's): the library runs precompiled
// code unverified. They are this class's own functions, not wrappers of the library's, so no
// original stays reachable (debug reads the upvalues of any function).
int Lua::SafeLoad(lua_State* state)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    const char* mode = luaL_optstring(state, 3, "bt");
    const int env = !lua_isnone(state, 4) ? 4 : 0;
    int status;
    if (text != nullptr) {
        const char* chunkName = luaL_optstring(state, 2, text);
        status = luaL_loadbufferx(state, text, length, chunkName, LoadMode(mode));
    } else {
        const char* chunkName = luaL_optstring(state, 2, "=(load)");
        luaL_checktype(state, 1, LUA_TFUNCTION);
        lua_settop(state, kReaderSlot);
        status = lua_load(state, &ReadPiece, nullptr, chunkName, LoadMode(mode));
    }
    return LoadResult(state, status, env, mode);
}

int Lua::SafeLoadFile(lua_State* state)
{
    const char* file = luaL_optstring(state, 1, nullptr);
    const char* mode = luaL_optstring(state, 2, "bt");
    const int env = !lua_isnone(state, 3) ? 3 : 0;
    return LoadResult(state, luaL_loadfilex(state, file, LoadMode(mode)), env, mode);
}

namespace {

// dofile's continuation, as the library's: the chunk's results, whether it returned or yielded
// on the way.
int DoFileResults(lua_State* state, int, lua_KContext) { return lua_gettop(state) - 1; }

}  // namespace

int Lua::SafeDoFile(lua_State* state)
{
    const char* file = luaL_optstring(state, 1, nullptr);
    lua_settop(state, 1);
    if (luaL_loadfilex(state, file, "t") != LUA_OK)
        return lua_error(state);
    lua_callk(state, 0, LUA_MULTRET, 0, &DoFileResults);
    return DoFileResults(state, LUA_OK, 0);
}

// require's file searcher: the library's, over package.path, with text chunks only. Upvalues:
// the package table and the library's package.searchpath.
int Lua::SafeSearcher(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    lua_getfield(state, lua_upvalueindex(1), "path");
    if (lua_type(state, 2) != LUA_TSTRING)
        return luaL_error(state, "'package.path' must be a string");
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 2);
    lua_call(state, 2, 2);
    if (lua_isnil(state, -2))
        return 1;  // the places tried
    lua_pop(state, 1);
    const char* file = lua_tostring(state, -1);
    if (luaL_loadfilex(state, file, "t") != LUA_OK)
        return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(state, -1));
    lua_pushvalue(state, -2);
    return 2;
}

// debug.setupvalue, but C functions keep theirs: the program's functions hold the C function
// to call and its usage text there, and anything else in their place would be called.
int Lua::SafeSetUpvalue(lua_State* state)
{
    luaL_checkany(state, 3);
    const int index = static_cast<int>(luaL_checkinteger(state, 2));
    luaL_checktype(state, 1, LUA_TFUNCTION);
    if (lua_iscfunction(state, 1))
        return luaL_argerror(state, 1, "Lua function expected");
    const char* name = lua_setupvalue(state, 1, index);
    if (name == nullptr)
        return 0;
    lua_pushstring(state, name);
    return 1;
}

// The run's time watch is the interpreter's hook: a script that replaced or cleared it would
// run unbounded.
int Lua::RefuseSetHook(lua_State* state)
{
    return luaL_error(state, "debug.sethook : the run's own watch cannot be replaced");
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
    lua_pushcfunction(state, &Lua::SafeLoad);
    lua_setglobal(state, "load");
    lua_pushcfunction(state, &Lua::SafeLoadFile);
    lua_setglobal(state, "loadfile");
    lua_pushcfunction(state, &Lua::SafeDoFile);
    lua_setglobal(state, "dofile");

    // Native code comes in only as a signed plug-in: no loadlib, no C searchers.
    lua_getglobal(state, "package");
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");
    lua_getfield(state, -1, "searchers");
    lua_pushvalue(state, -2);
    lua_getfield(state, -1, "searchpath");
    lua_pushcclosure(state, &Lua::SafeSearcher, 2);
    lua_rawseti(state, -2, 2);
    lua_pushnil(state);
    lua_rawseti(state, -2, 4);
    lua_pushnil(state);
    lua_rawseti(state, -2, 3);
    lua_pop(state, 2);

    LuaPatterns::Install(state);
    LuaLibraryLoops::Install(state);
    LuaProtectedCalls::Install(state);
    LuaChildProcesses::Install(state);

    lua_getglobal(state, "debug");
    lua_pushcfunction(state, &Lua::SafeSetUpvalue);
    lua_setfield(state, -2, "setupvalue");
    lua_pushcfunction(state, &Lua::RefuseSetHook);
    lua_setfield(state, -2, "sethook");
    lua_pop(state, 1);

    lua_getglobal(state, "os");
    PushGuarded(state, &Lua::OrderlyExit, nullptr);
    lua_setfield(state, -2, "exit");
    lua_pop(state, 1);
}

Lua::Lua(bool withGenericModules) : m_state(nullptr), m_modules(50), m_info(new StateInfo)
{
    try {
        Open();
    } catch (...) {
        delete m_info;
        throw;
    }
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

void Lua::Open()
{
    Modal();
    m_state = lua_newstate(&Lua::Allocate, m_info);
    if (m_state == nullptr)
        throw MyException("Lua", "Lua", "Unable to create the interpreter");
    lua_atpanic(m_state, &Panic);
    *static_cast<StateInfo**>(lua_getextraspace(m_state)) = m_info;
    m_info->mainState = m_state;
    luaL_openlibs(m_state);
    InstallSafeForms();
}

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
    CloseState();
    delete m_info;
    m_info = nullptr;
}

void Lua::Reopen()
{
    for (uint32_t i = m_modules.GetSize(); i > 0; --i) {
        try {
            m_modules.GetElement(i - 1)->Cleanup(m_state);
        } catch (const MyException&) {
            // Written to the exception log when raised; the state goes anyway.
        }
    }
    CloseState();
    void* const userData = m_info->userData;
    *m_info = StateInfo();
    m_info->userData = userData;
    Open();
    OnReopen();
    for (uint32_t i = 0; i < m_modules.GetSize(); ++i)
        m_modules.GetElement(i)->Initialise(m_state);
    OnReopened();
}

// The finalizers the close runs are bounded like a run; past the time bound they are stopped
// unasked (nothing is left to save) and the close goes on.
void Lua::CloseState()
{
    StateInfo& info = *m_info;
    info.closing = true;
    info.refused.reset();
    info.memoryLook.reset();
    info.StartStretch();
    info.timeBound = std::chrono::milliseconds(Bound("MaxRunMilliseconds", kDefaultMaxRunMilliseconds));
    info.memoryBound = static_cast<size_t>(Bound("MaxMemoryBytes", kDefaultMaxMemoryBytes));
    // No thread for the watch to hook: the state goes within the close.
    const LuaWatchdog::Scope watched(info.runName, nullptr, &Lua::Watch, Clock::now() + info.timeBound);
    lua_close(m_state);
    m_state = nullptr;
    info.closing = false;
}

void Lua::InsertModule(Module* module)
{
    m_modules.AddElement(module);
    module->Initialise(m_state);
}

void Lua::RunChunk(const char* bytes, size_t size, const char* chunkName)
{
    StateInfo& info = *m_info;
    const int top = lua_gettop(m_state);
    const bool outermost = info.depth == 0;
    if (outermost) {
        info.pending = nullptr;
        info.exitRequested = false;
        info.stopReason.clear();
        info.runName = ShortName(chunkName);
        info.refused.reset();
        info.memoryLook.reset();
        info.timeBound = std::chrono::milliseconds(Bound("MaxRunMilliseconds", kDefaultMaxRunMilliseconds));
        info.memoryBound = static_cast<size_t>(Bound("MaxMemoryBytes", kDefaultMaxMemoryBytes));
    }
    // A run started by a script function (a stored script saved) gets a bound of its own.
    const auto outer = info.StartStretch();
    int status;
    {
        const LuaWatchdog::Scope watched(info.runName, m_state, &Lua::Watch, Clock::now() + info.timeBound);
        ++info.depth;
        status = luaL_loadbufferx(m_state, bytes, size, chunkName, "t");
        if (status == LUA_OK)
            status = lua_pcall(m_state, 0, LUA_MULTRET, 0);
        info.raisingEnd = false;
        // A growth refused or granted past the bound at the run's last statement (an auxiliary
        // buffer raises a plain error for it) is decided like any other.
        if ((info.refused || info.memoryLook) && !info.Ending() && lua_checkstack(m_state, 1)) {
            lua_pushcfunction(m_state, &Lua::LookAfterRun);
            if (lua_pcall(m_state, 0, 0, 0) != LUA_OK)
                lua_pop(m_state, 1);
            info.raisingEnd = false;
        }
        --info.depth;
    }
    info.EndStretch(outer);
    // The next run starts unhooked, whatever the end of this one left. (A coroutine kept from it
    // that still holds a hook looks once when it runs again, and unhooks itself.)
    if (outermost)
        lua_sethook(m_state, nullptr, 0, 0);
    if (!info.stopReason.empty()) {
        // The state may hold what made it run away (the memory, a coroutine): a new one runs next.
        const MyString reason("%s", info.stopReason.c_str());
        lua_settop(m_state, top);
        if (outermost && !m_reopening) {
            info.pending = nullptr;
            m_reopening = true;
            try {
                Reopen();
            } catch (...) {
                // Logged when raised; the error of the run is what the caller hears.
            }
            m_reopening = false;
        }
        throw ScriptError("RunScript", reason);
    }
    if (info.pending) {
        // Also when the script caught the error: a program exception always ends the run.
        std::exception_ptr pending = info.pending;
        info.pending = nullptr;
        lua_settop(m_state, top);
        std::rethrow_exception(pending);
    }
    if (info.exitRequested) {
        // The outer run ends quietly too.
        if (outermost)
            info.exitRequested = false;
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
