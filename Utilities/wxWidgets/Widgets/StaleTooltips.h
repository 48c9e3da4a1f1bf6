#pragma once

// GTK hides a tooltip when the pointer leaves its widget, a key or button is pressed, a menu
// opens or its window moves. A modal dialog that opens while the pointer rests on a widget of
// the window it blocks leaves that widget's tooltip shown over everything, until the pointer
// moves over another widget. GUI thread only.

class wxToolBar;
class wxWindow;

namespace StaleTooltips {

// From now on, the shown tooltip goes as a dialog is about to be shown modally. Once per
// process; later calls do nothing.
void HideOnModalDialogs();

// Hides the tooltip shown now, if any. The next pointer motion over a widget with a tooltip
// shows its tooltip again, as GTK does after a click.
void HideShown();

// GTK's tooltips follow the pointer over a window that a modal dialog blocks: the hand that
// clicked a tool or a button moves on a little and the tooltip shows again over the dialog the
// click opened. These keep it off: the tools of `bar` (those it has now and those added later),
// or the button `button`, have no tooltip while the handlers of their click run (the
// control's own and those above it, in the order the event's propagation runs them), and have
// it again once those returned and the pointer moved (at once when it has left the control:
// GTK would show it again to the resting pointer), unless a handler gave it another. Every tool bar and picture
// button whose click may open a dialog goes through one of them. Call once per control, after
// the handlers bound on the control itself; the control may go while its handlers run.
void KeepOffDialogs(wxToolBar& bar);
void KeepOffDialogs(wxWindow& button);

}  // namespace StaleTooltips
