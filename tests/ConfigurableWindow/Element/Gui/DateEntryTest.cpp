// The date entries (mandatory and optional) and the hour entry on the card table: which kind
// builds on which field, values shown without writing, today for new records only, writes
// held back while the picker has the focus and never made in a search window, stored dates
// the picker cannot show, criteria with the five operators, the caret moving on to the next
// part of a typed date, the own section's stored form, the designer's rows and the
// description texts.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combo.h>
#include <wx/dateevt.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/RecordActionHandlers.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/DateSearchCases.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;
using CW::DateEntry;
using CW::HourEntry;
using CW::NormalGuiElement;

// The own section: version, default value kind and, in the current form, the operator.
Buffer Section(uint32_t defaultKind, uint32_t op = 0, uint32_t version = DateEntry::VERSION)
{
    Buffer section(100u);
    section << version << defaultKind;
    if (version != DateEntry::OLD_VERSION)
        section << op;
    return section;
}

wxDateTime Day(int day, int month, int year)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year);
}

std::string DateOf(const wxDateTime& value)
{
    return value.IsValid() ? S(DateUtility::FromWxDateToMyDate(value).ToDbString(UNQUOTED_VALUE)) : "none";
}

std::string Today()
{
    return S(DateUtility::GetCurrentDate().ToDbString(UNQUOTED_VALUE));
}

void SendFocus(wxWindow& window, wxEventType type)
{
    wxFocusEvent event(type, window.GetId());
    event.SetEventObject(&window);
    window.ProcessWindowEvent(event);
}

// The focus moved from `text` to `elsewhere`, another window of the program, as a click or a
// Tab moves it (the toolkit names `elsewhere` for the focus at once), then the text's loss of it.
void MoveFocus(wxWindow& text, wxWindow& elsewhere)
{
    elsewhere.SetFocus();
    SendFocus(text, wxEVT_KILL_FOCUS);
}

// A date chosen as the picker notifies it, whatever the focus.
void Change(DateEntry& entry, const wxDateTime& date)
{
    entry.SetDate(date);
    wxDateEvent event(&entry, date, wxEVT_DATE_CHANGED);
    entry.ProcessWindowEvent(event);
}

// A date chosen in a picker that does not have the focus (the first control of a shown
// window may get the real one at any time).
void Pick(DateEntry& entry, const wxDateTime& date)
{
    SendFocus(entry, wxEVT_KILL_FOCUS);
    Change(entry, date);
}

void PickTime(HourEntry& entry, int hour, int minute, int second)
{
    const wxDateTime time(static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                          static_cast<wxDateTime::wxDateTime_t>(second));
    entry.SetValue(time);
    wxDateEvent event(&entry, time, wxEVT_TIME_CHANGED);
    entry.ProcessWindowEvent(event);
}

class DateEntryTest : public EntryTest {
protected:
    template <class T>
    T* Named(const char* name) const
    {
        for (T* entry : All<T>())
            if (S(entry->GetName()) == name)
                return entry;
        return nullptr;
    }
    std::string Text(const Slot& slot) { return S(Record().GetTextEntries(slot.Sub(), slot.Index())); }
    // The criteria of `slot` in the text bank, as "type value".
    std::vector<std::string> CriteriaOf(const Slot& slot)
    {
        const CW::SearchCriterions criteria = Criteria();
        const auto& bank = criteria.GetSearchTree().TextEntries;
        std::vector<std::string> texts;
        if (bank.Exists(slot.Sub()) && bank.Get(slot.Sub()).Exists(slot.Index())) {
            const auto& list = bank.Get(slot.Sub()).Get(slot.Index());
            for (uint32_t i = 0; i < list.GetSize(); ++i)
                texts.push_back(std::to_string(list.GetElement(i).Type) + " " + S(list.GetElement(i).Value));
        }
        return texts;
    }
};

