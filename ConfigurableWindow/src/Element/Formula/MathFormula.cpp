/*
 * Turns a stored formula record into a parsed expression, binds its variables to record fields and
 * writes the computed value as text. ReadFields fills the plain members, after which the caller
 * builds a new parser from m_formula, so text and parser have to change together. For an
 * evaluation, ReadVariables fills a table of named values through ReadField, Evaluate hands that
 * table to the parser, and FormatValue turns the answer into text according to the configured
 * type. IsFieldUsed serves the opposite direction, telling whether a changed field feeds one of
 * the variables.
 */
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

using Value = MathFormulaParser::VariableValue_t;

// Truncation toward zero, with the x86 conversion's answer for what a 32-bit integer cannot hold.
int32_t TruncateToInt32(double number)
{
    // The condition is negated so that not-a-number, for which both comparisons are false, also
    // takes this branch. The bounds are exclusive: -2147483648.9 passes and truncates to
    // -2147483648, while 2147483648.0 is refused. The test has to precede the cast, which C++
    // leaves undefined for a value out of range.
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

}  // namespace

void MathFormula::Variable_t::Serialise(Buffer& target) const
{
    // The field goes before the name, the order in which Deserialise takes them back.
    field.Serialise(target);
    name.Serialise(target);
}

void MathFormula::Variable_t::Deserialise(const Buffer& source)
{
    field.Deserialise(source);
    name.Deserialise(source);
}

MathFormula::MathFormula(const Buffer& stored)
{
    // The fields come first, because the parser is built from the m_formula that this call fills.
    ReadFields(stored);
    m_parser = std::make_unique<MathFormulaParser>(m_formula);
}

// The parser is held by a unique_ptr and cannot be shared, so the copy parses the text again for
// itself. The list-results flag is carried over with the rest.
MathFormula::MathFormula(const MathFormula& other)
    : m_type(other.m_type), m_variables(other.m_variables), m_formula(other.m_formula),
      m_invalidValue(other.m_invalidValue), m_nbDecimals(other.m_nbDecimals),
      m_parser(std::make_unique<MathFormulaParser>(other.m_formula)), m_usesListResults(other.m_usesListResults)
{
}

MathFormula& MathFormula::operator=(const MathFormula& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_variables = other.m_variables;
    m_formula = other.m_formula;
    m_invalidValue = other.m_invalidValue;
    m_nbDecimals = other.m_nbDecimals;
    m_parser = std::make_unique<MathFormulaParser>(m_formula);
    m_usesListResults = other.m_usesListResults;
    return *this;
}

MathFormula::~MathFormula() = default;

void MathFormula::Load(const Buffer& stored)
{
    ReadFields(stored);
    m_parser = std::make_unique<MathFormulaParser>(m_formula);
}

void MathFormula::SetFormula(const MyString& formula)
{
    m_formula = formula;
    m_parser = std::make_unique<MathFormulaParser>(m_formula);
}

