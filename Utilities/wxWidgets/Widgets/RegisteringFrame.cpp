#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

#include "Utilities/ConfigurationManager.h"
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
}

RegisteringFrame::~RegisteringFrame()
{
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
        WindowGeometry::Save(*this, m_configurationName);
}

bool RegisteringFrame::Show(bool show)
{
    if (show && !IsShown())
        WindowGeometry::GrowToContent(*this);
    return wxFrame::Show(show);
}

void RegisteringFrame::ResetFrameSize()
{
    if (WindowGeometry::Restore(*this, m_configurationName))
        m_sizeRestored = true;
}

void RegisteringFrame::Fit(long width, long height)
{
    WindowGeometry::FitUnlessRestored(*this, m_sizeRestored, width, height);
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