TEST_F(DateEntryTest, EachKindBuildsOnTheFieldsItAcceptsAndShowsWithoutWriting)
{
    const struct {
        CW::NormalEntryType type;
        Slot slot;
        const char* name;
        int32_t variant;  // -1: no element, 2: an hour entry
        const char* shown;
    } cases[] = {
        {NormalGuiElement::DateType, kDate, "date", DateEntry::VARIANT_MANDATORY, "2024-03-05"},
        {NormalGuiElement::DateType, kOptionalDate, "date sur optionnelle", -1, ""},
        {NormalGuiElement::DateType, kName, "date sur texte", -1, ""},
        {NormalGuiElement::OptionalDateType, kOptionalDate, "optionnelle", DateEntry::VARIANT_OPTIONAL, "2024-01-02"},
        {NormalGuiElement::OptionalDateType, kDate, "optionnelle sur date", DateEntry::VARIANT_OPTIONAL, "2024-03-05"},
        {NormalGuiElement::HourType, kHour, "heure", 2, "09:05:07"},
        {NormalGuiElement::HourType, kDate, "heure sur date", -1, ""},
    };
    for (const auto& c : cases)  // today's default on a stored card only sets the default
        AddEntry(kOrdinary, c.type, c.slot, Blob(c.name, Section(DateEntry::DEFAULT_TODAY)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    for (const auto& c : cases) {
        DateEntry* date = Named<DateEntry>(c.name);
        HourEntry* hour = Named<HourEntry>(c.name);
        if (c.variant < 0) {
            EXPECT_EQ(date, nullptr) << c.name;
            EXPECT_EQ(hour, nullptr) << c.name;
        } else if (c.variant == 2) {
            ASSERT_NE(hour, nullptr) << c.name;
            EXPECT_EQ(S(hour->GetHour().Marshall()), c.shown) << c.name;
            EXPECT_EQ(hour->wxTimePickerCtrl::GetName(), "timectrl");
        } else {
            ASSERT_NE(date, nullptr) << c.name;
            EXPECT_EQ(date->GetVariant(), c.variant) << c.name;
            EXPECT_EQ(DateOf(date->GetDate()), c.shown) << c.name;
            EXPECT_EQ(date->AllowsNone(), c.variant == DateEntry::VARIANT_OPTIONAL) << c.name;
            EXPECT_EQ(date->GetTextCtrl()->GetValue().utf8_string(),
                      DateUtility::ToDayFirstText(MyDate::GetFromDbString(c.shown, UNQUOTED_VALUE)).utf8_string())
                << c.name << ": shown day first";
            EXPECT_EQ(date->wxComboCtrl::GetName(), "datectrl");
            EXPECT_EQ(date->GetButtonPtr(), nullptr);
        }
    }
    EXPECT_FALSE(Record().IsModified()) << "showing a stored card writes nothing";
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_FALSE(Record().IsModified());
    dialoganswers::Screenshot(frame, "date-entries");
    Close();
    EXPECT_EQ(StoredText(kDate, card), "2024-03-05");
}

TEST_F(DateEntryTest, OnlyTheTodayDefaultGivesANewRecordTodayAndNeverOverAnEnteredDate)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("aujourd'hui", Section(DateEntry::DEFAULT_TODAY)));
    AddEntry(kOrdinary, NormalGuiElement::OptionalDateType, kOptionalDate,
             Blob("optionnelle", Section(DateEntry::DEFAULT_TODAY)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    DateEntry* today = Named<DateEntry>("aujourd'hui");
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(DateOf(today->GetDate()), Today());
    EXPECT_EQ(Text(kDate), Today()) << "a real value, not only a default";
    EXPECT_EQ(Text(kOptionalDate), "0000-00-00") << "the optional date takes no default";
    EXPECT_FALSE(Record().IsModified()) << "the default alone is no change";

    // An entered date survives reloads; the forced default is today whatever was entered.
    Pick(*today, Day(25, 12, 2023));
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(DateOf(today->GetDate()), "2023-12-25");
    EXPECT_EQ(Text(kDate), "2023-12-25");
    ASSERT_TRUE(opened->Save(false));
    const DbId saved = Record().GetConfigurableWindowData();
    EXPECT_EQ(StoredText(kDate, saved), "2023-12-25");
    today->ForceDefaultValues();
    EXPECT_EQ(Text(kDate), Today());

}

TEST_F(DateEntryTest, TheNoneDefaultWritesNothingAndIsNeverForced)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("aucun", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    DateEntry* date = Named<DateEntry>("aucun");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(Text(kDate), "2000-01-01") << "what a new record starts with";
    EXPECT_FALSE(Record().IsModified());
    date->ForceDefaultValues();
    EXPECT_EQ(Text(kDate), "2000-01-01");
}

// Texts typed into the picker's text part, then the focus leaving it: what the record then
// holds. A refused text says so, stays shown and leaves the record as it was.
TEST_F(DateEntryTest, ATypedTextIsReadDayFirstAndARefusedOneWritesNothing)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    wxTextCtrl* text = date->GetTextCtrl();
    ASSERT_EQ(text->GetValue(), "05/03/2024");
    const struct {
        const char* typed;
        const char* stored;
        const char* shown;
        bool refused;
    } cases[] = {
        {"15/03/1970", "1970-03-15", "15/03/1970", false},
        {"05/03/1970", "1970-03-05", "05/03/1970", false},  // never the 3rd of May
        {"31/02/1970", "1970-03-05", "31/02/1970", true},
        {"01/01/0000", "1970-03-05", "01/01/0000", true},
        {"3/5/1970", "1970-05-03", "03/05/1970", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SendFocus(*text, wxEVT_SET_FOCUS);
        text->SelectAll();
        text->WriteText(c.typed);
        const auto leave = [&] {
            MoveFocus(*text, *opened);
            guitest::ProcessPendingEvents();
        };
        if (c.refused) {
            wxTEST_DIALOG(leave(), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            leave();
        }
        EXPECT_EQ(Text(kDate), c.stored);
        EXPECT_EQ(text->GetValue().utf8_string(), c.shown);
    }
}

// Mended: the picker took the held date back as the focus left a refused text, and the save
// that followed wrote the record with it. While the text is refused every save of the window
// is refused, saying why unless quiet (the destructor's): the stored date stays, a new card is
// not created; the text mended, the save stores it.
TEST_F(DateEntryTest, NoSaveWritesTheRecordWhileItsDateTextIsRefused)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    const auto cards = [this] { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = 3"); };
    const std::string before = cards();
    // A text typed, then the focus leaving it for the save (its message, the save's).
    const auto refuse = [this](DateEntry& date, const char* typed) {
        wxTextCtrl* text = date.GetTextCtrl();
        // No focus given to the text: the combo would pass it on for real.
        text->SelectAll();
        text->WriteText(typed);
        bool saved = true;
        guitest::NoDialog none;
        wxTEST_DIALOG({
            SendFocus(*text, wxEVT_KILL_FOCUS);
            saved = opened->Save(true);
            guitest::ProcessPendingEvents();
        }, wxExpectModal<wxMessageDialog>(wxID_OK));
        EXPECT_FALSE(saved);
        EXPECT_EQ(text->GetValue(), typed);
    };
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the stored card" : "a new card");
        ASSERT_NE(Open(kOrdinary, stored ? card : DbId(DbId::NEW_ID)), nullptr);
        DateEntry* date = Named<DateEntry>("date");
        ASSERT_NE(date, nullptr);
        Record().SetTextEntries(MyString("Essai"), kName.Sub(), kName.Index());
        refuse(*date, "31/02/1990");
        {
            guitest::NoDialog none;
            EXPECT_FALSE(opened->GetDataHandler()->SaveQuietly());
        }
        EXPECT_EQ(StoredText(kDate, card), stored ? "2024-03-05" : "1990-02-28");
        EXPECT_EQ(cards(), before);
        wxTextCtrl* text = date->GetTextCtrl();
        text->SelectAll();
        text->WriteText("28/02/1990");
        SendFocus(*text, wxEVT_KILL_FOCUS);
        {
            guitest::NoDialog none;
            EXPECT_TRUE(opened->Save(true));
        }
        EXPECT_EQ(StoredText(kDate, stored ? card : Record().GetConfigurableWindowData()), "1990-02-28");
        EXPECT_EQ(cards(), std::to_string(std::stoi(before) + (stored ? 0 : 1)));
    }
    // A new card's window closed with a refused text: its destructor's quiet save creates
    // nothing and says nothing.
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    Record().SetTextEntries(MyString("Fermee"), kName.Sub(), kName.Index());
    refuse(*date, "00/13/1990");
    {
        guitest::NoDialog none;
        Close();
    }
    EXPECT_EQ(cards(), std::to_string(std::stoi(before) + 1));
}

// Mended: the record's own save (what a list's buttons and a script call) wrote it past the
// window's check. Every path that writes the record runs the one check: the user's paths say
// why, the script's (quiet) say nothing, and none creates the record or writes the date held;
// a stored record's live edits are still written by Cancel, never the refused text. The text
// mended, the record's save goes.
TEST_F(DateEntryTest, EveryPathThatWritesTheRecordIsRefusedWhileItsDateTextIsRefused)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    const auto cards = [this] { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = 3"); };
    const std::string before = cards();
    using Gate = ConfigurableWindowDataAccess::Gate;
    const struct {
        const char* way;
        bool says;
        bool newOnly;  // a stored record exists already: nothing to write
        std::function<bool(CW::ConfigurableWindow&, ConfigurableWindowDataAccess&)> save;
    } ways[] = {
        {"the record's save", true, false,
         [](CW::ConfigurableWindow&, ConfigurableWindowDataAccess& record) {
             record.Save(true, false);
             return true;
         }},
        {"the record's quiet save", false, false,
         [](CW::ConfigurableWindow&, ConfigurableWindowDataAccess& record) {
             record.Save(true, false, Gate::AskQuietly);
             return true;
         }},
        {"the window's save", true, false, [](CW::ConfigurableWindow& window, ConfigurableWindowDataAccess&) {
             return window.Save(true);
         }},
        {"the new record made to exist", true, true,
         [](CW::ConfigurableWindow& window, ConfigurableWindowDataAccess& record) {
             return window.EnsuresExists(CW::RelationPath(), record.GetMainTableId(), false);
         }},
    };
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the stored card" : "a new card");
        const std::string storedDate = StoredText(kDate, card);
        // As the database file holds it (an open access reads the row's pending changes too).
        const auto nameInTheFile = [this] {
            return One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE TableDataID_CEID = " +
                       std::to_string(card.GetId()) + " AND SubTableId = 0");
        };
        const std::string storedName = nameInTheFile();
        ASSERT_NE(Open(kOrdinary, stored ? card : DbId(DbId::NEW_ID)), nullptr);
        DateEntry* date = Named<DateEntry>("date");
        ASSERT_NE(date, nullptr);
        wxTextCtrl* text = date->GetTextCtrl();
        Record().SetTextEntries(MyString("Essai"), kName.Sub(), kName.Index());
        text->SelectAll();
        text->WriteText("31/02/1990");
        wxTEST_DIALOG({
            MoveFocus(*text, *opened);
            guitest::ProcessPendingEvents();
        }, wxExpectModal<wxMessageDialog>(wxID_OK));
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            if (stored && way.newOnly)
                continue;
            bool saved = true;
            const auto run = [&] {
                try {
                    saved = way.save(*opened, Record());
                } catch (const ConfigurableWindowDataAccess::SaveRefused&) {
                    saved = false;
                }
                guitest::ProcessPendingEvents();
            };
            if (way.says) {
                wxTEST_DIALOG(run(), wxExpectModal<wxMessageDialog>(wxID_OK));
            } else {
                guitest::NoDialog none;
                run();
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(text->GetValue(), "31/02/1990");
            EXPECT_EQ(cards(), before);
            EXPECT_EQ(StoredText(kDate, card), storedDate);
            EXPECT_TRUE(Record().GetConfigurableWindowData() == (stored ? card : DbId(DbId::NEW_ID)));
        }
        if (stored) {
            // Mended: a cancel wrote a stored record's live edits past the check, the name
            // without the refused date. Refused with the date, none of them is written.
            guitest::NoDialog none;
            EXPECT_THROW(opened->GetDataHandler()->ResetModificationFlagsOfNewEntriesOnly(),
                         ConfigurableWindowDataAccess::SaveRefused);
            EXPECT_EQ(nameInTheFile(), storedName);
            EXPECT_EQ(StoredText(kDate, card), "2024-03-05");
        }
        text->SelectAll();
        text->WriteText("28/02/1990");
        SendFocus(*text, wxEVT_KILL_FOCUS);
        {
            guitest::NoDialog none;
            Record().Save(true, false);
        }
        EXPECT_EQ(StoredText(kDate, stored ? card : Record().GetConfigurableWindowData()), "1990-02-28");
        EXPECT_EQ(cards(), std::to_string(std::stoi(before) + (stored ? 0 : 1)));
    }
}

