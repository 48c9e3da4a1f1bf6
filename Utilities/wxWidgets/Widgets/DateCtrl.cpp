#include "Utilities/wxWidgets/Widgets/DateCtrl.h"

#include "Utilities/DateUtility.h"

DateCtrl::DateCtrl(wxWindow* parent, wxWindowID id, bool allowEmpty, bool dropDown)
    : wxDatePickerCtrl(parent, id, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                       wxDP_SHOWCENTURY | (dropDown ? wxDP_DROPDOWN : 0) |
                           (allowEmpty ? wxDP_ALLOWNONE : 0),
                       wxDefaultValidator, "datectrl")
{
    // GTK's generic picker starts on today whatever it was given: empty it explicitly.
    if (allowEmpty)
        SetValue(wxDefaultDateTime);
}

MyDate DateCtrl::Get() const
{
    const wxDateTime value = GetValue();
    return value.IsValid() ? DateUtility::FromWxDateToMyDate(value) : MyDate::INVALID_DATE;
}

Bool DateCtrl::GetValidity() const
{
    return Bool(GetValue().IsValid());
}

void DateCtrl::Set(const MyDate& date, const Bool& valid)
{
    if (!valid.GetValue()) {
        SetValue(wxDefaultDateTime);
        return;
    }
    SetValue(DateUtility::FromMyDateToWxDate(date));
}
