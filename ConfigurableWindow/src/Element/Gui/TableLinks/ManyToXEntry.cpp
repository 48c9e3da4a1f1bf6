/*
 * Builds and describes the element that lists the Table1 records linked to a window's record, when
 * that record stands on the relation's Table2 side. Both factories go through Instanciate, which
 * takes the two tables from the relation's type row and hands them to the XToManyEntry base, where
 * the listing is done. The description functions turn the stored configuration into columns and
 * settings and pass them to DescribeManyToXEntry. Removing an item deletes the link row through
 * the relation data access.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntryDescription.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

TableLinkElement* ManyToXEntry::Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                            SizerElement* parent,
                                            const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                            TableLinkEntryType type, bool tabbed)
{
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.FieldRelationId);
    if (types.GetSize() == 0)
        return nullptr;
    // Element 0 exists only because of the size check above; further type rows, if there were any,
    // are not looked at.
    const auto& first = types.GetElement(0);
    // The tables go in crosswise, Table2 as the own table and Table1 as the listed one. With
    // Table1Id 10 and Table2Id 20, a window on table 20 lists records of table 10; exchanging them
    // would list the window's own side.
    return new ManyToXEntry(window, configurator, parent, true, row, true, row.FieldRelationId, first.Table2Id,
                            first.Table1Id, tabbed, type);
}

// Adds no state of its own: the arguments go to the base unchanged, followed by three fixed flags
// that callers of this class cannot choose.
ManyToXEntry::ManyToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           bool flag, const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                           bool showAdd, RelationId relation, TableId ownTable, TableId listedTable, bool tabbed,
                           TableLinkEntryType type)
    : XToManyEntry(window, configurator, parent, flag, row, showAdd, relation, ownTable, listedTable, tabbed, type,
                   false, false, true)
{
}

ManyToXEntry::~ManyToXEntry() = default;

TableLinkElement* ManyToXEntry::InstanciateNormal(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                  TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, false);
}

TableLinkElement* ManyToXEntry::InstanciateTabbed(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                  TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, true);
}

bool ManyToXEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseListForm(parent, TableLinkElement::NormalManyToXType, TableLinkElement::TabbedManyToXType, type);
}

void ManyToXEntry::HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    XToManyRelation_t relation;
    // Comes first because the relation's source and target tables are needed to read the
    // configuration below. On failure `generated` is left as it was received.
    if (!ReadXToManyRelation(data.id, relation))
        return;
    const XToManyDescriptionInput_t input =
        ReadXToManyDescriptionInput(data.configuration, relation.sourceTable, relation.targetTable, false, generated);
    DescribeManyToXEntry(relation, input.columns, input.settings, false, generated);
}

void ManyToXEntry::HtmlGeneratorTabbed(const HtmlGeneratorTableLinkElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    // Invalid table ids and a default-constructed relation take the place of the real ones, so
    // `data.id` is not used and the description rests on the configuration alone.
    const XToManyDescriptionInput_t input = ReadXToManyDescriptionInput(
        data.configuration, Configuration::INVALID_TABLE_ID, Configuration::INVALID_TABLE_ID, false, generated);
    DescribeManyToXEntry(XToManyRelation_t(), input.columns, input.settings, true, generated);
}

MyString ManyToXEntry::GetDefaultName()
{
    return TableRelation::GetDependencyToName(GetTableAssociationType());
}

void ManyToXEntry::SuppressItem(const DbId& entry, const DbId& link)
{
    (void)entry;
    // The row is opened by `link`, the identity of the relation row; `entry` is the listed record
    // and would address the wrong table here.
    ConfigurableWindowRelationDataAccess row(link);
    row.Remove();
}

}  // namespace ConfigurableWindow
