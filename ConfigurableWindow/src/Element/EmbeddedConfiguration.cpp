/*
 * Stores integer parameters by category and key, either for all users, for the current user or in
 * the local computer's configuration. Reads try the local configuration first, then an in-memory
 * cache of the parameter table, and end with 0. The cache is loaded once, written through on each
 * database-scoped change and kept in step by change notices from the record layer. Both writes and
 * notices end in NotifyCallbacks, which calls the watchers of a pair only if its effective value
 * differs from the last one they were given.
 */
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"

#include <cinttypes>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Configuration/HiddenTableType.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Element/ParameterEditorHandler.h"
#include "ConfigurableWindow/src/Plugins/Package.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

namespace {

const char* const kEmbeddedConfigurationClass = "ConfigurableWindow::EmbeddedConfiguration";
// All reads, writes and criteria on the table's columns use this same sub-table.
const SubTableId kSubTable = SubTableId::From(-1);
// These indexes follow the order of the column names given in CheckAndCreateDbTables: Category is
// 0, Key 1, UserId 2 and Value 3. Changing one side alone would mix up the columns.
constexpr uint32_t kCategoryField = 0;
constexpr uint32_t kKeyField = 1;
constexpr uint32_t kUserField = 2;
constexpr uint32_t kValueField = 3;

const uint32_t kInternalId = MyStaticInitialisator::GetUniqueIdentifier();

using CurrentUser_t = DbId (*)();

SubTableIndex Field(uint32_t index)
{
    return SubTableIndex::From(index);
}

// Turns text into the form a search criterion takes. Category, key and user values go through it,
// while the all-users criterion is written directly as a pair of quotes.
MyString Quoted(const MyString& text)
{
    return text.ToDbSearchString(DatabaseType_t(0), true, true);
}

}  // namespace

// The label goes first and the value second; Deserialise reads in that same order, so the two must
// change together.
void EmbeddedConfiguration::PossibleValueEntry_t::Serialise(Buffer& target) const
{
    label.Serialise(target);
    target << value;
}

// Reads into locals and assigns at the end, so an exception during reading leaves the entry as it
// was.
void EmbeddedConfiguration::PossibleValueEntry_t::Deserialise(const Buffer& source)
{
    MyString readLabel;
    readLabel.Deserialise(source);
    int32_t readValue = 0;
    source >> readValue;
    label = readLabel;
    value = readValue;
}

// The text is the key by which a user's rows are recognised, so its format must stay stable:
// backup version 1, client 2 and local identifier 3 give "1-2-3". A different format would no
// longer match the rows already stored.
MyString EmbeddedConfiguration::UserIdText(const DbId& user)
{
    return MyString("%" PRId64 "-%" PRId64 "-%" PRId32, user.GetBackupVersion(), user.GetClientID(), user.GetLocalId());
}

void EmbeddedConfiguration::Register()
{
    ParameterEditorHandler::Register();
    Package::AddSpecialTableToFilteredTable(PARAMETER_TABLE_ID);
    // Hidden from the tables diagram from the start: a new database holds the table type
    // before anything reads a parameter.
    TablesConfigurator::AppendToMaskedTables(PARAMETER_TABLE_ID);
}

// Runs from the constructor of Internal, before Load searches the table.
void EmbeddedConfiguration::CheckAndCreateDbTables()
{
    EnsureHiddenTableType(PARAMETER_TABLE_ID, MyString("EmbeddedConfiguration"), {"Category", "Key", "UserId", "Value"},
                          kEmbeddedConfigurationClass);
}

// A numeric local entry wins over the database. With "12" in the local configuration and "7" in
// the cache the result is 12 with SCOPE_LOCAL_COMPUTER; if the local text is not a number it is
// passed over and the result is 7.
void EmbeddedConfiguration::GetValue(const MyString& category, const MyString& key, int32_t& value, Scope_t& scope)
{
    const Internal& cache = Internal::GetInstance();
    if (ConfigurationManager::KeyExists(category, key)) {
        const MyString text = ConfigurationManager::ReadString(category, key);
        if (text.IsLong()) {
            value = static_cast<int32_t>(text.GetLong());
            scope = SCOPE_LOCAL_COMPUTER;
            return;
        }
    }
    MyString text;
    bool forAll = true;
    if (cache.Find(category, key, text, forAll) && text.IsLong()) {
        value = static_cast<int32_t>(text.GetLong());
        scope = forAll ? SCOPE_ALL_USERS : SCOPE_CURRENT_USER;
        return;
    }
    // A pair found nowhere reads as 0 for all users, which a caller cannot tell apart from a
    // stored 0.
    value = 0;
    scope = SCOPE_ALL_USERS;
}

