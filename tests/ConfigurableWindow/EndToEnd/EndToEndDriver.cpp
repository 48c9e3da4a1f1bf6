/*
 * Plays a user for the end-to-end tests: it moves a simulated pointer and keyboard over the
 * program's real windows, and waits with a limit for the effect of each action. Tests wrap their
 * actions in Step, which names them, turns exceptions into test failures and pictures the windows
 * when something new failed. BeginStart must come first: it resets the exit status and the
 * confirmation state, and registers the hook that sees each modal dialog about to show. That hook
 * gives the dialog to a waiting InModalDialogOf, answers a remote confirmation, lets it through,
 * or fails the step and cancels it. The pending dialogs, confirmation state, step names and
 * failure counts are globals of this unit, shared by these functions.
 */
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/textdlg.h>
#include <wx/textctrl.h>
#include <wx/listbox.h>
#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textentry.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A list to choose from shows at least this many of its first lines whole as it opens.
constexpr unsigned kShownLines = 15;

Start_t currentStart;
// -1 stands for "not ended yet": BeginStart puts it back, ProgramEnded replaces it, and
// CloseProgram waits for the change.
int exitStatus = -1;
// A stack, outermost step first: Step pushes its name before the body and pops it after, so nested
// steps read as a path.
std::vector<std::string> stepNames;
// The failures already pictured: a step pictures the windows once per new failure.
int picturedFailures = 0;
// Never reset, so picture files keep the order in which they were taken over the whole process.
int screenshotCount = 0;

// The names joined from the outermost in: a step "b" run inside "a" gives "a / b".
std::string StepPath()
{
    std::string path;
    for (const std::string& name : stepNames)
        path += (path.empty() ? "" : " / ") + name;
    return path.empty() ? "(no step)" : path;
}

// Reads the running test's results so far and counts those that failed, fatal or not. Step
// compares two such counts to tell whether its body added a failure. Outside a running test there
// is no result to read, and the count is 0.
int FailedParts()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        return 0;
    int failed = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        if (test->result()->GetTestPartResult(i).failed())
            ++failed;
    return failed;
}

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

// Mnemonic marks are taken out, so a button labelled "&Save" is found as "Save".
std::string Label(const wxWindow& window)
{
    return Text(wxControl::RemoveMnemonics(window.GetLabel()));
}

// For the log and the failure messages: class name, title and, for a message box, its text, as in
// wxMessageDialog "Confirm" saying "...".
std::string Describe(wxDialog& dialog)
{
    std::string text = Text(dialog.GetClassInfo()->GetClassName()) + " \"" + Text(dialog.GetTitle()) + "\"";
    if (auto* message = dynamic_cast<wxMessageDialog*>(&dialog))
        text += " saying \"" + Text(message->GetMessage()) + "\"";
    return text;
}

// Counts the button releases and key presses the toolkit dispatches: a click is handled once
// its release has been, a key once its press has been (its character comes with it; its release
// goes to no window when the press hid the control).
class InputWatch : public wxEventFilter {
public:
    InputWatch() { wxEvtHandler::AddFilter(this); }
    ~InputWatch() override { wxEvtHandler::RemoveFilter(this); }
    // Called for the events of the whole application, whichever window they go to. It must return
    // Event_Skip: any other result would end the handling here and the control would never see its
    // input.
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        // A double click counts its second press as well, as the toolkit reports that press by an
        // event of its own.
        if (type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK)
            ++releases;
        else if (type == wxEVT_KEY_DOWN)
            ++keys;
        return Event_Skip;
    }
    int releases = 0;
    int keys = 0;
};

InputWatch& Watch()
{
    static InputWatch watch;
    return watch;
}

// Waits until the toolkit has dispatched what was sent; some controls (GTK's own popups)
// never give the release to the toolkit, hence the short bound and no failure.
void AwaitInput(const std::function<bool()>& handled)
{
    guitest::WaitUntil(handled, Ms(1500));
    // Lets the work that the input queued run too, so that the caller finds its effects as far as
    // they came at once.
    guitest::ProcessPendingEvents();
}

// One InModal waiting for its dialog, then driving it.
struct Pending {
    // Starts the drive from within the dialog's modal loop: the toolkit's timers run in every
    // loop, where posted calls wait for the idle time a test program's loops may not give.
    wxEvtHandler handler;
    // Declared after the handler it points to, so it is built after it and destroyed before it.
    wxTimer timer{&handler};
    std::function<bool(wxDialog&)> accepts;
    std::function<void(wxDialog&)> drive;
    wxDialog* dialog = nullptr;  // gone once ended
    std::string description;
    bool ended = false;
    std::exception_ptr error;
};
// In the order the waits began. InModalDialogOf adds an entry before its action and takes it out
// on leaving, whatever the way out.
std::vector<std::shared_ptr<Pending>> pendings;

// Searches from the newest wait to the oldest, so an inner wait gets the dialog before the one
// around it. A wait that already has its dialog is passed over even while it is still listed: a
// second dialog opened by the same action then goes to the next wait outwards.
std::shared_ptr<Pending> WaitingFor(wxDialog& dialog)
{
    for (auto it = pendings.rbegin(); it != pendings.rend(); ++it)
        if ((*it)->dialog == nullptr && (*it)->accepts(dialog))
            return *it;
    return nullptr;
}

