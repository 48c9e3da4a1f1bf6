#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyString.h"

class ConfigurableWindowTableTypeAccess;

// One record of one configured table: its head (a TableData row, whose id is the record id)
// and, per sub-table of the table type, one row of each of the four field banks (text 10,
// phonetic text 5, table link 5, buffer 1 entries), writable sub-tables 0 .. n-1 and read-only
// ones -1 .. -m alike. The bank rows keep the history of their flagged fields. Operations that
// walk the banks go text, phonetic text, buffer, table, after the head where it is involved.
//
// Every live object is known to the process-wide registry (Builder), whose lock serialises
// construction, Save, destruction, the static value readers and the Add...Table operations.
// The lock may be taken again by the thread that holds it, so a callback run under it may
// open a record access or read a value. GUI thread only.
//
// Change notifications go to the class callbacks of the record's table: kind 0 added (after
// Save of a new record), 1 changed (an entry of a stored row set, named by field type,
// sub-table and index), 2 about to be removed, 3 removed, 4 removal aborted. `silent` stops
// the kinds 0, 2, 3 and 4 this object sends itself; changes of its rows are still reported.
class ConfigurableWindowDataAccess {
public:
    using TableId = ConfigurableWindow::TableId;
    using SubTableId = ConfigurableWindow::SubTableId;
    using SubTableIndex = ConfigurableWindow::SubTableIndex;
    using FieldType = ConfigurableWindow::FieldType;
    using TextRow = ConfigurableWindowTableDataTextAccess;
    using PhoneticTextRow = ConfigurableWindowTableDataPhoneticTextAccess;
    using TableRow = ConfigurableWindowTableDataTableAccess;
    using BufferRow = ConfigurableWindowTableDataBufferAccess;

    class Builder;

    // What Save raises when the save check refuses: nothing of the record was written.
    class SaveRefused : public MyException {
    public:
        SaveRefused();
    };
    // How Save runs the save check: saying why it refuses (a user's path), quietly (a
    // script's path: the error is its answer), or not at all (the caller asked it just before,
    // or writes a stored record's live edits, which never carry a refused text).
    enum class Gate { Ask, AskQuietly, Passed };
    // Asked before a save writes anything; true lets it go on. `quiet`: nothing shown.
    using SaveGate_t = std::function<bool(bool quiet)>;

    // One changed field: its type as the table type stores it (save-history flag included).
    struct ModifiedField_t {
        FieldType type = FieldType::FromRaw(0);
        SubTableId subTableId = SubTableId::From(0);
        SubTableIndex subTableIndex = SubTableIndex::From(0);
    };
    // What a class callback receives (as `const CallbackData_t*`): kind 0-4, the record id and,
    // for kind 1, the changed fields.
    struct CallbackData_t {
        uint32_t kind = 0;
        DbId id = DbId(DbId::NEW_ID);
        MyArray<ModifiedField_t> modifiedFields = MyArray<ModifiedField_t>(50);
    };
    // An instance callback registered on one bank row: its sub-table and number.
    struct Callback_ID_t {
        SubTableId subTableId = SubTableId::From(0);
        uint32_t number = 0;
    };

    // The record `record` of `table`, or a new one for DbId::NEW_ID (fresh rows with the
    // typed defaults of the table's fields). A stored record's missing bank rows are created
    // and saved at once. Raises MyArray's InvalidParameter ("Invalid id : 0 (nb_elements :
    // 0)") for a table without a table type; MyException ("ConfigurableWindowDataAccess",
    // "InternalChangeConfigurableWindowData") "Invalid handled id" for a record of another
    // table and "Two or more entries for text id %ld, table id %lu" (or the phonetic text,
    // buffer, table form) for duplicate bank rows; the facades' errors pass through. A failed
    // construction leaves nothing registered and the lock free.
    ConfigurableWindowDataAccess(const TableId& table, const DbId& record, bool silent);
    // Leaves the registry, then deletes the bank rows (which record their history) and the
    // head. Saves nothing.
    ~ConfigurableWindowDataAccess();
    ConfigurableWindowDataAccess(const ConfigurableWindowDataAccess&) = delete;
    ConfigurableWindowDataAccess& operator=(const ConfigurableWindowDataAccess&) = delete;

