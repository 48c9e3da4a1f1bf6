/*
 * Turns a stored relation entry into its exported description: a JSON element object and, for the
 * x-to-many form, an HTML table skeleton as well. One reader takes the relation's ends and type
 * from the database, another takes the columns and settings from the configuration buffer, and the
 * two describing functions append the result to the generated data. The buffer has to be read
 * before describing, because the reader leaves the element configuration in the generated data,
 * where both describing functions pick it up. The helpers above them each return a JSON or text
 * fragment without a leading or trailing separator, except the unlink fragment, which starts with
 * its own comma.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntryDescription.h"

#include <cinttypes>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"

namespace ConfigurableWindow {

namespace {

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// Decides the "can_" flags of the export: a target window counts only when one was chosen and the
// choice still passes its validity check.
bool Offered(const TargetWindow& target)
{
    return target.IsSelected() && target.IsValid();
}

int ViewOf(const TargetWindow& target)
{
    // The cast gives the plain int that the "%d" conversions in the format strings expect.
    return static_cast<int>(target.GetView().Val());
}

// Names and fields are two separate arrays, so the names may be the shorter one; a column past
// their end gets an empty name instead of an out-of-range read.
MyString ColumnName(const GridCellFieldsSelector::DatabaseValue_t& columns, uint32_t i)
{
    return i < columns.names.GetSize() ? columns.names.GetElement(i) : MyString();
}

// The column objects of "results", comma separated.
MyString ColumnsJson(const GridCellFieldsSelector::DatabaseValue_t& columns)
{
    // No columns give an empty string, which the callers' brackets turn into "results":[].
    MyString json;
    for (uint32_t i = 0; i < columns.fields.GetSize(); ++i) {
        const Configuration::FieldEntry_t& field = columns.fields.GetElement(i);
        if (i > 0)
            json.Append(",");
        // The name and field conversions have no quotes around them here, so ConvertToJson has to
        // deliver complete JSON values, quotes included.
        json.Append("{\"name\":%s,\"field\":%s,\"type\":%d}",
                    HtmlGeneratorGeneratedData_t::ConvertToJson(ColumnName(columns, i)).GetCString(),
                    HtmlGeneratorGeneratedData_t::ConvertToJson(field).GetCString(),
                    static_cast<int>(field.type.ParsedVal()));
    }
    return json;
}

// The category values, each as "<backup version>|<client id>|<client entry id>" with every
// digit of the 64-bit parts: cut to 32 bits, ids of two clients could read alike.
MyString TabChoicesJson(const Configuration::FieldEntry_t& field)
{
    MyString json;
    // The choices are loaded from the table and sub-table the category field refers to, and are
    // exported in the order the load returns them.
    const TableChoices_t rows = LoadTableChoices(field.tableId, field.subTableId, field.subTableIndex);
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const DbId& id = rows.GetElement(i).Id;
        if (i > 0)
            json.Append(",");
        // The "%" PRId64 conversions match the 64-bit parts on every platform, while the local id
        // is cut to int for "%d". Backup version 0, client 5 and local id 12 give "0|5|12".
        json.Append("\"%" PRId64 "|%" PRId64 "|%d\"", id.GetBackupVersion(), id.GetClientID(),
                    static_cast<int>(id.GetLocalId()));
    }
    return json;
}

// The list's columns as the exported form names them, ";" separated.
MyString ExportedColumns(const GridCellFieldsSelector::DatabaseValue_t& columns, const HtmlGeneratorGlobalData_t& global)
{
    MyString text;
    for (uint32_t i = 0; i < columns.fields.GetSize(); ++i) {
        if (i > 0)
            text.Append(";");
        // Two columns exported as a and b give "a;b"; a single one has no separator.
        text.Append(global.ExportField(columns.fields.GetElement(i)));
    }
    return text;
}

// From "target_relation" to the add-in-select window's title: the link and the four target
// windows. `forward` tells from which end the list is seen.
MyString LinkAndTargetsJson(const XToManyRelation_t& relation, const MyString& columnsText, int listedTable,
                            bool forward, int linkedTable, const XToManyEntry::Parameters_t& settings,
                            const HtmlGeneratorGlobalData_t& global)
{
    // The arguments go through a printf-style call, so they must keep the order and type of the
    // conversions; adding a key means changing both lists at the same place. A view number and
    // title are written even for a window that is not offered, so a reader has to look at the
    // matching "can_" flag first. The GetCString pointers belong to temporaries that live until
    // the end of the whole call.
    MyString json;
    json.Append(
        "\"target_relation\":\"%s\",\"columns\":\"%s\",\"target_table\":%d,\"target_relation_is_forward\":%s,"
        "\"linked_table\":%d, \"can_edit\":%s, \"target_edit\":%d, \"target_edit_title\":%s, \"target_add\":%d, "
        "\"target_add_title\":%s, \"add_label\":%s, \"can_add\":%s, \"can_select\":%s, \"target_select\":%d, "
        "\"target_select_title\":%s, \"select_label\":%s, \"can_add_in_select\":%s, \"target_add_in_select\":%d, "
        "\"target_add_in_select_title\":%s",
        HtmlGeneratorExportRelation(relation.relation, relation.path).GetCString(), columnsText.GetCString(),
        listedTable, TrueFalse(forward), linkedTable, TrueFalse(Offered(settings.editTarget)),
        ViewOf(settings.editTarget), global.ExportStringConfiguration(settings.editTarget.GetTitle()).GetCString(),
        ViewOf(settings.addTarget), global.ExportStringConfiguration(settings.addTarget.GetTitle()).GetCString(),
        HtmlGeneratorGeneratedData_t::ConvertToJson(settings.addLabel).GetCString(),
        TrueFalse(Offered(settings.addTarget)), TrueFalse(Offered(settings.selectionTarget)),
        ViewOf(settings.selectionTarget),
        global.ExportStringConfiguration(settings.selectionTarget.GetTitle()).GetCString(),
        HtmlGeneratorGeneratedData_t::ConvertToJson(settings.selectLabel).GetCString(),
        TrueFalse(Offered(settings.creationTarget)), ViewOf(settings.creationTarget),
        global.ExportStringConfiguration(settings.creationTarget.GetTitle()).GetCString());
    return json;
}

// The unlink form: no suppression, unlinking as the settings' suppression flags say.
MyString UnlinkJson(const XToManyEntry::Parameters_t& settings, const HtmlGeneratorGlobalData_t& global)
{
    // The settings hold one pair of texts and flags for removal; here they fill the "unlink" keys,
    // and the "suppression" keys get false and empty objects so that the same keys exist in both
    // forms.
    MyString json;
    json.Append(",\"can_suppress\":false,\"shall_confirm_suppression\":false, \"suppression_confirmation_title\":{},"
                "\"suppression_confirmation_content\":{},\"can_unlink\":%s,\"shall_confirm_unlink\":%s,"
                "\"unlink_confirmation_title\":%s,\"unlink_confirmation_content\":%s",
                TrueFalse(settings.canSuppress), TrueFalse(settings.confirmSuppression),
                global.ExportStringConfiguration(settings.suppressionTitle).GetCString(),
                global.ExportStringConfiguration(settings.suppressionMessage).GetCString());
    return json;
}

// The callback keeps its own copy of the user data: the columns are read into the caller's.
void ReadDescribedColumns(const Buffer& buffer, ListResultBaseElement::ParametersCallback_t*& columns)
{
    ListResultBaseElement::ParseParametersCallback(buffer, *columns);
}

}  // namespace

// Reads three consecutive sections, each starting where the previous one stopped: element
// configuration, list-result base, then the entry's own settings. The order of the calls is
// therefore the storage format. `tabbed` must match the form that was saved, since it decides
// whether the category field is read.
XToManyDescriptionInput_t ReadXToManyDescriptionInput(const Buffer& buffer, const TableId& table1,
                                                      const TableId& table2, bool tabbed,
                                                      HtmlGeneratorGeneratedData_t& generated)
{
    // Rewinds first, so a buffer whose read position was already moved is still read from its
    // start.
    buffer.ResetSeekPosition();
    generated.elementConfiguration = Element::ParseElementConfiguration(buffer);
    // Must outlive the parse call below, because the callback holds a pointer to it.
    ListResultBaseElement::ParametersCallback_t columns{Configuration::INVALID_TABLE_ID,
                                                        ListResultBaseElement::Parameters_t{}};
    ListResultInterface::ParseListResultInterfaceParameters(
        buffer, Callback<Buffer>(Callback<Buffer>::StaticCallBackWithUserData<ListResultBaseElement::ParametersCallback_t*>(
                    &ReadDescribedColumns, &columns)));
    // The settings parse does not raise on a damaged or truncated section but gives reset
    // settings, so the columns read before it are still exported.
    return XToManyDescriptionInput_t{columns.parameters.columns,
                                     XToManyEntry::ParseParameters(buffer, table1, table2, tabbed)};
}

// Returns false and leaves `relation` untouched when the relation has no type row. Otherwise the
// relation and its path come from the link row, and the type and both tables from the first type
// row, with Table1 as source and Table2 as target.
bool ReadXToManyRelation(const DbId& tableLinkRow, XToManyRelation_t& relation)
{
    const ConfigurableWindowTableLinkEntryAccess row(tableLinkRow);
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.GetFieldRelationId());
    if (types.GetSize() == 0)
        return false;
    const auto& type = types.GetElement(0);
    relation.relation = row.GetFieldRelationId();
    relation.path = row.GetFieldRelationPath();
    relation.type = type.RelationType;
    relation.sourceTable = type.Table1Id;
    relation.targetTable = type.Table2Id;
    return true;
}

// Describes the list seen from the source end: target records are listed, linked to a source
// record. Appends one JSON object and one HTML block, both built from the same column text.
void DescribeXToManyEntry(const XToManyRelation_t& relation, const GridCellFieldsSelector::DatabaseValue_t& columns,
                          const XToManyEntry::Parameters_t& settings, bool tabbed,
                          HtmlGeneratorGeneratedData_t& generated)
{
    const HtmlGeneratorGlobalData_t& global = generated.globalData;
    // Takes the number and advances the shared counter at once, so the next element gets another
    // id: at 7 this list becomes x_to_many_list_7 and the counter 8.
    const uint32_t number = generated.globalData.nextHtmlId++;
    const MyString relationText = HtmlGeneratorExportRelation(relation.relation, relation.path);
    const MyString columnsText = ExportedColumns(columns, global);
    const int source = static_cast<int>(relation.sourceTable.Val());
    const int target = static_cast<int>(relation.targetTable.Val());
    const MyString elementJson = HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration);
    // The tab keys describe exactly one category field. A tabbed entry with none or several is
    // exported under the untabbed type name, without "tab_field" and "tab_choices".
    const bool oneCategory = tabbed && settings.categoryField.fields.GetSize() == 1;

    // --- JSON ---
    generated.json.Append("{\"type\":\"x-to-many%s-entry\",\"element\":%s,\"config\":{\"results\":[",
                          oneCategory ? "-tab" : "", elementJson.GetCString());
    generated.json.Append(ColumnsJson(columns));
    if (tabbed) {
        generated.json.Append("],");
        if (oneCategory) {
            const Configuration::FieldEntry_t& field = settings.categoryField.fields.GetElement(0);
            generated.json.Append("\"tab_field\":\"%s\",\"tab_choices\":[",
                                  HtmlGeneratorExportField(field, RelationPath()).GetCString());
            generated.json.Append(TabChoicesJson(field));
            generated.json.Append("],");
        }
    } else {
        generated.json.Append("], ");
    }
    generated.json.Append(LinkAndTargetsJson(relation, columnsText, target, false, source, settings, global));
    const MyString title = global.ExportStringConfiguration(settings.suppressionTitle);
    const MyString message = global.ExportStringConfiguration(settings.suppressionMessage);
    // Only an untabbed many-to-many entry exports removal as unlinking. With canSuppress set, it
    // gives can_suppress false and can_unlink true; a tabbed entry or another relation type gives
    // the reverse.
    if (!tabbed && relation.type == TableRelation::ManyToMany) {
        generated.json.Append(UnlinkJson(settings, global));
    } else {
        generated.json.Append(
            ",\"can_suppress\":%s,\"shall_confirm_suppression\":%s, \"suppression_confirmation_title\":%s,"
            "\"suppression_confirmation_content\":%s,\"can_unlink\":false,\"shall_confirm_unlink\":false,"
            "\"unlink_confirmation_title\":{},\"unlink_confirmation_content\":{}",
            TrueFalse(settings.canSuppress), TrueFalse(settings.confirmSuppression), title.GetCString(),
            message.GetCString());
    }
    // Closes "config", then adds the empty child list and closes the element opened with "type".
    generated.json.Append("},\"children\":[]}");

    // --- HTML ---
    MyString extra;
    if (Offered(settings.editTarget))
        extra = MyString(" target_select='%d'", ViewOf(settings.editTarget));
    generated.html.Append("<div class='elements_list text_elements_list x_to_many_list' id='x_to_many_list_%u' "
                          "columns='%s' target_table='%d' target_relation='%s' target_relation_is_forward='false' "
                          "linked_table='%d'%s><table><thead><tr>",
                          number, columnsText.GetCString(), target, relationText.GetCString(), source,
                          extra.GetCString());
    // Only the header row is filled, one cell per field, so a column without a name still keeps
    // its place; the body is exported empty.
    for (uint32_t i = 0; i < columns.fields.GetSize(); ++i)
        generated.html.Append("<td>%s</td>", HtmlGeneratorEscape(ColumnName(columns, i)).GetCString());
    generated.html.Append("</tr></thead><tbody></tbody></table></div>");
}

// The opposite direction: source records are listed, linked to a target record, so the two tables
// swap places and the forward flag is true. Only JSON is appended, and no HTML id is used up.
void DescribeManyToXEntry(const XToManyRelation_t& relation, const GridCellFieldsSelector::DatabaseValue_t& columns,
                          const XToManyEntry::Parameters_t& settings, bool tabbed,
                          HtmlGeneratorGeneratedData_t& generated)
{
    const HtmlGeneratorGlobalData_t& global = generated.globalData;
    const MyString elementJson = HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration);
    generated.json.Append("{\"type\":\"many-to-x%s\",\"element\":%s,\"config\":{\"results\":[", tabbed ? "-tab" : "",
                          elementJson.GetCString());
    generated.json.Append(ColumnsJson(columns));
    // The tabbed form ends after its columns: the brackets close "results", "config" and the
    // element, and neither the link, the target windows nor the removal settings are exported.
    if (tabbed) {
        generated.json.Append("]},\"children\":[]}");
        return;
    }
    generated.json.Append("], ");
    generated.json.Append(LinkAndTargetsJson(relation, ExportedColumns(columns, global),
                                             static_cast<int>(relation.sourceTable.Val()), true,
                                             static_cast<int>(relation.targetTable.Val()), settings, global));
    // Removal is exported as unlinking whatever the relation's type, unlike in the x-to-many form.
    generated.json.Append(UnlinkJson(settings, global));
    generated.json.Append("},\"children\":[]}");
}

}  // namespace ConfigurableWindow
