#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Splits an argument text into arguments by the rules Windows programs use to read their
// command line, so that texts written for them keep their meaning: blanks and tabs
// separate arguments outside double quotes; a double quote opens or closes a quoted run
// and is removed; 2n backslashes before a double quote give n backslashes (and the quote
// still opens or closes), 2n+1 give n backslashes and a literal double quote; backslashes
// before anything else stay as they are. "" gives an empty argument. Nothing else is
// special: no variables, globs, redirections or command separators.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Runs `argv` (argv[0] is the program: a path, or a name searched in PATH) with no shell,
// standard input from /dev/null, standard error to /dev/null and standard output into
// `output` when it is not null (replacing its content), else to /dev/null. Waits for the
// end; while waiting, calls `whileWaiting` about every 20 ms when it is set.
// Returns the exit status (0 to 255), 128 + the signal number when a signal ended the
// program, or -1 when it could not be started (empty argv, not found, not executable).
int RunProcess(const std::vector<std::string>& argv, std::string* output,
               const std::function<void()>& whileWaiting = {});

// Starts `argv` as RunProcess does, all three streams on /dev/null, and returns without
// waiting; the ended process is reaped in the background. False when it could not be started.
bool StartProcess(const std::vector<std::string>& argv);
// The same, with `environment` ("NAME=value" entries) added to this process's environment for
// the child only; an entry replaces the variable of the same name. Secrets handed to a child
// go this way, never through its arguments, which every user can read.
bool StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// A program started as StartProcess starts it, all three streams on /dev/null and no other
// descriptor of this process, that its owner waits for and ends itself: the destructor kills
// (SIGKILL) and reaps it when it still runs.
// Any one thread at a time. Non-copyable.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when it could not be started.
    bool Started() const { return m_pid > 0; }
    // Whether it has ended, without waiting; `status` then gets what RunProcess would answer.
    bool Ended(int& status);

private:
    int m_pid = -1;
    bool m_ended = false;
    int m_status = -1;
};

// For RunProcess's `whileWaiting`: on the toolkit's main thread, with an application, a call
// that processes its pending events, so the user interface stays alive during the wait;
// elsewhere nothing.
std::function<void()> EventPumpOfThisThread();

// The full path of the running program's file (from /proc/self/exe); empty when it cannot
// be read.
std::string RunningExecutable();

// The full path of the executable file `name` in the folders of PATH, first found; empty
// when there is none.
std::string FindInPath(const std::string& name);

}  // namespace Platform
