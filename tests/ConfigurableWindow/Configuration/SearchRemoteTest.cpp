// The shared search cases in remote mode, on the PostgreSQL test cluster: the mode flag is
// process-wide, so this program sets it in its own main.

#include <gtest/gtest.h>

#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Configuration/SearchCases.h"
#include "tests/ConfigurableWindow/Configuration/SearchRowCases.h"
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
    const auto previous = SearchCriterions::SetErrorQuestionHook(nullptr);
    try {
        search.PerformSearch(false);
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindow::SearchCriterions");
        EXPECT_EQ(Str(e.GetDescription()),
                  "Phonetic search in remote mode needs the PostgreSQL extension fuzzystrmatch on the server (CREATE "
                  "EXTENSION fuzzystrmatch)");
    }
    SearchCriterions::SetErrorQuestionHook(previous);
    Admin().Run("CREATE EXTENSION fuzzystrmatch SCHEMA kyl_remote");
    EXPECT_EQ(Found(search), (Answer{{"Dupont"}, {"O'Brien"}}));
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "search-remote-test");
}
