#pragma once

#include <cstdint>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"

class wxCommandEvent;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;

namespace ConfigurableWindow {

// The entry of one formatted-text field (text bank) in a rich-text control, 50 pixels high
// at least. The record holds the control's stored form as text. Its label is a hyperlink that
// opens the control's larger editor while the control is editable; what the editor gives
// back is written into the record. Showing a record never writes it. A search window adds no
// criterion for it.
//
// Own section: u32 12937214, u32 editor mode, the default value (a stored form) as MyString's
// form; the older 12937213 holds the mode only.
//
// The entry lives in libKylFormattedText.so: the element registry builds it through
// FormattedTextLibrary::Instanciator; its description (HtmlGenerator, ParseParameters) stays
// in the program.
class FormattedTextEntry : public RichTextControl, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 12937214;
    static constexpr uint32_t VERSION_WITHOUT_DEFAULT = 12937213;
    static constexpr int32_t MODE_FULL = 0;
    static constexpr int32_t MODE_SIMPLIFIED = 1;

    struct Parameters_t {
        int32_t mode = MODE_FULL;
        MyString defaultValue;  // empty: no default
    };

    // The designer's editor of the default value: a rich-text control with OK and Annuler.
    class DefaultValueEditor : public wxDialog {
    public:
        explicit DefaultValueEditor(wxWindow* parent);
        RichTextControl* GetEditor() const { return editor; }

    private:
        void OnOk(wxCommandEvent& event);
        void OnCancel(wxCommandEvent& event);

        RichTextControl* editor;
    };

    // `dictionary` null: the class-wide default dictionary (which may be null too). The row
    // must have passed the instanciator's check.
    FormattedTextEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       const Row_t& row, RichTextControl::Dictionary* dictionary = nullptr);
    ~FormattedTextEntry() override;

    // Null for a row that is not on a formatted-text field of the text bank the window accepts.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The GUI entry row's facade errors pass through.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    // The own section at the read position: mode 0 and no default for an empty, foreign or
    // damaged one (the version word of a foreign one stays read). Never raises for those.
    static Parameters_t ParseParameters(const Buffer& buffer);
    // Not owned; it must outlive the entries built while it is set.
    static void SetDefaultDictionary(RichTextControl::Dictionary* dictionary) { default_dictionary = dictionary; }
    // "Mode complet", "Mode simplifie", translated, in mode order.
    static MyArray<wxString> GetModesLabels();
    // The parameter grid's text of a default value: "..." when set, else "N/A".
    static void OnDisplayDefaultEntryCallback(const CustomSelector::DisplayStringData_t& data);
    // Edits the default value in a DefaultValueEditor; chosen only when OK changed it.
    static void OnSelectDefaultEntryCallback(const CustomSelector::SelectionData_t& data);

    using Element::GetName;
    using GuiElement::ChangeEntry;
    const Parameters_t& GetEntryParameters() const { return parameters; }
    wxWindow* GetLabelPtr() override;
    void ChangeEntry() override;
    void CheckReadOnly(bool readOnly) override;
    void OnNameChanged(const MyString& name) override;
    void ForceDefaultValues() override;
    // No criterion: formatted text is not searched.
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    // Loads `text` into the control without writing it back.
    void Show(const MyString& text);
    // Shows `text`, or nothing when it is no stored form the control can read.
    void ShowReadable(const MyString& text);
    // Shows the default value; false when the control cannot read it.
    bool ShowsDefault();
    void OnGuiChangeEntry(wxCommandEvent& event);
    void OnLabelClicked(wxHyperlinkEvent& event);

    static RichTextControl::Dictionary* default_dictionary;

    // The label is the parent's child and may go first: held weakly.
    wxWeakRef<wxHyperlinkCtrl> link;
    Parameters_t parameters;
    // While set, the control's change events come from loading, not from the user.
    bool loading = false;
};

}  // namespace ConfigurableWindow
