/*
 * Lets scripts open modal dialogs and learn how the user closed them. Each dialog function checks
 * its arguments against a short pattern, shows the dialog over the manager's parent window and
 * pushes its results. Toolkit return codes pass through AnswerOf and requested buttons through
 * MessageStyleOf, so scripts deal only in the small answer bits, which they can combine into one
 * number. Scripts give the title first and the message second, while several dialog classes want
 * the message first, hence the swapped indexes in the calls.
 */
#include "ConfigurableWindow/src/Lua/LuaUIModule.h"

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/DateDialog.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

using A = LuaArguments;

// The values are single bits so that they can be or-ed into a button set. They must match the
// GetId instantiations in the export table.
int32_t UIModule::AnswerOf(int returnCode)
{
    switch (returnCode) {
    case wxID_OK:
        return 1;
    case wxID_CANCEL:
        return 2;
    case wxID_YES:
        return 4;
    case wxID_NO:
        return 8;
    default:
        return 0;
    }
}

// For example, 3 (OK and cancel) gives wxOK and wxCANCEL, while 13 (OK, yes and no) gives wxYES_NO
// alone. Yes or no requested singly still brings both buttons, and 0 leaves only the centring
// flag.
long UIModule::MessageStyleOf(int32_t buttons)
{
    long style = wxCENTRE;
    if (buttons & 2)
        style |= wxCANCEL;
    // The toolkit shows OK either with Cancel or alone, never beside Yes and No: there Yes
    // stands for it.
    if (buttons & (4 | 8))
        style |= wxYES_NO;
    else if (buttons & 1)
        style |= wxOK;
    return style;
}

namespace {

wxWindow* Parent(lua_State* state) { return LuaManager::GetManager(state).GetParent(); }

// `kinds` has one letter per argument: 'n' an integer, 's' a string, any other letter a table. Its
// length is the required count, so "ssn" asks for three arguments and "" for none.
void CheckArguments(lua_State* state, const char* kinds)
{
    const int count = static_cast<int>(std::char_traits<char>::length(kinds));
    if (A::InvalidNbArgs(state, count))
        A::PrintUsage(state, "");
    for (int i = 0; i < count; ++i) {
        const int index = i + 1;
        const bool bad = kinds[i] == 'n'   ? A::NotInt(state, index)
                         : kinds[i] == 's' ? A::NotString(state, index)
                                           : lua_type(state, index) != LUA_TTABLE;
        if (bad)
            A::PrintUsage(state, "");
    }
}

// One instantiation per answer bit, so the export table can offer each constant as a function
// without arguments.
template <int32_t Answer>
int GetId(lua_State* state)
{
    CheckArguments(state, "");
    A::PushInt(state, Answer);
    return 1;
}

int CombineIds(lua_State* state)
{
    CheckArguments(state, "nn");
    // Or-ed rather than added, so a repeated id changes nothing: 1 and 2 give 3, and 4 and 4 give
    // 4. The unsigned casts keep the bit operation off signed values.
    A::PushInt(state, static_cast<int32_t>(static_cast<uint32_t>(A::GetInt(state, 1)) |
                                           static_cast<uint32_t>(A::GetInt(state, 2))));
    return 1;
}

int MessageDialog(lua_State* state)
{
    CheckArguments(state, "ssn");
    A::PushInt(state, UIModule::AnswerOf(MyMessageDialog::BoxButton(wxString(A::GetString(state, 2)),
                                                                    wxString(A::GetString(state, 1)),
                                                                    UIModule::MessageStyleOf(A::GetInt(state, 3)),
                                                                    Parent(state))));
    return 1;
}

int TextEntryDialog(lua_State* state)
{
    CheckArguments(state, "sss");
    wxTextEntryDialog dialog(Parent(state), wxString(A::GetString(state, 2)), wxString(A::GetString(state, 1)),
                             wxString(A::GetString(state, 3)), wxOK | wxCANCEL | wxCENTRE);
    const int32_t answer = UIModule::AnswerOf(dialog.ShowModal());
    // This dialog offers only OK and cancel, so a yes or no code counts as another way of closing,
    // 0. The text is handed over only after OK.
    A::PushInt(state, answer == 8 || answer == 4 ? 0 : answer);
    A::PushString(state, answer == 1 ? MyString(dialog.GetValue()) : MyString());
    return 2;
}

int DateSelectionDialog(lua_State* state)
{
    CheckArguments(state, "sss");
    // The default date arrives and the chosen one leaves in DateModule's text form, so a script
    // can pass a result back in as the next default.
    const MyDate initial = DateModule::FromLuaRepresentation(A::GetString(state, 3));
    const MyDate chosen = DateDialog::SelectDate(Parent(state), A::GetString(state, 1), initial);
    A::PushInt(state, 1);
    A::PushString(state, DateModule::GetLuaRepresentation(chosen));
    return 2;
}

// The choices of the table at index 3 in traversal order; a value that is neither a string
// nor a number is a usage error.
wxArrayString Choices(lua_State* state)
{
    wxArrayString choices;
    // A nil key starts the traversal; each lua_next then replaces the key with the next key and
    // its value. Lua does not specify the order, so scripts should not count on it for keyed
    // tables.
    lua_pushnil(state);
    while (lua_next(state, 3) != 0) {
        if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER) {
            // Drops key and value so that the stack holds just the arguments when the usage error
            // is raised.
            lua_pop(state, 2);
            A::PrintUsage(state, "");
        }
        // The text is read from a copy, so a number turned into a string in place would not alter
        // the original value. The pop of two then removes copy and value and leaves the key, which
        // lua_next needs.
        lua_pushvalue(state, -1);
        choices.Add(wxString(A::GetString(state, -1)));
        lua_pop(state, 2);
    }
    return choices;
}

