// A user's starts: the records entered, found, edited and exported through the windows the
// designer made (start 2), and what the next start finds of them (start 3).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/generic/calctrlg.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/History/HistoryViewer.h"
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
namespace e2e::use {

namespace {

namespace n = names;
namespace fs = std::filesystem;
using ConfigurableWindow::HistoryViewer;
using ConfigurableWindow::TabbedSearchElement;

// What the user enters for each patient, beside the name.
struct Patient_t {
    const char* name;
    int day, month, year;
    int weight;
    const char* group;
};
const Patient_t kPatients[] = {
    {n::kPatientNames[0], 15, 3, 1962, 72, n::kGroupValues[0]},
    {n::kPatientNames[1], 2, 11, 1975, 64, n::kGroupValues[1]},
    {n::kPatientNames[2], 28, 6, 1990, 81, n::kGroupValues[2]},
};

std::string Text(const wxString& text)
{
    return text.utf8_string();
}

std::string Translated(const char* text)
{
    return Text(wxString(TranslatedString(text)));
}

}  // namespace

TabbedSearchElement* TabsIn(wxWindow& window)
{
    const std::vector<TabbedSearchElement*> found = guitest::All<TabbedSearchElement>(&window);
    return found.empty() ? nullptr : found.front();
}

std::string Describe(const wxRect& rect)
{
    return std::to_string(rect.width) + "x" + std::to_string(rect.height) + " at " + std::to_string(rect.x) + "," +
           std::to_string(rect.y);
}

// What in `window` (shown, below it) is given less than its least size, or lies partly outside
// what its parents show of it (`shows`: the screen area left by the parents' client areas).
void CutBelow(wxWindow& window, const wxRect& shows, std::vector<std::string>& cuts)
{
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const std::string name = Text(child->GetClassInfo()->GetClassName()) + " \"" + Text(child->GetName()) + "\"";
        const wxSize least = child->GetEffectiveMinSize();
        const wxRect rect = child->GetScreenRect();
        if (least.x > rect.width || least.y > rect.height)
            cuts.push_back(name + " needs " + std::to_string(least.x) + "x" + std::to_string(least.y) + ", given " +
                           Describe(rect));
        else if (!shows.Contains(rect))
            cuts.push_back(name + " at " + Describe(rect) + " shows only within " + Describe(shows));
        wxRect inner(child->ClientToScreen(wxPoint(0, 0)), child->GetClientSize());
        CutBelow(*child, inner.Intersect(shows), cuts);
    }
}

// The display's work area that `window` is on.
wxRect WorkArea(const wxWindow& window)
{
    const int display = wxDisplay::GetFromWindow(&window);
    return wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
}

// Mended: a window opened from a menu with no stored geometry came at the toolkit's default
// size (398 x 225), cutting the station; it opens as large as its content asks, within the
// display, or as large as it was closed.
void ExpectShownWhole(wxTopLevelWindow& frame)
{
    const wxRect area = WorkArea(frame);
    EXPECT_TRUE(area.Contains(frame.GetRect())) << "the window at " << frame.GetRect().x << "," << frame.GetRect().y
                                               << " " << frame.GetSize().x << "x" << frame.GetSize().y;
    std::vector<std::string> cuts;
    Await("the station laid out whole", [&] {
        cuts.clear();
        CutBelow(frame, wxRect(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize()), cuts);
        return cuts.empty();
    }, Ms(3000));
    for (const std::string& cut : cuts)
        ADD_FAILURE() << "cut in a window of " << frame.GetSize().x << "x" << frame.GetSize().y << ": " << cut;
}

// Mended: opened first, with no stored place, the station stood in the screen's top-left
// corner whatever the main window's place; it opens centred on the main window, as far as the
// display's edges let it.
void ExpectOverMainWindow(wxTopLevelWindow& frame)
{
    const wxRect main = MainFrame().GetRect();
    const wxRect shown = frame.GetRect();
    const wxRect area = WorkArea(frame);
    const auto centred = [](int start, int length, int size, int areaStart, int areaLength) {
        const int at = start + (length - size) / 2;
        return std::max(areaStart, std::min(at, areaStart + areaLength - size));
    };
    const wxPoint expected(centred(main.x, main.width, shown.width, area.x, area.width),
                           centred(main.y, main.height, shown.height, area.y, area.height));
    // Halves of odd sizes round either way.
    EXPECT_LE(std::abs(shown.x - expected.x), 2) << "the window " << Describe(shown)
                                                 << " is not centred on the main window " << Describe(main);
    EXPECT_LE(std::abs(shown.y - expected.y), 2) << "the window " << Describe(shown)
                                                 << " is not centred on the main window " << Describe(main);
}

