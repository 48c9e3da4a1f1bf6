/*
 * Base for elements that list or show records linked to the current one. A derived element passes
 * its relation and kind to the constructor; the getters then expose them to the rest of the
 * window, and the two overridden persistence methods use them to save or remove its row.
 */
#pragma once

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"

namespace ConfigurableWindow {

// The base of the relation entries, built from a TableLinkEntry row: the records linked to the
// current one through `relationId`, reached from the window's main table by `relationPath`.
class TableLinkElement : public GuiElement {
public:
    static const TableLinkEntryType NormalXToManyType;
    static const TableLinkEntryType TabbedXToManyType;
    static const TableLinkEntryType SearchResultType;
    static const TableLinkEntryType OneToXTxtType;
    static const TableLinkEntryType NormalManyToXType;
    static const TableLinkEntryType TabbedManyToXType;
    static const TableLinkEntryType ZeroOrOneToXType;
    static const TableLinkEntryType OneToXChoiceType;
    static const TableLinkEntryType ThumbSearchResultType;
    static const TableLinkEntryType XToZeroOrOneType;

    TableLinkElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const DbId& id, const RelationPath& path, RelationId relation, TableId table,
                     TableLinkEntryType type);

    // Returns the id given by the row writer.
    DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                        uint32_t displayOrder) override;
    void MarkNodeForDeletion() override;
    TableId GetHandledTableTypeId() const override { return handledTable; }
    // Returns a reference to the member, valid only as long as the element lives. SaveConfigToDb
    // also reads the path through this virtual getter, so an override changes what is stored.
    const RelationPath& GetHandledRelationPath() const override { return relationPath; }

    RelationId GetHandledRelationId() const { return relationId; }
    TableLinkEntryType GetTableLinkType() const { return tableLinkEntryType; }

protected:
    // Filled by the constructor and open to derived classes. A later change to the relation or the
    // kind reaches the database at the next save, whereas a change to handledTable is not written
    // by SaveConfigToDb.
    TableId handledTable;
    RelationPath relationPath;
    RelationId relationId;
    TableLinkEntryType tableLinkEntryType;
};

}  // namespace ConfigurableWindow
