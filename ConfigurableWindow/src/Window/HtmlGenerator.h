#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/Element.h"
#include "Utilities/Buffer.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

// The state of one whole description of a window definition, shared by every output record.
struct HtmlGeneratorGlobalData_t {
    MyString searchWindowHtmlId;
    MyString viewWindowHtmlId;
    MyString currentWindowHtmlId;
    TableId tableId = TableId::From(0);
    RelationPath relationPath;
    uint32_t nextHtmlId = 0;
};

// The inputs of the generators, filled by the caller from the element's definition row.
struct HtmlGeneratorGuiElementData_t {
    DbId id = DbId(DbId::NEW_ID);
    Buffer configuration = Buffer(100u);
};
struct HtmlGeneratorSpecialGuiElementData_t {
    DbId id = DbId(DbId::NEW_ID);
    Buffer configuration = Buffer(100u);
};
struct HtmlGeneratorTableLinkElementData_t {
    DbId id = DbId(DbId::NEW_ID);
    Buffer configuration = Buffer(100u);
};
struct HtmlGeneratorSizerElementData_t {
    DbId id = DbId(DbId::NEW_ID);
    Buffer configuration = Buffer(100u);
    DbId windowEntryId = DbId(DbId::NEW_ID);
};

// What the generators of one element or window append to. Copies refer to the same global
// data.
class HtmlGeneratorGeneratedData_t {
public:
    explicit HtmlGeneratorGeneratedData_t(HtmlGeneratorGlobalData_t& globalData);

    // Empties every text but `json`, gives `elementConfiguration` its defaults, clears the flags.
    void Reset();

    static MyString ConvertToJson(const Element::ElementConfiguration_t& configuration);
    // "[v1,v2,...]"; "[]" when empty.
    static MyString ConvertToJson(const MyArray<int32_t>& values);

    HtmlGeneratorGlobalData_t& globalData;
    Element::ElementConfiguration_t elementConfiguration;
    MyString html;
    MyString json;
    MyString labelHtml;
    MyString labelAfterHtml;
    bool hasLabel = false;
    bool hasLabelAfter = false;
};

}  // namespace ConfigurableWindow
