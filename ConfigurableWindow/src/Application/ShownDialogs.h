#pragma once

class wxDialog;

namespace Application {

// The modal dialogs the program shows at a time, toolkit boxes included, so that the exit
// path can end them: a box's own event loop would otherwise hold a terminated program open.
// GUI thread only.
class ShownDialogs {
public:
    // Starts following the dialogs shown from now on; once per process is enough (later
    // calls do nothing). Dialogs that a test's hook answers without showing are not seen.
    // From then on, while the program is asked to end (Platform::TerminationRequested), a
    // dialog is not shown at all: ShowModal answers wxID_CANCEL at once.
    static void Follow();
    // Ends the latest followed dialog that is shown, as its close box would (Cancel; for the
    // toolkit's boxes the answer of their close box); false when none is shown. Returns at
    // once: the dialog's caller goes on when the event loop returns to it. One at a time,
    // since an outer loop cannot end while an inner one runs.
    static bool EndLatest();
    // Whether a followed dialog is shown now (its modal loop runs).
    static bool AnyShown();

    ShownDialogs() = delete;
};

}  // namespace Application
