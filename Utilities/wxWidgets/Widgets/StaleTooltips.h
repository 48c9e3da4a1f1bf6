#pragma once

// GTK hides a tooltip when the pointer leaves its widget, a key or button is pressed, a menu
// opens or its window moves. A modal dialog that opens while the pointer rests on a widget of
// the window it blocks leaves that widget's tooltip shown over everything, until the pointer
// moves over another widget. GUI thread only.
namespace StaleTooltips {

// From now on, the shown tooltip goes as a dialog is about to be shown modally. Once per
// process; later calls do nothing.
void HideOnModalDialogs();

// Hides the tooltip shown now, if any. The next pointer motion over a widget with a tooltip
// shows its tooltip again, as GTK does after a click.
void HideShown();

}  // namespace StaleTooltips
