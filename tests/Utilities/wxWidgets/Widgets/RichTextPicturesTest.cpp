// A formatted text's pictures: decoded by the program's picture path away from the GUI thread,
// never by the toolkit's image handlers; written back as they were stored; pasted pictures
// read in the picture reader and stored as the bytes pasted, or reduced within the pixel limit.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/base64.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextxml.h>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/StoredRichText.h"

namespace {

using RichTextPicturesTest = RichTextFixture;
using storedrichtext::WithPicture;

constexpr std::chrono::milliseconds kDecoding(60000);

// The pictures of the control's paragraphs.
std::vector<RichTextPicture*> Pictures(RichTextControl& control)
{
    std::vector<RichTextPicture*> found;
    for (auto paragraph = control.GetBuffer().GetChildren().GetFirst(); paragraph; paragraph = paragraph->GetNext()) {
        auto* box = dynamic_cast<wxRichTextCompositeObject*>(paragraph->GetData());
        if (box == nullptr)
            continue;
        for (auto child = box->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (auto* picture = dynamic_cast<RichTextPicture*>(child->GetData()))
                found.push_back(picture);
        }
    }
    return found;
}

// The picture answered, and laid out at its answer: in the turn after it.
bool Answered(RichTextPicture& picture)
{
    const bool answered = guitest::WaitUntil([&] { return picture.HasPicture() || picture.IsRefused(); }, kDecoding);
    guitest::ProcessPendingEvents();
    return answered;
}

// The picture element of a stored form.
std::string ImageElement(const std::string& form)
{
    const size_t start = form.find("<image");
    const size_t end = form.find("</image>");
    EXPECT_NE(end, std::string::npos);
    return start == std::string::npos || end == std::string::npos ? std::string() : form.substr(start, end - start);
}

// What the toolkit's own handler writes back for a stored form, read and written without a
// layout (so without decoding anything), from its first picture on.
std::string ToolkitRoundTripFrom(const std::string& form);

// The picture element that the toolkit's own handler writes back for a stored form: what every
// client stores for it.
std::string ToolkitRoundTrip(const std::string& form)
{
    return ImageElement(ToolkitRoundTripFrom(form));
}

std::string ToolkitRoundTripFrom(const std::string& form)
{
    wxRichTextBuffer buffer;
    wxRichTextXMLHandler handler;
    wxMemoryInputStream input(form.data(), form.size());
    EXPECT_TRUE(handler.LoadFile(&buffer, input));
    wxMemoryOutputStream output;
    EXPECT_TRUE(handler.SaveFile(&buffer, output));
    std::string bytes(output.GetLength(), '\0');
    output.CopyTo(bytes.data(), bytes.size());
    const size_t image = bytes.find("<image");
    return image == std::string::npos ? std::string() : bytes.substr(image);
}

// Sound pictures: shown at their own size, or brought inside the largest shown side, then
// laid out no wider than the control; the form written back is the stored one.
TEST_F(RichTextPicturesTest, AStoredPictureIsShownThroughThePathAndWrittenBackAsStored)
{
    wxImage small(40, 30);
    small.SetRGB(wxRect(0, 0, 40, 30), 10, 200, 30);
    wxMemoryOutputStream bmpStream;
    ASSERT_TRUE(small.SaveFile(bmpStream, wxBITMAP_TYPE_BMP));
    std::string bmp(bmpStream.GetLength(), '\0');
    bmpStream.CopyTo(bmp.data(), bmp.size());
    const struct {
        const char* name;
        std::string bytes;
        int type;
        wxSize natural;
    } cases[] = {
        {"a PNG of 300 x 200", storedrichtext::SoundPng(300, 200), wxBITMAP_TYPE_PNG, {300, 200}},
        {"a BMP, read in the picture reader", bmp, wxBITMAP_TYPE_BMP, {40, 30}},
        // Brought to the control's width: {0, 0}.
        {"a PNG of 3000 x 2000", storedrichtext::SoundPng(3000, 2000), wxBITMAP_TYPE_PNG, {0, 0}},
        // The path reads the bytes, whatever type the form gives them.
        {"a PNG said to be a JPEG", storedrichtext::SoundPng(30, 20), wxBITMAP_TYPE_JPEG, {30, 20}},
    };
    m_frame->SetClientSize(500, 400);
    m_frame->Layout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string form = WithPicture(c.bytes, c.type);
        m_control->LoadFromBuffer(ToBuffer(form));
        const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
        ASSERT_EQ(pictures.size(), 1u);
        RichTextPicture& picture = *pictures[0];
        EXPECT_FALSE(picture.HasPicture()) << "decoded on the GUI thread";
        // The toolkit's own block never holds the stored bytes.
        EXPECT_LT(picture.GetImageBlock().GetDataSize(), 100u);
        ASSERT_TRUE(Answered(picture));
        ASSERT_TRUE(picture.HasPicture());
        const int width = std::max(100, m_control->GetClientSize().x);
        const wxSize natural = c.natural.x > 0 ? c.natural : wxSize(width, width * 2 / 3);
        EXPECT_EQ(picture.GetOriginalImageSize(), natural);
        guitest::ProcessPendingEvents();
        const wxSize drawn = picture.GetImageCache().GetSize();
        EXPECT_LE(drawn.x, std::max(100, m_control->GetClientSize().x));
        EXPECT_LE(drawn.x, natural.x);
        if (natural.x <= 100) {
            EXPECT_EQ(drawn, natural);
        }
        EXPECT_EQ(ImageElement(Bytes(m_control->Get())), ToolkitRoundTrip(form));
        EXPECT_EQ(m_control->GetValue().Left(5), "avant");
        if (c.natural.x > 0)
            continue;
        // A wider control asks again, and the picture comes at its new width.
        m_frame->SetClientSize(800, 400);
        m_frame->Layout();
        m_control->GetBuffer().Invalidate(wxRICHTEXT_ALL);
        m_control->LayoutContent();
        EXPECT_TRUE(guitest::WaitUntil([&] { return picture.GetOriginalImageSize().x > natural.x; }, kDecoding));
        // The control's width when asked, before a scroll bar took its part.
        EXPECT_LE(picture.GetOriginalImageSize().x, 800);
        EXPECT_GE(picture.GetOriginalImageSize().x, m_control->GetClientSize().x);
        m_frame->SetClientSize(500, 400);
        m_frame->Layout();
    }
}

