/*
 * Recodes a text in two steps, first to ISO-8859-1 and then byte by byte in place through the
 * caller's table.
 */
#include "Utilities/MyStringConverter.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Utilities/CodePage.h"

MyString MyStringConverter::Convert(const MyString& text, const char* const table)
{
    std::string latin1;
    if (!CodePage::ToLatin1(std::string_view(text.GetCString()), latin1))
        return MyString();

    MyString result;
    char* characters = result.Allocate(static_cast<uint32_t>(latin1.size()));
    std::memcpy(characters, latin1.data(), latin1.size());
    characters[latin1.size()] = '\0';
    // Each byte is tested before it is replaced, so a zero entry in the table does not stop the
    // loop.
    for (char* c = characters; *c != '\0'; ++c)
        *c = table[static_cast<unsigned char>(*c)];
    return result;
}
