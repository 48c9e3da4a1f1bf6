#include "Utilities/Platform/SystemPath.h"

#include "Utilities/CodePage.h"

namespace Platform {

std::string ToSystemPath(const MyString& path)
{
    return CodePage::ToUtf8(std::string_view(path.GetCString()));
}

bool FromSystemPath(std::string_view bytes, MyString& path)
{
    std::string converted;
    if (!CodePage::FromUtf8(bytes, converted))
        return false;
    // A zero byte would cut the text short and name another file.
    if (converted.find('\0') != std::string::npos)
        return false;
    path = MyString("%s", converted.c_str());
    return true;
}

}  // namespace Platform
