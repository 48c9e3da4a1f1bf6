/*
 * Converts between the picker's wxDateTime and the program's MyDate, an invalid wxDateTime
 * standing for no date.
 */
#include "Utilities/wxWidgets/Widgets/DateCtrl.h"

#include "Utilities/DateUtility.h"

DateCtrl::DateCtrl(wxWindow* parent, wxWindowID id, bool allowEmpty, bool)
    : DayFirstDatePicker(parent, id, wxDefaultDateTime, allowEmpty)
{
}

MyDate DateCtrl::Get() const
{
    const wxDateTime value = GetDate();
    return value.IsValid() ? DateUtility::FromWxDateToMyDate(value) : MyDate::INVALID_DATE;
}

Bool DateCtrl::GetValidity() const
{
    return Bool(GetDate().IsValid());
}

void DateCtrl::Set(const MyDate& date, const Bool& valid)
{
    if (!valid.GetValue()) {
        // The picker takes an invalid date only when built with `allowEmpty`; otherwise it keeps
        // the date it holds.
        SetDate(wxDefaultDateTime);
        return;
    }
    SetDate(DateUtility::FromMyDateToWxDate(date));
}
