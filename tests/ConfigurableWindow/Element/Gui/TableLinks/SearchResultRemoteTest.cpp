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

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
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
// (Alt+I) stops the statement on the server, and the search's failure box then says so under
// its own title, the list keeping its rows; a search answered within a second shows no box.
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
    EXPECT_NE(text.find("Le serveur a mis trop de temps a repondre"), std::string::npos) << text;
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

}  // namespace
