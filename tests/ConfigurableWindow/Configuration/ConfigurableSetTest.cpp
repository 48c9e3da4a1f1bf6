// The configurable sets on a local cache made by the packaged creation script: the storage
// table, stored subsets loaded through the search, declarations aligned with stored lists, the
// serialised forms and the reading rules.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "Utilities/Base64.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Configuration/ConfigurableSetSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using namespace ConfigurableSetSupport;

std::string Str(const MyString& text) { return text.GetCString(); }
// Two upper-case digits a byte, separated by single spaces; an empty buffer gives an empty string.
// The bytes are read as unsigned so that the shift gives a digit index from 0 to 15: 0xFF would
// otherwise be negative.
std::string Hex(const Buffer& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.GetDataPtr());
    for (uint32_t i = 0; i < bytes.GetSize(); ++i) {
        if (i > 0)
            text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// At namespace scope because the hook is a free function and has no fixture to write to. SetUp
// empties it, so each test sees only its own calls.
std::vector<TableId> masked;
void Mask(const TableId& table) { masked.push_back(table); }

class ConfigurableSetTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        masked.clear();
        previousHook = ConfigurableSet::SetMaskTableHook(&Mask);
    }
    // The previous hook goes back before the base fixture is taken down, so Mask is not called for
    // work done outside these tests.
    void TearDown() override
    {
        ConfigurableSet::SetMaskTableHook(previousHook);
        FacadeTest::TearDown();
    }
    // A fresh run of the program on the same database.
    static void NextRun() { MyStaticInitialisator::Reset(); }

    // Removed rows stay in the table with DbSyncLocallyDeleted set, so a plain count would include
    // them.
    int LiveTypeRows()
    {
        return std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowTableType WHERE TableId = -1020 AND "
                             "DbSyncLocallyDeleted = 0"));
    }
    int LiveTextTypeRows()
    {
        return std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowTableTypeText WHERE TableId = -1020 AND "
                             "SubTableId = -1 AND DbSyncLocallyDeleted = 0"));
    }

    ConfigurableSet::MaskTableHook_t previousHook = nullptr;
};

// The first declaration has to create the type row and its text definition row and report the
// table to the hook. After a restart the load has to find those rows again instead of adding a
// second pair.
TEST_F(ConfigurableSetTest, TheStorageTableIsMadeOnceAndMasked)
{
    EXPECT_EQ(ConfigurableWindowTableTypeAccess::GetByTableId(ConfigurableSet::TABLE_ID).GetSize(), 0u);
    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Jeu", "Sous-jeu", Types({0}), Names(1));
    EXPECT_EQ(masked, (std::vector<TableId>{ConfigurableSet::TABLE_ID}));
    EXPECT_EQ(Query("SELECT Name, DisplayOrder, NbReadOnlyTextTables, NbReadOnlyBufferTables, NbReadOnlyTableTables, "
                    "NbWReadOnlyPhoneticTextTables, NbWritableBufferTables, NbWritablePhoneticTextTables, "
                    "NbWritableTableTables, NbWritableTextTables FROM ConfigurableWindowTableType WHERE TableId = -1020"),
              (std::vector<std::vector<std::string>>{
                  {"Jeu de configuration", "1000", "1", "0", "0", "0", "0", "0", "0", "0"}}));
    EXPECT_EQ(LiveTextTypeRows(), 1);
    NextRun();
    // RegisterSet kept set 5 in memory only, so the restart loses it and the lookup throws. The
    // load has run by then, which is what the two row counts need.
    EXPECT_THROW(ConfigurableSet::GetSetName(Set(5)), MyException);  // loads; the set is not stored
    EXPECT_EQ(LiveTypeRows(), 1);
    EXPECT_EQ(LiveTextTypeRows(), 1);
}

