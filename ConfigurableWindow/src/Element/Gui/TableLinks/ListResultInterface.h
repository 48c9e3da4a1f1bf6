#pragma once

#include <cstdint>
#include <vector>

#include <wx/panel.h>

#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

class wxCommandEvent;
class wxEvtHandler;
class wxMenu;
class wxMenuItem;
class wxWindow;

namespace ConfigurableWindow {

class SearchCriterions;
class SelectedEntryWindow;
class SizerElement;

// The common base of the elements listing records of one table inside a configured window (the
// search result and the to-many relation entries). It owns no drawing: its result view
// (GetListPtr, a list or a thumbnail view) shows the rows of the last search. The base runs
// the search cycle with the designer's Pre/Post/Replace scripts, the row pop-up menu (program
// entries, then configured actions), the stored parameters and the refresh on the listed
// table's change notifications. GUI thread only.
class ListResultInterface : public wxPanel, public TableLinkElement {
public:
    // Version words of the element's section: the written one and the older readable ones.
    static constexpr uint32_t PARAMETERS_VERSION = 45789;          // menus and scripts
    static constexpr uint32_t PARAMETERS_VERSION_MENUS = 82136;    // menus, no scripts
    static constexpr uint32_t PARAMETERS_VERSION_VIEW_ONLY = 0;    // the view's section alone

    struct ListResultInterfaceParameters_t {
        MyArray<Buffer> menuActions = MyArray<Buffer>(50);   // one configured action per entry
        MyArray<MyString> menuLabels = MyArray<MyString>(50);  // same order as the actions
        MyString preSearchScript;
        MyString postSearchScript;
        MyString replaceSearchScript;
    };

    class ResultCollection;

    // The pop-up menu of a row: the program's entries, then a separator and the configured
    // labels when there are any. Filled while being built, then handed to a view, which keeps a
    // copy and constructs it (binding its items on the view's event handler). Adding to,
    // copying or assigning a constructed menu raises MyException.
    class Menu {
    public:
        // The row the menu was last opened on; both DbId::NEW_ID until then.
        struct CallbackData_t {
            DbId entryId = DbId(DbId::NEW_ID);
            DbId relationId = DbId(DbId::NEW_ID);
        };

        class MenuEntry {
        public:
            MenuEntry() = default;
            MenuEntry(const MenuEntry& other);
            MenuEntry& operator=(const MenuEntry& other);
            ~MenuEntry();

            bool spacer = true;
            MyString label;
            MyString helpText;
            Callback<CallbackData_t>* callback = nullptr;  // owned copy; null for none
        };

        Menu();
        // Shares the entries of `other`; raises when `other` is constructed.
        Menu(const Menu& other);
        // Shares the entries of `other`; raises when either menu is constructed.
        Menu& operator=(const Menu& other);
        ~Menu();

        // An empty `callback` gives an entry that calls nothing.
        void AddEntry(const MyString& label, const MyString& helpText, const Callback<CallbackData_t>& callback);
        void AddSpacer();

        bool IsConstructed() const { return menu != nullptr; }
        const MyArray<MenuEntry>& GetEntries() const { return entries; }
        wxMenu* GetMenu() const { return menu; }
        const MyArray<wxMenuItem*>& GetItems() const { return items; }
        const CallbackData_t& GetCallbackData() const { return callbackData; }

    private:
        friend class ResultCollection;

        // Builds the toolkit menu for `owner`'s view; raises when already constructed.
        void ConstructMenu(ResultCollection& owner);
        // Remembers the row and shows the menu at the pointer; nothing before construction.
        void Popup(const DbId& entryId, const DbId& relationId);
        void OnMenuSelected(wxCommandEvent& event);

        MyArray<MenuEntry> entries;
        MyArray<wxMenuItem*> items;
        ResultCollection* collection;
        wxMenu* menu;
        CallbackData_t callbackData;
    };

    // A result view and the rows of its last search. Row element 0 is the record identity as
    // SearchCriterions::ExtractID reads it; elements 1..n the view's result columns in the
    // order AppendSearchResults added them.
    class ResultCollection {
    public:
        using Results_t = MyArray<MyArray<MyString>>;

        // The rows of a search by their identity, in one array of slots: no allocation per
        // row. It holds row numbers only; every call is given the identities it files (`ids`,
        // ids[row] the identity of row `row`), the same array each time. A key is found where
        // a MyHashTable keyed by DbId::HashNormalId finds it: an identity of equal hash and
        // equal by ==. Keys carry the normal part (HashNormalId raises otherwise).
        class Index_t {
        public:
            // Room for `rows` rows before it grows.
            explicit Index_t(uint32_t rows = 0);

            bool Exists(const DbId& key, const MyArray<DbId>& ids) const;
            // The row filed under `key`; raises MyHashTable's InvalidParameter ("Get",
            // "Element not found") when none is.
            uint32_t Get(const DbId& key, const MyArray<DbId>& ids) const;
            // Files `row` under ids[row]; false, filing nothing, when an equal identity is filed.
            bool Insert(uint32_t row, const MyArray<DbId>& ids);

        private:
            // `row` is the row number + 1, 0 for an empty slot; `hash` the key's.
            struct Slot {
                uint32_t row = 0;
                uint32_t hash = 0;
            };
            // The slot holding `key`, or the empty one where it would go.
            size_t Probe(const DbId& key, uint32_t hash, const MyArray<DbId>& ids) const;

            std::vector<Slot> slots;
            uint32_t filed = 0;
        };
        // From this many rows on, a search's identity texts are read in kIdentityParts parts
        // at once (a test lowers it).
        static constexpr uint32_t kIdentityParts = 4;
        static uint32_t rowsIdentifiedInParts;

