#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// The process-wide registry of action types. A configured action is stored as one Buffer:
// u32 ACTION_WORD, the type's ActionHandlerId (4 bytes), then the type's own handler data in
// Buffer form (u32 byte count, the bytes); an empty Buffer means no action. The registry lives
// in the singleton registry, shared with plug-ins, and knows nothing of what an action does.
// GUI thread only.
class ActionHandlerManager {
public:
    // Turns a type's handler data (read position at its start) into a runnable callback,
    // possibly empty.
    using CallbackFactory_t = Callback<TopLevelWindow::ActionCallbackData_t> (*)(const Buffer& handlerData);
    // Shows the type's creation (or editing) dialog over `parent` and writes the handler data
    // into `handlerData`; false gives up.
    using EditFunction_t = bool (*)(wxWindow* parent, Buffer& handlerData);

    // One registered type.
    struct ActionHandlerEntry_t {
        ActionHandlerId id;
        MyString name;
        CallbackFactory_t callbackFactory = nullptr;
        EditFunction_t creationFunction = nullptr;
        // Null: the type cannot be edited.
        EditFunction_t editingFunction = nullptr;
    };

    // Opens every stored action form, and the stored menu trees and tool bars.
    static constexpr uint32_t ACTION_WORD = 0x0127A02B;
    // Reads the leading u32 of `source` from its seek position: true when `source` is not
    // empty and that word is ACTION_WORD. Raises what Buffer raises on a short read.
    static bool ReadOpeningWord(const Buffer& source)
    {
        if (source.GetSize() == 0)
            return false;
        uint32_t word = 0;
        source >> word;
        return word == ACTION_WORD;
    }

    // The program's own types; the numbers are stored in users' configurations.
    static const ActionHandlerId BackupHandlerId;             // -1
    static const ActionHandlerId SyncHandlerId;               // -2
    static const ActionHandlerId SearchHandlerId;             // -3
    static const ActionHandlerId ButtonHandlerId;             // -4
    static const ActionHandlerId TargetWindowHandlerId;       // -5
    static const ActionHandlerId EditTableValueHandlerId;     // -6
    static const ActionHandlerId CopyTableEntryHandlerId;     // -7
    static const ActionHandlerId ShowSiblingsHandlerId;       // -8
    static const ActionHandlerId ShowHistoryActionHandlerId;  // -9

    // Adds a type. `creationFunction` must not be null. An id already registered raises
    // MyHashTable's InvalidParameter ("Insert", "Element already exists"); the first
    // registration stays.
    static void RegisterActionHandler(const ActionHandlerId& id, const MyString& name,
                                      CallbackFactory_t callbackFactory, EditFunction_t creationFunction,
                                      EditFunction_t editingFunction);

    // Lets the user choose a type (in the registry's iteration order) and create its
    // configuration. True with `action` holding the new stored form; false, `action`
    // unchanged, on cancel, on a refused creation, or at once when no type is registered.
    static bool CreateNew(wxWindow* parent, Buffer& action);
    // Edits `action` through its type's editing function. False, `action` unchanged, when it
    // does not decode (empty, another first word, an unknown type, bad bytes), when the type
    // has no editing function or when the user gives up.
    static bool Update(wxWindow* parent, Buffer& action);
    // The runnable callback of `action`; empty when it does not decode. Resets the read
    // position of `action` first.
    static Callback<TopLevelWindow::ActionCallbackData_t> GetCallback(const Buffer& action);

    // The stored form of an action of type `id` with `handlerData`.
    static Buffer MakeStoredForm(const ActionHandlerId& id, const Buffer& handlerData);

private:
    class Builder;
    static Builder& GetInstance();
    static const uint32_t instance_id;
};

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