// Forms of several pictures, or of bytes the program's reading leaves to the toolkit's: each
// picture gets its own bytes, written back as the toolkit writes them.
TEST_F(RichTextPicturesTest, EveryPictureOfAFormGetsItsOwnBytes)
{
    const std::string red = storedrichtext::SoundPng(20, 10);
    const std::string blue = storedrichtext::SoundPng(10, 20);
    const std::string form = WithPicture(red, wxBITMAP_TYPE_PNG);
    const std::string second = ImageElement(WithPicture(blue, wxBITMAP_TYPE_PNG)) + "</image>\n";
    std::string odd = form;
    odd.insert(odd.find("</data>"), "0");
    const struct {
        const char* name;
        std::string form;
        std::vector<size_t> sizes;
    } cases[] = {
        {"two pictures", std::string(form).insert(form.find("</paragraph>"), second), {red.size(), blue.size()}},
        {"an odd count of digits", odd, {red.size()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_control->LoadFromBuffer(ToBuffer(c.form));
        const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
        ASSERT_EQ(pictures.size(), c.sizes.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i]->GetStoredBlock().GetDataSize(), c.sizes[i]) << i;
            ASSERT_TRUE(Answered(*pictures[i]));
            EXPECT_TRUE(pictures[i]->HasPicture());
        }
        const std::string stored = Bytes(m_control->Get());
        EXPECT_EQ(stored.substr(stored.find("<image")), ToolkitRoundTripFrom(c.form));
    }
}

