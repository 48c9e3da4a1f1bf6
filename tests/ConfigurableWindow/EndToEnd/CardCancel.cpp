// A user's start on the README's patient's window opened straight from the menu, whose cancel
// button leaves a new patient typed there: plainly, and over a refused date whose question is
// answered Oui. Neither writes the patient, then or later; the program quits asking nothing more.
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndChecks.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/ConfigurableWindow/EndToEnd/Station.h"

// Its own namespace: the run's sources are built as one unit.
namespace e2e::cardcancel {

namespace {

namespace n = names;
using use::Entry;
using use::OpenCard;
using use::Shown;

std::string Translated(const char* text)
{
    return wxString(TranslatedString(text)).utf8_string();
}

// What the cache holds of the patients: records, then names, as "records names".
std::string Stored()
{
    return check::CacheValue("SELECT (SELECT count(*) FROM ConfigurableWindowTableData) || ' ' || (SELECT count(*) "
                             "FROM ConfigurableWindowTableDataPhoneticText)");
}

// The lines of this start's log that name a new record of the patients.
std::string NewPatientsLogged()
{
    std::ifstream file(CurrentStart().application / "exceptions.log");
    std::string lines;
    for (std::string line; std::getline(file, line);) {
        if (line.find("Application : New Start") != std::string::npos)
            lines.clear();
        if (line.find("a new record of table") != std::string::npos)
            lines += line + "\n";
    }
    return lines;
}

// The records of the cache named `name`.
std::string Named(const std::string& name)
{
    return check::CacheValue("SELECT count(*) FROM ConfigurableWindowTableDataPhoneticText WHERE PhoneticTextEntries_0 "
                             "= '" + name + "'");
}

void Run()
{
    constexpr const char* kRefused = "31/02/1990";
    const std::string refusal = DayFirstDatePicker::RefusalText(kRefused).utf8_string();
    const struct {
        const char* way;
        const char* name;
        bool refusedDate;
    } ways[] = {
        {"a new patient left by the cancel button", "Annule", false},
        {"a new patient over a refused date left by the cancel button, Oui to the loss", "Perdu", true},
    };
    for (const auto& way : ways) {
        Step(way.way, [&] {
            wxTopLevelWindow* card = &OpenCard();
            TypeInto(Entry(*card, n::kName), way.name);
            Await("the name typed", [&] { return Shown(Entry(*card, n::kName)) == way.name; });
            if (way.refusedDate) {
                auto& birth = Entry<DayFirstDatePicker>(*card, n::kBirth);
                Answering([&] {
                    Click(*birth.GetTextCtrl());
                    Key('a', wxMOD_CONTROL);
                    Type(kRefused);
                    Key(WXK_TAB);
                    Await("the date refused", [&] { return birth.HoldsRefusedText(); });
                }, shelltest::MessageWith(Translated("Date invalide"), refusal));
                Answering([&] { Click(AwaitLabelled(*card, n::kCancelButton)); },
                          shelltest::MessageWith(Translated("Date invalide"), refusal),
                          shelltest::MessageWith(Translated("Changement d'entree"),
                                                 Translated("Si vous cliquez sur oui, ces changements seront perdus !"),
                                                 wxID_YES));
            } else {
                // Nothing of a stored record to write: nothing asked.
                Answering([&] { Click(AwaitLabelled(*card, n::kCancelButton)); });
            }
            // Its records end with the window, which is where a change left behind is written.
            EXPECT_TRUE(Await("the patient's window gone", [&] {
                return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), card) == wxTopLevelWindows.end();
            }));
            EXPECT_EQ(Named(way.name), "0") << "the cancelled patient was written";
            // Given up: not held or saved at its window's end either.
            EXPECT_EQ(NewPatientsLogged(), "");
        });
    }
    Step("the program quit", [] {
        // Only the close's own question: any other fails the step.
        CloseProgram();
        EXPECT_EQ(ProgramExitStatus(), 0);
        EXPECT_EQ(Stored(), "0 0") << "a cancelled patient was written";
    });
}

}  // namespace

}  // namespace e2e::cardcancel

namespace e2e {

void CardCancel()
{
    cardcancel::Run();
}

}  // namespace e2e
