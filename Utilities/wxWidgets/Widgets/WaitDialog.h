#pragma once

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "Utilities/MyArray.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

// A caption-less window shown while a long operation runs without blocking the event loop:
// eight grey dots turning on a 40 x 40 panel, and a message wrapped at 200 pixels under it.
// Created hidden; shown by its user, or by itself every `showDelay` milliseconds when the
// delay is not 0 (a wait that ends sooner shows nothing). The animation moves every 400 ms
// while the dialog is shown. Its users run their own event loop until the operation ends,
// then delete it (which stores its geometry, RegisteringDialog). GUI thread only.
class WaitDialog : public RegisteringDialog {
public:
    WaitDialog(wxWindow* parent, const MyString& title, const MyString& message,
               const MyString& configurationName, unsigned long showDelay);
    ~WaitDialog() override;

protected:
    // Every 400 ms: one animation step while the dialog is shown.
    class Timer : public GuardedTimer {
    public:
        explicit Timer(WaitDialog* dialog) : m_dialog(dialog) {}

    protected:
        void Expired() override;

    private:
        WaitDialog* m_dialog;
    };
    // Every show delay: shows the dialog.
    class Timer2 : public GuardedTimer {
    public:
        explicit Timer2(WaitDialog* dialog) : m_dialog(dialog) {}

    protected:
        void Expired() override;

    private:
        WaitDialog* m_dialog;
    };

    // Paints the dots of the current step on `dc` (the animation panel's 40 x 40 area).
    void DrawDots(wxDC& dc) const;

    Timer animationTimer;
    Timer2 showTimer;
    wxPanel* animationPanel = nullptr;
    wxStaticText* messageText = nullptr;
    MyArray<wxPoint> dotPositions;
    int step = 0;
    wxColour backgroundColour;

private:
    void RefreshDisplay(wxPaintEvent& event);
};
