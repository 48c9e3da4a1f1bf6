// A user's start on the README's application: a date that does not exist typed into a new
// patient's "Naissance", then saved by the button or left by Tab and the station closed. The
// record is never written with another date; the text stays to be mended, with the focus in it
// after the button's refusal, and once mended the record is stored with it.
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::refused {

namespace {

namespace n = names;
namespace CW = ConfigurableWindow;
using use::Entry;
using use::Shown;
using use::Station;

constexpr const char* kRefused = "31/02/1990";

std::string Translated(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

std::string Refusal()
{
    return DayFirstDatePicker::RefusalText(kRefused).utf8_string();
}

// The rows `sql` gives on the start's cache, each row's non-empty values joined by spaces:
// read from the file beside the running program, as another reader would.
std::vector<std::string> CacheRows(const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* cache = nullptr;
    const std::string file = (CurrentStart().application / "Tulvo.db3").string();
    if (sqlite3_open_v2(file.c_str(), &cache, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(cache);
        ADD_FAILURE() << "no cache " << file;
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(cache, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(cache) << " in " << sql;
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const unsigned char* text = sqlite3_column_text(statement, column);
                if (text != nullptr && *text != '\0')
                    row += (row.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(text));
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(cache);
    return rows;
}

// The patients stored, as "name date" (the texts of their record), sorted; a line more when
// the cache holds records of the table without those texts.
std::vector<std::string> StoredPatients()
{
    const std::string table =
        "(SELECT TableId FROM ConfigurableWindowTableType WHERE Name = '" + std::string(n::kPatients) + "')";
    std::string sql = "SELECT p.PhoneticTextEntries_0";
    for (int i = 0; i < 10; ++i)
        sql += ", t.TextEntries_" + std::to_string(i);
    sql += " FROM ConfigurableWindowTableDataText t JOIN ConfigurableWindowTableDataPhoneticText p ON "
           "p.TableDataID_BV = t.TableDataID_BV AND p.TableDataID_CID = t.TableDataID_CID AND p.TableDataID_CEID = "
           "t.TableDataID_CEID WHERE t.TableId = " + table + " ORDER BY 1";
    std::vector<std::string> patients = CacheRows(sql);
    const std::vector<std::string> records =
        CacheRows("SELECT count(*) FROM ConfigurableWindowTableData WHERE TableId = " + table);
    if (records.size() != 1 || records.front() != std::to_string(patients.size()))
        patients.push_back("<" + (records.empty() ? std::string("?") : records.front()) + " records in all>");
    return patients;
}

// Answers every message box captioned "Date invalide" with OK, checking that it names the
// refused text, and counts them; any other dialog goes on to the hooks below it. The box of
// the focus loss and the save's may both come when the click's release is handled after the
// focus change's idle time, which real input does not fix.
class RefusalsSaid : public wxModalDialogHook {
public:
    RefusalsSaid() { Register(); }
    ~RefusalsSaid() override { Unregister(); }
    RefusalsSaid(const RefusalsSaid&) = delete;
    RefusalsSaid& operator=(const RefusalsSaid&) = delete;

    int count = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr || box->GetCaption().utf8_string() != Translated("Date invalide"))
            return wxID_NONE;
        EXPECT_NE(box->GetMessage().utf8_string().find(Refusal()), std::string::npos) << box->GetMessage();
        ++count;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Whether the X server shows `text` in its background colour yet, at its right end (past the
// typed text): GTK draws a changed style at its next frame.
bool DrawnInItsBackground(wxTextCtrl& text)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&text));
    if (top == nullptr)
        return false;
    const wxPoint at = top->ScreenToClient(text.GetScreenPosition()) +
                       wxPoint(text.GetSize().GetWidth() - 4, text.GetSize().GetHeight() / 2);
    wxClientDC client(top);
    wxBitmap pixel(1, 1);
    {
        wxMemoryDC memory(pixel);
        memory.Blit(0, 0, 1, 1, &client, at.x, at.y);
    }
    const wxImage image = pixel.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)) == text.GetBackgroundColour();
}

// "Nouveau", then the name typed; the new record's date.
DayFirstDatePicker& NewPatient(Station& station, const char* name)
{
    Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
    wxWindow& side = station.RecordSide();
    Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
    Click(Entry(side, n::kName));
    Type(name);
    return Entry<DayFirstDatePicker>(side, n::kBirth);
}

// A new patient, then the refused date typed over the date the new record shows.
DayFirstDatePicker& EnterRefused(Station& station, const char* name)
{
    DayFirstDatePicker& birth = NewPatient(station, name);
    Click(*birth.GetTextCtrl());
    EXPECT_EQ(Shown(birth), "01/01/2000");
    Key('a', wxMOD_CONTROL);
    Type(kRefused);
    return birth;
}

// The date mended: its text selected by the keyboard and typed over.
void Mend(DayFirstDatePicker& birth, const std::string& date)
{
    Click(*birth.GetTextCtrl());
    Key('a', wxMOD_CONTROL);
    Type(date);
    Await("the date mended", [&] { return Shown(birth) == date && !birth.HoldsRefusedText(); });
}

void Run()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("a refused date saved by the button", [&] {
        DayFirstDatePicker& birth = EnterRefused(station, "Essai");
        // Still in the text: nothing refused yet.
        const wxColour unmarked = birth.GetTextCtrl()->GetBackgroundColour();
        {
            RefusalsSaid said;
            use::Save(station);
            Await("the refusal said", [&] { return said.count > 0; });
            guitest::ProcessPendingEvents();
            EXPECT_LE(said.count, 2) << "once by the focus loss, once by the save at most";
        }
        EXPECT_EQ(Shown(birth), kRefused) << "the text typed stays to be mended";
        EXPECT_NE(birth.GetTextCtrl()->GetBackgroundColour(), unmarked) << "the refused text is not marked";
        // The focus where the mending is, the whole text selected to be typed over (the
        // toolkit names the combo for the focus of its text part).
        EXPECT_TRUE(guitest::WaitUntil([&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus == birth.GetTextCtrl() || focus == &birth;
        }, Ms(5000))) << "the focus is not in the refused date";
        long from = 0;
        long to = 0;
        birth.GetTextCtrl()->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, birth.GetTextCtrl()->GetLastPosition()) << "the refused text is not selected whole";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{}) << "the record was written";
        // For the person who looks at the screenshot: the mark drawn (or a moment passed).
        guitest::WaitUntil([&] { return DrawnInItsBackground(*birth.GetTextCtrl()); }, Ms(2000));
        SaveScreenshots("refused dates the date kept to be mended");

        Mend(birth, "28/02/1990");
        Answering([&] { use::Save(station); });
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Essai 1990-02-28"});
        EXPECT_EQ(birth.GetTextCtrl()->GetBackgroundColour(), unmarked);
    });

    Step("a refused date left by Tab, the station closed", [&] {
        DayFirstDatePicker& birth = EnterRefused(station, "Tabbe");
        Answering([&] {
            Key(WXK_TAB);
            Await("the focus gone from the date", [&] {
                return wxWindow::FindFocus() != birth.GetTextCtrl() && birth.HoldsRefusedText();
            });
            // The message comes once the focus moved.
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));
        EXPECT_EQ(Shown(birth), kRefused);
        // The close box: the refusal said again, then the question; No keeps the station.
        Answering([&] { station.frame->Close(); },
                  shelltest::MessageWith(Translated("Date invalide"), Refusal()),
                  shelltest::MessageWith(Translated("Changement d'entree"),
                                         Translated("Certains changements n'ont pas pu etre sauves. Voulez-vous "
                                                    "continuer ?\n\nSi vous cliquez sur oui, ces changements "
                                                    "seront perdus !"),
                                         wxID_NO));
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(station.frame->IsShown()) << "the station closed";
        EXPECT_EQ(Shown(birth), kRefused);
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Essai 1990-02-28"}) << "a record was written";

        Mend(birth, "27/02/1990");
        use::CloseStation(station);
        EXPECT_EQ(StoredPatients(), (std::vector<std::string>{"Essai 1990-02-28", "Tabbe 1990-02-27"}));
    });
}