// The remote mode's confirmations: the first statement's, then "Disable further warnings ?".
enum class Confirmation { Off, First, Disable, Done };
// Goes First, Disable, Done as the two boxes are answered, so each is answered once per start. Off
// and Done both mean that no box is taken for a confirmation.
Confirmation confirmation = Confirmation::Off;

// Only looks and never moves the state on, since two hooks ask it about the same dialog:
// AnswerHook to step aside, then DriverHook to answer.
bool IsConfirmation(wxDialog& dialog)
{
    // The toolkit's box, or the program's own for a statement too long for it.
    auto* message = dynamic_cast<wxMessageDialog*>(&dialog);
    auto* own = dynamic_cast<MyMessageDialog*>(&dialog);
    if ((message == nullptr && own == nullptr) || confirmation == Confirmation::Off ||
        confirmation == Confirmation::Done || (message != nullptr ? message->GetCaption() : own->GetTitle()) != "Confirm")
        return false;
    // The statement differs each time, so the first box is known by how its text begins; the
    // second must match whole.
    const std::string text = Text(message != nullptr ? message->GetMessage() : own->GetMessage());
    return confirmation == Confirmation::First ? text.rfind("Will execute query : ", 0) == 0
                                               : text == "Disable further warnings ?";
}

// Runs from the timer, inside the dialog's own modal loop, while the code that opened the dialog
// is still blocked in its ShowModal. Whatever the drive does, the dialog must be over at the end,
// or that code would never return.
void RunDrive(const std::shared_ptr<Pending>& pending)
{
    wxDialog& dialog = *pending->dialog;
    // The timer fires in the dialog's own loop.
    wxEventLoopBase* modalLoop = wxEventLoopBase::GetActive();
    // A dialog that does not show in 10 seconds fails the step, but the drive is still tried and
    // the dialog still closed below.
    if (!guitest::WaitUntil([&] { return dialog.IsShownOnScreen(); }, Ms(10000)))
        FailStep(Describe(dialog) + " never came on screen");
    guitest::ProcessPendingEvents();
    try {
        pending->drive(dialog);
    } catch (...) {
        // An exception must not cross the toolkit's event loop, which lies between here and the
        // test. It is kept, and InModalDialogOf throws it again once the dialog has ended.
        pending->error = std::current_exception();
    }
    // Still modal means the drive did not close it. That is a failure of its own unless the drive
    // threw, in which case the exception already tells why. Cancelling lets the blocked action
    // return.
    if (dialog.IsModal()) {
        if (!pending->error)
            FailStep(Describe(dialog) + " was left open");
        dialog.EndModal(wxID_CANCEL);
    } else if (modalLoop != nullptr && modalLoop->IsRunning()) {
        // Ended inside one of the driver's waits, the dialog left its loop running: GTK's
        // EndModal exits the loop only while it is the active one, as it is for a user.
        modalLoop->ScheduleExit(dialog.GetReturnCode());
    }
}

// What a LetThrough scope lets show; empty outside one.
std::function<bool(wxDialog&)> letThrough;

// The order of the tests in Enter is the priority: a waiting drive, then the automatic
// confirmations, then a LetThrough scope. A dialog that none of them wants is a failure.
class DriverHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (std::shared_ptr<Pending> pending = WaitingFor(*dialog)) {
            // Marks the wait as taken before anything else can open a dialog; WaitingFor skips it
            // from now on.
            pending->dialog = dialog;
            pending->description = Describe(*dialog);
            // The handler belongs to the Pending it serves, so capturing a shared pointer would
            // make the object own itself and never be freed. The weak one also gives nothing if
            // the wait was left before the timer fired.
            pending->handler.Bind(wxEVT_TIMER, [weak = std::weak_ptr<Pending>(pending)](wxTimerEvent&) {
                if (std::shared_ptr<Pending> waiting = weak.lock())
                    RunDrive(waiting);
            });
            // Enter is called before the dialog shows, too early to click in it. The one-shot
            // timer fires once the modal loop runs; wxID_NONE tells the toolkit to go on and show
            // the dialog.
            pending->timer.StartOnce(1);
            return wxID_NONE;
        }
        if (IsConfirmation(*dialog)) {
            std::fprintf(stderr, "[e2e] %s: Yes\n", Describe(*dialog).c_str());
            // The answer is given without showing the box, and the state then expects the next
            // box: after the first statement, "Disable further warnings ?"; after that, none.
            confirmation = confirmation == Confirmation::First ? Confirmation::Disable : Confirmation::Done;
            return wxID_YES;
        }
        if (letThrough && letThrough(*dialog))
            return wxID_NONE;
        // Cancelling instead of showing keeps the run from blocking on a box that nobody will
        // answer.
        FailStep("unexpected dialog " + Describe(*dialog) + ", cancelled");
        return wxID_CANCEL;
    }
    void Exit(wxDialog* dialog) override
    {
        // The toolkit calls this as the dialog's modal run ends; InModalDialogOf waits for this
        // flag before it returns.
        for (const std::shared_ptr<Pending>& pending : pendings)
            if (pending->dialog == dialog)
                pending->ended = true;
    }
};

