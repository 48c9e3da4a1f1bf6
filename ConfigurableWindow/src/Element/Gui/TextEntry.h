#pragma once

#include <cstdint>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// The entry of one text field in a text control, in six variants: plain text (also for the
// integer and decimal kinds), multi-line, telephone or fax, e-mail (with the mail plug-in's
// button while that plug-in runs) and phonetic text (the plain kind on a phonetic field; in a
// search window with a check box choosing phonetic or plain matching, remembered per user in
// "TextEntry_<id>", key "Checked"). Every keystroke is written into the record at once; a new
// record whose field is empty takes the configured default, a configurable string.
//
// Own section: u32 127123, u8 has-default flag, the default's entries as MyArray's form.
class TextEntry : public wxTextCtrl, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 127123;
    static constexpr int32_t VARIANT_TEXT = 0;
    static constexpr int32_t VARIANT_MULTILINE = 1;
    static constexpr int32_t VARIANT_PHONE = 2;  // telephone and fax
    static constexpr int32_t VARIANT_EMAIL = 3;
    static constexpr int32_t VARIANT_PHONETIC = 4;
    // The mail plug-in whose operation 0 the e-mail entry's button calls with the address of
    // the entry's text (a MyString*); what it returns is not used.
    static const PluginId MAIL_PLUGIN;
    // The source text of the phonetic check box's tooltip.
    static constexpr const char* PHONETIC_TIP =
        "Recherche phonetique : cochee, trouve aussi ce qui s'ecrit autrement mais se prononce de meme";

    struct Parameters_t {
        bool hasDefaultValue = false;
        MyArray<ConfigurableStringConfiguration::Entry_t> defaultValue = MyArray<ConfigurableStringConfiguration::Entry_t>(50u);
    };

    // `variant` one of the VARIANT_ values; the row must have passed its instanciator's check.
    TextEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row,
              int32_t variant);
    // In a running search window, a phonetic entry first stores its check box's state.
    ~TextEntry() override;

    // The instanciators, null for a row whose field does not suit the kind: "Texte" (also the
    // integer and decimal kinds: text, multi-line, integer and decimal fields; a phonetic field
    // makes it phonetic), "Texte multi-ligne", "E-Mail", "Telephone", "Fax".
    static NormalGuiElement* TextInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                              SizerElement* parent, const Row_t& row);
    static NormalGuiElement* MultiLineInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row);
    static NormalGuiElement* EMailInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent, const Row_t& row);
    static NormalGuiElement* PhoneInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent, const Row_t& row);
    static NormalGuiElement* FaxInstanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                             SizerElement* parent, const Row_t& row);
    // The descriptions of the same kinds; the GUI entry row's facade errors pass through.
    static void TextHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    static void MultiLineHtmlGenerator(const HtmlGeneratorGuiElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated);
    static void EMailHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    static void PhoneHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    static void FaxHtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // The own section at the read position; the defaults (and the read position back) for an
    // empty, foreign or damaged one. Never raises for those.
    static Parameters_t ParseParameters(const Buffer& buffer);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    int32_t GetVariant() const { return variant; }
    const Parameters_t& GetDefaultValueParameters() const { return parameters; }
    // The phonetic check box or the mail button; null when the entry has none.
    wxWindow* GetButtonPtr() override { return extraControl.get(); }
    void ChangeEntry() override;
    // Types the serialised text into the control; an unreadable value changes nothing.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    // Nothing for an empty text; the text sought anywhere in the field, or, with the phonetic
    // box ticked, its sound keys in the field's, unless the text has no sound (no letter the
    // keys take, as in a date): then it is sought as typed.
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    static void Describe(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                         const char* cssClass, const char* jsonType);
    void OnGuiChangeEntry(wxCommandEvent& event);
    void OnButtonClicked(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    MyString ReadValue();
    void WriteValue(ConfigurableWindowDataAccess& record, const MyString& text);

    // Extra controls are the parent's children and may go first: held weakly.
    wxWeakRef<wxWindow> extraControl;
    bool hasPluginButton = false;
    bool hasCheckBox = false;
    bool checked = true;
    int32_t variant;
    Parameters_t parameters;
};

}  // namespace ConfigurableWindow
