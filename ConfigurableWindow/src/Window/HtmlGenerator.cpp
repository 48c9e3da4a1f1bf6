/*
 * Turns window configuration data into text for generated HTML, in two forms: JSON objects and
 * compact identifiers. The pieces nest: a field's JSON embeds that of its relation path, and the
 * compact path text is the prefix of the relation, table and field identifiers. Compact record ids
 * can also be read back, so their writer and reader must agree on order and separators. Free text
 * is Base64-coded or escaped before it enters the output, so that it can't break the surrounding
 * syntax.
 */
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

#include <cinttypes>
#include <string>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "Utilities/Base64.h"
#include "Utilities/CodePage.h"
#include "Utilities/MyStringUtility.h"

namespace ConfigurableWindow {

namespace {

const char* JsonBool(bool value)
{
    return value ? "true" : "false";
}

// The field-type number without the save-history flag.
int32_t PlainType(const FieldType& type)
{
    return type.ParsedVal();
}

}  // namespace

MyString HtmlGeneratorGlobalData_t::ExportField(const Configuration::FieldEntry_t& field) const
{
    // The identifier starts from this object's relationPath, followed by the field's own path. The
    // JSON form of a field holds only the field's own path.
    return HtmlGeneratorExportField(field, relationPath);
}

MyString HtmlGeneratorGlobalData_t::ExportStringConfiguration(
    const MyArray<ConfigurableStringConfiguration::Entry_t>& entries) const
{
    MyString json("{\"entries\":[");
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const ConfigurableStringConfiguration::Entry_t& entry = entries.GetElement(i);
        if (i > 0)
            json << ",";
        // The text is Base64-coded, whose alphabet has no quote or backslash, so it needs no
        // escaping. The formula stands without quotes, so its export must itself be a complete
        // JSON value.
        json.Append("{\"type\":%d,\"field\":\"%s\",\"string_value\":\"%s\",\"formula\":%s}",
                    static_cast<int32_t>(entry.kind), ExportField(entry.field).GetCString(),
                    Base64::EncodeStr(entry.text).GetCString(),
                    HtmlGeneratorExportFormula(entry.formula, *this).GetCString());
    }
    json << "]}";
    return json;
}

HtmlGeneratorGeneratedData_t::HtmlGeneratorGeneratedData_t(HtmlGeneratorGlobalData_t& globalData)
    : globalData(globalData)
{
    // Construction and reuse share one starting state. Reset leaves globalData alone, so an object
    // can be reset between elements and keep its context.
    Reset();
}

void HtmlGeneratorGeneratedData_t::Reset()
{
    elementConfiguration = Element::ElementConfiguration_t();
    html = MyString();
    labelHtml = MyString();
    labelAfterHtml = MyString();
    hasLabel = false;
    hasLabelAfter = false;
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const Element::ElementConfiguration_t& configuration)
{
    // The arguments must match the format in number, order and type, as variadic arguments aren't
    // converted to fit; hence the casts to int32_t. The strings made on the way live until the end
    // of the statement, long enough for their GetCString pointers.
    return MyString("{\"extendable\":%s,\"nb_cols\":%d,\"nb_rows\":%d,\"margin\":%d,\"label_position\":%d,"
                    "\"read_write_status\":%d,\"tab_order\":%d, \"name\":\"%s\", \"switch_posthook_script\":\"%s\"}",
                    JsonBool(configuration.extendable), static_cast<int32_t>(configuration.nb_cols),
                    static_cast<int32_t>(configuration.nb_rows), static_cast<int32_t>(configuration.margin),
                    static_cast<int32_t>(configuration.label_position),
                    static_cast<int32_t>(configuration.read_write_status), static_cast<int32_t>(configuration.tab_order),
                    Base64::EncodeStr(configuration.name).GetCString(), "");
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const MyString& text)
{
    // Designer texts arrive through synchronisation: a quote or a backslash must not end the
    // JSON string early.
    MyString json(text.Size() + 2);
    json << '"';
    const char* bytes = text.GetCString();
    for (uint32_t i = 0; i < text.Size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '"': json << "\\\""; break;
        case '\\': json << "\\\\"; break;
        case '\b': json << "\\b"; break;
        case '\f': json << "\\f"; break;
        case '\n': json << "\\n"; break;
        case '\r': json << "\\r"; break;
        case '\t': json << "\\t"; break;
        default:
            if (c < 0x20) {
                json.Append("\\u%04x", static_cast<unsigned int>(c));
            } else if (c < 0x80) {
                json << static_cast<char>(c);
            } else {
                // JSON is UTF-8: the character the byte stands for, not the byte.
                std::string utf8;
                CodePage::AppendUtf8(CodePage::ToUnicode(c), utf8);
                json << utf8.c_str();
            }
        }
    }
    json << '"';
    return json;
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const MyArray<int32_t>& values)
{
    MyString text("[");
    // The comma belongs to each value but the first: 4, 8 gives [4,8], and an empty array gives
    // [].
    for (uint32_t i = 0; i < values.GetSize(); ++i)
        text.Append(i > 0 ? ",%d" : "%d", values.GetElement(i));
    text << "]";
    return text;
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const Configuration::FieldEntry_t& field)
{
    return MyString("{\"is_valid\":%s,\"relation_path\":%s,\"field_type\":%d,\"table_id\":%d,\"sub_table_id\":%d,"
                    "\"sub_table_index\":%d}",
                    JsonBool(field.valid), ConvertToJson(field.path).GetCString(), PlainType(field.type),
                    field.tableId.Val(), field.subTableId.Val(), static_cast<int32_t>(field.subTableIndex.Val()));
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const RelationPath& path)
{
    MyString json("{\"steps\":[");
    for (uint32_t i = 0; i < path.GetNbElements(); ++i) {
        const RelationPathStep_t step = path.GetElement(i);
        json.Append(i > 0 ? ",{\"relation_id\":%d,\"is_forward\":%s}" : "{\"relation_id\":%d,\"is_forward\":%s}",
                    step.relationId.Val(), JsonBool(step.direction));
    }
    json << "]}";
    return json;
}

