// What the field-definition and value-list facades have of their own in local mode: the banks
// reached by index with their refusals, the queries by sub-table, the value list's queries, and
// the table-link field definition the packaged database ships with.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccessCases.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccessCases.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableValueId;

SubTableIndex Index(uint32_t n)
{
    return SubTableIndex::From(n);
}

// Typed fixture shared by the bank tests, which run once for each of the four facades in
// BankFacades. FacadeClass supplies what differs between them, such as the table name, the label
// bank and its getters and setters, so a test body names no concrete facade.
template <class Facade>
class FacadeBanks : public FacadeTest {
protected:
    using F = FacadeClass<Facade>;

    // Saves a row holding nothing but its two keys and returns its identity. Calls with the same
    // keys give separate rows, which the GetByTableId test relies on.
    DbId NewRow(int32_t table, int32_t subTable)
    {
        Facade row;
        row.SetTableId(Table(table));
        row.SetSubTableId(SubTableId::From(subTable));
        row.Save(true);
        return F::GetId(row);
    }
    // Reads the stored column through SQL rather than through the facade, so a setter and getter
    // that agree on a wrong column would still be caught.
    std::string Column(const DbId& id, const std::string& column)
    {
        return One("SELECT " + column + " FROM " + F::kTableName + " WHERE entry_id = " + std::to_string(id.GetId()));
    }
    // The number of columns of the table that belong to `bank`.
    uint32_t ColumnsOf(const std::string& bank)
    {
        uint32_t count = 0;
        // Element 1 of a table_info row is the column name. It counts when it is the bank name, an
        // underscore and then digits alone: for a bank called B, "B_0" and "B_12" count, while
        // "B_x" and "BC_0" do not.
        for (const auto& row : Query(std::string("PRAGMA table_info(") + F::kTableName + ")"))
            if (row[1].rfind(bank + "_", 0) == 0 && row[1].find_first_not_of("0123456789", bank.size() + 1) == std::string::npos)
                ++count;
        return count;
    }
};

using BankFacades = ::testing::Types<ConfigurableWindowTableTypeTextAccess, ConfigurableWindowTableTypePhoneticTextAccess,
                                     ConfigurableWindowTableTypeTableAccess, ConfigurableWindowTableTypeBufferAccess>;
TYPED_TEST_SUITE(FacadeBanks, BankFacades);

TYPED_TEST(FacadeBanks, EveryBankReachesItsColumnsByIndexAndRefusesThePastTheEnd)
{
    using F = FacadeClass<TypeParam>;
    uint32_t labels = 0;
    // Compares each declared bank size with the real schema and picks up the size of the label
    // bank, which sets the limits used below. With 5 columns, index 4 is the last accepted and 5
    // the first refused.
    for (const auto& [bank, size] : F::Banks()) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(size, this->ColumnsOf(bank)) << "NbEntries is the number of the bank's columns";
        EXPECT_GE(size, 1u);
        if (bank == F::kLabelBank)
            labels = size;
    }
    // Must stop the test on failure: with zero labels, the unsigned labels - 1 would wrap to
    // 4294967295.
    ASSERT_GT(labels, 0u);
    const DbId id = this->NewRow(2, 1);
    const uint32_t last = labels - 1;
    {
        TypeParam row(id);
        F::SetLabel(row, MyString("Nom d'usage"), Index(last));
        row.Save(false);
    }
    EXPECT_EQ(this->Column(id, std::string(F::kLabelBank) + "_" + std::to_string(last)), "Nom d'usage");
    EXPECT_EQ(Text(F::GetLabel(id, Index(last))), "Nom d'usage");

    // Clears the mark that the earlier saves may have left, so that a 1 read later can come only
    // from the calls below. The row is opened after this reset.
    this->Run(std::string("UPDATE ") + F::kTableName + " SET DbSyncLocallyModified = 0");
    const std::string owner = std::string(F::kClassName) + "::";
    const std::string bank = F::kLabelBank;
    TypeParam row(id);
    // Runs a call that must throw MyException, then checks the class name with its trailing "::",
    // the function name and the description. An exception of another type is not caught here and
    // fails the test.
    const auto expectRefused = [&](auto call, const std::string& function) {
        try {
            call();
            ADD_FAILURE() << function << " accepted the index";
        } catch (const MyException& e) {
            EXPECT_EQ(Text(e.GetClassName()), owner);
            EXPECT_EQ(Text(e.GetFunctionName()), function);
            EXPECT_EQ(Text(e.GetDescription()), "Invalid index");
        }
    };
    // The default setter has to be tried before the plain setter. The save after the plain setter
    // leaves the mark at 1, which would hide whether the default setter had set it.
    expectRefused([&] { F::SetDefaultLabel(row, MyString("x"), Index(labels)); }, "SetDefault" + bank);
    row.Save(false);
    EXPECT_EQ(this->Column(id, "DbSyncLocallyModified"), "0") << "a refused default setter marks nothing";
    expectRefused([&] { F::SetLabel(row, MyString("x"), Index(labels)); }, "Set" + bank);
    row.Save(false);
    EXPECT_EQ(this->Column(id, "DbSyncLocallyModified"), "1") << "the setter marks before it looks at the index";
    // The refused writes aimed one slot past this label, so it must still hold its text.
    EXPECT_EQ(Text(F::GetLabel(row, Index(last))), "Nom d'usage");
    // The largest 32-bit value matters because a bounds check written as index + 1 <= size would
    // wrap to 0 and accept it.
    for (uint32_t bad : {labels, labels + 1, 4294967295u}) {
        SCOPED_TRACE(bad);
        // The getter on an open row and the one taking an identity must report the same function
        // name.
        expectRefused([&] { F::GetLabel(row, Index(bad)); }, "Get" + bank);
        expectRefused([&] { F::GetLabel(id, Index(bad)); }, "Get" + bank);
        expectRefused([&] { F::SetDefaultLabel(row, MyString("x"), Index(bad)); }, "SetDefault" + bank);
        expectRefused([&] { F::SetLabel(row, MyString("x"), Index(bad)); }, "Set" + bank);
    }
    // The translation comes first: an identity no row has is reported as such.
    ExpectRaises<DbTableAccess::InvalidUsage>(
        [&] { F::GetLabel(DbId(false, 0, 0, 7, 42, 999), Index(labels + 3)); },
        (std::string("Get") + F::kTableName + "ID").c_str(), "Cannot get normal ID of a non-existing element");
}

