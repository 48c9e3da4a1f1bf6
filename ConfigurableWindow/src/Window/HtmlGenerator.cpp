#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

#include "Utilities/Base64.h"
#include "Utilities/MyStringUtility.h"

namespace ConfigurableWindow {

HtmlGeneratorGeneratedData_t::HtmlGeneratorGeneratedData_t(HtmlGeneratorGlobalData_t& globalData)
    : globalData(globalData)
{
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
    return MyString("{\"extendable\":%s,\"nb_cols\":%d,\"nb_rows\":%d,\"margin\":%d,\"label_position\":%d,"
                    "\"read_write_status\":%d,\"tab_order\":%d, \"name\":\"%s\", \"switch_posthook_script\":\"%s\"}",
                    configuration.extendable ? "true" : "false", static_cast<int32_t>(configuration.nb_cols),
                    static_cast<int32_t>(configuration.nb_rows), static_cast<int32_t>(configuration.margin),
                    static_cast<int32_t>(configuration.label_position),
                    static_cast<int32_t>(configuration.read_write_status), static_cast<int32_t>(configuration.tab_order),
                    Base64::EncodeStr(configuration.name).GetCString(), "");
}

MyString HtmlGeneratorGeneratedData_t::ConvertToJson(const MyArray<int32_t>& values)
{
    MyString text("[");
    for (uint32_t i = 0; i < values.GetSize(); ++i)
        text.Append(i > 0 ? ",%d" : "%d", values.GetElement(i));
    text << "]";
    return text;
}

MyString HtmlGeneratorEscape(const MyString& text)
{
    return MyStringUtility::EscapeHtml(text);
}

}  // namespace ConfigurableWindow
