/*
 * Ties a dialog's size and position to a configuration section. The constructor restores them, Fit
 * applies only when nothing was restored, and the destructor saves what m_settling last saw on
 * screen. Show and the size and move events keep m_settling informed in between.
 */
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/FrameExtents.h"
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
    // Bound after the restore, so events sent while the stored geometry is being applied do not
    // reach m_settling.
    Bind(wxEVT_SIZE, &RegisteringDialog::OnGeometryChanged, this);
    Bind(wxEVT_MOVE, &RegisteringDialog::OnGeometryChanged, this);
}

RegisteringDialog::~RegisteringDialog()
{
    // The toolkit window outlives this part of the object.
    Unbind(wxEVT_SIZE, &RegisteringDialog::OnGeometryChanged, this);
    Unbind(wxEVT_MOVE, &RegisteringDialog::OnGeometryChanged, this);
    if (!m_shallRegister)
        return;
    // An exception leaving a destructor would end the process.
    try {
        WindowGeometry::Save(*this, m_configurationName, m_settling.LastShown());
    } catch (const MyException&) {
        // No configuration (or a name it cannot hold): the geometry is simply not kept. The
        // exception has already been written to the exception log.
    }
}

bool RegisteringDialog::Show(bool show)
{
    // Only a change from hidden to shown counts; a repeated Show(true) must not grow the dialog
    // again. Growing comes first so that m_settling starts from the final size.
    if (show && !IsShown()) {
        WindowGeometry::GrowToContent(*this);
        m_settling.BeforeShow(*this);
    }
    if (show)
        FrameExtents::WatchWhileShown(*this);
    else if (IsShown()) {
        m_settling.BeforeHide(*this);
        FrameExtents::IgnoreWhileHidden(*this);
    }
    return wxDialog::Show(show);
}

void RegisteringDialog::ResetDialogSize()
{
    const WindowGeometry::Restored_t restored = WindowGeometry::Restore(*this, m_configurationName);
    // Set but never cleared: a later reset that finds nothing stored still keeps Fit from
    // resizing.
    if (restored.applied)
        m_sizeRestored = true;
    m_settling.Restored(restored);
}

void RegisteringDialog::OnGeometryChanged(wxEvent& event)
{
    m_settling.Changed(*this);
    // Without Skip the toolkit's own size handling, which lays out the content, would not run.
    event.Skip();
}

void RegisteringDialog::Fit(long width, long height)
{
    WindowGeometry::FitUnlessRestored(*this, m_sizeRestored, width, height);
    if (!m_sizeRestored)
        m_settling.Fitted(wxSize(static_cast<int>(width), static_cast<int>(height)));
}
