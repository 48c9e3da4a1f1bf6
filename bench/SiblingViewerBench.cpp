// The sibling viewer's list. Needs a display (xvfb-run).
//
// SiblingsBesideOneQuery: SiblingViewer::GetSiblings of a consultation whose patient has
// 10,001 consultations (the origin and 10,000 siblings, named in a scattered order), sorted by
// the name; beside, in turns in the same run, one hand-written SQL query on the same cache
// file giving the same identities in the same order. Target ratio 2.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <wx/toplevel.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/SiblingViewer.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;

// One origin plus its 10,000 siblings. The count stays below 10007, the modulus used for the
// names, so no two consultations get the same name.
constexpr int kChildren = 10001;
// The patient's row shares ConfigurableWindowTableData with the consultations, whose client entry
// ids run from 1 to 10001, so it takes the next one, 10002.
constexpr int kParent = kChildren + 1;
const TableId kPatient = TableId::From(2);
const TableId kConsultation = TableId::From(4);
// kSiblingsQuery spells this id out as the literal 20, so the two must change together.
const RelationId kRelation = RelationId::From(20);
const WindowId kView = WindowId::From(1);
// Appended to a statement's own columns, hence the leading comma. The nine names pair by position
// with the nine values of kSyncValues. DbSyncLocallyDeleted is left out and takes its default, and
// the query accepts only rows where it is 0.
const char* const kSyncColumns =
    ", DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
    "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
    "DbSyncLocallyModified";
// Gives row i the identity (1, 2, i): backup version 1, client unique id 2, client entry id i. The
// relation and text rows repeat the same triple, and kSiblingsQuery has the 1 and the 2 written
// in.
const char* const kSyncValues = ", 1, 2, i, 0, 0, 1, 0, 0, 0";

// The siblings of the origin `?1` (client entry id), ordered by name: its one parent found
// first, then the parent's children joined to their names.
const char* const kSiblingsQuery =
    "WITH parent AS (SELECT Table1_BV, Table1_CID, Table1_CEID FROM ConfigurableWindowRelationData "
    "WHERE RelationId = 20 AND Table2_CEID = ?1 AND Table2_CID = 2 AND Table2_BV = 1 AND DbSyncLocallyDeleted = 0) "
    "SELECT c.Table2_BV, c.Table2_CID, c.Table2_CEID FROM parent p "
    "CROSS JOIN ConfigurableWindowRelationData c ON c.RelationId = 20 AND c.Table1_CEID = p.Table1_CEID "
    "AND c.Table1_CID = p.Table1_CID AND c.Table1_BV = p.Table1_BV AND c.DbSyncLocallyDeleted = 0 "
    "CROSS JOIN ConfigurableWindowTableDataText t ON t.TableDataID_CEID = c.Table2_CEID "
    "AND t.TableDataID_CID = c.Table2_CID AND t.TableDataID_BV = c.Table2_BV AND t.SubTableId = 0 "
    "AND t.DbSyncLocallyDeleted = 0 "
    "WHERE NOT (c.Table2_BV = 1 AND c.Table2_CID = 2 AND c.Table2_CEID = ?1) "
    "ORDER BY t.TextEntries_0";

// Holds the cache file and the definitions both sides of the comparison read. The rows are written
// in bulk by SQL, then the table types, the relation and the view are stored through the access
// classes on top of them.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    std::string file;

private:
    // The constructor is private, so RunSetting needs friendship to make the object.
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("sibling-viewer-bench", true)
    {
        file = (folders.DataDir() / "Tulvo.db3").string();
        const std::string sync = kSyncColumns;
        // Consultations 1 .. kChildren, then the patient; each consultation linked to it.
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, file,
                    {IdentityStatement(),
                     FillStatement("ConfigurableWindowTableData", 1, kChildren, "TableId" + sync,
                                   std::to_string(kConsultation.Val()) + kSyncValues),
                     FillStatement("ConfigurableWindowTableData", kParent, kParent, "TableId" + sync,
                                   std::to_string(kPatient.Val()) + kSyncValues),
                     FillStatement("ConfigurableWindowTableDataText", 1, kChildren,
                                   "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, "
                                   "TextEntries_0" + sync,
                                   "1, 2, i, " + std::to_string(kConsultation.Val()) +
                                       ", 0, 'Visite ' || ((i * 7919) % 10007)" + kSyncValues),
                     FillStatement("ConfigurableWindowRelationData", 1, kChildren,
                                   "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
                                   "Table2_CEID" + sync,
                                   std::to_string(kRelation.Val()) + ", 1, 2, " + std::to_string(kParent) +
                                       ", 1, 2, i" + kSyncValues)});
        // Only the first bank is filled: the single field is a text at sub-table 0, index 0, which
        // is the TextEntries_0 column written above and sorted on by the query.
        const ConfiguredTableTypes::Layout layout{{0, 1}, {}, {}, {}};
        const std::vector<ConfiguredTableTypes::Field> fields{
            {Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}};
        ConfiguredTableTypes::Store(kPatient.Val(), "Patients", layout, fields);
        ConfiguredTableTypes::Store(kConsultation.Val(), "Consultations", layout, fields);
        // Table 1 is the patient and table 2 the consultation, matching the relation rows above,
        // where Table1 holds entry 10002 and Table2 holds entry i.
        ConfigurableWindowRelationTypeAccess relation;
        relation.SetRelationId(kRelation);
        relation.SetRelationType(TableRelation::OneToMany);
        relation.SetTable1Id(kPatient);
        relation.SetTable2Id(kConsultation);
        relation.Save(true);
        // Gives the entry kind its factory function; the view stored next holds an entry of that
        // kind.
        ConfigurableWindow::ConfigurableWindow::RegisterNormalGuiHandler(
            elementbench::kBenchEntry, MyArray<FieldType>(), MyArray<FieldType>(), MyString("Bench"),
            &elementbench::BenchEntry::Instanciate, nullptr);
        elementbench::StoreBoxedView(kView, kConsultation, 1, 1,
                                     [](ConfigurableWindowGUIEntryAccess& row, int32_t, int32_t) {
                                         row.SetNormalEntryType(elementbench::kBenchEntry);
                                         row.SetFieldTableId(kConsultation);
                                         row.SetFieldSubTableIndex(SubTableIndex::From(0));
                                         row.SetFieldType(Configuration::TextFieldType);
                                     });
    }

    BenchFolders folders;
};