int32_t EmbeddedConfiguration::GetValue(const MyString& category, const MyString& key)
{
    int32_t value = 0;
    Scope_t scope = SCOPE_ALL_USERS;
    GetValue(category, key, value, scope);
    return value;
}

// Any scope other than the two database ones writes to the local configuration alone and leaves
// the table untouched.
void EmbeddedConfiguration::SetValue(const MyString& category, const MyString& key, int32_t value, Scope_t scope)
{
    Internal& cache = Internal::GetInstance();
    if (scope != SCOPE_ALL_USERS && scope != SCOPE_CURRENT_USER) {
        ConfigurationManager::WriteLong(category, key, value);
    } else {
        // A local entry hides the database value on this computer, so an existing one is given the
        // new value too. Otherwise GetValue would go on returning the old number after a
        // successful write. No local entry is created here.
        if (ConfigurationManager::KeyExists(category, key))
            ConfigurationManager::WriteLong(category, key, value);
        cache.SetValue(category, key, MyString("%ld", static_cast<long>(value)), scope == SCOPE_ALL_USERS);
    }
    // Comes after the writes because the value is read back through GetValue. If the row's own
    // change notice has already told the watchers, the value equals the last one and nothing is
    // sent again.
    cache.NotifyCallbacks(category, key);
}

EmbeddedConfiguration::CallbackId_t EmbeddedConfiguration::RegisterCallback(const MyString& category,
                                                                            const MyString& key,
                                                                            const Callback<int32_t>& callback)
{
    return Internal::GetInstance().RegisterCallback(category, key, callback);
}

void EmbeddedConfiguration::UnregisterCallback(CallbackId_t id)
{
    Internal::GetInstance().UnregisterCallback(id);
}

EmbeddedConfiguration::Internal& EmbeddedConfiguration::Internal::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Internal>(kInternalId, MyString("%s", "EmbeddedConfiguration::Internal"));
}

// The order matters: the table must exist and the user must be known before Load, and the change
// callback is registered on a cache that is already filled.
EmbeddedConfiguration::Internal::Internal()
{
    EmbeddedConfiguration::CheckAndCreateDbTables();
    TablesConfigurator::AppendToMaskedTables(PARAMETER_TABLE_ID);
    const PluginId userPlugin = PluginId::From(-1);
    userPluginRunning = PluginManager::IsPluginRunning(userPlugin);
    // Without the user plug-in there is no current user: currentUserId is not set, Load skips the
    // second pass and SetValue treats each value as meant for all users.
    if (userPluginRunning) {
        // The symbol is called as a CurrentUser_t, so the plug-in's function must take no argument
        // and return a DbId. If the symbol is absent, a fixed identifier stands for the user.
        if (void* symbol = PluginManager::GetPluginSymbol(userPlugin, 1))
            currentUserId = UserIdText(reinterpret_cast<CurrentUser_t>(symbol)());
        else
            currentUserId = UserIdText(DbId(true, -1, 0, -1, -1, -1));
    }
    Load();
    // The raw this pointer is handed over as user data, so the registration must not outlive the
    // object; the destructor removes it.
    dataCallbackId = ConfigurableWindowDataAccess::RegisterClassCallback(PARAMETER_TABLE_ID, &Internal::OnDataChanged, this);
    // Opened and dropped unsaved, so the record layer knows the table before the first change.
    ConfigurableWindowDataAccess(PARAMETER_TABLE_ID, DbId(DbId::NEW_ID), false);
}

// The callback is removed before the last writes, so that their change notices do not come back
// into an object being destroyed. Each step has its own try block because an exception must not
// leave a destructor.
EmbeddedConfiguration::Internal::~Internal()
{
    try {
        ConfigurableWindowDataAccess::UnregisterClassCallback(PARAMETER_TABLE_ID, dataCallbackId);
    } catch (const MyException&) {
        // Logged when raised; the writes below still run.
    }
    try {
        SaveModifiedValues();
    } catch (const MyException&) {
        // Logged when raised; what could not be written is lost with the process.
    }
}

// Looks only in currentValues, which is enough because Put fills the four tables together. Code
// that added a pair to one table alone would break the lookups that follow a positive answer.
bool EmbeddedConfiguration::Internal::Has(const MyString& category, const MyString& key) const
{
    return currentValues.Exists(category) && currentValues.Get(category).Exists(key);
}

