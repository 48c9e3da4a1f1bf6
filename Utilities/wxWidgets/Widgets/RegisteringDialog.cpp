#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

RegisteringDialog::RegisteringDialog(wxWindow* parent, const MyString& title,
                                     const MyString& configurationName, long style)
    : wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxDefaultSize, style,
               wxASCII_STR(wxDialogNameStr)),
      m_configurationName(configurationName)
{
    SetIcon(RegisteringFrame::GetDefaultIcon());
    ResetDialogSize();
}

RegisteringDialog::~RegisteringDialog()
{
    if (!m_shallRegister)
        return;
    try {
        WindowGeometry::Save(*this, m_configurationName);
    } catch (const MyException&) {
        // No configuration (or a name it cannot hold): the geometry is simply not kept. The
        // exception has already been written to the exception log.
    }
}

bool RegisteringDialog::Show(bool show)
{
    if (show && !IsShown())
        WindowGeometry::GrowToContent(*this);
    return wxDialog::Show(show);
}

void RegisteringDialog::ResetDialogSize()
{
    if (WindowGeometry::Restore(*this, m_configurationName))
        m_sizeRestored = true;
}

void RegisteringDialog::Fit(long width, long height)
{
    WindowGeometry::FitUnlessRestored(*this, m_sizeRestored, width, height);
}