// Fills the members only and leaves m_parser as it was, so a caller has to rebuild the parser
// afterwards.
void MathFormula::ReadFields(const Buffer& stored)
{
    // These locals start as the defaults and reach the members only at the end, whichever way the
    // reading goes.
    int32_t type = INTEGER_TYPE;
    MyArray<Variable_t> variables;
    MyString formula;
    MyString invalidValue("%s", "N/A");
    int32_t nbDecimals = 2;
    try {
        uint32_t version = 0;
        // With nothing left to read, version stays 0, differs from SERIALISATION_VERSION, and the
        // defaults stand.
        if (stored.GetRemainingReadSize() > 0) {
            stored >> version;
        }
        if (version == SERIALISATION_VERSION) {
            // The second set of locals keeps a record that breaks off midway from mixing with the
            // defaults: if the type reads as 1 but the variables then raise, the result is still
            // the integer type.
            int32_t readType = 0;
            MyArray<Variable_t> readVariables;
            MyString readFormula, readInvalidValue;
            int32_t readDecimals = 0;
            stored >> readType;
            readVariables.Deserialise(stored);
            readFormula.Deserialise(stored);
            readInvalidValue.Deserialise(stored);
            stored >> readDecimals;
            type = readType;
            variables = readVariables;
            formula = readFormula;
            invalidValue = readInvalidValue;
            nbDecimals = readDecimals;
        }
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    m_type = type;
    m_variables = variables;
    m_formula = formula;
    m_invalidValue = invalidValue;
    m_nbDecimals = nbDecimals;
}

void MathFormula::Serialise(const MathFormula& formula, Buffer& target)
{
    // The order of writing must stay that of ReadFields, since the form carries no field markers.
    target << SERIALISATION_VERSION << formula.m_type;
    formula.m_variables.Serialise(target);
    formula.m_formula.Serialise(target);
    formula.m_invalidValue.Serialise(target);
    target << formula.m_nbDecimals;
}

bool MathFormula::ReadField(ConfigurableWindowDataAccess& record, const Configuration::FieldEntry_t& field,
                            Value& value)
{
    const FieldType& type = field.type;  // equality ignores the save-history flag
    if (type == Configuration::IntegerFieldType || type == Configuration::FloatFieldType ||
        type == Configuration::BitwiseBoolFieltType) {
        const MyString text = record.GetTextEntries(field.subTableId, field.subTableIndex);
        value.type = Value::NUMBER;
        value.number = text.GetDouble();  // 0 for a text that is no number
        return true;
    }
    if (type == Configuration::BoolFieldType) {
        value.type = Value::NUMBER;
        // Only the exact text "1" counts as true; an empty or different text gives 0.
        value.number = record.GetTextEntries(field.subTableId, field.subTableIndex) == "1" ? 1.0 : 0.0;
        return true;
    }
    if (type == Configuration::TextFieldType || type == Configuration::MultilineTextFieldType ||
        type == Configuration::FormattedTextFieldType || type == Configuration::EMailFieldType ||
        type == Configuration::PhoneFieldType || type == Configuration::FaxFieldType ||
        type == Configuration::PhoneticTextFieldType || type == Configuration::TableFieldType) {
        value = Value(Configuration::GetStringValue(record, type, field.subTableId, field.subTableIndex, 0));
        return true;
    }
    if (type == Configuration::DateFieldType) {
        value = Value(record.GetDateEntries(field.subTableId, field.subTableIndex));
        return true;
    }
    if (type == Configuration::OptionalDateFieldType) {
        value = Value(record.GetOptionalDateEntries(field.subTableId, field.subTableIndex));
        return true;
    }
    if (type == Configuration::TimeFieldType) {
        value = Value(record.GetTimeEntries(field.subTableId, field.subTableIndex));
        return true;
    }
    // `value` is untouched here, and ReadVariables reacts to the false by dropping the name.
    return false;
}

bool MathFormula::ReadVariables(const AccessorOf_t& accessorOf, MathFormulaParser::VariableTable_t& variables) const
{
    for (uint32_t i = 0; i < m_variables.GetSize(); ++i) {
        const Variable_t& variable = m_variables.GetElement(i);
        if (!variable.field.valid)
            continue;
        ConfigurableWindowDataAccess* record = accessorOf(variable.field.path, variable.field.tableId);
        if (record == nullptr)
            continue;
        // Two variables of one name make the formula invalid rather than raise.
        if (variables.Exists(variable.name)) {
            // The repeated name only matters if its field can be read. With two variables "x", a
            // number then an image, the image is skipped and "x" keeps the number; with two
            // numbers the result is false.
            Value ignored;
            if (ReadField(*record, variable.field, ignored))
                return false;
            continue;
        }
        // Read in place: a value is large to copy.
        Value& value = variables.Insert(variable.name, Value());
        // The placeholder inserted above has to go, or the name would look bound to a default
        // value. Its removal also frees the name for a later variable.
        if (!ReadField(*record, variable.field, value))
            variables.Remove(variable.name);
    }
    return true;
}

MyString MathFormula::Evaluate(const MathFormulaParser::VariableTable_t& variables, ConfigurableWindow* window,
                               ConfigurableWindowDataHandlerHelper& helper)
{
    // The formula passes itself along, which gives the functions called by the expression access
    // to it.
    return FormatValue(m_parser->EvaluateExpression(variables, window, helper, *this));
}

MyString MathFormula::FormatValue(const Value& value) const
{
    switch (value.type) {
    case Value::TEXT:
        return value.text;
    case Value::NUMBER:
        // The configured type affects numbers alone. With 2 decimals, 3.14159 gives "3" as
        // integer, "3.14" as float and "3.1" as scientific, where the count means significant
        // digits.
        switch (m_type) {
        case INTEGER_TYPE: return MyString("%d", TruncateToInt32(value.number));
        case FLOAT_TYPE: return WriteFormulaNumber(value.number, std::chars_format::fixed, m_nbDecimals);
        case SCIENTIFIC_TYPE: return WriteFormulaNumber(value.number, std::chars_format::general, m_nbDecimals);
        default: return m_invalidValue;
        }
    case Value::DATE:
        return value.date.ToString();
    case Value::HOUR:
        return value.hour.ToString(false);
    default:
        return m_invalidValue;
    }
}

bool MathFormula::IsFieldUsed(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                              const SubTableId& subTableId, const SubTableIndex& subTableIndex) const
{
    for (uint32_t i = 0; i < m_variables.GetSize(); ++i) {
        const Configuration::FieldEntry_t& field = m_variables.GetElement(i).field;
        if (!field.valid || !(field.path == path) || field.tableId != table || field.subTableId != subTableId ||
            field.subTableIndex != subTableIndex)
            continue;
        // The same sub-table id and index may occur under another storage type, so the field's
        // type is looked up to learn which storage it uses.
        const MyArray<Configuration::FieldTypeInfo>& types = Configuration::GetAllFieldTypes();
        for (uint32_t t = 0; t < types.GetSize(); ++t) {
            if (types.GetElement(t).id == field.type && types.GetElement(t).storageType == storage)
                return true;
        }
    }
    return false;
}

MyString MathFormula::GetFormulaText(const Buffer& stored)
{
    // Builds a whole temporary formula, parser included, reading from the current position of
    // `stored`.
    return MathFormula(stored).m_formula;
}

}  // namespace ConfigurableWindow