int SingleSelectionDialog(lua_State* state)
{
    CheckArguments(state, "sst");
    const wxArrayString choices = Choices(state);
    ChoiceDialog dialog(Parent(state), wxString(A::GetString(state, 2)), wxString(A::GetString(state, 1)),
                        choices);
    const int32_t answer = UIModule::AnswerOf(dialog.ShowModal());
    A::PushInt(state, answer == 1 || answer == 2 ? answer : 0);
    // -1 stands for no selection, whether the dialog was cancelled or closed another way.
    A::PushInt(state, answer == 1 ? dialog.GetSelection() : -1);
    return 2;
}

int MultiSelectionDialog(lua_State* state)
{
    CheckArguments(state, "sst");
    const wxArrayString choices = Choices(state);
    wxMultiChoiceDialog dialog(Parent(state), wxString(A::GetString(state, 2)), wxString(A::GetString(state, 1)),
                               choices);
    const int32_t answer = UIModule::AnswerOf(dialog.ShowModal());
    A::PushInt(state, answer == 1 || answer == 2 ? answer : 0);
    const wxArrayInt selections = answer == 1 ? dialog.GetSelections() : wxArrayInt();
    // Creating and filling the table can raise a Lua memory error, so it runs under
    // Lua::Protected. The table has to remain on the stack as the second result.
    Lua::Protected(state, [&selections](lua_State* inner) {
        lua_createtable(inner, static_cast<int>(selections.size()), 0);
        for (size_t i = 0; i < selections.size(); ++i) {
            lua_pushinteger(inner, selections[i]);
            // Table keys start at 1 but the values stay the toolkit's zero-based positions:
            // ticking the first and third choices gives {0, 2}. Without OK the table is empty.
            lua_rawseti(inner, -2, static_cast<lua_Integer>(i + 1));
        }
    });
    return 2;
}

int HtmlDialogFunction(lua_State* state)
{
    CheckArguments(state, "sss");
    // HtmlDialog takes the identifier first, then title and content, so the script's third
    // argument leads.
    HtmlDialog dialog(Parent(state), A::GetString(state, 3), A::GetString(state, 1), A::GetString(state, 2), false,
                      false);
    dialog.ShowModal();
    return 0;
}

const LuaManager::Module::Export_t kFunctions[] = {
    {"GetIdOk", "id", "", &GetId<1>},
    {"GetIdCancel", "id", "", &GetId<2>},
    {"GetIdYes", "id", "", &GetId<4>},
    {"GetIdNo", "id", "", &GetId<8>},
    {"CombineIds", "id", "id_1, id_2", &CombineIds},
    {"MessageDialog", "id", "title, message, id_combi", &MessageDialog},
    {"TextEntryDialog", "id,text", "title, message, default_value", &TextEntryDialog},
    {"DateSelectionDialog", "id,date", "title, message, default_date", &DateSelectionDialog},
    {"SingleSelectionDialog", "id,selected_id", "title, message, choices", &SingleSelectionDialog},
    {"MultiSelectionDialog", "id,selected_ids", "title, message, choices", &MultiSelectionDialog},
    {"HtmlDialog", "", "title, html_content, identifier", &HtmlDialogFunction},
};

}  // namespace

UIModule::UIModule(LuaManager& manager) : Module("UI", manager, LuaManager::NoResourceModuleId, nullptr) {}

void UIModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

}  // namespace ConfigurableWindow
