#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/Bool.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyString.h"

class wxWindow;

// One table type with all its field definitions in memory: the table-type row (this object)
// and, per bank, one definition row per sub-table, read-only sub-tables -1 .. -R and writable
// ones 0 .. W-1, the counts R and W read from the type row. A field slot of a bank is named
// by one simplified index: with n the bank's width (text 10, phonetic text 5, table link 5,
// buffer 1), s >= 0 is sub-table s / n, slot s mod n, and s < 0 is, with t = -1 - s,
// sub-table -1 - t / n, slot t mod n. A bank spans -(R x n) .. W x n - 1.
//
// It reflects the rows as they were at construction plus this object's own changes; the
// setters change memory only, until Save. Works in both modes (through the facades). GUI
// thread only.
class ConfigurableWindowTypeAccess : public ConfigurableWindowTableTypeAccess {
public:
    using FullIndex_t = ConfigurableWindow::Configuration::FullIndex_t;
    using SimplifiedIndex = ConfigurableWindow::SimplifiedIndex;
    using SubTableId = ConfigurableWindow::SubTableId;
    using SubTableIndex = ConfigurableWindow::SubTableIndex;
    using FieldType = ConfigurableWindow::FieldType;
    using TableId = ConfigurableWindow::TableId;

    // Called with the bank (its storage type), the table and the new sub-table when an
    // append of additional fields has stored the sub-table's definition, inside the append's
    // transaction: the live-record registry installs it to give every open record of the
    // table its row for the new sub-table. An exception from it undoes the append.
    using SubTableAddedHook_t = void (*)(const ConfigurableWindow::DbStorageType& bank, const TableId& tableId,
                                         const SubTableId& subTableId);
    // Installs `hook` for the process (null: none); returns the previous one.
    static SubTableAddedHook_t SetSubTableAddedHook(SubTableAddedHook_t hook);

    // Regenerates the readable views of the local cache and their description (see
    // ViewGenerator::GenerateViews; nothing in remote mode). `parent` is not used and may be
    // null.
    static void GenerateViews(wxWindow* parent);

    // Loads the type row and every definition row of its banks (text, phonetic text, buffer,
    // table; read-only sub-tables first). Raises MyException ("ConfigurableWindowTypeAccess",
    // "ctor", "Cannot instanciate a new element") for an id whose local id is -1, MyArray's
    // InvalidParameter ("GetElement", "Invalid id : 0 (nb_elements : 0)") for a sub-table the
    // type row counts but no definition row holds; the facades' errors pass through.
    explicit ConfigurableWindowTypeAccess(const DbId& typeId);
    ~ConfigurableWindowTypeAccess();

    MyString GetType() const { return GetName(); }
    TableId GetTypeID() const { return GetTableId(); }
    // The table's type rows (construct from the first one's id), and every type row.
    static MyArray<CacheConfigurableWindowTableTypeAccess::GetByIdResult_t> GetById(const TableId& tableId)
    {
        return GetByTableId(tableId);
    }
    static MyArray<CacheConfigurableWindowTableTypeAccess::GetAllResult_t> GetAll()
    {
        return ConfigurableWindowTableTypeAccess::GetAll();
    }

    // Saves the type row, then every definition row (text, phonetic text, buffer, table; each
    // bank newest sub-table first). No transaction: a failure leaves the rows before it saved.
    void Save(bool insertNew);
    // Removes every definition row (same order), then the type row. No transaction.
    void Remove();

    // The label of the slot (sub-table, index) in the bank of `type` (parsed value): the text
    // bank for the plain, multi-line, formatted, e-mail, telephone, boolean, date, optional
    // date, time, integer, floating-point and bitwise types, the phonetic-text and table-link
    // banks for theirs; "Custom" for every other type. An index of n or more reads a slot of
    // a following sub-table.
    MyString GetEntryLabel(const FieldType& type, const SubTableId& subTableId, const SubTableIndex& index) const;

    // Per bank: the bounds of its simplified indexes (Min 0 and Max -1 for a bank without
    // sub-tables), the two conversions, the slot's label, type (as stored, flag included) and
    // used flag with their setters, and the append of one writable sub-table. A simplified
    // index outside the bounds raises MyDictionary's NotFound ("Get", "MyDictionary::Get :
    // element does not exist").
    //
    // The append, in one transaction of the definition table: stores a new definition row for
    // sub-table W with every slot unused, tells the sub-table-added hook, then counts it in the
    // type row (in memory: the caller saves the type) and holds it. When a step fails the
    // transaction is rolled back and counts and definitions stay as they were; the error
    // passes on.
    SimplifiedIndex GetTextEntriesLabelsMinSimplifiedIndex() const;
    SimplifiedIndex GetTextEntriesLabelsMaxSimplifiedIndex() const;
    static FullIndex_t GetTextEntriesFullIndex(const SimplifiedIndex& index);
    static SimplifiedIndex GetTextEntriesSimplifiedIndex(const FullIndex_t& index);
    MyString GetTextEntriesLabels(const SimplifiedIndex& index) const;
    FieldType GetTextEntriesTypes(const SimplifiedIndex& index) const;
    Bool GetTextEntriesUsed(const SimplifiedIndex& index) const;
    void SetTextEntriesLabels(const MyString& value, const SimplifiedIndex& index);
    void SetTextEntriesTypes(const FieldType& value, const SimplifiedIndex& index);
    void SetTextEntriesUsed(const Bool& value, const SimplifiedIndex& index);
    void AppendTextEntriesAdditionalFields();

