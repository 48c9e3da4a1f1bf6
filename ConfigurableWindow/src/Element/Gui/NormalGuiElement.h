#pragma once

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"

namespace ConfigurableWindow {

// The base of the field entries: built from a GUIEntry definition row, it shows one field of
// the record and registers that field with the window's data handler when it is built.
class NormalGuiElement : public GuiElement {
public:
    using Row_t = CacheConfigurableWindowGUIEntryAccess::GetBySizerResult_t;

    static const NormalEntryType TextType;
    static const NormalEntryType MultiLineTextType;
    static const NormalEntryType FormattedTextType;
    static const NormalEntryType EMailType;
    static const NormalEntryType PhoneNrType;
    static const NormalEntryType BooleanType;
    static const NormalEntryType DateType;
    static const NormalEntryType OptionalDateType;
    static const NormalEntryType HourType;
    static const NormalEntryType TableType;
    static const NormalEntryType FaxNrType;
    static const NormalEntryType ImageType;
    static const NormalEntryType IntegerType;
    static const NormalEntryType FloatType;
    static const NormalEntryType TableSearchType;
    static const NormalEntryType SpinCtrlType;
    static const NormalEntryType BitwiseBooleanType;

    // Raises MyHashTable's InvalidParameter for a field type that is not registered.
    NormalGuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row, bool extendable);

    DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                        uint32_t displayOrder) override;
    void MarkNodeForDeletion() override;
    // Only in a search window, for this element's field (save-history flag ignored).
    void SetDefaultSearchParameterValue(const Configuration::FieldEntry_t& field, const Buffer& value) override;
    void Cleanup() override {}
    // Refreshes for a change of this element's own field only.
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                          SubTableIndex index) override;
    TableId GetHandledTableTypeId() const override { return field.tableId; }
    const RelationPath& GetHandledRelationPath() const override { return field.path; }

    virtual void OnSetDefaultSearchParameterValue(const Buffer& value) = 0;

    NormalEntryType GetHandledGUIEntryTypeID() const { return definitionRow.NormalEntryType; }
    FieldType GetHandledEntryTypeID() const { return field.type; }
    SubTableId GetHandledEntryTypeTableIndex() const { return field.subTableId; }
    SubTableIndex GetHandledEntryTypeIndex() const { return field.subTableIndex; }
    DbStorageType GetHandledEntryStorageType() const { return storageType; }
    const Configuration::FieldEntry_t& GetField() const { return field; }

protected:
    // The field's label in its table type.
    MyString GetDefaultName() override;

    Row_t definitionRow;
    Configuration::FieldEntry_t field;
    DbStorageType storageType;
};

}  // namespace ConfigurableWindow
