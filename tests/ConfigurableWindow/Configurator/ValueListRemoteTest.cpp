// The value list editor in remote mode (process-wide, hence a program of its own) on the test
// command's PostgreSQL cluster: the reference count runs there, on the quoted remote names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/TableConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;

const TableId kTable = TableId::From(3);
const SubTableId kSub = SubTableId::From(0);
const SubTableIndex kSlot = SubTableIndex::From(0);

class RemoteValueList : public remotedesign::RemoteDesignTest {
protected:
    void SetUp() override
    {
        using ConfiguredTableTypes::Bank;
        using ConfiguredTableTypes::Layout;
        SetUpWith({{3, "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
                    {{Configuration::TableStorageType, 0, 0, "Type", Configuration::TableFieldType}}}});
    }
    static DbId AddEntry(const char* name, int32_t order) { return StoreListEntry(3, 0, 0, name, order); }
    static Texts Stored()
    {
        Texts texts;
        const auto entries = ConfigurableWindowTableContentAccess::GetAll(kTable, kSub, kSlot);
        for (uint32_t i = 0; i < entries.GetSize(); ++i)
            texts.push_back(std::string(entries.GetElement(i).Name.GetCString()) + ":" +
                            std::to_string(entries.GetElement(i).DisplayOrder.GetValue()));
        return texts;
    }
    static void RemoveRow(int row, const dialoganswers::Answer& answer)
    {
        wxTEST_DIALOG(TableConfigurator::EditTableContent(nullptr, kTable, kSub, kSlot, MyString("%s", "Types")),
                      dialoganswers::Drive<TableConfigurator>([row](TableConfigurator* dialog) {
                          SelectRows(dialog, {row});
                          Tool(dialog, TableConfigurator::RemoveToolId());
                          return wxID_OK;
                      }),
                      answer);
    }
};

TEST_F(RemoteValueList, AReferencedEntryIsRefusedAndAFreeOneRemoved)
{
    AddEntry("A", 0);
    const DbId used = AddEntry("B", 1);
    AddEntry("C", 2);
    DbId identity = used;
    ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(identity);
    Admin().Run("INSERT INTO \"ConfigurableWindowTableDataTable\" (\"TableId\", \"SubTableId\", \"TableEntries_0_BV\", "
                "\"TableEntries_0_CID\", \"TableEntries_0_CEID\") VALUES (3, 0, " +
                std::to_string(identity.GetBackupVersion()) + ", " + std::to_string(identity.GetClientID()) + ", " +
                std::to_string(identity.GetLocalId()) + ")");
    EXPECT_EQ(TableConfigurator::CountReferences(kTable, kSub, kSlot, used), 1);

    std::vector<std::string> messages;
    RemoveRow(1, dialoganswers::Answer(wxID_OK, &messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Des donnees encodees font reference a cet element !", 0), 0u);
    EXPECT_EQ(Stored(), (Texts{"A:0", "B:1", "C:2"}));

    RemoveRow(0, dialoganswers::Answer(wxID_YES));
    EXPECT_EQ(Stored(), (Texts{"B:0", "C:1"}));
}

}  // namespace
