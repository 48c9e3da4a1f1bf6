/*
 * Builds one display text from a configured sequence of fixed texts, table fields and formulas,
 * and keeps it current as the data changes. The constructor decides for each entry where its
 * changes will come from: a parent record owned here, the window's data handler, or nowhere.
 * Update must run once before change notices have any effect; it points the parent records at
 * their rows, computes a part per entry and joins them. Later notices recompute just the parts
 * concerned, and InternalUpdateField calls the callback if the joined text differs.
 */
#include "ConfigurableWindow/src/Element/ConfigurableString.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"

namespace ConfigurableWindow {

using Entry_t = ConfigurableStringConfiguration::Entry_t;

namespace {

const char kClass[] = "ConfigurableString";
// Shown in place of a field when neither a parent record nor the data handler can supply its
// table.
const MyString kInvalidField("%s", "<invalide>");

// The four storage types whose changes can be followed. A field of another type is read at Update
// but not watched, and as a field of a parent table it makes the constructor raise.
bool IsBankStorage(const DbStorageType& storage)
{
    return storage == Configuration::TextStorageType || storage == Configuration::PhoneticTextStorageType ||
           storage == Configuration::TableStorageType || storage == Configuration::BufferStorageType;
}

}  // namespace

// Each step multiplies before adding, so the order of the parts counts: part hashes 1 and 2
// combine to 33, but 2 and 1 to 63. The unsigned arithmetic simply wraps on overflow.
uint32_t ConfigurableString::FieldKey_t::Hash(const FieldKey_t& key)
{
    uint32_t hash = RelationPath::HashFunction(key.path);
    hash = hash * 31u + TableId::HashFunction(key.table);
    hash = hash * 31u + DbStorageType::HashFunction(key.storage);
    hash = hash * 31u + SubTableId::HashFunction(key.subTable);
    return hash * 31u + SubTableIndex::HashFunction(key.index);
}

ConfigurableString::ConfigurableString(const Buffer& configuration, ConfigurableWindow* window,
                                       ConfigurableWindowDataHandlerHelper* helper, MyArray<TableId> parentTables,
                                       const Callback<MyString>& callback)
    : entries(ConfigurableStringConfiguration::DeserialiseConfiguration(configuration)), window(window),
      helper(helper), callback(callback)
{
    // Everything registered on the way lives on the parent records, owned here: a failure
    // below deletes them with their callbacks. The handler hears of the string last.
    for (uint32_t i = 0; i < parentTables.GetSize(); ++i) {
        const TableId& table = parentTables.GetElement(i);
        if (parentAccessors.Exists(table))
            parentAccessors.Insert(table, nullptr);  // raises "Element already exists"
        // The record starts on the new-record id and refers to an actual row only once Update
        // passes it an identity.
        ownedAccessors.push_back(std::make_unique<ConfigurableWindowDataAccess>(table, DbId(DbId::NEW_ID), false));
        parentAccessors.Insert(table, ownedAccessors.back().get());
    }
    // One slot per entry, left null for entries that are not formulas, so the same index serves
    // entries, formulas and parts.
    formulas.resize(entries.GetSize());
    bool watches = false;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        if (entry.kind == Entry_t::FORMULA) {
            // Reading moves a buffer's seek position, so the formula is read from its own copy,
            // starting at the beginning.
            Buffer stored(entry.formula);
            stored.SetSeekPosition(0);
            formulas[i] = std::make_unique<MathFormula>(stored);
            formulaEntries.push_back(i);
            if (helper != nullptr) {
                formulas[i]->RegisterMonitoredFields(*helper);
                // A formula follows its window even when it reads no field (list results).
                watches = true;
            }
        } else if (entry.kind == Entry_t::TABLE_FIELD) {
            const DbStorageType storage = Configuration::GetFielTypeInfoById(entry.field.type).storageType;
            // A parent record takes precedence for a field without a relation path, and
            // GetFieldValue applies the same order. The source that is watched is thus also the
            // one that is read.
            if (entry.field.path.GetNbElements() == 0 && parentAccessors.Exists(entry.field.tableId))
                BindToParent(i, entry.field, storage);
            else if (helper != nullptr && IsBankStorage(storage) && Watch(entry.field, storage)) {
                // The key holds the corrected path because OnFieldChanged looks up the path it
                // receives without correcting it.
                const FieldKey_t key{helper->GetCorrectedRelationPath(entry.field.path), entry.field.tableId, storage,
                                     entry.field.subTableId, entry.field.subTableIndex};
                if (!monitoredFields.Exists(key))
                    monitoredFields.Insert(key, MyArray<uint32_t>());
                // A field may appear several times: if entries 0 and 3 show it, its single key
                // lists both and one notice refreshes both parts.
                monitoredFields.Get(key).AddElement(i);
                watches = true;
            }
        }
    }
    if (watches) {
        helper->RegisterConfigurableString(this);
        registered = true;
    }
}

