/*
 * Supplies the functions a formula can call by name, and the writing of numbers as text.
 * RegisterBuiltInFormulaFunctions puts them into the table from which MathFormulaParser calls them
 * with arguments it has already evaluated. Where a function checks its arguments, a wrong count or
 * type gives a default Value, the invalid one, and not an error; empty and valid answer "0"
 * instead. The functions over the window's lists go through one shared set of pointers, which
 * RegisterWindowFormulaFunctions replaces as a whole.
 */
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "Utilities/DateUtility.h"
#include "Utilities/MyStringUtility.h"

namespace ConfigurableWindow {

namespace {

using Value = MathFormulaParser::VariableValue_t;
using Arguments = MyArray<Value>;

// True when the arguments have exactly these types in this order. Nothing is converted: the text
// "3" does not pass for a NUMBER. The sizes are compared first, so the loop cannot read past the
// arguments, and callers may use the checked positions without a further test.
bool Are(const Arguments& arguments, std::initializer_list<int32_t> types)
{
    if (arguments.GetSize() != types.size())
        return false;
    uint32_t i = 0;
    for (int32_t type : types) {
        if (arguments.GetElement(i++).type != type)
            return false;
    }
    return true;
}

// The leading decimal number of a text, as a "%lf" scan reads it; 0 when it starts with none.
double ScanNumber(const MyString& text)
{
    const char* begin = text.GetCString();
    const char* end = begin + text.Size();
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over here. It stops at the first character that cannot continue the number: " +12.5 kg"
    // gives 12.5 and "3,7" gives 3.
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec != std::errc())
        return 0.0;
    return value;
}

MyString TwoDecimals(double value) { return WriteFormulaNumber(value, std::chars_format::fixed, 2); }

Value ComputeAge(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::DATE, Value::DATE}))
        return Value();
    const MyDate& reference = arguments.GetElement(0).date;
    const MyDate& birth = arguments.GetElement(1).date;
    if (!(reference >= birth))
        return Value();
    const DateUtility::Age_t age = DateUtility::ComputeAge(reference, birth);
    const int32_t years = age.years;
    const int32_t months = age.months;
    const int64_t totalMonths = age.totalMonths;
    const int64_t totalDays = age.totalDays;
    // The order of the tests matters: the age is written in years from 16, in years and months
    // from 2, and the branches below rely on years being under 2.
    if (years >= 16)
        return Value(MyString("%d ans", years));
    if (years >= 2)
        return Value(MyString("%d ans %d mois", years, months));
    if (totalDays < 42) {
        const int32_t weeks = static_cast<int32_t>(totalDays / 7);
        const int32_t rest = static_cast<int32_t>(totalDays % 7);
        if (weeks == 0)
            return Value(MyString("%d jours", rest));
        return Value(MyString("%d semaines et %d jours", weeks, rest));
    }
    if (totalMonths <= 15) {
        // The weeks beyond the whole months are estimated with a month of 30.5 days. For 3 months
        // and 100 days, 91.5 is cut to 91 and the 9 days left make 1 week. Short months can make
        // the rest negative, as with 2 months in 59 days (59 - 61 = -2), which counts as 0 weeks.
        const int64_t beyond = totalDays - static_cast<int64_t>(static_cast<double>(totalMonths) * 30.5);
        const int32_t weeks = beyond < 0 ? 0 : static_cast<int32_t>(beyond / 7);
        return Value(MyString("%d mois et %d semaines", static_cast<int32_t>(totalMonths), weeks));
    }
    return Value(MyString("%d mois", static_cast<int32_t>(totalMonths)));
}

Value Today(const Arguments&, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    return Value(DateUtility::GetCurrentDate());
}

Value ShortDate(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::DATE}))
        return Value();
    const MyDate& date = arguments.GetElement(0).date;
    const int32_t year = date.GetYear();
    return Value(MyString("%02d/%02d/%02d", date.GetDay(), date.GetMonth(), year - (year < 2000 ? 1900 : 2000)));
}

