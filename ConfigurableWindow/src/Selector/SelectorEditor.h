#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxFlexGridSizer;
class wxSizer;
class wxStaticBoxSizer;
class wxTextCtrl;

namespace ConfigurableWindow {

// The dialog every selector kind's editor is: titled "Configuration du selecteur", its geometry
// remembered under the kind's `name`, captioned and resizable, with OK always and Cancel only
// when the selector is being created (`resizable` false: caption only). The kind builds its
// content, then calls Finish.
class SelectorEditor : public RegisteringDialog {
public:
    SelectorEditor(wxWindow* parent, const char* name, bool withCancel, bool resizable = true);

    // Puts `content` above the buttons, lays the dialog out and centres it; `width` and
    // `height` as RegisteringDialog::Fit takes them (0 for the content's size).
    void Finish(wxSizer* content, long width = 0, long height = 0);
    // Shows the dialog modal: true when it ends with OK.
    bool Run();

    // A row of the translated `label`, a read-only `text` that stretches and an exact-fit
    // "..." `button`, for the kinds that read one field.
    wxSizer* FieldRow(const char* label, wxTextCtrl*& text, wxButton*& button);
    // The static box titled "Champs assignes" and, in it, a two-column flexible grid (no
    // gaps, the second column growing); the kind adds the grid to the box.
    wxStaticBoxSizer* AssignedBox(wxFlexGridSizer*& grid);

    // Shows `value` in the read-only `field`, which becomes at least as wide as the value; a
    // dialog already on screen grows to show it whole.
    static void ShowWhole(wxTextCtrl& field, const wxString& value);

    // A field as the kinds' editors name it: "N/A" when not valid (or its table type is gone),
    // else its label, after its table's name and a colon when `withTable`.
    static MyString FieldText(const Configuration::FieldEntry_t& field, bool withTable);
    // The field of type `type` the designer picks from the main table of `windowId`'s window
    // type (FieldSelector::Select); not valid when cancelled. The lookups' errors pass.
    static Configuration::FieldEntry_t ChooseField(wxWindow* parent, const WindowId& windowId, const FieldType& type);

private:
    bool withCancel;
};

}  // namespace ConfigurableWindow
