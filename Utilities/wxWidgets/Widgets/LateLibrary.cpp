#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/module.h>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/EmbeddedResources.h"
#include "Utilities/Platform/ProcessLauncher.h"

namespace {

// The toolkit starts the modules of the libraries loaded with the program; those a late
// library brings are started here, in the toolkit's order (the newest class first). The
// toolkit's plug-in loader (wxPluginManager) would start them too, but leaves them registered
// as not started, so that the toolkit's own clean-up at the program's end asserts on each
// unless every library is unloaded before it: the loader keeps its own list and stops them.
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

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

namespace LateLibrary {

std::string Folder()
{
    const std::string program = Platform::RunningExecutable();
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return program.substr(0, slash) + "/" KYL_LATE_FROM_PROGRAM;
}

const char* BuildStamp()
{
    return KYL_BUILD_STAMP;
}

namespace {

// IsOfThisBuild of the file read from `readFrom`, named `path` in `error`.
bool StampIsOurs(const std::string& readFrom, const std::string& path, wxString& error)
{
    std::vector<uint8_t> stamp;
    if (!Platform::ReadModuleResource(readFrom, Platform::kResourceTypeRawData, KYL_LATE_STAMP_RESOURCE, stamp)) {
        error = Utf8(path + " ne porte pas de marque de construction : ce n'est pas une bibliotheque de ce "
                     "programme (construction \"" KYL_BUILD_STAMP "\")");
        return false;
    }
    // Shown in the message: a file that is none of ours may hold anything there.
    const std::string theirs(stamp.begin(), stamp.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(stamp.size(), 200)));
    if (theirs == KYL_BUILD_STAMP)
        return true;
    error = Utf8(path + " vient d'une autre construction (\"" + theirs + "\") que ce programme (\"" KYL_BUILD_STAMP
                 "\")");
    return false;
}

}  // namespace

bool IsOfThisBuild(const std::string& path, wxString& error)
{
    return StampIsOurs(path, path, error);
}

Platform::ProgramFile HelperProgram(const char* name, wxString& error)
{
    const std::string folder = Folder();
    if (folder.empty()) {
        error = Utf8(std::string(name) + " : le fichier du programme est introuvable");
        return Platform::ProgramFile();
    }
    const std::string path = folder + "/" + name;
    Platform::ProgramFile program(path);
    // Asked of the open file (its /proc name leads to it), not of whatever the name holds now.
    if (!program.Ok() || access(program.Opened().c_str(), X_OK) != 0) {
        error = Utf8(path + " est introuvable");
        return Platform::ProgramFile();
    }
    if (!StampIsOurs(program.Opened(), path, error))
        return Platform::ProgramFile();
    return program;
}

namespace {

// The file names the library open at `opened` lists as the late libraries it needs.
std::vector<std::string> LateNeeds(const std::string& opened)
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> needs;
    if (!Platform::ReadModuleResource(opened, Platform::kResourceTypeRawData, KYL_LATE_NEEDS_RESOURCE, bytes))
        return needs;
    std::string line;
    for (const uint8_t byte : bytes) {
        if (byte != '\n') {
            line.push_back(static_cast<char>(byte));
        } else if (!line.empty()) {
            needs.push_back(line);
            line.clear();
        }
    }
    return needs;
}

// The library `library` loaded once for the life of the process, or the reason it is not.
// GUI thread only, like the toolkit classes the libraries hold.
const Loaded& Load(const std::string& library)
{
    static std::map<std::string, Loaded> loaded;
    auto [entry, inserted] = loaded.try_emplace(library);
    Loaded& state = entry->second;
    if (!inserted)
        return state;
    // A program that links the library (the tests) has it loaded, its modules started by the
    // toolkit with the program's.
    state.handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (state.handle != nullptr)
        return state;
    const std::string folder = Folder();
    const std::string path = folder + "/" + library;
    if (folder.empty()) {
        state.failure = Utf8(library + " : le fichier du programme est introuvable");
        return state;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        state.failure = Utf8(path + " est introuvable");
        return state;
    }
    // The stamp is read from, and the loader maps, this one open file: another file put under
    // the name meanwhile is neither checked nor loaded. The loader knows the library by this
    // name from then on and answers a later open of the same name with it, so the descriptor
    // stays open for the life of the process: no later library can be given the same name.
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    if (!StampIsOurs(opened, path, state.failure)) {
        close(descriptor);
        return state;
    }
    // A library opened through its descriptor has that folder, /proc/self/fd, for its run path's
    // $ORIGIN, so the late libraries it needs are loaded first: the loader then finds each by its
    // name among those loaded. A need loading itself (a loop) finds it in progress.
    state.failure = Utf8(path + " : chargement en cours");
    for (const std::string& need : LateNeeds(opened)) {
        const Loaded& needed = Load(need);
        if (needed.handle == nullptr) {
            state.failure = Utf8(path + " : ") + needed.failure;
            close(descriptor);
            return state;
        }
    }
    const wxClassInfo* previousFirst = wxClassInfo::GetFirst();
    // Inside the registry's plug-in bracket: the library's static initialisers take their
    // singletons' identifiers. By path, never by a search.
    std::string reason;
    state.handle = MyStaticInitialisator::OpenPluginLibrary(opened, reason);
    if (state.handle == nullptr) {
        state.failure = wxString::FromUTF8(path + " : " + reason);
        close(descriptor);
        return state;
    }
    state.failure.clear();
    StartModulesSince(previousFirst);
    return state;
}

}  // namespace

void* Find(const char* library, const char* symbol, wxString& error)
{
    const Loaded& state = Load(library);
    if (state.handle == nullptr) {
        error = state.failure;
        return nullptr;
    }
    dlerror();
    void* found = dlsym(state.handle, symbol);
    if (found == nullptr) {
        // The loader names the library by the descriptor it was opened through.
        const char* reason = dlerror();
        error = Utf8(std::string(library) + " : " + (reason != nullptr ? reason : symbol));
    }
    return found;
}

}  // namespace LateLibrary
