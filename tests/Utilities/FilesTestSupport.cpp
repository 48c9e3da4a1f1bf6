#include "FilesTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const VARIABLES[] = {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "KYL_HOME"};

}  // namespace

ScratchEnvironment::ScratchEnvironment()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") +
                          "/files-test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    for (const char* name : {"runtime", "tmp", "home", "kylhome", "work"})
        std::filesystem::create_directory(m_root + "/" + name);

    const std::string values[] = {RuntimeDir(), TmpDir(), Home(), KylHome()};
    for (size_t i = 0; i < 4; ++i) {
        const char* old = std::getenv(VARIABLES[i]);
        m_saved.emplace_back(VARIABLES[i], old != nullptr ? std::make_unique<std::string>(old) : nullptr);
        setenv(VARIABLES[i], values[i].c_str(), 1);
    }
    // Kept as it is (the GUI tests' main points it at a folder of its own), but restored.
    const char* data = std::getenv("XDG_DATA_HOME");
    m_saved.emplace_back("XDG_DATA_HOME", data != nullptr ? std::make_unique<std::string>(data) : nullptr);
    m_registry = std::make_unique<MyStaticInitialisator>();
}

ScratchEnvironment::~ScratchEnvironment()
{
    m_registry.reset();
    for (const auto& [name, value] : m_saved) {
        if (value != nullptr)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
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
    return lstat(path.c_str(), &info) == 0;
}

unsigned FileMode(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return 0xFFFFFFFFu;
    return info.st_mode & 07777;
}

MyString Text(const std::string& bytes)
{
    return MyString("%s", bytes.c_str());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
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
    small.rlim_cur = bytes;
    m_saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    std::signal(SIGXFSZ, m_saved->handler);
}

extern char** environ;

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

ChildProcess::ChildProcess(const std::string& mode)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("KYL_FILES_TEST_CHILD=" + mode);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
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
    if (m_pid > 0)
        Finish(ignored);
}

int ChildProcess::Finish(std::string& output)
{
    output.clear();
    char chunk[4096];
    ssize_t got;
    while ((got = read(m_output, chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<size_t>(got));
    close(m_output);
    m_output = -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
