// A user's start on the README's application: a date that does not exist typed into a new
// patient's "Naissance", then saved by the button or left by Tab and the station closed. The
// record is never written with another date; the text stays to be mended, with the focus in it
// after the button's refusal, and once mended the record is stored with it. The same path's
// other refusals: remote mode's Non to a save's statement, the closes of the program over what
// cannot be saved, a refused date in a sub-window of the parent record, and the date's box and
// the searches as the screen shows them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Application/ShellServices.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "Utilities/Platform/TerminationRequest.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/Application/ShownWindows.h"
#include "tests/ConfigurableWindow/Application/TalkingProcess.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/EndToEnd/CaseRequests.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndChecks.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/KeyLater.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/NativeQuestion.h"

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
        // For the user who looks at the screenshot: the mark drawn (or a moment passed).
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
        // The close box: the refusal reported again, then the question; No keeps the station.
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

    // Mended: the close box and Escape dropped a new consultation's typing unasked.
    Step("a typed new consultation left by Escape and by its close box is asked for", [&] {
        const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&station.RecordSide());
        ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
        wxButton* add = lists.front()->GetAddButton();
        ASSERT_NE(add, nullptr);
        constexpr const char* kReason = "Motif garde";
        const std::string lose = Translated("Si vous cliquez sur oui, ces changements seront perdus !");
        bool typed = false;
        bool kept = false;
        Answering([&] {
            InModalDialog([&] {
                InModalDialog([&] { Click(*add); }, [&](wxDialog& consultation) {
                    wxWindow& reason = Entry(consultation, n::kReason);
                    TypeInto(reason, kReason);
                    typed = Await("the reason typed", [&] { return Shown(reason) == kReason; });
                    Key(WXK_ESCAPE);
                });
            }, [&](wxDialog& again) {
                // Non to the loss: the window is there again with what was typed.
                kept = Shown(Entry(again, n::kReason)) == kReason;
                xtest::Display_t server;
                for (const xtest::Shown_t& shown : server.ShownWindows(getpid()))
                    if (shown.title == again.GetTitle().utf8_string())
                        server.Close(shown.id);
                Await("the close box's end", [&] { return !again.IsModal(); });
            });
        }, shelltest::MessageWith(Translated("Changement d'entree"), lose, wxID_NO),
           shelltest::MessageWith(Translated("Changement d'entree"), lose, wxID_YES));
        EXPECT_TRUE(typed);
        EXPECT_TRUE(kept) << "the typed reason was not kept after Non";
        EXPECT_EQ(RecordsOf(n::kConsultations), "0") << "a consultation given up was stored";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Liste 1990-02-28"});
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// GTK's own answers of a message box's buttons.
constexpr int kGtkYes = -8;
constexpr int kGtkNo = -9;
constexpr int kGtkOk = -5;

std::string LoseQuestion()
{
    return Translated("Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?\n\nSi vous cliquez sur "
                      "oui, ces changements seront perdus !");
}

std::string CloseQuestion()
{
    return Translated("Voulez-vous vraiment fermer le logiciel Zorvane ?");
}

// The pointer clicks the button of the GTK answer `response` of the box `widget` shown with
// the keyboard, as a user clicks it; `text` names the box in a failure.
void ClickResponse(const nativequestion::Gtk& gtk, void* widget, int response, const std::string& text)
{
    using Button_t = void* (*)(void*, int);
    using Translate_t = int (*)(void*, void*, int, int, int*, int*);
    const auto button = reinterpret_cast<Button_t>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_widget_for_response"));
    const auto translate = reinterpret_cast<Translate_t>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
    const auto height = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    ASSERT_TRUE(button != nullptr && translate != nullptr && height != nullptr);
    void* target = button(widget, response);
    ASSERT_NE(target, nullptr) << "the question has no such button: " << text;
    int x = 0;
    int y = 0;
    int left = 0;
    int top = 0;
    gtk.origin(gtk.window(widget), &x, &y);
    ASSERT_TRUE(translate(target, widget, 0, 0, &left, &top));
    const wxPoint centre(x + left + gtk.width(target) / 2, y + top + height(target) / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(centre.x, centre.y);
    guitest::WaitUntil([&] { return wxGetMousePosition() == centre; });
    pointer.MouseClick();
}

// While alive, the first native message box whose text starts with `text` shows for real (a
// LetThrough scope must let it past the driver); once it is on screen with the keyboard, the
// pointer clicks its button of the GTK answer `response`, as a user clicks it. Under a
// window manager the box must take the keyboard itself; on bare Xvfb (`bare`) it is given it
// when the pointer alone does not, as a window manager gives a new box.
class ClickOnTheQuestion : public nativequestion::AnswerOnScreen {
public:
    ClickOnTheQuestion(int response, std::string text, bool bare = false)
        : AnswerOnScreen(bare, false), m_response(response), m_text(std::move(text))
    {
    }

    bool clicked = false;

protected:
    bool Takes(wxMessageDialog& box) const override { return box.GetMessage().utf8_string().rfind(m_text, 0) == 0; }
    void Answer(const nativequestion::Gtk& gtk, void* widget) override
    {
        ClickResponse(gtk, widget, m_response, m_text);
        clicked = true;
    }

private:
    int m_response;
    std::string m_text;
};

// The native message boxes captioned `caption` while alive (every one, or the first only),
// answered by the key `key` (with `modifiers`) once on screen with the keyboard: under a window
// manager the box takes it itself.
class PressOnCaption : public nativequestion::AnswerOnScreen {
public:
    PressOnCaption(int key, std::string caption, bool every, int modifiers = wxMOD_NONE)
        : AnswerOnScreen(false, every), m_key(key), m_modifiers(modifiers), m_caption(std::move(caption))
    {
    }

protected:
    bool Takes(wxMessageDialog& box) const override { return box.GetCaption().utf8_string() == m_caption; }
    void Answer(const nativequestion::Gtk&, void*) override { wxUIActionSimulator().Char(m_key, m_modifiers); }

private:
    int m_key;
    int m_modifiers;
    std::string m_caption;
};

// Every modal dialog the program opens while alive, in order, as "caption: text", and the most
// that were up at once.
class QuestionsSeen : public wxModalDialogHook {
public:
    QuestionsSeen() { Register(); }
    ~QuestionsSeen() override { Unregister(); }
    QuestionsSeen(const QuestionsSeen&) = delete;
    QuestionsSeen& operator=(const QuestionsSeen&) = delete;

    std::vector<std::string> seen;
    size_t mostUp = 0;

    bool Saw(const std::string& part) const
    {
        for (const std::string& one : seen)
            if (one.find(part) != std::string::npos)
                return true;
        return false;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        seen.push_back(box != nullptr ? box->GetCaption().utf8_string() + ": " + box->GetMessage().utf8_string()
                                      : dialog->GetTitle().utf8_string());
        m_up.insert(dialog);
        mostUp = std::max(mostUp, m_up.size());
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { m_up.erase(dialog); }

private:
    std::set<wxDialog*> m_up;
};

// The native message boxes shown for real past the driver.
bool AnyMessageBox(wxDialog& dialog)
{
    return dynamic_cast<wxMessageDialog*>(&dialog) != nullptr;
}

bool FocusIn(DayFirstDatePicker& birth)
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus == birth.GetTextCtrl() || focus == &birth;
}

// The server's patients as "name date" lines (the date the text bank holds), sorted, joined
// by commas; read as the run's user.
std::string RemotePatients()
{
    std::string dates;
    for (int i = 0; i < 10; ++i)
        dates += std::string(i > 0 ? ", " : "") + "NULLIF(t.\"TextEntries_" + std::to_string(i) + "\", '')";
    return e2e::check::RemoteValue(
        "SELECT coalesce(string_agg(p.\"PhoneticTextEntries_0\" || ' ' || coalesce(" + dates +
        "), ',' ORDER BY 1), '') FROM \"ConfigurableWindowTableDataPhoneticText\" p JOIN "
        "\"ConfigurableWindowTableDataText\" t ON t.\"TableDataID_BV\" = p.\"TableDataID_BV\" AND "
        "t.\"TableDataID_CID\" = p.\"TableDataID_CID\" AND t.\"TableDataID_CEID\" = p.\"TableDataID_CEID\"");
}

std::string RemoteRecords(const char* table = n::kPatients)
{
    return e2e::check::RemoteValue("SELECT count(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = (SELECT "
                                   "\"TableId\" FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = '" +
                                   std::string(table) + "')");
}

// The server's texts of the consultations, sorted, joined by commas.
std::string RemoteReasons()
{
    return e2e::check::RemoteValue(
        "SELECT coalesce(string_agg(t.\"TextEntries_0\", ',' ORDER BY 1), '') FROM \"ConfigurableWindowTableDataText\" t "
        "WHERE t.\"TableId\" = (SELECT \"TableId\" FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = '" +
        std::string(n::kConsultations) + "')");
}

// The stored patient shown: `typed` into its name and a date that does not exist into its
// birth date, then the station closed and the changes given up (the refusal reported, Oui).
void GiveUpAnEditOnClosing(Station& station, const std::string& typed)
{
    auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
    Click(name);
    Key('a', wxMOD_CONTROL);
    Type(typed);
    Await("the name typed", [&] { return Shown(name) == typed; });
    auto& birth = Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth);
    Click(*birth.GetTextCtrl());
    Key('a', wxMOD_CONTROL);
    Type(kRefused);
    wxTopLevelWindow* frame = station.frame;
    Answering([&] { frame->Close(); }, shelltest::MessageWith(Translated("Date invalide"), Refusal()),
              shelltest::MessageWith(Translated("Changement d'entree"), LoseQuestion(), wxID_YES));
    Await("the station's frame closed", [&] {
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), frame) == wxTopLevelWindows.end();
    });
    station.frame = nullptr;
}

// One answer of a user's turn: the box whose text starts with `starts` gets a click on the
// button of the GTK answer `response`.
struct Answer_t {
    std::string starts;
    int response;
};

// While alive (inside a LetThrough of the message boxes), each native message box is answered
// on screen by the pointer, as `answers` give them in turn; past them, with `then` Oui, each
// statement's confirmation by Oui and "Disable further warnings ?" by Non, so that the next save
// asks again; with `then` Non, each statement by Non, its refusal by OK and the question giving
// up the changes by Oui. A box out of turn fails and is closed. `seen` holds each box's text in
// order.
class AnswersInTurn : public nativequestion::AnswerOnScreen {
public:
    enum Then_t { kNothing, kOui, kNon };
    explicit AnswersInTurn(std::vector<Answer_t> answers, Then_t then = kNothing)
        : AnswerOnScreen(true, true), m_answers(std::move(answers)), m_then(then)
    {
        onScreen = [this](wxMessageDialog& box) { m_current = box.GetMessage().utf8_string(); };
    }

    std::vector<std::string> seen;

    bool Done() const { return m_next == m_answers.size(); }
    // Meanwhile the boxes go to the hooks registered before (a nested turn's own).
    void Stop() { m_stopped = true; }
    void Resume() { m_stopped = false; }

protected:
    bool Takes(wxMessageDialog&) const override { return !m_stopped; }
    void Answer(const nativequestion::Gtk& gtk, void* widget) override
    {
        seen.push_back(m_current);
        const auto starts = [&](const std::string& part) { return m_current.rfind(part, 0) == 0; };
        int response = 0;
        if (m_next < m_answers.size() && starts(m_answers[m_next].starts))
            response = m_answers[m_next++].response;
        else if (m_next == m_answers.size() && m_then == kOui && starts("Will execute query : "))
            response = kGtkYes;
        else if (m_next == m_answers.size() && m_then == kOui && starts("Disable further warnings ?"))
            response = kGtkNo;
        else if (m_next == m_answers.size() && m_then == kNon && starts("Will execute query : "))
            response = kGtkNo;
        else if (m_next == m_answers.size() && m_then == kNon &&
                 starts(Translated("Les changements n'ont pas ete enregistres")))
            response = kGtkOk;
        else if (m_next == m_answers.size() && m_then == kNon && starts(LoseQuestion().substr(0, 40)))
            response = kGtkYes;
        if (response == 0) {
            ADD_FAILURE() << "a question out of turn: " << m_current << "\nwhere the turn is "
                          << (m_next < m_answers.size() ? m_answers[m_next].starts : std::string("over"));
            gtk.respond(widget, -4);  // GTK_RESPONSE_DELETE_EVENT: its loop must end
            return;
        }
        ClickResponse(gtk, widget, response, m_current);
    }

private:
    std::vector<Answer_t> m_answers;
    Then_t m_then;
    bool m_stopped = false;
    size_t m_next = 0;
    std::string m_current;
};

// The search's result list of the station.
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

void RunRemoteRefusals()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    // The confirmations are the user's from here on, answered by clicks.
    LeaveConfirmations();
    const std::string insert = "Will execute query : INSERT INTO \"ConfigurableWindowTableData\"";

    Step("Non to the first statement of a new patient's save", [&] {
        DayFirstDatePicker& birth = NewPatient(station, "Remote Non");
        Click(*birth.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type("02/02/1980");
        Await("the date typed", [&] { return Shown(birth) == "02/02/1980"; });
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion no(kGtkNo, insert, true);
            ClickOnTheQuestion told(kGtkOk, Translated("Les changements n'ont pas ete enregistres"), true);
            use::Save(station);
            Await("the refusal said", [&] { return told.clicked; });
            guitest::ProcessPendingEvents();
            EXPECT_TRUE(no.clicked);
        }
        EXPECT_FALSE(seen.Saw("ROLLBACK")) << "the program's own rollback was asked";
        EXPECT_EQ(seen.mostUp, 1u) << "two questions at once";
        ASSERT_FALSE(wxPendingDelete.Member(station.frame) || !station.frame->IsShown()) << "the station closed";
        EXPECT_TRUE(MainFrame().IsShown());
        EXPECT_EQ(Shown(Entry(station.RecordSide(), n::kName)), "Remote Non") << "what was typed was lost";
        EXPECT_EQ(Shown(birth), "02/02/1980") << "what was typed was lost";
        EXPECT_EQ(RemoteRecords(), "0") << "a refused statement wrote a patient";
        SaveScreenshots("remote refusals the patient kept after Non");
    });

    Step("Oui to the same save later", [&] {
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion yes(kGtkYes, insert, true);
            ClickOnTheQuestion disable(kGtkYes, "Disable further warnings ?", true);
            use::Save(station);
            Await("the further warnings disabled", [&] { return disable.clicked; });
            guitest::ProcessPendingEvents();
            EXPECT_TRUE(yes.clicked);
        }
        EXPECT_TRUE(Await("the patient on the server", [] { return RemoteRecords() == "1"; }));
        EXPECT_EQ(RemotePatients(), "Remote Non 1980-02-02");
    });

    Step("a name the server refuses: the list shows what the server holds, the card what was typed", [&] {
        wxListCtrl& list = ResultList(station);
        const auto lists = [&](const char* name) {
            return Await(std::string("the list showing ") + name,
                         [&] { return Listed(list) == std::vector<std::string>{name}; });
        };
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        const auto retype = [&](const char* typed) {
            Click(name);
            Key('a', wxMOD_CONTROL);
            Type(typed);
            Await("the name typed", [&] { return Shown(name) == typed; });
        };
        ASSERT_TRUE(lists("Remote Non")) << testing::PrintToString(Listed(list));
        const std::string made = e2e::check::RemoteValue(
            "CREATE FUNCTION e2e_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
            "NEW.\"PhoneticTextEntries_0\" = 'Remote Refusee' THEN RAISE EXCEPTION 'nom refuse'; END IF; RETURN NEW; "
            "END $$; CREATE TRIGGER e2e_refuse BEFORE UPDATE ON \"ConfigurableWindowTableDataPhoneticText\" FOR EACH "
            "ROW EXECUTE FUNCTION e2e_refuse()");
        ASSERT_EQ(made.rfind("<error", 0), std::string::npos) << made;
        retype("Remote Refusee");
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion told(kGtkOk, Translated("La base de donnees a refuse le changement"), true);
            use::Save(station);
            EXPECT_TRUE(Await("the failure said", [&] { return told.clicked; }));
            guitest::ProcessPendingEvents();
            // The server's own words, without its level and its CONTEXT line (the log's).
            const std::string said = told.message;
            EXPECT_EQ(said.substr(said.rfind("\n\n") + 2), "nom refuse") << said;
            for (const char* detail : {"ERROR", "CONTEXT", "PL/pgSQL"})
                EXPECT_EQ(said.find(detail), std::string::npos) << said;
        }
        EXPECT_EQ(RemotePatients(), "Remote Non 1980-02-02");
        EXPECT_EQ(Shown(name), "Remote Refusee") << "what was typed was lost";
        EXPECT_TRUE(lists("Remote Non")) << "the list shows what the server has not: "
                                         << testing::PrintToString(Listed(list));
        e2e::check::RemoteValue(
            "DROP TRIGGER e2e_refuse ON \"ConfigurableWindowTableDataPhoneticText\"; DROP FUNCTION e2e_refuse()");
        use::Save(station);
        EXPECT_TRUE(Await("the edit on the server", [] { return RemotePatients() == "Remote Refusee 1980-02-02"; }))
            << RemotePatients();
        EXPECT_TRUE(lists("Remote Refusee")) << testing::PrintToString(Listed(list));
        retype("Remote Non");
        use::Save(station);
        EXPECT_TRUE(Await("the name back on the server", [] { return RemotePatients() == "Remote Non 1980-02-02"; }));
    });

    Step("the stored patient's edit given up on closing the station", [&] {
        GiveUpAnEditOnClosing(station, "Remote Change");
        EXPECT_EQ(RemotePatients(), "Remote Non 1980-02-02") << "a change given up was written";
    });
}

