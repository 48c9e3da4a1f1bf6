// The LED, text fitting and printing: pictures checked by pixel on memory contexts.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "Utilities/wxWidgets/Widgets/Led.h"
#include "Utilities/wxWidgets/Widgets/PrintUtility.h"
#include "Utilities/wxWidgets/Widgets/StringUtility.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// Converts the whole bitmap for each pixel read, which is cheap for a 20 x 20 picture; the page
// test converts its paper once instead.
wxColour PixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class DrawingTest : public testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "drawing"); }
    void TearDown() override { frame->Destroy(); guitest::ProcessPendingEvents(); }

    // The LED drawn on a 20 x 20 picture.
    static wxBitmap Drawn(const wxLed& led)
    {
        // Larger than the 17 x 17 LED, so that a pixel outside it, such as 18, 18, shows what Draw
        // leaves around.
        wxBitmap picture(20, 20, 24);
        wxMemoryDC dc(picture);
        led.Draw(dc);
        dc.SelectObject(wxNullBitmap);
        return picture;
    }

    wxFrame* frame = nullptr;
};

TEST_F(DrawingTest, LedShowsTheColourOfItsStateWithTransparentCorners)
{
    const wxColour ground = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER);
    // On the stack, though it has a parent: it goes at the end of the test, before TearDown
    // destroys the frame, so the frame does not delete it.
    wxLed led(frame, wxID_ANY, "808080");
    EXPECT_FALSE(led.IsEnabled());
    EXPECT_EQ(led.GetSize(), wxSize(17, 17));
    EXPECT_EQ(led.GetMinSize(), wxSize(20, 20));
    // Each step acts on the LED as the one before left it, so their order counts. The green of the
    // third has to survive the two colours of wrong length, and the constructor's grey, the
    // disabled colour, comes back while blue waits for the next enabling.
    struct Step {
        const char* what;
        void (*act)(wxLed&);
        wxColour disc;
    } const steps[] = {
        {"built disabled", [](wxLed&) {}, wxColour(0x80, 0x80, 0x80)},
        {"enabled", [](wxLed& l) { l.Enable(true); }, *wxWHITE},
        {"green", [](wxLed& l) { l.SetColor("00FF00"); }, wxColour(0, 255, 0)},
        {"five characters ignored", [](wxLed& l) { l.SetColor("FF000"); }, wxColour(0, 255, 0)},
        {"seven characters ignored", [](wxLed& l) { l.SetColor("FF00000"); }, wxColour(0, 255, 0)},
        {"disabled again", [](wxLed& l) { l.Enable(false); }, wxColour(0x80, 0x80, 0x80)},
        {"colour while disabled only recorded", [](wxLed& l) { l.SetColor("0000FF"); },
         wxColour(0x80, 0x80, 0x80)},
        {"shown at the next enabling", [](wxLed& l) { l.Enable(true); }, wxColour(0, 0, 255)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(led);
        const wxBitmap picture = Drawn(led);
        EXPECT_EQ(PixelAt(picture, 8, 8), s.disc);     // row 9: "---XXXXXXXXXXX___"
        EXPECT_EQ(PixelAt(picture, 5, 5), *wxWHITE);   // the highlight of row 6
        EXPECT_EQ(PixelAt(picture, 0, 8), wxColour(0xC0, 0xC0, 0xC0));  // the upper-left rim
        for (const wxPoint& corner : {wxPoint(0, 0), wxPoint(16, 0), wxPoint(0, 16), wxPoint(16, 16)})
            EXPECT_EQ(PixelAt(picture, corner.x, corner.y), ground) << corner.x << "," << corner.y;
        EXPECT_EQ(PixelAt(picture, 18, 18), ground);  // beyond the picture
    }
}

TEST_F(DrawingTest, LedWithAColourThatIsNotHexadecimalHasNoPicture)
{
    wxLed led(frame, wxID_ANY, "80808G");
    // G is no hexadecimal digit, so the LED has no size and draws just the ground. This is not
    // final: a valid colour and an enabling give it a picture.
    EXPECT_EQ(led.GetSize(), wxSize(0, 0));
    EXPECT_EQ(PixelAt(Drawn(led), 8, 8), wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER));
    led.SetColor("112233");
    led.Enable(true);
    EXPECT_EQ(led.GetSize(), wxSize(17, 17));
    EXPECT_EQ(PixelAt(Drawn(led), 8, 8), wxColour(0x11, 0x22, 0x33));
}

class FitStringTest : public testing::Test {
protected:
    // `picture` is declared before `dc` and so outlives it, as the context draws on it. The line
    // height is measured rather than fixed, so the cases follow whatever the normal font is.
    FitStringTest() : picture(400, 200), dc(picture)
    {
        dc.SetFont(*wxNORMAL_FONT);
        lineHeight = dc.GetTextExtent("Xg").y;
    }
    long Width(const wxString& text) { return dc.GetTextExtent(text).x; }
    std::vector<std::string> Texts(const StringUtility::FitStringResult_t& r)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < r.lines.GetSize(); ++i)
            texts.push_back(r.lines.GetElement(i).text.utf8_string());
        return texts;
    }

    wxBitmap picture;
    wxMemoryDC dc;
    long lineHeight = 0;
};