    TableId GetMainTableId() const { return mainTableId; }
    // The record id; DbId::NEW_ID until the first save.
    DbId GetConfigurableWindowData() const { return tableDataAccess.GetConfigurableWindowTableDataID(); }
    ConfigurableWindowTableDataAccess& GetAccessor() { return tableDataAccess; }
    // Binds this object to another record of the same table (as the constructor loads it,
    // without the registry's lock); raises as the constructor. Every read comes first: a read
    // that raises leaves the object on its record, as it was; so does the creation of a bank
    // row the record lacks (a write, made while it is read).
    void ChangeConfigurableWindowData(const DbId& record) { InternalChangeConfigurableWindowData(record); }
    // What ChangeConfigurableWindowData reads of `record` for this object (its head, the bank
    // rows of the sub-tables it holds), read now and held until the last copy ends; nothing of
    // this object changes. A bank row the stored record lacks is created and saved here.
    // Raises as ChangeConfigurableWindowData.
    class ReadAhead;
    std::shared_ptr<const ReadAhead> ReadRecord(const DbId& record) const;
    // ChangeConfigurableWindowData onto the record `read` holds (ReadRecord of this object),
    // reading nothing more: several objects read first, then moved, all stay where they were
    // when a read fails.
    void ChangeConfigurableWindowData(const ReadAhead& read) { MoveOnto(read); }

    // The row of one sub-table, still owned by this object; MyDictionary's NotFound for a
    // sub-table the record does not have.
    TextRow* GetTextAccess(const SubTableId& subTable) const { return textTables.Get(subTable); }
    PhoneticTextRow* GetPhoneticTextAccess(const SubTableId& subTable) const { return phoneticTextTables.Get(subTable); }
    TableRow* GetTableAccess(const SubTableId& subTable) const { return tableTables.Get(subTable); }
    BufferRow* GetBufferAccess(const SubTableId& subTable) const { return bufferTables.Get(subTable); }

    // Entries, by sub-table then index (after the value for setters); none touches the
    // database, the getters and setters take the registry's lock for a moment (a record kept
    // apart by another access: ShowStoredApart). A missing sub-table raises MyDictionary's
    // NotFound, an index past the row's width the row's "Invalid index". Setters mark the
    // entry modified (a stored row's change is reported at once, kind 1); default setters
    // change what a new row takes.
    MyString GetTextEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetTextEntries(const MyString& value, const SubTableId& subTable, const SubTableIndex& index);
    void SetDefaultTextEntries(const MyString& value, const SubTableId& subTable, const SubTableIndex& index);
    MyString GetPhoneticTextEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetPhoneticTextEntries(const MyString& value, const SubTableId& subTable, const SubTableIndex& index);
    void SetDefaultPhoneticTextEntries(const MyString& value, const SubTableId& subTable, const SubTableIndex& index);
    DbId GetTableEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetTableEntries(const DbId& value, const SubTableId& subTable, const SubTableIndex& index);
    void SetDefaultTableEntries(const DbId& value, const SubTableId& subTable, const SubTableIndex& index);
    Buffer GetBufferEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetBufferEntries(const Buffer& value, const SubTableId& subTable, const SubTableIndex& index);
    void SetDefaultBufferEntries(const Buffer& value, const SubTableId& subTable, const SubTableIndex& index);

    // Typed entries of the text bank, stored as the SQLite literal of the value without its
    // single quotes: "0"/"1", "2021-03-05" (the unset optional date "0000-00-00"), "09:05:07".
    // The getters raise the value type's InvalidFormat for a text it refuses (a boolean only
    // reads 0 or 1, so an empty text raises).
    Bool GetBooleanEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetBooleanEntries(const Bool& value, const SubTableId& subTable, const SubTableIndex& index);
    MyDate GetDateEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetDateEntries(const MyDate& value, const SubTableId& subTable, const SubTableIndex& index);
    void SetDefaultDateEntries(const MyDate& value, const SubTableId& subTable, const SubTableIndex& index);
    MyDate GetOptionalDateEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetOptionalDateEntries(const MyDate& value, const SubTableId& subTable, const SubTableIndex& index);
    MyHour GetTimeEntries(const SubTableId& subTable, const SubTableIndex& index) const;
    void SetTimeEntries(const MyHour& value, const SubTableId& subTable, const SubTableIndex& index);