    SimplifiedIndex GetPhoneticTextEntriesLabelsMinSimplifiedIndex() const;
    SimplifiedIndex GetPhoneticTextEntriesLabelsMaxSimplifiedIndex() const;
    static FullIndex_t GetPhoneticTextEntriesFullIndex(const SimplifiedIndex& index);
    static SimplifiedIndex GetPhoneticTextEntriesSimplifiedIndex(const FullIndex_t& index);
    MyString GetPhoneticTextEntriesLabels(const SimplifiedIndex& index) const;
    FieldType GetPhoneticTextEntriesTypes(const SimplifiedIndex& index) const;
    Bool GetPhoneticTextEntriesUsed(const SimplifiedIndex& index) const;
    void SetPhoneticTextEntriesLabels(const MyString& value, const SimplifiedIndex& index);
    void SetPhoneticTextEntriesTypes(const FieldType& value, const SimplifiedIndex& index);
    void SetPhoneticTextEntriesUsed(const Bool& value, const SimplifiedIndex& index);
    void AppendPhoneticTextEntriesAdditionalFields();

    SimplifiedIndex GetTableEntriesLabelsMinSimplifiedIndex() const;
    SimplifiedIndex GetTableEntriesLabelsMaxSimplifiedIndex() const;
    static FullIndex_t GetTableEntriesFullIndex(const SimplifiedIndex& index);
    static SimplifiedIndex GetTableEntriesSimplifiedIndex(const FullIndex_t& index);
    MyString GetTableEntriesLabels(const SimplifiedIndex& index) const;
    FieldType GetTableEntriesTypes(const SimplifiedIndex& index) const;
    Bool GetTableEntriesUsed(const SimplifiedIndex& index) const;
    void SetTableEntriesLabels(const MyString& value, const SimplifiedIndex& index);
    void SetTableEntriesTypes(const FieldType& value, const SimplifiedIndex& index);
    void SetTableEntriesUsed(const Bool& value, const SimplifiedIndex& index);
    void AppendTableEntriesAdditionalFields();

    SimplifiedIndex GetBufferEntriesLabelsMinSimplifiedIndex() const;
    SimplifiedIndex GetBufferEntriesLabelsMaxSimplifiedIndex() const;
    static FullIndex_t GetBufferEntriesFullIndex(const SimplifiedIndex& index);
    static SimplifiedIndex GetBufferEntriesSimplifiedIndex(const FullIndex_t& index);
    MyString GetBufferEntriesLabels(const SimplifiedIndex& index) const;
    FieldType GetBufferEntriesTypes(const SimplifiedIndex& index) const;
    Bool GetBufferEntriesUsed(const SimplifiedIndex& index) const;
    void SetBufferEntriesLabels(const MyString& value, const SimplifiedIndex& index);
    void SetBufferEntriesTypes(const FieldType& value, const SimplifiedIndex& index);
    void SetBufferEntriesUsed(const Bool& value, const SimplifiedIndex& index);
    void AppendBufferEntriesAdditionalFields();

    // The definition rows of one bank by sub-table; owns them.
    template <class Definition>
    class Definitions {
    public:
        Definitions() = default;
        Definitions(const Definitions&) = delete;
        Definitions& operator=(const Definitions&) = delete;
        ~Definitions() { Clear(); }

        // Deletes every row object, newest sub-table first.
        void Clear();

        MyDictionary<SubTableId, Definition*> rows;
    };

private:
    struct TextBank;
    struct PhoneticTextBank;
    struct TableBank;
    struct BufferBank;

    template <class Bank>
    void LoadBank();
    template <class Bank>
    SimplifiedIndex MinIndex() const;
    template <class Bank>
    SimplifiedIndex MaxIndex() const;
    template <class Bank>
    typename Bank::Definition& Slot(const SimplifiedIndex& index, SubTableIndex& slot) const;
    template <class Bank>
    void AppendSubTable();
    template <class Bank, class Operation>
    void ForEachDefinition(Operation operation);

    Definitions<ConfigurableWindowTableTypeTextAccess> textDefinitions;
    Definitions<ConfigurableWindowTableTypePhoneticTextAccess> phoneticTextDefinitions;
    Definitions<ConfigurableWindowTableTypeBufferAccess> bufferDefinitions;
    Definitions<ConfigurableWindowTableTypeTableAccess> tableDefinitions;
};
