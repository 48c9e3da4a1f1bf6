/*
 * Checks how a style set travels between its three forms: the struct, the stored bytes and the CSS
 * text. WriteStyleSet turns the struct into bytes, ReadStyleSet turns them back, and ExtractCSS
 * makes the sheet from the bytes. The first group of tests compares exact texts, sizes and
 * offsets, including old, cut and damaged bytes. The second group runs EditStyle on such a buffer
 * with scripted answers to its dialogs, so the order of the answers must match the order in which
 * the dialogs open. The last test shows a real style dialog and counts its paints.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/DecorationsTestSupport.h"

namespace {

using Styles = HtmlEditorStyles;
using StylesDlg = HtmlEditorStyles::HtmlEditorStylesDlg;
using CssDlg = HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg;

// The declarations of an untouched text style. The last one has no semicolon, which is why the
// list rules below continue with ";list-style-type".
const std::string DEFAULT_DECLARATIONS =
    "font-weight:normal;font-style:normal;text-decoration:none;text-align:left;text-indent:0mm;"
    "font-size:12px;font-family:Arial,DejaVu Sans,Liberation Sans,Freesans,sans-serif;"
    "color:#000000";

std::string Css(const Buffer& style, uint32_t width = 0)
{
    return Styles::ExtractCSS(style, width).GetCString();
}

Buffer Written(const Styles::StyleSet_t& set)
{
    Buffer style;
    Styles::WriteStyleSet(set, style);
    return style;
}

// Gives the first `count` bytes as a buffer of their own. `count` must not exceed the size of
// `source`, because only a bare pointer is passed on.
Buffer Bytes(const Buffer& source, uint32_t count)
{
    Buffer cut;
    cut.PushPod(count, source.GetDataPtr());
    return cut;
}

// The comparison goes byte by byte over the struct. A text style takes 24 bytes in the stored
// form, so 23 leaves out just the last one; a change to the layout must change this number too.
bool SameStyle(const Styles::TextStyle_t& a, const Styles::TextStyle_t& b)
{
    // The reserved byte is not part of the value.
    return std::memcmp(&a, &b, 23) == 0;
}

bool SameSet(const Styles::StyleSet_t& a, const Styles::StyleSet_t& b)
{
    return SameStyle(a.normal_style, b.normal_style) && SameStyle(a.bullet_style, b.bullet_style) &&
           SameStyle(a.numbered_style, b.numbered_style) && a.bullet_kind == b.bullet_kind &&
           a.numbering_kind == b.numbering_kind && a.additional_css == b.additional_css;
}

// Bold, italic, the negative indent, the size of 20 and the CSS text all differ from the defaults,
// so a read that falls back to the default set cannot pass for a good one.
Styles::StyleSet_t SampleSet()
{
    Styles::StyleSet_t set;
    set.normal_style.bold = 1;
    set.normal_style.font = 7;
    set.normal_style.indent = -3;
    set.bullet_style.italic = 1;
    set.bullet_kind = 2;
    set.numbered_style.font_size = 20;
    set.numbering_kind = 4;
    set.additional_css = "h1 {color: red;}";
    return set;
}

TEST(HtmlEditorStylesForm, DefaultSetGivesTheDefaultDeclarationsInEveryRule)
{
    const std::string css = Css(Styles::DefaultStyle);
    EXPECT_NE(css.find("p {" + DEFAULT_DECLARATIONS + "}"), std::string::npos) << css;
    EXPECT_NE(css.find("ol {" + DEFAULT_DECLARATIONS + ";list-style-type:decimal}"), std::string::npos);
    EXPECT_NE(css.find("ul {" + DEFAULT_DECLARATIONS + ";list-style-type:circle}"), std::string::npos);
}

TEST(HtmlEditorStylesForm, BothWidthFormsAreTheExactTexts)
{
    const std::string rules = "p {" + DEFAULT_DECLARATIONS + "} ol {" + DEFAULT_DECLARATIONS +
                              ";list-style-type:decimal} ul {" + DEFAULT_DECLARATIONS +
                              ";list-style-type:circle} ";
    // Width 0 stands for no page width: the body gets no width of its own and no margin. The whole
    // sheet is compared, so a single changed blank fails.
    EXPECT_EQ(Css(Styles::DefaultStyle, 0),
              "@media print { p {page-break-inside: avoid;} h1,h2,h3,h4,h5,h6,h7,h8 "
              "{page-break-after: avoid;}} body {font-family: Arial, Verdana, sans-serif; "
              "font-size: 12px; color: #000; background-color: #FFF; margin: 0px;} " + rules);
    // With a width, the screen rules set the body to 210mm on a grey ground, and the print rules
    // make the ground white again.
    EXPECT_EQ(Css(Styles::DefaultStyle, 210),
              "@media screen { html {background-color: #DDD;} body { width: 210mm; } } @media "
              "print { html {background-color: #FFF;} p {page-break-inside: avoid;} "
              "h1,h2,h3,h4,h5,h6,h7,h8 {page-break-after: avoid;}} body {font-family: Arial, "
              "Verdana, sans-serif;font-size: 12px;color: #000;background-color: #FFF; ;margin: "
              "auto; overflow-x: hidden;overflow-y:scroll} " + rules);
}

TEST(HtmlEditorStylesForm, DeclarationsFollowEachField)
{
    // Each row changes a default style and names the one declaration that must follow. Underline
    // wins when line-through is set too, an italic value of 2 counts as set, and alignments 99 and
    // -1 both come out as justify, like 3. Colours are written as two hex digits each: 255, 128, 0
    // gives FF8000.
    struct Case {
        void (*change)(Styles::TextStyle_t&);
        const char* expected;
    } cases[] = {
        {[](Styles::TextStyle_t& s) { s.bold = 1; }, "font-weight:bold;"},
        {[](Styles::TextStyle_t& s) { s.italic = 2; }, "font-style:italic;"},
        {[](Styles::TextStyle_t& s) { s.underline = 1; s.line_through = 1; }, "text-decoration:underline;"},
        {[](Styles::TextStyle_t& s) { s.line_through = 1; }, "text-decoration:line-through;"},
        {[](Styles::TextStyle_t& s) { s.alignment = 3; }, "text-align:justify;"},
        {[](Styles::TextStyle_t& s) { s.alignment = 99; }, "text-align:justify;"},
        {[](Styles::TextStyle_t& s) { s.alignment = -1; }, "text-align:justify;"},
        {[](Styles::TextStyle_t& s) { s.indent = -5; }, "text-indent:-5mm;"},
        {[](Styles::TextStyle_t& s) { s.font_size = 100; }, "font-size:100px;"},
        {[](Styles::TextStyle_t& s) { s.font = 12; }, "font-family:Impact, Haettenschweiler, Arial Narrow Bold, sans-serif;"},
        {[](Styles::TextStyle_t& s) { s.font = 21; }, "font-family:Wingdings,fantasy;"},
        {[](Styles::TextStyle_t& s) { s.red = 255; s.green = 128; s.blue = 0; }, "color:#FF8000"},
    };
    for (const Case& c : cases) {
        // A new style for each row keeps the change of one row out of the next.
        Styles::TextStyle_t style;
        c.change(style);
        const std::string declarations = Styles::GetDeclarations(style).GetCString();
        EXPECT_NE(declarations.find(c.expected), std::string::npos) << c.expected << " in " << declarations;
    }
}

TEST(HtmlEditorStylesForm, KindsOutsideTheTablesTakeTheLastRow)
{
    // Both kinds lie outside their tables, one above and one below. The negative one must take the
    // last row as well, not the first.
    Styles::StyleSet_t set;
    set.bullet_kind = 3;
    set.numbering_kind = -1;
    const std::string css = Css(Written(set));
    // The rule for ol comes before the one for ul, so the text up to "} ul" shows that upper-roman
    // belongs to the numbered list.
    EXPECT_NE(css.find(";list-style-type:upper-roman} ul"), std::string::npos) << css;
    EXPECT_NE(css.find(";list-style-type:square} "), std::string::npos) << css;
}

TEST(HtmlEditorStylesForm, WrittenFormIsLittleEndianAndReadsBackEqual)
{
    const Buffer empty = Written(Styles::StyleSet_t());
    // 84 bytes of fixed fields and 8 bytes in front of the CSS text, which is empty here.
    ASSERT_EQ(empty.GetSize(), 92u);
    // The leading version word 0x001BDE10, lowest byte first.
    const uint8_t head[] = {0x10, 0xDE, 0x1B, 0x00};
    EXPECT_EQ(std::memcmp(empty.GetDataPtr(), head, 4), 0);
    // font_size 12 of the normal style at offset 4 + 16.
    EXPECT_EQ(empty.GetDataPtr()[20], 12);
    // The next higher byte of the font size; in big-endian order the 12 would not stand before
    // this zero.
    EXPECT_EQ(empty.GetDataPtr()[21], 0);

    const Styles::StyleSet_t set = SampleSet();
    const Buffer style = Written(set);
    // The last 16 are the characters of "h1 {color: red;}", stored without a terminator.
    EXPECT_EQ(style.GetSize(), 84u + 8u + 16u);
    // 4 bytes of version and two text styles of 24 bytes come first: 4 + 24 + 24 = 52.
    EXPECT_EQ(style.GetDataPtr()[52], 2);  // bullet_kind
    // After the bullet kind (4 bytes) and the numbered style (24 bytes): 52 + 4 + 24 = 80.
    EXPECT_EQ(style.GetDataPtr()[80], 4);  // numbering_kind
    // Read twice: the second read starts again at the first byte.
    EXPECT_TRUE(SameSet(Styles::ReadStyleSet(style), set));
    EXPECT_TRUE(SameSet(Styles::ReadStyleSet(style), set));
}

TEST(HtmlEditorStylesForm, OldVersionReadsWithoutCss)
{
    Buffer style = Written(SampleSet());
    // Cutting at 84 drops the CSS text together with its 8 leading bytes, which leaves just the
    // fixed fields.
    Buffer old = Bytes(style, 84);
    const uint32_t version = Styles::VERSION_WITHOUT_CSS;
    // memcpy writes the word in the byte order of the machine, so this matches the stored form on
    // little-endian machines only.
    std::memcpy(const_cast<uint8_t*>(old.GetDataPtr()), &version, 4);
    Styles::StyleSet_t expected = SampleSet();
    expected.additional_css = "";
    EXPECT_TRUE(SameSet(Styles::ReadStyleSet(old), expected));
}

TEST(HtmlEditorStylesForm, UnreadableFormsGiveTheDefaultSet)
{
    const Buffer style = Written(SampleSet());
    const Styles::StyleSet_t defaults;
    // The cuts fall inside the version word (1, 3), right after it (4), inside the normal style
    // (27), before the bullet kind (52), one byte short of the fixed fields (83), before the text
    // (84), inside its 8 leading bytes (90) and inside its characters (100). Values read before
    // the cut must not survive: the result is the whole default set.
    for (uint32_t cut : {1u, 3u, 4u, 27u, 52u, 83u, 84u, 90u, 100u})
        EXPECT_TRUE(SameSet(Styles::ReadStyleSet(Bytes(style, cut)), defaults)) << cut;
    Buffer other = Bytes(style, style.GetSize());
    // One changed byte makes the version word an unknown one, although the rest is still well
    // formed.
    const_cast<uint8_t*>(other.GetDataPtr())[0] = 0x11;
    EXPECT_TRUE(SameSet(Styles::ReadStyleSet(other), defaults));
    // A bad version word of the text.
    Buffer badText = Bytes(style, style.GetSize());
    const_cast<uint8_t*>(badText.GetDataPtr())[84] = 0x77;
    EXPECT_TRUE(SameSet(Styles::ReadStyleSet(badText), defaults));
    // ExtractCSS falls back in the same way, so an unreadable style still gives the default sheet.
    EXPECT_EQ(Css(other), Css(Styles::DefaultStyle));
}

// The editing loop under the toolkit's dialog testing: the choice dialog picks a kind, the
// sub-dialogs are filled and confirmed or cancelled.
class ChooseKind : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    // Kinds 0 to 3 pick the normal, bullet and numbered styles and the CSS text. A negative kind
    // cancels the choice, which ends the loop in EditStyle, so each script of answers closes with
    // one.
    explicit ChooseKind(int kind) : m_kind(kind) {}
protected:
    // The toolkit calls this in place of showing the dialog, and the returned id becomes the
    // result of ShowModal.
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        if (m_kind < 0)
            return wxID_CANCEL;
        dialog->SetSelection(m_kind);
        return wxID_OK;
    }
private:
    int m_kind;
};

// Fills in the same values whatever the answer is, so with wxID_CANCEL it shows that entered
// values are dropped.
class FillStyle : public wxExpectModalBase<StylesDlg> {
public:
    FillStyle(int answer, std::vector<std::string>* typeNames = nullptr)
        : m_answer(answer), m_typeNames(typeNames) {}
protected:
    int OnInvoked(StylesDlg* dialog) const override
    {
        // The first entry of the type list tells which list the dialog was opened for: "Cercle"
        // for bullets, "Decimal" for numbering.
        if (m_typeNames != nullptr)
            m_typeNames->push_back(dialog->m_type->GetString(0).ToStdString());
        // Toggled, not set, so that the result depends on what the dialog showed: a bold style
        // ends up plain and a plain one bold.
        dialog->m_bold->SetValue(!dialog->m_bold->GetValue());
        dialog->m_lineThrough->SetValue(true);
        dialog->m_alignment->SetSelection(2);
        dialog->m_indent->SetValue(7);
        dialog->m_font->SetSelection(10);
        dialog->m_size->SetValue(30);
        dialog->m_colour->SetColour(wxColour(255, 128, 0));
        dialog->m_type->SetSelection(1);
        return m_answer;
    }
private:
    int m_answer;
    // Not owned, and may be null. The method that fills it is const, so results leave through this
    // pointer.
    std::vector<std::string>* m_typeNames;
};

class WriteCss : public wxExpectModalBase<CssDlg> {
public:
    WriteCss(const char* css, int answer, std::string* seen = nullptr)
        : m_css(css), m_answer(answer), m_seen(seen) {}
protected:
    int OnInvoked(CssDlg* dialog) const override
    {
        // The stored text must be taken before SetValue below replaces it.
        if (m_seen != nullptr)
            *m_seen = dialog->m_text->GetValue().ToStdString();
        dialog->m_text->SetValue(m_css);
        return m_answer;
    }
private:
    const char* m_css;
    int m_answer;
    std::string* m_seen;
};

class HtmlEditorStylesEdit : public testing::Test {
protected:
    ScratchEnvironment env;
};

TEST_F(HtmlEditorStylesEdit, ConfirmedDialogsWriteTheirStyleAndKind)
{
    // An empty buffer is a valid start: it is read as the default set, so the bold toggle below
    // gives 1.
    Buffer style;
    bool changed = false;
    std::vector<std::string> typeNames;
    // The answers are used up in order, two for each round of the loop: the kind, then the dialog
    // it opens. An unexpected dialog, or an answer left over, fails the test.
    wxTEST_DIALOG(changed = Styles::EditStyle(nullptr, style),
                  ChooseKind(1), FillStyle(wxID_OK, &typeNames),
                  ChooseKind(2), FillStyle(wxID_OK, &typeNames),
                  ChooseKind(3), WriteCss("td {}", wxID_OK),
                  ChooseKind(-1));
    EXPECT_TRUE(changed);
    // Stops here on a wrong count, since the next lines index the vector.
    ASSERT_EQ(typeNames.size(), 2u);
    EXPECT_EQ(typeNames[0], "Cercle");
    EXPECT_EQ(typeNames[1], "Decimal");
    const Styles::StyleSet_t set = Styles::ReadStyleSet(style);
    EXPECT_EQ(set.bullet_style.bold, 1);
    EXPECT_EQ(set.bullet_style.line_through, 1);
    EXPECT_EQ(set.bullet_style.alignment, 2);
    EXPECT_EQ(set.bullet_style.indent, 7);
    EXPECT_EQ(set.bullet_style.font, 10);
    EXPECT_EQ(set.bullet_style.font_size, 30);
    EXPECT_EQ(set.bullet_style.red, 255);
    EXPECT_EQ(set.bullet_style.green, 128);
    EXPECT_EQ(set.bullet_style.blue, 0);
    EXPECT_EQ(set.bullet_kind, 1);
    EXPECT_EQ(set.numbered_style.font, 10);
    EXPECT_EQ(set.numbering_kind, 1);
    // Only the bullet and numbered styles were edited; the normal one keeps its default.
    EXPECT_EQ(set.normal_style.bold, 0);
    EXPECT_EQ(set.additional_css, "td {}");
    // The text "td {}" adds 5 bytes to the 92 of a set without CSS.
    EXPECT_EQ(style.GetSize(), 84u + 8u + 5u);
}

TEST_F(HtmlEditorStylesEdit, DialogsShowTheStoredValues)
{
    Buffer style = Written(SampleSet());
    std::string seen;
    bool changed = false;
    // The normal style is bold: the filler toggles it off; the CSS dialog shows the stored text.
    wxTEST_DIALOG(changed = Styles::EditStyle(nullptr, style),
                  ChooseKind(0), FillStyle(wxID_OK),
                  ChooseKind(3), WriteCss("", wxID_CANCEL, &seen),
                  ChooseKind(-1));
    EXPECT_TRUE(changed);
    EXPECT_EQ(seen, "h1 {color: red;}");
    const Styles::StyleSet_t set = Styles::ReadStyleSet(style);
    EXPECT_EQ(set.normal_style.bold, 0);
    // The writer had emptied the text field, but its dialog was cancelled, so the stored text
    // stays.
    EXPECT_EQ(set.additional_css, "h1 {color: red;}");
    // The filler also picks entry 1 of the type list; for the normal style that must not reach the
    // bullet kind.
    EXPECT_EQ(set.bullet_kind, 2);
}

TEST_F(HtmlEditorStylesEdit, CancellingEverythingLeavesTheStyleUntouched)
{
    const Buffer original = Written(SampleSet());
    Buffer style = original;
    // Starts as true, so the false expected below can only come from EditStyle.
    bool changed = true;
    wxTEST_DIALOG(changed = Styles::EditStyle(nullptr, style),
                  ChooseKind(2), FillStyle(wxID_CANCEL),
                  ChooseKind(3), WriteCss("x", wxID_CANCEL),
                  ChooseKind(-1));
    EXPECT_FALSE(changed);
    // Compares the buffers themselves: a cancelled session must not even rewrite the bytes.
    EXPECT_EQ(style, original);
}

TEST_F(HtmlEditorStylesEdit, ConfirmingWithoutChangeStillCounts)
{
    Buffer style;
    bool changed = false;
    wxTEST_DIALOG(changed = Styles::EditStyle(nullptr, style),
                  ChooseKind(3), WriteCss("", wxID_OK), ChooseKind(-1));
    EXPECT_TRUE(changed);
    // Confirming an empty text still writes the whole set, so the empty buffer grows to 84 + 8
    // bytes.
    EXPECT_EQ(style.GetSize(), 92u);
}

// Once the toolkit knows the window manager's decorations for a window with a title bar and a
// border, the style dialog shows at the size of its content and paints once: fitted by its
// client size while hidden, GTK held that size on the content and released it after the first
// paint, which laid out and painted the dialog again.
TEST_F(HtmlEditorStylesEdit, WithTheDecorationsKnownTheStyleDialogShowsAtTheSizeOfItsContentAndPaintsOnce)
{
    // The sizes expected below depend on these decorations, so the test ends here if they cannot
    // be learned.
    ASSERT_TRUE(guitest::LearnDecorations(wxCAPTION | wxRESIZE_BORDER, {1, 1, 20, 5}));
    StylesDlg dialog(nullptr, 1, "Edition du style");
    dialog.ShallRegister(false);
    // Computes the size without applying it, and before showing, so it is independent of what the
    // dialog does on its own.
    const wxSize content = dialog.GetSizer()->ComputeFittingClientSize(&dialog);
    wxWindow* panel = dialog.GetChildren().GetFirst()->GetData();
    EXPECT_EQ(guitest::PaintsOnShowing(dialog, *panel), 1);
    EXPECT_EQ(dialog.GetClientSize(), content);
    // The decorations add 1 + 1 to the width and 20 + 5 to the height.
    EXPECT_EQ(dialog.GetSize(), content + wxSize(2, 25));
    EXPECT_EQ(panel->GetSize(), content);
}

}  // namespace
