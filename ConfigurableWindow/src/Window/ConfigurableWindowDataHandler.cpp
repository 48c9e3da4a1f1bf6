#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/History/HistoryRecordingScope.h"
#include "ConfigurableWindow/src/Lua/LuaDataAccessModule.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerInternal.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Bool.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyHour.h"

namespace ConfigurableWindow {

namespace {

// Runs one recovery step after a failed save: its own failure is logged, never raised over
// the error that stopped the save.
template <class Step>
void RunLoggingFailure(const char* failure, Step&& step) noexcept
{
    try {
        step();
    } catch (const MyException& error) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR,
                         MyString("%s: %s", failure, error.GetDescription().GetCString()));
    } catch (const std::exception& error) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s: %s", failure, error.what()));
    }
}

// Visits every record accessor of a window: each relation path, then each table on it.
template <class Accessors, class Visit>
void EachAccessor(const Accessors& all, Visit&& visit)
{
    const MyArray<RelationPath> paths = all.GetAllKeys();
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        const auto& accessors = all.Get(paths.GetElement(p));
        const MyArray<TableId> tables = accessors.GetAllKeys();
        for (uint32_t t = 0; t < tables.GetSize(); ++t)
            visit(accessors.Get(tables.GetElement(t)));
    }
}

bool IsStored(const DbId& id)
{
    return !(id == DbId::NEW_ID) && !(id == DbId::INVALID_ID);
}

// DbId::InvalidData ("operator==") for an id of neither form, as comparing it would.
bool IsInvalidId(const DbId& id)
{
    return id == DbId::INVALID_ID;
}

// The handlers whose last save ended with a COMMIT of unknown outcome, read at the next
// reconnection (GUI thread), and how many there are (read by the hook on any thread).
std::vector<ConfigurableWindowDataHandler*>& AwaitingOutcome()
{
    static std::vector<ConfigurableWindowDataHandler*> awaiting;
    return awaiting;
}
std::atomic<size_t> awaitingCount{0};

// The path one step shorter: the record a path's last relation links to its parent.
RelationPath ShorterPath(const RelationPath& path)
{
    RelationPath shorter = path;
    shorter.RemoveLast();
    return shorter;
}

// The table of the record at `path` from the main record of `mainTable`: the from table of the
// path's last relation.
TableId TableReachedBy(const RelationPath& path, const TableId& mainTable)
{
    return path.GetNbElements() == 0
               ? mainTable
               : TableRelation::GetDependencyFromTable(path.GetElement(path.GetNbElements() - 1).relationId);
}

// The link of `relation` from `parent` (Table1) to `child` (Table2) is stored.
bool LinkIsStored(const RelationId& relation, const DbId& parent, const DbId& child)
{
    return ConfigurableWindowRelationDataAccess::GetByTable1Table2(relation, parent, child).GetSize() != 0;
}

// The SQLite literal of a value without its quotes: how the text bank keeps booleans, dates
// and hours.
template <class Value>
MyString Unquoted(const Buffer& stored)
{
    Value value;
    value.Deserialise(stored);
    return value.ToDbString(SQLITE_STATEMENT).Strip('\'');
}

// The relation rows' notices heard from its construction, inside a save's transaction, to the
// transaction's end, in order, so that its rollback withdraws them (an effect of the rollback,
// after those added before it): a list or a picker that followed one shows a row the database
// no longer holds (or misses one it holds again) until notified. Must outlive the transaction.
class RelationNotices {
public:
    using Notice_t = ConfigurableWindowRelationDataAccess::CallbackData_t;

    RelationNotices()
        : number(ConfigurableWindowRelationDataAccess::RegisterClassCallback(&Heard, this))
    {
        TransactionEnd::AfterCommit(this, [this] { Stop(); });
        TransactionEnd::AfterRollback(this, [this] { Withdraw(); });
    }
    ~RelationNotices()
    {
        TransactionEnd::Forget(this);
        Stop();
    }
    RelationNotices(const RelationNotices&) = delete;
    RelationNotices& operator=(const RelationNotices&) = delete;

    void Stop() noexcept
    {
        if (number == CallbackHandler::INVALID_CALLBACK_ID)
            return;
        try {
            ConfigurableWindowRelationDataAccess::UnregisterClassCallback(number);
        } catch (...) {
            // Nothing registered is left to hear.
        }
        number = CallbackHandler::INVALID_CALLBACK_ID;
    }

    // After the rollback, newest first: an added row is announced removed with the ends it
    // had, a removed one added again, a modified one modified back (its ends as written
    // carried, so that the listeners of both ends look again). A listener's failure is
    // logged; the others still hear.
    void Withdraw() noexcept
    {
        Stop();
        for (auto notice = heard.rbegin(); notice != heard.rend(); ++notice) {
            Notice_t out = *notice;
            if (notice->Kind == 0)
                out.Kind = 3;
            else if (notice->Kind == 3)
                out.Kind = 0;
            RunLoggingFailure("A link's withdrawal after a failed save was not heard",
                    [&] { ConfigurableWindowRelationDataAccess::AnnounceToClassListeners(out); });
        }
        heard.clear();
    }

private:
    static void Heard(void* data, void* self)
    {
        auto& notices = *static_cast<RelationNotices*>(self);
        Notice_t notice = *static_cast<const Notice_t*>(data);
        if (notice.Kind == 1) {
            // A modification carries the former values; its withdrawal carries those written
            // (else the former ones: the listeners of the former ends look again all the same).
            try {
                DbId row = notice.Id;
                const RelationId relation = ConfigurableWindowRelationDataAccess::GetRelationId(row);
                const DbId table1 = ConfigurableWindowRelationDataAccess::GetTable1(row);
                const DbId table2 = ConfigurableWindowRelationDataAccess::GetTable2(row);
                notice.RelationId = relation;
                notice.Table1 = table1;
                notice.Table2 = table2;
            } catch (const MyException&) {
            } catch (const std::exception&) {
            }
        }
        notices.heard.push_back(notice);
    }

    uint32_t number;
    std::vector<Notice_t> heard;
};

}  // namespace

ConfigurableWindowDataHandler::ConfigurableWindowDataHandler(TableId mainTable, const DbId& entry, bool designTime,
                                                             const MyArray<TableRelation::LinkedTableInfo_t>& links,
                                                             ConfigurableWindow* window,
                                                             const Callback<AddCallbackData_t>& addCallback,
                                                             Callback<AddCallbackData_t> suppressCallback,
                                                             const MyArray<DefaultValueEntry_t>& defaults)
    : linkedTables{MyArray<TableRelation::TableInfo_t>(50), MyArray<TableRelation::NewAssociationInfo_t>(50)},
      unsatisfiedRelations(50), designTime(designTime), spawnedWindows(50), handledTables(50), mainTable(mainTable),
      window(window), pendingAssociations(50), monitoringUserData(50), addCallback(addCallback),
      suppressCallback(suppressCallback), strings(50)
{
    try {
        Construct(entry, links, defaults);
    } catch (...) {
        // No destructor runs for a constructor that raises.
        Release();
        throw;
    }
}