// The same as the X server shows the two frames (a window manager's frames, where one runs),
// once the window manager's answers to the asked place and size have come, that is once
// neither frame moved nor changed size for a second: the station's centre lies inside the main
// window's frame and, unless the main window stands there too, the station is not in the
// screen's top-left corner.
void ExpectPlacedOverMainWindow(wxTopLevelWindow& frame)
{
    xtest::Display_t server;
    const std::string mainTitle = Text(MainFrame().GetTitle());
    const std::string title = Text(frame.GetTitle());
    const auto look = [&] {
        std::pair<std::optional<wxRect>, std::optional<wxRect>> frames;
        for (const xtest::Shown_t& shown : server.ShownWindows(::getpid())) {
            const wxRect rect(shown.x, shown.y, shown.width, shown.height);
            if (shown.title == mainTitle)
                frames.first = rect;
            else if (shown.title == title)
                frames.second = rect;
        }
        return frames;
    };
    std::pair<std::optional<wxRect>, std::optional<wxRect>> seen;
    int still = 0;
    auto next = std::chrono::steady_clock::now();
    Await("both frames held still on the X server", [&] {
        if (still >= 10 || std::chrono::steady_clock::now() < next)
            return still >= 10;
        next += Ms(100);
        const auto now = look();
        still = now.first && now.second && now == seen ? still + 1 : 0;
        seen = now;
        return still >= 10;
    });
    if (!seen.first || !seen.second)
        return FailStep("the X server shows no frame titled \"" + (seen.first ? title : mainTitle) + "\"");
    const wxRect& main = *seen.first;
    const wxRect& station = *seen.second;
    const wxPoint centre(station.x + station.width / 2, station.y + station.height / 2);
    EXPECT_TRUE(main.Contains(centre)) << "the frame " << Describe(station) << " of \"" << title
                                       << "\" has its centre outside the main window's frame " << Describe(main);
    if (main.GetTopLeft() != wxPoint(0, 0)) {
        EXPECT_NE(station.GetTopLeft(), wxPoint(0, 0))
            << "\"" << title << "\" " << Describe(station) << " stands in the screen's corner, the main window "
            << Describe(main);
    }
}

// The size the user gives the station.
const wxSize kEnlarged(1200, 900);

// Cabinet > Patients, as the designer made it, and the frame it opens; `first` when it opens
// for the first time (no stored geometry).
Station OpenStation(bool first)
{
    Station station;
    ChooseMenu(MainFrame(), n::kMenu, n::kMenuEntry);
    Await("the window \"" + std::string(n::kStationTitle) + "\" with its search station", [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            if (top == nullptr || top == &MainFrame() || !top->IsShownOnScreen())
                continue;
            if (TabbedSearchElement* tabs = TabsIn(*top)) {
                station = {top, tabs, wxSize()};
                return station.Current() != nullptr && station.Current()->GetSearchSide() != nullptr;
            }
        }
        return false;
    });
    if (station.frame == nullptr)
        throw std::runtime_error("the station did not open");
    EXPECT_EQ(Text(station.frame->GetTitle()), n::kStationTitle);
    ExpectShownWhole(*station.frame);
    if (first) {
        ExpectOverMainWindow(*station.frame);
        ExpectPlacedOverMainWindow(*station.frame);
    }
    station.opened = station.frame->GetSize();
    // The user enlarges it for the searches (bare Xvfb has no window manager to drag its border),
    // on screen: moved first where the border can be dragged that far.
    const wxSize size = kEnlarged;
    const wxRect area = WorkArea(*station.frame);
    const wxPoint at(std::max(area.x, std::min(station.frame->GetPosition().x, area.GetRight() + 1 - size.x)),
                     std::max(area.y, std::min(station.frame->GetPosition().y, area.GetBottom() + 1 - size.y)));
    station.frame->SetSize(wxRect(at, size));
    Await("the station enlarged", [&] { return station.frame->GetSize() == size; });
    station.frame->Layout();
    guitest::ProcessPendingEvents();
    return station;
}

