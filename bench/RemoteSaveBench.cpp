// A new record's save in remote mode over a distant line: a record access on a table of one
// phonetic text and one date field (the first table a user makes) saved through a loopback
// relay that holds every request 30 ms, beside the same rows written straight through the
// client library over the same relay (BEGIN, the head's INSERT returning its identity, the two
// bank rows' INSERTs naming it, COMMIT). Both run in turns in one benchmark; "ratio" is the
// save's time over the raw writes', about its round trips over theirs, and "round_trips"
// counts the save's requests as the relay passed them.
//
// Needs the test cluster: KYL_TEST_PG_HOST, _PORT, _USER and _PASSWORD (scripts/pg-test-cluster.sh).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <wx/init.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyDate.h"
#include "bench/BenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "bench/PgBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"

#ifndef KYL_TULVO_REMOTE_SCHEMA_SCRIPT
#error "KYL_TULVO_REMOTE_SCHEMA_SCRIPT must name the packaged remote creation script"
#endif

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using pg_bench::Variable;

const TableId kTable = TableId::From(41);
constexpr std::chrono::milliseconds kTripDelay(30);

// The bench settings with the relay's port in place of the server's.
class RelayedSettings : public pg_bench::BenchSettings {
public:
    RelayedSettings(std::string database, uint32_t port) : BenchSettings(database), m_database(std::move(database)), m_port(port) {}
    uint32_t GetServerPort(const MyString&) override { return m_port; }
    RegistrationInfo* Clone() const override { return new RelayedSettings(m_database, m_port); }

private:
    std::string m_database;
    uint32_t m_port;
};

