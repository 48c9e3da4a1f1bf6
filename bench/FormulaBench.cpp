// The formula evaluator beside the same arithmetic written in C++: five number variables put
// into a variable table, the formula evaluated and its result written with two decimals. And
// the parse of a 100 KB formula, reported on its own.

#include <benchmark/benchmark.h>

#include <string>

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"

namespace {

using ConfigurableWindow::MathFormula;
using ConfigurableWindow::MathFormulaParser;
using Value = MathFormulaParser::VariableValue_t;

// The evaluation only passes the helper on; no function of this formula reads it.
ConfigurableWindow::ConfigurableWindowDataHandlerHelper& NoHelper()
{
    alignas(16) static unsigned char storage[16];
    return *reinterpret_cast<ConfigurableWindow::ConfigurableWindowDataHandlerHelper*>(storage);
}

const double kInputs[5] = {12.5, 7.25, 3.0, 41.0, 4.0};
const char* const kNames[5] = {"a", "b", "c", "d", "e"};

void FormulaFiveVariables(benchmark::State& state)
{
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    formula.SetFormula("(a+b)*c-d/e");  // read from the left: (((a+b)*c)-d)/e
    MyString names[5];
    for (int i = 0; i < 5; ++i)
        names[i] = MyString("%s", kNames[i]);
    for (auto _ : state) {
        MathFormulaParser::VariableTable_t variables(79, 1.0f);
        for (int i = 0; i < 5; ++i)
            variables.Insert(names[i], Value(kInputs[i]));
        benchmark::DoNotOptimize(formula.Evaluate(variables, nullptr, NoHelper()));
    }
}
BENCHMARK(FormulaFiveVariables);

void CppFiveVariables(benchmark::State& state)
{
    for (auto _ : state) {
        double values[5];
        for (int i = 0; i < 5; ++i)
            values[i] = kInputs[i];
        benchmark::DoNotOptimize(values);
        const double result = (((values[0] + values[1]) * values[2]) - values[3]) / values[4];
        benchmark::DoNotOptimize(ConfigurableWindow::WriteFormulaNumber(result, std::chars_format::fixed, 2));
    }
}
BENCHMARK(CppFiveVariables);

void FormulaParse100KB(benchmark::State& state)
{
    std::string text = "x";
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += i % 3 == 0 ? "+1.5*(y-2)" : (i % 3 == 1 ? "-f(z, \"t\")" : "/3e2");
    const MyString formula = MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
    for (auto _ : state) {
        const MathFormulaParser parser(formula);
        benchmark::DoNotOptimize(parser.GetTree());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(FormulaParse100KB)->Unit(benchmark::kMillisecond);

}  // namespace
