/*
 * Hands XML text to TinyXML in a zero-padded copy and searches the element trees that come out.
 * LoadFile reads a file whole, turns its line ends into line feeds and passes the text to Parse.
 * The searches by attribute share HasAttribute, and return pointers to elements that the document
 * goes on owning.
 */
#include "Utilities/Xml/MyTiXmlAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Utilities/Platform/SystemPath.h"

namespace {

// A lead byte makes TinyXML step over up to four bytes without looking, then look at the
// next one: from the text's last byte that reaches three bytes past its end. Twice that is
// kept as a margin.
constexpr size_t ZERO_PADDING = 8;

bool HasAttribute(const TiXmlElement& element, const MyString& attributeName, const MyString& attributeValue)
{
    const char* value = element.Attribute(attributeName.GetCString());
    return value != nullptr && std::strcmp(value, attributeValue.GetCString()) == 0;
}

bool Matches(const TiXmlElement& element, const MyString& name, const MyString& attributeName,
             const MyString& attributeValue)
{
    return std::strcmp(element.Value(), name.GetCString()) == 0 &&
           HasAttribute(element, attributeName, attributeValue);
}

}  // namespace

bool MyTiXmlAccess::Parse(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding)
{
    // TinyXML copies the names and values it keeps into its nodes, so the padded copy can go when
    // this returns.
    std::string padded(text, length);
    padded.append(ZERO_PADDING, '\0');
    document.Parse(padded.data(), nullptr, encoding);
    return !document.Error();
}

bool MyTiXmlAccess::LoadFile(TiXmlDocument& document, const MyString& path, TiXmlEncoding encoding)
{
    document.Clear();
    const std::string systemPath = Platform::ToSystemPath(path);
    // Named before the file is opened, so the document bears the path even when opening fails.
    document.SetValue(systemPath);
    const int fd = open(systemPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string content;
    char chunk[65536];
    ssize_t got;
    // Zero bytes mean the end of the file, and an interrupted read is tried again. After the loop
    // `got` is 0 for a complete read and negative for a failed one, which the test after close
    // relies on.
    while ((got = read(fd, chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        content.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    if (got < 0)
        return false;
    // As the library's own loading: CR LF and a lone CR become LF.
    std::string text;
    text.reserve(content.size());
    // "a\r\n\rb" becomes "a\n\nb": the first CR takes the LF after it along, the second stands
    // alone.
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r') {
            text.push_back(content[i]);
            continue;
        }
        text.push_back('\n');
        if (i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
    }
    return Parse(document, text.data(), text.size(), encoding);
}

const TiXmlElement* MyTiXmlAccess::GetFirstChild(const TiXmlElement* parent, const MyString& name)
{
    return parent == nullptr ? nullptr : parent->FirstChildElement(name.GetCString());
}

const TiXmlElement* MyTiXmlAccess::GetFirstChild(const TiXmlElement* parent, const MyString& name,
                                                 const MyString& attributeName,
                                                 const MyString& attributeValue)
{
    if (parent == nullptr)
        return nullptr;
    for (const TiXmlElement* child = parent->FirstChildElement(name.GetCString()); child != nullptr;
         child = child->NextSiblingElement(name.GetCString())) {
        if (HasAttribute(*child, attributeName, attributeValue))
            return child;
    }
    return nullptr;
}

MyArray<const TiXmlElement*> MyTiXmlAccess::GetAllMathingNodes(const TiXmlElement* start, const MyString& name,
                                                               const MyString& attributeName,
                                                               const MyString& attributeValue,
                                                               bool withFollowingSiblings)
{
    MyArray<const TiXmlElement*> result(50);
    // Pre-order walk; `depth` counts the levels below the start element's own level.
    const TiXmlElement* element = start;
    uint32_t depth = 0;
    while (element != nullptr) {
        if (Matches(*element, name, attributeName, attributeValue))
            result.AddElement(element);

        // With a start element a that holds b (holding c) and d, the order is a, b, c; then the
        // climb from c to b finds d, and the climb from d reaches a at depth 0, where following
        // siblings are looked at or the walk ends.
        if (const TiXmlElement* child = element->FirstChildElement()) {
            element = child;
            ++depth;
            continue;
        }
        // No child: the next sibling of the nearest element with one, without leaving the
        // searched range.
        while (element != nullptr) {
            if (depth == 0 && !withFollowingSiblings) {
                element = nullptr;
            } else if (const TiXmlElement* sibling = element->NextSiblingElement()) {
                element = sibling;
                break;
            } else if (depth == 0) {
                element = nullptr;
            } else {
                // Depth is above 0 here, so the parent is the start element, one of its siblings
                // or an element below them, and ToElement does not give null.
                element = element->Parent()->ToElement();
                --depth;
            }
        }
    }
    return result;
}
