#pragma once

#include <cstdint>

#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/DbId.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"
#include "Utilities/Serialisable.h"

class ConfigurableWindowTypeAccess;
class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

// The process-wide registry of field types, and the enumeration of a configured table's
// fields. A field type names the bank (text, phonetic text, table link, buffer) that holds a
// field's value; a table type says which slots of each bank its table uses, with which label
// and type. Field types are compared and hashed by their parsed value everywhere: the
// save-history flag never makes two differ.
//
// Every public operation is static and reaches the one registry, built on first use (the
// singleton registry's "Configuration") and kept to the end of the process. GUI thread only:
// it has no lock of its own.
class Configuration {
public:
    // The banks, as storage types.
    static inline const DbStorageType NoStorageType = DbStorageType::From(0);
    static inline const DbStorageType TextStorageType = DbStorageType::From(1);
    static inline const DbStorageType PhoneticTextStorageType = DbStorageType::From(2);
    static inline const DbStorageType TableStorageType = DbStorageType::From(3);
    static inline const DbStorageType BufferStorageType = DbStorageType::From(4);

    // The built-in field types. None carries the save-history flag; compare stored types
    // with them through FieldType's ==, which looks at the parsed value.
    static inline const FieldType TextFieldType = FieldType::FromRaw(-1);
    static inline const FieldType PhoneticTextFieldType = FieldType::FromRaw(-2);
    static inline const FieldType MultilineTextFieldType = FieldType::FromRaw(-3);
    static inline const FieldType FormattedTextFieldType = FieldType::FromRaw(-4);
    static inline const FieldType EMailFieldType = FieldType::FromRaw(-5);
    static inline const FieldType PhoneFieldType = FieldType::FromRaw(-6);
    static inline const FieldType BoolFieldType = FieldType::FromRaw(-7);
    static inline const FieldType DateFieldType = FieldType::FromRaw(-8);
    static inline const FieldType TimeFieldType = FieldType::FromRaw(-9);
    static inline const FieldType TableFieldType = FieldType::FromRaw(-10);
    static inline const FieldType OptionalDateFieldType = FieldType::FromRaw(-11);
    static inline const FieldType FaxFieldType = FieldType::FromRaw(-12);
    static inline const FieldType ImageFieldType = FieldType::FromRaw(-13);
    static inline const FieldType IntegerFieldType = FieldType::FromRaw(-14);
    static inline const FieldType FloatFieldType = FieldType::FromRaw(-15);
    static inline const FieldType BitwiseBoolFieltType = FieldType::FromRaw(-16);
    static inline const FieldType DateTimeFieltType = FieldType::FromRaw(-17);

    static inline const TableId INVALID_TABLE_ID = TableId::From(2147483647);
    static inline const WindowId INVALID_WINDOW_ID = WindowId::From(2147483647);
    static inline const RelationId INVALID_RELATION_ID = RelationId::From(2147483647);
    static inline const TableValueId INVALID_TABLE_VALUE_ID = TableValueId::From(0xFFFFFFFFu);
    // One step on relation 2147483647: the content of RelationPath::INVALID_RELATION_PATH.
    static const RelationPath INVALID_CONFIGURATION_PATH;

    // The address of a field slot within its bank: writable sub-tables 0, 1, ..., read-only
    // ones -1, -2, ...; the index runs below the bank's width (10 text, 5 phonetic text, 5
    // table link, 1 buffer).
    struct FullIndex_t {
        FullIndex_t(const SubTableId& subTableId, const SubTableIndex& subTableIndex)
            : subTableId(subTableId), subTableIndex(subTableIndex) {}

        bool operator==(const FullIndex_t& other) const
        {
            return subTableId == other.subTableId && subTableIndex == other.subTableIndex;
        }
        bool operator!=(const FullIndex_t& other) const { return !(*this == other); }

        SubTableId subTableId;
        SubTableIndex subTableIndex;
    };

    // The descriptor of one field type: its label (already translated), id, bank, and the
    // operations of that bank on a table type's type access.
    class FieldTypeInfo {
    public:
        using GetIndexBound_t = SimplifiedIndex (ConfigurableWindowTypeAccess::*)() const;
        using GetFullIndex_t = FullIndex_t (*)(const SimplifiedIndex&);
        using GetSimplifiedIndex_t = SimplifiedIndex (*)(const FullIndex_t&);
        using AppendAdditionalFields_t = void (ConfigurableWindowTypeAccess::*)();
        using GetLabel_t = MyString (ConfigurableWindowTypeAccess::*)(const SimplifiedIndex&) const;
        using SetLabel_t = void (ConfigurableWindowTypeAccess::*)(const MyString&, const SimplifiedIndex&);
        using GetType_t = FieldType (ConfigurableWindowTypeAccess::*)(const SimplifiedIndex&) const;
        using SetType_t = void (ConfigurableWindowTypeAccess::*)(const FieldType&, const SimplifiedIndex&);
        using GetUsed_t = Bool (ConfigurableWindowTypeAccess::*)(const SimplifiedIndex&) const;
        using SetUsed_t = void (ConfigurableWindowTypeAccess::*)(const Bool&, const SimplifiedIndex&);