TYPED_TEST(FacadeBanks, GetByTableIdFindsTheSubTablesLiveRowsInIdentityOrder)
{
    // The names give the expected place in the result, not the order of saving. The next two rows
    // each differ from the wanted keys in one key only, so a query ignoring either key would
    // return too many.
    const DbId second = this->NewRow(5, 2);
    const DbId first = this->NewRow(5, 2);
    this->NewRow(5, 3);
    this->NewRow(6, 2);
    const DbId gone = this->NewRow(5, 4);
    {
        TypeParam row(gone);
        row.Remove();
    }
    // Changes one part of the identity on the row saved later, which is then expected first. Plain
    // insertion order would fail the checks below.
    this->Run(std::string("UPDATE ") + FacadeClass<TypeParam>::kTableName +
              " SET DbSyncFKBackupVersion = 1 WHERE entry_id = " + std::to_string(first.GetId()));
    const auto rows = TypeParam::GetByTableId(Table(5), SubTableId::From(2));
    ASSERT_EQ(rows.GetSize(), 2u);
    EXPECT_EQ(rows.GetElement(0).Id.GetId(), first.GetId());
    EXPECT_EQ(rows.GetElement(1).Id.GetId(), second.GetId());
    EXPECT_EQ(rows.GetElement(0).TableId, Table(5));
    EXPECT_EQ(rows.GetElement(0).SubTableId, SubTableId::From(2));
    EXPECT_EQ(TypeParam::GetByTableId(Table(5), SubTableId::From(4)).GetSize(), 0u) << "its only row is deleted";
}

using FieldTable = ConfigurableWindowTableTypeTableAccess;