MyString HtmlGeneratorExportRelationPath(const RelationPath& path)
{
    MyString text;
    for (uint32_t i = 0; i < path.GetNbElements(); ++i) {
        const RelationPathStep_t step = path.GetElement(i);
        // A step is written as relation id, dot, direction: relation 12 forward, then 7 backward,
        // gives "12.1,7.0". An empty path gives an empty string.
        text.Append(i > 0 ? ",%d.%d" : "%d.%d", step.relationId.Val(), step.direction ? 1 : 0);
    }
    return text;
}

MyString HtmlGeneratorExportRelation(const RelationId& relation, const RelationPath& path)
{
    // With an empty path the result still begins with the underscore, as in "_40", so the
    // separator is present in either case.
    return MyString("%s_%d", HtmlGeneratorExportRelationPath(path).GetCString(), relation.Val());
}

MyString HtmlGeneratorExportTable(const TableId& table, const RelationPath& path)
{
    return MyString("%s_%d", HtmlGeneratorExportRelationPath(path).GetCString(), table.Val());
}

MyString HtmlGeneratorExportField(const Configuration::FieldEntry_t& field, const RelationPath& base)
{
    // `base` comes first, then the field's own path. Base 12 forward, own path 7 backward, type 3,
    // table 5, sub-table 0 and index 0 give "12.1,7.0_3,5,0,0".
    return MyString("%s_%d,%d,%d,%d", HtmlGeneratorExportRelationPath(base + field.path).GetCString(),
                    PlainType(field.type), field.tableId.Val(), field.subTableId.Val(),
                    static_cast<int32_t>(field.subTableIndex.Val()));
}

MyString HtmlGeneratorExportId(const DbId& id)
{
    // All 64 bits: ids cut to their low half would collide and not read back.
    return MyString("%" PRId64 ",%" PRId64 ",%d", id.GetBackupVersion(), id.GetClientID(), id.GetLocalId());
}

DbId HtmlGeneratorExtractId(const MyString& text)
{
    // Expects the three parts in the order HtmlGeneratorExportId writes them: "3,77,12" is backup
    // version 3, client 77, local id 12. The text must hold all three, as the parts are read
    // without a count check.
    const MyArray<MyString> parts = MyStringUtility::Tokenize(text, ',');
    const int32_t clientEntryId = parts.GetElement(2).GetLong();
    // Client id and backup version are read as 64-bit values to match the writer; the local id is
    // 32 bits on both sides.
    const int64_t clientUniqueId = parts.GetElement(1).GetLongLong();
    const int64_t backupVersion = parts.GetElement(0).GetLongLong();
    return DbId(false, DbId::NEW_ID, 0, backupVersion, clientUniqueId, clientEntryId);
}

MyString HtmlGeneratorExportFormula(const Buffer& formula, const HtmlGeneratorGlobalData_t& globalData)
{
    return MathFormula::ExportJson(globalData, formula);
}

MyString HtmlGeneratorEscape(const MyString& text)
{
    return MyStringUtility::EscapeHtml(text);
}

}  // namespace ConfigurableWindow