// Every spelling of a picture's data that writers store is read by the program: its bytes
// shown through the path, written back as the toolkit writes them, carried by the display
// string's HTML. Data that is no hexadecimal is no picture: refused at once, with one log line.
// The toolkit asserts nowhere (the test's handler fails the test on any assertion).
TEST_F(RichTextPicturesTest, EverySpellingOfAPicturesDataIsReadByTheProgram)
{
    const std::string log = m_scratch->Work() + "/exceptions.log";
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    const auto unreadableLines = [&] {
        const std::string text = PathExists(log) ? ReadWholeFile(log) : "";
        size_t count = 0;
        for (size_t at = text.find("not hexadecimal"); at != std::string::npos; at = text.find("not hexadecimal", at + 1))
            ++count;
        return count;
    };
    for (const storedrichtext::Picture_t& spelt : storedrichtext::OtherSpellings()) {
        SCOPED_TRACE(spelt.name);
        const bool hex = spelt.spelling != storedrichtext::Spelling_t::AsStored;
        const std::string form = storedrichtext::Form(spelt);
        const size_t before = unreadableLines();
        m_control->LoadFromBuffer(ToBuffer(form));
        const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
        ASSERT_EQ(pictures.size(), 1u);
        RichTextPicture& picture = *pictures[0];
        const wxRichTextImageBlock& stored = picture.GetStoredBlock();
        if (hex) {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(stored.GetData()), stored.GetDataSize()), spelt.bytes);
            ASSERT_TRUE(Answered(picture));
            EXPECT_EQ(picture.HasPicture(), spelt.shown);
            EXPECT_EQ(ImageElement(Bytes(m_control->Get())), ToolkitRoundTrip(WithPicture(spelt.bytes, spelt.imageType)));
            const wxString html = RichTextLibrary::ToText(ToBuffer(form), true);
            EXPECT_NE(html.find(wxBase64Encode(spelt.bytes.data(), spelt.bytes.size())), wxString::npos);
        } else {
            EXPECT_TRUE(picture.IsRefused());
            EXPECT_EQ(stored.GetDataSize(), 0u);
            guitest::ProcessPendingEvents();
            EXPECT_EQ(picture.GetImageCache().GetSize(), wxSize(32, 32));
            // Written back as a picture without data, which reads again as none.
            const std::string written = Bytes(m_control->Get());
            EXPECT_EQ(written.find(spelt.bytes), std::string::npos);
            m_control->LoadFromBuffer(ToBuffer(written));
            ASSERT_EQ(Pictures(*m_control).size(), 1u);
            EXPECT_FALSE(Pictures(*m_control)[0]->HasPicture());
        }
        EXPECT_EQ(unreadableLines(), before + (hex ? 0 : 1));
        EXPECT_EQ(RichTextLibrary::ToText(ToBuffer(form), false).Left(5), "avant");
        EXPECT_EQ(unreadableLines(), before + (hex ? 0 : 2)) << "one line for each reading";
    }
}

// The pictures the toolkit's readers crash on or take minutes over: refused by the path and
// marked, or brought to their place; the control alive and the picture kept as stored.
TEST_F(RichTextPicturesTest, CrashPicturesAreRefusedOrBoundedAndKeptAsStored)
{
    for (const storedrichtext::Picture_t& crash : storedrichtext::CrashPictures()) {
        SCOPED_TRACE(crash.name);
        const std::string form = WithPicture(crash.bytes, crash.imageType);
        RichTextPicture* picture = nullptr;
        const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
            m_control->LoadFromBuffer(ToBuffer(form));
            const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
            ASSERT_EQ(pictures.size(), 1u);
            picture = pictures[0];
            ASSERT_TRUE(Answered(*picture));
        });
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->HasPicture(), crash.shown);
        guitest::ProcessPendingEvents();
        if (!crash.shown) {
            EXPECT_EQ(picture->GetImageCache().GetSize(), wxSize(32, 32));
        }
        EXPECT_LE(picture->GetOriginalImageSize().x, LARGEST_SHOWN_SIDE);
        craftedpictures::ExpectBounded(cost, {crash.name, crash.bytes, {craftedpictures::READER_GROWTH, 0}});
        EXPECT_EQ(ImageElement(Bytes(m_control->Get())), ToolkitRoundTrip(form));
    }
}

