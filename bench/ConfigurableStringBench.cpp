// Configurable strings and formulas over a window data handler (no window), each beside its raw
// counterpart in one run, on a cache of 10,000 records per table (bench/LinkedRecordsBenchSupport.h):
// - a field change reported to strings of 10 and of 1,000 field entries, of which one shows
//   the field (the two should cost the same);
// - a row string bound to the patients, evaluated once per row on a scattered patient, beside
//   moving a record access to that patient and reading the name's display text;
// - a five-variable formula read through the handler, beside the same reads and arithmetic in
//   C++.
// Needs a display (xvfb-run).

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableString;
using ConfigurableWindow::ConfigurableWindowDataHandler;
using ConfigurableWindow::ConfigurableWindowDataHandlerHelper;
using ConfigurableWindow::MathFormula;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;
using Entry = ConfigurableWindow::ConfigurableStringConfiguration::Entry_t;
using linked_records::kConsultation;
using linked_records::kPatient;

// Scattered takes its remainder by this count, and 7919 shares no factor with 10,000 (2^4 * 5^4),
// so it reaches each record once before it repeats. A new count must keep that property.
constexpr int kRecords = 10000;
const SubTableId kSub = SubTableId::From(0);
// Serve twice: as the labels of the integer fields in slots 1 to 5 and as the formula's variable
// names, so both follow the same order.
const char* const kNames[5] = {"a", "b", "c", "d", "e"};
// Field texts in the order of kNames. One has a decimal comma: the result expected of the formula
// holds only if "7,25" is read as 7.25.
const char* const kStored[5] = {"12.5", "7,25", "3", "41", "4"};

// The consultations carry five integer fields (text 0/1 .. 0/5) beside their name.
class Setting {
public:
    static Setting& Get() { return RunSetting<Setting>(); }

    // A handler on consultation 0, its five integer fields set (not saved).
    std::unique_ptr<ConfigurableWindowDataHandler> Open() const
    {
        auto handler = std::make_unique<ConfigurableWindowDataHandler>(
            kConsultation, linked_records::RecordOf(4, 0, kRecords), false,
            MyArray<TableRelation::LinkedTableInfo_t>(), nullptr,
            Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
            Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
            MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
        // Slot 0 holds the name, so value i goes to slot i + 1: "12.5" lands in slot 1, the field
        // labelled "a".
        for (uint32_t i = 0; i < 5; ++i)
            handler->GetDataAccessor(RelationPath(), kConsultation)
                .SetTextEntries(MyString("%s", kStored[i]), kSub, SubTableIndex::From(i + 1));
        return handler;
    }

private:
    // The constructor is private and RunSetting makes the object, hence the friendship. The
    // leading :: is needed because the template lives outside this unnamed namespace.
    friend Setting& ::RunSetting<Setting>();
    Setting() : folders("configurable-string-bench", true)
    {
        std::vector<ConfiguredTableTypes::Field> integers;
        for (uint32_t i = 1; i <= 5; ++i)
            integers.push_back({Configuration::TextStorageType, 0, i, kNames[i - 1], Configuration::IntegerFieldType});
        linked_records::Create(folders, kRecords, integers);
    }

    // Initialised before the constructor's body, which passes it on to create the tables.
    BenchFolders folders;
};

// Packs the entries into the serialised form that the ConfigurableString constructor takes.
Buffer StringOf(const std::vector<Entry>& entries)
{
    MyArray<Entry> list;
    for (const Entry& entry : entries)
        list.AddElement(entry);
    return ConfigurableWindow::ConfigurableStringConfiguration::SerialiseConfiguration(list);
}
// An entry showing text slot 0 of the table that the path leads to. With an empty path it is the
// handler's own record, or, in a string without a handler, the parent table's row.
Entry Name(const RelationPath& path, const TableId& table)
{
    return Entry::OfField(Configuration::FieldEntry_t(path, Configuration::TextFieldType, table, kSub,
                                                      SubTableIndex::From(0)));
}
// One step over relation 20, which leads from a consultation to its patient.
RelationPath ToPatient()
{
    RelationPath path;
    path.AddElement(RelationPathStep_t(RelationId::From(20), false));
    return path;
}

// Adds one through the pointer given to the Callback, so the counter must outlive the string that
// holds the callback.
void CountAnnounced(const MyString&, int*& count)
{
    ++*count;
}

// One entry shows the consultation's name; the others the patient's.
void StringFieldChanged(benchmark::State& state)
{
    // Handler, helper, counter and string are declared in this order because locals are destroyed
    // in reverse: the string goes first, while what it was given still exists.
    auto handler = Setting::Get().Open();
    ConfigurableWindowDataHandlerHelper helper(*handler, RelationPath(), kConsultation, false);
    // All entries but one: for an argument of 10, nine patient names, then the consultation's
    // name. The argument must be at least 1, or the unsigned count wraps.
    std::vector<Entry> entries(static_cast<size_t>(state.range(0)) - 1, Name(ToPatient(), kPatient));
    entries.push_back(Name(RelationPath(), kConsultation));
    int announced = 0;
    ConfigurableString string(StringOf(entries), nullptr, &helper, MyArray<TableId>(),
                              Callback<MyString>(&CountAnnounced, &announced));
    string.GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>());
    // The change must reach the entry that shows the field (a new text at each run: the
    // record's rows outlive the handler).
    static int run = 0;
    helper.GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Autre %d", ++run), kSub,
                                                                         SubTableIndex::From(0));
    // Exactly one call is expected: 0 means that the change was missed, 2 that it was announced
    // twice. After SkipWithError the timed loop does not run.
    if (announced != 1)
        state.SkipWithError("the field change does not reach the string");
    // Calls the string directly instead of writing a text, so that the time holds the search for
    // the entry and the announcement, not the handler's write.
    for (auto _ : state)
        string.OnFieldChanged(RelationPath(), kConsultation, Configuration::TextStorageType, kSub,
                              SubTableIndex::From(0));
}
BENCHMARK(StringFieldChanged)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Spreads successive steps over the table: step 1 gives 7919, step 2 gives 15838 % 10000 = 5838,
// step 3 gives 3757. The product is taken in 64 bits, so long runs do not overflow an int.
int Scattered(int64_t step)
{
    return static_cast<int>((step * 7919) % kRecords);
}

