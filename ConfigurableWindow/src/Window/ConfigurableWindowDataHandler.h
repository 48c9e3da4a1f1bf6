#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/RelationPath.h"

class ConfigurableWindowDataAccess;
class ConfigurableWindowTypeAccess;
class ConfigurableWindowRelationTypeAccess;

namespace ConfigurableWindow {

class ConfigurableWindow;
class ConfigurableString;
class SelectedEntryWindow;

// The data state of one configured window: a record accessor for every (relation path, table)
// the window handles, the records available now (stored or to be created by the next save),
// the table types, the relation types of the main table's one-to-many dependency graph, the
// associations a new record still needs, the field monitoring and the configurable strings to
// refresh. Paths are full paths from the main table; the empty path is the main record.
//
// Dictionaries put a new key first, so every walk below visits the most recent path first
// and, within a path, the most recent table first.
//
// The window (not owned) may be null: every operation that needs it then does nothing or
// answers false. The handler never deletes the window, the strings or the elements.
//
// Callbacks it registers (relation-data rows, record heads of the main table) are registered
// last in the constructor, so a constructor that raises leaves nothing registered. They never
// let "Unsupported change" or a deleted shown record reach the writer.
//
// GUI thread only; no lock of its own (the record accessors take theirs).
class ConfigurableWindowDataHandler {
public:
    // A default value of one field of a new record: `field` names the handled record (path,
    // table) and the field in it (sub-table, index); `value` is the value's Serialise form.
    struct DefaultValueEntry_t {
        Configuration::FieldEntry_t field;
        Buffer value;
    };
    // What the add and suppress callbacks receive.
    struct AddCallbackData_t {
        DbId entryId;
        ConfigurableWindowDataHandler* handler = nullptr;
    };
    // One monitoring registration.
    struct CallbackUserData_t {
        RelationPath path;
        TableId table;
        DbStorageType storage;
        SubTableId subTable;
    };
    // Which banks of one sub-table are watched.
    struct MonitoredCallbacks_t {
        bool text = false;
        bool phoneticText = false;
        bool table = false;
        bool buffer = false;
    };
    struct ChangedElement_t {
        SubTableId subTable;
        SubTableIndex index;
    };

    using TableAccessors_t = MyDictionary<TableId, ConfigurableWindowDataAccess*>;
    using Accessors_t = MyDictionary<RelationPath, TableAccessors_t>;
    using DependencyGraph_t = TableRelation::DependencyGraph_t;

    // Loads the records linked to `entry` (DbId::NEW_ID for a new main record) through
    // TableRelation::GetLinkedTables, makes their accessors, the type and relation-type
    // accessors, applies `defaults` to the new records, then registers its callbacks. Raises,
    // leaving nothing behind: MyDictionary's AlreadyExists for a pair linked twice, NotFound
    // for a default whose pair is not handled, DbId::InvalidData for an entry id of neither
    // form, MyException ("ConfigurableWindowDataHandler", "ctor", "Not supported") for a
    // default of a field type it cannot decode, MyArray's InvalidParameter for a table or
    // relation without its definition row; the data layer's errors pass through.
    ConfigurableWindowDataHandler(TableId mainTable, const DbId& entry, bool designTime,
                                  const MyArray<TableRelation::LinkedTableInfo_t>& links, ConfigurableWindow* window,
                                  const Callback<AddCallbackData_t>& addCallback,
                                  Callback<AddCallbackData_t> suppressCallback,
                                  const MyArray<DefaultValueEntry_t>& defaults);
    // Unregisters its callbacks, deletes every accessor it made and the monitoring records;
    // saves nothing and raises nothing.
    ~ConfigurableWindowDataHandler();
    ConfigurableWindowDataHandler(const ConfigurableWindowDataHandler&) = delete;
    ConfigurableWindowDataHandler& operator=(const ConfigurableWindowDataHandler&) = delete;

