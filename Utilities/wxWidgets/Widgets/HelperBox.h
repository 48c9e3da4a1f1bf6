#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utilities/Platform/ConnectedProcess.h"

// A question box shown by the helper program KylScriptBusyBox beside the program
// (LateLibrary::HelperProgram), for the times the GUI thread cannot show one because it is busy
// (a script where no hook reaches, a statement waiting for the server). The box has two
// buttons: the first (its default, also Return, Escape and the close box) answers 'w', the
// second 'q'. The box goes with the thread that started it: the kernel ends the helper when that
// thread ends, and the owner's destructor ends it at once. Any thread; nothing here raises.
class HelperBox {
public:
    // The helper's program name, beside the running program.
    static constexpr char kProgram[] = "KylScriptBusyBox";

    // Starts the box with `title`, `text` and the two button labels ("&" before the access key),
    // all UTF-8, the helper's whole environment `environment` ("NAME=value" each; it needs the
    // display's variables). Null, with `error` saying why, when it cannot be started; `missing`
    // then says whether its program is not there.
    static std::unique_ptr<HelperBox> Show(const std::string& title, const std::string& text,
                                           const std::string& firstButton, const std::string& secondButton,
                                           const std::vector<std::string>& environment, std::string& error,
                                           bool& missing);
    // This process's environment, as Show takes it.
    static std::vector<std::string> OwnEnvironment();

    explicit HelperBox(const Platform::ConnectedProcess_t& process) : m_process(process) {}
    ~HelperBox();
    HelperBox(const HelperBox&) = delete;
    HelperBox& operator=(const HelperBox&) = delete;

    // Without waiting: nothing while it shows; once it ended, its answer ('w' the first button,
    // 'q' the second, 'n': no display could show it), or 0 when it ended without one (its
    // display's connection lost, a signal, a crash).
    std::optional<char> Answer();
    // Its exit status, given up to a second to end.
    int End();

private:
    Platform::ConnectedProcess_t m_process;
};