void RowStringPerRecord(benchmark::State& state)
{
    // Called only for its effect: the tables must exist before the string is built.
    Setting::Get();
    MyArray<TableId> parentTables;
    parentTables.AddElement(kPatient);
    // There is no handler helper here, so the patient to show comes from the parents list passed
    // to GetValue.
    ConfigurableString row(StringOf({Name(RelationPath(), kPatient)}), nullptr, nullptr, parentTables,
                           Callback<MyString>());
    MyArray<ConfigurableString::ParentTableInfo_t> parents;
    // The identity is a placeholder, replaced before the first evaluation.
    parents.AddElement(ConfigurableString::ParentTableInfo_t{kPatient, DbId(DbId::NEW_ID)});
    int64_t step = 0;
    for (auto _ : state) {
        parents.GetElement(0).identity = linked_records::RecordOf(2, Scattered(++step), kRecords);
        benchmark::DoNotOptimize(row.GetValue(false, parents));
    }
}
BENCHMARK(RowStringPerRecord)->Unit(benchmark::kMicrosecond);

void RowDirectPerRecord(benchmark::State& state)
{
    Setting::Get();
    ConfigurableWindowDataAccess record(kPatient, DbId(DbId::NEW_ID), false);
    int64_t step = 0;
    for (auto _ : state) {
        // One access object is moved from row to row rather than built anew. The steps match those
        // of RowStringPerRecord, so both visit the same patients in the same order, and both
        // include the RecordOf call in their time.
        record.ChangeConfigurableWindowData(linked_records::RecordOf(2, Scattered(++step), kRecords));
        benchmark::DoNotOptimize(Configuration::GetStringValue(record, Configuration::TextFieldType, kSub,
                                                               SubTableIndex::From(0), 0));
    }
}
BENCHMARK(RowDirectPerRecord)->Unit(benchmark::kMicrosecond);

void FormulaGetValueThroughHandler(benchmark::State& state)
{
    auto handler = Setting::Get().Open();
    ConfigurableWindowDataHandlerHelper helper(*handler, RelationPath(), kConsultation, false);
    // Braces, because with parentheses this line would declare a function.
    MathFormula formula{Buffer()};
    formula.SetType(MathFormula::FLOAT_TYPE);
    MyArray<MathFormula::Variable_t> variables;
    for (uint32_t i = 0; i < 5; ++i)
        variables.AddElement(MathFormula::Variable_t(
            Configuration::FieldEntry_t(RelationPath(), Configuration::IntegerFieldType, kConsultation, kSub,
                                        SubTableIndex::From(i + 1)),
            MyString("%s", kNames[i])));
    formula.SetVariables(variables);
    formula.SetFormula("(a+b)*c-d/e");  // read from the left: (((a+b)*c)-d)/e
    // 12.5 + 7.25 = 19.75, * 3 = 59.25, - 41 = 18.25, / 4 = 4.5625, shown as 4.56. Usual
    // precedence would give 59.25 - 10.25 = 49, so the check also proves the reading order.
    if (formula.GetValue(nullptr, helper) != MyString("%s", "4.56"))
        state.SkipWithError("the formula does not read the five fields");
    for (auto _ : state)
        benchmark::DoNotOptimize(formula.GetValue(nullptr, helper));
}
BENCHMARK(FormulaGetValueThroughHandler);

void CppFiveFieldsThroughHandler(benchmark::State& state)
{
    auto handler = Setting::Get().Open();
    ConfigurableWindowDataHandlerHelper helper(*handler, RelationPath(), kConsultation, false);
    for (auto _ : state) {
        // Fetched inside the loop, once per iteration, so that the handler's lookup counts in the
        // time.
        ConfigurableWindowDataAccess& record = helper.GetDataAccessor(RelationPath(), kConsultation);
        double values[5];
        for (uint32_t i = 0; i < 5; ++i) {
            const MyString text = record.GetTextEntries(kSub, SubTableIndex::From(i + 1));
            // A text that is not a number counts as 0.
            values[i] = text.IsDouble() ? text.GetDouble() : 0.0;
        }
        // The parentheses spell out the formula's left-to-right order, which C++ precedence would
        // not give.
        const double result = (((values[0] + values[1]) * values[2]) - values[3]) / values[4];
        // The formula returns text, so the number is also written out here, with two decimals, to
        // keep the work comparable.
        benchmark::DoNotOptimize(ConfigurableWindow::WriteFormulaNumber(result, std::chars_format::fixed, 2));
    }
}
BENCHMARK(CppFiveFieldsThroughHandler);

}  // namespace

// The BENCHMARK lines have registered their functions during static initialisation, before main
// starts. With its own main, this program must not also use the benchmark library's.
int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
