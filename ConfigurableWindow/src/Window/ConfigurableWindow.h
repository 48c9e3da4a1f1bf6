#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

class SelectedEntryWindow;
class Selector;
class TopLevelWindow;
class ConfigurableWindowDataHandlerHelper;
class SavedNotice;
class ViewConfigurator;
class SizerElement;
class NormalGuiElement;
class SpecialGuiElement;
class TableLinkElement;
struct HtmlGeneratorGuiElementData_t;
struct HtmlGeneratorSizerElementData_t;
struct HtmlGeneratorSpecialGuiElementData_t;
struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// A configured window shown on a record. Beside the window itself, the class holds the
// process-wide registry of element kinds: for each kind code of the four definition tables the
// function that builds its element, the one that describes it as HTML and JSON, and the label
// designers see. The window's own operations are virtual so that hosts and tests can derive.
// GUI thread only.
class ConfigurableWindow : public wxPanel {
public:
    // The edit notification of a window: the records concerned and a payload.
    struct EditData_t {
        MyArray<DbId> ids;
        Buffer data;
    };

    using GuiInstanciator_t = NormalGuiElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                    SizerElement* parent,
                                                    const CacheConfigurableWindowGUIEntryAccess::GetBySizerResult_t& row);
    using SizerInstanciator_t = SizerElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t& row,
                                                  SizerType type);
    using SpecialGuiInstanciator_t =
        SpecialGuiElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                               const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                               SpecialEntryType type);
    using TableLinkInstanciator_t =
        TableLinkElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                              const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                              TableLinkEntryType type);
    using GuiHtmlGenerator_t = void (*)(const HtmlGeneratorGuiElementData_t& data,
                                        HtmlGeneratorGeneratedData_t& generated);
    using SizerHtmlGenerator_t = void (*)(const HtmlGeneratorSizerElementData_t& data,
                                          HtmlGeneratorGeneratedData_t& generated);
    using SpecialGuiHtmlGenerator_t = void (*)(const HtmlGeneratorSpecialGuiElementData_t& data,
                                               HtmlGeneratorGeneratedData_t& generated);
    using TableLinkHtmlGenerator_t = void (*)(const HtmlGeneratorTableLinkElementData_t& data,
                                              HtmlGeneratorGeneratedData_t& generated);

    struct NormalGuiEntry_t {
        MyString label;
        NormalEntryType type;
    };
    struct SizerElementEntry_t {
        MyString label;
        SizerType type;
    };
    struct SpecialGuiElementEntry_t {
        MyString label;
        SpecialEntryType type;
    };
    struct TypeEntry_t {
        WindowId id;
        MyString name;
    };
    struct WindowEntry_t {
        DbId id;  // DbId::NEW_ID
        MyString name;
    };

    class Builder;

    using AddCallback_t = Callback<ConfigurableWindowDataHandler::AddCallbackData_t>;

    // The window type the main window shows.
    static const WindowId DEFAULT_WINDOW_ID;  // -1

    // A window with no type, record or view; test doubles and hosts that make the toolkit panel
    // themselves (Create) start here. Every configured window is made by GetInstance.
    ConfigurableWindow();
    // A root window leaves the root windows, then saves its record quietly: nothing is shown,
    // nothing raised; on a failure the record's changes are given up whole and logged (table
    // and id), so that no part of it is written as its accesses end (hosts save
    // with their messages in their close handlers first). Then it releases its views, its
    // selector and its data handler.
    ~ConfigurableWindow() override;
    ConfigurableWindow(const ConfigurableWindow&) = delete;
    ConfigurableWindow& operator=(const ConfigurableWindow&) = delete;

    // Builds a window of type `windowId` under `parent` showing record `entryId` (NEW_ID for a
    // new one). A root window (no `parentWindow`) owns its data handler; a nested one works on
    // its parent's at `path`. With `windowEntryGiven` the view is `windowEntryId`, else the type's
    // selector chooses it. Only `reloadable` windows rebuild in ReloadAll. The handler's, the
    // selector's and the elements' errors pass through; a window that raises leaves nothing
    // registered (no root window, no record callback, no script handle). A window type that is
    // already being built further up the same chain of nested windows is given an empty view
    // (logged) instead of being built again.
    static ConfigurableWindow* GetInstance(TopLevelWindow* topLevelWindow, bool reloadable, wxWindow* parent,
                                           const WindowId& windowId, ViewConfigurator* viewConfigurator,
                                           const DbId& rootElementId, bool windowEntryGiven,
                                           const DbId& windowEntryId, const DbId& entryId,
                                           const MyArray<TableRelation::LinkedTableInfo_t>& links,
                                           const AddCallback_t& addCallback, AddCallback_t suppressCallback,
                                           ConfigurableWindow* parentWindow, const RelationPath& path,
                                           const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults,
                                           bool forceDefaultValues);

    // Asks the window's data handler to report changes of those fields' values; the element
    // tree hears them as OnElementChanged through its root. False without a data handler.
    virtual bool RegisterMonitoredFields(const RelationPath& path, TableId table, DbStorageType storage,
                                         SubTableId subTable);

    // --- what the window's data handler asks of it ---------------------------------------------
    // The view shown now; null before the first.
    virtual SelectedEntryWindow* GetSelectedEntryWindow() { return selectedEntryWindow; }
    // Whether a selector chooses the view.
    virtual bool HasSelector() { return GetSelector() != nullptr; }
    // The first of the views of window type `type` read at the opening or the last Reload
    // (DbId::NEW_ID for a type without views), for a selection with no target: true. False
    // when none were kept (a window under the designer) or `type` is not the window's type,
    // `first` unchanged.
    bool KeptFirstView(const WindowId& type, DbId& first) const;
    // The value list of a table field that an entry of one of the window's views shows, as read
    // at the opening or the last Reload; null when it was not read then (a window under the
    // designer, a field no view shows, a read that failed).
    const MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t>*
    KeptChoices(const TableId& table, const SubTableId& subTable, const SubTableIndex& index) const;
    virtual WindowId GetConfigurableWindowTypeID() { return windowId; }
    // Around the first save of a new record: the root element's CreationPre / CreationPost
    // when a view is shown.
    virtual void OnCreationPre();
    virtual void OnCreationPost();
    // Tells the user over this window that its save failed for `failure` (TellFailedWrite,
    // "Reessayer" offered where it may help): true when they chose to try again.
    virtual bool SayFailedSave(const MyException& failure);
    // Tells the user over this window, once the server answers again, what became of the
    // save whose answer was lost: `stored`, the record is saved (the saved notice follows);
    // not stored, the changes stay pending for the next save. An information box.
    virtual void SayLostSaveOutcome(bool stored);
    // The selector may choose again, then the configured texts are recomputed.
    virtual void UpdateGui();
    // Whether that field's change makes the selector (or a nested window's) choose again.
    virtual bool HasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage,
                                     SubTableId subTable, SubTableIndex index);
    // The selector chooses again; true when the window moved to another view (the replaced
    // view is kept, hidden, until the next switch).
    virtual bool CheckSelectorChange();
    // A watched field changed: the root element's OnTriggerElementChange when a view is shown.
    virtual void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                  SubTableId subTable, SubTableIndex index);
    // The record shown was deleted elsewhere and the data handler has already moved to a new
    // record, writing nothing: the window follows as ChangeEntry does after its question,
    // without saving or asking. The handler catches what it raises.
    virtual void OnMainRecordDeleted();

    // Rebuilds every open configurable window from its stored definition, after the
    // configuration changed (icons, menus, windows). With no window open it does nothing.
    // GUI thread only.
    // Walks the root windows by index, reading the count before each step (a reload may open
    // or close root windows), and reloads each.
    static void ReloadAll();

    // A reloadable window with a selector builds the view its selector chooses again, even the
    // same one. Others do nothing.
    virtual void Reload();

    // Whether records can be stored through this window: false without a main table or with a
    // virtual one.
    virtual bool CanStoreData() const;
    // The relation paths by which the window reaches `table` from its main table, in the
    // dependency graph's order; none without a data handler.
    virtual MyArray<RelationPath> GetPossibleRelationPaths(TableId table);
    // Appends this window, then the windows nested in its element tree.
    virtual void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows);

    // --- record operations --------------------------------------------------------------------
    // Moves to record `entry`. Without a main table (or with a virtual one) nothing happens.
    // Unless designing or searching, the record is saved first; when it could not be (or, with
    // a relation unsatisfied, it is modified) the user is asked whether to go on, and No keeps
    // everything as it was. A notice of an earlier save goes; when the record left was written
    // on the way, the notice says so over the record shown next. When the next record cannot
    // be read (the server away) the user is told once, with "Reessayer", and nothing is
    // written; given up, the window's entries keep what they show (the handler's accessors may
    // have moved: see ConfigurableWindowDataHandler::ChangeEntry).
    void ChangeEntry(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links);
    // The question asked before changes that could not be saved are lost (Yes and No, over
    // `parent`, No the default): true only when the user answers Yes and lets them go.
    // `stored` names what of the changes typed since the last save is stored already and stays
    // (ConfigurableWindowDataHandler::GetStoredApart); none asks the plain question.
    static bool AskToLoseUnsavedChanges(wxWindow* parent, const MyArray<MyString>& stored = MyArray<MyString>());
    // The question's text.
    static MyString LoseUnsavedChangesText(const MyArray<MyString>& stored);
    // Tells the user, over `parent`, that a write they refused (remote mode's confirmation)
    // was not made: `refused` is the engine's error. The program goes on; what was not
    // written stays pending.
    static void TellRefusedWrite(wxWindow* parent, const MyException& refused);
    // Tells the user, over `parent`, that a save failed for `failure` (any error of the
    // engines or the table classes), in their words: the disk is full, the server cannot be
    // reached, another program is saving the record, the database refused the change (with
    // its own message). Nothing of the save is stored and the changes stay pending. Where
    // trying again can help (the server, another program's lock, an unknown outcome, which
    // the retry reads back first) and `canRetry` is set, the box offers "Reessayer": true
    // when the user chose it. Without `ofSave` the box speaks of an operation (a read, a
    // list's search) rather than of the changes.
    static bool TellFailedWrite(wxWindow* parent, const MyException& failure, bool canRetry = false,
                                bool ofSave = true);
    // Tells the user over `parent` that a search failed for `failure`, as TellFailedWrite tells
    // an operation's failure, under the search's own title; true when the user chose
    // "Reessayer".
    static bool TellFailedSearch(wxWindow* parent, const MyException& failure, bool canRetry);
    // Runs `write`, a write outside a window's save (a removal from a list, a link taken away),
    // its failure reported over `parent` as a save's is (TellRefusedWrite, else TellFailedWrite
    // with "Reessayer" running it again, except after a COMMIT whose answer was lost, which
    // may have applied it); nothing of it raises. True when it ran to its end. GUI thread.
    static bool RunTellingFailures(wxWindow* parent, const std::function<void()>& write);
    // The box's text for `failure`.
    static MyString FailedWriteText(const MyException& failure, bool ofSave = true);
    // SayLostSaveOutcome's text.
    static MyString LostSaveOutcomeText(bool stored);
    // True when the record was stored or nothing needed storing; false, storing nothing,
    // without a main table, or while a relation is unsatisfied and `force` is set or the
    // record is modified. Callers show their own messages. Unless `quiet`, a save that leaves
    // the record stored says so on the top-level window (SavedNotice) until the next edit or
    // change of record; a failed or refused save says nothing of the kind.
    bool Save(bool force, bool quiet = false);
    // The notice of the last save, while it is shown; null before the first.
    const SavedNotice* GetSavedNotice() const { return savedNotice.get(); }
    // The save check of the window's records (see ConfigurableWindowDataHandler): false while
    // an entry shows a text it refused, reported (unless `quiet`) with the focus put on it. True
    // for a designer's layout, a search window and a window without records.
    bool ConfirmsShownTexts(bool quiet);
    // The user gave up the changes that could not be saved: none of them is written later
    // (ConfigurableWindowDataHandler::DiscardChanges).
    void DiscardChanges();
    // Deletes the record (the record 5002 of user data 0 is kept: the window moves to a new
    // one instead), then tells the suppress callbacks its id. Nothing in design or search mode.
    void Remove();
    // A nested window's (a container's) new record in place of the one it shows, made by the
    // root's next save (ConfigurableWindowDataHandler::ShowNewRecordAt); the root's relations
    // and its elements' read-only state follow, so that the new record takes what is typed.
    // A nested window that shows the root's own record (its table, no relation between) moves
    // the root to a new record instead (ChangeEntry), as the root's own "Nouveau" does.
    // Nothing for a root window or one without records.
    void ShowNewNestedRecord();
    void ResetModificationFlagsOfNewEntriesOnly();
    // See ConfigurableWindowDataHandler::NewEntriesAreModified; false without a data handler.
    bool NewEntriesAreModified() const;

    // Clones are kept until the window is destroyed; there is no way to unregister.
    void RegisterNewCallback(const Callback<bool>& callback);
    void RegisterEditCallback(const Callback<EditData_t>& callback);
    void RegisterSuppressCallback(const Callback<DbId>& callback);
    void TriggerNewCallbacks();
    void TriggerEditCallbacks(const EditData_t& data);
    // Whether a holder (a tabbed search, a selection dialog) follows this window's edits.
    bool HasEditCallbacks() const { return !editCallbacks.empty(); }

    // Stores the inherited read-only state and applies it, through the selector's selection
    // when there is a selector, to the view.
    void CheckReadOnly(bool readOnly);
    bool GetReadOnly() const { return readOnly; }
    bool GetRelationsSatisfied() const { return relationsSatisfied; }
    // Releases the elements' resources once; later calls do nothing.
    void Cleanup();

    void OnEdit(const EditData_t& data);
    void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows);
    const MyArray<MyArray<MyString>>& GetLastListResultRefresh() const { return lastListResult; }
    void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                  const DbId& id);
    // Whether the field exists in the table's type, is used, lies in its storage kind's
    // labelled range and has one of `types` (compared without the save-history flag).
    bool CheckElementValidity(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                              const SubTableId& subTable, const SubTableIndex& index, const MyArray<FieldType>& types);

    // Forwarders to the data handler; false (or nothing) without one.
    bool EnsuresExists(const RelationPath& path, const TableId& table, bool quiet);
    bool TableIsHandled(const RelationPath& path, const TableId& table);
    bool TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table);
    bool RegisterSpawnedConfigurableWindow(const WindowId& window);
    // MyException ("ConfigurableWindow", "UnregisterSpawnedConfigurableWindow", "No data
    // handler !") without a handler.
    void UnregisterSpawnedConfigurableWindow(const WindowId& window);
    void RegisterConfigurableString(ConfigurableString* string);
    void UnRegisterConfigurableString(ConfigurableString* string);
    // MyException ("ConfigurableWindow", own name, "No data handler !") without a handler.
    virtual ConfigurableWindowDataAccess& GetDataAccessor(const RelationPath& path, const TableId& table);
    ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table);

    // One path without a dialog; several: the user picks one (INVALID_RELATION_PATH when
    // cancelled); none: INVALID_RELATION_PATH.
    RelationPath SelectRelationPath(wxWindow* parent, const TableId& table);

    // --- accessors -----------------------------------------------------------------------------
    // The virtual ones are what a view asks of its window; test windows answer them.
    virtual TableId GetMainTableId() const { return mainTableId; }
    virtual bool GetIsForSearch() const { return isForSearch; }
    // Holds its own record (not one of the window it is nested in).
    bool GetIsRoot() const { return isRoot; }
    Selector* GetSelector() const { return selector.get(); }
    TopLevelWindow* GetTopLevelWindow() const { return topLevelWindow; }
    ConfigurableWindow* GetParentConfigurableWindow() const { return parentConfigurableWindow; }
    ConfigurableWindow* GetRootConfigurableWindow();
    virtual ConfigurableWindowDataHandlerHelper* GetDataHandlerHelper() const { return dataHandlerHelper.get(); }
    ConfigurableWindowDataHandler* GetDataHandler() const;
    MyArray<TableId> GetHandledTables() const;
    const DbId& GetWindowEntryId() const { return windowEntryId; }
    ViewConfigurator* GetViewConfigurator() const { return viewConfigurator; }
    // The view replaced by the last switch, kept until the next one; null before.
    SelectedEntryWindow* GetPreviousSelectedEntryWindow() const { return previousSelectedEntryWindow; }

    // --- the registry of element kinds -------------------------------------------------------
    // A kind code registered twice raises MyDictionary's AlreadyExists at the first insert and
    // keeps the first registration. The built-in kinds (BuiltInElementKinds) are registered
    // when the registry is first used, with their labels translated then: the catalogue must
    // be in place before.
    static void RegisterNormalGuiHandler(NormalEntryType type, const MyArray<FieldType>& fieldTypes,
                                         const MyArray<FieldType>& searchFieldTypes, const MyString& label,
                                         GuiInstanciator_t instanciator, GuiHtmlGenerator_t generator);
    static void RegisterSizerHandler(SizerType type, const MyString& label, SizerInstanciator_t instanciator,
                                     SizerHtmlGenerator_t generator);
    static void RegisterSpecialGuiHandler(SpecialEntryType type, MyArray<TableId> tables, const MyString& label,
                                          SpecialGuiInstanciator_t instanciator, SpecialGuiHtmlGenerator_t generator,
                                          bool forAllTables);
    static void RegisterTableLinkHandler(TableLinkEntryType type, TableLinkInstanciator_t instanciator,
                                         TableLinkHtmlGenerator_t generator);

    // Null for an unregistered kind, except sizers: an unregistered sizer kind, or one
    // registered with a null instanciator, gets the box sizer's instanciator.
    static GuiInstanciator_t GetGuiInstanciator(NormalEntryType type);
    static SizerInstanciator_t GetSizerInstanciator(SizerType type);
    static SpecialGuiInstanciator_t GetSpecialGuiInstanciator(SpecialEntryType type);
    static TableLinkInstanciator_t GetTableLinkInstanciator(TableLinkEntryType type);
    static GuiHtmlGenerator_t GetGuiHtmlGenerator(NormalEntryType type);
    static SizerHtmlGenerator_t GetSizerHtmlGenerator(SizerType type);
    static SpecialGuiHtmlGenerator_t GetSpecialGuiHtmlGenerator(SpecialEntryType type);
    static TableLinkHtmlGenerator_t GetTableLinkHtmlGenerator(TableLinkEntryType type);

    // Registration order; field types compare without their save-history flag.
    static MyArray<NormalGuiEntry_t> GetRegisteredNormalEntriesForFieldType(const FieldType& type, bool forSearch);
    // The table's kinds, then those for every table, each in registration order.
    static MyArray<SpecialGuiElementEntry_t> GetRegisteredSpecialEntriesForTable(const TableId& table);
    // Newest registration first.
    static MyArray<SizerElementEntry_t> GetAllRegisteredSizerEntries();

    // For plug-ins: every window type, in the facade's order; every view of one window type,
    // named from its stored configuration.
    static MyArray<TypeEntry_t> GetAllTypes();
    static MyArray<WindowEntry_t> GetAllEntries(const WindowId& window);

