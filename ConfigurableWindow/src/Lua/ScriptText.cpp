#include "ConfigurableWindow/src/Lua/ScriptText.h"

#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace ConfigurableWindow {

namespace {

using Factory = ScriptText* (*)(wxWindow*);

Factory LoadFactory(wxString& error)
{
    return reinterpret_cast<Factory>(LateLibrary::Find(KYL_SCRIPT_TEXT_LIBRARY, "KylNewScriptText", error));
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
