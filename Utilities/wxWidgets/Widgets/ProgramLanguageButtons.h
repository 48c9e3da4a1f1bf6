#pragma once

#include <wx/modalhook.h>
#include <wx/string.h>

// The buttons of every modal dialog in the program's language, whatever the system's locale.
// The toolkit labels its stock buttons (OK, Cancel, Yes, No, Close, Apply, Help), those of its
// own dialogs and the native message boxes' alike, through the system's locale; while an
// object of this class lives, each modal dialog gets the program's labels as it is shown: a
// message box through its custom labels, any other dialog on each stock button; a button
// that still carries the toolkit's label is relabelled, one the program gave is left alone.
// The start-up keeps one for the process. GUI thread.
class ProgramLanguageButtons : public wxModalDialogHook {
public:
    ProgramLanguageButtons() { Register(); }
    ~ProgramLanguageButtons() override { Unregister(); }
    ProgramLanguageButtons(const ProgramLanguageButtons&) = delete;
    ProgramLanguageButtons& operator=(const ProgramLanguageButtons&) = delete;

    // The program's label of the stock button `id`; the empty text for another id.
    static wxString LabelOf(int id);
    // Relabels `dialog` as described above.
    static void Relabel(wxDialog* dialog);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};
