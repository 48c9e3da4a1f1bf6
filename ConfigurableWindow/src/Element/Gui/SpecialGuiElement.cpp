/*
 * Gives layout elements that are not built from a field definition row their stored identity: a
 * special entry type and a handled table. Saving and deletion follow the same pattern as for field
 * entries, but go through the special entry table and the window's separate deletion list.
 */
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

// Numbered separately from the normal entry types, which also start at -1, so an id has meaning
// only together with its kind of element.
const SpecialEntryType SpecialGuiElement::TabbedSearchType = SpecialEntryType::From(-1);
const SpecialEntryType SpecialGuiElement::WindowContainerType = SpecialEntryType::From(-2);
const SpecialEntryType SpecialGuiElement::TextActionButtonType = SpecialEntryType::From(-3);
const SpecialEntryType SpecialGuiElement::BitmapActionButtonType = SpecialEntryType::From(-4);
const SpecialEntryType SpecialGuiElement::HtmlWindowType = SpecialEntryType::From(-5);
const SpecialEntryType SpecialGuiElement::DateSelectionType = SpecialEntryType::From(-6);
const SpecialEntryType SpecialGuiElement::TableContentCopyType = SpecialEntryType::From(-7);

SpecialGuiElement::SpecialGuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                     SizerElement* parent, bool extendable, const DbId& id, SpecialEntryType type,
                                     TableId table)
    : GuiElement(window, configurator, parent, extendable,
                 ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(id),
                 SPECIAL_GUI_ELEMENT),
      handledTable(table), specialEntryType(type)
{
}

DbId SpecialGuiElement::SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                                       uint32_t displayOrder)
{
    // The callback adds only the entry type; handledTable is not written here.
    return WriteElementRow<ConfigurableWindowGUISpecialEntryAccess>(
        row, parentSizer, windowEntry, displayOrder,
        [&](ConfigurableWindowGUISpecialEntryAccess& access) { access.SetSpecialEntryType(specialEntryType); });
}

void SpecialGuiElement::MarkNodeForDeletion()
{
    // Only an element with a stored row is queued; one still at NEW_ID has none to delete.
    if (handledId == DbId(DbId::NEW_ID))
        return;
    window->AppendSpecialGuiElementForDeletion(handledId);
}

}  // namespace ConfigurableWindow
