#pragma once

#include <charconv>

#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"

namespace ConfigurableWindow {

// Adds the built-in formula functions to the registry being built, in their fixed order:
// compute_age, today, short_date, day, month, year, abs, sum, count, get_id, remove_line_end,
// get_table_value, barcode, empty, valid, format, compta.
void RegisterBuiltInFormulaFunctions(MathFormulaParser::FunctionTable_t& functions);

// A number as printf writes it with "%.<decimals>f" (fixed) or "%.<decimals>g" (general) in
// the C locale, whatever the process locale. Decimals are taken between 0 and 340.
MyString WriteFormulaNumber(double number, std::chars_format format, int32_t decimals);

}  // namespace ConfigurableWindow
