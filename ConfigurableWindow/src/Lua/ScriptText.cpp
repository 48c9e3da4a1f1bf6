#include "ConfigurableWindow/src/Lua/ScriptText.h"

#include <dlfcn.h>

namespace ConfigurableWindow {

namespace {

using Factory = ScriptText* (*)(wxWindow*);

Factory LoadFactory(wxString& error)
{
    // Kept loaded for the life of the process: the toolkit keeps the code editor's classes
    // registered. A program that links the library finds it loaded already.
    static Factory factory = nullptr;
    static wxString failure;
    if (factory == nullptr && failure.empty()) {
        void* handle = dlopen(KYL_SCRIPT_TEXT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr)
            factory = reinterpret_cast<Factory>(dlsym(handle, "KylNewScriptText"));
        if (factory == nullptr) {
            const char* reason = dlerror();
            failure = wxString::FromUTF8(reason != nullptr ? reason : KYL_SCRIPT_TEXT_LIBRARY);
        }
    }
    error = failure;
    return factory;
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