// The copy action on the stored card stands for what the card shows: refused as a save is
// while its date text is (the refusal reported, nothing created); mended, it copies.
TEST_F(DateEntryTest, TheCopyOfACardIsRefusedWhileItsDateTextIsRefused)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    const auto cards = [this] { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId = 3"); };
    const std::string before = cards();
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    wxTextCtrl* text = date->GetTextCtrl();
    text->SelectAll();
    text->WriteText("10/10/2010");
    text->SelectAll();
    text->WriteText("31/02/1990");
    CW::MenuAndToolBar::CopyTableEntryActionTraits::Config_t config;
    config.table = kCards;
    config.fields.AddElement(FieldOf(kName));
    config.fields.AddElement(FieldOf(kDate));
    const CW::TopLevelWindow::ActionCallbackData_t trigger(opened, frame, frame, card);
    wxTEST_DIALOG(CW::MenuAndToolBar::CopyTableEntryActionTraits::Run(trigger, config),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(cards(), before) << "a copy was made";
    EXPECT_EQ(text->GetValue(), "31/02/1990");

    text->SelectAll();
    text->WriteText("28/02/1990");
    {
        guitest::NoDialog none;
        CW::MenuAndToolBar::CopyTableEntryActionTraits::Run(trigger, config);
    }
    EXPECT_EQ(cards(), std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(StoredText(kDate, card), "1990-02-28");
}

// After a save refused for its date, the user mends it where the focus is: in the date's
// text, the whole text selected to be typed over.
TEST_F(DateEntryTest, ARefusedSaveLeavesTheFocusInTheDateTextWithItsTextSelected)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    wxTextCtrl* text = date->GetTextCtrl();
    wxWindow* name = Only<CW::TextEntry>();
    ASSERT_NE(name, nullptr);
    text->SelectAll();
    text->WriteText("31/02/1990");
    // The focus elsewhere, as after a click on the window's save button.
    name->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == name; }));
    bool saved = true;
    wxTEST_DIALOG({
        SendFocus(*text, wxEVT_KILL_FOCUS);
        saved = opened->Save(true);
    }, wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_FALSE(saved);
    // The toolkit names the combo for the focus of its text part.
    EXPECT_TRUE(guitest::WaitUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus == text || focus == date->GetCombo();
    }));
    long from = 0;
    long to = 0;
    text->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, text->GetLastPosition());
    EXPECT_EQ(text->GetValue(), "31/02/1990");
    // Mended before the window goes, so its close says nothing.
    text->SelectAll();
    text->WriteText("28/02/1990");
}

