#include "Utilities/Platform/ProgramFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

ProgramFile::ProgramFile(const std::string& path)
    : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    , m_path(path)
{
}

ProgramFile::~ProgramFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

ProgramFile::ProgramFile(ProgramFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_path(std::move(other.m_path))
{
}

ProgramFile& ProgramFile::operator=(ProgramFile&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

std::string ProgramFile::Opened() const
{
    return "/proc/self/fd/" + std::to_string(m_descriptor);
}

namespace {

// Closes every descriptor from `lowest` to `highest` (both included), when there is any.
void CloseRange(int lowest, int highest) noexcept
{
    if (lowest <= highest)
        ::close_range(static_cast<unsigned>(lowest), static_cast<unsigned>(highest), 0);
}

// The child, between fork and exec: only async-signal-safe calls, nothing allocated. On a
// failure its error goes up `report` and it ends.
[[noreturn]] void RunChild(int program, int report, const std::vector<ChildDescriptor>& descriptors, int closeFrom,
                           char* const* argv, char* const* environment) noexcept
{
    // Both kept through the close below: moved above every descriptor the child is given.
    const int kept = ::fcntl(program, F_DUPFD_CLOEXEC, closeFrom);
    const int reporting = ::fcntl(report, F_DUPFD_CLOEXEC, closeFrom);
    int error = kept < 0 || reporting < 0 ? errno : 0;
    for (const ChildDescriptor& descriptor : descriptors) {
        if (error != 0)
            break;
        int from = descriptor.from;
        if (from < 0 && (from = ::open("/dev/null", descriptor.nullFlags | O_CLOEXEC)) < 0) {
            error = errno;
            break;
        }
        // A descriptor given where it already is keeps it, no longer close-on-exec.
        const bool placed = from == descriptor.to ? ::fcntl(from, F_SETFD, 0) == 0 : ::dup2(from, descriptor.to) >= 0;
        if (!placed)
            error = errno;
        if (descriptor.from < 0 && from != descriptor.to)
            ::close(from);
    }
    if (error == 0) {
        const int low = std::min(kept, reporting);
        const int high = std::max(kept, reporting);
        CloseRange(closeFrom, low - 1);
        CloseRange(low + 1, high - 1);
        CloseRange(high + 1, ~0U >> 1);
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP)
                ::sigaction(signal, &byDefault, nullptr);  // the C library's own signals refuse: kept
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The kernel runs an ELF binary from a close-on-exec descriptor (execveat on the
        // descriptor itself); a script could not run so, its interpreter finding the descriptor
        // closed, and our helper programs are ELF binaries.
        ::fexecve(kept, argv, environment);
        error = errno;
    }
    const int to = reporting >= 0 ? reporting : report;
    while (::write(to, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

}  // namespace

pid_t StartProgramFile(const ProgramFile& program, const std::vector<std::string>& arguments,
                       char* const* environment, const std::vector<ChildDescriptor>& descriptors, int closeFrom,
                       int& error)
{
    error = 0;
    if (!program.Ok()) {
        error = EBADF;
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.Path().c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The exec's error comes up this pipe; its end closes at a successful exec.
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    // No handler of this process runs in the child before it sets every signal to its default.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(program.Descriptor(), report[1], descriptors, closeFrom, argv.data(), environment);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        error = forkError;
        return -1;
    }
    int childError = 0;
    ssize_t got;
    while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got <= 0)
        return pid;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = got == sizeof childError && childError != 0 ? childError : ECHILD;
    return -1;
}

}  // namespace Platform
