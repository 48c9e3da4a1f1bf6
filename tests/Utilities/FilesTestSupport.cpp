/*
 * Gives the file tests a private environment and a way to run the test program a second time.
 * ScratchEnvironment points variables into a new folder tree before it creates the registry, and
 * its destructor undoes this in the opposite order. FileSizeLimit lowers the file size limit of
 * the process for its own lifetime. ChildProcess spawns the running executable with its output on
 * a pipe, and Finish drains that pipe while waiting, then reaps the process. Environment, limit
 * and signal handler belong to the whole process, so overlapping objects that change them must end
 * in reverse order of creation.
 */
#include "FilesTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/Utilities/TestFolders.h"

namespace {

// Paired by index with the values array in the constructor, so both lists must keep the same order
// and length.
const char* const VARIABLES[] = {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "KYL_HOME"};

}  // namespace

ScratchEnvironment::ScratchEnvironment()
{
    // The case's own TMPDIR and runtime folder are folders in here, and the libraries that put
    // sockets in them (GLib's D-Bus server among them) cut a path past 107 bytes: room for
    // "/runtime" and a socket's name. A child that ends without this destructor leaves the
    // tree to the test process (testfolders::Make).
    m_root = testfolders::Make("files-test", {.socketRoom = 8 + 32}).string();
    // Raised before any variable is changed: the destructor does not run for an object whose
    // constructor throws.
    if (m_root.empty())
        throw std::runtime_error("no temporary folder");
    for (const char* name : {"runtime", "tmp", "home", "kylhome", "work"})
        std::filesystem::create_directory(m_root + "/" + name);

    const std::string values[] = {RuntimeDir(), TmpDir(), Home(), KylHome()};
    for (size_t i = 0; i < 4; ++i) {
        const char* old = std::getenv(VARIABLES[i]);
        // A null pointer records that the variable was unset, which differs from set but empty.
        // The text is copied because setenv may invalidate what getenv returned.
        m_saved.emplace_back(VARIABLES[i], old != nullptr ? std::make_unique<std::string>(old) : nullptr);
        setenv(VARIABLES[i], values[i].c_str(), 1);
    }
    // Kept as it is (the GUI tests' main points it at a folder of its own), but restored.
    const char* data = std::getenv("XDG_DATA_HOME");
    m_saved.emplace_back("XDG_DATA_HOME", data != nullptr ? std::make_unique<std::string>(data) : nullptr);
    // Made last, so that whatever it reads from the environment already points into the tree.
    m_registry = std::make_unique<MyStaticInitialisator>();
}

ScratchEnvironment::~ScratchEnvironment()
{
    // Goes first, while the variables and folders it was made with are still in place.
    m_registry.reset();
    for (const auto& [name, value] : m_saved) {
        if (value != nullptr)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // The error_code forms report failures without throwing, which a destructor must not do.
    std::error_code ignored;
    // Tests may leave read-only folders behind; remove_all never follows links.
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_root, ignored);
}

std::string ScratchEnvironment::TemporaryFolder() const
{
    return RuntimeDir() + "/Tulvo-" + std::to_string(geteuid());
}

void ScratchEnvironment::ResetRegistry()
{
    // Destroys the old registry before building the next; assigning the new one directly would
    // have both alive for a moment.
    m_registry.reset();
    m_registry = std::make_unique<MyStaticInitialisator>();
}

void ScratchEnvironment::DropRegistry()
{
    m_registry.reset();
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    // As lstat looks at the link itself, a dangling link counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

unsigned FileMode(const std::string& path)
{
    struct stat info;
    // The error value cannot be mistaken for a mode, since a real result is at most 07777.
    if (lstat(path.c_str(), &info) != 0)
        return 0xFFFFFFFFu;
    return info.st_mode & 07777;
}

MyString Text(const std::string& bytes)
{
    // Passing the bytes as an argument keeps percent signs in them from being read as formats. The
    // text ends at the first zero byte.
    return MyString("%s", bytes.c_str());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b": an empty line counts, but the final line end adds none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct FileSizeLimit::Saved {
    struct rlimit limit;
    void (*handler)(int);
};

FileSizeLimit::FileSizeLimit(unsigned long bytes) : m_saved(std::make_unique<Saved>())
{
    getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    struct rlimit small = m_saved->limit;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    small.rlim_cur = bytes;
    // Ignored before the limit takes effect, because the default action of this signal would end
    // the process.
    m_saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit is lifted before the old handler returns, so no write can raise the signal in
    // between.
    setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    std::signal(SIGXFSZ, m_saved->handler);
}

extern char** environ;

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

ChildProcess::ChildProcess(const std::string& mode)
    : ChildProcess({}, {"KYL_FILES_TEST_CHILD=" + mode}, false)
{
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           bool keepErrors)
{
    // Everything the new process needs is made here: posix_spawn runs nothing of ours between
    // its fork and the exec.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view current(*entry);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& added) {
            const size_t name = added.find('=');
            // Compares whole names up to the equals sign: adding "TMPDIR=/a" drops "TMPDIR=/b" but
            // keeps "TMPDIR2=/c".
            return current.substr(0, current.find('=')) == std::string_view(added).substr(0, name);
        });
        if (!replaced)
            entries.emplace_back(current);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // The pointers refer into the strings of entries, which must not grow or change from here
    // until the spawn.
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Both ends close themselves at the exec, while the copies that dup2 makes on the standard
    // descriptors stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (keepErrors)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would itself hold the write end, and reading would never reach the
    // end of the output.
    close(pipeFds[1]);
    if (result != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    m_pid = pid;
    m_output = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    std::string ignored;
    // A process that was already finished has m_pid at -1 and is not waited for again.
    if (m_pid > 0)
        Finish(ignored);
}

int ChildProcess::Finish(std::string& output, std::chrono::milliseconds limit)
{
    output.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char chunk[4096];
    // Readable once the process has ended; without it (a kernel before 5.3) the end of its
    // output stands for its end.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    bool outputOpen = true;
    bool running = ended >= 0;
    while (running || (ended < 0 && outputOpen)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            m_timedOut = true;
            kill(m_pid, SIGKILL);
            break;
        }
        // poll skips negative descriptors and reports no events for them, so a closed output or an
        // ended process drops out. The wait is cut to a second at most, after which the deadline
        // is checked again.
        pollfd watched[2] = {{outputOpen ? m_output : -1, POLLIN, 0}, {running ? ended : -1, POLLIN, 0}};
        if (poll(watched, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A hang-up without data also counts as an event; the read then returns 0 and closes this
        // side of the loop.
        if (watched[0].revents != 0) {
            const ssize_t got = read(m_output, chunk, sizeof chunk);
            if (got > 0)
                output.append(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                outputOpen = false;
        }
        if (watched[1].revents != 0)
            running = false;
    }
    if (ended >= 0)
        close(ended);
    int status = 0;
    // Needed after a kill as well: it collects the status and leaves no zombie.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // What it wrote before its end and was not read yet (a process it started may hold the
    // output open: nothing is waited for).
    if (outputOpen) {
        fcntl(m_output, F_SETFL, O_NONBLOCK);
        ssize_t got;
        while ((got = read(m_output, chunk, sizeof chunk)) > 0)
            output.append(chunk, static_cast<size_t>(got));
    }
    close(m_output);
    m_output = -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A process killed at the deadline by SIGKILL, signal 9, gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}
