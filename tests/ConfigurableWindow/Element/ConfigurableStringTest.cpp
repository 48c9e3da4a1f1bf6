// Configurable strings and formulas over a window data handler (no window) on a real
// "Tulvo.db3": texts put together from the handled records and from parent records named per
// call, field changes made through the record access reaching the callback, the corrected
// paths of a nested window, failed constructions, and the formula functions that read the
// handler's records.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;
using ConfigurableWindow::ConfigurableString;
using ConfigurableWindow::ConfigurableWindowDataHandlerHelper;
using ConfigurableWindow::MathFormula;
using Entry = ConfigurableWindow::ConfigurableStringConfiguration::Entry_t;
using Parents = MyArray<ConfigurableString::ParentTableInfo_t>;
using Texts = std::vector<std::string>;

Buffer StringOf(const std::vector<Entry>& entries)
{
    MyArray<Entry> list;
    for (const Entry& entry : entries)
        list.AddElement(entry);
    return ConfigurableWindow::ConfigurableStringConfiguration::SerialiseConfiguration(list);
}
Entry Text(const char* text)
{
    return Entry::OfText(MyString("%s", text));
}
Configuration::FieldEntry_t NameField(const RelationPath& path, const TableId& table)
{
    return Configuration::FieldEntry_t(path, Configuration::TextFieldType, table, kSub, Index(0));
}
Entry Field(const RelationPath& path, const TableId& table)
{
    return Entry::OfField(NameField(path, table));
}
// A formula record: its text and its variables (name, field).
Buffer FormulaOf(const char* text, const std::vector<std::pair<const char*, Configuration::FieldEntry_t>>& variables)
{
    MathFormula formula{Buffer()};
    MyArray<MathFormula::Variable_t> list;
    for (const auto& [name, field] : variables)
        list.AddElement(MathFormula::Variable_t(field, MyString("%s", name)));
    formula.SetVariables(list);
    formula.SetFormula(MyString("%s", text));
    formula.SetInvalidValue(MyString("%s", "N/A"));
    Buffer stored;
    MathFormula::Serialise(formula, stored);
    return stored;
}
Entry Formula(const char* text, const std::vector<std::pair<const char*, Configuration::FieldEntry_t>>& variables = {})
{
    return Entry::OfFormula(FormulaOf(text, variables));
}
Parents ParentsOf(std::initializer_list<ConfigurableString::ParentTableInfo_t> list)
{
    Parents parents;
    for (const auto& parent : list)
        parents.AddElement(parent);
    return parents;
}
MyArray<TableId> TablesOf(std::initializer_list<TableId> list)
{
    MyArray<TableId> tables;
    for (const TableId& table : list)
        tables.AddElement(table);
    return tables;
}

struct Announced {
    Texts texts;
    static void Heard(const MyString& text, Announced*& self) { self->texts.push_back(S(text)); }
    Callback<MyString> Make() { return Callback<MyString>(&Heard, this); }
};

std::string Raised(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MyException& e) {
        return S(e.GetDescription());
    }
    return "none";
}

class StringOverHandler : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        StoreSchema();
        const LinkedConsultation records = StoreLinkedConsultation();
        practice = records.practice;
        patient = records.patient;
        doctor = records.doctor;
        consultation = records.consultation;
        other = StoredRecord(kPatient, "Martin");
        handler = std::make_unique<ConfigurableWindowDataHandler>(
            kConsultation, consultation, false, Links(), nullptr, AddCallback(), AddCallback(), Defaults());
        helper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(), kConsultation, false);
    }
    void TearDown() override
    {
        helper.reset();
        handler.reset();
        FacadeTest::TearDown();
    }
    ConfigurableWindowDataAccess& Record(const RelationPath& path, const TableId& table)
    {
        return handler->GetDataAccessor(path, table);
    }

    DbId practice, patient, other, doctor, consultation;
    std::unique_ptr<ConfigurableWindowDataHandler> handler;
    std::unique_ptr<ConfigurableWindowDataHandlerHelper> helper;
};

