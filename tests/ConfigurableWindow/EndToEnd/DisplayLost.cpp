// A user's start on the README's application whose X server is killed while a stored patient's
// edit is pending: the program ends there, in the step, so the parent reads what it left (the
// cache's rows, the exit status, the log). The start writes the file kDisplayLostFile in its
// output folder just before the kill, once the steps before it passed.
#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::displaylost {

namespace {

namespace n = names;
using use::Entry;
using use::Shown;
using use::Station;

// "Nouveau", a patient typed with its date and saved by the button.
void StorePatient(Station& station, const char* name, const std::string& date)
{
    Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
    wxWindow& side = station.RecordSide();
    Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
    Click(Entry(side, n::kName));
    Type(name);
    auto& birth = Entry<DayFirstDatePicker>(side, n::kBirth);
    Click(*birth.GetTextCtrl());
    Key('a', wxMOD_CONTROL);
    Type(date);
    Await("the date typed", [&] { return Shown(birth) == date && !birth.HoldsRefusedText(); });
    Answering([&] { use::Save(station); });
}

// The name on the record side selected by the keyboard and `name` typed over it, not saved.
void TypeOverTheName(Station& station, const std::string& name)
{
    auto& field = Entry<wxTextCtrl>(station.RecordSide(), n::kName);
    Click(field);
    Key('a', wxMOD_CONTROL);
    Type(name);
    Await("the name typed", [&] { return Shown(field) == name; });
}

// The X server (its process KYL_E2E_DISPLAY_SERVER) killed, once the steps before passed.
void KillTheDisplay()
{
    const char* server = std::getenv("KYL_E2E_DISPLAY_SERVER");
    if (server == nullptr || std::atoi(server) <= 0)
        return FailStep("no X server's process named to kill (KYL_E2E_DISPLAY_SERVER)");
    if (testing::Test::HasFailure())
        return FailStep("the display is not killed: an earlier step failed");
    std::ofstream(CurrentStart().output / kDisplayLostFile) << "killed\n";
    ::kill(static_cast<pid_t>(std::atoi(server)), SIGKILL);
}

// The display killed; the program ends within the wait.
void LoseTheDisplay()
{
    KillTheDisplay();
    Await("the program to end without its display", [] { return false; }, Ms(60000));
}

// While alive, the display is killed as a box asking a statement ("Will execute query") comes,
// the box then shown as the program shows it.
class KillOnTheQuestion : public wxModalDialogHook {
public:
    KillOnTheQuestion() { Register(); }
    ~KillOnTheQuestion() override { Unregister(); }
    KillOnTheQuestion(const KillOnTheQuestion&) = delete;
    KillOnTheQuestion& operator=(const KillOnTheQuestion&) = delete;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box != nullptr && box->GetMessage().utf8_string().find("Will execute query") != std::string::npos)
            KillTheDisplay();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

}  // namespace e2e::displaylost

namespace e2e {

void DisplayLostOverATypedName()
{
    using namespace displaylost;
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("a patient stored, then a name typed over its own", [&] {
        StorePatient(station, "Perdu", "07/08/1965");
        TypeOverTheName(station, "Retrouve");
    });
    Step("the display killed", [] { LoseTheDisplay(); });
}

void DisplayLostOverARefusedDate()
{
    using namespace displaylost;
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    Step("a patient stored, then a name typed and a date refused", [&] {
        StorePatient(station, "Tenu", "28/02/1990");
        TypeOverTheName(station, "Tenue");
        auto& birth = Entry<DayFirstDatePicker>(station.RecordSide(), n::kBirth);
        const std::string refused = "31/02/1990";
        Answering([&] {
            Click(*birth.GetTextCtrl());
            Key('a', wxMOD_CONTROL);
            Type(refused);
            Key(WXK_TAB);
            Await("the date refused", [&] { return birth.HoldsRefusedText(); });
            guitest::ProcessPendingEvents();
        }, shelltest::MessageWith(wxString(TranslatedString("Date invalide")).utf8_string(),
                                  DayFirstDatePicker::RefusalText(refused).utf8_string()));
    });
    Step("the display killed", [] { LoseTheDisplay(); });
}

void DisplayLostOverAnAskedStatement()
{
    using namespace displaylost;
    Station station;
    Step("the station opened from the menu", [&] { station = use::OpenStation(); });
    if (station.frame == nullptr)
        return;
    // The confirmations are the user's from here on.
    LeaveConfirmations();
    Step("a new patient typed, the display killed as its save asks the first statement", [&] {
        Click(AwaitLabelled(station.SearchSide(), "Nouveau"));
        wxWindow& side = station.RecordSide();
        Await("a new record", [&] { return Shown(Entry(side, n::kName)).empty(); });
        Click(Entry(side, n::kName));
        Type("Distant Perdu");
        Await("the name typed", [&] { return Shown(Entry(side, n::kName)) == "Distant Perdu"; });
        LetThrough shown([](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog) != nullptr; });
        KillOnTheQuestion kill;
        use::Save(station);
        Await("the program to end without its display", [] { return false; }, Ms(60000));
    });
}

}  // namespace e2e
