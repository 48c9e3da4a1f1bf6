/*
 * Checks how a configured table type is loaded, edited, saved, extended and removed, and how its
 * fields are enumerated, through the four storage banks: text, phonetic text, table and buffer. A
 * test stores a type under its own table id, opens it from the id of its row, and judges changes
 * from a second object or from the definition rows, so that values held only in memory do not
 * pass. Loops over the banks go through the member pointers of a field type descriptor, which lets
 * one body cover the four. The fixture installs a recording hook around each test, and the append
 * tests read its static log or make it refuse.
 */
#pragma once

// The type access and the enumeration of a table's fields on configured table types, as one
// suite over a fixture of each mode: `Base` is the fixture of a local cache or of the remote
// database, with the facades on it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "Utilities/MyDictionary.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

namespace TypeAccessCasesDetail {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbStorageType;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SimplifiedIndex;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using TypeAccess = ConfigurableWindowTypeAccess;
using FullIndex = Configuration::FullIndex_t;

// Copies the characters into a std::string, so that EXPECT_EQ against a literal compares text and
// not pointers, and prints both sides on a failure.
inline std::string Str(const MyString& text)
{
    return std::string(text.GetCString());
}

// Turns a table id into the row id that the TypeAccess constructor takes. It reads element 0 of
// the lookup, so the type has to be stored before the call.
inline DbId TypeRowOf(int32_t table)
{
    return TypeAccess::GetById(TableId::From(table)).GetElement(0).Id;
}

// The descriptor of a built-in type of each bank: its members reach the bank's operations.
inline const Configuration::FieldTypeInfo& BankOf(const DbStorageType& bank)
{
    if (bank == Configuration::TextStorageType)
        return Configuration::GetFielTypeInfoById(Configuration::TextFieldType);
    if (bank == Configuration::PhoneticTextStorageType)
        return Configuration::GetFielTypeInfoById(Configuration::PhoneticTextFieldType);
    if (bank == Configuration::TableStorageType)
        return Configuration::GetFielTypeInfoById(Configuration::TableFieldType);
    // The buffer bank ends here, reached by elimination: a value equal to none of the three banks
    // tested above also gets the image descriptor.
    return Configuration::GetFielTypeInfoById(Configuration::ImageFieldType);
}

// The order matters: tests pair position b with their own arrays of bounds and widths, and one
// computes positions in the hook log from it. A bank moved here has to move in those arrays too.
inline const DbStorageType kBanks[] = {Configuration::TextStorageType, Configuration::PhoneticTextStorageType,
                                       Configuration::TableStorageType, Configuration::BufferStorageType};

// The hook's calls, and a switch that makes it refuse.
struct HookLog {
    // Holds plain integers taken from the ids, so an entry does not depend on the references
    // handed to the hook, which need not outlive the call.
    struct Call {
        int32_t bank;
        int32_t table;
        int32_t subTable;
    };
    // Static because the hook is a plain function pointer with no object to carry state. The log
    // is thus shared by the tests of every fixture type in the program, and SetUp has to empty it.
    static inline std::vector<Call> calls;
    static inline bool refuse = false;
    static void Hook(const DbStorageType& bank, const TableId& table, const SubTableId& subTable)
    {
        // Recorded before the refusal is decided, so a refused call leaves an entry as well.
        calls.push_back({bank.Val(), table.Val(), subTable.Val()});
        if (refuse)
            throw MyException("RecordRegistry", "AddTable", "Refused");
    }
};

}  // namespace TypeAccessCasesDetail

// The suite derives from its own type parameter, so the storage set up by the fixture is ready
// before a test body runs, and the same bodies serve each fixture the suite is instantiated with.
template <class Base>
class TypeAccessCases : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // Resets what an earlier test left, including a refusal still switched on because its body
        // ended early.
        TypeAccessCasesDetail::HookLog::calls.clear();
        TypeAccessCasesDetail::HookLog::refuse = false;
        // The setter hands back the hook it replaces. It is kept so that TearDown can reinstall
        // it, and code run after this suite does not write to this log.
        previousHook = ConfigurableWindowTypeAccess::SetSubTableAddedHook(&TypeAccessCasesDetail::HookLog::Hook);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the hook goes back before the base fixture takes
        // down its storage.
        ConfigurableWindowTypeAccess::SetSubTableAddedHook(previousHook);
        Base::TearDown();
    }

    ConfigurableWindowTypeAccess::SubTableAddedHook_t previousHook = nullptr;
};