// A new consultation's reason and its stored patient's name typed in the consultation's window:
// one save writes a record of each table. Oui to the first statement and Non to the second
// stores neither and keeps both typed; the window left over them stores nothing of them;
// typed again and answered Oui twice, both are stored.
void RunRemotePartialSaveOfTwoRecords()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    LeaveConfirmations();
    const std::string statement = "Will execute query : ";
    const std::string disable = "Disable further warnings ?";
    const std::string refusedWrite = Translated("Les changements n'ont pas ete enregistres");
    const std::string before = "Avant 1980-02-01";

    Step("a patient stored, each statement answered Oui", [&] {
        Mend(NewPatient(station, "Avant"), "01/02/1980");
        LetThrough shown(&AnyMessageBox);
        AnswersInTurn answers({}, AnswersInTurn::kOui);
        use::Save(station);
        EXPECT_TRUE(Await("the patient on the server", [&] { return RemotePatients() == before; }))
            << RemotePatients();
        guitest::ProcessPendingEvents();
    });

    // The list's add button: the consultation's window on the stored patient, `drive` in it;
    // `leaving`, when given, answers what comes once the window's loop ended.
    const auto inANewConsultation = [&](const std::function<void(wxDialog&)>& drive, AnswersInTurn* leaving) {
        const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&station.RecordSide());
        ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
        wxButton* add = lists.front()->GetAddButton();
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(Await("the add button shown", [&] { return add->IsShownOnScreen(); }));
        bool opened = false;
        // What the add button writes of the stored patient, if anything, is answered Oui.
        AnswersInTurn adding({}, AnswersInTurn::kOui);
        InModalDialog([&] { Click(*add); }, [&](wxDialog& consultation) {
            opened = true;
            adding.Stop();
            if (!adding.seen.empty())
                std::fprintf(stderr, "[e2e] the add button's questions: %s\n", testing::PrintToString(adding.seen).c_str());
            drive(consultation);
            if (leaving != nullptr)
                leaving->Resume();
        });
        EXPECT_TRUE(opened) << "the consultation's window did not open";
        guitest::ProcessPendingEvents();
    };
    // Escape in the window, the keyboard given it by a click (bare Xvfb gives the keyboard to
    // the window under the pointer, which the last box's answer left elsewhere).
    const auto escape = [&](wxDialog& consultation) {
        Click(Entry(consultation, n::kReason));
        Key(WXK_ESCAPE);
    };
    const auto typeBoth = [&](wxDialog& consultation) {
        auto& name = Entry<wxTextCtrl>(consultation, n::kName);
        EXPECT_EQ(Shown(name), "Avant") << "the consultation's window does not show its patient";
        auto& reason = Entry<wxTextCtrl>(consultation, n::kReason);
        Click(reason);
        Type("Toux");
        Await("the reason typed", [&] { return Shown(reason) == "Toux"; });
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Apres");
        Await("the name typed", [&] { return Shown(name) == "Apres"; });
    };

    Step("Oui to the first statement, Non to the second, then the window left: nothing stored", [&] {
        LetThrough shown(&AnyMessageBox);
        AnswersInTurn leaving({}, AnswersInTurn::kNon);
        leaving.Stop();
        inANewConsultation([&](wxDialog& consultation) {
            typeBoth(consultation);
            QuestionsSeen captions;
            std::vector<std::string> seen;
            {
                AnswersInTurn answers(
                    {{statement, kGtkYes}, {disable, kGtkNo}, {statement, kGtkNo}, {refusedWrite, kGtkOk}});
                Click(AwaitLabelled(consultation, n::kSaveButton));
                EXPECT_TRUE(Await("the refusal said", [&] { return answers.Done(); }));
                guitest::ProcessPendingEvents();
                seen = answers.seen;
            }
            std::fprintf(stderr, "[e2e] the save's questions: %s\n", testing::PrintToString(seen).c_str());
            EXPECT_TRUE(captions.Saw(Translated("Enregistrement refuse") + ": " + refusedWrite));
            EXPECT_FALSE(captions.Saw("ROLLBACK")) << "the program's own rollback was asked";
            EXPECT_EQ(Shown(Entry(consultation, n::kName)), "Apres") << "what was typed was lost";
            EXPECT_EQ(Shown(Entry(consultation, n::kReason)), "Toux") << "what was typed was lost";
            EXPECT_EQ(RemotePatients(), before) << "a refused save stored part of the changes";
            EXPECT_EQ(RemoteRecords(n::kConsultations), "0") << "a refused save stored part of the changes";
            SaveScreenshots("remote partial save the two records kept after Non");
            escape(consultation);
        }, &leaving);
        // Left by Escape: what the window then asks of the stored patient's edit is answered
        // Non, a question giving it up Oui, whose text is the plain one (nothing stored apart).
        std::fprintf(stderr, "[e2e] the questions on leaving: %s\n", testing::PrintToString(leaving.seen).c_str());
        for (const std::string& one : leaving.seen) {
            if (one.rfind(LoseQuestion().substr(0, 40), 0) == 0) {
                EXPECT_EQ(one, LoseQuestion()) << "nothing was stored apart";
            }
        }
        EXPECT_EQ(RemotePatients(), before) << "a change given up was written";
        EXPECT_EQ(RemoteRecords(n::kConsultations), "0") << "a change given up was written";
    });

    Step("typed again, Oui to both statements: both stored", [&] {
        LetThrough shown(&AnyMessageBox);
        inANewConsultation([&](wxDialog& consultation) {
            typeBoth(consultation);
            AnswersInTurn answers({{statement, kGtkYes}, {disable, kGtkNo}, {statement, kGtkYes}, {disable, kGtkYes}});
            Click(AwaitLabelled(consultation, n::kSaveButton));
            EXPECT_TRUE(Await("both on the server", [&] {
                return RemotePatients() == "Apres 1980-02-01" && RemoteReasons() == "Toux";
            })) << RemotePatients() << " / " << RemoteReasons();
            guitest::ProcessPendingEvents();
            EXPECT_TRUE(answers.Done());
            escape(consultation);
        }, nullptr);
        EXPECT_EQ(RemoteRecords(), "1");
        EXPECT_EQ(RemoteRecords(n::kConsultations), "1");
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// The place of the program's window titled `title` in the X server's stacking (0 the lowest);
// -1 when it is not on the screen.
long StackPlace(const std::string& title)
{
    xtest::Display_t display;
    const std::vector<unsigned long> stacking = display.Stacking();
    for (const xtest::Shown_t& window : display.ShownWindows(getpid()))
        if (window.title == title)
            for (size_t i = 0; i < stacking.size(); ++i)
                if (stacking[i] == window.id)
                    return static_cast<long>(i);
    return -1;
}

// A point of the main window that no other window of the program covers, on the screen.
std::optional<wxPoint> UncoveredPointOfTheMainWindow()
{
    xtest::Display_t display;
    const std::vector<xtest::Shown_t> shown = display.ShownWindows(getpid());
    const std::string title = MainFrame().GetTitle().utf8_string();
    std::optional<wxRect> main;
    std::vector<wxRect> others;
    for (const xtest::Shown_t& window : shown) {
        const wxRect rect(window.x, window.y, window.width, window.height);
        if (window.title == title)
            main = rect;
        else
            others.push_back(rect);
    }
    if (!main)
        return std::nullopt;
    // Inside the frame's border and below its title bar.
    for (int y = main->GetTop() + 40; y < main->GetBottom() - 8; y += 8)
        for (int x = main->GetLeft() + 8; x < main->GetRight() - 8; x += 8) {
            bool covered = false;
            for (const wxRect& other : others)
                covered = covered || other.Contains(x, y);
            if (!covered)
                return wxPoint(x, y);
        }
    return std::nullopt;
}

void RunProgramCloses()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    DayFirstDatePicker* birth = nullptr;

    Step("the program closed over a refused date, Non kept", [&] {
        birth = &EnterRefused(station, "Fermeture");
        QuestionsSeen seen;
        bool clicked = false;
        {
            LetThrough shown(&AnyMessageBox);
            nativequestion::PressOnTheQuestion refusal(WXK_RETURN, Refusal());
            // Mended: a click on the main window let the window manager raise it over the
            // station and its box, which kept the keyboard out of sight.
            refusal.onScreen = [&](wxMessageDialog&) {
                const std::string box = Translated("Date invalide");
                const std::string main = MainFrame().GetTitle().utf8_string();
                const std::string stationTitle = station.frame->GetTitle().utf8_string();
                const std::optional<wxPoint> at = UncoveredPointOfTheMainWindow();
                if (!at) {
                    ADD_FAILURE() << "the main window shows nowhere beside the station";
                    return;
                }
                wxUIActionSimulator pointer;
                pointer.MouseMove(*at);
                pointer.MouseClick();
                clicked = true;
                // Given the time the window manager takes to raise what it raises.
                const bool raised = guitest::WaitUntil([&] {
                    return StackPlace(main) > StackPlace(box) || StackPlace(main) > StackPlace(stationTitle);
                }, Ms(1500));
                EXPECT_FALSE(raised) << "the main window came over the station or its box";
                EXPECT_GT(StackPlace(box), StackPlace(stationTitle)) << "the box is not over its window";
                EXPECT_GT(StackPlace(stationTitle), StackPlace(main)) << "the station is behind the main window";
                SaveScreenshots("program closes the box in front of the clicked main window");
            };
            ClickOnTheQuestion close(kGtkYes, CloseQuestion());
            // Return: Non, the default.
            nativequestion::PressOnTheQuestion keep(WXK_RETURN, LoseQuestion());
            MainFrame().Close();
            Await("the question of what cannot be saved answered", [&] { return keep.pressed; });
            guitest::ProcessPendingEvents();
            EXPECT_TRUE(refusal.pressed) << "the refused date was not said first";
            EXPECT_TRUE(close.clicked) << "the close was not asked";
        }
        EXPECT_TRUE(clicked) << "the main window was not clicked under the date's box";
        ASSERT_EQ(seen.seen.size(), 3u) << testing::PrintToString(seen.seen);
        EXPECT_EQ(seen.seen[0], Translated("Date invalide") + ": " + Refusal());
        EXPECT_EQ(seen.seen[1], Translated("Fermeture du programme") + ": " + CloseQuestion());
        EXPECT_EQ(seen.seen[2], Translated("Changement d'entree") + ": " + LoseQuestion());
        EXPECT_EQ(seen.mostUp, 1u) << "two questions at once";
        ASSERT_FALSE(wxPendingDelete.Member(&MainFrame()) || !MainFrame().IsShown()) << "the program closed";
        ASSERT_TRUE(station.frame->IsShown()) << "the station closed";
        EXPECT_EQ(Shown(*birth), kRefused) << "what was typed was lost";
        EXPECT_TRUE(Await("the focus on the refused date", [&] { return FocusIn(*birth); })) << "the focus is elsewhere";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{}) << "a record was written";
        SaveScreenshots("program closes the refused date kept");
    });

    Step("a stored patient's edit given up on closing its window", [&] {
        Mend(*birth, "28/02/1990");
        Answering([&] { use::Save(station); });
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Fermeture 1990-02-28"});
        GiveUpAnEditOnClosing(station, "Change");
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Fermeture 1990-02-28"}) << "a change given up was written";
    });

    Step("a stored patient's edit given up for a new record", [&] {
        station = use::OpenStation();
        // The stored patient shown again from the search's list.
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&station.SearchSide());
        ASSERT_FALSE(lists.empty());
        wxListCtrl& list = *lists.front();
        ASSERT_TRUE(Await("the patient listed", [&] { return list.GetItemCount() == 1; }));
        wxRect line;
        list.GetItemRect(0, line);
        ClickAt(list, line.GetPosition() + wxPoint(8, line.GetHeight() / 2));
        Key(WXK_RETURN);
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        ASSERT_TRUE(Await("the patient shown", [&] { return Shown(name) == "Fermeture"; }));
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Nouvelle");
        Await("the name typed", [&] { return Shown(name) == "Nouvelle"; });
        DayFirstDatePicker& date = Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth);
        Click(*date.GetTextCtrl());
        Key('a', wxMOD_CONTROL);
        Type(kRefused);
        Answering([&] { Click(AwaitLabelled(station.SearchSide(), "Nouveau")); },
                  shelltest::MessageWith(Translated("Date invalide"), Refusal()),
                  shelltest::MessageWith(Translated("Changement d'entree"), LoseQuestion(), wxID_YES));
        Await("a new record", [&] { return Shown(Entry(station.RecordSide(), n::kName)).empty(); });
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Fermeture 1990-02-28"}) << "a change given up was written";
        use::CloseStation(station);
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Fermeture 1990-02-28"}) << "a change given up was written";
    });

    Step("SIGTERM over a refused date", [&] {
        station = use::OpenStation();
        EnterRefused(station, "Signal");
        std::raise(SIGTERM);
        Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Fermeture 1990-02-28"}) << "a refused record was written";
        std::ifstream log(CurrentStart().application / "exceptions.log");
        bool said = false;
        for (std::string line; std::getline(log, line);)
            said = said || line.find("The program closed without saving a new record of table Patient shown in \"" +
                                     std::string(n::kStationTitle) + "\"") != std::string::npos;
        EXPECT_TRUE(said) << "the log does not say what was not saved";
    });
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

    Step("Escape over the patient's name and a refused date in the container", [&] {
        const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&station.RecordSide());
        ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
        const std::string consultations = RecordsOf(n::kConsultations);
        bool opened = false;
        // The date's refusal as the focus leaves it; at the Escape the refusal again, then the
        // question, whose Oui gives up the name with the date.
        Answering([&] {
            InModalDialog([&] { Click(*lists.front()->GetAddButton()); }, [&](wxDialog& consultation) {
                opened = true;
                auto& parentName = Entry<wxTextCtrl>(consultation, n::kName);
                Click(parentName);
                Key('a', wxMOD_CONTROL);
                Type("Parentel");
                Await("the name typed", [&] { return Shown(parentName) == "Parentel"; });
                auto& parentBirth = Entry<DayFirstDatePicker>(consultation, n::kBirth);
                TypeAndLeave(parentBirth, kRefused);
                Await("the date refused", [&] { return parentBirth.HoldsRefusedText(); });
                guitest::ProcessPendingEvents();
                Key(WXK_ESCAPE);
            });
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()),
           shelltest::MessageWith(Translated("Date invalide"), Refusal()),
           shelltest::MessageWith(Translated("Changement d'entree"), LoseQuestion(), wxID_YES));
        EXPECT_TRUE(opened) << "the consultation's window did not open";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Parent 1990-02-28"})
            << "the patient's name was written without its date";
        EXPECT_EQ(RecordsOf(n::kConsultations), consultations) << "the consultation given up was written";
        EXPECT_EQ(Shown(Entry(station.RecordSide(), n::kName)), "Parent") << "the station shows what was given up";
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// Under a window manager: searches by Return on what the name criterion shows, a phonetic
// criterion without a sound compared as typed; then a refused date left to another program
// (its window activated, and the keyboard taken as a move of the window takes it) says
// nothing and stays marked, and is reported once the focus moves inside the program.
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
        // Back, then on to the next entry of the window: reported once.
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

// ---- the paths out of the program and the actions on a card, over a refused date ----------

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The start's path out (KYL_E2E_PATH): the card's button whose script ends the program, or
// Alt+F4 on the main window.
bool ByScript()
{
    return Setting("KYL_E2E_PATH") == "script";
}

// The question of what cannot be saved, by its caption (its text is the save's to word).
std::string LoseCaption()
{
    return Translated("Changement d'entree");
}

// The X server's window on top of the program's, by its title: the box `caption` must be it.
void ExpectOnTop(const std::string& caption)
{
    xtest::Display_t display;
    const std::vector<unsigned long> stacking = display.Stacking();
    std::string top = "<none>";
    for (const xtest::Shown_t& window : display.ShownWindows(getpid()))
        if (!stacking.empty() && window.id == stacking.back())
            top = window.title;
    EXPECT_EQ(top, caption) << "the question is not above the windows";
    EXPECT_EQ(display.Active(), stacking.empty() ? 0ul : stacking.back()) << "the question on top lacks the keyboard";
}

// The X server's stacking: the window titled `front` above the one titled `behind`.
void ExpectInFrontOf(const std::string& front, const std::string& behind)
{
    const long frontAt = StackPlace(front);
    const long behindAt = StackPlace(behind);
    EXPECT_GE(frontAt, 0) << front << " is not on the screen";
    EXPECT_GT(frontAt, behindAt) << front << " dropped behind " << behind;
}

// The path taken once: the script's button clicked on the card; or the date left by Tab (what
// its refusal asks answered by the watches around), the main window chosen as a task bar
// chooses it and Alt+F4 pressed there, which the window manager makes the close. (Chosen with
// the focus still in the refused date, the main window would be left at once for its box.)
void TakeThePath(Station& station, DayFirstDatePicker& birth)
{
    if (ByScript())
        return Click(AwaitLabelled(station.RecordSide(), n::kQuitButton));
    Key(WXK_TAB);
    ASSERT_TRUE(Await("the focus gone from the date, on in the station", [&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && !FocusIn(birth) && wxGetTopLevelParent(focus) == station.frame;
    }));
    xtest::Display_t display;
    unsigned long main = 0;
    for (const xtest::Shown_t& window : display.ShownWindows(getpid()))
        if (window.title == MainFrame().GetTitle().utf8_string())
            main = window.id;
    ASSERT_NE(main, 0u) << "the X server shows no main window";
    display.Activate(main);
    ASSERT_TRUE(Await("the main window active", [&] { return display.Active() == main; }));
    Key(WXK_F4, wxMOD_ALT);
}

// A user's start on the application with the paths out: a new patient with a refused date,
// then the path out taken; the question of what cannot be saved comes last, one question at a
// time, each on top with the keyboard. Return (Non), Escape and the box's close (Alt+F4 on it)
// keep the program, the record and the focus on the date. Then (KYL_E2E_ANSWER) "yes": the path
// again, Oui, the program ends and nothing of the patient is written; "mend": the date mended,
// the path again ends the program and saves the patient.
void RunPathsOut()
{
    const bool script = ByScript();
    const bool yes = Setting("KYL_E2E_ANSWER") == "yes";
    const std::string name = std::string(script ? "Script" : "Touche") + (yes ? " Perdu" : " Garde");
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    const std::vector<std::string> before = StoredPatients();
    DayFirstDatePicker* birth = nullptr;

    Step("the path out over a refused date, kept by every answer but Oui", [&] {
        birth = &EnterRefused(station, name.c_str());
        const struct {
            const char* what;
            int key;
            int modifiers;
        } answers[] = {{"Return (Non)", WXK_RETURN, wxMOD_NONE},
                       {"Escape", WXK_ESCAPE, wxMOD_NONE},
                       {"the box's close (Alt+F4)", WXK_F4, wxMOD_ALT}};
        for (const auto& answer : answers) {
            SCOPED_TRACE(answer.what);
            QuestionsSeen seen;
            {
                LetThrough shown(&AnyMessageBox);
                PressOnCaption refusals(WXK_RETURN, Translated("Date invalide"), true);
                ClickOnTheQuestion close(kGtkYes, CloseQuestion());
                PressOnCaption keep(answer.key, LoseCaption(), false, answer.modifiers);
                for (nativequestion::AnswerOnScreen* watch :
                     std::initializer_list<nativequestion::AnswerOnScreen*>{&refusals, &close, &keep})
                    watch->onScreen = [&](wxMessageDialog& box) {
                        ExpectOnTop(box.GetCaption().utf8_string());
                        // The window with the refused date stays in front of the main window.
                        ExpectInFrontOf(station.frame->GetTitle().utf8_string(), MainFrame().GetTitle().utf8_string());
                    };
                TakeThePath(station, *birth);
                Await("the question of what cannot be saved answered", [&] { return keep.answered > 0; }, Ms(30000));
                guitest::ProcessPendingEvents();
                EXPECT_EQ(close.clicked, !script) << "the close asked or not as its path asks";
            }
            ASSERT_FALSE(seen.seen.empty());
            EXPECT_EQ(seen.seen.back().rfind(LoseCaption() + ": ", 0), 0u) << testing::PrintToString(seen.seen);
            size_t refusals = 0;
            for (size_t i = 0; i + 1 < seen.seen.size(); ++i) {
                const std::string& one = seen.seen[i];
                if (one == Translated("Date invalide") + ": " + Refusal())
                    ++refusals;
                else
                    EXPECT_TRUE(!script && one == Translated("Fermeture du programme") + ": " + CloseQuestion())
                        << "asked besides: " << one;
            }
            EXPECT_GE(refusals, 1u) << "the refused date was not said";
            if (script) {
                // One click, one box: the exit's check does not say again what the focus
                // change reported during the same click.
                EXPECT_EQ(refusals, 1u) << testing::PrintToString(seen.seen);
            } else {
                // Alt+F4 on the main window is an action of its own: the close may say it again.
                EXPECT_LE(refusals, 2u) << "said by the focus leaving it and by the close at most";
            }
            EXPECT_EQ(seen.mostUp, 1u) << "two questions at once";
            ASSERT_FALSE(wxPendingDelete.Member(&MainFrame()) || !MainFrame().IsShown()) << "the program closed";
            ASSERT_FALSE(wxPendingDelete.Member(station.frame) || !station.frame->IsShown()) << "the station closed";
            EXPECT_EQ(Shown(*birth), kRefused) << "what was typed was lost";
            EXPECT_TRUE(Await("the focus on the refused date", [&] { return FocusIn(*birth); }))
                << "the focus is elsewhere";
            EXPECT_EQ(StoredPatients(), before) << "a record was written";
        }
        SaveScreenshots(std::string("paths out the refused date kept ") + (script ? "script" : "keys"));
    });
    if (testing::Test::HasFailure())
        return;

    if (yes) {
        Step("the path out again, Oui: nothing written", [&] {
            {
                LetThrough shown(&AnyMessageBox);
                PressOnCaption refusals(WXK_RETURN, Translated("Date invalide"), true);
                ClickOnTheQuestion close(kGtkYes, CloseQuestion());
                ClickOnTheQuestion lose(kGtkYes, Translated("Certains changements n'ont pas pu etre sauves."));
                TakeThePath(station, *birth);
                Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
                EXPECT_TRUE(lose.clicked);
            }
            EXPECT_EQ(ProgramExitStatus(), 0);
            EXPECT_EQ(StoredPatients(), before) << "a record given up was written";
        });
        return;
    }
    Step("the date mended, the path out again saves it", [&] {
        Mend(*birth, "28/02/1990");
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion close(kGtkYes, CloseQuestion());
            TakeThePath(station, *birth);
            Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
        }
        EXPECT_EQ(seen.seen, script ? std::vector<std::string>{}
                                    : std::vector<std::string>{Translated("Fermeture du programme") + ": " + CloseQuestion()});
        EXPECT_EQ(ProgramExitStatus(), 0);
        std::vector<std::string> after = before;
        after.push_back(name + " 1990-02-28");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(StoredPatients(), after);
    });
}

