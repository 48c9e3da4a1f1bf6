/*
 * Looks up the editor library's entry when it is first needed and makes editors through it. Only
 * the entry's declared type is used here, through decltype. Load reports why a lookup failed,
 * while New drops that text and returns null.
 */
#include "ConfigurableWindow/src/Lua/ScriptText.h"

#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace ConfigurableWindow {

namespace {

using Factory = decltype(&KylNewScriptText);

Factory LoadFactory(wxString& error)
{
    return KYL_FIND_LATE_ENTRY(KYL_SCRIPT_TEXT_LIBRARY, KylNewScriptText, error);
}

}  // namespace

bool ScriptText::Load(wxString& error)
{
    return LoadFactory(error) != nullptr;
}

std::unique_ptr<ScriptText> ScriptText::New(wxWindow* parent)
{
    wxString error;
    const Factory factory = LoadFactory(error);
    return factory != nullptr ? std::unique_ptr<ScriptText>(factory(parent)) : nullptr;
}

}  // namespace ConfigurableWindow