// Three type rows and two text definition rows stand for one table. Loading has to keep one of
// each, and the first type row saved is the one that stays.
TEST_F(ConfigurableSetTest, SurplusStorageRowsAreRemovedInOneTransaction)
{
    std::vector<DbId> types;
    for (int i = 0; i < 3; ++i) {
        ConfigurableWindowTableTypeAccess type;
        type.SetTableId(ConfigurableSet::TABLE_ID);
        type.SetName(MyString("Copie %d", i));
        type.Save(true);
        types.push_back(type.GetConfigurableWindowTableTypeID());
    }
    for (int i = 0; i < 2; ++i) {
        ConfigurableWindowTableTypeTextAccess text;
        text.SetTableId(ConfigurableSet::TABLE_ID);
        text.SetSubTableId(SubTableId::From(-1));
        text.Save(true);
    }
    StatementLog::Start();
    NextRun();
    // Drops what the restart itself logged, so that the statements counted below come from the
    // load alone.
    StatementLog::Clear();
    EXPECT_THROW(ConfigurableSet::GetTableParameter(Set(1), Subset(1), Entry(0)), MyException);  // loads
    // Every write of the removals between one BEGIN and its COMMIT.
    int begins = 0, commits = 0, writesInside = 0, writesOutside = 0;
    // Follows the log in order: a write counts as inside when a BEGIN came before it and its
    // COMMIT has not come yet. rfind with position 0 is a prefix test.
    bool inside = false;
    for (const std::string& statement : StatementLog::Statements()) {
        if (statement.rfind("BEGIN", 0) == 0) {
            ++begins;
            inside = true;
        } else if (statement.rfind("COMMIT", 0) == 0) {
            ++commits;
            // The prefix also matches ConfigurableWindowTableTypeText, so removals in both tables
            // are counted here.
            inside = false;
        } else if (statement.rfind("UPDATE ConfigurableWindowTableType", 0) == 0) {
            ++(inside ? writesInside : writesOutside);
        }
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(commits, 1);
    // Two surplus type rows and one surplus text definition row make at least three updates.
    EXPECT_GE(writesInside, 3);
    EXPECT_EQ(writesOutside, 0);
    EXPECT_EQ(LiveTypeRows(), 1);
    EXPECT_EQ(LiveTextTypeRows(), 1);
    EXPECT_EQ(One("SELECT Name FROM ConfigurableWindowTableType WHERE TableId = -1020 AND DbSyncLocallyDeleted = 0"),
              "Copie 0");
}

TEST_F(ConfigurableSetTest, ADeclarationOnAnEmptyStoreGivesUnsetParameters)
{
    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Jeu", "Sous-jeu", Types({0, 1, 2}), Names(3));
    const auto& list = ConfigurableSet::GetParameters(Set(5), Subset(1));
    ASSERT_EQ(list.GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Parameter& p = list.GetElement(i);
        // The declared types are 0, 1 and 2 in that order, so the type equals the position.
        EXPECT_EQ(p.parameterType, i);
        EXPECT_EQ(p.table, Configuration::INVALID_TABLE_ID);
        EXPECT_FALSE(p.field.valid);
        EXPECT_EQ(p.tableEntry.GetId(), DbId::INVALID_ID);
        EXPECT_EQ(p.tableEntry.GetLocalId(), DbId::INVALID_ID);
    }
    // With no stored record behind it, a declared subset carries NEW_ID; a subset that was loaded
    // carries the id of its record, as the next test shows.
    EXPECT_EQ(ConfigurableSet::GetSubset(Set(5), Subset(1)).recordId.GetId(), DbId::NEW_ID);
    EXPECT_EQ(Str(ConfigurableSet::GetSubset(Set(5), Subset(1)).name), "Sous-jeu");
    EXPECT_EQ(Str(ConfigurableSet::GetSetName(Set(5))), "Jeu");
}

// Alignment goes position by position. A stored parameter is kept where its type equals the
// declared one, replaced by an unset one where it differs, dropped past the declared end and added
// unset where the stored list is too short.
TEST_F(ConfigurableSetTest, StoredListsAreAlignedWithTheirDeclaration)
{
    // The stored types are 0, 1, 2, 2 against the declared 0, 2. Position 0 matches and keeps
    // table 12.
    const DbId record = Store(5, 1, "Stocke", "Sous-jeu stocke",
                              List({TableParameter(12), FieldParameter(12, 3), EntryParameter(7, 42, 9),
                                    EntryParameter(7, 42, 10)}));
    Store(6, 2, "Autre", "Autre sous-jeu", List({FieldParameter(30, 4)}));
    Store(9, 1, "Non declare", "Garde", List({TableParameter(44)}));
    // The load has to come after the three Store calls, and the declarations below are then
    // compared with what it found.
    NextRun();

    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Declare", "Sous-jeu declare", Types({0, 2}), Names(2));
    EXPECT_EQ(TypesOf(5, 1), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(0)), TableId::From(12));
    // Position 1 holds a stored field parameter but is declared as an entry, so it is unset. The
    // stored entries at positions 2 and 3 do not move up to fill it.
    EXPECT_EQ(ConfigurableSet::GetTableEntry(Set(5), Subset(1), Entry(1)).GetLocalId(), DbId::INVALID_ID);
    // The stored names win; the record stays the subset's.
    EXPECT_EQ(Str(ConfigurableSet::GetSetName(Set(5))), "Stocke");
    EXPECT_EQ(Str(ConfigurableSet::GetSubset(Set(5), Subset(1)).name), "Sous-jeu stocke");
    EXPECT_EQ(ConfigurableSet::GetSubset(Set(5), Subset(1)).recordId.GetId(), record.GetId());

    // Here the stored list is the shorter one, with type 1 against the declared 1, 0. The field at
    // position 0 survives and position 1 is added unset.
    ConfigurableSet::RegisterSet(Set(6), Subset(2), "Autre", "x", Types({1, 0}), Names(2));
    EXPECT_EQ(TypesOf(6, 2), (std::vector<uint32_t>{1, 0}));
    const auto field = ConfigurableSet::GetFieldParameter(Set(6), Subset(2), Entry(0));
    EXPECT_TRUE(field.valid);
    EXPECT_EQ(field.tableId, TableId::From(30));
    EXPECT_EQ(field.subTableIndex, SubTableIndex::From(4));
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(6), Subset(2), Entry(1)), Configuration::INVALID_TABLE_ID);

    // A subset nobody declares is still read as stored.
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(9), Subset(1), Entry(0)), TableId::From(44));
    // Another subset of a stored set, declared: new and unset.
    ConfigurableSet::RegisterSet(Set(9), Subset(2), "x", "Nouveau", Types({2}), Names(1));
    EXPECT_EQ(ConfigurableSet::GetSubset(Set(9), Subset(2)).recordId.GetId(), DbId::NEW_ID);
    // The set name comes from the stored subset 1, although the declaration of subset 2 passed
    // "x".
    EXPECT_EQ(Str(ConfigurableSet::GetSetName(Set(9))), "Non declare");
}

