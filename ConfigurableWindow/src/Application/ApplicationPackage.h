#pragma once

#include <cstdint>
#include <string>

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
// The information record is the form of a package's "info.xml":
//   <application name="NAME" identifier="IDENTIFIER"/>
// The name must be a plain file name of letters, digits, spaces, '-', '_' and '.', not
// starting with '.', at most 64 bytes; the identifier a decimal number.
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

}  // namespace Application