// Part is fixed at compile time, so each instance is a plain function whose address fits the
// function table. The result is zero-padded text, so day(d) + 1 gives the invalid value: the
// parser's Binary takes numbers alone.
template <int Part>
Value DatePart(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::DATE}))
        return Value();
    const MyDate& date = arguments.GetElement(0).date;
    if constexpr (Part == 0)
        return Value(MyString("%02d", date.GetDay()));
    else if constexpr (Part == 1)
        return Value(MyString("%02d", date.GetMonth()));
    else
        return Value(MyString("%04d", date.GetYear()));
}

Value Abs(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::NUMBER}))
        return Value();
    return Value(std::fabs(arguments.GetElement(0).number));
}

// The one set behind sum, count, get_id and get_table_value. As a local static it is created on
// the first call, with its pointers null, and so does not depend on the order in which globals are
// initialised.
WindowFormulaFunctions_t& InstalledWindowFunctions()
{
    static WindowFormulaFunctions_t installed;
    return installed;
}

// The functions over the window's data handler are installed by the GUI library; until then
// they give what a formula without a window gets. sum and count mark the formula first,
// whatever follows, so that it is recomputed after each refresh of the list.
Value Sum(const Arguments& arguments, ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper,
          MathFormula& formula)
{
    formula.SetUsesListResults();
    const auto function = InstalledWindowFunctions().sum;
    return function != nullptr ? function(arguments, window, helper, formula) : Value();
}

Value Count(const Arguments& arguments, ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper,
            MathFormula& formula)
{
    formula.SetUsesListResults();
    const auto function = InstalledWindowFunctions().count;
    return function != nullptr ? function(arguments, window, helper, formula) : Value();
}

Value GetId(const Arguments& arguments, ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper,
            MathFormula& formula)
{
    const auto function = InstalledWindowFunctions().getId;
    return function != nullptr ? function(arguments, window, helper, formula) : Value(MyString("%s", "N/A"));
}

Value RemoveLineEnd(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::TEXT}))
        return Value();
    MyString text = arguments.GetElement(0).text;
    // The pair goes first, so that a Windows line end becomes one space; replacing the single
    // characters first would leave two.
    text.Replace(MyString("%s", "\r\n"), MyString("%s", " "));
    text.Replace('\r', ' ');
    text.Replace('\n', ' ');
    return Value(text);
}

Value GetTableValue(const Arguments& arguments, ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper,
                    MathFormula& formula)
{
    const auto function = InstalledWindowFunctions().getTableValue;
    return function != nullptr ? function(arguments, window, helper, formula) : Value();
}

// Interleaved 2 of 5: start 201, one character per pair of digits, stop 202 (Windows-1252
// bytes, as every text).
Value Barcode(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::TEXT}))
        return Value();
    std::string digits;
    for (const char* p = arguments.GetElement(0).text.GetCString(); *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    // Digits are coded in pairs, so an odd count gets a zero at the end: "123" is coded as "1230".
    if (digits.size() % 2 != 0)
        digits += '0';
    std::string code(1, static_cast<char>(201));
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int value = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
        // Pairs 0 to 93 become bytes 33 to 126, and 94 to 99 become 195 to 200, just below the
        // start character: 12 gives 45 and 95 gives 196. A text without digits gives the start and
        // stop characters alone.
        code += static_cast<char>(value < 94 ? value + 33 : value + 101);
    }
    code += static_cast<char>(202);
    return Value(MyString::OfBytes(code.data(), static_cast<uint32_t>(code.size())));
}

Value Empty(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    const bool empty = Are(arguments, {Value::TEXT}) && arguments.GetElement(0).text.IsEmpty();
    return Value(MyString("%s", empty ? "1" : "0"));
}

Value Valid(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    // The value itself needs no test: MathFormulaParser::EvaluateExpression does not call a
    // function when one of its arguments is invalid, but makes the whole call invalid.
    return Value(MyString("%s", arguments.GetSize() == 1 ? "1" : "0"));
}

Value Format(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    if (!Are(arguments, {Value::DATE}))
        return Value();
    const MyDate& date = arguments.GetElement(0).date;
    return Value(MyString("%d %s %04d", date.GetDay(), date.GetDisplayableMonth().GetCString(), date.GetYear()));
}

