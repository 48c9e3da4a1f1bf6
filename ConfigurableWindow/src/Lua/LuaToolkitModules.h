#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "Utilities/MyDictionary.h"

class wxSizer;

namespace ConfigurableWindow {

// Toolkit windows behind handles ("wxWindow", module 14) and the system colours. The list
// follows each window weakly: a handle of a destroyed window raises the list's
// InvalidParameter.
class wxWindowModule : public LuaManager::Module {
public:
    class Resource;

    // The system colour table (indexes 0 to 27), the singleton "wxWindowModule::Builder".
    class Builder {
    public:
        struct ColorTypeEntry_t {
            MyString name;
            MyString description;
        };
        Builder();
        static Builder& Get();
        const MyDictionary<int32_t, ColorTypeEntry_t>& GetColours() const { return m_colours; }

    private:
        MyDictionary<int32_t, ColorTypeEntry_t> m_colours;
    };

    explicit wxWindowModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static int32_t PushwxWindow(lua_State* state, wxWindow* window);
    static wxWindow* GetwxWindow(lua_State* state, int32_t handle);
};

// Toolkit sizers behind handles ("wxSizer", module 15; no script function). A sizer that sits
// in a window is followed through that window; its owner calls Forget when it destroys a
// sizer on its own. Either way its handles then raise the list's InvalidParameter.
class wxSizerModule : public LuaManager::Module {
public:
    class Resource;

    explicit wxSizerModule(LuaManager& manager);

    static int32_t PushwxSizer(lua_State* state, wxSizer* sizer);
    static wxSizer* GetwxSizer(lua_State* state, int32_t handle);
    static void Forget(const wxSizer* sizer);
};

}  // namespace ConfigurableWindow
