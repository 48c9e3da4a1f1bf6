// The rich-text conversions beside their raw counterparts in the same run. The toolkit needs a
// display: run under xvfb-run.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/mstream.h>
#include <wx/richtext/richtexthtml.h>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"
#include "Utilities/wxWidgets/Widgets/Controls/RTFGenerator.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextToHtml.h"
#include "bench/GuiBenchSupport.h"

namespace {

// --- RTFGenerator against a single-pass writer -----------------------------------------------

constexpr int kStyles = 20;
// Also the item count of both RTF benchmarks, so their rates are in runs per second.
constexpr int kRuns = 100000;

// One piece of text with the calls that go before it. `style` names the registered style, while
// `format` is what the text really looks like and may differ from it.
struct Run {
    int style;  // index into the styles
    RTFGenerator::style_t format;
    wxString text;
    bool newParagraph;
    bool newLine;
};

// `names[i]` belongs to `styles[i]`, and the `style` of a run is an index into both.
struct Input {
    std::vector<wxString> names;
    std::vector<RTFGenerator::style_t> styles;
    std::vector<Run> runs;
};

// Built once and then shared unchanged, so the generator and the single-pass writer work from the
// same data.
const Input& MakeInput()
{
    static const Input input = [] {
        Input in;
        for (int i = 0; i < kStyles; ++i) {
            // Each style has its own font, colour and size. SinglePassWriter relies on this: it
            // numbers fonts and colours by the style's index and finds the font again from the
            // size, which is 10 + i.
            RTFGenerator::style_t style;
            style.font_name = wxString::Format("Font %d", i);
            style.font_family = i % 2 ? "swiss" : "roman";
            style.color = {static_cast<uint8_t>(i * 10), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)};
            style.bold = i % 3 == 0;
            // 0, 1 or 2, which the single-pass writer uses as an index into its three letters.
            style.alignment = static_cast<uint32_t>(i % 3);
            style.font_size = static_cast<uint32_t>(10 + i);
            style.left_indent = i % 4;
            in.names.push_back(wxString::Format("Style %d", i));
            in.styles.push_back(style);
        }
        for (int i = 0; i < kRuns; ++i) {
            Run run;
            run.style = i % kStyles;
            run.format = in.styles[run.style];
            // Run 1 has style 1 but the format of style 7, made bold. Where `i` is a multiple of
            // 10 the product comes back to the same style: run 10 gives 70 % 20 = 10, and only its
            // weight changes.
            if (i % 3 == 1) {  // a run that differs from its style in font, colour and weight
                run.format = in.styles[(i * 7) % kStyles];
                run.format.bold = !run.format.bold;
            }
            run.text = wxString::Format("Texte du compte rendu numero %d, suite", i);
            // Paragraphs start at runs 0, 5, 10 and line breaks at 3, 8, 13. The two flags are
            // never set together, and the first run opens a paragraph.
            run.newParagraph = i % 5 == 0;
            run.newLine = i % 5 == 3;
            in.runs.push_back(run);
        }
        return in;
    }();
    return input;
}