TEST_F(FitStringTest, LinesAreCutByCharacterAndStopWhenTheBoxIsFull)
{
    using Lines = std::vector<std::string>;
    const long wide = 1000;
    // Box sizes come from the same context that fits the text, so a limit can be met exactly:
    // "abcd" must fit in its own width. A first character that is too wide ends the text at once,
    // so the narrow "i" after WWW is not placed either. A height of lineHeight + 1 lacks room for
    // a second line.
    struct Case {
        const char* name;
        wxString text;
        long height;
        long width;
        Lines lines;
    } const cases[] = {
        {"empty text", "", 100, wide, {}},
        {"empty paragraph takes no space", "ab\n\ncd", 100, wide, {"ab", "cd"}},
        {"word cut inside", "abcdef", 100, Width("abcd"), {"abcd", "ef"}},
        {"leading spaces kept", "abc d", 100, Width("abc"), {"abc", " d"}},
        {"box of two lines", "one\ntwo\nthree", 2 * lineHeight, wide, {"one", "two"}},
        {"box lower than a line", "one", lineHeight - 1, wide, {}},
        {"box narrower than a first character", "i\nWWW\ni", 100, Width("i"), {"i"}},
        {"height first, width second", "one\ntwo", lineHeight + 1, wide, {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = StringUtility::FitStringInBox(c.text, dc, c.height, c.width);
        EXPECT_EQ(Texts(result), c.lines);
        // Lines are stacked without gaps, so each top is the sum of the heights above it. The
        // result's height is the final sum and its width the widest line, not the box asked for.
        long top = 0;
        long widest = 0;
        for (uint32_t i = 0; i < result.lines.GetSize(); ++i) {
            const auto& line = result.lines.GetElement(i);
            EXPECT_EQ(line.top, top);
            const wxSize extent = dc.GetTextExtent(line.text);
            EXPECT_LE(extent.x, c.width);
            top += extent.y;
            widest = std::max<long>(widest, extent.x);
        }
        EXPECT_EQ(result.height, top);
        EXPECT_EQ(result.width, widest);
    }
}

// A page of 210 x 297 pixels at one pixel per millimetre, like a small A4 printer.
class PagePrintTest : public testing::Test {
protected:
    PagePrintTest() : paper(210, 297, 24), source(100, 50, 24)
    {
        // This context ends with the constructor, freeing the bitmap for the one that each test
        // selects it into; a bitmap can be in one memory context at a time.
        wxMemoryDC sourceDc(source);
        sourceDc.SetBackground(*wxRED_BRUSH);
        sourceDc.Clear();
    }
    // Gives the printout by hand what a wxPrinter would set before printing. 25 pixels an inch is
    // about one a millimetre, to match the 210 x 297 page.
    static void Prepare(wxPrintout& printout, wxDC& dc)
    {
        printout.SetDC(&dc);
        printout.SetPPIScreen(25, 25);
        printout.SetPPIPrinter(25, 25);
        printout.SetPageSizePixels(210, 297);
        printout.SetPageSizeMM(210, 297);
        printout.SetPaperRectPixels(wxRect(0, 0, 210, 297));
    }

    wxBitmap paper;
    wxBitmap source;
};

TEST_F(PagePrintTest, OnePageScaledToThePaperAndCentred)
{
    wxMemoryDC sourceDc(source);
    MyPrintout printout(sourceDc, "Document");
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(std::vector<int>({minPage, maxPage, from, to}), std::vector<int>({1, 1, 1, 1}));
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    EXPECT_FALSE(printout.OnPrintPage(1));  // no printer context yet

    {
        wxMemoryDC page(paper);
        page.SetBackground(*wxWHITE_BRUSH);
        page.Clear();
        Prepare(printout, page);
        EXPECT_TRUE(printout.OnPrintPage(1));
    }
    // 100 x 50 scaled by 2.1 to the paper's width: 105 pixels high, centred vertically.
    const wxImage image = paper.ConvertToImage();
    auto red = [&](int x, int y) { return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0; };
    // The width limits the scale: 210 / 100 = 2.1 against 297 / 50 = 5.94. The picture then starts
    // at row (297 - 105) / 2 = 96 and ends at 201, so rows 100 and 198 are inside it, 90 and 206
    // outside.
    EXPECT_TRUE(red(105, 148));
    EXPECT_TRUE(red(2, 100));
    EXPECT_TRUE(red(207, 198));
    EXPECT_FALSE(red(105, 90));
    EXPECT_FALSE(red(105, 206));
    paper.SaveFile(wxString(guitest::OutputFolder()) + "/printed-page.png", wxBITMAP_TYPE_PNG);
}

// A global, as RecordPrint is a free function that is passed no object of the test's. Nothing
// clears it, so another test using it would have to reset it first.
struct RecordedPrint {
    int calls = 0;
    wxWindow* parent = nullptr;
    wxString title;
    wxPaperSize paper = wxPAPER_NONE;
} recorded;

bool RecordPrint(wxPrinter& printer, wxWindow* parent, wxPrintout& printout)
{
    ++recorded.calls;
    recorded.parent = parent;
    recorded.title = printout.GetTitle();
    recorded.paper = printer.GetPrintDialogData().GetPrintData().GetPaperId();
    return false;  // as if cancelled
}

TEST_F(PagePrintTest, PrintAsksThroughThePromptingCallOnA4)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "parent");
    wxMemoryDC sourceDc(source);
    // Replaces the call that would prompt the user, and the former one is put back right after the
    // print so that later tests are unaffected.
    const PrintUtility::PrintCall_t previous = PrintUtility::SetPrintCall(&RecordPrint);
    PrintUtility::Print(sourceDc, "Ordonnance", frame);
    PrintUtility::SetPrintCall(previous);
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.parent, frame);
    EXPECT_EQ(recorded.title, "Ordonnance");
    EXPECT_EQ(recorded.paper, wxPAPER_A4);
    frame->Destroy();
}

}  // namespace
