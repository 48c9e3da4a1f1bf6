#pragma once

#include <functional>

// The user's steps of the run, each acting through the windows only (EndToEndDriver.h). Every
// start calls them in this order; the names they share are in EndToEndNames.h.
namespace e2e {

// Start 1, administrator mode: the tables, fields, value list and relation, through the
// "Configuration" menu's tables configurator.
void DesignTables();
// Start 1: the record window on A, the search window on A, their selectors, the main window's
// menu entry.
void DesignWindows();

// Start 2, a user's start: the records entered, the phonetic search, the edit, the history,
// the CSV export and the xlsx export of the test plug-in's command.
void UseApplication();

// Start 3: what starts 1 and 2 left, read through the windows.
void CheckApplication();

// The README's "First steps", to the letter, each step with the texts the README names.
// Step 3, the table, and steps 4 to 7, the windows and the main menu (administrator mode).
void ReadmeTables();
void ReadmeWindows();
// Step 8, a patient entered and saved (a user's start), and step 9, found again.
void ReadmeRecord();
void ReadmeFoundAgain();

// A user's start under a given locale: a patient's birth date typed day first, texts that do
// not read refused, the calendar's month; the next start finds the date again.
void DatesTyped();
void DatesFoundAgain();

// A user's start on the README's application: a date that does not exist typed for a new
// patient, saved by the button and left by Tab before the station is closed; mended each time.
void RefusedDates();

// A user's start on the README's application as a user meets it under a window manager: the
// phonetic box's first state, a long accented name in the search's list, the question asked on
// closing over a date that cannot be saved answered by Return and by Escape.
void PersonsDay();
// The same start: the station's panes at its first size, maximized and restored, the sash
// dragged maximized; the next start finds the sash's share again.
void PanesInView();
void PanesInViewAgain();
// Administrator mode: the README's patient with a second table, each patient's consultations;
// the README's windows with the consultations' list on the patient's, its add button opening
// the consultation's window.
void ListTables();
void ListWindows();
// A user's start on that application: a date accepted, then one that does not exist left by
// Tab, then the list's add button clicked; mended, clicked again.
void RefusedDatesOnTheList();
// A user's start in remote mode on the README's application: the first statement of a new
// patient's save refused by a click on Non, then the same save answered Oui.
void RemoteRefusals();
// In remote mode on the application of NameWindows: a new consultation and its stored
// patient's name typed, one save answered Oui then Non, the window closed over them and the
// changes given up; typed again, answered Oui twice.
void RemotePartialSaveOfTwoRecords();
// A user's start on the README's application under a window manager: the program closed over
// a refused date (its box, then the close question, then the question of what cannot be
// saved), a stored patient's edit given up on closing its window, and SIGTERM over a refused
// date.
void ProgramCloses();
// Under a window manager on the README's application: Return in the name criterion searches
// what it shows (a date typed there compared as typed); a refused date left to another
// program or while the window moves says nothing, and is reported once the focus moves inside.
void RefusedDatesFocusAndSearches();
// Administrator mode on the list's tables: the consultation's window shows its patient in a
// window container. A user's start: a refused date typed there refuses the consultation's save.
void ContainerWindows();
// Administrator mode on the list's tables: the consultation's window shows its reason and its
// patient's name, and the README's save button.
void NameWindows();
void RefusedDatesInTheContainer();
// Administrator mode on the README's table: its patient's window with a button whose script
// ends the program and a button copying the record, its search with the birth date as a
// criterion and removals from the list's row menu.
void PathsWindows();
// Administrator mode on the README's table: its patient's window with a new button, opened
// straight by the main window's menu entry (no station). A user's start: the window opens on a
// new record, a patient typed and made by the new button, another typed and saved.
void CardWindows();
void CardStraightFromTheMenu();
// A user's start on it: a new patient typed, then the window's cancel button, plainly and over a
// refused date answered Oui to the loss; then the program quit.
void CardCancel();
// A user's start on it under a window manager: the path out (KYL_E2E_PATH: "script", the
// button; else Alt+F4 on the main window) over a refused date, kept by Non, Escape and the
// box's close; then (KYL_E2E_ANSWER) Oui ending it with nothing written ("yes"), or the date
// mended and saved by the path ("mend").
void PathsOut();
// A user's start on it: the copy of a stored card refused while its date is, and a removal
// from the list while the date criterion is refused keeping the rows shown.
void CopyAndRemovalOverARefusedDate();
// A stored patient's saves failing on the way (a raising trigger, another program's lock): each
// reported once, the program going on, the edit kept and stored later.
void SaveFailures();
// On the application of NameWindows: each failure of a write to the cache (a raising trigger,
// a full disk, another program's lock, the record removed by another program) on each path
// that writes a stored patient's edits while the program stays (the save button, the periodic
// flush, a cancel, the station's close, the program's close).
void FailurePaths();
// The same: SIGTERM over a stored patient's edits while the failure KYL_E2E_FAILURE stands.
void FailureSignal();
// A user's start on the README's application: SIGTERM while a stored patient's name is typed
// and its date refused.
void SignalOverAStoredRecord();
// A user's start in remote mode, the confirmations on: SIGTERM while a new patient is typed.
void RemoteSignal();
// A user's start in remote mode through the proxy: a new patient's save whose COMMIT's answer
// is lost with the server gone, then the program left alone until the server is back.
void LostCommitReadWhileIdle();
// A user's start in remote mode through the proxy: a patient saved, the server's connections
// ended while the program is idle, then the name typed over and saved.
void IdleRestart();
// The same straight on a cluster of the start's own, stopped and started by its case on the
// start's requests (the case's socket in KYL_E2E_CLUSTER); then stopped while a name is typed.
void RealRestart();
// A patient saved straight on a cluster of the start's own (KYL_E2E_CLUSTER), then the name
// typed with real keys while the cluster is stopped, saved once it is started; then typed
// while its processes are paused, saved once they go on.
void TypedWhileAway();
// A patient saved straight on a cluster of the start's own (KYL_E2E_CLUSTER), then saved with
// the cluster stopped, and a new patient saved so too: "Reessayer" once it is started again.
void SavedWhileStopped();
// The same through the proxy (KYL_E2E_PROXY), with the server silent and its connections kept:
// its processes paused, then the proxy holding every answer.
void SavedWhileSilent();
// A user's start on the README's application after another program made a table named as one
// of the cache's readable views: the start, its views' failure reported in one box (around the
// start: the table made before it, the box answered while the start runs), then a patient
// typed and saved as after any start.
void StartWithAViewsNameTaken(const std::function<void()>& start);
void AfterAQueuedCallsFailure();
// A user's start on the README's application in a desktop session whose manager speaks XSMP
// (around the start: the manager started and named by SESSION_MANAGER, the program's
// registration awaited), then the session's logout over a stored patient's name typed.
void StartInADesktopSession(const std::function<void()>& start);
void Logout();
// The same in a GNOME session (around the start: a private session bus with GNOME's manager on
// it, named by DBUS_SESSION_BUS_ADDRESS, beside the XSMP manager; both registrations awaited),
// then the session's query and end over the session bus.
void StartInAGnomeSession(const std::function<void()>& start);
void GnomeLogout();
// The same start in a GNOME session, then its two ends one after the other while a stored
// patient's name is typed over: XSMP's and the session bus's, in the order KYL_E2E_ORDER gives
// ("xsmp" first, or "bus" first).
void StartInBothSessions(const std::function<void()>& start);
void BothSessionsEnd();
// A user's start on the README's application whose X server (the process named by
// KYL_E2E_DISPLAY_SERVER) is killed while a stored patient shows a name typed and not saved;
// the same with its date refused as well. The start ends with the display: kDisplayLostFile,
// written into its output folder just before the kill, says the steps before it passed.
inline constexpr const char* kDisplayLostFile = "display-lost.txt";
void DisplayLostOverATypedName();
void DisplayLostOverARefusedDate();
// In remote mode, the confirmations on: the X server killed as a new patient's save asks its
// first statement.
void DisplayLostOverAnAskedStatement();

}  // namespace e2e
