#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

// A scratch tree for one test and the environment pointing into it: XDG_RUNTIME_DIR, TMPDIR,
// HOME and KYL_HOME each name their own empty folder, and a fresh registry is made, so every
// test starts without a temporary folder, a configuration or a log of an earlier one.
// Restores the environment (XDG_DATA_HOME too, which tests may change) and removes the tree (without following links) at the end.
class ScratchEnvironment {
public:
    ScratchEnvironment();
    ~ScratchEnvironment();
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

    const std::string& Root() const { return m_root; }
    std::string RuntimeDir() const { return m_root + "/runtime"; }
    std::string TmpDir() const { return m_root + "/tmp"; }
    std::string Home() const { return m_root + "/home"; }
    std::string KylHome() const { return m_root + "/kylhome"; }
    // A folder of the tree for the test's own files.
    std::string Work() const { return m_root + "/work"; }
    // The private temporary folder these settings give.
    std::string TemporaryFolder() const;

    // Tears the registry down and makes a fresh one (the singletons are built again).
    void ResetRegistry();
    // Tears the registry down and leaves none.
    void DropRegistry();

private:
    std::string m_root;
    std::vector<std::pair<std::string, std::unique_ptr<std::string>>> m_saved;
    std::unique_ptr<MyStaticInitialisator> m_registry;
};

// Small file helpers on system paths.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
bool PathExists(const std::string& path);
// The permission bits (mode & 07777) of `path`, not following a link.
unsigned FileMode(const std::string& path);
MyString Text(const std::string& bytes);
// The lines of `text`, without their ends.
std::vector<std::string> Lines(const std::string& text);

// While alive, files of this process cannot grow past `bytes` (a full disk): writes beyond
// fail with EFBIG instead of raising SIGXFSZ. The old limit and handler come back at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Another process of this test program (/proc/self/exe). It is started by posix_spawn, which
// runs nothing between its fork and the exec, so other threads of this process may hold any
// lock meanwhile (the allocator's, the environment's) without the child waiting for it forever.
class ChildProcess {
public:
    // With KYL_FILES_TEST_CHILD=`mode` added to the current environment; see FilesTestMain.cpp
    // for the modes. Its standard output is kept.
    explicit ChildProcess(const std::string& mode);
    // With `arguments` after the program's name and `environment` ("NAME=value") added to the
    // current environment, each replacing a variable of that name. Its standard output is
    // kept, its standard error too with `keepErrors`. Raises std::runtime_error when it cannot
    // be started.
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 bool keepErrors);
    // Finishes it with the default limit.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end, at most `limit`: a process still running then is killed (TimedOut()
    // tells). Its exit status (128 + the signal number when a signal ended it, -1 otherwise)
    // and its output up to the end. Once only.
    int Finish(std::string& output, std::chrono::milliseconds limit = std::chrono::minutes(2));
    bool TimedOut() const { return m_timedOut; }

private:
    int m_pid = -1;
    int m_output = -1;
    bool m_timedOut = false;
};