TEST_F(DateEntryTest, ChangesWhileFocusedAreWrittenOnceAtFocusLossAndNeverInASearchWindow)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    AddEntry(kOrdinary, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", Section(1)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    DateEntry* optional = Named<DateEntry>("optionnelle");
    ASSERT_NE(date, nullptr);
    ASSERT_NE(optional, nullptr);

    SendFocus(*date, wxEVT_SET_FOCUS);
    Change(*date, Day(6, 3, 2024));
    Change(*date, Day(7, 3, 2024));
    EXPECT_EQ(Text(kDate), "2024-03-05") << "nothing written while focused";
    EXPECT_FALSE(Record().IsModified());
    SendFocus(*date, wxEVT_KILL_FOCUS);
    EXPECT_EQ(Text(kDate), "2024-03-07");
    EXPECT_TRUE(Record().IsModified());
    // Without the focus, a notified change is written at once.
    Pick(*date, Day(8, 3, 2024));
    EXPECT_EQ(Text(kDate), "2024-03-08");
    // The focus of the picker's text part is the picker's.
    ASSERT_NE(date->GetCombo(), nullptr);
    wxTextCtrl* typed = date->GetCombo()->GetTextCtrl();
    ASSERT_NE(typed, nullptr);
    SendFocus(*typed, wxEVT_SET_FOCUS);
    Change(*date, Day(9, 3, 2024));
    EXPECT_EQ(Text(kDate), "2024-03-08");
    {
        wxFocusEvent leave(wxEVT_KILL_FOCUS, typed->GetId());
        leave.SetEventObject(typed);
        leave.SetWindow(optional);
        typed->ProcessWindowEvent(leave);
    }
    EXPECT_EQ(Text(kDate), "2024-03-09");
    // The optional picker emptied writes the no-date value, which shows as no date again.
    Pick(*optional, wxDefaultDateTime);
    EXPECT_EQ(Text(kOptionalDate), "0000-00-00");
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_FALSE(optional->GetDate().IsValid());
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredText(kDate, card), "2024-03-09");

    AddEntry(kSearch, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    Pick(*date, Day(6, 3, 2024));
    SendFocus(*date, wxEVT_SET_FOCUS);
    Change(*date, Day(7, 3, 2024));
    SendFocus(*date, wxEVT_KILL_FOCUS);
    EXPECT_EQ(Text(kDate), "2000-01-01") << "a search window's record is never written";
    EXPECT_EQ(CriteriaOf(kDate), std::vector<std::string>{"1 '2024-03-07'"});
}

