// Word completion of the rich-text control (Ctrl+Space and its variants).
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"

#include <wx/caret.h>

#include "Utilities/Translation.h"

namespace {

// Accented letters give false, as do all characters outside ASCII.
bool IsAsciiAlphanumeric(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9');
}

}  // namespace

void RichTextControl::OnChar(wxKeyEvent& event)
{
    // Typed once the pasted picture is in, so that it lands before them.
    if (PastePending() || !m_keysAfterPaste.empty()) {
        // The event is stored and not skipped, so the toolkit does not type the key now. Keys
        // already waiting also hold back a new one, which keeps the typing order after the picture
        // has arrived.
        m_keysAfterPaste.push_back(event);
        if (!PastePending())
            TypeKeysAfterPaste();
        return;
    }
    if (IsEditable() && event.GetKeyCode() == WXK_SPACE) {
        if (event.ControlDown() || event.AltDown())
            BAE_RequestAutoCompletion();
        if (event.ShiftDown())
            BAE_RequestAutoCompletion();
    }
    // The toolkit's own handling of the key follows.
    event.Skip();
}

// Undoes the selection WordLeft made to read the typed word, leaving the caret where the user had
// it.
void RichTextControl::RestoreCaret(long position)
{
    SetInsertionPoint(position);
    if (position >= 0)
        SelectNone();
}

// Selects the word left of the caret, asks the dictionary for up to five proposals and acts on
// their number: none puts the caret back, one replaces the word at once, two to five open the
// menu. In that last case AutoCompletionPopupMenu::OnSelect finishes the work.
void RichTextControl::BAE_RequestAutoCompletion()
{
    try {
        if (!m_dictionary || HasSelection())
            return;
        const long caret = GetInsertionPoint();
        // The word is read by selecting it, so the returns below that change no text must call
        // RestoreCaret first.
        WordLeft(1, wxRICHTEXT_SHIFT_DOWN);
        const wxString selected = GetStringSelection();
        // A selection ending in a space or punctuation mark means the caret does not directly
        // follow a word, so there is nothing to complete.
        if (!HasSelection() || selected.empty() || !IsAsciiAlphanumeric(selected.Last())) {
            RestoreCaret(caret);
            return;
        }
        const wxRichTextRange range = GetSelectionRange();
        // The typed word through the fixed code page; the last character is ASCII, so a word
        // holding a character the code page lacks still reaches the dictionary in part.
        MyString typedWord(selected);
        if (typedWord.IsEmpty()) {
            wxString mapped;
            // Tested one character at a time: those that convert to nothing become '?', the others
            // stay. "Ωab" is looked up as "?ab".
            for (const wxUniChar c : selected)
                mapped += MyString(wxString(c)).IsEmpty() ? wxUniChar('?') : c;
            typedWord = MyString(mapped);
        }
        bool offerOther = false;
        const MyArray<MyString> proposals = m_dictionary->GetCompletions(typedWord, 5, offerOther);
        const uint32_t count = proposals.GetSize();
        // More proposals than were asked for are treated like none.
        if (count == 0 || count > 5) {
            RestoreCaret(caret);
            return;
        }
        if (count == 1) {
            // The dictionary has the last word on the inserted text; its default implementation
            // returns the proposal unchanged.
            const MyString replacement =
                m_dictionary->NotifyCompletion(typedWord, 0, proposals.GetElement(0));
            Replace(range.GetStart(), range.GetEnd(), wxString(replacement));
            BAE_Modified();
            return;
        }
        m_completionMenu->Fill(proposals, caret, range.GetStart(), range.GetEnd(), typedWord,
                               offerOther);
        wxPoint at(0, 0);
        if (wxCaret* shownCaret = GetCaret()) {
            const wxPoint position = shownCaret->GetPosition();
            // Just below the caret: at y 40 with a height of 16 the menu opens at y 59. Without a
            // caret it opens at the control's origin.
            at = wxPoint(position.x, position.y + shownCaret->GetSize().y + 3);
        }
        ShowMenu(*m_completionMenu, at);
    } catch (const MyException& e) {
        e.AddDebugInformation(
            "RichTextControl::BAE_RequestAutoCompletion : unexpected exception during processing -> Will propagate");
        throw;
    }
}

RichTextControl::AutoCompletionPopupMenu::AutoCompletionPopupMenu(RichTextControl& owner)
    : m_owner(owner)
{
    // Bound without an id, so that entries added later by Fill arrive at the same handler.
    Bind(wxEVT_MENU, &AutoCompletionPopupMenu::OnSelect, this);
}

void RichTextControl::AutoCompletionPopupMenu::Fill(const MyArray<MyString>& proposals,
                                                    long caretPosition, long replaceStart,
                                                    long replaceEnd, const MyString& typedWord,
                                                    bool offerOther)
{
    // Kept for OnSelect, which has no other access to the request that opened the menu.
    m_proposals = proposals;
    m_replaceStart = replaceStart;
    m_replaceEnd = replaceEnd;
    m_caretPosition = caretPosition;
    m_typedWord = typedWord;
    m_offerOther = offerOther;
    // Counted before the loop, since each Destroy lowers the count. Entry ids run from 1 without
    // gaps, so the old count is also the highest id in use.
    const int present = static_cast<int>(GetMenuItemCount());
    for (int id = 1; id <= present; ++id) {
        if (FindItem(id))
            Destroy(id);
    }
    // Ids start at 1 and OnSelect subtracts the 1 again. With three proposals the extra entry gets
    // id 4, whose index 3 lies past the proposals and so leads to HandleOther.
    for (uint32_t i = 0; i < proposals.GetSize(); ++i)
        Append(static_cast<int>(i) + 1, wxString(proposals.GetElement(i)));
    if (offerOther)
        Append(static_cast<int>(proposals.GetSize()) + 1,
               wxString(TranslatedString("autre...")));
}

void RichTextControl::AutoCompletionPopupMenu::OnSelect(wxCommandEvent& event)
{
    try {
        Dictionary* dictionary = m_owner.m_dictionary;
        if (!dictionary)
            return;
        const int index = event.GetId() - 1;
        if (index >= 0 && static_cast<uint32_t>(index) < m_proposals.GetSize()) {
            const MyString replacement = dictionary->NotifyCompletion(
                m_typedWord, static_cast<unsigned long>(index),
                m_proposals.GetElement(static_cast<uint32_t>(index)));
            m_owner.Replace(m_replaceStart, m_replaceEnd, wxString(replacement));
            m_owner.BAE_Modified();
            return;
        }
        // Reached for the extra entry. When HandleOther returns false the typed word stays and
        // only the caret is put back.
        MyString result;
        if (dictionary->HandleOther(&m_owner, m_typedWord, result)) {
            m_owner.Replace(m_replaceStart, m_replaceEnd, wxString(result));
            m_owner.BAE_Modified();
        } else {
            m_owner.RestoreCaret(m_caretPosition);
        }
    } catch (const MyException& e) {
        e.AddDebugInformation(
            "RichTextControl::AutoCompletionPopupMenu::OnSelect : unexpected exception during processing -> Will propagate");
        throw;
    }
}
