#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"
#include "Utilities/Serialisable.h"

class wxWindow;

namespace ConfigurableWindow {

// The process-wide registry of configurable sets ("Jeu de configuration"): named lists of
// parameters that plug-ins declare and a designer fills in, each parameter naming a configured
// table (type 0), a field (1) or a value-list entry (2). A set has subsets, each with its own
// values for the set's parameter list. The chosen values are stored as records of the hidden
// table -1020, one record per subset (text sub-table -1: set id, subset id, set name, subset
// name, the Base64 text of the serialised parameter list), so they travel with every other
// record.
//
// Every public operation is static and reaches the one registry (the singleton registry's
// "ConfigurableSet"), which loads the stored subsets the first time any of them runs. GUI
// thread only: no lock of its own.
class ConfigurableSet {
public:
    static inline const TableId TABLE_ID = TableId::From(-1020);
    static constexpr uint32_t TableParameter = 0;
    static constexpr uint32_t FieldParameter = 1;
    static constexpr uint32_t TableEntryParameter = 2;

    // One parameter and its value; only the member its type names is ever chosen.
    // Binary form: 81239323, the type, the table's raw number, the field's form, the entry's
    // synchronised-identity form.
    class Parameter_t : public Serialisable {
    public:
        static constexpr uint32_t SERIALISATION_VERSION = 81239323;

        // Table 0, a default field, DbId::NEW_ID: only before a parameter is read back.
        Parameter_t();
        // Of that type, unset: Configuration::INVALID_TABLE_ID, a default field,
        // DbId::INVALID_ID.
        static Parameter_t Unset(uint32_t type);
        Parameter_t(const Parameter_t&) = default;
        Parameter_t(Parameter_t&&) = default;
        Parameter_t& operator=(const Parameter_t&) = default;
        Parameter_t& operator=(Parameter_t&&) = default;
        ~Parameter_t() override = default;

        // Raises DbSyncDbId's "No DbSyncID !" for an entry without synchronised identity.
        void Serialise(Buffer& target) const override;
        // Another version word makes this an unset table parameter (the rest of the form,
        // which carries no length, is not read). A short buffer raises Buffer::InvalidIndex.
        void Deserialise(const Buffer& source) override;
        // Whether the last Deserialise met the known version word.
        bool WasRead() const { return m_read; }

        uint32_t parameterType = 0;
        TableId table = TableId::From(0);
        Configuration::FieldEntry_t field;
        DbSyncDbId tableEntry;

    private:
        bool m_read = true;
    };

    struct SetConfiguration_t {
        MyArray<uint32_t> parameterTypes;
        MyArray<MyString> parameterNames;
    };
    struct SubsetConfiguration_t {
        DbId recordId;  // DbId::NEW_ID until the subset is first stored
        MyString name;
    };

    // The editing flow's entry point (choose a set and a subset, edit its parameters): modal,
    // returns once it is closed. Its dialogs are above this layer: the design tools' library
    // (Configurators) defines it and forwards to the dialog registered there at start-up;
    // until then it shows nothing.
    static void Configure(wxWindow* parent);

    // The tables configurator's list of tables it does not show, above this layer: the
    // application installs this hook (null: none, and nothing is masked).
    using MaskTableHook_t = void (*)(const TableId& table);
    static MaskTableHook_t SetMaskTableHook(MaskTableHook_t hook);

    // Declares a set and one of its subsets (see AddRegisterSet). A set id declared already in
    // this run raises MyHashTable's InvalidParameter ("Insert", "Element already exists") and
    // changes nothing.
    static void RegisterSet(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                            const MyString& setName, const MyString& subsetName,
                            const MyArray<uint32_t>& parameterTypes, const MyArray<MyString>& parameterNames);
    // The values stored at `entry`. A set or subset the registry does not hold raises
    // MyHashTable's InvalidParameter ("Get", "Element not found"); a position not below the
    // number of parameters raises MyArray's InvalidParameter, except in GetFieldParameter,
    // which gives a default field.
    static TableId GetTableParameter(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                                     const ConfigurableSetEntryId& entry);
    static Configuration::FieldEntry_t GetFieldParameter(const ConfigurableSetId& set,
                                                         const ConfigurableSetSubsetId& subset,
                                                         const ConfigurableSetEntryId& entry);
    static DbId GetTableEntry(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                              const ConfigurableSetEntryId& entry);

    // The stored form of a parameter list: version word 1, the count, each parameter.
    static void SerialiseList(const MyArray<Parameter_t>& list, Buffer& target);
    // Reads that form. Another version word raises DeserialiseError ("MyArray", "Deserialise",
    // "Invalid version"). After a parameter with an unknown version word the rest cannot be
    // found, so the list read is empty (and is then aligned with its declaration, all unset).
    static MyArray<Parameter_t> DeserialiseList(const Buffer& source);

    // Built by the singleton registry only. Creates the storage table's type rows when
    // missing, removes surplus ones in one transaction, masks the table and loads the stored
    // subsets; the facades', the search's and the reading's errors pass through (two records
    // of one subset raise "Element already exists") and nothing is built then.
    ConfigurableSet();
    virtual ~ConfigurableSet();
    ConfigurableSet(const ConfigurableSet&) = delete;
    ConfigurableSet& operator=(const ConfigurableSet&) = delete;

    // Read access for the editing flow and tests.
    using Subsets_t = MyHashTable<ConfigurableSetSubsetId, MyArray<Parameter_t>, &ConfigurableSetSubsetId::HashFunction>;
    using SubsetConfigurations_t =
        MyHashTable<ConfigurableSetSubsetId, SubsetConfiguration_t, &ConfigurableSetSubsetId::HashFunction>;
    static const MyArray<Parameter_t>& GetParameters(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset);
    static const SubsetConfiguration_t& GetSubset(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset);
    static const MyString& GetSetName(const ConfigurableSetId& set);

    // For the editing flow. The sets declared in this run and the subsets of `set`, in the
    // iteration order of their hash tables; the declaration of `set`. An unknown set raises
    // MyHashTable's InvalidParameter ("Get", "Element not found").
    static MyArray<ConfigurableSetId> GetDeclaredSets();
    static MyArray<ConfigurableSetSubsetId> GetSubsets(const ConfigurableSetId& set);
    static const SetConfiguration_t& GetSetConfiguration(const ConfigurableSetId& set);
    // Replaces the subset's list in memory.
    static void SetParameters(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset,
                              const MyArray<Parameter_t>& list);
    // Stores the subset's list as its record of the storage table (a new one the first time;
    // afterwards the same record) and keeps the record's id. The record access's errors pass
    // on and leave the record id as it was.
    static void StoreSubset(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset);

    // The editing dialog, defined with the design dialogs.
    class Dialog;

private:
    static ConfigurableSet& GetInstance();
    void AddRegisterSet(const ConfigurableSetId& set, const ConfigurableSetSubsetId& subset, const MyString& setName,
                        const MyString& subsetName, const MyArray<uint32_t>& parameterTypes,
                        const MyArray<MyString>& parameterNames);
    void EnsureStorageTable();
    void LoadStoredSubsets();

    MyHashTable<ConfigurableSetId, SetConfiguration_t, &ConfigurableSetId::HashFunction> sets;
    MyHashTable<ConfigurableSetId, MyString, &ConfigurableSetId::HashFunction> setNames;
    MyHashTable<ConfigurableSetId, Subsets_t, &ConfigurableSetId::HashFunction> parameters;
    MyHashTable<ConfigurableSetId, SubsetConfigurations_t, &ConfigurableSetId::HashFunction> subsets;
};

}  // namespace ConfigurableWindow
