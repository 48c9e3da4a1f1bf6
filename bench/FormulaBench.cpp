// The formula record beside the same work written in C++: five integer fields of a record read
// through the record access into the variables, the formula evaluated and its result written
// with two decimals, against reading the same fields and computing in C++. And the parse of a
// 100 KB formula, reported on its own.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/TableTypeBenchSupport.h"

#ifndef KYL_TULVO_SCHEMA_SCRIPT
#error "KYL_TULVO_SCHEMA_SCRIPT must name the packaged creation script"
#endif

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::MathFormula;
using ConfigurableWindow::MathFormulaParser;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;

// Times a five-variable formula against the same arithmetic in C++, and the parsing of one long
// formula by itself. Both five-field runs read one record, held by a Setting that is built on
// first use and kept for the rest of the run, so neither pays for the cache or the record inside
// its timed loop. The formula run goes from variables to a value table to the evaluated result;
// the C++ run reads the same sub-table slots and formats its own result. The parse run needs
// neither cache nor record.
const TableId kTable = TableId::From(2100);
const char* const kNames[5] = {"a", "b", "c", "d", "e"};
// Stored at the slot of the name with the same index, so c is 3. With 7,25 taken as 7.25, the
// formula gives ((12.5 + 7.25) * 3 - 41) / 4 = 4.5625, or 4.56 with two decimals.
const char* const kStored[5] = {"12.5", "7,25", "3", "41", "4"};

// The evaluation only passes the helper on; no function of this formula reads it.
ConfigurableWindow::ConfigurableWindowDataHandlerHelper& NoHelper()
{
    alignas(16) static unsigned char storage[16];
    return *reinterpret_cast<ConfigurableWindow::ConfigurableWindowDataHandlerHelper*>(storage);
}

// A table type whose text sub-table 0 holds five integer fields, and a new record with them set.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    ConfigurableWindowDataAccess& Record() { return *m_record; }

private:
    Setting() : m_folders("formula-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
        StoreTableType(kTable, MyString("%s", "Mesures"), 0, 1);
        // Slots 0 to 4 are marked used and typed here; the three definition rows after this one
        // get empty callbacks, so nothing is added to them.
        StoreDefinitionRows<ConfigurableWindowTableTypeTextAccess>(kTable, 0, 1, [](auto& row, int32_t) {
            for (uint32_t i = 0; i < 5; ++i) {
                row.SetTextEntriesUsed(Bool(true), SubTableIndex::From(i));
                row.SetTextEntriesTypes(Configuration::IntegerFieldType, SubTableIndex::From(i));
            }
        });
        StoreDefinitionRows<ConfigurableWindowTableTypePhoneticTextAccess>(kTable, 0, 1, [](auto&, int32_t) {});
        StoreDefinitionRows<ConfigurableWindowTableTypeBufferAccess>(kTable, 0, 1, [](auto&, int32_t) {});
        StoreDefinitionRows<ConfigurableWindowTableTypeTableAccess>(kTable, 0, 1, [](auto&, int32_t) {});
        m_record = std::make_unique<ConfigurableWindowDataAccess>(kTable, DbId(DbId::NEW_ID), true);
        for (uint32_t i = 0; i < 5; ++i)
            m_record->SetTextEntries(MyString("%s", kStored[i]), SubTableId::From(0), SubTableIndex::From(i));
    }

    // Declared before the record so that it is destroyed after it: members go in reverse order.
    BenchFolders m_folders;
    std::unique_ptr<ConfigurableWindowDataAccess> m_record;
};

void FormulaFiveFields(benchmark::State& state)
{
    ConfigurableWindowDataAccess& record = Setting::Get().Record();
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    MyArray<MathFormula::Variable_t> variables;
    for (uint32_t i = 0; i < 5; ++i) {
        // Each name is tied to the slot of the same index, which is also where the constructor put
        // its value.
        variables.AddElement(MathFormula::Variable_t(
            Configuration::FieldEntry_t(RelationPath(), Configuration::IntegerFieldType, kTable, SubTableId::From(0),
                                        SubTableIndex::From(i)),
            MyString("%s", kNames[i])));
    }
    formula.SetVariables(variables);
    formula.SetFormula("(a+b)*c-d/e");  // read from the left: (((a+b)*c)-d)/e
    // Returns the same record whatever path and table are asked for, which suits variables that
    // all name kTable and an empty path.
    const MathFormula::AccessorOf_t accessorOf = [&record](const RelationPath&, const TableId&) { return &record; };
    for (auto _ : state) {
        // A new table for each iteration, so no value read earlier can stand in for a read; its
        // construction is part of the measured time.
        MathFormulaParser::VariableTable_t table(79, 1.0f);
        formula.ReadVariables(accessorOf, table);
        benchmark::DoNotOptimize(formula.Evaluate(table, nullptr, NoHelper()));
    }
}
BENCHMARK(FormulaFiveFields);

void CppFiveFields(benchmark::State& state)
{
    ConfigurableWindowDataAccess& record = Setting::Get().Record();
    for (auto _ : state) {
        double values[5];
        for (uint32_t i = 0; i < 5; ++i) {
            const MyString text = record.GetTextEntries(SubTableId::From(0), SubTableIndex::From(i));
            // Text that is not a number counts as 0. The divisor, slot 4, holds 4.
            values[i] = text.IsDouble() ? text.GetDouble() : 0.0;
        }
        // The brackets spell out the left-to-right reading of the formula; ordinary C++ precedence
        // would divide only d by e and give another result.
        const double result = (((values[0] + values[1]) * values[2]) - values[3]) / values[4];
        benchmark::DoNotOptimize(ConfigurableWindow::WriteFormulaNumber(result, std::chars_format::fixed, 2));
    }
}
BENCHMARK(CppFiveFields);

void FormulaParse100KB(benchmark::State& state)
{
    std::string text = "x";
    // Three pieces of 10, 10 and 4 bytes take turns, 24 bytes a round. The size is tested before
    // each piece, so the text ends on a whole piece just past the limit: 102,405 bytes against
    // 102,400.
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += i % 3 == 0 ? "+1.5*(y-2)" : (i % 3 == 1 ? "-f(z, \"t\")" : "/3e2");
    const MyString formula = MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
    for (auto _ : state) {
        // Built anew in each iteration, so the parse is timed in full; the text itself was
        // converted once, before the loop.
        const MathFormulaParser parser(formula);
        benchmark::DoNotOptimize(parser.GetTree());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(FormulaParse100KB)->Unit(benchmark::kMillisecond);

}  // namespace
