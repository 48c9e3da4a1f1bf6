// The shared search cases in remote mode, on the PostgreSQL test cluster: the mode flag is
// process-wide, so this program sets it in its own main.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Configuration/SearchCases.h"
#include "tests/ConfigurableWindow/Configuration/SearchRowCases.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

class RemoteSearch : public RemoteModeTest {
protected:
    void TearDown() override
    {
        if (!IsSkipped()) {
            Admin().Run("DROP TABLE IF EXISTS \"SearchTestAside\"");
            Admin().Run("CREATE EXTENSION IF NOT EXISTS fuzzystrmatch SCHEMA kyl_remote");
        }
        RemoteModeTest::TearDown();
    }
    void BreakTextTable() { Admin().Run("ALTER TABLE \"ConfigurableWindowTableDataText\" RENAME TO \"SearchTestAside\""); }
    void RepairTextTable() { Admin().Run("ALTER TABLE \"SearchTestAside\" RENAME TO \"ConfigurableWindowTableDataText\""); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Remote, SearchCases, ::testing::Types<RemoteSearch>);
INSTANTIATE_TYPED_TEST_SUITE_P(Remote, SearchRowCases, ::testing::Types<RemoteSearch>);

namespace {

using namespace SearchCasesDetail;

class RemoteOnlySearch : public SearchCases<RemoteSearch> {};

// The server computes the phonetic keys with an extension: a server without it is recognised by
// name, and the same search finds its records once the extension is there.
TEST_F(RemoteOnlySearch, PhoneticSearchNamesTheMissingExtension)
{
    SearchCriterions search = Patients();
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0),
                        With(S::Phonetic, MyString("%s", "'MRTN%'")));
    Admin().Run("DROP EXTENSION fuzzystrmatch");
    const auto previous = SearchCriterions::SetFailureHook(nullptr);
    try {
        search.PerformSearch(false);
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindow::SearchCriterions");
        EXPECT_EQ(Str(e.GetDescription()),
                  "Phonetic search in remote mode needs the PostgreSQL extension fuzzystrmatch on the server (CREATE "
                  "EXTENSION fuzzystrmatch)");
    }
    SearchCriterions::SetFailureHook(previous);
    Admin().Run("CREATE EXTENSION fuzzystrmatch SCHEMA kyl_remote");
    EXPECT_EQ(Found(search), (Answer{{"Dupont"}, {"O'Brien"}}));
}

// A failed phonetic search is reported as what it is: the missing extension only when the server
// lacks it, and no line of the log names the extension for a failure of another cause.
TEST_F(RemoteOnlySearch, AFailedPhoneticSearchNamesTheExtensionOnlyWhenItIsMissing)
{
    static std::vector<std::string> lines;
    static std::vector<std::string> told;
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mend;
        bool namesTheExtension;
    };
    const std::vector<Case> cases = {
        {"the extension dropped", [this] { Admin().Run("DROP EXTENSION fuzzystrmatch"); },
         [this] { Admin().Run("CREATE EXTENSION fuzzystrmatch SCHEMA kyl_remote"); }, true},
        {"a table of the search renamed", [this] { BreakTextTable(); }, [this] { RepairTextTable(); }, false},
    };
    SearchCriterions search = Patients();
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0),
                        With(S::Phonetic, MyString("%s", "'MRTN%'")));
    const auto previousHook = SearchCriterions::SetFailureHook([](const MyException& failure, bool) {
        told.push_back(Str(failure.GetDescription()));
        return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        told.clear();
        c.breakIt();
        const auto previousWriter = MyException::SetLineWriter([](const MyString& text) { lines.push_back(Str(text)); });
        EXPECT_THROW(search.PerformSearch(false), SearchCriterions::FailureTold);
        MyException::SetLineWriter(previousWriter);
        c.mend();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].find("fuzzystrmatch") != std::string::npos, c.namesTheExtension) << told[0];
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("fuzzystrmatch") != std::string::npos;
        });
        EXPECT_EQ(logged, c.namesTheExtension) << testing::PrintToString(lines);
    }
    SearchCriterions::SetFailureHook(previousHook);
    EXPECT_EQ(Found(search), (Answer{{"Dupont"}, {"O'Brien"}}));
}

// The search's statement is a read the program built: when the connection drops under its
// answer, it is sent again on a new connection and its rows come once, nothing reported.
TEST_F(RemoteOnlySearch, ASearchWhoseAnswerIsLostIsSentAgain)
{
    static int told;
    told = 0;
    LoopbackProxy proxy(suite->server.host.c_str(), suite->server.port);
    StartRegistry(false, proxy.Port());
    SearchCriterions search = Patients();
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0),
                        With(S::Phonetic, MyString("%s", "'MRTN%'")));
    const Answer expected{{"Dupont"}, {"O'Brien"}};
    EXPECT_EQ(Found(search), expected) << "through the proxy";
    const auto previous = SearchCriterions::SetFailureHook([](const MyException&, bool) {
        ++told;
        return false;
    });
    const uint64_t losses = PostgresqlDataBase::GetLossCount();
    proxy.DropAround(LoopbackProxy::Commit::DropAnswer, "MRTN");
    EXPECT_EQ(Found(search), expected);
    SearchCriterions::SetFailureHook(previous);
    EXPECT_EQ(told, 0) << "a failure reported";
    EXPECT_EQ(PostgresqlDataBase::GetLossCount(), losses + 1) << "the answer was not dropped";
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "search-remote-test");
}
