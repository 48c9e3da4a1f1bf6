#pragma once

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

// Scripts run through the pool on a local cache made by the packaged script (the pool keeps
// its stored scripts there). Outside administrator mode; the administrator's prompt answers
// `promptAnswer` and records what it was shown; the failure report records what it reports.
class LuaTest : public FacadeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `script` in a pooled manager with `window`/`element` as context; the log lines
    // go to `logged`. Exceptions pass.
    void Run(const std::string& script, ConfigurableWindow::ConfigurableWindow* window = nullptr,
             ConfigurableWindow::Element* element = nullptr);
    // The description of the script error `script` ends with (the chunk prefix removed), or
    // "no error".
    std::string ErrorOf(const std::string& script);
    // The value of global `name` after `script`, as text ("nil" for none).
    std::string ValueOf(const std::string& script, const std::string& name = "r");

    void OnLog(const MyString& text) { logged.push_back(text.GetCString()); }
    // A log receiver that appends to `logged`.
    Callback<MyString> Logger() { return Callback<MyString>(static_cast<LuaTest*>(this), &LuaTest::OnLog); }
    static bool Prompt(const MyString& caption, const MyString& text);
    // The failure report of these tests: records "caption|text" in `reports`.
    static void Report(wxWindow* parent, const MyString& caption, const MyString& text);

    std::vector<std::string> logged;
    static inline bool promptAnswer = false;
    static inline std::vector<std::string> prompts;
    static inline std::vector<std::string> reports;
};
