#include "ConfigurableWindow/src/Lua/LuaChildProcesses.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Utilities/Platform/ChildGroup.h"

namespace LuaChildProcesses {

namespace {

// The status of `pid` once it ended, as the C library's system and pclose answer it: -1 when it
// cannot be waited for.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// os.execute([command])
int Execute(lua_State* state)
{
    const char* command = luaL_optstring(state, 1, nullptr);
    if (command == nullptr) {
        // Whether a shell is there: system(NULL)'s test.
        const pid_t pid = Platform::SpawnShell("exit 0", -1, -1);
        lua_pushboolean(state, pid > 0 && WaitFor(pid) == 0);
        return 1;
    }
    const pid_t pid = Platform::SpawnShell(command, -1, -1);
    const int status = pid > 0 ? WaitFor(pid) : -1;
    return luaL_execresult(state, status);
}

// A popen handle: the io library's stream first, as the library's own handles have it.
struct Piped {
    luaL_Stream stream;
    pid_t pid;
};

int ClosePiped(lua_State* state)
{
    auto* piped = static_cast<Piped*>(luaL_checkudata(state, 1, LUA_FILEHANDLE));
    FILE* file = piped->stream.f;
    piped->stream.f = nullptr;
    const int closed = std::fclose(file);
    const int status = WaitFor(piped->pid);
    return luaL_execresult(state, closed == 0 ? status : -1);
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
    piped->pid = -1;
    luaL_setmetatable(state, LUA_FILEHANDLE);
    const bool reading = mode[0] == 'r';
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return luaL_fileresult(state, 0, command);
    const int theirs = reading ? ends[1] : ends[0];
    const int ours = reading ? ends[0] : ends[1];
    const pid_t pid = Platform::SpawnShell(command, reading ? -1 : theirs, reading ? theirs : -1);
    const int spawnError = errno;
    close(theirs);
    if (pid < 0) {
        close(ours);
        errno = spawnError;
        return luaL_fileresult(state, 0, command);
    }
    FILE* file = fdopen(ours, mode);
    if (file == nullptr) {
        const int openError = errno;
        close(ours);
        WaitFor(pid);
        errno = openError;
        return luaL_fileresult(state, 0, command);
    }
    piped->stream.f = file;
    piped->stream.closef = &ClosePiped;
    piped->pid = pid;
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
