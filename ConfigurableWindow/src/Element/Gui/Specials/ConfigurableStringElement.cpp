/*
 * A read-only text control shows a text computed from a stored list of entries. The constructor
 * loads the entries, builds from them a ConfigurableString that reports new texts to
 * OnTextChanged, and fills the control once through ChangeEntry. Cleanup deletes that string,
 * after which ChangeEntry does nothing. ReadEntries is static because ExportToJson also uses it,
 * on a stored blob without any element.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/ConfigurableStringElement.h"

#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

ConfigurableStringElement::ConfigurableStringElement(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
    : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_READONLY),
      LeafSpecialElement(window, configurator, parent, true, row.Id, type, Configuration::INVALID_TABLE_ID)
{
    // Has to come before the string is built, since the string is made from the entries read here.
    LoadConfiguration(row.DisplayData);
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    string = new ConfigurableString(ConfigurableStringConfiguration::SerialiseConfiguration(entries), owner,
                                    owner != nullptr ? owner->GetDataHandlerHelper() : nullptr, MyArray<TableId>(),
                                    Callback<MyString>(this, &ConfigurableStringElement::OnTextChanged));
    // The control was created empty, so the first text is put in here without waiting for a change
    // to be announced.
    ChangeEntry();
}

ConfigurableStringElement::~ConfigurableStringElement()
{
    // The tree calls Cleanup first; a window torn down without it must not leave the string
    // registered with the data handler.
    Cleanup();
}

void ConfigurableStringElement::Register()
{
    ConfigurableWindow::RegisterSpecialGuiHandler(TYPE, MyArray<TableId>(), TranslatedString("Texte configurable"),
                                                  &ConfigurableStringElement::Create,
                                                  &ConfigurableStringElement::ExportToJson, true);
}

SpecialGuiElement* ConfigurableStringElement::Create(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
{
    return new ConfigurableStringElement(window, configurator, parent, row, type);
}

void ConfigurableStringElement::Cleanup()
{
    // This can run twice, from the tree and again from the destructor. Setting the pointer to null
    // makes the second run harmless and keeps ChangeEntry off the deleted string.
    delete string;
    string = nullptr;
}

void ConfigurableStringElement::ChangeEntry()
{
    if (string != nullptr)
        SetValue(wxString(string->GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>())));
}

void ConfigurableStringElement::OnTextChanged(const MyString& text)
{
    SetValue(wxString(text));
}

MyArray<ConfigurableStringConfiguration::Entry_t> ConfigurableStringElement::ReadEntries(const Buffer& buffer)
{
    if (buffer.GetRemainingReadSize() == 0)
        return {};
    try {
        uint32_t word = 0;
        buffer >> word;
        if (word != CONFIGURATION_WORD)
            return {};
        MyArray<ConfigurableStringConfiguration::Entry_t> read;
        // Reading into a local array means that a list cut off halfway is dropped whole and never
        // returned in part.
        read.Deserialise(buffer);
        return read;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    return {};
}

void ConfigurableStringElement::OnLoadConfiguration(const Buffer& buffer)
{
    entries = ReadEntries(buffer);
}

void ConfigurableStringElement::OnSaveConfiguration(Buffer& buffer)
{
    // ReadEntries checks this word first and gives an empty list for any other, so the two must
    // stay in step.
    buffer << CONFIGURATION_WORD;
    entries.Serialise(buffer);
}

void ConfigurableStringElement::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::ConfigurableString(
        MyString("Texte"), entries, window->GetMainTableId(), MyArray<FieldSelector::AdditionalTableInfo_t>()));
}

void ConfigurableStringElement::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // The index counts down to the row it belongs to. At 0 the value is for this element's single
    // row, and the decrement then wraps to 4294967295, so a later test for 0 does not match; an
    // index of 2 leaves here as 1.
    if (index == 0)
        entries = value.stringEntries;
    --index;
}

MyString ConfigurableStringElement::GetDefaultName()
{
    return MyString("Texte configurable");
}

void ConfigurableStringElement::ExportToJson(const HtmlGeneratorSpecialGuiElementData_t& data,
                                             HtmlGeneratorGeneratedData_t& out)
{
    const Buffer& buffer = data.configuration;
    // The blob may have been read before. From the start, ParseElementConfiguration consumes the
    // common section and leaves the read position at the own section, where ReadEntries begins;
    // the two calls cannot be swapped.
    buffer.ResetSeekPosition();
    out.elementConfiguration = Element::ParseElementConfiguration(buffer);
    const MyArray<ConfigurableStringConfiguration::Entry_t> read = ReadEntries(buffer);
    out.json << MyString("{\"type\":\"configurable_string_element\",\"element\":%s,\"config\":{\"string_data\":%s},"
                         "\"children\":[]}",
                         HtmlGeneratorGeneratedData_t::ConvertToJson(out.elementConfiguration).GetCString(),
                         out.globalData.ExportStringConfiguration(read).GetCString());
}

}  // namespace ConfigurableWindow
