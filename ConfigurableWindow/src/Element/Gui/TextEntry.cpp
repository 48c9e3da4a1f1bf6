/*
 * Shows one field of the handled record in a text control and writes the user's edits back to it.
 * The static instanciators pick the field types, the storage and the variant, and the variant
 * decides the control's style, its extra button or check box and which of two stores in the record
 * is used. ChangeEntry carries data from record to control and OnGuiChangeEntry from control to
 * record, both through ReadValue and WriteValue. In a search the control's text becomes criteria
 * instead. The HTML generators describe the same element from its stored configuration alone,
 * without building a control.
 */
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Phonetic/PhoneticComparison.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

const PluginId TextEntry::MAIL_PLUGIN = PluginId::From(-4);

namespace {

// The mail button's picture: a closed envelope.
const char* const kMailIcon[] = {
    "16 16 3 1",
    "  c None",
    ". c #3B5998",
    "o c #FFFFFF",
    "                ",
    "                ",
    "                ",
    "................",
    ".o............o.",
    ".oo..........oo.",
    ".o.o........o.o.",
    ".o..o......o..o.",
    ".o...o....o...o.",
    ".o....o..o....o.",
    ".o.....oo.....o.",
    ".o............o.",
    ".oooooooooooooo.",
    "................",
    "                ",
    "                ",
};

// Read in the constructor and written in the destructor, so both must use this same key for the
// choice to survive.
const char* const kCheckedKey = "Checked";

using Row_t = NormalGuiElement::Row_t;

// Serves the variants that accept exactly one field type and keep their value in plain text
// storage.
NormalGuiElement* MakeText(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           const Row_t& row, int32_t variant, FieldType type)
{
    return FieldEntry::Instanciate<TextEntry>(window, configurator, parent, row, Configuration::TextStorageType, {type},
                                              variant);
}

}  // namespace

TextEntry::TextEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row, int32_t variant)
    : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 variant == VARIANT_MULTILINE ? wxTE_MULTILINE : 0, wxDefaultValidator, wxTextCtrlNameStr),
      FieldEntry(window, configurator, parent, row, true, this),
      variant(variant)
{
    // Must come before ChangeEntry() below, which needs the loaded parameters to know whether a
    // new record gets a default text.
    LoadConfiguration(row.DisplayData);
    wxWindow* parentWindow = parent->GetWindowPtrForChildren();
    // Tested once, here: an entry built while the plugin is stopped has no button, even if the
    // plugin starts later.
    if (variant == VARIANT_EMAIL && PluginManager::IsPluginRunning(MAIL_PLUGIN)) {
        auto* button = new wxBitmapButton(parentWindow, wxID_ANY, wxBitmap(kMailIcon), wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator, wxButtonNameStr);
        button->Bind(wxEVT_BUTTON, &TextEntry::OnButtonClicked, this);
        extraControl = button;
        hasPluginButton = true;
    }
    if (variant == VARIANT_PHONETIC && window->GetIsForSearch()) {
        auto* box = new wxCheckBox(parentWindow, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxCheckBoxNameStr);
        checked = true;
        const MyString section = UserSection("TextEntry");
        // With a view configurator the stored choice is neither read here nor written in the
        // destructor, and the box starts ticked. Otherwise a missing key counts as 1, ticked, and
        // any stored value but 1 gives an unticked box.
        if (viewConfigurator == nullptr)
            checked = ConfigurationManager::ReadLongOr(section, MyString(kCheckedKey), 1) == 1;
        box->SetValue(checked);
        // The box carries no text of its own: its tooltip says what ticking it does.
        box->SetToolTip(wxString(TranslatedString(PHONETIC_TIP)));
        box->Bind(wxEVT_CHECKBOX, &TextEntry::OnCheckBox, this);
        extraControl = box;
        hasCheckBox = true;
    }
    // The destructor has to repeat the same event, handler and id, or its Unbind finds nothing to
    // remove.
    Bind(wxEVT_TEXT, &TextEntry::OnGuiChangeEntry, this, GetId());
    ChangeEntry();
}

// Saves the phonetic choice, then removes the handlers that point at this object.
TextEntry::~TextEntry()
{
    if (hasCheckBox && viewConfigurator == nullptr) {
        try {
            ConfigurationManager::WriteLong(UserSection("TextEntry"), MyString(kCheckedKey), checked ? 1 : 0);
        } catch (const MyException&) {
            // Logged where it was raised; a destructor raises nothing.
        }
    }
    Unbind(wxEVT_TEXT, &TextEntry::OnGuiChangeEntry, this, GetId());
    // The button or box is a child of the parent window, not of this control, so the two can be
    // destroyed in either order. While it still exists its handler must go, or a later click would
    // call into a destroyed entry.
    if (wxWindow* extra = extraControl.get()) {
        if (hasPluginButton)
            extra->Unbind(wxEVT_BUTTON, &TextEntry::OnButtonClicked, this);
        if (hasCheckBox)
            extra->Unbind(wxEVT_CHECKBOX, &TextEntry::OnCheckBox, this);
    }
}