// The entry `place` (from 1, separators not counted) of the row menu of line `line` of `list`
// chosen: the line right-clicked, the entry reached by Down and taken by Return once the X
// server shows the menu (the toolkit's popup runs a loop of its own).
void ChooseFromTheRowMenu(wxListCtrl& list, long line, int place)
{
    wxWindow* area = &list;
    for (wxWindow* child : list.GetChildren())
        if (area == &list || child->GetSize().GetHeight() > area->GetSize().GetHeight())
            area = child;
    wxPoint at(-1, -1);
    for (int y = 1; y < area->GetClientSize().GetHeight() && at.y < 0; y += 2) {
        int flags = 0;
        if (list.HitTest(wxPoint(10, y), flags) == line && (flags & wxLIST_HITTEST_ONITEM) != 0)
            at = wxPoint(10, y + 3);
    }
    ASSERT_GE(at.y, 0) << "line " << line << " of the list is not shown";
    xtest::Display_t display;
    bool chosen = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (chosen || display.Popups().empty())
            return;
        chosen = true;
        wxUIActionSimulator keys;
        for (int down = 0; down < place; ++down)
            keys.Char(WXK_DOWN);
        keys.Char(WXK_RETURN);
    });
    poll.Start(150);
    wxUIActionSimulator input;
    input.MouseMove(area->ClientToScreen(at));
    guitest::ProcessPendingEvents();
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(Await("the row menu's entry chosen", [&] { return chosen; }));
    poll.Stop();
    guitest::ProcessPendingEvents();
}

long LineOf(wxListCtrl& list, const std::string& name)
{
    for (long line = 0; line < list.GetItemCount(); ++line)
        if (list.GetItemText(line, 0).utf8_string() == name)
            return line;
    return -1;
}