// A control at (100, 200) of 80 by 30 pixels gives (140, 215).
wxPoint Centre(wxWindow& control)
{
    const wxRect rect = control.GetScreenRect();
    return rect.GetPosition() + wxPoint(rect.GetWidth() / 2, rect.GetHeight() / 2);
}

// Climbs from the focused window to its parents, because a composite control gives the focus to a
// child of its own. No focus in the program gives false.
bool HasFocusIn(wxWindow& control)
{
    for (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent())
        if (focus == &control)
            return true;
    return false;
}

// Depth first, each parent before its children and the children in their list order. The searches
// by label take the first match in this order.
void CollectWindows(wxWindow& root, std::vector<wxWindow*>& found)
{
    found.push_back(&root);
    for (wxWindow* child : root.GetChildren())
        CollectWindows(*child, found);
}

// Goes down into nested sizers; a spacer holds neither a window nor a sizer and gives null, so the
// caller moves on to the next item.
wxWindow* FirstWindowOf(wxSizerItem& item)
{
    if (item.IsWindow())
        return item.GetWindow();
    if (item.IsSizer())
        for (wxSizerItem* inner : item.GetSizer()->GetChildren())
            if (wxWindow* window = FirstWindowOf(*inner))
                return window;
    return nullptr;
}

}  // namespace

// Answers prepared by a test must not swallow a dialog that is to be driven or confirmed.
// wxID_NONE passes such a dialog on to the other hooks, where DriverHook takes it; the rest goes
// to the toolkit's list of expected dialogs.
int AnswerHook::Enter(wxDialog* dialog)
{
    if (WaitingFor(*dialog) || IsConfirmation(*dialog))
        return wxID_NONE;
    return wxTestingModalHook::Enter(dialog);
}

const Start_t& CurrentStart()
{
    return currentStart;
}

void BeginStart(const Start_t& start)
{
    currentStart = start;
    exitStatus = -1;
    // Only a remote start has its statements confirmed automatically; in a local one such a box
    // counts as unexpected.
    confirmation = start.remote ? Confirmation::First : Confirmation::Off;
    static DriverHook hook;
    static bool registered = false;
    // The hook outlives the start: a second start in the same process must not register it again.
    if (!registered) {
        hook.Register();
        registered = true;
    }
    Watch();
}

void LeaveConfirmations()
{
    // From here a statement's box is no longer answered Yes: it needs a prepared answer, a drive
    // or a LetThrough scope, or else it fails the step.
    confirmation = Confirmation::Off;
}

void ProgramEnded(int status)
{
    exitStatus = status;
}

int ProgramExitStatus()
{
    return exitStatus;
}

void Step(const std::string& name, const std::function<void()>& body)
{
    stepNames.push_back(name);
    const std::string path = StepPath();
    // Adds the step's path to each failure recorded while the body runs, including those of plain
    // EXPECT checks in the test's own code.
    testing::ScopedTrace trace(__FILE__, __LINE__, "in step " + path);
    const int failedBefore = FailedParts();
    const auto began = Clock::now();
    std::fprintf(stderr, "[e2e] step %s\n", path.c_str());
    try {
        // No exception gets past the handlers below, so the name is popped at the end and the test
        // goes on to its next step. A test that cannot go on has to check for itself, as after
        // opening a window.
        body();
    } catch (const MyException& error) {
        ADD_FAILURE() << "step \"" << path << "\" raised " << error.GetClassName() << " : "
                      << error.GetFunctionName() << " -> " << error.GetDescription();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "step \"" << path << "\" raised " << error.what();
    } catch (...) {
        ADD_FAILURE() << "step \"" << path << "\" raised an unknown exception";
    }
    const long long took = std::chrono::duration_cast<Ms>(Clock::now() - began).count();
    const int failedAfter = FailedParts();
    std::fprintf(stderr, "[e2e] step %s: %s in %lld ms\n", path.c_str(), failedAfter > failedBefore ? "FAILED" : "done",
                 took);
    // Compared with the failures already pictured, not with the count before the body. If an inner
    // step raises the count from 2 to 3 and pictures it, the outer step is logged as FAILED too
    // but finds 3 already pictured and takes no second set.
    if (failedAfter > picturedFailures) {
        SaveScreenshots("failed " + path);
        picturedFailures = failedAfter;
    }
    stepNames.pop_back();
}

// The condition is evaluated again after the wait, so it must bear repeated calls and still hold
// once it was met. A miss fails the step and gives false, but does not throw: the caller decides
// whether it can go on.
bool Await(const std::string& what, const std::function<bool()>& done, Ms limit)
{
    guitest::WaitUntil(done, limit);
    // A dialog driven inside the wait may have outlasted the limit after `done` came.
    if (done())
        return true;
    FailStep("waited " + std::to_string(limit.count()) + " ms for " + what);
    return false;
}

// Takes a top-level window that is on screen and whose title matches exactly. Gives null after the
// limit, with the failure already recorded.
wxTopLevelWindow* AwaitWindow(const std::string& title, Ms limit)
{
    wxTopLevelWindow* found = nullptr;
    Await("the window \"" + title + "\"", [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            if (top != nullptr && top->IsShownOnScreen() && Text(top->GetTitle()) == title) {
                found = top;
                return true;
            }
        }
        return false;
    }, limit);
    return found;
}

