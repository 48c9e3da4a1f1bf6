/*
 * Keeps a table of action types by id and turns actions stored as bytes into callbacks or edited
 * bytes. RegisterActionHandler fills the table, so a type must be registered before an action
 * naming it can be created, run or edited. CreateNew and Update hand the dialog work to the type's
 * own functions and wrap the result with MakeStoredForm; GetCallback and Update go the other way
 * through Decode, which must read the parts in the order MakeStoredForm writes them.
 */
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"

#include <wx/choicdlg.h>

#include "Utilities/MyHashTable.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// Only declared in the header, so the table's type can change without touching the code that
// includes it. GetInstance reaches the one shared object.
class ActionHandlerManager::Builder {
public:
    MyHashTable<ActionHandlerId, ActionHandlerEntry_t, &ActionHandlerId::HashFunction> handlers;
};

const ActionHandlerId ActionHandlerManager::BackupHandlerId = ActionHandlerId::From(-1);
const ActionHandlerId ActionHandlerManager::SyncHandlerId = ActionHandlerId::From(-2);
const ActionHandlerId ActionHandlerManager::SearchHandlerId = ActionHandlerId::From(-3);
const ActionHandlerId ActionHandlerManager::ButtonHandlerId = ActionHandlerId::From(-4);
const ActionHandlerId ActionHandlerManager::TargetWindowHandlerId = ActionHandlerId::From(-5);
const ActionHandlerId ActionHandlerManager::EditTableValueHandlerId = ActionHandlerId::From(-6);
const ActionHandlerId ActionHandlerManager::CopyTableEntryHandlerId = ActionHandlerId::From(-7);
const ActionHandlerId ActionHandlerManager::ShowSiblingsHandlerId = ActionHandlerId::From(-8);
const ActionHandlerId ActionHandlerManager::ShowHistoryActionHandlerId = ActionHandlerId::From(-9);

const uint32_t ActionHandlerManager::instance_id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

// A stored action taken apart; `entry` is null when it does not decode.
struct Decoded_t {
    const ActionHandlerManager::ActionHandlerEntry_t* entry = nullptr;
    Buffer handlerData{100};
};

}  // namespace

ActionHandlerManager::Builder& ActionHandlerManager::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Builder>(
        instance_id, MyString("%s", "MenuAndToolBar::ActionHandlerManager::Builder"));
}

void ActionHandlerManager::RegisterActionHandler(const ActionHandlerId& id, const MyString& name,
                                                 CallbackFactory_t callbackFactory,
                                                 EditFunction_t creationFunction, EditFunction_t editingFunction)
{
    ActionHandlerEntry_t entry;
    entry.id = id;
    entry.name = name;
    entry.callbackFactory = callbackFactory;
    entry.creationFunction = creationFunction;
    entry.editingFunction = editingFunction;
    GetInstance().handlers.Insert(id, entry);
}

Buffer ActionHandlerManager::MakeStoredForm(const ActionHandlerId& id, const Buffer& handlerData)
{
    // The form is the word, the id, then the data with its byte count: 10 bytes of handler data
    // give 4 + 4 + 4 + 10 = 22 bytes. Changing this order makes Decode reject or misread the
    // actions users have already stored.
    Buffer form(100);
    form << ACTION_WORD;
    id.Serialise(form);
    static_cast<const Serialisable&>(handlerData).Serialise(form);
    return form;
}

bool ActionHandlerManager::CreateNew(wxWindow* parent, Buffer& action)
{
    const MyArray<ActionHandlerEntry_t> entries = GetInstance().handlers.GetAllValues();
    if (entries.GetSize() == 0)
        return false;
    wxArrayString names;
    // Names go in by the same index as the entries, so the dialog's selection can index the
    // entries directly.
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        names.Add(entries.GetElement(i).name);
    ChoiceDialog dialog(parent, TranslatedString("Veuillez choisir le type d'action souhaitee :"),
                        TranslatedString("Selection d'une action"), names, nullptr,
                        wxCHOICEDLG_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const int chosen = dialog.GetSelection();
    // A negative index, meaning no selection, is tested before the cast to unsigned.
    if (chosen < 0 || static_cast<uint32_t>(chosen) >= entries.GetSize())
        return false;
    const ActionHandlerEntry_t& entry = entries.GetElement(static_cast<uint32_t>(chosen));
    // The creation function fills a local buffer, so the caller's action keeps its content if the
    // function gives up.
    Buffer handlerData(100);
    if (entry.creationFunction == nullptr || !entry.creationFunction(parent, handlerData))
        return false;
    action = MakeStoredForm(entry.id, handlerData);
    return true;
}

namespace {

// Reads `action` from its start; raises what the Buffer and id forms raise.
Decoded_t Decode(const Buffer& action,
                 const MyHashTable<ActionHandlerId, ActionHandlerManager::ActionHandlerEntry_t,
                                   &ActionHandlerId::HashFunction>& handlers)
{
    Decoded_t decoded;
    // The read position moves even though the Buffer is const, so without this reset a second
    // decoding would start where the last one stopped.
    action.ResetSeekPosition();
    if (!ActionHandlerManager::ReadOpeningWord(action))
        return decoded;
    ActionHandlerId id;
    id.Deserialise(action);
    static_cast<Serialisable&>(decoded.handlerData).Deserialise(action);
    using Table = std::remove_cvref_t<decltype(handlers)>;
    typename Table::Node** position = nullptr;
    // The entry points into the table's own node, not to a copy, so it must not be used once the
    // table may have changed. An unknown id leaves it null.
    if (handlers.Find(id, position))
        decoded.entry = &(*position)->value;
    return decoded;
}

}  // namespace

Callback<TopLevelWindow::ActionCallbackData_t> ActionHandlerManager::GetCallback(const Buffer& action)
{
    // The try block also covers the factory's call: one of these two errors raised there gives an
    // empty callback too, while other exceptions reach the caller.
    try {
        Decoded_t decoded = Decode(action, GetInstance().handlers);
        if (decoded.entry == nullptr || decoded.entry->callbackFactory == nullptr)
            return {};
        return decoded.entry->callbackFactory(decoded.handlerData);
    } catch (const DeserialiseError&) {
    } catch (const Buffer::InvalidIndex&) {
    }
    return {};
}

bool ActionHandlerManager::Update(wxWindow* parent, Buffer& action)
{
    try {
        Decoded_t decoded = Decode(action, GetInstance().handlers);
        if (decoded.entry == nullptr || decoded.entry->editingFunction == nullptr)
            return false;
        // Copies: an editing function may register types, and the table may grow meanwhile.
        const ActionHandlerId id = decoded.entry->id;
        const EditFunction_t edit = decoded.entry->editingFunction;
        if (!edit(parent, decoded.handlerData))
            return false;
        // Reached only after the editing function accepts; until then it worked on the decoded
        // data, and the stored bytes were left alone.
        action = MakeStoredForm(id, decoded.handlerData);
        return true;
    } catch (const DeserialiseError&) {
    } catch (const Buffer::InvalidIndex&) {
    }
    return false;
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