// The search list's row menu's copy and its refresh over a refused date: the copy of the patient
// the card shows refused while the card's date is (nothing written), then, the date mended,
// made; the date criterion searched, then a refused text typed over it and a patient removed
// from the row menu: the rows shown stay, less the removed one, never searched on the date last
// accepted.
void RunCopyAndRemoval()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    // What the start found stored, and the three patients it adds.
    std::vector<std::string> three = StoredPatients();
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        three.push_back(std::string(name) + " 1962-03-15");
    std::sort(three.begin(), three.end());

    Step("three patients stored and listed", [&] {
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            DayFirstDatePicker& birth = NewPatient(station, name);
            Mend(birth, "15/03/1962");
            Answering([&] { use::Save(station); });
        }
        EXPECT_EQ(StoredPatients(), three);
        auto& criterion = Entry<DayFirstDatePicker>(station.SearchSide(), n::kBirth);
        wxListCtrl& list = ResultList(station);
        Mend(criterion, "15/03/1962");
        Key(WXK_RETURN);
        EXPECT_TRUE(Await("the list searched", [&] {
            return Listed(list) == std::vector<std::string>{"Alpha", "Beta", "Gamma"};
        })) << "the list shows " << testing::PrintToString(Listed(list));
    });

    Step("the copy of the card's patient while its date is refused", [&] {
        auto& birth = Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth);
        wxListCtrl& list = ResultList(station);
        ASSERT_EQ(Shown(Entry(station.RecordSide(), n::kName)), "Gamma");
        Answering([&] {
            TypeAndLeave(birth, kRefused);
            Await("the date refused", [&] { return birth.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));
        {
            RefusalsSaid said;
            ChooseFromTheRowMenu(list, LineOf(list, "Gamma"), 2);
            EXPECT_TRUE(Await("the refusal said", [&] { return said.count > 0; }));
            guitest::ProcessPendingEvents();
            EXPECT_EQ(said.count, 1);
        }
        EXPECT_EQ(Shown(birth), kRefused) << "the text typed stays to be mended";
        EXPECT_TRUE(Await("the focus on the refused date", [&] { return FocusIn(birth); }));
        EXPECT_EQ(StoredPatients(), three) << "a copy made of a patient whose date the card refuses";
        SaveScreenshots("refused dates the copy refused");
        // Mended: the copy is made, and shown.
        Mend(birth, "15/03/1962");
        Answering([&] { ChooseFromTheRowMenu(list, LineOf(list, "Gamma"), 2); });
        EXPECT_TRUE(Await("the copy stored", [&] { return StoredPatients().size() == three.size() + 1; }));
        std::vector<std::string> four = three;
        four.push_back("Gamma 1962-03-15");
        std::sort(four.begin(), four.end());
        EXPECT_EQ(StoredPatients(), four);
    });

    Step("a removal while the date criterion is refused", [&] {
        auto& criterion = Entry<DayFirstDatePicker>(station.SearchSide(), n::kBirth);
        wxListCtrl& list = ResultList(station);
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        const std::vector<std::string> all{"Alpha", "Beta", "Gamma", "Gamma"};
        ASSERT_TRUE(Await("the list searched", [&] { return Listed(list) == all; }))
            << "the list shows " << testing::PrintToString(Listed(list));
        // Another date accepted, not searched; then a refused text over it, left by Tab.
        TypeAndLeave(criterion, "05/03/2024");
        Await("the other date accepted", [&] { return !criterion.HoldsRefusedText(); });
        Answering([&] {
            TypeAndLeave(criterion, kRefused);
            Await("the date refused", [&] { return criterion.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));
        EXPECT_EQ(Listed(list), all);
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ChooseFromTheRowMenu(list, LineOf(list, "Beta"), 1);
            // The removal reaches the file with the rows the program writes later (read by
            // the run after the start): the list says it now.
            EXPECT_TRUE(Await("Beta gone from the list", [&] { return LineOf(list, "Beta") < 0; }));
            guitest::ProcessPendingEvents();
        }
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked on a removal";
        EXPECT_EQ(Listed(list), (std::vector<std::string>{"Alpha", "Gamma", "Gamma"}))
            << "the rows shown, less the removed one";
        EXPECT_EQ(Shown(criterion), kRefused);
        SaveScreenshots("refused dates the rows kept after a removal");
        // Mended, Return searches it again.
        Mend(criterion, "15/03/1962");
        Key(WXK_RETURN);
        EXPECT_TRUE(Await("the list searched again", [&] {
            return Listed(list) == std::vector<std::string>{"Alpha", "Gamma", "Gamma"};
        }));
    });

    // The card's patient removed from the row menu while a name is typed on the card: the
    // name goes with the record, never written before the removal (read by the run after).
    Step("the row menu's removal of the card's patient with a name typed", [&] {
        DayFirstDatePicker& birth = NewPatient(station, "Delta");
        Mend(birth, "15/03/1962");
        Answering([&] { use::Save(station); });
        wxListCtrl& list = ResultList(station);
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        ASSERT_TRUE(Await("Delta listed", [&] { return LineOf(list, "Delta") >= 0; }));
        const long line = LineOf(list, "Delta");
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        ASSERT_EQ(Shown(name), "Delta");
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Deltaedit");
        Await("the name typed", [&] { return Shown(name) == "Deltaedit"; });
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ChooseFromTheRowMenu(list, line, 1);
            EXPECT_TRUE(Await("Delta gone from the list", [&] {
                return LineOf(list, "Delta") < 0 && LineOf(list, "Deltaedit") < 0;
            }));
            guitest::ProcessPendingEvents();
        }
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked on a removal";
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// Another program's connection to the start's cache, as another program on the station
// would open it: `sql` run on it, its failure a failure of the step.
class OtherProgram {
public:
    OtherProgram()
    {
        const std::string file = (CurrentStart().application / "Tulvo.db3").string();
        if (sqlite3_open_v2(file.c_str(), &m_cache, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "no cache " << file;
        sqlite3_busy_timeout(m_cache, 10000);
    }
    ~OtherProgram() { sqlite3_close(m_cache); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void Run(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_cache, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << (message != nullptr ? message : "?") << " in " << sql;
        sqlite3_free(message);
    }

private:
    sqlite3* m_cache = nullptr;
};

void RunSaveFailures()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    const auto stillRunning = [&] {
        EXPECT_TRUE(MainFrame().IsShown()) << "the program ended";
        EXPECT_FALSE(wxPendingDelete.Member(station.frame) || !station.frame->IsShown()) << "the station closed";
    };
    const auto retype = [&](const char* typed) {
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type(typed);
        Await("the name typed", [&] { return Shown(name) == typed; });
    };

    Step("a patient stored", [&] {
        Mend(NewPatient(station, "Echec"), "01/02/1980");
        use::Save(station);
        EXPECT_TRUE(Await("the patient stored", [] { return StoredPatients() == std::vector<std::string>{"Echec 1980-02-01"}; }));
    });

    Step("a raising trigger: said with its words, nothing stored, the edit kept, then stored", [&] {
        wxListCtrl& list = ResultList(station);
        const auto lists = [&](const char* name) {
            return Await(std::string("the list showing ") + name,
                         [&] { return Listed(list) == std::vector<std::string>{name}; });
        };
        ASSERT_TRUE(lists("Echec")) << testing::PrintToString(Listed(list));
        OtherProgram other;
        other.Run("CREATE TRIGGER e2e_refuse BEFORE UPDATE ON ConfigurableWindowTableDataPhoneticText WHEN "
                  "NEW.PhoneticTextEntries_0 = 'Refusee' BEGIN SELECT RAISE(ABORT, 'nom refuse par la base'); END");
        retype("Refusee");
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion told(kGtkOk, Translated("La base de donnees a refuse le changement"));
            use::Save(station);
            EXPECT_TRUE(Await("the refusal said", [&] { return told.clicked; }));
            guitest::ProcessPendingEvents();
            EXPECT_NE(told.message.find("nom refuse par la base"), std::string::npos) << told.message;
        }
        EXPECT_EQ(seen.seen.size(), 1u) << testing::PrintToString(seen.seen);
        stillRunning();
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Echec 1980-02-01"});
        EXPECT_EQ(Shown(Entry(station.RecordSide(), n::kName)), "Refusee") << "what was typed was lost";
        EXPECT_TRUE(lists("Echec")) << "the list shows what is not stored: " << testing::PrintToString(Listed(list));
        SaveScreenshots("save failures the edit kept after the trigger");

        other.Run("DROP TRIGGER e2e_refuse");
        use::Save(station);
        EXPECT_TRUE(Await("the edit stored", [] { return StoredPatients() == std::vector<std::string>{"Refusee 1980-02-01"}; }))
            << testing::PrintToString(StoredPatients());
        EXPECT_TRUE(lists("Refusee")) << testing::PrintToString(Listed(list));
    });

    Step("another program's lock: said, and Reessayer once it is gone stores the edit", [&] {
        OtherProgram other;
        other.Run("BEGIN IMMEDIATE");
        retype("Verrou");
        QuestionsSeen seen;
        {
            LetThrough shown(&AnyMessageBox);
            ClickOnTheQuestion retry(kGtkYes, Translated("Cette fiche est en cours d'enregistrement par un autre programme"));
            // The other program done by the time the user answers.
            retry.onScreen = [&](wxMessageDialog&) { other.Run("ROLLBACK"); };
            use::Save(station);
            EXPECT_TRUE(Await("the lock said", [&] { return retry.clicked; }, Ms(30000)));
            guitest::ProcessPendingEvents();
        }
        EXPECT_EQ(seen.seen.size(), 1u) << testing::PrintToString(seen.seen);
        stillRunning();
        EXPECT_TRUE(Await("the edit stored", [] { return StoredPatients() == std::vector<std::string>{"Verrou 1980-02-01"}; }))
            << testing::PrintToString(StoredPatients());
    });

    Step("the station closed", [&] { use::CloseStation(station); });
}

// The failures another program, the machine or the network bring on a write, each armed before
// a path writes and taken away after it: on another program's connection to the cache or the
// run's schema, on the small disk the run mounted under the cache, or on the proxy the start
// put between the program and the server.
struct Failure_t {
    const char* name;
    // The start of the failure's box, and the GTK answer clicked on it (a box offering
    // "Reessayer" gets "Annuler": the write stays failed).
    std::string says;
    int answer;
    // Arms the failure over the stored patient `stored`; false (the cell left out, why reported)
    // where this machine cannot.
    std::function<bool(const std::string& stored)> arm;
    std::function<void()> disarm;
    // The record is gone once armed: nothing is left to store after it.
    bool removes = false;
    // Why its cells are left out, when they are (the behaviour is another piece of work's);
    // `leftOutOnPaths` the same for the paths where the program stays, SIGTERM run.
    const char* leftOut = nullptr;
    const char* leftOutOnPaths = nullptr;
    // The write reaches the server but its answer is lost: the rows hold the edit, and the
    // program may read the outcome back at once and say nothing, or say it (`says` starts the
    // box of an outcome it could not read; any other box is counted, not matched).
    bool answerLost = false;
    // Why the cancel's cell is left out, when it is.
    const char* leftOutOnCancel = nullptr;
};

// The small file system the run mounted under the cache (KYL_E2E_SMALL_DISK), filled by one
// file until no byte more is written; Empty() gives its room back.
class SmallDisk {
public:
    SmallDisk() : m_folder(std::getenv("KYL_E2E_SMALL_DISK") != nullptr ? std::getenv("KYL_E2E_SMALL_DISK") : "") {}
    bool Mounted() const { return !m_folder.empty(); }
    void Fill() const
    {
        std::FILE* filler = std::fopen((m_folder + "/filler").c_str(), "ab");
        ASSERT_NE(filler, nullptr) << "no filler on " << m_folder;
        static const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        // What the last block left.
        while (std::fwrite(block.data(), 1, 1, filler) == 1 && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    void Empty() const { std::remove((m_folder + "/filler").c_str()); }

private:
    std::string m_folder;
};

// What removes the patient named `name` on another program's connection: its head and its
// rows in both banks, in one transaction (`quote` quotes a name as the engine wants it).
std::string RemovalOf(const std::string& name, bool remote)
{
    const auto q = [remote](const char* word) { return remote ? "\"" + std::string(word) + "\"" : std::string(word); };
    const std::string triple = "(SELECT " + q("TableDataID_BV") + ", " + q("TableDataID_CID") + ", " +
                               q("TableDataID_CEID") + " FROM " + q("ConfigurableWindowTableDataPhoneticText") +
                               " WHERE " + q("PhoneticTextEntries_0") + " = '" + name + "')";
    const std::string banks = "(" + q("TableDataID_BV") + ", " + q("TableDataID_CID") + ", " + q("TableDataID_CEID") + ")";
    return "BEGIN; DELETE FROM " + q("ConfigurableWindowTableData") + " WHERE (" + q("DbSyncFKBackupVersion") + ", " +
           q("DbSyncFKClientUniqueId") + ", " + q("DbSyncFKClientEntryId") + ") IN " + triple + "; DELETE FROM " +
           q("ConfigurableWindowTableDataText") + " WHERE " + banks + " IN " + triple + "; DELETE FROM " +
           q("ConfigurableWindowTableDataPhoneticText") + " WHERE " + banks + " IN " + triple + "; COMMIT";
}

// The patient removed by another program on its own connection (`run` runs SQL there), in
// either mode; `leftOutOnPaths` and `leftOutOnCancel` as Failure_t has them.
Failure_t RemovedElsewhere(std::function<void(const std::string&)> run, bool remote, const char* leftOutOnPaths,
                           const char* leftOutOnCancel = nullptr)
{
    Failure_t removed{"removed", Translated("Cette fiche a ete supprimee par un autre programme"), kGtkOk,
                      [run, remote](const std::string& stored) {
                          run(RemovalOf(stored, remote));
                          return true;
                      },
                      [] {}, true, nullptr, leftOutOnPaths};
    removed.leftOutOnCancel = leftOutOnCancel;
    return removed;
}

std::vector<Failure_t> LocalFailures()
{
    static const SmallDisk disk;
    auto other = std::make_shared<OtherProgram>();
    return {
        {"trigger", Translated("La base de donnees a refuse le changement"), kGtkOk,
         [other](const std::string&) {
             other->Run("CREATE TRIGGER e2e_refuse BEFORE UPDATE ON ConfigurableWindowTableDataPhoneticText BEGIN "
                        "SELECT RAISE(ABORT, 'nom refuse par la base'); END");
             return true;
         },
         [other] { other->Run("DROP TRIGGER e2e_refuse"); }},
        {"disk", Translated("Le disque est plein"), kGtkNo,
         [](const std::string&) {
             if (!disk.Mounted()) {
                 std::fprintf(stderr, "[e2e] the full disk left out: no small file system could be mounted here\n");
                 return false;
             }
             disk.Fill();
             return true;
         },
         [] { disk.Empty(); }},
        {"lock", Translated("Cette fiche est en cours d'enregistrement par un autre programme"), kGtkNo,
         [other](const std::string&) {
             other->Run("BEGIN IMMEDIATE");
             return true;
         },
         [other] { other->Run("ROLLBACK"); }},
        RemovedElsewhere([other](const std::string& sql) { other->Run(sql); }, false, nullptr),
    };
}

// The same on the server: a trigger, the server gone (the proxy down) and back, another
// program's row lock, the record removed, and a COMMIT whose answer the proxy drops.
std::vector<Failure_t> RemoteFailures()
{
    auto other = std::make_shared<check::RemoteSession>();
    LoopbackProxy* proxy = CurrentStart().proxy;
    std::vector<Failure_t> failures = {
        {"trigger", Translated("La base de donnees a refuse le changement"), kGtkOk,
         [other](const std::string&) {
             other->Run("CREATE FUNCTION e2e_refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
                        "'nom refuse par la base'; END$$; CREATE TRIGGER e2e_refuse BEFORE UPDATE ON "
                        "\"ConfigurableWindowTableDataPhoneticText\" FOR EACH ROW EXECUTE FUNCTION e2e_refuse()");
             return true;
         },
         [other] { other->Run("DROP TRIGGER e2e_refuse ON \"ConfigurableWindowTableDataPhoneticText\"; DROP FUNCTION e2e_refuse()"); }},
        {"server", Translated("Le serveur ne peut pas etre joint"), kGtkNo,
         [proxy](const std::string&) {
             if (proxy == nullptr)
                 return false;
             proxy->SetDown(true);
             return true;
         },
         [proxy] {
             // The program reports once that the server is back, after the absence it reported.
             LetThrough shown(&AnyMessageBox);
             ClickOnTheQuestion back(kGtkOk, Translated("La connexion au serveur est retablie."));
             proxy->SetDown(false);
             guitest::WaitUntil([&] { return back.clicked; }, Ms(20000));
         }},
        {"lock", Translated("Cette fiche est en cours d'enregistrement par un autre programme"), kGtkNo,
         [other](const std::string& stored) {
             other->Run("BEGIN; SELECT 1 FROM \"ConfigurableWindowTableDataPhoneticText\" WHERE "
                        "\"PhoneticTextEntries_0\" = '" + stored + "' FOR UPDATE");
             return true;
         },
         [other] { other->Run("ROLLBACK"); }},
        RemovedElsewhere([other](const std::string& sql) { other->Run(sql); }, true, nullptr),
        {"commit", Translated("La connexion au serveur a ete perdue pendant l'enregistrement"), kGtkNo,
         [proxy](const std::string&) {
             if (proxy == nullptr)
                 return false;
             proxy->SetCommit(LoopbackProxy::Commit::DropAnswer);
             return true;
         },
         [proxy] { proxy->SetCommit(LoopbackProxy::Commit::Pass); }, false, nullptr, nullptr, true},
    };
    return failures;
}

// The lines of the start's log that came after `from` lines.
std::vector<std::string> LogLinesAfter(size_t from)
{
    std::vector<std::string> lines;
    std::ifstream log(CurrentStart().application / "exceptions.log");
    size_t at = 0;
    for (std::string line; std::getline(log, line); ++at)
        if (at >= from)
            lines.push_back(line);
    return lines;
}

size_t LogLines()
{
    return LogLinesAfter(0).size();
}

// Each local failure crossed with the paths that write a stored patient's edits while its
// window stays: the save button, the periodic flush, the cancel (Escape on the consultation's
// window showing the patient's name, then its question), the station's close box and the
// program's close. Each cell starts from a patient of its own, stored; its name and birth date
// are typed (two banks of one record), the failure armed, the path taken. Then: the program
// answers a real key, the failure reported in one box (the flush says nothing: nobody asked for it;
// it logs), the record stored as before in both banks, the window showing what was typed (a
// cancel given up: the station showing what is stored); the failure taken away, the button's
// save stores the edit whole, once (a removed record is made again by it). A COMMIT whose
// answer is lost leaves the edit stored once whatever is reported of it; where nobody was asked to
// keep it the path ends as after any save (the station closed, or the program: the last cell).
// The patients stored, as StoredPatients gives them, from the cache or in remote mode the server.
std::vector<std::string> StoredHere()
{
    if (!CurrentStart().remote)
        return StoredPatients();
    std::vector<std::string> patients;
    std::stringstream joined(RemotePatients());
    for (std::string one; std::getline(joined, one, ',');)
        patients.push_back(one);
    return patients;
}

// While alive, every native message box whose text starts with none of `others` answered by
// Return (its default button) once on screen with the keyboard, under a window manager.
class OtherBoxes : public nativequestion::AnswerOnScreen {
public:
    explicit OtherBoxes(std::vector<std::string> others) : AnswerOnScreen(false, true), m_others(std::move(others)) {}

protected:
    bool Takes(wxMessageDialog& box) const override
    {
        const std::string text = box.GetMessage().utf8_string();
        return std::none_of(m_others.begin(), m_others.end(),
                            [&](const std::string& other) { return text.rfind(other, 0) == 0; });
    }
    void Answer(const nativequestion::Gtk&, void*) override { wxUIActionSimulator().Char(WXK_RETURN); }

private:
    std::vector<std::string> m_others;
};

void RunFailurePaths()
{
    const bool remote = CurrentStart().remote;
    const auto stored = &StoredHere;
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    // The flushes here are the table's own (its flush cells run one): the program's periodic
    // one would write a cell's edit between its steps, once the failure is taken away.
    if (!remote)
        Application::StopServiceTimers();
    const auto stillRunning = [&] {
        EXPECT_TRUE(MainFrame().IsShown()) << "the program ended";
        EXPECT_FALSE(wxPendingDelete.Member(station.frame) || !station.frame->IsShown()) << "the station closed";
    };
    const auto typeName = [&](wxWindow& side, const std::string& typed) {
        auto& name = Entry<wxTextCtrl>(side, n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type(typed);
        Await("the name typed", [&] { return Shown(name) == typed; });
    };
    const auto patientOf = [](const std::vector<std::string>& patients, const std::string& name) {
        for (const std::string& one : patients)
            if (one.rfind(name + " ", 0) == 0)
                return one;
        return std::string("<none>");
    };
    // Every row of the cell's patient, whatever was typed after its name.
    const auto rowsOf = [](const std::vector<std::string>& patients, const std::string& name) {
        std::vector<std::string> rows;
        for (const std::string& one : patients)
            if (one.rfind(name, 0) == 0)
                rows.push_back(one);
        return rows;
    };

    struct Way_t {
        const char* name;
        // Takes the path over the typed edit, `arm` called just before the write (false: the
        // cell left out); the boxes are let through.
        std::function<void(const Failure_t& failure, const std::function<bool()>& arm)> take;
        // The edit stays in the station to be saved again (a cancel given up does not).
        bool keeps;
        // A write that goes through ends the station (or the program) on this path.
        bool ends = false;
    };
    // A write whose answer was lost may have gone through: then nothing is shown, nor asked.
    const auto saidOnce = [](const Failure_t& failure, ClickOnTheQuestion& told) {
        if (!failure.answerLost) {
            EXPECT_TRUE(Await("the failure said", [&] { return told.clicked; }, Ms(30000))) << failure.says;
        }
        guitest::ProcessPendingEvents();
    };
    const auto askedAfter = [](const Failure_t& failure, ClickOnTheQuestion& question, const char* what) {
        if (!failure.answerLost) {
            EXPECT_TRUE(Await(what, [&] { return question.clicked; }));
        }
        guitest::ProcessPendingEvents();
    };
    std::vector<Way_t> ways = {
        {"save",
         [&](const Failure_t& failure, const std::function<bool()>& arm) {
             ClickOnTheQuestion told(failure.answer, failure.says);
             if (!arm())
                 return;
             use::Save(station);
             saidOnce(failure, told);
         },
         true},
        {"flush",
         [&](const Failure_t& failure, const std::function<bool()>& arm) {
             // The database's refusal of the record is reported once, in its window; the other
             // failures are only logged.
             std::optional<ClickOnTheQuestion> told;
             if (std::string(failure.name) == "trigger")
                 told.emplace(failure.answer, failure.says);
             if (!arm())
                 return;
             // The date still being typed: the flush takes it in, and keeps it when it fails.
             const size_t before = LogLines();
             Application::FlushOnPeriod();
             guitest::ProcessPendingEvents();
             bool logged = false;
             for (const std::string& line : LogLinesAfter(before))
                 logged = logged || line.find("The periodic flush failed") != std::string::npos;
             EXPECT_TRUE(logged) << "the flush's failure is not in the log";
             if (told)
                 saidOnce(failure, *told);
         },
         true},
        {"cancel",
         [&](const Failure_t& failure, const std::function<bool()>& arm) {
             ClickOnTheQuestion told(failure.answer, failure.says);
             ClickOnTheQuestion giveUp(kGtkYes, LoseQuestion().substr(0, 40));
             const std::vector<CW::XToManyEntry*> lists = guitest::All<CW::XToManyEntry>(&station.RecordSide());
             ASSERT_EQ(lists.size(), 1u) << "the consultations' list";
             bool opened = false;
             bool armed = false;
             InModalDialog([&] { Click(*lists.front()->GetAddButton()); }, [&](wxDialog& consultation) {
                 opened = true;
                 const std::string stored = Shown(Entry(consultation, n::kName));
                 typeName(consultation, stored + "c");
                 armed = arm();
                 Key(WXK_ESCAPE);
             });
             EXPECT_TRUE(opened) << "the consultation's window did not open";
             if (!armed)
                 return;
             saidOnce(failure, told);
             askedAfter(failure, giveUp, "the change given up");
         },
         false},
        {"the station's close",
         [&](const Failure_t& failure, const std::function<bool()>& arm) {
             ClickOnTheQuestion told(failure.answer, failure.says);
             ClickOnTheQuestion keep(kGtkNo, LoseQuestion().substr(0, 40));
             if (!arm())
                 return;
             station.frame->Close();
             saidOnce(failure, told);
             askedAfter(failure, keep, "the changes kept");
         },
         true, true},
        {"the program's close",
         [&](const Failure_t& failure, const std::function<bool()>& arm) {
             ClickOnTheQuestion close(kGtkYes, CloseQuestion());
             ClickOnTheQuestion told(failure.answer, failure.says);
             ClickOnTheQuestion keep(kGtkNo, LoseQuestion().substr(0, 40));
             if (!arm())
                 return;
             MainFrame().Close();
             saidOnce(failure, told);
             askedAfter(failure, keep, "the changes kept");
             EXPECT_TRUE(close.clicked) << "the close was not asked";
         },
         true, true},
    };

    // Remote mode writes no row on a timer: no periodic flush there.
    if (remote)
        ways.erase(ways.begin() + 1);
    int cell = 0;
    for (const Failure_t& failure : remote ? RemoteFailures() : LocalFailures()) {
        for (const Way_t& way : ways) {
            const std::string name = std::string("Panne") + static_cast<char>('a' + cell / 26) +
                                     static_cast<char>('a' + cell % 26);
            ++cell;
            const char* leftOut = failure.leftOut != nullptr ? failure.leftOut : failure.leftOutOnPaths;
            if (leftOut == nullptr && std::string(way.name) == "cancel")
                leftOut = failure.leftOutOnCancel;
            if (leftOut != nullptr) {
                std::fprintf(stderr, "[e2e] %s on %s left out: %s\n", failure.name, way.name, leftOut);
                continue;
            }
            // A path that ended the program leaves nothing to run the next cells on.
            if (ProgramExitStatus() != -1)
                break;
            Step(std::string(failure.name) + " on " + way.name, [&] {
                // The cell's patient, stored.
                Mend(NewPatient(station, name.c_str()), "01/02/1980");
                Answering([&] { use::Save(station); });
                const std::string before = name + " 1980-02-01";
                ASSERT_EQ(patientOf(stored(), name), before);
                // Both banks of the record edited on the station (the cancel edits the name in
                // the consultation's window).
                if (way.keeps) {
                    typeName(station.RecordSide(), name + "x");
                    Mend(Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth), "02/03/1981");
                }
                const std::vector<std::string> untouched = stored();
                bool armed = false;
                // Taken away however the cell ends, so that the next cell meets none of it.
                struct Disarm {
                    const Failure_t& failure;
                    bool& armed;
                    ~Disarm()
                    {
                        if (std::exchange(armed, false))
                            failure.disarm();
                    }
                } disarm{failure, armed};
                QuestionsSeen seen;
                {
                    LetThrough shown(&AnyMessageBox);
                    // What the program may say of an outcome it read back, in words of its own.
                    std::optional<OtherBoxes> outcome;
                    if (failure.answerLost)
                        outcome.emplace(std::vector<std::string>{failure.says, LoseQuestion().substr(0, 40),
                                                                 CloseQuestion()});
                    way.take(failure, [&] { return armed = failure.arm(name); });
                }
                if (!armed) {
                    // Left out (reported why): the edit saved as it stands, for the next cell.
                    if (way.keeps)
                        Answering([&] { use::Save(station); });
                    return;
                }
                std::fprintf(stderr, "[e2e] %s on %s said: %s\n", failure.name, way.name,
                             testing::PrintToString(seen.seen).c_str());
                for (const std::string& one : seen.seen)
                    EXPECT_EQ(one.find(Translated("Probleme de l'application")), std::string::npos) << one;
                // The edit as the cell typed it, as the rows hold it once written.
                const std::string edit = way.keeps ? name + "x 1981-03-02" : name + "c 1980-02-01";
                if (failure.answerLost) {
                    // Whatever the program tells of the outcome (nothing where it read it back
                    // at once, or that it is unknown and then what it read), one box at a
                    // time, a few at most; the path's own questions and windows aside.
                    size_t told = 0;
                    for (const std::string& one : seen.seen)
                        told += !one.empty() && one.find(LoseQuestion().substr(0, 40)) == std::string::npos &&
                                one.find(CloseQuestion()) == std::string::npos;
                    EXPECT_LE(told, 2u) << testing::PrintToString(seen.seen);
                    EXPECT_LE(seen.mostUp, 1u) << "two boxes at once";
                    armed = false;
                    failure.disarm();
                    EXPECT_TRUE(Await("the edit stored once", [&] {
                        return rowsOf(stored(), name) == std::vector<std::string>{edit};
                    })) << testing::PrintToString(stored());
                    // Nobody asked to keep it: the path ended as after any save that went through.
                    if (way.ends && !seen.Saw(LoseQuestion().substr(0, 40))) {
                        if (std::string(way.name) == "the program's close") {
                            EXPECT_TRUE(Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; },
                                              Ms(60000)));
                            EXPECT_EQ(ProgramExitStatus(), 0);
                            return;
                        }
                        wxTopLevelWindow* closed = station.frame;
                        EXPECT_TRUE(Await("the station closed", [&] {
                            return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), closed) ==
                                   wxTopLevelWindows.end();
                        }));
                        station = use::OpenStation();
                        return;
                    }
                } else {
                    std::vector<std::string> said;
                    for (const std::string& one : seen.seen)
                        if (one.find(failure.says) != std::string::npos)
                            said.push_back(one);
                    // The periodic write says only the database's refusal of the record.
                    const size_t boxes =
                        std::string(way.name) != "flush" || std::string(failure.name) == "trigger" ? 1u : 0u;
                    EXPECT_EQ(said.size(), boxes) << testing::PrintToString(seen.seen);
                    EXPECT_EQ(seen.mostUp, boxes) << "two boxes at once";
                }
                stillRunning();
                if (failure.removes) {
                    EXPECT_EQ(rowsOf(stored(), name), std::vector<std::string>{}) << "the removed record came back";
                } else if (!failure.answerLost) {
                    EXPECT_EQ(stored(), untouched) << "a part of the failed write was stored";
                }
                SaveScreenshots("failure paths " + std::string(failure.name) + " on " + way.name);
                armed = false;
                failure.disarm();
                if (testing::Test::HasFatalFailure())
                    return;
                if (failure.removes && !way.keeps) {
                    // The removed record's edit given up for a new one (what a new record asks
                    // first, if anything, answered so), for the next cell.
                    LetThrough shown(&AnyMessageBox);
                    ClickOnTheQuestion again(kGtkOk, failure.says);
                    ClickOnTheQuestion giveUp(kGtkYes, LoseQuestion().substr(0, 40));
                    QuestionsSeen leaving;
                    Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
                    Await("a new record", [&] { return Shown(Entry(station.RecordSide(), n::kName)).empty(); });
                    guitest::ProcessPendingEvents();
                    std::fprintf(stderr, "[e2e] a new record after the removal asked: %s\n",
                                 testing::PrintToString(leaving.seen).c_str());
                    return;
                }
                auto& shownName = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
                if (!way.keeps) {
                    // What is stored: as before, or the edit where the write went through.
                    const std::string holds = failure.answerLost ? edit : before;
                    EXPECT_EQ(Shown(shownName), holds.substr(0, holds.find(' ')))
                        << "the station does not show what is stored";
                    EXPECT_EQ(rowsOf(stored(), name), std::vector<std::string>{holds});
                    return;
                }
                EXPECT_EQ(Shown(shownName), name + "x") << "what was typed was lost";
                EXPECT_EQ(Shown(Entry(station.RecordSide(), n::kBirth)), "02/03/1981") << "what was typed was lost";
                if ((std::string(way.name) == "save" || std::string(way.name) == "flush") && !failure.removes &&
                    !failure.answerLost && std::string(failure.name) != "server") {
                    // Another window on the record, a second station showing the patient,
                    // shows what is stored (its search's flush leaves the edit, which a failed
                    // save or periodic flush kept apart); closed, it writes and asks nothing. (A record
                    // removed elsewhere is stored nowhere, one whose COMMIT's answer was lost
                    // is stored with the edit, and with the server gone no list can search.)
                    QuestionsSeen leaving;
                    ChooseMenu(MainFrame(), n::kMenu, n::kMenuEntry);
                    Station second;
                    Await("a second station", [&] {
                        for (wxWindow* window : wxTopLevelWindows) {
                            auto* top = dynamic_cast<wxTopLevelWindow*>(window);
                            if (top == nullptr || top == &MainFrame() || top == station.frame || !top->IsShownOnScreen())
                                continue;
                            const std::vector<CW::TabbedSearchElement*> tabs = guitest::All<CW::TabbedSearchElement>(top);
                            if (!tabs.empty())
                                second = {top, tabs.front(), wxSize()};
                        }
                        return second.frame != nullptr && second.Current() != nullptr &&
                               second.Current()->GetSearchSide() != nullptr;
                    });
                    ASSERT_NE(second.frame, nullptr) << "no second station";
                    wxListCtrl& found = ResultList(second);
                    Click(AwaitLabelled(second.SearchSide(), Translated("Chercher")));
                    ASSERT_TRUE(Await("the patient listed", [&] { return LineOf(found, name) >= 0; }))
                        << testing::PrintToString(Listed(found));
                    // Its list is as long as the run's patients: the line scrolled into view.
                    found.EnsureVisible(LineOf(found, name));
                    guitest::ProcessPendingEvents();
                    use::ClickLine(found, LineOf(found, name), false);
                    EXPECT_TRUE(Await("the second station showing the patient", [&] {
                        return Shown(Entry(second.RecordSide(), n::kBirth)) == "01/02/1980";
                    })) << Shown(Entry(second.RecordSide(), n::kBirth));
                    EXPECT_EQ(Shown(Entry(second.RecordSide(), n::kName)), name)
                        << "the other window shows what is not stored";
                    use::CloseStation(second);
                    EXPECT_EQ(leaving.seen, std::vector<std::string>{})
                        << "asked as the other window was left: " << testing::PrintToString(leaving.seen);
                    EXPECT_EQ(Shown(shownName), name + "x") << "what was typed was lost";
                    if (!failure.removes) {
                        EXPECT_EQ(stored(), untouched) << "the other window wrote the edit";
                    }
                }
                // A real key still answered, and the edit, pending whole, stored by the button.
                Click(shownName);
                Key(WXK_END);
                Type("z");
                EXPECT_TRUE(Await("the key answered", [&] { return Shown(shownName) == name + "xz"; }));
                Answering([&] { use::Save(station); });
                // Once: a record removed, or one whose answer was lost, is not stored twice.
                EXPECT_TRUE(Await("the edit stored whole", [&] {
                    return rowsOf(stored(), name) == std::vector<std::string>{name + "xz 1981-03-02"};
                })) << testing::PrintToString(stored());
            });
        }
    }

    if (ProgramExitStatus() == -1)
        Step("the station closed", [&] { use::CloseStation(station); });
}

// SIGTERM over a stored patient's typed name and date while the failure KYL_E2E_FAILURE stands:
// nobody can be asked, the program ends (status 0) without a box, the record stored as before
// in both banks (a removed one not made again), and the log names it by its table and says why
// it was not stored; nothing logged as refused by a user. A COMMIT whose answer is lost stores
// the edit once, the exit's note of it kept only where notes are logged.
void RunFailureSignal()
{
    const std::string wanted = std::getenv("KYL_E2E_FAILURE") != nullptr ? std::getenv("KYL_E2E_FAILURE") : "";
    const Failure_t* failure = nullptr;
    const std::vector<Failure_t> failures = CurrentStart().remote ? RemoteFailures() : LocalFailures();
    for (const Failure_t& one : failures)
        if (wanted == one.name)
            failure = &one;
    ASSERT_NE(failure, nullptr) << "no failure named \"" << wanted << "\"";
    if (failure->leftOut != nullptr) {
        std::fprintf(stderr, "[e2e] SIGTERM over %s left out: %s\n", failure->name, failure->leftOut);
        return;
    }
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("SIGTERM over a stored patient's edit, the failure " + wanted + " standing", [&] {
        const std::string name = "Signal" + wanted;
        Mend(NewPatient(station, name.c_str()), "01/02/1980");
        Answering([&] { use::Save(station); });
        auto& shownName = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(shownName);
        Key('a', wxMOD_CONTROL);
        Type(name + "x");
        Await("the name typed", [&] { return Shown(shownName) == name + "x"; });
        Mend(Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth), "02/03/1981");
        const std::vector<std::string> stored = StoredHere();
        if (!failure->arm(name)) {
            std::raise(SIGTERM);
            Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
            return;
        }
        const size_t before = LogLines();
        QuestionsSeen seen;
        std::raise(SIGTERM);
        Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked where nobody can answer";
        std::vector<std::string> rows;
        for (const std::string& one : StoredHere())
            if (one.rfind(name, 0) == 0)
                rows.push_back(one);
        if (failure->answerLost) {
            // Its COMMIT reached the server: the exit's save went through, once.
            EXPECT_EQ(rows, std::vector<std::string>{name + "x 1981-03-02"});
        } else if (failure->removes) {
            EXPECT_EQ(rows, std::vector<std::string>{}) << "the removed record was made again";
        } else {
            EXPECT_EQ(StoredHere(), stored) << "a part of the failed write was stored";
        }
        failure->disarm();
        bool named = failure->answerLost;
        for (const std::string& line : LogLinesAfter(before)) {
            EXPECT_EQ(line.find("Refused by the user"), std::string::npos) << line;
            EXPECT_EQ(line.find(name + "x"), std::string::npos) << "a record's value in the log: " << line;
            named = named || line.find("of table Patient") != std::string::npos;
        }
        EXPECT_TRUE(named) << "the log does not name the record not stored";
        std::fprintf(stderr, "[e2e] the log after SIGTERM over the failure %s:\n", wanted.c_str());
        for (const std::string& line : LogLinesAfter(before))
            std::fprintf(stderr, "[e2e]   %s\n", line.c_str());
    });
}

// SIGTERM while the card shows a stored patient with a name typed and a date refused: neither
// is written (the record is held, the log says so and why), nothing asked.
void RunSignalOverAStoredRecord()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("a stored patient's name typed and its date refused, then SIGTERM", [&] {
        DayFirstDatePicker& birth = NewPatient(station, "Garde");
        Mend(birth, "28/02/1990");
        Answering([&] { use::Save(station); });
        const std::vector<std::string> stored = StoredPatients();
        ASSERT_EQ(stored, std::vector<std::string>{"Garde 1990-02-28"});
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Gardel");
        Await("the name typed", [&] { return Shown(name) == "Gardel"; });
        Answering([&] {
            TypeAndLeave(birth, kRefused);
            Await("the date refused", [&] { return birth.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(Translated("Date invalide"), Refusal()));
        EXPECT_EQ(StoredPatients(), stored) << "the name was written while the date was refused";
        std::raise(SIGTERM);
        Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(StoredPatients(), stored) << "a part of the held record was written";
        std::ifstream log(CurrentStart().application / "exceptions.log");
        bool held = false;
        bool refusedByNobody = false;
        for (std::string line; std::getline(log, line);) {
            held = held || (line.find("without saving the record") != std::string::npos &&
                            line.find("held, as it shows a text it refused") != std::string::npos);
            refusedByNobody = refusedByNobody || line.find("Refused by the user") != std::string::npos;
            EXPECT_EQ(line.find("Gardel"), std::string::npos) << "a record's value in the log: " << line;
        }
        EXPECT_TRUE(held) << "the log does not say the record was held and why";
        EXPECT_FALSE(refusedByNobody);
    });
}

// Remote mode, the confirmations on: SIGTERM while a new patient is typed (nothing refused).
// Nobody can be asked: the patient is stored as local mode stores it, no confirmation shown,
// nothing logged as refused by the user, the record named in the log by its table and id.
void RunRemoteSignal()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    LeaveConfirmations();
    Step("SIGTERM over a new patient, the confirmations on", [&] {
        Mend(NewPatient(station, "Signal Distant"), "03/03/1980");
        EXPECT_EQ(RemoteRecords(), "0");
        QuestionsSeen seen;
        std::raise(SIGTERM);
        Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked where nobody can answer";
        EXPECT_EQ(RemotePatients(), "Signal Distant 1980-03-03");
        std::ifstream log(CurrentStart().application / "exceptions.log");
        bool named = false;
        for (std::string line; std::getline(log, line);) {
            EXPECT_EQ(line.find("Refused by the user"), std::string::npos) << line;
            if (line.find("of table Patient was stored as") == std::string::npos)
                continue;
            named = true;
            // A note of the exit, not an error.
            EXPECT_NE(line.find(" : INFO : "), std::string::npos) << line;
        }
        EXPECT_TRUE(named) << "the log does not name the record stored";
    });
}

// ---- the patient's window opened straight from the menu --------------------------------------

// A user's start: the menu's window opens on a new record as any new record (its fields take
// input, the date a new record starts with); a patient typed there and the new button stores
// it and shows a new record; another typed and saved is stored too.
void RunCardStraightFromTheMenu()
{
    wxTopLevelWindow* card = nullptr;
    Step("the patient's window opened from the menu, on a new record", [&] {
        card = &use::OpenCard();
        auto& name = Entry<wxTextCtrl>(*card, n::kName);
        auto& birth = Entry<DayFirstDatePicker>(*card, n::kBirth);
        EXPECT_TRUE(name.IsEnabled() && name.IsEditable()) << "the name takes no input";
        EXPECT_TRUE(birth.IsEnabled() && birth.GetTextCtrl()->IsEnabled()) << "the date takes no input";
        EXPECT_EQ(Shown(name), "");
        EXPECT_EQ(Shown(birth), "01/01/2000") << "not the date a new record starts with";
        SaveScreenshots("the patient's window from the menu");
    });
    if (card == nullptr || testing::Test::HasFailure())
        return;

    Step("a patient typed, then the new button: stored, and a new record shown", [&] {
        TypeInto(Entry(*card, n::kName), "Carte");
        Mend(Entry<DayFirstDatePicker>(*card, n::kBirth), "20/05/1975");
        Answering([&] { Click(AwaitLabelled(*card, n::kNewButton)); });
        EXPECT_TRUE(Await("the patient stored", [] {
            return StoredPatients() == std::vector<std::string>{"Carte 1975-05-20"};
        })) << testing::PrintToString(StoredPatients());
        EXPECT_TRUE(Await("a new record shown", [&] {
            return Shown(Entry(*card, n::kName)).empty() && Shown(Entry(*card, n::kBirth)) == "01/01/2000";
        })) << Shown(Entry(*card, n::kName)) << " " << Shown(Entry(*card, n::kBirth));
    });

    Step("another patient typed and saved by the button", [&] {
        TypeInto(Entry(*card, n::kName), "Carte Deux");
        Mend(Entry<DayFirstDatePicker>(*card, n::kBirth), "02/01/1980");
        Answering([&] { Click(AwaitLabelled(*card, n::kSaveButton)); });
        EXPECT_TRUE(Await("both patients stored", [] {
            return StoredPatients() == std::vector<std::string>{"Carte 1975-05-20", "Carte Deux 1980-01-02"};
        })) << testing::PrintToString(StoredPatients());
    });

    Step("the window closed", [&] {
        Answering([&] { card->Close(); });
        Await("the patient's window closed", [&] {
            return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), card) == wxTopLevelWindows.end();
        });
    });
}

