#include "ConfigurableWindow/src/OnlineServices/SoapSettings.h"

#include "ConfigurableWindow/src/OnlineServices/SoapGeneratedSupport.h"
#include "Utilities/ConfigurationManager.h"

#include <stdsoap2.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace KylSoap {

namespace {

const char* const SECTION = "OnlineService";

void ReadSetting(const char* key, std::string& value)
{
    try {
        if (!ConfigurationManager::KeyExists(SECTION, key))
            return;
        const MyString text = ConfigurationManager::ReadString(SECTION, key);
        if (!text.IsEmpty())
            value = text.GetCString();
    } catch (const MyException&) {
        // No configuration yet: the default stays.
    }
}

void ReadSetting(const char* key, int& value)
{
    std::string text;
    ReadSetting(key, text);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && number > 0 && number <= 3600)
        value = static_cast<int>(number);
}

void ReadSetting(const char* key, uint64_t& value)
{
    std::string text;
    ReadSetting(key, text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return;
    errno = 0;
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == 0 && number > 0)
        value = number;
}

// One namespace table with the storage of its texts. Tables are never freed, so a context
// may keep the pointer it was given for as long as it lives.
struct NamespaceTable_t {
    std::list<std::string> texts;
    std::vector<Namespace> rows;
};

struct State_t {
    std::mutex mutex;
    std::optional<Settings_t> settings;
    std::array<const NamespaceTable_t*, 3> tables{};
    std::list<NamespaceTable_t> allTables;
    std::set<std::string> texts;  // the interned results of GetDefaultText
};

State_t& GetState()
{
    static State_t state;
    return state;
}

const Settings_t& SettingsLocked(State_t& state)
{
    if (!state.settings)
        state.settings = Settings_t::FromConfiguration();
    return *state.settings;
}

const NamespaceTable_t* BuildTable(State_t& state, Service_t service)
{
    const Settings_t& settings = SettingsLocked(state);
    const std::string* serviceNamespace = service == Service_t::Client   ? &settings.clientNamespace
                                          : service == Service_t::Public ? &settings.publicNamespace
                                                                         : &settings.adminNamespace;
    NamespaceTable_t& table = state.allTables.emplace_back();
    auto keep = [&table](const std::string& text) { return table.texts.emplace_back(text).c_str(); };
    table.rows = {
        {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
        {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    };
    const Namespace common{"ns3", keep(settings.commonNamespace), nullptr, nullptr};
    const Namespace own{"ns1", keep(*serviceNamespace), nullptr, nullptr};
    if (service == Service_t::Admin) {
        table.rows.push_back(own);
        table.rows.push_back(common);
    } else {
        table.rows.push_back(common);
        table.rows.push_back(own);
    }
    table.rows.push_back({nullptr, nullptr, nullptr, nullptr});
    return &table;
}

}  // namespace

Settings_t Settings_t::FromConfiguration()
{
    Settings_t settings;
    ReadSetting("SoapCommonNamespace", settings.commonNamespace);
    ReadSetting("SoapClientNamespace", settings.clientNamespace);
    ReadSetting("SoapPublicNamespace", settings.publicNamespace);
    ReadSetting("SoapAdminNamespace", settings.adminNamespace);
    ReadSetting("SoapClientHost", settings.clientHost);
    ReadSetting("SoapPublicHost", settings.publicHost);
    ReadSetting("SoapAdminHost", settings.adminHost);
    ReadSetting("SoapLocalActionBase", settings.localActionBase);
    ReadSetting("SoapConnectTimeout", settings.connectTimeout);
    ReadSetting("SoapSendTimeout", settings.sendTimeout);
    ReadSetting("SoapReceiveTimeout", settings.receiveTimeout);
    ReadSetting("SoapLongTimeout", settings.longTimeout);
    ReadSetting("SoapMaxResponseLength", settings.maxResponseLength);
    return settings;
}

Settings_t CurrentSettings()
{
    State_t& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return SettingsLocked(state);
}

void UseSettings(const Settings_t& settings)
{
    State_t& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.settings = settings;
    state.tables = {};
}

const Namespace* GetNamespaceTable(Service_t service)
{
    State_t& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const NamespaceTable_t*& table = state.tables[static_cast<size_t>(service)];
    if (table == nullptr)
        table = BuildTable(state, service);
    return table->rows.data();
}

const char* GetDefaultText(const char* key, const char* suffix)
{
    State_t& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const Settings_t& settings = SettingsLocked(state);
    const std::string* base = nullptr;
    if (std::strcmp(key, "CLIENT_HOST") == 0)
        base = &settings.clientHost;
    else if (std::strcmp(key, "PUBLIC_HOST") == 0)
        base = &settings.publicHost;
    else if (std::strcmp(key, "ADMIN_HOST") == 0)
        base = &settings.adminHost;
    else if (std::strcmp(key, "COMMON_NAMESPACE") == 0)
        base = &settings.commonNamespace;
    else if (std::strcmp(key, "LOCAL_ACTION_BASE") == 0)
        base = &settings.localActionBase;
    // An unknown key is a fault of the interface headers; it yields the suffix alone.
    return state.texts.insert((base != nullptr ? *base : std::string()) + suffix).first->c_str();
}

}  // namespace KylSoap
