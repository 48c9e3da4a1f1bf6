/*
 * Drives the word completion of a RichTextControl with made-up Space key events and checks the
 * text, caret, selection, menu and modification count that result. A fake dictionary supplies the
 * proposals and records each question, while the fixture puts its own menu presenter in place of
 * the real popup. That presenter notes the menu and can choose an entry while the key is still
 * being handled. A test therefore sets the proposals and the choice first, then presses Space,
 * then reads the outcome.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"

namespace {

// A dictionary that answers what the test sets and records what it was asked.
class FakeDictionary : public RichTextControl::Dictionary {
public:
    ~FakeDictionary() override = default;

    // `offerOther` goes both ways: the control must pass it in as false, and the answer overwrites
    // it. Proposals beyond `maxCount` are returned uncut, so the control itself has to cope with
    // six when it asked for five.
    MyArray<MyString> GetCompletions(const MyString& typedWord, unsigned long maxCount,
                                     bool& offerOther) override
    {
        asked.push_back(std::string(typedWord.GetCString()));
        askedMaximum = maxCount;
        EXPECT_FALSE(offerOther);
        offerOther = offer;
        MyArray<MyString> result;
        // Passing the text through "%s" keeps a percent sign in a proposal from being read as a
        // format.
        for (const std::string& proposal : proposals)
            result.AddElement(MyString("%s", proposal.c_str()));
        return result;
    }
    // The added "!" tells the returned text from the proposal: when "abcdef" is chosen the control
    // must end up with "abcdef!".
    MyString NotifyCompletion(const MyString& typedWord, unsigned long index,
                              const MyString& proposal) override
    {
        chosen.push_back(index);
        return MyString("%s!", proposal.GetCString());
    }
    // An empty `other` plays the user giving up: false is returned and `result` stays untouched.
    // The call is counted before that test, so refusals count too.
    bool HandleOther(wxWindow* parent, const MyString& typedWord, MyString& result) override
    {
        ++otherCalls;
        if (other.empty())
            return false;
        result = MyString("%s", other.c_str());
        return true;
    }

    std::vector<std::string> proposals;
    bool offer = false;
    std::string other;
    std::vector<std::string> asked;
    unsigned long askedMaximum = 0;
    std::vector<unsigned long> chosen;
    int otherCalls = 0;
};

class RichTextCompletionTest : public RichTextFixture {
protected:
    void SetUp() override
    {
        RichTextFixture::SetUp();
        m_typing = &MakeControl(&m_dictionary);
        m_typing->GetModificationCallbacks().RegisterCallback(&NotificationCounter::Notify, &m_modified);
        // The presenter is set on the class, not on one control, so it also catches a menu opened
        // by the fixture's `m_control`.
        RichTextControl::SetMenuPresenter([this](RichTextControl&, wxMenu& menu, const wxPoint& at) {
            m_shownMenu = &menu;
            m_shownAt = at;
            if (m_choice > 0) {
                // Entry ids start at 1 while dictionary indexes start at 0: a choice of 2 picks
                // the second proposal, reported as index 1. With 0 no event is sent, as if the
                // menu had been dismissed.
                wxCommandEvent chosen(wxEVT_MENU, m_choice);
                chosen.SetEventObject(&menu);
                menu.ProcessEvent(chosen);
            }
        });
    }

    // Types `text`, then presses Space with the given modifiers.
    void TypeAndComplete(const wxString& text, int modifiers = wxMOD_CONTROL)
    {
        m_typing->WriteText(text);
        PressSpace(*m_typing, modifiers);
    }
    // The event goes straight to the control's handler, so the test needs neither keyboard focus
    // nor a native key press. `modifiers` is a bit mask and may combine several keys.
    static void PressSpace(RichTextControl& control, int modifiers)
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = WXK_SPACE;
        key.m_uniChar = ' ';
        key.SetControlDown(modifiers & wxMOD_CONTROL);
        key.SetAltDown(modifiers & wxMOD_ALT);
        key.SetShiftDown(modifiers & wxMOD_SHIFT);
        key.SetEventObject(&control);
        control.GetEventHandler()->ProcessEvent(key);
    }
    // The text without the space the toolkit may insert for the key itself.
    wxString Text() const
    {
        wxString text = m_typing->GetValue();
        // Trim() strips every trailing blank, so a test that cares about a final space must read
        // GetValue() instead.
        text.Trim();
        return text;
    }

    FakeDictionary m_dictionary;
    RichTextControl* m_typing = nullptr;
    NotificationCounter m_modified;
    wxMenu* m_shownMenu = nullptr;
    wxPoint m_shownAt;
    int m_choice = 0;
};

TEST_F(RichTextCompletionTest, SingleProposalReplacesAtOnce)
{
    m_dictionary.proposals = {"abcdef"};
    TypeAndComplete("x ab");
    EXPECT_EQ(Text(), "x abcdef!");
    // The question holds just the word that ends at the caret; "x " before it is neither asked nor
    // changed.
    EXPECT_EQ(m_dictionary.asked, std::vector<std::string>{"ab"});
    EXPECT_EQ(m_dictionary.askedMaximum, 5u);
    EXPECT_EQ(m_dictionary.chosen, std::vector<unsigned long>{0});
    EXPECT_EQ(m_shownMenu, nullptr);
    // WriteText alone does not notify, so the count stands for the completion.
    EXPECT_EQ(m_modified.count, 1);
}

TEST_F(RichTextCompletionTest, KeysThatAskForACompletion)
{
    struct Case {
        int modifiers;
        size_t requests;
    };
    // Control with Shift is expected to ask twice for one key press. Space without a modifier asks
    // nothing.
    const std::vector<Case> cases = {
        {wxMOD_CONTROL, 1}, {wxMOD_ALT, 1}, {wxMOD_SHIFT, 1}, {wxMOD_CONTROL | wxMOD_SHIFT, 2}, {wxMOD_NONE, 0},
    };
    m_dictionary.proposals = {"p1", "p2", "p3", "p4", "p5", "p6"};  // more than five: no completion
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        m_typing->Clear();
        m_dictionary.asked.clear();
        TypeAndComplete("ab", c.modifiers);
        EXPECT_EQ(m_dictionary.asked.size(), c.requests);
    }
    EXPECT_EQ(m_modified.count, 0);
}

TEST_F(RichTextCompletionTest, TooManyOrNoProposalsRestoreTheCaret)
{
    for (const std::vector<std::string>& proposals :
         {std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}, std::vector<std::string>{}}) {
        m_typing->Clear();
        m_dictionary.proposals = proposals;
        m_dictionary.offer = true;  // with no proposal, "autre..." alone is not offered either
        m_typing->WriteText("word ab");
        // Position 4 is just after "word" and before the end of the text, so a caret left at the
        // end would be noticed.
        m_typing->SetInsertionPoint(4);
        PressSpace(*m_typing, wxMOD_CONTROL);
        EXPECT_EQ(Text(), "word ab");
        EXPECT_EQ(m_typing->GetInsertionPoint(), 4);
        EXPECT_FALSE(m_typing->HasSelection());
        EXPECT_EQ(m_shownMenu, nullptr);
    }
    // `asked` is not cleared between the two passes, hence one "word" from each.
    EXPECT_EQ(m_dictionary.asked, (std::vector<std::string>{"word", "word"}));
    EXPECT_EQ(m_modified.count, 0);
}

TEST_F(RichTextCompletionTest, NothingIsAskedBeforeASpaceAnAccentOrWithASelection)
{
    m_dictionary.proposals = {"abc"};
    TypeAndComplete("ab ");
    m_typing->Clear();
    TypeAndComplete(wxString::FromUTF8("caf\xc3\xa9"));
    m_typing->Clear();
    m_typing->WriteText("ab");
    m_typing->SetSelection(0, 2);
    PressSpace(*m_typing, wxMOD_CONTROL);
    EXPECT_TRUE(m_dictionary.asked.empty());
    EXPECT_EQ(m_modified.count, 0);

    m_typing->SetEditable(false);
    // Dropping the selection takes away the obstacle tested just before, which leaves the
    // read-only state as the one under test.
    m_typing->SelectNone();
    m_typing->MoveEnd();
    PressSpace(*m_typing, wxMOD_CONTROL);
    EXPECT_TRUE(m_dictionary.asked.empty());
}

TEST_F(RichTextCompletionTest, WithoutADictionaryTheKeyGoesToTheToolkit)
{
    m_control->WriteText("ab");
    PressSpace(*m_control, wxMOD_SHIFT);
    // Read untrimmed, because the space added by the toolkit is the very thing checked.
    EXPECT_EQ(m_control->GetValue(), "ab ");
    EXPECT_EQ(m_shownMenu, nullptr);
}

TEST_F(RichTextCompletionTest, MenuOfProposals)
{
    m_dictionary.proposals = {"alpha", "alpine", "alps"};
    m_choice = 2;
    TypeAndComplete("al");
    // The menu shown is the control's own completion menu, so its entries can still be read after
    // the key has been handled.
    ASSERT_EQ(m_shownMenu, &RichTextControlTestAccess::CompletionMenu(*m_typing));
    ASSERT_EQ(m_shownMenu->GetMenuItemCount(), 3u);
    EXPECT_EQ(m_shownMenu->GetLabelText(1), "alpha");
    EXPECT_EQ(m_shownMenu->GetLabelText(3), "alps");
    EXPECT_EQ(Text(), "alpine!");
    EXPECT_EQ(m_dictionary.chosen, std::vector<unsigned long>{1});
    EXPECT_EQ(m_modified.count, 1);
    // Below the caret.
    wxCaret* caret = m_typing->GetCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_GT(m_shownAt.y, caret->GetPosition().y);

    // A second menu replaces the items of the first.
    m_dictionary.proposals = {"one", "two"};
    m_choice = 0;
    // Cleared so that a non-null pointer below can only come from a second presentation, not from
    // the first menu.
    m_shownMenu = nullptr;
    m_typing->MoveEnd();
    m_typing->WriteText(" on");
    PressSpace(*m_typing, wxMOD_CONTROL);
    ASSERT_NE(m_shownMenu, nullptr);
    EXPECT_EQ(m_shownMenu->GetMenuItemCount(), 2u);
    EXPECT_EQ(m_shownMenu->GetLabelText(2), "two");
    // Dismissed without a choice: the word stays selected.
    EXPECT_EQ(m_typing->GetStringSelection(), "on");
}

TEST_F(RichTextCompletionTest, OtherEntry)
{
    m_dictionary.proposals = {"alpha", "alps"};
    m_dictionary.offer = true;
    // The extra entry takes the id after the last proposal: two proposals, so 3.
    m_choice = 3;
    TypeAndComplete("zz al");
    ASSERT_NE(m_shownMenu, nullptr);
    ASSERT_EQ(m_shownMenu->GetMenuItemCount(), 3u);
    EXPECT_EQ(m_shownMenu->GetLabelText(3), "autre...");
    // HandleOther found nothing: text and caret as before.
    EXPECT_EQ(m_dictionary.otherCalls, 1);
    EXPECT_EQ(Text(), "zz al");
    EXPECT_FALSE(m_typing->HasSelection());
    EXPECT_EQ(m_typing->GetInsertionPoint(), 5);
    EXPECT_EQ(m_modified.count, 0);

    m_dictionary.other = "alternative";
    // Cuts whatever the key press left after "zz al". With a space before the caret no word would
    // be asked for, and the second attempt would test nothing.
    m_typing->Remove(5, m_typing->GetLastPosition());
    PressSpace(*m_typing, wxMOD_CONTROL);
    // No "!" here: the text from HandleOther goes in without passing through NotifyCompletion.
    EXPECT_EQ(Text(), "zz alternative");
    EXPECT_EQ(m_modified.count, 1);
}

}  // namespace
