/*
 * Turns the stored child rows of a sizer into JSON and HTML without building any live element.
 * DescribeChildren loads the rows of four kinds, walks them in display order and lets Generate
 * pick the generator registered for each row. A sizer's generator may call DescribeChildren again
 * for its own children, so a description can recurse, and a StoredTreeWalk made on each call
 * limits that recursion. A child that adds no JSON gets a placeholder entry instead.
 */
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"

#include <optional>

#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Runs `generator` (when there is one) on `row` with its id completed by `complete`.
template <class Data, class Row, class Generator, class Complete>
bool Run(Generator generator, const Row& row, Complete complete, Data data, HtmlGeneratorGeneratedData_t& into)
{
    // False tells DescribeChildren that no generator ran, so the callback is skipped and the child
    // ends up as a placeholder.
    if (generator == nullptr)
        return false;
    // `data` is a copy, so completing the id and configuration here affects this one run only.
    data.id = complete(row.Id);
    data.configuration = row.DisplayData;
    generator(data, into);
    return true;
}

bool Generate(const SizerChildrenCache::Rows_t& rows, const SizerChildrenCache::Rows_t::Entry_t& entry,
              HtmlGeneratorGeneratedData_t& into)
{
    using CW = ConfigurableWindow;
    // `kind` selects the row array and `position` is an index into that array, not into the
    // display order. Kinds 0, 1 and 2 are sizers, GUI elements and special elements; every other
    // value is read as a table link.
    switch (entry.kind) {
    case 0: {
        const auto& row = rows.sizers.GetElement(entry.position);
        HtmlGeneratorSizerElementData_t data;
        // Only sizer data carries the window entry, because DescribeChildren needs it together
        // with the sizer's id to find the next level of rows.
        data.windowEntryId = row.WindowEntryID;
        return Run(CW::GetSizerHtmlGenerator(row.SizerType), row,
                   &ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK, data, into);
    }
    case 1: {
        const auto& row = rows.guis.GetElement(entry.position);
        return Run(CW::GetGuiHtmlGenerator(row.NormalEntryType), row,
                   &ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK, HtmlGeneratorGuiElementData_t(),
                   into);
    }
    case 2: {
        const auto& row = rows.specials.GetElement(entry.position);
        return Run(CW::GetSpecialGuiHtmlGenerator(row.SpecialEntryType), row,
                   &ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK,
                   HtmlGeneratorSpecialGuiElementData_t(), into);
    }
    default: {
        const auto& row = rows.links.GetElement(entry.position);
        return Run(CW::GetTableLinkHtmlGenerator(row.TableLinkEntryType), row,
                   &ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK,
                   HtmlGeneratorTableLinkElementData_t(), into);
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
    // The walk lives until the loop ends, so a nested sizer's generator makes its own walk while
    // this one still exists.
    const StoredTreeWalk walk(StoredTreeWalk::DescriptionOwner(), data.id);
    if (!walk.ChildrenAllowed())
        return;
    const auto order = rows.InDisplayOrder();
    const uint32_t kept = walk.KeptChildren(order.GetSize());
    // Counts the children really written. The loop index would not do for the commas, since a
    // refused first child would leave a leading one.
    uint32_t written = 0;
    for (uint32_t u = 0; u < kept; ++u) {
        const SizerChildrenCache::Rows_t::Entry_t& entry = order.GetElement(u);
        // Only sizer rows can lead to further rows, so only they are checked by Place. A refusal
        // skips this row alone and comes before the comma, leaving no trace in the output.
        if (entry.kind == 0 &&
            !walk.Place(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(rows.sizers.GetElement(entry.position).Id)))
            continue;
        // Unlike a refused sizer row, a failed Admit ends the whole list.
        if (!walk.Admit())
            break;
        if (written++ > 0)
            generated.json << ",";
        // Measured after the comma, so that the test below sees only what the child itself added.
        const uint32_t length = generated.json.Size();
        std::optional<HtmlGeneratorGeneratedData_t> own;
        if (ownRecords)
            own.emplace(generated.globalData);
        // A record of its own keeps the child's HTML and labels apart from the parent's, for
        // callers that must wrap them in markup.
        HtmlGeneratorGeneratedData_t& child = ownRecords ? *own : generated;
        if (Generate(rows, entry, child)) {
            // Only the JSON is carried over. The HTML of a separate record is lost unless the
            // callback uses it.
            if (ownRecords)
                generated.json << child.json;
            described(child);
        }
        // Something must follow a comma already written, or the array would be malformed. Anything
        // `described` added to the parent's JSON would also count as growth, so callbacks should
        // leave that JSON alone.
        if (generated.json.Size() == length) {
            generated.json.Append("{\"type\":\"not-supported-%s\",\"element\":%s,\"config\":{},\"children\":[]}", owner,
                                  HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
        }
    }
}

void DescribeBoxChildren(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                         int32_t orientation)
{
    // Bit 8 is the value of wxVERTICAL.
    const bool vertical = (orientation & 8) != 0;
    DescribeChildren(data, generated, "BaseBoxSizer", false, [&](const HtmlGeneratorGeneratedData_t&) {
        // The break closes one cell and opens the next, so the caller must have a cell open
        // beforehand and close the one left open after the last child.
        generated.html << (vertical ? "</td></tr>\n<tr style='height:100%;width:100%;'><td "
                                      "style='height:100%;width:100%;'>\n"
                                    : "</td>\n<td style='height:100%;width:100%;'>\n");
    });
}

void DescribeAsNotSupported(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                            const char* kind)
{
    DescribeAsNotSupported(data.configuration, generated, kind);
}

void DescribeAsNotSupported(const Buffer& configuration, HtmlGeneratorGeneratedData_t& generated, const char* kind)
{
    // Has to be filled before the JSON is written, which reads it back.
    generated.elementConfiguration = Element::ParseElementConfiguration(configuration);
    generated.json.Append("{\"type\":\"not-supported-%s\",\"element\":%s,\"config\":{},\"children\":[]}", kind,
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    generated.html << KYL_GET_TRANSLATION("<p>non-supporte</p>");
}

}  // namespace ConfigurableWindow
