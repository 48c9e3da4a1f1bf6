// A plug-in for the loader's tests, built twice: KYL_TEST_PLUGIN_ID is the identifier it gives,
// KYL_TEST_PLUGIN_ANSWER its answer to the activation. Its load count goes into the
// environment variable KYL_TEST_PLUGIN_LOADS, so a test sees whether it was ever mapped.
#include <cstdlib>
#include <string>

#include "ConfigurableWindow/src/Plugins/PluginInterface.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

int activations = 0;

// Taken as the program's own singletons take theirs: only possible inside the loader's bracket.
const uint32_t registryIdentifier = MyStaticInitialisator::GetUniqueIdentifier();

const bool counted = [] {
    const char* loads = std::getenv("KYL_TEST_PLUGIN_LOADS");
    setenv("KYL_TEST_PLUGIN_LOADS", std::to_string((loads != nullptr ? std::atoi(loads) : 0) + 1).c_str(), 1);
    return true;
}();

int Activations()
{
    return activations;
}

uint32_t RegistryIdentifier()
{
    return registryIdentifier + (counted ? 0 : 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ActivatePlugin(int32_t request,
                                                                      ConfigurableWindow::PluginId* id,
                                                                      uint32_t* word)
{
    ++activations;
    if (request != ConfigurableWindow::ACTIVATE_PLUGIN_REQUEST)
        return;
    *id = ConfigurableWindow::PluginId::From(KYL_TEST_PLUGIN_ID);
    *word = KYL_TEST_PLUGIN_ANSWER;
}

extern "C" __attribute__((visibility("default"))) void* GetPluginSymbol(uint32_t number)
{
    if (number == 1)
        return reinterpret_cast<void*>(&Activations);
    if (number == 2)
        return reinterpret_cast<void*>(&RegistryIdentifier);
    return nullptr;
}
