#pragma once

// The list dialog that the choosers of this folder and the element tree's design commands all
// show, and the steps that the field selector and the selection dialogs share.

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxWindow;

namespace ConfigurableWindow::Choosers {

// A modal ChoiceDialog on `parent` (wxCHOICEDLG_STYLE, first row preselected): the
// chosen row on OK, -1 on Cancel or when OK leaves nothing selected (an empty list).
int ChooseRow(wxWindow* parent, const MyString& message, const MyString& caption, const MyArray<MyString>& texts);

// The text of each row, in order.
template <class Row, class Text>
MyArray<MyString> TextsOf(const MyArray<Row>& rows, Text text)
{
    MyArray<MyString> texts;
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        texts.AddElement(text(rows.GetElement(i)));
    return texts;
}

// The tables linked to `start` as TableRelation::GetLinkedTables gives them (the start table
// first, with the empty path; a table reached by several paths once per path); none for
// Configuration::INVALID_TABLE_ID.
MyArray<TableRelation::TableInfo_t> LinkedTables(const TableId& start);
// Each table of `linked` once, at its first occurrence.
MyArray<TableRelation::TableInfo_t> Distinct(const MyArray<TableRelation::TableInfo_t>& linked);
// Every path by which `linked` reaches `target`, in their order.
//
// These are the chains that a depth-first search from the start table to `target` over every
// one-to-many dependency finds. TableRelation::GetOneToManyDependencyGraph keeps only the
// first edge into a table (it is a tree), so searching it would hide the second path to a
// table reached twice; the linked tables keep each path.
MyArray<RelationPath> PathsTo(const MyArray<TableRelation::TableInfo_t>& linked, const TableId& target);

// The field step: the fields of `table` whose type is allowed (all when `allowedTypes` is
// empty; types compared without the save-history flag), shown under `message` and `caption`.
// A table without fields shows "Aucun champ n'est configure dans cette table !" under
// `caption` and gives the empty field entry, as Cancel does.
Configuration::FieldEntry_t ChooseField(wxWindow* parent, const TableId& table, const RelationPath& path,
                                        const MyArray<FieldType>& allowedTypes, const MyString& message,
                                        const MyString& caption);

}  // namespace ConfigurableWindow::Choosers
