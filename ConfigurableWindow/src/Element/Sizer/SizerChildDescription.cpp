/*
 * Turns one stored child row of a sizer into generated description data.
 * ReadChildRowsForDescription gathers the four row arrays of a parent, whose InDisplayOrder lists
 * them as entries. DescribeChild then maps an entry back to its row, looks up the generator for
 * that row's type and hands it a filled record through Run. No state is kept between calls.
 */
#include "ConfigurableWindow/src/Element/Sizer/SizerChildDescription.h"

#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

SizerChildrenCache::Rows_t ReadChildRowsForDescription(const DbId& windowEntry, const DbId& sizer)
{
    return SizerChildrenCache::Rows_t{ConfigurableWindowGUISizerAccess::GetByWindowAndParent(windowEntry, sizer),
                                      ConfigurableWindowGUIEntryAccess::GetBySizer(windowEntry, sizer),
                                      ConfigurableWindowGUISpecialEntryAccess::GetBySizer(windowEntry, sizer),
                                      ConfigurableWindowTableLinkEntryAccess::GetBySizer(windowEntry, sizer)};
}

namespace {

// Runs `generator`, when there is one, on a data record that `fill` completes.
template <class Data, class Fill>
bool Run(void (*generator)(const Data&, HtmlGeneratorGeneratedData_t&), HtmlGeneratorGeneratedData_t& generated,
         Fill fill)
{
    // A type without a generator stops here, before the record is filled, so the facade lookup of
    // the row's identity is skipped too.
    if (generator == nullptr)
        return false;
    // Data is deduced from the generator's signature, which is why the callers' lambdas take
    // `auto&`.
    Data data;
    fill(data);
    generator(data, generated);
    return true;
}

}  // namespace

bool DescribeChild(const SizerChildrenCache::Rows_t& rows, const SizerChildrenCache::Rows_t::Entry_t& entry,
                   HtmlGeneratorGeneratedData_t& generated)
{
    // The kinds are the numbers InDisplayOrder hands out, and the position counts within that
    // kind's own array: {2, 5} is the sixth row of `rows.specials`. The entry must therefore come
    // from this same `rows`.
    switch (entry.kind) {
    case 0: {
        const auto& row = rows.sizers.GetElement(entry.position);
        return Run(ConfigurableWindow::GetSizerHtmlGenerator(row.SizerType), generated, [&](auto& data) {
            data.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(row.Id);
            data.configuration = row.DisplayData;
            // Set for sizers alone: reading the next level with ReadChildRowsForDescription takes
            // the window entry beside the sizer's id.
            data.windowEntryId = row.WindowEntryID;
        });
    }
    case 1: {
        const auto& row = rows.guis.GetElement(entry.position);
        return Run(ConfigurableWindow::GetGuiHtmlGenerator(row.NormalEntryType), generated, [&](auto& data) {
            data.id = ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    case 2: {
        const auto& row = rows.specials.GetElement(entry.position);
        return Run(ConfigurableWindow::GetSpecialGuiHtmlGenerator(row.SpecialEntryType), generated, [&](auto& data) {
            data.id = ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    default: {
        const auto& row = rows.links.GetElement(entry.position);
        return Run(ConfigurableWindow::GetTableLinkHtmlGenerator(row.TableLinkEntryType), generated, [&](auto& data) {
            data.id = ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK(row.Id);
            data.configuration = row.DisplayData;
        });
    }
    }
}

}  // namespace ConfigurableWindow
