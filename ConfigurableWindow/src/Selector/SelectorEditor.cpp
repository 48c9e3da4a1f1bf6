/*
 * Common frame of the selector editing dialogs, together with helpers that pick a field and
 * display its name. A derived or calling editor builds its rows with this dialog as parent, passes
 * the finished sizer to Finish, then calls Run. The helpers that create controls return them
 * unattached or through reference parameters, so the caller places them and binds their events.
 * ShowWhole may be called before or after the dialog is on screen.
 */
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace ConfigurableWindow {

SelectorEditor::SelectorEditor(wxWindow* parent, const char* name, bool withCancel, bool resizable)
    : RegisteringDialog(parent, TranslatedString("Configuration du selecteur"), MyString(name),
                        resizable ? wxCAPTION | wxRESIZE_BORDER : wxCAPTION),
      withCancel(withCancel)
{
}

void SelectorEditor::Finish(wxSizer* content, long width, long height)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    if (withCancel)
        buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Realize arranges the buttons in the platform's order, so it has to follow the last
    // AddButton.
    buttons->Realize();
    content->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    // From here the dialog owns the sizer and deletes it with itself.
    SetSizer(content);
    Layout();
    Centre(wxBOTH);
    Fit(width, height);
}

bool SelectorEditor::Run()
{
    return ShowModal() == wxID_OK;
}

void SelectorEditor::ShowWhole(wxTextCtrl& field, const wxString& value)
{
    field.SetValue(value);
    int width = 0;
    field.GetTextExtent(value, &width, nullptr);
    // Before the field is laid out the toolkit does not count its inner margins yet: a character
    // more on each side.
    field.SetMinSize(wxSize(field.GetSizeFromTextSize(width).x + 2 * field.GetCharWidth(), -1));
    // wxWidgets caches a window's best size, so the parent must drop its own before the new
    // minimum can count.
    field.GetParent()->InvalidateBestSize();
    field.GetParent()->Layout();
    // An editor on screen grows to the new width at once; one not shown yet grows as it shows.
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&field));
    if (top != nullptr && top->IsShown()) {
        WindowGeometry::GrowToContent(*top);
        top->Layout();
    }
}

wxSizer* SelectorEditor::FieldRow(const char* label, wxTextCtrl*& text, wxButton*& button)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxString(TranslatedString(label))), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    row->Add(text, 1, wxEXPAND | wxALL, 5);
    button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(button, 0, wxALL, 5);
    return row;
}

wxStaticBoxSizer* SelectorEditor::AssignedBox(wxFlexGridSizer*& grid)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString(TranslatedString("Champs assignes")));
    // Two columns with as many rows as the items need; it is returned through the parameter and
    // not yet in the box.
    grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1, 1);
    grid->SetFlexibleDirection(wxBOTH);
    return box;
}

MyString SelectorEditor::FieldText(const Configuration::FieldEntry_t& field, bool withTable)
{
    MyString table;
    MyString label;
    // The validity test comes first, so an invalid field is never looked up. A label "Name" in
    // table "Client" gives "Client:Name" with the table, "Name" without.
    if (!field.valid || !ConfigurableStringConfiguration::GetFieldNames(field, table, label))
        return MyString("N/A");
    return withTable ? MyString("%s:%s", table.GetCString(), label.GetCString()) : label;
}

Configuration::FieldEntry_t SelectorEditor::ChooseField(wxWindow* parent, const WindowId& windowId,
                                                        const FieldType& type)
{
    const auto types = ConfigurableWindowWindowTypeAccess::GetByWindowId(windowId);
    // Without a window type there is no main table to choose from, so a default entry is returned
    // and no dialog opens.
    if (types.GetSize() == 0)
        return Configuration::FieldEntry_t();
    MyArray<FieldType> allowed;
    allowed.AddElement(type);
    // The first window type found supplies the main table, and the empty array offers no
    // additional tables.
    return FieldSelector::Select(parent, types.GetElement(0).MainTableId, allowed,
                                 MyArray<FieldSelector::AdditionalTableInfo_t>());
}

}  // namespace ConfigurableWindow