wxTopLevelWindow& OpenCard()
{
    ChooseMenu(MainFrame(), n::kMenu, n::kMenuEntry);
    wxTopLevelWindow* card = nullptr;
    Await("the patient's window opened from the menu", [&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            if (top != nullptr && top != &MainFrame() && top->IsShownOnScreen() &&
                FindAfterCaption(*top, n::kName) != nullptr)
                card = top;
        }
        return card != nullptr;
    });
    if (card == nullptr)
        throw std::runtime_error("the menu entry opened no patient's window");
    return *card;
}

// The entry `name` of the station shown, through its picture button (which draws the name).
void ShowEntry(Station& station, const char* name)
{
    const auto& entries = station.tabs->GetEntries();
    const auto& buttons = station.tabs->GetButtons();
    for (uint32_t i = 0; i < entries.GetSize() && i < buttons.GetSize(); ++i) {
        if (Text(wxString(entries.GetElement(i).name)) != name)
            continue;
        if (station.tabs->GetCurrentEntry() != static_cast<int32_t>(i))
            Click(*buttons.GetElement(i));
        Await(std::string("the entry \"") + name + "\" shown", [&] {
            return station.tabs->GetCurrentEntry() == static_cast<int32_t>(i) && station.Current() != nullptr &&
                   station.SearchSide().IsShownOnScreen();
        });
        return;
    }
    throw std::runtime_error(std::string("no entry \"") + name + "\" in the station");
}

// Closes the station's frame by its close box and waits until it is gone. The frame saves
// every window it holds; the records were saved by their panes and its search windows store
// nothing, so it asks nothing.
void CloseStation(Station& station)
{
    wxTopLevelWindow* frame = station.frame;
    Answering([&] { frame->Close(); });
    Await("the station's frame closed", [&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (window == frame)
                return false;
        return true;
    });
}

// The text an entry shows, whatever its kind.
std::string Shown(wxWindow& control)
{
    if (auto* choice = dynamic_cast<wxChoice*>(&control))
        return Text(choice->GetStringSelection());
    if (auto* combo = dynamic_cast<wxComboBox*>(&control))
        return Text(combo->GetValue());
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(&control))
        return std::to_string(spin->GetValue());
    if (auto* date = dynamic_cast<DayFirstDatePicker*>(&control))
        return Text(date->GetTextCtrl()->GetValue());
    if (auto* text = dynamic_cast<wxTextEntry*>(&control))
        return Text(text->GetValue());
    return Text(control.GetLabel());
}

// `item` chosen in a drop-down list (a choice or a combo box) as the toolkit reports a choice.
void Pick(wxWindow& control, const std::string& item)
{
    auto* items = dynamic_cast<wxItemContainer*>(&control);
    const int index = items != nullptr ? items->FindString(wxString::FromUTF8(item), true) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        return FailStep("\"" + item + "\" is not in the list");
    items->SetSelection(index);
    wxCommandEvent event(dynamic_cast<wxComboBox*>(&control) != nullptr ? wxEVT_COMBOBOX : wxEVT_CHOICE,
                         control.GetId());
    event.SetEventObject(&control);
    event.SetInt(index);
    event.SetString(wxString::FromUTF8(item));
    control.ProcessWindowEvent(event);
    guitest::ProcessPendingEvents();
    EXPECT_EQ(Shown(control), item);
}

// A date as it is typed and shown: day first, "jj/mm/aaaa".
std::string DayFirst(int day, int month, int year)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    return text;
}

void TypeDate(wxWindow& control, int day, int month, int year)
{
    TypeInto(control, DayFirst(day, month, year));
}

// The report list of `side` (the search window's result list).
wxListCtrl& ResultList(wxWindow& side)
{
    wxListCtrl* list = nullptr;
    if (!Await("the result list", [&] {
            const std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&side);
            list = lists.empty() ? nullptr : lists.front();
            return list != nullptr && list->IsShownOnScreen();
        }))
        throw std::runtime_error("no result list");
    return *list;
}

