#include "ConfigurableWindow/src/Lua/LuaChildProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/string.h>

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace LuaChildProcesses {

namespace {

// The guard's file, opened and checked once and kept open for every start of a guard: not Ok
// when it cannot be run (logged once; each command then fails with the error of its file's
// access, ENOEXEC when another build made it).
const Platform::ProgramFile& Guard()
{
    static int why = 0;
    static const Platform::ProgramFile file = [] {
        wxString error;
        Platform::ProgramFile found = LateLibrary::HelperProgram(kGuardProgram, error);
        if (!found.Ok()) {
            const std::string expected = LateLibrary::Folder() + "/" + kGuardProgram;
            why = access(expected.c_str(), X_OK) != 0 ? errno : ENOEXEC;
            MyException::Log("Lua", MyException::ERROR,
                             MyString("Lua : no command of a script can run: %s (%s)", error.utf8_string().c_str(),
                                      std::strerror(why)));
        }
        return found;
    }();
    if (!file.Ok())
        errno = why;
    return file;
}

// The answer of a command whose guard was lost before the command ended, a failure's (nil,
// message, error number): what the command left was ended, unless nothing could end it.
int LostResult(lua_State* state, bool leftRunning)
{
    lua_pushnil(state);
    lua_pushstring(state, leftRunning ? "command lost: its guard ended before it (what it started may still run)"
                                      : "command lost: its guard ended before it (what it started was ended)");
    lua_pushinteger(state, ECHILD);
    return 3;
}

int Run(const char* command, bool& lost, bool& leftRunning)
{
    lost = leftRunning = false;
    const Platform::ProgramFile& guard = Guard();
    return !guard.Ok() ? -1 : Platform::RunGuardedShell(guard, command, &lost, &leftRunning);
}

// os.execute([command])
int Execute(lua_State* state)
{
    const char* command = luaL_optstring(state, 1, nullptr);
    bool lost = false;
    bool leftRunning = false;
    if (command == nullptr) {
        // Whether a shell is there: system(NULL)'s test.
        lua_pushboolean(state, Run("exit 0", lost, leftRunning) == 0);
        return 1;
    }
    const int status = Run(command, lost, leftRunning);
    return lost ? LostResult(state, leftRunning) : luaL_execresult(state, status);
}

// A popen handle: the io library's stream first, as the library's own handles have it. Its
// stream reads or writes the command's pipe (`fd`, non-blocking) through the C library's
// stream of custom functions, so that a read or write waits for the pipe or the guard's loss,
// whichever comes first.
struct Piped {
    luaL_Stream stream;
    Platform::GuardedShell shell;
    int fd;
};

// The stream's functions (fopencookie): as a plain read and write of the pipe; a guard lost
// meanwhile is the error ECHILD, as os.execute answers it.
ssize_t ReadPiped(void* cookie, char* into, size_t size)
{
    auto* piped = static_cast<Piped*>(cookie);
    for (;;) {
        const ssize_t got = read(piped->fd, into, size);
        if (got >= 0 || (errno != EAGAIN && errno != EINTR))
            return got;
        if (!Platform::AwaitGuardedStream(piped->shell, piped->fd, POLLIN)) {
            errno = ECHILD;
            return -1;
        }
    }
}

ssize_t WritePiped(void* cookie, const char* from, size_t size)
{
    auto* piped = static_cast<Piped*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(piped->fd, from + done, size - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (!Platform::AwaitGuardedStream(piped->shell, piped->fd, POLLOUT)) {
            errno = ECHILD;
            break;
        }
    }
    // The C library takes a short count for the stream's error.
    return static_cast<ssize_t>(done);
}

int CloseStream(void* cookie)
{
    auto* piped = static_cast<Piped*>(cookie);
    const int fd = piped->fd;
    piped->fd = -1;
    return close(fd);
}

int ClosePiped(lua_State* state)
{
    auto* piped = static_cast<Piped*>(luaL_checkudata(state, 1, LUA_FILEHANDLE));
    FILE* file = piped->stream.f;
    piped->stream.f = nullptr;
    const int flushed = std::fclose(file);
    const int flushError = errno;
    bool lost = false;
    bool leftRunning = false;
    int status = Platform::WaitGuardedShell(piped->shell, &lost, &leftRunning);
    if (lost)
        return LostResult(state, leftRunning);
    // As pclose: the command's status unless it is 0, then the flush's failure.
    if (status == 0 && flushed != 0) {
        status = -1;
        errno = flushError;
    }
    return luaL_execresult(state, status);
}

// io.popen(prog [, mode])
int Popen(lua_State* state)
{
    const char* command = luaL_checkstring(state, 1);
    const char* mode = luaL_optstring(state, 2, "r");
    luaL_argcheck(state, (mode[0] == 'r' || mode[0] == 'w') && mode[1] == '\0', 2, "invalid mode");
    auto* piped = static_cast<Piped*>(lua_newuserdata(state, sizeof(Piped)));
    // A closed handle until the stream is there: its collection closes nothing.
    piped->stream.f = nullptr;
    piped->stream.closef = nullptr;
    piped->shell = Platform::GuardedShell();
    piped->fd = -1;
    luaL_setmetatable(state, LUA_FILEHANDLE);
    const Platform::ProgramFile& guard = Guard();
    if (!guard.Ok())
        return luaL_fileresult(state, 0, command);
    const bool reading = mode[0] == 'r';
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return luaL_fileresult(state, 0, command);
    const int theirs = reading ? ends[1] : ends[0];
    const int ours = reading ? ends[0] : ends[1];
    Platform::GuardedShell shell =
        Platform::StartGuardedShell(guard, command, reading ? -1 : theirs, reading ? theirs : -1);
    const int spawnError = errno;
    close(theirs);
    if (shell.guard < 0) {
        close(ours);
        errno = spawnError;
        return luaL_fileresult(state, 0, command);
    }
    piped->shell = shell;
    piped->fd = ours;
    const cookie_io_functions_t functions = {reading ? &ReadPiped : nullptr, reading ? nullptr : &WritePiped, nullptr,
                                             &CloseStream};
    FILE* file = fcntl(ours, F_SETFL, O_NONBLOCK) == 0 ? fopencookie(piped, mode, functions) : nullptr;
    if (file == nullptr) {
        const int openError = errno;
        close(ours);
        piped->fd = -1;
        Platform::WaitGuardedShell(piped->shell);
        errno = openError;
        return luaL_fileresult(state, 0, command);
    }
    piped->stream.f = file;
    piped->stream.closef = &ClosePiped;
    return 1;
}

}  // namespace

void Install(lua_State* state)
{
    lua_getglobal(state, "os");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, &Execute);
        lua_setfield(state, -2, "execute");
    }
    lua_pop(state, 1);
    lua_getglobal(state, "io");
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, &Popen);
        lua_setfield(state, -2, "popen");
    }
    lua_pop(state, 1);
}

}  // namespace LuaChildProcesses