        FieldTypeInfo(const MyString& label, const FieldType& id, const DbStorageType& storageType,
                      GetIndexBound_t getMinSimplifiedIndex, GetIndexBound_t getMaxSimplifiedIndex,
                      GetFullIndex_t getFullIndex, GetSimplifiedIndex_t getSimplifiedIndex,
                      AppendAdditionalFields_t appendAdditionalFields, GetLabel_t getLabel, SetLabel_t setLabel,
                      GetType_t getType, SetType_t setType, GetUsed_t getUsed, SetUsed_t setUsed)
            : label(label), id(id), storageType(storageType), getMinSimplifiedIndex(getMinSimplifiedIndex),
              getMaxSimplifiedIndex(getMaxSimplifiedIndex), getFullIndex(getFullIndex),
              getSimplifiedIndex(getSimplifiedIndex), appendAdditionalFields(appendAdditionalFields),
              getLabel(getLabel), setLabel(setLabel), getType(getType), setType(setType), getUsed(getUsed),
              setUsed(setUsed)
        {
        }

        MyString label;
        FieldType id;
        DbStorageType storageType;
        GetIndexBound_t getMinSimplifiedIndex;
        GetIndexBound_t getMaxSimplifiedIndex;
        GetFullIndex_t getFullIndex;
        GetSimplifiedIndex_t getSimplifiedIndex;
        AppendAdditionalFields_t appendAdditionalFields;
        GetLabel_t getLabel;
        SetLabel_t setLabel;
        GetType_t getType;
        SetType_t setType;
        GetUsed_t getUsed;
        SetUsed_t setUsed;
    };

    // One field of a table type as the enumeration finds it; `type` as stored, save-history
    // flag included.
    struct TypeInfo_t {
        TypeInfo_t(const MyString& label, const FieldType& type, const SubTableId& subTableId,
                   const SubTableIndex& subTableIndex)
            : label(label), type(type), subTableId(subTableId), subTableIndex(subTableIndex) {}

        MyString label;
        FieldType type;
        SubTableId subTableId;
        SubTableIndex subTableIndex;
    };

    // A field reached from a base table through a relation path. Its binary form, stored
    // inside other configurations' buffers (little-endian, no version word): `valid` as one
    // byte (any non-zero byte reads as true), the path's own form, then the raw field type
    // (flag included), the table, the sub-table and the index, four bytes each.
    class FieldEntry_t : public Serialisable {
    public:
        // Not valid: the invalid path, type 1000000000, table and sub-table 2147483647, index
        // -1 (4294967295).
        FieldEntry_t();
        // Valid.
        FieldEntry_t(const RelationPath& path, const FieldType& type, const TableId& tableId,
                     const SubTableId& subTableId, const SubTableIndex& subTableIndex);
        FieldEntry_t(const FieldEntry_t&) = default;
        FieldEntry_t(FieldEntry_t&&) = default;
        FieldEntry_t& operator=(const FieldEntry_t&) = default;
        FieldEntry_t& operator=(FieldEntry_t&&) = default;
        ~FieldEntry_t() override = default;

        void Serialise(Buffer& target) const override;
        // Raises Buffer::InvalidIndex when the buffer ends first and the path's errors for a
        // damaged path; the entry is then unchanged.
        void Deserialise(const Buffer& source) override;

        bool valid;
        RelationPath path;
        FieldType type;
        TableId tableId;
        SubTableId subTableId;
        SubTableIndex subTableIndex;
    };

    // The form of a display string: 0 plain text, 1 HTML (any other value reads as plain).
    using StringMode_t = int32_t;

    // What a field type's display converter receives; it fills `result` (empty on entry).
    struct GetStringValueCallback_t {
        ConfigurableWindowDataAccess& dataAccess;
        FieldType type;
        SubTableId subTableId;
        SubTableIndex subTableIndex;
        StringMode_t mode;
        MyString result;
    };
    // What a field type's converter of database values receives; it fills `result`.
    struct GetStringValueFromDbValueCallback_t {
        MyString dbValue;
        FieldType type;
        StringMode_t mode;
        MyString result;
    };