void ConfigurableWindowDataHandler::Construct(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links,
                                              const MyArray<DefaultValueEntry_t>& defaults)
{
    unsatisfiedRelations = TableRelation::GetLinkedTables(mainTable, entry, links, linkedTables, designTime);
    const MyArray<TableRelation::TableInfo_t>& tables = linkedTables.tables;
    for (uint32_t i = 0; i < tables.GetSize(); ++i)
        if (!handledTables.Exists(tables.GetElement(i).table))
            handledTables.AddElement(tables.GetElement(i).table);
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const TableRelation::TableInfo_t& info = tables.GetElement(i);
        if (!typeAccessors.Exists(info.table))
            MakeTypeAccessor(info.table);
        // Checked before anything is made for the pair: an id of neither form raises here.
        const bool unavailable = IsInvalidId(info.entry);
        if (!handledAccessors.Exists(info.path))
            handledAccessors.Insert(info.path, TableAccessors_t());
        TableAccessors_t& handled = handledAccessors.Get(info.path);
        if (handled.Exists(info.table))
            throw TableAccessors_t::AlreadyExists("Insert", "MyDictionary::Insert : element already exists");
        auto* accessor = new ConfigurableWindowDataAccess(info.table, unavailable ? DbId(DbId::NEW_ID) : info.entry,
                                                          false);
        handled.Insert(info.table, accessor);
        // The accessors go before this handler does.
        accessor->SetSaveGate([this](bool quiet) { return ConfirmsShownTexts(quiet); });
        // A periodic write that stored the other records but not this one: reported here, once.
        accessor->SetWriteRefusalReport([this](const MyException& failure) {
            if (window != nullptr)
                window->SayFailedSave(failure);
        });
        if (!unavailable)
            MakeAvailable(info.path, info.table, accessor);
    }
    graph = TableRelation::GetOneToManyDependencyGraph(mainTable);
    const MyArray<RelationId> edges = graph.GetAllEdges();
    for (uint32_t i = 0; i < edges.GetSize(); ++i) {
        const auto rows = ConfigurableWindowRelationTypeAccess::GetByRelationId(edges.GetElement(i));
        auto* accessor = new ConfigurableWindowRelationTypeAccess(rows.GetElement(0).Id, false);
        relationTypeAccessors.Insert(edges.GetElement(i), accessor);
    }
    pendingAssociations = linkedTables.newAssociations;
    for (uint32_t i = 0; i < defaults.GetSize(); ++i)
        ApplyDefault(defaults.GetElement(i));
    // Last: whatever raised above left no callback behind.
    relationCallbackNumber = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&RelationChanged, this);
    try {
        headCallbackNumber = ConfigurableWindowTableDataAccess::RegisterClassCallback(&RecordHeadChanged, this);
    } catch (...) {
        ConfigurableWindowRelationDataAccess::UnregisterClassCallback(relationCallbackNumber);
        relationCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
        throw;
    }
}

ConfigurableWindowDataHandler::~ConfigurableWindowDataHandler()
{
    AwaitOutcome(false);
    Release();
}

void ConfigurableWindowDataHandler::Release() noexcept
{
    try {
        if (relationCallbackNumber != CallbackHandler::INVALID_CALLBACK_ID)
            ConfigurableWindowRelationDataAccess::UnregisterClassCallback(relationCallbackNumber);
        if (headCallbackNumber != CallbackHandler::INVALID_CALLBACK_ID)
            ConfigurableWindowTableDataAccess::UnregisterClassCallback(headCallbackNumber);
    } catch (const std::exception&) {
    } catch (const MyException&) {
        // Already in the exception log.
    }
    relationCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    headCallbackNumber = CallbackHandler::INVALID_CALLBACK_ID;
    TransactionEnd::Forget(this);
    const MyArray<RelationId> relations = relationTypeAccessors.GetAllKeys();
    for (uint32_t i = 0; i < relations.GetSize(); ++i)
        delete relationTypeAccessors.Get(relations.GetElement(i));
    relationTypeAccessors = MyDictionary<RelationId, ConfigurableWindowRelationTypeAccess*>();
    const MyArray<TableId> types = typeAccessors.GetAllKeys();
    for (uint32_t i = 0; i < types.GetSize(); ++i)
        delete typeAccessors.Get(types.GetElement(i));
    typeAccessors = MyDictionary<TableId, ConfigurableWindowTypeAccess*>();
    availableAccessors = Accessors_t();
    const MyArray<RelationPath> paths = handledAccessors.GetAllKeys();
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        TableAccessors_t& accessors = handledAccessors.Get(paths.GetElement(p));
        const MyArray<TableId> tables = accessors.GetAllKeys();
        for (uint32_t t = 0; t < tables.GetSize(); ++t) {
            // Scripts may keep a handle on it past the window.
            DataAccessModule::Forget(accessors.Get(tables.GetElement(t)));
            delete accessors.Get(tables.GetElement(t));
        }
    }
    handledAccessors = Accessors_t();
    for (uint32_t i = 0; i < monitoringUserData.GetSize(); ++i)
        delete monitoringUserData.GetElement(i);
    monitoringUserData = MyArray<Registration_t*>();
    strings = MyArray<ConfigurableString*>();
}

ConfigurableWindowTypeAccess& ConfigurableWindowDataHandler::MakeTypeAccessor(const TableId& table)
{
    const auto rows = ConfigurableWindowTypeAccess::GetById(table);
    auto* accessor = new ConfigurableWindowTypeAccess(rows.GetElement(0).Id);
    typeAccessors.Insert(table, accessor);
    return *accessor;
}

