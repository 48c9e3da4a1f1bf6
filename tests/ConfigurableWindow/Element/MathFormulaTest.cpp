/*
 * Checks the formula record around the language: its stored bytes, its defaults, copies, the text
 * written for a result, its JSON description and the fields it uses. The first group of tests
 * builds records either with setters or from bytes written by hand and compares the two views. The
 * second group stores a table type, opens a record of it and lets the formula read its variables
 * from there before evaluating. In both, a value that cannot be had ends as the invalid text of
 * the formula, not as an exception.
 */
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "FormulaTestSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "Utilities/Base64.h"

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::HtmlGeneratorGlobalData_t;
using ConfigurableWindow::MathFormula;
using ConfigurableWindow::MathFormulaParser;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Value = MathFormulaParser::VariableValue_t;

namespace {

// Little-endian bytes of a stored form, written out by hand.
class Bytes {
public:
    // Shifting puts the lowest byte first whatever the machine's own byte order: 433973 is 0x69F35
    // and becomes 35 9F 06 00. The object is returned so that calls can be chained in the order of
    // the stored form.
    Bytes& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes& Byte(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    // A text is a fixed word, its length in bytes and the bytes themselves, without a terminating
    // zero.
    Bytes& Text(const char* text)
    {
        Word(0xA3E06).Word(static_cast<uint32_t>(std::strlen(text)));
        for (const char* p = text; *p != '\0'; ++p)
            m_bytes.push_back(static_cast<uint8_t>(*p));
        return *this;
    }
    Buffer ToBuffer() const
    {
        Buffer buffer;
        buffer.PushPod(static_cast<uint32_t>(m_bytes.size()), m_bytes.data());
        return buffer;
    }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// The path has exactly one step, so two fields that differ in the relation alone have different
// paths.
Configuration::FieldEntry_t Field(uint32_t relation, FieldType type, int32_t table, int32_t subTable, uint32_t index)
{
    RelationPath path;
    path.AddElement(ConfigurableWindow::RelationPathStep_t(RelationId::From(relation), true));
    return Configuration::FieldEntry_t(path, type, TableId::From(table), SubTableId::From(subTable),
                                       SubTableIndex::From(index));
}

// Type 1, one variable x on an integer field (relation 7 forward, table 5, bank 2, index 3),
// formula x*2, invalid value "?", 3 decimals.
Bytes SampleForm()
{
    Bytes bytes;
    // Format word, formula type, array version and number of variables. A record with no variables
    // has the same four words, ending in 0.
    bytes.Word(433973).Word(1).Word(1).Word(1);
    // One byte says that the field is set; then comes its path with a single step, relation 7 and
    // a direction byte.
    bytes.Byte(1).Word(0xE63394DB).Word(1).Word(1).Word(7).Byte(1);
    // The integer field type is stored as a negative number, so it goes out as its unsigned 32-bit
    // pattern. Table, bank, index and the variable's name follow.
    bytes.Word(static_cast<uint32_t>(-14)).Word(5).Word(2).Word(3).Text("x");
    bytes.Text("x*2").Text("?").Word(3);
    return bytes;
}

// The same record as SampleForm, made with the setters. The two must be changed together, since
// the tests compare one with the other.
MathFormula Sample()
{
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    MyArray<MathFormula::Variable_t> variables;
    variables.AddElement(MathFormula::Variable_t(Field(7, Configuration::IntegerFieldType, 5, 2, 3), "x"));
    formula.SetVariables(variables);
    formula.SetFormula("x*2");
    formula.SetInvalidValue("?");
    formula.SetNbDecimals(3);
    return formula;
}

// These are the values of a record loaded from an empty buffer; the label names the failing input,
// as the helper is called in a loop.
void ExpectDefaults(const MathFormula& formula, const char* label)
{
    EXPECT_EQ(formula.GetType(), 0) << label;
    EXPECT_EQ(formula.GetVariables().GetSize(), 0u) << label;
    EXPECT_EQ(formula.GetFormula(), "") << label;
    EXPECT_EQ(formula.GetInvalidValue(), "N/A") << label;
    EXPECT_EQ(formula.GetNbDecimals(), 2) << label;
}

TEST(FormulaRecord, StoredFormByteForByte)
{
    Buffer written;
    MathFormula::Serialise(Sample(), written);
    // Comparing with bytes written by hand, and not just reading back what was written, catches a
    // change made to writer and reader alike, which would make older stored forms unreadable.
    EXPECT_EQ(written, SampleForm().ToBuffer());

    const MathFormula read(SampleForm().ToBuffer());
    EXPECT_EQ(read.GetType(), 1);
    ASSERT_EQ(read.GetVariables().GetSize(), 1u);
    const MathFormula::Variable_t& x = read.GetVariables().GetElement(0);
    EXPECT_EQ(x.name, "x");
    EXPECT_TRUE(x.field.valid);
    EXPECT_EQ(x.field.type, Configuration::IntegerFieldType);
    EXPECT_EQ(x.field.tableId, TableId::From(5));
    EXPECT_EQ(read.GetFormula(), "x*2");
    EXPECT_EQ(read.GetInvalidValue(), "?");
    EXPECT_EQ(read.GetNbDecimals(), 3);
    // GetFormulaText takes the text straight from the stored form and must step over the variables
    // in front of it.
    EXPECT_EQ(MathFormula::GetFormulaText(SampleForm().ToBuffer()), "x*2");

    // The defaults written out: no variables, empty formula, "N/A".
    Buffer defaults;
    // Loading an empty buffer and writing it again gives a full form, not an empty one.
    MathFormula::Serialise(MathFormula(Buffer()), defaults);
    Bytes expected;
    expected.Word(433973).Word(0).Word(1).Word(0).Text("").Text("N/A").Word(2);
    EXPECT_EQ(defaults, expected.ToBuffer());
}

TEST(FormulaRecord, UnreadableFormsGiveTheDefaults)
{
    const Buffer full = SampleForm().ToBuffer();
    Buffer foreign = SampleForm().ToBuffer();
    const uint32_t otherWord = 433974;
    // Just the first word is overwritten, so the rest of the form stays readable and the refusal
    // can come from that word alone.
    std::memcpy(const_cast<uint8_t*>(foreign.GetDataPtr()), &otherWord, 4);
    Buffer badArray;
    // Format word, type 1, array version 2, no elements. The type was read before the array
    // failed, yet it must go back to 0.
    badArray << uint32_t{433973} << int32_t{1} << uint32_t{2} << uint32_t{0};
    ExpectDefaults(MathFormula(Buffer()), "empty");
    ExpectDefaults(MathFormula(foreign), "another first word");
    ExpectDefaults(MathFormula(badArray), "array version 2");
    // The full form is 83 bytes, so the cuts run 1, 6, 11 up to 81. At 81 nothing but half of the
    // last word is missing, and still no part of the record may keep a loaded value.
    for (uint32_t cut = 1; cut < full.GetSize(); cut += 5) {
        Buffer shortForm;
        shortForm.PushPod(cut, full.GetDataPtr());
        ExpectDefaults(MathFormula(shortForm), ("cut at " + std::to_string(cut)).c_str());
        EXPECT_EQ(MathFormula::GetFormulaText(shortForm), "");
    }
}

TEST(FormulaRecord, CopiesParseTheirOwnTextAndCarryTheFlag)
{
    MathFormula original = Sample();
    original.SetUsesListResults();
    MathFormula copy(original);
    EXPECT_TRUE(copy.UsesListResults());
    MathFormula assigned{Buffer()};
    assigned = original;
    EXPECT_TRUE(assigned.UsesListResults());
    // Changing the original after the copies are made shows whether they share a parsed formula:
    // with x = 2 the copy must still give 2 * 2 and the original 2 * 3, both with three decimals.
    original.SetFormula("x*3");
    MathFormulaParser::VariableTable_t variables;
    variables.Insert("x", Value(2.0));
    EXPECT_EQ(copy.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "4.000");
    EXPECT_EQ(original.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "6.000");
    // Load keeps the flag; the flag is never stored.
    assigned.Load(Buffer());
    EXPECT_TRUE(assigned.UsesListResults());
    Buffer stored;
    MathFormula::Serialise(original, stored);
    EXPECT_FALSE(MathFormula(stored).UsesListResults());
}

TEST(FormulaRecord, WritesResultsByType)
{
    struct Case {
        int32_t type;
        int32_t decimals;
        const char* formula;
        const char* expected;
    };
    // Integer results are cut toward zero, so -2.7 gives -2 and 2147483647.9 still fits. Infinity,
    // NaN and anything outside 32 bits give -2147483648, since C++ leaves such a cast undefined.
    // For type 2 the decimals count significant digits: 12345 with 2 gives 1.2e+04. A negative
    // count acts as 0, and an unknown type gives the invalid value. Texts, dates and hours ignore
    // the type, and an hour is written without its seconds.
    const Case cases[] = {
        {0, 2, "2.7", "2"},
        {0, 2, "-2.7", "-2"},
        {0, 2, "1/0", "-2147483648"},
        {0, 2, "-1/0", "-2147483648"},
        {0, 2, "0/0", "-2147483648"},
        {0, 2, "2147483648", "-2147483648"},
        {0, 2, "2147483647.9", "2147483647"},
        {0, 2, "-2147483648.5", "-2147483648"},
        {1, 2, "1/3", "0.33"},
        {1, 0, "2.5", "2"},
        {1, 3, "-1.5", "-1.500"},
        {2, 2, "12345", "1.2e+04"},
        {2, 3, "0.5", "0.5"},
        {1, -1, "1/3", "0"},
        {7, 2, "1", "fail"},
        {0, 2, "\"texte\"", "texte"},
        {2, 2, "\"texte\"", "texte"},
        {0, 2, "missing", "fail"},
        {0, 2, "1 +", "fail"},
        {0, 2, "d", "03-04-2020"},
        {0, 2, "h", "10h30"},
    };
    MathFormulaParser::VariableTable_t variables;
    variables.Insert("d", Value(MyDate(3, 4, 2020)));
    variables.Insert("h", Value(MyHour(10, 30, 45)));
    // A new formula per case keeps the settings of one case out of the next.
    for (const Case& c : cases) {
        MathFormula formula{Buffer()};
        formula.SetType(c.type);
        formula.SetNbDecimals(c.decimals);
        formula.SetInvalidValue("fail");
        formula.SetFormula(c.formula);
        EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), c.expected)
            << c.type << " " << c.decimals << " " << c.formula;
    }
}

TEST(FormulaRecord, JsonDescription)
{
    MathFormula formula = Sample();
    MyArray<MathFormula::Variable_t> variables = formula.GetVariables();
    // A second variable on another relation shows the separator in the list and that the entries
    // keep their order.
    variables.AddElement(MathFormula::Variable_t(Field(8, Configuration::TextFieldType, 6, 1, 0), "nom"));
    formula.SetVariables(variables);
    Buffer stored;
    MathFormula::Serialise(formula, stored);
    // Fields by the export key of the description being generated, under its path.
    HtmlGeneratorGlobalData_t key;
    // The export key depends on the path under which the description is generated, so the key
    // object must carry one for this test to notice if ExportJson ignored it.
    key.relationPath.AddElement(ConfigurableWindow::RelationPathStep_t(RelationId::From(3), true));
    const std::string first = key.ExportField(variables.GetElement(0).field).GetCString();
    const std::string second = key.ExportField(variables.GetElement(1).field).GetCString();
    // If the two keys were equal, or the same as those made without a path, the comparison below
    // would pass for a wrong field or a lost path.
    ASSERT_NE(first, second);
    ASSERT_NE(first, std::string(HtmlGeneratorGlobalData_t().ExportField(variables.GetElement(0).field).GetCString()));
    // Texts go out in Base64, so a quote or backslash in a formula or a name cannot break the
    // JSON; the field keys are written as they are.
    const std::string expected = std::string("{\"type\":1,\"formula\":\"") + Base64::EncodeStr("x*2").GetCString() +
                                 "\",\"invalid_value\":\"" + Base64::EncodeStr("?").GetCString() +
                                 "\",\"nb_decimals\":3,\"variables\":[{\"field\":\"" + first + "\",\"name\":\"" +
                                 Base64::EncodeStr("x").GetCString() + "\"},{\"field\":\"" + second +
                                 "\",\"name\":\"" + Base64::EncodeStr("nom").GetCString() + "\"}]}";
    EXPECT_EQ(std::string(MathFormula::ExportJson(key, stored).GetCString()), expected);
    // An empty buffer is described with the default values instead of giving an empty description.
    EXPECT_EQ(std::string(MathFormula::ExportJson(key, Buffer()).GetCString()),
              std::string("{\"type\":0,\"formula\":\"\",\"invalid_value\":\"") + Base64::EncodeStr("N/A").GetCString() +
                  "\",\"nb_decimals\":2,\"variables\":[]}");
}

TEST(FormulaRecord, IsFieldUsedMatchesASetFieldExactly)
{
    MathFormula formula = Sample();
    MyArray<MathFormula::Variable_t> variables = formula.GetVariables();
    // This variable's table, bank and index are asked for below with its own path, so the flag
    // alone makes the answer false.
    Configuration::FieldEntry_t unset = Field(9, Configuration::TextFieldType, 5, 4, 0);
    unset.valid = false;
    variables.AddElement(MathFormula::Variable_t(unset, "u"));
    formula.SetVariables(variables);
    // Only the path is taken from this field; the type, table and numbers passed here play no
    // part.
    const RelationPath path7 = Field(7, Configuration::TextFieldType, 0, 0, 0).path;
    const RelationPath path9 = unset.path;
    struct Case {
        const RelationPath* path;
        int32_t table;
        ConfigurableWindow::DbStorageType storage;
        int32_t subTable;
        uint32_t index;
        bool used;
    };
    // The first case matches the variable x in everything; an integer field counts as text
    // storage. The next four change one thing each: storage, table, bank and index.
    const Case cases[] = {
        {&path7, 5, Configuration::TextStorageType, 2, 3, true},
        {&path7, 5, Configuration::TableStorageType, 2, 3, false},
        {&path7, 6, Configuration::TextStorageType, 2, 3, false},
        {&path7, 5, Configuration::TextStorageType, 1, 3, false},
        {&path7, 5, Configuration::TextStorageType, 2, 4, false},
        {&path9, 5, Configuration::TextStorageType, 4, 0, false},  // not set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formula.IsFieldUsed(*c.path, TableId::From(c.table), c.storage, SubTableId::From(c.subTable),
                                      SubTableIndex::From(c.index)),
                  c.used)
            << c.table << " " << c.subTable << " " << c.index;
    }
    // An empty path stands for the table itself and must not match a field reached through
    // relation 7.
    EXPECT_FALSE(formula.IsFieldUsed(RelationPath(), TableId::From(5), Configuration::TextStorageType,
                                     SubTableId::From(2), SubTableIndex::From(3)));
}

}  // namespace