// The focus may still be in the picker when the record is saved or left (a close box, a click
// on a list handled before the focus moves): the save takes the date changed meanwhile, and a
// date left as it was marks nothing.
TEST_F(DateEntryTest, ASaveWhileThePickerHasTheFocusTakesTheDateChangedMeanwhile)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    SendFocus(*date, wxEVT_SET_FOCUS);
    EXPECT_TRUE(opened->ConfirmsShownTexts(true));
    EXPECT_FALSE(Record().IsModified()) << "the date as the new record starts is no change";
    Change(*date, Day(20, 5, 1975));
    EXPECT_FALSE(Record().IsModified()) << "written while focused";
    ASSERT_TRUE(opened->Save(false));
    const DbId saved = Record().GetConfigurableWindowData();
    ASSERT_GE(saved.GetId(), 0) << "the new record with only a date was not stored";
    EXPECT_EQ(StoredText(kDate, saved), "1975-05-20");
    EXPECT_TRUE(opened->ConfirmsShownTexts(true));
    EXPECT_FALSE(Record().IsModified()) << "the stored date, unchanged, marked the record";
}

// Mended: a periodic flush that failed (another program's lock) while a date was being typed
// in the window of a record with other changes showed the stored date again, what was typed
// lost: the flush's check of the window took the date in after the record's changes were
// kept, and giving those back put the stored date over it. The picker keeps what was typed,
// the record stays pending, and its next save stores the date with the other change.
TEST_F(DateEntryTest, AFailedFlushWhileTheDateIsTypedKeepsWhatWasTyped)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    const std::string where = " WHERE TableDataID_CEID = " + std::to_string(card.GetId()) + " AND SubTableId = 0";
    const auto dateInTheFile = [&] { return One("SELECT TextEntries_9 FROM ConfigurableWindowTableDataText" + where); };
    const std::string storedDate = dateInTheFile();
    Record().SetPhoneticTextEntries(MyString("Lyon-Typee"), kCity.Sub(), kCity.Index());
    SendFocus(*date, wxEVT_SET_FOCUS);
    Change(*date, Day(20, 5, 1975));
    ASSERT_EQ(Text(kDate), storedDate) << "written while focused";

    std::unique_ptr<SQLiteDataBase> other(Db().GetNewConnection());
    other->Execute("BEGIN IMMEDIATE");
    bool failed = false;
    try {
        ConfigurableWindowDataAccess::WriteInOneTransaction([] {
            ConfigurableWindowTableDataTextAccess::FlushAll();
            ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
            ConfigurableWindowTableDataTableAccess::FlushAll();
            ConfigurableWindowTableDataBufferAccess::FlushAll();
        });
    } catch (const MyException&) {
        failed = true;
    }
    other->Execute("ROLLBACK");
    EXPECT_TRUE(failed) << "the flush was not held by the lock";
    EXPECT_EQ(DateOf(date->GetDate()), "1975-05-20") << "the date typed is shown as stored";
    EXPECT_TRUE(Record().IsModified());
    EXPECT_EQ(dateInTheFile(), storedDate);

    SendFocus(*date, wxEVT_KILL_FOCUS);
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(dateInTheFile(), "1975-05-20");
    EXPECT_EQ(One("SELECT PhoneticTextEntries_0 FROM ConfigurableWindowTableDataPhoneticText" + where), "Lyon-Typee");
}

TEST_F(DateEntryTest, AStoredDateThePickerCannotShowLeavesTheWindowBuildingAndIsLogged)
{
    const std::string log = guitest::OutputFolder() + "/date-entry.log";
    std::remove(log.c_str());
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_TODAY)));
    AddEntry(kOrdinary, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", Section(1)));
    AddEntry(kOrdinary, NormalGuiElement::HourType, kHour, Blob("heure"));
    const struct {
        const char* date;
        const char* optional;
        const char* hour;
        const char* optionalShown;
    } cases[] = {
        {"0000-00-00", "0000-00-00", "", "none"},
        {"2024-02-31", "2024-02-31", "25:00:00", "none"},
        {"pas une date", "pas une date", "midi", "none"},
        {"0000-03-15", "0000-03-15", "", "none"},  // the calendar has no year 0
    };
    for (const auto& c : cases) {
        const DbId stored = StoreCard({{kDate, c.date}, {kOptionalDate, c.optional}, {kHour, c.hour}});
        ASSERT_NE(Open(kOrdinary, stored), nullptr) << c.date;
        EXPECT_EQ(DateOf(Named<DateEntry>("date")->GetDate()), Today()) << c.date;
        EXPECT_EQ(DateOf(Named<DateEntry>("optionnelle")->GetDate()), c.optionalShown) << c.date;
        EXPECT_EQ(S(Named<HourEntry>("heure")->GetHour().Marshall()), "00:00:00") << c.hour;
        EXPECT_FALSE(Record().IsModified()) << c.date;
        Close();
        EXPECT_EQ(StoredText(kDate, stored), c.date);
    }
    MyException::ReloadLogFile();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* shown : {"stored date '0000-00-00' cannot be shown", "stored date '2024-02-31' cannot be shown",
                              "stored date '0000-03-15' cannot be shown",
                              "stored date 'pas une date' cannot be shown", "stored time '25:00:00' cannot be shown"})
        EXPECT_NE(text.str().find(shown), std::string::npos) << shown << "\n" << text.str();
}

