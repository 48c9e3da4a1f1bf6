#pragma once

#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxChoice;
class wxCommandEvent;
class wxGrid;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace ConfigurableWindow {

// The user's choice of a parameter's value (as radio buttons) and scope
// ("EmbeddedConfiguration::EditDialog"). GUI thread only.
class EmbeddedConfiguration::EditDialog : public RegisteringDialog {
public:
    struct Selection_t {
        Scope_t scope = SCOPE_ALL_USERS;
        // The value as decimal text.
        MyString valueText;
    };

    EditDialog(wxWindow* parent, const MyString& title, const MyArray<PossibleValueEntry_t>& values);

    // Shows `selection` (the first button when its value matches none) and, on OK, fills it
    // with the scope and the chosen value (empty without values). False, `selection`
    // unchanged, otherwise.
    static bool Edit(wxWindow* parent, const MyString& title, const MyString& message, Selection_t& selection,
                     const MyArray<PossibleValueEntry_t>& values);

    wxChoice* scopeChoice = nullptr;
    wxStaticText* messageLabel = nullptr;
    MyArray<wxRadioButton*> radioButtons;
};

// The designer's definition of a parameter: category, key, title, message and the values
// offered ("EmbeddedConfigurationCreateDialog"). GUI thread only.
class EmbeddedConfiguration::CreateDialog : public RegisteringDialog {
public:
    explicit CreateDialog(wxWindow* parent);

    // Shows the dialog until it ends otherwise than by OK, or OK on a valid definition: a
    // category and a key the configuration file can hold as section and key (a computer's own
    // value goes there), at least one value row, each with a label and an integer. An invalid
    // one is reported and the dialog shown again as it was. True with the out-parameters
    // holding the definition.
    static bool Edit(wxWindow* parent, MyString& category, MyString& key, MyString& title, MyString& message,
                     MyArray<PossibleValueEntry_t>& values);

    // Ids of the buttons, for tests and the handlers.
    static const int ID_ADD_ROW;

    wxTextCtrl* categoryText = nullptr;
    wxTextCtrl* keyText = nullptr;
    wxTextCtrl* titleText = nullptr;
    wxTextCtrl* messageText = nullptr;
    wxGrid* valuesGrid = nullptr;

private:
    void OnAddRow(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
};

}  // namespace ConfigurableWindow
