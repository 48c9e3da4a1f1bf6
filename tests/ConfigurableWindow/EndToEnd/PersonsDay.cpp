// A user's start on the README's application under a window manager, as a user meets it:
// the phonetic box ticked at the first opening, a long accented name shown whole in the search's
// list, a save reported on the title where the list does not show the record, and the question
// asked on closing "Accueil" over a date that cannot be saved answered by Return and by
// Escape, each keeping what was typed.
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/NativeQuestion.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::personsday {

namespace {

namespace n = names;
using use::Entry;
using use::Shown;
using use::Station;

constexpr const char* kLongName = "H\xc3\xa9l\xc3\xa8ne Cr\xc3\xa9mieux";  // UTF-8
constexpr const char* kRefused = "31/02/1990";

std::string Translated(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

std::string LoseQuestion()
{
    return Translated("Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?\n\nSi vous cliquez sur "
                      "oui, ces changements seront perdus !");
}

// The station's title as the X server shows it (what the window manager draws in its bar);
// the frame's own title when the server shows no window of that name.
std::string Title(Station& station)
{
    static xtest::Display_t server;
    const std::string own = station.frame->GetTitle().utf8_string();
    for (const xtest::Shown_t& shown : server.ShownWindows(::getpid()))
        if (shown.title.rfind(names::kStationTitle, 0) == 0)
            return shown.title;
    return "<not on screen> " + own;
}

// The station's title while it says the record was saved.
std::string SavedTitle()
{
    return std::string(names::kStationTitle) + " - " + Translated("Enregistre");
}

wxListCtrl& ResultList(Station& station)
{
    std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&station.SearchSide());
    if (lists.empty())
        throw std::runtime_error("the search shows no result list");
    return *lists.front();
}

// The line of `list` showing `text` in its first column; -1 when none.
long LineOf(wxListCtrl& list, const std::string& text)
{
    for (long line = 0; line < list.GetItemCount(); ++line)
        if (list.GetItemText(line, 0).utf8_string() == text)
            return line;
    return -1;
}

// The first column of the highlighted lines of `list`.
std::vector<std::string> Highlighted(wxListCtrl& list)
{
    std::vector<std::string> names;
    for (long line = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); line != -1;
         line = list.GetNextItem(line, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        names.push_back(list.GetItemText(line, 0).utf8_string());
    return names;
}

// How many patients the start's cache holds with the date `stored` ("1975-05-20") in one of
// their texts; -1 when the cache cannot be read.
int PatientsBornOn(const std::string& stored)
{
    std::string sql = "SELECT count(*) FROM ConfigurableWindowTableDataText WHERE TableId = (SELECT TableId FROM "
                      "ConfigurableWindowTableType WHERE Name = '" + std::string(n::kPatients) + "') AND '" + stored +
                      "' IN (TextEntries_0";
    for (int i = 1; i < 10; ++i)
        sql += ", TextEntries_" + std::to_string(i);
    sql += ")";
    sqlite3* cache = nullptr;
    int count = -1;
    const std::string file = (CurrentStart().application / "Tulvo.db3").string();
    if (sqlite3_open_v2(file.c_str(), &cache, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(cache, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(cache);
    return count;
}

// The point of `calendar` (in its own coordinates) that shows day `day` of its month.
std::optional<wxPoint> DayOnCalendar(wxGenericCalendarCtrl& calendar, int day)
{
    const wxSize size = calendar.GetClientSize();
    for (int y = 2; y < size.GetHeight(); y += 3)
        for (int x = 2; x < size.GetWidth(); x += 3) {
            wxDateTime shown;
            if (calendar.HitTest(wxPoint(x, y), &shown) == wxCAL_HITTEST_DAY && shown.GetDay() == day &&
                shown.GetMonth() == calendar.GetDate().GetMonth())
                return wxPoint(x + 4, y + 4);  // inside the day, not on its edge
        }
    return std::nullopt;
}

// Answers every message box captioned "Date invalide" with OK, however often the refusal is
// reported (by the focus loss and by the close alike); any other dialog goes on.
class RefusalsAnswered : public wxModalDialogHook {
public:
    RefusalsAnswered() { Register(); }
    ~RefusalsAnswered() override { Unregister(); }
    RefusalsAnswered(const RefusalsAnswered&) = delete;
    RefusalsAnswered& operator=(const RefusalsAnswered&) = delete;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        return box != nullptr && box->GetCaption().utf8_string() == Translated("Date invalide") ? wxID_OK : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

void Run()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("the phonetic box ticked at the first opening", [&] {
        auto* entry = dynamic_cast<ConfigurableWindow::TextEntry*>(&Entry(station.SearchSide(), n::kName));
        auto* phonetic = entry != nullptr ? dynamic_cast<wxCheckBox*>(entry->GetButtonPtr()) : nullptr;
        ASSERT_NE(phonetic, nullptr) << "the name's search entry has no phonetic check box";
        EXPECT_TRUE(phonetic->GetValue());
        // Where the README says it is: on the row below "Nom", not beside it.
        EXPECT_GE(phonetic->GetScreenRect().GetTop(), entry->GetScreenRect().GetBottom())
            << "the box at y " << phonetic->GetScreenRect().GetTop() << ", the entry ends at y "
            << entry->GetScreenRect().GetBottom();
    });

    Step("a long accented name shown whole in the list", [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        wxWindow& side = station.RecordSide();
        Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
        auto& name = Entry<wxTextCtrl>(side, n::kName);
        Click(name);
        // Typed as an input method gives accented letters: the X server's test keys are ASCII.
        name.WriteText(wxString::FromUTF8(kLongName));
        Await("the name typed", [&] { return Shown(name) == kLongName; });
        use::Save(station);
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        wxListCtrl& list = ResultList(station);
        if (!Await("the name in the list", [&] { return LineOf(list, kLongName) >= 0; }))
            return;
        guitest::ProcessPendingEvents();
        // What the screen shows: the first column's width against the name's drawn width.
        wxClientDC dc(&list);
        dc.SetFont(list.GetFont());
        const int needed = dc.GetTextExtent(wxString::FromUTF8(kLongName)).x;
        EXPECT_GE(list.GetColumnWidth(0), needed + 8) << "the name is cut in its column";
        int columns = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            columns += list.GetColumnWidth(c);
        EXPECT_GE(columns, list.GetClientSize().x) << "a place is left empty beside the last column";
        SaveScreenshots("persons day the name whole in the list");
    });

    Step("the typing, the list and the form on one record", [&] {
        wxListCtrl& list = ResultList(station);
        wxWindow& side = station.RecordSide();
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        auto& name = Entry<wxTextCtrl>(side, n::kName);
        Await("a new record", [&] { return Shown(name).empty(); });
        // Typed at once, without a click: it goes into the new record's first entry.
        Await("the focus in the new record's name", [&] { return wxWindow::FindFocus() == &name; });
        Type("Zola");
        Await("the name typed into the record", [&] { return Shown(name) == "Zola"; });
        EXPECT_TRUE(Highlighted(list).empty()) << "a line stays highlighted beside a new record";
        use::Save(station);
        // Listed as stored and highlighted, without a search asked for.
        Await("the saved record listed and highlighted",
              [&] { return Highlighted(list) == std::vector<std::string>{"Zola"}; });
        EXPECT_EQ(Title(station), SavedTitle());
        // A click on the header orders the list again: the highlight stays on the form's record.
        const std::vector<std::string> before{list.GetItemText(0, 0).utf8_string()};
        ClickAt(list, wxPoint(12, 6));
        Await("the list ordered the other way", [&] { return list.GetItemText(0, 0).utf8_string() != before[0]; });
        EXPECT_EQ(Highlighted(list), std::vector<std::string>{"Zola"});
        // A click on another line shows its record.
        const long other = LineOf(list, kLongName);
        ASSERT_GE(other, 0);
        use::ClickLine(list, other, false);
        Await("the clicked line's record shown", [&] { return Shown(name) == kLongName; });
        EXPECT_EQ(Highlighted(list), std::vector<std::string>{kLongName});
        SaveScreenshots("persons day one record");
    });

    // A new record whose only edit is its date, typed or picked in the calendar, is a record
    // like one with a name: the click on another line stores it.
    Step("a new record's date alone is stored at a click on another line", [&] {
        wxListCtrl& list = ResultList(station);
        wxWindow& side = station.RecordSide();
        auto& name = Entry<wxTextCtrl>(side, n::kName);
        auto& birth = Entry<DayFirstDatePicker>(side, n::kBirth);
        const auto leaveForZola = [&] {
            const long zola = LineOf(list, "Zola");
            ASSERT_GE(zola, 0);
            use::ClickLine(list, zola, false);
            Await("the clicked line's record shown", [&] { return Shown(name) == "Zola"; });
        };

        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        Await("a new record", [&] { return Shown(name).empty() && wxWindow::FindFocus() == &name; });
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type("20/05/1975");
        Await("the date typed", [&] { return Shown(birth) == "20/05/1975"; });
        leaveForZola();
        EXPECT_EQ(PatientsBornOn("1975-05-20"), 1) << "the typed date was dropped";

        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        Await("a new record", [&] { return Shown(name).empty() && wxWindow::FindFocus() == &name; });
        const wxSize size = birth.GetClientSize();
        ClickAt(birth, wxPoint(size.GetWidth() - birth.GetButtonSize().GetWidth() / 2, size.GetHeight() / 2));
        Await("the calendar shown", [&] {
            return birth.IsPopupShown() && birth.GetCalendar() != nullptr && birth.GetCalendar()->IsShownOnScreen();
        });
        wxGenericCalendarCtrl* calendar = birth.GetCalendar();
        ASSERT_NE(calendar, nullptr);
        const std::optional<wxPoint> twelfth = DayOnCalendar(*calendar, 12);
        ASSERT_TRUE(twelfth.has_value()) << "no day 12 on the calendar";
        const wxDateTime month = calendar->GetDate();
        ClickAt(*calendar, *twelfth);
        // One click on a day: taken, and the calendar closed.
        Await("the calendar closed", [&] { return !birth.IsPopupShown(); });
        const std::string picked = use::DayFirst(12, static_cast<int>(month.GetMonth()) + 1, month.GetYear());
        EXPECT_EQ(Shown(birth), picked);
        leaveForZola();
        const std::string stored = wxString::Format("%04d-%02d-12", month.GetYear(), static_cast<int>(month.GetMonth()) + 1).utf8_string();
        EXPECT_EQ(PatientsBornOn(stored), 1) << "the picked date was dropped";
    });

    // Mended: a patient saved under a name the search does not find left the list, and nothing
    // reported it was stored.
    Step("a save the list does not show said on the title until the next edit", [&] {
        wxListCtrl& list = ResultList(station);
        wxWindow& side = station.RecordSide();
        auto& criterion = Entry<wxTextCtrl>(station.SearchSide(), n::kName);
        TypeInto(criterion, "Zola");
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        Await("only the criteria's patient listed",
              [&] { return LineOf(list, "Zola") >= 0 && LineOf(list, kLongName) < 0; });
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        auto& name = Entry<wxTextCtrl>(side, n::kName);
        Await("a new record", [&] { return Shown(name).empty() && wxWindow::FindFocus() == &name; });
        EXPECT_EQ(Title(station), n::kStationTitle);
        Type("Yourcenar");
        Await("the name typed", [&] { return Shown(name) == "Yourcenar"; });
        use::Save(station);
        Await("the save said on the title", [&] { return Title(station) == SavedTitle(); });
        guitest::ProcessPendingEvents();
        EXPECT_LT(LineOf(list, "Yourcenar"), 0) << "the criteria found the new patient after all";
        EXPECT_TRUE(Highlighted(list).empty());
        SaveScreenshots("persons day saved not listed");
        // Reported once however often saved; gone at the next edit.
        use::Save(station);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(Title(station), SavedTitle());
        Click(name);
        Key(WXK_END);
        Type("e");
        Await("the notice gone with the edit", [&] { return Title(station) == n::kStationTitle; });
        use::Save(station);
        Await("the edit's save said", [&] { return Title(station) == SavedTitle(); });
        // Another record shown: the notice goes.
        const long zola = LineOf(list, "Zola");
        ASSERT_GE(zola, 0);
        use::ClickLine(list, zola, false);
        Await("the clicked line's record shown", [&] { return Shown(name) == "Zola"; });
        Await("the notice gone with the record", [&] { return Title(station) == n::kStationTitle; });

        // A refused save says nothing of the kind; the mended one does.
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        Await("a new record", [&] { return Shown(name).empty() && wxWindow::FindFocus() == &name; });
        Type("Sand");
        auto& birth = Entry<DayFirstDatePicker>(side, n::kBirth);
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type(kRefused);
        {
            RefusalsAnswered refusals;
            use::Save(station);
            Await("the refused date marked", [&] { return birth.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }
        EXPECT_EQ(Title(station), n::kStationTitle) << "a refused save was said saved";
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type("28/02/1990");
        Await("the date mended", [&] { return !birth.HoldsRefusedText(); });
        use::Save(station);
        Await("the mended save said", [&] { return Title(station) == SavedTitle(); });
        TypeInto(criterion, "");
        Key(WXK_DELETE);
    });

    Step("Return and Escape on the question keep a date that cannot be saved", [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        wxWindow& side = station.RecordSide();
        Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
        Click(Entry(side, n::kName));
        Type("Refus");
        auto& birth = Entry<DayFirstDatePicker>(side, n::kBirth);
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type(kRefused);
        for (const int key : {WXK_RETURN, WXK_ESCAPE}) {
            SCOPED_TRACE(key == WXK_RETURN ? "Return" : "Escape");
            {
                RefusalsAnswered refusals;
                LetThrough shown([](wxDialog& dialog) {
                    auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
                    return box != nullptr && box->GetMessage().utf8_string() == LoseQuestion();
                });
                nativequestion::PressOnTheQuestion press(key, LoseQuestion());
                station.frame->Close();
                EXPECT_TRUE(press.pressed) << "the question was not asked";
            }
            // Looked at before the events run: a closed station is deleted by them.
            ASSERT_FALSE(wxPendingDelete.Member(station.frame) || !station.frame->IsShown()) << "the station closed";
            guitest::ProcessPendingEvents();
            EXPECT_EQ(Shown(birth), kRefused) << "what was typed was lost";
        }
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type("28/02/1990");
        Await("the date mended", [&] { return !birth.HoldsRefusedText(); });
        use::CloseStation(station);
    });
}

}  // namespace

}  // namespace e2e::personsday

namespace e2e {

void PersonsDay()
{
    personsday::Run();
}

}  // namespace e2e