TYPED_TEST_SUITE_P(TypeAccessCases);

// Takes each bank through its descriptor. The bounds must match the number of sub-tables, the
// first index on either side must raise, and each stored field must be found at the simplified
// index computed from its sub-table and position.
TYPED_TEST_P(TypeAccessCases, LoadsEveryBankAndReachesEachSlotBySimplifiedIndex)
{
    using namespace TypeAccessCasesDetail;
    const DbId id = ConfiguredTableTypes::StoreMixed(5);
    const TypeAccess type(id);
    EXPECT_EQ(Str(type.GetType()), "Patients");
    EXPECT_EQ(type.GetTypeID(), TableId::From(5));

    struct Bounds {
        int32_t min;
        int32_t max;
    };
    // Two read-only and two writable sub-tables in every bank: -(2 x n) .. 2 x n - 1.
    const Bounds expected[] = {{-20, 19}, {-10, 9}, {-10, 9}, {-2, 1}};
    for (int b = 0; b < 4; ++b) {
        const auto& bank = BankOf(kBanks[b]);
        EXPECT_EQ((type.*bank.getMinSimplifiedIndex)().Val(), expected[b].min) << "bank " << b;
        EXPECT_EQ((type.*bank.getMaxSimplifiedIndex)().Val(), expected[b].max) << "bank " << b;
        // One step past either end: -21 and 20 for text, -3 and 2 for the buffer bank. The error
        // comes from the dictionary lookup, so an index out of range is neither clamped nor
        // answered with a default.
        for (const int32_t outside : {expected[b].min - 1, expected[b].max + 1})
            ExpectRaises<MyException>(
                [&] { (type.*bank.getLabel)(SimplifiedIndex::From(outside)); }, "Get",
                "MyDictionary::Get : element does not exist");
    }
    for (const auto& field : ConfiguredTableTypes::MixedFields()) {
        const auto& bank = BankOf(field.bank);
        const SimplifiedIndex s =
            bank.getSimplifiedIndex(FullIndex(SubTableId::From(field.subTable), SubTableIndex::From(field.index)));
        EXPECT_EQ(Str((type.*bank.getLabel)(s)), field.label);
        // Compared by raw value because the history flag is part of it: a load that dropped the
        // flag would still give the right base type.
        EXPECT_EQ((type.*bank.getType)(s).RawVal(), field.type.RawVal()) << field.label << ": as stored, flag kept";
        EXPECT_EQ((type.*bank.getUsed)(s).GetValue(), field.used) << field.label;
    }
}

TYPED_TEST_P(TypeAccessCases, TextBankWithTwoReadOnlyAndThreeWritableSubTablesSpansMinus20To29)
{
    using namespace TypeAccessCasesDetail;
    // Each pair gives the read-only count, then the writable count, with the text bank first. At
    // ten slots a sub-table, 2 and 3 give -(2 x 10) = -20 up to 3 x 10 - 1 = 29. The empty pairs
    // leave the other banks without sub-tables.
    ConfiguredTableTypes::Store(6, "Courrier", {{2, 3}, {}, {}, {}}, {});
    const TypeAccess type(TypeRowOf(6));
    EXPECT_EQ(type.GetTextEntriesLabelsMinSimplifiedIndex().Val(), -20);
    EXPECT_EQ(type.GetTextEntriesLabelsMaxSimplifiedIndex().Val(), 29);
    // A minimum of 0 with a maximum of -1 lets a loop from min to max run zero times, with no
    // special case for an empty bank.
    EXPECT_EQ(type.GetPhoneticTextEntriesLabelsMinSimplifiedIndex().Val(), 0) << "no sub-table: an empty range";
    EXPECT_EQ(type.GetPhoneticTextEntriesLabelsMaxSimplifiedIndex().Val(), -1);
    // Sub-tables -2 to 2 with positions 0 to 9 make 50 pairs, as many as there are values of s.
    // Since each s survives the round trip, no two share a pair, and the range has neither gaps
    // nor overlaps.
    for (int32_t s = -20; s <= 29; ++s) {
        const FullIndex full = TypeAccess::GetTextEntriesFullIndex(SimplifiedIndex::From(s));
        EXPECT_GE(full.subTableId.Val(), -2);
        EXPECT_LE(full.subTableId.Val(), 2);
        EXPECT_LT(full.subTableIndex.Val(), 10u);
        EXPECT_EQ(TypeAccess::GetTextEntriesSimplifiedIndex(full).Val(), s);
        // Also shows that the slot was loaded, since reading a missing one raises. No field was
        // stored for this type, so each slot must answer unused.
        EXPECT_FALSE(type.GetTextEntriesUsed(SimplifiedIndex::From(s)).GetValue()) << s << " reaches a loaded slot";
    }
}

