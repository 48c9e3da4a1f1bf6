/*
 * Shows one record's recorded values in a modal dialog. ViewHistory picks a kept viewer or builds
 * one, and Fill reads the table's field definitions and value lists, then selects the first field.
 * Selection events carry on from there: the field handler queries the history database and selects
 * the newest row, and the row handler converts that row's value for display. The handlers share
 * the selected indices and the history arrays, so the array one fills must be the one the other
 * reads. Field lines follow the order of their array, history lines the reverse order.
 */
#include "ConfigurableWindow/src/History/HistoryViewer.h"

#include <map>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/DefinitionChanges.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/Bool.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyTimestamp.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"

namespace ConfigurableWindow {

namespace {

// Handed to GetFromDbString for the recorded booleans, dates, times and timestamps, so that all of
// them are parsed by one convention.
constexpr DatabaseType_t kSQLiteText = static_cast<DatabaseType_t>(0);

DbId FirstTypeRow(const TableId& table)
{
    // With no type row there is no element 0, and the error leaves Fill before it has assigned a
    // member.
    return ConfigurableWindowTypeAccess::GetById(table).GetElement(0).Id;
}

// The synchronised identity alone, as the history rows record users and value-list entries.
DbId SyncIdentity(int64_t backupVersion, int64_t clientId, int32_t entryId)
{
    return DbId(false, 0, 0, backupVersion, clientId, entryId);
}

// Each window's viewer, kept for its next view (HistoryViewer::ViewHistory).
std::map<const wxWindow*, HistoryViewer*>& KeptViewers()
{
    // The map holds plain pointers and owns no viewer: the parent window deletes its child dialog,
    // whose destructor takes the entry out.
    static std::map<const wxWindow*, HistoryViewer*> viewers;
    return viewers;
}

// Numbers the columns from 0, so the list must have none yet: it is either new or just emptied by
// ClearAll, which removes columns as well as lines.
void AddColumns(wxListCtrl& list, std::initializer_list<const char*> headings)
{
    long column = 0;
    for (const char* heading : headings)
        list.InsertColumn(column++, wxString::FromUTF8(heading), wxLIST_FORMAT_LEFT);
}

// Selecting a line runs the list's item-selected handler; clearing first makes it run even
// for a line that was selected already.
void Select(wxListCtrl& list, long line)
{
    // The third argument is the mask of the states to change: 0 under the selected mask clears
    // that one state and leaves the others, such as focus, alone.
    list.SetItemState(line, 0, wxLIST_STATE_SELECTED);
    list.SetItemState(line, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

}  // namespace

HistoryViewer::HistoryViewer(wxWindow* parent, const TableId& table, const DbId& record)
    : HistoryViewerTpl(parent, wxString(TranslatedString("Visualisation de l'historique")),
                       wxSize(762, 337))
{
    // The column must exist before Fill inserts lines, since a report-mode list shows its lines
    // through its columns. Fill also selects a line, which already reaches this class's handlers
    // because the base part is complete by now.
    AddColumns(*fieldList, {"Champ"});
    Fill(table, record);
}

// Removes the viewer from the map, so that a later window allocated at the same address does not
// find a dangling pointer. The search goes by viewer, not by parent: a temporary viewer has no
// entry, and its parent's entry may belong to another viewer, which must stay.
HistoryViewer::~HistoryViewer()
{
    auto& kept = KeptViewers();
    for (auto viewer = kept.begin(); viewer != kept.end(); ++viewer) {
        if (viewer->second == this) {
            kept.erase(viewer);
            break;
        }
    }
}

void HistoryViewer::Fill(const TableId& shownTable, const DbId& shownRecord)
{
    // The definitions change only when a designer changes them: a kept viewer reads them
    // again for another table, after a change of any table type's definitions, or once a
    // plug-in has added a field type. The count is taken before the read, so that a change
    // made while it runs reads them again next time.
    const uint32_t changes = TableTypeChangeCount();
    // Position p in this list is what each field entry stores, so a copy of the list is kept next
    // to the entries; a change in its size makes both be built again.
    const MyArray<Configuration::FieldTypeInfo>& types = Configuration::GetAllFieldTypes();
    const bool kept = typeAccess != nullptr;
    if (!kept || !(shownTable == table) || changes != definitionChanges || types.GetSize() != fieldTypes.GetSize()) {
        // Everything is read into locals first and moved into the members after the loops, so an
        // error on the way leaves the earlier definitions whole and matching each other.
        auto access = std::make_unique<ConfigurableWindowTypeAccess>(FirstTypeRow(shownTable));
        MyArray<FieldEntryType_t> entries;
        MyArray<MyString> labels;
        const ConfigurableWindowTypeAccess& type = *access;
        for (uint32_t p = 0; p < types.GetSize(); ++p) {
            const Configuration::FieldTypeInfo& info = types.GetElement(p);
            // Both bounds are inclusive: a minimum of 1 and a maximum of 3 visit 1, 2 and 3, and a
            // maximum below the minimum visits nothing. The getters are member pointers held by
            // the field type, called on this table's type row.
            const int32_t last = (type.*info.getMaxSimplifiedIndex)().Val();
            for (int32_t i = (type.*info.getMinSimplifiedIndex)().Val(); i <= last; ++i) {
                const SimplifiedIndex index = SimplifiedIndex::From(i);
                if (!(type.*info.getUsed)(index).GetValue())
                    continue;
                const FieldType stored = (type.*info.getType)(index);
                // An index can hold a field of another type than the one being walked; it is
                // passed over here so that it is not listed under the wrong type.
                if (stored != info.id || !stored.GetSaveHistory())
                    continue;
                // Entries and labels grow together: line k of the field list, fieldEntries k and
                // fieldLabels k are the same field, which the handlers and the log message in
                // LoadTableValues rely on.
                entries.AddElement(FieldEntryType_t{p, index});
                labels.AddElement((type.*info.getLabel)(index));
            }
        }
        typeAccess = std::move(access);
        fieldTypes = types;
        fieldEntries = entries;
        fieldLabels = labels;
        definitionChanges = changes;
    }
    // Assigned after the comparison above, which needs the previous table, and before
    // LoadTableValues, which reads the value lists of this member.
    table = shownTable;
    record = shownRecord;
    // Runs at every fill, even when the definitions are kept, so that value-list entries added or
    // renamed since the last view get their current names.
    LoadTableValues();
    // With -1 here, a history selection event arriving before a field is chosen returns at once
    // instead of indexing the emptied arrays.
    selectedField = -1;
    selectedRow = -1;
    textHistory.Clear();
    phoneticHistory.Clear();
    tableHistory.Clear();
    bufferHistory.Clear();

    const MyArray<MyString>& labels = fieldLabels;
    // A kept viewer's field list stays when it would be listed again as it is.
    bool sameList = kept && static_cast<uint32_t>(fieldList->GetItemCount()) == labels.GetSize();
    for (uint32_t k = 0; sameList && k < labels.GetSize(); ++k)
        sameList = fieldList->GetItemText(static_cast<long>(k)) == wxString(labels.GetElement(k));
    if (!sameList) {
        fieldList->DeleteAllItems();
        for (uint32_t k = 0; k < labels.GetSize(); ++k)
            fieldList->InsertItem(fieldList->GetItemCount(), wxString(labels.GetElement(k)));
    }
    if (kept) {
        // A kept viewer goes back to what the layout makes: an empty history list. A selected
        // field hides the value controls and shows the one its value needs, set first; without
        // a field the three show, empty.
        historyList->ClearAll();
        // Without a field no selection event follows, so the previous record's values have to be
        // emptied here. ChangeValue does so without sending a text event.
        if (fieldList->GetItemCount() == 0) {
            lineValue->ChangeValue(wxEmptyString);
            textValue->ChangeValue(wxEmptyString);
            if (formattedLoaded)
                RichTextLibrary::Show(formattedValue, Buffer());
            formattedLoaded = false;
            lineValue->Show();
            textValue->Show();
            formattedValue->Show();
            valueArea->Layout();
        }
    }
    // Runs the whole chain before returning: field handler, history query, selection of the newest
    // row, display of its value.
    if (fieldList->GetItemCount() > 0)
        Select(*fieldList, 0);
}

void HistoryViewer::ViewHistory(wxWindow* parent, const TableId& table, const DbId& record)
{
    auto& kept = KeptViewers();
    const auto found = parent != nullptr ? kept.find(parent) : kept.end();
    // A viewer that is already running modally cannot be shown a second time, and one being
    // deleted must not be filled; both cases fall through to a temporary viewer below.
    if (found != kept.end() && !found->second->IsModal() && !found->second->IsBeingDeleted()) {
        HistoryViewer* viewer = found->second;
        viewer->Fill(table, record);
        viewer->PlaceAsNew();
        viewer->ShowModal();
        return;
    }
    auto* viewer = new HistoryViewer(parent, table, record);
    // The second condition covers a parent whose kept viewer is busy: its map entry stays as it
    // is, and this extra viewer is destroyed after closing.
    if (parent == nullptr || found != kept.end()) {
        viewer->ShowModal();
        viewer->Destroy();
        return;
    }
    // Entered after construction has succeeded, so a table that raises leaves no entry behind.
    kept[parent] = viewer;
    // The base constructor has just sized and centred the dialog, so its present rectangle is the
    // reference PlaceAsNew compares with.
    viewer->NotePlace();
    viewer->ShowModal();
}

void HistoryViewer::NotePlace()
{
    placedRect = GetRect();
    placedParentRect = GetParent() != nullptr ? GetParent()->GetScreenRect() : wxRect();
}

void HistoryViewer::PlaceAsNew()
{
    // Centring asks the display for its geometry: done again only when the viewer or its
    // window moved or changed size since.
    const wxRect parentRect = GetParent() != nullptr ? GetParent()->GetScreenRect() : wxRect();
    // If the user dragged the dialog or its window moved by even one pixel, a rectangle differs
    // and the dialog is sized and centred again; otherwise the display is not asked.
    if (GetRect() == placedRect && parentRect == placedParentRect)
        return;
    SetSize(wxSize(762, 337));
    Centre(wxBOTH);
    NotePlace();
}

// Shows one control without hiding the others: OnFieldSelected has hidden all three, and every row
// of a field uses the same control. The layout is needed because hidden controls take no space in
// the sizer.
void HistoryViewer::ShowValue(wxWindow* control)
{
    control->Show();
    valueArea->Layout();
}

void HistoryViewer::LoadUsers()
{
    // Emptied before the checks, so that a stopped plug-in leaves no names from an earlier
    // selection.
    userNames.Clear();
    userIds.Clear();
    const PluginId directory = PluginId::From(-1);
    if (!PluginManager::IsPluginRunning(directory))
        return;
    // The cast is unchecked by the compiler: the plug-in's function must have exactly the
    // signature GetUsers_t. A null symbol leaves both arrays empty.
    if (auto fill = reinterpret_cast<GetUsers_t>(PluginManager::GetPluginSymbol(directory, 3)))
        fill(userNames, userIds);
}

wxString HistoryViewer::UserName(int64_t backupVersion, int64_t clientId, int32_t entryId) const
{
    const DbId user = SyncIdentity(backupVersion, clientId, entryId);
    wxString name;
    // Stops at the shorter array: with 3 identities and 2 names, positions 0 and 1 are tried. When
    // several match, the last one gives the name.
    for (uint32_t i = 0; i < userIds.GetSize() && i < userNames.GetSize(); ++i) {
        // An entry without synchronised identity names nobody (it cannot be compared).
        const DbId& candidate = userIds.GetElement(i);
        if (candidate.HasDbSyncFK() && candidate == user)
            name = wxString(userNames.GetElement(i));
    }
    return name;
}

MyString HistoryViewer::TableEntryName(const Configuration::FullIndex_t& field, int64_t backupVersion, int64_t clientId,
                                       int32_t entryId) const
{
    const DbId value = SyncIdentity(backupVersion, clientId, entryId);
    MyString name("%s", "N/A");
    // The field is compared as well as the identity, because tableValues holds the lists of all
    // value-list fields one after another. An entry deleted from its list since the recording is
    // not found and gives "N/A".
    for (const TableValue_t& entry : tableValues)
        if (entry.field == field && entry.synchronised.HasDbSyncFK() && entry.synchronised == value)
            name = entry.name;
    return name;
}

void HistoryViewer::LoadTableValues()
{
    tableValues.clear();
    for (uint32_t k = 0; k < fieldEntries.GetSize(); ++k) {
        const FieldEntryType_t& entry = fieldEntries.GetElement(k);
        const Configuration::FieldTypeInfo& info = fieldTypes.GetElement(entry.fieldTypeIndex);
        if (info.storageType != Configuration::TableStorageType)
            continue;
        const Configuration::FullIndex_t field = info.getFullIndex(entry.simplifiedIndex);
        // One try per field: a list that cannot be read is logged and the loop goes on with the
        // next field.
        try {
            const auto entries = ConfigurableWindowTableContentAccess::GetAll(table, field.subTableId, field.subTableIndex);
            for (uint32_t i = 0; i < entries.GetSize(); ++i)
                tableValues.push_back(TableValue_t{
                    field, ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(entries.GetElement(i).Id),
                    entries.GetElement(i).Name});
        } catch (const MyException& error) {
            MyException::Log("HistoryViewer", MyException::ERROR,
                             MyString("The value list of the field %s cannot be read: %s",
                                      fieldLabels.GetElement(k).GetCString(), error.GetDescription().GetCString()));
        }
    }
}

void HistoryViewer::OnFieldSelected(wxListEvent& event)
{
    // Clears the columns too, hence the new headings. The value controls are hidden first, so a
    // field without history shows no value left from the field before.
    historyList->ClearAll();
    AddColumns(*historyList, {"Date", "Utilisateur"});
    lineValue->Hide();
    textValue->Hide();
    formattedValue->Hide();
    valueArea->Layout();
    LoadUsers();

    selectedField = static_cast<int32_t>(event.GetIndex());
    selectedRow = -1;
    if (selectedField < 0 || static_cast<uint32_t>(selectedField) >= fieldEntries.GetSize())
        return;
    const FieldEntryType_t& entry = fieldEntries.GetElement(static_cast<uint32_t>(selectedField));
    const Configuration::FieldTypeInfo& info = fieldTypes.GetElement(entry.fieldTypeIndex);
    const Configuration::FullIndex_t field = info.getFullIndex(entry.simplifiedIndex);

    // The rows of one bank into its array, then into the list newest first.
    const auto fill = [&](auto& history, auto&& fetch) {
        // The assignment replaces the array of this bank alone; the other arrays may still hold
        // rows of earlier fields, which is why the row handler must choose its array by the
        // field's type.
        history = fetch(Int64(record.GetBackupVersion()), Int64(record.GetClientID()), Int32(record.GetLocalId()),
                        table, field.subTableId, field.subTableIndex);
        const uint32_t count = history.GetSize();
        for (uint32_t k = 0; k < count; ++k) {
            const auto& row = history.GetElement(count - 1 - k);
            const long line = historyList->InsertItem(static_cast<long>(k), wxString(row.ChangeTimestamp.ToString()));
            historyList->SetItem(line, 1, UserName(row.ChangeUser_BV.GetValue(), row.ChangeUser_CID.GetValue(),
                                                   row.ChangeUser_CEID.GetValue()));
        }
    };
    // Chosen by storage type, whereas the row handler goes by field type: a field type added there
    // must read the array its storage type fills here.
    if (info.storageType == Configuration::TextStorageType)
        fill(textHistory, [](auto... a) {
            return HistoryConfigurableWindowTableDataTextAccess::GetFieldHistory(
                a..., HistoryConfigurableWindowTableDataTextAccess::GetDefaultDbPath());
        });
    else if (info.storageType == Configuration::PhoneticTextStorageType)
        fill(phoneticHistory, [](auto... a) {
            return HistoryConfigurableWindowTableDataPhoneticTextAccess::GetFieldHistory(
                a..., HistoryConfigurableWindowTableDataPhoneticTextAccess::GetDefaultDbPath());
        });
    else if (info.storageType == Configuration::TableStorageType)
        fill(tableHistory, [](auto... a) {
            return HistoryConfigurableWindowTableDataTableAccess::GetFieldHistory(
                a..., HistoryConfigurableWindowTableDataTableAccess::GetDefaultDbPath());
        });
    else if (info.storageType == Configuration::BufferStorageType)
        fill(bufferHistory, [](auto... a) {
            return HistoryConfigurableWindowTableDataBufferAccess::GetFieldHistory(
                a..., HistoryConfigurableWindowTableDataBufferAccess::GetDefaultDbPath());
        });
    if (historyList->GetItemCount() > 0)
        Select(*historyList, 0);
}

void HistoryViewer::OnHistoryItemSelected(wxListEvent& event)
{
    if (selectedField < 0)
        return;
    selectedRow = static_cast<int32_t>(event.GetIndex());
    if (selectedRow < 0 || selectedRow >= historyList->GetItemCount())
        return;
    const FieldEntryType_t& entry = fieldEntries.GetElement(static_cast<uint32_t>(selectedField));
    const Configuration::FieldTypeInfo& info = fieldTypes.GetElement(entry.fieldTypeIndex);
    // Read from the type row kept by Fill, so moving between rows does not query the definitions
    // again.
    const FieldType type = ((*typeAccess).*info.getType)(entry.simplifiedIndex);
    // Row `selectedRow` of the list is the array's row counted from its end.
    const auto newest = [&](const auto& history) -> const auto& {
        // With 3 rows, selectedRow 0 gives element 2. The row check above keeps the index in range
        // as long as the list and the array have the same number of rows.
        return history.GetElement(history.GetSize() - 1 - static_cast<uint32_t>(selectedRow));
    };
    // A kept viewer often shows the value it showed last: the control is set only for another.
    const auto line = [&](const wxString& text) {
        ShowValue(lineValue);
        if (lineValue->GetValue() != text)
            lineValue->SetValue(text);
    };

    // These types are recorded as text and shown exactly as stored, without parsing.
    if (type == Configuration::TextFieldType || type == Configuration::EMailFieldType ||
        type == Configuration::PhoneFieldType || type == Configuration::FaxFieldType ||
        type == Configuration::IntegerFieldType || type == Configuration::FloatFieldType) {
        line(wxString(newest(textHistory).NewValue));
    } else if (type == Configuration::BoolFieldType) {
        bool value = false;
        try {
            value = Bool::GetFromDbString(newest(textHistory).NewValue, kSQLiteText).GetValue();
        } catch (const Bool::InvalidFormat&) {
            value = false;  // no boolean recorded: shown as false, as the display strings do
        }
        line(value ? "oui" : "non");
    } else if (type == Configuration::DateFieldType) {
        line(wxString(MyDate::GetFromDbString(newest(textHistory).NewValue, kSQLiteText).ToString()));
    } else if (type == Configuration::OptionalDateFieldType) {
        const MyDate date = MyDate::GetFromDbString(newest(textHistory).NewValue, kSQLiteText);
        // An invalid, minimum or maximum date stands for no date, so "N/A" is shown instead of an
        // artificial day.
        const bool unset = date == MyDate::INVALID_DATE || date == MyDate::MIN_DATE || date == MyDate::MAX_DATE;
        line(unset ? wxString("N/A") : wxString(date.ToString()));
    } else if (type == Configuration::TimeFieldType) {
        line(wxString(MyHour::GetFromDbString(newest(textHistory).NewValue, kSQLiteText).ToString(false)));
    } else if (type == Configuration::DateTimeFieltType) {
        line(wxString(MyTimestamp::GetFromDbString(newest(textHistory).NewValue, kSQLiteText).ToString()));
    } else if (type == Configuration::PhoneticTextFieldType) {
        line(wxString(newest(phoneticHistory).NewValue));
    } else if (type == Configuration::MultilineTextFieldType) {
        ShowValue(textValue);
        textValue->SetValue(wxString(newest(textHistory).NewValue));
    } else if (type == Configuration::FormattedTextFieldType) {
        ShowValue(formattedValue);
        // Formatted text is kept in the text bank too; the string is wrapped in a Buffer, the form
        // RichTextLibrary::Show takes.
        RichTextLibrary::Show(formattedValue, Buffer(newest(textHistory).NewValue));
        // Tells a later Fill that lists no field that this control has content to be emptied.
        formattedLoaded = true;
    } else if (type == Configuration::TableFieldType) {
        // The row holds the synchronised identity of the chosen entry, not its name, so the name
        // shown is today's, even for an old row.
        const auto& row = newest(tableHistory);
        line(wxString(TableEntryName(info.getFullIndex(entry.simplifiedIndex), row.NewValue_BV.GetValue(),
                                     row.NewValue_CID.GetValue(), row.NewValue_CEID.GetValue())));
    }
}

}  // namespace ConfigurableWindow