ConfigurableString::~ConfigurableString()
{
    // The parent records first: their bank callbacks name the bindings.
    parentAccessors = MyHashTable<TableId, ConfigurableWindowDataAccess*, &TableId::HashFunction>();
    // The table emptied above holds plain pointers to these records, so it is cleared before they
    // are deleted.
    ownedAccessors.clear();
    if (registered)
        helper->UnRegisterConfigurableString(this);
}

// The sub-table index is not part of the registration, so notices may concern other indexes; the
// lookup by key in OnFieldChanged sorts them out. On false the entry is not tracked.
bool ConfigurableString::Watch(const Configuration::FieldEntry_t& field, const DbStorageType& storage)
{
    return helper->RegisterMonitoredFields(field.path, field.tableId, storage, field.subTableId);
}

void ConfigurableString::BindToParent(uint32_t index, const Configuration::FieldEntry_t& field,
                                      const DbStorageType& storage)
{
    if (!IsBankStorage(storage))
        throw MyException(kClass, kClass, "Invalid storage type");
    // The callback keeps the plain address of the binding. Allocating each one separately keeps
    // that address valid when the vector grows.
    parentBindings.push_back(std::make_unique<ParentBinding_t>(ParentBinding_t{this, index, field.subTableIndex}));
    void* user = parentBindings.back().get();
    ConfigurableWindowDataAccess& record = *parentAccessors.Get(field.tableId);
    // The bank chosen here fixes the template argument of the callback, which casts an untyped
    // pointer to that bank's record type. Storage type, accessor and template argument must
    // therefore stay matched in every branch.
    if (storage == Configuration::TextStorageType)
        record.GetTextAccess(field.subTableId)->RegisterInstanceCallback(&OnParentTableCallback<FieldBanks::Text>, user);
    else if (storage == Configuration::PhoneticTextStorageType)
        record.GetPhoneticTextAccess(field.subTableId)
            ->RegisterInstanceCallback(&OnParentTableCallback<FieldBanks::PhoneticText>, user);
    else if (storage == Configuration::TableStorageType)
        record.GetTableAccess(field.subTableId)->RegisterInstanceCallback(&OnParentTableCallback<FieldBanks::Table>, user);
    else
        record.GetBufferAccess(field.subTableId)
            ->RegisterInstanceCallback(&OnParentTableCallback<FieldBanks::Buffer>, user);
}

ConfigurableWindowDataAccess* ConfigurableString::ParentAccessor(const TableId& table) const
{
    return parentAccessors.Exists(table) ? parentAccessors.Get(table) : nullptr;
}

MyString ConfigurableString::GetValue(bool notify, const MyArray<ParentTableInfo_t>& parents)
{
    Update(notify, parents);
    return value;
}

void ConfigurableString::Update(bool notify, const MyArray<ParentTableInfo_t>& parents)
{
    // Checked before anything moves, so that a wrong table leaves the records and the text.
    for (uint32_t i = 0; i < parents.GetSize(); ++i)
        parentAccessors.Get(parents.GetElement(i).table);
    // Parents left out of the argument keep the row they were last set to.
    for (uint32_t i = 0; i < parents.GetSize(); ++i)
        parentAccessors.Get(parents.GetElement(i).table)->ChangeConfigurableWindowData(parents.GetElement(i).identity);
    MyArray<MyString> computed(entries.GetSize());
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        computed.AddElement(GetFieldValue(i));
    // The parts are replaced as a whole after the last one is computed, so an exception from a
    // field or formula does not leave a half-filled list.
    parts = computed;
    InternalUpdateField(notify);
}