    // Adds a plug-in's field type with its two converters (either may be empty). An id whose
    // parsed value is already registered raises MyHashTable's InvalidParameter ("Insert",
    // "Element already exists") and registers nothing.
    static void RegisterFieldType(const FieldTypeInfo& info, const Callback<GetStringValueCallback_t>& toString,
                                  const Callback<GetStringValueFromDbValueCallback_t>& fromDbValue);
    // The display text of a value as read from the database, by the converter registered with
    // a plug-in's type (the built-in types have none: their callers format them). A type
    // without converter raises MyHashTable's InvalidParameter ("Get", "Element not found"); an
    // empty converter gives the empty text.
    static MyString GetStringValueFromDbValue(const MyString& dbValue, const FieldType& type, StringMode_t mode);
    // The text users see of one field of `record`, by its type (parsed value). In HTML mode
    // (mode 1) the stored text of text-like fields and the names of value-list entries are
    // escaped (& < > "), so stored text never brings markup into the page; plain mode gives
    // them unchanged. Formatted text goes through the rich-text buffer; an image is written
    // as a JPEG file into the private temporary folder and shown through an <img> element
    // (plain mode: "N/A"). A plug-in type runs its display converter; a type neither built in
    // nor registered raises MyException ("Configuration", "GetStringValue", "Type not
    // allowed"). The record access's and the facades' errors pass through.
    //
    // Defined in the ConfigurationDisplay library (it needs the toolkit's core and rich-text
    // libraries); GUI thread only, with the toolkit's image handlers installed.
    static MyString GetStringValue(ConfigurableWindowDataAccess& record, FieldType type, SubTableId subTableId,
                                   SubTableIndex subTableIndex, StringMode_t mode);
    // True for the built-in types whose plain-mode text (GetStringValue, mode 0) is the stored
    // text of their entry as it is (the text bank's plain, multi-line, e-mail, telephone, fax,
    // integer, floating-point, bitwise and date-time types, and phonetic text): a list can
    // take their texts from a query of the stored entries. Defined beside GetStringValue.
    static bool ShowsStoredText(const FieldType& type);
    // The live list: the seventeen built-in types in their registration order, then the
    // plug-ins' types in theirs. Valid until the next registration.
    static const MyArray<FieldTypeInfo>& GetAllFieldTypes();
    // The descriptor registered under the parsed value of `type`; raises MyHashTable's
    // InvalidParameter ("Get", "Element not found") for none. Valid until the next
    // registration.
    static const FieldTypeInfo& GetFielTypeInfoById(const FieldType& type);
    // The same descriptor, or null for a type nobody registered (a stored field of a plug-in
    // no longer loaded). Valid until the next registration.
    static const FieldTypeInfo* FindFielTypeInfoById(const FieldType& type);

    // The used fields of the table, read afresh from its table type: grouped by field type in
    // registration order, each group by ascending simplified index. A used slot whose stored
    // type is no type of its bank is left out. A table without a table type raises MyArray's
    // InvalidParameter ("GetElement", "Invalid id : 0 (nb_elements : 0)"); the type access's
    // and the facades' errors pass through.
    static MyArray<TypeInfo_t> GetAllFieldsOfTAble(const TableId& tableId);
    // The first field of the table with that type (parsed value), sub-table and index, or
    // the "N/A" record (the translated label, type 0, sub-table 0, index 0) when none.
    static TypeInfo_t GetFieldInfo(const TableId& tableId, const FieldType& type, const SubTableId& subTableId,
                                   const SubTableIndex& subTableIndex);
    // The bank whose used slot at that sub-table and index the table's type stores with
    // `type` (parsed value): where a field of a type nobody registered is kept. False for none
    // (and for a table without a table type); the type access's and the facades' errors pass
    // through.
    static bool FindStoredBank(const TableId& tableId, const FieldType& type, const SubTableId& subTableId,
                               const SubTableIndex& subTableIndex, DbStorageType& storage);

    // Built by the singleton registry only.
    Configuration();
    virtual ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

private:
    static Configuration& GetInstance();

    // The name of the value-list entry `valueId` of the field, from the cache (the field's
    // list is read on first use, and again while it is empty); "N/A" for an id without local
    // id or not in the list.
    MyString GetTableEntry(const TableId& tableId, const SubTableId& subTableId, const SubTableIndex& subTableIndex,
                           const DbId& valueId);
    // Any change of a value list drops the whole cache.
    static void OnTableContentChanged(void* data, void* self);

    // Descriptors in registration order. The index holds positions in this list, not
    // pointers, so an entry designates its descriptor however the list grows.
    MyArray<FieldTypeInfo> fieldTypes;
    MyHashTable<FieldType, uint32_t, &FieldType::HashFunction> fieldTypesById;
    MyHashTable<FieldType, Callback<GetStringValueCallback_t>, &FieldType::HashFunction> stringValueCallbacks;
    MyHashTable<FieldType, Callback<GetStringValueFromDbValueCallback_t>, &FieldType::HashFunction> dbValueCallbacks;

    using EntryNames_t = MyHashTable<DbId, MyString, &DbId::HashNormalId>;
    using IndexEntries_t = MyHashTable<SubTableIndex, EntryNames_t, &SubTableIndex::HashFunction>;
    using SubTableEntries_t = MyHashTable<SubTableId, IndexEntries_t, &SubTableId::HashFunction>;
    // Value-list entry names by table, sub-table, index and entry row id.
    MyHashTable<TableId, SubTableEntries_t, &TableId::HashFunction> tableEntriesCache;
    uint32_t tableContentCallbackId = 0;
    bool subscribedToTableContent = false;
};

}  // namespace ConfigurableWindow
