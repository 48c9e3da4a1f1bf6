#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/Callback.h"

// The state of one live stored record kept apart or held (RecordState's last three), shared
// by the live accesses on it. Made and changed only by the record's transitions.
struct ConfigurableWindowDataAccess::KeptRecord {
    RecordState state = RecordState::KeptApartAfterSave;
    // While HeldAfterRefusal: the state the end of the hold goes back to (Edited: none kept).
    RecordState before = RecordState::Edited;
    TableId table;
    DbId record;
    // The entries stored, which every access but those of `typing` reads; none for a record
    // held after a refusal that nobody kept apart before.
    Unsaved stored;
    // The accesses that typed in the record and read its rows; none only while held after a
    // refusal (the state goes when the last one leaves).
    std::vector<const ConfigurableWindowDataAccess*> typing;
    // The record's stored bank rows when it was held, for a hold without `typing`.
    std::vector<DataBase::HeldRow_t> heldRows;
};

// The live-record registry: the open record accesses of each table in order of construction,
// the class callbacks of each table, and the table-type rows that name the fields of a change
// report. One per process (the singleton registry's "ConfigurableWindowDataAccess::Builder"),
// built on first use. It listens to the class callbacks of the TableData facade and of the
// four bank facades, and to the type access's sub-table-added hook.
//
// `lock` is recursive: the thread that holds it may take it again. The callback and type
// dictionaries are used without it. GUI thread only.
class ConfigurableWindowDataAccess::Builder {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    // The open table-type rows of one table, by bank and sub-table; kept until the process
    // ends (dropped at the start of the registry's teardown, while their tables still live).
    // A null row is a sub-table found without a definition row, an answer kept while the
    // table types' change count stays `changes`.
    struct TypeAccessors_t {
        std::map<int32_t, std::unique_ptr<ConfigurableWindowTableTypeTextAccess>> text;
        std::map<int32_t, std::unique_ptr<ConfigurableWindowTableTypePhoneticTextAccess>> phoneticText;
        std::map<int32_t, std::unique_ptr<ConfigurableWindowTableTypeTableAccess>> table;
        std::map<int32_t, std::unique_ptr<ConfigurableWindowTableTypeBufferAccess>> buffer;
        uint32_t changes = 0;
    };

    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    static Builder& GetInstance();

    // The caller holds `lock`.
    void Register(ConfigurableWindowDataAccess* access);
    // False when `access` is not registered.
    bool Unregister(ConfigurableWindowDataAccess* access);
    // The live accesses of `table`, or null.
    std::vector<ConfigurableWindowDataAccess*>* LiveAccesses(const TableId& table);
    // `row`, a bank row of the live `access` just given to it (a sub-table added), is known
    // as its own. The caller holds `lock`.
    template <class Bank>
    void OwnRow(ConfigurableWindowDataAccess* access, const typename Bank::Row& row);
    // The live accesses that may have bank rows with changes not written, each once and in
    // the order a walk of liveAccesses meets them: those owning a row object that the bank
    // tables list as pending, and those whose refusal report went out (refusalTold). Every
    // live access when the tables cannot name their row objects (remote mode, or a live
    // access with a remote row). A superset: the caller asks each. The caller holds `lock`.
    std::vector<ConfigurableWindowDataAccess*> PendingCandidates();
    // The live accesses of `table` on stored record `record`, each once, found through the
    // TableData table's row objects on the record (every live access in remote mode, or while
    // one has a remote row, asked one by one). The caller holds `lock`.
    std::vector<ConfigurableWindowDataAccess*> AccessesOn(const TableId& table, const DbId& record);

    // `record` with its local id from the live access of `table` on it, for an identity that
    // has only its synchronised part (a bank row names its record so): the listeners of a
    // change then look nothing up on the database. As given when no live access holds the
    // record, or it has its local id already. Takes `lock`.
    DbId WithLiveLocalId(const TableId& table, const DbId& record);
    // Sends `record` to the table's class callbacks (every one runs; a failure raises
    // afterwards, as DataBase::TriggerKeepingFailure does). Nothing when the table has none.
    void Send(const TableId& table, CallbackData_t& record);
    bool HasClassCallbacks(const TableId& table) const;

    // Reads the field definitions of every sub-table `type` gives `table`, in each bank, and
    // keeps them, so that a change report of a record of the table (sent at each edit of a
    // stored row) reads nothing from the database. Those already kept are not read again.
    // Raises nothing: a sub-table whose definitions cannot be read or kept is left to the
    // change report, which reads it again (nothing half read is kept). The caller holds `lock`.
    void KeepDefinitions(const TableId& table, const ConfigurableWindowTableTypeAccess& type);
    // The kept text definition of `table`'s sub-table (KeptDefinition), read first when it is not
    // kept; null when the sub-table has no definition row or its definitions cannot be kept.
    // The caller holds `lock`.
    const ConfigurableWindowTableTypeTextAccess* KeptTextDefinition(const TableId& table, const SubTableId& subTable);

    std::recursive_mutex lock;
    std::map<int32_t, std::vector<ConfigurableWindowDataAccess*>> liveAccesses;
    // The records in one of the last three RecordStates, few: a failed save, flush or
    // periodic write makes one. Under `lock`.
    std::vector<std::unique_ptr<KeptRecord>> keptRecords;
    // The live accesses with a save check (SetSaveGate), which the row hold asks. Under `lock`.
    std::vector<ConfigurableWindowDataAccess*> checked;
    // The live accesses with refusalTold set. Under `lock`.
    std::vector<ConfigurableWindowDataAccess*> refusalsTold;
    // Per bank, the live access owning each local row object, by its number
    // (LocalRowObject), so that the rows the tables list as pending name their records
    // without a walk of every live access. Under `lock`.
    using RowOwners_t = std::unordered_map<uint32_t, ConfigurableWindowDataAccess*>;
    RowOwners_t textOwners;
    RowOwners_t phoneticTextOwners;
    RowOwners_t tableOwners;
    RowOwners_t bufferOwners;
    // The same for the head of each live access (its TableData row object).
    RowOwners_t recordOwners;
    // The live accesses with a bank row that has no local row object (made in remote mode).
    uint32_t withRemoteRows = 0;
    std::map<int32_t, CallbackHandler> classCallbacks;
    std::map<int32_t, TypeAccessors_t> typeAccessors;

private:
    // The numbers of `access`'s local head and bank rows, known as its own or forgotten.
    void OwnRows(ConfigurableWindowDataAccess* access);
    void DisownRows(ConfigurableWindowDataAccess* access);

    static void OnTableData(void* data, void* self);
    template <class Bank>
    static void OnBankRow(void* data, void* self);
    // The kept definition of the bank's sub-table, read first when it is not kept; null when
    // the sub-table has no definition row. Raises the read's errors.
    template <class Bank>
    const typename Bank::Definition* KeptDefinition(const TableId& table, const SubTableId& subTable);
    static void OnSubTableAdded(const ConfigurableWindow::DbStorageType& bank, const TableId& table,
                                const SubTableId& subTable);
    static void DropTypeAccessors(void* self);

    uint32_t tableDataNumber;
    uint32_t textNumber;
    uint32_t phoneticTextNumber;
    uint32_t tableNumber;
    uint32_t bufferNumber;
    MyString name;
    // The next access's place in the order of construction (liveOrder).
    uint64_t nextLiveOrder = 0;
};