TYPED_TEST_P(TypeAccessCases, EntryLabelsComeFromTheBankOfTheTypeOrAreCustom)
{
    using namespace TypeAccessCasesDetail;
    const auto& C = Configuration::TextStorageType;
    const auto& P = Configuration::PhoneticTextStorageType;
    const auto& T = Configuration::TableStorageType;
    // Slot 0.3 is labelled in three banks with different texts, so the label returned tells which
    // bank the field type was sent to.
    ConfiguredTableTypes::Store(7, "Labels", {{1, 2}, {1, 1}, {1, 1}, {1, 1}},
                                {{C, 0, 3, "Texte 0.3", Configuration::TextFieldType},
                                 {C, 1, 2, "Texte 1.2", Configuration::TextFieldType},
                                 {C, -1, 3, "Texte -1.3", Configuration::TextFieldType},
                                 {P, 0, 3, "Phonetique 0.3", Configuration::PhoneticTextFieldType},
                                 {T, 0, 3, "Table 0.3", Configuration::TableFieldType}});
    const TypeAccess type(TypeRowOf(7));
    struct Case {
        FieldType type;
        int32_t subTable;
        uint32_t index;
        const char* label;
    };
    // The expected labels fall into three groups: types that share the text bank, types with a
    // bank of their own, and types that get "Custom" whatever is stored at that position. The
    // flagged variants must give the same label as the plain ones, so the flag has no part in
    // choosing the bank.
    const Case cases[] = {
        {Configuration::TextFieldType, 0, 3, "Texte 0.3"},
        {ConfiguredTableTypes::WithHistory(Configuration::TextFieldType), 0, 3, "Texte 0.3"},
        {Configuration::MultilineTextFieldType, 0, 3, "Texte 0.3"},
        {Configuration::FormattedTextFieldType, 0, 3, "Texte 0.3"},
        {Configuration::EMailFieldType, 0, 3, "Texte 0.3"},
        {Configuration::PhoneFieldType, 0, 3, "Texte 0.3"},
        {Configuration::BoolFieldType, 0, 3, "Texte 0.3"},
        {Configuration::DateFieldType, 0, 3, "Texte 0.3"},
        {Configuration::TimeFieldType, 0, 3, "Texte 0.3"},
        {Configuration::IntegerFieldType, 0, 3, "Texte 0.3"},
        {Configuration::FloatFieldType, 0, 3, "Texte 0.3"},
        {Configuration::BitwiseBoolFieltType, 0, 3, "Texte 0.3"},
        {Configuration::OptionalDateFieldType, 0, 3, "Texte 0.3"},
        {Configuration::TextFieldType, -1, 3, "Texte -1.3"},
        // Past the width: the simplified index reaches the following sub-table.
        {Configuration::TextFieldType, 0, 12, "Texte 1.2"},
        {Configuration::PhoneticTextFieldType, 0, 3, "Phonetique 0.3"},
        {ConfiguredTableTypes::WithHistory(Configuration::PhoneticTextFieldType), 0, 3, "Phonetique 0.3"},
        {Configuration::TableFieldType, 0, 3, "Table 0.3"},
        {ConfiguredTableTypes::WithHistory(Configuration::TableFieldType), 0, 3, "Table 0.3"},
        {Configuration::FaxFieldType, 0, 3, "Custom"},
        {Configuration::ImageFieldType, 0, 0, "Custom"},
        {Configuration::DateTimeFieltType, 0, 3, "Custom"},
        {FieldType::From(-18), 0, 3, "Custom"},
        {FieldType::From(25), 0, 3, "Custom"},
    };
    // Non-fatal on purpose of the table: a failing case prints its raw type and slot, and the
    // cases after it still run.
    for (const Case& c : cases)
        EXPECT_EQ(Str(type.GetEntryLabel(c.type, SubTableId::From(c.subTable), SubTableIndex::From(c.index))), c.label)
            << "type " << c.type.RawVal() << ", " << c.subTable << "." << c.index;
}

