#pragma once

#include <tinyxml.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// Searches in a TinyXML element tree. Names and attribute values are compared exactly and
// case-sensitively; an element without the wanted attribute never matches, whatever the
// wanted value. Every start element may be null. Results point into the caller's document
// and live as long as it does. Nothing raises.
class MyTiXmlAccess {
public:
    // The first child element of `parent` named `name`; null when there is none.
    static const TiXmlElement* GetFirstChild(const TiXmlElement* parent, const MyString& name);
    // The first child element of `parent` named `name` whose attribute `attributeName` has
    // the value `attributeValue`; null when there is none.
    static const TiXmlElement* GetFirstChild(const TiXmlElement* parent, const MyString& name,
                                             const MyString& attributeName,
                                             const MyString& attributeValue);
    // Every element named `name` whose attribute `attributeName` is `attributeValue`, in
    // document order (an element before its descendants, a subtree before the next sibling),
    // from `start` and its whole subtree and, when `withFollowingSiblings` is true, from every
    // later sibling element of `start` and their subtrees. Iterative: the stack does not grow
    // with the size or the depth of the tree.
    static MyArray<const TiXmlElement*> GetAllMathingNodes(const TiXmlElement* start, const MyString& name,
                                                           const MyString& attributeName,
                                                           const MyString& attributeValue,
                                                           bool withFollowingSiblings);
};
