#pragma once

#include <wx/choicdlg.h>

// The toolkit's single-choice dialog, ended once. Under GTK, Return in its list both presses
// the default button and activates the row, and each ends the dialog: the later end finds the
// dialog no longer modal and is ignored, so a key and a double click give the same result.
// It opens showing all its rows up to kShownRows (its scroll bar shown past them), grown to its
// caption and within the display. Constructed as wxSingleChoiceDialog. GUI thread.
class ChoiceDialog : public wxSingleChoiceDialog {
public:
    using wxSingleChoiceDialog::wxSingleChoiceDialog;

    static constexpr unsigned kShownRows = 15;

    int ShowModal() override;
    void EndModal(int code) override;
};
