/*
 * Turns a few single-choice answers into one field entry by keeping parallel lists, so that a row
 * number alone identifies a table and then a path. Select puts the linked tables first and the
 * caller's additional tables after them, and later the relation paths before the additional
 * labels; both decisions rest on that order. SelectInTable is its last step and can also be called
 * alone when table and path are already known. The small record of label and table writes and
 * reads itself in one fixed order.
 */
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

FieldSelector::AdditionalTableInfo_t::AdditionalTableInfo_t() : table(Configuration::INVALID_TABLE_ID) {}

FieldSelector::AdditionalTableInfo_t::AdditionalTableInfo_t(const MyString& label, const TableId& table)
    : label(label), table(table)
{
}

bool FieldSelector::AdditionalTableInfo_t::operator!=(const AdditionalTableInfo_t& other) const
{
    return label != other.label || table != other.table;
}

void FieldSelector::AdditionalTableInfo_t::Serialise(Buffer& target) const
{
    label.Serialise(target);
    table.Serialise(target);
}

// Both parts are read into locals and assigned only after the second read has succeeded, which is
// what keeps the record whole when a reader raises halfway.
void FieldSelector::AdditionalTableInfo_t::Deserialise(const Buffer& source)
{
    MyString readLabel;
    readLabel.Deserialise(source);
    TableId readTable = Configuration::INVALID_TABLE_ID;
    readTable.Deserialise(source);
    label = readLabel;
    table = readTable;
}

}  // namespace ConfigurableWindow

// ---- the choice --------------------------------------------------------------------------

namespace ConfigurableWindow {

Configuration::FieldEntry_t FieldSelector::Select(wxWindow* parent, TableId mainTable,
                                                  const MyArray<FieldType>& allowedTypes,
                                                  const MyArray<AdditionalTableInfo_t>& additionalTables)
{
    const MyString caption = TranslatedString("Ajout d'un champ");
    const MyArray<TableRelation::TableInfo_t> linked = Choosers::LinkedTables(mainTable);
    // The full list is kept beside the distinct one: the distinct list fills the table step, while
    // the path step needs every entry of the chosen table.
    const MyArray<TableRelation::TableInfo_t> distinct = Choosers::Distinct(linked);

    MyArray<TableId> offered;
    for (uint32_t i = 0; i < distinct.GetSize(); ++i)
        offered.AddElement(distinct.GetElement(i).table);
    // Marks the border between the two origins. With 3 linked tables and 2 further ones, rows 0 to
    // 2 are linked and rows 3 and 4 come from the caller, so the linked tables must be added
    // first.
    const uint32_t linkedCount = offered.GetSize();
    // A table that is already linked gets no second row here; its label still shows up in the path
    // step.
    for (uint32_t i = 0; i < additionalTables.GetSize(); ++i)
        if (!offered.Exists(additionalTables.GetElement(i).table))
            offered.AddElement(additionalTables.GetElement(i).table);
    if (offered.GetSize() == 0)
        return Configuration::FieldEntry_t();

    // Every text before the dialog: a table without a type row raises here.
    MyArray<MyString> tableNames;
    for (uint32_t i = 0; i < offered.GetSize(); ++i)
        tableNames.AddElement(ConfigurableWindowTableTypeAccess::GetByTableId(offered.GetElement(i)).GetElement(0).Name);
    const int tableRow =
        Choosers::ChooseRow(parent, TranslatedString("Veuillez selectionner la table de l'element a ajouter :"), caption, tableNames);
    if (tableRow < 0)
        return Configuration::FieldEntry_t();
    const TableId chosen = offered.GetElement(static_cast<uint32_t>(tableRow));

    MyArray<RelationPath> paths;
    // A table offered only by the caller has no relation path to look up, so the paths stay empty
    // and its labels alone fill the next step.
    if (static_cast<uint32_t>(tableRow) < linkedCount)
        paths = Choosers::PathsTo(linked, chosen);
    MyArray<MyString> pathTexts = Choosers::TextsOf(paths, &TableRelation::GetPathDisplayName);
    // Labels go after the paths, one for each additional entry with this table. Two paths and one
    // label give rows 0 and 1 for the paths and row 2 for the label; row 2 is not below the path
    // count and so yields the empty path.
    for (uint32_t i = 0; i < additionalTables.GetSize(); ++i)
        if (additionalTables.GetElement(i).table == chosen)
            pathTexts.AddElement(additionalTables.GetElement(i).label);

    int pathRow = 0;
    if (pathTexts.GetSize() == 0)
        return Configuration::FieldEntry_t();
    // A single way to reach the table is taken without a question, pathRow staying 0.
    if (pathTexts.GetSize() > 1) {
        pathRow = Choosers::ChooseRow(parent, TranslatedString("Veuillez selectionner le chemin d'acces a l'element a ajouter :"),
                                      caption, pathTexts);
        if (pathRow < 0)
            return Configuration::FieldEntry_t();
    }
    // A row past the paths is an additional table's label: that table is reached directly.
    const RelationPath path =
        static_cast<uint32_t>(pathRow) < paths.GetSize() ? paths.GetElement(static_cast<uint32_t>(pathRow)) : RelationPath();
    return SelectInTable(parent, chosen, path, allowedTypes);
}

Configuration::FieldEntry_t FieldSelector::SelectInTable(wxWindow* parent, TableId table, RelationPath path,
                                                         const MyArray<FieldType>& allowedTypes)
{
    return Choosers::ChooseField(parent, table, path, allowedTypes, TranslatedString("Veuillez selectionner la le champ a ajouter :"),
                                 TranslatedString("Ajout d'un champ"));
}

}  // namespace ConfigurableWindow
