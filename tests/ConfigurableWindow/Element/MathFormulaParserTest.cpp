/*
 * Checks the formula parser and evaluator: which texts give a tree, how operators group, what
 * values come out, and how the parser behaves with huge literals, deep nesting and a foreign
 * locale. A text goes through the parser's constructor, which leaves a null tree when the syntax
 * is wrong, and then through evaluation against the fixture's variable table. Two small functions
 * registered once for the process make argument lists and calls visible from the outside. Syntax
 * errors and evaluation errors both end as an INVALID value, so tests that care about the
 * difference look at the tree as well.
 */
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"
#include "FormulaTestSupport.h"

using ConfigurableWindow::MathFormula;
using ConfigurableWindow::MathFormulaParser;
using Value = MathFormulaParser::VariableValue_t;

namespace {

// Shared by all tests in the process and raised by any formula that calls probe, so a test that
// checks it must reset it first.
int g_probeCalls = 0;

// Returning the argument count lets a formula's result show how the parser split the list:
// probe(1, probe(2), 1.5) gives 3, not 4.
Value Probe(const MyArray<Value>& arguments, ConfigurableWindow::ConfigurableWindow*,
            ConfigurableWindow::ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    ++g_probeCalls;
    return Value(static_cast<double>(arguments.GetSize()));
}

// The arguments' texts and numbers joined in order, to see the argument list.
Value Join(const MyArray<Value>& arguments, ConfigurableWindow::ConfigurableWindow*,
           ConfigurableWindow::ConfigurableWindowDataHandlerHelper&, MathFormula&)
{
    MyString joined;
    for (uint32_t i = 0; i < arguments.GetSize(); ++i) {
        const Value& v = arguments.GetElement(i);
        if (i > 0)
            joined << "|";
        // Anything that is not a number adds its text member, so the result is meaningful for
        // numbers and texts.
        if (v.type == Value::NUMBER)
            joined.Append("%g", v.number);
        else
            joined << v.text;
    }
    return Value(joined);
}

class FormulaLanguage : public ::testing::Test {
protected:
    // The function table is static and refuses a name it already holds, by throwing. gtest calls
    // this again on each round of a repeated run in one process, hence the static guard.
    static void SetUpTestSuite()
    {
        static bool registered = false;
        if (!registered) {
            MathFormulaParser::RegisterFunction("probe", &Probe);
            MathFormulaParser::RegisterFunction("join", &Join);
            registered = true;
        }
    }

    // Functions receive the formula they run for, so evaluation needs one even though the tree
    // comes from the parser; a default record will do.
    Value Evaluate(const MathFormulaParser& parser)
    {
        MathFormula formula{Buffer()};
        return parser.EvaluateExpression(variables, nullptr, FormulaTestSupport::NoHelper(), formula);
    }
    Value Evaluate(const char* text) { return Evaluate(MathFormulaParser(text)); }