// Edits one type through setters of all four banks and its name, saves once, then reads the values
// back through a new object.
TYPED_TEST_P(TypeAccessCases, SaveWritesTheSettersChangesThatANewTypeAccessReadsBack)
{
    using namespace TypeAccessCasesDetail;
    ConfiguredTableTypes::StoreMixed(8);
    {
        // The block ends the writing object before the second one is built, so what is read below
        // was loaded from storage.
        TypeAccess type(TypeRowOf(8));
        type.SetTextEntriesUsed(Bool(true), SimplifiedIndex::From(0));
        type.SetTextEntriesLabels(MyString("Remarque"), SimplifiedIndex::From(0));
        type.SetTextEntriesTypes(Configuration::MultilineTextFieldType, SimplifiedIndex::From(0));
        // Only the flag changes: it is a change all the same.
        type.SetTextEntriesTypes(ConfiguredTableTypes::WithHistory(Configuration::TextFieldType),
                                 SimplifiedIndex::From(14));
        type.SetPhoneticTextEntriesUsed(Bool(false), SimplifiedIndex::From(5));
        type.SetTableEntriesLabels(MyString("Caisse"), SimplifiedIndex::From(3));
        // The field stored at this slot carries the history flag. Setting the plain image type
        // must therefore clear the flag, the opposite of the change made to text slot 14.
        type.SetBufferEntriesTypes(Configuration::ImageFieldType, SimplifiedIndex::From(1));
        type.SetName(MyString("Dossiers"));
        type.Save(true);
    }
    const TypeAccess again(TypeRowOf(8));
    EXPECT_EQ(Str(again.GetType()), "Dossiers");
    EXPECT_TRUE(again.GetTextEntriesUsed(SimplifiedIndex::From(0)).GetValue());
    EXPECT_EQ(Str(again.GetTextEntriesLabels(SimplifiedIndex::From(0))), "Remarque");
    // The raw value of the multiline type without the flag. A raw comparison catches both a wrong
    // type and a stray flag.
    EXPECT_EQ(again.GetTextEntriesTypes(SimplifiedIndex::From(0)).RawVal(), -3);
    EXPECT_TRUE(again.GetTextEntriesTypes(SimplifiedIndex::From(14)).GetSaveHistory());
    EXPECT_FALSE(again.GetPhoneticTextEntriesUsed(SimplifiedIndex::From(5)).GetValue());
    EXPECT_EQ(Str(again.GetTableEntriesLabels(SimplifiedIndex::From(3))), "Caisse");
    EXPECT_FALSE(again.GetBufferEntriesTypes(SimplifiedIndex::From(1)).GetSaveHistory());
}

