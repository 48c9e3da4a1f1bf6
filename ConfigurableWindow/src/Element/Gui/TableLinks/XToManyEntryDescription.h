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

// Appends the entry's JSON object and HTML table skeleton to `generated` (whose element
// configuration the caller has filled), taking the next element number. `columns` is the
// list's field selection, `settings` the entry's own. The tabbed form lists the category
// values when exactly one category field is chosen, and always writes the suppression form;
// the plain form of a many-to-many relation writes the unlink form instead.
void DescribeXToManyEntry(const XToManyRelation_t& relation, const GridCellFieldsSelector::DatabaseValue_t& columns,
                          const XToManyEntry::Parameters_t& settings, bool tabbed,
                          HtmlGeneratorGeneratedData_t& generated);

}  // namespace ConfigurableWindow
