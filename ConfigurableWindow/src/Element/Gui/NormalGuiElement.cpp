/*
 * Ties a layout element to one field of a table and writes that tie back when the layout is saved.
 * The constructor copies the field's coordinates from the definition row and derives the storage
 * type; change notifications, default search values and the default label are then matched or
 * looked up with those copies. Saving and deletion concern the element's definition row, not the
 * record being shown.
 */
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

// These ids are of the type SaveConfigToDb stores in a definition row, so renumbering one would
// change what rows already saved mean.
const NormalEntryType NormalGuiElement::TextType = NormalEntryType::From(-1);
const NormalEntryType NormalGuiElement::MultiLineTextType = NormalEntryType::From(-2);
const NormalEntryType NormalGuiElement::FormattedTextType = NormalEntryType::From(-3);
const NormalEntryType NormalGuiElement::EMailType = NormalEntryType::From(-4);
const NormalEntryType NormalGuiElement::PhoneNrType = NormalEntryType::From(-5);
const NormalEntryType NormalGuiElement::BooleanType = NormalEntryType::From(-6);
const NormalEntryType NormalGuiElement::DateType = NormalEntryType::From(-7);
const NormalEntryType NormalGuiElement::OptionalDateType = NormalEntryType::From(-8);
const NormalEntryType NormalGuiElement::HourType = NormalEntryType::From(-9);
const NormalEntryType NormalGuiElement::TableType = NormalEntryType::From(-10);
const NormalEntryType NormalGuiElement::FaxNrType = NormalEntryType::From(-11);
const NormalEntryType NormalGuiElement::ImageType = NormalEntryType::From(-12);
const NormalEntryType NormalGuiElement::IntegerType = NormalEntryType::From(-13);
const NormalEntryType NormalGuiElement::FloatType = NormalEntryType::From(-14);
const NormalEntryType NormalGuiElement::TableSearchType = NormalEntryType::From(-15);
const NormalEntryType NormalGuiElement::SpinCtrlType = NormalEntryType::From(-16);
const NormalEntryType NormalGuiElement::BitwiseBooleanType = NormalEntryType::From(-17);

NormalGuiElement::NormalGuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   const Row_t& row, bool extendable)
    : GuiElement(window, configurator, parent, extendable,
                 ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id), NORMAL_GUI_ELEMENT),
      definitionRow(row),
      field(row.FieldRelationPath, row.FieldType, row.FieldTableId, row.FieldSubTableId, row.FieldSubTableIndex),
      storageType(Configuration::GetFielTypeInfoById(row.FieldType).storageType)
{
    // Runs once field and storageType are set, since it passes both on. The sub-table index is not
    // part of the registration, so telling one index from another is left to OnElementChanged.
    window->GetConfigurableWindow()->RegisterMonitoredFields(field.path, field.tableId, storageType, field.subTableId);
}

DbId NormalGuiElement::SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                                      uint32_t displayOrder)
{
    // The callback fills in only the columns that describe the field; the row, its parent sizer,
    // window entry and display order go through WriteElementRow.
    return WriteElementRow<ConfigurableWindowGUIEntryAccess>(
        row, parentSizer, windowEntry, displayOrder, [&](ConfigurableWindowGUIEntryAccess& access) {
            access.SetFieldRelationPath(field.path);
            access.SetFieldTableId(field.tableId);
            access.SetFieldSubTableId(field.subTableId);
            access.SetFieldSubTableIndex(field.subTableIndex);
            access.SetFieldType(field.type);
            access.SetNormalEntryType(definitionRow.NormalEntryType);
        });
}

void NormalGuiElement::MarkNodeForDeletion()
{
    // An element still carrying NEW_ID has no stored row, so there is nothing to hand to the
    // window for deletion.
    if (handledId == DbId(DbId::NEW_ID))
        return;
    window->AppendNormalGuiElementForDeletion(handledId);
}

void NormalGuiElement::SetDefaultSearchParameterValue(const Configuration::FieldEntry_t& other, const Buffer& value)
{
    if (!window->GetIsForSearch())
        return;
    // All five coordinates must agree: a value meant for sub-table index 2 leaves an entry on
    // index 3 of the same sub-table alone.
    if (other.path == GetHandledRelationPath() && other.type.ParsedVal() == field.type.ParsedVal() &&
        other.tableId == field.tableId && other.subTableId == field.subTableId &&
        other.subTableIndex == field.subTableIndex) {
        OnSetDefaultSearchParameterValue(value);
    }
}

void NormalGuiElement::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                        SubTableId subTable, SubTableIndex index)
{
    // Matches on the storage type rather than the field type, because a notification carries no
    // field type.
    if (table == field.tableId && storage == storageType && subTable == field.subTableId &&
        index == field.subTableIndex && path == field.path) {
        ChangeEntry();
    }
}

MyString NormalGuiElement::GetDefaultName()
{
    ConfigurableWindowTypeAccess& types = window->GetTypeAccessor(GetHandledTableTypeId());
    const Configuration::FieldTypeInfo& info = Configuration::GetFielTypeInfoById(field.type);
    // Sub-table id and index are folded into the single index that the label getter takes;
    // getLabel is a pointer to a member function, called on the accessor of the field's table
    // type.
    const SimplifiedIndex index = info.getSimplifiedIndex(Configuration::FullIndex_t(field.subTableId, field.subTableIndex));
    return (types.*info.getLabel)(index);
}

}  // namespace ConfigurableWindow