// Another program made a table under the name of the readable view of the warnings before the
// start: the views are made again on the event loop's first turn, a call queued after the main
// window showed, and fail there. One box says it in the user's words with the database's own;
// the program runs on.
void RunStartWithAViewsNameTaken(const std::function<void()>& start)
{
    {
        OtherProgram other;
        other.Run("DROP VIEW IF EXISTS CW_Warnings; CREATE TABLE CW_Warnings (Taken INTEGER)");
    }
    QuestionsSeen seen;
    {
        LetThrough shown(&AnyMessageBox);
        ClickOnTheQuestion told(kGtkOk, Translated("La base de donnees a signale une erreur"));
        start();
        EXPECT_TRUE(Await("the views' failure said", [&] { return told.clicked; }));
        guitest::ProcessPendingEvents();
        EXPECT_NE(told.message.find("CW_Warnings"), std::string::npos) << told.message;
    }
    EXPECT_EQ(seen.seen.size(), 1u) << testing::PrintToString(seen.seen);
    EXPECT_TRUE(MainFrame().IsShown()) << "the program ended";
    EXPECT_EQ(ProgramExitStatus(), -1) << "the program took its exit path";
}

// After the failure, the program does what it does after any start: a new patient typed and
// saved is stored, nothing else reported.
void RunAfterAQueuedCallsFailure()
{
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("a patient typed and saved", [&] {
        QuestionsSeen seen;
        Mend(NewPatient(station, "Apres"), "04/05/1970");
        use::Save(station);
        EXPECT_TRUE(Await("the patient stored", [] { return StoredPatients() == std::vector<std::string>{"Apres 1970-05-04"}; }))
            << testing::PrintToString(StoredPatients());
        EXPECT_EQ(seen.seen, std::vector<std::string>{});
    });
    Step("the station closed", [&] { use::CloseStation(station); });
}

