#pragma once

#include <charconv>

#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"

namespace ConfigurableWindow {

// Adds the built-in formula functions to the registry being built, in their fixed order:
// compute_age, today, short_date, day, month, year, abs, sum, count, get_id, remove_line_end,
// get_table_value, barcode, empty, valid, format, compta.
void RegisterBuiltInFormulaFunctions(MathFormulaParser::FunctionTable_t& functions);

// The functions that read the window's data handler (sum, count, get_id, get_table_value)
// stand above this layer: the GUI library installs them (MathFormula::GetValue does so on
// first use). Until then, or for an empty member, sum and count give the invalid value,
// get_id "N/A" and get_table_value the invalid value; sum and count mark the formula's
// list-results flag in any case. Returns the former set, so that a test can put it back.
// GUI thread.
struct WindowFormulaFunctions_t {
    MathFormulaParser::Function_t sum = nullptr;
    MathFormulaParser::Function_t count = nullptr;
    MathFormulaParser::Function_t getId = nullptr;
    MathFormulaParser::Function_t getTableValue = nullptr;
};
WindowFormulaFunctions_t RegisterWindowFormulaFunctions(const WindowFormulaFunctions_t& functions);

// sum(column) over rows of a result list, each row's first cell before the shown columns:
// the total of cell column + 1 of every row (commas read as points; a cell that is not a
// number adds nothing; no rows give 0). Anything but one number argument, a negative column
// or a row without that cell gives the invalid value.
MathFormulaParser::VariableValue_t SumListResults(const MyArray<MyArray<MyString>>& rows,
                                                   const MyArray<MathFormulaParser::VariableValue_t>& arguments);
// count() over the same rows: their number; any argument gives the invalid value.
MathFormulaParser::VariableValue_t CountListResults(const MyArray<MyArray<MyString>>& rows,
                                                     const MyArray<MathFormulaParser::VariableValue_t>& arguments);

// A number as printf writes it with "%.<decimals>f" (fixed) or "%.<decimals>g" (general) in
// the C locale, whatever the process locale. Decimals are taken between 0 and 340.
MyString WriteFormulaNumber(double number, std::chars_format format, int32_t decimals);

}  // namespace ConfigurableWindow