protected:
    // The root windows that exist now (not owned). A window listed is taken off when it is
    // destroyed, so the list never holds a dangling pointer.
    static void AddRootWindow(ConfigurableWindow* window);
    static void RemoveRootWindow(ConfigurableWindow* window);

private:
    ConfigurableWindow(TopLevelWindow* topLevelWindow, bool reloadable, wxWindow* parent, const WindowId& windowId,
                       ViewConfigurator* viewConfigurator, const DbId& rootElementId, bool windowEntryGiven,
                       DbId windowEntryId, const DbId& entryId, const MyArray<TableRelation::LinkedTableInfo_t>& links,
                       const AddCallback_t& addCallback, const AddCallback_t& suppressCallback,
                       ConfigurableWindow* parentWindow, const RelationPath& path,
                       const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults,
                       bool forceDefaultValues);
    void Construct(const DbId& rootElementId, const DbId& entryId,
                   const MyArray<TableRelation::LinkedTableInfo_t>& links, const AddCallback_t& addCallback,
                   const AddCallback_t& suppressCallback, const RelationPath& path,
                   const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults,
                   bool forceDefaultValues);
    // What a failed construction built, released in reverse.
    void Release() noexcept;
    bool HasUsableMainTable() const;
    // A new view of `windowEntryId` under the panel, from its kept description when there is one.
    SelectedEntryWindow* MakeView(const DbId& rootElementId);
    // Reads the window type's views, the value lists their entries show, and what the
    // selector's switches need, for the selector's switches: a field change that switches the
    // view then reads nothing on the write's path (in remote mode, no round trip).
    void KeepViews();
    // Replaces the view by one of `view`, keeping the replaced one hidden until the next switch.
    void SwitchView(const DbId& view, bool detachOld);
    void CheckReadOnly();
    // The effective read-only state of `inherited`.
    bool EffectiveReadOnly(bool inherited) const;
    // Steps after a change of record: view, elements, relations, texts.
    void FollowEntry();
    // The record shown now stored: the notice says it was saved while it is shown unedited.
    void SaySaved();
    void DumpHtmlDebug();

    static Builder& GetInstance();

    std::vector<Callback<bool>> newCallbacks;
    std::vector<Callback<EditData_t>> editCallbacks;
    std::vector<Callback<DbId>> suppressCallbacks;
    SelectedEntryWindow* previousSelectedEntryWindow = nullptr;
    SelectedEntryWindow* selectedEntryWindow = nullptr;
    DbId windowEntryId = DbId(DbId::INVALID_ID);
    ViewConfigurator* viewConfigurator = nullptr;
    std::unique_ptr<Selector> selector;
    // The views KeepViews read: each id with both its parts, and its description.
    std::vector<std::pair<DbId, Buffer>> keptViews;
    bool viewsKept = false;
    // The value lists the kept views' table fields show, read with them; dropped at any change
    // of a value list, so that the views built after it read their own.
    std::map<std::tuple<TableId, SubTableId, SubTableIndex>,
             MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t>>
        keptChoices;
    static constexpr uint32_t kNoValueListCallback = 0xFFFFFFFF;
    uint32_t valueListCallback = kNoValueListCallback;
    static void DropKeptChoices(void* data, void* self);
    bool windowEntryGiven = true;
    wxBoxSizer* sizer = nullptr;
    WindowId windowId = Configuration::INVALID_WINDOW_ID;
    TableId mainTableId = Configuration::INVALID_TABLE_ID;
    bool isForSearch = false;
    bool relationsSatisfied = true;
    std::unique_ptr<ConfigurableWindowDataHandlerHelper> dataHandlerHelper;
    bool isRoot = false;
    bool reloadable = false;
    TopLevelWindow* topLevelWindow = nullptr;
    bool readOnly = false;
    bool cleanedUp = false;
    ConfigurableWindow* parentConfigurableWindow = nullptr;
    MyArray<MyArray<MyString>> lastListResult;
    std::unique_ptr<SavedNotice> savedNotice;
};

}  // namespace ConfigurableWindow