void BM_RTFGenerator_SaveDocument(benchmark::State& state)
{
    const Input& in = MakeInput();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new generator for each document, because the styles and the content gather in it until
        // it is saved.
        RTFGenerator generator;
        // Registered in index order, which is the order the single-pass writer numbers them in:
        // style 0 becomes \s1.
        for (int i = 0; i < kStyles; ++i)
            generator.RegisterStyle(in.names[i], in.styles[i]);
        for (const Run& run : in.runs) {
            if (run.newParagraph)
                generator.StartNewParagraph();
            if (run.newLine)
                generator.StartNewLine();
            generator.AddContent(in.names[run.style], run.format, run.text, 0);
        }
        Buffer document;
        generator.SaveDocument(document);
        bytes = document.GetSize();
        benchmark::DoNotOptimize(document.GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The same bytes written in one pass, knowing the tables in advance (fonts, colours and styles
// are one per style here, with black first).
std::string SinglePassWriter(const Input& in)
{
    std::string out;
    // Room for 8 MiB at the start, so the string need not grow while the document stays below
    // that.
    out.reserve(8 << 20);
    auto number = [&out](long long v) { out += std::to_string(v); };
    const char letters[] = {'l', 'r', 'c'};
    out += "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0"
           "\\stshfhich0\\stshfbi0\\deflang1036\\deflangfe1036\n\n{\\fonttbl\n";
    for (int i = 0; i < kStyles; ++i) {
        // The two pieces join into one control word: "\f" and the family give \froman for even
        // styles and \fswiss for odd ones.
        out += "{\\f"; number(i); out += "\\f"; out += in.styles[i].font_family.utf8_string();
        out += "\\fcharset0\\fprq2 "; out += in.styles[i].font_name.utf8_string(); out += ";}\n";
    }
    // Black takes colour number 0, so the colour of style `i` has the number i + 1.
    out += "}\n\n{\\colortbl\n\\red0\\green0\\blue0;\n";
    for (int i = 0; i < kStyles; ++i) {
        out += "\\red"; number(in.styles[i].color.red); out += "\\green"; number(in.styles[i].color.green);
        out += "\\blue"; number(in.styles[i].color.blue); out += ";\n";
    }
    out += "}\n\n{\\stylesheet\n";
    for (int i = 0; i < kStyles; ++i) {
        const RTFGenerator::style_t& s = in.styles[i];
        // RTF counts font sizes in half points, hence the doubling: style 0 with size 10 is
        // written as \fs20. One step of indent is 735, so an indent of 2 gives \li1470.
        out += "{\\s"; number(i + 1); out += " \\f"; number(i); out += " \\fs"; number(s.font_size * 2);
        out += " \\cf"; number(i + 1); out += " \\q"; out += letters[s.alignment]; out += " \\li";
        number(s.left_indent * 735); out += ' ';
        if (s.bold) out += "\\b ";
        out += in.names[i].utf8_string(); out += ";}\n";
    }
    out += "}\n\n{\\listtable\n}\n\n{\\listoverridetable\n}\n\n";
    // \par ends the paragraph before, so it is left out in front of the first one.
    bool first = true;
    for (const Run& run : in.runs) {
        const RTFGenerator::style_t& s = in.styles[run.style];
        const RTFGenerator::style_t& f = run.format;
        // A run with the format of style 7 has size 17 and so font 7. This holds only as long as
        // MakeInput gives style `i` the size 10 + i.
        const int font = static_cast<int>(f.font_size) - 10;  // each style has its own font
        if (run.newParagraph) {
            if (!first) out += "\\par\\pard\n";
            first = false;
            out += "\\s"; number(run.style + 1); out += '\n';
        } else if (run.newLine) {
            out += "\\line\n";
        }
        // The braces keep the changes to this run, and only what differs from the style is
        // written. Run 1, of style 1 with the format of style 7, gets \f7, \cf8, \b, \fs34 and
        // \li2205; its alignment is the same and is left out.
        out += '{';
        if (font != run.style) { out += "\\f"; number(font); out += ' '; }
        // Tests the font and not the colour, because in this input the two change together.
        if (font != run.style) { out += "\\cf"; number(font + 1); out += ' '; }
        if (f.bold != s.bold) out += f.bold ? "\\b " : "\\b0 ";
        if (f.font_size != s.font_size) { out += "\\fs"; number(f.font_size * 2); out += ' '; }
        if (f.alignment != s.alignment) { out += "\\q"; out += letters[f.alignment]; out += ' '; }
        if (f.left_indent != s.left_indent) { out += "\\li"; number(f.left_indent * 735); out += ' '; }
        // Written without any escaping, which fits only because the texts of MakeInput hold no
        // brace, backslash or accented letter.
        out += run.text.utf8_string();
        out += "}\n";
    }
    out += '}';
    // A closing zero byte, counted in the length, since the comparison with the generator's
    // document takes in every byte.
    out += '\0';
    return out;
}

void BM_RTFGenerator_SinglePassWriter(benchmark::State& state)
{
    const Input& in = MakeInput();
    {
        // Checked once before the timing: a faster writer proves nothing unless it writes the same
        // document. The block frees the generator and both documents before the loop starts.
        RTFGenerator generator;
        for (int i = 0; i < kStyles; ++i)
            generator.RegisterStyle(in.names[i], in.styles[i]);
        for (const Run& run : in.runs) {
            if (run.newParagraph) generator.StartNewParagraph();
            if (run.newLine) generator.StartNewLine();
            generator.AddContent(in.names[run.style], run.format, run.text, 0);
        }
        Buffer document;
        generator.SaveDocument(document);
        // Built from pointer and size, so the zero byte at the end is compared as well.
        const std::string expected(reinterpret_cast<const char*>(document.GetDataPtr()), document.GetSize());
        if (SinglePassWriter(in) != expected) {
            state.SkipWithError("the single-pass writer does not write the generator's bytes");
            return;
        }
    }
    for (auto _ : state) {
        std::string document = SinglePassWriter(in);
        benchmark::DoNotOptimize(document.data());
    }
    state.SetItemsProcessed(state.iterations() * kRuns);
}

BENCHMARK(BM_RTFGenerator_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RTFGenerator_SinglePassWriter)->Unit(benchmark::kMillisecond);

// --- HTML and RTF of a 10,000-paragraph buffer -----------------------------------------------

constexpr int kParagraphs = 10000;

// Plain paragraphs with bold text and links, and nested numbered and bulleted lists.
wxRichTextBuffer& BenchBuffer()
{
    // Held by a pointer and never deleted, so no destructor runs for it at exit, after the toolkit
    // has ended. The benchmarks share it and must not change it.
    static wxRichTextBuffer* buffer = [] {
        auto* b = new wxRichTextBuffer;
        b->Clear();
        wxRichTextAttr bold;
        bold.SetFontWeight(wxFONTWEIGHT_BOLD);
        wxRichTextAttr link;
        link.SetURL("https://example.org/dossier?id=42&vue=1");
        link.SetFontUnderlined(true);
        for (int i = 0; i < kParagraphs; ++i) {
            wxRichTextAttr paragraphStyle;
            // Of every ten paragraphs, 4 to 6 are numbered at indent 60, 7 and 8 are bulleted at
            // 120, and the other five are plain. The lists thus open, nest and close 1,000 times.
            const int kind = i % 10;
            if (kind >= 4 && kind <= 6) {
                paragraphStyle.SetLeftIndent(60);
                paragraphStyle.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD);
            } else if (kind >= 7 && kind <= 8) {
                paragraphStyle.SetLeftIndent(120);
                paragraphStyle.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_STANDARD);
            }
            // The paragraph belongs to the buffer once it is appended, and the text pieces below
            // belong to their paragraph; none of them is deleted here.
            auto* paragraph = new wxRichTextParagraph(b, &paragraphStyle);
            b->AppendChild(paragraph);
            wxRichTextAttr plain;
            // The angle brackets and the ampersand in the text must be escaped in HTML, so the
            // conversion cannot simply copy it.
            paragraph->AppendChild(new wxRichTextPlainText(
                wxString::Format("Paragraphe %d du compte rendu, avec <texte> & suite ", i), paragraph, &plain));
            paragraph->AppendChild(new wxRichTextPlainText("en gras", paragraph, &bold));
            if (i % 3 == 0)
                paragraph->AppendChild(new wxRichTextPlainText(" et un lien", paragraph, &link));
        }
        // The pieces were appended directly, without the buffer's insert functions, so their
        // positions are worked out here. Until then the ranges do not fit the content.
        b->UpdateRanges();
        return b;
    }();
    return *buffer;
}

template <class Handler>
void SaveHtml(benchmark::State& state)
{
    wxRichTextBuffer& buffer = BenchBuffer();
    Handler handler;
    // Both handlers get the same flags, as their times and sizes are meant to be set side by side.
    handler.SetFlags(128);
    size_t bytes = 0;
    for (auto _ : state) {
        // A new stream for each round. With a shared one the documents would pile up, and `bytes`
        // would be their sum.
        wxMemoryOutputStream stream;
        handler.SaveFile(&buffer, stream);
        bytes = stream.GetLength();
    }
    state.SetItemsProcessed(state.iterations() * kParagraphs);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Html_RichTextToHtml(benchmark::State& state) { SaveHtml<RichTextToHtml>(state); }
void BM_Html_wxRichTextHTMLHandler(benchmark::State& state) { SaveHtml<wxRichTextHTMLHandler>(state); }
BENCHMARK(BM_Html_RichTextToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Html_wxRichTextHTMLHandler)->Unit(benchmark::kMillisecond);

// generate_rtf of a control holding the buffer, and of its stored form (with the XML reading).
void BM_GenerateRtf_Control(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* control = new RichTextControl(frame);
    // The control gets its own copy, so the shared buffer stays as it is for the other benchmarks.
    control->GetBuffer().Copy(BenchBuffer());
    for (auto _ : state) {
        Buffer document;
        control->generate_rtf(document);
        benchmark::DoNotOptimize(document.GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kParagraphs);
    // Deletes the control too, as a child of the frame.
    delete frame;
}

void BM_GenerateRtf_StoredForm(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* control = new RichTextControl(frame);
    control->GetBuffer().Copy(BenchBuffer());
    // The stored form is a value of its own, so the frame and its control can go before the
    // timing; the static generate_rtf needs only these bytes.
    const Buffer stored = control->Get();
    delete frame;
    for (auto _ : state) {
        Buffer document = RichTextControl::generate_rtf(stored);
        benchmark::DoNotOptimize(document.GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kParagraphs);
}
BENCHMARK(BM_GenerateRtf_Control)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateRtf_StoredForm)->Unit(benchmark::kMillisecond);

// --- A stored picture in a formatted text beside the same picture in an image entry --------

// A 2000 x 1500 photo-like PNG: a gradient with a little noise.
const Buffer& Photo()
{
    static const Buffer photo = [] {
        wxImage image(2000, 1500);
        unsigned char* rgb = image.GetData();
        // A fixed start, so the picture has the same pixels in every run of the program.
        uint32_t noise = 12345;
        for (int y = 0; y < 1500; ++y) {
            for (int x = 0; x < 2000; ++x, rgb += 3) {
                // Unsigned arithmetic wraps round by definition, which the generator counts on.
                noise = noise * 1103515245u + 12345u;
                // The scaling stays below 255: x = 1999 gives 254. Blue takes five bits of the
                // noise, 0 to 31, which keeps the PNG from shrinking to almost nothing as a smooth
                // gradient would.
                rgb[0] = static_cast<unsigned char>(x * 255 / 2000);
                rgb[1] = static_cast<unsigned char>(y * 255 / 1500);
                rgb[2] = static_cast<unsigned char>((noise >> 24) & 0x1F);
            }
        }
        wxMemoryOutputStream stream;
        // Needs the PNG handler, so AddImageHandlers must have run before the first call of Photo.
        image.SaveFile(stream, wxBITMAP_TYPE_PNG);
        Buffer bytes(static_cast<uint32_t>(stream.GetLength()));
        bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
        return bytes;
    }();
    return photo;
}

// A stored formatted text of one line and the photo.
const Buffer& PhotoText()
{
    // The frame is never shown. It is only there because the control needs a parent while the text
    // is put together.
    static const Buffer form = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
        auto* control = new RichTextControl(frame);
        control->WriteText("Radiographie");
        // Inserted at the last position, so behind the word. The buffer owns the picture from then
        // on.
        control->GetFocusObject()->InsertObjectWithUndo(&control->GetBuffer(), control->GetLastPosition(),
                                                        new RichTextPicture(Photo(), wxBITMAP_TYPE_PNG), control, 0);
        // Must come before the frame is deleted, since the control goes with it.
        Buffer stored = control->Get();
        delete frame;
        return stored;
    }();
    return form;
}

// The toolkit's image handlers, which the picture path chooses by, added once.
void AddImageHandlers()
{
    // The initialiser of a function's static runs once, so each benchmark can call this without
    // adding the handlers again.
    static const bool added = [] {
        wxInitAllImageHandlers();
        return true;
    }();
    (void)added;
}

// Runs the event loop until `done`.
template <typename Done>
void PumpUntil(const Done& done)
{
    // The benchmarks run outside the program's main loop, so an event loop is made here and set as
    // the active one while it is needed.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // Turns without sleeping, so no waiting time for a wake-up enters the figures. Nothing else
    // ends the loop, so `done` has to become true at some time.
    while (!done()) {
        while (loop.Pending())
            loop.Dispatch();
        // Dispatch handles the window system's events; those queued inside the program are
        // delivered here. An answer that comes by either way is seen at the next test.
        wxTheApp->ProcessPendingEvents();
    }
}

RichTextPicture* FirstPicture(RichTextControl& control)
{
    // Looks at the paragraphs and their direct children only. A picture nested deeper, as in a
    // table cell, is not found, and without any picture the answer is null.
    for (auto paragraph = control.GetBuffer().GetChildren().GetFirst(); paragraph; paragraph = paragraph->GetNext()) {
        auto* box = dynamic_cast<wxRichTextCompositeObject*>(paragraph->GetData());
        // A child of the buffer that is no composite gives a null start, so its inner loop ends at
        // once.
        for (auto child = box ? box->GetChildren().GetFirst() : nullptr; child; child = child->GetNext()) {
            if (auto* picture = dynamic_cast<RichTextPicture*>(child->GetData()))
                return picture;
        }
    }
    return nullptr;
}

// Every picture of the control answered (shown or refused).
bool AllAnswered(RichTextControl& control)
{
    // The same two-level walk as FirstPicture. A text without pictures counts as answered at once.
    for (auto paragraph = control.GetBuffer().GetChildren().GetFirst(); paragraph; paragraph = paragraph->GetNext()) {
        auto* box = dynamic_cast<wxRichTextCompositeObject*>(paragraph->GetData());
        for (auto child = box ? box->GetChildren().GetFirst() : nullptr; child; child = child->GetNext()) {
            auto* picture = dynamic_cast<RichTextPicture*>(child->GetData());
            // A refused picture counts as answered; otherwise the wait in ShowStoredText would not
            // end for it.
            if (picture != nullptr && !picture->HasPicture() && !picture->IsRefused())
                return false;
        }
    }
    return true;
}

// `form` shown in a formatted-text control each iteration, until its pictures are answered
// and laid out (the layout comes in the turn after the last answer) and the control drawn;
// `after` reads the control before it goes.
template <typename After>
void ShowStoredText(benchmark::State& state, const Buffer& form, const After& after)
{
    AddImageHandlers();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(700, 500));
    auto* control = new RichTextControl(frame);
    frame->Show();
    for (auto _ : state) {
        // Each round replaces the whole content, so every picture has to be read, decoded and
        // shown anew.
        control->LoadFromBuffer(form);
        PumpUntil([&] { return AllAnswered(*control); });
        wxTheApp->ProcessPendingEvents();
        // Paints at once what is marked for redrawing, so the drawing falls into this round's
        // time.
        control->Update();
    }
    after(*control);
    delete frame;
}

// The stored text shown in a formatted-text control, until its picture is drawn.
void BM_Picture_FormattedText(benchmark::State& state)
{
    // Called here as well as in ShowStoredText, because PhotoText() is evaluated before that call
    // begins and already has to write a PNG.
    AddImageHandlers();
    ShowStoredText(state, PhotoText(), [&](RichTextControl& control) {
        // The width of the bitmap kept for drawing, which shows the size the picture was really
        // scaled to.
        state.counters["drawn width"] = FirstPicture(control)->GetImageCache().GetWidth();
    });
}

// The same photo as an image entry of the picture's own size shows it: asked of the picture
// path for the largest shown side, set as the control's bitmap.
void BM_Picture_ImageEntry(benchmark::State& state)
{
    AddImageHandlers();
    const Buffer& photo = Photo();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(700, 500));
    auto* view = new wxStaticBitmap(frame, wxID_ANY, wxBitmap(32, 32));
    frame->Show();
    // One object asks in all rounds, and each round waits for its answer before the next one asks.
    PictureLater picture;
    for (auto _ : state) {
        // The callback holds this by reference. That works because PumpUntil does not return
        // before the callback has run, so the variable is still there.
        bool shown = false;
        // A square with the Inside fit: the longer side of the photo sets the scale.
        picture.Ask(photo, wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside,
                    [&](const wxImage& image) {
                        view->SetBitmap(wxBitmap(image, -1, 1.0));
                        view->Refresh(true);
                        shown = true;
                    });
        PumpUntil([&] { return shown; });
        view->Update();
    }
    delete frame;
}
// The stored photo's text with its data in another form XML carries text in: the argument
// 0, as written (hexadecimal digits); 1, in one CDATA section; 2, in two; 3, behind a
// character reference.
Buffer PhotoTextAs(int form)
{
    std::string text(reinterpret_cast<const char*>(PhotoText().GetDataPtr()), PhotoText().GetSize());
    // 6 is the length of the opening tag, so `first` is the first digit of the data and `end` lies
    // just behind the last.
    const size_t first = text.find("<data>") + 6;
    const size_t end = text.find("</data>", first);
    const size_t half = first + (end - first) / 2;
    switch (form) {
    case 1: text.insert(end, "]]>"); text.insert(first, "<![CDATA["); break;
    case 2:
        // Inserted from the back to the front, because each insertion moves everything behind it.
        // In the other order `half` and `end` would point to the wrong places.
        text.insert(end, "]]>");
        text.insert(half, "]]><![CDATA[");
        text.insert(first, "<![CDATA[");
        break;
    case 3: {
        char reference[16];
        // The first digit is written by its character code: an 8 has the code 56, so hexadecimal
        // 38. The parser must join this one character with the plain text after it to get the data
        // back.
        std::snprintf(reference, sizeof reference, "&#x%X;", text[first]);
        text.replace(first, 1, reference);
        break;
    }
    default: break;
    }
    Buffer bytes(static_cast<uint32_t>(text.size()));
    bytes.PushPod(static_cast<uint32_t>(text.size()), text.data());
    return bytes;
}

