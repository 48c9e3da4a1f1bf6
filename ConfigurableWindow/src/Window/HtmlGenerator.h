#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "Utilities/Buffer.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

// The state of one whole description of a window definition, shared by every output record.
struct HtmlGeneratorGlobalData_t {
    // HtmlGeneratorExportField of the field under this description's `relationPath`.
    MyString ExportField(const Configuration::FieldEntry_t& field) const;
    // {"entries":[...]}: per entry its kind, its field's export key, its text in Base64 and its
    // formula's description.
    MyString ExportStringConfiguration(const MyArray<ConfigurableStringConfiguration::Entry_t>& entries) const;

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

    // The JSON forms below never raise. Field types are written without their save-history
    // flag; names and texts of a configuration are Base64 encoded.
    static MyString ConvertToJson(const Element::ElementConfiguration_t& configuration);
    // The text quoted, with '"', '\\' and the control characters escaped as JSON escapes them,
    // and every byte from 0x80 written as the UTF-8 form of its Windows-1252 character (the
    // five bytes the code page leaves undefined as the C1 controls of their value).
    static MyString ConvertToJson(const MyString& text);
    // "[v1,v2,...]"; "[]" when empty.
    static MyString ConvertToJson(const MyArray<int32_t>& values);
    // The field's own path, not prefixed with the description's.
    static MyString ConvertToJson(const Configuration::FieldEntry_t& field);
    // {"steps":[{"relation_id":7,"is_forward":true},...]}.
    static MyString ConvertToJson(const RelationPath& path);

    HtmlGeneratorGlobalData_t& globalData;
    Element::ElementConfiguration_t elementConfiguration;
    MyString html;
    MyString json;
    MyString labelHtml;
    MyString labelAfterHtml;
    bool hasLabel = false;
    bool hasLabelAfter = false;
};

// The keys by which descriptions name relations, tables, fields and rows. None raises but
// HtmlGeneratorExtractId.

// "7.1,9.0": each step's relation and 1 forward, 0 backward; empty for the empty path.
MyString HtmlGeneratorExportRelationPath(const RelationPath& path);
// "<path>_<relation>".
MyString HtmlGeneratorExportRelation(const RelationId& relation, const RelationPath& path);
// "<path>_<table>": "_12" for table 12 of the main table.
MyString HtmlGeneratorExportTable(const TableId& table, const RelationPath& path);
// "<base + field path>_<type>,<table>,<sub-table>,<index>", the type without its save-history
// flag.
MyString HtmlGeneratorExportField(const Configuration::FieldEntry_t& field, const RelationPath& base);
// "<backup version>,<client id>,<client entry id>" of the synchronised identity, every digit
// of the two 64-bit parts kept. Raises DbId::InvalidData for an id without synchronised part.
MyString HtmlGeneratorExportId(const DbId& id);
// The synchronised-only identity that HtmlGeneratorExportId wrote. Raises MyArray's
// InvalidParameter for a text of fewer than three parts; a part that is no number reads as 0.
DbId HtmlGeneratorExtractId(const MyString& text);
// The description of a stored formula (the defaults' for an empty or unreadable form), fields
// by ExportField of `globalData`.
MyString HtmlGeneratorExportFormula(const Buffer& formula, const HtmlGeneratorGlobalData_t& globalData);
// The text with "&", "<" and ">" escaped as HTML entities (quotes are left as they are).
MyString HtmlGeneratorEscape(const MyString& text);

}  // namespace ConfigurableWindow
