#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/toplevel.h>

// What every GUI test program shares; the program's entry is GuiTestMain.cpp: a toolkit
// application with the image handlers and the memory file system, an assertion handler that
// fails the running test, and a log target that writes to the test output (neither ever opens
// a dialog).
namespace guitest {

// Runs the toolkit's event loop until `done` holds or `limit` passes, checking every few
// milliseconds; true when `done` held. GTK applies sizes, positions and focus late: wait for
// the state a test reads instead of sleeping.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Dispatches the events pending now, and deletes the windows whose deletion is pending.
void ProcessPendingEvents();

// The windows of `root`'s tree (not `root` itself) of class T, in creation order.
template <class T>
std::vector<T*> All(wxWindow* root)
{
    std::vector<T*> found;
    for (wxWindow* child : root->GetChildren()) {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        for (T* below : All<T>(child))
            found.push_back(below);
    }
    return found;
}

// Shows `window` and waits until it is on screen with its size applied.
bool ShowAndWait(wxTopLevelWindow& window);

// The answer to a file dialog shown through wxTEST_DIALOG: chooses `path`, then answers
// `answer` once the dialog gives `path` back. GTK's chooser takes a new folder asynchronously
// and reads empty until the event loop has run, so wxExpectModal<wxFileDialog> answers before
// the choice is there; this one waits, and fails the test (answering cancel) if the dialog
// never holds `path`. Its folder must exist.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
public:
    explicit ChooseFile(const std::string& path, int answer = wxID_OK)
        : m_path(path), m_answer(answer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    std::string m_path;
    int m_answer;
};

// The folder for the test's own output (screenshots): KYL_TEST_OUTPUT_DIR when set, else the
// current directory.
std::string OutputFolder();

// Saves `host`'s client area, once `window` (inside it) has painted, as the PNG `file` in the
// test output folder, for a user to look at.
void SaveScreenshot(wxWindow& window, wxTopLevelWindow& host, const char* file);

// A function the GUI test main calls with main()'s arguments once GoogleTest has taken its own
// (never for a listing of the cases), before the toolkit starts: a program whose tests start
// helper copies of itself serves their modes there. Set from a static initialiser; returns
// true.
using StartupHook_t = void (*)(int argc, char** argv);
bool SetStartupHook(StartupHook_t hook);
StartupHook_t GetStartupHook();

// The lines written through the toolkit's log since the program started, one string each.
const std::string& LoggedText();

// Fails the test on any modal dialog shown while it lives; the dialog is then not shown.
class NoDialog : public wxModalDialogHook {
public:
    NoDialog() { Register(); }
    ~NoDialog() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().ToStdString();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace guitest
