#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"

#include <atomic>
#include <cinttypes>

#include "ConfigurableWindow/src/Configuration/HiddenTableType.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "Utilities/Base64.h"
#include "Utilities/Int32.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

namespace {

const uint32_t kConfigurableSetId = MyStaticInitialisator::GetUniqueIdentifier();
constexpr uint32_t kListVersion = 1;

std::atomic<ConfigurableSet::MaskTableHook_t> maskTableHook{nullptr};

}  // namespace

// ---- parameters ------------------------------------------------------------------------

ConfigurableSet::Parameter_t::Parameter_t() : tableEntry(DbId::NEW_ID) {}

ConfigurableSet::Parameter_t ConfigurableSet::Parameter_t::Unset(uint32_t type)
{
    Parameter_t parameter;
    parameter.parameterType = type;
    parameter.table = Configuration::INVALID_TABLE_ID;
    parameter.tableEntry = DbSyncDbId(DbId::INVALID_ID);
    return parameter;
}

void ConfigurableSet::Parameter_t::Serialise(Buffer& target) const
{
    target << SERIALISATION_VERSION << parameterType;
    table.Serialise(target);
    field.Serialise(target);
    tableEntry.Serialise(target);
}

void ConfigurableSet::Parameter_t::Deserialise(const Buffer& source)
{
    uint32_t version = 0;
    source >> version;
    if (version != SERIALISATION_VERSION) {
        *this = Unset(TableParameter);
        m_read = false;
        return;
    }
    Parameter_t read;
    source >> read.parameterType;
    read.table.Deserialise(source);
    read.field.Deserialise(source);
    read.tableEntry.Deserialise(source);
    *this = std::move(read);
    m_read = true;
}

void ConfigurableSet::SerialiseList(const MyArray<Parameter_t>& list, Buffer& target)
{
    target << kListVersion << list.GetSize();
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        list.GetElement(i).Serialise(target);
}

MyArray<ConfigurableSet::Parameter_t> ConfigurableSet::DeserialiseList(const Buffer& source)
{
    uint32_t version = 0;
    source >> version;
    if (version != kListVersion)
        throw DeserialiseError("MyArray", "Deserialise", "Invalid version");
    uint32_t count = 0;
    source >> count;
    MyArray<Parameter_t> list;
    for (uint32_t i = 0; i < count; ++i) {
        // A damaged count must not build more parameters than the bytes hold.
        if (source.GetRemainingReadSize() == 0)
            throw Buffer::InvalidIndex("ReadData", "invalid read size");
        Parameter_t parameter;
        parameter.Deserialise(source);
        // The parameters after one of another version cannot be found: none is trusted.
        if (!parameter.WasRead())
            return MyArray<Parameter_t>();
        list.AddElement(parameter);
    }
    return list;
}

// ---- the registry ----------------------------------------------------------------------

ConfigurableSet::MaskTableHook_t ConfigurableSet::SetMaskTableHook(MaskTableHook_t hook)
{
    return maskTableHook.exchange(hook);
}

ConfigurableSet::ConfigurableSet()
{
    EnsureStorageTable();
    if (const MaskTableHook_t mask = maskTableHook.load())
        mask(TABLE_ID);
    LoadStoredSubsets();
}

ConfigurableSet::~ConfigurableSet() = default;

ConfigurableSet& ConfigurableSet::GetInstance()
{
    return MyStaticInitialisator::GetContainer<ConfigurableSet>(kConfigurableSetId, "ConfigurableSet");
}

void ConfigurableSet::EnsureStorageTable()
{
    const SubTableId settings = SubTableId::From(-1);
    const auto types = ConfigurableWindowTableTypeAccess::GetByTableId(TABLE_ID);
    if (types.GetSize() == 0) {
        CreateHiddenTableType(TABLE_ID, MyString("%s", "Jeu de configuration"), {});
        return;
    }
    // Surplus rows (made by two clients before they synchronised) go in one transaction,
    // opened only when there are some.
    const auto texts = ConfigurableWindowTableTypeTextAccess::GetByTableId(TABLE_ID, settings);
    if (types.GetSize() < 2 && texts.GetSize() < 2)
        return;
    InFacadeTransaction<ConfigurableWindowTableTypeAccess>("ConfigurableSet", [&] {
        for (uint32_t i = 1; i < types.GetSize(); ++i)
            ConfigurableWindowTableTypeAccess(types.GetElement(i).Id).Remove();
        for (uint32_t i = 1; i < texts.GetSize(); ++i)
            ConfigurableWindowTableTypeTextAccess(texts.GetElement(i).Id).Remove();
        ConfigurableWindowTableTypeAccess::FlushAll();
        ConfigurableWindowTableTypeTextAccess::FlushAll();
    });
}

void ConfigurableSet::LoadStoredSubsets()
{
    SearchCriterions search(TABLE_ID);
    for (uint32_t field = 0; field < 5; ++field)
        search.AddResult(RelationPath(), TABLE_ID, Configuration::TextStorageType, SubTableId::From(-1),
                         SubTableIndex::From(field));
    const auto rows = search.PerformSearch(true);
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<MyString>& row = rows.GetElement(r);
        const ConfigurableSetId set = ConfigurableSetId::From(row.GetElement(1).GetLong());
        const ConfigurableSetSubsetId subset = ConfigurableSetSubsetId::From(row.GetElement(2).GetLong());
        const MyArray<Parameter_t> list = DeserialiseList(Base64::Decode(row.GetElement(5)));
        if (!setNames.Exists(set))
            setNames.Insert(set, row.GetElement(3));
        if (!parameters.Exists(set))
            parameters.Insert(set, Subsets_t(79, 1.0f));
        parameters.Get(set).Insert(subset, list);
        if (!subsets.Exists(set))
            subsets.Insert(set, SubsetConfigurations_t(79, 1.0f));
        subsets.Get(set).Insert(subset, SubsetConfiguration_t{SearchCriterions::ExtractID(row.GetElement(0)),
                                                              row.GetElement(4)});
    }
}

