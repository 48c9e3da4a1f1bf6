#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class ConfigurableWindowDataAccess;
class wxWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorGlobalData_t;

// One configured formula: its text, the variables that bind names to record fields, how a
// number result is written and the text shown when it cannot be computed. Parsed once per
// construction, assignment or Load; evaluated any number of times. GUI thread only.
//
// Stored form (little-endian 32-bit words): 433973, type, the variables as an array (version
// 1, count, each a field reference then a name), formula text, invalid-value text, decimals.
// An empty, foreign or damaged form reads as the defaults: integer type, no variables, empty
// formula, "N/A", 2 decimals.
class MathFormula {
public:
    static constexpr uint32_t SERIALISATION_VERSION = 433973;
    static constexpr int32_t INTEGER_TYPE = 0;     // "Entier"
    static constexpr int32_t FLOAT_TYPE = 1;       // "Flottant"
    static constexpr int32_t SCIENTIFIC_TYPE = 2;  // "Scientifique"

    // A name bound to a record field. A variable whose field is not set stays unbound.
    class Variable_t : public Serialisable {
    public:
        Variable_t() = default;
        Variable_t(const Configuration::FieldEntry_t& field, const MyString& name) : field(field), name(name) {}

        void Serialise(Buffer& target) const override;
        // Raises as the field reference and the text do; no version word of its own.
        void Deserialise(const Buffer& source) override;

        Configuration::FieldEntry_t field;
        MyString name;
    };

    // The record access that holds a field reached along `path` to `table`, or null when none
    // does (the variable then stays unbound).
    using AccessorOf_t = std::function<ConfigurableWindowDataAccess*(const RelationPath& path, const TableId& table)>;

    // Reads the stored form at the read position of `stored`; the list-results flag is clear.
    explicit MathFormula(const Buffer& stored);
    MathFormula(const MathFormula& other);
    MathFormula& operator=(const MathFormula& other);
    ~MathFormula();

    // Reads a new stored form and parses its text; the list-results flag is kept.
    void Load(const Buffer& stored);
    static void Serialise(const MathFormula& formula, Buffer& target);

    // Adds to `variables` (empty on entry) the values read from the records `accessorOf`
    // gives, by field type. False when two read variables share a name (the formula is then
    // invalid). Errors of the record accesses pass through.
    bool ReadVariables(const AccessorOf_t& accessorOf, MathFormulaParser::VariableTable_t& variables) const;
    // The value of one field for a variable, by its type (the save-history flag aside); false
    // for a type the formula does not read (images, date-times, plug-in types).
    static bool ReadField(ConfigurableWindowDataAccess& record, const Configuration::FieldEntry_t& field,
                          MathFormulaParser::VariableValue_t& value);
    // Evaluates with `variables` and writes the result as text (FormatValue).
    MyString Evaluate(const MathFormulaParser::VariableTable_t& variables, ConfigurableWindow* window,
                      ConfigurableWindowDataHandlerHelper& helper);
    // A result as shown: a text as is; a number by the type (integer: truncated toward zero,
    // -2147483648 outside the 32-bit range, for infinities and not-a-number; float and
    // scientific: the decimals as printf's %.Nf and %.Ng write them, always with a point); a
    // date "dd-mm-yyyy"; an hour "hhhmm"; an invalid value, or a number under an unknown type,
    // the invalid-value text.
    MyString FormatValue(const MathFormulaParser::VariableValue_t& value) const;

    // --- over the window's data handler (defined in the GUI library) --------------------------
    // The formula's value as text: the variables read from the records the helper handles
    // (a variable whose path and table the helper does not handle stays unbound), evaluated
    // with `window` (may be null) and written as FormatValue does; the invalid-value text
    // when two read variables share a name. Errors of the record accesses and of the
    // functions pass through. Installs the functions over the data handler on first use.
    MyString GetValue(ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper);
    // Asks the helper's handler to watch, by the helper's corrected path, the sub-table of
    // each variable with a set field; true when it watches any. Raises the registry's
    // InvalidParameter ("Get", "Element not found") for a field type the configuration does
    // not know.
    bool RegisterMonitoredFields(ConfigurableWindowDataHandlerHelper& helper) const;
    // IsFieldUsed for a change reported by the handler, whose path is the helper's corrected
    // one (the helper's base path followed by the variable's own).
    bool IsFieldUsed(const ConfigurableWindowDataHandlerHelper& helper, const RelationPath& correctedPath,
                     const TableId& table, const DbStorageType& storage, const SubTableId& subTableId,
                     const SubTableIndex& subTableIndex) const;

    // True when a variable with a set field has that very path, table, sub-table and index and
    // a field type of that storage type. A field type the configuration does not know matches
    // nothing.
    bool IsFieldUsed(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                     const SubTableId& subTableId, const SubTableIndex& subTableIndex) const;

    // Set by the functions over the window's list results; never cleared, not stored.
    void SetUsesListResults() { m_usesListResults = true; }
    bool UsesListResults() const { return m_usesListResults; }

    // The designer's modal editor of one record (MathFormulaEditor.h, in the GUI library).
    class Editor;
    // Reads the record stored in `stored` (from its start; an unreadable one as the defaults)
    // and lets the designer change it, choosing variables' fields from `table` and the tables
    // reached from it. On OK `stored` becomes the changed record's form and the result is
    // true; otherwise `stored` is left as it was. Defined in the GUI library.
    static bool Edit(wxWindow* parent, const TableId& table, Buffer& stored);

    // The formula text of a stored form (empty for an unreadable one).
    static MyString GetFormulaText(const Buffer& stored);
    // The one-line JSON description of a stored form; texts in Base64, fields by the export
    // key of `globalData` (its description's path). Defined in the GUI library.
    static MyString ExportJson(const HtmlGeneratorGlobalData_t& globalData, const Buffer& stored);

    int32_t GetType() const { return m_type; }
    const MyArray<Variable_t>& GetVariables() const { return m_variables; }
    const MyString& GetFormula() const { return m_formula; }
    const MyString& GetInvalidValue() const { return m_invalidValue; }
    int32_t GetNbDecimals() const { return m_nbDecimals; }
    void SetType(int32_t type) { m_type = type; }
    void SetVariables(const MyArray<Variable_t>& variables) { m_variables = variables; }
    // Parses the new text.
    void SetFormula(const MyString& formula);
    void SetInvalidValue(const MyString& invalidValue) { m_invalidValue = invalidValue; }
    void SetNbDecimals(int32_t nbDecimals) { m_nbDecimals = nbDecimals; }

private:
    // Fills the fields from a stored form, or the defaults.
    void ReadFields(const Buffer& stored);

    int32_t m_type = INTEGER_TYPE;
    MyArray<Variable_t> m_variables;
    MyString m_formula;
    MyString m_invalidValue;
    int32_t m_nbDecimals = 2;
    std::unique_ptr<MathFormulaParser> m_parser;
    bool m_usesListResults = false;
};

}  // namespace ConfigurableWindow
