#pragma once

#include "ConfigurableWindow/src/Lua/LuaManager.h"

namespace ConfigurableWindow {

// "UI": the standard modal dialogs over the run's parent window (LuaManager::GetParent) and
// the answer bits 1 OK, 2 cancel, 4 yes, 8 no (0 for any other way of closing). No resource.
class UIModule : public LuaManager::Module {
public:
    explicit UIModule(LuaManager& manager);
    void Initialise(lua_State* state) override;

    // The answer bit of a dialog's return code.
    static int32_t AnswerOf(int returnCode);
    // The message box style of an or of answer bits (always centred); with Yes or No asked,
    // OK is left out (the toolkit refuses OK beside Yes and No).
    static long MessageStyleOf(int32_t buttons);
};

}  // namespace ConfigurableWindow
