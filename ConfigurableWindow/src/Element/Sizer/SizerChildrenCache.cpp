/*
 * Keeps the child rows of sizers in memory so that repeated reads of the same window and parent
 * skip the database. The four getters share Lookup, which fills a two-level table, window then
 * sizer, on the first request. A single Builder holds the four tables and listens to the four
 * facades; a change reported by one of them reaches OnResetCache, which drops everything.
 * InDisplayOrder works on copied rows and merges the four arrays into one ordered list.
 */
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"

#include <vector>

#include <wx/log.h>

#include "Utilities/MyHashTable.h"
#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

namespace {

const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

}  // namespace

// Named, not file-local: the builder's tables are of these types.
namespace sizer_children_tables {

// The two table levels hash different parts of a DbId, the window by its synchronised identity and
// the sizer by its local id, so HashWindow and HashSizer are not interchangeable.
uint32_t HashWindow(const DbId& id)
{
    return DbId::HashDbSyncId(id);
}
uint32_t HashSizer(const DbId& id)
{
    return DbId::HashNormalId(id);
}

// window -> sizer -> rows.
template <class Rows>
using Table_t = MyHashTable<DbId, MyHashTable<DbId, Rows, &HashSizer>, &HashWindow>;

}  // namespace sizer_children_tables

using sizer_children_tables::HashSizer;
using sizer_children_tables::Table_t;

namespace {

// Returns the rows of the pair from `table`, running `query` on a miss only. The result refers to
// the array inside the table, not to a copy.
template <class Rows, class Query>
const Rows& Lookup(Table_t<Rows>& table, const DbId& window, const DbId& sizer, Query query, const char* function)
{
    // If the query below raises, the window keeps this empty inner table, and the next call simply
    // goes on from it.
    if (!table.Exists(window))
        table.Insert(window, MyHashTable<DbId, Rows, &HashSizer>(79, 1.0f));
    auto& inner = table.Get(window);
    Rows* rows;
    if (inner.Exists(sizer)) {
        rows = &inner.Get(sizer);
        wxLogDebug("%s: in cache", function);
    } else {
        // The query runs before Insert is entered, so an exception leaves no entry for the sizer.
        // An empty result is stored like any other: a sizer without children costs one query, not
        // one per call.
        rows = &inner.Insert(sizer, query(window, sizer));
        wxLogDebug("%s: cache miss", function);
    }
    // The read position belongs to the stored buffer, and an earlier reader may have moved it.
    // Rewinding on hits as well as misses lets each caller parse from the start.
    for (uint32_t i = 0; i < rows->GetSize(); ++i)
        rows->GetElement(i).DisplayData.ResetSeekPosition();
    return *rows;
}

}  // namespace

// Owns the tables and the four callback registrations. Members are initialised before the
// constructor's body runs, so the tables exist by the time a facade can report a change.
class SizerChildrenCache::Builder {
public:
    Builder()
    {
        callbacks[0] = ConfigurableWindowGUISizerAccess::RegisterClassCallback(&SizerChildrenCache::OnResetCache, nullptr);
        callbacks[1] = ConfigurableWindowGUIEntryAccess::RegisterClassCallback(&SizerChildrenCache::OnResetCache, nullptr);
        callbacks[2] =
            ConfigurableWindowGUISpecialEntryAccess::RegisterClassCallback(&SizerChildrenCache::OnResetCache, nullptr);
        callbacks[3] =
            ConfigurableWindowTableLinkEntryAccess::RegisterClassCallback(&SizerChildrenCache::OnResetCache, nullptr);
    }
    ~Builder()
    {
        // Destructors are noexcept by default: an exception leaving this one would end the
        // process.
        try {
            ConfigurableWindowGUISizerAccess::UnregisterClassCallback(callbacks[0]);
            ConfigurableWindowGUIEntryAccess::UnregisterClassCallback(callbacks[1]);
            ConfigurableWindowGUISpecialEntryAccess::UnregisterClassCallback(callbacks[2]);
            ConfigurableWindowTableLinkEntryAccess::UnregisterClassCallback(callbacks[3]);
        } catch (...) {
        }
    }
    // A copy would hold the same callback identifiers and unregister them a second time.
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void Reset()
    {
        // A save announces every row it writes: an empty cache stays as it is.
        if (sizerChildren.GetSize() == 0 && guiChildren.GetSize() == 0 && specialGuiChildren.GetSize() == 0 &&
            tableLinkChildren.GetSize() == 0)
            return;
        // All four tables go, whichever facade reported, because the shared callback is not told
        // which one it was. References handed out by Lookup end here.
        sizerChildren = Table_t<SizerRows_t>(79, 1.0f);
        guiChildren = Table_t<GuiRows_t>(79, 1.0f);
        specialGuiChildren = Table_t<SpecialRows_t>(79, 1.0f);
        tableLinkChildren = Table_t<TableLinkRows_t>(79, 1.0f);
    }

