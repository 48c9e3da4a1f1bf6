#pragma once

#include <wx/dateevt.h>

#include "Utilities/MyDate.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"

// The day-first date picker of the date dialog: repaints itself whenever its date changes.
class MyCalendarCtrl : public DayFirstDatePicker {
public:
    MyCalendarCtrl(wxWindow* parent, wxWindowID id, const wxDateTime& date, long style);

private:
    void OnSelectionChanged(wxDateEvent& event);
};

// A modal "pick a date" dialog: a label, a drop-down date picker and OK. Its geometry is kept
// under "DateSelectionDlg". GUI thread.
class DateDialog {
public:
    // The picked date when the user pressed OK, else `initial`. A date the conversion refuses
    // raises DateUtility::InvalidData before anything is shown.
    static MyDate SelectDate(wxWindow* parent, const MyString& label, const MyDate& initial);
};
