// The window-definition facades in local mode against their local-cache classes doing the same
// work, in one run, on the local cache "Tulvo" with this client's identity in its record:
// - the field entries of one sizer holding 1,000 of them (GetBySizer: the facade completes
//   its two arguments' identities, then runs the local class's query);
// - building a window definition of 1,000 field entries (a window type, a window entry, a
//   sizer, then the entries with their two references, a path and display data) inside one
//   transaction, rolled back after each run (each facade row's first save writes twice).
#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "bench/BenchSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using WindowType = ConfigurableWindowWindowTypeAccess;
using WindowEntry = ConfigurableWindowWindowEntryAccess;
using Sizer = ConfigurableWindowGUISizerAccess;
using Field = ConfigurableWindowGUIEntryAccess;
using FieldCache = CacheConfigurableWindowGUIEntryAccess;

// Shared by the stored rows, the row-count checks, the build loops and the items-processed
// figures, so changing it here keeps them all in agreement.
constexpr int kEntries = 1000;
// These two numbers go into the cache's identity through CheckSyncInfo, and the cache-class build
// also writes them straight into its references. Both uses have to stay equal, or those references
// would carry a different identity from the one the cache was given.
constexpr int64_t kBackupVersion = 7;
constexpr int64_t kClientUniqueId = 42;

CW::RelationPath Path()
{
    CW::RelationPath path;
    path.AddElement(CW::RelationPathStep_t(CW::RelationId::From(5), true));
    return path;
}

Buffer DisplayData()
{
    Buffer buffer;
    const char bytes[] = "<entry width=\"120\"/>";
    // sizeof counts the terminating zero of the literal, so one is taken off: the array has 21
    // bytes and 20 are pushed.
    buffer.PushPod(sizeof bytes - 1, bytes);
    return buffer;
}

// The private folders, the registry and the local cache with an identity, and one sizer
// holding kEntries field entries, made once.
class Setting {
public:
    // The function-local static is built on the first call and reused afterwards. The library may
    // call a benchmark function several times while it looks for an iteration count, and the rows
    // must not be inserted again each time.
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    const DbId& Entry() const { return m_entry; }
    const DbId& SizerId() const { return m_sizer; }

private:
    Setting() : m_folders("facade-window-bench", true)
    {
        // The identity is set before the first row is saved, because the rows and the references
        // between them are to carry it.
        TulvoSynchronize::Instance().CheckSyncInfo(MyString("Bench"), Int64(kBackupVersion), Int64(kClientUniqueId));
        // One transaction spans all 1,002 rows (one window entry, one sizer, 1,000 field entries),
        // so they are committed together instead of one by one.
        Field::BeginTransaction();
        WindowEntry entry;
        entry.SetWindowId(CW::WindowId::From(1));
        entry.Save(true);
        // The id is read after Save, when the new row has received its own; the sizer and the
        // field entries then refer to it.
        m_entry = entry.GetConfigurableWindowWindowEntryID();
        Sizer sizer;
        sizer.SetWindowEntryID(m_entry);
        sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
        sizer.Save(true);
        m_sizer = sizer.GetConfigurableWindowGUISizerID();
        for (int i = 0; i < kEntries; ++i) {
            Field field;
            field.SetParentGUISizerID(m_sizer);
            field.SetWindowEntryID(m_entry);
            field.SetFieldRelationPath(Path());
            field.SetDisplayOrder(Int32(i));
            field.SetDisplayData(DisplayData());
            field.Save(true);
        }
        Field::CommitTransaction();
    }

    // Declared first and so constructed first: the folders exist before the constructor's body
    // opens the cache in them, and they are destroyed last.
    BenchFolders m_folders;
    DbId m_entry;
    DbId m_sizer;
};

