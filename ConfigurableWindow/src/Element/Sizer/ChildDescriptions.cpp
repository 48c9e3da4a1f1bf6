#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"

#include <optional>

#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

namespace ConfigurableWindow {

namespace {

// Runs `generator`, when there is one, on a data record that `fill` completes.
template <class Data, class Fill>
bool Run(void (*generator)(const Data&, HtmlGeneratorGeneratedData_t&), HtmlGeneratorGeneratedData_t& into, Fill fill)
{
    if (generator == nullptr)
        return false;
    Data data;
    fill(data);
    generator(data, into);
    return true;
}

bool Generate(const SizerChildrenCache::Rows_t& rows, const SizerChildrenCache::Rows_t::Entry_t& entry,
              HtmlGeneratorGeneratedData_t& into)
{
    switch (entry.kind) {
    case 0: {
        const auto& row = rows.sizers.GetElement(entry.position);
        return Run(ConfigurableWindow::GetSizerHtmlGenerator(row.SizerType), into, [&](auto& data) {
            data.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(row.Id);
            data.configuration = row.DisplayData;
            data.windowEntryId = row.WindowEntryID;
        });
    }
    case 1: {
        const auto& row = rows.guis.GetElement(entry.position);
        return Run(ConfigurableWindow::GetGuiHtmlGenerator(row.NormalEntryType), into, [&](auto& data) {
            data.id = ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    case 2: {
        const auto& row = rows.specials.GetElement(entry.position);
        return Run(ConfigurableWindow::GetSpecialGuiHtmlGenerator(row.SpecialEntryType), into, [&](auto& data) {
            data.id = ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    default: {
        const auto& row = rows.links.GetElement(entry.position);
        return Run(ConfigurableWindow::GetTableLinkHtmlGenerator(row.TableLinkEntryType), into, [&](auto& data) {
            data.id = ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    }
}

}  // namespace

void DescribeChildren(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                      const char* owner, bool ownRecords,
                      const std::function<void(const HtmlGeneratorGeneratedData_t& child)>& described)
{
    const SizerChildrenCache::Rows_t rows{
        ConfigurableWindowGUISizerAccess::GetByWindowAndParent(data.windowEntryId, data.id),
        ConfigurableWindowGUIEntryAccess::GetBySizer(data.windowEntryId, data.id),
        ConfigurableWindowGUISpecialEntryAccess::GetBySizer(data.windowEntryId, data.id),
        ConfigurableWindowTableLinkEntryAccess::GetBySizer(data.windowEntryId, data.id)};
    const auto order = rows.InDisplayOrder();
    for (uint32_t u = 0; u < order.GetSize(); ++u) {
        if (u > 0)
            generated.json << ",";
        const uint32_t length = generated.json.Size();
        std::optional<HtmlGeneratorGeneratedData_t> own;
        if (ownRecords)
            own.emplace(generated.globalData);
        HtmlGeneratorGeneratedData_t& child = ownRecords ? *own : generated;
        if (Generate(rows, order.GetElement(u), child)) {
            if (ownRecords)
                generated.json << child.json;
            described(child);
        }
        if (generated.json.Size() == length) {
            generated.json.Append("{\"type\":\"not-supported-%s\",\"element\":%s,\"config\":{},\"children\":[]}", owner,
                                  HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
        }
    }
}

}  // namespace ConfigurableWindow