wxFrame& MainFrame()
{
    return ConfigurableWindow::MainWindow::GetInstance();
}

void FailStep(const std::string& why)
{
    ADD_FAILURE() << "step \"" << StepPath() << "\": " << why;
    // Pictured at once, while the windows still show what went wrong; the count is then brought up
    // to date so that Step does not picture the same failure again.
    SaveScreenshots("failed " + StepPath());
    picturedFailures = FailedParts();
    // The failure's text may still sit in the output buffer, and would be lost if the process were
    // killed later in the step.
    std::fflush(stdout);
}

LetThrough::LetThrough(std::function<bool(wxDialog&)> accepts)
{
    // There is one slot and not a stack: a scope opened inside another replaces its rule, and the
    // end of the inner one leaves the slot empty.
    letThrough = std::move(accepts);
}

LetThrough::~LetThrough()
{
    letThrough = nullptr;
}

void InModalDialog(const std::function<void()>& action, const std::function<void(wxDialog&)>& drive, Ms limit)
{
    // GTK's own message and file dialogs run a loop of their own that no control of theirs
    // ends: they are answered, never driven.
    InModalDialogOf([](wxDialog& dialog) {
        return dynamic_cast<wxMessageDialogBase*>(&dialog) == nullptr && dynamic_cast<wxFileDialogBase*>(&dialog) == nullptr &&
               dynamic_cast<wxDirDialogBase*>(&dialog) == nullptr;
    }, action, drive, limit);
}

// The wait is registered before the action runs, as the action usually blocks in the dialog until
// the drive has closed it. By the time it returns, both conditions awaited below are then already
// met; the waits serve a dialog that opens only afterwards.
void InModalDialogOf(const std::function<bool(wxDialog&)>& accepts, const std::function<void()>& action,
                     const std::function<void(wxDialog&)>& drive, Ms limit)
{
    auto pending = std::make_shared<Pending>();
    pending->accepts = accepts;
    pending->drive = drive;
    pendings.push_back(pending);
    // Takes the wait out on each way out: the normal end, the early return, or an exception from
    // the action. A wait left behind would claim a later dialog meant for another.
    struct Leave {
        std::shared_ptr<Pending> pending;
        ~Leave() { std::erase(pendings, pending); }
    } leave{pending};
    action();
    if (!Await("the dialog the action opens", [&] { return pending->dialog != nullptr; }, limit))
        return;
    Await(pending->description + " to end", [&] { return pending->ended; }, limit);
    // Back on the caller's side of the event loop, the drive's exception can reach the enclosing
    // Step.
    if (pending->error)
        std::rethrow_exception(pending->error);
}

namespace {

// Under a window manager a window still moves after it shows (the manager places it, the
// program gives a stored place again once the decorations are known): the user clicks in it
// once it stands still. So the first input into each top-level window, and the first after it
// moved, waits until its place on screen (read from the X server) has held for a moment. Bare
// Xvfb places nothing: no wait there.
void AwaitPlaced(wxWindow& control)
{
    // Asked once per process: whether a window manager runs is taken not to change during the
    // tests.
    static const bool managed = xtest::Display_t().HasWindowManager();
    wxWindow* top = wxGetTopLevelParent(&control);
    if (!managed || top == nullptr)
        return;
    static std::vector<std::pair<wxWeakRef<wxWindow>, wxPoint>> placed;
    // Entries of destroyed windows go first, so a new window created at an old address is not
    // taken for one that already stood still.
    std::erase_if(placed, [](const auto& seen) { return seen.first.get() == nullptr; });
    wxPoint at = top->ClientToScreen(wxPoint(0, 0));
    const auto known = std::find_if(placed.begin(), placed.end(), [&](const auto& seen) { return seen.first == top; });
    if (known != placed.end() && known->second == at)
        return;
    constexpr Ms kStill(300);
    auto since = Clock::now();
    Await("\"" + Text(top->GetLabel()) + "\" standing still on screen", [&] {
        const wxPoint now = top->ClientToScreen(wxPoint(0, 0));
        if (now != at) {
            at = now;
            since = Clock::now();
        }
        // Each move starts the 300 ms again: a window that last moves 200 ms into the wait is
        // accepted at 500 ms at the earliest.
        return Clock::now() - since >= kStill;
    }, Ms(5000));
    // Remembers the place where it settled, so the next click finds it unchanged and does not
    // wait.
    if (known != placed.end())
        known->second = at;
    else
        placed.emplace_back(top, at);
}

// The pointer to `screen`, then one or two left clicks there.
void ClickScreen(const wxPoint& screen, bool twice)
{
    wxUIActionSimulator input;
    input.MouseMove(screen);
    // Read before the click is sent, as its release may be dispatched during the call.
    const int before = Watch().releases;
    if (twice)
        input.MouseDblClick();
    else
        input.MouseClick();
    // With 4 counted before, a single click waits for a count of 5 and a double one for 6.
    AwaitInput([&] { return Watch().releases > before + (twice ? 1 : 0); });
}

}  // namespace

void Click(wxWindow& control)
{
    AwaitPlaced(control);
    ClickScreen(Centre(control), false);
}

void DoubleClick(wxWindow& control)
{
    AwaitPlaced(control);
    ClickScreen(Centre(control), true);
}

