#pragma once

// What the window modules' tests stand on: the field entries' world (a real "Tulvo.db3" made
// by the packaged script, the card table, its ordinary and search window types, the host
// frame) with this client's backup version beyond 32 bits, so every definition row carries
// the synchronised identity (5000000000, 42, n); the window scripting installed before the
// first script manager, with a probe module that evaluates formulas from a script (the
// pool is made afresh for every test).

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace luawindowtest {

namespace CW = ConfigurableWindow;

inline constexpr int64_t kWideBackupVersion = 5000000000;

// The end of one script run: its log lines and, when it raised, the exception's description
// (the chunk prefix of a script error removed); "" when it did not.
struct Outcome {
    std::vector<std::string> log;
    std::string error;
    std::string Joined() const;
};

using entrytest::S;
using CW::RelationId;

// One script and how its run ends.
struct Case {
    std::string script;
    std::string log;    // the log lines joined
    std::string error;  // "" for none
};

class LuaWindowTest : public FacadeTest, protected entrytest::EntryWorld {
public:
    // Runs `script` in a pooled manager with the context given.
    static Outcome Script(const std::string& script, CW::ConfigurableWindow* window = nullptr,
                          CW::Element* element = nullptr);
    // Runs each case in a manager of its own.
    static void ExpectCases(const std::vector<Case>& cases, CW::ConfigurableWindow* window = nullptr,
                            CW::Element* element = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    // The synchronised identity of a definition row (the client entry id).
    static int32_t EntryIdOf(const DbId& guiEntryRow);
};

// Answers a modal dialog of class T, without showing it, with what `answer` returns.
template <class T>
class Answer : public wxExpectModalBase<T, Answer<T>> {
public:
    explicit Answer(std::function<int(T*)> answer) : answer(std::move(answer)) {}

protected:
    int OnInvoked(T* dialog) const override { return answer(dialog); }

private:
    std::function<int(T*)> answer;
};

// Lets the next modal dialogs run modally for real and acts inside each one's loop, in order.
class InsideModal : public wxModalDialogHook {
public:
    explicit InsideModal(std::vector<std::function<void(wxDialog*)>> steps) : steps(std::move(steps)) { Register(); }
    ~InsideModal() override { Unregister(); }
    size_t Left() const { return steps.size() - next; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::vector<std::function<void(wxDialog*)>> steps;
    size_t next = 0;
};

}  // namespace luawindowtest
