/*
 * Tests how dialogs and frames restore their geometry from a configuration file, save it back,
 * grow to fit their title and take a default icon. A typical test writes the file, builds a window
 * on a section of it, calls Fit, and compares the window's size with the stored or the fallback
 * one. Saving is checked the other way round, by ending the window's life and reading the
 * configuration. The configuration is shared by the whole process, so the file has to be stored
 * before a window first reads it.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// Windows on a real configuration file: "$KYL_HOME/.Tulvo" of a scratch folder, written
// before the first use of the default configuration.
class GeometryTest : public testing::Test {
protected:
    std::string ConfigPath() const { return env.KylHome() + "/.Tulvo"; }
    void StoreFile(const std::string& content) { WriteWholeFile(ConfigPath(), content); }
    // Gives no value for an absent key, so that a test can tell "never written" from a stored 0.
    // It asks the configuration manager and not the file, so no flush is needed first.
    static std::optional<int32_t> Stored(const char* key, const char* section = "Win")
    {
        if (!ConfigurationManager::KeyExists(section, key))
            return std::nullopt;
        return ConfigurationManager::ReadLong(section, key);
    }
    static std::unique_ptr<RegisteringDialog> Dialog()
    {
        return std::make_unique<RegisteringDialog>(nullptr, "Titre", "Win");
    }

    ScratchEnvironment env;
};

// Both sizes must be positive, and the right and bottom edges must lie beyond the origin: -50 +
// 100 = 50 is accepted, -100 + 100 = 0 is not; likewise -199 + 200 = 1 against -200 + 200 = 0.
TEST_F(GeometryTest, StoredGeometryIsAppliedOnlyWhenAllFourKeysDescribeAReachableWindow)
{
    struct Case {
        const char* section;
        bool applied;
    } const cases[] = {
        {"XSize=300\nYSize=200\nXPos=10\nYPos=20\n", true},
        {"XSize=0\nYSize=200\nXPos=10\nYPos=20\n", false},
        {"XSize=300\nYSize=-1\nXPos=10\nYPos=20\n", false},
        {"XSize=100\nYSize=200\nXPos=-50\nYPos=20\n", true},   // right edge at 50
        {"XSize=100\nYSize=200\nXPos=-100\nYPos=20\n", false},  // wholly left of the origin
        {"XSize=300\nYSize=200\nXPos=10\nYPos=-199\n", true},
        {"XSize=300\nYSize=200\nXPos=10\nYPos=-200\n", false},
        {"XSize=300\nYSize=200\nXPos=10\n", false},             // one key missing
        {"YSize=200\nXPos=10\nYPos=20\n", false},
        // Sums that would wrap in 32 bits are not accepted for that.
        {"XSize=2147483647\nYSize=200\nXPos=-2147483647\nYPos=20\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // Reset before the new file is stored, so that each case starts from its own file and not
        // from values read for the case before.
        env.ResetRegistry();
        StoreFile(std::string("[Win]\n") + c.section);
        auto dialog = Dialog();
        // Without this the dialog would write its geometry back when it is destroyed at the end of
        // the round.
        dialog->ShallRegister(false);
        const wxSize before = dialog->GetSize();
        dialog->Fit(600, 400);
        if (c.applied) {
            // The expected numbers come from the stored keys, so the table needs no second copy;
            // value() throws if a key is missing.
            EXPECT_EQ(dialog->GetSize(), wxSize(Stored("XSize").value(), Stored("YSize").value()));
            EXPECT_EQ(dialog->GetPosition(), wxPoint(Stored("XPos").value(), Stored("YPos").value()));
        } else {
            // No row stores 600x400, so this size can only come from the arguments of Fit.
            EXPECT_EQ(dialog->GetSize(), wxSize(600, 400)) << "default was " << before.x;
        }
    }
}

TEST_F(GeometryTest, FitWithoutStoredGeometrySizesToTheGivenSizeOrToTheContent)
{
    // No configuration file at all: the window opens with its own geometry.
    auto dialog = Dialog();
    dialog->ShallRegister(false);
    dialog->Fit(600, 400);
    EXPECT_EQ(dialog->GetSize(), wxSize(600, 400));

    auto content = Dialog();
    content->ShallRegister(false);
    content->SetSizeHints(-1, -1);
    content->SetMinClientSize(wxSize(123, 45));
    // A width of 0 asks for the size of the content, and the 400 is then not used: the minimum
    // client size of 123x45 decides.
    content->Fit(0, 400);
    EXPECT_EQ(content->GetClientSize(), wxSize(123, 45));
}

// IsFullScreen=0 without the four geometry keys is enough for Fit to leave the window alone, so it
// keeps its default size instead of taking 600x400.
TEST_F(GeometryTest, AStoredNormalStateAloneCountsAsRestored)
{
    StoreFile("[Win]\nIsFullScreen=0\n");
    auto dialog = Dialog();
    dialog->ShallRegister(false);
    const wxSize defaultSize = dialog->GetSize();
    dialog->Fit(600, 400);
    EXPECT_EQ(dialog->GetSize(), defaultSize);
    EXPECT_FALSE(dialog->IsMaximized());
}

// A value that is no integer (an edited file) is taken as absent: the window opens with its
// own geometry.
TEST_F(GeometryTest, ANonIntegerValueIsTakenAsAbsent)
{
    // The first two rows spoil one of the four geometry keys, which discards the other three as
    // well. The last two spoil the state, where an empty value counts as no integer either; were
    // it read as 0, Fit would leave the default size.
    for (const char* section : {"XSize=wide\nYSize=200\nXPos=10\nYPos=20\n", "XSize=300\nYSize=200\nXPos=x\nYPos=20\n",
                                "IsFullScreen=yes\n", "IsFullScreen=\n"}) {
        SCOPED_TRACE(section);
        env.ResetRegistry();
        StoreFile(std::string("[Win]\n") + section);
        auto dialog = Dialog();
        dialog->ShallRegister(false);
        dialog->Fit(600, 400);
        EXPECT_EQ(dialog->GetSize(), wxSize(600, 400));
        EXPECT_FALSE(dialog->IsMaximized());
        // The frame reads the same section as the dialog, so both classes are held to the same
        // rule.
        RegisteringFrame frame("Titre", "Win", nullptr);
        frame.ShallRegister(false);
        frame.Fit(600, 400);
        EXPECT_EQ(frame.GetSize(), wxSize(600, 400));
    }
}

TEST_F(GeometryTest, ADialogIsSavedWhenDeletedNotWhenHidden)
{
    auto dialog = Dialog();
    dialog->SetSize(40, 50, 320, 240);
    ASSERT_TRUE(guitest::ShowAndWait(*dialog));
    dialog->Hide();
    // Hiding alone has written nothing: the key is absent, not 0.
    EXPECT_FALSE(Stored("IsFullScreen"));
    // Read back from the shown window and before the reset, because the real geometry may differ
    // from the one asked for and is gone once the dialog is deleted.
    const wxPoint position = dialog->GetPosition();
    const wxSize size = dialog->GetSize();
    dialog.reset();

    ConfigurationManager::Flush();
    // The whole file is compared, which also fixes the order of the keys and the blank line before
    // a new section.
    EXPECT_EQ(ReadWholeFile(ConfigPath()),
              "\n[Win]\nIsFullScreen=0\nXSize=" + std::to_string(size.x) + "\nYSize=" +
                  std::to_string(size.y) + "\nXPos=" + std::to_string(position.x) +
                  "\nYPos=" + std::to_string(position.y) + "\n");

    // Reopened, it takes that geometry whatever its own default.
    auto again = Dialog();
    // Only the restore is under test here, so this second dialog must not save in its turn.
    again->ShallRegister(false);
    again->Fit(600, 400);
    EXPECT_EQ(again->GetSize(), size);
    EXPECT_EQ(again->GetPosition(), position);
}

TEST_F(GeometryTest, AMaximisedWindowWritesOnlyItsStateAndReopensOverItsLastNormalGeometry)
{
    // Bare Xvfb has no window manager, but a window maximised before it is first shown is
    // reported maximised once shown: the restore maximises it in the constructor.
    const std::string normal = "[Win]\nXSize=300\nYSize=200\nXPos=10\nYPos=20\n";
    StoreFile(normal + "IsFullScreen=1\n");
    auto dialog = Dialog();
    EXPECT_EQ(dialog->GetSize(), wxSize(300, 200));  // the normal geometry comes first
    dialog->Show();
    // The maximised state is reported some time after Show, so the test waits for it before
    // changing the size.
    ASSERT_TRUE(guitest::WaitUntil([&] { return dialog->IsMaximized(); }));
    // A size set while maximised must not reach the file: the stored 300x200 at 10,20 is what the
    // window should return to.
    dialog->SetSize(1, 2, 500, 600);
    dialog.reset();
    ConfigurationManager::Flush();
    EXPECT_EQ(ReadWholeFile(ConfigPath()), normal + "IsFullScreen=1\n");
}

// The size set after registering is switched off differs from the stored one, so a write by either
// class would show in the file.
TEST_F(GeometryTest, NoWriteBackAfterShallRegisterFalse)
{
    const std::string stored = "[Win]\nXSize=300\nYSize=200\nXPos=10\nYPos=20\nIsFullScreen=0\n";
    StoreFile(stored);
    auto dialog = Dialog();
    dialog->ShallRegister(false);
    dialog->SetSize(1, 2, 500, 600);
    dialog.reset();
    RegisteringFrame* frame = new RegisteringFrame("Titre", "Win", nullptr);
    frame->ShallRegister(false);
    frame->SetSize(1, 2, 500, 600);
    // Destroy on a frame puts its deletion off to the event loop; handling the pending events runs
    // the destructor before the file is compared.
    frame->Destroy();
    guitest::ProcessPendingEvents();
    ConfigurationManager::Flush();
    EXPECT_EQ(ReadWholeFile(ConfigPath()), stored);
}

// Each part uses its own section, so that the saves of one frame cannot hide those of another.
TEST_F(GeometryTest, AFrameIsSavedOnceByDestroyOrSaveConfigOrItsDestructor)
{
    RegisteringFrame* frame = new RegisteringFrame("Titre", "Win", nullptr);
    frame->SetSize(30, 40, 350, 250);
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    const wxSize size = frame->GetSize();
    ASSERT_TRUE(frame->Destroy());
    // Destroy has saved by the time it returns, before the frame itself is deleted. The 1 written
    // next is a marker: a second save by the destructor would replace it with the real width.
    EXPECT_EQ(Stored("XSize"), size.x);
    EXPECT_EQ(Stored("IsFullScreen"), 0);
    // The deletion that follows writes nothing more.
    ConfigurationManager::WriteLong("Win", "XSize", 1);
    guitest::ProcessPendingEvents();
    EXPECT_EQ(Stored("XSize"), 1);

    // SaveConfig(false) saves now and stops the destructor's write.
    auto saved = std::make_unique<RegisteringFrame>("Titre", "Saved", nullptr);
    saved->SetSize(5, 6, 210, 220);
    saved->SaveConfig(false);
    EXPECT_EQ(Stored("XSize", "Saved"), saved->GetSize().x);
    // The width of 400 comes after the save and must be lost, which leaves 210.
    saved->SetSize(5, 6, 400, 220);
    saved.reset();
    EXPECT_EQ(Stored("XSize", "Saved"), 210);

    // SaveConfig(true) saves and keeps registering; the destructor writes the last geometry.
    auto kept = std::make_unique<RegisteringFrame>("Titre", "Kept", nullptr);
    kept->SetSize(5, 6, 210, 220);
    kept->SaveConfig(true);
    // Here the later width of 260 must win over the 210 saved first.
    kept->SetSize(5, 6, 260, 220);
    kept.reset();
    EXPECT_EQ(Stored("XSize", "Kept"), 260);
}

// The expected width is the largest of the present width, the content's width and the title's
// width, the last capped at the display. Growing therefore never makes a window narrower.
TEST_F(GeometryTest, GrowingToTheContentMakesRoomForTheBoldTitleWithinTheDisplay)
{
    struct Case {
        std::string title;
        int width;
    } const cases[] = {
        {"", 200},
        {"Titre", 400},                          // short: the window is wide enough already
        {"Titre", 60},                           // short, but the window is narrower still
        {std::string(40, 'W'), 200},             // wider than the window
        {std::string(500, 'm'), 200},            // wider than the display
        {"R\xC3\xA9sultats de la recherche", 150},  // two bytes, one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " at " + std::to_string(c.width));
        // Decoded from UTF-8 so that the accented letter is measured as one character and not as
        // two bytes.
        wxFrame frame(nullptr, wxID_ANY, wxString::FromUTF8(c.title));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxPanel(&frame, wxID_ANY, wxDefaultPosition, wxSize(40, 20)));
        frame.SetSizer(sizer);
        frame.SetSize(c.width, 300);
        const int content = sizer->ComputeFittingWindowSize(&frame).x;
        const wxFont bold = frame.GetFont().Bold();
        int titleWidth = 0;
        int titleHeight = 0;
        // Measured in bold, which is usually wider than the frame's normal font; a plain measure
        // would expect too little room.
        frame.GetTextExtent(frame.GetTitle(), &titleWidth, &titleHeight, nullptr, nullptr, &bold);
        // Four buttons of the window manager, each a title's height and a little room wide.
        const int buttons = 4 * (titleHeight + 6) + 12;
        // With a title 15 pixels high the buttons take 4 * (15 + 6) + 12 = 96 pixels on top of the
        // text. An empty title asks for no room at all, not even for the buttons.
        const int title = c.title.empty() ? 0 : std::min(titleWidth + buttons, wxGetDisplaySize().x);

        WindowGeometry::GrowToContent(frame);
        EXPECT_EQ(frame.GetSize().x, std::max({c.width, content, title}));
    }
}

TEST_F(GeometryTest, WindowsGetTheDefaultIconUntilAnotherIsSet)
{
    // Kept so that it can be put back at the end: the default icon is static and shared by the
    // windows of later tests.
    const wxIcon builtIn = RegisteringFrame::GetDefaultIcon();
    ASSERT_TRUE(builtIn.IsOk());
    EXPECT_EQ(builtIn.GetWidth(), 16);
    EXPECT_EQ(builtIn.GetHeight(), 16);
    auto before = Dialog();
    before->ShallRegister(false);
    EXPECT_EQ(before->GetIcons().GetIconByIndex(0).GetWidth(), 16);

    wxBitmap big(32, 32);
    wxIcon other;
    other.CopyFromBitmap(big);
    RegisteringFrame::SetDefaultIcon(other);
    RegisteringFrame frame("Titre", "Win", nullptr);
    frame.ShallRegister(false);
    // A window takes the default icon when it is built: the new frame has the 32-pixel one, while
    // the dialog built before the change keeps its 16-pixel one.
    EXPECT_EQ(frame.GetIcons().GetIconByIndex(0).GetWidth(), 32);
    EXPECT_EQ(before->GetIcons().GetIconByIndex(0).GetWidth(), 16);
    RegisteringFrame::SetDefaultIcon(builtIn);
}

}  // namespace