void ClickAt(wxWindow& control, const wxPoint& at)
{
    AwaitPlaced(control);
    // The point is relative to the control's client area, as list and grid positions are.
    ClickScreen(control.ClientToScreen(at), false);
}

void DoubleClickAt(wxWindow& control, const wxPoint& at)
{
    AwaitPlaced(control);
    ClickScreen(control.ClientToScreen(at), true);
}

void TypeInto(wxWindow& control, const std::string& text)
{
    wxUIActionSimulator input;
    // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
    input.MouseMove(control.GetScreenRect().GetPosition() + wxPoint(5, 5));
    // Gives the focus by program, for a field whose way of getting it is not what is tested.
    // TypeAtFocus is the stricter one.
    control.SetFocus();
    if (!Await("the focus in the field", [&] { return HasFocusIn(control); }, Ms(5000)))
        return;
    wxWindow* focus = wxWindow::FindFocus();
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus))
        entry->SelectAll();
    else
        Key('a', wxMOD_CONTROL);
    Type(text);
}

// Neither sets the focus nor selects anything: it fails unless the program itself put the focus
// there, and the text replaces the old value only if the program left it selected.
void TypeAtFocus(wxWindow& control, const std::string& text)
{
    // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
    wxUIActionSimulator().MouseMove(control.GetScreenRect().GetPosition() + wxPoint(5, 5));
    if (!Await("the focus in the field, as the program gives it", [&] { return HasFocusIn(control); }, Ms(5000)))
        return;
    Type(text);
}

void Type(const std::string& text)
{
    const int before = Watch().keys;
    wxUIActionSimulator().Text(text.c_str());
    // A date of ten characters waits until at least ten more presses were counted, or until the
    // bound of AwaitInput.
    AwaitInput([&] { return Watch().keys >= before + static_cast<int>(text.size()); });
}

void Key(int keycode, int modifiers)
{
    const int before = Watch().keys;
    wxUIActionSimulator().Char(keycode, modifiers);
    AwaitInput([&] { return Watch().keys > before; });
}

namespace {

// Where the GTK widget `widget` shows, in screen coordinates; empty while it is not mapped. The
// toolkit's own calls, found at run time: the test programs link no GTK of their own.
wxRect WidgetScreenRect(void* widget)
{
    // Must keep the layout of GTK's own allocation, four ints in this order, as the toolkit writes
    // straight into it.
    struct Allocation {
        int x, y, width, height;
    };
    using GetAllocation_t = void (*)(void*, Allocation*);
    using GetWindow_t = void* (*)(void*);
    using IsMapped_t = int (*)(void*);
    using GetOrigin_t = int (*)(void*, int*, int*);
    // Each address may be null when the loaded toolkit lacks the function; all are checked before
    // the first call, and the widget then counts as not shown.
    const auto allocation = reinterpret_cast<GetAllocation_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    const auto window = reinterpret_cast<GetWindow_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto mapped = reinterpret_cast<IsMapped_t>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    const auto origin = reinterpret_cast<GetOrigin_t>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    if (widget == nullptr || allocation == nullptr || window == nullptr || mapped == nullptr || origin == nullptr ||
        !mapped(widget) || window(widget) == nullptr)
        return wxRect();
    // A menu item has no window of its own: its allocation is in its parent window's place.
    Allocation place{};
    allocation(widget, &place);
    int x = 0, y = 0;
    origin(window(widget), &x, &y);
    // A window at (100, 50) with an item allocated at (40, 0), 60 by 25, gives the item at (140,
    // 50), 60 by 25.
    return wxRect(x + place.x, y + place.y, place.width, place.height);
}

// The title item `index` of the GTK menu bar `bar`.
void* MenuTitleWidget(wxMenuBar& bar, int index)
{
    using Children_t = void* (*)(void*);
    using Nth_t = void* (*)(void*, unsigned);
    using Free_t = void (*)(void*);
    const auto children = reinterpret_cast<Children_t>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    const auto nth = reinterpret_cast<Nth_t>(dlsym(RTLD_DEFAULT, "g_list_nth_data"));
    const auto release = reinterpret_cast<Free_t>(dlsym(RTLD_DEFAULT, "g_list_free"));
    if (children == nullptr || nth == nullptr || release == nullptr || bar.GetHandle() == nullptr)
        return nullptr;
    void* list = children(bar.GetHandle());
    void* title = nth(list, static_cast<unsigned>(index));
    // The list returned is the caller's to free, but only its links: the widgets belong to the
    // menu bar, so the title stays valid.
    release(list);
    return title;
}

}  // namespace

