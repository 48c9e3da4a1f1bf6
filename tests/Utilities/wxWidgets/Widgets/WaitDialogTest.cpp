/*
 * Checks a wait dialog's ring of turning dots, its delayed showing and the wrapping of its
 * message. A derived class opens the dialog's protected timers, step and drawing to the tests. The
 * tests call the timers' Notify() themselves, so a tick is handled at once, with no event loop and
 * no real waiting. The dots are then painted into a bitmap and compared pixel by pixel.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include "Utilities/wxWidgets/Widgets/WaitDialog.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// Reaches the timers and the drawing, which the dialog keeps for derived classes.
class ObservedWaitDialog : public WaitDialog {
public:
    using WaitDialog::WaitDialog;
    wxTimer& Animation() { return animationTimer; }
    wxTimer& Shower() { return showTimer; }
    int Step() const { return step; }
    wxStaticText& Message() { return *messageText; }
    wxPanel& Panel() { return *animationPanel; }
    wxColour Ground() const { return backgroundColour; }
    // The dots as painted now, on a 40 x 40 picture.
    wxImage Dots() const
    {
        wxBitmap picture(40, 40, 24);
        {
            // The inner block ends the DC before the conversion: a bitmap should not be read while
            // a DC still has it selected.
            wxMemoryDC dc(picture);
            DrawDots(dc);
        }
        return picture.ConvertToImage();
    }
};

class WaitDialogTest : public testing::Test {
protected:
    // As a fixture member it is built before the dialogs of the test body and outlives them.
    ScratchEnvironment env;  // the geometry goes to a scratch configuration
};

// A point inside each dot, from the bottom counter-clockwise. LEVELS gives the grey of the same
// index at step 0; at step s, dot i has LEVELS[(i - s) mod 8].
const wxPoint DOTS[] = {{20, 33}, {29, 29}, {33, 20}, {29, 11}, {20, 7}, {11, 11}, {7, 20}, {11, 29}};
const int LEVELS[] = {80, 110, 140, 170, 200, 170, 140, 110};

TEST_F(WaitDialogTest, DotsTurnOnlyWhileShownAndComeBackAfterEightSteps)
{
    ObservedWaitDialog dialog(nullptr, "Synchronisation des donnees", "Veuillez patienter ...",
                              "WaitDialogTest", 0);
    EXPECT_FALSE(dialog.HasFlag(wxCAPTION));
    EXPECT_TRUE(dialog.Animation().IsRunning());
    EXPECT_EQ(dialog.Animation().GetInterval(), 400);
    // A delay of 0 leaves this timer stopped, while the animation timer runs from construction,
    // even with the dialog hidden.
    EXPECT_FALSE(dialog.Shower().IsRunning());
    EXPECT_EQ(dialog.Panel().GetSize(), wxSize(40, 40));

    // Hidden with delay 0: nothing moves.
    dialog.Animation().Notify();
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.Step(), 0);

    const wxImage first = dialog.Dots();
    for (int i = 0; i < 8; ++i) {
        const wxPoint dot = DOTS[i];
        EXPECT_EQ(first.GetRed(dot.x, dot.y), LEVELS[i]) << i;
        EXPECT_EQ(first.GetBlue(dot.x, dot.y), LEVELS[i]) << i;
    }
    // The centre and the corner lie outside the ring, so they keep the background colour.
    const wxColour ground = dialog.Ground();
    EXPECT_EQ(first.GetRed(20, 20), ground.Red());
    EXPECT_EQ(first.GetRed(0, 0), ground.Red());

    dialog.Show();
    dialog.Animation().Notify();
    EXPECT_EQ(dialog.Step(), 1);
    const wxImage second = dialog.Dots();
    EXPECT_EQ(second.GetRed(DOTS[1].x, DOTS[1].y), 80);  // the darkest moved to the right
    // Dot 0 at step 1 takes LEVELS[7], 110.
    EXPECT_EQ(second.GetRed(DOTS[0].x, DOTS[0].y), 110);
    // Seven more ticks after the one above make eight. The step itself reads 8, not 0: only the
    // picture repeats.
    for (int i = 1; i < 8; ++i)
        dialog.Animation().Notify();
    EXPECT_EQ(dialog.Step(), 8);
    const wxImage eighth = dialog.Dots();
    EXPECT_EQ(eighth.GetRed(DOTS[0].x, DOTS[0].y), 80);  // back at the bottom
    EXPECT_TRUE(eighth.IsOk());
    EXPECT_EQ(memcmp(eighth.GetData(), first.GetData(), 40 * 40 * 3), 0);
}

TEST_F(WaitDialogTest, ADelayedDialogShowsItselfAtEachPeriod)
{
    ObservedWaitDialog dialog(nullptr, "Attente", "Veuillez patienter ...", "WaitDialogTest", 1500);
    EXPECT_TRUE(dialog.Shower().IsRunning());
    EXPECT_EQ(dialog.Shower().GetInterval(), 1500);
    // The timer repeats, so a tick must also leave a dialog that is already shown as it is.
    EXPECT_FALSE(dialog.Shower().IsOneShot());
    EXPECT_FALSE(dialog.IsShown());
    dialog.Shower().Notify();
    EXPECT_TRUE(dialog.IsShown());
    dialog.Shower().Notify();
    EXPECT_TRUE(dialog.IsShown());
}

TEST_F(WaitDialogTest, ALongMessageWrapsAtTwoHundredPixels)
{
    ObservedWaitDialog shortOne(nullptr, "Attente", "Un moment", "WaitDialogTest", 0);
    ObservedWaitDialog longOne(nullptr, "Attente",
                               "Veuillez patienter pendant que les donnees de tous les patients "
                               "du cabinet sont envoyees au serveur puis relues ...",
                               "WaitDialogTest", 0);
    shortOne.ShallRegister(false);
    longOne.ShallRegister(false);
    EXPECT_LE(longOne.Message().GetSize().x, 200);
    // Wrapping puts line breaks into the label itself, so the dialog grows in height while its
    // width stays within 250 pixels.
    EXPECT_GT(longOne.Message().GetLabel().Freq('\n'), 0u);
    EXPECT_GT(longOne.GetSize().y, shortOne.GetSize().y);
    EXPECT_LE(longOne.GetSize().x, 200 + 2 * 5 + 40);
}

}  // namespace
