#pragma once

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"

namespace ConfigurableWindow {

// The child rows of every (window entry, parent sizer) pair, as the four definition facades
// returned them, kept for the life of the process. Any change that one of the four facades
// reports empties the whole cache. The window key needs a synchronised identity, the sizer key
// a local id (DbId::InvalidData otherwise); a failing query stores nothing. Each returned
// array has every row's DisplayData read position at 0; the reference stays valid until the
// next reset, so a caller that builds while others may write keeps a (shared) copy.
// GUI thread only; no lock.
class SizerChildrenCache {
public:
    using SizerRows_t = MyArray<ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t>;
    using GuiRows_t = MyArray<CacheConfigurableWindowGUIEntryAccess::GetBySizerResult_t>;
    using SpecialRows_t = MyArray<CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t>;
    using TableLinkRows_t = MyArray<CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t>;

    static const SizerRows_t& GetSizerChildren(const DbId& window, const DbId& sizer);
    static const GuiRows_t& GetGuiChildren(const DbId& window, const DbId& sizer);
    static const SpecialRows_t& GetSpecialGuiChildren(const DbId& window, const DbId& sizer);
    static const TableLinkRows_t& GetTableLinkChildren(const DbId& window, const DbId& sizer);

    class Builder;

    // The four row arrays of one sizer (shared copies) and their entries in display order.
    struct Rows_t {
        SizerRows_t sizers;
        GuiRows_t guis;
        SpecialRows_t specials;
        TableLinkRows_t links;

        // One entry per row: kind (0 sizer, 1 entry, 2 special, 3 table link) and position in
        // its array, ordered by ascending DisplayOrder with MyArray's SortingMatrix over the rows
        // collected array by array (so ties come out as that sort gives them).
        struct Entry_t {
            uint32_t kind;
            uint32_t position;
        };
        MyArray<Entry_t> InDisplayOrder() const;
    };
    // The rows of the pair through the cache.
    static Rows_t GetChildren(const DbId& window, const DbId& sizer);

private:
    static Builder& GetBuilder();
    static void OnResetCache(void* data, void* userData);
};

}  // namespace ConfigurableWindow