TEST_F(DateEntryTest, CriteriaFollowTheOperatorAndAnEmptyOptionalDateAddsNone)
{
    const DbId before = StoreCard({{kDate, "2024-03-04"}, {kHour, "10:00:00"}});
    const DbId after = StoreCard({{kDate, "2024-03-06"}, {kOptionalDate, "2024-01-02"}, {kHour, "09:05:07"}});
    AddEntry(kSearch, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE, 4)));
    AddEntry(kSearch, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", Section(0)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    DateEntry* optional = Named<DateEntry>("optionnelle");
    ASSERT_NE(date, nullptr);
    ASSERT_NE(optional, nullptr);
    EXPECT_FALSE(optional->GetDate().IsValid()) << "a search starts with no optional date";
    EXPECT_TRUE(CriteriaOf(kOptionalDate).empty());
    EXPECT_EQ(date->GetDateParameters().searchOperator, 4u);

    Pick(*date, Day(5, 3, 2024));
    const uint32_t row = date->GetNbCommonParameters() + 1;
    CW::ViewConfigurator::ParameterValue_t value;
    const struct {
        const char* op;
        CW::SearchCriterions::CriterionType_t type;
        std::vector<int32_t> found;
    } cases[] = {
        {"=", CW::SearchCriterions::Equals, {card.GetId()}},
        {"<", CW::SearchCriterions::Lesser, {before.GetId()}},
        {"<=", CW::SearchCriterions::LesserOrEquals, {card.GetId(), before.GetId()}},
        {">", CW::SearchCriterions::Greater, {after.GetId()}},
        {">=", CW::SearchCriterions::GreaterOrEquals, {card.GetId(), after.GetId()}},
        {"~", CW::SearchCriterions::GreaterOrEquals, {card.GetId(), after.GetId()}},  // unknown: unchanged
    };
    for (const auto& c : cases) {
        value.text = MyString("%s", c.op);
        date->SetParameter(row, value);
        EXPECT_EQ(CriteriaOf(kDate), std::vector<std::string>{std::to_string(c.type) + " '2024-03-05'"}) << c.op;
        std::vector<int32_t> found = c.found;
        std::sort(found.begin(), found.end());
        EXPECT_EQ(Found(), found) << c.op;
    }
    Pick(*optional, Day(2, 1, 2024));
    EXPECT_EQ(CriteriaOf(kOptionalDate), std::vector<std::string>{"1 '2024-01-02'"});
    EXPECT_EQ(Found(), (std::vector<int32_t>{card.GetId(), after.GetId()}));
    for (uint32_t op = 0; op < 7; ++op)
        EXPECT_EQ(static_cast<int>(DateEntry::CriterionTypeOf(op)), std::vector<int>({1, 8, 9, 6, 7, 1, 1})[op]) << op;

    // The hour always adds equality on the time shown.
    AddEntry(kSearch, NormalGuiElement::HourType, kHour, Blob("heure"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    EXPECT_EQ(CriteriaOf(kHour), std::vector<std::string>{"1 '00:00:00'"});
    PickTime(*Named<HourEntry>("heure"), 9, 5, 7);
    EXPECT_EQ(CriteriaOf(kHour), std::vector<std::string>{"1 '09:05:07'"});
    EXPECT_EQ(Text(kHour), "09:05:07") << "the hour entry writes in every window";
}

// The world as the shared search table takes it; the remote program runs the same table on
// the PostgreSQL test cluster.
class DateSearchTest : public EntryTest {
public:
    using EntryTest::AddEntry;
    using EntryTest::All;
    using EntryTest::card;
    using EntryTest::Found;
    using EntryTest::Open;
    using EntryTest::StoreCard;
};

TEST_F(DateSearchTest, DateAndHourCriteriaAcrossMonthsAndYearsFindWhatTheRemoteEngineFinds)
{
    RunDateSearchEquality(*this);
}

TEST_F(DateEntryTest, TheHourEntryWritesEachChangeAndDefaultSearchValuesAreOnlyShown)
{
    AddEntry(kOrdinary, NormalGuiElement::HourType, kHour, Blob("heure"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    HourEntry* hour = Named<HourEntry>("heure");
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(hour->GetValue().GetYear(), 2012);
    PickTime(*hour, 17, 30, 59);
    EXPECT_EQ(Text(kHour), "17:30:59");
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredText(kHour, card), "17:30:59");

    AddEntry(kSearch, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    AddEntry(kSearch, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", Section(1)));
    AddEntry(kSearch, NormalGuiElement::HourType, kHour, Blob("heure"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Buffer date(100u);
    MyDate(14, 7, 2021).Serialise(date);
    Buffer time(100u);
    MyHour(8, 15, 30).Serialise(time);
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kDate), date);
    opened->GetSelectedEntryWindow()->SetDefaultSearchParameterValue(FieldOf(kHour), time);
    EXPECT_EQ(DateOf(Named<DateEntry>("date")->GetDate()), "2021-07-14");
    EXPECT_FALSE(Named<DateEntry>("optionnelle")->GetDate().IsValid());
    EXPECT_EQ(S(Named<HourEntry>("heure")->GetHour().Marshall()), "08:15:30");
    EXPECT_EQ(Text(kDate), "2000-01-01") << "shown only";
    EXPECT_EQ(Text(kHour), "00:00:00");
    EXPECT_EQ(CriteriaOf(kDate), std::vector<std::string>{"1 '2021-07-14'"});

    // The content scripts read: one date, the no-date value for an empty optional picker.
    for (const auto& [name, expected] : std::vector<std::pair<const char*, MyDate>>{
             {"date", MyDate(14, 7, 2021)}, {"optionnelle", MyDate::INVALID_DATE}}) {
        const Buffer content = Named<DateEntry>(name)->GetContent();
        MyDate read;
        read.Deserialise(content);
        EXPECT_EQ(read, expected) << name;
    }
}

TEST_F(DateEntryTest, AStoredRecordShownReadOnlyStaysUnmodified)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_TODAY)));
    AddEntry(kOrdinary, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("optionnelle", Section(0)));
    AddEntry(kOrdinary, NormalGuiElement::HourType, kHour, Blob("heure"));
    delete frame;
    frame = new HostFrame(true);
    frame->SetSize(wxSize(800, 900));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    EXPECT_FALSE(Named<DateEntry>("date")->IsEnabled());
    EXPECT_FALSE(Named<DateEntry>("optionnelle")->IsEnabled());
    EXPECT_FALSE(Named<HourEntry>("heure")->IsEnabled());
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_FALSE(Record().IsModified());
    Close();
    EXPECT_EQ(StoredText(kDate, card), "2024-03-05");
    EXPECT_EQ(StoredText(kOptionalDate, card), "2024-01-02");
    EXPECT_EQ(StoredText(kHour, card), "09:05:07");
}

TEST_F(DateEntryTest, AKeyboardChangeCompletingAPartMovesTheCaretToTheNextPart)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    ASSERT_NE(date, nullptr);
    wxComboCtrl* combo = date->GetCombo();
    ASSERT_NE(combo, nullptr);
    wxTextCtrl* text = combo->GetTextCtrl();
    ASSERT_NE(text, nullptr);
    const wxString shown = text->GetValue();  // 5 March 2024, "05/03/2024"
    const long first = shown.find_first_not_of("0123456789");
    const long second = shown.find_first_not_of("0123456789", first + 1);
    ASSERT_GT(first, 0) << shown;
    ASSERT_GT(second, first) << shown;
    const auto selection = [text] {
        long from = 0;
        long to = 0;
        text->GetSelection(&from, &to);
        return std::make_pair(from, to);
    };

    // The first part typed in full (its first digit, then "4" completing it, as "04").
    SendFocus(*date, wxEVT_KILL_FOCUS);
    text->SetSelection(0, first);
    text->WriteText(shown.Mid(0, first - 1) + "4");
    ASSERT_TRUE(guitest::WaitUntil([&] { return selection() == std::make_pair(first + 1, second); }))
        << text->GetValue() << " " << selection().first << "-" << selection().second;
    EXPECT_NE(Text(kDate), "2024-03-05") << "the unfocused picker writes the change at once";

    // A part not complete yet keeps the caret where it is.
    text->SetSelection(first + 1, second);
    text->WriteText("3");  // one digit of two: no valid date yet, or an incomplete part
    guitest::ProcessPendingEvents();
    EXPECT_EQ(selection(), std::make_pair(first + 2, first + 2));

    // While the calendar is shown, the caret stays after a completed part.
    combo->ShowPopup();
    ASSERT_TRUE(guitest::WaitUntil([combo] { return combo->IsPopupShown(); }));
    int notified = 0;
    const auto count = [&notified](wxDateEvent& event) {
        ++notified;
        event.Skip();
    };
    date->Bind(wxEVT_DATE_CHANGED, count);
    text->ChangeValue(shown);
    text->SetSelection(0, first);
    text->WriteText(shown.Mid(0, first - 1) + "5");
    guitest::ProcessPendingEvents();
    EXPECT_GT(notified, 0) << "the change was notified";
    EXPECT_NE(selection(), std::make_pair(first + 1, second)) << text->GetValue();
    combo->HidePopup();
    date->Unbind(wxEVT_DATE_CHANGED, count);
}

