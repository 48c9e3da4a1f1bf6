// Loading and activating the plug-ins the program carries (see PluginManager.h).
#include "ConfigurableWindow/src/Plugins/PluginManager.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Plugins/PluginContainer.h"
#include "ConfigurableWindow/src/Plugins/PluginInterface.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Crypto/Rsa.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Platform/PrivateTemporaryFolder.h"
#include "Utilities/Resource.h"

namespace ConfigurableWindow {

namespace {

constexpr const char* kLoaderClass = "PluginManager";

struct LoadedPlugin {
    std::string name;
    void* handle = nullptr;
    bool activationCalled = false;
};

// Never destroyed: the libraries are never unloaded either.
std::vector<LoadedPlugin>& LoadedPlugins()
{
    static auto* loaded = new std::vector<LoadedPlugin>;
    return *loaded;
}

void LogLoader(MyException::LogLevel_t level, const std::string& text)
{
    MyException::Log(kLoaderClass, level, MyString("%s", text.c_str()));
}

bool WriteAll(int descriptor, const Buffer& bytes)
{
    const uint8_t* data = bytes.GetDataPtr();
    size_t left = bytes.GetSize();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A memory file holding `bytes`, sealed against any change before it is opened, so that what
// the loader maps is what was checked. -1 when the kernel offers none.
int SealedMemoryFile(const std::string& name, const Buffer& bytes, std::string& error)
{
    const int descriptor = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0) {
        error = std::string("memfd_create: ") + std::strerror(errno);
        return -1;
    }
    if (!WriteAll(descriptor, bytes) ||
        ::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        error = std::string("memory file: ") + std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The fallback: a new file of the user's private temporary folder that nobody else can open
// or replace, removed as soon as it is mapped.
void* OpenThroughPrivateFile(const std::string& name, const Buffer& bytes, std::string& error)
{
    std::string folder;
    if (!Platform::GetPrivateTemporaryFolder("Tulvo-", folder, error))
        return nullptr;
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/plugin-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + "-" + name;
        const int descriptor = Platform::CreatePrivateFile(path);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
        const bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
        ::close(descriptor);
        void* handle = written ? MyStaticInitialisator::OpenPluginLibrary(path, error) : nullptr;
        if (!written)
            error = path + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return handle;
    }
    error = "no free name in " + folder;
    return nullptr;
}

void* OpenFromBytes(const std::string& name, const Buffer& bytes, std::string& error)
{
    const int descriptor = SealedMemoryFile(name, bytes, error);
    if (descriptor < 0) {
        LogLoader(MyException::INFO, "Plug-in " + name + " loaded through a private file (" + error + ")");
        return OpenThroughPrivateFile(name, bytes, error);
    }
    void* handle = MyStaticInitialisator::OpenPluginLibrary("/proc/self/fd/" + std::to_string(descriptor), error);
    ::close(descriptor);
    return handle;
}

bool IsLoaded(const std::string& name)
{
    for (const LoadedPlugin& plugin : LoadedPlugins())
        if (plugin.name == name)
            return true;
    return false;
}

}  // namespace

bool PluginManager::GetPluginPublicKey(Buffer& key)
{
    const MyString section("General");
    const MyString setting("PluginPublicKey");
    try {
        if (ConfigurationManager::KeyExists(section, setting)) {
            const MyString path = ConfigurationManager::ReadPath(section, setting);
            key = MyFileSystemAccess::LoadFile(MyFileSystemAccess::GetFileName(path));
            return true;
        }
    } catch (const MyException& error) {
        error.AddDebugInformation(MyString("The plug-in key of the setting General/PluginPublicKey cannot be read"));
        return false;
    }
    return Resource::LoadResource(PLUGIN_PUBLIC_KEY_RESOURCE, key);
}

uint32_t PluginManager::LoadEmbeddedPlugins()
{
    Buffer container;
    if (!Resource::LoadResource(PLUGIN_CONTAINER_RESOURCE, container) || container.GetSize() == 0)
        return 0;
    Buffer key;
    if (!GetPluginPublicKey(key)) {
        LogLoader(MyException::ERROR, "The program carries plug-ins but no plug-in key: none is loaded");
        return 0;
    }
    return LoadPlugins(container, key);
}

uint32_t PluginManager::LoadPlugins(const Buffer& container, const Buffer& publicKey)
{
    std::vector<PluginContainer::Entry_t> entries;
    std::vector<std::string> refused;
    std::string damage;
    PluginContainer::Read(container, entries, refused, damage);
    for (const std::string& text : refused)
        LogLoader(MyException::ERROR, text);
    if (!damage.empty())
        LogLoader(MyException::ERROR, "The plug-in container is damaged: " + damage);

    uint32_t loaded = 0;
    for (const PluginContainer::Entry_t& entry : entries) {
        if (IsLoaded(entry.name))
            continue;
        if (!Rsa::CheckSignature(publicKey, entry.library, entry.signature)) {
            LogLoader(MyException::ERROR, "Plug-in " + entry.name + " refused: its signature does not match");
            continue;
        }
        std::string error;
        void* handle = OpenFromBytes(entry.name, entry.library, error);
        if (handle == nullptr) {
            LogLoader(MyException::ERROR, "Plug-in " + entry.name + " cannot be loaded: " + error);
            continue;
        }
        LoadedPlugins().push_back({entry.name, handle, false});
        LogLoader(MyException::INFO, "Plug-in " + entry.name + " loaded");
        ++loaded;
    }
    return loaded;
}

uint32_t PluginManager::ActivatePlugins()
{
    uint32_t started = 0;
    for (LoadedPlugin& plugin : LoadedPlugins()) {
        if (plugin.activationCalled)
            continue;
        plugin.activationCalled = true;
        auto activate = reinterpret_cast<ActivatePlugin_t>(::dlsym(plugin.handle, ACTIVATE_PLUGIN_SYMBOL));
        if (activate == nullptr) {
            LogLoader(MyException::ERROR, "Plug-in " + plugin.name + " has no entry " + ACTIVATE_PLUGIN_SYMBOL);
            continue;
        }
        PluginId id = PluginId::From(0);
        uint32_t word = 0xFFFFFFFFu;
        activate(ACTIVATE_PLUGIN_REQUEST, &id, &word);
        if (word != 0) {
            LogLoader(MyException::ERROR,
                      "Plug-in " + plugin.name + " refused to start (answer " + std::to_string(word) + ")");
            continue;
        }
        if (IsPluginRunning(id)) {
            LogLoader(MyException::ERROR, "Plug-in " + plugin.name + " not started: plug-in " +
                                              std::to_string(id.Val()) + " already runs");
            continue;
        }
        auto getter = reinterpret_cast<SymbolGetter_t>(::dlsym(plugin.handle, GET_PLUGIN_SYMBOL_SYMBOL));
        RegisterRunningPlugin(id, getter);
        LogLoader(MyException::INFO, "Plug-in " + plugin.name + " runs as " + std::to_string(id.Val()));
        ++started;
    }
    return started;
}

}  // namespace ConfigurableWindow
