// The search result entry in remote mode (process-wide: the lists' remote program) on the
// test command's PostgreSQL cluster, under its X server: the local program's criteria and
// filter search lists the same cards here, a deletion the server refuses keeps every typed
// edit as the local one does, and a search the server is slow to answer shows the wait's box,
// answered with real keys.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lua5.3/lua.hpp>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Window/ServerWaitBox.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/RemoteCutWorld.h"
#include "tests/ConfigurableWindow/Lua/BusyBoxAnswer.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace entrytest;

// The program's start-up hook (one for the program, in the to-many entry's remote tests) puts
// the process in remote mode before any facade exists.

class RemoteSearchResultTest : public RemoteModeTest, protected EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StartWorld();
    }
    void TearDown() override
    {
        StopWorld();
        RemoteModeTest::TearDown();
    }
};

TEST_F(RemoteSearchResultTest, CriteriaCancelIfEmptyAndTheFilter)
{
    searchresulttest::RunCriteriaAndFilterSearch(static_cast<EntryWorld&>(*this));
}

// Mended: the removal gave the card's typed edits up before it ran, and a refused removal left
// the card stored without them.
TEST_F(RemoteSearchResultTest, ARefusedSupprimerKeepsEveryTypedEditPending)
{
    if (IsSkipped())
        return;
    searchresulttest::RemovalRefusal database;
    database.refuse = [this] {
        Admin().Run("CREATE FUNCTION refuse_removal() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
                    "'refused by the test'; END$$");
        Admin().Run("CREATE TRIGGER refuse_removal BEFORE DELETE ON \"ConfigurableWindowTableData\" FOR EACH ROW "
                    "EXECUTE FUNCTION refuse_removal()");
    };
    database.accept = [this] { Admin().Run("DROP TRIGGER refuse_removal ON \"ConfigurableWindowTableData\""); };
    database.storedName = [this](const DbId& card) {
        const std::string id = std::to_string(card.GetId());
        if (One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " + id) != "1")
            return std::string("<gone>");
        return One("SELECT \"TextEntries_0\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                   id + " AND \"SubTableId\" = 0");
    };
    searchresulttest::RunRefusedRemovalKeepsTheTyping(static_cast<EntryWorld&>(*this), database);
}

// The list's "Supprimer" with the server out of reach (the relay cut): the removal's box
// once, "Reessayer" only where nothing can have been stored.
class RemoteSearchResultCutTest : public remotecut::RemoteCutWorld {};

// Mended: after a COMMIT whose answer was lost the box offered "Reessayer", which would send
// again a removal the server may have applied. Now it offers none, as every write does; the
// card is gone once. "Reessayer" pressed once the server is back removes it; "Annuler" keeps it.
TEST_F(RemoteSearchResultCutTest, ARemovalWithTheServerAwayOffersNoRetryAfterALostCommit)
{
    if (IsSkipped())
        return;
    using namespace searchresulttest;
    AddEntry(entrytest::kSearch, CW::NormalGuiElement::TextType, entrytest::kName, entrytest::Blob("nom", TextSection()));
    Stored stored;
    stored.suppression = true;
    StoreSearchResult(searchView, DisplayData(stored));
    remotecut::Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const remotecut::CutCase& c : remotecut::CutCases()) {
        SCOPED_TRACE(c.name);
        // Named after its case, so that each search finds its own card alone.
        const DbId victim = StoreCard({{entrytest::kName, c.name}});
        const auto storedCards = [&] {
            return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"entry_id\" = " +
                       std::to_string(victim.GetId()));
        };
        ASSERT_NE(Open(entrytest::kSearch, DbId(DbId::NEW_ID)), nullptr);
        Entry* entry = Only<Entry>();
        ASSERT_NE(entry, nullptr);
        Named<CW::TextEntry>("nom")->SetValue(c.name);
        Press(*entry->GetSearchButton());
        ASSERT_EQ(ShownIds(*entry), std::vector<int64_t>{victim.GetId()});
        CW::ListResultInterface::Menu::CallbackData_t row;
        row.entryId = victim;
        // Cut at the removal's own COMMIT: "COMMIT" alone is met earlier, in a request the
        // removal sends before it (its list's search run again).
        const remotecut::Shown shown =
            CutAndRun(c.lostCommit, c.retry, [&] { entry->SuppressElement(row); }, "COMMIT TRANSACTION");
        EXPECT_EQ(shown.captions, std::vector<std::string>{"Suppression impossible"});
        EXPECT_EQ(shown.yesLabels, std::vector<std::string>{c.lostCommit ? "" : "Reessayer"});
        EXPECT_EQ(storedCards(), c.retry || c.lostCommit ? "0" : "1");
        if (!c.retry && !c.lostCommit) {
            // The same removal again, the server back.
            remotecut::Boxes told([](wxDialog*) { return wxID_OK; });
            entry->SuppressElement(row);
            EXPECT_EQ(storedCards(), "0");
            EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Suppression impossible"), 0);
        }
        Close();
    }
}