// Starts from banks with one read-only and no writable sub-table, appends twice to each, and
// follows the effect on the index range, on the hook and, after the save, on a new object.
TYPED_TEST_P(TypeAccessCases, AnAppendAddsAWritableSubTableOfUnusedSlotsToEachBank)
{
    using namespace TypeAccessCasesDetail;
    ConfiguredTableTypes::Store(9, "Vide", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {});
    // Slots per sub-table, in the order of kBanks.
    const uint32_t widths[] = {10, 5, 5, 1};
    {
        TypeAccess type(TypeRowOf(9));
        for (int b = 0; b < 4; ++b) {
            const auto& bank = BankOf(kBanks[b]);
            ASSERT_EQ((type.*bank.getMaxSimplifiedIndex)().Val(), -1);
            (type.*bank.appendAdditionalFields)();
            // The range grows at once, before any save: for text the maximum goes from -1 to 9,
            // then to 19.
            EXPECT_EQ((type.*bank.getMaxSimplifiedIndex)().Val(), static_cast<int32_t>(widths[b]) - 1);
            (type.*bank.appendAdditionalFields)();
            EXPECT_EQ((type.*bank.getMaxSimplifiedIndex)().Val(), static_cast<int32_t>(2 * widths[b]) - 1);
            for (uint32_t s = 0; s < 2 * widths[b]; ++s)
                EXPECT_FALSE((type.*bank.getUsed)(SimplifiedIndex::From(static_cast<int32_t>(s))).GetValue());
        }
        // Index 12 lies in sub-table 1, which the second append created, so reading it back shows
        // that an appended slot can be edited and saved like a loaded one.
        type.SetTextEntriesUsed(Bool(true), SimplifiedIndex::From(12));
        type.Save(true);
    }
    // Four banks times two appends. Counting after the save also shows that saving calls the hook
    // no further. Fatal, because the loop below indexes the log up to entry 7.
    ASSERT_EQ(HookLog::calls.size(), 8u);
    for (int b = 0; b < 4; ++b)
        for (int32_t k = 0; k < 2; ++k) {
            // Both appends to a bank come before the next bank's, so bank b owns entries 2b and 2b
            // + 1. Writable sub-tables are numbered from 0, hence the expected id k.
            const auto& call = HookLog::calls[2 * b + k];
            EXPECT_EQ(call.bank, kBanks[b].Val());
            EXPECT_EQ(call.table, 9);
            EXPECT_EQ(call.subTable, k);
        }
    const TypeAccess again(TypeRowOf(9));
    EXPECT_EQ(again.GetNbWritableTextTables().Val(), 2);
    EXPECT_EQ(again.GetNbWritableBufferTables().Val(), 2);
    EXPECT_EQ(again.GetTableEntriesLabelsMaxSimplifiedIndex().Val(), 9);
    EXPECT_TRUE(again.GetTextEntriesUsed(SimplifiedIndex::From(12)).GetValue());
    EXPECT_EQ(ConfigurableWindowTableTypeTextAccess::GetByTableId(TableId::From(9), SubTableId::From(1)).GetSize(), 1u);
}

// Makes the hook throw during an append to each bank and checks that the index range, the loaded
// slots, the transaction and the stored rows are as before, then that the same object can still
// append.
TYPED_TEST_P(TypeAccessCases, ARefusedAppendLeavesCountsAndDefinitionsAsTheyWere)
{
    using namespace TypeAccessCasesDetail;
    ConfiguredTableTypes::Store(10, "Refus", {{1, 1}, {0, 1}, {0, 1}, {0, 1}}, {});
    TypeAccess type(TypeRowOf(10));
    HookLog::refuse = true;
    for (int b = 0; b < 4; ++b) {
        const auto& bank = BankOf(kBanks[b]);
        const int32_t max = (type.*bank.getMaxSimplifiedIndex)().Val();
        try {
            (type.*bank.appendAdditionalFields)();
            ADD_FAILURE() << "the refusal passes on";
        } catch (const MyException& e) {
            // The hook's own description must arrive, so the append undoes its work without
            // replacing the exception.
            EXPECT_EQ(Str(e.GetDescription()), "Refused");
        }
        EXPECT_EQ((type.*bank.getMaxSimplifiedIndex)().Val(), max) << "bank " << b;
        EXPECT_FALSE(ConfigurableWindowTableTypeTextAccess::IsInTransaction()) << "rolled back";
        // The bound and the loaded slots are separate things to restore. For text the maximum
        // stays 9, and index 10 must still be absent from the dictionary.
        ExpectRaises<MyException>(
            [&] { (type.*bank.getUsed)(SimplifiedIndex::From(max + 1)); }, "Get",
            "MyDictionary::Get : element does not exist");
    }
    // Each bank starts with one writable sub-table, id 0, so the refused append would have left
    // its row under id 1.
    EXPECT_EQ(ConfigurableWindowTableTypeTextAccess::GetByTableId(TableId::From(10), SubTableId::From(1)).GetSize(), 0u);
    EXPECT_EQ(ConfigurableWindowTableTypeBufferAccess::GetByTableId(TableId::From(10), SubTableId::From(1)).GetSize(), 0u);
    EXPECT_EQ(type.GetNbWritableTextTables().Val(), 1);

    // Accepted the next time, under the same sub-table id.
    HookLog::refuse = false;
    // The refusal used up no id: this append takes sub-table 1, and the text range ends at 2 x 10
    // - 1 = 19. The phonetic count checked at the end stays at 1, so saving does not bring back
    // the refused append of that bank.
    type.AppendTextEntriesAdditionalFields();
    type.Save(true);
    const TypeAccess again(TypeRowOf(10));
    EXPECT_EQ(again.GetTextEntriesLabelsMaxSimplifiedIndex().Val(), 19);
    EXPECT_EQ(ConfigurableWindowTableTypeTextAccess::GetByTableId(TableId::From(10), SubTableId::From(1)).GetSize(), 1u);
    EXPECT_EQ(again.GetNbWritablePhoneticTextTables().Val(), 1);
}