TEST_F(DateEntryTest, TheOwnSectionIsStoredByteForByteAndReadWithItsDefaults)
{
    const Buffer blob = Blob("date", Section(DateEntry::DEFAULT_TODAY, 3));
    const DbId row = AddEntry(kSearch, NormalGuiElement::DateType, kDate, blob);
    const DbId old = AddEntry(kSearch, NormalGuiElement::DateType, kDate,
                              Blob("ancienne", Section(DateEntry::DEFAULT_TODAY, 0, DateEntry::OLD_VERSION)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Named<DateEntry>("date")->SaveConfigToDb(row, viewdef::kTop, searchView, 0);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);
    Named<DateEntry>("ancienne")->SaveConfigToDb(old, viewdef::kTop, searchView, 1);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(old, false).GetDisplayData() ==
                Blob("ancienne", Section(DateEntry::DEFAULT_TODAY, 0)))
        << "saved in the current form";

    Buffer cut(100u);
    cut << DateEntry::VERSION << uint32_t{0};
    Buffer short1(100u);
    short1 << uint16_t{7};
    const struct {
        const char* what;
        Buffer section;
        uint32_t kind, op;
    } cases[] = {
        {"empty", Buffer(100u), 1, 0},
        {"older form", Section(0, 0, DateEntry::OLD_VERSION), 0, 0},
        {"current", Section(0, 4), 0, 4},
        {"another version", Section(0, 4, 76712382), 1, 0},
        {"cut before the operator", cut, 1, 0},
        {"shorter than a version", short1, 1, 0},
    };
    for (const auto& c : cases) {
        const DateEntry::Parameters_t read = DateEntry::ParseParameters(c.section);
        EXPECT_EQ(read.defaultValueKind, c.kind) << c.what;
        EXPECT_EQ(read.searchOperator, c.op) << c.what;
    }
}