// The stored text read in each form, until its picture is drawn: every form at the cost of
// the digits as written (argument 0).
void BM_Picture_DataForm(benchmark::State& state)
{
    AddImageHandlers();
    // Made before the timing, so the rewriting of the text costs the measured rounds nothing.
    const Buffer form = PhotoTextAs(static_cast<int>(state.range(0)));
    ShowStoredText(state, form, [&](RichTextControl& control) {
        // 0 means the picture was refused: AllAnswered accepts that too, and the time alone would
        // not show it.
        state.counters["shown"] = FirstPicture(control)->HasPicture() ? 1 : 0;
        state.counters["stored MB"] = static_cast<double>(form.GetSize()) / (1 << 20);
    });
}

// A stored text of `count` small pictures (a 24 x 16 PNG each) in one paragraph.
Buffer ManyPictures(int count)
{
    wxImage small(24, 16);
    small.SetRGB(wxRect(0, 0, 24, 16), 40, 120, 200);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* control = new RichTextControl(frame);
    wxMemoryOutputStream stream;
    small.SaveFile(stream, wxBITMAP_TYPE_PNG);
    Buffer png(static_cast<uint32_t>(stream.GetLength()));
    png.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    // Each round makes its own picture object from the same PNG bytes and puts it at the end, so
    // all of them stand in one paragraph in order.
    for (int i = 0; i < count; ++i)
        control->GetFocusObject()->InsertObjectWithUndo(&control->GetBuffer(), control->GetLastPosition(),
                                                        new RichTextPicture(png, wxBITMAP_TYPE_PNG), control, 0);
    Buffer stored = control->Get();
    delete frame;
    return stored;
}

// The text of many pictures shown, until every picture is drawn: 400 within four times 100.
void BM_Picture_ManyPictures(benchmark::State& state)
{
    AddImageHandlers();
    // The stored text is made once, before the call, and nothing is read from the control
    // afterwards.
    ShowStoredText(state, ManyPictures(static_cast<int>(state.range(0))), [](RichTextControl&) {});
}

// Fixed counts: the two benchmarks of the plain photo run 100 rounds each, which keeps them
// comparable, while the runs with arguments below take five.
BENCHMARK(BM_Picture_FormattedText)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_Picture_DataForm)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Picture_ManyPictures)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Picture_ImageEntry)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    // On failure the program ends here with 1, without running a benchmark or EndGuiBenchmark.
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    int result = 0;
    {
        // Must outlive Initialise and all benchmarks. The block around it destroys it before
        // EndGuiBenchmark closes the toolkit.
        MyStaticInitialisator registry;
        RichTextControl::Initialise();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    EndGuiBenchmark();
    return result;
}