TYPED_TEST_P(TypeAccessCases, RemoveTakesTheDefinitionsAndTheTypeRow)
{
    using namespace TypeAccessCasesDetail;
    ConfiguredTableTypes::StoreMixed(11);
    {
        TypeAccess type(TypeRowOf(11));
        type.Remove();
    }
    EXPECT_EQ(TypeAccess::GetById(TableId::From(11)).GetSize(), 0u);
    // These are the ids of two read-only and two writable sub-tables, so the definitions of both
    // kinds must be gone.
    for (int32_t subTable : {-2, -1, 0, 1}) {
        EXPECT_EQ(ConfigurableWindowTableTypeTextAccess::GetByTableId(TableId::From(11), SubTableId::From(subTable)).GetSize(), 0u);
        EXPECT_EQ(ConfigurableWindowTableTypeTableAccess::GetByTableId(TableId::From(11), SubTableId::From(subTable)).GetSize(), 0u);
    }
}

// Construction needs an id that is already stored, and one definition row for each sub-table that
// the type row counts.
TYPED_TEST_P(TypeAccessCases, ConstructionRefusesANewIdAndAMissingDefinitionRow)
{
    using namespace TypeAccessCasesDetail;
    try {
        TypeAccess type{DbId(DbId::NEW_ID)};
        ADD_FAILURE() << "constructed";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindowTypeAccess");
        EXPECT_EQ(Str(e.GetFunctionName()), "ctor");
        EXPECT_EQ(Str(e.GetDescription()), "Cannot instanciate a new element");
    }
    // Counts one more writable text sub-table than it has rows for.
    const DbId id = ConfiguredTableTypes::Store(12, "Incomplet", {{0, 1}, {}, {}, {}}, {});
    {
        ConfigurableWindowTableTypeAccess row(id);
        // Raises the count on the row itself, without an append, so no definition row is created.
        // The type then claims text sub-tables 0 and 1 while only 0 has a row.
        row.SetNbWritableTextTables(SubTableId::From(2));
        row.Save(true);
    }
    // The lookup for sub-table 1 comes back empty and reading its element 0 raises. A count
    // without its row thus stops the construction instead of giving a shorter range.
    ExpectRaises<MyException>([&] { TypeAccess type(id); }, "GetElement", "Invalid id : 0 (nb_elements : 0)");
}