    // True when this object holds a row of that bank for the sub-table (index and stored form
    // are not looked at).
    bool TextEntriesIsValid(const SubTableId& subTable) const { return textTables.Exists(subTable); }
    bool BooleanEntriesIsValid(const SubTableId& subTable) const { return TextEntriesIsValid(subTable); }
    bool DateEntriesIsValid(const SubTableId& subTable) const { return TextEntriesIsValid(subTable); }
    bool OptionalDateEntriesIsValid(const SubTableId& subTable) const { return TextEntriesIsValid(subTable); }
    bool TimeEntriesIsValid(const SubTableId& subTable) const { return TextEntriesIsValid(subTable); }
    bool PhoneticTextEntriesIsValid(const SubTableId& subTable) const { return phoneticTextTables.Exists(subTable); }
    bool TableEntriesIsValid(const SubTableId& subTable) const { return tableTables.Exists(subTable); }
    bool BufferEntriesIsValid(const SubTableId& subTable) const { return bufferTables.Exists(subTable); }

    // The check every later Save runs (see Gate), for a record whose window may show a text that
    // is not its value; an empty one lets every save go on. The check must stay callable while
    // it is set.
    void SetSaveGate(SaveGate_t gate);
    // The save check run as Save runs it (`quiet`: nothing shown); true when a save may go on.
    // For a path a user started, where a refusal is an answer and not a fault to raise.
    bool SaveGateLets(bool quiet) const { return !saveGate || saveGate(quiet); }

    // First the save check, as `gate` documents: its refusal raises SaveRefused, writing nothing.
    // Then, under the registry's lock, within one transaction of the TableData facade unless
    // `noTransaction` or one is already open: saves the head (a new one only when `create`),
    // then, once the head has an id, every bank row (new ones inserted with the record id).
    // When it raises, a transaction it began is rolled back: nothing of the record is stored,
    // a new record stays new with its entries, and the lock is free. After the lock is
    // released, a record that became stored is announced (kind 0) unless silent; a class
    // callback's failure then raises as DataBase::TriggerKeepingFailure does.
    // With `noTransaction` inside a transaction the engine holds open (the facades' one, or
    // one the engine says is open, which the facades' transaction then follows), the save
    // counts once that transaction is committed (a record kept apart is Clean again then);
    // its rollback gives this access its typed entries back, pending, and keeps the record
    // apart for it (ShowStoredApart): every other reader reads what is stored.
    void Save(bool create, bool noTransaction, Gate gate = Gate::Ask);
    // What a record holds before a Save that runs inside the caller's transaction: whether it
    // was new and every entry of its bank rows. Cheap to copy; tied to the record it was taken
    // from and to its sub-tables at that time.
    class Unsaved {
    public:
        Unsaved() = default;

    private:
        friend class ConfigurableWindowDataAccess;
        struct Entries;
        bool wasNew = true;
        // The record's id when taken: a stored record removed elsewhere is named by it.
        DbId record = DbId(DbId::NEW_ID);
        std::shared_ptr<const Entries> entries;
    };
    // Takes the record's state for RestoreUnsaved. Reads nothing from the database.
    Unsaved KeepUnsaved() const;
    // After the caller rolled back the transaction in which Save wrote the record (the rows
    // already read again by the rollback): a record that became stored in it is new again
    // with the kept entries, and is announced removed (kind 3) unless silent, as its save
    // announced it added; a stored record takes the kept entries again wherever the database's
    // differ, so that they are modified and the next save writes them. A stored record whose
    // rows the rollback found gone (removed elsewhere) becomes new with the kept entries, for
    // a save that makes it again or a cancel that gives it up, and its head is announced
    // removed (kind 3, silent or not) to the head table's class listeners, so that every other
    // window and list on it leaves it: their row objects stand on a deleted row from then on.
    // Writes nothing. Raises the rows' errors (the rows before the failing one are restored).
    void RestoreUnsaved(const Unsaved& kept);
    // A new record whose save ended with a COMMIT of unknown outcome, found stored since as
    // `record` (a row of this table): binds to it keeping every entry as shown, an entry that
    // differs from the stored one staying modified for the next save, and announces it added
    // (kind 0) unless silent. Raises as ChangeConfigurableWindowData; writes nothing.
    void AdoptStored(const DbId& record);

