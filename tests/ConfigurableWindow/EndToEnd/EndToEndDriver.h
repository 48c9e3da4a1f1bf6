#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/textdlg.h>
#include <wx/frame.h>
#include <wx/testing.h>
#include <wx/toplevel.h>

// Drives the running program only through its windows, as its user would: real pointer and
// keyboard input through the X server's test extension, menu and tool choices as the toolkit's
// own events, the program's dialogs through their controls, native message and file dialogs
// answered as wxTEST_DIALOG answers them. Each start of the program is a fresh process of the
// test program; this is what runs inside it.
class LoopbackProxy;

namespace e2e {

using Ms = std::chrono::milliseconds;

// What a start works on.
struct Start_t {
    bool remote = false;
    std::filesystem::path home;         // KYL_HOME of every start of a run
    std::filesystem::path application;  // <home>/Applications/<name>, with config.txt
    std::filesystem::path output;       // where exports and screenshots go
    // Remote mode, when the start asked for it: what stands between the program and the server.
    LoopbackProxy* proxy = nullptr;
};
const Start_t& CurrentStart();

// One named step: runs `body`; when it fails (a test failure or an exception), the failure
// names the step (and the steps it is inside) and every shown top-level window is saved as a
// screenshot in the test output folder. Steps nest.
void Step(const std::string& name, const std::function<void()>& body);

// Waits until `done` holds (running the event loop, never sleeping); fails the step naming
// `what` after `limit`. True when it held.
bool Await(const std::string& what, const std::function<bool()>& done, Ms limit = Ms(15000));

// The shown top-level window whose title is `title`, once it is there; null (with a failure)
// after `limit`.
wxTopLevelWindow* AwaitWindow(const std::string& title, Ms limit = Ms(15000));
// The program's main frame.
wxFrame& MainFrame();

// Fails the current step with `why` (and its screenshots).
void FailStep(const std::string& why);

// `action` opens a dialog of class T modally (at once or after other dialogs handled by their
// own expectations); once it is on screen, `drive` runs inside its modal loop and must end it
// through its controls (OK, Cancel, the close box). Returns after the dialog ended. Nests: a
// `drive` may itself call InModal. Fails the step when no such dialog comes within `limit`.
//
// How dialogs are answered. Every modal dialog asks the hooks in turn, the latest registered
// first, and the first that answers takes it:
// - a wxTEST_DIALOG or Answering scope (registered inside a step) answers the native message
//   and file dialogs (wxMessageDialog through shelltest::MessageWith, wxFileDialog through
//   guitest::ChooseFile) that its action shows. A wxTEST_DIALOG scope takes every dialog shown
//   while it lives, the program's own too (a failure, and one expectation spent): keep InModal
//   out of its action. An Answering scope lets the dialogs an InModal awaits, and the remote
//   mode's confirmations, through to the driver: use it when an action shows both kinds;
// - the driver's own hook (registered once at the start) lets the dialog an InModal awaits
//   show for real and drives it, answers the remote mode's first confirmation and "Disable
//   further warnings ?" Yes, and fails the step on any other dialog, which it cancels.
// The dialog an InModal awaits: the innermost InModal still waiting whose class it is. So an
// InModal inside a `drive` awaits a dialog the first one opens, and an InModal around another
// awaits the dialog that comes after the inner one's (both from the same action).
// InModalDialog takes any dialog but the native message, file and folder dialogs.
void InModalDialog(const std::function<void()>& action, const std::function<void(wxDialog&)>& drive,
                   Ms limit = Ms(20000));
// The same, for the first dialog `accepts` takes.
void InModalDialogOf(const std::function<bool(wxDialog&)>& accepts, const std::function<void()>& action,
                     const std::function<void(wxDialog&)>& drive, Ms limit = Ms(20000));
template <class T>
void InModal(const std::function<void()>& action, const std::function<void(T&)>& drive, Ms limit = Ms(20000))
{
    InModalDialogOf([](wxDialog& dialog) { return dynamic_cast<T*>(&dialog) != nullptr; }, action,
                    [&](wxDialog& dialog) { drive(static_cast<T&>(dialog)); }, limit);
}

// While alive, the dialogs `accepts` takes show for real past the driver's hook (a native
// question answered by a real key, say); registered inside a step, not nested in another.
class LetThrough {
public:
    explicit LetThrough(std::function<bool(wxDialog&)> accepts);
    ~LetThrough();
    LetThrough(const LetThrough&) = delete;
    LetThrough& operator=(const LetThrough&) = delete;
};

// wxTEST_DIALOG's scope that lets through what the driver's hook handles (see above).
class AnswerHook : public wxTestingModalHook {
public:
    AnswerHook() : wxTestingModalHook(__FILE__, __LINE__, "e2e::Answering") {}

protected:
    int Enter(wxDialog* dialog) override;
};
// Runs `action` with the native dialogs it shows answered by `expectations` in order (as
// wxTEST_DIALOG does); fails when one of them was not shown.
template <class... Expectations>
void Answering(const std::function<void()>& action, const Expectations&... expectations)
{
    AnswerHook hook;
    (hook.AddExpectation(expectations), ...);
    action();
    hook.CheckUnmetExpectations();
}

// Real input.
// The pointer over `control`, a left click at its centre; waits until the click was handled
// (the event loop has run).
void Click(wxWindow& control);
void DoubleClick(wxWindow& control);
// The same at the point `at` of `control`'s client area (a shape on a canvas, a row of a list).
void ClickAt(wxWindow& control, const wxPoint& at);
void DoubleClickAt(wxWindow& control, const wxPoint& at);
// `control` given the keyboard focus (the pointer over it: bare Xvfb has no window manager),
// its text selected, then `text` typed (ASCII only).
void TypeInto(wxWindow& control, const std::string& text);
// `text` typed (ASCII only) into `control`, which has the focus the program gave it (the pointer
// moved over it: bare Xvfb has no window manager), over the text the program selected there.
void TypeAtFocus(wxWindow& control, const std::string& text);
// `text` typed (ASCII only) where the keyboard goes now.
void Type(const std::string& text);
// Keys to the focused window, e.g. Key(WXK_RETURN), Key('s', wxMOD_CONTROL).
void Key(int keycode, int modifiers = 0);
// Each of these returns once the toolkit dispatched the input (or after a short bound, for the
// toolkit's own popups), not once its effect came: Await the effect a next step needs.

// The toolkit's own events.
// The menu item `item` of the menu titled `menu` in `frame`'s menu bar chosen.
void ChooseMenu(wxFrame& frame, const std::string& menu, const std::string& item);
// The tool whose label or short help is `tool` of the first tool bar under `root` chosen.
void ChooseTool(wxWindow& root, const std::string& tool);

// The tool whose tooltip is `tooltip` of a tool bar under `root` clicked by the pointer; with
// `place` (from 1, separators not counted), fails the step unless it is that tool of its bar.
void ClickTool(wxWindow& root, const std::string& tooltip, int place = 0);

// The small dialogs, by real input.
// The OK button of `dialog`.
wxWindow& OkOf(wxDialog& dialog);
// A text-entry dialog: `text` typed over its value, then OK.
void AnswerTyped(wxTextEntryDialog& dialog, const std::string& text);
// A single-choice dialog: the line `choice` clicked in its list, then OK.
void PickLine(wxSingleChoiceDialog& dialog, const std::string& choice);
// One of the dialogs an action shows one after the other, and how it is answered.
struct Reply_t {
    std::function<bool(wxDialog&)> accepts;
    std::function<void(wxDialog&)> drive;
};
Reply_t Line(const std::string& text);  // the line `text` of a list to choose from, OK
Reply_t LineAt(int index);              // the line `index` of a list to choose from, OK
Reply_t Named(const std::string& text); // `text` typed into a text-entry dialog, OK
// Runs `action`, the program's small dialogs it shows answered by `replies` in their order
// (each shown and driven by real input, as InModal does); the native message boxes among them
// go to an Answering scope around it.
void Replying(const std::function<void()>& action, const std::vector<Reply_t>& replies);

// Finding controls, by what the user sees.
// The button (or other control) labelled `label` under `root`; null when there is none.
wxWindow* FindLabelled(wxWindow& root, const std::string& label);
// The same, waiting for it; fails the step after `limit`.
wxWindow& AwaitLabelled(wxWindow& root, const std::string& label, Ms limit = Ms(15000));
// The control that follows the static text `label` in its sizer (an entry's caption).
wxWindow* FindAfterCaption(wxWindow& root, const std::string& label);

// `text` as the README's "First steps" section names it (runs of blanks and line breaks read as
// one space), for a path that follows the README to the letter; fails the step when the section
// does not name it. Returns `text`.
std::string Readme(const std::string& text);

// Every shown top-level window saved as "<prefix>-<n>.png" in the test output folder.
void SaveScreenshots(const std::string& prefix);

// The run's side of a start (EndToEndRun.cpp): what CurrentStart gives and the driver's dialog
// hook registered; the remote mode's confirmations answered when `start.remote`.
void BeginStart(const Start_t& start);
// From now on in this start, the remote mode's confirmations are the step's to answer (a
// LetThrough scope shows them): the driver no longer answers them.
void LeaveConfirmations();
// Called by the program's exit path with its status; CloseProgram waits for it.
void ProgramEnded(int status);
// The status the exit path handed on; -1 while the program runs.
int ProgramExitStatus();

// Closes the main window as a user does (its close box through the toolkit's close event),
// answers Yes to the question, and waits until the program's exit path has ended.
void CloseProgram();

}  // namespace e2e