TEST_F(ConfigurableSetTest, ReadingErrors)
{
    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Jeu", "Sous-jeu", Types({0, 1}), Names(2));
    // Past the end: a default field, but the array's error for the other two.
    EXPECT_FALSE(ConfigurableSet::GetFieldParameter(Set(5), Subset(1), Entry(2)).valid);
    try {
        ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(2));
        ADD_FAILURE() << "no exception";
    } catch (const MyArray<Parameter>::InvalidParameter& e) {
        EXPECT_EQ(Str(e.GetFunctionName()), "GetElement");
        EXPECT_EQ(Str(e.GetDescription()), "Invalid id : 2 (nb_elements : 2)");
    }
    EXPECT_THROW(ConfigurableSet::GetTableEntry(Set(5), Subset(1), Entry(2)), MyArray<Parameter>::InvalidParameter);
    // An unknown set (6) and an unknown subset of a known set (5, 2) give the same error, so a
    // caller cannot tell the two apart by the exception.
    for (const auto& [set, subset] : {std::pair<int32_t, int32_t>{6, 1}, {5, 2}}) {
        try {
            ConfigurableSet::GetTableParameter(Set(set), Subset(subset), Entry(0));
            ADD_FAILURE() << "no exception";
        } catch (const MyException& e) {
            EXPECT_EQ(Str(e.GetClassName()), "MyHashTable");
            EXPECT_EQ(Str(e.GetFunctionName()), "Get");
            EXPECT_EQ(Str(e.GetDescription()), "Element not found");
        }
    }
    // A second declaration of the set changes nothing.
    try {
        // The refusal is for the set, not the subset: subset 3 is new, yet set 5 has already been
        // declared in this run. The checks after it show that neither the name nor the subset list
        // took anything from the refused call.
        ConfigurableSet::RegisterSet(Set(5), Subset(3), "Autre nom", "Autre", Types({2}), Names(1));
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetClassName()), "MyHashTable");
        EXPECT_EQ(Str(e.GetFunctionName()), "Insert");
        EXPECT_EQ(Str(e.GetDescription()), "Element already exists");
    }
    EXPECT_EQ(Str(ConfigurableSet::GetSetName(Set(5))), "Jeu");
    EXPECT_THROW(ConfigurableSet::GetParameters(Set(5), Subset(3)), MyException);
}