// The cards' texts read, under the table's own name, through a function that first sleeps on the
// server (Sleep), so that a statement reading them waits that long once; the table back at the end.
class SlowTexts {
public:
    explicit SlowTexts(AdminConnection& admin) : m_admin(admin)
    {
        m_admin.Run("ALTER TABLE \"ConfigurableWindowTableDataText\" RENAME TO \"TextsAside\"");
        Sleep(0);
        m_admin.Run("CREATE VIEW \"ConfigurableWindowTableDataText\" AS SELECT * FROM slow_texts()");
    }
    ~SlowTexts()
    {
        m_admin.Run("DROP VIEW \"ConfigurableWindowTableDataText\"");
        m_admin.Run("DROP FUNCTION slow_texts()");
        m_admin.Run("ALTER TABLE \"TextsAside\" RENAME TO \"ConfigurableWindowTableDataText\"");
    }
    void Sleep(double seconds)
    {
        m_admin.Run("CREATE OR REPLACE FUNCTION slow_texts() RETURNS SETOF \"TextsAside\" LANGUAGE plpgsql AS "
                    "$$BEGIN PERFORM pg_sleep(" + std::to_string(seconds) +
                    "); RETURN QUERY SELECT * FROM \"TextsAside\"; END$$");
    }

private:
    AdminConnection& m_admin;
};

// A search the server is slow to answer: a box of the helper program says the program waits while
// the GUI thread is blocked; "Attendre" (Return) takes it away and it comes again, "Interrompre"
// (Alt+I) stops the statement on the server, and the search's failure box then says the user
// stopped it under its own title, the list keeping its rows; a search answered within a second
// shows no box.
TEST_F(RemoteSearchResultTest, ASlowSearchShowsTheWaitAndStopsWhenAsked)
{
    if (IsSkipped())
        return;
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    namespace CW = ConfigurableWindow;
    AddEntry(kSearch, CW::NormalGuiElement::TextType, kName, Blob("nom", searchresulttest::TextSection()));
    const DbId durand = StoreCard({{kName, "Durand"}});
    searchresulttest::StoreSearchResult(searchView, searchresulttest::DisplayData(searchresulttest::Stored()));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    auto* entry = Only<searchresulttest::Entry>();
    ASSERT_NE(entry, nullptr);
    auto* name = Named<CW::TextEntry>("nom");
    ASSERT_NE(name, nullptr);
    const auto previousFailure = CW::SearchCriterions::SetFailureHook(nullptr);
    CW::SearchResultEntry::InstallSearchFailureBox();
    ServerWaitBox::Install();
    struct Hooks {
        CW::SearchCriterions::FailureHook_t failure;
        ~Hooks()
        {
            PostgresqlDataBase::SetWaitHook(nullptr);
            CW::SearchCriterions::SetFailureHook(failure);
        }
    } hooks{previousFailure};
    SlowTexts texts(Admin());
    texts.Sleep(0.4);

    // Answered within a second: no box at any time.
    std::atomic<bool> searching{true};
    std::atomic<bool> boxSeen{false};
    std::thread watch([&] {
        while (searching)
            if (!busybox::Running().empty())
                boxSeen = true;
    });
    name->SetValue("Durand");
    const auto quickStart = Clock::now();
    {
        guitest::NoDialog noBox;
        searchresulttest::Press(*entry->GetSearchButton());
    }
    const auto quick = Clock::now() - quickStart;
    searching = false;
    watch.join();
    EXPECT_EQ(searchresulttest::ShownIds(*entry), std::vector<int64_t>{durand.GetId()});
    EXPECT_GE(quick, 400ms) << "the search read the slowed texts";
    // A loaded machine may take the statement past the second, where a box is due.
    if (quick < 1s) {
        EXPECT_FALSE(boxSeen) << "a box for a search answered within a second";
    }

    texts.Sleep(60);
    busybox::Answered waited;
    busybox::Answered stopped;
    Clock::time_point shownAgain;
    std::thread user([&] {
        waited = busybox::Answer({"Return"}, 30s);
        busybox::Await(30s);
        shownAgain = Clock::now();
        stopped = busybox::Answer({"Alt_L", "i"}, 30s);
    });
    std::string caption, text;
    const auto started = Clock::now();
    wxTEST_DIALOG(searchresulttest::Press(*entry->GetSearchButton()),
                  dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* d) {
                      caption = d->GetTitle().ToStdString();
                      text = d->GetMessage().ToStdString();
                      return wxID_NO;
                  }));
    const auto ended = Clock::now();
    user.join();
    EXPECT_EQ(waited.title, "Attente du serveur");
    EXPECT_TRUE(waited.gone) << "Attendre takes the box away";
    EXPECT_EQ(stopped.title, "Attente du serveur");
    EXPECT_TRUE(stopped.gone);
    EXPECT_GE(shownAgain - started, 10s) << "shown again 10 s after Attendre";
    EXPECT_LT(ended - started, 30s) << "the 60 s statement was stopped";
    EXPECT_EQ(caption, "Recherche impossible");
    // Mended: the user's stop was said as the server's ("Le serveur a mis trop de temps a repondre").
    EXPECT_NE(text.find("Vous avez interrompu l'operation"), std::string::npos) << text;
    EXPECT_EQ(text.find("trop de temps"), std::string::npos) << text;
    EXPECT_EQ(searchresulttest::ShownIds(*entry), std::vector<int64_t>{durand.GetId()}) << "the rows shown stay";
    EXPECT_TRUE(busybox::Running().empty()) << "the box goes with the wait";

    // The connection is kept: the next search is answered.
    texts.Sleep(0);
    {
        guitest::NoDialog noBox;
        searchresulttest::Press(*entry->GetSearchButton());
    }
    EXPECT_EQ(searchresulttest::ShownIds(*entry), std::vector<int64_t>{durand.GetId()});
}