SiblingViewer* OpenViewer()
{
    // Searches wxWidgets' global list of top-level windows for the first one of this type; the
    // result is null when none is open.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* viewer = dynamic_cast<SiblingViewer*>(window))
            return viewer;
    return nullptr;
}

// The client entry ids of the siblings of `origin`, by the one query.
std::vector<int64_t> QueriedSiblings(sqlite3* db, int origin)
{
    std::vector<int64_t> ids;
    sqlite3_stmt* statement = nullptr;
    // The statement is prepared on each call, so a timed call covers preparing, sorting and
    // reading. A failed preparation gives an empty list, which the callers' size checks catch.
    if (sqlite3_prepare_v2(db, kSiblingsQuery, -1, &statement, nullptr) != SQLITE_OK)
        return ids;
    sqlite3_bind_int(statement, 1, origin);
    ids.reserve(kChildren);
    // An error ends the loop just as the last row does, so a short list is the only sign of it.
    // Column 2, counted from 0, is the sibling's client entry id.
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 2));
    sqlite3_finalize(statement);
    return ids;
}

// Reduces the viewer's identities to client entry ids, keeping their order, so that they compare
// directly with the query's result.
std::vector<int64_t> EntryIds(const MyArray<DbId>& siblings)
{
    std::vector<int64_t> ids;
    ids.reserve(siblings.GetSize());
    for (uint32_t i = 0; i < siblings.GetSize(); ++i)
        ids.push_back(siblings.GetElement(i).GetLocalId());
    return ids;
}

// Opens the viewer on consultation 1, checks once that it lists the same siblings in the same
// order as the SQL query, then times the two in turns. The viewer reads through the program's
// cache access and the query through its own read-only connection to the same file.
void SiblingsBesideOneQuery(benchmark::State& state)
{
    Setting& setting = Setting::Get();
    const int origin = 1;
    SiblingViewer::Show(nullptr, kView, kRelation, false, DbId(origin, 0),
                        Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kConsultation,
                                                    SubTableId::From(0), SubTableIndex::From(0)));
    SiblingViewer* viewer = OpenViewer();
    sqlite3* db = nullptr;
    if (viewer == nullptr || sqlite3_open_v2(setting.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("no viewer or no database");
        // Closing a null handle does nothing, which covers the case of no viewer; after a failed
        // open, SQLite may still have given a handle that must be closed.
        sqlite3_close(db);
        return;
    }
    const std::vector<int64_t> expected = QueriedSiblings(db, origin);
    // The size is checked against 10,000 first, since two empty lists would compare equal.
    // Distinct names leave no ties in the sort, so the order can be compared exactly.
    if (expected.size() != kChildren - 1 || EntryIds(viewer->GetSiblings()) != expected)
        state.SkipWithError("the viewer and the query differ");
    size_t found = 0;
    inturns::RunInTurns(
        state,
        [&] {
            found = viewer->GetSiblings().GetSize();
            return found == expected.size();
        },
        [&] { return QueriedSiblings(db, origin).size() == expected.size(); });
    // Reports the size of the viewer's last timed list, 10,000 when it is complete.
    state.counters["siblings"] = static_cast<double>(found);
    sqlite3_close(db);
    // Google Benchmark may call this function several times; deleting the viewer keeps OpenViewer
    // from finding an old one on the next call.
    delete viewer;
}
BENCHMARK(SiblingsBesideOneQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