        explicit ResultCollection(ListResultInterface& owner);
        // Shares the rows and ids, copies the index.
        ResultCollection(const ResultCollection& other);
        ResultCollection& operator=(const ResultCollection&) = delete;
        virtual ~ResultCollection() = default;

        // Copies the menu's entries and constructs the copy for this view.
        virtual void AssignMenu(const Menu& menu) = 0;
        // A stored record's fields changed: show its new values.
        virtual void RefreshElement(const ConfigurableWindowDataAccess::CallbackData_t& data) = 0;
        virtual bool ElementIsHandled(const DbId& id) const = 0;
        // Searches again (PerformSearch) and redraws.
        virtual void RefreshContent() = 0;
        virtual void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) = 0;
        // Consumes the view's rows by the element tree's index protocol.
        virtual void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) = 0;
        virtual void SaveConfiguration(Buffer& buffer) = 0;
        // An empty buffer gives the view's defaults.
        virtual void LoadConfiguration(const Buffer& buffer) = 0;
        virtual void PopupMenu(wxMenu* menu) = 0;
        virtual wxEvtHandler* GetEventHandler() = 0;
        virtual wxWindow* GetWindowPtr() = 0;
        // Appends the identities of the chosen rows.
        virtual void GetMultipleSelection(MyArray<DbId>& selection) = 0;
        // Adds one result column per shown column.
        virtual void AppendSearchResults(SearchCriterions& criterions) = 0;
        // Highlights the line of record `id` alone, as the current line and in view; none for
        // DbId::NEW_ID or a record not listed. Views without a highlight do nothing.
        virtual void ShowAsCurrent(const DbId& id) { (void)id; }

        const Results_t& GetResults() const { return results; }
        // The identity of row `row` (computed from its element 0 on first use); a row past the
        // end raises MyArray's InvalidParameter.
        DbId GetEntryIdFromEntryId(uint32_t row);
        // ExtractID of the row's element 0; an empty row raises MyArray's InvalidParameter.
        static DbId GetEntryIdFromEntry(const MyArray<MyString>& row);
        ListResultInterface& GetOwner() const { return owner; }
        // The identity the index files a record under: with its local id completed (the
        // change notifications name records by their synchronised identity).
        static DbId IndexKey(const DbId& id);

    protected:
        // The search cycle: Replace instead of the search (from the previous rows), else the
        // view's columns, Pre, the owner's search, Post; then the rows are indexed. A repeated
        // identity shows the error message and empties the list.
        void PerformSearch();
        // Lets a view's menu copy open itself on a row, and route its events.
        static void OpenMenu(Menu& menu, const DbId& entryId, const DbId& relationId)
        {
            menu.Popup(entryId, relationId);
        }
        void ConstructMenu(Menu& menu) { menu.ConstructMenu(*this); }

        ListResultInterface& owner;
        Results_t results;
        MyArray<DbId> ids;
        Index_t index;
    };

    ~ListResultInterface() override;

    // Reads the section of `buffer` at its read position; `viewReader` receives the buffer when
    // the view's section is due (an empty buffer for the defaults). A list with a bad version
    // word raises DeserialiseError; an unknown section version gives the defaults.
    static ListResultInterfaceParameters_t ParseListResultInterfaceParameters(const Buffer& buffer,
                                                                              const Callback<Buffer>& viewReader);

    const ListResultInterfaceParameters_t& GetParameters() const { return parameters; }
    TableId GetListedTable() const { return listedTable; }
    SelectedEntryWindow* GetOwnerWindow() const { return ownerWindow; }

    // --- element tree ----------------------------------------------------------------------
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    void Cleanup() override {}
    using TableLinkElement::OnElementChanged;
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}

    // --- after wxPanel's operations ------------------------------------------------------------
    // Runs the search with the prepared criteria; rows in the ResultCollection form.
    virtual MyArray<MyArray<MyString>> PerformSearch(SearchCriterions& criterions) = 0;
    // The relation row linking `entry`, or DbId::INVALID_ID.
    virtual DbId GetRelationId(const DbId& entry) = 0;
    // A row was activated.
    virtual void OnItemSelected(const DbId& entry) = 0;
    virtual ResultCollection* GetListPtr() = 0;

    // The change notification of the listed table (`data` a
    // ConfigurableWindowDataAccess::CallbackData_t): kind 0 goes to OnRecordAdded, kind 1
    // refreshes the record in place, kind 3 calls OnShownRecordDeleted when the record is shown.
    void OnElementChanged(void* data, void* userData);
    // A record of the listed table was stored for the first time; nothing by default.
    virtual void OnRecordAdded(const DbId& entry) { (void)entry; }

    void OnDisplayAction(const CustomSelector::DisplayStringData_t& data, uint32_t& entry);
    void OnSelectAction(const CustomSelector::SelectionData_t& data, uint32_t& entry);

protected:
    ListResultInterface(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                        bool flag, const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                        TableId listedTable, const RelationPath& path, RelationId relation, TableId table,
                        TableLinkEntryType type);

    void AssignMenu(const Menu& menu);
    // A record the view shows was deleted: the view searches again.
    virtual void OnShownRecordDeleted(const DbId& id);

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    // Parses the section (the view reads its own), then searches.
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

    TableId listedTable;
    SelectedEntryWindow* ownerWindow;
    ListResultInterfaceParameters_t parameters;
    uint32_t changeSubscription;

private:
    static void ChangeTrampoline(void* data, void* self);
    // Runs a designer's script with the element's context.
    void RunScript(const MyString& script);
};

}  // namespace ConfigurableWindow