    // --- look-ups ---------------------------------------------------------------------------
    // MyDictionary's NotFound ("Get") for a pair not handled.
    ConfigurableWindowDataAccess& GetDataAccessor(const RelationPath& path, const TableId& table) const;
    bool HasDataAccessor(const RelationPath& path, const TableId& table) const;
    bool TableIsHandled(const RelationPath& path, const TableId& table) const { return HasDataAccessor(path, table); }
    // The record of the pair is stored or to be created by the next save.
    bool TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table) const;
    // Made on first demand from the table's first type row.
    ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table);
    const TableRelation::LinkedTablesInfo_t& GetLinkedTablesInfo() const { return linkedTables; }
    const MyArray<RelationId>& GetUnsatisfiedRelations() const { return unsatisfiedRelations; }
    const MyArray<TableId>& GetHandledTables() const { return handledTables; }
    TableId GetMainTableId() const { return mainTable; }
    const DependencyGraph_t& GetOneToManyDependencyGraph() const { return graph; }
    ConfigurableWindow* GetHandledConfigurationWindow() const { return window; }
    // The pending associations, written by the next save that reaches them.
    const MyArray<TableRelation::NewAssociationInfo_t>& GetPendingAssociations() const { return pendingAssociations; }

    // False without a window, for the window's own id and for an id already registered.
    bool RegisterSpawnedConfigurableWindow(const WindowId& window);
    // An id not registered is ignored.
    void UnregisterSpawnedConfigurableWindow(const WindowId& window);
    // Appended as given (a string may be listed more than once).
    void RegisterConfigurableString(ConfigurableString* string);
    // Removes every listing of `string`; one not listed is ignored.
    void UnRegisterConfigurableString(ConfigurableString* string);

    // --- change of entry, save, remove ------------------------------------------------------
    // Re-targets every handled accessor to the records linked to `entry`; pairs not linked
    // any more stay handled but unavailable. NotFound for a linked pair not handled at
    // construction, DbId::InvalidData for an entry id of neither form. Writes nothing. A
    // failed read of the links of `entry` (the server away) raises before anything changes; a
    // failed read of a record leaves the accessors already moved where they are.
    void ChangeEntry(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links);
    // An available record modified, or (main record stored) associations a failed save left
    // pending or the selected-entry window's one-to-many choices.
    bool HasModifications();
    // The save check of every handled accessor: false while an entry of the window (not a
    // search window) shows a text it refused, which is then marked and, unless `quiet`, says
    // why and takes the focus.
    bool ConfirmsShownTexts(bool quiet);
    // Writes every available record (newest path first), then the pending associations, then
    // the selected-entry window's one-to-many choices, all in one transaction (unless the
    // caller has one open, which then decides). False, writing nothing, without a window or
    // selected-entry window, or when the save check or the selected-entry window refuses (`quiet` is
    // handed to them: true asks them to show nothing).
    // An exception stops the save and rolls the transaction back: nothing is stored, every
    // record keeps its changes pending (a new one is new again) and the associations stay
    // pending, for the next save to write all of it; a main record created by a save that
    // raised inside the caller's transaction is announced (OnCreationPost, add callback) by
    // the next save that completes. A statement the user refused (remote mode's
    // confirmation) stops it so too, and unless `quiet` is reported over the window and
    // answers false instead of raising.
    // A COMMIT whose answer was lost leaves the new records new, with the ids its transaction
    // gave them kept: as soon as the server answers again (the next statement that connects,
    // whatever it is), the GUI thread's loop reads whether their rows are there and informs the
    // user over the window (SayLostSaveOutcome): stored, they take their ids again and count
    // as saved; not stored, they stay new for the next save. A save that comes first reads it
    // itself before it writes anything. A stored record is never made new again.
    // A stored record the rollback finds removed elsewhere becomes new with what was typed;
    // the save that makes it again also links it to the window's records next to it on its
    // paths, as the window showed them.
    bool Save(bool force, bool quiet);
    // The save a window's destructor makes, after HoldRefused (nobody can be asked there):
    // Save(false, true), raising nothing and showing nothing; a record it stored is logged
    // (table and id), a failure is logged and what was not written stays pending (the
    // window's end then gives it up: ~ConfigurableWindow).
    bool SaveQuietly() noexcept;
    // Where nobody can be asked: true when the save check refuses (run quietly); the changes are
    // then given up (DiscardChanges), so that nothing writes part of the record, and unless
    // the caller logs it (`logged` false) a record that had changes is logged as held and why
    // (table and id, never its values).
    bool HoldRefused(bool logged = true) noexcept;
    // The last Save wrote rows (not when it sent nothing or did not complete).
    bool SaveWroteRows() const { return wroteRows; }
    // How the log names the main record: table and id, never its values.
    MyString RecordForLog() const;
    // After the user let the changes that could not be saved go: every stored record of the
    // window forgets what was typed since it was last written, so that nothing of it reaches
    // the database later (a record's last access writes its changes as it ends). New records
    // are left as they are: nothing of them is written unless saved. Writes nothing; a record
    // that cannot be read again is logged and keeps its changes.
    void DiscardChanges() noexcept;
    // Where nobody can be asked and the save failed (the program's end, which logs the changes
    // lost): SaveQuietly writes nothing from then on, so that the window's end gives the
    // changes up as logged instead of saving them again (a record removed elsewhere, new by
    // then, would be made again unasked).
    void GiveUpAtTheEnd() { givenUpAtTheEnd = true; }
    // Paths that write part of what the user typed apart from the window's save (a list's
    // link added or removed at once, a record saved alone before a linked one is made) say so
    // here with what they wrote, as the question giving up the unsaved changes names it (see
    // RecordLabel); a name is listed once. The list empties when a save completes, at a change
    // of entry and when the changes are discarded: it is what stays stored of the changes
    // typed since the last save.
    void NoteStoredApart(const MyString& what);
    const MyArray<MyString>& GetStoredApart() const { return storedApart; }
    // How the question names a record of `table`: fiche "<the table's name>" (its number when
    // its type cannot be read).
    static MyString RecordLabel(const TableId& table);
    // How it names links to records of `table` written at once: liens vers "<the table's name>".
    static MyString LinksLabel(const TableId& table);
    // NoteStoredApart on `window`'s handler; nothing without a window or a handler.
    static void NoteStoredApart(ConfigurableWindow* window, const MyString& what);
    // Saves `record`, one of this window's records, alone in a transaction of its own (a
    // list's button stores it before it links to it). A lost COMMIT's outcome still unread is
    // read first. A new record whose COMMIT's outcome is unknown is kept as an uncertain
    // creation, as the window's own save keeps its records: the next reconnection or save
    // reads whether it is stored and never inserts it twice. Raises what stopped the save,
    // the record's changes pending then.
    void SaveApart(ConfigurableWindowDataAccess& record);
    // Runs `write`, links of this window's records written at once apart from its save, in a
    // transaction of its own (inside a caller's, as it is), after reading a lost COMMIT's
    // outcome still unread; `undone` runs at its rollback, after the link notices it sent are
    // withdrawn. A COMMIT whose outcome is unknown is asked of the engine at the next
    // reconnection or save, as the window's own save's is, and the entries take the links
    // found stored (TakeStoredOneToManyFromSelector). Raises what stopped it; `undone` must not
    // raise.
    void WriteApart(const std::function<void()>& write, const std::function<void()>& undone);
    // Runs `removal`, links of this window's records removed at once by a rule that ends a
    // transaction of its own (TableRelation::DeleteRelation), after reading a lost COMMIT's
    // outcome still unread. A COMMIT whose outcome is unknown is asked of the engine at the
    // next reconnection or save, as WriteApart's is. Raises what stopped it. Outside a
    // caller's transaction.
    void RemoveApart(const std::function<void()>& removal);
    // True when the pair's record is stored, after saving (forced) for the main record.
    bool EnsuresExists(const RelationPath& path, const TableId& table, bool quiet);
    // Deletes the main record with its dependants (nothing for a new one), then calls the
    // suppress callback with its id in any case.
    void Remove();
    // The stored records with changes are saved without creating anything, in one
    // transaction, unless the save check refuses (run quietly): then none is written and
    // ConfigurableWindowDataAccess::SaveRefused is raised, every change pending; once they
    // are written, a new record forgets its modifications. When the write raises, nothing is
    // written and every change stays pending, the new records' included, for a save after the
    // user chose to stay. DbId::InvalidData for an id of neither form.
    void ResetModificationFlagsOfNewEntriesOnly();
    // A record not stored yet holds typed changes (what ResetModificationFlagsOfNewEntriesOnly
    // forgets).
    bool NewEntriesAreModified();
    // Shows `target` for the handled pair until the next change of entry, and notifies the
    // elements bound to it.
    void SetTempOneToManyTarget(const RelationPath& path, const TableId& table, const DbId& target);
    // A nested window's "new record": the handled pair at `path` (not the empty path) shows a
    // new record, and the elements bound to it are notified. The next save that completes
    // creates it, takes away the link of the path's last relation between the record the pair
    // showed and the record one step nearer the main one, and links the new record there in
    // its place; a failed save keeps all of it for the next, a change of entry drops it. A
    // path of one relation that the main record had no partner on no longer counts as
    // unsatisfied: the new record is that partner. Writes nothing. MyDictionary's NotFound for
    // a pair not handled.
    void ShowNewRecordAt(const RelationPath& path, const TableId& table);

    // --- monitoring and strings ---------------------------------------------------------------
    // Watches one bank of one sub-table of the pair's record (whichever record the accessor
    // shows); one registration per path, table, bank and sub-table. False, registering
    // nothing, for a table outside the dependency graph, a pair not handled or a sub-table
    // the record does not have; MyException ("ConfigurableWindow::ConfigurableWindow",
    // "RegisterMonitoredFields", "Invalid storage type") for another storage type.
    bool RegisterMonitoredFields(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                 const SubTableId& subTable);
    // Every registered string recomputed (and its owner notified when its text changed).
    void RefreshStrings();
    // Every registered string notified that a result list of the window was refreshed.
    void OnListResultRefreshed();