// Copies (undo, a fragment in another control) share the stored bytes and the answer; the
// HTML form carries the stored bytes, not the placeholder.
TEST_F(RichTextPicturesTest, CopiesUndoAndHtmlCarryTheStoredBytes)
{
    const std::string png = storedrichtext::SoundPng(64, 48);
    const std::string form = WithPicture(png, wxBITMAP_TYPE_PNG);
    m_control->LoadFromBuffer(ToBuffer(form));
    ASSERT_EQ(Pictures(*m_control).size(), 1u);
    ASSERT_TRUE(Answered(*Pictures(*m_control)[0]));

    // "avant" then the picture, at position 5.
    m_control->SetSelection(5, 6);
    m_control->DeleteSelection();
    EXPECT_TRUE(Pictures(*m_control).empty());
    m_control->Undo();
    ASSERT_EQ(Pictures(*m_control).size(), 1u);
    EXPECT_TRUE(Pictures(*m_control)[0]->HasPicture()) << "the copy shares the answer";
    EXPECT_EQ(ImageElement(Bytes(m_control->Get())), ToolkitRoundTrip(form));

    RichTextControl& other = MakeControl();
    wxRichTextParagraphLayoutBox fragment;
    m_control->GetBuffer().CopyFragment(wxRichTextRange(0, 6), fragment);
    other.GetBuffer().InsertParagraphsWithUndo(0, fragment, &other, 0);
    ASSERT_EQ(Pictures(other).size(), 1u);
    EXPECT_EQ(Pictures(other)[0]->GetStoredBlock().GetDataSize(), png.size());

    const wxString html = RichTextLibrary::ToText(ToBuffer(form), true);
    const wxString encoded = wxBase64Encode(png.data(), png.size());
    EXPECT_NE(html.find("data:image/png;base64," + encoded), wxString::npos) << html.Left(200);
}

// The 9999 x 9999 PNG of the crafted pictures: a sound picture of about 100 million pixels.
const std::string& LargePng()
{
    static const std::string large = [] {
        for (const craftedpictures::Picture_t& picture : craftedpictures::All()) {
            if (picture.name == "a PNG of 9999 x 9999")
                return picture.bytes;
        }
        return std::string();
    }();
    return large;
}

// `rgb` of `width` x `height`, encoded by the toolkit as `type`.
std::string Encoded(const std::vector<uint8_t>& rgb, int width, int height, wxBitmapType type)
{
    wxImage image(width, height);
    std::copy_n(rgb.begin(), static_cast<size_t>(width) * height * 3, image.GetData());
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, type));
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Answers a message box with OK, keeping its text.
class ReasonOfTheBox : public wxExpectModal<wxMessageDialog> {
public:
    ReasonOfTheBox() : wxExpectModal<wxMessageDialog>(wxID_OK) {}
    mutable wxString message;

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        message = dialog->GetMessage();
        return wxID_OK;
    }
};

// Puts `bytes` alone on the system clipboard as `mime`.
void ToClipboard(const std::string& mime, const std::string& bytes)
{
    wxClipboardLocker locked;
    ASSERT_FALSE(!locked);
    auto* data = new wxCustomDataObject(wxDataFormat(mime));
    data->SetData(bytes.size(), bytes.data());
    ASSERT_TRUE(wxTheClipboard->SetData(data));
}

void ClearClipboard()
{
    wxClipboardLocker locked;
    wxTheClipboard->Clear();
}

// The stored picture's own size, as its library reads it.
wxSize StoredSize(const wxRichTextImageBlock& block)
{
    const auto* data = block.GetData();
    const PicturePlace_t small{wxSize(16, 16), ImageFit_t::Inside};
    const PictureRead_t read = block.GetImageType() == wxBITMAP_TYPE_JPEG
                                   ? DecodeJpeg(data, block.GetDataSize(), small, UINT64_MAX)
                                   : DecodePng(data, block.GetDataSize(), small, UINT64_MAX);
    EXPECT_TRUE(read.image.IsOk()) << read.reason;
    return read.stored;
}

// A picture alone on the clipboard is read in the picture reader, away from the GUI thread,
// and inserted when read: a PNG of 9999 x 9999 within the pixel limit is stored as pasted,
// its bytes as they came, and shown through the path inside the text's box; never decoded
// whole in the program.
TEST_F(RichTextPicturesTest, APastedPictureIsStoredAsPastedAndShownReduced)
{
    const std::string& large = LargePng();
    ASSERT_FALSE(large.empty());
    m_control->WriteText("avant");
    ToClipboard("image/png", large);
    m_control->SetInsertionPointEnd();
    RichTextPicture* pasted = nullptr;
    const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
        m_control->Paste();
        EXPECT_TRUE(m_control->PastePending()) << "read on the GUI thread";
        EXPECT_TRUE(Pictures(*m_control).empty());
        ASSERT_TRUE(guitest::WaitUntil([&] { return !m_control->PastePending(); }, kDecoding));
        const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
        ASSERT_EQ(pictures.size(), 1u);
        pasted = pictures[0];
        ASSERT_TRUE(Answered(*pasted));
    });
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->HasPicture());
    EXPECT_EQ(pasted->GetStoredBlock().GetImageType(), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(StoredSize(pasted->GetStoredBlock()), wxSize(9999, 9999));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pasted->GetStoredBlock().GetData()),
                          pasted->GetStoredBlock().GetDataSize()),
              large);
    const size_t copied = pasted->GetStoredBlock().GetDataSize();
    craftedpictures::ExpectBounded(cost, {"a pasted PNG", large, {craftedpictures::READER_GROWTH, 0}});
    const std::string stored = Bytes(m_control->Get());
    EXPECT_NE(stored.find("imagetype=\"15\""), std::string::npos);
    EXPECT_LT(stored.size(), copied * 2 + 2000) << "the kept bytes, in hexadecimal";
    // Read again, the stored form gives the same picture.
    m_control->LoadFromBuffer(ToBuffer(stored));
    ASSERT_EQ(Pictures(*m_control).size(), 1u);
    EXPECT_EQ(Pictures(*m_control)[0]->GetStoredBlock().GetDataSize(), copied);
    ClearClipboard();
}