TEST_F(StringOverHandler, EntriesReadTheHandledRecordsAndFormulasTheirVariables)
{
    const auto patientName = NameField(kToPatient, kPatient);
    struct Case {
        std::vector<Entry> entries;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{Text("Patient "), Field(kToPatient, kPatient), Text(", "), Field(kRoot, kConsultation)},
         "Patient Dupont, Visite 1"},
        {{Field(kToPractice, kPractice), Text(" / "), Field(kToDoctor, kDoctor)}, "Cabinet Sud / Dr Martin"},
        // A table the handler does not handle along that path.
        {{Field(kRoot, kOutside), Field(kRoot, kPatient)}, "<invalide><invalide>"},
        {{Formula("remove_line_end(n)", {{"n", patientName}}), Text("/"),
          Formula("c", {{"c", NameField(kRoot, kConsultation)}})},
         "Dupont/Visite 1"},
        // Mended: two variables of one name give the invalid value instead of raising.
        {{Formula("n", {{"n", patientName}, {"n", NameField(kRoot, kConsultation)}})}, "N/A"},
        // Mended: a variable on a path not handled stays unbound (the formula is invalid).
        {{Formula("n", {{"n", NameField(kRoot, kOutside)}})}, "N/A"},
        {{Formula("2 * 21")}, "42"},
    };
    for (const Case& c : cases) {
        ConfigurableString string(StringOf(c.entries), nullptr, helper.get(), MyArray<TableId>(), Callback<MyString>());
        EXPECT_EQ(S(string.GetValue(false, Parents())), c.text);
    }
}

TEST_F(StringOverHandler, TheFirstEvaluationIsAnnouncedThenOnlyChangedTexts)
{
    Announced announced;
    ConfigurableString empty(StringOf({}), nullptr, helper.get(), MyArray<TableId>(), announced.Make());
    EXPECT_FALSE(empty.IsRegistered());
    EXPECT_EQ(S(empty.GetValue(true, Parents())), "");
    empty.Update(true, Parents());
    EXPECT_EQ(announced.texts, Texts{""});

    Announced quiet;
    ConfigurableString title(StringOf({Text("Patient "), Field(kToPatient, kPatient)}), nullptr, helper.get(),
                             MyArray<TableId>(), quiet.Make());
    EXPECT_TRUE(title.IsRegistered());
    // Ignored before the first evaluation.
    Record(kToPatient, kPatient).SetTextEntries(MyString("Durand"), kSub, Index(0));
    EXPECT_EQ(quiet.texts, Texts{});
    EXPECT_EQ(S(title.GetValue(false, Parents())), "Patient Durand");
    EXPECT_EQ(quiet.texts, Texts{});
    Record(kToPatient, kPatient).SetTextEntries(MyString("Leroy"), kSub, Index(0));
    Record(kToPatient, kPatient).SetTextEntries(MyString("Leroy"), kSub, Index(0));
    // Another field of the record changes nothing shown.
    Record(kToPatient, kPatient).SetTextEntries(MyString("x"), kSub, Index(1));
    helper->RefreshStrings();
    EXPECT_EQ(quiet.texts, Texts{"Patient Leroy"});
}

TEST_F(StringOverHandler, FormulasFollowTheFieldsTheyReadAndTwoPartsSwappingAnnounceNothing)
{
    Announced announced;
    ConfigurableString string(StringOf({Formula("a", {{"a", NameField(kToPatient, kPatient)}}),
                                        Formula("b", {{"b", NameField(kToDoctor, kDoctor)}})}),
                              nullptr, helper.get(), MyArray<TableId>(), announced.Make());
    EXPECT_EQ(S(string.GetValue(true, Parents())), "DupontDr Martin");
    Record(kToDoctor, kDoctor).SetTextEntries(MyString("Dr Petit"), kSub, Index(0));
    EXPECT_EQ(announced.texts, (Texts{"DupontDr Martin", "DupontDr Petit"}));
    // "Dupont" + "Dr Petit" -> "DupontDr" + " Petit": each part changes, the whole does not.
    Record(kToPatient, kPatient).SetTextEntries(MyString("DupontDr"), kSub, Index(0));
    Record(kToDoctor, kDoctor).SetTextEntries(MyString(" Petit"), kSub, Index(0));
    EXPECT_EQ(announced.texts.back(), "DupontDr Petit");
}

// Mended: a nested window's helper reports paths with its leading steps; the string still
// follows its fields and formulas.
TEST_F(StringOverHandler, ANestedWindowsStringFollowsFieldsByTheCorrectedPath)
{
    ConfigurableWindowDataHandlerHelper nested(*handler, kToPatient, kPatient, false);
    Announced announced;
    ConfigurableString string(StringOf({Field(kRoot, kPatient), Text(" "),
                                        Formula("p", {{"p", NameField(PathOf({kPracticePatients}), kPractice)}})}),
                              nullptr, &nested, MyArray<TableId>(), announced.Make());
    EXPECT_EQ(S(string.GetValue(false, Parents())), "Dupont Cabinet Sud");
    Record(kToPatient, kPatient).SetTextEntries(MyString("Durand"), kSub, Index(0));
    Record(kToPractice, kPractice).SetTextEntries(MyString("Cabinet Nord"), kSub, Index(0));
    EXPECT_EQ(announced.texts, (Texts{"Durand Cabinet Sud", "Durand Cabinet Nord"}));
}

