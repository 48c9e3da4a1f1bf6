/*
 * Starts a helper program joined to this process by a socket, and polls that socket for a one-byte
 * answer. Show finds and starts the program and hands the process to a HelperBox, whose End and
 * destructor both pass it to Platform::EndConnectedProcess.
 */
#include "Utilities/wxWidgets/Widgets/HelperBox.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

std::unique_ptr<HelperBox> HelperBox::Show(const std::string& title, const std::string& text,
                                           const std::string& firstButton, const std::string& secondButton,
                                           const std::vector<std::string>& environment, std::string& error,
                                           bool& missing)
{
    wxString why;
    const Platform::ProgramFile program = LateLibrary::HelperProgram(kProgram, why);
    missing = !program.Ok();
    if (missing) {
        error = why.utf8_string();
        return nullptr;
    }
    const Platform::ConnectedProcess_t process = Platform::StartConnectedProcess(
        program, {std::to_string(getpid()), title, text, firstButton, secondButton}, environment);
    // `missing` is already false here, so the caller can tell a failed start from an absent
    // program.
    if (process.pid <= 0) {
        error = program.Path() + " cannot be started";
        return nullptr;
    }
    return std::make_unique<HelperBox>(process);
}

std::vector<std::string> HelperBox::OwnEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

HelperBox::~HelperBox()
{
    Platform::EndConnectedProcess(m_process, 0);
}

std::optional<char> HelperBox::Answer()
{
    struct pollfd ready = {m_process.socket, POLLIN, 0};
    // The timeout of 0 makes poll return at once; nothing to read and a poll error both count as
    // no answer yet.
    if (poll(&ready, 1, 0) <= 0)
        return std::nullopt;
    char answer = 0;
    ssize_t read;
    while ((read = ::read(m_process.socket, &answer, 1)) < 0 && errno == EINTR) {
    }
    // A closed socket makes read return 0, which gives 0 here, not nullopt.
    return read == 1 ? answer : 0;
}

int HelperBox::End()
{
    return Platform::EndConnectedProcess(m_process, 1000);
}
