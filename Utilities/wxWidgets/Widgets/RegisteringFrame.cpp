#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/FrameExtents.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace {

// A small dark document glyph on a transparent ground.
const char* const DEFAULT_ICON_XPM[] = {
    "16 16 3 1",
    "  c None",
    ". c #010101",
    "X c #000000",
    "                ",
    "   .........    ",
    "   .       ..   ",
    "   . XXXX  . .  ",
    "   .       .... ",
    "   . XXXXXX   . ",
    "   .          . ",
    "   . XXXXXX   . ",
    "   .          . ",
    "   . XXXXX    . ",
    "   .          . ",
    "   . XXXXXX   . ",
    "   .          . ",
    "   ............ ",
    "                ",
    "                ",
};

}  // namespace

wxIcon RegisteringFrame::default_icon;
bool RegisteringFrame::default_icon_is_initialised = false;

RegisteringFrame::RegisteringFrame(const MyString& title, const MyString& configurationName,
                                   wxWindow* parent, long style)
    : wxFrame(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxDefaultSize, style,
              wxASCII_STR(wxFrameNameStr)),
      m_configurationName(configurationName)
{
    SetIcon(GetDefaultIcon());
    ResetFrameSize();
    Bind(wxEVT_SIZE, &RegisteringFrame::OnGeometryChanged, this);
    Bind(wxEVT_MOVE, &RegisteringFrame::OnGeometryChanged, this);
}

RegisteringFrame::~RegisteringFrame()
{
    // The toolkit window outlives this part of the object.
    Unbind(wxEVT_SIZE, &RegisteringFrame::OnGeometryChanged, this);
    Unbind(wxEVT_MOVE, &RegisteringFrame::OnGeometryChanged, this);
    try {
        SaveConfig();
    } catch (const MyException&) {
        // Already in the exception log; a destructor never raises.
    }
}

bool RegisteringFrame::Destroy()
{
    SaveConfig();
    m_shallRegister = false;
    return wxFrame::Destroy();
}

void RegisteringFrame::SaveConfig(bool keepRegistering)
{
    SaveConfig();
    if (!keepRegistering)
        m_shallRegister = false;
}

void RegisteringFrame::SaveConfig()
{
    if (m_shallRegister)
        WindowGeometry::Save(*this, m_configurationName, m_settling.LastShown());
}

bool RegisteringFrame::Show(bool show)
{
    const bool first = show && !IsShown();
    const bool centred = first && !m_positionRestored && GetParent() != nullptr;
    if (first) {
        WindowGeometry::GrowToContent(*this);
        if (centred)
            CentreOnParent();
        // A stored place is kept, on screen: the window was enlarged past the display's edge
        // when it was closed, or the display is smaller now.
        else if (m_positionRestored)
            WindowGeometry::MoveWithinDisplay(*this);
        m_settling.BeforeShow(*this);
    }
    if (show)
        FrameExtents::WatchWhileShown(*this);
    else if (IsShown()) {
        m_settling.BeforeHide(*this);
        FrameExtents::IgnoreWhileHidden(*this);
    }
    const bool changed = wxFrame::Show(show);
    // What is built or laid out once the window shows (a tabbed search's windows, their sash)
    // asks for its room after this call: a window with no size of its own grows to it then,
    // still over its parent. A stored or fitted size is kept as it is.
    if (first && !m_sizeRestored && !m_fitted)
        CallAfter([this, centred] {
            if (!IsShown() || m_sizeRestored || m_fitted)
                return;
            const wxSize before = GetSize();
            WindowGeometry::GrowShownToContent(*this);
            if (centred && GetSize() != before && GetParent() != nullptr)
                CentreOnParent();
        });
    return changed;
}

void RegisteringFrame::ResetFrameSize()
{
    const WindowGeometry::Restored_t restored = WindowGeometry::Restore(*this, m_configurationName);
    if (restored.applied)
        m_sizeRestored = true;
    if (restored.rect)
        m_positionRestored = true;
    m_settling.Restored(restored);
}

void RegisteringFrame::OnGeometryChanged(wxEvent& event)
{
    m_settling.Changed(*this);
    event.Skip();
}

void RegisteringFrame::Fit(long width, long height)
{
    WindowGeometry::FitUnlessRestored(*this, m_sizeRestored, width, height);
    if (!m_sizeRestored) {
        m_settling.Fitted(wxSize(static_cast<int>(width), static_cast<int>(height)));
        m_fitted = width > 0 && height > 0;
    }
}

const wxIcon& RegisteringFrame::GetDefaultIcon()
{
    if (!default_icon_is_initialised) {
        default_icon = wxIcon(DEFAULT_ICON_XPM);
        default_icon_is_initialised = true;
    }
    return default_icon;
}

void RegisteringFrame::SetDefaultIcon(const wxIcon& icon)
{
    default_icon = icon;
    default_icon_is_initialised = true;
}
