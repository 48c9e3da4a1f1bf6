#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>

#include "Utilities/ConfigurationManager.h"

namespace WindowGeometry {

Restored_t Restore(wxTopLevelWindow& window, const MyString& section)
{
    Restored_t restored;
    bool& applied = restored.applied;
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
                restored.rect = true;
            }
        }
        // An unreadable switch counts as absent, so that the window takes its own size.
        const int32_t fullScreen = ConfigurationManager::ReadLongOr(section, "IsFullScreen", INT32_MIN);
        if (fullScreen != INT32_MIN) {
            window.Maximize(fullScreen != 0);
            applied = true;
            restored.maximised = fullScreen != 0;
        }
    } catch (const ConfigurationManager::NoConfigurationFile&) {
    }
    return restored;
}

void Save(const wxTopLevelWindow& window, const MyString& section, const std::optional<Shown_t>& lastShown)
{
    const bool fromScreen = window.IsShown() || !lastShown;
    const bool maximised = fromScreen ? window.IsMaximized() : lastShown->maximised;
    const wxSize size = fromScreen ? window.GetSize() : lastShown->rect.GetSize();
    const wxPoint position = fromScreen ? window.GetPosition() : lastShown->rect.GetPosition();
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

void FitToSizer(wxTopLevelWindow& window)
{
    if (wxSizer* sizer = window.GetSizer())
        window.SetSize(sizer->ComputeFittingWindowSize(&window));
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
    // The window manager writes the title in bold beside its buttons (its icon, iconify,
    // maximise, close), each about as wide as the title is high, with room around each.
    constexpr int kButtons = 4;
    constexpr int kAroundButton = 6;
    // No character is two line heights wide, nor the buttons and their room four times more:
    // a title within that bound is not measured, which would load the bold face (the window's
    // own face is loaded for its content anyway).
    if (!title.empty() && (static_cast<int64_t>(title.length()) + 2 * kButtons) * 2 * window.GetCharHeight() >
                              std::max(needed.x, size.x)) {
        const wxFont bold = window.GetFont().Bold();
        int titleWidth = 0;
        int titleHeight = 0;
        window.GetTextExtent(title, &titleWidth, &titleHeight, nullptr, nullptr, &bold);
        const int buttons = kButtons * (titleHeight + kAroundButton) + 2 * kAroundButton;
        needed.x = std::max(needed.x, std::min(titleWidth + buttons, wxGetDisplaySize().x));
    }
    const wxSize grown(std::max(size.x, needed.x), std::max(size.y, needed.y));
    if (grown != size)
        window.SetSize(grown);
}

void GrowShownToContent(wxTopLevelWindow& window)
{
    if (window.IsMaximized() || window.IsFullScreen())
        return;
    window.Layout();
    GrowToContent(window);
    MoveWithinDisplay(window);
}

wxRect ClientAreaOf(const wxWindow& window)
{
    // Kept per display until the event loop handles its pending events, once the event being
    // handled is done; with no application object there is nobody to let them go: read each time.
    static std::vector<std::optional<wxRect>> kept;
    static bool release = false;
    // With one display every window is on it: its place is not asked (a round trip once shown).
    const unsigned count = wxDisplay::GetCount();
    const int found = count > 1 ? wxDisplay::GetFromWindow(&window) : wxNOT_FOUND;
    const unsigned display = found != wxNOT_FOUND ? static_cast<unsigned>(found) : 0u;
    if (wxTheApp == nullptr)
        return wxDisplay(display).GetClientArea();
    if (kept.size() <= display)
        kept.resize(display + 1);
    if (!kept[display]) {
        kept[display] = wxDisplay(display).GetClientArea();
        if (!release) {
            release = true;
            wxTheApp->CallAfter([] {
                kept.clear();
                release = false;
            });
        }
    }
    return *kept[display];
}

void MoveWithinDisplay(wxTopLevelWindow& window)
{
    if (window.IsMaximized() || window.IsFullScreen())
        return;
    const wxRect area = ClientAreaOf(window);
    const wxRect rect = window.GetRect();
    if (area.Contains(rect))
        return;
    // The size is within the area already (GrowToContent's bound), unless it was given larger.
    const int x = std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width));
    const int y = std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height));
    if (x != rect.x || y != rect.y)
        window.Move(x, y);
}

