/*
 * Lets scripts read, change and save records through integer handles. The functions listed in
 * kFunctions check their arguments, fetch the state's Resource and use the handle in argument 1 to
 * reach a ConfigurableWindowDataAccess; InitAccessor instead creates one and returns its new
 * handle. The Resource keeps two parallel lists, the accesses and whether each is owned. Accesses
 * a script created are deleted on release or reset, while those lent through PushDataAccessHandler
 * are merely forgotten.
 */
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"

#include <memory>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaValueModules.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

using A = LuaArguments;

namespace {

// A script's own access going away: what it typed in a record that a rollback kept apart for
// it goes with it, so that the other windows on the record stay on what is stored. An access
// that only follows the record touches nothing.
void Drop(ConfigurableWindowDataAccess* access) noexcept
{
    // A handle released earlier leaves a null slot with its owned flag still set, so Reset can
    // pass null here.
    if (access == nullptr)
        return;
    // The function is noexcept, so an exception leaving it would end the program. A failed discard
    // is therefore logged, and the delete below happens either way.
    try {
        if (access->GetRecordState() == ConfigurableWindowDataAccess::RecordState::KeptApartAfterSave)
            access->DiscardChanges();
    } catch (const MyException& error) {
        MyException::Log("DataAccessModule", MyException::ERROR,
                         MyString("A script's changes could not be given up: %s", error.GetDescription().GetCString()));
    } catch (...) {
        MyException::Log("DataAccessModule", MyException::ERROR, MyString("%s", "A script's changes could not be given up"));
    }
    delete access;
}

}  // namespace

// Gives up the owned accesses and leaves the lent ones alone. Both lists are emptied together, so
// that the next handle again indexes the same entry in each.
void DataAccessModule::Resource::Reset()
{
    MyArray<ConfigurableWindowDataAccess*>& accessors = m_accessors.Items();
    for (uint32_t i = 0; i < accessors.GetSize(); ++i)
        if (m_owned.GetElement(i))
            Drop(accessors.GetElement(i));
    m_accessors.Reset();
    m_owned.Clear();
}

// The flag goes in first and is taken back if storing the access throws, so the lists keep equal
// lengths and one handle serves both. After a throw the caller still owns `access`.
int32_t DataAccessModule::Resource::Push(ConfigurableWindowDataAccess* access, bool owned)
{
    m_owned.AddElement(owned);
    try {
        return m_accessors.Push(access);
    } catch (...) {
        m_owned.RemoveLast();
        throw;
    }
}

// The result is dereferenced at once, so this relies on GetLive to return a non-null access.
ConfigurableWindowDataAccess& DataAccessModule::Resource::Get(int32_t handle) { return *m_accessors.GetLive(handle); }

void DataAccessModule::Resource::Release(int32_t handle)
{
    ConfigurableWindowDataAccess* access = m_accessors.GetLive(handle);
    // The slot is emptied, not removed, so other handles keep their numbers: once handle 1 of 0, 1
    // and 2 is released, 2 still names the same access. Emptying it before Drop also keeps a later
    // Reset from deleting the access twice.
    m_accessors.Get(handle) = nullptr;
    if (m_owned.GetElement(static_cast<uint32_t>(handle)))
        Drop(access);
}

// List and PushDataAccessHandler look the resource up by this id and static_cast it to Resource
// without a check, so the id and the type must stay paired.
DataAccessModule::DataAccessModule(LuaManager& manager)
    : Module("DataAccess", manager, LuaManager::DataAccessModuleId, new Resource)
{
}

// Lends the program's own access to a script. Only its address is kept, so `access` must outlive
// the use of the returned handle; releasing the handle does not delete it.
int32_t DataAccessModule::PushDataAccessHandler(lua_State* state, ConfigurableWindowDataAccess& access)
{
    auto* resource = static_cast<Resource*>(LuaManager::GetResource(LuaManager::DataAccessModuleId, state));
    return resource->Push(&access, false);
}