void ConfigurableWindowDataHandler::ApplyDefault(const DefaultValueEntry_t& entry)
{
    const Configuration::FieldEntry_t& field = entry.field;
    ConfigurableWindowDataAccess& accessor = GetDataAccessor(field.path, field.tableId);
    Buffer value(entry.value);
    value.SetSeekPosition(0);
    const FieldType& type = field.type;
    const SubTableId& sub = field.subTableId;
    const SubTableIndex& index = field.subTableIndex;
    if (type == Configuration::TextFieldType || type == Configuration::MultilineTextFieldType ||
        type == Configuration::FormattedTextFieldType || type == Configuration::EMailFieldType ||
        type == Configuration::PhoneFieldType || type == Configuration::FaxFieldType ||
        type == Configuration::IntegerFieldType || type == Configuration::FloatFieldType ||
        type == Configuration::BitwiseBoolFieltType) {
        MyString text;
        text.Deserialise(value);
        accessor.SetDefaultTextEntries(text, sub, index);
    } else if (type == Configuration::PhoneticTextFieldType) {
        MyString text;
        text.Deserialise(value);
        accessor.SetDefaultPhoneticTextEntries(text, sub, index);
    } else if (type == Configuration::BoolFieldType) {
        accessor.SetDefaultTextEntries(Unquoted<Bool>(value), sub, index);
    } else if (type == Configuration::DateFieldType || type == Configuration::OptionalDateFieldType) {
        accessor.SetDefaultTextEntries(Unquoted<MyDate>(value), sub, index);
    } else if (type == Configuration::TimeFieldType) {
        accessor.SetDefaultTextEntries(Unquoted<MyHour>(value), sub, index);
    } else if (type == Configuration::TableFieldType) {
        DbSyncDbId link;
        link.Deserialise(value);
        accessor.SetDefaultTableEntries(link, sub, index);
    } else if (type == Configuration::ImageFieldType) {
        Buffer image(100u);
        static_cast<Serialisable&>(image).Deserialise(value);
        accessor.SetDefaultBufferEntries(image, sub, index);
    } else {
        throw MyException("ConfigurableWindowDataHandler", "ctor", "Not supported");
    }
    // A new record starts again from its defaults, the one just set included.
    if (accessor.GetConfigurableWindowData() == DbId::NEW_ID)
        accessor.ChangeConfigurableWindowData(DbId(DbId::NEW_ID));
}

void ConfigurableWindowDataHandler::MakeAvailable(const RelationPath& path, const TableId& table,
                                                  ConfigurableWindowDataAccess* accessor)
{
    if (!availableAccessors.Exists(path))
        availableAccessors.Insert(path, TableAccessors_t());
    TableAccessors_t& available = availableAccessors.Get(path);
    if (!available.Exists(table))
        available.Insert(table, accessor);
}

// --- look-ups -----------------------------------------------------------------------------

ConfigurableWindowDataAccess& ConfigurableWindowDataHandler::GetDataAccessor(const RelationPath& path,
                                                                             const TableId& table) const
{
    return *handledAccessors.Get(path).Get(table);
}

bool ConfigurableWindowDataHandler::HasDataAccessor(const RelationPath& path, const TableId& table) const
{
    const auto* found = handledAccessors.Find(path);
    return found != nullptr && found->value.Exists(table);
}

bool ConfigurableWindowDataHandler::TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table) const
{
    const auto* found = availableAccessors.Find(path);
    return found != nullptr && found->value.Exists(table);
}

ConfigurableWindowTypeAccess& ConfigurableWindowDataHandler::GetTypeAccessor(const TableId& table)
{
    if (auto* found = typeAccessors.Find(table))
        return *found->value;
    return MakeTypeAccessor(table);
}

bool ConfigurableWindowDataHandler::RegisterSpawnedConfigurableWindow(const WindowId& spawned)
{
    if (window == nullptr || spawned == window->GetConfigurableWindowTypeID())
        return false;
    if (spawnedWindows.Exists(spawned))
        return false;
    spawnedWindows.AddElement(spawned);
    return true;
}

void ConfigurableWindowDataHandler::UnregisterSpawnedConfigurableWindow(const WindowId& spawned)
{
    for (uint32_t i = spawnedWindows.GetSize(); i-- > 0;)
        if (spawnedWindows.GetElement(i) == spawned)
            spawnedWindows.RemoveElement(i);
}

void ConfigurableWindowDataHandler::RegisterConfigurableString(ConfigurableString* string)
{
    strings.AddElement(string);
}

void ConfigurableWindowDataHandler::UnRegisterConfigurableString(ConfigurableString* string)
{
    // Owners delete their strings (a view switch deletes its title): no listing may survive.
    for (uint32_t i = strings.GetSize(); i-- > 0;)
        if (strings.GetElement(i) == string)
            strings.RemoveElement(i);
}

// --- change of entry, save, remove --------------------------------------------------------

void ConfigurableWindowDataHandler::ChangeEntry(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links)
{
    // Read before anything changes: a failed read of the links leaves the handler as it was.
    TableRelation::LinkedTablesInfo_t linked{MyArray<TableRelation::TableInfo_t>(50),
                                             MyArray<TableRelation::NewAssociationInfo_t>(50)};
    MyArray<RelationId> unsatisfied = TableRelation::GetLinkedTables(mainTable, entry, links, linked, designTime);
    // Every record read before any access moves: a failed read leaves each on the record it
    // shows, its values as shown.
    std::vector<std::shared_ptr<const ConfigurableWindowDataAccess::ReadAhead>> read;
    for (uint32_t i = 0; i < linked.tables.GetSize(); ++i) {
        const TableRelation::TableInfo_t& info = linked.tables.GetElement(i);
        const ConfigurableWindowDataAccess* accessor = handledAccessors.Get(info.path).Get(info.table);
        read.push_back(accessor->ReadRecord(IsInvalidId(info.entry) ? DbId(DbId::NEW_ID) : info.entry));
    }
    linkedTables = std::move(linked);
    unsatisfiedRelations = std::move(unsatisfied);
    availableAccessors = Accessors_t();
    creationToAnnounce = false;
    uncertainCreations.clear();
    uncertainUpdate = false;
    AwaitOutcome(false);
    recreated.clear();
    replacedLinks.clear();
    storedApart = MyArray<MyString>();
    const MyArray<TableRelation::TableInfo_t>& tables = linkedTables.tables;
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const TableRelation::TableInfo_t& info = tables.GetElement(i);
        ConfigurableWindowDataAccess* accessor = handledAccessors.Get(info.path).Get(info.table);
        accessor->ChangeConfigurableWindowData(*read[i]);
        if (!IsInvalidId(info.entry))
            MakeAvailable(info.path, info.table, accessor);
    }
    pendingAssociations = linkedTables.newAssociations;
}

bool ConfigurableWindowDataHandler::HasModifications()
{
    const MyArray<RelationPath> paths = availableAccessors.GetAllKeys();
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        const TableAccessors_t& accessors = availableAccessors.Get(paths.GetElement(p));
        const MyArray<TableId> tables = accessors.GetAllKeys();
        for (uint32_t t = 0; t < tables.GetSize(); ++t)
            if (accessors.Get(tables.GetElement(t))->IsModified())
                return true;
    }
    if (MainAccessor().GetConfigurableWindowData().GetId() < 0)
        return false;
    // Links a failed save left unwritten for a stored record: the next save writes them.
    if (pendingAssociations.GetSize() != 0)
        return true;
    SelectedEntryWindow* selected = window != nullptr ? window->GetSelectedEntryWindow() : nullptr;
    return selected != nullptr && selected->OneToManyFromSelectorIsModified();
}

