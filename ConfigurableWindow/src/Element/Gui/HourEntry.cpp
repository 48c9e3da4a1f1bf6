/*
 * Ties a time picker to one time field, in both directions. ChangeEntry reads the record and
 * passes the time to Show; a change by the user reaches OnTimeChanged, which reads the picker
 * through GetHour and writes the record. Search criteria take the time from GetHour too, so they
 * follow the picker and not the record.
 */
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"

#include <wx/dateevt.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

namespace {

const char* const kHourEntryClass = "HourEntry";

void LogUnreadable(const MyString& stored)
{
    MyException::Log(kHourEntryClass, MyException::ERROR,
                     MyString("ChangeEntry : stored time '%s' cannot be shown", stored.GetCString()));
}

}  // namespace

// The picker base is built before FieldEntry, which receives it as its window.
HourEntry::HourEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row)
    : wxTimePickerCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultDateTime, wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "timectrl"),
      FieldEntry(window, configurator, parent, row, true, this)
{
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_TIME_CHANGED, &HourEntry::OnTimeChanged, this, GetId());
    // This replaces the picker's initial time with the record's, or with the default hour when no
    // record is shown.
    ChangeEntry();
}

HourEntry::~HourEntry()
{
    // Unbind finds the handler only if event type, method, object and id match those given to
    // Bind.
    Unbind(wxEVT_TIME_CHANGED, &HourEntry::OnTimeChanged, this, GetId());
}

NormalGuiElement* HourEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row)
{
    return Instanciate<HourEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                  {Configuration::TimeFieldType});
}

void HourEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    FieldEntryDescription description(data, generated);
    generated.json.Append("{\"type\":\"hour_entry\",\"element\":%s,\"config\":{\"field\":\"%s\"},\"children\":[]}",
                          description.ElementJson().GetCString(), description.ExportedField().GetCString());
}

void HourEntry::Show(const MyHour& hour, const MyString& stored)
{
    MyHour shown = hour;
    // The check comes before wxDateTime is built, so that it never gets parts out of range:
    // 25:10:00 is replaced first.
    if (!MyHour::check_hour(hour.GetHour(), hour.GetMinute(), hour.GetSecond())) {
        LogUnreadable(stored);
        shown = MyHour();
    }
    // The date only carries the time. With the current date, a change to summer time could make an
    // hour such as 02:30 not exist.
    SetValue(wxDateTime(1, wxDateTime::Jan, 2012, shown.GetHour(), shown.GetMinute(), shown.GetSecond(), 0));
}

MyHour HourEntry::GetHour() const
{
    const wxDateTime value = GetValue();
    if (!value.IsValid())
        return MyHour();
    const wxDateTime::Tm parts = value.GetTm(wxDateTime::Local);
    return MyHour(static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.min), static_cast<uint8_t>(parts.sec));
}

void HourEntry::ChangeEntry()
{
    // During the entry's own write the picker already holds the time being stored, so there is
    // nothing to show.
    if (IsWritingOwnValue())
        return;
    if (!ShowsRecord()) {
        Show(MyHour(), MyString());
        return;
    }
    ConfigurableWindowDataAccess& record = HandledRecord();
    try {
        Show(record.GetTimeEntries(field.subTableId, field.subTableIndex), MyString());
    } catch (const MyHour::InvalidFormat&) {
        // The parse gave no hour to report, so the raw text is read for the log. The record keeps
        // it until the user changes the time.
        LogUnreadable(record.GetTextEntries(field.subTableId, field.subTableIndex));
        Show(MyHour(), MyString());
    }
}

void HourEntry::OnTimeChanged(wxDateEvent& event)
{
    // Skip lets other handlers receive the event as well.
    event.Skip();
    const MyHour hour = GetHour();
    WriteOwnValue([this, &hour](ConfigurableWindowDataAccess& record) {
        record.SetTimeEntries(hour, field.subTableId, field.subTableIndex);
    });
}

void HourEntry::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix)
{
    // The picker has no "unset" state here: 00:00:00 searches for midnight and does not drop the
    // criterion.
    AddCriterion(criterions, prefix,
                 SearchCriterions::Criterion(SearchCriterions::Equals, GetHour().ToDbString(SQLITE_STATEMENT)));
}

void HourEntry::OnSetDefaultSearchParameterValue(const Buffer& value)
{
    MyHour hour;
    // If this throws, Show is not reached and the picker keeps its time.
    hour.Deserialise(value);
    Show(hour, hour.Marshall());
}

}  // namespace ConfigurableWindow