// --- instanciators and descriptions -------------------------------------------------------

NormalGuiElement* TextEntry::TextInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                              SizerElement* parent, const Row_t& row)
{
    // Phonetic fields need their own storage type, so they are split off first. Every other field
    // goes to the call below, which also takes integer and float fields as plain text.
    if (PlainType(row.FieldType) == PlainType(Configuration::PhoneticTextFieldType))
        return Instanciate<TextEntry>(window, configurator, parent, row, Configuration::PhoneticTextStorageType,
                                      {Configuration::PhoneticTextFieldType}, VARIANT_PHONETIC);
    return Instanciate<TextEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                  {Configuration::TextFieldType, Configuration::MultilineTextFieldType,
                                   Configuration::IntegerFieldType, Configuration::FloatFieldType},
                                  VARIANT_TEXT);
}

// The text instanciator accepts multi-line fields too, but there they get a one-line control; only
// this variant sets wxTE_MULTILINE.
NormalGuiElement* TextEntry::MultiLineInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row)
{
    return MakeText(window, configurator, parent, row, VARIANT_MULTILINE, Configuration::MultilineTextFieldType);
}

NormalGuiElement* TextEntry::EMailInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent, const Row_t& row)
{
    return MakeText(window, configurator, parent, row, VARIANT_EMAIL, Configuration::EMailFieldType);
}

NormalGuiElement* TextEntry::PhoneInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent, const Row_t& row)
{
    return MakeText(window, configurator, parent, row, VARIANT_PHONE, Configuration::PhoneFieldType);
}

// Shares the phone variant: fax differs only in the field type accepted here and in the names its
// HTML generator passes.
NormalGuiElement* TextEntry::FaxInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                             SizerElement* parent, const Row_t& row)
{
    return MakeText(window, configurator, parent, row, VARIANT_PHONE, Configuration::FaxFieldType);
}

void TextEntry::TextHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, "normal_text_entry", "text-entry");
}

void TextEntry::MultiLineHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, "multiline_text_entry", "multi-line-text-entry");
}

void TextEntry::EMailHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, "email_text_entry", "email-entry");
}

void TextEntry::PhoneHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, "phone_text_entry", "phone-entry");
}

void TextEntry::FaxHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, "fax_text_entry", "fax-entry");
}

// Common part of the HTML generators. A phonetic field is recognised by its type and gets a prefix
// in the JSON only: "text-entry" becomes "phonetic-text-entry" there, while value_type in the HTML
// stays "text-entry".
void TextEntry::Describe(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                         const char* cssClass, const char* jsonType)
{
    FieldEntryDescription description(data, generated);
    const Parameters_t parameters = ParseParameters(description.Section());
    const bool phonetic = PlainType(description.Field().type) == PlainType(Configuration::PhoneticTextFieldType);
    const MyString field = description.ExportedField();
    generated.json.Append(
        "{\"type\":\"%s%s\",\"element\":%s,\"config\":{\"field\":\"%s\", \"has_default_value\": %s, "
        "\"default_value\": %s},\"children\":[]}",
        phonetic ? "phonetic-" : "", jsonType, description.ElementJson().GetCString(), field.GetCString(),
        parameters.hasDefaultValue ? "true" : "false",
        generated.globalData.ExportStringConfiguration(parameters.defaultValue).GetCString());
    const uint32_t input = description.TakeLabelledInput();
    generated.html.Append("<input id='input_%u' writable='1' window='%s' class='field text_entry %s' field='%s' "
                          "value='' default_value='' db_value='' value_type='%s'></input>",
                          input, description.WindowText().GetCString(), cssClass, field.GetCString(), jsonType);
}

// Used both for the live control and for Describe, so the two read a section alike. After the
// version come the flag and then the default text, in the order OnSaveConfiguration writes them; a
// default Parameters_t is handed over as the fallback.
TextEntry::Parameters_t TextEntry::ParseParameters(const Buffer& buffer)
{
    return ReadOwnSection(buffer, {VERSION}, Parameters_t(), [](const Buffer& in, uint32_t) {
        Parameters_t read;
        in >> read.hasDefaultValue;
        read.defaultValue.Deserialise(in);
        return read;
    });
}

// --- record and control -----------------------------------------------------------------------

MyString TextEntry::ReadValue()
{
    // ChangeEntry calls this only once ShowsRecord() has confirmed that there is a record to read.
    ConfigurableWindowDataAccess& record = HandledRecord();
    if (variant == VARIANT_PHONETIC)
        return record.GetPhoneticTextEntries(field.subTableId, field.subTableIndex);
    return record.GetTextEntries(field.subTableId, field.subTableIndex);
}

// Must branch on the variant exactly as ReadValue does; otherwise an edit would land in one store
// and the next refresh would read the other.
void TextEntry::WriteValue(ConfigurableWindowDataAccess& record, const MyString& text)
{
    if (variant == VARIANT_PHONETIC)
        record.SetPhoneticTextEntries(text, field.subTableId, field.subTableIndex);
    else
        record.SetTextEntries(text, field.subTableId, field.subTableIndex);
}