std::vector<std::string> Column(wxListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (long line = 0; line < list.GetItemCount(); ++line)
        texts.push_back(Text(list.GetItemText(line, column)));
    return texts;
}

// A click (or a double click) on line `line` of `list`, by the pointer; the caller waits for
// what it does.
void ClickLine(wxListCtrl& list, long line, bool twice)
{
    // Where the list itself places the line, as its hit test says: in the area of its lines,
    // the tallest of its children (the other is the header).
    wxWindow* area = &list;
    for (wxWindow* child : list.GetChildren())
        if (area == &list || child->GetSize().GetHeight() > area->GetSize().GetHeight())
            area = child;
    std::optional<wxPoint> at;
    const wxSize size = area->GetClientSize();
    for (int y = 1; y < size.GetHeight() && !at; y += 2) {
        int flags = 0;
        if (list.HitTest(wxPoint(10, y), flags) == line && (flags & wxLIST_HITTEST_ONITEM) != 0)
            at = wxPoint(10, y + 3);
    }
    if (!at)
        return FailStep("line " + std::to_string(line) + " of the list is not shown");
    wxUIActionSimulator input;
    input.MouseMove(area->ClientToScreen(*at));
    guitest::ProcessPendingEvents();
    if (twice)
        input.MouseDblClick();
    else
        input.MouseClick();
    guitest::ProcessPendingEvents();
}

// Runs the search of the station's current search window, with `text` in its "Nom" entry
// when given (empty: the entry emptied), and waits for the lines of `expected` names, in any
// order.
void Search(Station& station, const std::optional<std::string>& text, std::vector<std::string> expected)
{
    if (text.has_value()) {
        TypeInto(Entry(station.SearchSide(), n::kName), *text);
        if (text->empty())
            Key(WXK_BACK);
    }
    Click(AwaitLabelled(station.SearchSide(), "Chercher"));
    wxListCtrl& list = ResultList(station.SearchSide());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> shown;
    Await("the result list to show the searched patients", [&] {
        shown = Column(list, 0);
        std::sort(shown.begin(), shown.end());
        return shown == expected;
    });
    EXPECT_EQ(shown, expected) << "searched \"" << text.value_or("(no criterion)") << "\"";
}

// Activates the line of `name` in the result list; the record side then shows that record.
void OpenRecord(Station& station, const std::string& name)
{
    wxListCtrl& list = ResultList(station.SearchSide());
    const std::vector<std::string> names = Column(list, 0);
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return FailStep("no line \"" + name + "\" in the result list");
    // Picked as a user does: the line clicked, then activated with the return key.
    const long line = found - names.begin();
    ClickLine(list, line, false);
    Await("the line of " + name + " selected", [&] { return list.GetItemState(line, wxLIST_STATE_SELECTED) != 0; });
    Key(WXK_RETURN);
    Await("the record of " + name + " shown", [&] { return Shown(Entry(station.RecordSide(), n::kName)) == name; });
}

void Save(Station& station)
{
    Click(AwaitLabelled(station.RecordSide(), n::kSaveButton));
}

