#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"
#include "Utilities/Serialisable.h"

class wxWindow;

namespace ConfigurableWindow {

// The named integer parameters that the configured application defines, addressed by a
// category and a key, each set for all users, for the current user or for this computer.
// The first two scopes are records of the hidden table -1017 (text sub-table -1: "Category",
// "Key", "UserId", "Value"), all held in memory after one load; the third is the current
// configuration file (section = category). A value set in scope 0 or 1 is written at once.
// GUI thread only; every operation builds the cache on first use, and the errors of the data
// access, the search and the configuration file reach the caller.
class EmbeddedConfiguration {
public:
    static inline const TableId PARAMETER_TABLE_ID = TableId::From(-1017);

    using Scope_t = int32_t;
    static constexpr Scope_t SCOPE_ALL_USERS = 0;
    static constexpr Scope_t SCOPE_CURRENT_USER = 1;
    static constexpr Scope_t SCOPE_LOCAL_COMPUTER = 2;

    // A watcher's registration, handed back to UnregisterCallback.
    struct CallbackId_t {
        uint32_t slot = 0;
        MyString category;
        MyString key;
    };

    // One value a parameter may take. Form: the label (MyString form), then the value (4 bytes).
    class PossibleValueEntry_t : public Serialisable {
    public:
        PossibleValueEntry_t() = default;
        PossibleValueEntry_t(const MyString& label, int32_t value) : label(label), value(value) {}
        void Serialise(Buffer& target) const override;
        void Deserialise(const Buffer& source) override;

        MyString label;
        int32_t value = 0;
    };

    class EditDialog;
    class CreateDialog;
    class ParameterEditorHandler;

    // The effective value and its scope: the configuration file's integer (scope 2), else the
    // cached row's (0 or 1; a text that is no integer reads 0 in scope 0), else 0 in scope 0.
    static void GetValue(const MyString& category, const MyString& key, int32_t& value, Scope_t& scope);
    static int32_t GetValue(const MyString& category, const MyString& key);
    // Scope 2 (or any other than 0 and 1) writes the configuration file. Scope 0 or 1 also
    // overwrites an entry the file already has, then writes the row of that scope (scope 1 is
    // taken as 0 without the user-identity plug-in). Watchers hear of a changed effective value.
    static void SetValue(const MyString& category, const MyString& key, int32_t value, Scope_t scope);

    // Watches one parameter: `callback` (copied) is called with the new effective value each
    // time it changes. A freed slot of the pair is reused.
    static CallbackId_t RegisterCallback(const MyString& category, const MyString& key, const Callback<int32_t>& callback);
    // Frees the slot. A pair never watched raises MyHashTable's InvalidParameter ("Get"), a slot
    // past the end MyArray's InvalidParameter ("GetElement").
    static void UnregisterCallback(CallbackId_t id);

    // The user id text of a user identity: backup version, client unique id and client entry id
    // joined by '-', each in full decimal. Raises DbId::InvalidData without a synchronised part.
    static MyString UserIdText(const DbId& user);

    // The start-up registration: the parameter editor action (-1011), and table -1017 among the
    // packer's special tables. Touches neither the cache nor the table.
    static void Register();

    class Internal;

private:
    static void CheckAndCreateDbTables();
};

// The cache behind the store (registry name "EmbeddedConfiguration::Internal").
class EmbeddedConfiguration::Internal {
public:
    // Creates table -1017 when missing, masks it, reads the current user from the user-identity
    // plug-in (PluginId -1, symbol 1), loads every parameter and follows the table's changes.
    Internal();
    // Stops following the table, then writes what is still pending; never raises.
    ~Internal();
    Internal(const Internal&) = delete;
    Internal& operator=(const Internal&) = delete;

    static Internal& GetInstance();

    bool userPluginRunning = false;
    MyString currentUserId;

    // The cached pair (true) and its value text, scope flag and row.
    bool Find(const MyString& category, const MyString& key, MyString& value, bool& forAllUsers) const;
    void SetValue(const MyString& category, const MyString& key, const MyString& value, bool forAllUsers);
    void NotifyCallbacks(const MyString& category, const MyString& key);
    CallbackId_t RegisterCallback(const MyString& category, const MyString& key, const Callback<int32_t>& callback);
    void UnregisterCallback(const CallbackId_t& id);

private:
    struct MonitoredData_t {
        int32_t lastValue = 0;
        MyArray<Callback<int32_t>> callbacks;
        MyArray<bool> active;
    };
    template <class V>
    using ByKey = MyHashTable<MyString, V, &MyString::Hash>;
    template <class V>
    using ByPair = MyHashTable<MyString, ByKey<V>, &MyString::Hash>;

    void Load();
    static void OnDataChanged(void* data, void* userData);
    void DataChanged(const DbId& row);
    void SaveModifiedValues();
    // Writes the pair's row (`rowId`, a new one when it is the new-row identity) and returns its
    // identity.
    DbId WriteRow(const DbId& rowId, const MyString& category, const MyString& key, bool forAllUsers,
                  const MyString& value);
    // Adds the pair to the four tables, or replaces its values there.
    void Put(const MyString& category, const MyString& key, const MyString& current, const MyString& stored,
             bool forAllUsers, const DbId& rowId);
    bool Has(const MyString& category, const MyString& key) const;

    uint32_t dataCallbackId = 0xFFFFFFFF;
    ByPair<MonitoredData_t> monitors;
    ByPair<MyString> currentValues;
    ByPair<MyString> storedValues;
    ByPair<bool> forAllUsers;
    ByPair<DbId> rowIds;
};

}  // namespace ConfigurableWindow