    MathFormulaParser::VariableTable_t variables;
};

struct NumberCase {
    const char* formula;
    double expected;
};

TEST_F(FormulaLanguage, GroupsFromTheLeftWithUnaryTighter)
{
    variables.Insert("x", Value(4.0));
    variables.Insert("a", Value(3.0));
    variables.Insert("b", Value(2.0));
    // Equal operators group from the left, powers included: 2^3^2 is (2^3)^2 = 64, not 2^9 = 512.
    // Unary minus binds tighter than the power, so -2^2 is (-2)^2 = 4. Characters outside the
    // language are skipped, as is a lone dot: "x # ; +1" reads as x+1 = 5.
    const NumberCase cases[] = {
        {"1+2*3", 9},     {"(1+2)*3", 9},   {"2*3+1", 7},   {"2^3^2", 64},       {"-2^2", 4},
        {"10-2-3", 5},    {"8/2/2", 2},     {"2*-3", -6},   {"2--3", 5},         {"--3", 3},
        {"+x", 4},        {"-a*b", -6},     {"7/2", 3.5},   {"1+(2*3)", 7},      {"((((5))))", 5},
        {".5", 0.5},      {"3e2", 300},     {"2.5E-2", 0.025}, {"1.", 1},        {"1 . + 1", 2},
        {"12e+1", 120},   {" 1\t+\n2 ", 3}, {"x # ; +1", 5},
        {"probe()", 0},   {"probe(1, probe(2), 1.5)", 3}, {"probe (1)", 1},
    };
    for (const NumberCase& c : cases) {
        const MathFormulaParser parser(c.formula);
        // Checking the tree first tells a syntax failure from an evaluation failure, which would
        // both show as INVALID below.
        ASSERT_NE(parser.GetTree(), nullptr) << c.formula;
        const Value value = Evaluate(parser);
        ASSERT_EQ(value.type, Value::NUMBER) << c.formula;
        EXPECT_DOUBLE_EQ(value.number, c.expected) << c.formula;
    }
}

TEST_F(FormulaLanguage, TextsWithoutATreeGiveNoValue)
{
    // Skipping unknown characters does not join what they separate: "x # ; 1" leaves two operands
    // side by side. "1e" is the number 1 followed by the name e, again two operands. A call needs
    // a name right before its parenthesis, which rules out (f)(1) and f(1)(2).
    const char* const cases[] = {
        "", "   ", "1 2", "f(,)", "f(1,,2)", "(1+2", "1+2)", ")", "()", "1+", "*2", "1e",
        "(f)(1)", "f(1)(2)", "a b", "\"x\" 1", "f(1", ",", "1,2", "x # ; 1",
    };
    for (const char* text : cases) {
        const MathFormulaParser parser(text);
        EXPECT_EQ(parser.GetTree(), nullptr) << text;
        EXPECT_EQ(Evaluate(parser).type, Value::INVALID) << text;
    }
}

TEST_F(FormulaLanguage, BuildsTheTreeAsScanned)
{
    {
        const MathFormulaParser parser("join(a, join(b), 1.5)");
        // The tree belongs to the parser, so this pointer is valid only while the parser in this
        // block lives.
        const MathFormulaParser::Node* call = parser.GetTree();
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->kind, MathFormulaParser::CALL_NODE);
        EXPECT_EQ(call->text, "join");
        ASSERT_EQ(call->arguments.size(), 3u);
        EXPECT_EQ(call->arguments[0]->kind, MathFormulaParser::VARIABLE_NODE);
        EXPECT_EQ(call->arguments[1]->kind, MathFormulaParser::CALL_NODE);
        EXPECT_EQ(call->arguments[2]->text, "1.5");
    }
    // A string keeps its quotes in the tree; an empty string is a literal too.
    for (const char* text : {"\"abc\"", "\"\""}) {
        const MathFormulaParser parser(text);
        ASSERT_NE(parser.GetTree(), nullptr) << text;
        EXPECT_EQ(parser.GetTree()->kind, MathFormulaParser::LITERAL_NODE);
        EXPECT_EQ(parser.GetTree()->text, text);
    }
    {
        const MathFormulaParser parser("-a");
        ASSERT_NE(parser.GetTree(), nullptr);
        EXPECT_EQ(parser.GetTree()->kind, MathFormulaParser::UNARY_NODE);
        EXPECT_EQ(parser.GetTree()->op, MathFormulaParser::MINUS);
    }
}

TEST_F(FormulaLanguage, ScannerQuirks)
{
    variables.Insert("abc", Value(MyString("v")));
    variables.Insert("e", Value(10.0));
    struct TextCase {
        const char* formula;
        const char* expected;
    };
    // The accented byte before abc is a separate literal because a hex escape takes in all hex
    // digits that follow, and a, b and c are hex digits.
    const TextCase cases[] = {
        {"\"abc", "v"},                 // the lone quote is skipped
        {"abc\xE9", "v"},               // an accented letter outside a string is skipped
        {"\xE9" "abc", "v"},
        {"\"12\"", "12"},               // a string that looks like a number stays a text
        {"\"a\nb\"", "a\nb"},           // line breaks inside strings
        {"\"\xE9t\xE9\"", "\xE9t\xE9"},  // 8-bit bytes inside strings
    };
    for (const TextCase& c : cases) {
        const Value value = Evaluate(c.formula);
        ASSERT_EQ(value.type, Value::TEXT) << c.formula;
        EXPECT_EQ(value.text, c.expected) << c.formula;
    }
    // 12abc is the number 12 then the name abc: two operands, no tree.
    EXPECT_EQ(MathFormulaParser("12abc").GetTree(), nullptr);
    // e5 is scanned as one name, not as e with an exponent, and no such variable exists; e alone
    // finds its 10.
    EXPECT_EQ(Evaluate("e5").type, Value::INVALID);
    EXPECT_EQ(Evaluate("e").number, 10.0);
}