// "Interrompre" while the host takes the stop's connection and never answers (a server host
// hung): the key is handled within a second, the box comes again while the search still waits,
// and the search answers at its own end, its rows shown. The stop, reaching the server later,
// stops nothing after it.
TEST_F(RemoteSearchResultCutTest, AStopTheServerCannotBeToldLeavesTheWaitAnswering)
{
    if (IsSkipped())
        return;
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    using namespace searchresulttest;
    AddEntry(entrytest::kSearch, CW::NormalGuiElement::TextType, entrytest::kName, entrytest::Blob("nom", TextSection()));
    const DbId durand = StoreCard({{entrytest::kName, "Durand"}});
    StoreSearchResult(searchView, DisplayData(Stored()));
    ASSERT_NE(Open(entrytest::kSearch, DbId(DbId::NEW_ID)), nullptr);
    Entry* entry = Only<Entry>();
    ASSERT_NE(entry, nullptr);
    Named<CW::TextEntry>("nom")->SetValue("Durand");
    ServerWaitBox::Install();
    struct Hook {
        ~Hook() { PostgresqlDataBase::SetWaitHook(nullptr); }
    } hook;
    SlowTexts texts(Admin());
    texts.Sleep(8);
    proxy->HoldCancels(true);
    busybox::Answered stopped, waited;
    Clock::time_point stoppedAt, shownAgainAt;
    std::thread user([&] {
        busybox::Await(30s);
        stopped = busybox::Answer({"Alt_L", "i"}, 1s);
        stoppedAt = Clock::now();
        busybox::Await(30s);
        shownAgainAt = Clock::now();
        waited = busybox::Answer({"Return"}, 1s);
    });
    const auto started = Clock::now();
    {
        guitest::NoDialog noBox;
        Press(*entry->GetSearchButton());
    }
    const auto ended = Clock::now();
    user.join();
    EXPECT_EQ(stopped.title, "Attente du serveur");
    EXPECT_TRUE(stopped.gone) << "Interrompre handled within a second";
    EXPECT_LT(shownAgainAt - stoppedAt, 5s) << "the box again while the search waits";
    EXPECT_TRUE(waited.gone) << "Attendre handled within a second";
    EXPECT_GE(ended - started, 8s) << "answered at its own end: the server was not told";
    EXPECT_LT(ended - started, 20s);
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{durand.GetId()});
    EXPECT_TRUE(busybox::Running().empty()) << "the box goes with the wait";
    EXPECT_EQ(proxy->Cancels(), 1u) << "one request, held on its way";

    // Released while the next search runs, the late request stops nothing.
    texts.Sleep(2);
    std::thread release([&] {
        std::this_thread::sleep_for(500ms);
        proxy->HoldCancels(false);
    });
    {
        guitest::NoDialog noBox;
        Press(*entry->GetSearchButton());
    }
    release.join();
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{durand.GetId()});
    Close();
}

