#include "Utilities/Xml/MyTiXmlAccess.h"

#include <cstring>

namespace {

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
                element = element->Parent()->ToElement();
                --depth;
            }
        }
    }
    return result;
}
