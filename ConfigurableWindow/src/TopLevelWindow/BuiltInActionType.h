#pragma once

#include <concepts>
#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// What every built-in action type's traits give:
//   static const ActionHandlerId& Id();
//   static MyString Label();                       // translated or not, as the type decides
//   static void Run(const ActionCallbackData_t&, ...);  // see below
//
// A configured type also gives (its handler data: u32 VERSION, then what Write puts):
//   static constexpr uint32_t VERSION;
//   struct Config_t;                               // default-constructible
//   static bool Create(wxWindow* parent, Config_t&);  // the creation questions; false gives up
//   static void Write(Buffer&, const Config_t&);   // after the version word
//   static void Read(const Buffer&, Config_t&);    // may raise Buffer::InvalidIndex, DeserialiseError
//   static void Run(const ActionCallbackData_t&, const Config_t&);
// and optionally:
//   static constexpr const char* INVALID_CAPTION;  // message on bad data; absent or null: silent
//   static bool Edit(wxWindow* parent, Config_t&); // the type can be edited after creation
//
// A type without configuration gives only Run(const ActionCallbackData_t&): its creation stores
// an empty Buffer and its callback ignores the handler data.
template <class Traits>
concept ConfiguredActionTraits = requires(const Buffer& in, Buffer& out, typename Traits::Config_t& config) {
    { Traits::VERSION } -> std::convertible_to<uint32_t>;
    { Traits::Create(static_cast<wxWindow*>(nullptr), config) } -> std::same_as<bool>;
    Traits::Write(out, config);
    Traits::Read(in, config);
};

template <class Traits>
concept EditableActionTraits = ConfiguredActionTraits<Traits> && requires(typename Traits::Config_t& config) {
    { Traits::Edit(static_cast<wxWindow*>(nullptr), config) } -> std::same_as<bool>;
};

namespace BuiltInActions {
// The configuration type of a type's traits; an empty one for a type without configuration.
struct NoConfig_t {};
template <class Traits>
struct ConfigOf {
    using type = NoConfig_t;
};
template <class Traits>
    requires requires { typename Traits::Config_t; }
struct ConfigOf<Traits> {
    using type = typename Traits::Config_t;
};

// Shows "La configuration de cette action n'est pas valide !" under the translated `caption`
// over `parent` (OK only).
void ShowInvalidConfiguration(wxWindow* parent, const char* caption);
}  // namespace BuiltInActions

// The one shape of the program's own action types: a group of static functions with no state
// of their own, registered with ActionHandlerManager. The callback of a configured type holds
// its own copy of the handler data and reads it from the start at every trigger; an empty copy,
// another version word or one of the two read errors (raised while reading or while acting)
// shows the type's INVALID_CAPTION message, or nothing. Other errors reach the caller of the
// callback. Creation and editing leave the handler data untouched unless they return true.
// GUI thread only.
template <class Traits>
class BuiltInActionType {
public:
    using ActionData_t = TopLevelWindow::ActionCallbackData_t;
    using Config_t = typename BuiltInActions::ConfigOf<Traits>::type;
    static constexpr bool configured = ConfiguredActionTraits<Traits>;
    // A traits struct with a configuration but a function missing or mistyped must not pass
    // for a type without configuration.
    static_assert(configured || !requires { typename Traits::Config_t; },
                  "configured action traits need VERSION, Create, Write and Read");

    // Registers the type; a second call raises what the registry raises for a known id.
    static void Register()
    {
        ActionHandlerManager::EditFunction_t edit = nullptr;
        if constexpr (EditableActionTraits<Traits>)
            edit = &OnEdit;
        ActionHandlerManager::RegisterActionHandler(Traits::Id(), Traits::Label(), &GetCallback, &OnCreate, edit);
    }

    static bool OnCreate(wxWindow* parent, Buffer& handlerData)
    {
        if constexpr (configured) {
            Config_t config{};
            if (!Traits::Create(parent, config))
                return false;
            handlerData = Encode(config);
        } else {
            handlerData = Buffer(100);
        }
        return true;
    }

    static Callback<ActionData_t> GetCallback(const Buffer& handlerData)
    {
        if constexpr (configured)
            return Callback<ActionData_t>(&OnAction, handlerData);
        else
            return Callback<ActionData_t>(&Traits::Run);
    }

    // Runs the action once on the callback's copy of the handler data.
    static void OnAction(const ActionData_t& data, const Buffer& handlerData)
        requires configured
    {
        Config_t config{};
        if (!Decode(handlerData, config)) {
            ReportInvalid(data);
            return;
        }
        try {
            Traits::Run(data, config);
        } catch (const Buffer::InvalidIndex&) {
            ReportInvalid(data);
        } catch (const DeserialiseError&) {
            ReportInvalid(data);
        }
    }

    // False, `handlerData` unchanged, when it does not decode or the user gives up.
    static bool OnEdit(wxWindow* parent, Buffer& handlerData)
        requires EditableActionTraits<Traits>
    {
        Config_t config{};
        if (!Decode(handlerData, config) || !Traits::Edit(parent, config))
            return false;
        handlerData = Encode(config);
        return true;
    }

    // The handler data of `config`: the version word, then the type's fields.
    static Buffer Encode(const Config_t& config)
        requires configured
    {
        Buffer handlerData(100);
        handlerData << static_cast<uint32_t>(Traits::VERSION);
        Traits::Write(handlerData, config);
        return handlerData;
    }

    // Reads `handlerData` from its start into `config`. False for an empty buffer, another
    // version word or a read error (`config` is then partly written); raises nothing else
    // than what Read raises beside the two read errors.
    static bool Decode(const Buffer& handlerData, Config_t& config)
        requires configured
    {
        handlerData.ResetSeekPosition();
        if (handlerData.GetSize() == 0)
            return false;
        try {
            uint32_t version = 0;
            handlerData >> version;
            if (version != static_cast<uint32_t>(Traits::VERSION))
                return false;
            Traits::Read(handlerData, config);
        } catch (const Buffer::InvalidIndex&) {
            return false;
        } catch (const DeserialiseError&) {
            return false;
        }
        return true;
    }

private:
    static void ReportInvalid(const ActionData_t& data)
    {
        if constexpr (requires { Traits::INVALID_CAPTION; }) {
            if (Traits::INVALID_CAPTION != nullptr)
                BuiltInActions::ShowInvalidConfiguration(data.parentWindow, Traits::INVALID_CAPTION);
        }
    }
};

// Registers every built-in type -1 to -9 in the order of their ids, once per process (later
// calls do nothing). The main window's constructor calls it.
void RegisterBuiltInActionTypes();

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