void ConfigurableSet::RegisterSet(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                  const MyString& setName, const MyString& subsetName,
                                  const MyArray<uint32_t>& parameterTypes, const MyArray<MyString>& parameterNames)
{
    GetInstance().AddRegisterSet(set, subset, setName, subsetName, parameterTypes, parameterNames);
}

void ConfigurableSet::AddRegisterSet(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                     const MyString& setName, const MyString& subsetName,
                                     const MyArray<uint32_t>& parameterTypes,
                                     const MyArray<MyString>& parameterNames)
{
    // Raises for a set declared already, before anything changed.
    sets.Insert(set, SetConfiguration_t{parameterTypes, parameterNames});
    if (!setNames.Exists(set))
        setNames.Insert(set, setName);

    const uint32_t declared = parameterTypes.GetSize();
    if (parameters.Exists(set) && parameters.Get(set).Exists(subset)) {
        // A stored list follows its declaration: a parameter keeps its value only while its
        // type is the declared one.
        MyArray<Parameter_t>& list = parameters.Get(set).Get(subset);
        while (list.GetSize() > declared)
            list.RemoveLast();
        for (uint32_t i = 0; i < list.GetSize(); ++i)
            if (list.GetElement(i).parameterType != parameterTypes.GetElement(i))
                list.GetElement(i) = Parameter_t::Unset(parameterTypes.GetElement(i));
        for (uint32_t i = list.GetSize(); i < declared; ++i)
            list.AddElement(Parameter_t::Unset(parameterTypes.GetElement(i)));
        return;
    }
    MyArray<Parameter_t> list(declared);
    for (uint32_t i = 0; i < declared; ++i)
        list.AddElement(Parameter_t::Unset(parameterTypes.GetElement(i)));
    if (!parameters.Exists(set))
        parameters.Insert(set, Subsets_t(79, 1.0f));
    parameters.Get(set).Insert(subset, list);
    if (!subsets.Exists(set))
        subsets.Insert(set, SubsetConfigurations_t(79, 1.0f));
    subsets.Get(set).Insert(subset, SubsetConfiguration_t{DbId(DbId::NEW_ID), subsetName});
}

const MyArray<ConfigurableSet::Parameter_t>& ConfigurableSet::GetParameters(const ConfigurableSetId& set,
                                                                            const ConfigurableSetSubsetId& subset)
{
    return GetInstance().parameters.Get(set).Get(subset);
}

const ConfigurableSet::SubsetConfiguration_t& ConfigurableSet::GetSubset(const ConfigurableSetId& set,
                                                                        const ConfigurableSetSubsetId& subset)
{
    return GetInstance().subsets.Get(set).Get(subset);
}

const MyString& ConfigurableSet::GetSetName(const ConfigurableSetId& set)
{
    return GetInstance().setNames.Get(set);
}

MyArray<ConfigurableSetId> ConfigurableSet::GetDeclaredSets()
{
    return GetInstance().sets.GetAllKeys();
}

MyArray<ConfigurableSetSubsetId> ConfigurableSet::GetSubsets(const ConfigurableSetId& set)
{
    return GetInstance().parameters.Get(set).GetAllKeys();
}

const ConfigurableSet::SetConfiguration_t& ConfigurableSet::GetSetConfiguration(const ConfigurableSetId& set)
{
    return GetInstance().sets.Get(set);
}

void ConfigurableSet::SetParameters(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                    const MyArray<Parameter_t>& list)
{
    GetInstance().parameters.Get(set).Get(subset) = list;
}

void ConfigurableSet::StoreSubset(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset)
{
    ConfigurableSet& registry = GetInstance();
    SubsetConfiguration_t& configuration = registry.subsets.Get(set).Get(subset);
    Buffer form(100u);
    SerialiseList(registry.parameters.Get(set).Get(subset), form);
    ConfigurableWindowDataAccess record(TABLE_ID, configuration.recordId, false);
    const SubTableId settings = SubTableId::From(-1);
    record.SetTextEntries(MyString("%" PRId32, set.Val()), settings, SubTableIndex::From(0));
    record.SetTextEntries(MyString("%" PRId32, subset.Val()), settings, SubTableIndex::From(1));
    record.SetTextEntries(registry.setNames.Get(set), settings, SubTableIndex::From(2));
    record.SetTextEntries(configuration.name, settings, SubTableIndex::From(3));
    record.SetTextEntries(Base64::Encode(form), settings, SubTableIndex::From(4));
    record.Save(true, false);
    configuration.recordId = record.GetConfigurableWindowData();
}

TableId ConfigurableSet::GetTableParameter(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                           const ConfigurableSetEntryId& entry)
{
    return GetParameters(set, subset).GetElement(entry.Val()).table;
}

Configuration::FieldEntry_t ConfigurableSet::GetFieldParameter(const ConfigurableSetId& set,
                                                               const ConfigurableSetSubsetId& subset,
                                                               const ConfigurableSetEntryId& entry)
{
    const MyArray<Parameter_t>& list = GetParameters(set, subset);
    if (entry.Val() >= list.GetSize())
        return Configuration::FieldEntry_t();
    return list.GetElement(entry.Val()).field;
}

DbId ConfigurableSet::GetTableEntry(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                    const ConfigurableSetEntryId& entry)
{
    return GetParameters(set, subset).GetElement(entry.Val()).tableEntry;
}

}  // namespace ConfigurableWindow