// On a false result the output arguments keep the values the caller gave them.
bool EmbeddedConfiguration::Internal::Find(const MyString& category, const MyString& key, MyString& value,
                                           bool& forAll) const
{
    if (!Has(category, key))
        return false;
    value = currentValues.Get(category).Get(key);
    forAll = forAllUsers.Get(category).Get(key);
    return true;
}

namespace {

// Inserts or overwrites a value in a two-level table, creating the inner table when the category
// is new. Its type is deduced from what Get returns, so the same code serves the cache tables and
// the monitors.
template <class Table, class V>
void PutIn(Table& table, const MyString& category, const MyString& key, const V& value)
{
    if (!table.Exists(category))
        table.Insert(category, typename std::remove_reference_t<decltype(table.Get(category))>());
    auto& inner = table.Get(category);
    if (inner.Exists(key))
        inner.Get(key) = value;
    else
        inner.Insert(key, value);
}

}  // namespace

// Records the whole state of a pair. A current text that differs from the stored one, or a row
// identifier still equal to NEW_ID, marks the pair as not yet written, and SaveModifiedValues
// looks for exactly these two signs.
void EmbeddedConfiguration::Internal::Put(const MyString& category, const MyString& key, const MyString& current,
                                          const MyString& stored, bool forAll, const DbId& rowId)
{
    PutIn(currentValues, category, key, current);
    PutIn(storedValues, category, key, stored);
    PutIn(forAllUsers, category, key, forAll);
    PutIn(rowIds, category, key, rowId);
}

// Reads the all-users rows first and the current user's rows second, so that a user's value
// replaces the general one. If a pair has "80" for all users and "120" for the current user, the
// cache ends with "120", forAll false and the user's row identifier.
void EmbeddedConfiguration::Internal::Load()
{
    for (int pass = 0; pass < 2; ++pass) {
        const bool allUsers = pass == 0;
        if (!allUsers && !userPluginRunning)
            break;
        SearchCriterions search(PARAMETER_TABLE_ID);
        for (uint32_t field : {kCategoryField, kKeyField, kValueField})
            search.AddResult(RelationPath(), PARAMETER_TABLE_ID, Configuration::TextStorageType, kSubTable, Field(field));
        search.AddCriterion(RelationPath(), PARAMETER_TABLE_ID, Configuration::TextStorageType, kSubTable,
                            Field(kUserField),
                            SearchCriterions::Criterion(SearchCriterions::Equals,
                                                        allUsers ? MyString("''") : Quoted(currentUserId)));
        const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
        for (uint32_t r = 0; r < rows.GetSize(); ++r) {
            const MyArray<MyString>& row = rows.GetElement(r);
            // Column 0 of a result row carries the record's identifier; the three requested fields
            // follow in the order they were added.
            const DbId id = SearchCriterions::ExtractID(row.GetElement(0));
            const MyString& category = row.GetElement(1);
            const MyString& key = row.GetElement(2);
            const MyString& value = row.GetElement(3);
            // The first all-users row found is kept and later ones are deleted from the table. The
            // test is limited to the first pass, as in the second an existing pair is the normal
            // case of a user's value overriding the general one.
            if (allUsers && Has(category, key)) {
                // A second all-users row of the pair (two computers before they synchronised).
                ConfigurableWindowDataAccess(PARAMETER_TABLE_ID, id, false).Remove(false);
                continue;
            }
            Put(category, key, value, value, allUsers, id);
        }
    }
}

// Static bridge from the record layer to the instance given at registration. Notices of a kind
// other than 0 or 1 are ignored and leave the cache as it is.
void EmbeddedConfiguration::Internal::OnDataChanged(void* data, void* userData)
{
    const auto* change = static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
    if (change->kind != 0 && change->kind != 1)
        return;
    static_cast<Internal*>(userData)->DataChanged(change->id);
}