TEST_F(FormulaLanguage, StrictTypesAndIeeeArithmetic)
{
    // The text "7" is never turned into a number for arithmetic, so t*2 has no value. Dates and
    // hours have no arithmetic either, and function names are case-sensitive, so PROBE is unknown.
    variables.Insert("t", Value(MyString("7")));
    variables.Insert("d", Value(MyDate(3, 4, 2020)));
    variables.Insert("h", Value(MyHour(10, 30, 0)));
    for (const char* invalid : {"\"a\"+1", "-\"a\"", "t*2", "d+1", "h-h", "missing", "nobody(1)", "PROBE()",
                                "join(1, missing)"}) {
        EXPECT_EQ(Evaluate(invalid).type, Value::INVALID) << invalid;
    }
    EXPECT_DOUBLE_EQ(Evaluate("2^0.5").number, std::sqrt(2.0));
    // Division by zero is not an error in the language: the IEEE result stays in the number. A
    // negative base with a fractional exponent gives NaN in the same way.
    EXPECT_EQ(Evaluate("1/0").number, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Evaluate("0/0").number));
    EXPECT_TRUE(std::isnan(Evaluate("(-8)^(1/3)").number));
    EXPECT_EQ(Evaluate("d").type, Value::DATE);
    EXPECT_EQ(Evaluate("h").hour, MyHour(10, 30, 0));
    EXPECT_EQ(Evaluate("join(\"x\", t)").text, "x|7");
}

// Literals past the range of a double read as the C library reads them.
TEST_F(FormulaLanguage, LiteralsBeyondTheDoubleRangeAreInfiniteOrTiny)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // A million nines is far above the largest double, about 1.8e308, without any exponent in the
    // text; the text below it is as far under the smallest one. 4e-320 is subnormal and must
    // survive instead of becoming zero.
    const std::string million(1000000, '9');
    const std::string tiny = "0." + std::string(1000000, '0') + "1";
    const struct {
        std::string formula;
        double expected;
    } cases[] = {
        {"1e309", infinity},       {"-1e309", -infinity},        {"1.5E+400*0", std::nan("")},
        {million, infinity},       {"-" + million, -infinity},   {"1e-400", 0.0},
        {"4e-320", 4e-320},        {tiny, 0.0},                  {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters, or a failure would print a million digits.
        SCOPED_TRACE(c.formula.substr(0, 40));
        const Value value = Evaluate(c.formula.c_str());
        ASSERT_EQ(value.type, Value::NUMBER);
        // NaN differs from itself, so infinity times zero needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value.number));
        else
            EXPECT_EQ(value.number, c.expected);
    }
}

TEST_F(FormulaLanguage, AnInvalidArgumentStopsTheCall)
{
    g_probeCalls = 0;
    EXPECT_EQ(Evaluate("probe(missing)").type, Value::INVALID);
    EXPECT_EQ(Evaluate("probe(1, missing, probe())").type, Value::INVALID);
    EXPECT_EQ(g_probeCalls, 0);  // neither the function nor the later arguments ran
    EXPECT_EQ(Evaluate("probe(1, 2)").number, 2.0);
    EXPECT_EQ(g_probeCalls, 1);
}

TEST_F(FormulaLanguage, ASecondRegistrationIsRefused)
{
    try {
        // Join under the name probe would answer probe("a") with the text "a", so the number 1
        // below shows that the first function stayed.
        MathFormulaParser::RegisterFunction("probe", &Join);
        FAIL() << "registered twice";
    } catch (const MyException& error) {
        EXPECT_EQ(error.GetDescription(), "Element already exists");
    }
    EXPECT_EQ(Evaluate("probe(\"a\")").number, 1.0);  // still the first function
}

// Switches LC_NUMERIC to a locale with a decimal comma for the test's life, building one with
// localedef into a temporary folder when none is installed.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied because the string returned by setlocale may be overwritten by the
        // next call.
        m_saved = current != nullptr ? current : "C";
        if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr)
            return;
        const std::string folder = ::testing::TempDir() + "formula-locale";
        const std::string command = "localedef -i fr_FR -f UTF-8 '" + folder + "/fr_FR.UTF-8' >/dev/null 2>&1";
        // This checks only that a shell could be started. Whether the locale was really built
        // shows in Active, which reads the decimal point now in force.
        if (std::system(("mkdir -p '" + folder + "' && " + command).c_str()) != -1) {
            // glibc looks for locales in LOCPATH, so it must be set before setlocale asks for the
            // new one.
            setenv("LOCPATH", folder.c_str(), 1);
            std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        }
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        unsetenv("LOCPATH");
    }
    bool Active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::string m_saved;
};

