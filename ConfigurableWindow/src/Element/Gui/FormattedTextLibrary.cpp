/*
 * Forwards creation of the control to an entry looked up by name in a library loaded on demand,
 * and describes the element from its stored row alone. HtmlGenerator gets the settings from
 * ParseParameters, then writes one JSON node and one textarea that name the same field.
 */
#include "ConfigurableWindow/src/Element/Gui/FormattedTextLibrary.h"

#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace ConfigurableWindow {

NormalGuiElement* FormattedTextLibrary::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                     SizerElement* parent, const NormalGuiElement::Row_t& row)
{
    // The static keeps the entry found, so the lookup runs on the first call alone. If it throws,
    // the static stays uninitialised and the next call tries again.
    static auto* const entry = KYL_LATE_ENTRY(KYL_FORMATTED_TEXT_LIBRARY, KylFormattedTextInstanciator);
    return entry(window, configurator, parent, row);
}

// --- the entry's description, which needs no control -------------------------------------------

void FormattedTextEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    FieldEntryDescription description(data, generated);
    const Parameters_t read = ParseParameters(description.Section());
    const MyString field = description.ExportedField();
    generated.json.Append(
        "{\"type\":\"formatted-text\",\"element\":%s,\"config\":{\"mode\":%d,\"default_value\":%s,\"field\":\"%s\"},"
        "\"children\":[]}",
        description.ElementJson().GetCString(), read.mode,
        HtmlGeneratorGeneratedData_t::ConvertToJson(read.defaultValue).GetCString(), field.GetCString());
    // The number taken here makes the textarea's id: 7 gives 'input_7'. The textarea's own values
    // stay empty, so the mode and the default value travel in the JSON only.
    const uint32_t input = description.TakeLabelledInput();
    generated.html.Append("<textarea id='input_%u' writable='1' window='%s' class='field formatted_text_entry' "
                          "field='%s' value='' default_value='' db_value='' value_type='formatted-text'></textarea>",
                          input, description.WindowText().GetCString(), field.GetCString());
}

FormattedTextEntry::Parameters_t FormattedTextEntry::ParseParameters(const Buffer& buffer)
{
    Parameters_t read;
    if (buffer.GetRemainingReadSize() == 0)
        return read;
    try {
        uint32_t version = 0;
        buffer >> version;
        // The older layout ends after the mode, so the default value keeps its initial state. Any
        // other version number reads nothing more and returns the defaults.
        if (version == VERSION_WITHOUT_DEFAULT) {
            buffer >> read.mode;
        } else if (version == VERSION) {
            buffer >> read.mode;
            read.defaultValue.Deserialise(buffer);
        }
    } catch (const Buffer::InvalidIndex&) {
        // The mode may already be read when the default value turns out cut short. Resetting the
        // whole structure keeps a half-read pair from being returned.
        read = Parameters_t();
    } catch (const DeserialiseError&) {
        read = Parameters_t();
    }
    return read;
}

}  // namespace ConfigurableWindow