void EmbeddedConfiguration::Internal::DataChanged(const DbId& row)
{
    MyString category, key, user, value;
    {
        // The inner block closes the record before the cache is changed and the watchers are
        // called.
        ConfigurableWindowDataAccess record(PARAMETER_TABLE_ID, row, true);
        category = record.GetTextEntries(kSubTable, Field(kCategoryField));
        key = record.GetTextEntries(kSubTable, Field(kKeyField));
        user = record.GetTextEntries(kSubTable, Field(kUserField));
        value = record.GetTextEntries(kSubTable, Field(kValueField));
    }
    // An empty user column means the row applies to all users. Rows that belong to another user
    // must not reach this cache.
    const bool rowForAll = user.IsEmpty();
    if (!rowForAll && (!userPluginRunning || user != currentUserId))
        return;
    if (Has(category, key)) {
        const bool cachedForAll = forAllUsers.Get(category).Get(key);
        // With the same scope on both sides only the texts are refreshed. Setting the stored text
        // as well keeps SaveModifiedValues from writing back what was just read.
        if (cachedForAll == rowForAll) {
            currentValues.Get(category).Get(key) = value;
            storedValues.Get(category).Get(key) = value;
        } else if (!cachedForAll && rowForAll) {
            return;  // the user's row keeps precedence
        } else {
            // A row of the current user has appeared for a pair held as all-users, so it takes
            // over the value, the scope and the row identifier.
            Put(category, key, value, value, false, row);
        }
    } else {
        Put(category, key, value, value, rowForAll, row);
    }
    NotifyCallbacks(category, key);
}

// Writes the four columns and returns the identifier the record has after saving. For a row opened
// with NEW_ID the caller must keep that result, or the next write would create another row.
DbId EmbeddedConfiguration::Internal::WriteRow(const DbId& rowId, const MyString& category, const MyString& key,
                                               bool forAll, const MyString& value)
{
    ConfigurableWindowDataAccess record(PARAMETER_TABLE_ID, rowId, false);
    record.SetTextEntries(category, kSubTable, Field(kCategoryField));
    record.SetTextEntries(key, kSubTable, Field(kKeyField));
    record.SetTextEntries(forAll ? MyString() : currentUserId, kSubTable, Field(kUserField));
    record.SetTextEntries(value, kSubTable, Field(kValueField));
    record.Save(true, false);
    return record.GetConfigurableWindowData();
}

// Updates the cache and the table together. There are four cases: a new pair, a pair whose scope
// stays the same, a user's pair set for all users, and an all-users pair set for the current user.
void EmbeddedConfiguration::Internal::SetValue(const MyString& category, const MyString& key, const MyString& value,
                                               bool forAll)
{
    if (!userPluginRunning)
        forAll = true;
    const DbId newRow(DbId::NEW_ID);
    // The cache is set before each write, so that the write's own change notice finds the pair
    // as it now is; the pair takes the written row's identity afterwards, so nothing is written
    // twice.
    if (!Has(category, key)) {
        // The empty stored text and the NEW_ID row mark the pair as unsaved. If WriteRow throws,
        // the pair stays marked and the destructor tries again.
        Put(category, key, value, MyString(), forAll, newRow);
        const DbId written = WriteRow(newRow, category, key, forAll, value);
        Put(category, key, value, value, forAll, written);
        return;
    }
    // The old scope and row are copied before any Put, which would overwrite them.
    const bool wasForAll = forAllUsers.Get(category).Get(key);
    const DbId backing = rowIds.Get(category).Get(key);
    if (forAll == wasForAll) {
        currentValues.Get(category).Get(key) = value;
        const DbId written = WriteRow(backing, category, key, forAll, value);
        Put(category, key, value, value, forAll, written);
    } else if (forAll) {
        // Backed by the user's row: the all-users row (found or new) gets the value, and so
        // does the user's row, which keeps precedence.
        SearchCriterions search(PARAMETER_TABLE_ID);
        search.AddCriterion(RelationPath(), PARAMETER_TABLE_ID, Configuration::TextStorageType, kSubTable,
                            Field(kCategoryField), SearchCriterions::Criterion(SearchCriterions::Equals, Quoted(category)));
        search.AddCriterion(RelationPath(), PARAMETER_TABLE_ID, Configuration::TextStorageType, kSubTable,
                            Field(kKeyField), SearchCriterions::Criterion(SearchCriterions::Equals, Quoted(key)));
        search.AddCriterion(RelationPath(), PARAMETER_TABLE_ID, Configuration::TextStorageType, kSubTable,
                            Field(kUserField), SearchCriterions::Criterion(SearchCriterions::Equals, MyString("''")));
        const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
        // An existing all-users row is reused, since writing to a new one would leave two rows for
        // the same pair.
        const DbId allUsersRow = rows.GetSize() > 0 ? SearchCriterions::ExtractID(rows.GetElement(0).GetElement(0)) : newRow;
        currentValues.Get(category).Get(key) = value;
        WriteRow(allUsersRow, category, key, true, value);
        const DbId written = WriteRow(backing, category, key, false, value);
        // The pair stays attached to the user's row with forAll false, although the caller asked
        // for all users, because that row is the one this user reads.
        Put(category, key, value, value, false, written);
    } else {
        // Backed by the all-users row: the pair moves to a new row of the current user.
        Put(category, key, value, MyString(), false, newRow);
        // The former all-users row is not touched, so other users keep its value.
        const DbId written = WriteRow(newRow, category, key, false, value);
        Put(category, key, value, value, false, written);
    }
}

