/*
 * Supplies the steps for picking a field in a table linked to a start table. LinkedTables lists
 * one entry per path, Distinct reduces that list to one entry per table, and PathsTo needs the
 * unreduced list, because Distinct has dropped the further paths. ChooseField filters a table's
 * fields by type and shows the rest through ChooseRow. The functions share no state: a cancelled
 * choice travels back as -1 or as an empty field entry.
 */
#include "ConfigurableWindow/src/Configurator/Choosers.h"

#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow::Choosers {

int ChooseRow(wxWindow* parent, const MyString& message, const MyString& caption, const MyArray<MyString>& texts)
{
    wxArrayString choices;
    choices.reserve(texts.GetSize());
    for (uint32_t i = 0; i < texts.GetSize(); ++i)
        choices.Add(wxString(texts.GetElement(i)));
    ChoiceDialog dialog(parent, wxString(message), wxString(caption), choices, nullptr, wxCHOICEDLG_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    const int row = dialog.GetSelection();
    // The sign is tested before the cast, since -1 as uint32_t would become 4294967295.
    return row >= 0 && static_cast<uint32_t>(row) < texts.GetSize() ? row : -1;
}

MyArray<TableRelation::TableInfo_t> LinkedTables(const TableId& start)
{
    if (start == Configuration::INVALID_TABLE_ID)
        return MyArray<TableRelation::TableInfo_t>();
    return TableRelation::GetLinkedTables(start);
}

MyArray<TableRelation::TableInfo_t> Distinct(const MyArray<TableRelation::TableInfo_t>& linked)
{
    MyArray<TableRelation::TableInfo_t> distinct;
    for (uint32_t i = 0; i < linked.GetSize(); ++i) {
        const TableRelation::TableInfo_t& info = linked.GetElement(i);
        bool seen = false;
        // Searches the result built so far, so the first path to a table wins: A, B by p1, B by p2
        // gives A, B by p1.
        for (uint32_t j = 0; j < distinct.GetSize() && !seen; ++j)
            seen = distinct.GetElement(j).table == info.table;
        if (!seen)
            distinct.AddElement(info);
    }
    return distinct;
}

MyArray<RelationPath> PathsTo(const MyArray<TableRelation::TableInfo_t>& linked, const TableId& target)
{
    MyArray<RelationPath> paths;
    for (uint32_t i = 0; i < linked.GetSize(); ++i)
        if (linked.GetElement(i).table == target)
            paths.AddElement(linked.GetElement(i).path);
    return paths;
}

Configuration::FieldEntry_t ChooseField(wxWindow* parent, const TableId& table, const RelationPath& path,
                                        const MyArray<FieldType>& allowedTypes, const MyString& message,
                                        const MyString& caption)
{
    const MyArray<Configuration::TypeInfo_t> fields = Configuration::GetAllFieldsOfTAble(table);
    // Tests the unfiltered list. A table that has fields, but none of an allowed type, gets an
    // empty chooser instead of this message.
    if (fields.GetSize() == 0) {
        wxMessageDialog box(parent, wxString(KYL_GET_TRANSLATION("Aucun champ n'est configure dans cette table !")),
                            wxString(caption), wxOK);
        box.ShowModal();
        return Configuration::FieldEntry_t();
    }

    // FieldType's == compares the types without their save-history flag.
    MyArray<Configuration::TypeInfo_t> kept;
    MyArray<MyString> labels;
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        const Configuration::TypeInfo_t& field = fields.GetElement(i);
        // An empty filter makes this true at once and the inner loop is skipped.
        bool allowed = allowedTypes.GetSize() == 0;
        for (uint32_t j = 0; j < allowedTypes.GetSize() && !allowed; ++j)
            allowed = allowedTypes.GetElement(j) == field.type;
        if (allowed) {
            // kept and labels grow together, so a row indexes both. If only fields 1 and 3 pass,
            // row 1 means field 3.
            kept.AddElement(field);
            labels.AddElement(field.label);
        }
    }

    const int row = ChooseRow(parent, message, caption, labels);
    if (row < 0)
        return Configuration::FieldEntry_t();
    const Configuration::TypeInfo_t& chosen = kept.GetElement(static_cast<uint32_t>(row));
    return Configuration::FieldEntry_t(path, chosen.type, table, chosen.subTableId, chosen.subTableIndex);
}

}  // namespace ConfigurableWindow::Choosers