    // Without the lock, within a transaction of its own unless `noTransaction`: kind 2 (a
    // stored record, unless silent), every bank row's and then the head's removal, kind 3.
    // Any failure, a class callback raising during kind 2 included (the veto), rolls the
    // transaction back, sends kind 4 when kind 2 went out and raises the error.
    void Remove(bool noTransaction);
    // True when a bank row is not up to date; the head is not asked, nor a row removed
    // elsewhere (it stands on a deleted row: nothing of it can be written).
    bool IsModified() const;
    // Resets every bank row's flags (not the head's).
    void ResetModificationFlags();
    // Forgets every bank row's changes not written (see the rows' DiscardChanges): a stored
    // record shows what the database holds again, a new one its defaults. Each entry that
    // held a change is reported changed (kind 1 and the rows' own callbacks), so that every
    // window and list showing the record shows what is stored. Writes nothing, records no
    // history. A row that cannot be read again drops its changes all the same and shows the
    // values last read or written (reported as above); the first read error is raised once every
    // row was asked.
    void DiscardChanges();
    // The state of a live stored record, one for every live access on it (they share its
    // rows): what the other windows and lists read of it, and what the flushes do with it.
    // The registry keeps the last three for the record (KeptRecord); a record in none of them
    // is Clean or Edited as its rows say, since a flush writes rows without this layer.
    //
    //   state                what other windows and lists read     what the flushes do
    //   Clean                the rows                              nothing to write
    //   Edited               the rows (the typed values)           write it
    //   KeptApartAfterSave   the values stored; the accesses       hold it
    //                        that typed in it read the rows
    //   KeptApartAfterFlush  as KeptApartAfterSave                 hold it, but a periodic write
    //                                                              writes it
    //   HeldAfterRefusal     what they read before the refusal     hold it
    //
    // What moves it, and to what (each event one function, all of them together at the end of
    // ConfigurableWindowDataAccess.cpp; the private ones are named below):
    //   a setter                Clean -> Edited; on a record kept apart, the access joins the
    //                           ones that typed in it (the state stays)
    //   a save that writes it   any -> Clean (EndStoredApart, once committed)
    //   a discard               any -> Clean, every reader notified of the values stored
    //   a failed window save    Edited, KeptApartAfterFlush -> KeptApartAfterSave
    //                           (ShowStoredApart)
    //   a failed flush          Edited -> KeptApartAfterFlush, when a live access typed in it;
    //                           Edited otherwise
    //   a periodic write        KeptApartAfterFlush -> Clean once it wrote the record
    //   a periodic write's      Edited, KeptApartAfterFlush -> HeldAfterRefusal for the rest of
    //   refusal of the record   that write, then KeptApartAfterFlush (Edited when no live
    //                           access typed in it)
    //   a removal               any -> Clean, its changes given up first
    //   (RemoveGivingUp...)     (a discard); refused, back to the state before it
    //   a close or a record     the access leaves the ones that typed in the record; when none
    //   change                  is left, KeptApart... -> Edited
    // Nothing for a new record: it is Clean or Edited.
    enum class RecordState { Clean, Edited, KeptApartAfterSave, KeptApartAfterFlush, HeldAfterRefusal };
    // The state of this access's record. Takes the registry's lock.
    RecordState GetRecordState() const;
    // A failed save of its window: a stored record with changes keeps them for that window's
    // next save, shown there only (KeptApartAfterSave): the value readers below give every
    // other reader (the lists, notified through the entries' change reports as of any change)
    // the values stored, and the row hold keeps every flush from writing the record. The other
    // live accesses on the record (another window on it, a window container showing it) share
    // its rows, and follow it: their getters read the values stored, they count no change, and
    // neither their Save nor their DiscardChanges touches the rows, until one of their setters
    // writes another value than the stored one, which makes that access one of those that
    // typed in the record (its edit joins the pending ones, which its window's save then
    // writes). Nothing for a new record or one without changes, nor for an access that only
    // follows the record. Where the stored values cannot be read (the server gone), the other
    // readers are given the values last read or written instead, and that is logged: a read's
    // failure is not raised.
    void ShowStoredApart();
    // A save wrote the record and its transaction is committed: a record kept apart is Clean
    // again, for every live access on it, and the readers are notified of the entries whose
    // stored value changed. Raises nothing; nothing when this access did not type in a record
    // kept apart.
    void EndStoredApart() noexcept;
    // Runs `removal`, which removes records in a transaction of its own, once every live
    // access of the stored record `record` (none for a new or invalid id) gave its changes up
    // (DiscardChanges: nothing of them may be written into the rows removed). When `removal`
    // raises, every live stored record that had changes before it, `record` included, takes
    // them back pending (RestoreUnsaved) and kept apart where it was, so that a refused
    // removal loses no typing, and the error passes on; an access no longer live, or moved to
    // another record meanwhile, is left as it is. DiscardChanges's errors raise before
    // `removal` runs, with every change kept.
    static void RemoveGivingUpLiveChanges(const DbId& record, const std::function<void()>& removal);
    // Runs `write` (a flush of pending rows) in one transaction of the TableData facade when a
    // live stored record has changes, unless the caller has one open, which then decides (and
    // as it is when no record has any): a failure part-way stores none of it, and
    // every live stored record that had changes takes them back, pending (RestoreUnsaved),
    // before the error passes on; an entry being typed in the window of such a record (a
    // date keeping the focus) is taken in first (its save check, run quietly), so that it keeps
    // what was typed. The history of the rows is kept once it is committed.
    // After such a failure each record given back is kept apart (ShowStoredApart) by the
    // live accesses whose setters made its changes (the windows typed in): the row hold keeps
    // it from every flush but a `periodic` one (the program's own write of what is pending),
    // which writes it and ends that, as its window's save does. A record whose changes no live
    // access made is shown as it was, typed values everywhere.
    //
    // A `periodic` write that the database refuses for a record's values (a trigger, a
    // constraint) writes record by record instead, each in a
    // transaction of its own, then the rest in one: every other record is stored, and only
    // the refused ones stay pending, kept apart as above. Each refused record is reported once,
    // through its write refusal report (below), after every transaction is over; then the
    // first refusal passes on. Any other failure part-way leaves every record not yet
    // written pending, as above, and passes on.
    static void WriteInOneTransaction(const std::function<void()>& write, bool periodic = false);
    // Called once until the record is written again, when a periodic write stored the other
    // records but not this one, whose changes the database refused (`failure`); they stay
    // pending. Set by the window that shows the record; called on the GUI thread with no
    // transaction open. The report must stay callable while it is set.
    using WriteRefusalReport_t = std::function<void(const MyException& failure)>;
    void SetWriteRefusalReport(WriteRefusalReport_t report) { writeRefusalReport = std::move(report); }
    // The row hold the registry installs (DataBase::SetRowHold): true when `row` of bank
    // table `table` belongs to a live record whose save check refuses (run quietly), so that
    // no flush writes part of a record whose window shows a text it refused, or to one kept
    // apart after a failed save (ShowStoredApart) or, but within a periodic write, after a
    // failed flush (WriteInOneTransaction). False on any thread but the GUI thread.
    static bool HoldsRow(const char* table, const DbId& row);
    // The stored bank rows HoldsRow holds now, for a flush on another thread
    // (DataBase::SetHeldRowsLister). GUI thread.
    static std::vector<DataBase::HeldRow_t> HeldRows();