// Writes the pairs that an earlier write did not complete. It runs from the destructor, and pairs
// whose text and row are up to date are skipped.
void EmbeddedConfiguration::Internal::SaveModifiedValues()
{
    const DbId newRow(DbId::NEW_ID);
    const MyArray<MyString> categories = currentValues.GetAllKeys();
    for (uint32_t c = 0; c < categories.GetSize(); ++c) {
        const MyString& category = categories.GetElement(c);
        const MyArray<MyString> keys = currentValues.Get(category).GetAllKeys();
        for (uint32_t k = 0; k < keys.GetSize(); ++k) {
            const MyString& key = keys.GetElement(k);
            // Taken by value because Put assigns to the same cache entry further down.
            const MyString current = currentValues.Get(category).Get(key);
            const DbId row = rowIds.Get(category).Get(key);
            if (current == storedValues.Get(category).Get(key) && row != newRow)
                continue;
            const bool forAll = forAllUsers.Get(category).Get(key);
            const DbId written = WriteRow(row, category, key, forAll, current);
            Put(category, key, current, current, forAll, written);
        }
    }
}

void EmbeddedConfiguration::Internal::NotifyCallbacks(const MyString& category, const MyString& key)
{
    if (!monitors.Exists(category) || !monitors.Get(category).Exists(key))
        return;
    // This is the effective value, not the cached one. If the local configuration holds 12 and the
    // database goes from 7 to 9, the value is still 12 and the watchers are not called.
    const int32_t value = EmbeddedConfiguration::GetValue(category, key);
    MonitoredData_t& monitor = monitors.Get(category).Get(key);
    if (value == monitor.lastValue)
        return;
    // Updated before the calls, so a watcher that sets the same value again ends at the comparison
    // above instead of starting another round.
    monitor.lastValue = value;
    // Shared copies: a watcher may register or unregister while the loop runs.
    const MyArray<Callback<int32_t>> callbacks = monitor.callbacks;
    const MyArray<bool> active = monitor.active;
    for (uint32_t slot = 0; slot < callbacks.GetSize() && slot < active.GetSize(); ++slot) {
        if (active.GetElement(slot))
            callbacks.GetElement(slot)(value);
    }
}

// Registering does not call the watcher. The value at the first registration of a pair becomes the
// reference, and calls start with the first change from it.
EmbeddedConfiguration::CallbackId_t EmbeddedConfiguration::Internal::RegisterCallback(const MyString& category,
                                                                                     const MyString& key,
                                                                                     const Callback<int32_t>& callback)
{
    if (!monitors.Exists(category) || !monitors.Get(category).Exists(key)) {
        MonitoredData_t monitor;
        monitor.lastValue = EmbeddedConfiguration::GetValue(category, key);
        PutIn(monitors, category, key, monitor);
    }
    MonitoredData_t& monitor = monitors.Get(category).Get(key);
    CallbackId_t id;
    id.category = category;
    id.key = key;
    // A slot freed by UnregisterCallback is reused before the arrays grow. The active and
    // callbacks arrays share their indexes, so both must be filled together.
    for (uint32_t slot = 0; slot < monitor.active.GetSize(); ++slot) {
        if (!monitor.active.GetElement(slot)) {
            monitor.active.GetElement(slot) = true;
            monitor.callbacks.GetElement(slot) = callback;
            id.slot = slot;
            return id;
        }
    }
    monitor.callbacks.AddElement(callback);
    monitor.active.AddElement(true);
    id.slot = monitor.active.GetSize() - 1;
    return id;
}

// The slot is only marked as free. Removing it would shift the later ones and make the identifiers
// held by other watchers point to the wrong callback. The identifier must come from
// RegisterCallback, as the lookups are made without an existence check.
void EmbeddedConfiguration::Internal::UnregisterCallback(const CallbackId_t& id)
{
    monitors.Get(id.category).Get(id.key).active.GetElement(id.slot) = false;
}

}  // namespace ConfigurableWindow
