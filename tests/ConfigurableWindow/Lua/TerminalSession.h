#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A program started as a terminal's session, as a shell started from a terminal starts a
// command: on a pseudo-terminal, the session's leader, the terminal its controlling one and its
// process group the terminal's foreground one. Killed (SIGKILL) and reaped when it goes.
class TerminalSession {
public:
    // `environment`: "NAME=value" entries added to this process's environment.
    TerminalSession(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        fcntl(m_master, F_SETFD, FD_CLOEXEC);
        close(slave);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened by the session's leader: the terminal becomes its controlling one.
        posix_spawn_file_actions_addopen(&actions, 0, name, O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable)
            variables.emplace_back(*variable);
        variables.insert(variables.end(), environment.begin(), environment.end());
        std::vector<char*> arguments;
        std::vector<char*> given;
        for (const std::string& argument : argv)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        for (std::string& variable : variables)
            given.push_back(variable.data());
        given.push_back(nullptr);
        if (posix_spawn(&m_pid, arguments[0], &actions, &attributes, arguments.data(), given.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~TerminalSession()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_master >= 0)
            close(m_master);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Types `text` at the terminal (a control character as the key sends it: "\x03" is Ctrl+C).
    bool Type(const std::string& text)
    {
        return write(m_master, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // Reads what the program wrote until `done` holds for all read so far or `limit` passed;
    // answers whether it held.
    bool ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(m_output)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            struct pollfd watch = {m_master, POLLIN, 0};
            if (poll(&watch, 1, 100) > 0) {
                char piece[4096];
                const ssize_t count = read(m_master, piece, sizeof piece);
                // The program closed the terminal: what it wrote is all there is.
                if (count <= 0)
                    return done(m_output);
                m_output.append(piece, static_cast<size_t>(count));
            }
        }
        return true;
    }
    bool ReadUntil(const std::string& text, std::chrono::milliseconds limit)
    {
        return ReadUntil([&text](const std::string& output) { return output.find(text) != std::string::npos; },
                         limit);
    }

    const std::string& Output() const { return m_output; }

    // Waits up to `limit` for the program's end and reaps it; answers whether it ended.
    bool Ended(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            const pid_t got = waitpid(m_pid, &status, WNOHANG);
            if (got == m_pid || (got < 0 && errno != EINTR))
                m_pid = -1;
            else if (std::chrono::steady_clock::now() >= deadline)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    std::string m_output;
};
