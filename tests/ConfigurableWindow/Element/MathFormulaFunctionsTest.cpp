/*
 * Runs the formula language's built-in functions through whole formulas and compares the text that
 * comes out. A test first fills the fixture's variable table, then evaluates short formulas naming
 * those variables, so parsing, argument evaluation, the function and the writing of its result are
 * exercised together. A refused argument shows up as "#", the invalid value set on the formula,
 * which keeps it apart from a function that itself answers "0" or "N/A". The last test skips the
 * language and calls the list sum and count directly on rows built by hand.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "FormulaTestSupport.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "Utilities/DateUtility.h"

using ConfigurableWindow::MathFormula;
using ConfigurableWindow::MathFormulaParser;
using Value = MathFormulaParser::VariableValue_t;

namespace {

// The variable table lives as long as one test: gtest builds a new fixture object for each TEST_F,
// so a name inserted in one test is unknown in the next and must be inserted before Result is
// called.
class FormulaFunctions : public ::testing::Test {
protected:
    // The formula's result as its record writes it (integer type, invalid value "#").
    std::string Result(const char* text)
    {
        // An empty buffer gives a record with default settings, integer type among them, so
        // numbers come out without decimals.
        MathFormula formula{Buffer()};
        formula.SetInvalidValue("#");
        formula.SetFormula(text);
        // No window is passed, so the functions must cope with null here. The text is copied into
        // a std::string, which outlives the local formula.
        return formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()).GetCString();
    }
    void Date(const char* name, int day, int month, int year)
    {
        // The casts narrow to the widths MyDate takes; a day or month above 255 would wrap around
        // unnoticed.
        variables.Insert(name, Value(MyDate(static_cast<uint8_t>(day), static_cast<uint8_t>(month),
                                            static_cast<uint16_t>(year))));
    }
    void Text(const char* name, const char* text) { variables.Insert(name, Value(MyString::OfBytes(text, static_cast<uint32_t>(std::strlen(text))))); }

    MathFormulaParser::VariableTable_t variables;
};

struct Case {
    const char* formula;
    std::string expected;
};

TEST_F(FormulaFunctions, AgesByBand)
{
    Date("ref", 15, 3, 2024);
    Date("same", 15, 3, 2024);
    Date("days10", 5, 3, 2024);
    Date("days21", 23, 2, 2024);
    Date("days45", 30, 1, 2024);     // one full month, 45 days
    Date("short", 31, 1, 2024);      // 44 days: 1 month, weeks (44 - 30) / 7
    Date("months14", 15, 1, 2023);
    Date("months20", 15, 7, 2022);
    Date("years2", 14, 1, 2022);     // 2 years and 2 months
    Date("years15", 15, 3, 2009);
    Date("years20", 15, 3, 2004);
    Date("later", 16, 3, 2024);
    Text("text", "x");
    // The units change with the age. days10 is 10 days: 10 / 7 = 1 week, 3 days left. days21 is 6
    // days to the end of a 29-day February plus 15 in March. months14 still shows months with
    // weeks, months20 months alone, years2 (26 months) years with months, and years20 years alone.
    // A second date after the first, a missing argument or a text gives the invalid value, but
    // equal dates give 0 days.
    const Case cases[] = {
        {"compute_age(ref, same)", "0 jours"},
        {"compute_age(ref, days10)", "1 semaines et 3 jours"},
        {"compute_age(ref, days21)", "3 semaines et 0 jours"},
        {"compute_age(ref, days45)", "1 mois et 2 semaines"},
        {"compute_age(ref, short)", "1 mois et 2 semaines"},
        {"compute_age(ref, months14)", "14 mois et 0 semaines"},
        {"compute_age(ref, months20)", "20 mois"},
        {"compute_age(ref, years2)", "2 ans 2 mois"},
        {"compute_age(ref, years15)", "15 ans 0 mois"},
        {"compute_age(ref, years20)", "20 ans"},
        {"compute_age(ref, later)", "#"},
        {"compute_age(ref)", "#"},
        {"compute_age(ref, text)", "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(c.formula), c.expected) << c.formula;
}

TEST_F(FormulaFunctions, DatesAndNumbers)
{
    Date("d", 5, 3, 2024);
    Date("eve", 31, 12, 1999);
    Date("far", 1, 1, 2100);
    Date("old", 1, 1, 1899);
    Text("t", "x");
    // short_date subtracts 1900 from the older years here and 2000 from the later ones, without
    // cutting to two digits: 1999 gives 99, 2100 gives 100 and 1899 gives -1. day and month return
    // texts, since an integer formula would write a number as 5 and lose the leading zero.
    const Case cases[] = {
        {"short_date(d)", "05/03/24"},  {"short_date(eve)", "31/12/99"}, {"short_date(far)", "01/01/100"},
        {"short_date(old)", "01/01/-1"}, {"short_date(t)", "#"},          {"day(d)", "05"},
        {"month(d)", "03"},             {"year(d)", "2024"},             {"year(1)", "#"},
        {"format(d)", "5 Mars 2024"},   {"format(d, d)", "#"},           {"abs(-3)", "3"},
        {"abs(t)", "#"},                {"abs(1, 2)", "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(c.formula), c.expected) << c.formula;
    // Negative zero compares equal to zero, so an abs that negates when the value is below zero
    // would keep the sign and print "-0.00".
    variables.Insert("minusZero", Value(-0.0));
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    formula.SetFormula("abs(minusZero)");
    EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "0.00");
    // today accepts arguments and ignores them. The formula is still of float type, but that type
    // governs numbers alone, so the date is written as a date.
    formula.SetFormula("today(1, \"ignored\")");
    EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()),
              DateUtility::GetCurrentDate().ToString());
}

// empty and valid answer 0 to a wrong number of arguments instead of failing. valid(missing) is
// still invalid, because an argument without a value ends the call before the function runs.
TEST_F(FormulaFunctions, Texts)
{
    Text("ends", "a\r\nb\rc\nd");
    Text("none", "");
    Text("mixed", "1a2b3");
    Text("letters", "abc");
    Text("six", "459899");
    // barcode keeps the digits and packs them in pairs, padding an odd count with a zero: 1a2b3
    // becomes 12 and 30, written as 12 + 33 = 45 and 30 + 33 = 63. In 459899 the 45 becomes 78
    // ('N'), while 98 and 99 become 199 and 200, an offset of 101. The bytes 0xC9 and 0xCA frame
    // the result even with no digit left. In remove_line_end, a carriage return with its line feed
    // gives one space, not two.
    const Case cases[] = {
        {"remove_line_end(ends)", "a b c d"},
        {"remove_line_end(1)", "#"},
        {"barcode(mixed)", "\xC9" "-?" "\xCA"},          // 12 30: 45 and 63
        {"barcode(letters)", "\xC9\xCA"},
        {"barcode(six)", "\xC9" "N\xC7\xC8" "\xCA"},     // 45, 98 and 99 above 93
        {"barcode(12)", "#"},
        {"empty(none)", "1"},
        {"empty(letters)", "0"},
        {"empty(1)", "0"},
        {"empty()", "0"},
        {"valid(1)", "1"},
        {"valid(letters)", "1"},
        {"valid(1, 2)", "0"},
        {"valid()", "0"},
        {"valid(missing)", "#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(c.formula), c.expected) << c.formula;
}

TEST_F(FormulaFunctions, ComptaTables)
{
    // Lines end at a line feed and cells at a bar. "bad line" has one cell where the header has
    // four, so it is dropped and does not advance the odd/even classes: Poires is the second row
    // kept and gets "even". The angle brackets of the last line must come out escaped.
    Text("data", "Pommes|2|1,5|3\nbad line\nPoires|4|x|0.25\n<b>|1|2|3");
    Text("header", "Article|Qte|Prix|Total");
    // The sum mark adds its column: 2 + 4 + 1 = 7.00. The mult-sum mark with 1,3 replaces column 2
    // of the data rows by column 1 times column 3, so the stored 1,5, x and 2 never show: 2 * 3 =
    // 6.00, 4 * 0.25 = 1.00, 1 * 3 = 3.00, total 10.00.
    Text("footer", "Totaux|<sum> pieces|<mult-sum>1,3: EUR|fin");
    Text("short", "Total|<sum>");
    const std::string table =
        "<table class='compta'><tr class='header'><th class='column_0'>Article</th><th class='column_1'>Qte</th>"
        "<th class='column_2'>Prix</th><th class='column_3'>Total</th></tr>"
        "<tr class='odd'><td class='column_0'>Pommes</td><td class='column_1'>2</td>"
        "<td class='column_2'>6.00 EUR</td><td class='column_3'>3</td></tr>"
        "<tr class='even'><td class='column_0'>Poires</td><td class='column_1'>4</td>"
        "<td class='column_2'>1.00 EUR</td><td class='column_3'>0.25</td></tr>"
        "<tr class='odd'><td class='column_0'>&lt;b&gt;</td><td class='column_1'>1</td>"
        "<td class='column_2'>3.00 EUR</td><td class='column_3'>3</td></tr>"
        "<tr class='result even'><td class='column_0'>Totaux</td><td class='column_1'>7.00 pieces</td>"
        "<td class='column_2'>10.00 EUR</td><td class='column_3'>fin</td></tr></table>";
    EXPECT_EQ(Result("compta(data, header, footer)"), table);
    // A footer of two cells under a header of four refuses the whole table, as does a call with
    // two arguments.
    EXPECT_EQ(Result("compta(data, header, short)"), "#");
    EXPECT_EQ(Result("compta(data, header)"), "#");
    // A cell that does not start with a number counts 0; with two kept lines the result row is odd.
    Text("words", "a|x\nb|2");
    Text("two", "A|B");
    // The empty text before the bar still counts as a cell, so this footer matches the two-cell
    // header.
    Text("sums", "|<sum>");
    EXPECT_EQ(Result("compta(words, two, sums)"),
              "<table class='compta'><tr class='header'><th class='column_0'>A</th><th class='column_1'>B</th></tr>"
              "<tr class='odd'><td class='column_0'>a</td><td class='column_1'>x</td></tr>"
              "<tr class='even'><td class='column_0'>b</td><td class='column_1'>2</td></tr>"
              "<tr class='result odd'><td class='column_0'></td><td class='column_1'>2.00</td></tr></table>");
}

TEST_F(FormulaFunctions, ListResultsMarkTheFormula)
{
    // The functions set the flag on the formula they are handed, even when the argument is a text.
    // The default invalid value is "N/A" too, so the flag is what shows that the function was
    // reached.
    for (const char* text : {"count()", "sum(1)", "sum(\"x\")"}) {
        MathFormula formula{Buffer()};
        formula.SetFormula(text);
        EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "N/A") << text;
        EXPECT_TRUE(formula.UsesListResults()) << text;
    }
    // Result sets "#" as the invalid value, so this "N/A" is a text that get_id itself returns,
    // while get_table_value gives no value at all.
    EXPECT_EQ(Result("get_id()"), "N/A");
    EXPECT_EQ(Result("get_table_value(\"Civilite\")"), "#");
}

// sum and count over a result list's rows (first cell before the shown columns).
TEST(ListResults, SumAndCountOverRows)
{
    auto row = [](std::initializer_list<const char*> cells) {
        MyArray<MyString> cells_;
        for (const char* cell : cells)
            cells_.AddElement(MyString("%s", cell));
        return cells_;
    };
    // Column n is read from cell n + 1, past the leading id: column 0 gives 12.5 + 2 + 0 = 14.5.
    // Column 2 would need a fourth cell, and column -1 would land on the id, so both are refused.
    MyArray<MyArray<MyString>> rows;
    rows.AddElement(row({"id", "12,5", "a"}));
    rows.AddElement(row({"id", "2", "b"}));
    rows.AddElement(row({"id", "x", "c"}));
    // The short row goes into a copy because the cases below still count three rows in the first
    // list.
    MyArray<MyArray<MyString>> shortRows = rows;
    shortRows.AddElement(row({"id"}));
    const MyArray<MyArray<MyString>> none;
    auto args = [](std::initializer_list<Value> values) {
        MyArray<Value> list;
        for (const Value& value : values)
            list.AddElement(value);
        return list;
    };
    struct Case {
        const char* what;
        Value result;
        int32_t type;
        double number;
    } cases[] = {
        {"comma read as a point, a word adds nothing", ConfigurableWindow::SumListResults(rows, args({Value(0.0)})),
         Value::NUMBER, 14.5},
        {"column truncated toward zero", ConfigurableWindow::SumListResults(rows, args({Value(0.9)})), Value::NUMBER,
         14.5},
        {"no rows", ConfigurableWindow::SumListResults(none, args({Value(3.0)})), Value::NUMBER, 0},
        // Mended: the container's error before.
        {"a row shorter than column + 2 cells", ConfigurableWindow::SumListResults(shortRows, args({Value(0.0)})),
         Value::INVALID, 0},
        {"past every row", ConfigurableWindow::SumListResults(rows, args({Value(2.0)})), Value::INVALID, 0},
        {"a negative column", ConfigurableWindow::SumListResults(rows, args({Value(-1.0)})), Value::INVALID, 0},
        {"a text column", ConfigurableWindow::SumListResults(rows, args({Value(MyString("%s", "1"))})), Value::INVALID,
         0},
        {"no argument", ConfigurableWindow::SumListResults(rows, args({})), Value::INVALID, 0},
        {"count", ConfigurableWindow::CountListResults(rows, args({})), Value::NUMBER, 3},
        {"count of none", ConfigurableWindow::CountListResults(none, args({})), Value::NUMBER, 0},
        {"count with an argument", ConfigurableWindow::CountListResults(rows, args({Value(1.0)})), Value::INVALID, 0},
    };
    // The number is compared for NUMBER results alone; the 0 beside INVALID is a filler.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.type, c.type) << c.what;
        if (c.type == Value::NUMBER) {
            EXPECT_DOUBLE_EQ(c.result.number, c.number) << c.what;
        }
    }
}

}  // namespace
