#pragma once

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

// Another process of this test program, started with KYL_FILES_TEST_CHILD=`mode` and the
// current environment; see FilesTestMain.cpp for the modes. Its standard output is kept.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& mode);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end; its exit status (-1 when it did not exit normally) and its output.
    int Finish(std::string& output);

private:
    int m_pid = -1;
    int m_output = -1;
};
