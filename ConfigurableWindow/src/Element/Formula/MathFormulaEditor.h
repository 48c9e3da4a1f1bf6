#pragma once

#include <wx/dialog.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxChoice;
class wxCommandEvent;
class wxIdleEvent;
class wxPanel;
class wxSpinCtrl;
class wxSplitterWindow;
class wxStaticText;
class wxTextCtrl;

namespace ConfigurableWindow {

class Grid;

// The modal dialog in which a designer edits one formula record: the type and decimals of a
// number result, the invalid-value text, the formula text (saved as written, never parsed
// here) and the variables, each a name bound to a field chosen from the tables reached from
// the dialog's table. Names are taken as entered: a duplicate is accepted and makes the
// formula invalid at evaluation. GUI thread only.
class MathFormula::Editor : public wxDialog {
public:
    // Builds the dialog with no variables, centred on `parent`.
    Editor(wxWindow* parent, const TableId& table);

    // Shows the dialog on `formula`; on OK writes the controls and the variables back into
    // `formula` and returns true; otherwise leaves it as it was.
    static bool EditFormula(wxWindow* parent, const TableId& table, MathFormula& formula);

    // Refills the grid from the variables: the field's label ("Invalide" when its table type
    // or its field type is unknown) and the name.
    void RefreshGrid();

    // The field types a formula reads, in the order the field chooser offers them.
    static MyArray<FieldType> AllowedFieldTypes();

    // The buttons' ids, fixed at program start.
    static const int ID_ADD_VARIABLE;
    static const int ID_REMOVE_VARIABLE;

    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxChoice* GetTypeChoice() const { return m_type; }
    wxSpinCtrl* GetDecimals() const { return m_decimals; }
    wxTextCtrl* GetInvalidValue() const { return m_invalidValue; }
    wxTextCtrl* GetFormula() const { return m_formula; }
    Grid* GetGrid() const { return m_grid; }

private:
    void OnAddVariable(wxCommandEvent& event);
    void OnRemoveVariable(wxCommandEvent& event);
    // Puts the sash in the middle once the splitter has its size, then unbinds itself.
    void OnSplitterIdle(wxIdleEvent& event);

    MyArray<Configuration::FieldEntry_t> m_fields;
    MyArray<MyString> m_names;  // same length and order as m_fields
    TableId m_table;

    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_left = nullptr;
    wxPanel* m_right = nullptr;
    wxChoice* m_type = nullptr;
    wxSpinCtrl* m_decimals = nullptr;
    wxTextCtrl* m_invalidValue = nullptr;
    wxTextCtrl* m_formula = nullptr;
    wxStaticText* m_variablesLabel = nullptr;
    Grid* m_grid = nullptr;
};

}  // namespace ConfigurableWindow
