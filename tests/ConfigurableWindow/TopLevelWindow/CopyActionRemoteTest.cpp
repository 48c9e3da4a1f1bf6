// The table-entry copy action (-7) in remote mode on the test command's PostgreSQL cluster,
// with the server out of reach (a relay in front of it cut): its failure in the save's own
// box, once; the copy stored once, its COMMIT's answer lost included. Runs in the relation
// entries' remote program, which has the world and the relay.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/TopLevelWindow/RecordActionHandlers.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/RemoteCutWorld.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
namespace MT = ConfigurableWindow::MenuAndToolBar;
using remotecut::Boxes;
using remotecut::CutCase;
using remotecut::CutCases;

class RemoteCopyCutTest : public remotecut::RemoteCutWorld {
protected:
    static void Heard(const CW::ConfigurableWindow::EditData_t& data, std::vector<DbId>*& out)
    {
        for (uint32_t i = 0; i < data.ids.GetSize(); ++i)
            out->push_back(data.ids.GetElement(i));
    }
    // The copy of the card with its name, run from the opened card window as its menu runs it.
    void RunCopy()
    {
        MT::CopyTableEntryActionTraits::Config_t config;
        config.table = entrytest::kCards;
        config.fields.AddElement(entrytest::FieldOf(entrytest::kName));
        MT::CopyTableEntryActionTraits::Run(CW::TopLevelWindow::ActionCallbackData_t(opened, opened, nullptr, card),
                                            config);
    }
    // The stored cards.
    std::string Copies()
    {
        return One("SELECT COUNT(*) FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = 3");
    }
};

// Mended: the copy let the failure out to the event loop's box ("l'operation n'a pas pu etre
// faite", OK only). It shows the save's box once: with "Reessayer" (pressed once the server
// is back, one copy stored and handed to the window), "Annuler" (nothing stored; the next
// copy makes one), and without the retry when its COMMIT's answer was lost: the next copy of
// the card reads it back and hands it over instead of storing a second one, and a further
// save stores none either.
TEST_F(RemoteCopyCutTest, ACopyWithTheServerAwayShowsTheSavesBoxOnceAndIsStoredOnce)
{
    if (IsSkipped())
        return;
    // The server's return is reported whenever its watch hears it.
    Boxes stray([](wxDialog*) { return wxID_OK; });
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        Open(entrytest::kOrdinary, card);
        ASSERT_NE(opened, nullptr);
        std::vector<DbId> edited;
        opened->RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(&Heard, &edited));
        const int before = std::stoi(Copies());

        ASSERT_TRUE(CutAndRunShowsOneSaveBox(c.lostCommit, c.retry, [&] { RunCopy(); }));
        EXPECT_EQ(Copies(), std::to_string(before + (c.retry || c.lostCommit ? 1 : 0))) << "right after the box";
        EXPECT_EQ(edited.size(), c.retry ? 1u : 0u);

        if (!c.retry) {
            // Run again, the server back: one copy in all, handed to the window.
            Boxes told([](wxDialog*) { return wxID_OK; });
            RunCopy();
            guitest::ProcessPendingEvents();
            EXPECT_EQ(std::count(told.captions.begin(), told.captions.end(), "Enregistrement impossible"), 0);
            EXPECT_EQ(Copies(), std::to_string(before + 1)) << "copied twice or not at all";
            ASSERT_EQ(edited.size(), 1u);
            EXPECT_EQ(StoredText(entrytest::kName, edited[0]), StoredText(entrytest::kName, card));
        }
        // A further save of the window stores no other copy.
        Record().SetTextEntries(MyString("Dupont"), entrytest::kName.Sub(), entrytest::kName.Index());
        {
            Boxes told([](wxDialog*) { return wxID_OK; });
            EXPECT_TRUE(opened->Save(true));
            guitest::ProcessPendingEvents();
        }
        EXPECT_EQ(Copies(), std::to_string(before + 1));
        Close();
    }
}

}  // namespace