void TextEntry::ChangeEntry()
{
    // OnGuiChangeEntry writes through WriteOwnValue. A refresh that arrives during that write is
    // dropped, because replacing the text would disturb the insertion point while the user types.
    if (IsWritingOwnValue())
        return;
    if (!ShowsRecord()) {
        ChangeValue(wxEmptyString);
        return;
    }
    if (parameters.hasDefaultValue) {
        // The default goes into the record, not the control, and only where the field is still
        // empty. It has to precede the final ReadValue(), which then displays it like any stored
        // text.
        ApplyDefaultToNewRecord([this](ConfigurableWindowDataAccess&) { return ReadValue().IsEmpty(); },
                                [this](ConfigurableWindowDataAccess& record) {
                                    WriteValue(record, ComputeDefaultText(parameters.defaultValue));
                                });
    }
    // ChangeValue raises no wxEVT_TEXT, unlike SetValue, so merely showing a record does not write
    // it back.
    ChangeValue(wxString(ReadValue()));
}

void TextEntry::OnGuiChangeEntry(wxCommandEvent&)
{
    const MyString text(GetValue());
    WriteOwnValue([this, &text](ConfigurableWindowDataAccess& record) { WriteValue(record, text); });
}

void TextEntry::OnButtonClicked(wxCommandEvent&)
{
    MyString text(GetValue());
    // Asked again on each click, since the plugin may have stopped after the button was made.
    if (!PluginManager::IsPluginRunning(MAIL_PLUGIN))
        return;
    using Operation_t = void (*)(MyString*);
    // The compiler cannot check this cast: symbol 0 of the plugin must be a function taking a
    // MyString* and returning nothing. It receives a local copy, so changes to it do not reach the
    // control and the pointer is invalid once this handler returns.
    if (void* symbol = PluginManager::GetPluginSymbol(MAIL_PLUGIN, 0))
        reinterpret_cast<Operation_t>(symbol)(&text);
}

// Only the member changes here; the next search reads it and the destructor stores it, without
// needing the box to exist any more.
void TextEntry::OnCheckBox(wxCommandEvent& event)
{
    checked = event.IsChecked();
}

// --- search -----------------------------------------------------------------------------------

void TextEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    // An empty control adds no criterion, so the field does not narrow the search.
    const MyString text(GetValue());
    if (text.IsEmpty())
        return;
    if (variant == VARIANT_PHONETIC && hasCheckBox && checked) {
        const MyArray<MyString> codes = PhoneticComparison::ComputePhonetics(text);
        bool sounds = false;
        // One non-empty key is enough: keys "" and "X" give a phonetic search, while "" alone
        // falls through to the Like comparison.
        for (uint32_t i = 0; i < codes.GetSize(); ++i)
            sounds = sounds || !codes.GetElement(i).IsEmpty();
        // A text without a sound to compare (digits, a date, signs) has empty keys, which
        // every stored name contains: it is compared as typed instead.
        if (sounds) {
            for (uint32_t i = 0; i < codes.GetSize(); ++i)
                AddCriterion(criterions, prefix,
                             SearchCriterions::Criterion(SearchCriterions::Phonetic,
                                                         codes.GetElement(i).ToDbSearchString(SQLITE_STATEMENT, false,
                                                                                              false)));
            return;
        }
    }
    // Reached by the other variants, by a phonetic entry whose box is missing or unticked, and by
    // text without a sound.
    AddCriterion(criterions, prefix,
                 SearchCriterions::Criterion(SearchCriterions::Like, text.ToDbSearchString(SQLITE_STATEMENT, false, false)));
}

void TextEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    MyString text;
    try {
        // Read into a local first, so a value that fails halfway never touches the control.
        text.Deserialise(value);
    } catch (const Buffer::InvalidIndex&) {
        return;  // an unreadable value leaves the entry as it is
    } catch (const DeserialiseError&) {
        return;
    }
    SetValue(wxString(text));  // raises the change event: the search record takes it
}

// --- configuration -----------------------------------------------------------------------------

void TextEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    AppendDefaultValueRows(rows, parameters.hasDefaultValue, parameters.defaultValue);
}

void TextEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    // Has to take the rows in the order in which AppendDefaultValueRows lists them for
    // OnAppendParameters; a row added to one side needs its counterpart on the other.
    TakeDefaultValueRows(walk, value, parameters.hasDefaultValue, parameters.defaultValue);
}

void TextEntry::OnLoadConfiguration(const Buffer& buffer)
{
    // Replaces the parameters as a whole, so nothing of an earlier configuration remains.
    parameters = ParseParameters(buffer);
}

void TextEntry::OnSaveConfiguration(Buffer& buffer)
{
    // The default text is written even when the flag is 0, because ParseParameters reads it
    // regardless of the flag. That parser accepts only this VERSION, so a changed layout needs a
    // new one and a reader for the old.
    buffer << VERSION << static_cast<uint8_t>(parameters.hasDefaultValue ? 1 : 0);
    parameters.defaultValue.Serialise(buffer);
}

}  // namespace ConfigurableWindow
