/*
 * Lets the user change a stored default script or add one, through a short chain of modal dialogs.
 * Each step returns early when the user cancels, and StoreScript is reached only after the editor
 * reports that the text was accepted.
 */
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Lua/LuaDefaultScripts.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow {

void LuaDefaultScripts::EditScript(wxWindow* parent)
{
    const MyArray<ScriptEntry_t> scripts = GetScripts();
    if (scripts.GetSize() == 0) {
        wxMessageDialog(parent, TranslatedString("Aucun script LUA par defaut n'existe !"), wxMessageBoxCaptionStr,
                        wxOK | wxCENTRE)
            .ShowModal();
        return;
    }
    // Filled in the order of scripts, so the selected index leads straight back to the record. Two
    // scripts with the same name stay distinct for that reason; sorting the names here would open
    // the wrong one.
    wxArrayString names;
    for (uint32_t i = 0; i < scripts.GetSize(); ++i)
        names.Add(wxString(scripts.GetElement(i).name));
    ChoiceDialog choice(parent, TranslatedString("Veuillez choisir le script a editer :"),
                        TranslatedString("Edition du script lua"), names);
    if (choice.ShowModal() != wxID_OK)
        return;
    const ScriptEntry_t& chosen = scripts.GetElement(static_cast<uint32_t>(choice.GetSelection()));
    // The editor works on a copy, which leaves the loaded entry as it was read.
    MyString text = chosen.script;
    if (LuaEditor::OnEditFormula(parent, text, nullptr, nullptr, parent, false))
        StoreScript(chosen.id, chosen.name, text);
}

void LuaDefaultScripts::AddScript(wxWindow* parent)
{
    wxTextEntryDialog naming(parent, TranslatedString("Veuillez entrer le nom du script :"), TranslatedString("Ajout d'un script"),
                             wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (naming.ShowModal() != wxID_OK)
        return;
    MyString text;
    // The new id makes StoreScript create a record and write the name, which it skips for existing
    // ids.
    if (LuaEditor::OnEditFormula(parent, text, nullptr, nullptr, parent, false))
        StoreScript(DbId(DbId::NEW_ID), MyString(naming.GetValue()), text);
}

}  // namespace ConfigurableWindow
