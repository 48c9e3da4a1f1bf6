// The table selector's field check parses its whole blob on every call: the cost per call of
// reading a configuration of 1,000 assignments and comparing its field, beside the raw
// counterpart that reads the field alone from the same blob.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/TableSelector.h"

namespace {

namespace CW = ConfigurableWindow;

const CW::Configuration::FieldEntry_t kField(CW::RelationPath(), CW::Configuration::TableFieldType,
                                             CW::TableId::From(5), CW::SubTableId::From(0),
                                             CW::SubTableIndex::From(0));

Buffer Blob(uint32_t assignments)
{
    CW::SelectorSelection::Data_t view;
    view.targetKind = CW::SelectorSelection::Data_t::VIEW_TARGET;
    view.targetId = DbId(false, DbId::NEW_ID, 0, 7, 42, 3);
    const Buffer selection = view.Serialise();
    CW::TableSelector::Configuration_t configuration;
    configuration.field = kField;
    for (uint32_t i = 0; i < assignments; ++i)
        configuration.entries.AddElement(
            CW::TableSelector::TableEntryInfo_t(DbId(false, DbId::NEW_ID, 0, 7, 42, static_cast<int32_t>(i)), selection));
    return CW::TableSelector::ToBlob(configuration);
}

void BM_TableSelectorCheck(benchmark::State& state)
{
    const Buffer blob = Blob(1000);
    for (auto _ : state) {
        const auto configuration = CW::TableSelector::ReadConfiguration(blob);
        benchmark::DoNotOptimize(configuration.field.valid &&
                                 CW::SelectorConfiguration::SameField(configuration.field, kField.path, kField.tableId,
                                                                      kField.subTableId, kField.subTableIndex));
    }
}
BENCHMARK(BM_TableSelectorCheck);

// Raw: the version word and the field, the assignments left unread.
void BM_FieldAloneRaw(benchmark::State& state)
{
    const Buffer blob = Blob(1000);
    for (auto _ : state) {
        CW::Configuration::FieldEntry_t field;
        blob.ResetSeekPosition();
        uint32_t version = 0;
        blob >> version;
        field.Deserialise(blob);
        benchmark::DoNotOptimize(field.valid && field.tableId == kField.tableId);
    }
}
BENCHMARK(BM_FieldAloneRaw);

}  // namespace
