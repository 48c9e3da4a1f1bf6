#pragma once

#include <functional>
#include <string>

// The record of the temporary files this user's processes of the program are writing (an
// archive before it replaces its target, a database copy), so that what a killed writer left
// is removed, and only that: a file the record does not name is never removed, whoever
// wrote it (another user, another machine sharing the folder, another process namespace).
//
// The record is one file, "<KYL_HOME>/.written-files" (the private temporary folder when
// KYL_HOME is unset), changed under its lock (flock), and removed when it names nothing. Each
// line names one file with its writer's lock file beside the record (".written-lock-" and six
// characters), which the writer holds locked (flock) for as long as it writes. A writer is
// gone when its lock file is missing or its lock is free: the kernel releases it when the
// writer ends, whatever process namespace or machine it ran in, so no process id or machine
// id is read. Lines of earlier versions' form are kept as they are.
// Thread-safe.
namespace Platform {

// Records `path` (a system path) as written by this process for its lifetime; the record is
// dropped by the destructor, whether or not the file is still there. A record that cannot be
// written only means the file is not removed after a crash. Non-copyable.
class WrittenFile {
public:
    explicit WrittenFile(std::string path);
    ~WrittenFile();
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    void ReleaseLock();

    std::string m_path;
    std::string m_lock;  // the lock file, held while the file is written
    int m_lockFd = -1;
    bool m_recorded = false;
};

// Removes the files of the record whose writer is gone, with the names SQLite makes beside a
// database (`path` followed by "-journal", "-wal" or "-shm") and the new files made beside
// it (`path`, '.' and six characters): regular files only, links never followed. Calls
// `removed` with each removed file's path. Lines of live writers (their lock held), and those
// it cannot judge, stay.
void RemoveAbandonedWrittenFiles(const std::function<void(const std::string&)>& removed);

}  // namespace Platform
