#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Platform {

// A program file opened once (read-only, close-on-exec) and started from that descriptor, never
// again by its name: what its caller checked through the descriptor is what runs, whatever is
// put under the name meanwhile. Move-only; closed with it.
class ProgramFile {
public:
    ProgramFile() = default;
    // `path` opened; not Ok, with errno set, when it cannot be.
    explicit ProgramFile(const std::string& path);
    ~ProgramFile();
    ProgramFile(ProgramFile&& other) noexcept;
    ProgramFile& operator=(ProgramFile&& other) noexcept;
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    bool Ok() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }
    // The name it was opened by: its child's argv[0], and what messages show.
    const std::string& Path() const { return m_path; }
    // A name of the open file itself ("/proc/self/fd/N"), for the checks that take a name.
    std::string Opened() const;

private:
    int m_descriptor = -1;
    std::string m_path;
};

// One of a child's descriptors: `from` duplicated to `to`, or, `from` negative, /dev/null opened
// there with `nullFlags`.
struct ChildDescriptor {
    int to;
    int from;
    int nullFlags = 0;
};

// Starts `program` with `arguments` after its name (argv[0], its Path) and `environment` (null
// ended) as posix_spawn would: its descriptors set as `descriptors` (in order, each `to` below
// `closeFrom`), every other from `closeFrom` on closed, no signal blocked and every signal at
// its default. The child's id, or -1 with `error` holding why, the exec's own error included.
pid_t StartProgramFile(const ProgramFile& program, const std::vector<std::string>& arguments,
                       char* const* environment, const std::vector<ChildDescriptor>& descriptors, int closeFrom,
                       int& error);

}  // namespace Platform
