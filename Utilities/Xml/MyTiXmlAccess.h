#pragma once

#include <cstddef>

#include <tinyxml.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// Searches in a TinyXML element tree. Names and attribute values are compared exactly and
// case-sensitively; an element without the wanted attribute never matches, whatever the
// wanted value. Every start element may be null. Results point into the caller's document
// and live as long as it does. Nothing raises.
//
// XML text reaches TinyXML only through Parse and LoadFile below, never through the
// library's own Parse or LoadFile: after a UTF-8 lead byte the library steps over the whole
// sequence without looking, so a text ending on one (a document marked UTF-8, or any text
// parsed as UTF-8) is read past its end. These hand it a copy followed by zero bytes enough
// to stop it.
class MyTiXmlAccess {
public:
    // TiXmlDocument::Parse of the `length` bytes at `text` (which need no terminating zero;
    // a zero byte among them ends the text). True when the document parsed without error.
    static bool Parse(TiXmlDocument& document, const char* text, size_t length,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    // TiXmlDocument::LoadFile of the file at `path`: the document is emptied, named by the
    // path, and given the file's text with line ends made line feeds. False when the file
    // cannot be read (the document is then empty and reports no error) or does not parse.
    static bool LoadFile(TiXmlDocument& document, const MyString& path,
                         TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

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