TEST_F(DateEntryTest, TheDefaultRowAlwaysAndTheOperatorRowOnlyInSearchWindows)
{
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE, 2)));
    AddEntry(kOrdinary, NormalGuiElement::HourType, kHour, Blob("heure"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    DateEntry* date = Named<DateEntry>("date");
    const uint32_t common = date->GetNbCommonParameters();
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = date->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 1);
    const auto& row = rows.GetElement(common);
    EXPECT_EQ(row.kind, CW::ViewConfigurator::PARAMETER_CHOICE);
    EXPECT_EQ(S(row.name), S(TranslatedString("Valeur par defaut :")));
    ASSERT_EQ(row.choices.GetSize(), 2u);
    EXPECT_EQ(row.choices.GetElement(0), "aucun");
    EXPECT_EQ(row.choices.GetElement(1), "Date du jour");
    EXPECT_EQ(S(row.value.text), "aucun");
    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("Date du jour");
    date->SetParameter(common, value);
    EXPECT_EQ(date->GetDateParameters().defaultValueKind, DateEntry::DEFAULT_TODAY);
    EXPECT_EQ(S(date->GetParameters().GetElement(common).value.text), "Date du jour");
    value.text = MyString(">");
    date->SetParameter(common + 1, value);  // no such row here
    EXPECT_EQ(date->GetDateParameters().searchOperator, 2u) << "kept as loaded";
    EXPECT_EQ(Named<HourEntry>("heure")->GetParameters().GetSize(), Named<HourEntry>("heure")->GetNbCommonParameters());

    AddEntry(kSearch, NormalGuiElement::DateType, kDate, Blob("date", Section(DateEntry::DEFAULT_NONE, 2)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    date = Named<DateEntry>("date");
    rows = date->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 2);
    EXPECT_EQ(S(rows.GetElement(common + 1).name), S(TranslatedString("Operateur de recherche :")));
    ASSERT_EQ(rows.GetElement(common + 1).choices.GetSize(), 5u);
    EXPECT_EQ(rows.GetElement(common + 1).choices.GetElement(4), ">=");
    EXPECT_EQ(S(rows.GetElement(common + 1).value.text), "<=");
    date->SetParameter(common + 1, value);
    EXPECT_EQ(date->GetDateParameters().searchOperator, 3u);
    EXPECT_EQ(date->GetDateParameters().defaultValueKind, DateEntry::DEFAULT_NONE);
}

TEST_F(DateEntryTest, DescriptionsTakeTwoInputNumbersPerDateAndNoneForTheHour)
{
    const DbId mandatory = AddEntry(kOrdinary, NormalGuiElement::DateType, kDate,
                                    Blob("Date <de> naissance", Section(DateEntry::DEFAULT_TODAY, 3)));
    const DbId optional = AddEntry(kOrdinary, NormalGuiElement::OptionalDateType, kOptionalDate, Blob("Fin"));
    const DbId hour = AddEntry(kOrdinary, NormalGuiElement::HourType, kHour, Blob("Heure"));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_1");
    global.nextHtmlId = 4;
    const Description one = DescribeEntry(&DateEntry::MandatoryHtmlGenerator, mandatory, global);
    const Description two = DescribeEntry(&DateEntry::OptionalHtmlGenerator, optional, global);
    const Description three = DescribeEntry(&HourEntry::HtmlGenerator, hour, global);
    const auto element = [](const DbId& row) {
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
    };
    EXPECT_EQ(one.json, "{\"type\":\"date_entry\",\"element\":" + element(mandatory) +
                            ",\"config\":{\"default_value\":0,\"search_type\":3,\"field\":\"_-8,3,0,9\"},"
                            "\"children\":[]}");
    EXPECT_EQ(one.html, "<input id='input_4' writable='1' window='view_1' class='field date_entry'  field='_-8,3,0,9' "
                        "value='' default_value='' db_value='' value_type='date'></input>");
    EXPECT_EQ(one.label, "<label for='input_4'>Date &lt;de&gt; naissance</label>");
    EXPECT_TRUE(one.hasLabel);
    EXPECT_EQ(two.json, "{\"type\":\"optional-date_entry\",\"element\":" + element(optional) +
                            ",\"config\":{\"default_value\":1,\"search_type\":0,\"field\":\"_-11,3,1,0\"},"
                            "\"children\":[]}");
    EXPECT_EQ(two.html, "<table><tr><td><input id='input_6' writable='1' window='view_1' class='field date_entry "
                        "optional_date_entry' optional_checkbox='7' field='_-11,3,1,0' value='' default_value='' "
                        "db_value='' value_type='date'></input></td><td><input type='checkbox' id='7'></input></td>"
                        "</tr></table>");
    EXPECT_EQ(two.label, "<label for='input_6'>Fin</label>");
    EXPECT_EQ(three.json, "{\"type\":\"hour_entry\",\"element\":" + element(hour) +
                              ",\"config\":{\"field\":\"_-9,3,1,1\"},\"children\":[]}");
    EXPECT_EQ(three.html, "");
    EXPECT_EQ(three.label, "");
    EXPECT_FALSE(three.hasLabel);
    EXPECT_EQ(global.nextHtmlId, 8u);
}

}  // namespace