bool ConfigurableWindowDataHandler::ConfirmsShownTexts(bool quiet)
{
    SelectedEntryWindow* selected = window != nullptr ? window->GetSelectedEntryWindow() : nullptr;
    // A search window's texts are criteria, asked by its searches.
    return selected == nullptr || selected->GetIsForSearch() || selected->ConfirmsShownTexts(quiet);
}

bool ConfigurableWindowDataHandler::Save(bool force, bool quiet)
{
    // A reconnection heard while a save is under way (its box shown, say) is read once the
    // outermost call ends, if that save did not read it itself.
    struct Saving {
        ConfigurableWindowDataHandler& handler;
        const bool outermost;
        explicit Saving(ConfigurableWindowDataHandler& handler) : handler(handler), outermost(!handler.inSave)
        {
            handler.inSave = true;
        }
        ~Saving()
        {
            if (!outermost)
                return;
            handler.inSave = false;
            if (handler.connectedInSave && handler.OutcomeUnread())
                QueueAwaitedOutcomes();
            handler.connectedInSave = false;
        }
        Saving(const Saving&) = delete;
        Saving& operator=(const Saving&) = delete;
    } saving(*this);
    wroteRows = false;
    if (window == nullptr || !ConfirmsShownTexts(quiet))
        return false;
    // Found stored, the rows of the save whose answer was lost are this save's news.
    bool foundStored = false;
    if (OutcomeUnread()) {
        try {
            foundStored = ReadLostOutcome();
        } catch (const MyException& failure) {
            // Still not known (the server away): nothing is written, the records stay as they are.
            if (quiet)
                throw;
            if (window->SayFailedSave(failure))
                return Save(force, quiet);
            return false;
        }
    }
    const bool existed = MainAccessor().GetConfigurableWindowData().GetId() >= 0;
    // The creation hook runs once per new record: what it set is part of the pending record,
    // kept by a save that failed, and a later attempt (a retry included) must not run it again.
    if (!existed && !creationToAnnounce) {
        window->OnCreationPre();
        creationToAnnounce = true;
    }
    SelectedEntryWindow* selected = window->GetSelectedEntryWindow();
    if (!force && !HasModifications()) {
        if (existed) {
            if (selected == nullptr || !selected->CanSaveOneToManyFromSelector(quiet))
                return false;
        }
    } else {
        if (selected == nullptr || !selected->CanSaveOneToManyFromSelector(quiet))
            return false;
        // Inside a transaction of the caller's (a script's), its own end decides what is
        // stored: a failure is the caller's to handle.
        const bool callersTransaction = ConfigurableWindowTableDataAccess::IsInTransaction();
        // A forced save of a stored record without changes sends nothing.
        const bool writes = !existed || HasModifications();
        try {
            WriteAll(*selected);
        } catch (const PostgresqlDataBase::Refused& refused) {
            // The user's own No to one statement: an answer, not a fault. Nothing of the
            // window's records is stored then; everything stays pending for the next save.
            tentativeCreations.clear();
            if (quiet)
                throw;
            ConfigurableWindow::TellRefusedWrite(window, refused);
            return false;
        } catch (const MyException& failure) {
            // Any other failure (a trigger, a full disk, the server gone, another program's
            // lock): rolled back, reported, and the changes stay pending; the program goes on.
            // A COMMIT of unknown outcome may have stored the records made new again: the
            // next reconnection (or the next save, if it comes first) asks the database, so
            // that none is inserted twice.
            KeepLostCommit(failure, tentativeCreations, writes);
            tentativeCreations.clear();
            if (quiet || callersTransaction)
                throw;
            if (window->SayFailedSave(failure))
                return Save(force, quiet);
            return false;
        }
        pendingAssociations = MyArray<TableRelation::NewAssociationInfo_t>(50);
        wroteRows = writes;
    }
    wroteRows = wroteRows || foundStored;
    storedApart = MyArray<MyString>();
    const DbId main = MainAccessor().GetConfigurableWindowData();
    if (!creationToAnnounce || main.GetId() < 0)
        return true;
    creationToAnnounce = false;
    window->OnCreationPost();
    addCallback(AddCallbackData_t{main, this});
    return true;
}

namespace {

using KeptRecords = std::vector<std::pair<ConfigurableWindowDataAccess*, ConfigurableWindowDataAccess::Unsaved>>;

// After a rollback: each record takes back the entries it had, still pending.
void RestoreKept(const KeptRecords& kept) noexcept
{
    for (const auto& [accessor, unsaved] : kept)
        RunLoggingFailure("A record's changes could not be kept after a failed save",
                [&] { accessor->RestoreUnsaved(unsaved); });
}

}  // namespace