namespace {

// The window manager answers within a few round trips; a user does not move a window that fast.
constexpr int kMostCorrections = 4;
constexpr std::chrono::milliseconds kSettleTime(1500);

}  // namespace

void Settling::Restored(const Restored_t& restored)
{
    m_maximised = restored.maximised;
    if (restored.rect) {
        m_holdSize = !restored.maximised;
        m_holdPosition = !restored.maximised;
    }
}

void Settling::Fitted(const wxSize& size)
{
    if (size.x > 0 && size.y > 0)
        m_holdSize = true;
}

void Settling::BeforeShow(wxTopLevelWindow& window)
{
    if (m_maximised || window.IsMaximized()) {
        if (m_maximised)
            m_normal = window.GetRect();
        return;
    }
    m_holding = m_holdSize;
    m_rect = window.GetRect();
    m_started = false;
    m_corrections = 0;
    // Until the toolkit has learned the window manager's decorations (from a window shown
    // before), it counts none in the outer size and would map a window sized by it only once the
    // window manager answers. Sized by its client area, the window maps at once; but GTK then
    // holds that size on the content until a late idle, whose release lays out and paints the
    // whole window again after its first paint. With the decorations known (their sides count in
    // the outer width; the bars of a frame only in its height), the outer size maps at once.
    if (window.GetSize().x == window.GetClientSize().x)
        window.SetClientSize(window.GetClientSize());
    m_decorations = window.GetSize() - window.GetClientSize();
}

bool Settling::Settled(const wxTopLevelWindow& window) const
{
    const wxRect current = window.GetRect();
    return current.GetSize() == m_rect.GetSize() && (!m_holdPosition || current.GetPosition() == m_rect.GetPosition());
}

void Settling::Changed(wxTopLevelWindow& window)
{
    // Looked at once the event is handled: the window manager changes the size before the
    // state, whose own event brings no size event.
    if (m_normal && !m_normalPending && window.IsShownOnScreen()) {
        m_normalPending = true;
        window.CallAfter([this, &window] { LeaveMaximised(window); });
    }
    if (!m_holding || m_pending || !window.IsShownOnScreen())
        return;
    if (window.IsMaximized() || window.IsFullScreen() || window.IsIconized()) {
        m_holding = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_started) {
        m_started = true;
        m_until = now + kSettleTime;
    }
    if (now > m_until || m_corrections >= kMostCorrections) {
        m_holding = false;
        return;
    }
    // Only a change of the decorations' size is the window manager's: a size the program or
    // the user gives keeps them.
    const wxSize decorations = window.GetSize() - window.GetClientSize();
    if (decorations == m_decorations)
        return;
    m_decorations = decorations;
    if (Settled(window))
        return;
    // Given again once the event that reported the change has been handled in full: given from
    // inside it, GTK goes on with the size it was dispatching.
    m_pending = true;
    window.CallAfter([this, &window] { Correct(window); });
}

void Settling::BeforeHide(const wxTopLevelWindow& window)
{
    m_lastShown = Shown_t{window.IsMaximized(), window.GetRect()};
}

void Settling::Correct(wxTopLevelWindow& window)
{
    m_pending = false;
    if (!m_holding || Settled(window) || window.IsMaximized())
        return;
    ++m_corrections;
    if (m_holdPosition)
        window.SetSize(m_rect);
    else
        window.SetSize(m_rect.GetSize());
    // With the decorations known now, the content may ask for more than the size held.
    GrowToContent(window);
    m_rect.SetSize(window.GetSize());
    m_decorations = window.GetSize() - window.GetClientSize();
}

void Settling::LeaveMaximised(wxTopLevelWindow& window)
{
    m_normalPending = false;
    if (!m_normal || window.IsMaximized() || window.IsFullScreen() || window.IsIconized())
        return;
    m_rect = *m_normal;
    m_normal.reset();
    // Held as at the first showing: the window manager gives a normal window decorations of
    // another size than a maximised one's, maybe after this, and the toolkit keeps the client
    // size through that change.
    m_holdSize = true;
    m_holdPosition = true;
    m_holding = true;
    m_started = false;
    m_corrections = 0;
    if (!Settled(window))
        window.SetSize(m_rect);
    m_decorations = window.GetSize() - window.GetClientSize();
}

}  // namespace WindowGeometry