namespace {

DataAccessModule::Resource& List(lua_State* state)
{
    return *static_cast<DataAccessModule::Resource*>(LuaManager::GetResource(LuaManager::DataAccessModuleId, state));
}

// These helpers read fixed argument positions: handle 1, sub-table 2, index 3. A function that
// uses them must keep that order and check the arguments first.
ConfigurableWindowDataAccess& Access(lua_State* state) { return List(state).Get(A::GetInt(state, 1)); }
SubTableId SubTable(lua_State* state) { return SubTableId::From(A::GetInt(state, 2)); }
// The signed number is reinterpreted as unsigned, so a script's -1 becomes index 4294967295.
SubTableIndex Index(lua_State* state) { return SubTableIndex::From(static_cast<uint32_t>(A::GetInt(state, 3))); }

bool NotField(lua_State* state) { return A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotInt(state, 3); }
// (handle, sub-table, index, value), the value a string or number.
void CheckSetter(lua_State* state)
{
    // The count must be exactly four. An explicit nil as the value still counts as an argument,
    // and is then refused by NotString.
    if (A::InvalidNbArgs(state, 4) || NotField(state) || A::NotString(state, 4))
        A::WrongCall(state);
}
void CheckGetter(lua_State* state)
{
    if (A::InvalidNbArgs(state, 3) || NotField(state))
        A::WrongCall(state);
}

int InitAccessor(lua_State* state)
{
    if (A::InvalidNbArgs(state, {1, 2}) || A::NotInt(state, 1) || A::NotOptBool(state, 2))
        A::WrongCall(state);
    auto access = std::make_unique<ConfigurableWindowDataAccess>(TableId::From(A::GetInt(state, 1)), DbId(DbId::NEW_ID),
                                                                 A::GetOptBool(state, 2, false));
    // The unique_ptr keeps the access until Push has returned, so a throw there deletes it here.
    // Afterwards the Resource owns it, and release() must come before anything else that may
    // throw, or it would be deleted twice.
    const int32_t handle = List(state).Push(access.get(), true);
    access.release();
    A::PushInt(state, handle);
    return 1;
}

int ChangeEntry(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotInt(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    // Record ids travel as text: the form read here is the one GetId hands out, so a script can
    // pass an id from one access to another.
    Access(state).ChangeConfigurableWindowData(IdModule::FromLuaRepresentation(A::GetString(state, 2)));
    return 0;
}

int ReleaseAccessor(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::WrongCall(state);
    // Works for a lent handle too: its slot is cleared and the program's access stays as it is.
    List(state).Release(A::GetInt(state, 1));
    return 0;
}

int GetId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::WrongCall(state);
    A::PushString(state, IdModule::GetLuaRepresentation(Access(state).GetConfigurableWindowData()));
    return 1;
}

int Save(lua_State* state)
{
    if (A::InvalidNbArgs(state, {2, 3}) || A::NotInt(state, 1) || A::NotBool(state, 2) || A::NotOptBool(state, 3))
        A::WrongCall(state);
    const bool create = A::GetBool(state, 2);
    const bool noTransaction = A::GetOptBool(state, 3, false);
    // Only a refused save becomes a script error here; any other exception passes through this
    // function as it was thrown.
    try {
        Access(state).Save(create, noTransaction, ConfigurableWindowDataAccess::Gate::AskQuietly);
    } catch (const ConfigurableWindowDataAccess::SaveRefused& refused) {
        // The script's answer: a Lua error it may catch (pcall), the run going on.
        A::Fail(refused.GetDescription());
    }
    return 0;
}

int Remove(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::WrongCall(state);
    Access(state).Remove(false);
    return 0;
}

int SetDefaultTextEntries(lua_State* state)
{
    CheckSetter(state);
    // CheckSetter has already ensured a string or number in argument 4, so GetString finds a text.
    // A number is passed on as text, 12 as "12".
    Access(state).SetDefaultTextEntries(A::GetString(state, 4), SubTable(state), Index(state));
    return 0;
}

int SetTextEntries(lua_State* state)
{
    CheckSetter(state);
    Access(state).SetTextEntries(A::GetString(state, 4), SubTable(state), Index(state));
    return 0;
}

int GetTextEntries(lua_State* state)
{
    CheckGetter(state);
    A::PushString(state, Access(state).GetTextEntries(SubTable(state), Index(state)));
    return 1;
}

int SetPhoneticTextEntries(lua_State* state)
{
    CheckSetter(state);
    Access(state).SetPhoneticTextEntries(A::GetString(state, 4), SubTable(state), Index(state));
    return 0;
}

int GetPhoneticTextEntries(lua_State* state)
{
    CheckGetter(state);
    A::PushString(state, Access(state).GetPhoneticTextEntries(SubTable(state), Index(state)));
    return 1;
}

int SetDefaultTableEntries(lua_State* state)
{
    CheckSetter(state);
    // The value names a record, so it is converted from its text form before it is set;
    // GetTableEntries converts the other way.
    Access(state).SetDefaultTableEntries(IdModule::FromLuaRepresentation(A::GetString(state, 4)), SubTable(state),
                                         Index(state));
    return 0;
}

int SetTableEntries(lua_State* state)
{
    CheckSetter(state);
    Access(state).SetTableEntries(IdModule::FromLuaRepresentation(A::GetString(state, 4)), SubTable(state),
                                  Index(state));
    return 0;
}

int GetTableEntries(lua_State* state)
{
    CheckGetter(state);
    A::PushString(state, IdModule::GetLuaRepresentation(Access(state).GetTableEntries(SubTable(state), Index(state))));
    return 1;
}

int SetBufferEntries(lua_State* state)
{
    // The value is the handle of a buffer in BufferModule, not its bytes. CheckSetter would let
    // any text through as the value, so this function tests for a number itself.
    if (A::InvalidNbArgs(state, 4) || NotField(state) || A::NotInt(state, 4))
        A::PrintUsage(state, "");
    Access(state).SetBufferEntries(BufferModule::GetBuffer(state, A::GetInt(state, 4)), SubTable(state), Index(state));
    return 0;
}

int GetBufferEntries(lua_State* state)
{
    CheckGetter(state);
    // The script receives a buffer handle instead of the content, which it can give to
    // SetBufferEntries as argument 4.
    const Buffer value = Access(state).GetBufferEntries(SubTable(state), Index(state));
    A::PushInt(state, BufferModule::PushBuffer(state, value));
    return 1;
}

// A row holds the name, the results, the parameters, the function and the usage text that
// WrongCall raises. Scripts see the name with the module's in front, Save as DataAccessSave. The
// last five rows give no usage text, so a wrong call to one of those functions ends with the bare
// "Invalid Usage.\n".
const LuaManager::Module::Export_t kFunctions[] = {
    {"InitAccessor", "accessor_id", "table_id, {disable_callbacks}", &InitAccessor,
     "Invalid Usage.\nUsage : [accessor_id] = DataAccessInitAccessor <table_id> {disable_callbacks}"},
    {"ReleaseAccessor", "", "access_id", &ReleaseAccessor,
     "Invalid Usage.\nUsage : DataAccessReleaseAccessor <access_id>"},
    {"ChangeEntry", "", "access_id, new_id", &ChangeEntry,
     "Invalid Usage.\nUsage : DataAccessChangeEntry <access_id> <new_id>"},
    {"GetId", "id", "access_id", &GetId, "Invalid Usage.\nUsage : [id] = DataAccessGetId <access_id>"},
    {"Save", "", "access_id, shall force, {already_in_transaction}", &Save,
     "Invalid Usage.\nUsage : DataAccessSave <access_id> <shall force> {alread_in_transaction}"},
    {"Remove", "", "access_id", &Remove, "Invalid Usage.\nUsage : DataAccessRemove <access_id>"},
    {"SetDefaultTextEntries", "", "access_id, sub_table_id, sub_table_index, value", &SetDefaultTextEntries,
     "Invalid Usage.\nUsage : DataAccessSetDefaultTextEntries <access_id> <sub_table_id> "
     "<sub_table_index> <value>"},
    {"SetTextEntries", "", "access_id, sub_table_id, sub_table_index, value", &SetTextEntries,
     "Invalid Usage.\nUsage : DataAccessSetTextEntries <access_id> <sub_table_id> <sub_table_index> <value>"},
    {"GetTextEntries", "value", "access_id, sub_table_id, sub_table_index", &GetTextEntries,
     "Invalid Usage.\nUsage : <value> = DataAccessGetTextEntries <access_id> <sub_table_id> <sub_table_index>"},
    {"SetPhoneticTextEntries", "", "access_id, sub_table_id, sub_table_index, value", &SetPhoneticTextEntries,
     "Invalid Usage.\nUsage : DataAccessSetPhoneticTextEntries <access_id> <sub_table_id> "
     "<sub_table_index> <value>"},
    {"GetPhoneticTextEntries", "value", "access_id, sub_table_id, sub_table_index", &GetPhoneticTextEntries,
     "Invalid Usage.\nUsage : <value> = DataAccessGetPhoneticTextEntries <access_id> "
     "<sub_table_id> <sub_table_index>"},
    {"SetDefaultTableEntries", "", "access_id, sub_table_id, sub_table_index, value", &SetDefaultTableEntries},
    {"SetTableEntries", "", "access_id, sub_table_id, sub_table_index, value", &SetTableEntries},
    {"GetTableEntries", "value", "access_id, sub_table_id, sub_table_index", &GetTableEntries},
    {"SetBufferEntries", "", "access_id, sub_table_id, sub_table_index, buffer_id", &SetBufferEntries},
    {"GetBufferEntries", "buffer_id", "access_id, sub_table_id, sub_table_index", &GetBufferEntries},
};

}  // namespace

void DataAccessModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

}  // namespace ConfigurableWindow