// The desktop session's manager: the test's stand-in (SessionManagerStandIn.cpp) on a local
// socket, its address, what it tells of its client, and the logout it sends when asked. It
// ends once its input is closed and its client gone; the program may keep its connection when
// a failure stopped the case first, hence the SIGTERM of its end.
class SessionManager : public testsupport::TalkingProcess {
public:
    SessionManager() : TalkingProcess({KYL_TEST_SESSION_MANAGER})
    {
        const std::string prefix = "SESSION_MANAGER=";
        Await("the session manager's address", [&] { return !ToldAfter(prefix).empty(); });
        address = ToldAfter(prefix);
    }

    std::string address;

    void Logout() { EXPECT_TRUE(Send("logout")); }
};

// Lives from the start to the logout's step.
std::unique_ptr<SessionManager> g_sessionManager;

// The program started in a desktop session: it registers with the session's manager as a
// client never restarted by a later session.
void RunStartInADesktopSession(const std::function<void()>& start)
{
    g_sessionManager = std::make_unique<SessionManager>();
    if (g_sessionManager->address.empty())
        return FailStep("the session manager did not start");
    setenv("SESSION_MANAGER", g_sessionManager->address.c_str(), 1);
    // No authority of the machine's own: the stand-in lets local clients in without one.
    setenv("ICEAUTHORITY", (CurrentStart().output / "no-ice-authority").c_str(), 1);
    start();
    EXPECT_TRUE(Await("the program registered with the session manager",
                      [] { return g_sessionManager->Told("registered"); }));
    // XSMP's RestartNever is 3.
    EXPECT_TRUE(Await("the program never restarted by a later session",
                      [] { return g_sessionManager->Told("property RestartStyleHint=3"); }))
        << testing::PrintToString(g_sessionManager->Lines());
}

// A logout while a stored patient shows a name typed and not saved: nobody can be asked, so
// the edit is stored as SIGTERM stores it, the log naming the record, not its values; the
// manager is answered and notified that the program is gone.
// The station opened and a stored patient's name typed over and not saved, as the logouts find
// it; false when the station did not open.
bool OpenOverATypedName(Station& station)
{
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return false;
    Step("a patient stored, then a name typed over its own", [&] {
        Mend(NewPatient(station, "Tenue"), "07/08/1965");
        Answering([&] { use::Save(station); });
        ASSERT_EQ(StoredPatients(), std::vector<std::string>{"Tenue 1965-08-07"});
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Sortie");
        Await("the name typed", [&] { return Shown(name) == "Sortie"; });
    });
    return true;
}

std::string ExceptionLog()
{
    std::ifstream log(CurrentStart().application / "exceptions.log");
    return std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
}

// The exit's notes in the log of this start: why the program ended and the record stored named
// at INFO, each once, and no value of the record.
void ExpectTheLogoutsNotes()
{
    std::istringstream log(ExceptionLog());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        // The earlier starts' lines left out.
        if (line.find("Application : New Start") != std::string::npos)
            lines.clear();
        lines.push_back(line);
    }
    int ends = 0;
    int exits = 0;
    bool named = false;
    for (const std::string& line : lines) {
        ends += line.find("the desktop session ends") != std::string::npos ? 1 : 0;
        exits += line.find("Application : End (status") != std::string::npos ? 1 : 0;
        named = named || (line.find("of table Patient was stored as") != std::string::npos &&
                          line.find(" : INFO : ") != std::string::npos);
        EXPECT_EQ(line.find("Sortie"), std::string::npos) << "a record's value in the log: " << line;
    }
    EXPECT_EQ(ends, 1) << "the log does not say once why the program ended";
    EXPECT_EQ(exits, 1) << "the exit path did not run once";
    EXPECT_TRUE(named) << "the log does not name the record stored, as a note";
}