// The product of a "<mult-sum>a,b:..." footer's cells a and b of a line; 0 when the indexes
// are not two valid cell numbers.
float Product(const MyString& footer, const MyArray<MyString>& cells)
{
    // `footer` arrives with its tag removed. In "1,2: EUR" the cells are 1 and 2, counted from 0,
    // so the line "Pen|2|4.50" gives 2 * 4.5 = 9.
    const MyArray<MyString> indexes = MyStringUtility::Tokenize(footer.BeforeFirst(':'), ',');
    if (indexes.GetSize() != 2)
        return 0.0f;
    const int32_t a = indexes.GetElement(0).GetLong();
    const int32_t b = indexes.GetElement(1).GetLong();
    const int32_t last = static_cast<int32_t>(cells.GetSize()) - 1;
    if (a < 0 || a > last || b < 0 || b > last)
        return 0.0f;
    return static_cast<float>(ScanNumber(cells.GetElement(static_cast<uint32_t>(a))) *
                              ScanNumber(cells.GetElement(static_cast<uint32_t>(b))));
}

// An HTML table of the data lines with a result row of per-column totals.
Value Compta(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    // The arguments are the data lines, the header and the footer, in this order. A footer cell
    // rules its column: kSum adds the column up, kMultSum fills it with the product of two cells
    // of the line, and other text is copied to the result row.
    if (!Are(arguments, {Value::TEXT, Value::TEXT, Value::TEXT}))
        return Value();
    static const MyString kSum("%s", "<sum>");
    static const MyString kMultSum("%s", "<mult-sum>");
    const MyArray<MyString> header = MyStringUtility::Tokenize(arguments.GetElement(1).text, '|');
    const MyArray<MyString> footer = MyStringUtility::Tokenize(arguments.GetElement(2).text, '|');
    if (header.GetSize() != footer.GetSize())
        return Value();
    const MyArray<MyString> lines = MyStringUtility::Tokenize(arguments.GetElement(0).text, '\n');
    const uint32_t columns = footer.GetSize();

    MyString html("%s", "<table class='compta'><tr class='header'>");
    for (uint32_t j = 0; j < columns; ++j)
        html.Append("<th class='column_%d'>%s</th>", j, MyStringUtility::EscapeHtml(header.GetElement(j)).GetCString());
    html << "</tr>";
    std::vector<float> totals(columns, 0.0f);
    // Counts the rows written, not the lines read, so odd and even keep alternating across skipped
    // lines and into the result row.
    int32_t row = 1;
    for (uint32_t l = 0; l < lines.GetSize(); ++l) {
        const MyArray<MyString> cells = MyStringUtility::Tokenize(lines.GetElement(l), '|');
        // A line whose cell count differs from the footer's is left out and adds nothing to the
        // totals. The loop below relies on this to index the cells by column.
        if (cells.GetSize() != columns)
            continue;
        html.Append("<tr class='%s'>", row % 2 != 0 ? "odd" : "even");
        for (uint32_t j = 0; j < columns; ++j) {
            const MyString& foot = footer.GetElement(j);
            if (foot.StartsWith(kMultSum)) {
                MyString rule = foot;
                rule.Replace(kMultSum, MyString());
                const float product = Product(rule, cells);
                html.Append("<td class='column_%d'>%s%s</td>", j, TwoDecimals(product).GetCString(),
                            MyStringUtility::EscapeHtml(rule.Contains(':') ? rule.AfterFirst(':') : MyString()).GetCString());
                totals[j] += product;
            } else {
                html.Append("<td class='column_%d'>%s</td>", j, MyStringUtility::EscapeHtml(cells.GetElement(j)).GetCString());
                if (foot.StartsWith(kSum))
                    totals[j] += static_cast<float>(ScanNumber(cells.GetElement(j)));
            }
        }
        html << "</tr>";
        ++row;
    }
    html.Append("<tr class='result %s'>", row % 2 != 0 ? "odd" : "even");
    for (uint32_t k = 0; k < columns; ++k) {
        MyString foot = footer.GetElement(k);
        if (foot.StartsWith(kSum)) {
            // The total takes the place of the tag and the rest stays: a total of 12.5 before "
            // EUR" gives "12.50 EUR".
            foot.Replace(kSum, TwoDecimals(totals[k]));
        } else if (foot.StartsWith(kMultSum)) {
            foot.Replace(kMultSum, MyString());
            foot = TwoDecimals(totals[k]) << (foot.Contains(':') ? foot.AfterFirst(':') : MyString());
        }
        // Escaping comes after the tags are replaced; done earlier, it would change their angle
        // brackets and StartsWith would no longer match.
        html.Append("<td class='column_%d'>%s</td>", k, MyStringUtility::EscapeHtml(foot).GetCString());
    }
    html << "</tr></table>";
    return Value(html);
}

}  // namespace

