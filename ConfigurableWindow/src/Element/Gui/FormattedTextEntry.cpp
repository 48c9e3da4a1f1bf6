/*
 * Keeps a rich-text control and one formatted-text field of the window's record in step. Record to
 * control goes through ChangeEntry, ShowReadable and Show; control to record goes through
 * OnGuiChangeEntry and WriteOwnValue. Two flags stop the paths from feeding each other: loading
 * mutes the control's change events while text is put in, and the writing-own-value flag mutes
 * ChangeEntry while the record is written. The configuration must be loaded before the default
 * value is tried, and the change event is bound only after the first display. The rest handles the
 * designer's parameter rows and the default value's dialog.
 */
#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextLibrary.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// Read while an entry is being constructed, so setting it later leaves existing entries with the
// dictionary they were given.
RichTextControl::Dictionary* FormattedTextEntry::default_dictionary = nullptr;

FormattedTextEntry::FormattedTextEntry(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                       SizerElement* parent, const Row_t& row, RichTextControl::Dictionary* dictionary)
    : RichTextControl(parent->GetWindowPtrForChildren(), wxID_ANY,
                      dictionary != nullptr ? dictionary : default_dictionary),
      FieldEntry(window, configurator, parent, row, true, this)
{
    SetMinSize(wxSize(-1, 50));
    LoadConfiguration(row.DisplayData);
    link = new wxHyperlinkCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxString(GetName()), "#",
                               wxDefaultPosition, wxDefaultSize, wxHL_ALIGN_LEFT | wxHL_CONTEXTMENU | wxNO_BORDER,
                               wxHyperlinkCtrlNameStr);
    // The order of the tests matters: ShowsDefault runs last and, when true, leaves the default
    // loaded in the control, which is where Get() below takes it from. The default is thus stored
    // in the form the control gives back, the same form OnGuiChangeEntry compares with.
    if (!parameters.defaultValue.IsEmpty() && ShowsRecord() && ShowsDefault()) {
        ConfigurableWindowDataAccess& record = HandledRecord();
        // What a new sub-row takes; the record's own value only while it is new and empty.
        const MyString stored = Get().ToString();
        record.SetDefaultTextEntries(stored, field.subTableId, field.subTableIndex);
        ApplyDefaultToNewRecord(
            [this](ConfigurableWindowDataAccess& r) {
                return r.GetTextEntries(field.subTableId, field.subTableIndex).IsEmpty();
            },
            [this, &stored](ConfigurableWindowDataAccess& r) {
                // `stored` can be captured by reference because ApplyDefaultToNewRecord runs the
                // lambda before it returns.
                r.SetTextEntries(stored, field.subTableId, field.subTableIndex);
            });
    }
    // Also replaces the default left in the control by the trial above: a stored record shows its
    // own text again.
    ChangeEntry();
    // Bound after the first display, so filling the control cannot be taken for typing.
    Bind(wxEVT_TEXT, &FormattedTextEntry::OnGuiChangeEntry, this, GetId());
    link->Bind(wxEVT_HYPERLINK, &FormattedTextEntry::OnLabelClicked, this);
    // The link keeps its colour once clicked.
    link->SetVisitedColour(link->GetNormalColour());
}

FormattedTextEntry::~FormattedTextEntry()
{
    // Same event, method, object and id as the Bind, otherwise nothing would be removed. The label
    // is a child of the parent, not of this control, so it may still exist here or already be
    // gone.
    Unbind(wxEVT_TEXT, &FormattedTextEntry::OnGuiChangeEntry, this, GetId());
    if (wxHyperlinkCtrl* label = link.get())
        label->Unbind(wxEVT_HYPERLINK, &FormattedTextEntry::OnLabelClicked, this);
}

// --- instanciator ------------------------------------------------------------------------------

NormalGuiElement* FormattedTextEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row)
{
    // No dictionary is passed on, so entries built this way use default_dictionary.
    return Instanciate<FormattedTextEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                           {Configuration::FormattedTextFieldType});
}

}  // namespace ConfigurableWindow

// Stands at global scope, hence the namespace closed and reopened around it. A refused row's null
// is returned unchanged.
ConfigurableWindow::NormalGuiElement* KylFormattedTextInstanciator(ConfigurableWindow::SelectedEntryWindow* window,
                                                                   ConfigurableWindow::ViewConfigurator* configurator,
                                                                   ConfigurableWindow::SizerElement* parent,
                                                                   const ConfigurableWindow::NormalGuiElement::Row_t& row)
{
    return ConfigurableWindow::FormattedTextEntry::Instanciator(window, configurator, parent, row);
}

