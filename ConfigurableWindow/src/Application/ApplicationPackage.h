#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Application {

// What identifies the application a program carries: its name (the folder under
// "Applications", the title of its windows and the single-instance name) and its identifier
// at the maker's services.
struct ApplicationInformation_t {
    std::string name;
    std::string identifier;
};

// The application package compiled into the program: the information record and the
// creation script "Tulvo.sql" of a new application's local database.
//
// The information record is text of "key=value" lines ("name", "identifier"; a line
// starting with '#' and a blank line are skipped, a line end may be "\r\n"). The name must
// be a plain file name of letters, digits, spaces, '-', '_' and '.', not starting with '.',
// at most 64 bytes; the identifier a decimal number.
struct EmbeddedPackage {
    static constexpr uint32_t INFORMATION_RESOURCE = 5001;
    static constexpr uint32_t SCRIPT_RESOURCE = 5002;

    ApplicationInformation_t information;
    std::string script;

    // The package of the running program; false with `error` when it carries none or a
    // malformed one.
    static bool FromProgram(EmbeddedPackage& package, std::string& error);
    // Reads an information record; false with `error` naming the first fault.
    static bool ParseInformation(const std::string& text, ApplicationInformation_t& information,
                                 std::string& error);
};

// The lines of `text` without their ends ("\n" or "\r\n"); a last line without an end counts.
std::vector<std::string> TextLines(const std::string& text);

}  // namespace Application
