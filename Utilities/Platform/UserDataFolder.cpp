#include "Utilities/Platform/UserDataFolder.h"

#include <cstdlib>
#include <sys/stat.h>

namespace Platform {

namespace {

constexpr const char* FOLDER_NAME = "Zorvane";

const char* AbsolutePath(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

void CreatePrivateFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        (void)mkdir(prefix.c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

std::optional<std::string> UserDataFolder()
{
    const char* own = std::getenv("KYL_HOME");
    if (own != nullptr && own[0] != '\0')
        return std::string(own);
    std::string folder;
    if (const char* data = AbsolutePath("XDG_DATA_HOME"))
        folder = std::string(data) + "/" + FOLDER_NAME;
    else if (const char* home = AbsolutePath("HOME"))
        folder = std::string(home) + "/.local/share/" + FOLDER_NAME;
    else
        return std::nullopt;
    CreatePrivateFolders(folder);
    return folder;
}

}  // namespace Platform