// The run's folders and registry, the bench database with the remote tables, the engine on it
// through the relay (under "Tulvo", as the facades find it), a direct connection through the
// same relay, and the table type.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }
    ~Setting()
    {
        PQfinish(relayed);
        PQfinish(direct);
        folders.reset();
        pg_bench::Run(cluster, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        PQfinish(cluster);
    }
    bool Ready() const { return PQstatus(direct) == CONNECTION_OK && PQstatus(relayed) == CONNECTION_OK; }

    std::unique_ptr<BenchFolders> folders;
    std::unique_ptr<wxInitializer> toolkit;
    std::string name = "kyl_remote_save_bench_" + std::to_string(getpid());
    PGconn* cluster = nullptr;
    PGconn* direct = nullptr;
    PGconn* relayed = nullptr;
    std::unique_ptr<LoopbackProxy> proxy;

private:
    friend Setting& ::RunSetting<Setting>();
    Setting()
    {
        folders = std::make_unique<BenchFolders>("remote-save-bench", true);
        toolkit = std::make_unique<wxInitializer>();
        UseRemoteDatabase = 1;
        cluster = pg_bench::Connect("postgres");
        pg_bench::Run(cluster, "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
        direct = pg_bench::Connect(name);
        pg_bench::Run(direct, pg_bench::FileText(KYL_TULVO_REMOTE_SCHEMA_SCRIPT));
        proxy = std::make_unique<LoopbackProxy>(Variable("KYL_TEST_PG_HOST", "127.0.0.1"),
                                                static_cast<uint32_t>(std::strtoul(Variable("KYL_TEST_PG_PORT", "0"), nullptr, 10)));
        PostgresqlDataBase::RegisterDatabaseRegistrationInfo("Tulvo", RelayedSettings(name, proxy->Port()));
        PostgresqlDataBase::DisableConfirmation();
        const std::string port = std::to_string(proxy->Port());
        relayed = PQsetdbLogin(Variable("KYL_TEST_PG_HOST", "127.0.0.1"), port.c_str(), nullptr, nullptr, name.c_str(),
                               Variable("KYL_TEST_PG_USER", "postgres"), Variable("KYL_TEST_PG_PASSWORD", ""));
        if (!Ready())
            return;
        ConfiguredTableTypes::Store(kTable.Val(), "Patient", {{0, 1}, {0, 1}, {0, 0}, {0, 0}},
                                    {{Configuration::PhoneticTextStorageType, 0, 0, "Nom", Configuration::PhoneticTextFieldType},
                                     {Configuration::TextStorageType, 0, 0, "Naissance", Configuration::DateFieldType}});
        // The table's definitions are read with its first record and kept: not timed.
        ConfigurableWindowDataAccess first(kTable, DbId(DbId::NEW_ID), false);
        first.Save(true, false);
        proxy->SetDelay(kTripDelay);
    }
};

bool Ok(PGresult* result, ExecStatusType wanted)
{
    const bool ok = PQresultStatus(result) == wanted;
    PQclear(result);
    return ok;
}

// The raw writes of one patient: what the save stores, as few requests as the rows need.
bool RawSave(PGconn* connection, int i)
{
    if (!Ok(PQexec(connection, "BEGIN TRANSACTION"), PGRES_COMMAND_OK))
        return false;
    PGresult* head = PQexec(connection,
                            "INSERT INTO \"ConfigurableWindowTableData\" (\"TableId\", \"DbSyncFKBackupVersion\", "
                            "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (41, -1, -1, -1) RETURNING "
                            "\"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\"");
    if (PQresultStatus(head) != PGRES_TUPLES_OK || PQntuples(head) != 1) {
        PQclear(head);
        return false;
    }
    const std::string identity = std::string(PQgetvalue(head, 0, 0)) + ", " + PQgetvalue(head, 0, 1) + ", " +
                                 PQgetvalue(head, 0, 2);
    PQclear(head);
    const std::string bank = "(\"TableDataID_BV\", \"TableDataID_CID\", \"TableDataID_CEID\", \"TableId\", \"SubTableId\", ";
    const std::string sync = ", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") VALUES (";
    return Ok(PQexec(connection, ("INSERT INTO \"ConfigurableWindowTableDataPhoneticText\" " + bank +
                                  "\"PhoneticTextEntries_0\"" + sync + identity + ", 41, 0, 'Patient " +
                                  std::to_string(i) + "', -1, -1, -1) RETURNING entry_id")
                                     .c_str()),
              PGRES_TUPLES_OK) &&
           Ok(PQexec(connection, ("INSERT INTO \"ConfigurableWindowTableDataText\" " + bank + "\"TextEntries_0\"" + sync +
                                  identity + ", 41, 0, '1962-03-15', -1, -1, -1) RETURNING entry_id")
                                     .c_str()),
              PGRES_TUPLES_OK) &&
           Ok(PQexec(connection, "COMMIT TRANSACTION"), PGRES_COMMAND_OK);
}

void BM_NewRecordSave(benchmark::State& state)
{
    if (std::getenv("KYL_TEST_PG_PORT") == nullptr) {
        state.SkipWithError("KYL_TEST_PG_PORT unset: start the test cluster first");
        return;
    }
    Setting& setting = Setting::Get();
    if (!setting.Ready()) {
        state.SkipWithError("cannot connect to the test cluster");
        return;
    }
    const SubTableId fields = SubTableId::From(0);
    const SubTableIndex first = SubTableIndex::From(0);
    int i = 0;
    uint64_t trips = 0;
    uint64_t saves = 0;
    std::unique_ptr<ConfigurableWindowDataAccess> record;
    inturns::RunInTurnsEachAfter(
        state,
        [&] {
            // A new record with its two fields typed, made before the turn: the save alone is timed.
            record = std::make_unique<ConfigurableWindowDataAccess>(kTable, DbId(DbId::NEW_ID), false);
            record->SetPhoneticTextEntries(MyString("Patient %d", ++i), fields, first);
            record->SetDateEntries(MyDate(15, 3, 1962), fields, first);
        },
        [&] {
            const uint64_t before = setting.proxy->Requests();
            record->Save(true, false);
            trips += setting.proxy->Requests() - before;
            ++saves;
            return record->GetConfigurableWindowData().HasNormal();
        },
        [&] { return RawSave(setting.relayed, i); });
    if (saves != 0)
        state.counters["round_trips"] = static_cast<double>(trips) / static_cast<double>(saves);
}

}  // namespace

BENCHMARK(BM_NewRecordSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