void ConfigurableWindowDataHandler::WriteAll(SelectedEntryWindow& selected)
{
    const auto write = [&] {
        EachAccessor(availableAccessors, [](ConfigurableWindowDataAccess* accessor) {
            accessor->Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
        });
        // Each association leaves the list once written, so that a save inside the caller's
        // transaction that raises part-way is retried without writing any twice.
        while (pendingAssociations.GetSize() != 0)
            WriteAssociation();
        RemoveReplacedLinks();
        WriteRecreatedLinks();
        selected.SaveOneToManyFromSelector();
    };
    // Inside a transaction of the caller's (a script's), its own end decides what is stored.
    if (ConfigurableWindowTableDataAccess::IsInTransaction()) {
        write();
        recreated.clear();
        replacedLinks.clear();
        return;
    }
    // One transaction for the window's records, its links and its one-to-many choices: a
    // refusal or a failure part-way stores nothing, so that the question that may follow
    // ("ces changements seront perdus") holds for all of it. The records' entries are kept
    // so that a rollback leaves them pending as they were, for the next save to write again.
    KeptRecords kept;
    EachAccessor(availableAccessors,
                 [&](ConfigurableWindowDataAccess* accessor) { kept.emplace_back(accessor, accessor->KeepUnsaved()); });
    std::vector<ConfigurableWindowDataAccess*> made, wereStored;
    for (const auto& entry : kept)
        (IsStored(entry.first->GetConfigurableWindowData()) ? wereStored : made).push_back(entry.first);
    const MyArray<TableRelation::NewAssociationInfo_t> keptAssociations = pendingAssociations;
    selected.KeepOneToManyFromSelector();
    HistoryRecordingScope history;
    std::optional<RelationNotices> notices;
    // What was typed stays in this window for its next save; the lists read what is stored.
    // Only after the failure the save reports: a server it found out of reach is not waited
    // for again by each record's reads.
    const auto showStoredApart = [&] {
        const PostgresqlDataBase::AfterReportedLoss reported;
        for (const auto& entry : kept)
            RunLoggingFailure("The stored values of a record could not be read after a failed save; every window and "
                              "list on it shows what was typed",
                              [&] { entry.first->ShowStoredApart(); });
    };
    // A transaction that could not even begin (the server gone) wrote nothing and undoes
    // nothing, but the other readers of the records must leave what was typed all the same.
    bool begun = false;
    try {
        // Its rollback's effects, in order: the records given back, the relation notices
        // withdrawn (the records first: a list of a record new again shows no links), the
        // choices kept pending, the records kept apart. Its COMMIT's: the notices no longer
        // heard, then the history of the rows kept.
        InFacadeTransaction<ConfigurableWindowTableDataAccess>("ConfigurableWindowDataHandler", [&] {
            begun = true;
            notices.emplace();
            TransactionEnd::AfterRollback(this, [&] {
                RunLoggingFailure("A choice could not be kept pending after a failed save",
                                  [&] { selected.RestoreOneToManyFromSelector(); });
                showStoredApart();
            });
            TransactionEnd::AfterCommit(this, [&] { history.Commit(); });
            write();
        }, [&] {
            if (notices)
                notices->Stop();
            // The ids the transaction gave the new records, for a COMMIT whose outcome is unknown.
            tentativeCreations.clear();
            for (ConfigurableWindowDataAccess* accessor : made)
                if (IsStored(accessor->GetConfigurableWindowData()))
                    tentativeCreations.emplace_back(accessor, accessor->GetConfigurableWindowData());
            pendingAssociations = keptAssociations;
            RestoreKept(kept);
            // A stored record the rollback found removed elsewhere is new now: the save that
            // makes it again links it as the window shows it.
            for (ConfigurableWindowDataAccess* accessor : wereStored)
                if (!IsStored(accessor->GetConfigurableWindowData()) &&
                    std::find(recreated.begin(), recreated.end(), accessor) == recreated.end())
                    recreated.push_back(accessor);
        });
    } catch (...) {
        if (!begun)
            showStoredApart();
        throw;
    }
    recreated.clear();
    replacedLinks.clear();
    for (const auto& entry : kept)
        entry.first->EndStoredApart();
}

void ConfigurableWindowDataHandler::RemoveReplacedLinks()
{
    for (const ReplacedLink_t& replaced : replacedLinks) {
        if (!IsStored(replaced.formerRecord))
            continue;
        const RelationPath childPath = ShorterPath(replaced.path);
        const TableId childTable = TableReachedBy(childPath, mainTable);
        if (!TableIsCurrentlyAvailable(childPath, childTable))
            continue;
        const DbId child = GetDataAccessor(childPath, childTable).GetConfigurableWindowData();
        const RelationId relation = replaced.path.GetElement(replaced.path.GetNbElements() - 1).relationId;
        const auto links = ConfigurableWindowRelationDataAccess::GetByTable1Table2(relation, replaced.formerRecord, child);
        for (uint32_t i = 0; i < links.GetSize(); ++i) {
            ConfigurableWindowRelationDataAccess link(links.GetElement(i).Id);
            link.Remove();
        }
    }
}

void ConfigurableWindowDataHandler::ShowNewRecordAt(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataAccess* accessor = handledAccessors.Get(path).Get(table);
    const DbId former = accessor->GetConfigurableWindowData();
    // Asked twice before a save, the first new record was never stored: its link is still the
    // one of the record shown before it.
    if (IsStored(former))
        replacedLinks.push_back(ReplacedLink_t{path, former});
    if (std::find(recreated.begin(), recreated.end(), accessor) == recreated.end())
        recreated.push_back(accessor);
    // One step from a main record that has no partner on that relation: the new record is
    // the partner, linked by the save that makes both.
    if (path.GetNbElements() == 1) {
        const RelationId relation = path.GetElement(0).relationId;
        for (uint32_t i = unsatisfiedRelations.GetSize(); i-- > 0;)
            if (unsatisfiedRelations.GetElement(i) == relation)
                unsatisfiedRelations.RemoveElement(i);
    }
    SetOneToManyTarget(path, table, DbId(DbId::NEW_ID));
}

void ConfigurableWindowDataHandler::WriteRecreatedLinks()
{
    if (recreated.empty())
        return;
    const auto isRecreated = [this](ConfigurableWindowDataAccess* accessor) {
        return std::find(recreated.begin(), recreated.end(), accessor) != recreated.end();
    };
    // Each path's last relation links the record it reaches (Table1) to the record of the
    // path one step shorter (Table2), as the window found them.
    const MyArray<RelationPath> paths = availableAccessors.GetAllKeys();
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        const RelationPath& path = paths.GetElement(p);
        const uint32_t steps = path.GetNbElements();
        if (steps == 0)
            continue;
        const RelationId relation = path.GetElement(steps - 1).relationId;
        const RelationPath childPath = ShorterPath(path);
        const TableId childTable = TableReachedBy(childPath, mainTable);
        if (!TableIsCurrentlyAvailable(childPath, childTable))
            continue;
        ConfigurableWindowDataAccess* child = availableAccessors.Get(childPath).Get(childTable);
        const TableAccessors_t& parents = availableAccessors.Get(path);
        const MyArray<TableId> tables = parents.GetAllKeys();
        for (uint32_t t = 0; t < tables.GetSize(); ++t) {
            ConfigurableWindowDataAccess* parent = parents.Get(tables.GetElement(t));
            if (!isRecreated(parent) && !isRecreated(child))
                continue;
            const DbId table1 = parent->GetConfigurableWindowData();
            const DbId table2 = child->GetConfigurableWindowData();
            // Written already by a pending association of this save.
            if (!IsStored(table1) || !IsStored(table2) || LinkIsStored(relation, table1, table2))
                continue;
            ConfigurableWindowRelationDataAccess row(DbId(DbId::NEW_ID), false);
            row.SetRelationId(relation);
            row.SetTable1(table1);
            row.SetTable2(table2);
            row.Save(true);
        }
    }
}

