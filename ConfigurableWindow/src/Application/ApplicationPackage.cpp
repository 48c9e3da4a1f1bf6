/*
 * Reads the application package from the program's own resources and checks it before handing it
 * over. FromProgram fetches both resources, passes the information record to ParseInformation and
 * takes the script byte for byte. Both write their result after the last check, so a false answer
 * leaves the caller's object untouched and sets `error`.
 */
#include "ConfigurableWindow/src/Application/ApplicationPackage.h"

#include <cctype>
#include <vector>

#include <tinyxml.h>

#include "Utilities/Platform/EmbeddedResources.h"

namespace Application {

namespace {

bool IsValidApplicationName(const std::string& name)
{
    // The empty test must come first, as `name[0]` is read after it. Refusing a leading dot also
    // refuses "." and "..", which are no folder names of their own.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    // Unsigned, because std::isalnum is undefined for the negative values a plain char can give
    // for UTF-8 bytes above 127.
    for (const unsigned char c : name)
        if (!std::isalnum(c) && c != ' ' && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

bool IsDecimal(const std::string& text)
{
    // Ten digits may exceed 32 bits: "9999999999" passes, "-5" does not.
    if (text.empty() || text.size() > 10)
        return false;
    for (const unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

}  // namespace

bool EmbeddedPackage::ParseInformation(const std::string& text, ApplicationInformation_t& information,
                                       std::string& error)
{
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A parse error and a document without an element both end as null here.
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (root == nullptr || std::string(root->Value()) != "application") {
        error = "The application information is not an <application> record";
        return false;
    }
    const char* name = root->Attribute("name");
    const char* identifier = root->Attribute("identifier");
    if (name == nullptr || !IsValidApplicationName(name)) {
        error = "The application information names no valid application";
        return false;
    }
    if (identifier == nullptr || !IsDecimal(identifier)) {
        error = "The application information has no valid identifier";
        return false;
    }
    information = {name, identifier};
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
    // A resource can be found and still hold no bytes.
    if (read.script.empty()) {
        error = "The application package has an empty creation script";
        return false;
    }
    package = std::move(read);
    return true;
}

}  // namespace Application
