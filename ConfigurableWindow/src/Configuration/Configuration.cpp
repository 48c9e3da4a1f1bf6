/*
 * Holds the field-type descriptors in one list with a hash index from type to list position, and
 * uses the member pointers in each descriptor to read the slots of a table type without knowing
 * which bank it is dealing with. The constructor fills in the built-in types and RegisterFieldType
 * appends further ones, after which the lookups and both slot searches walk the same list.
 * GetAllFieldsOfTAble and FindStoredBank read every bank afresh on each call. The value-list names
 * are the exception: GetTableEntry keeps them in a nested cache until a content-change callback
 * empties it.
 */
#include "ConfigurableWindow/src/Configuration/Configuration.h"

#include "ConfigurableWindow/src/Configuration/BuiltInFieldTypes.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"

#include <utility>
#include <vector>

namespace ConfigurableWindow {

namespace {

const uint32_t kConfigurationId = MyStaticInitialisator::GetUniqueIdentifier();

RelationPath InvalidConfigurationPath()
{
    MyArray<RelationId> relations;
    relations.AddElement(RelationId::From(2147483647));
    return RelationPath::FromArray(relations, false);
}

}  // namespace

const RelationPath Configuration::INVALID_CONFIGURATION_PATH = InvalidConfigurationPath();

// ---- FieldEntry_t -------------------------------------------------------------------------

Configuration::FieldEntry_t::FieldEntry_t()
    : valid(false), path(RelationPath::INVALID_RELATION_PATH), type(FieldType::Max()), tableId(TableId::Max()),
      subTableId(SubTableId::Max()), subTableIndex(SubTableIndex::Max())
{
}

Configuration::FieldEntry_t::FieldEntry_t(const RelationPath& path, const FieldType& type, const TableId& tableId,
                                          const SubTableId& subTableId, const SubTableIndex& subTableIndex)
    : valid(true), path(path), type(type), tableId(tableId), subTableId(subTableId), subTableIndex(subTableIndex)
{
}

// The order and widths written here are the stored format, and Deserialise reads them back in the
// same sequence. As the form has no version word, a changed, added or reordered member would make
// stored entries unreadable.
void Configuration::FieldEntry_t::Serialise(Buffer& target) const
{
    const uint8_t flag = valid ? 1 : 0;
    PushData(sizeof flag, &flag, target);
    path.Serialise(target);
    type.Serialise(target);
    tableId.Serialise(target);
    subTableId.Serialise(target);
    subTableIndex.Serialise(target);
}

void Configuration::FieldEntry_t::Deserialise(const Buffer& source)
{
    // Everything is read into a local entry and moved over at the end, so an exception from any of
    // the reads leaves this object as it was.
    FieldEntry_t read;
    uint8_t flag = 0;
    PopData(sizeof flag, &flag, source);
    read.valid = flag != 0;
    read.path.DeserialiseOrRaise(source);
    read.type.Deserialise(source);
    read.tableId.Deserialise(source);
    read.subTableId.Deserialise(source);
    read.subTableIndex.Deserialise(source);
    *this = std::move(read);
}

// ---- the registry -------------------------------------------------------------------------

Configuration::Configuration() : fieldTypes(50)
{
    // The built-in types are added directly because RegisterFieldType goes through GetInstance,
    // and the instance is still being constructed here. They therefore get no entry in the two
    // converter tables.
    AppendBuiltInFieldTypes(fieldTypes);
    for (uint32_t i = 0; i < fieldTypes.GetSize(); ++i)
        fieldTypesById.Insert(fieldTypes.GetElement(i).id, i);
}

Configuration::~Configuration()
{
    try {
        // Without a lookup in GetTableEntry there was no subscription, and the callback id is
        // still its initial 0. With one, the callback holds this object's address and has to go
        // before the object does.
        if (subscribedToTableContent)
            ConfigurableWindowTableContentAccess::UnregisterClassCallback(tableContentCallbackId);
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

Configuration& Configuration::GetInstance()
{
    return MyStaticInitialisator::GetContainer<Configuration>(kConfigurationId, "Configuration");
}

void Configuration::RegisterFieldType(const FieldTypeInfo& info, const Callback<GetStringValueCallback_t>& toString,
                                      const Callback<GetStringValueFromDbValueCallback_t>& fromDbValue)
{
    Configuration& registry = GetInstance();
    // The size before the append is the position the new descriptor will take: with 17 types in
    // the list, the next one is indexed as 17.
    const uint32_t position = registry.fieldTypes.GetSize();
    // Raises "Element already exists" for a registered id, before anything changed.
    registry.fieldTypesById.Insert(info.id, position);
    try {
        registry.stringValueCallbacks.Insert(info.id, toString);
        registry.dbValueCallbacks.Insert(info.id, fromDbValue);
        // The list grows last, once the three hash tables have accepted the type, so the rollback
        // below only has to undo hash entries.
        registry.fieldTypes.AddElement(info);
    } catch (...) {
        // A full index: the type is registered nowhere.
        registry.fieldTypesById.Remove(info.id);
        // The failure may have come before this insertion was made, hence the test before each
        // removal.
        if (registry.stringValueCallbacks.Exists(info.id))
            registry.stringValueCallbacks.Remove(info.id);
        if (registry.dbValueCallbacks.Exists(info.id))
            registry.dbValueCallbacks.Remove(info.id);
        throw;
    }
}

MyString Configuration::GetStringValueFromDbValue(const MyString& dbValue, const FieldType& type, StringMode_t mode)
{
    GetStringValueFromDbValueCallback_t record{dbValue, type, mode, MyString()};
    GetInstance().dbValueCallbacks.Get(type)(record);
    return record.result;
}

MyString Configuration::GetTableEntry(const TableId& tableId, const SubTableId& subTableId,
                                      const SubTableIndex& subTableIndex, const DbId& valueId)
{
    // Subscribed at the first use, not at construction: registering field types needs no database.
    if (!subscribedToTableContent) {
        // The callback is static, so the object's address is passed along and comes back as its
        // `self` argument.
        tableContentCallbackId = ConfigurableWindowTableContentAccess::RegisterClassCallback(&OnTableContentChanged, this);
        subscribedToTableContent = true;
    }
    if (!tableEntriesCache.Exists(tableId))
        tableEntriesCache.Insert(tableId, SubTableEntries_t());
    SubTableEntries_t& subTables = tableEntriesCache.Get(tableId);
    if (!subTables.Exists(subTableId))
        subTables.Insert(subTableId, IndexEntries_t());
    IndexEntries_t& indexes = subTables.Get(subTableId);
    if (!indexes.Exists(subTableIndex))
        indexes.Insert(subTableIndex, EntryNames_t());
    EntryNames_t& names = indexes.Get(subTableIndex);
    // An empty list counts as not yet loaded, so a field without entries is queried again at each
    // call.
    if (names.GetSize() == 0) {
        // Filled apart, so that a failed read leaves the list unloaded rather than half loaded.
        EntryNames_t loaded;
        const auto entries = ConfigurableWindowTableContentAccess::GetAll(tableId, subTableId, subTableIndex);
        for (uint32_t i = 0; i < entries.GetSize(); ++i) {
            const auto& entry = entries.GetElement(i);
            // Insert raises on a key already present, so for a repeated id the first name is kept
            // and later ones are skipped.
            if (entry.Id.HasNormal() && !loaded.Exists(entry.Id))
                loaded.Insert(entry.Id, entry.Name);
        }
        names = loaded;
    }
    // The names are hashed by the normal part of the id, so an id lacking it is turned away before
    // the lookup.
    if (!valueId.HasNormal() || !names.Exists(valueId))
        return MyString("%s", "N/A");
    return names.Get(valueId);
}

void Configuration::OnTableContentChanged(void*, void* self)
{
    // Only the cached names are dropped. The subscription stays, and each list is read again when
    // next asked for.
    static_cast<Configuration*>(self)->tableEntriesCache = MyHashTable<TableId, SubTableEntries_t, &TableId::HashFunction>();
}

const MyArray<Configuration::FieldTypeInfo>& Configuration::GetAllFieldTypes()
{
    return GetInstance().fieldTypes;
}

const Configuration::FieldTypeInfo& Configuration::GetFielTypeInfoById(const FieldType& type)
{
    Configuration& registry = GetInstance();
    return registry.fieldTypes.GetElement(registry.fieldTypesById.Get(type));
}

const Configuration::FieldTypeInfo* Configuration::FindFielTypeInfoById(const FieldType& type)
{
    Configuration& registry = GetInstance();
    // Get raises for an unknown key, so the test comes first to turn that case into null.
    if (!registry.fieldTypesById.Exists(type))
        return nullptr;
    return &registry.fieldTypes.GetElement(registry.fieldTypesById.Get(type));
}

namespace {

// The used flag and stored type of every slot of one bank, read once for all the descriptors
// that share the bank's operations (the fourteen text types share one bank).
struct BankSlots {
    const Configuration::FieldTypeInfo* bank;
    // Slot k of the vector stands for simplified index first + k; if first is -10, slot 3 is index
    // -7.
    int32_t first;
    std::vector<std::pair<bool, FieldType>> slots;  // by simplified index from `first`
};

// Compares exactly the four operations SlotsOf reads through: descriptors that agree on them would
// yield the same slots, whatever their ids and labels.
bool SameBank(const Configuration::FieldTypeInfo& a, const Configuration::FieldTypeInfo& b)
{
    return a.getMinSimplifiedIndex == b.getMinSimplifiedIndex && a.getMaxSimplifiedIndex == b.getMaxSimplifiedIndex &&
           a.getUsed == b.getUsed && a.getType == b.getType;
}

// Returns the slots from `read`, filling them on the first request for a bank. The reference
// points into the vector, so a later call that adds a bank can invalidate it; callers use it only
// within one loop pass.
const BankSlots& SlotsOf(const ConfigurableWindowTypeAccess& access, const Configuration::FieldTypeInfo& info,
                         std::vector<BankSlots>& read)
{
    for (const BankSlots& bank : read)
        if (SameBank(*bank.bank, info))
            return bank;
    BankSlots& bank = read.emplace_back(BankSlots{&info, (access.*info.getMinSimplifiedIndex)().Val(), {}});
    const int32_t last = (access.*info.getMaxSimplifiedIndex)().Val();
    // Both bounds are inclusive, and a last index below the first gives a bank without slots.
    for (int32_t s = bank.first; s <= last; ++s) {
        const SimplifiedIndex index = SimplifiedIndex::From(s);
        const bool used = (access.*info.getUsed)(index).GetValue();
        // The type is fetched for used slots only. Unused ones hold a default type that callers
        // never look at, since they test the flag first.
        bank.slots.emplace_back(used, used ? (access.*info.getType)(index) : FieldType());
    }
    return bank;
}

}  // namespace

MyArray<Configuration::TypeInfo_t> Configuration::GetAllFieldsOfTAble(const TableId& tableId)
{
    const MyArray<FieldTypeInfo>& types = GetInstance().fieldTypes;
    const ConfigurableWindowTypeAccess access(ConfigurableWindowTypeAccess::GetById(tableId).GetElement(0).Id);
    MyArray<TypeInfo_t> fields(50);
    std::vector<BankSlots> read;
    for (uint32_t t = 0; t < types.GetSize(); ++t) {
        const FieldTypeInfo& info = types.GetElement(t);
        const BankSlots& bank = SlotsOf(access, info, read);
        for (size_t k = 0; k < bank.slots.size(); ++k) {
            const auto& [used, stored] = bank.slots[k];
            // A shared bank is scanned once for each type that uses it, and this test lets a slot
            // through only for the descriptor whose id it stores. That keeps a field from being
            // listed repeatedly and produces the grouping by type.
            if (!used || stored != info.id)
                continue;
            const SimplifiedIndex index = SimplifiedIndex::From(bank.first + static_cast<int32_t>(k));
            const FullIndex_t full = info.getFullIndex(index);
            // The stored type is passed on rather than info.id, because the two compare equal even
            // when their save-history flags differ.
            fields.AddElement(TypeInfo_t((access.*info.getLabel)(index), stored, full.subTableId, full.subTableIndex));
        }
    }
    return fields;
}

// Descriptors serve here only as a way to reach each bank, so `type` itself need not be
// registered. `storage` is written only when the result is true.
bool Configuration::FindStoredBank(const TableId& tableId, const FieldType& type, const SubTableId& subTableId,
                                   const SubTableIndex& subTableIndex, DbStorageType& storage)
{
    const auto rows = ConfigurableWindowTypeAccess::GetById(tableId);
    if (rows.GetSize() == 0)
        return false;
    const ConfigurableWindowTypeAccess access(rows.GetElement(0).Id);
    const MyArray<FieldTypeInfo>& types = GetInstance().fieldTypes;
    const FullIndex_t full(subTableId, subTableIndex);
    std::vector<BankSlots> read;
    for (uint32_t t = 0; t < types.GetSize(); ++t) {
        const FieldTypeInfo& info = types.GetElement(t);
        // Converting to a simplified index and back checks the address. In a bank of width 10, if
        // sub-table 0, index 12 became 12, it would come back as sub-table 1, index 2, and the
        // bank is skipped.
        const SimplifiedIndex index = info.getSimplifiedIndex(full);
        // An index past the bank's width names another slot of it, or none.
        if (info.getFullIndex(index) != full)
            continue;
        const BankSlots& bank = SlotsOf(access, info, read);
        // The subtraction is done in 64 bits because the index comes from the caller and, with a
        // negative first index, could overflow 32 bits. An address outside the slots this table
        // has is then rejected by the range test.
        const int64_t k = int64_t(index.Val()) - bank.first;
        if (k < 0 || k >= static_cast<int64_t>(bank.slots.size()))
            continue;
        const auto& [used, stored] = bank.slots[static_cast<size_t>(k)];
        if (used && stored == type) {
            storage = info.storageType;
            return true;
        }
    }
    return false;
}

Configuration::TypeInfo_t Configuration::GetFieldInfo(const TableId& tableId, const FieldType& type,
                                                      const SubTableId& subTableId, const SubTableIndex& subTableIndex)
{
    // The whole table type is enumerated for a single field, so a caller needing several fields
    // does better to call GetAllFieldsOfTAble once and search its result.
    const MyArray<TypeInfo_t> fields = GetAllFieldsOfTAble(tableId);
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        const TypeInfo_t& field = fields.GetElement(i);
        if (field.type == type && field.subTableId == subTableId && field.subTableIndex == subTableIndex)
            return field;
    }
    return TypeInfo_t(TranslatedString("N/A"), FieldType::From(0), SubTableId::From(0),
                      SubTableIndex::From(0));
}

}  // namespace ConfigurableWindow
