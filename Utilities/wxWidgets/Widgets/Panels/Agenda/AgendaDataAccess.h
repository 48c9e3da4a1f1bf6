#pragma once

class DateSelection;

// What the date panel tells the agenda's data (implemented by plug-ins): which months come
// into its view and which leave it. The panel relies on no result.
class AgendaDataAccess {
public:
    virtual ~AgendaDataAccess() = default;

    // Month `month` (1 to 12) of `year` entered the view of `panel`, which takes its day
    // statuses through DateSelection::SetDayStatus.
    virtual void LoadMonthStatus(unsigned long month, unsigned long year, DateSelection* panel) = 0;
    // Month `month` of `year` left the view.
    virtual void ReleaseMonthStatus(unsigned long month, unsigned long year) = 0;
};