// How many records of `table` the cache holds.
std::string RecordsOf(const char* table)
{
    const std::vector<std::string> rows = CacheRows(
        "SELECT count(*) FROM ConfigurableWindowTableData WHERE TableId = (SELECT TableId FROM "
        "ConfigurableWindowTableType WHERE Name = '" + std::string(table) + "')");
    return rows.size() == 1 ? rows.front() : "?";
}

// The date's text selected by the keyboard, `date` typed over it, then Tab.
void TypeAndLeave(DayFirstDatePicker& birth, const std::string& date)
{
    Click(*birth.GetTextCtrl());
    Key('a', wxMOD_CONTROL);
    Type(date);
    Key(WXK_TAB);
    Await("the focus gone from the date", [&] { return wxWindow::FindFocus() != birth.GetTextCtrl(); });
}

// On the patient's window with the consultations' list: a date accepted, then a refused one
// left; the list's add button neither writes the new patient nor opens the consultation's
// window; the date mended, it does both.
void RunOnTheList()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("the list's add button with a refused date", [&] {
        DayFirstDatePicker& birth = NewPatient(station, "Liste");
        wxWindow& side = station.RecordSide();
        TypeAndLeave(birth, "10/10/2010");
        Await("the date accepted", [&] { return !birth.HoldsRefusedText() && Shown(birth) == "10/10/2010"; });
        Answering([&] {
            TypeAndLeave(birth, kRefused);
            Await("the date refused", [&] { return birth.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));

        const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&side);
        ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
        wxButton* add = lists.front()->GetAddButton();
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(Await("the add button shown", [&] { return add->IsShownOnScreen(); }));
        {
            // Any other dialog (the consultation's window among them) fails the step.
            RefusalsSaid said;
            Click(*add);
            Await("the refusal said", [&] { return said.count > 0; });
            guitest::ProcessPendingEvents();
            EXPECT_LE(said.count, 2) << "once by the focus loss, once by the save at most";
        }
        EXPECT_EQ(Shown(birth), kRefused) << "the text typed stays to be mended";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{}) << "the new patient was written";
        EXPECT_EQ(RecordsOf(n::kConsultations), "0");
        SaveScreenshots("refused dates the list's add button refused");

        Mend(birth, "28/02/1990");
        bool opened = false;
        InModalDialog([&] { Click(*add); }, [&](wxDialog& consultation) {
            opened = true;
            // The consultation's window, on the stored patient; left by Escape.
            Entry(consultation, n::kReason);
            EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Liste 1990-02-28"});
            Key(WXK_ESCAPE);
        });
        EXPECT_TRUE(opened) << "the consultation's window did not open";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Liste 1990-02-28"});
        EXPECT_EQ(RecordsOf(n::kConsultations), "0") << "a consultation left by Escape was stored";
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// On the list's application whose consultation's window shows its patient in a window
// container: a new patient stored, the list's add button opens the consultation's window;
// there the patient's date is accepted, then one that does not exist is left; the save
// button of the patient's window inside says why and writes nothing; mended, it writes.
void RunInTheContainer()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("a refused date in the consultation's patient", [&] {
        DayFirstDatePicker& birth = NewPatient(station, "Parent");
        Mend(birth, "15/03/1962");
        const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&station.RecordSide());
        ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
        wxButton* add = lists.front()->GetAddButton();
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(Await("the add button shown", [&] { return add->IsShownOnScreen(); }));
        bool opened = false;
        InModalDialog([&] { Click(*add); }, [&](wxDialog& consultation) {
            opened = true;
            EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Parent 1962-03-15"});
            auto& parentBirth = Entry<DayFirstDatePicker>(consultation, n::kBirth);
            EXPECT_EQ(Shown(parentBirth), "15/03/1962") << "the container does not show the patient";
            TypeAndLeave(parentBirth, "10/10/2010");
            Await("the date accepted", [&] { return !parentBirth.HoldsRefusedText(); });
            Answering([&] {
                TypeAndLeave(parentBirth, kRefused);
                Await("the date refused", [&] { return parentBirth.HoldsRefusedText(); });
                guitest::ProcessPendingEvents();
            }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));
            wxWindow& save = AwaitLabelled(consultation, n::kSaveButton);
            {
                RefusalsSaid said;
                Click(save);
                EXPECT_TRUE(Await("the refusal said", [&] { return said.count > 0; }));
                guitest::ProcessPendingEvents();
            }
            EXPECT_EQ(Shown(parentBirth), kRefused);
            EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Parent 1962-03-15"})
                << "the patient's row took the date last accepted";
            SaveScreenshots("refused dates the container's date refused");
            Mend(parentBirth, "28/02/1990");
            Answering([&] { Click(save); });
            EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Parent 1990-02-28"});
            Key(WXK_ESCAPE);
        });
        EXPECT_TRUE(opened) << "the consultation's window did not open";
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

wxListCtrl& ResultList(Station& station)
{
    std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&station.SearchSide());
    if (lists.empty())
        throw std::runtime_error("the search shows no result list");
    return *lists.front();
}

// The names the search's list shows, sorted.
std::vector<std::string> Listed(wxListCtrl& list)
{
    std::vector<std::string> names;
    for (long line = 0; line < list.GetItemCount(); ++line)
        names.push_back(list.GetItemText(line, 0).utf8_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Under a window manager: searches by Return on what the name criterion shows, a phonetic
// criterion without a sound compared as typed; then a refused date left to another program
// (its window activated, and the keyboard taken as a move of the window takes it) says
// nothing and stays marked, and is said once the focus moves inside the program.
void RunFocusAndSearches()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("two patients stored", [&] {
        for (const char* name : {"Dupont", "Dupont 2"}) {
            DayFirstDatePicker& birth = NewPatient(station, name);
            Mend(birth, "15/03/1962");
            Answering([&] { use::Save(station); });
        }
        EXPECT_EQ(StoredPatients(), (std::vector<std::string>{"Dupont 1962-03-15", "Dupont 2 1962-03-15"}));
    });

    Step("Return in the name criterion searches what it shows", [&] {
        wxWindow& name = Entry(station.SearchSide(), n::kName);
        wxListCtrl& list = ResultList(station);
        const struct {
            const char* typed;
            std::vector<std::string> listed;
        } searches[] = {
            {"02/02/1980", {}},                       // no sound: as typed, no name holds it
            {"2", {"Dupont 2"}},                      // as typed
            {"Dupon", {"Dupont", "Dupont 2"}},        // what sounds alike
        };
        for (const auto& search : searches) {
            SCOPED_TRACE(search.typed);
            Click(name);
            Key('a', wxMOD_CONTROL);
            Type(search.typed);
            Await("the criterion typed", [&] { return Shown(name) == search.typed; });
            Key(WXK_RETURN);
            EXPECT_TRUE(Await("the list searched", [&] { return Listed(list) == search.listed; }))
                << "the list shows " << ::testing::PrintToString(Listed(list));
        }
        SaveScreenshots("refused dates Return searches what the criterion shows");
    });

    Step("a refused date left to another program says nothing until the focus moves inside", [&] {
        DayFirstDatePicker& birth = EnterRefused(station, "Ailleurs");
        wxTextCtrl& text = *birth.GetTextCtrl();
        const wxColour unmarked = text.GetBackgroundColour();
        xtest::Display_t display;
        const auto shown = display.ShownWindows(getpid());
        unsigned long stationWindow = 0;
        for (const xtest::Shown_t& window : shown)
            if (window.title == "Accueil")
                stationWindow = window.id;
        ASSERT_NE(stationWindow, 0u) << "the X server shows no \"Accueil\"";
        RefusalsSaid said;
        // The window moved by its title bar: the window manager takes the keyboard meanwhile.
        ASSERT_TRUE(display.GrabKeyboard());
        const bool left = Await("the focus gone from the date", [&] { return wxWindow::FindFocus() == nullptr; });
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(left);
        EXPECT_EQ(said.count, 0) << "said as the window moved";
        display.UngrabKeyboard();
        Await("the focus back in the date", [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus == &text || focus == &birth;
        });
        // Another program's window activated, as Alt+Tab does.
        const unsigned long other = display.MapWindowOfItsOwn("Autre programme");
        ASSERT_NE(other, 0u);
        display.Activate(other);
        EXPECT_TRUE(Await("the station left", [&] { return !station.frame->IsActive() && wxWindow::FindFocus() == nullptr; }));
        guitest::ProcessPendingEvents();
        EXPECT_EQ(said.count, 0) << "said as the window lost the focus to another program";
        EXPECT_EQ(Shown(birth), kRefused);
        EXPECT_NE(text.GetBackgroundColour(), unmarked) << "the refused text is not marked";
        SaveScreenshots("refused dates the date left to another program");
        // Back, then on to the next entry of the window: said once.
        display.Activate(stationWindow);
        Await("the focus back in the date", [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus == &text || focus == &birth;
        });
        Key(WXK_TAB);
        EXPECT_TRUE(Await("the refusal said", [&] { return said.count > 0; }));
        guitest::ProcessPendingEvents();
        EXPECT_EQ(said.count, 1);
        EXPECT_EQ(Shown(birth), kRefused);
        EXPECT_EQ(StoredPatients(), (std::vector<std::string>{"Dupont 1962-03-15", "Dupont 2 1962-03-15"}));
        Mend(birth, "01/04/1970");
    });

    Step("the station closed", [&] { use::CloseStation(station); });
    EXPECT_EQ(StoredPatients(),
              (std::vector<std::string>{"Ailleurs 1970-04-01", "Dupont 1962-03-15", "Dupont 2 1962-03-15"}));
}

}  // namespace

}  // namespace e2e::refused

namespace e2e {

void RefusedDates()
{
    refused::Run();
}

void RefusedDatesOnTheList()
{
    refused::RunOnTheList();
}

void RefusedDatesFocusAndSearches()
{
    refused::RunFocusAndSearches();
}

void RefusedDatesInTheContainer()
{
    refused::RunInTheContainer();
}

}  // namespace e2e
