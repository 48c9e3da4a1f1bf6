/*
 * Keeps the relation that a linked-records element follows, and carries it to the database when
 * the window's layout is saved. Saving goes through the shared element-row writer, to which this
 * class adds its own columns; removal is only announced to the window, which collects the ids.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"

#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

// SaveConfigToDb stores these numbers in the rows, so changing one would give rows already saved
// another kind.
const TableLinkEntryType TableLinkElement::NormalXToManyType = TableLinkEntryType::From(-1);
const TableLinkEntryType TableLinkElement::TabbedXToManyType = TableLinkEntryType::From(-2);
const TableLinkEntryType TableLinkElement::SearchResultType = TableLinkEntryType::From(-3);
const TableLinkEntryType TableLinkElement::OneToXTxtType = TableLinkEntryType::From(-4);
const TableLinkEntryType TableLinkElement::NormalManyToXType = TableLinkEntryType::From(-5);
const TableLinkEntryType TableLinkElement::TabbedManyToXType = TableLinkEntryType::From(-6);
const TableLinkEntryType TableLinkElement::ZeroOrOneToXType = TableLinkEntryType::From(-7);
const TableLinkEntryType TableLinkElement::OneToXChoiceType = TableLinkEntryType::From(-8);
const TableLinkEntryType TableLinkElement::ThumbSearchResultType = TableLinkEntryType::From(-9);
const TableLinkEntryType TableLinkElement::XToZeroOrOneType = TableLinkEntryType::From(-10);

// The base receives the result of the foreign-key call rather than the id as passed in.
TableLinkElement::TableLinkElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   const DbId& id, const RelationPath& path, RelationId relation, TableId table,
                                   TableLinkEntryType type)
    : GuiElement(window, configurator, parent, true,
                 ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK(id), TABLE_LINK_ELEMENT),
      handledTable(table), relationPath(path), relationId(relation), tableLinkEntryType(type)
{
}

DbId TableLinkElement::SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                                      uint32_t displayOrder)
{
    // The row, parent, window entry and order are handed to WriteElementRow; the callback sets
    // only what is specific to a link. The handled table is not among the columns set here.
    return WriteElementRow<ConfigurableWindowTableLinkEntryAccess>(
        row, parentSizer, windowEntry, displayOrder, [&](ConfigurableWindowTableLinkEntryAccess& access) {
            access.SetTableLinkEntryType(tableLinkEntryType);
            access.SetFieldRelationPath(GetHandledRelationPath());
            access.SetFieldRelationId(relationId);
        });
}

void TableLinkElement::MarkNodeForDeletion()
{
    // An element that still has the new-record id was never saved, so there is no row to delete.
    if (handledId == DbId(DbId::NEW_ID))
        return;
    window->AppendTableLinkElementForDeletion(handledId);
}

}  // namespace ConfigurableWindow