    // Class callbacks of a table: `function` gets a `const CallbackData_t*` as data. The
    // registration number comes from the table's handler (free numbers reused). Unregistering
    // on a table that never had one raises MyDictionary's NotFound ("Get").
    static uint32_t RegisterClassCallback(const TableId& table, void (*function)(void* data, void* userData),
                                          void* userData);
    static void UnregisterClassCallback(const TableId& table, const uint32_t& number);
    // Instance callbacks registered on a bank row (through Get...Access): a missing sub-table
    // raises MyDictionary's NotFound.
    void UnregisterTextInstanceCallback(const Callback_ID_t& id);
    void UnregisterPhoneticTextInstanceCallback(const Callback_ID_t& id);
    void UnregisterTableInstanceCallback(const Callback_ID_t& id);
    void UnregisterBufferInstanceCallback(const Callback_ID_t& id);

    // The first live record access on `record` of `table` (a window's, a script's), its
    // unsaved changes held; null when none is on it. For the GUI thread's caller to read at
    // once, before anything can end that access.
    static ConfigurableWindowDataAccess* LiveAccessOn(const TableId& table, const DbId& record);
    // The current value of one entry as text: from the first live record access on that
    // record with such a row (unsaved changes included), else from the database. Table links
    // and buffers as their SQLite literals. A record without a row in the bank raises MyArray's
    // InvalidParameter ("Invalid id : 0 (nb_elements : 0)").
    static MyString GetTextValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                 const SubTableIndex& index);
    static MyString GetPhoneticTextValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                         const SubTableIndex& index);
    static MyString GetTableValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                  const SubTableIndex& index);
    static MyString GetBufferValue(const TableId& table, const DbId& record, const SubTableId& subTable,
                                   const SubTableIndex& index);

    // For the value readers: the stored text of one entry of bank `Bank` (a type internal to
    // this class) while this access typed in a record kept apart (ShowStoredApart); false
    // otherwise. The caller holds the registry's lock.
    template <class Bank>
    bool ShownStoredText(const SubTableId& subTable, const SubTableIndex& index, MyString& text) const;

    // A sub-table of that bank was added to the table's type: every live record access of the
    // table gets its row (a stored record's found or created and saved at once, a new
    // record's fresh). A sub-table already held raises MyDictionary's AlreadyExists; the
    // accesses before it keep their new row.
    static void AddTextTable(const TableId& table, const SubTableId& subTable);
    static void AddPhoneticTextTable(const TableId& table, const SubTableId& subTable);
    static void AddTableTable(const TableId& table, const SubTableId& subTable);
    static void AddBufferTable(const TableId& table, const SubTableId& subTable);

