#pragma once

#include <wx/frame.h>
#include <wx/icon.h>

#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

// A frame that reopens where the user left it (see RegisteringDialog, WindowGeometry.h). The
// geometry is written once: by Destroy, by the public SaveConfig, or else by the destructor.
// GUI thread only.
class RegisteringFrame : public wxFrame {
public:
    // `title` and `configurationName` are Windows-1252 text. Raises
    // ConfigurationManager::InvalidFormat when a stored value is not an integer.
    RegisteringFrame(const MyString& title, const MyString& configurationName, wxWindow* parent,
                     long style = wxDEFAULT_FRAME_STYLE);
    // Writes the geometry when neither Destroy nor SaveConfig(false) did; never raises.
    ~RegisteringFrame() override;
    RegisteringFrame(const RegisteringFrame&) = delete;
    RegisteringFrame& operator=(const RegisteringFrame&) = delete;

    // Writes the geometry (when registering), stops further writes, then the toolkit's
    // Destroy. ConfigurationManager's exceptions reach the caller.
    bool Destroy() override;
    // Writes the geometry now (when registering); with `keepRegistering` false no later write
    // happens. ConfigurationManager's exceptions reach the caller.
    void SaveConfig(bool keepRegistering);

    // As RegisteringDialog::Show. A frame with a parent and no stored position opens centred
    // on its parent (kept there as it grows to its content), not where the toolkit puts a
    // window it is given nothing about (the screen's corner).
    bool Show(bool show = true) override;

    void ResetFrameSize();
    // As RegisteringDialog::Fit.
    void Fit(long width, long height);
    void ShallRegister(bool shallRegister) { m_shallRegister = shallRegister; }

    const MyString& GetConfigurationName() const { return m_configurationName; }

    // The icon every registering window gets: the built-in 16 x 16 picture until
    // SetDefaultIcon. Windows built before SetDefaultIcon keep the icon they were given.
    static const wxIcon& GetDefaultIcon();
    static void SetDefaultIcon(const wxIcon& icon);

private:
    void SaveConfig();

    void OnGeometryChanged(wxEvent& event);

    MyString m_configurationName;
    bool m_shallRegister = true;
    bool m_sizeRestored = false;
    // The stored rectangle was applied: its position holds.
    bool m_positionRestored = false;
    // Fit gave it a size of its own.
    bool m_fitted = false;
    // The outer size a restore or Fit gave (and the restored position), held once on screen.
    WindowGeometry::Settling m_settling;

    static wxIcon default_icon;
    static bool default_icon_is_initialised;
};