void RunLogout()
{
    Station station;
    if (!OpenOverATypedName(station))
        return;
    Step("the desktop's logout, the system's SIGTERM after it", [&] {
        QuestionsSeen seen;
        g_sessionManager->Logout();
        // The system ends the session's processes too: its signal is the first one, which does
        // not cut the exit short.
        EXPECT_TRUE(Await("the end asked", [] { return Platform::TerminationRequested(); }));
        std::raise(SIGTERM);
        EXPECT_TRUE(Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000)));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked where nobody can answer";
        EXPECT_TRUE(g_sessionManager->Told("saved 1")) << testing::PrintToString(g_sessionManager->Lines());
        EXPECT_TRUE(Await("the manager told the program is gone", [] { return g_sessionManager->Told("closed"); }));
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Sortie 1965-08-07"}) << "the edit was not stored";
        // Written aside by the signal's watch, maybe after the exit.
        EXPECT_TRUE(Await("the signal after the logout logged as a first one", [&] {
            return ExceptionLog().find("signal 15, the program ends") != std::string::npos;
        }));
        ExpectTheLogoutsNotes();
    });
    g_sessionManager.reset();
}

// A GNOME session: a private session bus and GNOME's manager on it (SessionBusManagerStandIn.cpp),
// the XSMP one beside it as GNOME's manager speaks both. Live from the start to the logout's step.
std::unique_ptr<testsupport::TalkingProcess> g_sessionBus;
std::unique_ptr<testsupport::TalkingProcess> g_busManager;

// The program started in a GNOME session registers with its manager on the session bus, as the
// desktop entry's id, and over XSMP.
void RunStartInAGnomeSession(const std::function<void()>& start)
{
    g_sessionBus = std::make_unique<testsupport::TalkingProcess>(
        std::vector<std::string>{KYL_DBUS_DAEMON, "--session", "--nofork", "--print-address"});
    std::string address;
    Await("the session bus's address", [&] {
        const auto& lines = g_sessionBus->Lines();
        return !(address = lines.empty() ? std::string() : lines.front()).empty();
    });
    if (address.empty())
        return FailStep("the session bus did not start");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    unsetenv("DESKTOP_AUTOSTART_ID");
    g_busManager = std::make_unique<testsupport::TalkingProcess>(std::vector<std::string>{KYL_TEST_SESSION_BUS_MANAGER});
    if (!Await("the session bus's manager ready", [] { return g_busManager->Told("ready"); }))
        return FailStep("the session bus's manager did not start");
    RunStartInADesktopSession(start);
    EXPECT_TRUE(Await("the program registered on the session bus",
                      [] { return g_busManager->Told("registered app_id=tulvo startup_id="); }))
        << testing::PrintToString(g_busManager->Lines());
}

// The GNOME session's end while a stored patient shows a name typed and not saved: the query is
// answered at once and changes nothing; the end stores the edit as SIGTERM does, nobody asked,
// and is answered once it is stored; both managers are notified that the program is gone.
void RunGnomeLogout()
{
    Station station;
    if (!OpenOverATypedName(station))
        return;
    Step("the session's query", [&] {
        QuestionsSeen seen;
        EXPECT_TRUE(g_busManager->Send("query"));
        EXPECT_TRUE(Await("the query answered", [] { return g_busManager->Told("answered query 1"); }))
            << testing::PrintToString(g_busManager->Lines());
        EXPECT_FALSE(Platform::TerminationRequested()) << "the query ended the program";
        EXPECT_EQ(Shown(Entry<wxTextCtrl>(station.RecordSide(), n::kName)), "Sortie");
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Tenue 1965-08-07"}) << "the query stored the edit";
        EXPECT_EQ(seen.seen, std::vector<std::string>{});
    });
    Step("the session's end", [&] {
        QuestionsSeen seen;
        EXPECT_TRUE(g_busManager->Send("end"));
        EXPECT_TRUE(Await("the program's exit path to end", [] { return ProgramExitStatus() != -1; }, Ms(60000)));
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(seen.seen, std::vector<std::string>{}) << "asked where nobody can answer";
        EXPECT_EQ(StoredPatients(), std::vector<std::string>{"Sortie 1965-08-07"}) << "the edit was not stored";
        EXPECT_TRUE(Await("the manager told the program is gone", [] { return g_busManager->Told("unregistered"); }))
            << testing::PrintToString(g_busManager->Lines());
        const std::vector<std::string>& told = g_busManager->Lines();
        EXPECT_EQ(std::count(told.begin(), told.end(), "answered end 1"), 1) << testing::PrintToString(told);
        EXPECT_TRUE(Await("the XSMP manager told the program is gone", [] { return g_sessionManager->Told("closed"); }));
        ExpectTheLogoutsNotes();
    });
    g_busManager.reset();
    g_sessionBus.reset();
    g_sessionManager.reset();
}


// ---- a COMMIT's answer lost, then the program left idle ---------------------------------------

// The station opened from the menu in a start with the proxy in front of the server: the proxy,
// or null (the step failed) when either is missing.
LoopbackProxy* OpenStationBehindTheProxy(Station& station)
{
    LoopbackProxy* proxy = CurrentStart().proxy;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return nullptr;
    if (proxy == nullptr)
        FailStep("the start has no proxy in front of the server");
    return proxy;
}

// A new patient saved by the button in remote mode while the proxy drops the COMMIT's answer
// and stays down: the unknown outcome reported and closed. Then nobody touches the program: it says
// nothing while the server is away, and once the server is back it reads the rows and tells,
// in one box of its own, that they are stored; the server holds the edit once, and the next
// save writes nothing more.
void RunLostCommitReadWhileIdle()
{
    Station station;
    LoopbackProxy* proxy = OpenStationBehindTheProxy(station);
    if (proxy == nullptr)
        return;
    const std::string stored = Translated("La connexion au serveur est retablie : l'enregistrement interrompu par la "
                                          "coupure a bien ete fait");
    Step("a new patient's save whose answer is lost, the program then idle", [&] {
        Mend(NewPatient(station, "Repos Distant"), "04/04/1980");
        EXPECT_EQ(RemoteRecords(), "0");
        QuestionsSeen seen;
        LetThrough shown(&AnyMessageBox);
        {
            ClickOnTheQuestion unknown(kGtkNo, Translated("La connexion au serveur a ete perdue pendant l'enregistrement"));
            proxy->SetCommit(LoopbackProxy::Commit::DropAnswerThenDown);
            use::Save(station);
            EXPECT_TRUE(Await("the unknown outcome said", [&] { return unknown.clicked; }, Ms(30000)));
        }
        guitest::ProcessPendingEvents();
        // The server got the COMMIT before its answer was dropped.
        EXPECT_EQ(RemotePatients(), "Repos Distant 1980-04-04");
        // What the program shows by itself from now on (the confirmations the driver answered
        // above never leave a hook's count: they are not shown).
        QuestionsSeen idle;
        ClickOnTheQuestion told(kGtkOk, stored);
        // A few of the program's own rounds with the server away: nothing to say yet.
        EXPECT_FALSE(guitest::WaitUntil([&] { return told.clicked; }, Ms(5000)));
        proxy->SetDown(false);
        EXPECT_TRUE(Await("the outcome told with nobody at the program", [&] { return told.clicked; }, Ms(30000)));
        guitest::ProcessPendingEvents();
        std::fprintf(stderr, "[e2e] the save and the idle program said: %s\n", testing::PrintToString(seen.seen).c_str());
        ASSERT_EQ(idle.seen.size(), 1u) << testing::PrintToString(idle.seen);
        EXPECT_EQ(idle.seen[0].rfind(Translated("Connexion retablie") + ": " + stored, 0), 0u) << idle.seen[0];
        EXPECT_LE(idle.mostUp, 1u) << "two boxes at once";
        EXPECT_EQ(RemotePatients(), "Repos Distant 1980-04-04");
        EXPECT_EQ(RemoteRecords(), "1");
    });
    Step("saved again, nothing more is written", [&] {
        Answering([&] { use::Save(station); });
        EXPECT_EQ(RemotePatients(), "Repos Distant 1980-04-04");
        EXPECT_EQ(RemoteRecords(), "1");
    });
    Step("the station closed", [&] { use::CloseStation(station); });
}

// A patient saved in remote mode, before its server's connections end.
void SaveAPatientBeforeTheCut(Station& station)
{
    Step("a patient saved", [&] {
        Mend(NewPatient(station, "Avant Coupure"), "04/04/1980");
        Answering([&] { use::Save(station); });
        EXPECT_TRUE(Await("the patient on the server", [] { return RemotePatients() == "Avant Coupure 1980-04-04"; }))
            << RemotePatients();
    });
}

// That patient's name typed over with real keys and saved: every key stored, no box.
void TypeANameOverAndSave(Station& station)
{
    Step("a name typed over and saved", [&] {
        QuestionsSeen seen;
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Idle apres idle2");
        Await("the name typed", [&] { return Shown(name) == "Idle apres idle2"; });
        Answering([&] { use::Save(station); });
        EXPECT_TRUE(Await("the whole name on the server",
                          [] { return RemotePatients() == "Idle apres idle2 1980-04-04"; }))
            << RemotePatients();
        EXPECT_EQ(Shown(name), "Idle apres idle2");
        EXPECT_EQ(seen.seen, std::vector<std::string>{});
        EXPECT_EQ(RemoteRecords(), "1");
    });
}

// The test cluster of the start's own stopped or started by its case, asked on the case's socket
// (KYL_E2E_CLUSTER); false with the step failed when it was not done.
bool AskTheCase(const char* action)
{
    // The script's own waits are bounded below this (EndToEndRun.cpp).
    const std::string answer = e2e::requests::Ask(std::getenv("KYL_E2E_CLUSTER"), action, Ms(120000));
    EXPECT_EQ(answer, "done") << action;
    return answer == "done";
}

// The station opened from the menu in a start on a cluster of its own (KYL_E2E_CLUSTER);
// false, the step failed, when either is missing.
bool OpenStationOnTheOwnCluster(Station& station)
{
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return false;
    if (std::getenv("KYL_E2E_CLUSTER") == nullptr) {
        FailStep("the start has no cluster of its own");
        return false;
    }
    return true;
}

// A patient saved in remote mode straight on a cluster of the start's own, the cluster stopped
// and started again (the same port) while nobody touches the program, then the name typed over
// and saved. Then the cluster stopped and left down while a name is typed: every key stays in
// the field, no box; once it is back, that name is saved.
void RunRealRestart()
{
    Station station;
    if (!OpenStationOnTheOwnCluster(station))
        return;
    SaveAPatientBeforeTheCut(station);
    Step("the server stopped and started again while the program is idle", [&] {
        if (AskTheCase("stop")) {
            EXPECT_FALSE(guitest::WaitUntil([] { return false; }, Ms(2000)));
            AskTheCase("start");
        }
        // A few of the program's own rounds with nothing asked of it.
        EXPECT_FALSE(guitest::WaitUntil([] { return false; }, Ms(3000)));
    });
    TypeANameOverAndSave(station);
    Step("typed while the server is stopped, saved once it is started", [&] {
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        if (!AskTheCase("stop"))
            return;
        // No box while the server is stopped, and every key stays in the field.
        QuestionsSeen seen;
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Serveur arrete");
        EXPECT_TRUE(Await("the name typed", [&] { return Shown(name) == "Serveur arrete"; }, Ms(30000)))
            << Shown(name);
        EXPECT_FALSE(guitest::WaitUntil([&] { return !seen.seen.empty(); }, Ms(2000)))
            << testing::PrintToString(seen.seen);
        EXPECT_EQ(Shown(name), "Serveur arrete");
        if (!AskTheCase("start"))
            return;
        Answering([&] { use::Save(station); });
        EXPECT_TRUE(Await("the name typed while stopped on the server",
                          [] { return RemotePatients() == "Serveur arrete 1980-04-04"; }, Ms(30000)))
            << RemotePatients();
        EXPECT_EQ(seen.seen, std::vector<std::string>{});
        EXPECT_EQ(RemoteRecords(), "1");
    });
    Step("the station closed", [&] { use::CloseStation(station); });
}

// `text` typed with real keys at the focus, a key every 40 ms as a person types, without
// waiting for the program to take them: what the program does with a key comes while the next
// ones wait in the display's queue.
void TypeAsAPerson(const std::string& text)
{
    for (const char c : text) {
        wxUIActionSimulator().Text(std::string(1, c).c_str());
        guitest::WaitUntil([] { return false; }, Ms(40));
    }
}

// The stored patient's name typed over with real keys while the server is away (`away` asked
// of the case, then `back`): every key stays in the field, no box comes; once the server
// answers, the save stores the whole name and says nothing either.
void TypeWhileAwayThenSave(Station& station, const char* away, const char* back, const std::string& typed)
{
    auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
    if (!AskTheCase(away))
        return;
    QuestionsSeen seen;
    Click(name);
    Key('a', wxMOD_CONTROL);
    TypeAsAPerson(typed);
    EXPECT_TRUE(Await("the name typed", [&] { return Shown(name) == typed; }, Ms(30000))) << Shown(name);
    EXPECT_FALSE(guitest::WaitUntil([&] { return !seen.seen.empty(); }, Ms(3000)))
        << testing::PrintToString(seen.seen);
    EXPECT_EQ(Shown(name), typed);
    if (!AskTheCase(back))
        return;
    Answering([&] { use::Save(station); });
    EXPECT_TRUE(Await("the whole name on the server", [&] { return RemotePatients() == typed + " 1980-04-04"; },
                      Ms(30000)))
        << RemotePatients();
    EXPECT_EQ(Shown(name), typed);
    EXPECT_EQ(seen.seen, std::vector<std::string>{});
    EXPECT_EQ(RemoteRecords(), "1");
}

