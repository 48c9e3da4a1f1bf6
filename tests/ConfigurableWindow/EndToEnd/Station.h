#pragma once

// The window the designer's menu entry opens (the station: a tabbed search, each entry a
// search window beside a record window) and what a user's start does in it, by real input;
// defined in UseApplication.cpp for every start that uses the application.
#include <stdexcept>
#include <string>

#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"

namespace e2e::use {

// The frame holding the tabbed search.
struct Station {
    wxTopLevelWindow* frame = nullptr;
    ConfigurableWindow::TabbedSearchElement* tabs = nullptr;
    // Its size as it opened, before the user enlarged it.
    wxSize opened;

    ConfigurableWindow::TabbedSearchElement::SearchAndResultEntry* Current() const
    {
        const int32_t entry = tabs->GetCurrentEntry();
        const auto& entries = tabs->GetSearchAndResultEntries();
        return entry >= 0 && static_cast<uint32_t>(entry) < entries.GetSize()
                   ? entries.GetElement(static_cast<uint32_t>(entry))
                   : nullptr;
    }
    wxWindow& SearchSide() const { return *Current()->GetSearchSide(); }
    wxWindow& RecordSide() const { return *Current()->GetResultSide(); }
};

// The menu entry chosen and the station it opens, enlarged as the user does; `first` when it
// opens for the first time (no stored geometry: where it stands is checked too). Raises when
// it does not open.
Station OpenStation(bool first = false);
// The menu entry chosen where the design opens the patient's window straight (no station):
// that window, beside the main window. Raises when it does not open.
wxTopLevelWindow& OpenCard();
// The entry `name` of the station shown, through its picture button.
void ShowEntry(Station& station, const char* name);
// Closes the station's frame by its close box and waits until it is gone; any question or
// message it shows fails the step.
void CloseStation(Station& station);
// The record side's save button clicked.
void Save(Station& station);
// A click (or a double click) on line `line` of `list`, by the pointer; the caller waits for
// what it does.
void ClickLine(wxListCtrl& list, long line, bool twice);

// The control of the entry captioned `caption` on `side`, once it is shown; raises when there
// is none.
template <class T = wxWindow>
T& Entry(wxWindow& side, const std::string& caption)
{
    T* found = nullptr;
    if (!Await("the entry \"" + caption + "\"", [&] {
            found = dynamic_cast<T*>(FindAfterCaption(side, caption));
            return found != nullptr && found->IsShownOnScreen();
        }))
        throw std::runtime_error("no entry \"" + caption + "\"");
    return *found;
}
// The text an entry shows, whatever its kind.
std::string Shown(wxWindow& control);
// A date as it is typed and shown: day first, "jj/mm/aaaa".
std::string DayFirst(int day, int month, int year);

}  // namespace e2e::use
