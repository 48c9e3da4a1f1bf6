/*
 * Fills a drop-down with the records of the target table and keeps it in step with the database.
 * Reconfigure searches records and labels, ShowRecords sorts them into items, and FallBack settles
 * the selection when the current target is not among them. The class callback registered by
 * Reconfigure brings changes back: a changed field is first tried by ShowLiveLabel, which replaces
 * one label, and other changes lead to a new search. `records` and `labels` run parallel in the
 * search's order while `listIdentities` follows the control's items, so an index into one order
 * must not be used in the other.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryChoiceBase.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceItems.h"

namespace ConfigurableWindow {

namespace {

using Entries_t = ZeroOrOneToXEntryChoiceBase::StringEntries_t;
using Entry_t = ConfigurableStringConfiguration::Entry_t;

// The labels of the searched records (`found`, in its order) read by one more search, for a
// display string made of constant texts and fields of the target record that show their
// stored text: `labels[i]` is set and `read[i]` true for each record the search gives once.
// A record it gives not once (a field row missing or doubled) is left to the record access,
// which mends or refuses it as it always did. Any other string, and remote mode, read nothing
// and leave every record to the record access.
void ReadStoredLabels(const Entries_t& entries, const TableId& target, const MyArray<MyArray<MyString>>& found,
                      std::vector<MyString>& labels, std::vector<bool>& read)
{
    // Returning here leaves `read` empty, which the caller's size test takes as no label read.
    if (IsRemoteDatabase())
        return;
    SearchCriterions search(target);
    // Per entry, its result column (0 for a constant text).
    std::vector<uint32_t> columns(entries.GetSize(), 0);
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        if (entry.kind == Entry_t::FORMULA)
            return;
        if (entry.kind != Entry_t::TABLE_FIELD)
            continue;
        const Configuration::FieldEntry_t& field = entry.field;
        if (field.path.GetNbElements() != 0 || !(field.tableId == target) || !Configuration::ShowsStoredText(field.type))
            return;
        // Column 0 of a result row holds the record's identity, which is why 0 is free to mean a
        // constant text in `columns`. An early return further on drops the half-built search
        // without running it.
        columns[i] = search.AddResult(field.path, field.tableId,
                                      Configuration::GetFielTypeInfoById(field.type).storageType, field.subTableId,
                                      field.subTableIndex);
    }
    const uint32_t count = found.GetSize();
    labels.assign(count, MyString());
    read.assign(count, false);
    // Without a row (no entry reads a field) only the constant texts count.
    const auto joined = [&](const MyArray<MyString>* row) {
        MyString label;
        // With the entries "No " and a field that got column 1, a row holding the identity and
        // "12" gives "No 12".
        for (uint32_t i = 0; i < entries.GetSize(); ++i)
            label << (columns[i] == 0 || row == nullptr ? entries.GetElement(i).text : row->GetElement(columns[i]));
        return label;
    };
    const bool fields = std::any_of(columns.begin(), columns.end(), [](uint32_t column) { return column != 0; });
    // Constant texts give the same label for each record, so one string serves them all without a
    // second search.
    if (!fields) {
        const MyString label = joined(nullptr);
        labels.assign(count, label);
        read.assign(count, true);
        return;
    }
    // The rows are matched to `found` by identity and not by position, since a missing or doubled
    // row would shift the labels that follow it.
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    // Each record's row, by its local id; -1 for a record met more than once.
    std::unordered_map<int32_t, int64_t> rowOf;
    rowOf.reserve(rows.GetSize());
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        // emplace keeps the first row of an id and reports the repeat, which then marks the id.
        // Rows for the ids 5, 8, 5 leave 5 at -1 and 8 at 1; a third row for 5 changes nothing
        // more. The signed 64-bit value holds -1 beside the whole range of row numbers.
        const auto [at, fresh] = rowOf.emplace(SearchCriterions::ExtractID(rows.GetElement(r).GetElement(0)).GetId(), r);
        if (!fresh)
            at->second = -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const auto at = rowOf.find(SearchCriterions::ExtractID(found.GetElement(i).GetElement(0)).GetId());
        if (at == rowOf.end() || at->second < 0)
            continue;
        labels[i] = joined(&rows.GetElement(static_cast<uint32_t>(at->second)));
        read[i] = true;
    }
}

}  // namespace

// Creates the control without items and without a database notification; both come with the first
// Reconfigure, which OnLoadConfiguration runs.
ZeroOrOneToXEntryChoiceBase::ZeroOrOneToXEntryChoiceBase(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableId own, TableId target,
    TableLinkEntryType type, bool optional, bool fixed, const DbId& fixedId)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, optional, fixed, fixedId),
      wxChoice(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxArrayString(), 0),
      databaseCallback(CallbackHandler::INVALID_CALLBACK_ID), callbackRegistered(false),
      callbackTable(TableId::From(0))
{
    Bind(wxEVT_CHOICE, &ZeroOrOneToXEntryChoiceBase::OnChoice, this);
    if (fixed)
        Hide();
}

// The registration holds a plain pointer to this object, so it must end before the object does: a
// later notification would call into a destroyed entry.
ZeroOrOneToXEntryChoiceBase::~ZeroOrOneToXEntryChoiceBase()
{
    if (callbackRegistered)
        ConfigurableWindowDataAccess::UnregisterClassCallback(callbackTable, databaseCallback);
}

wxWindow* ZeroOrOneToXEntryChoiceBase::GetWindowPtrForParent()
{
    return fixedTarget ? nullptr : this;
}

// --- stored section ------------------------------------------------------------------------------

ZeroOrOneToXEntryChoiceBase::StringEntries_t ZeroOrOneToXEntryChoiceBase::LoadConfigurationInternal(const Buffer& buffer)
{
    if (buffer.GetRemainingReadSize() == 0)
        return StringEntries_t();
    try {
        uint32_t version = 0;
        buffer >> version;
        if (version != CONFIGURATION_VERSION)
            return StringEntries_t();
        // Read into a local, so entries decoded before an exception are dropped with it and the
        // empty configuration is returned.
        StringEntries_t entries;
        entries.Deserialise(buffer);
        return entries;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    return StringEntries_t();
}

void ZeroOrOneToXEntryChoiceBase::OnLoadConfiguration(const Buffer& buffer)
{
    // The configuration has to be in place before the rebuild, which makes the labels from it.
    displayConfiguration = LoadConfigurationInternal(buffer);
    Reconfigure();
}

void ZeroOrOneToXEntryChoiceBase::OnSaveConfiguration(Buffer& buffer)
{
    // The version word comes first because LoadConfigurationInternal checks it before it reads any
    // entry.
    buffer << CONFIGURATION_VERSION;
    displayConfiguration.Serialise(buffer);
}

void ZeroOrOneToXEntryChoiceBase::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    // No row is added for a fixed target, so OnSetParameter must then leave the index alone as
    // well; the two methods have to agree on the number of rows.
    if (fixedTarget)
        return;
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::ConfigurableString(
        TranslatedString("Valeur affichee"), displayConfiguration, targetTable,
        MyArray<FieldSelector::AdditionalTableInfo_t>()));
}

void ZeroOrOneToXEntryChoiceBase::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (fixedTarget)
        return;
    // The index is relative to this entry's single row. Index 2 leaves as 1 for whoever owns the
    // next rows; index 0 is handled here and wraps to 4294967295, so no later test for a small row
    // number takes the same value again.
    if (index == 0)
        displayConfiguration = value.stringEntries;
    --index;
}

// --- the list ------------------------------------------------------------------------------------

void ZeroOrOneToXEntryChoiceBase::ChangeTrampoline(void* data, void* self)
{
    // The registration takes a static function with an untyped pointer; `self` is the `this` that
    // Reconfigure handed over, so the cast must name exactly this class, the type that pointer
    // had.
    static_cast<ZeroOrOneToXEntryChoiceBase*>(self)->OnDatabaseChangeCallback(data, nullptr);
}

void ZeroOrOneToXEntryChoiceBase::OnDatabaseChangeCallback(void* data, void* userData)
{
    (void)userData;
    const auto* change = static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
    // Before a removal the record is still stored: its removal (3) or its withdrawal (4) says
    // what became of it.
    if (change != nullptr && change->kind == 2)
        return;
    // A field changed, typed or stored: the set of records is the same.
    if (change != nullptr && change->kind == 1 && ShowLiveLabel(*change))
        return;
    // Reached for a null change, for the remaining kinds, and for a field change whose label
    // ShowLiveLabel could not tell.
    Reconfigure();
}

// Asks in turn whether the change touches a displayed field, whether the record is listed, and
// whether its live access can supply each part of the label. True means the caller has nothing
// left to do, also when no text changed.
bool ZeroOrOneToXEntryChoiceBase::ShowLiveLabel(const ConfigurableWindowDataAccess::CallbackData_t& change)
{
    // A field no entry shows, in a string without formula, leaves every label as it is.
    bool shown = false;
    for (uint32_t i = 0; i < displayConfiguration.GetSize() && !shown; ++i) {
        const Entry_t& entry = displayConfiguration.GetElement(i);
        // A formula counts as touched by whatever changed, since the fields it reads are not
        // looked at here. For a listed record it then ends in a new search.
        shown = entry.kind == Entry_t::FORMULA;
        const Configuration::FieldEntry_t& field = entry.field;
        for (uint32_t f = 0; f < change.modifiedFields.GetSize() && entry.kind == Entry_t::TABLE_FIELD && !shown; ++f) {
            const ConfigurableWindowDataAccess::ModifiedField_t& modified = change.modifiedFields.GetElement(f);
            shown = field.path.GetNbElements() == 0 && field.type == modified.type &&
                    field.subTableId == modified.subTableId && field.subTableIndex == modified.subTableIndex;
        }
    }
    if (!shown)
        return true;
    const DbId& record = change.id;
    // The array's size stands for "not found" and also ends the loop at the first match.
    uint32_t at = records.GetSize();
    try {
        for (uint32_t i = 0; i < records.GetSize() && at == records.GetSize(); ++i)
            if (records.GetElement(i) == record)
                at = i;
    } catch (const DbId::InvalidData&) {
        // Named by its synchronised identity alone: no live access holds it.
        return false;
    }
    // Not listed: a record stored after the search is announced as added.
    if (at == records.GetSize())
        return true;
    ConfigurableWindowDataAccess* live = ConfigurableWindowDataAccess::LiveAccessOn(targetTable, record);
    if (live == nullptr)
        return false;
    MyString label;
    for (uint32_t i = 0; i < displayConfiguration.GetSize(); ++i) {
        const Entry_t& entry = displayConfiguration.GetElement(i);
        if (entry.kind == Entry_t::FORMULA)
            return false;
        if (entry.kind != Entry_t::TABLE_FIELD) {
            label << entry.text;
            continue;
        }
        const Configuration::FieldEntry_t& field = entry.field;
        if (field.path.GetNbElements() != 0 || !(field.tableId == targetTable))
            return false;
        label << Configuration::GetStringValue(*live, field.type, field.subTableId, field.subTableIndex, 0);
    }
    // An equal text leaves the control untouched, so typing that does not alter the label costs no
    // update of the list.
    if (label == labels.GetElement(at))
        return true;
    // `at` is a position in the search's order; ShowRecords sorts again, so the item may move.
    // Among "Able", "Beta" and "Cole", changing "Beta" to "Bela" keeps its place and only sets a
    // text, while "Dora" moves it past "Cole" and refills the list.
    labels.ReplaceElement(label, at);
    ShowRecords();
    return true;
}

// Rebuilds the notification, the records, their labels and the items. The reads collect into
// locals and the members are replaced at the end, so a read that raises leaves the former records
// and labels paired and the items as they were.
void ZeroOrOneToXEntryChoiceBase::Reconfigure()
{
    // The former registration is released under the table it was made for, kept in callbackTable.
    // Without this each rebuild would add one more callback for the same entry.
    if (callbackRegistered)
        ConfigurableWindowDataAccess::UnregisterClassCallback(callbackTable, databaseCallback);
    // Registered ahead of the search, so there is no gap after the search in which a change would
    // go unannounced.
    databaseCallback = ConfigurableWindowDataAccess::RegisterClassCallback(targetTable, &ChangeTrampoline, this);
    callbackRegistered = true;
    callbackTable = targetTable;

    const Buffer configuration = ConfigurableStringConfiguration::SerialiseConfiguration(displayConfiguration);
    MyArray<MyString> foundLabels;
    MyArray<DbId> identities;
    MyArray<TableId> parentTables;
    // For an optional link the display string is told of the target table as a parent table; each
    // GetValue call below then has to pass the matching table and record pair.
    if (optionalLink)
        parentTables.AddElement(targetTable);
    {
        // The search and every read share one transaction; one handler and one string walk the
        // records, moved to each target as a window moves to another record.
        const LocalCacheReadScope reading;
        const MyArray<MyArray<MyString>> found = SearchCriterions(targetTable).PerformSearch(true);
        foundLabels = MyArray<MyString>(found.GetSize() + 1);
        identities = MyArray<DbId>(found.GetSize() + 1);
        // Moving the handler to each record cost three statements a record: a string of
        // stored texts reads every label with one more search.
        std::vector<MyString> stored;
        std::vector<bool> read;
        ReadStoredLabels(displayConfiguration, targetTable, found, stored, read);
        // Declared in the order of their dependence: the helper uses the handler and the string
        // uses the helper. If a read raises, C++ destroys them in reverse, so the string still
        // goes first.
        std::unique_ptr<ConfigurableWindowDataHandler> handler;
        std::unique_ptr<ConfigurableWindowDataHandlerHelper> helper;
        std::unique_ptr<ConfigurableString> label;
        for (uint32_t i = 0; i < found.GetSize(); ++i) {
            const DbId id = SearchCriterions::ExtractID(found.GetElement(i).GetElement(0));
            // The size test must come first, because `read` is empty when ReadStoredLabels gave up
            // early.
            if (i < read.size() && read[i]) {
                foundLabels.AddElement(stored[i]);
                identities.AddElement(id);
                continue;
            }
            // Built at the first record whose label was not read by the search, so a list served
            // wholly by ReadStoredLabels creates no handler.
            if (handler == nullptr) {
                handler = std::make_unique<ConfigurableWindowDataHandler>(
                    targetTable, id, false, MyArray<TableRelation::LinkedTableInfo_t>(), nullptr,
                    Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                    Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                    MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
                helper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(), targetTable,
                                                                               false);
                label = std::make_unique<ConfigurableString>(configuration, nullptr, helper.get(), parentTables,
                                                             Callback<MyString>());
            } else {
                handler->ChangeEntry(id, MyArray<TableRelation::LinkedTableInfo_t>());
            }
            MyArray<ConfigurableString::ParentTableInfo_t> parents;
            if (optionalLink)
                parents.AddElement({targetTable, id});
            foundLabels.AddElement(label->GetValue(false, parents));
            // Both arrays grow together on each way through the loop, which keeps a label and its
            // identity at the same index.
            identities.AddElement(id);
        }
        // The string leaves the handler before the handler goes.
        label.reset();
    }

    records = identities;
    labels = foundLabels;
    ShowRecords();
}

// Turns `records` and `labels` into items without searching, then restores the selection or hands
// over to FallBack. It serves both a full rebuild and a single changed label.
void ZeroOrOneToXEntryChoiceBase::ShowRecords()
{
    const MyArray<DbId> shown = listIdentities;
    // The argument reserves room and is not a size: GetSize starts at 0 and is used below as the
    // index of the next item. The extra place is for "N/A".
    listIdentities = MyArray<DbId>(records.GetSize() + 1);
    wxArrayString texts;
    int selected = 0;
    bool matched = false;
    // "N/A" takes item 0, which is also the initial value of `selected`, so a current target of
    // INVALID_ID needs no further search.
    if (optionalLink) {
        texts.Add(wxString(TranslatedString("N/A")));
        listIdentities.AddElement(DbId(DbId::INVALID_ID));
        matched = currentTarget == DbId::INVALID_ID;
    }
    // Each element is an index into `labels` and `records`. For the labels c, a, b an ascending
    // order is 1, 2, 0; with "N/A" in front, record 0 therefore becomes item 3.
    const MyArray<uint32_t> order = labels.SortingMatrix();
    for (uint32_t k = 0; k < order.GetSize(); ++k) {
        const uint32_t i = order.GetElement(k);
        if (!matched && records.GetElement(i) == currentTarget) {
            selected = static_cast<int>(listIdentities.GetSize());
            matched = true;
        }
        texts.Add(wxString(labels.GetElement(i)));
        listIdentities.AddElement(records.GetElement(i));
    }
    // The same records in the same order (a label changed in place): only the texts change.
    bool same = shown.GetSize() == listIdentities.GetSize() && GetCount() == texts.GetCount();
    for (uint32_t i = 0; same && i < shown.GetSize(); ++i)
        same = shown.GetElement(i) == listIdentities.GetElement(i);
    if (same) {
        for (uint32_t i = 0; i < texts.GetCount(); ++i)
            if (GetString(i) != texts[i])
                SetString(i, texts[i]);
    } else {
        SetChoiceItems(*this, texts);
    }
    // ChangeTargetWindow comes back through OnChangeTargetWindowDisplay to FallBack, which returns
    // at once on an empty list, so the calls end there.
    if (listIdentities.GetSize() == 0) {
        // Nothing to choose from: no partner, and nothing to tell the entry.
        if (!(currentTarget == DbId::INVALID_ID))
            ChangeTargetWindow(DbId(DbId::INVALID_ID));
        return;
    }
    if (matched) {
        // In wxWidgets SetSelection sends no wxEVT_CHOICE, so restoring the selection does not run
        // OnChoice and is not taken for a pick.
        SetSelection(selected);
        return;
    }
    FallBack();
}

bool ZeroOrOneToXEntryChoiceBase::OwnRecordIsStored()
{
    // The order matters: CurrentRecord may be asked only when the window has records and currently
    // handles the own table on this path.
    if (!HasRecords() || !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), ownTable))
        return false;
    return IsStored(CurrentRecord());
}

void ZeroOrOneToXEntryChoiceBase::FallBack()
{
    if (viewConfigurator != nullptr || listIdentities.GetSize() == 0)
        return;
    // A stored record keeps its currentTarget and the list just selects nothing, so merely showing
    // it neither changes nor announces a partner.
    if (OwnRecordIsStored()) {
        SetSelection(wxNOT_FOUND);
        return;
    }
    SetSelection(0);
    const DbId first = listIdentities.GetElement(0);
    // Already the target: the item is selected and no change is announced.
    if (first == currentTarget)
        return;
    // ChangeTargetWindow finds this identity at item 0 and so does not come back here. Its result
    // is passed on instead of `first`, because a fixed target may have replaced the "N/A" marker.
    OnTargetWindowChanged(ChangeTargetWindow(first));
}

void ZeroOrOneToXEntryChoiceBase::OnChoice(wxCommandEvent& event)
{
    if (viewConfigurator != nullptr)
        return;
    const int index = event.GetInt();
    // The negative test comes before the cast: wxNOT_FOUND is -1 and would turn into a huge
    // unsigned index.
    if (index < 0 || static_cast<uint32_t>(index) >= listIdentities.GetSize())
        return;
    const DbId picked = listIdentities.GetElement(static_cast<uint32_t>(index));
    // Choosing the item already shown must not announce a change.
    if (picked == currentTarget)
        return;
    Pick(picked);
}

// Selects the item that carries the target. A target without an item, such as NEW_ID, goes to
// FallBack, which may make another record current while ChangeTargetWindow is still running.
void ZeroOrOneToXEntryChoiceBase::OnChangeTargetWindowDisplay(const DbId& target)
{
    for (uint32_t i = 0; i < listIdentities.GetSize(); ++i) {
        if (listIdentities.GetElement(i) == target) {
            SetSelection(static_cast<int>(i));
            return;
        }
    }
    FallBack();
}

}  // namespace ConfigurableWindow
