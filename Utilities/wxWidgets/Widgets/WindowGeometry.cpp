#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

#include <algorithm>
#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/sizer.h>

#include "Utilities/ConfigurationManager.h"

namespace WindowGeometry {

bool Restore(wxTopLevelWindow& window, const MyString& section)
{
    bool applied = false;
    try {
        bool allKeys = true;
        for (const char* key : {"XSize", "YSize", "XPos", "YPos"}) {
            if (!ConfigurationManager::KeyExists(section, key)) {
                allKeys = false;
                break;
            }
        }
        if (allKeys) {
            // 64-bit sums: a stored value near the 32-bit bounds must not wrap into acceptance.
            // An unreadable value fails the check below: the window keeps its own geometry.
            const int64_t w = ConfigurationManager::ReadLongOr(section, "XSize", 0);
            const int64_t h = ConfigurationManager::ReadLongOr(section, "YSize", 0);
            const int64_t x = ConfigurationManager::ReadLongOr(section, "XPos", INT32_MIN);
            const int64_t y = ConfigurationManager::ReadLongOr(section, "YPos", INT32_MIN);
            if (w > 0 && h > 0 && x + w > 0 && y + h > 0) {
                window.SetSize(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                               static_cast<int>(h), wxSIZE_AUTO);
                applied = true;
            }
        }
        // An unreadable switch counts as absent, so that the window takes its own size.
        const int32_t fullScreen = ConfigurationManager::ReadLongOr(section, "IsFullScreen", INT32_MIN);
        if (fullScreen != INT32_MIN) {
            window.Maximize(fullScreen != 0);
            applied = true;
        }
    } catch (const ConfigurationManager::NoConfigurationFile&) {
    }
    return applied;
}

void Save(const wxTopLevelWindow& window, const MyString& section)
{
    const bool maximised = window.IsMaximized();
    const wxSize size = window.GetSize();
    const wxPoint position = window.GetPosition();
    ConfigurationManager::WriteLong(section, "IsFullScreen", maximised ? 1 : 0);
    if (maximised)
        return;
    ConfigurationManager::WriteLong(section, "XSize", size.x);
    ConfigurationManager::WriteLong(section, "YSize", size.y);
    ConfigurationManager::WriteLong(section, "XPos", position.x);
    ConfigurationManager::WriteLong(section, "YPos", position.y);
}

void FitUnlessRestored(wxTopLevelWindow& window, bool restored, long width, long height)
{
    if (restored)
        return;
    if (width > 0 && height > 0)
        window.SetSize(-1, -1, static_cast<int>(width), static_cast<int>(height), wxSIZE_AUTO);
    else
        window.Fit();
}

void GrowToContent(wxTopLevelWindow& window)
{
    wxSizer* sizer = window.GetSizer();
    if (sizer == nullptr || window.IsMaximized())
        return;
    // The fitting size is already bounded by the display; the title is bounded by it too.
    wxSize needed = sizer->ComputeFittingWindowSize(&window);
    const wxSize size = window.GetSize();
    const wxString title = window.GetTitle();
    // The window manager writes the title in bold beside its buttons.
    constexpr int kTitleMargin = 64;
    // No character is two line heights wide: a title within that bound is not measured, which
    // would load the bold face (the window's own face is loaded for its content anyway).
    if (!title.empty() && static_cast<int64_t>(title.length()) * 2 * window.GetCharHeight() + kTitleMargin >
                              std::max(needed.x, size.x)) {
        const wxFont bold = window.GetFont().Bold();
        int titleWidth = 0;
        window.GetTextExtent(title, &titleWidth, nullptr, nullptr, nullptr, &bold);
        needed.x = std::max(needed.x, std::min(titleWidth + kTitleMargin, wxGetDisplaySize().x));
    }
    const wxSize grown(std::max(size.x, needed.x), std::max(size.y, needed.y));
    if (grown != size)
        window.SetSize(grown);
}

}  // namespace WindowGeometry