TEST_F(FacadeTest, ThePackagedDatabaseShipsTheSpecialityFieldNeverSent)
{
    const auto rows = FieldTable::GetByTableId(Table(4), SubTableId::From(0));
    ASSERT_EQ(rows.GetSize(), 1u);
    const DbId id = rows.GetElement(0).Id;
    EXPECT_EQ(id.GetId(), 1);
    FieldTable row(id);
    EXPECT_TRUE(row.GetTableEntriesUsed(Index(0)).GetValue());
    // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
    // of "cialit" is one.
    EXPECT_EQ(Text(row.GetTableEntriesLabels(Index(0))), "Sp\xE9" "cialit\xE9") << "Windows-1252 bytes";
    EXPECT_EQ(row.GetTableEntriesTypes(Index(0)).RawVal(), -10);
    for (uint32_t i = 1; i < 5; ++i) {
        EXPECT_FALSE(row.GetTableEntriesUsed(Index(i)).GetValue());
        EXPECT_EQ(Text(row.GetTableEntriesLabels(Index(i))), "");
        EXPECT_EQ(row.GetTableEntriesTypes(Index(i)).RawVal(), 0);
    }
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(row.GetAssociatedNbValues(Index(i)).Val(), 0u);
    const DbId own = row.GetConfigurableWindowTableTypeTableID();
    EXPECT_EQ(own.GetBackupVersion(), 0);
    EXPECT_EQ(own.GetClientID(), 0);
    EXPECT_EQ(own.GetLocalId(), 1);
    // Never sent: the first synchronisation's rows to add name it.
    const auto toAdd = FieldTable::Cache::SearchEntriesToAdd(Int64(-1), FieldTable::Cache::DefaultDbPath);
    ASSERT_EQ(toAdd.GetSize(), 1u);
    EXPECT_EQ(toAdd.GetElement(0).Id.GetId(), 1);
    // There is no WHERE clause, so this relies on the shipped row being the table's only one; the
    // test adds none.
    EXPECT_EQ(One("SELECT DbSyncLocallyModified FROM ConfigurableWindowTableTypeTable"), "1");

    // The value-list sizes are unsigned.
    row.SetAssociatedNbValues(TableValueId::From(4294967295u), Index(4));
    row.Save(false);
    EXPECT_EQ(One("SELECT AssociatedNbValues_4 FROM ConfigurableWindowTableTypeTable"), "4294967295");
    EXPECT_EQ(FieldTable::GetAssociatedNbValues(id, Index(4)).Val(), 4294967295u);
}

using Values = ConfigurableWindowTableTypeTableValueAccess;

TEST_F(FacadeTest, TheValueListIsFoundByItsFourKeysOrByItsExactNameInEntryOrder)
{
    const auto add = [](uint32_t valueId, const char* name) {
        Values row;
        row.SetTableId(Table(4));
        row.SetSubTableId(SubTableId::From(0));
        row.SetSubTableIndex(Index(1));
        row.SetValueId(TableValueId::From(valueId));
        // The name is passed as an argument to "%s", so a percent sign in it would not be read as
        // a format.
        row.SetName(MyString("%s", name));
        row.Save(true);
        return row.GetConfigurableWindowTableTypeTableValueID();
    };
    // Three rows share all four keys and the name, since duplicates are allowed. Once the third is
    // removed, both queries must return exactly two.
    const DbId a = add(4294967295u, "Cardiologie");
    const DbId b = add(4294967295u, "Cardiologie");
    const DbId gone = add(4294967295u, "Cardiologie");
    add(0, "Dermatologie");
    {
        Values row(gone);
        row.Remove();
    }
    const auto byKey = Values::GetByTableEntry(Table(4), SubTableId::From(0), Index(1), TableValueId::From(4294967295u));
    ASSERT_EQ(byKey.GetSize(), 2u);
    EXPECT_EQ(byKey.GetElement(0).Id.GetId(), a.GetId());
    EXPECT_EQ(byKey.GetElement(1).Id.GetId(), b.GetId());
    EXPECT_EQ(byKey.GetElement(0).ValueId.Val(), 4294967295u);
    EXPECT_EQ(Text(byKey.GetElement(0).Name), "Cardiologie");
    EXPECT_EQ(One("SELECT ValueId FROM ConfigurableWindowTableTypeTableValue WHERE entry_id = " + std::to_string(a.GetId())),
              "4294967295");
    // The Dermatologie row matches on the other three keys, so a hit here would mean that the
    // index is ignored.
    EXPECT_EQ(Values::GetByTableEntry(Table(4), SubTableId::From(0), Index(2), TableValueId::From(0)).GetSize(), 0u);

    EXPECT_EQ(Values::GetByName(MyString("Cardiologie")).GetSize(), 2u);
    // Near misses in case, trailing space and length: a case-insensitive, trimmed or prefix
    // comparison would find rows for at least one of them.
    for (const char* other : {"cardiologie", "Cardiologie ", "Cardio", ""})
        EXPECT_EQ(Values::GetByName(MyString("%s", other)).GetSize(), 0u) << other;
    EXPECT_EQ(Values::GetByName(MyString("Dermatologie")).GetElement(0).ValueId.Val(), 0u);
}

}  // namespace
