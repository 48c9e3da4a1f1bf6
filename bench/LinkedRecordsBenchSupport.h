#pragma once

// A cache of four configured tables linked one-to-many (practice 1 -> patient 2 ->
// consultation 4, doctor 3 -> consultation 4), n records each, written by SQL into a cache made
// by the packaged creation script, for benchmarks over the window data handler.
//
// Records of table t (1..4) have the local ids (t - 1) x n + 1 .. t x n, the synchronised
// identity (1, 2, local id) and the name (text 0/0, a "Nom" text field) "Nom <local id>".
// Consultation k links to patient k and doctor k, patient k to practice k.

#include <string>
#include <tuple>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace linked_records {

inline const ConfigurableWindow::TableId kPractice = ConfigurableWindow::TableId::From(1);
inline const ConfigurableWindow::TableId kPatient = ConfigurableWindow::TableId::From(2);
inline const ConfigurableWindow::TableId kDoctor = ConfigurableWindow::TableId::From(3);
inline const ConfigurableWindow::TableId kConsultation = ConfigurableWindow::TableId::From(4);

// The synchronisation columns FillStatement leaves empty, with the values a stored row has
// (row i inserted by client (1, 2) as its entry i), each list after a comma.
inline const char* const kSyncColumns =
    ", DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, DbSyncDeleted, "
    "DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, DbSyncShallDelete, "
    "DbSyncLocallyModified";
inline const char* const kSyncValues = ", 1, 2, i, 0, 0, 1, 0, 0, 0";

// The record k (0 .. n - 1) of table t.
inline DbId RecordOf(int table, int k, int n)
{
    return DbId((table - 1) * n + 1 + k % n, 0);
}

// Makes the cache in `folders`' data directory, the consultations' type with `consultationFields`
// beside the name; the toolkit's base must be started.
inline void Create(const BenchFolders& folders, int n,
                   const std::vector<ConfiguredTableTypes::Field>& consultationFields = {})
{
    using ConfigurableWindow::Configuration;
    const std::string syncColumns = kSyncColumns;
    const std::string syncValues = kSyncValues;
    std::vector<std::string> fill{IdentityStatement()};
    for (int t = 1; t <= 4; ++t) {
        const int first = (t - 1) * n + 1;
        const int last = t * n;
        fill.push_back(FillStatement("ConfigurableWindowTableData", first, last, "TableId" + syncColumns,
                                     std::to_string(t) + syncValues));
        fill.push_back(FillStatement("ConfigurableWindowTableDataText", first, last,
                                     "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId, "
                                     "TextEntries_0" + syncColumns,
                                     "1, 2, i, " + std::to_string(t) + ", 0, 'Nom ' || i" + syncValues));
    }
    const auto links = [&](int relation, int parentTable, int childTable) {
        const std::string parent = std::to_string((parentTable - 1) * n) + " + i";
        const std::string child = std::to_string((childTable - 1) * n) + " + i";
        fill.push_back(FillStatement("ConfigurableWindowRelationData", 1, n,
                                     "RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, Table2_CID, "
                                     "Table2_CEID" + syncColumns,
                                     std::to_string(relation) + ", 1, 2, " + parent + ", 1, 2, " + child + syncValues));
    };
    links(10, 1, 2);
    links(20, 2, 4);
    links(21, 3, 4);
    CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (folders.DataDir() / "Tulvo.db3").string(), fill);
    const ConfiguredTableTypes::Layout layout{{0, 1}, {}, {}, {}};
    std::vector<ConfiguredTableTypes::Field> fields{
        {Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}};
    const char* names[] = {"Cabinets", "Patients", "Medecins", "Consultations"};
    for (int t = 1; t <= 4; ++t) {
        if (t == 4)
            fields.insert(fields.end(), consultationFields.begin(), consultationFields.end());
        ConfiguredTableTypes::Store(t, names[t - 1], layout, fields);
    }
    for (const auto& [relation, from, to] : {std::tuple{10, 1, 2}, std::tuple{20, 2, 4}, std::tuple{21, 3, 4}}) {
        ConfigurableWindowRelationTypeAccess row;
        row.SetRelationId(ConfigurableWindow::RelationId::From(relation));
        row.SetRelationType(ConfigurableWindow::TableRelation::OneToMany);
        row.SetTable1Id(ConfigurableWindow::TableId::From(from));
        row.SetTable2Id(ConfigurableWindow::TableId::From(to));
        row.Save(true);
    }
}

// Makes the cache in `folders`' data directory with records 1 .. `count` of `table`, each
// named "nom <i>" and "ville <i>" (text fields 0 and 1 of sub-table 0), and the table's type
// "Fiches" with those two fields.
inline void CreateNamedRecords(const BenchFolders& folders, const ConfigurableWindow::TableId& table, int count)
{
    using ConfigurableWindow::Configuration;
    CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (folders.DataDir() / "Tulvo.db3").string(),
                {IdentityStatement(),
                 FillStatement("ConfigurableWindowTableData", 1, count, std::string("TableId") + kSyncColumns,
                               std::to_string(table.Val()) + kSyncValues),
                 FillStatement("ConfigurableWindowTableDataText", 1, count,
                               std::string("TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, "
                                           "SubTableId, TextEntries_0, TextEntries_1") +
                                   kSyncColumns,
                               "1, 2, i, " + std::to_string(table.Val()) + ", 0, 'nom ' || i, 'ville ' || i" +
                                   kSyncValues)});
    ConfiguredTableTypes::Store(table.Val(), "Fiches", {{0, 1}, {}, {}, {}},
                                {{Configuration::TextStorageType, 0, 0, "nom", Configuration::TextFieldType},
                                 {Configuration::TextStorageType, 0, 1, "ville", Configuration::TextFieldType}});
}

}  // namespace linked_records
