#pragma once

#include "Utilities/Bool.h"
#include "Utilities/MyDate.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"

// A day-first date picker that can be left without a date (when built with `allowEmpty`).
// Window name "datectrl". GUI thread only.
class DateCtrl : public DayFirstDatePicker {
public:
    // `dropDown` is kept for its callers: the calendar is always a drop-down.
    DateCtrl(wxWindow* parent, wxWindowID id, bool allowEmpty, bool dropDown);

    // MyDate::INVALID_DATE when the control holds no date.
    MyDate Get() const;
    Bool GetValidity() const;
    // With `valid` false the control is emptied and `date` ignored. A date the conversion
    // refuses raises DateUtility::InvalidData and leaves the control as it was.
    void Set(const MyDate& date, const Bool& valid);
};