namespace {

using ConfigurableWindow::DbStorageType;
using FormulaValue = MathFormulaParser::VariableValue_t;

// One record of a table whose first text sub-table holds a field of each kind the formula reads.
class FormulaVariables : public FacadeTest {
protected:
    static constexpr int32_t kTable = 70;

    // The order matters: the base fixture comes first, then the table type is stored, and last a
    // new record of that type is opened. The field numbers 0 to 7 given here are the ones the
    // tests pass to Slot.
    void SetUp() override
    {
        FacadeTest::SetUp();
        const DbStorageType text = Configuration::TextStorageType;
        ConfiguredTableTypes::Store(kTable, "Mesures", ConfiguredTableTypes::Layout{{0, 1}, {}, {}, {}},
                                    {{text, 0, 0, "Entier", Configuration::IntegerFieldType},
                                     {text, 0, 1, "Reel", Configuration::FloatFieldType},
                                     {text, 0, 2, "Oui", Configuration::BoolFieldType},
                                     {text, 0, 3, "Nom", Configuration::TextFieldType},
                                     {text, 0, 4, "Jour", Configuration::DateFieldType},
                                     {text, 0, 5, "Deces", Configuration::OptionalDateFieldType},
                                     {text, 0, 6, "Heure", Configuration::TimeFieldType},
                                     {text, 0, 7, "Options", Configuration::BitwiseBoolFieltType}});
        record = std::make_unique<ConfigurableWindowDataAccess>(TableId::From(kTable), DbId(DbId::NEW_ID), true);
    }
    void TearDown() override
    {
        // The record is released before the base fixture takes down what the record was opened on.
        record.reset();
        FacadeTest::TearDown();
    }
    // The caller picks the type freely, whatever the table declares for that index, which lets a
    // test ask for a type that ReadField refuses. The empty path means a field of the record
    // itself.
    Configuration::FieldEntry_t Slot(uint32_t index, FieldType type)
    {
        return Configuration::FieldEntry_t(RelationPath(), type, TableId::From(kTable), SubTableId::From(0),
                                           SubTableIndex::From(index));
    }
    void SetText(uint32_t index, const char* text)
    {
        // The text is passed as an argument of "%s", so a percent sign in it is not taken as a
        // format.
        record->SetTextEntries(MyString("%s", text), SubTableId::From(0), SubTableIndex::From(index));
    }
    FormulaValue Read(uint32_t index, FieldType type)
    {
        FormulaValue value;
        // A failed read marks the test as failed but does not stop it; the caller then gets an
        // INVALID value.
        EXPECT_TRUE(MathFormula::ReadField(*record, Slot(index, type), value));
        return value;
    }
    // The formula over `variables`, reading from the record for the table, from nothing else.
    std::string Run(const char* text, const MyArray<MathFormula::Variable_t>& variables)
    {
        MathFormula formula{Buffer()};
        formula.SetType(MathFormula::FLOAT_TYPE);
        formula.SetVariables(variables);
        formula.SetFormula(text);
        MathFormulaParser::VariableTable_t table;
        // ReadVariables asks the callback for the record behind a path and table. Null means there
        // is none, and the variable then stays without a value. The callback's table parameter
        // hides the variable table of the same name outside.
        const bool read = formula.ReadVariables(
            [this](const RelationPath& path, const TableId& table) {
                return path.GetNbElements() == 0 && table == TableId::From(kTable) ? record.get() : nullptr;
            },
            table);
        // A false return means that the variables could not be set up at all, so the formula is
        // not run and an empty value is formatted, which gives the invalid text.
        if (!read)
            return formula.FormatValue(FormulaValue()).GetCString();
        return formula.Evaluate(table, nullptr, FormulaTestSupport::NoHelper()).GetCString();
    }

