/*
 * Runs the searches behind a list of linked records and keeps the rows found, their identities and
 * a hash index over them in step, so that a record can be looked up by identity. A change reported
 * for the listed table goes through the trampoline to OnElementChanged, which hands it to the view
 * or to an overridable hook. The stored configuration is read in two halves, the view's own
 * section and then the menus and scripts, and saved in the same order. The context menu is filled
 * first, then constructed against a collection, after which it refuses copies and additions.
 * Scripts can adjust the search before or after it runs, or replace it.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaSearchCriterionModule.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/PartsOnThreads.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// PerformSearch splits the reading of identity texts into parts from this row count on; below it
// one part does the work. It is a plain variable, so the threshold can be lowered to exercise the
// split with few rows.
uint32_t ListResultInterface::ResultCollection::rowsIdentifiedInParts = 8192;

namespace {

const char* const MENU_CLASS = "ConfigurableWindow::ListResultInterface::Menu";

}  // namespace

// --- Menu --------------------------------------------------------------------------------------

ListResultInterface::Menu::MenuEntry::MenuEntry(const MenuEntry& other)
    : spacer(other.spacer), label(other.label), helpText(other.helpText),
      callback(other.callback != nullptr ? new Callback<CallbackData_t>(*other.callback) : nullptr)
{
}

// The entry owns its callback, so assignment clones it and two entries never delete the same
// object.
ListResultInterface::Menu::MenuEntry& ListResultInterface::Menu::MenuEntry::operator=(const MenuEntry& other)
{
    if (this != &other) {
        // Cloned before the old callback is deleted: if the allocation throws, this entry still
        // holds a valid pointer.
        Callback<CallbackData_t>* copy = other.callback != nullptr ? new Callback<CallbackData_t>(*other.callback) : nullptr;
        delete callback;
        callback = copy;
        spacer = other.spacer;
        label = other.label;
        helpText = other.helpText;
    }
    return *this;
}

ListResultInterface::Menu::MenuEntry::~MenuEntry()
{
    delete callback;
}

// A new menu is unconstructed: entries can be added and the menu copied until ConstructMenu binds
// it to a collection.
ListResultInterface::Menu::Menu()
    : entries(50), items(50), collection(nullptr), menu(nullptr)
{
}

// Only the entries are taken over. The toolkit menu, its items and the collection belong to one
// object, because the event bindings made by ConstructMenu point at that object's address.
ListResultInterface::Menu::Menu(const Menu& other)
    : entries(other.entries), items(50), collection(nullptr), menu(nullptr)
{
    if (other.IsConstructed())
        throw MyException(MENU_CLASS, "operator=", "Cannot clone a constructed menu");
}

ListResultInterface::Menu& ListResultInterface::Menu::operator=(const Menu& other)
{
    // A constructed destination is refused as well: its items would no longer match the entries
    // that OnMenuSelected counts through.
    if (IsConstructed() || other.IsConstructed())
        throw MyException(MENU_CLASS, "operator=", "Cannot copy menu if source or dest is constructed");
    entries = other.entries;
    return *this;
}

// The collection has to be alive still, since its event handler is asked for here.
ListResultInterface::Menu::~Menu()
{
    if (IsConstructed()) {
        wxEvtHandler* handler = collection->GetEventHandler();
        // The ids are read from the items before the menu is deleted, as a wxMenu destroys its
        // items with it. A binding left behind would call into a destroyed Menu.
        for (uint32_t i = 0; i < items.GetSize(); ++i)
            handler->Unbind(wxEVT_MENU, &Menu::OnMenuSelected, this, items.GetElement(i)->GetId());
        delete menu;
    }
}

// An empty callback is stored as a null pointer; choosing such an entry then does nothing.
void ListResultInterface::Menu::AddEntry(const MyString& label, const MyString& helpText,
                                         const Callback<CallbackData_t>& callback)
{
    if (IsConstructed())
        throw MyException(MENU_CLASS, "AddEntry", "Cannot add a an entry on a constructed menu");
    MenuEntry entry;
    entry.spacer = false;
    entry.label = label;
    entry.helpText = helpText;
    if (!callback.IsEmpty())
        entry.callback = new Callback<CallbackData_t>(callback);
    entries.AddElement(entry);
}

void ListResultInterface::Menu::AddSpacer()
{
    if (IsConstructed())
        throw MyException(MENU_CLASS, "AddSpacer", "Cannot add a spacer on a constructed menu");
    // A default-made entry stands for the spacer, which is why AddEntry has to clear the flag
    // itself.
    entries.AddElement(MenuEntry());
}

// Can be called once per menu. The handler is bound to this object's address, so the Menu must
// stay where it is from here on.
void ListResultInterface::Menu::ConstructMenu(ResultCollection& owner)
{
    if (IsConstructed())
        throw MyException(MENU_CLASS, "ConstructMenu", "Cannot construct twice the menu");
    collection = &owner;
    menu = new wxMenu();
    wxEvtHandler* handler = owner.GetEventHandler();
    const auto append = [&](const MyString& label, const MyString& help) {
        // wxID_ANY lets the toolkit pick the id; OnMenuSelected finds the item again by that id.
        // Separators are not put in items, so positions there count selectable lines alone.
        wxMenuItem* item = menu->Append(wxID_ANY, wxString(label), wxString(help));
        handler->Bind(wxEVT_MENU, &Menu::OnMenuSelected, this, item->GetId());
        items.AddElement(item);
    };
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const MenuEntry& entry = entries.GetElement(i);
        if (entry.spacer)
            menu->AppendSeparator();
        else
            append(entry.label, entry.helpText);
    }
    // The designer's labels follow the program's entries, behind a separator. They are copied into
    // the menu now, whereas the matching actions are looked up in the parameters at the moment of
    // the click.
    const MyArray<MyString>& labels = owner.GetOwner().GetParameters().menuLabels;
    if (labels.GetSize() != 0) {
        menu->AppendSeparator();
        for (uint32_t i = 0; i < labels.GetSize(); ++i)
            append(labels.GetElement(i), labels.GetElement(i));
    }
}

// Does nothing on a menu that was not constructed.
void ListResultInterface::Menu::Popup(const DbId& entryId, const DbId& relationId)
{
    if (!IsConstructed())
        return;
    // Stored before the menu opens, because the command event carries no record: OnMenuSelected
    // reads the two identities from here.
    callbackData.entryId = entryId;
    callbackData.relationId = relationId;
    collection->PopupMenu(menu);
}

// Turns the chosen item into its position k among the selectable lines, then into a program entry
// or a designer action. With entries A, spacer, B and designer labels X, Y, the items are A, B, X,
// Y: choosing Y gives k = 3, two non-spacers are passed, and action 3 - 2 = 1 runs.
void ListResultInterface::Menu::OnMenuSelected(wxCommandEvent& event)
{
    uint32_t k = 0;
    while (k < items.GetSize() && items.GetElement(k)->GetId() != event.GetId())
        ++k;
    if (k == items.GetSize())
        throw MyException(MENU_CLASS, "OnMenuSelected", "Menu entry could not be found");
    // Counts entries without their spacers, to compare with k, which was counted without them too.
    uint32_t nonSpacers = 0;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const MenuEntry& entry = entries.GetElement(i);
        if (entry.spacer)
            continue;
        if (nonSpacers == k) {
            if (entry.callback != nullptr)
                (*entry.callback)(callbackData);
            return;
        }
        ++nonSpacers;
    }
    // No program entry matched, so nonSpacers now holds their full number and the remainder is the
    // place among the designer's actions.
    const uint32_t j = k - nonSpacers;
    ListResultInterface& element = collection->GetOwner();
    const MyArray<Buffer>& actions = element.GetParameters().menuActions;
    // Labels and actions are separate arrays and may differ in length, so a label can exist with
    // no action behind it.
    if (j >= actions.GetSize())
        throw MyException(MENU_CLASS, "OnMenuSelected", "Menu entry could not be found");
    const Callback<TopLevelWindow::ActionCallbackData_t> callback =
        MenuAndToolBar::ActionHandlerManager::GetCallback(actions.GetElement(j));
    ConfigurableWindow* configurableWindow = element.GetOwnerWindow()->GetConfigurableWindow();
    // The top-level window is passed as null when the element has no configurable window.
    const TopLevelWindow::ActionCallbackData_t data(configurableWindow, &element,
                                                    configurableWindow != nullptr ? configurableWindow->GetTopLevelWindow()
                                                                                  : nullptr,
                                                    callbackData.entryId, callbackData.relationId);
    callback(data);
}

// --- ResultCollection ----------------------------------------------------------------------------

namespace {

// The slot count of an index of `rows` rows: the first of MyHashTable's primes at least
// twice that (a prime, so that identities in steps share no slot pattern; twice, so that a
// probe meets an empty slot within a few).
uint32_t SlotsFor(uint64_t rows)
{
    // The product is taken in 64 bits, as twice a large row count would not fit in 32. For 10 rows
    // the prime has to be at least 20. When no prime is large enough the last one is used.
    for (const uint32_t prime : MY_HASH_TABLE_PRIMES)
        if (prime >= 2 * rows)
            return prime;
    return MY_HASH_TABLE_PRIMES[std::size(MY_HASH_TABLE_PRIMES) - 1];
}

}  // namespace

// Zero rows give no slots at all, so lookups test for that before they probe.
ListResultInterface::ResultCollection::Index_t::Index_t(uint32_t rows) : slots(rows != 0 ? SlotsFor(rows) : 0) {}

// Linear probing: gives the slot that holds the key, or the empty slot where it would be filed. A
// slot's row is stored plus one, so 0 marks it empty. Needs at least one slot, for the modulo, and
// one empty slot, for the loop to end on an unknown key.
size_t ListResultInterface::ResultCollection::Index_t::Probe(const DbId& key, uint32_t hash,
                                                             const MyArray<DbId>& ids) const
{
    size_t at = hash % slots.size();
    // The stored hash is compared first, which spares most identity comparisons. The walk wraps
    // around: in a table of 7 slots, hash 13 starts at 6 and goes on at 0.
    while (slots[at].row != 0 && !(slots[at].hash == hash && ids.GetElement(slots[at].row - 1) == key))
        at = at + 1 == slots.size() ? 0 : at + 1;
    return at;
}

// The ids passed must be the array the index was filled from, since slots hold row numbers and not
// keys. The key has to be in the form IndexKey gives.
bool ListResultInterface::ResultCollection::Index_t::Exists(const DbId& key, const MyArray<DbId>& ids) const
{
    const uint32_t hash = DbId::HashNormalId(key);
    return !slots.empty() && slots[Probe(key, hash, ids)].row != 0;
}

uint32_t ListResultInterface::ResultCollection::Index_t::Get(const DbId& key, const MyArray<DbId>& ids) const
{
    // Probe would divide by zero on an index without slots, so that case is kept apart and ends in
    // the same exception as an unknown key.
    const uint32_t hash = DbId::HashNormalId(key);
    const size_t at = slots.empty() ? 0 : Probe(key, hash, ids);
    if (slots.empty() || slots[at].row == 0)
        throw MyHashTable<DbId, uint32_t, &DbId::HashNormalId>::InvalidParameter("Get", "Element not found");
    return slots[at].row - 1;
}

// Files the row under the identity already standing at ids[row], so the identity must be appended
// first. Returns false for a duplicate, leaving the earlier row filed.
bool ListResultInterface::ResultCollection::Index_t::Insert(uint32_t row, const MyArray<DbId>& ids)
{
    const DbId& key = ids.GetElement(row);
    const uint32_t hash = DbId::HashNormalId(key);
    // Keeps the table at most half full: with 7 slots and 3 keys filed, a fourth gives 2 * 4 > 7
    // and the table grows to at least 8. It must come before the probe below, whose slot reference
    // would not survive the swap.
    if (2 * (uint64_t(filed) + 1) > slots.size()) {
        // Every filed key differs from the others: moved by its hash alone.
        std::vector<Slot> grown(SlotsFor(uint64_t(filed) + 1));
        for (const Slot& slot : slots) {
            if (slot.row == 0)
                continue;
            // The position is computed anew from the kept hash, as the slot count changed.
            size_t at = slot.hash % grown.size();
            while (grown[at].row != 0)
                at = at + 1 == grown.size() ? 0 : at + 1;
            grown[at] = slot;
        }
        slots.swap(grown);
    }
    Slot& slot = slots[Probe(key, hash, ids)];
    if (slot.row != 0)
        return false;
    slot = Slot{row + 1, hash};
    ++filed;
    return true;
}

ListResultInterface::ResultCollection::ResultCollection(ListResultInterface& owner)
    : owner(owner), results(50), ids(50)
{
}

// The index is copied along with the ids because its row numbers have meaning only against that
// array.
ListResultInterface::ResultCollection::ResultCollection(const ResultCollection& other)
    : owner(other.owner), results(other.results), ids(other.ids), index(other.index)
{
}

DbId ListResultInterface::ResultCollection::GetEntryIdFromEntryId(uint32_t row)
{
    // Taken by reference: an identity that is still the new-record placeholder is read from the
    // row's first cell and written back, so a later call finds it ready.
    DbId& id = ids.GetElement(row);
    if (id == DbId(DbId::NEW_ID))
        id = SearchCriterions::ExtractID(results.GetElement(row).GetElement(0));
    return id;
}

// Brings an identity to the one form used for filing and for lookup. Without it, a record named by
// an identity that has no normal part would not be found under the one it was filed with.
DbId ListResultInterface::ResultCollection::IndexKey(const DbId& id)
{
    return id.HasNormal() ? id : ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(id);
}

// The first cell of a row holds its identity text, so the row must not be empty.
DbId ListResultInterface::ResultCollection::GetEntryIdFromEntry(const MyArray<MyString>& row)
{
    return SearchCriterions::ExtractID(row.GetElement(0));
}

// Refills results, then rebuilds ids and index to match, row for row. A replacement script
// excludes the normal search together with its pre and post scripts.
void ListResultInterface::ResultCollection::PerformSearch()
{
    // The identities the search read with its rows, when it gave them: no text read again.
    std::vector<DbId> given;
    if (!owner.parameters.replaceSearchScript.IsEmpty()) {
        LuaManager::PoolHelper helper;
        LuaManager& manager = helper.GetManager();
        // The script is handed the rows as they stand from the previous search, as nothing clears
        // them beforehand.
        const int32_t id = SearchCriterionModule::PushSearchResult(manager.GetState(), results);
        manager.TriggerScript(owner.ownerWindow->GetConfigurableWindow(), &owner, &owner,
                              MyString("search_result_id = %ld\n%s", static_cast<long>(id),
                                       owner.parameters.replaceSearchScript.GetCString()),
                              Callback<MyString>());
    } else {
        SearchCriterions criterions(owner.listedTable);
        // The view adds its part to the criterions before the pre-search script runs, so the
        // script can alter that part too.
        AppendSearchResults(criterions);
        if (!owner.parameters.preSearchScript.IsEmpty()) {
            LuaManager::PoolHelper helper;
            LuaManager& manager = helper.GetManager();
            const int32_t id = SearchCriterionModule::PushSearchCriterions(manager.GetState(), criterions);
            manager.TriggerScript(owner.ownerWindow->GetConfigurableWindow(), &owner, &owner,
                                  MyString("search_criterion_id = %ld\n%s", static_cast<long>(id),
                                           owner.parameters.preSearchScript.GetCString()),
                                  Callback<MyString>());
        }
        // On this exit ids and index have not been touched either, so the three still describe the
        // same rows.
        try {
            results = owner.PerformSearch(criterions);
        } catch (const SearchCriterions::FailureTold&) {
            // The user was shown the search's failure: the rows shown stay, none stands for its
            // answer.
            return;
        }
        if (!owner.parameters.postSearchScript.IsEmpty()) {
            LuaManager::PoolHelper helper;
            LuaManager& manager = helper.GetManager();
            const int32_t id = SearchCriterionModule::PushSearchResult(manager.GetState(), results);
            manager.TriggerScript(owner.ownerWindow->GetConfigurableWindow(), &owner, &owner,
                                  MyString("search_result_id = %ld\n%s", static_cast<long>(id),
                                           owner.parameters.postSearchScript.GetCString()),
                                  Callback<MyString>());
        }
        // Asked for after the post-search script, which may have changed the rows the identities
        // must line up with.
        criterions.TakeIdentities(results, given);
    }
    // A large search's identity texts are read in parts at once: each part writes its own
    // rows' slots and only reads the texts (through the const arrays, which leave the shared
    // blocks' counts alone). A text read in no part (an empty row, a form the parts do not
    // read) is read by ExtractID below in its turn, which raises as it always did.
    const Results_t& rows = results;
    const uint32_t count = rows.GetSize();
    // Left empty when there is one given identity per row; the loop below takes that emptiness as
    // the sign to use them. After a replacement script nothing was given, so the texts are read.
    std::vector<std::optional<DbId>> read(given.size() == count ? 0 : count);
    const uint32_t parts = read.empty() ? 0 : count >= rowsIdentifiedInParts ? kIdentityParts : 1;
    RunInParts(parts, [&rows, &read, count, parts](uint32_t part) {
        // Each part ends where the next begins, leaving no gap or overlap: 10 rows in 4 parts give
        // 0-2, 2-5, 5-7 and 7-10, ends excluded. The 64-bit product keeps a large count from
        // overflowing.
        const auto to = static_cast<uint32_t>(uint64_t(count) * (part + 1) / parts);
        for (auto row = static_cast<uint32_t>(uint64_t(count) * part / parts); row < to; ++row) {
            const MyArray<MyString>& cells = rows.GetElement(row);
            DbId id;
            if (cells.GetSize() != 0 && SearchCriterions::ReadIDInPlace(cells.GetElement(0), id))
                read[row] = id;
        }
    });
    // Sized for every row at once: a large search's index and ids grow through no copy.
    index = Index_t(count);
    ids = MyArray<DbId>::WithExactCapacity(count);
    // Appending comes before Insert, which reads the identity from ids. The row number i must
    // equal the position just appended.
    for (uint32_t i = 0; i < count; ++i) {
        if (read.empty())
            ids.AddElement(given[i]);
        else
            ids.AddElement(IndexKey(read[i] ? *read[i] : SearchCriterions::ExtractID(results.GetElement(i).GetElement(0))));
        // Two rows with one identity cannot both be indexed. The user is told and the whole list
        // is emptied, so that no partly indexed rows remain.
        if (!index.Insert(i, ids)) {
            wxMessageBox(wxString(TranslatedString("Une erreur est survenue pendant le rafraichissement de la liste "
                                                   "de resultat.\n\nVeuillez contacter le support.")),
                         wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
            index = Index_t();
            ids.Clear();
            results.Clear();
            return;
        }
    }
}

// --- ListResultInterface -------------------------------------------------------------------------

ListResultInterface::ListResultInterface(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, bool flag,
                                         const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                         TableId listed, const RelationPath& path, RelationId relation, TableId table,
                                         TableLinkEntryType type)
    : wxPanel(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE),
      TableLinkElement(window, configurator, parent, row.Id, path, relation, table, type), listedTable(listed),
      ownerWindow(window), changeSubscription(CallbackHandler::INVALID_CALLBACK_ID)
{
    (void)flag;
    // The subscription holds a raw pointer to this element, so it has to be given back before the
    // element goes. A reported change is passed to GetListPtr's view with no null test, so the
    // view must exist by then.
    changeSubscription = ConfigurableWindowDataAccess::RegisterClassCallback(listedTable, &ChangeTrampoline, this);
}

ListResultInterface::~ListResultInterface()
{
    // Given up before the children are destroyed, so that no change is sent to a view that is
    // already gone.
    ConfigurableWindowDataAccess::UnregisterClassCallback(listedTable, changeSubscription);
    // The view is a child window that reads the element when it goes (its per-user state):
    // destroy it while the element is whole, not later in the panel's destructor.
    DestroyChildren();
}

void ListResultInterface::ChangeTrampoline(void* data, void* self)
{
    static_cast<ListResultInterface*>(self)->OnElementChanged(data, nullptr);
}

// Kind 0 goes to the hook for added records and kind 1 to the view. Kind 3 matters only if the
// record is among the rows held; other kinds are ignored.
void ListResultInterface::OnElementChanged(void* data, void* userData)
{
    (void)userData;
    const auto& change = *static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
    ResultCollection* view = GetListPtr();
    if (change.kind == 0)
        OnRecordAdded(change.id);
    else if (change.kind == 1)
        view->RefreshElement(change);
    else if (change.kind == 3 && view->ElementIsHandled(change.id))
        OnShownRecordDeleted(change.id);
}

void ListResultInterface::OnShownRecordDeleted(const DbId&)
{
    // The content is refreshed as a whole: taking out one row would shift the rows behind it, and
    // the index files rows by number.
    GetListPtr()->RefreshContent();
}

void ListResultInterface::AssignMenu(const Menu& menu)
{
    GetListPtr()->AssignMenu(menu);
}

// Calls viewReader once on every path that returns, so the view is always given a configuration,
// if need be from an empty buffer. The reader must consume exactly its own section, since the
// menus are read from where it stops.
ListResultInterface::ListResultInterfaceParameters_t
ListResultInterface::ParseListResultInterfaceParameters(const Buffer& buffer, const Callback<Buffer>& viewReader)
{
    ListResultInterfaceParameters_t parameters;
    const auto defaults = [&]() {
        viewReader(Buffer(100u));
        return ListResultInterfaceParameters_t();
    };
    // An empty buffer and an unknown version end the same way, with defaults for the view and for
    // the menus and scripts.
    if (buffer.GetRemainingReadSize() == 0)
        return defaults();
    uint32_t version = 0;
    buffer >> version;
    if (version != PARAMETERS_VERSION_VIEW_ONLY && version != PARAMETERS_VERSION_MENUS && version != PARAMETERS_VERSION)
        return defaults();
    viewReader(buffer);
    // The older layouts are prefixes of the newest: this one ends after the view's section, the
    // next after the menus. What a layout lacks keeps its default.
    if (version == PARAMETERS_VERSION_VIEW_ONLY)
        return parameters;
    parameters.menuActions.Deserialise(buffer);
    parameters.menuLabels.Deserialise(buffer);
    if (version == PARAMETERS_VERSION) {
        parameters.preSearchScript.Deserialise(buffer);
        parameters.postSearchScript.Deserialise(buffer);
        parameters.replaceSearchScript.Deserialise(buffer);
    }
    return parameters;
}

namespace {

// Adapts the view's loader to the static callback form, which passes its user data, here the
// pointer to the view, by reference.
void HandToView(const Buffer& buffer, ListResultInterface::ResultCollection*& view)
{
    view->LoadConfiguration(buffer);
}

}  // namespace

void ListResultInterface::OnLoadConfiguration(const Buffer& buffer)
{
    ResultCollection* view = GetListPtr();
    parameters = ParseListResultInterfaceParameters(
        buffer, Callback<Buffer>(Callback<Buffer>::StaticCallBackWithUserData<ResultCollection*>(&HandToView, view)));
    // Comes after both halves are loaded, because a search reads the scripts from parameters and
    // the columns from the view.
    view->RefreshContent();
}

// Writes the newest version whatever was loaded. The order of the sections has to stay the one
// ParseListResultInterfaceParameters reads.
void ListResultInterface::OnSaveConfiguration(Buffer& buffer)
{
    buffer << PARAMETERS_VERSION;
    GetListPtr()->SaveConfiguration(buffer);
    parameters.menuActions.Serialise(buffer);
    parameters.menuLabels.Serialise(buffer);
    parameters.preSearchScript.Serialise(buffer);
    parameters.postSearchScript.Serialise(buffer);
    parameters.replaceSearchScript.Serialise(buffer);
}

// The order of rows is a contract with OnSetParameter, which finds the edited one by counting: the
// view's rows, the number of entries, a label and an action per entry, then the three scripts.
void ListResultInterface::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    GetListPtr()->OnAppendParameters(rows);
    const uint32_t count = parameters.menuLabels.GetSize();
    rows.AddElement(Row::Number(TranslatedString("Menu : Nb entrees"), static_cast<int32_t>(count), 0, 100));
    for (uint32_t i = 0; i < count; ++i) {
        rows.AddElement(Row::Text(MyString(KYL_GET_TRANSLATION("Menu %d : label"), i + 1), parameters.menuLabels.GetElement(i)));
        // The row carries its value as text, so the action's bytes travel in Base64. An entry
        // whose action is absent gets an empty text.
        const MyString action =
            i < parameters.menuActions.GetSize() ? Base64::Encode(parameters.menuActions.GetElement(i)) : MyString();
        // The callbacks keep a pointer to this element, which must outlive the rows.
        rows.AddElement(Row::Custom(
            MyString(KYL_GET_TRANSLATION("Menu %d : action"), i + 1), action,
            Callback<CustomSelector::SelectionData_t>(
                Callback<CustomSelector::SelectionData_t>::InstanceCallBackWithUserData<ListResultInterface, uint32_t>(
                    this, &ListResultInterface::OnSelectAction, i)),
            Callback<CustomSelector::DisplayStringData_t>(
                Callback<CustomSelector::DisplayStringData_t>::InstanceCallBackWithUserData<ListResultInterface, uint32_t>(
                    this, &ListResultInterface::OnDisplayAction, i))));
    }
    ConfigurableWindow* configurableWindow = ownerWindow->GetConfigurableWindow();
    const MyString criterionHelp("-- 'search_criterion_id' var initialised to modifiable search criterion\n\n");
    const MyString resultHelp("-- 'search_result_id' var initialised to modifiable search result\n\n");
    rows.AddElement(Row::LuaScript(TranslatedString("Scripts : Pre"), parameters.preSearchScript, criterionHelp,
                                   configurableWindow, this, this));
    rows.AddElement(Row::LuaScript(TranslatedString("Scripts : Post"), parameters.postSearchScript, resultHelp,
                                   configurableWindow, this, this));
    rows.AddElement(Row::LuaScript(TranslatedString("Scripts : Replace"), parameters.replaceSearchScript, resultHelp,
                                   configurableWindow, this, this));
}

// Counts index down past each row until it reaches 0. With two menu entries and an index of 4 left
// by the view, the steps pass the count, label 1, action 1 and label 2, and the value lands in
// action 2.
void ListResultInterface::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // The view comes first, as its rows do; what it leaves in index is taken as counted from the
    // row for the number of entries.
    GetListPtr()->OnSetParameter(index, value);
    // Both arrays are brought to the same length n, a negative number counting as 0. Lowering it
    // drops the last entries with their actions; raising it adds blank ones.
    if (index == 0) {
        const uint32_t n = value.number < 0 ? 0u : static_cast<uint32_t>(value.number);
        while (parameters.menuLabels.GetSize() > n)
            parameters.menuLabels.RemoveLast();
        while (parameters.menuActions.GetSize() > n)
            parameters.menuActions.RemoveLast();
        while (parameters.menuLabels.GetSize() < n)
            parameters.menuLabels.AddElement(MyString(""));
        while (parameters.menuActions.GetSize() < n)
            parameters.menuActions.AddElement(Buffer(100u));
    }
    // Once a row has matched, this wraps the unsigned index from 0 to its largest value, so none
    // of the following comparisons matches again.
    --index;
    for (uint32_t i = 0; i < parameters.menuLabels.GetSize(); ++i) {
        if (index == 0)
            parameters.menuLabels.GetElement(i) = value.text;
        --index;
        if (index == 0 && i < parameters.menuActions.GetSize())
            parameters.menuActions.GetElement(i) = Base64::Decode(value.customText);
        --index;
    }
    // Listed in the order OnAppendParameters shows them: pre, post, replace.
    MyString* scripts[] = {&parameters.preSearchScript, &parameters.postSearchScript, &parameters.replaceSearchScript};
    for (MyString* script : scripts) {
        if (index == 0)
            *script = value.script;
        --index;
    }
}

// The stored action is unreadable bytes to a user, so the cell shows just whether there is one.
void ListResultInterface::OnDisplayAction(const CustomSelector::DisplayStringData_t& data, uint32_t& entry)
{
    (void)entry;
    data.displayText = Base64::Decode(data.value).GetSize() != 0 ? MyString("...") : MyString("");
}

// Offers to edit the present action first; when Update returns false, a new one is offered
// instead. The value is rewritten only after one of the two succeeds, and chosen tells the caller
// which way it went.
void ListResultInterface::OnSelectAction(const CustomSelector::SelectionData_t& data, uint32_t& entry)
{
    (void)entry;
    Buffer action = Base64::Decode(data.value);
    if (MenuAndToolBar::ActionHandlerManager::Update(data.parent, action)) {
        data.value = Base64::Encode(action);
        data.chosen = true;
        return;
    }
    // Built in a buffer of its own, so that nothing of the former action is carried into the new
    // one.
    Buffer created(100u);
    data.chosen = MenuAndToolBar::ActionHandlerManager::CreateNew(data.parent, created);
    if (data.chosen)
        data.value = Base64::Encode(created);
}

}  // namespace ConfigurableWindow