TEST_F(ConfigurableSetTest, SerialisedFormsByteForByte)
{
    Buffer empty;
    // An empty list is still eight bytes, the version 1 and the count 0, both as little-endian
    // 32-bit words.
    ConfigurableSet::SerialiseList(MyArray<Parameter>(), empty);
    EXPECT_EQ(Hex(empty), "01 00 00 00 00 00 00 00");

    // One unset field parameter: the version word 81239323, the type, the table, the default
    // field (not valid, the invalid path, type 1000000000, table and sub-table 2147483647,
    // index -1), the invalid entry (its version word, present, three times -2).
    Buffer one;
    ConfigurableSet::SerialiseList(List({Parameter::Unset(1)}), one);
    // The parts are 8 bytes of list header, 12 for version word, type and table, 34 for the field
    // and 25 for the entry, 79 in all. In the entry the three values of -2 are 8, 8 and 4 bytes
    // wide. All members are written whatever the type is, so a field parameter also carries its
    // invalid table and entry.
    EXPECT_EQ(Hex(one),
              "01 00 00 00 01 00 00 00 "
              "1B 9D D7 04 01 00 00 00 FF FF FF 7F "
              "00 DB 94 33 E6 01 00 00 00 01 00 00 00 FF FF FF 7F 00 00 CA 9A 3B FF FF FF 7F FF FF FF 7F FF FF FF FF "
              "B8 82 5D 00 01 FE FF FF FF FF FF FF FF FE FF FF FF FF FF FF FF FE FF FF FF");

    // Read back; a parameter of another version is an unset table parameter.
    const auto back = ConfigurableSet::DeserialiseList(one);
    ASSERT_EQ(back.GetSize(), 1u);
    EXPECT_EQ(back.GetElement(0).parameterType, 1u);
    Buffer other;
    // One above the version word that is accepted, followed by type 2. The type read is 0 all the
    // same, so nothing after an unknown version word is taken over.
    other << uint32_t{81239324} << uint32_t{2};
    // Starts with a filled field so that a member left untouched by Deserialise would show.
    Parameter read = FieldParameter(3, 3);
    read.Deserialise(other);
    EXPECT_EQ(read.parameterType, 0u);
    EXPECT_EQ(read.table, Configuration::INVALID_TABLE_ID);
    EXPECT_FALSE(read.field.valid);
    EXPECT_EQ(read.tableEntry.GetLocalId(), DbId::INVALID_ID);
}

TEST_F(ConfigurableSetTest, StoredFormsThatCannotBeRead)
{
    // A parameter of an unknown version hides the rest of its list: the subset counts as
    // empty and is aligned with its declaration, all unset.
    Buffer bytes;
    // List version 1 and a count of 2, then a first parameter whose version word is 7. The second
    // one is well formed and holds table 12.
    bytes << uint32_t{1} << uint32_t{2} << uint32_t{7} << uint32_t{0};
    TableParameter(12).Serialise(bytes);
    // The list argument is empty because the encoded text takes its place. The pointer comes from
    // a temporary that lives until Store returns, so it must not be kept beyond this statement.
    Store(5, 1, "Jeu", "Sous-jeu", {}, Base64::Encode(bytes).GetCString());
    NextRun();
    ConfigurableSet::RegisterSet(Set(5), Subset(1), "Jeu", "x", Types({0, 0}), Names(2));
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(0)), Configuration::INVALID_TABLE_ID);
    // Table 12 would appear here if reading went on after the unknown parameter.
    EXPECT_EQ(ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(1)), Configuration::INVALID_TABLE_ID);

    // A list of another version fails the first use.
    NextRun();
    Buffer version2;
    version2 << uint32_t{2} << uint32_t{0};
    Store(6, 1, "Jeu", "Sous-jeu", {}, Base64::Encode(version2).GetCString());
    try {
        // The list that cannot be read belongs to set 6, but asking for set 5 fails as well: the
        // load covers all stored records at once, and one bad list version stops it.
        ConfigurableSet::GetSetName(Set(5));
        ADD_FAILURE() << "no exception";
    } catch (const DeserialiseError& e) {
        EXPECT_EQ(Str(e.GetClassName()), "MyArray");
        EXPECT_EQ(Str(e.GetFunctionName()), "Deserialise");
        EXPECT_EQ(Str(e.GetDescription()), "Invalid version");
    }
}

// Both records name set 5 and subset 1 with different tables. The load refuses the pair instead of
// choosing one, and the error comes out of the first read.
TEST_F(ConfigurableSetTest, TwoRecordsOfOneSubsetFailTheLoad)
{
    Store(5, 1, "Jeu", "Un", List({TableParameter(1)}));
    Store(5, 1, "Jeu", "Deux", List({TableParameter(2)}));
    NextRun();
    try {
        ConfigurableSet::GetTableParameter(Set(5), Subset(1), Entry(0));
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetDescription()), "Element already exists");
    }
}

}  // namespace
