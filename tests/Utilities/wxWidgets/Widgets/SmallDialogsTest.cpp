/*
 * Runs the message, password and date dialogs without a user. Mostly a test wraps the call in
 * wxTEST_DIALOG with an expectation object: the toolkit hands it the dialog about to run modally,
 * it inspects or fills the controls, and the id it returns becomes the modal result, so no event
 * loop runs. The test then checks how the calling function turns that id into an index, an answer,
 * a password or a date. One test runs a real modal loop instead, with a click queued beforehand.
 * Every test has its own scratch environment.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/DateDialog.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/PasswordDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using guitest::All;

// Presses button `index` of a message dialog (-1: its close box), recording the labels seen.
class PressButton : public wxExpectModalBase<MyMessageDialog> {
public:
    // `seen` may be null when the labels do not matter; otherwise it must outlive the dialog.
    // OnInvoked is const, so results leave through this pointer.
    PressButton(int index, std::vector<wxString>* seen = nullptr) : m_index(index), m_seen(seen) {}

protected:
    int OnInvoked(MyMessageDialog* dialog) const override
    {
        const auto buttons = All<wxButton>(dialog);
        if (m_seen != nullptr) {
            for (wxButton* button : buttons)
                m_seen->push_back(button->GetLabel());
        }
        // The toolkit ends a dialog with this id when its close box is used; DiplayMessage must
        // turn it into -1.
        if (m_index < 0)
            return wxID_CANCEL;
        // A missing button throws here instead of reading past the end. The index counts in the
        // order in which All lists the buttons.
        return buttons.at(static_cast<size_t>(m_index))->GetId();
    }

private:
    int m_index;
    std::vector<wxString>* m_seen;
};

MyArray<MyString> Texts(std::initializer_list<const char*> texts)
{
    MyArray<MyString> array;
    for (const char* text : texts)
        array.AddElement(MyString("%s", text));
    return array;
}

class SmallDialogsTest : public testing::Test {
protected:
    // googletest makes a new fixture object for each test, so the configuration one test stores
    // does not reach the next.
    ScratchEnvironment env;
};

TEST_F(SmallDialogsTest, MessageDialogReturnsThePressedButtonsIndex)
{
    std::vector<wxString> seen;
    // Neither an index nor the -1 of the close box, so a call that never assigned its result
    // cannot pass by chance.
    long result = -2;
    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "Titre", "Message",
                                                          Texts({"Oui", "Non", "Annuler"})),
                  PressButton(1, &seen));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "Non");

    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "Titre", "Message",
                                                          Texts({"Oui", "Non", "Annuler"})),
                  PressButton(-1));
    EXPECT_EQ(result, -1);
    // With no texts there is no button to press, and closing still gives -1.
    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "Titre", "Rien", Texts({})),
                  PressButton(-1));
    EXPECT_EQ(result, -1);
}

TEST_F(SmallDialogsTest, ButtonIdsAreSharedByIndexAcrossDialogs)
{
    std::vector<int> twoIds;
    long result = -2;
    // Notes the ids before the base class presses a button, so that the ids of two separate
    // dialogs can be compared afterwards.
    struct Record : PressButton {
        Record(int index, std::vector<int>* ids) : PressButton(index), ids(ids) {}
        int OnInvoked(MyMessageDialog* dialog) const override
        {
            for (wxButton* b : All<wxButton>(dialog))
                ids->push_back(b->GetId());
            return PressButton::OnInvoked(dialog);
        }
        std::vector<int>* ids;
    };
    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "T", "M", Texts({"a", "b"})),
                  Record(0, &twoIds));
    EXPECT_EQ(result, 0);
    std::vector<int> fourIds;
    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "T", "M", Texts({"a", "b", "c", "d"})),
                  Record(3, &fourIds));
    EXPECT_EQ(result, 3);
    ASSERT_EQ(fourIds.size(), 4u);
    // The first two buttons have the same ids in the dialog of two and in the dialog of four; the
    // ids belong to the position, not to the label or the dialog.
    EXPECT_EQ(fourIds[0], twoIds[0]);
    EXPECT_EQ(fourIds[1], twoIds[1]);
    // Later positions must get ids of their own, or two buttons of one dialog would return the
    // same index.
    EXPECT_NE(fourIds[2], fourIds[3]);
    EXPECT_NE(fourIds[2], twoIds[0]);

    // The C-string form gives the same dialog.
    const char* const texts[] = {"x%d", "y"};
    std::vector<wxString> seen;
    wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "T", "M", 2, texts),
                  PressButton(1, &seen));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seen.size(), 2u);
    // The label is taken literally: passed as a format, "%d" would have been replaced.
    EXPECT_EQ(seen[0], "x%d");
}

TEST_F(SmallDialogsTest, AClickedButtonEndsTheModalLoopWithItsId)
{
    // A real modal loop: the click arrives once the dialog runs.
    wxTheApp->CallAfter([] {
        // Queued before the dialog opens, because DiplayMessage blocks until a button ends its
        // loop; that loop then runs this function. The dialog is found among the top-level
        // windows, as the test has no pointer to it.
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<MyMessageDialog*>(window)) {
                wxButton* second = All<wxButton>(dialog).at(1);
                // The event carries both the id and the source button, like a real click. Button 1
                // of three must give the index 1.
                wxCommandEvent click(wxEVT_BUTTON, second->GetId());
                click.SetEventObject(second);
                second->GetEventHandler()->ProcessEvent(click);
            }
        }
    });
    EXPECT_EQ(MyMessageDialog::DiplayMessage(nullptr, "T", "M", Texts({"a", "b", "c"})), 1);
}

// A message the screen cannot hold as one line or one column: each box stands inside the
// screen with its buttons inside it, its text wrapped (inside a word too) and scrolled; a short
// question still goes to the toolkit's own box.
TEST_F(SmallDialogsTest, AMessageTooLargeForTheScreenStaysInsideItWithItsButtons)
{
    // The area left by panels and docks, not the full screen, bounds the box.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "ligne " + std::to_string(i) + "\n";
    // One case is too wide, with a single word that offers no place to break; the other is too
    // high, with many short lines.
    const struct {
        const char* what;
        std::string message;
    } cases[] = {
        {"a 5,000-character value", "Will execute query : UPDATE t SET v = '" + std::string(5000, 'A') + "'\n\nOK ?"},
        {"300 lines", lines},
    };
    // The box's buttons inside its client area, the box inside the screen, then `press` (-1:
    // the first button).
    struct Inside : wxExpectModalBase<MyMessageDialog> {
        Inside(const wxRect& screen, int press) : screen(screen), press(press) {}
        int OnInvoked(MyMessageDialog* dialog) const override
        {
            EXPECT_LE(dialog->GetSize().GetWidth(), screen.GetWidth());
            EXPECT_LE(dialog->GetSize().GetHeight(), screen.GetHeight());
            EXPECT_TRUE(screen.Contains(dialog->GetRect()));
            const wxRect client(wxPoint(0, 0), dialog->GetClientSize());
            for (wxButton* button : All<wxButton>(dialog)) {
                // A position is relative to the direct parent, so the loop adds that of each
                // window up to the dialog. A button at (10, 5) in a panel at (0, 400) is compared
                // as (10, 405) with the client area.
                wxRect place(button->GetPosition(), button->GetSize());
                for (wxWindow* up = button->GetParent(); up != dialog; up = up->GetParent())
                    place.Offset(up->GetPosition());
                EXPECT_TRUE(client.Contains(place)) << button->GetLabel() << " is off the box";
            }
            // The best width is that of the longest line after wrapping, so an unbroken run of
            // 5,000 letters would exceed the screen here.
            for (wxStaticText* text : All<wxStaticText>(dialog))
                EXPECT_LE(text->GetBestSize().GetWidth(), screen.GetWidth()) << "the text is not wrapped";
            // -1: the first button, whatever its id.
            return press != -1 ? press : All<wxButton>(dialog).at(0)->GetId();
        }
        wxRect screen;
        int press;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString message = wxString::FromUTF8(c.message);
        long result = -2;
        // The buttons of DiplayMessage have ids of its own, so the press is given as -1 and Inside
        // looks up the first one, which is index 0.
        wxTEST_DIALOG(result = MyMessageDialog::DiplayMessage(nullptr, "Confirm", MyString(message), Texts({"Oui", "Non"})),
                      Inside(screen, -1));
        EXPECT_EQ(result, 0);
        int answer = 0;
        // The dialog ends with wxID_YES, but Ask answers with wxYES as a message box function
        // does; the two constants must not be mixed up by a caller.
        wxTEST_DIALOG(answer = MyMessageDialog::Ask(nullptr, "Confirm", message), Inside(screen, wxID_YES));
        EXPECT_EQ(answer, wxYES);
        wxTEST_DIALOG(answer = MyMessageDialog::Ask(nullptr, "Confirm", message), Inside(screen, wxID_NO));
        EXPECT_EQ(answer, wxNO);
        // Any other box of the program: the buttons of its style, answered as the toolkit's.
        wxTEST_DIALOG(answer = MyMessageDialog::Box(message, "Sauvegarde", wxOK | wxICON_ERROR), Inside(screen, -1));
        EXPECT_EQ(answer, wxOK);
        // Own labels on Yes and No leave the ids alone: ending with wxID_CANCEL still answers
        // wxCANCEL.
        wxTEST_DIALOG(answer = MyMessageDialog::Box(message, "Enregistrement impossible", wxYES_NO | wxCANCEL, nullptr,
                                                    "Reessayer", "Fermer"),
                      Inside(screen, wxID_CANCEL));
        EXPECT_EQ(answer, wxCANCEL);
    }
    // Its own labels on Yes and No, Escape (and so the close box) answering No; the buttons from
    // left to right in the order the toolkit's box puts them (the affirmative last), whatever
    // the default.
    {
        struct Labels : wxExpectModalBase<MyMessageDialog> {
            explicit Labels(std::vector<std::string> order, int escape) : order(std::move(order)), escape(escape) {}
            int OnInvoked(MyMessageDialog* dialog) const override
            {
                std::vector<wxButton*> buttons = All<wxButton>(dialog);
                // The order on screen is what counts, and it may differ from the order All gives.
                // The comparison uses positions within the parent, so it holds for buttons that
                // share one.
                std::sort(buttons.begin(), buttons.end(), [](wxButton* a, wxButton* b) {
                    return a->GetPosition().x < b->GetPosition().x;
                });
                std::vector<std::string> labels;
                for (wxButton* button : buttons)
                    labels.push_back(button->GetLabel().utf8_string());
                EXPECT_EQ(labels, order);
                EXPECT_EQ(dialog->GetEscapeId(), escape);
                return wxID_CANCEL;  // what the close box ends a dialog with
            }
            std::vector<std::string> order;
            int escape;
        };
        // Taken from the toolkit, since the stock texts follow the current language; without flags
        // they come without a mnemonic.
        const std::string cancel = wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS).utf8_string();
        const std::string ok = wxGetStockLabel(wxID_OK, wxSTOCK_NOFLAGS).utf8_string();
        // "Reessayer" is the label given for Yes and "Annuler" the one for No. Without a Cancel
        // button, Escape and the close box count as No, so wxID_CANCEL must come back as wxNO.
        // With wxCANCEL in the style they answer wxCANCEL. The last row has neither Yes nor No, so
        // the two labels are not used and the stock ones appear.
        const struct {
            long style;
            std::vector<std::string> order;
            int escape;
            int answer;
        } orders[] = {
            {wxYES_NO, {"Annuler", "Reessayer"}, wxID_NO, wxNO},
            {wxYES_NO | wxNO_DEFAULT, {"Annuler", "Reessayer"}, wxID_NO, wxNO},
            {wxYES_NO | wxCANCEL, {"Annuler", cancel, "Reessayer"}, wxID_CANCEL, wxCANCEL},
            {wxOK | wxCANCEL, {ok, cancel}, wxID_CANCEL, wxCANCEL},
        };
        for (const auto& o : orders) {
            SCOPED_TRACE(testing::PrintToString(o.order));
            int answer = 0;
            // The long text brings up the program's own box, the only kind Labels accepts.
            wxTEST_DIALOG(answer = MyMessageDialog::Box(wxString(std::string(5000, 'B')), "Enregistrement impossible",
                                                        o.style, nullptr, "Reessayer", "Annuler"),
                          Labels(o.order, o.escape));
            EXPECT_EQ(answer, o.answer);
        }
    }
    int answer = 0;
    // Expecting wxMessageDialog makes the test fail if a short question opened the program's own
    // box instead.
    wxTEST_DIALOG(answer = MyMessageDialog::Ask(nullptr, "Confirm", "Will execute query : DELETE FROM t\n\nOK ?"),
                  wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(answer, wxYES);
}

// Types `text` into the password field and ends with `id`.
class EnterPassword : public wxExpectModalBase<PasswordDialog> {
public:
    // Keeps the pointer without copying the text, so the argument must outlive the dialog; the
    // tests pass literals.
    EnterPassword(const char* text, int id) : m_text(text), m_id(id) {}

protected:
    int OnInvoked(PasswordDialog* dialog) const override
    {
        const auto fields = All<wxTextCtrl>(dialog);
        EXPECT_EQ(fields.size(), 1u);
        EXPECT_TRUE(fields.at(0)->HasFlag(wxTE_PASSWORD));
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        fields.at(0)->ChangeValue(wxString::FromUTF8(m_text));
        return m_id;
    }

private:
    const char* m_text;
    int m_id;
};

TEST_F(SmallDialogsTest, PasswordIsGivenOnlyOnOk)
{
    // The variable is carried through all three calls, so each check also shows what the call
    // before left in it.
    MyString password("old");
    bool ok = false;
    wxTEST_DIALOG(ok = PasswordDialog::AskPassword(nullptr, "Mot de passe", "Votre mot de passe :", password),
                  EnterPassword("s\xc3\xa9same", wxID_OK));
    EXPECT_TRUE(ok);
    // The field holds Unicode, entered here from UTF-8; the two bytes of the accented letter come
    // back as the single byte e9.
    EXPECT_STREQ(password.GetCString(), "s\xe9same");  // Windows-1252
    wxTEST_DIALOG(ok = PasswordDialog::AskPassword(nullptr, "Mot de passe", "?", password),
                  EnterPassword("other", wxID_CANCEL));
    EXPECT_FALSE(ok);
    // Cancel leaves the caller's password as the first call set it: "other" is dropped.
    EXPECT_STREQ(password.GetCString(), "s\xe9same");
    wxTEST_DIALOG(ok = PasswordDialog::AskPassword(nullptr, "Mot de passe", "?", password),
                  EnterPassword("", wxID_OK));
    // An empty password confirmed with OK is a valid answer, so a caller must tell a cancel by the
    // returned flag and not by an empty text.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(password.IsEmpty());
}

// Picks `date` in the date dialog and ends with `id`.
class PickDate : public wxExpectModalBase<RegisteringDialog> {
public:
    // The title is written through the pointer, which must not be null.
    PickDate(const wxDateTime& date, int id, wxString* title) : m_date(date), m_id(id), m_title(title) {}

protected:
    int OnInvoked(RegisteringDialog* dialog) const override
    {
        *m_title = dialog->GetTitle();
        EXPECT_FALSE(dialog->HasFlag(wxCLOSE_BOX));
        EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
        // The expectation accepts any RegisteringDialog; finding exactly one date picker shows
        // that this is the date dialog.
        const auto pickers = All<DayFirstDatePicker>(dialog);
        EXPECT_EQ(pickers.size(), 1u);
        EXPECT_EQ(pickers.at(0)->GetName(), "datectrl");
        pickers.at(0)->SetDate(m_date);
        return m_id;
    }

private:
    wxDateTime m_date;
    int m_id;
    wxString* m_title;
};

TEST_F(SmallDialogsTest, DateDialogReturnsThePickedDateOnlyOnOk)
{
    // MyDate takes the day, then the month counted from 1, then the year: this is 14 July 2025.
    const MyDate initial(14, 7, 2025);
    wxString title;
    MyDate result;
    wxTEST_DIALOG(result = DateDialog::SelectDate(nullptr, "Date du rendez-vous", initial),
                  PickDate(wxDateTime(3, wxDateTime::Feb, 2026), wxID_OK, &title));
    EXPECT_EQ(result, MyDate(3, 2, 2026));
    // The window title is the translated fixed text, whatever prompt the caller passes.
    EXPECT_EQ(title, wxString(TranslatedString("Selection de la date")));
    wxTEST_DIALOG(result = DateDialog::SelectDate(nullptr, "Date", initial),
                  PickDate(wxDateTime(3, wxDateTime::Feb, 2026), wxID_CANCEL, &title));
    // A cancel gives back the initial date, although the picker had already been moved to 3
    // February 2026.
    EXPECT_EQ(result, initial);
    // Its geometry is kept like every registering dialog's.
    EXPECT_TRUE(ConfigurationManager::KeyExists("DateSelectionDlg", "IsFullScreen"));
    // There is no 31 February. The call stands outside wxTEST_DIALOG, so the exception must come
    // before the dialog runs, or the test would wait for a user.
    EXPECT_THROW(DateDialog::SelectDate(nullptr, "Date", MyDate(31, 2, 2025)), DateUtility::InvalidData);
}

}  // namespace