// Checks the list of used fields in its exact order, then the search for a single field by type
// and slot.
TYPED_TEST_P(TypeAccessCases, TheFieldsOfATableComeByTypeInRegistrationOrderThenByIndex)
{
    using namespace TypeAccessCasesDetail;
    ConfiguredTableTypes::StoreMixed(13);
    const auto fields = Configuration::GetAllFieldsOfTAble(TableId::From(13));
    struct Listed {
        std::string label;
        int32_t raw;
        int32_t subTable;
        uint32_t index;
        // Compares the four members together, so a right label at a wrong slot, or with a wrong
        // flag, counts as a difference.
        bool operator==(const Listed&) const = default;
    };
    std::vector<Listed> listed;
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        const auto& f = fields.GetElement(i);
        listed.push_back({Str(f.label), f.type.RawVal(), f.subTableId.Val(), f.subTableIndex.Val()});
    }
    // What the history flag adds to a raw type: a flagged text field is -1 + -1000000001 =
    // -1000000002.
    const int32_t flagged = -1000000001;
    // Not listed: the unused "Libre", the image-typed "Egare" of the text bank.
    const std::vector<Listed> expected = {
        {"Nom", -1 + flagged, -1, 0},          {"Prenom", -1, 1, 4},
        {"Nom phonetique", -2 + flagged, -1, 4}, {"Ville", -2, 1, 0},
        {"Courriel", -5, 0, 2},                {"Naissance", -8, -2, 9},
        {"Sexe", -10, -2, 1},                  {"Mutuelle", -10 + flagged, 0, 3},
        {"Photo", -13, -1, 0},                 {"Scan", -13 + flagged, 1, 0},
    };
    // Fatal on a mismatch, since the loop reads both vectors by the same index.
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(listed[i] == expected[i]) << i << ": " << listed[i].label << " " << listed[i].raw << " "
                                              << listed[i].subTable << "." << listed[i].index;

    // Found with or without the flag; "N/A" for a slot no listed field has.
    const auto nom = Configuration::GetFieldInfo(TableId::From(13), Configuration::TextFieldType, SubTableId::From(-1),
                                                 SubTableIndex::From(0));
    EXPECT_EQ(Str(nom.label), "Nom");
    EXPECT_TRUE(nom.type.GetSaveHistory());
    EXPECT_EQ(Str(Configuration::GetFieldInfo(TableId::From(13), ConfiguredTableTypes::WithHistory(Configuration::TextFieldType),
                                              SubTableId::From(1), SubTableIndex::From(4))
                      .label),
              "Prenom");
    // The first pair names a slot that no listed field has. The second names slot 1.4, which
    // "Prenom" holds as a text field, so asking for it as e-mail finds nothing: type and slot must
    // both match.
    for (const auto& missing : {std::make_pair(Configuration::TextFieldType, 5u),
                                std::make_pair(Configuration::EMailFieldType, 4u)}) {
        const auto none = Configuration::GetFieldInfo(TableId::From(13), missing.first, SubTableId::From(1),
                                                      SubTableIndex::From(missing.second));
        EXPECT_EQ(Str(none.label), "N/A");
        EXPECT_EQ(none.type.RawVal(), 0);
        EXPECT_EQ(none.subTableId.Val(), 0);
        EXPECT_EQ(none.subTableIndex.Val(), 0u);
    }
    // An unknown table raises, unlike an unknown slot: its type row is looked up first, and
    // element 0 of an empty result does not exist.
    ExpectRaises<MyException>([] { Configuration::GetAllFieldsOfTAble(TableId::From(99)); }, "GetElement",
                              "Invalid id : 0 (nb_elements : 0)");
}

// GoogleTest compares this list with the tests defined above and stops the program on a mismatch,
// so a test added, renamed or removed has to be changed here as well.
REGISTER_TYPED_TEST_SUITE_P(TypeAccessCases, LoadsEveryBankAndReachesEachSlotBySimplifiedIndex,
                            TextBankWithTwoReadOnlyAndThreeWritableSubTablesSpansMinus20To29,
                            EntryLabelsComeFromTheBankOfTheTypeOrAreCustom,
                            SaveWritesTheSettersChangesThatANewTypeAccessReadsBack,
                            AnAppendAddsAWritableSubTableOfUnusedSlotsToEachBank,
                            ARefusedAppendLeavesCountsAndDefinitionsAsTheyWere, RemoveTakesTheDefinitionsAndTheTypeRow,
                            ConstructionRefusesANewIdAndAMissingDefinitionRow,
                            TheFieldsOfATableComeByTypeInRegistrationOrderThenByIndex);