namespace {

// What the record side shows of a patient: name, birth date, weight, group, partner.
std::vector<std::string> ShownPatient(Station& station)
{
    wxWindow& side = station.RecordSide();
    return {Shown(Entry(side, n::kName)), Shown(Entry(side, n::kBirth)), Shown(Entry(side, n::kWeight)),
            Shown(Entry(side, n::kGroup)), Shown(Entry(side, n::kAttending))};
}

std::vector<std::string> Expected(const Patient_t& patient, const char* name)
{
    return {name, DayFirst(patient.day, patient.month, patient.year), std::to_string(patient.weight), patient.group,
            n::kDoctor};
}

// "Historique" on the record side: the viewer lists the values of the name, newest first,
// each with its time and user; `values` are what it must show, newest first.
void CheckHistory(Station& station, const std::vector<std::string>& values)
{
    InModal<HistoryViewer>([&] { Click(AwaitLabelled(station.RecordSide(), n::kHistoryButton)); },
                           [&](HistoryViewer& viewer) {
        const std::vector<wxListCtrl*> lists = guitest::All<wxListCtrl>(&viewer);
        const std::vector<wxTextCtrl*> texts = guitest::All<wxTextCtrl>(&viewer);
        if (lists.size() < 2 || texts.empty()) {
            viewer.Close();
            return FailStep("the history viewer has not its lists");
        }
        wxListCtrl& fields = *lists[0];
        wxListCtrl& history = *lists[1];
        EXPECT_EQ(Column(fields, 0), std::vector<std::string>{n::kName}) << "the fields that keep their history";
        Await("the history of the name", [&] { return history.GetItemCount() == static_cast<int>(values.size()); });
        const std::string today = Text(wxDateTime::Today().Format("%d-%m-%Y"));
        std::vector<std::string> shown;
        for (long line = 0; line < history.GetItemCount(); ++line) {
            const std::string time = Text(history.GetItemText(line, 0));
            EXPECT_EQ(time.substr(0, today.size()), today) << "the time of change " << line;
            EXPECT_EQ(time.size(), today.size() + 6) << time << ": a day, then hours and minutes";
            ClickLine(history, line, false);
            Await("the value of change " + std::to_string(line), [&] {
                return Text(texts[0]->GetValue()) == values[static_cast<size_t>(line)];
            });
            shown.push_back(Text(texts[0]->GetValue()));
            EXPECT_EQ(Text(history.GetItemText(line, 1)), n::kUser) << "the user of change " << line;
        }
        EXPECT_EQ(shown, values);
        viewer.Close();
    });
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CsvCell(const std::string& text)
{
    std::string cell = "\"";
    for (char c : text) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + "\"";
}

// The run's one doctor entered and found.
void EnterDoctor(Station& station)
{
    ShowEntry(station, n::kDoctorsEntry);
    Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
    TypeInto(Entry(station.RecordSide(), n::kDoctorName), n::kDoctor);
    Save(station);
    Search(station, std::nullopt, {n::kDoctor});
}

void Use()
{
    Station station;
    Step("the station opened from the menu", [&] { station = OpenStation(true); });
    if (station.frame == nullptr)
        return;

    Step("the doctor entered", [&] { EnterDoctor(station); });

    ShowEntry(station, n::kPatientsEntry);
    for (const Patient_t& patient : kPatients) {
        Step(std::string("the patient ") + patient.name + " entered", [&] {
            Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
            wxWindow& side = station.RecordSide();
            Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
            TypeInto(Entry(side, n::kName), patient.name);
            TypeDate(Entry(side, n::kBirth), patient.day, patient.month, patient.year);
            TypeInto(Entry(side, n::kWeight), std::to_string(patient.weight));
            Pick(Entry(side, n::kGroup), patient.group);
            Pick(Entry(side, n::kAttending), n::kDoctor);
            // The focus leaves the last typed entry, which writes what it holds.
            Click(Entry(side, n::kName));
            EXPECT_EQ(ShownPatient(station), Expected(patient, patient.name));
            Save(station);
            if (patient.name == n::kPatientNames[0])
                SaveScreenshots("first steps a record saved");
        });
    }

    Step("the phonetic search", [&] {
        // The name's search entry carries the check box choosing phonetic matching.
        auto* entry = dynamic_cast<ConfigurableWindow::TextEntry*>(&Entry(station.SearchSide(), n::kName));
        auto* phonetic = entry != nullptr ? dynamic_cast<wxCheckBox*>(entry->GetButtonPtr()) : nullptr;
        ASSERT_NE(phonetic, nullptr) << "the name's search entry has no phonetic check box";
        // Ticked from the first opening on, in either mode.
        EXPECT_TRUE(phonetic->GetValue()) << "the phonetic box starts unticked";
        if (!phonetic->GetValue())
            Click(*phonetic);
        EXPECT_TRUE(phonetic->GetValue());
        // A date typed there has no sound to compare: sought as typed, no name holds it.
        Search(station, std::string("02/02/1980"), {});
        Search(station, n::kSearchText, {n::kPatientNames[0]});
        OpenRecord(station, n::kPatientNames[0]);
        EXPECT_EQ(ShownPatient(station), Expected(kPatients[0], n::kPatientNames[0]));
    });

    Step("the name edited", [&] {
        TypeInto(Entry(station.RecordSide(), n::kName), n::kEditedName);
        Save(station);
        Search(station, n::kEditedName, {n::kEditedName});
    });

    Step("the history of the name", [&] { CheckHistory(station, {n::kEditedName, n::kPatientNames[0]}); });

    Step("the list exported as CSV", [&] {
        Search(station, "", {n::kEditedName, n::kPatientNames[1], n::kPatientNames[2]});
        const fs::path file = CurrentStart().output / n::kCsvFile;
        Answering([&] { Click(AwaitLabelled(station.SearchSide(), "Exporter")); }, guitest::ChooseFile(file.string()),
                  shelltest::MessageWith(Text(wxMessageBoxCaptionStr), Translated("Le fichier a ete correctement genere !")));
        // The lines in the order the search gave them: the records' order of entry.
        std::string expected = CsvCell(n::kName) + ";" + CsvCell(n::kGroup);
        for (const Patient_t& patient : kPatients)
            expected += "\n" + CsvCell(patient.name == n::kPatientNames[0] ? n::kEditedName : patient.name) + ";" +
                        CsvCell(patient.group);
        EXPECT_EQ(FileBytes(file), expected);
    });

    Step("the station closed", [&] { CloseStation(station); });

    Step("the patients written to a workbook by the plug-in's command", [&] {
        const fs::path file = CurrentStart().output / n::kWorkbookFile;
        Answering([&] { ChooseMenu(MainFrame(), Translated("Modules"), n::kExportCommand); },
                  guitest::ChooseFile(file.string()));
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    });
}

void Check()
{
    Station station;
    Step("the menu entry opens the station again", [&] { station = OpenStation(); });
    if (station.frame == nullptr)
        return;

    Step("the doctor is there", [&] {
        ShowEntry(station, n::kDoctorsEntry);
        Search(station, std::nullopt, {n::kDoctor});
    });

    ShowEntry(station, n::kPatientsEntry);
    Step("the patients, their fields and partner are there", [&] {
        Search(station, "", {n::kEditedName, n::kPatientNames[1], n::kPatientNames[2]});
        for (const Patient_t& patient : kPatients) {
            const char* name = patient.name == n::kPatientNames[0] ? n::kEditedName : patient.name;
            OpenRecord(station, name);
            EXPECT_EQ(ShownPatient(station), Expected(patient, name));
        }
        SaveScreenshots("first steps the records found again");
    });

    Step("the history of the name is there", [&] {
        OpenRecord(station, n::kEditedName);
        CheckHistory(station, {n::kEditedName, n::kPatientNames[0]});
    });

    Step("the station closed", [&] { CloseStation(station); });
}

// The README's one patient: its name and a date of birth.
const Patient_t& ReadmePatient()
{
    return kPatients[0];
}

std::vector<std::string> ReadmeShown(Station& station)
{
    return {Shown(Entry(station.RecordSide(), n::kName)), Shown(Entry(station.RecordSide(), n::kBirth))};
}

std::vector<std::string> ReadmeExpected()
{
    const std::vector<std::string> all = Expected(ReadmePatient(), ReadmePatient().name);
    return {all[0], all[1]};
}

// README step 8: Cabinet > Patients, "Nouveau", the name and a date typed, "Enregistrer",
// "Accueil" closed.
void ReadmeRecord()
{
    for (const std::string& text : {std::string(n::kMenu), std::string(n::kMenuEntry), std::string(n::kStationTitle),
                                    std::string("Nouveau"), std::string(ReadmePatient().name), std::string(n::kName),
                                    std::string(n::kBirth), std::string(n::kSaveButton),
                                    DayFirst(ReadmePatient().day, ReadmePatient().month, ReadmePatient().year)})
        Readme(text);
    Station station;
    Step("the station opened from the menu", [&] { station = OpenStation(true); });
    if (station.frame == nullptr)
        return;
    Step("what the station shows", [&] {
        // The search's phonetic box says what it does; the button has its name for legend.
        auto* entry = dynamic_cast<ConfigurableWindow::TextEntry*>(&Entry(station.SearchSide(), n::kName));
        auto* phonetic = entry != nullptr ? dynamic_cast<wxCheckBox*>(entry->GetButtonPtr()) : nullptr;
        if (phonetic == nullptr)
            return FailStep("the search's \"Nom\" has no tick box");
        EXPECT_TRUE(phonetic->IsShownOnScreen());
        EXPECT_EQ(Text(phonetic->GetToolTipText()), Readme(Translated(ConfigurableWindow::TextEntry::PHONETIC_TIP)));
        wxWindow* button = FindAfterCaption(station.RecordSide(), Readme("Bouton Texte"));
        EXPECT_TRUE(button != nullptr && Text(button->GetLabel()) == n::kSaveButton)
            << "\"Bouton Texte\" is not the legend of \"" << n::kSaveButton << "\"";
    });
    Step("the patient entered", [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        wxWindow& side = station.RecordSide();
        Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
        // Each entry clicked, then typed into, as the README says.
        Click(Entry(side, n::kName));
        Type(ReadmePatient().name);
        auto* birth = dynamic_cast<DayFirstDatePicker*>(&Entry(side, n::kBirth));
        if (birth == nullptr)
            return FailStep("\"Naissance\" is no date entry");
        // A new record's date entry shows a date already: it is selected, then typed over.
        Click(*birth->GetTextCtrl());
        EXPECT_EQ(Shown(*birth), Readme("01/01/2000"));
        Key('a', wxMOD_CONTROL);
        Type(DayFirst(ReadmePatient().day, ReadmePatient().month, ReadmePatient().year));
        // Straight from the date to the button, as the README goes: step 9 reads the date back.
        Save(station);
        EXPECT_EQ(ReadmeShown(station), ReadmeExpected());
        const std::string saved =
            Readme(std::string(n::kStationTitle) + " - " + Translated("Enregistre"));
        Await("the save said on the title", [&] { return Text(station.frame->GetTitle()) == saved; });
        SaveScreenshots("readme step 8 a patient saved");
    });
    Step("the station closed", [&] { CloseStation(station); });
}

// README step 9: Cabinet > Patients, the patient listed already, "Chercher", the line clicked
// and Enter.
void ReadmeFoundAgain()
{
    Readme("Chercher");
    Readme(std::string("\"Accueil\" opens with `") + ReadmePatient().name + "` in the search's list already");
    Station station;
    Step("the station opened from the menu", [&] { station = OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("the patient found again", [&] {
        // A stored geometry holds over the content's size: as large as it was closed.
        EXPECT_EQ(station.opened, kEnlarged);
        wxListCtrl& list = ResultList(station.SearchSide());
        const std::vector<std::string> listed{ReadmePatient().name};
        Await("the patient listed as the station opens", [&] { return Column(list, 0) == listed; });
        EXPECT_EQ(Column(list, 0), listed) << "before \"Chercher\"";
        Search(station, std::nullopt, {ReadmePatient().name});
        OpenRecord(station, ReadmePatient().name);
        EXPECT_EQ(ReadmeShown(station), ReadmeExpected());
        SaveScreenshots("readme step 9 the patient found again");
    });
    Step("the station closed", [&] { CloseStation(station); });
}

// The patient of a dates start (KYL_E2E_PATIENT), born on the 15th of March 1970, whether
// the start enters the doctor first (KYL_E2E_NEW_DOCTOR), and the calendar's header it
// expects (KYL_E2E_CALENDAR: in French where the machine has the locale).
std::string DatesVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
constexpr const char* kDatesBirth = "15/03/1970";

// The month and year the calendar shows, as its month list and year field show them.
std::string CalendarHeader(wxGenericCalendarCtrl& calendar)
{
    auto* month = dynamic_cast<wxChoice*>(calendar.GetMonthControl());
    auto* year = dynamic_cast<wxSpinCtrl*>(calendar.GetYearControl());
    if (month == nullptr || year == nullptr)
        return "<no month list or year field>";
    return Text(month->GetStringSelection()) + " " + std::to_string(year->GetValue());
}

// A dates start: a patient entered with its birth date typed day first, the texts that do not
// read refused with a message and kept, marked, until mended, the calendar opened on the date.
void DatesTyped()
{
    const std::string name = DatesVariable("KYL_E2E_PATIENT");
    Station station;
    Step("the station opened from the menu", [&] { station = OpenStation(); });
    if (station.frame == nullptr)
        return;
    // The patient's doctor, which a patient needs: entered by the first dates start.
    if (!DatesVariable("KYL_E2E_NEW_DOCTOR").empty())
        Step("the doctor entered", [&] { EnterDoctor(station); });
    ShowEntry(station, n::kPatientsEntry);
    Step(std::string("the patient entered, born on ") + kDatesBirth, [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        wxWindow& side = station.RecordSide();
        Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
        TypeInto(Entry(side, n::kName), name);
        Pick(Entry(side, n::kAttending), n::kDoctor);
        auto& birth = Entry<DayFirstDatePicker>(side, n::kBirth);
        TypeInto(birth, kDatesBirth);
        Click(Entry(side, n::kName));
        EXPECT_EQ(Shown(birth), kDatesBirth);
        const wxColour unmarked = birth.GetTextCtrl()->GetBackgroundColour();
        for (const char* refused : {"31/02/1970", "01/01/0000"}) {
            SCOPED_TRACE(refused);
            TypeInto(birth, refused);
            Answering([&] {
                Click(Entry(side, n::kName));
                Await("the refused text marked", [&] { return birth.GetTextCtrl()->GetBackgroundColour() != unmarked; });
                // The message comes once the focus moved.
                guitest::ProcessPendingEvents();
            }, shelltest::MessageWith(Translated("Date invalide"), Text(DayFirstDatePicker::RefusalText(refused))));
            EXPECT_EQ(Shown(birth), refused);
            // Mended: the date typed again.
            TypeInto(birth, kDatesBirth);
            Click(Entry(side, n::kName));
            EXPECT_EQ(Shown(birth), kDatesBirth);
            EXPECT_EQ(birth.GetTextCtrl()->GetBackgroundColour(), unmarked);
        }
        // The drop-down button, at the right end of the entry.
        const wxSize size = birth.GetClientSize();
        ClickAt(birth, wxPoint(size.GetWidth() - birth.GetButtonSize().GetWidth() / 2, size.GetHeight() / 2));
        Await("the calendar shown", [&] {
            return birth.IsPopupShown() && birth.GetCalendar() != nullptr && birth.GetCalendar()->IsShownOnScreen();
        });
        if (birth.GetCalendar() != nullptr) {
            EXPECT_EQ(CalendarHeader(*birth.GetCalendar()), DatesVariable("KYL_E2E_CALENDAR"));
            // Opened at its button: the calendar spans the button's place, not the entry's left end.
            const wxRect calendar = birth.GetCalendar()->GetScreenRect();
            const int button = birth.GetScreenRect().GetRight() - birth.GetButtonSize().GetWidth() / 2;
            EXPECT_LE(calendar.GetLeft(), button) << "the calendar at x " << calendar.GetLeft();
            EXPECT_GE(calendar.GetRight(), button) << "the calendar ends at x " << calendar.GetRight();
        }
        SaveScreenshots("dates the calendar");
        Key(WXK_ESCAPE);
        Await("the calendar closed", [&] { return !birth.IsPopupShown(); });
        EXPECT_EQ(Shown(birth), kDatesBirth);
        Save(station);
        Search(station, name, {name});
    });
    Step("the station closed", [&] { CloseStation(station); });
}

// The next start: the patient's birth date shown as it was typed.
void DatesFoundAgain()
{
    const std::string name = DatesVariable("KYL_E2E_PATIENT");
    Station station;
    Step("the station opened from the menu", [&] { station = OpenStation(); });
    if (station.frame == nullptr)
        return;
    ShowEntry(station, n::kPatientsEntry);
    Step("the patient's birth date shown again", [&] {
        Search(station, name, {name});
        OpenRecord(station, name);
        EXPECT_EQ(Shown(Entry(station.RecordSide(), n::kBirth)), kDatesBirth);
    });
    Step("the station closed", [&] { CloseStation(station); });
}

}  // namespace

}  // namespace e2e::use

namespace e2e {

void UseApplication()
{
    use::Use();
}

void CheckApplication()
{
    use::Check();
}

void ReadmeRecord()
{
    use::ReadmeRecord();
}

void ReadmeFoundAgain()
{
    use::ReadmeFoundAgain();
}

void DatesTyped()
{
    use::DatesTyped();
}

void DatesFoundAgain()
{
    use::DatesFoundAgain();
}

}  // namespace e2e
