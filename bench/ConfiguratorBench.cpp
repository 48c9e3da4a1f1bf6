// The stored field-list value and the field selector. Needs a display (xvfb-run).
//
// FieldListText: FromDbValueToString then FromStringToDbValue of a list of 1,000 fields with
// names (paths of one to three steps), beside RawFieldListText: the same bytes written and
// read inline (plain records, the buffer's pushes and pops, Base64), in one run.
// FieldSelectorSelect: FieldSelector::Select with its dialogs answered at once (the last row,
// OK) on 200 tables linked to the main table, on a cache made by the packaged script
// (reported alone).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/dialog.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeBufferAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypePhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "Utilities/Base64.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/TableTypeBenchSupport.h"

namespace {

using namespace ConfigurableWindow;

// The read-back checks in both field-list benchmarks compare against this count, so the list size
// and its check change together.
constexpr uint32_t kFields = 1000;
constexpr int32_t kTables = 200;

// Each part is derived from i alone, so two calls build equal values; RawFieldListText relies on
// that when it compares bytes. Field 25, for example, has the two steps 104 and 105 (25 % 3 = 1,
// 25 % 7 = 4), raw type -8, table 25, subtable 2 and index 5.
GridCellFieldsSelector::DatabaseValue_t BigValue()
{
    GridCellFieldsSelector::DatabaseValue_t value(TableId::From(12));
    value.additionalTables.AddElement(FieldSelector::AdditionalTableInfo_t(MyString("%s", "Adresse"), TableId::From(5)));
    for (uint32_t i = 0; i < kFields; ++i) {
        MyArray<RelationId> steps;
        // The <= gives at least one step, so no path is empty: i % 3 of 0, 1 or 2 makes one, two
        // or three steps.
        for (uint32_t s = 0; s <= i % 3; ++s)
            steps.AddElement(RelationId::From(static_cast<int32_t>(100 + s + i % 7)));
        value.fields.AddElement(Configuration::FieldEntry_t(RelationPath::FromArray(steps, false),
                                                            FieldType::FromRaw(-1 - static_cast<int32_t>(i % 9)),
                                                            TableId::From(static_cast<int32_t>(i % 40)),
                                                            SubTableId::From(static_cast<int32_t>(i / 10)),
                                                            SubTableIndex::From(i % 10)));
        // One name is added for each field, so names and fields keep the same length and order.
        value.names.AddElement(MyString("Champ numero %u", i));
    }
    return value;
}

// The raw counterpart's records.
struct RawText {
    std::string text;
};
struct RawAdditional {
    std::string label;
    int32_t table;
};
// Each step is a relation id with its direction flag. The record holds a vector, so it can't be
// pushed as one block; RawWrite pushes it member by member.
struct RawField {
    bool valid;
    std::vector<std::pair<int32_t, bool>> steps;
    int32_t type, table, subTable;
    uint32_t index;
};
// The members stand in the order in which RawWrite pushes them and RawRead pops them.
struct RawValue {
    int32_t table = 0;
    std::vector<RawAdditional> additional;
    std::vector<RawField> fields;
    std::vector<std::string> names;
};

// Taking the value as a parameter gives constants such as 1 an address that PushPod can read from.
void PushU32(Buffer& b, uint32_t v)
{
    b.PushPod(4, &v);
}
// A text is a marker, its length in bytes and its characters without a terminator, so "Adresse"
// takes 4 + 4 + 7 = 15 bytes. PopText expects the same marker.
void PushText(Buffer& b, const std::string& text)
{
    PushU32(b, 0xA3E06);
    PushU32(b, static_cast<uint32_t>(text.size()));
    b.PushPod(static_cast<uint32_t>(text.size()), text.data());
}
// Each pop moves the read position on, even though the buffer is const, so the order of calls
// decides what is read.
uint32_t PopU32(const Buffer& b)
{
    uint32_t v;
    b.PopPod(4, &v);
    return v;
}
std::string PopText(const Buffer& b)
{
    // A different marker means that the reader has lost its place in the bytes, and the length
    // that follows would be meaningless.
    if (PopU32(b) != 0xA3E06)
        std::abort();
    // The string gets its full length first, because PopPod writes straight into its characters.
    std::string text(PopU32(b), '\0');
    b.PopPod(static_cast<uint32_t>(text.size()), text.data());
    return text;
}

// The order and width of each push must match what FromDbValueToString writes. RawFieldListText
// compares the two results before it measures, so a change in the stored form has to be repeated
// here and in RawRead.
MyString RawWrite(const RawValue& value)
{
    Buffer b(100);
    b.PushPod(4, &value.table);
    // Each of the three lists starts with a 1, which RawRead checks, and then its element count.
    // An empty list still takes these 8 bytes.
    PushU32(b, 1);
    PushU32(b, static_cast<uint32_t>(value.additional.size()));
    for (const RawAdditional& a : value.additional) {
        PushText(b, a.label);
        b.PushPod(4, &a.table);
    }
    PushU32(b, 1);
    PushU32(b, static_cast<uint32_t>(value.fields.size()));
    for (const RawField& f : value.fields) {
        // The flag is turned into a byte of 0 or 1, so its stored width doesn't depend on the size
        // of bool.
        const uint8_t valid = f.valid ? 1 : 0;
        b.PushPod(1, &valid);
        // With this path header, a field takes 29 bytes plus 5 for each step: 34 bytes with one
        // step, 44 with three.
        PushU32(b, RelationPath::MAGIC);
        PushU32(b, 1);
        PushU32(b, static_cast<uint32_t>(f.steps.size()));
        for (const auto& [relation, forward] : f.steps) {
            b.PushPod(4, &relation);
            const uint8_t direction = forward ? 1 : 0;
            b.PushPod(1, &direction);
        }
        b.PushPod(4, &f.type);
        b.PushPod(4, &f.table);
        b.PushPod(4, &f.subTable);
        b.PushPod(4, &f.index);
    }
    PushU32(b, 1);
    PushU32(b, static_cast<uint32_t>(value.names.size()));
    for (const std::string& name : value.names)
        PushText(b, name);
    return Base64::Encode(b);
}

// Pops in exactly the order of RawWrite. The checks on the fixed words abort the program, so a
// mismatch can't pass for a fast run.
RawValue RawRead(const MyString& text)
{
    const Buffer b = Base64::Decode(text);
    RawValue value;
    b.PopPod(4, &value.table);
    if (PopU32(b) != 1)
        std::abort();
    // The count is popped once, in the loop's initialiser. A count of 0 skips the body and leaves
    // the position at the next list.
    for (uint32_t n = PopU32(b); n > 0; --n) {
        RawAdditional a;
        a.label = PopText(b);
        b.PopPod(4, &a.table);
        value.additional.push_back(std::move(a));
    }
    if (PopU32(b) != 1)
        std::abort();
    // The count is kept in a variable because it's needed twice, for the reservation and for the
    // loop.
    const uint32_t fields = PopU32(b);
    value.fields.reserve(fields);
    for (uint32_t n = fields; n > 0; --n) {
        RawField f;
        uint8_t valid;
        b.PopPod(1, &valid);
        f.valid = valid != 0;
        // The operands run from left to right, so the magic word is popped before the 1 that
        // follows it. Swapping them would compare each word with the wrong constant.
        if (PopU32(b) != RelationPath::MAGIC || PopU32(b) != 1)
            std::abort();
        for (uint32_t s = PopU32(b); s > 0; --s) {
            int32_t relation;
            uint8_t direction;
            b.PopPod(4, &relation);
            b.PopPod(1, &direction);
            // The step is popped into locals first, since the stored byte has to become a bool.
            f.steps.emplace_back(relation, direction != 0);
        }
        b.PopPod(4, &f.type);
        b.PopPod(4, &f.table);
        b.PopPod(4, &f.subTable);
        b.PopPod(4, &f.index);
        // Moving the record hands over its step vector instead of copying it.
        value.fields.push_back(std::move(f));
    }
    if (PopU32(b) != 1)
        std::abort();
    for (uint32_t n = PopU32(b); n > 0; --n)
        value.names.push_back(PopText(b));
    return value;
}

// Both callers' costs stay apart from this conversion, as it runs before the timed loop of
// RawFieldListText.
RawValue RawOf(const GridCellFieldsSelector::DatabaseValue_t& value)
{
    RawValue raw;
    raw.table = value.table.Val();
    for (uint32_t i = 0; i < value.additionalTables.GetSize(); ++i) {
        const auto& a = value.additionalTables.GetElement(i);
        // The length comes from Size, so the copy doesn't depend on where a terminator stands.
        raw.additional.push_back({std::string(a.label.GetCString(), a.label.Size()), a.table.Val()});
    }
    for (uint32_t i = 0; i < value.fields.GetSize(); ++i) {
        const Configuration::FieldEntry_t& f = value.fields.GetElement(i);
        // The values fill RawField in its declaration order. Type, table and subtable are all
        // int32_t, so reordering those members would still compile but mix up the values.
        RawField field{f.valid, {}, f.type.RawVal(), f.tableId.Val(), f.subTableId.Val(), f.subTableIndex.Val()};
        for (uint32_t s = 0; s < f.path.GetNbElements(); ++s)
            field.steps.emplace_back(f.path.GetElement(s).relationId.Val(), f.path.GetElement(s).direction);
        raw.fields.push_back(std::move(field));
    }
    for (uint32_t i = 0; i < value.names.GetSize(); ++i)
        raw.names.emplace_back(value.names.GetElement(i).GetCString(), value.names.GetElement(i).Size());
    return raw;
}

void FieldListText(benchmark::State& state)
{
    // The value is built before the loop, so only the two conversions and the count check are
    // timed.
    const GridCellFieldsSelector::DatabaseValue_t value = BigValue();
    for (auto _ : state) {
        const MyString text = GridCellFieldsSelector::FromDbValueToString(value);
        const GridCellFieldsSelector::DatabaseValue_t back = GridCellFieldsSelector::FromStringToDbValue(text);
        if (back.fields.GetSize() != kFields)
            state.SkipWithError("list not read back");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(FieldListText)->Unit(benchmark::kMicrosecond);

void RawFieldListText(benchmark::State& state)
{
    const RawValue value = RawOf(BigValue());
    // The two timings can be compared only while both sides handle the same bytes, so this is
    // checked once, outside the measurement.
    if (RawWrite(value) != GridCellFieldsSelector::FromDbValueToString(BigValue())) {
        state.SkipWithError("the raw form differs");
        return;
    }
    for (auto _ : state) {
        const MyString text = RawWrite(value);
        const RawValue back = RawRead(text);
        if (back.fields.size() != kFields)
            state.SkipWithError("list not read back");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(RawFieldListText)->Unit(benchmark::kMicrosecond);

// Answers every modal dialog at once: the last row of a choice, OK.
class AnswerAtOnce : public wxModalDialogHook {
public:
    // Each run of the benchmark function makes its own hook object, so the count starts at 0 for
    // that run.
    int dialogs = 0;

protected:
    // wxWidgets calls this before a modal dialog is shown. Any result but wxID_NONE becomes the
    // result of ShowModal and the dialog never appears, so wxID_OK counts as a press of OK.
    int Enter(wxDialog* dialog) override
    {
        ++dialogs;
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            // The list box is looked for among the dialog's children. The loop stops at the first
            // one found; if there is none, the last failed cast leaves the pointer null and the
            // selection isn't touched.
            wxListBox* list = nullptr;
            for (wxWindow* child : choice->GetChildren())
                if ((list = dynamic_cast<wxListBox*>(child)) != nullptr)
                    break;
            // Rows count from 0, so a list of 40 rows gets selection 39. The check on the count
            // keeps an empty list from getting -1.
            if (list != nullptr && list->GetCount() > 0)
                choice->SetSelection(static_cast<int>(list->GetCount()) - 1);
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// 200 tables, each with five text fields: table 0 is the main table, every other table i a
// parent (1 -> *) of table (i - 1) / 2.
class Tables {
public:
    // The local static is built on the first call only. The library may call the benchmark
    // function several times to settle the iteration count, and the later calls reuse the same
    // cache.
    static Tables& Get()
    {
        static Tables tables;
        return tables;
    }

private:
    // The folders are set up in the initialiser list because the body creates the cache file
    // inside them.
    Tables() : m_folders("configurator-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string());
        ConfigurableWindowTableTypeAccess::BeginTransaction();
        for (int32_t t = 0; t < kTables; ++t) {
            StoreTableType(TableId::From(t), MyString("Table %d", static_cast<int>(t)), 0, 1);
            // Only slots 0 to 4 of each row are filled, with labels from "Champ 0" to "Champ 4".
            StoreDefinitionRows<ConfigurableWindowTableTypeTextAccess>(TableId::From(t), 0, 1, [](auto& row, int32_t) {
                for (uint32_t i = 0; i < 5; ++i) {
                    row.SetTextEntriesUsed(Bool(true), SubTableIndex::From(i));
                    row.SetTextEntriesLabels(MyString("Champ %u", i), SubTableIndex::From(i));
                    row.SetTextEntriesTypes(Configuration::TextFieldType, SubTableIndex::From(i));
                }
            });
            // The other banks' definition rows, every slot unused.
            const auto unused = [](auto&, int32_t) {};
            StoreDefinitionRows<ConfigurableWindowTableTypePhoneticTextAccess>(TableId::From(t), 0, 1, unused);
            StoreDefinitionRows<ConfigurableWindowTableTypeTableAccess>(TableId::From(t), 0, 1, unused);
            StoreDefinitionRows<ConfigurableWindowTableTypeBufferAccess>(TableId::From(t), 0, 1, unused);
        }
        // The loop starts at 1 because table 0 has no parent. Halving makes a binary tree: tables
        // 5 and 6 both hang from table 2, and table 199 reaches the main table in seven steps (99,
        // 49, 24, 11, 5, 2, 0).
        for (int32_t t = 1; t < kTables; ++t) {
            ConfigurableWindowRelationTypeAccess relation;
            // The offset gives relations the ids 1001 to 1199, apart from the table ids.
            relation.SetRelationId(RelationId::From(1000 + t));
            relation.SetRelationType(TableRelation::OneToMany);
            relation.SetTable1Id(TableId::From(t));
            relation.SetTable2Id(TableId::From((t - 1) / 2));
            relation.SetRelationFromName(MyString("Enfants %d", static_cast<int>(t)));
            relation.SetRelationToName(MyString("Parent %d", static_cast<int>(t)));
            relation.Save(true);
        }
        ConfigurableWindowTableTypeAccess::CommitTransaction();
    }

    // Held as a member so that the folders last as long as the static object whose cache lies in
    // them.
    BenchFolders m_folders;
};

void FieldSelectorSelect(benchmark::State& state)
{
    // This builds the cache, if it isn't there yet, before the timed loop starts.
    Tables::Get();
    AnswerAtOnce answer;
    // Dialogs are answered only between Register and Unregister. Without the hook, Select would
    // wait for a user.
    answer.Register();
    for (auto _ : state) {
        const Configuration::FieldEntry_t field = FieldSelector::Select(nullptr, TableId::From(0), {}, {});
        if (!field.valid)
            state.SkipWithError("no field chosen");
        benchmark::DoNotOptimize(field);
    }
    answer.Unregister();
    // kAvgIterations divides the total by the number of iterations, so the report shows dialogs
    // per Select: 300 dialogs in 100 iterations give 3.
    state.counters["dialogs"] = benchmark::Counter(answer.dialogs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(FieldSelectorSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