private:
    friend class Builder;
    // The banks' traits (rows, entries, definitions), defined with the operations.
    struct TextBank;
    struct PhoneticTextBank;
    struct TableBank;
    struct BufferBank;
    struct Banks;
    // The steps of one WriteInOneTransaction, defined with it.
    class Flush;

    void InternalChangeConfigurableWindowData(const DbId& record);
    void MoveOnto(const ReadAhead& read);
    void DeleteRows() noexcept;
    // The default texts of the boolean, date, optional-date and time fields of a text
    // sub-table, given to its row.
    void ApplyTypedDefaults(const SubTableId& subTable, TextRow& row) const;
    // Kind `kind` for `id` to the table's class callbacks, unless silent or there are none.
    void SendOwn(uint32_t kind, const DbId& id) const;
    // One of the bank rows is the stored row `row` of bank table `table`.
    bool HasBankRow(const char* table, const DbId& row) const;
    // What HoldsRow asks of one live access (GUI thread, registry's lock held).
    bool HoldsItsRows() const;
    // Forgets what is pending in the head and every bank row, telling nobody (the rows'
    // DiscardChanges). Raises the rows' errors.
    void DropPending();
    // True when a bank row not removed elsewhere is not up to date, whoever made it so.
    bool RowsPending() const;
    // Saves each stored bank row not up to date (the rows a flush would write of this record),
    // inside the caller's transaction. Raises the rows' errors.
    void WriteBankRows();
    // After a setter changed an entry: this access made the record's pending changes (with
    // the others that did since the record was last up to date; `first`: none did before).
    void NoteOwnChange(bool first);
    // Sets or clears refusalTold, keeping the registry's list of those that have it.
    void TellRefusal(bool told);
    // The stored bank rows of this access, as the row hold names them.
    void ListStoredRows(std::vector<DataBase::HeldRow_t>& rows) const;

    // The record's state (RecordState), defined with the registry: one for a stored record in
    // one of the last three states.
    struct KeptRecord;
    // The transitions and questions of the record's state; the registry's lock is taken (or
    // held by the caller where noted).
    // The kept state this access typed in, else the one of its record; null otherwise.
    KeptRecord* KeptRecordOf() const;
    // A new kept state for this access's record, listed in the registry (its lock held).
    KeptRecord* NewKeptRecord() const;
    // This access typed in the record kept apart: it reads the rows, the others the values
    // stored.
    bool TypesApart() const;
    // The state of this stored record kept apart by other accesses, whose values stored this
    // one reads; null when none does or this access typed in it.
    KeptRecord* StoredElsewhere() const;
    // The value of one entry in `kept`; null when it holds none.
    template <class Bank>
    static const typename Bank::Value* StoredValue(const Unsaved& kept, const SubTableId& subTable,
                                                   const SubTableIndex& index);
    // The stored value of one entry kept apart by other accesses (StoredElsewhere); none
    // otherwise.
    template <class Bank>
    std::optional<typename Bank::Value> StoredShownElsewhere(const SubTableId& subTable,
                                                             const SubTableIndex& index) const;
    // A setter on a record other accesses keep apart: this access joins those that typed in
    // it (the record's state stays).
    void JoinStoredApart();
    // A failed save (`state` KeptApartAfterSave) or flush (KeptApartAfterFlush) of a stored
    // record with changes: reads its stored values, which the other readers are given from
    // then on; this access typed in it. See ShowStoredApart.
    void KeepStoredApart(RecordState state);
    // A failed flush, for an access that typed in the record: kept apart after the flush,
    // joining the accesses that keep it apart already.
    void KeepApartAfterFlush() noexcept;
    // A periodic write refused the record: every flush holds it until EndRefusalHold.
    void HoldAfterRefusal();
    // The end of that periodic write: the record goes back to being kept apart after a flush,
    // or Edited when nobody kept it apart.
    void EndRefusalHold() noexcept;
    // A discard: the record is Clean again, and every reader is notified of the entries
    // stored that differ from `shown` (what they were given before). Raises nothing.
    void EndKeptApartForDiscard(const Unsaved& shown) noexcept;
    // A close or a record change: this access no longer typed in its record kept apart.
    void LeaveKeptRecord() noexcept;
    // Each entry the readers were given in `shown` apart from what the rows now hold is set to
    // that and back, which reports it as any change does; then nothing stays pending. Raises
    // the rows' errors.
    void ReportStoredValues(const Unsaved& shown);

    TableId mainTableId;
    ConfigurableWindowTableDataAccess tableDataAccess;
    MyDictionary<SubTableId, TextRow*> textTables;
    MyDictionary<SubTableId, PhoneticTextRow*> phoneticTextTables;
    MyDictionary<SubTableId, BufferRow*> bufferTables;
    MyDictionary<SubTableId, TableRow*> tableTables;
    bool silent;
    SaveGate_t saveGate;
    // This access's setters changed the record since its rows were last all up to date.
    bool ownChanges = false;
    WriteRefusalReport_t writeRefusalReport;
    // A periodic write's refusal of the record was reported; until it is written again.
    // Changed through TellRefusal only (the registry lists the accesses that have it).
    bool refusalTold = false;
    // Its place in the order of construction among the live accesses (the registry's).
    uint64_t liveOrder = 0;
    // A bank row of its has no local row object (made in remote mode).
    bool remoteRows = false;
};
