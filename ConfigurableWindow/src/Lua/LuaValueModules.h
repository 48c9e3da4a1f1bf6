#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "Utilities/Buffer.h"

namespace ConfigurableWindow {

// Buffers (module 16, no script function) and texts (module 17) behind handles: copies made
// when pushed, valid in their interpreter until its reset. Get returns a reference that may
// be written through, valid until the next push to the same list or the reset.
class BufferModule : public LuaManager::Module {
public:
    using Resource = LuaHandleList<Buffer>;
    explicit BufferModule(LuaManager& manager);

    static int32_t PushBuffer(lua_State* state, const Buffer& buffer);
    static Buffer& GetBuffer(lua_State* state, int32_t handle);
};

class StringModule : public LuaManager::Module {
public:
    using Resource = LuaHandleList<MyString>;
    explicit StringModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushStringValue(lua_State* state, const MyString& value);
    static MyString& GetStringValue(lua_State* state, int32_t handle);
};

}  // namespace ConfigurableWindow