TEST_F(StringOverHandler, ParentRecordsAreNamedPerCallAndFollowedThroughTheirBanks)
{
    Announced announced;
    // Bound: an empty path to a parent table. Through the helper: a path to the same table.
    ConfigurableString row(StringOf({Field(kRoot, kPatient), Text(" / "), Field(kToPatient, kPatient)}), nullptr,
                           helper.get(), TablesOf({kPatient}), announced.Make());
    EXPECT_EQ(S(row.GetValue(false, ParentsOf({{kPatient, other}}))), "Martin / Dupont");
    EXPECT_EQ(S(row.GetValue(false, ParentsOf({{kPatient, patient}}))), "Dupont / Dupont");
    // A parent not named keeps its record.
    EXPECT_EQ(S(row.GetValue(false, Parents())), "Dupont / Dupont");
    // An unknown parent raises and leaves the records and the text.
    EXPECT_EQ(Raised([&] { row.Update(true, ParentsOf({{kPatient, other}, {kDoctor, doctor}})); }),
              "Element not found");
    EXPECT_EQ(S(row.GetValue(false, Parents())), "Dupont / Dupont");
    EXPECT_EQ(announced.texts, Texts{});

    // Written through another access of the same record: the bank tells the string.
    ConfigurableWindowDataAccess elsewhere(kPatient, patient, false);
    elsewhere.SetTextEntries(MyString("Roux"), kSub, Index(0));
    ASSERT_FALSE(announced.texts.empty());
    EXPECT_EQ(announced.texts.back().substr(0, 4), "Roux");
}

// Mended: the bindings stay at their addresses past 50, where a growing list moved them.
TEST_F(StringOverHandler, AStringWithManyParentFieldsKeepsItsBankNotifications)
{
    std::vector<Entry> entries(60, Field(kRoot, kPatient));
    Announced announced;
    ConfigurableString row(StringOf(entries), nullptr, nullptr, TablesOf({kPatient}), announced.Make());
    EXPECT_FALSE(row.IsRegistered());
    row.Update(false, ParentsOf({{kPatient, patient}}));
    ConfigurableWindowDataAccess elsewhere(kPatient, patient, false);
    elsewhere.SetTextEntries(MyString("Z"), kSub, Index(0));
    ASSERT_FALSE(announced.texts.empty());
    EXPECT_EQ(announced.texts.back(), std::string(60, 'Z'));
}

TEST_F(StringOverHandler, WithoutAHelperFieldsAreInvalidAndFormulasTheirInvalidValue)
{
    ConfigurableString string(StringOf({Field(kToPatient, kPatient), Text("|"), Formula("1 + 1")}), nullptr, nullptr,
                              MyArray<TableId>(), Callback<MyString>());
    EXPECT_FALSE(string.IsRegistered());
    EXPECT_EQ(S(string.GetValue(true, Parents())), "<invalide>|N/A");
}

// Mended: a failed construction leaves nothing with the handler nor on the records' banks
// (the sanitizer sees any later call into the freed string).
TEST_F(StringOverHandler, AFailedConstructionLeavesNothingRegistered)
{
    Entry unknownType = Field(kToPatient, kPatient);
    unknownType.field.type = ConfigurableWindow::FieldType::FromRaw(987654);
    struct Case {
        std::vector<Entry> entries;
        MyArray<TableId> parents;
        std::string error;
    } cases[] = {
        {{Field(kToPatient, kPatient), Field(kRoot, kPatient)}, TablesOf({kPatient, kPatient}), "Element already exists"},
        {{Field(kRoot, kPatient), Field(kToPatient, kPatient), unknownType}, TablesOf({kPatient}), "Element not found"},
    };
    for (const Case& c : cases) {
        Announced announced;
        EXPECT_EQ(Raised([&] {
                      ConfigurableString string(StringOf(c.entries), nullptr, helper.get(), c.parents, announced.Make());
                  }),
                  c.error);
        Record(kToPatient, kPatient).SetTextEntries(MyString("Autre"), kSub, Index(0));
        helper->RefreshStrings();
        handler->OnListResultRefreshed();
        EXPECT_EQ(announced.texts, Texts{});
    }
}