    // Index 0 is the sizer facade, 1 the entries, 2 the special entries, 3 the table links; the
    // destructor must give each identifier back to the facade that issued it.
    uint32_t callbacks[4] = {};
    Table_t<SizerRows_t> sizerChildren{79, 1.0f};
    Table_t<GuiRows_t> guiChildren{79, 1.0f};
    Table_t<SpecialRows_t> specialGuiChildren{79, 1.0f};
    Table_t<TableLinkRows_t> tableLinkChildren{79, 1.0f};
};

SizerChildrenCache::Builder& SizerChildrenCache::GetBuilder()
{
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, "SizerChildrenCache");
}

void SizerChildrenCache::OnResetCache(void*, void*)
{
    GetBuilder().Reset();
}

const SizerChildrenCache::SizerRows_t& SizerChildrenCache::GetSizerChildren(const DbId& window, const DbId& sizer)
{
    return Lookup(GetBuilder().sizerChildren, window, sizer, &ConfigurableWindowGUISizerAccess::GetByWindowAndParent,
                  "ConfigurableWindow::SizerChildrenCache::GetSizerChildren");
}

const SizerChildrenCache::GuiRows_t& SizerChildrenCache::GetGuiChildren(const DbId& window, const DbId& sizer)
{
    return Lookup(GetBuilder().guiChildren, window, sizer, &ConfigurableWindowGUIEntryAccess::GetBySizer,
                  "ConfigurableWindow::SizerChildrenCache::GetGuiChildren");
}

const SizerChildrenCache::SpecialRows_t& SizerChildrenCache::GetSpecialGuiChildren(const DbId& window,
                                                                                   const DbId& sizer)
{
    return Lookup(GetBuilder().specialGuiChildren, window, sizer, &ConfigurableWindowGUISpecialEntryAccess::GetBySizer,
                  "ConfigurableWindow::SizerChildrenCache::GetSpecialGuiChildren");
}

const SizerChildrenCache::TableLinkRows_t& SizerChildrenCache::GetTableLinkChildren(const DbId& window,
                                                                                    const DbId& sizer)
{
    return Lookup(GetBuilder().tableLinkChildren, window, sizer, &ConfigurableWindowTableLinkEntryAccess::GetBySizer,
                  "ConfigurableWindow::SizerChildrenCache::GetTableLinkChildren");
}

// Makes up to four queries, one per array not yet cached. The arrays are copied into the result,
// so it does not depend on the table entries that a reset drops.
SizerChildrenCache::Rows_t SizerChildrenCache::GetChildren(const DbId& window, const DbId& sizer)
{
    return Rows_t{GetSizerChildren(window, sizer), GetGuiChildren(window, sizer), GetSpecialGuiChildren(window, sizer),
                  GetTableLinkChildren(window, sizer)};
}

// Sorts indexes instead of rows. With one sizer of DisplayOrder 2 and two entries of 3 and 1,
// `orders` is 2, 3, 1 and `entries` is {0,0}, {1,0}, {1,1}. The sort gives the indexes 2, 0, 1,
// hence {1,1}, {0,0}, {1,0}.
MyArray<SizerChildrenCache::Rows_t::Entry_t> SizerChildrenCache::Rows_t::InDisplayOrder() const
{
    const uint32_t total = sizers.GetSize() + guis.GetSize() + specials.GetSize() + links.GetSize();
    MyArray<int32_t> orders(total);
    std::vector<Entry_t> entries;
    entries.reserve(total);
    auto collect = [&](const auto& rows, uint32_t kind) {
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            // Both lists must grow together: index n has to mean the same row in `orders` and
            // `entries`.
            orders.AddElement(rows.GetElement(i).DisplayOrder.GetValue());
            entries.push_back(Entry_t{kind, i});
        }
    };
    // These kind numbers are the ones DescribeChild switches on; change them in both places.
    collect(sizers, 0);
    collect(guis, 1);
    collect(specials, 2);
    collect(links, 3);
    const MyArray<uint32_t> order = orders.SortingMatrix();
    MyArray<Entry_t> sorted(total);
    for (uint32_t n = 0; n < total; ++n)
        sorted.AddElement(entries[order.GetElement(n)]);
    return sorted;
}

}  // namespace ConfigurableWindow
