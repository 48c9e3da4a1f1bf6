#pragma once

#include <wx/dialog.h>

#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

// A dialog that reopens where the user left it: its size, position and maximised state are
// kept in the section `configurationName` of the current configuration (see
// WindowGeometry.h). The stored geometry is applied at construction, before the derived class
// builds its content, and written back when the object is deleted (not when it is merely
// hidden or ended), unless ShallRegister(false) was called. Carries the program's default
// icon. GUI thread only.
class RegisteringDialog : public wxDialog {
public:
    // `title` and `configurationName` are Windows-1252 text. Raises
    // ConfigurationManager::InvalidFormat when a stored value is not an integer.
    RegisteringDialog(wxWindow* parent, const MyString& title, const MyString& configurationName,
                      long style = wxDEFAULT_DIALOG_STYLE);
    // Writes the geometry back (see ShallRegister); never raises.
    ~RegisteringDialog() override;
    RegisteringDialog(const RegisteringDialog&) = delete;
    RegisteringDialog& operator=(const RegisteringDialog&) = delete;

    // Applies the stored geometry again (the constructor already did).
    void ResetDialogSize();
    // The derived dialog calls it once its content exists: nothing when a stored geometry or
    // maximised state was applied; else width x height when both are positive, or the size
    // of the content. Hides wxWindow::Fit on purpose.
    void Fit(long width, long height);
    // Grows the dialog to its content's size first (WindowGeometry::GrowToContent) when it
    // comes on screen: modal or not, a dialog shows its texts whole.
    bool Show(bool show = true) override;
    // Switches the write-back at deletion on or off.
    void ShallRegister(bool shallRegister) { m_shallRegister = shallRegister; }

    const MyString& GetConfigurationName() const { return m_configurationName; }

private:
    void OnGeometryChanged(wxEvent& event);

    MyString m_configurationName;
    bool m_shallRegister = true;
    bool m_sizeRestored = false;
    // The outer size a restore or Fit gave (and the restored position), held once on screen.
    WindowGeometry::Settling m_settling;
};
