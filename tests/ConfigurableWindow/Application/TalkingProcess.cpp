/*
 * Runs a child process with pipes on its standard input and output and collects what it prints as
 * whole lines. The constructor forks and keeps the parent's two pipe ends; the queries first drain
 * the output without blocking and then search the lines gathered since the start. End stops the
 * child but leaves the output open, so its last lines can still be read until destruction.
 */
#include "tests/ConfigurableWindow/Application/TalkingProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace testsupport {

// When `argv` is empty or a pipe fails, the members keep their -1, so Started is false and the
// other methods do nothing.
TalkingProcess::TalkingProcess(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return;
    int input[2];
    int output[2];
    // Close-on-exec keeps the pipe ends out of started programs; the copies dup2 makes on 0 and 1
    // do not carry the flag.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Flushed before the fork so that no buffered output is duplicated in the child.
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // Only async-signal-safe calls until the exec.
        if (dup2(input[0], 0) == -1 || dup2(output[1], 1) == -1)
            _exit(127);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    // Non-blocking, so that Read returns when nothing is waiting.
    if (m_pid > 0)
        fcntl(m_output, F_SETFL, fcntl(m_output, F_GETFL) | O_NONBLOCK);
}

TalkingProcess::~TalkingProcess()
{
    End();
    if (m_output != -1)
        ::close(m_output);
}

void TalkingProcess::End()
{
    if (m_input != -1) {
        ::close(m_input);
        m_input = -1;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Makes a second End, such as the destructor's, skip the kill and the wait.
        m_pid = -1;
    }
}

bool TalkingProcess::Send(const std::string& line)
{
    if (m_input == -1)
        return false;
    const std::string text = line + "\n";
    // A closed reader must not end the test by SIGPIPE.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    const ssize_t written = ::write(m_input, text.data(), text.size());
    sigaction(SIGPIPE, &before, nullptr);
    // A partial write counts as a failure too.
    return written == static_cast<ssize_t>(text.size());
}

bool TalkingProcess::Told(const std::string& line)
{
    Read();
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

std::string TalkingProcess::ToldAfter(const std::string& prefix)
{
    Read();
    for (const std::string& line : m_lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return {};
}

const std::vector<std::string>& TalkingProcess::Lines()
{
    Read();
    return m_lines;
}

void TalkingProcess::Read()
{
    if (m_output == -1)
        return;
    char buffer[512];
    for (ssize_t n; (n = ::read(m_output, buffer, sizeof buffer)) > 0;)
        m_pending.append(buffer, static_cast<size_t>(n));
    // Only complete lines move on: after "ab\ncd", "ab" is a line and "cd" waits for its end.
    for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
        m_lines.push_back(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
}

}  // namespace testsupport