namespace ConfigurableWindow {

// The position of a label is its mode number, 0 for full and 1 for simplified. OnSetParameter
// stores that position, so a new label goes at the end.
MyArray<wxString> FormattedTextEntry::GetModesLabels()
{
    MyArray<wxString> labels(2u);
    labels.AddElement(wxString(TranslatedString("Mode complet")));
    labels.AddElement(wxString(TranslatedString("Mode simplifie")));
    return labels;
}

// --- record and control ------------------------------------------------------------------------

void FormattedTextEntry::Show(const MyString& text)
{
    // The former value is put back rather than false, so a nested call does not end the outer
    // one's loading. The exception path restores it too: left set, it would make OnGuiChangeEntry
    // ignore all later typing.
    const bool wasLoading = loading;
    loading = true;
    try {
        Set(Buffer(text));
    } catch (...) {
        loading = wasLoading;
        throw;
    }
    loading = wasLoading;
}

void FormattedTextEntry::ChangeEntry()
{
    // The record already holds what the control shows; reloading it would disturb the text being
    // edited.
    if (IsWritingOwnValue())
        return;
    if (!ShowsRecord()) {
        Show(MyString());
        return;
    }
    ShowReadable(HandledRecord().GetTextEntries(field.subTableId, field.subTableIndex));
}

bool FormattedTextEntry::ShowsDefault()
{
    try {
        Show(parameters.defaultValue);
        return true;
    } catch (const RichTextControl::InvalidFormat&) {
        // Logged when raised: a default the control cannot read is no default.
        return false;
    }
}

void FormattedTextEntry::ShowReadable(const MyString& text)
{
    // Only InvalidFormat is turned into an empty display; other exceptions pass through. The
    // record keeps its unreadable text, since Show mutes the change event.
    try {
        Show(text);
    } catch (const RichTextControl::InvalidFormat&) {
        // Logged when raised: the window still builds, showing nothing, and writes nothing.
        Show(MyString());
    }
}

void FormattedTextEntry::OnGuiChangeEntry(wxCommandEvent&)
{
    if (loading || !ShowsRecord())
        return;
    const MyString text = Get().ToString();
    ConfigurableWindowDataAccess& record = HandledRecord();
    // The editor gives its content back however it was closed: an unchanged text is no edit.
    if (record.GetTextEntries(field.subTableId, field.subTableIndex) == text)
        return;
    // The flag set during this write makes a resulting ChangeEntry return at once.
    WriteOwnValue([this, &text](ConfigurableWindowDataAccess& r) {
        r.SetTextEntries(text, field.subTableId, field.subTableIndex);
    });
}

void FormattedTextEntry::OnLabelClicked(wxHyperlinkEvent&)
{
    // Not skipped: the toolkit would open the link's "#". A read-only entry offers no editor,
    // whose result would be written into the record.
    if (!IsEditable())
        return;
    Edit(MyString(KYL_GET_TRANSLATION("Edition de %s"), GetName().GetCString()));
}

wxWindow* FormattedTextEntry::GetLabelPtr()
{
    return link.get();
}

void FormattedTextEntry::CheckReadOnly(bool readOnly)
{
    // SetEditable is used instead of disabling the window, and OnLabelClicked tests the same
    // state. A status set on the entry wins over the argument: READ_ONLY stays locked even when
    // readOnly is false.
    switch (GetReadWriteStatus()) {
    case READ_WRITE_INHERITED: SetEditable(!readOnly); break;
    case READ_ONLY: SetEditable(false); break;
    case READ_WRITE: SetEditable(true); break;
    default: break;
    }
}

void FormattedTextEntry::OnNameChanged(const MyString& name)
{
    // The link is empty until the constructor creates it, and again once the parent has destroyed
    // it.
    if (wxHyperlinkCtrl* label = link.get())
        label->SetLabel(wxString(name));
}

void FormattedTextEntry::ForceDefaultValues()
{
    if (parameters.defaultValue.IsEmpty() || !ShowsRecord())
        return;
    // Unlike ApplyDefaultToNewRecord, this replaces a value already entered, in stored records as
    // well.
    WriteOwnValue([this](ConfigurableWindowDataAccess& record) {
        record.SetTextEntries(parameters.defaultValue, field.subTableId, field.subTableIndex);
    });
    // ChangeEntry is ignored during the write, so the control is refreshed once the flag is
    // cleared.
    ChangeEntry();
}

void FormattedTextEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    MyString text;
    text.Deserialise(value);
    ShowReadable(text);
}

// --- configuration -----------------------------------------------------------------------------

void FormattedTextEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    const MyArray<wxString> modes = GetModesLabels();
    // A mode outside the labels, such as -1 or 5, is displayed as the first one; parameters.mode
    // itself is left as it is.
    const uint32_t current = parameters.mode >= 0 && static_cast<uint32_t>(parameters.mode) < modes.GetSize()
                                 ? static_cast<uint32_t>(parameters.mode)
                                 : 0;
    rows.AddElement(Row::Choice(TranslatedString("Type d'editeur :"), modes, MyString(modes.GetElement(current))));
    rows.AddElement(Row::Custom(TranslatedString("Valeur par defaut : "), parameters.defaultValue,
                                Callback<CustomSelector::SelectionData_t>(&OnSelectDefaultEntryCallback),
                                Callback<CustomSelector::DisplayStringData_t>(&OnDisplayDefaultEntryCallback)));
}

void FormattedTextEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // The two Take() calls follow the order of OnAppendParameters. Index 1 gives false, then true
    // for the default value; index 0 matches the mode, then wraps so the second call fails; index
    // 3 matches neither and leaves 1 for the caller.
    ParameterWalk walk(index);
    if (walk.Take()) {
        // A text matching no label leaves full mode. The comparison is on translated labels, the
        // same ones the row offered.
        parameters.mode = MODE_FULL;
        const MyArray<wxString> modes = GetModesLabels();
        for (uint32_t i = 0; i < modes.GetSize(); ++i) {
            if (MyString(modes.GetElement(i)) == value.text) {
                parameters.mode = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (walk.Take())
        parameters.defaultValue = value.customText;
}

void FormattedTextEntry::OnLoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer);
}

void FormattedTextEntry::OnSaveConfiguration(Buffer& buffer)
{
    // This order is the stored format: mode 1 gives 12937214, 1, then the default. Changing it
    // calls for a new version word that ParseParameters knows.
    buffer << VERSION << static_cast<uint32_t>(parameters.mode);
    parameters.defaultValue.Serialise(buffer);
}

void FormattedTextEntry::OnDisplayDefaultEntryCallback(const CustomSelector::DisplayStringData_t& data)
{
    data.displayText = TranslatedString(data.value.IsEmpty() ? "N/A" : "...");
}

void FormattedTextEntry::OnSelectDefaultEntryCallback(const CustomSelector::SelectionData_t& data)
{
    // Cleared first, so cancelling or confirming without a change leaves the value alone.
    data.chosen = false;
    DefaultValueEditor dialog(data.parent);
    RichTextControl* editor = dialog.GetEditor();
    editor->Set(Buffer(data.value));
    // Taken from the editor after loading, not from data.value, so a mere difference in how the
    // control writes the same content is not counted as a change.
    const Buffer before = editor->Get();
    if (dialog.ShowModal() == wxID_OK) {
        const Buffer after = editor->Get();
        if (!(after == before)) {
            data.value = after.ToString();
            data.chosen = true;
        }
    }
}

// --- the default value's editor ----------------------------------------------------------------

FormattedTextEntry::DefaultValueEditor::DefaultValueEditor(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(TranslatedString("Edition de la valeur par defaut")), wxDefaultPosition,
               wxSize(647, 439), wxCAPTION | wxRESIZE_BORDER, wxDialogNameStr)
{
    // The toolkit owns these objects: windows belong to their parent and sizers to the window or
    // sizer they are put in, so nothing is deleted here.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxPanelNameStr);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    editor = new RichTextControl(panel, wxID_ANY, nullptr);
    // Proportion 1 gives the editor the extra height when the dialog is resized; the button row
    // keeps its own.
    panelSizer->Add(editor, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(panel, wxID_ANY, wxString(TranslatedString("OK")));
    buttons->Add(ok, 0, wxALL, 5);
    auto* cancel = new wxButton(panel, wxID_ANY, wxString(TranslatedString("Annuler")));
    buttons->Add(cancel, 0, wxALL, 5);
    // The buttons carry wxID_ANY, not the standard ids wxDialog reacts to, so these handlers are
    // what ends the dialog.
    ok->Bind(wxEVT_BUTTON, &DefaultValueEditor::OnOk, this);
    cancel->Bind(wxEVT_BUTTON, &DefaultValueEditor::OnCancel, this);
    panelSizer->Add(buttons, 0, wxALIGN_RIGHT, 5);
    panel->SetSizer(panelSizer);
    panel->Layout();
    panelSizer->Fit(panel);
    outer->Add(panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
}

void FormattedTextEntry::DefaultValueEditor::OnOk(wxCommandEvent&)
{
    // The code ShowModal returns, and the only one for which OnSelectDefaultEntryCallback reads
    // the editor again.
    EndModal(wxID_OK);
}

void FormattedTextEntry::DefaultValueEditor::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

}  // namespace ConfigurableWindow
