#pragma once

#include <cstdint>

#include "Utilities/ConfigurationManager.h"

namespace luatest {

// Sets a bound of the "Lua" section (MaxRunMilliseconds, MaxMemoryBytes) for one test; the
// default comes back after it.
class BoundSetting {
public:
    BoundSetting(const char* key, int32_t value, int32_t fallback) : m_key(key), m_fallback(fallback)
    {
        ConfigurationManager::WriteLong("Lua", m_key, value);
    }
    ~BoundSetting() { ConfigurationManager::WriteLong("Lua", m_key, m_fallback); }

private:
    const char* m_key;
    int32_t m_fallback;
};

}  // namespace luatest
