#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"

#include <algorithm>

namespace ConfigurableWindow {

MyString WriteFormulaNumber(double number, std::chars_format format, int32_t decimals)
{
    char text[1024];
    const int precision = std::clamp(decimals, 0, 340);
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, number, format, precision);
    return MyString::OfBytes(text, static_cast<uint32_t>(written.ptr - text));
}

void RegisterBuiltInFormulaFunctions(MathFormulaParser::FunctionTable_t& functions)
{
    (void)functions;
}

}  // namespace ConfigurableWindow
