#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "Utilities/DbId.h"
#include "Utilities/MyDate.h"

namespace ConfigurableWindow {

// Dates ("Date") and record identities ("Id") as scripts see them: the script date text
// "%02d-%02d-%04d" (day, month, year) and the script id text of DbId::Marshall. No resource.
class DateModule : public LuaManager::Module {
public:
    explicit DateModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static MyString GetLuaRepresentation(const MyDate& date);
    // Raises MyDate::InvalidFormat ("UnMarshall", "cannot convert '%s'").
    static MyDate FromLuaRepresentation(const MyString& text);
};

class IdModule : public LuaManager::Module {
public:
    explicit IdModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    static MyString GetLuaRepresentation(const DbId& id) { return id.Marshall(); }
    // Raises nothing; fields the text lacks keep the new id's values.
    static DbId FromLuaRepresentation(const MyString& text) { return DbId::UnMarshall(text); }
};

}  // namespace ConfigurableWindow