void ChooseMenu(wxFrame& frame, const std::string& menu, const std::string& item)
{
    wxMenuBar* bar = frame.GetMenuBar();
    // Both names are compared without their mnemonic marks.
    const int id = bar != nullptr ? bar->FindMenuItem(wxString::FromUTF8(menu), wxString::FromUTF8(item)) : wxNOT_FOUND;
    if (id == wxNOT_FOUND) {
        FailStep("no menu item \"" + menu + "\" / \"" + item + "\"");
        return;
    }
    if (!bar->IsEnabled(id)) {
        FailStep("the menu item \"" + menu + "\" / \"" + item + "\" is disabled");
        return;
    }
    // The title clicked, then the item in the menu it opened.
    AwaitPlaced(frame);
    const wxRect title = WidgetScreenRect(MenuTitleWidget(*bar, bar->FindMenu(wxString::FromUTF8(menu))));
    if (title.IsEmpty())
        return FailStep("the menu \"" + menu + "\" is not shown");
    ClickScreen(realpointer::Centre(title), false);
    wxRect place;
    if (!Await("the menu \"" + menu + "\" open", [&] {
            // The item's widget is mapped only once its menu has opened, so a place that is not
            // empty also proves that the click on the title worked.
            place = WidgetScreenRect(bar->FindItem(id)->GetMenuItem());
            return !place.IsEmpty();
        }, Ms(5000)))
        return;
    ClickScreen(realpointer::Centre(place), false);
}

// Finds a tool by label or tooltip and calls the bar's click handler directly, without the
// pointer, so it does not prove that the tool is visible. ClickTool makes a real click.
void ChooseTool(wxWindow& root, const std::string& tool)
{
    std::vector<wxToolBarBase*> bars = guitest::All<wxToolBarBase>(&root);
    // The frame's own bar is searched first. The first match ends the search, so a bar listed
    // twice does no harm.
    if (auto* frame = dynamic_cast<wxFrame*>(&root); frame != nullptr && frame->GetToolBar() != nullptr)
        bars.insert(bars.begin(), frame->GetToolBar());
    for (wxToolBarBase* bar : bars) {
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* found = bar->GetToolByPos(static_cast<int>(i));
            if (Text(wxControl::RemoveMnemonics(found->GetLabel())) != tool && Text(found->GetShortHelp()) != tool)
                continue;
            if (!found->IsEnabled()) {
                FailStep("the tool \"" + tool + "\" is disabled");
                return;
            }
            // A toggle tool is passed the state it is to take, the opposite of the present one; a
            // plain tool is passed false.
            bar->OnLeftClick(found->GetId(), found->CanBeToggled() ? !found->IsToggled() : false);
            return;
        }
    }
    FailStep("no tool \"" + tool + "\"");
}

void ClickTool(wxWindow& root, const std::string& tooltip, int place)
{
    for (wxToolBar* bar : guitest::All<wxToolBar>(&root)) {
        int shown = 0;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* found = bar->GetToolByPos(static_cast<int>(i));
            if (found->IsSeparator())
                continue;
            // Numbers the tools from 1 within their bar, separators left out: in New, separator,
            // Save, the tool Save is number 2. A place of 0 asks for no check of the number.
            ++shown;
            if (Text(found->GetShortHelp()) != tooltip)
                continue;
            if (place != 0 && shown != place)
                return FailStep("the tool \"" + tooltip + "\" is number " + std::to_string(shown) + ", not " +
                                std::to_string(place));
            if (!found->IsEnabled())
                return FailStep("the tool \"" + tooltip + "\" is disabled");
            AwaitPlaced(*bar);
            const wxRect at = realpointer::ToolScreenRect(*bar, found->GetId());
            if (at.IsEmpty())
                return FailStep("the tool \"" + tooltip + "\" is not shown");
            ClickScreen(realpointer::Centre(at), false);
            return;
        }
    }
    FailStep("no tool whose tooltip is \"" + tooltip + "\"");
}

// The standard identifier first, then the translated label for a dialog whose button has another
// identifier. Throws if neither is found.
wxWindow& OkOf(wxDialog& dialog)
{
    if (wxWindow* ok = dialog.FindWindow(wxID_OK))
        return *ok;
    return AwaitLabelled(dialog, Text(wxString(TranslatedString("OK"))));
}

// A text-entry dialog: `text` typed over its value, then OK.
void AnswerTyped(wxTextEntryDialog& dialog, const std::string& text)
{
    wxTextCtrl* entry = guitest::All<wxTextCtrl>(&dialog).at(0);
    TypeAtFocus(*entry, text);
    // The whole value must match: if typing only added to the value offered, the dialog is not
    // confirmed and the step fails.
    if (Await("\"" + text + "\" typed", [&] { return Text(entry->GetValue()) == text; }))
        Click(OkOf(dialog));
}

