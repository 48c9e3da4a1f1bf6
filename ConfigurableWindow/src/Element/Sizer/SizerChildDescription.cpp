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

bool DescribeChild(const SizerChildrenCache::Rows_t& rows, const SizerChildrenCache::Rows_t::Entry_t& entry,
                   HtmlGeneratorGeneratedData_t& generated)
{
    switch (entry.kind) {
    case 0: {
        const auto& row = rows.sizers.GetElement(entry.position);
        auto generator = ConfigurableWindow::GetSizerHtmlGenerator(row.SizerType);
        if (generator == nullptr)
            return false;
        HtmlGeneratorSizerElementData_t child;
        child.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(row.Id);
        child.configuration = row.DisplayData;
        child.windowEntryId = row.WindowEntryID;
        generator(child, generated);
        return true;
    }
    case 1: {
        const auto& row = rows.guis.GetElement(entry.position);
        auto generator = ConfigurableWindow::GetGuiHtmlGenerator(row.NormalEntryType);
        if (generator == nullptr)
            return false;
        HtmlGeneratorGuiElementData_t child;
        child.id = ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(row.Id);
        child.configuration = row.DisplayData;
        generator(child, generated);
        return true;
    }
    case 2: {
        const auto& row = rows.specials.GetElement(entry.position);
        auto generator = ConfigurableWindow::GetSpecialGuiHtmlGenerator(row.SpecialEntryType);
        if (generator == nullptr)
            return false;
        HtmlGeneratorSpecialGuiElementData_t child;
        child.id = ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK(row.Id);
        child.configuration = row.DisplayData;
        generator(child, generated);
        return true;
    }
    default: {
        const auto& row = rows.links.GetElement(entry.position);
        auto generator = ConfigurableWindow::GetTableLinkHtmlGenerator(row.TableLinkEntryType);
        if (generator == nullptr)
            return false;
        HtmlGeneratorTableLinkElementData_t child;
        child.id = ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK(row.Id);
        child.configuration = row.DisplayData;
        generator(child, generated);
        return true;
    }
    }
}

}  // namespace ConfigurableWindow
