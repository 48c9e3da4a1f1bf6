// The program's remote start on a test-cluster database of 100,000 records, from the launch
// (login answered, connection, role, search path) to the shown main window, beside a libpq
// connection sending the same two statements and an empty frame shown. Each step of the start is
// reported as a counter (milliseconds per start). Needs a display (xvfb-run) and the test cluster.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "bench/BenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/PgBenchSupport.h"
#include "bench/ShellBenchSupport.h"
#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Application/ApplicationObject.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

namespace {

namespace fs = std::filesystem;
using shell_bench::WaitShown;
using shell_bench::DrainEvents;

constexpr int kRecords = 100000;
const char* const kUser = "remote_bench_user";
const char* const kPassword = "remote-bench-password";

// The user at the keyboard: the login's name and password, Yes to every question.
class LoginAnswers : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        // The password's box is a text entry too: asked first.
        if (auto* password = dynamic_cast<wxPasswordEntryDialog*>(dialog)) {
            password->SetValue(kPassword);
            return wxID_OK;
        }
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog)) {
            entry->SetValue(kUser);
            return wxID_OK;
        }
        if (dynamic_cast<wxMessageDialog*>(dialog) != nullptr)
            return wxID_YES;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The remote database: a login role, its schema with the remote tables and 100,000 record heads,
// and the local cache the launch opens beside it; made once.
struct Setting : shell_bench::PackageCache {
    Setting() : PackageCache("remote-start-bench")
    {
        database = "kyl_remote_start_bench_" + std::to_string(getpid());
        cluster = pg_bench::Connect("postgres");
        pg_bench::Run(cluster, "CREATE DATABASE " + database + " ENCODING 'UTF8' TEMPLATE template0");
        pg_bench::Run(cluster, std::string("DROP ROLE IF EXISTS ") + kUser);
        pg_bench::Run(cluster, std::string("CREATE ROLE ") + kUser + " LOGIN PASSWORD '" + kPassword + "'");
        PGconn* direct = pg_bench::Connect(database);
        pg_bench::Run(direct, std::string("CREATE SCHEMA ") + kUser + " AUTHORIZATION " + kUser + "; CREATE EXTENSION fuzzystrmatch SCHEMA pg_catalog");
        pg_bench::Run(direct, std::string("SET ROLE ") + kUser + "; SET search_path TO " + kUser + ";\n" +
                                  pg_bench::FileText(KYL_TULVO_REMOTE_SCHEMA_SCRIPT));
        pg_bench::Run(direct, "INSERT INTO \"ConfigurableWindowTableData\" (\"TableId\", \"DbSyncFKBackupVersion\", "
                              "\"DbSyncFKClientUniqueId\", \"DbSyncFKClientEntryId\") SELECT 1, 0, 0, i FROM "
                              "generate_series(1, " + std::to_string(kRecords) + ") AS i");
        ready = PQstatus(direct) == CONNECTION_OK;
        PQfinish(direct);
    }
    ~Setting()
    {
        pg_bench::Run(cluster, "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        pg_bench::Run(cluster, std::string("DROP ROLE IF EXISTS ") + kUser);
        PQfinish(cluster);
    }

    std::string database;
    PGconn* cluster = nullptr;
    bool ready = false;
};

Setting& GetSetting()
{
    return RunSetting<Setting>();
}

std::unique_ptr<BenchFolders> InstalledHome(const Setting& setting)
{
    return shell_bench::InstalledHome(setting, "remote-start-run",
                                      "[General]\nData_Dir=.\nENABLE_REMOTE=1\nRemotePort=" +
                                          std::string(pg_bench::Variable("KYL_TEST_PG_PORT", "5432")) +
                                          "\nRemoteDatabase=" + setting.database + "\n");
}

void RemoteStartToShownMainWindow(benchmark::State& state)
{
    const Setting& setting = GetSetting();
    if (!setting.ready) {
        state.SkipWithError("no test cluster (KYL_TEST_PG_PORT)");
        return;
    }
    LoginAnswers answers;
    answers.Register();
    shell_bench::TimeStarts(state, setting.package, [&setting] { return InstalledHome(setting); },
                            [] { UseRemoteDatabase = 0; });
    answers.Unregister();
}
BENCHMARK(RemoteStartToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The raw counterpart: a libpq connection as the user, the same two statements, an empty frame.
void ConnectSetAndShowEmptyFrame(benchmark::State& state)
{
    const Setting& setting = GetSetting();
    if (!setting.ready) {
        state.SkipWithError("no test cluster (KYL_TEST_PG_PORT)");
        return;
    }
    for (auto _ : state) {
        PGconn* connection = PQsetdbLogin("localhost", pg_bench::Variable("KYL_TEST_PG_PORT", "5432"), nullptr,
                                          nullptr, setting.database.c_str(), kUser, kPassword);
        pg_bench::Run(connection, std::string("set role \"") + kUser + "\"");
        pg_bench::Run(connection, std::string("SET search_path TO \"") + kUser + "\"");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Zorvane", wxDefaultPosition, wxSize(800, 500));
        frame->Show();
        WaitShown(*frame);

        state.PauseTiming();
        PQfinish(connection);
        frame->Destroy();
        DrainEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(ConnectSetAndShowEmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