// A single-choice dialog: the row `choice` clicked in its list, then OK.
void PickLine(wxSingleChoiceDialog& dialog, const std::string& choice)
{
    wxListBox& list = *guitest::All<wxListBox>(&dialog).at(0);
    const int wanted = list.FindString(wxString::FromUTF8(choice), true);
    if (wanted == wxNOT_FOUND) {
        FailStep("\"" + choice + "\" is not offered by \"" + Text(dialog.GetTitle()) + "\"");
        return;
    }
    // A list opens showing all its lines up to a screenful of them: the user sees the line
    // without scrolling.
    if (Await("the list of \"" + Text(dialog.GetTitle()) + "\" laid out", [&] { return list.GetCountPerPage() > 0; }) &&
        static_cast<unsigned>(wanted) < kShownLines) {
        const int top = list.GetTopItem();
        const int shown = list.GetCountPerPage();
        if (wanted < top || wanted >= top + shown)
            ADD_FAILURE() << "\"" << choice << "\" (line " << wanted + 1 << " of " << list.GetCount() << ") of \""
                          << Text(dialog.GetTitle()) << "\" is out of sight: the list shows lines " << top + 1 << " to "
                          << top + shown;
    }
    list.EnsureVisible(wanted);
    // The row's band, by the list's own hit test; GTK scrolls the list late, so the band is
    // taken once it has stayed in place for a moment.
    const int x = list.GetClientSize().x / 2;
    // Tries each pixel row down the middle of the list and keeps the first and last that hit the
    // wanted line; (-1, -1) when it is not in view. A band from 40 to 59 is clicked at 49.
    auto band = [&] {
        int top = -1, bottom = -1;
        for (int y = 0; y < list.GetClientSize().y; ++y)
            if (list.HitTest(x, y) == wanted) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        return std::make_pair(top, bottom);
    };
    // A list may still scroll under the click and select a neighbour, so the band is measured
    // again and clicked up to three times. A line already selected needs no click.
    for (int attempt = 0; attempt < 3 && list.GetSelection() != wanted; ++attempt) {
        std::pair<int, int> seen(-1, -1);
        auto since = std::chrono::steady_clock::now();
        if (!Await("the row \"" + choice + "\" steady on screen", [&] {
                const std::pair<int, int> now = band();
                if (now != seen) {
                    seen = now;
                    since = std::chrono::steady_clock::now();
                }
                return seen.first >= 0 && std::chrono::steady_clock::now() - since >= Ms(100);
            }, Ms(5000)))
            return;
        const int before = list.GetSelection();
        ClickAt(list, wxPoint(x, (seen.first + seen.second) / 2));
        guitest::WaitUntil([&] { return list.GetSelection() != before; }, Ms(1000));
    }
    if (Await("\"" + choice + "\" chosen", [&] { return list.GetSelection() == wanted; }, Ms(1000)))
        Click(OkOf(dialog));
}

Reply_t Line(const std::string& text)
{
    // The first function claims the dialog and the second drives it; the cast there relies on the
    // type checked by the first. The text is captured by value, as the reply is used after this
    // call returned.
    return {[](wxDialog& dialog) { return dynamic_cast<wxSingleChoiceDialog*>(&dialog) != nullptr; },
            [text](wxDialog& dialog) { PickLine(static_cast<wxSingleChoiceDialog&>(dialog), text); }};
}

Reply_t LineAt(int index)
{
    return {[](wxDialog& dialog) { return dynamic_cast<wxSingleChoiceDialog*>(&dialog) != nullptr; },
            [index](wxDialog& dialog) {
                auto& choice = static_cast<wxSingleChoiceDialog&>(dialog);
                wxListBox& list = *guitest::All<wxListBox>(&choice).at(0);
                // The index counts from 0. It is checked here, inside the drive, since the list
                // exists only once the dialog is open.
                if (index >= static_cast<int>(list.GetCount()))
                    return FailStep("\"" + Text(choice.GetTitle()) + "\" has no line " + std::to_string(index));
                PickLine(choice, Text(list.GetString(static_cast<unsigned>(index))));
            }};
}

Reply_t Named(const std::string& text)
{
    return {[](wxDialog& dialog) { return dynamic_cast<wxTextEntryDialog*>(&dialog) != nullptr; },
            [text](wxDialog& dialog) { AnswerTyped(static_cast<wxTextEntryDialog&>(dialog), text); }};
}

void Replying(const std::function<void()>& action, const std::vector<Reply_t>& replies, size_t count)
{
    if (count == 0)
        return action();
    // The last reply awaits the dialog that comes after those of the ones inside it.
    const Reply_t& last = replies[count - 1];
    // Each level wraps the one before it. With replies A and B, B's wait is registered first and
    // A's inside it, then the action runs: the newest wait goes first, so A gets the first dialog
    // it accepts and B the next.
    InModalDialogOf(last.accepts, [&] { Replying(action, replies, count - 1); }, last.drive);
}

void Replying(const std::function<void()>& action, const std::vector<Reply_t>& replies)
{
    Replying(action, replies, replies.size());
}

wxWindow* FindLabelled(wxWindow& root, const std::string& label)
{
    std::vector<wxWindow*> windows;
    CollectWindows(root, windows);
    wxWindow* hidden = nullptr;
    for (wxWindow* window : windows) {
        // Static texts are passed over, since a caption often bears the same words as the control
        // wanted, and so is the root, whose title may match.
        if (dynamic_cast<wxStaticText*>(window) != nullptr || window == &root || Label(*window) != label)
            continue;
        if (window->IsShownOnScreen())
            return window;
        if (hidden == nullptr)
            hidden = window;
    }
    // A hidden match is still returned when none is visible, so the caller can tell hidden from
    // absent; AwaitLabelled accepts only a visible one.
    return hidden;
}

// Gives a reference, so it cannot report a miss by null: it throws after Await has recorded the
// failure, which leaves the rest of the step undone.
wxWindow& AwaitLabelled(wxWindow& root, const std::string& label, Ms limit)
{
    wxWindow* found = nullptr;
    if (!Await("the control \"" + label + "\"", [&] {
            found = FindLabelled(root, label);
            return found != nullptr && found->IsShownOnScreen();
        }, limit))
        throw std::runtime_error("no control \"" + label + "\"");
    return *found;
}