// A script's query the server is slow to answer, run from the GUI thread with the wait's box on.
// Mended: past the script's time bound the script watch's box "Script occupe" came beside the
// wait's box for the same wait, and a query stopped by "Interrompre" (or refused, as a COPY)
// ended the script with a failure no pcall could catch. One box shows for the wait, answered
// "Attendre" each time it comes; the stopped query and the refused COPY are errors the
// script's pcall catches, in the program's words, and the script goes on.
TEST_F(RemoteSearchResultTest, AScriptsSlowQueryHasOneBoxAndItsStopIsAnErrorPcallCatches)
{
    if (IsSkipped())
        return;
    using namespace std::chrono_literals;
    ServerWaitBox::Install();
    struct Hook {
        ~Hook() { PostgresqlDataBase::SetWaitHook(nullptr); }
    } hook;
    ConfigurableWindow::LuaManager::PoolHelper helper;
    const auto run = [&](const std::string& script) {
        helper.GetManager().TriggerScript(nullptr, nullptr, nullptr, MyString("%s", script.c_str()),
                                          Callback<MyString>());
        lua_State* state = helper.GetManager().GetState();
        lua_getglobal(state, "r");
        const char* value = lua_tostring(state, -1);
        const std::string read = value != nullptr ? value : "";
        lua_pop(state, 1);
        return read;
    };
    const std::string query = "local res = SearchCriterionInitSearchResult()\n"
                              "local ok, err = pcall(DatabasePerformQuery, \"%s\", res)\n"
                              "r = tostring(ok) .. '|' .. tostring(err)";
    const auto script = [&](const char* statement) { return std::string(MyString(query.c_str(), statement).GetCString()); };

    // Past the script's bound and the watch's margin (15 s), every box answered "Attendre".
    std::atomic<bool> waiting{true};
    std::vector<std::string> titles;
    std::thread user([&] {
        while (waiting) {
            const busybox::Answered answered = busybox::Answer({"Return"}, 1s);
            if (answered.pid != -1)
                titles.push_back(answered.title);
        }
    });
    std::string slow;
    // Past the bound, the runaway question comes once the query has returned, as ever: "No"
    // (the script goes on).
    remotecut::Boxes asked([](wxDialog*) { return wxID_NO; });
    slow = run(script("SELECT pg_sleep(17)"));
    waiting = false;
    user.join();
    EXPECT_LE(asked.captions.size(), 1u);
    EXPECT_EQ(slow, "true|nil");
    EXPECT_FALSE(titles.empty()) << "no box said the program waits";
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Attente du serveur"), static_cast<long>(titles.size()))
        << "another box for the same wait: " << testing::PrintToString(titles);

    // Stopped from the wait's box.
    busybox::Answered stopped;
    std::thread stopper([&] { stopped = busybox::Answer({"Alt_L", "i"}, 30s); });
    std::string stoppedRun;
    const auto started = std::chrono::steady_clock::now();
    {
        guitest::NoDialog noBox;
        stoppedRun = run(script("SELECT pg_sleep(60)"));
    }
    stopper.join();
    EXPECT_EQ(stopped.title, "Attente du serveur");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "the 60 s statement was not stopped";
    EXPECT_EQ(stoppedRun.rfind("false|", 0), 0u) << stoppedRun;
    EXPECT_NE(stoppedRun.find("La requete a ete interrompue a votre demande"), std::string::npos) << stoppedRun;

    // Refused: a COPY, the connection kept.
    std::string refused;
    {
        guitest::NoDialog noBox;
        refused = run(script("COPY (SELECT 1) TO STDOUT"));
    }
    EXPECT_EQ(refused.rfind("false|", 0), 0u) << refused;
    EXPECT_NE(refused.find("La requete a echoue"), std::string::npos) << refused;
    EXPECT_EQ(run(script("SELECT 1")), "true|nil");
}

}  // namespace