bool ConfigurableWindowDataHandler::ResolveUncertainCreations()
{
    // One transaction made them all: one of its rows tells what became of every one.
    const DbId probe = uncertainCreations.front().second;
    const bool stored = ConfigurableWindowTableDataAccess::GetById(probe).GetSize() != 0;
    if (!stored) {
        uncertainCreations.clear();
        AwaitOutcome(false);
        MyException::Log("ConfigurableWindowDataHandler", MyException::INFO,
                         MyString("%s was not stored by the save whose answer was lost; it is saved as new",
                                  RecordForLog().GetCString()));
        return false;
    }
    // Kept until every record has its id again: one that raises is asked again next time.
    for (const auto& [accessor, id] : uncertainCreations)
        accessor->AdoptStored(id);
    uncertainCreations.clear();
    AwaitOutcome(false);
    // Its links and choices went with it; what changed since (a choice made again) is not
    // there and stays pending. Unread, they stay pending: a second write of a link is kept
    // once by the relation's rules.
    RunLoggingFailure("The links of a record found stored could not be read", [&] { SettleWrittenAssociations(); });
    if (SelectedEntryWindow* selected = window != nullptr ? window->GetSelectedEntryWindow() : nullptr)
        RunLoggingFailure("The choices of a record found stored could not be read",
                [&] { selected->TakeStoredOneToManyFromSelector(); });
    MyException::Log("ConfigurableWindowDataHandler", MyException::INFO,
                     MyString("%s was stored by the save whose answer was lost", RecordForLog().GetCString()));
    return true;
}

void ConfigurableWindowDataHandler::SettleWrittenAssociations()
{
    for (uint32_t i = pendingAssociations.GetSize(); i-- > 0;) {
        const TableRelation::NewAssociationInfo_t association = pendingAssociations.GetElement(i);
        const DbId record = GetDataAccessor(association.path, mainTable).GetConfigurableWindowData();
        if (!IsStored(record))
            continue;
        const DbId table1 = association.flag ? association.entry : record;
        const DbId table2 = association.flag ? record : association.entry;
        if (LinkIsStored(association.relation, table1, table2))
            pendingAssociations.RemoveElement(i);
    }
}

void ConfigurableWindowDataHandler::AwaitOutcome(bool awaiting)
{
    std::vector<ConfigurableWindowDataHandler*>& listed = AwaitingOutcome();
    const auto found = std::find(listed.begin(), listed.end(), this);
    if (!awaiting) {
        if (found == listed.end())
            return;
        listed.erase(found);
        awaitingCount = listed.size();
        if (listed.empty())
            PostgresqlDataBase::EndServerWatch(&QueueAwaitedOutcomes);
        return;
    }
    if (found == listed.end())
        listed.push_back(this);
    awaitingCount = listed.size();
    static bool hooked = false;
    if (!hooked) {
        PostgresqlDataBase::SetReconnectionHook(&QueueAwaitedOutcomes);
        hooked = true;
    }
    // An idle program hears of the server too: the watch tells once it answers again.
    PostgresqlDataBase::WatchForServer(&QueueAwaitedOutcomes);
}

void ConfigurableWindowDataHandler::QueueAwaitedOutcomes() noexcept
{
    if (awaitingCount.load() == 0)
        return;
    try {
        // The engine's lock is held and the thread may be any: the reads wait for the loop.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter(&ConfigurableWindowDataHandler::ReadAwaitedOutcomes);
    } catch (...) {
        // Unqueued, the next save reads the outcome first.
    }
}

void ConfigurableWindowDataHandler::ReadAwaitedOutcomes()
{
    // A handler may go (its window closed) while another's box is shown: each is looked up
    // again before it reads.
    const std::vector<ConfigurableWindowDataHandler*> listed = AwaitingOutcome();
    for (ConfigurableWindowDataHandler* handler : listed) {
        const std::vector<ConfigurableWindowDataHandler*>& now = AwaitingOutcome();
        if (std::find(now.begin(), now.end(), handler) != now.end())
            handler->ReadAwaitedOutcome();
    }
}

std::optional<bool> ConfigurableWindowDataHandler::ResolveUncertainUpdate()
{
    auto* remote = dynamic_cast<PostgresqlDataBase*>(&ConfigurableWindowTableDataAccess::GetDatabase());
    const PostgresqlDataBase::LostCommit outcome =
        remote != nullptr ? remote->ReadLostCommit() : PostgresqlDataBase::LostCommit::None;
    if (outcome == PostgresqlDataBase::LostCommit::Unknown)
        return std::nullopt;
    uncertainUpdate = false;
    AwaitOutcome(false);
    if (outcome == PostgresqlDataBase::LostCommit::None) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::INFO,
                         MyString("What became of the save of %s whose answer was lost cannot be read; it is saved "
                                  "again at the next save",
                                  RecordForLog().GetCString()));
        return std::nullopt;
    }
    if (outcome == PostgresqlDataBase::LostCommit::NotStored)
        return false;
    // Links written with it count as written; a choice made since stays pending.
    if (SelectedEntryWindow* selected = window != nullptr ? window->GetSelectedEntryWindow() : nullptr)
        RunLoggingFailure("The choices of a record found stored could not be read",
                [&] { selected->TakeStoredOneToManyFromSelector(); });
    // The rows hold what the save wrote: each record reads them again and keeps as pending
    // only what was typed since.
    EachAccessor(availableAccessors, [](ConfigurableWindowDataAccess* accessor) {
        if (!IsStored(accessor->GetConfigurableWindowData()) || !accessor->IsModified())
            return;
        // Unread, the entries stay pending: the next save writes the same values again.
        RunLoggingFailure("A record could not read its rows again after its lost save was found stored", [&] {
            const ConfigurableWindowDataAccess::Unsaved typed = accessor->KeepUnsaved();
            accessor->DiscardChanges();
            accessor->RestoreUnsaved(typed);
        });
    });
    return true;
}

void ConfigurableWindowDataHandler::ReadAwaitedOutcome()
{
    if (!OutcomeUnread() || window == nullptr) {
        AwaitOutcome(false);
        return;
    }
    if (inSave) {
        connectedInSave = true;
        return;
    }
    bool stored = false;
    try {
        if (uncertainCreations.empty()) {
            const std::optional<bool> outcome = ResolveUncertainUpdate();
            if (!outcome)
                return;
            stored = *outcome;
        } else {
            stored = ResolveUncertainCreations();
        }
    } catch (const MyException&) {
        // The exception wrote its own line; still unknown, the next reconnection or save asks.
        return;
    } catch (const std::exception& error) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s", error.what()));
        return;
    }
    // Announced first: the box below may outlive this handler (nothing of it is used after).
    std::exception_ptr announceFailed;
    if (stored) {
        storedApart = MyArray<MyString>();
        const DbId main = MainAccessor().GetConfigurableWindowData();
        if (creationToAnnounce && main.GetId() >= 0) {
            creationToAnnounce = false;
            try {
                window->OnCreationPost();
                addCallback(AddCallbackData_t{main, this});
            } catch (...) {
                // Reported by the loop's guard once the user knows what became of the save.
                announceFailed = std::current_exception();
            }
        }
    }
    window->SayLostSaveOutcome(stored);
    if (announceFailed)
        std::rethrow_exception(announceFailed);
}