TEST_F(FormulaLanguage, NumbersIgnoreTheProcessLocale)
{
    // The object must be named: a temporary would put the old locale back before the first formula
    // runs. It also restores it when the test is skipped.
    const DecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // With a decimal comma, strtod would stop at the dot and read 1, and printf would write
    // "3,75". The checks below cover reading, both number formats and the compta totals.
    EXPECT_DOUBLE_EQ(Evaluate("1.5+2.25").number, 3.75);
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    formula.SetFormula("1.5+2.25");
    EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "3.75");
    formula.SetType(MathFormula::SCIENTIFIC_TYPE);
    formula.SetFormula("12345");
    EXPECT_EQ(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()), "1.2e+04");
    variables.Insert("d", Value(MyString("1|2.5")));
    variables.Insert("h", Value(MyString("A|B")));
    variables.Insert("f", Value(MyString("|<sum>")));
    formula.SetFormula("compta(d, h, f)");
    EXPECT_NE(std::string(formula.Evaluate(variables, nullptr, FormulaTestSupport::NoHelper()).GetCString())
                  .find("<td class='column_1'>2.50</td></tr></table>"),
              std::string::npos);
}

TEST_F(FormulaLanguage, AFailedParseLeavesNothingForTheNext)
{
    MathFormulaParser parser("(1+");
    EXPECT_EQ(parser.GetTree(), nullptr);
    // The parser that failed takes over a new tree by assignment, so no half-read state from "(1+"
    // may remain.
    parser = MathFormulaParser("2*3");
    EXPECT_EQ(Evaluate(parser).number, 6.0);
    // Copies own their trees.
    std::optional<MathFormulaParser> original(std::in_place, "1+2");
    const MathFormulaParser copy(*original);
    // Destroying the original first would leave the copy with a dangling pointer if the two shared
    // nodes.
    original.reset();
    EXPECT_EQ(Evaluate(copy).number, 3.0);
    MathFormulaParser self("4");
    // An assignment that frees its own tree before copying would lose the 4 here.
    self = self;
    EXPECT_EQ(Evaluate(self).number, 4.0);
}

TEST_F(FormulaLanguage, DeepTextsNeverOverflowTheStack)
{
    // The limit lies between the sizes used here: 4000 nested parentheses are accepted and 20000
    // refused. Stacked unary signs are limited as well.
    const int depth = 20000;
    // Nesting past the limit gives no tree.
    const std::string nested = std::string(depth, '(') + "1" + std::string(depth, ')');
    EXPECT_EQ(MathFormulaParser(nested.c_str()).GetTree(), nullptr);
    const std::string unaries = std::string(depth, '-') + "1";
    EXPECT_EQ(MathFormulaParser(unaries.c_str()).GetTree(), nullptr);
    // Nesting below it parses and evaluates.
    const std::string allowed = std::string(4000, '(') + "1" + std::string(4000, ')');
    EXPECT_EQ(Evaluate(allowed.c_str()).number, 1.0);
    std::string rightNested;
    for (int i = 0; i < 3000; ++i)
        rightNested += "1+(";
    rightNested += "1" + std::string(3000, ')');
    EXPECT_EQ(Evaluate(rightNested.c_str()).number, 3001.0);
    // A long chain grouping from the left makes a deep tree, parsed, evaluated and freed.
    std::string sum = "1";
    // Starting at 1 after the first "1" gives exactly depth ones, so the sum is 20000. Such a
    // chain is not nesting and must not run into the limit.
    for (int i = 1; i < depth; ++i)
        sum += "+1";
    EXPECT_EQ(Evaluate(sum.c_str()).number, static_cast<double>(depth));
    std::string calls;
    for (int i = 0; i < 3000; ++i)
        calls += "probe(";
    calls += std::string(3000, ')');
    // The innermost probe() gets no argument and returns 0; the calls around it get one argument,
    // so the outermost returns 1.
    EXPECT_EQ(Evaluate(calls.c_str()).number, 1.0);
}

}  // namespace
