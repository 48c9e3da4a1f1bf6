#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

class ConfigurableWindow;
class ConfigurableWindowDataHandlerHelper;
class MathFormula;

// A text put together at run time from a stored configuration (constant texts, record
// fields, formulas) for one window or one row of a list, announced to its owner through a
// callback whenever it changes.
//
// A field of a parent table (named at construction, its record named by each Update) is read
// from the string's own record of that table and followed through that record's bank
// notifications; any other field, and every formula variable, is read through the window's
// data-handler helper, which the string asks to watch them by its corrected paths. A string
// that watches anything registers with the handler, which then reports field changes (by
// the corrected path), list refreshes and refreshes; it unregisters in its destructor. The
// window, the helper and the handler must outlive it. GUI thread only.
class ConfigurableString {
public:
    // The record a parent table (one whose fields the caller names directly) is to show.
    struct ParentTableInfo_t {
        TableId table;
        DbId identity;
    };

    // An unreadable configuration gives no entries. `window` and `helper` may be null; the
    // string keeps its own copy of `callback` (none for an empty one). Raises, registering
    // nothing (no bank callback, nothing with the handler): MyHashTable's InvalidParameter
    // ("Insert", "Element already exists") for a parent table listed twice, the
    // configuration's ("Get", "Element not found") for a field type it does not know,
    // MyException ("ConfigurableString", "ConfigurableString", "Invalid storage type") for a
    // parent field of another storage type than text, phonetic text, table link or buffer,
    // MyDictionary's NotFound for a parent sub-table the record does not have; the record
    // access's errors pass through.
    ConfigurableString(const Buffer& configuration, ConfigurableWindow* window,
                       ConfigurableWindowDataHandlerHelper* helper, MyArray<TableId> parentTables,
                       const Callback<MyString>& callback);
    ~ConfigurableString();
    ConfigurableString(const ConfigurableString&) = delete;
    ConfigurableString& operator=(const ConfigurableString&) = delete;

    // Update, then the whole text.
    MyString GetValue(bool notify, const MyArray<ParentTableInfo_t>& parents);
    // Moves each named parent table's record to the given one (the others keep theirs),
    // recomputes every entry and, with `notify`, announces a text that differs from the last
    // one (the first one always, even empty). A table not given at construction raises
    // MyHashTable's InvalidParameter ("Get", "Element not found") with nothing moved and the
    // text unchanged. Errors of the record access and of the field display pass through.
    void Update(bool notify, const MyArray<ParentTableInfo_t>& parents);
    // A field the string may show changed (the path is the handler's, corrected): recomputes
    // the entries and formulas that show it; announces the text when it changed. Ignored
    // before the first evaluation.
    void OnFieldChanged(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                        const SubTableId& subTable, const SubTableIndex& index);
    // A result list of the window was refreshed: recomputes the formulas over list results.
    void OnListResultRefreshed();

    bool IsRegistered() const { return registered; }

private:
    // One watched field, as the handler reports it (its path corrected).
    struct FieldKey_t {
        RelationPath path;
        TableId table;
        DbStorageType storage;
        SubTableId subTable;
        SubTableIndex index;
        bool operator==(const FieldKey_t& other) const
        {
            return path == other.path && table == other.table && storage == other.storage &&
                   subTable == other.subTable && index == other.index;
        }
        static uint32_t Hash(const FieldKey_t& key);
    };
    // An entry bound to a parent table; handed to the record's bank as user data, so it stays
    // at one address for the life of the string.
    struct ParentBinding_t {
        ConfigurableString* string;
        uint32_t entry;
        SubTableIndex index;
    };

    MyString GetFieldValue(uint32_t index);
    void InternalUpdateField(bool notify);
    // Recomputes one part; true when its text changed.
    bool RecomputePart(uint32_t index);
    // Asks the handler to watch one field; true when it does.
    bool Watch(const Configuration::FieldEntry_t& field, const DbStorageType& storage);
    void BindToParent(uint32_t index, const Configuration::FieldEntry_t& field, const DbStorageType& storage);
    ConfigurableWindowDataAccess* ParentAccessor(const TableId& table) const;
    template <class Bank>
    static void OnParentTableCallback(void* data, void* user);

    MyHashTable<FieldKey_t, MyArray<uint32_t>, &FieldKey_t::Hash> monitoredFields;
    MyArray<ConfigurableStringConfiguration::Entry_t> entries;
    ConfigurableWindow* window;
    ConfigurableWindowDataHandlerHelper* helper;
    MyHashTable<TableId, ConfigurableWindowDataAccess*, &TableId::HashFunction> parentAccessors;
    std::vector<std::unique_ptr<ConfigurableWindowDataAccess>> ownedAccessors;
    Callback<MyString> callback;
    MyArray<MyString> parts;
    bool hasValue = false;
    MyString value;
    bool registered = false;
    std::vector<std::unique_ptr<ParentBinding_t>> parentBindings;
    // By entry index; null for an entry that is not a formula.
    std::vector<std::unique_ptr<MathFormula>> formulas;
    // The formula entries' indexes, so that a field change walks the formulas only.
    std::vector<uint32_t> formulaEntries;
};

}  // namespace ConfigurableWindow