MyString ConfigurableString::GetFieldValue(uint32_t index)
{
    const Entry_t& entry = entries.GetElement(index);
    if (entry.kind == Entry_t::FORMULA) {
        MathFormula& formula = *formulas[index];
        // Without the window's data handler a formula cannot be computed.
        return helper != nullptr ? formula.GetValue(window, *helper) : formula.GetInvalidValue();
    }
    if (entry.kind != Entry_t::TABLE_FIELD)
        return entry.text;
    const Configuration::FieldEntry_t& field = entry.field;
    // Null sends a field with a path, or one whose table is not a parent, to the data handler. If
    // that does not handle the table either, the invalid text is returned rather than an error
    // raised.
    ConfigurableWindowDataAccess* record = field.path.GetNbElements() == 0 ? ParentAccessor(field.tableId) : nullptr;
    if (record == nullptr && helper != nullptr && helper->TableIsHandled(field.path, field.tableId))
        record = &helper->GetDataAccessor(field.path, field.tableId);
    if (record == nullptr)
        return kInvalidField;
    return Configuration::GetStringValue(*record, field.type, field.subTableId, field.subTableIndex, 0);
}

// Tells whether the part's text really changed, so callers can skip the join when it did not.
bool ConfigurableString::RecomputePart(uint32_t index)
{
    MyString text = GetFieldValue(index);
    if (text == parts.GetElement(index))
        return false;
    parts.ReplaceElement(text, index);
    return true;
}

void ConfigurableString::InternalUpdateField(bool notify)
{
    MyString joined;
    for (uint32_t i = 0; i < parts.GetSize(); ++i)
        joined << parts.GetElement(i);
    // Different parts can join to the same text: "1" and "23" give "123", as do "12" and "3", and
    // then there is no callback. hasValue makes the first join count as a change whatever the text
    // is.
    if (hasValue && joined == value)
        return;
    hasValue = true;
    // Stored even when notify is false, so a later notice is compared with this text and not with
    // the last one reported.
    value = joined;
    if (notify)
        callback(value);
}

void ConfigurableString::OnFieldChanged(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                        const SubTableId& subTable, const SubTableIndex& index)
{
    // No parts exist before the first Update, so there is nothing to refresh yet.
    if (parts.GetSize() == 0 || helper == nullptr)
        return;
    bool changed = false;
    const FieldKey_t key{path, table, storage, subTable, index};
    if (monitoredFields.Exists(key)) {
        const MyArray<uint32_t>& shown = monitoredFields.Get(key);
        // The recomputation stands on the left of || so that it runs for every entry; the other
        // way round, the first change would stop the remaining parts from being refreshed.
        for (uint32_t i = 0; i < shown.GetSize(); ++i)
            changed = RecomputePart(shown.GetElement(i)) || changed;
    }
    // Formulas are not in monitoredFields, since one formula may read several fields; each is
    // asked whether it uses this one.
    for (const uint32_t i : formulaEntries)
        if (formulas[i]->IsFieldUsed(*helper, path, table, storage, subTable, index))
            changed = RecomputePart(i) || changed;
    if (changed)
        InternalUpdateField(true);
}

void ConfigurableString::OnListResultRefreshed()
{
    if (parts.GetSize() == 0)
        return;
    bool changed = false;
    // A refreshed list names no field, so every formula that uses list results is recomputed.
    for (const uint32_t i : formulaEntries)
        if (formulas[i]->UsesListResults())
            changed = RecomputePart(i) || changed;
    if (changed)
        InternalUpdateField(true);
}

template <class Bank>
void ConfigurableString::OnParentTableCallback(void* data, void* user)
{
    const auto& record = *static_cast<const typename Bank::Record*>(data);
    const auto& binding = *static_cast<const ParentBinding_t*>(user);
    ConfigurableString& string = *binding.string;
    // Until the first Update the parts are empty and the binding's entry has no part to replace.
    if (binding.entry >= string.parts.GetSize())
        return;
    // The notice covers a whole bank record; only a change at the bound index matters to this
    // entry.
    if (!Bank::Modified(record, static_cast<uint32_t>(binding.index.Val())))
        return;
    // The part is replaced without a comparison, because InternalUpdateField compares the joined
    // text before it calls back.
    string.parts.ReplaceElement(string.GetFieldValue(binding.entry), binding.entry);
    string.InternalUpdateField(true);
}

}  // namespace ConfigurableWindow