// --- functions over the handler's records ---------------------------------------------------

MyString Evaluate(ConfigurableWindowDataHandlerHelper& helper, const char* text)
{
    MathFormula formula(FormulaOf(text, {}));
    return formula.GetValue(nullptr, helper);
}

TEST_F(StringOverHandler, GetIdWritesTheRootRecordsSynchronisedIdentity)
{
    const DbId id = Record(kRoot, kConsultation).GetConfigurableWindowData();
    const std::string expected =
        id.HasDbSyncFK() ? std::to_string(id.GetBackupVersion()) + "-" + std::to_string(id.GetClientID()) + "-" +
                               std::to_string(id.GetLocalId())
                         : "N/A";
    EXPECT_EQ(S(Evaluate(*helper, "get_id()")), expected);

    // Mended: both 64-bit parts in full, where they were cut to 32 bits. A record no row object
    // holds yet, so the identity written underneath is the one read.
    ASSERT_TRUE(id.HasDbSyncFK());
    const DbId unheld = StoredRecord(kConsultation, "Visite 2");
    Run("UPDATE ConfigurableWindowTableData SET DbSyncFKBackupVersion = 5000000007, DbSyncFKClientUniqueId = "
        "-6000000042 WHERE entry_id = " + std::to_string(unheld.GetId()));
    ConfigurableWindowDataHandler wide(kConsultation, DbId(unheld.GetId()), false, Links(), nullptr, AddCallback(),
                                       AddCallback(), Defaults());
    ConfigurableWindowDataHandlerHelper wideHelper(wide, RelationPath(), kConsultation, false);
    EXPECT_EQ(S(Evaluate(wideHelper, "get_id()")), "5000000007--6000000042-" + std::to_string(unheld.GetId()));

    ConfigurableWindowDataHandler fresh(kConsultation, DbId(DbId::NEW_ID), false, Links(), nullptr, AddCallback(),
                                        AddCallback(), Defaults());
    ConfigurableWindowDataHandlerHelper freshHelper(fresh, RelationPath(), kConsultation, false);
    EXPECT_EQ(S(Evaluate(freshHelper, "get_id()")), "N/A");
}

TEST_F(StringOverHandler, GetTableValueTakesTheFirstHandledDefinitionWithAValue)
{
    const auto list = ConfigurableWindow::TableValueId::From(7);
    // The patient's table link 0/0 names an entry; the value list holds "72 kg" for it.
    ConfigurableWindowTableContentAccess content;
    content.SetTableId(kPatient);
    content.SetSubTableId(kSub);
    content.SetSubTableIndex(Index(0));
    content.SetName(MyString("%s", "Adulte"));
    content.Save(true);
    const DbId entry = content.GetConfigurableWindowTableContentID();
    auto define = [](const TableId& table, const ConfigurableWindow::TableValueId& value) {
        ConfigurableWindowTableTypeTableValueAccess definition;
        definition.SetTableId(table);
        definition.SetSubTableId(kSub);
        definition.SetSubTableIndex(Index(0));
        definition.SetValueId(value);
        definition.SetName(MyString("%s", "Poids"));
        definition.Save(true);
    };
    EXPECT_EQ(S(Evaluate(*helper, "get_table_value(\"Poids\")")), "N/A");
    define(kOutside, list);  // a table the handler does not handle: skipped
    define(kPatient, list);  // the patient links to no entry yet: no value
    EXPECT_EQ(S(Evaluate(*helper, "get_table_value(\"Poids\")")), "N/A");
    Record(kToPatient, kPatient).SetTableEntries(entry, kSub, Index(0));
    ConfigurableWindowTableDataTableValueAccess value;
    value.SetValueId(list);
    value.SetTableEntry(entry);
    value.SetValue(MyString("%s", "72 kg"));
    value.Save(true);
    EXPECT_EQ(S(Evaluate(*helper, "get_table_value(\"Poids\")")), "72 kg");
    EXPECT_EQ(S(Evaluate(*helper, "get_table_value(\"Taille\")")), "N/A");
    EXPECT_EQ(S(Evaluate(*helper, "get_table_value(3)")), "N/A");
    // No result list in this window: invalid, and the formula follows list refreshes.
    MathFormula count(FormulaOf("count()", {}));
    EXPECT_EQ(S(count.GetValue(nullptr, *helper)), "N/A");
    EXPECT_TRUE(count.UsesListResults());
}

}  // namespace
