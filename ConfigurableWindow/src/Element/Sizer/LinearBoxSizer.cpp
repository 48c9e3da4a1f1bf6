#include "ConfigurableWindow/src/Element/Sizer/LinearBoxSizer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Sizer/ToolkitChildList.h"

namespace ConfigurableWindow {

namespace {

struct Item_t {
    wxSizerItem* item;
    int proportion;
    wxCoord size;  // wxDefaultCoord while not settled
};

}  // namespace

void LinearBoxSizer::RepositionChildren(const wxSize& minSize)
{
    if (m_children.empty())
        return;
    // The order-free settling below needs sizes and proportions of zero or more; a spacer item
    // may be given a negative size, and then the toolkit's own passes decide.
    for (wxSizerItemList::compatibility_iterator node = m_children.GetFirst(); node; node = node->GetNext()) {
        const wxSizerItem* item = node->GetData();
        if (item->IsShown() && (GetSizeInMajorDir(item->GetMinSizeWithBorder()) < 0 || item->GetProportion() < 0)) {
            wxBoxSizer::RepositionChildren(minSize);
            return;
        }
    }
    const wxCoord totalMinor = GetSizeInMinorDir(m_size);
    const wxCoord totalMajor = GetSizeInMajorDir(m_size);
    int delta = totalMajor - GetSizeInMajorDir(minSize);

    // The shown items, told the room across first: that may change their minimal size along.
    std::vector<Item_t> items;
    items.reserve(m_children.size());
    wxCoord minimalSum = 0;
    for (wxSizerItemList::compatibility_iterator node = m_children.GetFirst(); node; node = node->GetNext()) {
        wxSizerItem* item = node->GetData();
        if (!item->IsShown())
            continue;
        const wxSize before = item->GetMinSizeWithBorder();
        item->InformFirstDirection(m_orient ^ wxBOTH, totalMinor, delta);
        const wxSize after = item->GetMinSizeWithBorder();
        delta -= GetSizeInMajorDir(after - before);
        minimalSum += GetSizeInMajorDir(after);
        items.push_back({item, item->GetProportion(), wxDefaultCoord});
    }

    wxCoord remaining = totalMajor;
    int proportion = m_totalProportion;
    if (totalMajor < minimalSum) {
        // Too little room even for the minimal sizes: fixed items first, then the flexible
        // ones, each its minimal size while room is left, cut to what is left.
        for (const bool flexible : {false, true}) {
            for (Item_t& entry : items) {
                if ((entry.proportion != 0) != flexible)
                    continue;
                wxCoord size = 0;
                if (remaining > 0) {
                    size = std::min(GetSizeInMajorDir(entry.item->GetMinSizeWithBorder()), remaining);
                    remaining -= size;
                }
                entry.size = size;
            }
        }
    } else {
        auto minimal = [this](const Item_t& entry) {
            return std::max<wxCoord>(GetSizeInMajorDir(entry.item->GetMinSizeWithBorder()), 0);
        };
        std::vector<Item_t*> flexible;
        for (Item_t& entry : items) {
            if (entry.proportion == 0) {
                entry.size = minimal(entry);
                remaining -= entry.size;
            } else {
                flexible.push_back(&entry);
            }
        }
        // A flexible item whose share (remaining * p / proportion, rounded down) is below its
        // minimal size m takes m; that is m / p above remaining / proportion, and settling it
        // only lowers that ratio. So the items settled are those of the highest m / p, taken
        // in that order while they are above the ratio.
        auto ratioAbove = [](int64_t m1, int64_t p1, int64_t m2, int64_t p2) { return m1 * p2 > m2 * p1; };
        std::vector<std::pair<wxCoord, Item_t*>> byMinimal;
        byMinimal.reserve(flexible.size());
        for (Item_t* entry : flexible)
            byMinimal.emplace_back(minimal(*entry), entry);
        std::stable_sort(byMinimal.begin(), byMinimal.end(), [&](const auto& a, const auto& b) {
            return ratioAbove(a.first, a.second->proportion, b.first, b.second->proportion);
        });
        for (const auto& [m, entry] : byMinimal) {
            if (proportion <= 0 || !ratioAbove(m, entry->proportion, remaining, proportion))
                break;
            entry->size = m;
            remaining -= m;
            proportion -= entry->proportion;
        }
        // Likewise a flexible item whose share is above its maximal size M takes M: its share
        // is M + 1 or more exactly when (M + 1) / p is not above the ratio, and settling it
        // only raises the ratio. Items without a maximal size never settle here.
        std::vector<std::pair<wxCoord, Item_t*>> byMaximal;
        for (Item_t* entry : flexible) {
            if (entry->size != wxDefaultCoord)
                continue;
            const wxCoord maximal = GetSizeInMajorDir(entry->item->GetMaxSizeWithBorder());
            if (maximal >= 0)
                byMaximal.emplace_back(maximal, entry);
        }
        std::stable_sort(byMaximal.begin(), byMaximal.end(), [&](const auto& a, const auto& b) {
            return ratioAbove(b.first + int64_t{1}, b.second->proportion, a.first + int64_t{1}, a.second->proportion);
        });
        for (const auto& [maximal, entry] : byMaximal) {
            if (proportion <= 0 || ratioAbove(maximal + int64_t{1}, entry->proportion, remaining, proportion))
                break;
            entry->size = maximal;
            remaining -= maximal;
            proportion -= entry->proportion;
        }
        // The rest share what is left in display order, each rounded down.
        for (Item_t& entry : items) {
            if (entry.size != wxDefaultCoord)
                continue;
            entry.size = static_cast<wxCoord>((static_cast<int64_t>(remaining) * entry.proportion) / proportion);
            remaining -= entry.size;
            proportion -= entry.proportion;
        }
    }

    // Each window placed where the toolkit looks first for it.
    ToolkitChildList::Placement placement;
    wxPoint next(m_position);
    for (const Item_t& entry : items) {
        wxSizerItem* item = entry.item;
        wxPoint position(next);
        wxCoord minor = GetSizeInMinorDir(item->GetMinSizeWithBorder());
        const int flag = item->GetFlag();
        if ((flag & (wxEXPAND | wxSHAPED)) != 0 || minor > totalMinor) {
            minor = totalMinor;
            const wxCoord maximalMinor = GetSizeInMinorDir(item->GetMaxSizeWithBorder());
            if (maximalMinor >= 0 && minor > maximalMinor)
                minor = maximalMinor;
        }
        if ((flag & (IsVertical() ? wxALIGN_RIGHT : wxALIGN_BOTTOM)) != 0)
            PosInMinorDir(position) += totalMinor - minor;
        else if ((flag & (wxCENTER | (IsVertical() ? wxALIGN_CENTRE_HORIZONTAL : wxALIGN_CENTRE_VERTICAL))) != 0)
            PosInMinorDir(position) += (totalMinor - minor) / 2;
        if (!IsVertical() && m_containingWindow != nullptr)
            position.x = m_containingWindow->AdjustForLayoutDirection(position.x, entry.size, m_size.x);
        wxWindow* own = item->GetWindow();
        if (own != nullptr)
            placement.Before(own);
        item->SetDimension(position, SizeFromMajorMinor(entry.size, minor));
        if (own != nullptr)
            placement.After();
        PosInMajorDir(next) += entry.size;
    }
}

}  // namespace ConfigurableWindow