private:
    struct Registration_t;

    void Construct(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links,
                   const MyArray<DefaultValueEntry_t>& defaults);
    void Release() noexcept;
    ConfigurableWindowDataAccess& MainAccessor() const { return GetDataAccessor(RelationPath(), mainTable); }
    ConfigurableWindowTypeAccess& MakeTypeAccessor(const TableId& table);
    void ApplyDefault(const DefaultValueEntry_t& entry);
    void MakeAvailable(const RelationPath& path, const TableId& table, ConfigurableWindowDataAccess* accessor);
    void SetOneToManyTarget(const RelationPath& path, const TableId& table, const DbId& target);
    // Writes the available records, the pending associations and `selected`'s one-to-many
    // choices, all in one transaction unless the caller has one open; when that transaction
    // is rolled back, the records and the pending list are as they were before, their
    // changes pending, every link notice the writes sent is withdrawn (to every listener) and
    // the one-to-many entries take back the state they had, their choices pending. Raises
    // what stopped the writes.
    void WriteAll(SelectedEntryWindow& selected);
    // Writes the first pending association and takes it off the list once stored.
    void WriteAssociation();
    // After a save whose COMMIT had an unknown outcome: reads whether its rows are stored.
    // Stored (true), the records it made take their ids again (AdoptStored), the pending
    // links and the selected-entry window's one-to-many choices the database holds count as
    // written (the others stay pending); not stored, they stay new. Raises the read's error,
    // nothing changed then.
    bool ResolveUncertainCreations();
    // After a save that made no record and whose COMMIT had an unknown outcome: asks the engine
    // what became of it, true once stored, false once not. Stored, every record reads its rows
    // again, an entry typed since that differs from the stored one staying modified for the
    // next save. Nothing while the server cannot say yet (the handler stays listed), or when
    // it never can (the engine could not name the transaction: nothing more is asked). Raises
    // the read's error.
    std::optional<bool> ResolveUncertainUpdate();
    // A lost COMMIT's outcome still unread, read before anything is written again: true when
    // it was found stored. While the server cannot say (the read fails, or the engine answers
    // Unknown) raises OutcomeUnknown, nothing changed then, so that the box says the outcome
    // is still unknown rather than "not stored".
    bool ReadLostOutcome();
    // After `failure` of a transaction of this window's records: when its COMMIT's outcome is
    // unknown, `made` (the records it created, with the ids it gave them) are kept as uncertain
    // creations, or, when it made none and `wrote`, the engine is asked what became of it;
    // both at the next reconnection or save. Nothing for another failure.
    void KeepLostCommit(const MyException& failure,
                        const std::vector<std::pair<ConfigurableWindowDataAccess*, DbId>>& made, bool wrote);
    // Whether the outcome of a lost COMMIT is still to be read.
    bool OutcomeUnread() const { return !uncertainCreations.empty() || uncertainUpdate; }
    // Lists this handler among those the next reconnection reads the outcome for (or takes
    // it off the list); the first listing installs the engine's reconnection hook. While one
    // is listed the engine watches for the server, so that an idle program reads the outcome
    // as soon as it answers; the last one to leave ends the watch.
    void AwaitOutcome(bool awaiting);
    // Queued on the GUI thread by the engine's reconnection hook: every listed handler reads
    // the outcome of its lost COMMIT and informs the user over its window, once. A handler
    // whose save is under way leaves it to that save's next attempt, queued again as it ends.
    static void ReadAwaitedOutcomes();
    // The reconnection hook, on whichever thread connected: queues ReadAwaitedOutcomes on the
    // GUI thread's loop while a handler is listed. Raises nothing.
    static void QueueAwaitedOutcomes() noexcept;
    // One handler's part of ReadAwaitedOutcomes. A read that fails again (the server lost
    // again) is logged, and the handler stays listed.
    void ReadAwaitedOutcome();
    // The pending associations a stored transaction wrote leave the list.
    void SettleWrittenAssociations();
    // The links between each re-created record (removed elsewhere, then made new with what
    // was typed) and the window's records next to it on its paths, as the window showed them.
    void WriteRecreatedLinks();
    // The links ShowNewRecordAt replaces, taken away (while the record nearer the main one
    // is stored).
    void RemoveReplacedLinks();

    static void RelationChanged(void* data, void* self);
    static void RecordHeadChanged(void* data, void* self);
    // Registers BankChanged on one bank row of a watched record.
    template <class Bank>
    static void Watch(typename Bank::Facade& row, Registration_t* registration);
    template <class Bank>
    static void BankChanged(void* data, void* registration);
    void TableAssociationChangedCallback(uint32_t kind, const RelationId& relation, const DbId& table2);
    void ResetAssociation(const DependencyGraph_t::ChildrenCallback_t& child, const RelationPath& base);
    void OnMonitoringCallback(uint32_t kind, const MyArray<ChangedElement_t>& changed, const CallbackUserData_t& user);
    void OnMainRecordDeleted() noexcept;

    TableRelation::LinkedTablesInfo_t linkedTables;
    MyArray<RelationId> unsatisfiedRelations;
    bool designTime;
    MyArray<WindowId> spawnedWindows;
    MyDictionary<RelationId, ConfigurableWindowRelationTypeAccess*> relationTypeAccessors;
    MyDictionary<TableId, ConfigurableWindowTypeAccess*> typeAccessors;
    Accessors_t handledAccessors;
    Accessors_t availableAccessors;
    MyArray<TableId> handledTables;
    TableId mainTable;
    DependencyGraph_t graph;
    uint32_t relationCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    uint32_t headCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    ConfigurableWindow* window;
    MyArray<TableRelation::NewAssociationInfo_t> pendingAssociations;
    MyArray<Registration_t*> monitoringUserData;
    MyDictionary<RelationPath, MyDictionary<TableId, MyDictionary<SubTableId, MonitoredCallbacks_t>>> monitoredBanks;
    Callback<AddCallbackData_t> addCallback;
    Callback<AddCallbackData_t> suppressCallback;
    MyArray<ConfigurableString*> strings;
    // A save found the main record new (its creation hook ran) and has not completed since:
    // the next completed save that finds it stored announces its creation, and no later
    // save of the same new record runs the hook again.
    bool creationToAnnounce = false;
    MyArray<MyString> storedApart;
    bool wroteRows = false;
    bool givenUpAtTheEnd = false;
    // The new records of the last rolled-back save with the ids its transaction gave them;
    // kept as uncertain when its COMMIT's outcome was unknown, until the next reconnection
    // or save asks.
    std::vector<std::pair<ConfigurableWindowDataAccess*, DbId>> tentativeCreations;
    std::vector<std::pair<ConfigurableWindowDataAccess*, DbId>> uncertainCreations;
    // The last save, which made no record, ended with a COMMIT of unknown outcome: the engine
    // is asked what became of it (PostgresqlDataBase::ReadLostCommit) at the next
    // reconnection or save.
    bool uncertainUpdate = false;
    // A Save is on the stack; a reconnection heard meanwhile is read once it ends.
    bool inSave = false;
    bool connectedInSave = false;
    // Stored records the last failed save found removed elsewhere and made new: the next save
    // that creates them links them again to the window's records next to them.
    std::vector<ConfigurableWindowDataAccess*> recreated;
    // A link ShowNewRecordAt replaces: the path's last relation from `formerRecord` (Table1)
    // to the record at the path one step shorter.
    struct ReplacedLink_t {
        RelationPath path;
        DbId formerRecord;
    };
    std::vector<ReplacedLink_t> replacedLinks;
};

}  // namespace ConfigurableWindow