void GetBySizerCache(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    const DbId& entry = setting.Entry();
    const DbId& sizer = setting.SizerId();
    for (auto _ : state) {
        // Each id is passed as three parts, the window entry's before the sizer's. Both groups
        // have the same argument types, so the compiler would not notice if they were swapped.
        const auto rows = FieldCache::GetBySizer(Bool(false), Int64(entry.GetBackupVersion()), Int64(entry.GetClientID()),
                                                 Int32(entry.GetLocalId()), Int64(sizer.GetBackupVersion()),
                                                 Int64(sizer.GetClientID()), Int32(sizer.GetLocalId()),
                                                 FieldCache::DefaultDbPath);
        // A wrong count turns the result into an error, so a query that finds too few or too many
        // rows does not pass for a fast one.
        if (rows.GetSize() != kEntries)
            state.SkipWithError("wrong row count");
    }
    // Gives a rate per field entry rather than per query: 50 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(GetBySizerCache)->Unit(benchmark::kMicrosecond);

void GetBySizerFacade(benchmark::State& state)
{
    const Setting& setting = Setting::Get();
    for (auto _ : state) {
        // The caller's ids as an element holds them: local ids only.
        const DbId entry(setting.Entry().GetId(), 0);
        // Both ids are rebuilt in every iteration, so the facade is handed incomplete ones each
        // time and the cost of completing them stays inside the measurement.
        const DbId sizer(setting.SizerId().GetId(), 0);
        if (Field::GetBySizer(entry, sizer).GetSize() != kEntries)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(GetBySizerFacade)->Unit(benchmark::kMicrosecond);

// --- A window definition of kEntries entries --------------------------------------------------

void BuildDefinitionCache(benchmark::State& state)
{
    // Called for its effect only: the folders and the cache must exist before the loop, and their
    // setup must stay out of the measured time, also when this benchmark is run alone.
    Setting::Get();
    using TypeCache = CacheConfigurableWindowWindowTypeAccess;
    using EntryCache = CacheConfigurableWindowWindowEntryAccess;
    using SizerCache = CacheConfigurableWindowGUISizerAccess;
    const MyString& db = FieldCache::DefaultDbPath;
    // The path and the display data are made once outside the loop, so the timing covers handing
    // them to each row but not building them.
    const CW::RelationPath path = Path();
    const Buffer data = DisplayData();
    for (auto _ : state) {
        FieldCache::BeginTransaction(db);
        TypeCache type(DbId(DbId::NEW_ID), db, false);
        type.SetWindowId(CW::WindowId::From(2));
        type.SetName(MyString("Dossier"));
        type.Save(true);
        EntryCache entry(DbId(DbId::NEW_ID), db, false);
        entry.SetWindowId(CW::WindowId::From(2));
        entry.Save(true);
        // Only the local id is taken from the saved row; the other two parts of each reference
        // come from the constants. With a local id of 5, the reference is written as 7, 42, 5.
        const int32_t entryId = entry.GetConfigurableWindowWindowEntryID().GetId();
        SizerCache sizer(DbId(DbId::NEW_ID), db, false);
        sizer.SetWindowEntryID_BV(Int64(kBackupVersion));
        sizer.SetWindowEntryID_CID(Int64(kClientUniqueId));
        sizer.SetWindowEntryID_CEID(Int32(entryId));
        // This sizer has no parent. The facade build expresses the same by passing NEW_ID.
        sizer.SetParentGUISizerID_BV(Int64(-1));
        sizer.Save(true);
        const int32_t sizerId = sizer.GetConfigurableWindowGUISizerID().GetId();
        for (int i = 0; i < kEntries; ++i) {
            // A fresh object for each entry makes every Save an insert of a new row, and its
            // construction and destruction are part of what is measured.
            FieldCache field(DbId(DbId::NEW_ID), db, false);
            field.SetParentGUISizerID_BV(Int64(kBackupVersion));
            field.SetParentGUISizerID_CID(Int64(kClientUniqueId));
            field.SetParentGUISizerID_CEID(Int32(sizerId));
            field.SetWindowEntryID_BV(Int64(kBackupVersion));
            field.SetWindowEntryID_CID(Int64(kClientUniqueId));
            field.SetWindowEntryID_CEID(Int32(entryId));
            field.SetFieldRelationPath(path);
            field.SetDisplayOrder(Int32(i));
            field.SetDisplayData(data);
            field.Save(true);
        }
        // The rollback is left out of the time but has to happen in every iteration: it removes
        // the rows just written, so each run starts with tables of the same size.
        state.PauseTiming();
        FieldCache::RollbackTransaction(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
// The count is fixed because the library would otherwise choose it from the measured time, which
// does not include the paused rollbacks. Ten iterations make 10,000 items.
BENCHMARK(BuildDefinitionCache)->Unit(benchmark::kMillisecond)->Iterations(10);

void BuildDefinitionFacade(benchmark::State& state)
{
    Setting::Get();
    const CW::RelationPath path = Path();
    const Buffer data = DisplayData();
    for (auto _ : state) {
        // The steps, their order and their values mirror BuildDefinitionCache, so that the
        // difference between the two results is the cost of the facades. A change to one loop
        // belongs in the other as well.
        Field::BeginTransaction();
        WindowType type;
        type.SetWindowId(CW::WindowId::From(2));
        type.SetName(MyString("Dossier"));
        type.Save(true);
        WindowEntry entry;
        entry.SetWindowId(CW::WindowId::From(2));
        entry.Save(true);
        // The whole id is kept here, since the facade setters take a reference as one DbId; two
        // calls per field entry replace the six of the cache-class loop.
        const DbId entryId = entry.GetConfigurableWindowWindowEntryID();
        Sizer sizer;
        sizer.SetWindowEntryID(entryId);
        sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
        sizer.Save(true);
        const DbId sizerId = sizer.GetConfigurableWindowGUISizerID();
        for (int i = 0; i < kEntries; ++i) {
            Field field;
            field.SetParentGUISizerID(sizerId);
            field.SetWindowEntryID(entryId);
            field.SetFieldRelationPath(path);
            field.SetDisplayOrder(Int32(i));
            field.SetDisplayData(data);
            field.Save(true);
        }
        state.PauseTiming();
        Field::RollbackTransaction();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
// Uses the same fixed count as the cache-class build, so both figures average over equally many
// runs.
BENCHMARK(BuildDefinitionFacade)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
