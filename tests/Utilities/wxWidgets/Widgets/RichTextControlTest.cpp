/*
 * Checks a RichTextControl from the outside: its stored XML form, its conversion to RTF, line
 * selection, context menu, list renumbering and shared handlers. Small helpers write a known
 * three-line text, read styles at a position and turn buffers into strings, and the tests compare
 * the results with exact fragments. Callbacks are observed through structs whose address is
 * registered along with a static function. Several tests work on the style sheet shared by the
 * controls, so the order in which styles are added there decides the numbers expected in the RTF.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/richtext/richtextxml.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/WindowsStoredForm.h"

namespace {

using RichTextControlTest = RichTextFixture;

// "alpha", "beta" in bold, "gamma": three lines.
void WriteThreeLines(RichTextControl& control)
{
    // Positions used by the tests: "alpha" is 0 to 4, "beta" 6 to 9 and "gamma" 11 to 15, since
    // each line end takes one position. So 2, 7 and 12 each fall inside a different line.
    control.Clear();
    control.WriteText("alpha");
    control.Newline();
    control.BeginBold();
    control.WriteText("beta");
    control.EndBold();
    control.Newline();
    control.WriteText("gamma");
}

wxRichTextAttr StyleAt(RichTextControl& control, long position)
{
    wxRichTextAttr attr;
    EXPECT_TRUE(control.GetStyle(position, attr));
    return attr;
}

// A position without a background gives an invalid colour, which equals neither the grey of a
// selected line nor white. Tests can thus tell "set back to white" from "never coloured".
wxColour BackgroundAt(RichTextControl& control, long position)
{
    const wxRichTextAttr attr = StyleAt(control, position);
    return attr.HasBackgroundColour() ? attr.GetBackgroundColour() : wxColour();
}

// What the toolkit's own XML handler writes for the control's buffer.
std::string ToolkitXml(RichTextControl& control)
{
    wxRichTextXMLHandler handler;
    wxMemoryOutputStream stream;
    EXPECT_TRUE(handler.SaveFile(&control.GetBuffer(), stream));
    // The string must have its full length beforehand, as CopyTo fills existing memory and does
    // not grow it.
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The RTF buffers end with a null byte. It is checked and cut off here so that the tests search
// and compare plain text.
std::string Rtf(const Buffer& document)
{
    std::string bytes = Bytes(document);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    bytes.pop_back();
    return bytes;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // The search resumes one character further on, so overlapping matches would be counted as
    // well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// --- Stored form -----------------------------------------------------------------------------

TEST_F(RichTextControlTest, StoredFormIsTheToolkitXml)
{
    // An empty control is stored as zero bytes, not as the XML of an empty document.
    EXPECT_EQ(m_control->Get().GetSize(), 0u);

    WriteThreeLines(*m_control);
    const Buffer stored = m_control->Get();
    EXPECT_EQ(Bytes(stored), ToolkitXml(*m_control));
    EXPECT_EQ(Bytes(stored).rfind("<?xml", 0), 0u);

    RichTextControl& other = MakeControl();
    other.Set(stored);
    EXPECT_EQ(other.GetValue(), "alpha\nbeta\ngamma");
    EXPECT_EQ(StyleAt(other, 7).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(StyleAt(other, 2).GetFontWeight(), wxFONTWEIGHT_BOLD);
    // Loading and storing again must give the same bytes, so no formatting is lost or added on the
    // way.
    EXPECT_EQ(Bytes(other.Get()), Bytes(stored));

    // Zero bytes are a valid form: they empty a control that held text and raise nothing, unlike
    // the unreadable bytes tested further on.
    other.LoadFromBuffer(Buffer());
    EXPECT_EQ(other.GetValue(), "");
    EXPECT_EQ(other.Get().GetSize(), 0u);
}

TEST_F(RichTextControlTest, SaveToBufferAppends)
{
    m_control->WriteText("x");
    Buffer target = ToBuffer("HEAD");
    m_control->SaveToBuffer(target);
    EXPECT_EQ(Bytes(target), "HEAD" + Bytes(m_control->Get()));
}

TEST_F(RichTextControlTest, LoadingSendsOneTextUpdatedEvent)
{
    WriteThreeLines(*m_control);
    const Buffer stored = m_control->Get();
    int updates = 0;
    // Bound after the text has been written, so that just the events of the load are counted.
    m_control->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++updates; });
    m_control->LoadFromBuffer(stored);
    EXPECT_EQ(updates, 1);
    // A load is not an edit: undo must not bring back the previous text, and the caret returns to
    // the start.
    EXPECT_FALSE(m_control->CanUndo());
    EXPECT_EQ(m_control->GetInsertionPoint(), 0);
}

TEST_F(RichTextControlTest, UnreadableStoredFormRaisesInvalidFormat)
{
    // The last sample needs its explicit length of 3. Without it the string would stop at the
    // leading null and be empty, which is a form that loads without error.
    for (const std::string& bytes : {std::string("not xml at all"), std::string("<?xml version=\"1.0\"?><richtext"),
                                     std::string("\x00\x01\x02", 3)}) {
        SCOPED_TRACE(bytes);
        try {
            m_control->LoadFromBuffer(ToBuffer(bytes));
            ADD_FAILURE() << "no exception";
        } catch (const RichTextControl::InvalidFormat& e) {
            EXPECT_EQ(e.GetClassName(), "RichTextControl");
            EXPECT_EQ(e.GetFunctionName(), "LoadFromBuffer");
            EXPECT_EQ(e.GetDescription(), "RichTextControl::LoadFromBuffer : Unable to load provided buffer");
        }
        try {
            // The static conversion reads the same stored form without a control and must raise
            // the same exception type, but under its own function name.
            RichTextControl::generate_rtf(ToBuffer(bytes));
            ADD_FAILURE() << "no exception";
        } catch (const RichTextControl::InvalidFormat& e) {
            EXPECT_EQ(e.GetFunctionName(), "generate_rtf");
        }
    }
}

TEST_F(RichTextControlTest, StoredFormOfTheWindowsBuildLoads)
{
    m_control->LoadFromBuffer(ToBuffer(kWindowsForm));
    EXPECT_EQ(m_control->GetValue(), wxString::FromUTF8("Compte rendu urgent\n\xc3\xa9t\xc3\xa9 & hiver"));
    // Position 14 lies in "urgent" (13 to 18) and 21 in the middle of the accented word on the
    // second line (20 to 22).
    const wxRichTextAttr urgent = StyleAt(*m_control, 14);
    EXPECT_EQ(urgent.GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(urgent.GetTextColour(), *wxRED);
    EXPECT_EQ(StyleAt(*m_control, 21).GetFontStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(StyleAt(*m_control, 21).GetLeftIndent(), 150);

    const std::string rtf = Rtf(RichTextControl::generate_rtf(ToBuffer(kWindowsForm)));
    EXPECT_NE(rtf.find("Times New Roman;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\b \\i0 \\ul0 \\fs24 \\ql \\li0 urgent}"), std::string::npos) << rtf;
    // The indent of 150 becomes \li1470, and each accented letter becomes a hexadecimal escape,
    // \'e9.
    EXPECT_NE(rtf.find("\\qc \\li1470 \\'e9t\\'e9 & hiver}"), std::string::npos) << rtf;
}

// --- RTF conversion --------------------------------------------------------------------------

TEST_F(RichTextControlTest, RtfOfParagraphsRunsAndLineBreaks)
{
    m_control->WriteText("one");
    m_control->Newline();
    m_control->Newline();  // an empty paragraph leaves no trace
    m_control->WriteText("two");
    // A line break stays inside its paragraph: it gives \line, not \par, so the count of paragraph
    // separators below remains 1.
    m_control->LineBreak();
    // The text already in the buffer must survive, as the conversion appends to it.
    Buffer output = ToBuffer("PREFIX");
    m_control->generate_rtf(output);
    const std::string rtf = Bytes(output);
    ASSERT_EQ(rtf.rfind("PREFIX{\\rtf1", 0), 0u);
    EXPECT_EQ(Count(rtf, "\\par\\pard\n"), 1u);
    EXPECT_NE(rtf.find("\\ql \\li0 one}\n\\par\\pard\n\\s0\n{"), std::string::npos) << rtf;
    // A text ending with a line break: the break, then an empty run.
    EXPECT_NE(rtf.find("two}\n\\line\n{\\f0 \\cf0 \\b0 \\i0 \\ul0 \\fs24 \\ql \\li0 }\n}"), std::string::npos) << rtf;

    // Plain text follows the same rule for empty paragraphs: "a\n\nb\r" gives one separator. The
    // carriage return does not split anything and stays in the last run.
    const std::string fromText = Rtf(RichTextControl::generate_rtf_from_text("a\n\nb\r"));
    EXPECT_EQ(Count(fromText, "\\par\\pard\n"), 1u);
    EXPECT_NE(fromText.find("\\li0 a}\n\\par\\pard\n"), std::string::npos);
    EXPECT_NE(fromText.find("\\li0 b\r}\n}"), std::string::npos);
}

TEST_F(RichTextControlTest, RtfFormattingMapping)
{
    struct Case {
        const char* name;
        wxRichTextAttr attr;
        std::string expected;
    };
    // Builds an attribute holding just what `set` touches, so each case changes one thing against
    // the default formatting.
    auto attr = [](auto&& set) {
        wxRichTextAttr a;
        set(a);
        return a;
    };
    // Indents are cut down to whole steps of 75, each worth 735 in \li: 74 gives 0 and 150 gives 2
    // x 735 = 1470. Each expected string is just the fragment that the case affects.
    const std::vector<Case> cases = {
        {"justified is left", attr([](wxRichTextAttr& a) { a.SetAlignment(wxTEXT_ALIGNMENT_JUSTIFIED); }), "\\ql \\li0 x}"},
        {"centred", attr([](wxRichTextAttr& a) { a.SetAlignment(wxTEXT_ALIGNMENT_CENTRE); }), "\\qc \\li0 x}"},
        {"right", attr([](wxRichTextAttr& a) { a.SetAlignment(wxTEXT_ALIGNMENT_RIGHT); }), "\\qr \\li0 x}"},
        {"indent 74 is step 0", attr([](wxRichTextAttr& a) { a.SetLeftIndent(74); }), "\\ql \\li0 x}"},
        {"indent 150 is step 2", attr([](wxRichTextAttr& a) { a.SetLeftIndent(150); }), "\\ql \\li1470 x}"},
        {"capitals", attr([](wxRichTextAttr& a) {
             // Both calls are needed: the first gives the value of the effect, the second marks it
             // as specified. The control still holds "x"; the capital appears in the RTF alone.
             a.SetTextEffects(wxTEXT_ATTR_EFFECT_CAPITALS);
             a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_CAPITALS);
         }), "\\li0 X}"},
        {"bold italic underlined", attr([](wxRichTextAttr& a) {
             a.SetFontWeight(wxFONTWEIGHT_BOLD);
             a.SetFontStyle(wxFONTSTYLE_ITALIC);
             a.SetFontUnderlined(true);
         }), "\\b \\i \\ul \\fs24 "},
        {"size and colour", attr([](wxRichTextAttr& a) {
             // 9 points are written as \fs18, and the coloured run refers to \cf1 where a run of
             // the default colour has \cf0.
             a.SetFontSize(9);
             a.SetTextColour(wxColour(1, 2, 3));
         }), "\\cf1 \\b0 \\i0 \\ul0 \\fs18 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_control->Clear();
        m_control->WriteText("x");
        m_control->SetStyleEx(wxRichTextRange(0, 1), c.attr);
        Buffer output;
        m_control->generate_rtf(output);
        EXPECT_NE(Rtf(output).find(c.expected), std::string::npos) << Rtf(output);
    }

    // A bold Arial run: family "roman" whatever the face.
    m_control->Clear();
    m_control->BeginFont(wxFont(wxFontInfo(12).FaceName("Arial").Bold()));
    m_control->WriteText("a");
    m_control->EndFont();
    Buffer output;
    m_control->generate_rtf(output);
    EXPECT_NE(Rtf(output).find("\\froman\\fcharset0\\fprq2 Arial;}"), std::string::npos) << Rtf(output);
}

TEST_F(RichTextControlTest, RtfStylesFromTheSharedSheet)
{
    wxRichTextStyleSheet* sheet = RichTextControl::GetSharedStyleSheet();
    auto* titre = new wxRichTextParagraphStyleDefinition("Titre");
    wxRichTextAttr titreStyle;
    titreStyle.SetFontFaceName("Arial");
    titreStyle.SetFontSize(14);
    titreStyle.SetFontWeight(wxFONTWEIGHT_BOLD);
    titreStyle.SetLeftIndent(75);
    titre->SetStyle(titreStyle);
    // The sheet takes ownership of the definitions added to it, so the test does not delete them.
    sheet->AddParagraphStyle(titre);
    auto* numbers = new wxRichTextListStyleDefinition("Liste");
    numbers->SetAttributes(0, 60, 60, wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD);
    sheet->AddListStyle(numbers);

    // Applied before the text is written, so that "Heading" is typed in the style and carries no
    // formatting of its own.
    m_control->ApplyStyle(titre);
    m_control->WriteText("Heading");
    Buffer output;
    m_control->generate_rtf(output);
    const std::string rtf = Rtf(output);
    // "Titre" has 14 points and an indent of 75, hence \fs28 and \li735. The list style follows as
    // \s2, since it is the second style of the sheet.
    EXPECT_NE(rtf.find("{\\s1 \\f0 \\fs28 \\cf0 \\ql \\li735 \\b Titre;}\n{\\s2 "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\listname Liste;} \\listid2}"), std::string::npos) << rtf;
    // A run equal to its style keeps the style's indent: nothing of its own is written.
    EXPECT_NE(rtf.find("\\s1\n{Heading}\n}"), std::string::npos) << rtf;

    // A paragraph without a style goes under "Normal": number 0 until the sheet holds one.
    RichTextControl& plain = MakeControl();
    plain.WriteText("body");
    Buffer unstyled;
    plain.generate_rtf(unstyled);
    EXPECT_NE(Rtf(unstyled).find("\\s0\n{\\f"), std::string::npos) << Rtf(unstyled);
    // "Normal" is added after "Liste" yet gets number 2, because list styles are numbered after
    // the paragraph styles. The same unchanged text thus moves from \s0 to \s2.
    auto* normal = new wxRichTextParagraphStyleDefinition("Normal");
    normal->SetStyle(titreStyle);
    sheet->AddParagraphStyle(normal);
    Buffer styled;
    plain.generate_rtf(styled);
    EXPECT_NE(Rtf(styled).find("\\s2\n{\\f"), std::string::npos) << Rtf(styled);  // paragraph styles first
}

TEST_F(RichTextControlTest, ImagesAreNotConverted)
{
    wxImage picture(4, 4);
    m_control->WriteImage(picture, wxBITMAP_TYPE_PNG);
    // Capturing starts before the conversion, because the message is printed while it runs.
    testing::internal::CaptureStdout();
    Buffer output;
    m_control->generate_rtf(output);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not supported\n");
    // The paragraph that holds the image is left out altogether; not even its style number is
    // written.
    EXPECT_EQ(Count(Rtf(output), "\\s0"), 0u);
}

// --- Line selection --------------------------------------------------------------------------

TEST_F(RichTextControlTest, ToggledLineChangesOnlyItsBackground)
{
    WriteThreeLines(*m_control);
    // Lines count from 0, so 1 is "beta". The return value is the new state: true once selected,
    // false after the second toggle.
    EXPECT_TRUE(m_control->ToggleLineSelection(1));
    EXPECT_TRUE(m_control->IsLineSelected(1));
    EXPECT_TRUE(m_control->HasSelectedLines());
    EXPECT_EQ(BackgroundAt(*m_control, 7), wxColour(170, 170, 170));
    EXPECT_EQ(StyleAt(*m_control, 7).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(BackgroundAt(*m_control, 2), wxColour(170, 170, 170));
    EXPECT_NE(BackgroundAt(*m_control, 12), wxColour(170, 170, 170));

    EXPECT_FALSE(m_control->ToggleLineSelection(1));
    EXPECT_FALSE(m_control->HasSelectedLines());
    // Unselecting paints the line white instead of removing the background attribute.
    EXPECT_EQ(BackgroundAt(*m_control, 7), wxColour(255, 255, 255));
    EXPECT_EQ(StyleAt(*m_control, 7).GetFontWeight(), wxFONTWEIGHT_BOLD);

    // A line past the last is ignored.
    EXPECT_FALSE(m_control->ToggleLineSelection(3));
    EXPECT_FALSE(m_control->IsLineSelected(3));
    EXPECT_FALSE(m_control->HasSelectedLines());

    m_control->ToggleLineSelection(2);
    m_control->ToggleLineSelection(0);
    m_control->UnselectAlllines();
    EXPECT_FALSE(m_control->HasSelectedLines());
    EXPECT_EQ(BackgroundAt(*m_control, 0), wxColour(255, 255, 255));
    EXPECT_EQ(BackgroundAt(*m_control, 12), wxColour(255, 255, 255));
}

TEST_F(RichTextControlTest, LineContentAndCount)
{
    WriteThreeLines(*m_control);
    m_control->Newline();
    m_control->WriteText(wxString::FromUTF8("\xc3\xa9t\xc3\xa9 \xce\xa9 \xe2\x82\xac"));
    EXPECT_EQ(m_control->GetNbLines(), 4u);
    EXPECT_EQ(m_control->GetLineContent(1), "beta");
    // The content comes back in the Windows-1252 code page, not in UTF-8: the accented letters are
    // one byte each, the euro sign is \x80, and the Greek letter, which has no place there, turns
    // into "?".
    EXPECT_EQ(m_control->GetLineContent(3), "\xe9t\xe9 ? \x80");
    // An index past the last line gives an empty string instead of an error.
    EXPECT_EQ(m_control->GetLineContent(4), "");
}

// Sends a double click at the middle of the character at `position`.
void DoubleClickAt(RichTextControl& control, long position)
{
    wxRect rect;
    // The rectangle depends on a finished layout, so callers lay the control out first. A failure
    // here leaves just this helper, not the calling test.
    ASSERT_TRUE(control.GetCaretPositionForIndex(position, rect));
    // The caret rectangle is in the coordinates of the whole content, while a mouse event needs
    // window coordinates, which differ once the control is scrolled.
    const wxPoint point = control.GetPhysicalPoint(wxPoint(rect.x + 2, rect.y + rect.height / 2));
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetPosition(point);
    click.SetEventObject(&control);
    control.GetEventHandler()->ProcessEvent(click);
}

// The address of this object is registered with the callback and comes back as `self`, so it must
// outlive the notifications. Line and state are copied out of the record during the call.
struct LineNotifications {
    std::vector<std::pair<uint32_t, bool>> seen;
    static void Notify(void* data, void* self)
    {
        auto* line = static_cast<RichTextControl::LineSelectionCallbackData_t*>(data);
        static_cast<LineNotifications*>(self)->seen.emplace_back(line->line, line->selected);
    }
};

TEST_F(RichTextControlTest, DoubleClickTogglesLinesInSelectionModeOnly)
{
    WriteThreeLines(*m_control);
    // Without a layout the positions have no place on screen for the double clicks to aim at.
    m_control->LayoutContent();
    guitest::ProcessPendingEvents();
    LineNotifications notifications;
    m_control->GetLineSelectionCallbacks().RegisterCallback(&LineNotifications::Notify, &notifications);

    DoubleClickAt(*m_control, 12);
    EXPECT_TRUE(notifications.seen.empty());
    EXPECT_FALSE(m_control->HasSelection());  // the toolkit's word selection did not run

    m_control->EnableMultiLineSelectionMode();
    DoubleClickAt(*m_control, 12);
    DoubleClickAt(*m_control, 7);
    DoubleClickAt(*m_control, 12);
    const std::vector<std::pair<uint32_t, bool>> expected = {{2, true}, {1, true}, {2, false}};
    EXPECT_EQ(notifications.seen, expected);
    EXPECT_TRUE(m_control->IsLineSelected(1));
    EXPECT_FALSE(m_control->IsLineSelected(2));
    EXPECT_FALSE(m_control->HasSelection());
}

TEST_F(RichTextControlTest, SelectedLinesInLineOrderWithoutTheClipboard)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    // Puts a known text on the clipboard, which takes ownership of the data object. If
    // GetSelectedLines worked through the clipboard, the text read back at the end would differ.
    wxTheClipboard->SetData(new wxTextDataObject("the user's clipboard"));
    wxTheClipboard->Close();

    WriteThreeLines(*m_control);
    // Selected from bottom to top on purpose: the result must follow the order of the lines, not
    // that of the clicks.
    m_control->ToggleLineSelection(2);
    m_control->ToggleLineSelection(1);
    const Buffer lines = m_control->GetSelectedLines();

    RichTextControl& shown = MakeControl();
    shown.LoadFromBuffer(lines);
    EXPECT_TRUE(shown.GetValue().StartsWith("beta\ngamma")) << shown.GetValue();
    EXPECT_EQ(StyleAt(shown, 1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    // The extracted copy is white although the lines are grey in the source, so the selection mark
    // does not travel with the text.
    EXPECT_EQ(BackgroundAt(shown, 1), wxColour(255, 255, 255));
    // The source keeps its selection marks and its text.
    EXPECT_EQ(BackgroundAt(*m_control, 7), wxColour(170, 170, 170));
    EXPECT_EQ(m_control->GetValue(), "alpha\nbeta\ngamma");

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), "the user's clipboard");

    m_control->UnselectAlllines();
    // With no line selected the result is zero bytes, the same form as an empty control.
    EXPECT_EQ(m_control->GetSelectedLines().GetSize(), 0u);
}

// --- Context menu ----------------------------------------------------------------------------

struct ContextCalls {
    // The callback runs for two reasons: 0 while the menu is being prepared, when it may clear
    // `enabled` to grey its entry, and 1 when the entry is chosen.
    std::vector<RichTextControl::ContextMenuCallbackData_t> seen;
    bool grey = false;
    bool raise = false;
    static void Notify(void* data, void* self)
    {
        auto* record = static_cast<RichTextControl::ContextMenuCallbackData_t*>(data);
        auto* calls = static_cast<ContextCalls*>(self);
        // Copied before `enabled` is changed, so `seen` shows the record as the control passed it.
        calls->seen.push_back(*record);
        if (record->reason == 0 && calls->grey)
            record->enabled = false;
        if (record->reason == 1 && calls->raise)
            throw MyException("Test", "Notify", "refused");
    }
};

// The event is processed before this returns, so an exception thrown by an entry's callback
// reaches the caller, which EXPECT_THROW relies on.
void Choose(wxMenu& menu, int id)
{
    wxCommandEvent chosen(wxEVT_MENU, id);
    chosen.SetEventObject(&menu);
    menu.ProcessEvent(chosen);
}

TEST_F(RichTextControlTest, AddedContextEntries)
{
    ContextCalls first;
    ContextCalls second;
    second.grey = true;
    EXPECT_EQ(m_control->AddContextMenu("Premier", &ContextCalls::Notify, &first), 0u);
    // The separator takes no index: the entries before and after it are numbered 0 and 1.
    m_control->AddContextMenuSeparator();
    EXPECT_EQ(m_control->AddContextMenu("Second", &ContextCalls::Notify, &second), 1u);

    wxMenu& menu = RichTextControlTestAccess::ContextMenu(*m_control);
    // Preparing the menu asks each added entry for its state, so it has to come before the checks
    // on enabled entries. It accounts for the one call recorded in `second`.
    RichTextControlTestAccess::PrepareContextMenu(*m_control);
    const int firstId = menu.FindItem("Premier");
    const int secondId = menu.FindItem("Second");
    ASSERT_NE(firstId, wxNOT_FOUND);
    EXPECT_TRUE(menu.IsEnabled(firstId));
    EXPECT_FALSE(menu.IsEnabled(secondId));
    EXPECT_FALSE(menu.IsEnabled(menu.FindItem(wxString::FromUTF8("Couper"))));  // nothing selected
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(second.seen[0].index, 1u);
    EXPECT_EQ(second.seen[0].reason, 0u);
    EXPECT_EQ(second.seen[0].control, m_control);

    // The entry is greyed, but an event sent directly still reaches its callback. The first entry
    // must not hear of it and stays at its single call from the preparation.
    Choose(menu, secondId);
    ASSERT_EQ(second.seen.size(), 2u);
    EXPECT_EQ(second.seen[1].reason, 1u);
    EXPECT_EQ(second.seen[1].index, 1u);
    EXPECT_EQ(first.seen.size(), 1u);

    second.raise = true;
    EXPECT_THROW(Choose(menu, secondId), MyException);
}

TEST_F(RichTextControlTest, StandardContextEntriesAndTheMenuShown)
{
    wxMenu* shown = nullptr;
    RichTextControl::SetMenuPresenter([&](RichTextControl&, wxMenu& menu, const wxPoint&) { shown = &menu; });
    m_control->WriteText("typed");
    // Goes through the control's real context menu event, so that preparing and presenting the
    // menu are tested together.
    wxContextMenuEvent open(wxEVT_CONTEXT_MENU, m_control->GetId());
    m_control->GetEventHandler()->ProcessEvent(open);
    ASSERT_EQ(shown, &RichTextControlTestAccess::ContextMenu(*m_control));
    const int undo = shown->FindItem(wxString::FromUTF8("&Annuler"));
    const int redo = shown->FindItem(wxString::FromUTF8("&R\xc3\xa9tablir"));
    ASSERT_NE(undo, wxNOT_FOUND);
    ASSERT_NE(redo, wxNOT_FOUND) << "the French text comes from the catalogue";
    EXPECT_TRUE(shown->IsEnabled(undo));
    EXPECT_FALSE(shown->IsEnabled(redo));
    Choose(*shown, undo);
    EXPECT_EQ(m_control->GetValue(), "");
    // Redo was grey when the menu opened, as nothing had been undone yet. The direct event runs it
    // all the same after the undo.
    Choose(*shown, redo);
    EXPECT_EQ(m_control->GetValue(), "typed");
}

// --- Lists and notifications -----------------------------------------------------------------

TEST_F(RichTextControlTest, RenumberRestartsAfterAnOrdinaryParagraph)
{
    auto* list = new wxRichTextListStyleDefinition("Numeros");
    for (int level = 0; level < 10; ++level)
        list->SetAttributes(level, 60 * (level + 1), 60, wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD);
    RichTextControl::GetSharedStyleSheet()->AddListStyle(list);

    // One entry per paragraph: the list level, or -1 for an ordinary paragraph outside the list.
    const std::vector<int> levels = {0, 0, 1, 1, 0, -1, 0};
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i > 0)
            m_control->Newline();
        // Each entry gets a paragraph of its own, so that child i of the buffer is the paragraph
        // for levels[i].
        m_control->WriteText(wxString::Format("p%zu", i));
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        wxRichTextParagraph* paragraph = dynamic_cast<wxRichTextParagraph*>(m_control->GetBuffer().GetChild(i));
        ASSERT_NE(paragraph, nullptr);
        if (levels[i] < 0)
            continue;
        wxRichTextAttr attr = list->GetCombinedStyleForLevel(levels[i]);
        attr.SetListStyleName("Numeros");
        // A deliberately wrong number, so that any paragraph the renumbering skips stands out.
        attr.SetBulletNumber(99);
        paragraph->GetAttributes().Apply(attr);
    }
    NotificationCounter modified;
    m_control->GetModificationCallbacks().RegisterCallback(&NotificationCounter::Notify, &modified);
    // The counter was registered after the text was built, so the one notification comes from this
    // call.
    RichTextControlTestAccess::Modified(*m_control);
    EXPECT_EQ(modified.count, 1);
    EXPECT_EQ(modified.lastData, nullptr);

    // Two items at level 0 give 1, 2; the nested pair starts its own count 1, 2; back at level 0
    // the count goes on with 3. After the ordinary paragraph it restarts at 1. The 99 fills the
    // place of that paragraph, which is not compared.
    const std::vector<int> numbers = {1, 2, 1, 2, 3, 99, 1};
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] < 0)
            continue;
        SCOPED_TRACE(i);
        const wxRichTextAttr& attr = dynamic_cast<wxRichTextParagraph*>(m_control->GetBuffer().GetChild(i))->GetAttributes();
        EXPECT_EQ(attr.GetBulletNumber(), numbers[i]);
        // Renumbering also stores the list level of each item as its outline level.
        EXPECT_EQ(attr.GetOutlineLevel(), levels[i]);
    }
}

TEST_F(RichTextControlTest, SharedStateRegistersTheFileHandlers)
{
    RichTextControl::Initialise();
    // The cast gives null both when no handler is found and when one of another class is
    // registered, so each check covers presence and type.
    EXPECT_NE(dynamic_cast<wxRichTextXMLHandler*>(wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML)), nullptr);
    EXPECT_NE(dynamic_cast<RichTextToHtml*>(wxRichTextBuffer::FindHandler("HTML")), nullptr);
    // The configuration model's text conversion asks for it by this name.
    EXPECT_NE(dynamic_cast<RichTextToHtml*>(wxRichTextBuffer::FindHandler("html")), nullptr);
    EXPECT_EQ(m_control->GetBuffer().GetStyleSheet(), RichTextControl::GetSharedStyleSheet());
}

}  // namespace