// A pasted picture past "MaxImagePixels" is stored reduced within it, its proportions kept, as
// JPEG for a JPEG and PNG otherwise; a compressed one within it is stored as pasted, however
// much larger than the text shows it (a BMP or a TIFF as PNG, every pixel kept). Then it
// shows; the program holds none of its pixels. One the reader cannot read is not inserted,
// and a message says so.
// A photo of `width` x `height` with a camera's detail, as JPEG.
std::string LargePhotoJpeg(int width, int height)
{
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>((i * 13) ^ (i / 7001) ^ (i >> 11));
    return craftedpictures::WriteJpeg(width, height, samples, 3, false);
}

TEST_F(RichTextPicturesTest, APastedPicturePastThePixelLimitIsStoredReducedWithinIt)
{
    std::vector<uint8_t> photo(3000 * 2000 * 3);
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<uint8_t>((i * 7) ^ (i / 9000));
    const struct {
        const char* what;
        std::string mime, bytes;
        uint64_t limit;
        wxSize stored;
        wxBitmapType type;  // wxBITMAP_TYPE_INVALID: refused
        bool asPasted = false;
    } cases[] = {
        {"a PNG of 9999 x 9999", "image/png", LargePng(), 20'000'000, wxSize(9999, 9999), wxBITMAP_TYPE_PNG},
        {"a JPEG of 3000 x 2000", "image/jpeg", craftedpictures::WriteJpeg(3000, 2000, photo, 3, false), 1'000'000,
         wxSize(3000, 2000), wxBITMAP_TYPE_JPEG},
        {"a PNG of 9999 x 9999 cut short", "image/png", LargePng().substr(0, 2000), 20'000'000, wxSize(9999, 9999),
         wxBITMAP_TYPE_INVALID},
        // Alone on the clipboard, read in the reader all the same, and stored as PNG.
        {"a BMP of 1200 x 800", "image/bmp", Encoded(photo, 1200, 800, wxBITMAP_TYPE_BMP), 200'000,
         wxSize(1200, 800), wxBITMAP_TYPE_PNG},
        {"a TIFF of 1200 x 800", "image/tiff", Encoded(photo, 1200, 800, wxBITMAP_TYPE_TIFF), 200'000,
         wxSize(1200, 800), wxBITMAP_TYPE_PNG},
        // Within the limit, stored compressed all the same, as an import stores them.
        {"a BMP of 1200 x 800 within the limit", "image/bmp", Encoded(photo, 1200, 800, wxBITMAP_TYPE_BMP),
         100'000'000, wxSize(1200, 800), wxBITMAP_TYPE_PNG},
        {"a TIFF of 1200 x 800 within the limit", "image/tiff", Encoded(photo, 1200, 800, wxBITMAP_TYPE_TIFF),
         100'000'000, wxSize(1200, 800), wxBITMAP_TYPE_PNG},
        // A few bytes of twenty times the limit's pixels: reduced within it.
        {"a PNG of 20000 x 20000 of one bit a pixel", "image/png", craftedpictures::BlackBitsPng(20000, 20000),
         20'000'000, wxSize(20000, 20000), wxBITMAP_TYPE_PNG},
        // Within the pixel limit, larger than the text shows: as pasted.
        {"a PNG of 9999 x 9999 within the limit", "image/png", LargePng(), 100'000'000, wxSize(9999, 9999),
         wxBITMAP_TYPE_PNG, true},
        {"a PNG of 8000 x 500", "image/png", Encoded(photo, 8000, 500, wxBITMAP_TYPE_PNG), 100'000'000,
         wxSize(8000, 500), wxBITMAP_TYPE_PNG, true},
        {"a JPEG of 3000 x 2000 within the limit", "image/jpeg", craftedpictures::WriteJpeg(3000, 2000, photo, 3, false),
         100'000'000, wxSize(3000, 2000), wxBITMAP_TYPE_JPEG, true},
        {"a JPEG of 6000 x 4000 within the limit", "image/jpeg", LargePhotoJpeg(6000, 4000), 100'000'000,
         wxSize(6000, 4000), wxBITMAP_TYPE_JPEG, true},
        {"a BMP of 2400 x 1600 within the limit", "image/bmp", Encoded(photo, 2400, 1600, wxBITMAP_TYPE_BMP),
         100'000'000, wxSize(2400, 1600), wxBITMAP_TYPE_PNG},
        {"a PNG of 2048 x 1500", "image/png", Encoded(photo, 2048, 1500, wxBITMAP_TYPE_PNG), 100'000'000,
         wxSize(2048, 1500), wxBITMAP_TYPE_PNG, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), 100u);
        ConfigurationManager::WriteString("General", "MaxImagePixels", std::to_string(c.limit).c_str());
        m_control->Clear();
        ToClipboard(c.mime, c.bytes);
        RichTextPicture* pasted = nullptr;
        const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
            m_control->Paste();
            EXPECT_TRUE(m_control->PastePending()) << "read on the GUI thread";
            if (c.type == wxBITMAP_TYPE_INVALID) {
                ReasonOfTheBox box;
                wxTEST_DIALOG(ASSERT_TRUE(guitest::WaitUntil([&] { return !m_control->PastePending(); }, kDecoding)),
                              box);
                EXPECT_TRUE(Pictures(*m_control).empty());
                // The box says why, as the reader gave it.
                EXPECT_NE(box.message.find("\n\n"), wxString::npos) << box.message;
                EXPECT_GT(box.message.length(), box.message.find("\n\n") + 2) << box.message;
                return;
            }
            ASSERT_TRUE(guitest::WaitUntil([&] { return !m_control->PastePending(); }, kDecoding));
            const std::vector<RichTextPicture*> pictures = Pictures(*m_control);
            ASSERT_EQ(pictures.size(), 1u);
            pasted = pictures[0];
            ASSERT_TRUE(Answered(*pasted));
        });
        // The picture goes to the reader; the program receives its encoded copy.
        EXPECT_LE(cost.growth, craftedpictures::READER_GROWTH);
        if (c.type == wxBITMAP_TYPE_INVALID)
            continue;
        ASSERT_NE(pasted, nullptr);
        EXPECT_TRUE(pasted->HasPicture());
        const wxRichTextImageBlock& block = pasted->GetStoredBlock();
        EXPECT_EQ(block.GetImageType(), c.type);
        const wxSize size = StoredSize(block);
        const uint64_t pixels = static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y);
        // The text's box is for showing only: what is stored is bounded by the limit alone.
        const uint64_t kept = std::min<uint64_t>(c.limit, static_cast<uint64_t>(c.stored.x) * c.stored.y);
        EXPECT_LE(pixels, kept);
        EXPECT_GT(pixels, kept * 9 / 10) << "reduced no more than the limit asks";
        EXPECT_LE(std::abs(static_cast<int64_t>(size.x) * c.stored.y - static_cast<int64_t>(size.y) * c.stored.x),
                  std::max(c.stored.x, c.stored.y))
            << size.x << " x " << size.y;
        if (c.asPasted) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData()), block.GetDataSize()), c.bytes);
        }
        // Stored and read again, it shows.
        const size_t copied = block.GetDataSize();
        const std::string stored = Bytes(m_control->Get());
        m_control->LoadFromBuffer(ToBuffer(stored));
        ASSERT_EQ(Pictures(*m_control).size(), 1u);
        ASSERT_TRUE(Answered(*Pictures(*m_control)[0]));
        EXPECT_TRUE(Pictures(*m_control)[0]->HasPicture());
        EXPECT_EQ(Pictures(*m_control)[0]->GetStoredBlock().GetDataSize(), copied);
    }
    ClearClipboard();
}

}  // namespace