// Finds an unlabelled field by the static text before it: the next window in the caption's sizer,
// nested sizers included. If the sizer has none after the caption, the next sibling is taken, and
// failing that the search goes on with another caption of the same label.
wxWindow* FindAfterCaption(wxWindow& root, const std::string& label)
{
    std::vector<wxWindow*> windows;
    CollectWindows(root, windows);
    for (wxWindow* window : windows) {
        if (dynamic_cast<wxStaticText*>(window) == nullptr || Label(*window) != label)
            continue;
        if (wxSizer* sizer = window->GetContainingSizer()) {
            const wxSizerItemList& items = sizer->GetChildren();
            for (auto it = items.begin(); it != items.end(); ++it) {
                if ((*it)->GetWindow() != window)
                    continue;
                for (++it; it != items.end(); ++it)
                    if (wxWindow* next = FirstWindowOf(**it))
                        return next;
                break;
            }
        }
        // Without a sizer: the sibling made after it.
        const wxWindowList& siblings = window->GetParent()->GetChildren();
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (*it == window && std::next(it) != siblings.end())
                return *std::next(it);
    }
    return nullptr;
}

namespace {

// `text` with each run of blanks and line breaks as one space.
std::string OneLine(const std::string& text)
{
    // Lets a name match where the source breaks it over two lines: "First\n  steps" becomes "First
    // steps". Blanks at the start vanish; a run at the end leaves one space.
    std::string line;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// The README's "First steps" section, read once from the source tree.
const std::string& FirstSteps()
{
    static const std::string section = [] {
        const char* source = std::getenv("KYL_TEST_SOURCE_DIR");
        std::ifstream file(std::string(source != nullptr ? source : ".") + "/README.md", std::ios::binary);
        const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t begin = readme.find("\n## First steps\n");
        if (begin == std::string::npos)
            return std::string();
        // Searched from one past the start, or it would find the section's own heading. Deeper
        // headings ("### ") do not match and stay in the section.
        const size_t end = readme.find("\n## ", begin + 1);
        return OneLine(readme.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    }();
    return section;
}

// Whether `text` is in `section` as a whole: no letter or digit goes on from either end.
bool NamesWhole(const std::string& section, const std::string& text)
{
    const auto letter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80) != 0;
    };
    // "Date" is found in "the Date, then" but not in "Dates". Bytes of 0x80 and above count as
    // letters, so an accented UTF-8 letter next to the text also makes it part of a longer word. A
    // failed place does not end the search; the next occurrence is tried.
    for (size_t at = section.find(text); at != std::string::npos; at = section.find(text, at + 1)) {
        const size_t end = at + text.size();
        if ((at == 0 || !letter(section[at - 1]) || !letter(text.front())) &&
            (end == section.size() || !letter(section[end]) || !letter(text.back())))
            return true;
    }
    return false;
}

}  // namespace

// Ties the tests to the README: wrapped around a name that a test uses, it fails the step when the
// "First steps" section does not have it. The text comes back unchanged either way, so the call
// can stand where the name would.
std::string Readme(const std::string& text)
{
    if (FirstSteps().empty())
        FailStep("the README has no section \"First steps\" (KYL_TEST_SOURCE_DIR unset?)");
    else if (!NamesWhole(FirstSteps(), OneLine(text)))
        FailStep("the README's first steps do not name \"" + text + "\"");
    return text;
}

void SaveScreenshots(const std::string& prefix)
{
    // Anything but a letter or digit becomes a dash, as step paths hold spaces and slashes:
    // "failed a / b" gives "failed-a---b".
    std::string name;
    for (char c : prefix)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    int n = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        if (top == nullptr || !top->IsShownOnScreen())
            continue;
        // Paints what is still waiting to be drawn, or the picture could show an older state than
        // the one that failed.
        top->Update();
        wxClientDC client(top);
        const wxSize size = top->GetClientSize();
        if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
            continue;
        wxBitmap picture(size);
        {
            // In a block of its own: the bitmap must be released by the memory DC before it is
            // saved.
            wxMemoryDC memory(picture);
            memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &client, 0, 0);
        }
        // The running count comes first and the window's number within this call last, as in
        // "3-failed-a---b-1.png".
        const std::string file = guitest::OutputFolder() + "/" + std::to_string(++screenshotCount) + "-" + name +
                                 "-" + std::to_string(++n) + ".png";
        if (picture.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
            std::fprintf(stderr, "[e2e] screenshot of \"%s\": %s\n", Text(top->GetTitle()).c_str(), file.c_str());
    }
}

void CloseProgram()
{
    wxFrame& main = MainFrame();
    // Closing asks for confirmation in a modal box, so the answer has to be ready before Close is
    // called.
    Answering([&] { main.Close(); },
              shelltest::MessageWith(Text(wxString(TranslatedString("Fermeture du programme"))),
                                     Text(wxString(TranslatedString("Voulez-vous vraiment fermer le logiciel Zorvane ?"))),
                                     wxID_YES));
    if (Await("the program's exit path to end", [] { return exitStatus != -1; }, Ms(60000))) {
        // Checked only when an end was seen: otherwise the status is still -1 and would add a
        // second, misleading failure.
        EXPECT_EQ(exitStatus, 0) << "the program ended with status " << exitStatus;
    }
}

}  // namespace e2e
