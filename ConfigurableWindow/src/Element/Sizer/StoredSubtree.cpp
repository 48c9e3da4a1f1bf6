/*
 * Deletes everything stored under a sizer in two phases. The walk down removes entries, special
 * entries and table links at once but only collects the sizer rows, which are removed at the end
 * from the deepest up. Rows are queried from the facades directly, not through the children cache.
 */
#include "ConfigurableWindow/src/Element/Sizer/StoredSubtree.h"

#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"

namespace ConfigurableWindow {

namespace {

template <class Access, class Rows>
void RemoveEach(const Rows& rows)
{
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        Access(rows.GetElement(i).Id).Remove();
}

}  // namespace

void RemoveStoredRowsBelow(const DbId& windowEntry, const DbId& sizer, PlacedSizers& placed)
{
    std::vector<DbId> pending{sizer};
    // Sizers in the order found. For a chain where `sizer` holds B and B holds C, this becomes B,
    // C, and the final loop removes C, then B.
    std::vector<DbId> sizers;
    while (!pending.empty()) {
        const DbId parent = pending.back();
        pending.pop_back();
        RemoveEach<ConfigurableWindowGUIEntryAccess>(ConfigurableWindowGUIEntryAccess::GetBySizer(windowEntry, parent));
        RemoveEach<ConfigurableWindowGUISpecialEntryAccess>(
            ConfigurableWindowGUISpecialEntryAccess::GetBySizer(windowEntry, parent));
        RemoveEach<ConfigurableWindowTableLinkEntryAccess>(
            ConfigurableWindowTableLinkEntryAccess::GetBySizer(windowEntry, parent));
        const auto children = ConfigurableWindowGUISizerAccess::GetByWindowAndParent(windowEntry, parent);
        for (uint32_t i = 0; i < children.GetSize(); ++i) {
            const DbId& child = children.GetElement(i).Id;
            // Recorded before the identity check, so a row that Place refuses is still removed; it
            // is just not descended into.
            sizers.push_back(child);
            // The id is completed with its synchronised part first, because Place accepts an id
            // without one every time and could not stop a cycle.
            if (placed.Place(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(child)))
                pending.push_back(child);
        }
    }
    // A sizer is found after its parent: the last found go first.
    for (auto row = sizers.rbegin(); row != sizers.rend(); ++row)
        ConfigurableWindowGUISizerAccess(*row).Remove();
}

}  // namespace ConfigurableWindow
