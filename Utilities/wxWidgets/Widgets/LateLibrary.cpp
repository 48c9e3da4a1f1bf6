#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

#include <wx/module.h>

#include "Utilities/MyStaticInitialisator.h"

namespace {

// The toolkit starts the modules of the libraries loaded with the program; those a late
// library brings are started here, in the toolkit's order (the newest class first).
std::vector<wxModule*>& LateModules()
{
    static std::vector<wxModule*> modules;
    return modules;
}

void StartModulesSince(const wxClassInfo* previousFirst)
{
    for (const wxClassInfo* info = wxClassInfo::GetFirst(); info != nullptr && info != previousFirst;
         info = info->GetNext()) {
        if (!info->IsKindOf(wxCLASSINFO(wxModule)))
            continue;
        auto* module = static_cast<wxModule*>(info->CreateObject());
        if (module == nullptr)
            continue;
        if (module->Init())
            LateModules().push_back(module);
        else
            delete module;
    }
}

// Stops the late libraries' modules at the program's end, in the reverse order.
class LateLibraryModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        std::vector<wxModule*>& modules = LateModules();
        for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
            (*it)->Exit();
            delete *it;
        }
        modules.clear();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(LateLibraryModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(LateLibraryModule, wxModule);

struct Loaded {
    void* handle = nullptr;
    wxString failure;
};

}  // namespace

namespace LateLibrary {

void* Find(const char* library, const char* symbol, wxString& error)
{
    // GUI thread only, like the toolkit classes the libraries hold.
    static std::map<std::string, Loaded> loaded;
    auto [entry, inserted] = loaded.try_emplace(library);
    Loaded& state = entry->second;
    if (inserted) {
        const wxClassInfo* previousFirst = wxClassInfo::GetFirst();
        // Inside the registry's plug-in bracket: the library's static initialisers take their
        // singletons' identifiers. A program that links the library (the tests) finds it
        // loaded and its modules started. By path: a lookup by name would take the run path of
        // whatever calls dlopen, which a sanitizer's interceptor is.
        std::string reason;
        state.handle =
            MyStaticInitialisator::OpenPluginLibrary(std::string(KYL_LATE_LIBRARY_DIR "/") + library, reason);
        if (state.handle == nullptr)
            state.failure = wxString::FromUTF8(reason);
        else
            StartModulesSince(previousFirst);
    }
    if (state.handle == nullptr) {
        error = state.failure;
        return nullptr;
    }
    dlerror();
    void* found = dlsym(state.handle, symbol);
    if (found == nullptr) {
        const char* reason = dlerror();
        error = wxString::FromUTF8(reason != nullptr ? reason : symbol);
    }
    return found;
}

}  // namespace LateLibrary