void ConfigurableWindowDataHandler::WriteAssociation()
{
    const TableRelation::NewAssociationInfo_t association = pendingAssociations.GetElement(0);
    ConfigurableWindowRelationDataAccess row(DbId(DbId::NEW_ID), false);
    row.SetRelationId(association.relation);
    const DbId record = GetDataAccessor(association.path, mainTable).GetConfigurableWindowData();
    if (association.flag) {
        row.SetTable1(association.entry);
        row.SetTable2(record);
    } else {
        row.SetTable1(record);
        row.SetTable2(association.entry);
    }
    try {
        row.Save(true);
    } catch (...) {
        // A listener may raise once the row is stored: it is written, and leaves the list.
        if (IsStored(row.GetConfigurableWindowRelationDataID()))
            pendingAssociations.RemoveElement(0);
        throw;
    }
    pendingAssociations.RemoveElement(0);
}

namespace {

// How the log names a record: its table and id, never its values.
MyString LogNameOf(const TableId& table, const DbId& id)
{
    MyString name("%u", static_cast<unsigned>(table.Val()));
    try {
        name = TableRelation::GetTableName(table);
    } catch (const MyException&) {
        // Named by its number.
    }
    return id.GetId() < 0 ? MyString("a new record of table %s", name.GetCString())
                          : MyString("the record %d of table %s", static_cast<int>(id.GetId()), name.GetCString());
}

}  // namespace

MyString ConfigurableWindowDataHandler::RecordForLog() const
{
    return LogNameOf(mainTable, MainAccessor().GetConfigurableWindowData());
}

bool ConfigurableWindowDataHandler::HoldRefused(bool logged) noexcept
{
    try {
        if (window == nullptr || ConfirmsShownTexts(true))
            return false;
        if (HasModifications()) {
            if (logged)
                MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR,
                                 MyString("%s is held, not stored: its window shows a text it refused; its "
                                          "changes are given up",
                                          RecordForLog().GetCString()));
            DiscardChanges();
        }
        return true;
    } catch (const MyException&) {
        // The exception wrote its own line; the quiet save below runs the check again.
    } catch (const std::exception& e) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s", e.what()));
    }
    return false;
}

bool ConfigurableWindowDataHandler::SaveQuietly() noexcept
{
    if (givenUpAtTheEnd)
        return false;
    try {
        const bool saved = Save(false, true);
        // A note of the close, as the exit's other notes: what was stored is no error.
        if (saved && wroteRows)
            MyException::Log("ConfigurableWindowDataHandler", MyException::INFO,
                             MyString("%s was stored as its window closed", RecordForLog().GetCString()));
        return saved;
    } catch (const MyException&) {
        // The exception wrote its own line; this one says what it stopped.
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR,
                         MyString("%s", "A closing window could not save its record"));
        wxLogWarning("%s", "A closing window could not save its record");
    } catch (const std::exception& e) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s", e.what()));
        wxLogWarning("%s", "A closing window could not save its record");
    } catch (...) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s", "Unknown error"));
        wxLogWarning("%s", "A closing window could not save its record");
    }
    return false;
}

void ConfigurableWindowDataHandler::DiscardChanges() noexcept
{
    storedApart = MyArray<MyString>();
    // Every record reads its stored values: a lost server is waited for once, not once a read.
    const PostgresqlDataBase::OneWaitForALostServer oneWait;
    try {
        // Each record drops its changes even where another's could not be read again.
        std::exception_ptr first;
        EachAccessor(availableAccessors, [&first](ConfigurableWindowDataAccess* accessor) {
            try {
                if (IsStored(accessor->GetConfigurableWindowData()))
                    accessor->DiscardChanges();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        });
        if (first)
            std::rethrow_exception(first);
    } catch (const MyException&) {
        // The changes are dropped all the same; a remote row shows what it last read or wrote.
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR,
                         MyString("%s", "The stored values could not all be read again after the changes were given up"));
    } catch (const std::exception& e) {
        MyException::Log("ConfigurableWindowDataHandler", MyException::ERROR, MyString("%s", e.what()));
    }
}

void ConfigurableWindowDataHandler::NoteStoredApart(const MyString& what)
{
    if (!storedApart.Exists(what))
        storedApart.AddElement(what);
}

namespace {

MyString QuotedTableName(const TableId& table)
{
    try {
        const auto types = ConfigurableWindowTableTypeAccess::GetByTableId(table);
        if (types.GetSize() != 0)
            return MyString("\"%s\"", types.GetElement(0).Name.GetCString());
    } catch (const MyException&) {
        // Named by its number below.
    }
    return MyString("\"table %u\"", static_cast<unsigned>(table.Val()));
}

}  // namespace

MyString ConfigurableWindowDataHandler::RecordLabel(const TableId& table)
{
    return MyString("fiche %s", QuotedTableName(table).GetCString());
}

MyString ConfigurableWindowDataHandler::LinksLabel(const TableId& table)
{
    return MyString("liens vers %s", QuotedTableName(table).GetCString());
}

void ConfigurableWindowDataHandler::NoteStoredApart(ConfigurableWindow* window, const MyString& what)
{
    if (ConfigurableWindowDataHandler* handler = window != nullptr ? window->GetDataHandler() : nullptr)
        handler->NoteStoredApart(what);
}

bool ConfigurableWindowDataHandler::ReadLostOutcome()
{
    // Unread, the earlier save may be stored: a failure here must not be told as "not stored",
    // nor may the save go on as if nothing were there.
    const auto stillUnknown = [](const MyString& reason) {
        return DataBase::InvalidOperation(
            "ConfigurableWindowDataHandler::ReadLostOutcome",
            MyString("%s", "What became of the save whose COMMIT's answer was lost is still unknown"),
            DataBase::Failure::Kind::OutcomeUnknown, reason);
    };
    if (!uncertainCreations.empty()) {
        try {
            return ResolveUncertainCreations();
        } catch (const DataBase::Failure& failure) {
            throw stillUnknown(failure.GetReason());
        }
    }
    if (!uncertainUpdate)
        return false;
    const std::optional<bool> outcome = ResolveUncertainUpdate();
    // Still listed: the server cannot say yet.
    if (!outcome && uncertainUpdate)
        throw stillUnknown(MyString());
    return outcome.value_or(false);
}

