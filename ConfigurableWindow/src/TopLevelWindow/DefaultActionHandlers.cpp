/*
 * Implements two kinds of configurable action: showing an HTML page in a dialog and running a Lua
 * script. Each kind is a traits struct that BuiltInActionType wraps into a handler: Create asks
 * the user for the configuration, Write and Read store and reload it, and Run carries it out. A
 * Lua run borrows an interpreter, pushes the triggering windows into it, and prefixes the script
 * with assignments of their handles and of the record identities. The names in the default
 * script's comments are the ones that prefix defines.
 */
#include "ConfigurableWindow/src/TopLevelWindow/DefaultActionHandlers.h"

#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaEditor.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"
#include "Utilities/wxWidgets/Widgets/HtmlDialog.h"

namespace ConfigurableWindow {

// These names must stay the same as those ScriptWithPrologue assigns, as this text is what tells a
// script's writer about them.
const char* const DefaultActionHandlers::DefaultScript =
    "-- Usable global variables :\n"
    "--    - configurable_window (trigerring configurable window)\n"
    "--    - parent (trigerring wxWindow)\n"
    "--    - element_id (DbId of trigerred element, if any...)\n"
    "--    - relation_id (DbId of trigerred relation, if any...)\n"
    "\n\n";

void DefaultActionHandlers::Register()
{
    HtmlDisplayActionHandler::Register();
    LuaScriptActionHandler::Register();
}

const ActionHandlerId& DefaultActionHandlers::HtmlDisplayHandlerId()
{
    // A local static is built on the first call, so the id is ready even when it is asked for
    // during static initialisation elsewhere. Stored actions would no longer find their type if
    // the number changed.
    static const ActionHandlerId id = ActionHandlerId::From(-1019);
    return id;
}

const ActionHandlerId& DefaultActionHandlers::LuaScriptHandlerId()
{
    static const ActionHandlerId id = ActionHandlerId::From(-1026);
    return id;
}

// With handles 3 and 7 the text begins "configurable_window  = 3", then "parent = 7", then the two
// identities, each on its own line, so the script's first line becomes the interpreter's fifth.
MyString DefaultActionHandlers::ScriptWithPrologue(int32_t windowHandle, int32_t parentHandle, const DbId& element,
                                                   const DbId& relation, const MyString& script)
{
    // The identities go in as literals, so no identity text can end the string early.
    MyString text("configurable_window  = %d\nparent = %d\nelement_id = %s\nrelation_id = %s\n",
                  static_cast<int>(windowHandle), static_cast<int>(parentHandle),
                  Lua::ToStringLiteral(IdModule::GetLuaRepresentation(element)).GetCString(),
                  Lua::ToStringLiteral(IdModule::GetLuaRepresentation(relation)).GetCString());
    // The script is appended rather than formatted in, so a '%' in it is not taken for a
    // conversion.
    text << script;
    return text;
}

// --- HTML display -----------------------------------------------------------------------------

MyString DefaultActionHandlers::HtmlDisplayTraits::Label()
{
    return TranslatedString("Afficheur Html");
}

bool DefaultActionHandlers::HtmlDisplayTraits::Create(wxWindow* parent, Config_t& config)
{
    // Cancelling the title gives an empty one; only the page can stop the creation.
    const MyString title(wxGetTextFromUser(wxString(TranslatedString("Veuillez entrer le titre de la page HTML")),
                                           wxString(TranslatedString("Edition du titre de l'action HTML")), wxString(),
                                           parent, wxDefaultCoord, wxDefaultCoord, true));
    MyString page;
    // The configuration is filled after both dialogs are done, so a cancelled page leaves it as it
    // was.
    if (!HtmlEditorDialog::Edit(parent, TranslatedString("Edition du contenu de l'action HTML"), page))
        return false;
    config.title = title;
    config.page = page;
    return true;
}

void DefaultActionHandlers::HtmlDisplayTraits::Write(Buffer& target, const Config_t& config)
{
    // Title then page is the stored layout, and Read must take them in the same order. A change of
    // order or fields makes data already stored unreadable.
    config.title.Serialise(target);
    config.page.Serialise(target);
}

void DefaultActionHandlers::HtmlDisplayTraits::Read(const Buffer& source, Config_t& config)
{
    config.title.Deserialise(source);
    config.page.Deserialise(source);
}

void DefaultActionHandlers::HtmlDisplayTraits::Run(const TopLevelWindow::ActionCallbackData_t& data,
                                                   const Config_t& config)
{
    // The dialog lives on the stack and ShowModal blocks, so the action ends when the user closes
    // the page.
    HtmlDialog dialog(data.parentWindow, MyString("%s", "DefaultActionHandlers_OnHtmlDisplay"), config.title,
                      config.page, false, false);
    dialog.ShowModal();
}

// --- Lua script -------------------------------------------------------------------------------

namespace {

bool EditLuaActionScript(wxWindow* parent, MyString& script)
{
    // Raises when there is no main window, so an editor can't be opened before it is constructed.
    ConfigurableWindow* mainContent = MainWindow::GetInstance().GetConfigurableWindow();
    return LuaEditor::OnEditFormula(parent, script, mainContent, nullptr, parent, true);
}

}  // namespace

MyString DefaultActionHandlers::LuaScriptTraits::Label()
{
    return TranslatedString("Script Lua");
}

bool DefaultActionHandlers::LuaScriptTraits::Create(wxWindow* parent, Config_t& config)
{
    // Passed as an argument to "%s", so the default text is not itself read as a format.
    MyString script("%s", DefaultScript);
    if (!EditLuaActionScript(parent, script))
        return false;
    config.script = script;
    return true;
}

bool DefaultActionHandlers::LuaScriptTraits::Edit(wxWindow* parent, Config_t& config)
{
    // The editor works on a copy: a cancelled edit returns false with the stored script unchanged.
    MyString script = config.script;
    if (!EditLuaActionScript(parent, script))
        return false;
    config.script = script;
    return true;
}

void DefaultActionHandlers::LuaScriptTraits::Write(Buffer& target, const Config_t& config)
{
    config.script.Serialise(target);
}

void DefaultActionHandlers::LuaScriptTraits::Read(const Buffer& source, Config_t& config)
{
    config.script.Deserialise(source);
}

void DefaultActionHandlers::LuaScriptTraits::Run(const TopLevelWindow::ActionCallbackData_t& data,
                                                 const Config_t& config)
{
    // Declared first so that the interpreter stays borrowed until the script has been triggered.
    // The handles below belong to this state and would mean nothing in another one.
    LuaManager::PoolHelper borrowed;
    LuaManager& manager = borrowed.GetManager();
    lua_State* state = manager.GetState();
    const int32_t windowHandle = ConfigurableWindowModule::PushConfigurableWindow(state, data.configurableWindow);
    const int32_t parentHandle = wxWindowModule::PushwxWindow(state, data.parentWindow);
    // The handles are written into the text as numbers, so both windows must have been pushed
    // before it is built.
    const MyString text =
        ScriptWithPrologue(windowHandle, parentHandle, data.elementId, data.relationId, config.script);
    // The empty callback means that nothing here receives a result from the script.
    manager.TriggerScript(data.configurableWindow, nullptr, data.parentWindow, text, Callback<MyString>());
}

}  // namespace ConfigurableWindow