WindowFormulaFunctions_t RegisterWindowFormulaFunctions(const WindowFormulaFunctions_t& functions)
{
    // A copy, not a reference, as the next statement overwrites the set. The sets are not merged:
    // a null member in `functions` removes the one installed before.
    const WindowFormulaFunctions_t former = InstalledWindowFunctions();
    InstalledWindowFunctions() = functions;
    return former;
}

Value SumListResults(const MyArray<MyArray<MyString>>& rows, const Arguments& arguments)
{
    if (!Are(arguments, {Value::NUMBER}))
        return Value();
    // The fraction is cut: 2.9 reads column 2. The test below is written as !(column >= 0) so that
    // it refuses a NaN too, and its upper limit keeps column + 1 within uint32_t.
    const double column = std::trunc(arguments.GetElement(0).number);
    // A negative column, or one past a row's cells, gives the invalid value instead of the
    // container's error: no formula failure raises.
    if (!(column >= 0) || column > 4294967293.0)
        return Value();
    const uint32_t cell = static_cast<uint32_t>(column) + 1;
    double total = 0;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<MyString>& row = rows.GetElement(r);
        if (cell >= row.GetSize())
            return Value();
        MyString text = row.GetElement(cell);
        text.Replace(',', '.');
        if (text.IsDouble())
            total += text.GetDouble();
    }
    return Value(total);
}

Value CountListResults(const MyArray<MyArray<MyString>>& rows, const Arguments& arguments)
{
    if (arguments.GetSize() != 0)
        return Value();
    return Value(static_cast<double>(rows.GetSize()));
}

MyString WriteFormulaNumber(double number, std::chars_format format, int32_t decimals)
{
    // The largest double has 309 digits before the point; with a sign, the point and 340 decimals
    // that makes 651 characters. std::to_chars thus cannot run out of room and its error code
    // needs no test. Raising the limit of 340 means checking this size again.
    char text[1024];
    const int precision = std::clamp(decimals, 0, 340);
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, number, format, precision);
    return MyString::OfBytes(text, static_cast<uint32_t>(written.ptr - text));
}

// Fills the table it is given instead of calling MathFormulaParser::RegisterFunction, because it
// runs inside the constructor of the object that function asks for. The names are what formulas
// contain, so renaming one makes the saved formulas that call it invalid.
void RegisterBuiltInFormulaFunctions(MathFormulaParser::FunctionTable_t& functions)
{
    functions.Insert(MyString("%s", "compute_age"), &ComputeAge);
    functions.Insert(MyString("%s", "today"), &Today);
    functions.Insert(MyString("%s", "short_date"), &ShortDate);
    functions.Insert(MyString("%s", "day"), &DatePart<0>);
    functions.Insert(MyString("%s", "month"), &DatePart<1>);
    functions.Insert(MyString("%s", "year"), &DatePart<2>);
    functions.Insert(MyString("%s", "abs"), &Abs);
    functions.Insert(MyString("%s", "sum"), &Sum);
    functions.Insert(MyString("%s", "count"), &Count);
    functions.Insert(MyString("%s", "get_id"), &GetId);
    functions.Insert(MyString("%s", "remove_line_end"), &RemoveLineEnd);
    functions.Insert(MyString("%s", "get_table_value"), &GetTableValue);
    functions.Insert(MyString("%s", "barcode"), &Barcode);
    functions.Insert(MyString("%s", "empty"), &Empty);
    functions.Insert(MyString("%s", "valid"), &Valid);
    functions.Insert(MyString("%s", "format"), &Format);
    functions.Insert(MyString("%s", "compta"), &Compta);
}

}  // namespace ConfigurableWindow