void ConfigurableWindowDataHandler::KeepLostCommit(
    const MyException& failure, const std::vector<std::pair<ConfigurableWindowDataAccess*, DbId>>& made, bool wrote)
{
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    if (known == nullptr || known->GetKind() != DataBase::Failure::Kind::OutcomeUnknown)
        return;
    uncertainCreations = made;
    // Stored records only: the engine is asked after its COMMIT.
    uncertainUpdate = uncertainCreations.empty() && wrote;
    AwaitOutcome(OutcomeUnread());
}

void ConfigurableWindowDataHandler::SaveApart(ConfigurableWindowDataAccess& record)
{
    // Read first: a record an earlier lost COMMIT stored takes its id instead of a second row.
    if (OutcomeUnread())
        ReadLostOutcome();
    // A stored record's write may be sent again as it is; inside a caller's transaction, its
    // own end decides.
    if (IsStored(record.GetConfigurableWindowData()) || ConfigurableWindowTableDataAccess::IsInTransaction()) {
        record.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
        return;
    }
    const ConfigurableWindowDataAccess::Unsaved kept = record.KeepUnsaved();
    DbId made(DbId::NEW_ID);
    try {
        InFacadeTransaction<ConfigurableWindowTableDataAccess>("ConfigurableWindowDataHandler", [&] {
            record.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
        }, [&] {
            // The id the transaction gave it, for a COMMIT whose outcome is unknown; the record
            // is new again, its entries pending.
            made = record.GetConfigurableWindowData();
            RestoreKept({{&record, kept}});
        });
    } catch (const MyException& failure) {
        if (IsStored(made))
            KeepLostCommit(failure, {{&record, made}}, false);
        throw;
    }
    record.EndStoredApart();
}

void ConfigurableWindowDataHandler::WriteApart(const std::function<void()>& write, const std::function<void()>& undone)
{
    if (OutcomeUnread())
        ReadLostOutcome();
    if (ConfigurableWindowTableDataAccess::IsInTransaction()) {
        try {
            write();
        } catch (...) {
            undone();
            throw;
        }
        return;
    }
    std::optional<RelationNotices> notices;
    try {
        // The notices withdrawn before `undone`: an entry that followed them takes back its
        // pending choice last.
        InFacadeTransaction<ConfigurableWindowTableDataAccess>("ConfigurableWindowDataHandler", [&] {
            notices.emplace();
            TransactionEnd::AfterRollback(&notices, [&] { undone(); });
            write();
        }, [&] {
            if (notices)
                notices->Stop();
        });
    } catch (const MyException& failure) {
        KeepLostCommit(failure, {}, true);
        throw;
    }
}

void ConfigurableWindowDataHandler::RemoveApart(const std::function<void()>& removal)
{
    if (OutcomeUnread())
        ReadLostOutcome();
    try {
        removal();
    } catch (const MyException& failure) {
        KeepLostCommit(failure, {}, true);
        throw;
    }
}

bool ConfigurableWindowDataHandler::EnsuresExists(const RelationPath& path, const TableId& table, bool quiet)
{
    if (TableIsCurrentlyAvailable(path, table) && IsStored(GetDataAccessor(path, table).GetConfigurableWindowData()))
        return true;
    if (path.GetNbElements() != 0 || !(table == mainTable))
        return false;
    // Save answers true also when it had nothing to write: only a stored record counts.
    return Save(true, quiet) && IsStored(MainAccessor().GetConfigurableWindowData());
}

void ConfigurableWindowDataHandler::Remove()
{
    const DbId record = MainAccessor().GetConfigurableWindowData();
    TableRelation::DeleteTableEntry(record);
    suppressCallback(AddCallbackData_t{record, this});
}

bool ConfigurableWindowDataHandler::NewEntriesAreModified()
{
    bool modified = false;
    EachAccessor(handledAccessors, [&](ConfigurableWindowDataAccess* accessor) {
        modified = modified || (accessor->GetConfigurableWindowData() == DbId::NEW_ID && accessor->IsModified());
    });
    return modified;
}

void ConfigurableWindowDataHandler::ResetModificationFlagsOfNewEntriesOnly()
{
    KeptRecords stored;
    std::vector<ConfigurableWindowDataAccess*> made;
    EachAccessor(handledAccessors, [&](ConfigurableWindowDataAccess* accessor) {
        if (accessor->GetConfigurableWindowData() == DbId::NEW_ID)
            made.push_back(accessor);
        else
            stored.emplace_back(accessor, accessor->KeepUnsaved());
    });
    // Only once the stored records are written: a write that fails leaves the user the
    // choice to stay, and the new records' changes must then be there for the next save.
    const auto forgetNew = [&] {
        for (ConfigurableWindowDataAccess* accessor : made)
            accessor->ResetModificationFlags();
    };
    // The live edits of a window that shows a text it refused are held with it: none of
    // them is written, so that no part of a record goes without the rest.
    bool edited = false;
    for (const auto& entry : stored)
        edited = edited || entry.first->IsModified();
    if (edited && !ConfirmsShownTexts(true))
        throw ConfigurableWindowDataAccess::SaveRefused();
    const auto write = [&] {
        for (const auto& entry : stored)
            entry.first->Save(false, false, ConfigurableWindowDataAccess::Gate::Passed);
    };
    // Nothing of a stored record to write (a cancel's edits given up): no transaction, which
    // would fail for nothing while the server is gone.
    if (!edited) {
        for (const auto& entry : stored)
            entry.first->EndStoredApart();
        forgetNew();
        return;
    }
    if (ConfigurableWindowTableDataAccess::IsInTransaction()) {
        write();
        forgetNew();
        return;
    }
    // The stored records' live edits go together: a refusal part-way stores none of them,
    // so that the question that follows it holds for all of them.
    HistoryRecordingScope history;
    InFacadeTransaction<ConfigurableWindowTableDataAccess>(
        "ConfigurableWindowDataHandler",
        [&] {
            TransactionEnd::AfterCommit(this, [&] { history.Commit(); });
            write();
        },
        [&] { RestoreKept(stored); });
    for (const auto& entry : stored)
        entry.first->EndStoredApart();
    forgetNew();
}

void ConfigurableWindowDataHandler::SetTempOneToManyTarget(const RelationPath& path, const TableId& table,
                                                           const DbId& target)
{
    SetOneToManyTarget(path, table, target);
}

void ConfigurableWindowDataHandler::SetOneToManyTarget(const RelationPath& path, const TableId& table,
                                                       const DbId& target)
{
    ConfigurableWindowDataAccess* accessor = handledAccessors.Get(path).Get(table);
    accessor->ChangeConfigurableWindowData(target);
    MakeAvailable(path, table, accessor);
    SelectedEntryWindow* selected = window != nullptr ? window->GetSelectedEntryWindow() : nullptr;
    if (selected != nullptr)
        selected->OnTriggerChangeEntry(path, table);
}

}  // namespace ConfigurableWindow
