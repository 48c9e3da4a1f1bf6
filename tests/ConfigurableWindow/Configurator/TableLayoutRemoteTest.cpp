// The tables' layouts in remote mode, written as the tables diagram writes them when it closes,
// one table after the other, with the user's No to one table's statement.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignTestSupport.h"

namespace {

using namespace ConfigurableWindow;

const char kRefused[] = "<refused/>";

// Every question the confirmation asked, answered No for a statement that writes kRefused.
std::vector<std::string> asked;

bool AskAndRefuse(const MyString&, const MyString& text)
{
    const std::string question(text.GetCString(), text.Size());
    if (question == "Disable further warnings ?")
        return false;
    asked.push_back(question);
    return question.find(kRefused) == std::string::npos;
}

class RemoteTableLayouts : public remotedesign::RemoteDesignTest {
protected:
    void SetUp() override
    {
        using ConfiguredTableTypes::Bank;
        using ConfiguredTableTypes::Layout;
        std::vector<remotedesign::TableType> types;
        for (int32_t table : {3, 4, 5})
            types.push_back({table, "Table " + std::to_string(table), Layout{Bank{0, 1}, Bank{}, Bank{}, Bank{}}, {}});
        if (!SetUpWith(types))
            return;
        RefuseStatementsStartingWith("nothing is refused by prefix");
        PostgresqlDataBase::SetConfirmationHook(&AskAndRefuse);
        asked.clear();
    }
    std::string Stored(int32_t table)
    {
        return One("SELECT \"XmlDisplayData\" FROM \"ConfigurableWindowTableType\" WHERE \"TableId\" = " +
                   std::to_string(table));
    }
    // How many questions named the layout `layout`.
    static size_t AskedFor(const std::string& layout)
    {
        size_t count = 0;
        for (const std::string& question : asked)
            count += question.find("'" + layout + "'") != std::string::npos ? 1 : 0;
        return count;
    }
    static bool Write(int32_t table, const char* layout, std::string& failure)
    {
        try {
            TableRelation::SetTableXmlDisplayData(TableId::From(table), MyString("%s", layout));
            return true;
        } catch (const MyException& error) {
            failure = error.GetDescription().GetCString();
            return false;
        }
    }
};

// A No refuses that statement only: the other tables' layouts are asked once each and written,
// the refused one is not asked again by them, and its own next save asks and writes it.
TEST_F(RemoteTableLayouts, ARefusedLayoutWaitsForItsOwnNextSave)
{
    const std::string before = Stored(3);
    std::string failure;
    EXPECT_FALSE(Write(3, kRefused, failure));
    EXPECT_NE(failure.find("Refused by the user"), std::string::npos) << failure;
    for (int32_t table : {4, 5}) {
        const std::string layout = "<table" + std::to_string(table) + "/>";
        EXPECT_TRUE(Write(table, layout.c_str(), failure)) << table << ": " << failure;
        EXPECT_EQ(Stored(table), layout);
        EXPECT_EQ(AskedFor(layout), 1u) << table;
    }
    EXPECT_EQ(AskedFor(kRefused), 1u);
    EXPECT_EQ(Stored(3), before);

    EXPECT_TRUE(Write(3, "<again/>", failure)) << failure;
    EXPECT_EQ(Stored(3), "<again/>");
    EXPECT_EQ(AskedFor(kRefused), 1u);
    EXPECT_EQ(asked.size(), 4u);
}

}  // namespace
