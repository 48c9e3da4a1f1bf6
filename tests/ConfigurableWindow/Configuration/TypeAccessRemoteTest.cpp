// The type access and the enumeration of a table's fields in remote mode, on the PostgreSQL
// test cluster: the mode flag is process-wide, so this program sets it in its own main.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Configuration/TypeAccessCases.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"

namespace {

// The body stays empty because connection and cleanup come from RemoteModeTest. The class only
// gives the shared typed cases a fixture to run on, and the instantiation below passes it as their
// type parameter.
class RemoteConfiguration : public RemoteModeTest {};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Remote, TypeAccessCases, ::testing::Types<RemoteConfiguration>);

namespace {

class RemoteTypeAccess : public RemoteConfiguration {};

TEST_F(RemoteTypeAccess, AnAppendWritesItsRowInOneRemoteTransaction)
{
    ConfiguredTableTypes::Store(30, "Distant", {{0, 1}, {}, {}, {}}, {});
    // Clearing here keeps the statements sent by Store() out of the list the transaction check
    // reads.
    ClearStatements();
    {
        ConfigurableWindowTypeAccess type(ConfigurableWindowTypeAccess::GetById(ConfigurableWindow::TableId::From(30))
                                              .GetElement(0)
                                              .Id);
        type.AppendTextEntriesAdditionalFields();
        type.Save(true);
    }
    EXPECT_EQ(Admin().Rows("SELECT \"NbWritableTextTables\" FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = 30"),
              (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_EQ(Admin().Rows("SELECT COUNT(*) FROM \"ConfigurableWindowTableTypeText\" WHERE \"TableId\" = 30 AND "
                           "\"SubTableId\" = 1 AND NOT \"TextEntriesUsed_0\""),
              (std::vector<std::vector<std::string>>{{"1"}}));
    const auto sent = Statements();
    std::vector<std::string> brackets;
    // Only a statement that begins with one of these words is recorded, since rfind(word, 0) can
    // match at position 0 alone. Other statements, such as a SELECT, pass unnoticed.
    for (const std::string& s : sent)
        for (const char* word : {"BEGIN", "COMMIT", "INSERT", "ROLLBACK"})
            if (s.rfind(word, 0) == 0)
                brackets.push_back(word);
    // The whole sequence is compared, so a second transaction, a second INSERT or a ROLLBACK fails
    // the test.
    EXPECT_EQ(brackets, (std::vector<std::string>{"BEGIN", "INSERT", "COMMIT"}));
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "configuration-remote-test");
}
