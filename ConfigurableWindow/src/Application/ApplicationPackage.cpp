#include "ConfigurableWindow/src/Application/ApplicationPackage.h"

#include <cctype>
#include <vector>

#include "Utilities/Platform/EmbeddedResources.h"

namespace Application {

namespace {

bool IsValidApplicationName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (const unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

bool IsDecimal(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (const unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

bool EmbeddedPackage::ParseInformation(const std::string& text, ApplicationInformation_t& information,
                                       std::string& error)
{
    ApplicationInformation_t read;
    bool hasName = false, hasIdentifier = false;
    for (const std::string& line : TextLines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equal = line.find('=');
        if (equal == std::string::npos) {
            error = "Invalid line in the application information: " + line;
            return false;
        }
        const std::string key = line.substr(0, equal);
        const std::string value = line.substr(equal + 1);
        if (key == "name") {
            read.name = value;
            hasName = true;
        } else if (key == "identifier") {
            read.identifier = value;
            hasIdentifier = true;
        }
    }
    if (!hasName || !IsValidApplicationName(read.name)) {
        error = "The application information names no valid application";
        return false;
    }
    if (!hasIdentifier || !IsDecimal(read.identifier)) {
        error = "The application information has no valid identifier";
        return false;
    }
    information = read;
    return true;
}

bool EmbeddedPackage::FromProgram(EmbeddedPackage& package, std::string& error)
{
    std::vector<uint8_t> information, script;
    if (!Platform::ReadOwnResource(Platform::kResourceTypeRawData, INFORMATION_RESOURCE, information) ||
        !Platform::ReadOwnResource(Platform::kResourceTypeRawData, SCRIPT_RESOURCE, script)) {
        error = "The program carries no application package";
        return false;
    }
    EmbeddedPackage read;
    if (!ParseInformation(std::string(information.begin(), information.end()), read.information, error))
        return false;
    read.script.assign(script.begin(), script.end());
    if (read.script.empty()) {
        error = "The application package has an empty creation script";
        return false;
    }
    package = std::move(read);
    return true;
}

}  // namespace Application