    std::unique_ptr<ConfigurableWindowDataAccess> record;
};

TEST_F(FormulaVariables, FieldsAreReadByTheirType)
{
    struct NumberCase {
        uint32_t index;
        FieldType type;
        const char* stored;
        double expected;
    };
    // An integer field is not cut to a whole number: "12,5" reads as 12.5, with the comma taken as
    // a point. An empty or non-numeric text counts as 0. A bool field is 1 for "1" but 0 for "2",
    // so it is compared and not converted.
    const NumberCase numbers[] = {
        {0, Configuration::IntegerFieldType, "12,5", 12.5}, {0, Configuration::IntegerFieldType, "", 0.0},
        {0, Configuration::IntegerFieldType, "abc", 0.0},   {1, Configuration::FloatFieldType, "2.25", 2.25},
        {7, Configuration::BitwiseBoolFieltType, "5", 5.0}, {2, Configuration::BoolFieldType, "1", 1.0},
        {2, Configuration::BoolFieldType, "2", 0.0},         {2, Configuration::BoolFieldType, "", 0.0},
    };
    for (const NumberCase& c : numbers) {
        SetText(c.index, c.stored);
        const FormulaValue value = Read(c.index, c.type);
        EXPECT_EQ(value.type, FormulaValue::NUMBER) << c.stored;
        EXPECT_DOUBLE_EQ(value.number, c.expected) << c.stored;
    }
    SetText(3, "Dupont");
    EXPECT_EQ(Read(3, Configuration::TextFieldType).text, "Dupont");
    // Dates and hours are written through their own setters, not as text, so ReadField must pick
    // the matching read by the field type.
    record->SetDateEntries(MyDate(2, 5, 2021), SubTableId::From(0), SubTableIndex::From(4));
    EXPECT_EQ(Read(4, Configuration::DateFieldType).date, MyDate(2, 5, 2021));
    record->SetOptionalDateEntries(MyDate(3, 6, 2022), SubTableId::From(0), SubTableIndex::From(5));
    EXPECT_EQ(Read(5, Configuration::OptionalDateFieldType).date, MyDate(3, 6, 2022));
    record->SetTimeEntries(MyHour(9, 15, 0), SubTableId::From(0), SubTableIndex::From(6));
    EXPECT_EQ(Read(6, Configuration::TimeFieldType).hour, MyHour(9, 15, 0));
    // The save-history flag does not change how a field is read; images and date-times are not read.
    EXPECT_EQ(Read(3, FieldType::FromRaw(Configuration::TextFieldType.RawVal() - 1000000001)).text, "Dupont");
    // A refused type must also leave the output alone, so the value starts out INVALID and is
    // checked after both calls.
    FormulaValue untouched;
    EXPECT_FALSE(MathFormula::ReadField(*record, Slot(3, Configuration::ImageFieldType), untouched));
    EXPECT_FALSE(MathFormula::ReadField(*record, Slot(3, Configuration::DateTimeFieltType), untouched));
    EXPECT_EQ(untouched.type, FormulaValue::INVALID);
}

TEST_F(FormulaVariables, VariablesBindOnlySetHandledFieldsAndNamesOnce)
{
    SetText(0, "4");
    SetText(1, "0.5");
    MyArray<MathFormula::Variable_t> variables;
    variables.AddElement(MathFormula::Variable_t(Slot(0, Configuration::IntegerFieldType), "n"));
    variables.AddElement(MathFormula::Variable_t(Slot(1, Configuration::FloatFieldType), "f"));
    // 4 * 0.5 = 2, written with the default two decimals.
    EXPECT_EQ(Run("n*f", variables), "2.00");

    MyArray<MathFormula::Variable_t> unset = variables;
    Configuration::FieldEntry_t notSet = Slot(1, Configuration::FloatFieldType);
    // The field is complete and would read as 0.5; the flag alone keeps u from being bound.
    notSet.valid = false;
    unset.AddElement(MathFormula::Variable_t(notSet, "u"));
    Configuration::FieldEntry_t elsewhere = Slot(1, Configuration::FloatFieldType);
    // With a step in its path the lookup in Run answers null, so w gets no value.
    elsewhere.path.AddElement(ConfigurableWindow::RelationPathStep_t(RelationId::From(3), true));
    unset.AddElement(MathFormula::Variable_t(elsewhere, "w"));
    EXPECT_EQ(Run("n+u", unset), "N/A");
    EXPECT_EQ(Run("n+w", unset), "N/A");
    // Variables that cannot be bound harm only the formulas that name them: n+f is still 4 + 0.5 =
    // 4.50 with u and w in the list.
    EXPECT_EQ(Run("n+f", unset), "4.50");

    MyArray<MathFormula::Variable_t> twice = variables;
    // The formula below uses f, whose name is not doubled, and still fails, because a repeated
    // name refuses the whole variable list.
    twice.AddElement(MathFormula::Variable_t(Slot(1, Configuration::FloatFieldType), "n"));
    EXPECT_EQ(Run("f", twice), "N/A");  // two variables of one name: invalid, nothing raised
}

}  // namespace