// The search run with the server's processes paused, Escape pressed while it waits: the
// failure is reported in the user's words with its retry (the key answers nothing), the list keeps
// the patient it showed, and no question whether to stop the program comes; once the
// processes go on, the server's return is reported.
void SearchWhileThePausedServerIsAway(Station& station)
{
    wxListCtrl& list = ResultList(station);
    Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
    ASSERT_TRUE(Await("the patient listed", [&] { return list.GetItemCount() == 1; }));
    if (!AskTheCase("pause"))
        return;
    QuestionsSeen seen;
    {
        LetThrough shown(&AnyMessageBox);
        ClickOnTheQuestion told(kGtkNo, Translated("Le serveur ne peut pas etre joint"));
        std::thread escape = e2e::KeyLater("Escape", Ms(2000));
        Click(AwaitLabelled(station.SearchSide(), Translated("Chercher")));
        EXPECT_TRUE(Await("the failed search told", [&] { return told.clicked; }, Ms(60000)))
            << testing::PrintToString(seen.seen);
        escape.join();
    }
    guitest::ProcessPendingEvents();
    ASSERT_FALSE(seen.seen.empty());
    EXPECT_EQ(seen.seen[0].rfind(Translated("Recherche impossible") + ": " +
                                     Translated("Le serveur ne peut pas etre joint"),
                                 0),
              0u)
        << seen.seen[0];
    EXPECT_FALSE(seen.Saw("arreter le programme")) << testing::PrintToString(seen.seen);
    EXPECT_EQ(list.GetItemCount(), 1) << "the list emptied by a failed search";
    // The server's absence was reported: its return is reported too, once.
    LetThrough shown(&AnyMessageBox);
    ClickOnTheQuestion back(kGtkOk, Translated("La connexion au serveur est retablie."));
    if (AskTheCase("resume")) {
        EXPECT_TRUE(Await("the return said", [&] { return back.clicked; }, Ms(30000)));
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(seen.seen.size(), 2u) << testing::PrintToString(seen.seen);
}

// The station's save button pressed while the server is away (`away` done first): one box,
// the save's own, offering "Reessayer", within `bound` of the click (a server that stopped
// answering is given up after its silence's bound); the server brought back (`back`) while
// the box is up and "Reessayer" clicked: the record stored once, and nothing more is shown.
void SaveWhileAwayThenRetry(Station& station, const std::function<bool()>& away, const std::function<bool()>& back,
                            Ms bound = Ms(10000))
{
    if (!away())
        return;
    QuestionsSeen seen;
    std::string yes;
    bool returned = false;
    const auto clicked = std::chrono::steady_clock::now();
    Ms waited{0};
    {
        LetThrough shown(&AnyMessageBox);
        ClickOnTheQuestion told(kGtkYes, Translated("Le serveur ne peut pas etre joint"));
        told.onScreen = [&](wxMessageDialog& box) {
            waited = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - clicked);
            yes = box.GetYesLabel().utf8_string();
            returned = back();
        };
        use::Save(station);
        EXPECT_TRUE(Await("the failure said and retried", [&] { return told.clicked; }, Ms(60000)))
            << testing::PrintToString(seen.seen);
        guitest::ProcessPendingEvents();
    }
    if (!returned)
        return;
    std::fprintf(stderr, "[e2e] the save's box came %lld ms after the click\n", static_cast<long long>(waited.count()));
    EXPECT_LE(waited, bound) << "the program held the save past the server's bound";
    EXPECT_EQ(yes, Translated("Reessayer"));
    // Nothing comes after the retry that stored the record: neither a second box for the
    // same cause nor the server's return, which the retry showed.
    EXPECT_FALSE(guitest::WaitUntil([&] { return seen.seen.size() > 1; }, Ms(4000)));
    ASSERT_EQ(seen.seen.size(), 1u) << testing::PrintToString(seen.seen);
    EXPECT_EQ(seen.seen[0].rfind(Translated("Enregistrement impossible") + ": " +
                                     Translated("Le serveur ne peut pas etre joint") + " : " +
                                     Translated("les changements n'ont pas ete enregistres"),
                                 0),
              0u)
        << seen.seen[0];
    EXPECT_EQ(seen.mostUp, 1u);
}

// A patient saved in remote mode straight on a cluster of the start's own; its name typed over
// and saved while the cluster is stopped, then a new patient typed and saved while it is
// stopped again: each time one box with "Reessayer", the cluster started while it is up, and
// "Reessayer" stores the record once, read back with psql.
void RunSavedWhileStopped()
{
    Station station;
    if (!OpenStationOnTheOwnCluster(station))
        return;
    SaveAPatientBeforeTheCut(station);
    Step("a stored patient saved while the server is stopped, retried once it is started", [&] {
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Arret stocke");
        Await("the name typed", [&] { return Shown(name) == "Arret stocke"; });
        SaveWhileAwayThenRetry(station, [] { return AskTheCase("stop"); }, [] { return AskTheCase("start"); });
        EXPECT_TRUE(Await("the name on the server", [] { return RemotePatients() == "Arret stocke 1980-04-04"; }))
            << RemotePatients();
        EXPECT_EQ(RemoteRecords(), "1");
        EXPECT_EQ(Shown(name), "Arret stocke");
    });
    Step("a new patient saved while the server is stopped, retried once it is started", [&] {
        Mend(NewPatient(station, "Arret nouveau"), "05/05/1985");
        SaveWhileAwayThenRetry(station, [] { return AskTheCase("stop"); }, [] { return AskTheCase("start"); });
        const auto patients = [] {
            std::vector<std::string> stored = StoredHere();
            std::sort(stored.begin(), stored.end());
            return stored;
        };
        const std::vector<std::string> both{"Arret nouveau 1985-05-05", "Arret stocke 1980-04-04"};
        EXPECT_TRUE(Await("the new patient on the server", [&] { return patients() == both; }))
            << RemotePatients();
        EXPECT_EQ(RemoteRecords(), "2") << "stored twice";
        // A save now writes nothing more: the record the retry made is the one shown.
        Answering([&] { use::Save(station); });
        EXPECT_EQ(RemoteRecords(), "2");
    });
    Step("the station closed", [&] { use::CloseStation(station); });
}

// A patient saved in remote mode on a cluster of the start's own, through the proxy; the server
// then made silent with its connections kept, first with its processes paused, then with the
// proxy holding every answer: each time the stored patient's name typed over and saved, and a
// new patient typed and saved, each save answered by one box with "Reessayer" within the
// silence's bound; the server answering again while the box is up, "Reessayer" stores the
// record once, with what was typed, read back with SQL.
void RunSavedWhileSilent()
{
    Station station;
    if (!OpenStationOnTheOwnCluster(station))
        return;
    LoopbackProxy* proxy = CurrentStart().proxy;
    if (proxy == nullptr)
        return FailStep("the start has no proxy in front of the server");
    SaveAPatientBeforeTheCut(station);
    // 12 s without a byte, then 2 s for the server to take a connection; the rest is a loaded
    // machine's.
    const Ms bound(22000);
    struct Silence {
        const char* how;
        std::function<bool()> away;
        std::function<bool()> back;
        const char* stored;
        const char* created;
        const char* born;
    };
    const Silence silences[] = {
        {"the server's processes paused", [] { return AskTheCase("pause"); }, [] { return AskTheCase("resume"); },
         "Pause stocke", "Pause nouveau", "05/05/1985"},
        {"the proxy holding every answer", [proxy] { return proxy->SetSilent(true), true; },
         [proxy] { return proxy->SetSilent(false), true; }, "Muet stocke", "Muet nouveau", "06/06/1986"},
    };
    // The names the server stores, "name yyyy-mm-dd", sorted.
    std::vector<std::string> expected;
    const auto stored = [&] {
        std::vector<std::string> patients = StoredHere();
        std::vector<std::string> sorted = expected;
        std::sort(patients.begin(), patients.end());
        std::sort(sorted.begin(), sorted.end());
        return patients == sorted;
    };
    std::string shownDate = "1980-04-04";
    for (const Silence& silence : silences) {
        Step(std::string("a stored patient saved with ") + silence.how + ", retried once it answers", [&] {
            auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
            Click(name);
            Key('a', wxMOD_CONTROL);
            Type(silence.stored);
            Await("the name typed", [&] { return Shown(name) == silence.stored; });
            SaveWhileAwayThenRetry(station, silence.away, silence.back, bound);
            EXPECT_EQ(Shown(name), silence.stored) << "the typing lost";
            // The record shown is renamed, not added.
            if (expected.empty())
                expected.push_back(std::string(silence.stored) + " " + shownDate);
            else
                expected.back() = std::string(silence.stored) + " " + shownDate;
            EXPECT_TRUE(Await("the name on the server", stored)) << RemotePatients();
            EXPECT_EQ(RemoteRecords(), std::to_string(expected.size())) << "stored twice";
        });
        Step(std::string("a new patient saved with ") + silence.how + ", retried once it answers", [&] {
            Mend(NewPatient(station, silence.created), silence.born);
            SaveWhileAwayThenRetry(station, silence.away, silence.back, bound);
            EXPECT_EQ(Shown(Entry<wxTextCtrl>(station.RecordSide(), n::kName)), silence.created) << "the typing lost";
            const std::string born = silence.born;
            shownDate = born.substr(6, 4) + "-" + born.substr(3, 2) + "-" + born.substr(0, 2);
            expected.push_back(std::string(silence.created) + " " + shownDate);
            EXPECT_TRUE(Await("the new patient on the server", stored)) << RemotePatients();
            EXPECT_EQ(RemoteRecords(), std::to_string(expected.size())) << "stored twice";
            // A save now writes nothing more: the record the retry made is the one shown.
            Answering([&] { use::Save(station); });
            EXPECT_EQ(RemoteRecords(), std::to_string(expected.size()));
        });
    }
    Step("the station closed", [&] { use::CloseStation(station); });
}

// A patient saved in remote mode straight on a cluster of the start's own; then, before any
// other edit of the start, its name typed over while the cluster is stopped, and saved once it
// is started; then typed over while its processes are paused, and saved once they go on. Last,
// a search while the processes are paused.
void RunTypedWhileAway()
{
    Station station;
    if (!OpenStationOnTheOwnCluster(station))
        return;
    SaveAPatientBeforeTheCut(station);
    Step("typed while the server is stopped, saved once it is started",
         [&] { TypeWhileAwayThenSave(station, "stop", "start", "Away typed aw1"); });
    Step("typed while the server's processes are paused, saved once they go on",
         [&] { TypeWhileAwayThenSave(station, "pause", "resume", "Pause typed ps2"); });
    Step("a search while the server's processes are paused", [&] { SearchWhileThePausedServerIsAway(station); });
    Step("the station closed", [&] { use::CloseStation(station); });
}

// A patient saved in remote mode through the proxy, then the server's connections ended while
// nobody touches the program (a server restarted at the same port), then the stored patient's
// name typed over with real keys and saved: every key is stored, and no box comes. Then the
// server away at a save: reported, the typed name kept, and once the server is back the program
// says so once by itself; the next save stores the name. Last, a name typed while the server
// is away stays whole in its field and is stored by the save once it is back.
void RunIdleRestart()
{
    Station station;
    LoopbackProxy* proxy = OpenStationBehindTheProxy(station);
    if (proxy == nullptr)
        return;
    SaveAPatientBeforeTheCut(station);
    Step("the server restarted while the program is idle", [&] {
        proxy->GoDown();
        proxy->SetDown(false);
        // A few of the program's own rounds with nothing asked of it.
        EXPECT_FALSE(guitest::WaitUntil([] { return false; }, Ms(3000)));
    });
    TypeANameOverAndSave(station);
    Step("the server away at a save, then back while the program is idle", [&] {
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Pendant coupure");
        Await("the name typed", [&] { return Shown(name) == "Pendant coupure"; });
        proxy->GoDown();
        QuestionsSeen seen;
        LetThrough shown(&AnyMessageBox);
        {
            ClickOnTheQuestion told(kGtkNo, Translated("Le serveur ne peut pas etre joint"));
            use::Save(station);
            EXPECT_TRUE(Await("the server's absence said", [&] { return told.clicked; }, Ms(30000)));
        }
        guitest::ProcessPendingEvents();
        EXPECT_EQ(Shown(name), "Pendant coupure");
        ClickOnTheQuestion back(kGtkOk, Translated("La connexion au serveur est retablie."));
        // Nothing to say while the server is away.
        EXPECT_FALSE(guitest::WaitUntil([&] { return back.clicked; }, Ms(4000)));
        proxy->SetDown(false);
        EXPECT_TRUE(Await("the return said with nobody at the program", [&] { return back.clicked; }, Ms(30000)));
        // Reported once.
        EXPECT_FALSE(guitest::WaitUntil([] { return false; }, Ms(3000)));
        ASSERT_EQ(seen.seen.size(), 2u) << testing::PrintToString(seen.seen);
        EXPECT_EQ(seen.seen[1].rfind(Translated("Connexion retablie") + ": ", 0), 0u) << seen.seen[1];
        EXPECT_LE(seen.mostUp, 1u) << "two boxes at once";
        EXPECT_EQ(Shown(name), "Pendant coupure");
        Answering([&] { use::Save(station); });
        EXPECT_TRUE(Await("the name typed meanwhile on the server",
                          [] { return RemotePatients() == "Pendant coupure 1980-04-04"; }))
            << RemotePatients();
    });
    Step("typed while the server is away, saved once it is back", [&] {
        auto& name = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
        proxy->GoDown();
        QuestionsSeen seen;
        LetThrough shown(&AnyMessageBox);
        Click(name);
        Key('a', wxMOD_CONTROL);
        Type("Sans serveur");
        // Every key stays in the field, none taken by a box.
        EXPECT_TRUE(Await("the name typed", [&] { return Shown(name) == "Sans serveur"; }));
        EXPECT_FALSE(guitest::WaitUntil([&] { return !seen.seen.empty(); }, Ms(2000)))
            << testing::PrintToString(seen.seen);
        proxy->SetDown(false);
        Answering([&] { use::Save(station); });
        EXPECT_TRUE(Await("the name typed while away on the server",
                          [] { return RemotePatients() == "Sans serveur 1980-04-04"; }))
            << RemotePatients();
        EXPECT_EQ(seen.seen, std::vector<std::string>{});
    });
    Step("the station closed", [&] { use::CloseStation(station); });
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

void RemoteRefusals()
{
    refused::RunRemoteRefusals();
}

void RemotePartialSaveOfTwoRecords()
{
    refused::RunRemotePartialSaveOfTwoRecords();
}

void ProgramCloses()
{
    refused::RunProgramCloses();
}

void RefusedDatesFocusAndSearches()
{
    refused::RunFocusAndSearches();
}

void RefusedDatesInTheContainer()
{
    refused::RunInTheContainer();
}

void PathsOut()
{
    refused::RunPathsOut();
}

void CardStraightFromTheMenu()
{
    refused::RunCardStraightFromTheMenu();
}

void CopyAndRemovalOverARefusedDate()
{
    refused::RunCopyAndRemoval();
}

void SaveFailures()
{
    refused::RunSaveFailures();
}

void FailurePaths()
{
    refused::RunFailurePaths();
}

void FailureSignal()
{
    refused::RunFailureSignal();
}

void SignalOverAStoredRecord()
{
    refused::RunSignalOverAStoredRecord();
}

void RemoteSignal()
{
    refused::RunRemoteSignal();
}

void StartInADesktopSession(const std::function<void()>& start)
{
    refused::RunStartInADesktopSession(start);
}

void Logout()
{
    refused::RunLogout();
}

void StartInAGnomeSession(const std::function<void()>& start)
{
    refused::RunStartInAGnomeSession(start);
}

void GnomeLogout()
{
    refused::RunGnomeLogout();
}

void StartWithAViewsNameTaken(const std::function<void()>& start)
{
    refused::RunStartWithAViewsNameTaken(start);
}

void AfterAQueuedCallsFailure()
{
    refused::RunAfterAQueuedCallsFailure();
}

void LostCommitReadWhileIdle()
{
    refused::RunLostCommitReadWhileIdle();
}

void IdleRestart()
{
    refused::RunIdleRestart();
}

void RealRestart()
{
    refused::RunRealRestart();
}

void TypedWhileAway()
{
    refused::RunTypedWhileAway();
}

void SavedWhileStopped()
{
    refused::RunSavedWhileStopped();
}

void SavedWhileSilent()
{
    refused::RunSavedWhileSilent();
}

}  // namespace e2e
