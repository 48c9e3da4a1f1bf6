#pragma once

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

// The relation a to-many entry's definition row lists, as its description needs it.
struct XToManyRelation_t {
    RelationId relation;
    RelationPath path;  // from the window's table to the relation's source table
    RelationType type;
    TableId sourceTable;  // Table1Id: the shown record's
    TableId targetTable;  // Table2Id: the listed records'
};

// Reads the relation of the table-link row `tableLinkRow` and its first type row. False when
// the relation has no type row: the entry then has no description (the rest of the window's
// still has). What the record access raises for a missing row passes.
bool ReadXToManyRelation(const DbId& tableLinkRow, XToManyRelation_t& relation);

// What a to-many or many-to-X description reads of a row's display data: its element record
// (into `generated`), the list's columns, then the to-many settings (`table1` and `table2` the
// relation's ends; the category field only when `tabbed`).
struct XToManyDescriptionInput_t {
    GridCellFieldsSelector::DatabaseValue_t columns;
    XToManyEntry::Parameters_t settings;
};
XToManyDescriptionInput_t ReadXToManyDescriptionInput(const Buffer& configuration, const TableId& table1,
                                                      const TableId& table2, bool tabbed,
                                                      HtmlGeneratorGeneratedData_t& generated);

// Appends the entry's JSON object and HTML table skeleton to `generated` (whose element
// configuration the caller has filled), taking the next element number. `columns` is the
// list's field selection, `settings` the entry's own. The tabbed form lists the category
// values when exactly one category field is chosen, and always writes the suppression form;
// the plain form of a many-to-many relation writes the unlink form instead.
void DescribeXToManyEntry(const XToManyRelation_t& relation, const GridCellFieldsSelector::DatabaseValue_t& columns,
                          const XToManyEntry::Parameters_t& settings, bool tabbed,
                          HtmlGeneratorGeneratedData_t& generated);

// The many-to-X entry's JSON object, seen from the relation's Table2 end: the listed table is
// Table1, the link forward, and only unlinking is offered (`settings.canSuppress` and its
// confirmation). The tabbed form gives its columns alone. No HTML.
void DescribeManyToXEntry(const XToManyRelation_t& relation, const GridCellFieldsSelector::DatabaseValue_t& columns,
                          const XToManyEntry::Parameters_t& settings, bool tabbed,
                          HtmlGeneratorGeneratedData_t& generated);

}  // namespace ConfigurableWindow
