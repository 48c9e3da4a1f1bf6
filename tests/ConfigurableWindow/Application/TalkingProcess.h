#pragma once

// A helper program of the tests (a stand-in session manager, a private bus) started with a pipe
// on its standard input and one on its standard output: what it tells, line by line, read
// without waiting, and the lines it is sent. Its standard error stays the test's.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class TalkingProcess {
public:
    // Starts `argv` (argv[0] a path, or a name looked up on PATH) with the test's environment.
    explicit TalkingProcess(const std::vector<std::string>& argv);
    // Closes its input, then ends it (SIGTERM) and waits for it.
    ~TalkingProcess();
    TalkingProcess(const TalkingProcess&) = delete;
    TalkingProcess& operator=(const TalkingProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Writes `line` and a new line to its standard input; false when it cannot be written.
    bool Send(const std::string& line);
    // Whether it wrote `line` so far.
    bool Told(const std::string& line);
    // The rest of the first line written that starts with `prefix`; empty while there is none.
    std::string ToldAfter(const std::string& prefix);
    // Every line written so far.
    const std::vector<std::string>& Lines();
    // Ends it now (SIGTERM) and waits for it; nothing once it ended.
    void End();

private:
    void Read();

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

}  // namespace testsupport
