// Pictures from stored bytes: every saved format decodes, its header's size is read right
// (a limit one pixel short refuses it), hostile headers give the empty picture with one line
// in the exception log before any loader allocates or asserts anything, and pictures crafted
// to cost their library as much as they can are shown or refused at a bounded cost.
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/ConnectedProcess.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/PictureWriters.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <wx/colour.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

Buffer Bytes(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

std::string Encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

Buffer Encode(const wxImage& image, wxBitmapType type)
{
    return Bytes(Encoded(image, type));
}

void Le16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
void Le32(std::string& s, uint32_t v)
{
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}
void Be32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>(v >> shift & 0xFF);
}

// A 24-bit BMP header announcing `width` x `height` with 16 bytes of pixels.
std::string Bmp(uint32_t width, uint32_t height)
{
    std::string b = "BM";
    Le32(b, 54 + 16);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, width);
    Le32(b, height);
    Le16(b, 1);
    Le16(b, 24);
    for (int field = 0; field < 6; ++field)
        Le32(b, field == 1 ? 16 : 0);
    return b + std::string(16, '\x7f');
}

// A GIF with a `width` x `height` screen and `frames` frames of that size, each one code.
std::string Gif(uint32_t width, uint32_t height, int frames)
{
    std::string g = "GIF89a";
    Le16(g, width);
    Le16(g, height);
    g += std::string("\x80\0\0", 3) + std::string(6, '\0');  // a two-colour global table
    for (int frame = 0; frame < frames; ++frame) {
        g += ',';
        Le32(g, 0);
        Le16(g, width);
        Le16(g, height);
        g += std::string("\0\x02\x02\x4c\x01\0", 6);
    }
    return g + ";";
}

// A PNG whose header announces `width` x `height` and that holds no pixel data.
std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string p = "\x89PNG\r\n\x1a\n";
    Be32(p, 13);
    p += "IHDR";
    Be32(p, width);
    Be32(p, height);
    p += std::string("\x08\x02\0\0\0", 5);
    Be32(p, 0);
    Be32(p, 0);
    p += "IEND";
    Be32(p, 0);
    return p;
}

// A run-length BMP (RLE8 of `depth` 8, RLE4 of 4) of `width` x `height` whose pixels are
// `data`, the escapes included, over a palette of three colours.
std::string RunLengthBmp(uint32_t width, uint32_t height, int depth, const std::string& data)
{
    const std::string palette("\x10\x20\xe0\0\xf0\x80\x10\0\x30\xc0\x30\0", 12);
    std::string b = "BM";
    Le32(b, static_cast<uint32_t>(54 + palette.size() + data.size()));
    Le32(b, 0);
    Le32(b, static_cast<uint32_t>(54 + palette.size()));
    Le32(b, 40);
    Le32(b, width);
    Le32(b, height);
    Le16(b, 1);
    Le16(b, static_cast<uint32_t>(depth));
    Le32(b, depth == 8 ? 1 : 2);
    Le32(b, static_cast<uint32_t>(data.size()));
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 3);  // colours used
    Le32(b, 0);
    return b + palette + data;
}

using craftedpictures::GifFrame_t;
using craftedpictures::WholeFormatHeaders;
using craftedpictures::WriteGif;

// A GIF whose frame holds `block`, one LZW data sub-block, of code size `minimumBits`.
std::string GifWithData(int minimumBits, const std::string& block)
{
    std::string g = "GIF89a";
    Le16(g, 4);
    Le16(g, 4);
    g += std::string("\x81\0\0", 3) + std::string(12, '\x40') + ',';
    Le32(g, 0);
    Le16(g, 4);
    Le16(g, 4);
    g += std::string(1, '\0') + static_cast<char>(minimumBits) + static_cast<char>(block.size()) + block;
    return g + std::string(1, '\0') + ";";
}

// A frame of 6000 x 150 in stripes of the two colours.
GifFrame_t LongGif()
{
    GifFrame_t f;
    f.width = 6000;
    f.height = 150;
    f.palette = {0, 0, 0, 255, 255, 255};
    for (int i = 0; i < f.width * f.height; ++i)
        f.indices.push_back(static_cast<uint8_t>(i / 7 % 2));
    return f;
}

// The picture the toolkit's own loader makes of `bytes`.
wxImage ToolkitImage(const std::string& bytes, wxBitmapType type)
{
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    EXPECT_TRUE(image.LoadFile(stream, type));
    return image;
}

// The same pixels, alpha included; the colour of a fully transparent pixel is free.
void ExpectSamePixels(const wxImage& image, const wxImage& expected, int tolerance)
{
    ASSERT_EQ(image.GetSize(), expected.GetSize());
    const bool alpha = expected.HasAlpha() || expected.HasMask();
    ASSERT_EQ(image.HasAlpha(), alpha);
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int expectedAlpha =
                expected.HasAlpha() ? expected.GetAlpha(x, y) : expected.IsTransparent(x, y) ? 0 : 255;
            if (alpha) {
                ASSERT_EQ(image.GetAlpha(x, y), expectedAlpha) << x << "," << y;
            }
            if (expectedAlpha == 0)
                continue;
            ASSERT_NEAR(image.GetRed(x, y), expected.GetRed(x, y), tolerance) << x << "," << y;
            ASSERT_NEAR(image.GetGreen(x, y), expected.GetGreen(x, y), tolerance) << x << "," << y;
            ASSERT_NEAR(image.GetBlue(x, y), expected.GetBlue(x, y), tolerance) << x << "," << y;
        }
    }
}

class ImageFromBufferTest : public testing::Test {
protected:
    void SetUp() override { MyException::ReconfigureLogFile(Text(m_log), MyException::DEBUG); }

    void Limit(const char* pixels) { ConfigurationManager::WriteString("General", "MaxImagePixels", pixels); }

    // The log lines about refused pictures written so far.
    size_t RefusalLines() const
    {
        size_t count = 0;
        for (const std::string& line : Lines(PathExists(m_log) ? ReadWholeFile(m_log) : ""))
            count += line.find("Picture not shown") != std::string::npos ? 1 : 0;
        return count;
    }

    // `bytes` decoded whole as the toolkit's own loader decodes them, by what they hold whatever
    // they are named: the same pixels, alpha and mask, or refused with one log line where it
    // refuses them. `crashes`: a picture on which the toolkit's reader crashes, refused.
    void ExpectAsTheToolkitDecodes(const std::string& bytes, bool crashes = false)
    {
        wxImage expected;
        if (!crashes) {
            wxLogNull quiet;
            wxMemoryInputStream stream(bytes.data(), bytes.size());
            expected.LoadFile(stream, wxBITMAP_TYPE_ANY);
        }
        const size_t before = RefusalLines();
        const wxImage image = ImageFromBuffer(Bytes(bytes));
        ASSERT_EQ(image.IsOk(), expected.IsOk());
        EXPECT_EQ(RefusalLines(), before + (expected.IsOk() ? 0 : 1));
        if (!expected.IsOk())
            return;
        ASSERT_EQ(image.GetSize(), expected.GetSize());
        const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
        EXPECT_EQ(std::memcmp(image.GetData(), expected.GetData(), 3 * pixels), 0);
        ASSERT_EQ(image.HasAlpha(), expected.HasAlpha());
        if (image.HasAlpha()) {
            EXPECT_EQ(std::memcmp(image.GetAlpha(), expected.GetAlpha(), pixels), 0);
        }
        ASSERT_EQ(image.HasMask(), expected.HasMask());
        if (image.HasMask()) {
            EXPECT_EQ(image.GetMaskRed(), expected.GetMaskRed());
            EXPECT_EQ(image.GetMaskGreen(), expected.GetMaskGreen());
            EXPECT_EQ(image.GetMaskBlue(), expected.GetMaskBlue());
        }
    }

    ScratchEnvironment m_environment;
    std::string m_log = m_environment.Work() + "/exceptions.log";
};

TEST_F(ImageFromBufferTest, EverySavedFormatDecodesAndItsSizeIsReadFromItsHeader)
{
    wxImage picture(3, 2);
    picture.SetRGB(wxRect(0, 0, 3, 2), 200, 30, 30);
    const wxBitmapType types[] = {wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_TIFF, wxBITMAP_TYPE_PCX, wxBITMAP_TYPE_PNM, wxBITMAP_TYPE_TGA,
                                  wxBITMAP_TYPE_XPM, wxBITMAP_TYPE_ICO, wxBITMAP_TYPE_CUR};
    for (wxBitmapType type : types) {
        SCOPED_TRACE(static_cast<int>(type));
        const Buffer bytes = Encode(picture, type);
        Limit("6");
        const wxImage image = ImageFromBuffer(bytes);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(wxSize(3, 2), image.GetSize());
        Limit("5");
        const size_t before = RefusalLines();
        EXPECT_FALSE(ImageFromBuffer(bytes).IsOk());
        EXPECT_EQ(before + 1, RefusalLines());
    }
    // The toolkit writes no GIF here. An animation counts the frame it shows, its first: two
    // frames of one pixel count one, ten of 20 x 20 count 400.
    const std::string frame("\x21\xf9\x04\x01\0\0\0\0\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 23);
    GifFrame_t still;
    still.width = still.height = 20;
    still.palette = {0, 0, 0, 255, 255, 255};
    still.indices.assign(400, 1);
    // Its one frame, after the screen and its two colours, ten times.
    const std::string one = WriteGif(still);
    std::string animation = one.substr(0, 19);
    for (int i = 0; i < 10; ++i)
        animation += one.substr(19, one.size() - 20);
    animation += ";";
    const struct {
        Buffer bytes;
        const char* limit;
        wxSize shown;
    } animations[] = {
        {Bytes(std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff", 19) + frame + frame + ";"), "1",
         wxSize(1, 1)},
        {Bytes(animation), "400", wxSize(20, 20)},
    };
    for (const auto& gif : animations) {
        SCOPED_TRACE(gif.limit);
        Limit(gif.limit);
        const wxImage shown = ImageFromBuffer(gif.bytes);
        ASSERT_TRUE(shown.IsOk());
        EXPECT_EQ(gif.shown, shown.GetSize());
    }
    Limit("399");
    EXPECT_FALSE(ImageFromBuffer(animations[1].bytes).IsOk());
    // A top-down bitmap is a picture like any other.
    Limit("100");
    const wxImage topDown = ImageFromBuffer(Bytes(Bmp(2, static_cast<uint32_t>(-2))));
    ASSERT_TRUE(topDown.IsOk());
    EXPECT_EQ(wxSize(2, 2), topDown.GetSize());
}

TEST_F(ImageFromBufferTest, HostileHeadersGiveTheEmptyPictureAndOneLogLine)
{
    struct Case_t {
        const char* name;
        std::string bytes;
        const char* limit;
    };
    const Case_t cases[] = {
        {"GIF of 65535 x 65535", Gif(65535, 65535, 1), "100000000"},
        {"GIF whose shown frame passes the limit", Gif(20, 20, 10), "399"},
        {"BMP of the most negative height", Bmp(2, 0x80000000u), "100000000"},
        {"BMP of 70000 x -70000", Bmp(70000, static_cast<uint32_t>(-70000)), "100000000"},
        {"PNG of 2^31-1 x 1", PngHeader(0x7FFFFFFF, 1), "100000000"},
        {"PNG within the limit without pixel data", PngHeader(2, 2), "100000000"},
        {"bytes in no known format", "not a picture", "100000000"},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        Limit(test.limit);
        const size_t before = RefusalLines();
        EXPECT_FALSE(ImageFromBuffer(Bytes(test.bytes)).IsOk());
        EXPECT_EQ(before + 1, RefusalLines());
    }
    // An empty buffer is no picture and no fault.
    EXPECT_FALSE(ImageFromBuffer(Buffer()).IsOk());
    EXPECT_EQ(std::size(cases), RefusalLines());
}

// GIF frames decode as the toolkit's own decoder reads them, for every kind of frame, and a
// frame decoded for a small place keeps a regular subset of its pixels.
TEST_F(ImageFromBufferTest, GifFramesDecodeAsTheToolkitReadsThem)
{
    const auto frame = [](int width, int height, int colours, int minimumBits) {
        GifFrame_t f;
        f.width = width;
        f.height = height;
        f.minimumBits = minimumBits;
        for (int i = 0; i < colours; ++i)
            f.palette.insert(f.palette.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                                               static_cast<uint8_t>(i * 11)});
        uint32_t state = 99;
        for (int i = 0; i < width * height; ++i) {
            state = state * 1103515245 + 12345;
            // Runs and noise, so that strings grow long and the table fills.
            f.indices.push_back(static_cast<uint8_t>((i % 7 < 3 ? i / 5 : state >> 16) % colours));
        }
        return f;
    };
    GifFrame_t interlaced = frame(64, 45, 4, 2);
    interlaced.interlaced = true;
    GifFrame_t transparent = frame(9, 20, 8, 3);
    transparent.local = true;
    transparent.transparent = 5;
    const std::pair<const char*, GifFrame_t> cases[] = {
        {"plain", frame(23, 11, 4, 2)},
        {"interlaced", interlaced},
        {"local palette and transparency", transparent},
        {"one row interlaced", [&] {
             GifFrame_t f = frame(30, 1, 2, 2);
             f.interlaced = true;
             return f;
         }()},
        {"256 colours past a full table", frame(160, 120, 256, 8)},
    };
    Limit("100000000");
    for (const auto& [name, f] : cases) {
        SCOPED_TRACE(name);
        const Buffer bytes = Bytes(WriteGif(f));
        // Decoded for a small place, reduced while read: the place's size, the same colours
        // on the whole.
        const wxImage whole = ImageFromBuffer(bytes);
        const wxImage small = ImageFromBuffer(bytes, wxSize(4, 3), ImageFit_t::Exactly);
        ASSERT_TRUE(whole.IsOk());
        ASSERT_EQ(small.GetSize(), wxSize(4, 3));
        const auto meanRed = [](const wxImage& image) {
            double sum = 0, weight = 0;
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const double a = image.HasAlpha() ? image.GetAlpha(x, y) : 255;
                    sum += image.GetRed(x, y) * a;
                    weight += a;
                }
            return sum / weight;
        };
        EXPECT_NEAR(meanRed(small), meanRed(whole), 40);
        wxImage expected;
        {
            wxMemoryInputStream stream(bytes.GetDataPtr(), bytes.GetSize());
            ASSERT_TRUE(expected.LoadFile(stream, wxBITMAP_TYPE_GIF));
        }
        const wxImage image = ImageFromBuffer(bytes);
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetSize(), expected.GetSize());
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const bool clear = f.indices[static_cast<size_t>(y * f.width + x)] == f.transparent;
                ASSERT_EQ(image.HasAlpha() && image.GetAlpha(x, y) == 0, clear) << x << "," << y;
                ASSERT_EQ(expected.HasMask() && expected.IsTransparent(x, y), clear) << x << "," << y;
                if (clear)
                    continue;
                ASSERT_EQ(image.GetRed(x, y), expected.GetRed(x, y)) << x << "," << y;
                ASSERT_EQ(image.GetGreen(x, y), expected.GetGreen(x, y)) << x << "," << y;
                ASSERT_EQ(image.GetBlue(x, y), expected.GetBlue(x, y)) << x << "," << y;
            }
        }
    }
}

// Damaged LZW data never reaches the toolkit's decoder (a code size of 12 trips its assertion
// and writes past its tables): the empty picture and one log line.
TEST_F(ImageFromBufferTest, DamagedGifDataIsRefused)
{
    const std::pair<const char*, std::string> cases[] = {
        {"a code size of 12", GifWithData(12, std::string(4, '\0'))},
        {"a code size of 0", GifWithData(0, std::string(4, '\0'))},
        {"a code size of 1", GifWithData(1, std::string(4, '\0'))},
        {"a code size of 9", GifWithData(9, std::string(4, '\0'))},
        // 3-bit codes: clear (4), then 6, which is no colour.
        {"a first code that is no colour", GifWithData(2, "\x74\x01")},
        // clear, 1, then 7 where 6 is the next entry.
        {"a code past the next entry", GifWithData(2, "\xcc\x0b")},
    };
    Limit("100000000");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const size_t before = RefusalLines();
        EXPECT_FALSE(ImageFromBuffer(Bytes(bytes)).IsOk());
        EXPECT_EQ(before + 1, RefusalLines());
    }
}

// Brought to a place right after decoding: reduced to fit inside it, proportions kept (a
// smaller picture as it is), or scaled to exactly it.
TEST_F(ImageFromBufferTest, APictureIsBroughtToThePlaceItIsDrawnIn)
{
    wxImage wide(1200, 300);
    wide.SetRGB(wxRect(0, 0, 1200, 300), 10, 200, 30);
    const struct {
        const char* name;
        Buffer bytes;
        wxSize place;
        ImageFit_t fit;
        wxSize expected;
    } cases[] = {
        {"a wide PNG in an icon", Encode(wide, wxBITMAP_TYPE_PNG), wxSize(16, 16), ImageFit_t::Inside, wxSize(16, 4)},
        {"a JPEG in a taller place", Encode(wide, wxBITMAP_TYPE_JPEG), wxSize(100, 400), ImageFit_t::Inside,
         wxSize(100, 25)},
        {"a GIF of 6000 x 150 in an icon", Bytes(WriteGif(LongGif())), wxSize(24, 24), ImageFit_t::Inside,
         wxSize(24, 1)},
        {"a small picture stays", Encode(wxImage(5, 3), wxBITMAP_TYPE_PNG), wxSize(16, 16), ImageFit_t::Inside,
         wxSize(5, 3)},
        {"exactly the place", Encode(wide, wxBITMAP_TYPE_BMP), wxSize(40, 30), ImageFit_t::Exactly, wxSize(40, 30)},
        {"exactly, enlarged", Encode(wxImage(5, 3), wxBITMAP_TYPE_PNG), wxSize(40, 30), ImageFit_t::Exactly,
         wxSize(40, 30)},
    };
    Limit("100000000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxImage image = ImageFromBuffer(c.bytes, c.place, c.fit);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), c.expected);
    }
}

// How a picture of the tests below is stored.
enum class Stored_t { Png, InterlacedPng, Jpeg, Gif, InterlacedGif, Bmp };

// A `width` x `height` opaque picture of colours that vary along both sides, as `format`
// stores it.
std::string StoredPicture(Stored_t format, int width, int height)
{
    std::vector<uint8_t> rgba;
    GifFrame_t gif;
    gif.width = width;
    gif.height = height;
    gif.minimumBits = 8;
    gif.interlaced = format == Stored_t::InterlacedGif;
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto red = static_cast<uint8_t>(x * 255 / width), green = static_cast<uint8_t>(y * 255 / height);
            rgba.insert(rgba.end(), {red, green, 90, 255});
            image.SetRGB(x, y, red, green, 90);
            gif.indices.push_back(static_cast<uint8_t>((x * 16 / width) * 16 + y * 16 / height));
        }
    }
    for (int i = 0; i < 256; ++i)
        gif.palette.insert(gif.palette.end(), {static_cast<uint8_t>(i / 16 * 17), static_cast<uint8_t>(i % 16 * 17), 90});
    switch (format) {
    case Stored_t::Png:
    case Stored_t::InterlacedPng:
        return craftedpictures::WritePng(width, height, rgba, PNG_COLOR_TYPE_RGB, 8, format == Stored_t::InterlacedPng);
    case Stored_t::Jpeg: {
        std::vector<uint8_t> rgb;
        for (size_t p = 0; p < rgba.size(); p += 4)
            rgb.insert(rgb.end(), {rgba[p], rgba[p + 1], rgba[p + 2]});
        return craftedpictures::WriteJpeg(width, height, rgb, 3, false);
    }
    case Stored_t::Gif:
    case Stored_t::InterlacedGif: return WriteGif(gif);
    case Stored_t::Bmp: return Encoded(image, wxBITMAP_TYPE_BMP);
    }
    return std::string();
}

// Brought to a place, a picture has the size that the fit gives its stored size, in every
// format, whatever the reduction on the way kept.
TEST_F(ImageFromBufferTest, APictureBroughtToAPlaceHasTheFitOfItsStoredSize)
{
    const struct {
        wxSize stored, place;
        ImageFit_t fit;
        wxSize expected;
    } cases[] = {
        {{37, 6}, {19, 19}, ImageFit_t::Inside, {19, 3}},
        {{5, 2}, {19, 1}, ImageFit_t::Inside, {2, 1}},
        {{1200, 300}, {16, 16}, ImageFit_t::Inside, {16, 4}},
        {{300, 1200}, {16, 16}, ImageFit_t::Inside, {4, 16}},
        {{640, 480}, {100, 100}, ImageFit_t::Inside, {100, 75}},
        {{33, 17}, {8, 8}, ImageFit_t::Inside, {8, 4}},
        {{17, 33}, {8, 8}, ImageFit_t::Inside, {4, 8}},
        {{7, 1000}, {50, 50}, ImageFit_t::Inside, {1, 50}},
        {{9, 9}, {4, 4}, ImageFit_t::Inside, {4, 4}},
        {{101, 100}, {50, 60}, ImageFit_t::Inside, {50, 49}},
        {{5, 3}, {16, 16}, ImageFit_t::Inside, {5, 3}},
        {{37, 6}, {19, 19}, ImageFit_t::Exactly, {19, 19}},
        {{1200, 300}, {40, 30}, ImageFit_t::Exactly, {40, 30}},
        {{5, 2}, {40, 30}, ImageFit_t::Exactly, {40, 30}},
    };
    const std::pair<const char*, Stored_t> formats[] = {
        {"PNG", Stored_t::Png}, {"interlaced PNG", Stored_t::InterlacedPng}, {"JPEG", Stored_t::Jpeg},
        {"GIF", Stored_t::Gif}, {"interlaced GIF", Stored_t::InterlacedGif}, {"BMP", Stored_t::Bmp},
    };
    Limit("100000000");
    for (const auto& c : cases) {
        for (const auto& [name, format] : formats) {
            SCOPED_TRACE(std::string(name) + " of " + std::to_string(c.stored.x) + " x " + std::to_string(c.stored.y) +
                         (c.fit == ImageFit_t::Inside ? " inside " : " exactly ") + std::to_string(c.place.x) +
                         " x " + std::to_string(c.place.y));
            const wxImage image = ImageFromBuffer(Bytes(StoredPicture(format, c.stored.x, c.stored.y)), c.place, c.fit);
            ASSERT_TRUE(image.IsOk());
            EXPECT_EQ(image.GetSize(), c.expected);
        }
    }
}

// An interlaced picture brought to a place looks as its plain twin does there, within
// rounding: every pixel of every pass counts in its block.
TEST_F(ImageFromBufferTest, InterlacedPicturesReduceAsTheirPlainTwins)
{
    using craftedpictures::WritePng;
    // Opaque black and transparent white, or palette indices 1 and 0, a pixel each.
    const auto checkerboard = [](int width, int height, bool rgba) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool black = (x + y) % 2 == 0;
                if (rgba)
                    pixels.insert(pixels.end(), {black ? uint8_t{0} : uint8_t{255}, black ? uint8_t{0} : uint8_t{255},
                                                 black ? uint8_t{0} : uint8_t{255}, black ? uint8_t{255} : uint8_t{0}});
                else
                    pixels.insert(pixels.end(), {black ? uint8_t{1} : uint8_t{0}, 0, 0, black ? uint8_t{255} : uint8_t{0}});
            }
        return pixels;
    };
    std::vector<uint8_t> varied;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            varied.insert(varied.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                         static_cast<uint8_t>((x ^ y) * 5), static_cast<uint8_t>(x % 3 == 0 ? 0 : 40 + y * 9)});
    const auto gif = [](bool interlaced) {
        GifFrame_t f;
        f.width = 64;
        f.height = 45;
        f.palette = {255, 255, 255, 0, 0, 0};
        f.transparent = 0;
        f.interlaced = interlaced;
        for (int i = 0; i < f.width * f.height; ++i)
            f.indices.push_back(static_cast<uint8_t>((i % f.width + i / f.width) % 2 == 0 ? 1 : 0));
        return WriteGif(f);
    };
    const struct {
        const char* name;
        std::function<std::string(bool interlaced)> write;
    } twins[] = {
        {"an RGBA checkerboard",
         [&](bool interlaced) { return WritePng(40, 40, checkerboard(40, 40, true), PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced); }},
        {"a 1-bit palette checkerboard with transparency",
         [&](bool interlaced) { return WritePng(33, 21, checkerboard(33, 21, false), PNG_COLOR_TYPE_PALETTE, 1, interlaced); }},
        {"RGBA of varied colours and alpha",
         [&](bool interlaced) { return WritePng(37, 23, varied, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced); }},
        {"a GIF checkerboard with a transparent index", gif},
    };
    const struct {
        wxSize size;
        ImageFit_t fit;
    } places[] = {{{5, 300}, ImageFit_t::Inside}, {{16, 16}, ImageFit_t::Inside}, {{7, 5}, ImageFit_t::Exactly},
                  {{3, 3}, ImageFit_t::Exactly}};
    Limit("100000000");
    for (const auto& twin : twins) {
        const Buffer plain = Bytes(twin.write(false)), interlaced = Bytes(twin.write(true));
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(twin.name) + " in " + std::to_string(place.size.x) + " x " +
                         std::to_string(place.size.y));
            const wxImage expected = ImageFromBuffer(plain, place.size, place.fit);
            const wxImage image = ImageFromBuffer(interlaced, place.size, place.fit);
            ASSERT_TRUE(expected.IsOk());
            ASSERT_TRUE(image.IsOk());
            ExpectSamePixels(image, expected, 1);
        }
    }
    // The checkerboard's look: black at half opacity.
    const wxImage grey = ImageFromBuffer(Bytes(twins[0].write(true)), wxSize(5, 300), ImageFit_t::Inside);
    ASSERT_EQ(grey.GetSize(), wxSize(5, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_NEAR(grey.GetAlpha(x, y), 127.5, 0.5) << x << "," << y;
            EXPECT_EQ(grey.GetRed(x, y), 0) << x << "," << y;
        }
}

// The sound pictures of the formats that the toolkit's reader decodes whole: each written by
// other programs (the files beside this test, made by pictures/make-pictures.sh), by the
// toolkit's own writers and, for an icon whose entry is a PNG picture, by libpng. Each is
// decoded as the toolkit decodes it (or refused where the toolkit's reader refuses it). The
// toolkit's IFF reader crashes on a 24-plane ("deep") picture without a colour map: refused.
TEST_F(ImageFromBufferTest, SoundPicturesOfTheWholeReadFormatsDecodeAsTheToolkitDecodesThem)
{
    const char* const extensions[] = {".bmp", ".tga", ".pbm", ".pgm", ".ppm", ".pcx",
                                      ".ico", ".cur", ".tiff", ".xpm", ".iff"};
    struct Sound_t {
        std::string name;
        std::string bytes;
        bool crashesTheToolkit = false;
    };
    std::vector<Sound_t> sounds;
    const char* root = std::getenv("KYL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path folder = std::filesystem::path(root) / "tests/Utilities/wxWidgets/Widgets/pictures";
    for (const auto& file : std::filesystem::directory_iterator(folder))
        for (const char* extension : extensions)
            if (file.path().extension() == extension)
                sounds.push_back({file.path().filename().string(), ReadWholeFile(file.path().string()),
                                  file.path().filename().string().rfind("ilbm-deep", 0) == 0});
    ASSERT_GE(sounds.size(), 34u);

    wxImage picture(23, 17);
    picture.SetAlpha();
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            picture.SetRGB(x, y, static_cast<unsigned char>(x * 11), static_cast<unsigned char>(y * 15),
                           static_cast<unsigned char>((x ^ y) * 9));
            picture.SetAlpha(x, y, x < 5 && y < 4 ? 0 : 255);
        }
    const wxImage opaque = [&] {
        wxImage copy = picture.Copy();
        copy.ClearAlpha();
        return copy;
    }();
    const auto written = [&](const char* name, const wxImage& image, wxBitmapType type, const char* option = nullptr,
                             int value = 0) {
        wxImage copy = image.Copy();
        if (option != nullptr)
            copy.SetOption(option, value);
        sounds.push_back({name, Encoded(copy, type)});
    };
    written("the toolkit's 24-bit BMP", opaque, wxBITMAP_TYPE_BMP);
    written("the toolkit's 8-bit grey BMP", opaque, wxBITMAP_TYPE_BMP, wxIMAGE_OPTION_BMP_FORMAT, wxBMP_8BPP_GREY);
    written("the toolkit's 1-bit BMP", opaque, wxBITMAP_TYPE_BMP, wxIMAGE_OPTION_BMP_FORMAT, wxBMP_1BPP);
    written("the toolkit's PNM", opaque, wxBITMAP_TYPE_PNM);
    written("the toolkit's PCX", opaque, wxBITMAP_TYPE_PCX);
    written("the toolkit's TGA", picture, wxBITMAP_TYPE_TGA);
    written("the toolkit's ICO", picture, wxBITMAP_TYPE_ICO);
    written("the toolkit's CUR", picture, wxBITMAP_TYPE_CUR);
    written("the toolkit's XPM", picture, wxBITMAP_TYPE_XPM);
    for (const int compression : {1, 5, 7, 8, 32773})
        written("the toolkit's TIFF", opaque, wxBITMAP_TYPE_TIFF, wxIMAGE_OPTION_TIFF_COMPRESSION, compression);
    // An icon of one PNG entry of 256 x 256.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 256 * 256; ++i)
        rgba.insert(rgba.end(),
                    {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 90, static_cast<uint8_t>(i % 3 * 100)});
    const std::string png = craftedpictures::WritePng(256, 256, rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
    std::string icon("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14);
    Le32(icon, static_cast<uint32_t>(png.size()));
    Le32(icon, 22);
    sounds.push_back({"an icon of a PNG entry", icon + png});
    // A deep picture given a colour map of one colour before its body (after its header).
    std::string deep = ReadWholeFile((folder / "ilbm-deep.iff").string());
    deep.insert(40, std::string("CMAP\0\0\0\x03\x10\x20\x30\0", 12));
    deep.replace(4, 4, [&] {
        std::string size;
        Be32(size, static_cast<uint32_t>(deep.size() - 8));
        return size;
    }());
    sounds.push_back({"a deep ILBM with a colour map", deep});

    Limit("100000000");
    for (const Sound_t& sound : sounds) {
        SCOPED_TRACE(sound.name);
        ExpectAsTheToolkitDecodes(sound.bytes, sound.crashesTheToolkit);
    }
}

// Sound pictures that a glance at their header reads otherwise than the toolkit's reader: a
// quoted string or kilobytes of comment before an XPM's values; run-length BMPs whose escapes
// (end of line, end of picture, a move) leave most of a large picture unwritten in a few
// bytes. Each decodes as the toolkit decodes it.
TEST_F(ImageFromBufferTest, SoundPicturesThatAGlanceAtTheirHeaderMisreadsDecodeAsTheToolkitDecodesThem)
{
    const std::string xpmBody = "\"3 2 2 1\",\n\"a c #ff0000\",\n\"b c None\",\n\"aba\",\n\"bab\"\n};\n";
    // Row by row from the bottom: a run, end of line, a move right and up, a literal run,
    // end of picture.
    const std::string rle8("\x0a\x01\0\0\0\x02\x05\x03\0\x03\x02\x01\x02\0\0\x01", 16);
    const std::string rle4("\x0b\x12\0\0\0\x02\x07\x04\0\x05\x12\x01\x20\0\0\x01", 16);
    const std::pair<const char*, std::string> cases[] = {
        {"an XPM with a quoted word in a comment before its values",
         "/* XPM */\nstatic const char *tick[] = {\n/* \"tick\" icon */\n" + xpmBody},
        {"an XPM after 5 KiB of comment",
         "/* XPM */\n/* " + std::string(5 << 10, 'x') + " */\nstatic const char *p[] = {\n" + xpmBody},
        {"an RLE8 BMP of 1000 x 1000 in 16 bytes", RunLengthBmp(1000, 1000, 8, rle8)},
        {"an RLE4 BMP of 999 x 1000 in 16 bytes", RunLengthBmp(999, 1000, 4, rle4)},
    };
    Limit("100000000");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ExpectAsTheToolkitDecodes(bytes);
        const wxImage whole = ImageFromBuffer(Bytes(bytes));
        ASSERT_TRUE(whole.IsOk());
        EXPECT_GT(whole.GetWidth(), 1);
    }
}

// The crafted pictures of the formats that the toolkit decodes whole, whose headers a glance
// reads otherwise than the toolkit's reader does, on every path a stored picture takes: none
// is shown past the pixel limit, each costs the program at most READER_GROWTH, and each refusal
// writes one log line. With the default limit every one of them is refused; an XPM whose first
// quoted string, in a comment, says 1 x 1 is counted at its real size.
TEST_F(ImageFromBufferTest, CraftedPicturesOfTheWholeReadFormatsAreRefusedOrBoundedOnEveryPath)
{
    std::string twentySquare = "/* XPM */\nstatic char *p[] = {\n/* \"1 1 1 1\" */\n\"20 20 1 1\",\n\"a c #00ff00\",\n";
    for (int row = 0; row < 20; ++row)
        twentySquare += "\"" + std::string(20, 'a') + "\",\n";
    twentySquare += "};\n";
    struct Case_t {
        std::string name, bytes;
        const char* limit;
    };
    std::vector<Case_t> cases;
    for (const auto& [name, bytes] : craftedpictures::WholeFormatTricks())
        cases.push_back({name, bytes, "100000000"});
    cases.push_back({"an XPM of 20 x 20 whose first quoted string, in a comment, says 1 x 1", twentySquare, "100"});
    const struct {
        const char* name;
        wxSize size;
        ImageFit_t fit;
    } ways[] = {
        {"whole", wxDefaultSize, ImageFit_t::Inside},
        {"an icon", wxSize(16, 16), ImageFit_t::Inside},
        {"an image entry", wxSize(400, 300), ImageFit_t::Exactly},
        {"a page", wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside},
    };
    for (const Case_t& c : cases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(c.name + " " + way.name);
            Limit(c.limit);
            const size_t before = RefusalLines();
            wxImage image;
            const craftedpictures::Cost_t cost =
                craftedpictures::Measure([&] { image = ImageFromBuffer(Bytes(c.bytes), way.size, way.fit); });
            EXPECT_FALSE(image.IsOk());
            EXPECT_EQ(before + 1, RefusalLines());
            EXPECT_LE(cost.growth, craftedpictures::READER_GROWTH);
        }
    }
}

// A toolkit reader that crashes refuses its picture with one log line, and the next picture
// decodes in a reader started again; so does a picture after the reader was killed between
// two pictures, and one after a picture that passed the reader's data limit. One reader
// serves the pictures in between.
TEST_F(ImageFromBufferTest, AReaderThatCrashesOrIsKilledIsStartedAgainForTheNextPicture)
{
    wxImage picture(30, 20);
    picture.SetRGB(wxRect(0, 0, 30, 20), 40, 160, 220);
    const Buffer bmp = Encode(picture, wxBITMAP_TYPE_BMP);
    const auto decodes = [&] {
        const size_t before = RefusalLines();
        const wxImage image = ImageFromBuffer(bmp, wxSize(15, 15), ImageFit_t::Inside);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), wxSize(15, 10));
        EXPECT_EQ(image.GetRed(7, 5), 40);
        EXPECT_EQ(before, RefusalLines());
    };
    Limit("100000000");
    decodes();
    const int first = PictureReaderProcess();
    ASSERT_GT(first, 0);
    decodes();
    EXPECT_EQ(PictureReaderProcess(), first);

    const std::string crashing = craftedpictures::WholeFormatTricks().back().second;
    const size_t before = RefusalLines();
    EXPECT_FALSE(ImageFromBuffer(Bytes(crashing)).IsOk());
    EXPECT_EQ(before + 1, RefusalLines());
    EXPECT_NE(ReadWholeFile(m_log).find("ended on signal " + std::to_string(SIGSEGV)), std::string::npos);
    decodes();
    const int second = PictureReaderProcess();
    EXPECT_NE(second, first);

    ASSERT_EQ(kill(second, SIGKILL), 0);
    decodes();
    EXPECT_NE(PictureReaderProcess(), second);

    // The reader's data is bounded by the system, by the pixel limit: at 1,000 pixels the
    // toolkit's reader cannot allocate the 12000 x 12000 picture of two headers.
    Limit("1000");
    const size_t beforeLimit = RefusalLines();
    EXPECT_FALSE(
        ImageFromBuffer(Bytes(craftedpictures::WholeFormatTricks().front().second), wxSize(16, 16), ImageFit_t::Inside)
            .IsOk());
    EXPECT_EQ(beforeLimit + 1, RefusalLines());
    EXPECT_NE(ReadWholeFile(m_log).find("more memory than the reader's limit"), std::string::npos);
    Limit("100000000");
    decodes();
}

// A file of /proc, which announces no size.
std::string ProcFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The soft and hard values of the line `name` of a /proc/<pid>/limits file.
std::pair<std::string, std::string> LimitLine(const std::string& limits, const std::string& name)
{
    for (const std::string& line : Lines(limits))
        if (line.rfind(name, 0) == 0) {
            std::istringstream values(line.substr(name.size()));
            std::pair<std::string, std::string> found;
            values >> found.first >> found.second;
            return found;
        }
    return {};
}

// A 30 x 20 BMP of one colour, and a check that it is shown in 15 x 15 with no log line.
class SmallBmp {
public:
    SmallBmp()
    {
        wxImage picture(30, 20);
        picture.SetRGB(wxRect(0, 0, 30, 20), 40, 160, 220);
        m_bytes = Encode(picture, wxBITMAP_TYPE_BMP);
    }
    const Buffer& Bytes() const { return m_bytes; }
    bool Shown() const
    {
        const wxImage image = ImageFromBuffer(m_bytes, wxSize(15, 15), ImageFit_t::Inside);
        return image.IsOk() && image.GetSize() == wxSize(15, 10) && image.GetRed(7, 5) == 40;
    }

private:
    Buffer m_bytes;
};

// A reader that ends between two pictures, on whatever signal, writes no core file however
// high the program's own core limit is, and the next picture is read by a reader started
// again: shown, with no log line about the other's end.
TEST_F(ImageFromBufferTest, AReaderEndedBetweenPicturesLeavesNoCoreAndTheNextPictureIsShown)
{
    struct rlimit core {};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    struct rlimit raised = {RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &raised) != 0) {
        raised = {core.rlim_max, core.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_CORE, &raised), 0);
    }
    ASSERT_NE(raised.rlim_cur, 0u);
    const SmallBmp bmp;
    // A reader started under the raised limit.
    Limit("100000002");
    ASSERT_TRUE(bmp.Shown());
    for (const int signal : {SIGXCPU, SIGSEGV, SIGABRT, SIGBUS, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const int reader = PictureReaderProcess();
        ASSERT_GT(reader, 0);
        const std::string folder = std::filesystem::read_symlink("/proc/" + std::to_string(reader) + "/cwd").string();
        const size_t before = RefusalLines();
        ASSERT_EQ(kill(reader, signal), 0);
        // Seen ended, left for the program to reap.
        siginfo_t ended {};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(reader), &ended, WEXITED | WNOWAIT), 0);
        EXPECT_EQ(ended.si_code, CLD_KILLED);
        EXPECT_EQ(ended.si_status, signal);
        EXPECT_FALSE(PathExists(folder + "/core"));
        EXPECT_FALSE(PathExists(folder + "/core." + std::to_string(reader)));
        EXPECT_TRUE(bmp.Shown());
        EXPECT_EQ(RefusalLines(), before);
        EXPECT_NE(PictureReaderProcess(), reader);
    }
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &core), 0);
}

// A reader started as the program starts it, in the middle of a slow picture (about two
// seconds of its time): once the program's end of the socket closes, as it does when the
// program is killed, the reader ends at once, not at the picture's end; a SIGXCPU another
// process sends ends it on that signal, not as its processor limit would (status 124).
TEST_F(ImageFromBufferTest, TheReaderEndsWithTheProgramAndTellsItsProcessorLimitApart)
{
    wxString error;
    const Platform::ProgramFile program = LateLibrary::HelperProgram(picturereader::PROGRAM, error);
    ASSERT_TRUE(program.Ok()) << error;
    const std::string slow = craftedpictures::FaxPage(100000, 15000);
    const struct {
        const char* name;
        bool closed;  // else SIGXCPU sent
        int code, status;
    } cases[] = {
        {"the program's end closed", true, CLD_EXITED, 0},
        {"SIGXCPU sent by another process", false, CLD_KILLED, SIGXCPU},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ConnectedProcess_t reader = Platform::StartConnectedProcess(program, {"1000000000000"}, {});
        ASSERT_GT(reader.pid, 0);
        picturereader::Request_t request;
        request.type = wxBITMAP_TYPE_TIFF;
        request.width = 64;
        request.height = 64;
        request.size = slow.size();
        bool late = false;
        uint32_t taken = 0;
        ASSERT_TRUE(picturereader::Send(reader.socket, &request, sizeof request, -1, late));
        ASSERT_TRUE(picturereader::Send(reader.socket, slow.data(), slow.size(), -1, late));
        ASSERT_TRUE(picturereader::Receive(reader.socket, &taken, sizeof taken, picturereader::Now() + 10000, late));
        ASSERT_EQ(taken, picturereader::TAKEN);
        const auto began = std::chrono::steady_clock::now();
        if (c.closed) {
            close(reader.socket);
            reader.socket = -1;
        } else {
            ASSERT_EQ(kill(reader.pid, SIGXCPU), 0);
        }
        siginfo_t ended {};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(reader.pid), &ended, WEXITED | WNOWAIT), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(700));
        EXPECT_EQ(ended.si_code, c.code);
        EXPECT_EQ(ended.si_status, c.status);
        Platform::EndConnectedProcess(reader, 0);
    }
}

// The reader gets none of the program's variables, a secret among them, no core file limit,
// its data limit sized from the pixel limit, and no descriptor but its streams and socket.
TEST_F(ImageFromBufferTest, TheReaderCarriesOnlyWhatItNeeds)
{
    ASSERT_EQ(setenv("KYL_TEST_PROGRAM_SECRET", "the program's own secret", 1), 0);
    const SmallBmp bmp;
    const uint64_t pixels = 100000003;
    Limit("100000003");  // a reader started now
    ASSERT_TRUE(bmp.Shown());
    const std::string proc = "/proc/" + std::to_string(PictureReaderProcess());
    EXPECT_EQ(ProcFile(proc + "/environ"), "");
    const std::string limits = ProcFile(proc + "/limits");
    EXPECT_EQ(LimitLine(limits, "Max core file size"), std::make_pair(std::string("0"), std::string("0")));
    uint64_t data = picturereader::DATA_BYTES_BASE + picturereader::DATA_BYTES_PER_PIXEL * pixels;
    data = std::min<uint64_t>(data, static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
    EXPECT_EQ(LimitLine(limits, "Max data size"), std::make_pair(std::to_string(data), std::to_string(data)));
    std::set<std::string> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd"))
        descriptors.insert(entry.path().filename().string());
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2", std::to_string(picturereader::CHANNEL)}));
    unsetenv("KYL_TEST_PROGRAM_SECRET");
}

// Each picture has the reader's processor time to itself, counted from what the reader used
// before it: slow pictures, together far past the limit, are each shown, and the small BMP
// after each of them too. A picture past its own limit is refused for it, and the next
// picture is shown.
TEST_F(ImageFromBufferTest, EachPictureHasItsOwnProcessorLimit)
{
    const SmallBmp bmp;
    // About two seconds of the reader's time each, in a few bytes: its cost is its pixels.
    const Buffer slow = Bytes(craftedpictures::FaxPage(100000, 15000));
    // Three times the processor limit or more, however fast the reader decodes.
    const Buffer slower = Bytes(craftedpictures::FaxPage(1000000, 21000));
    Limit("1000000000000");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const size_t before = RefusalLines();
        const wxImage image = ImageFromBuffer(slow, wxSize(64, 64), ImageFit_t::Inside);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), wxSize(64, 9));
        EXPECT_TRUE(bmp.Shown());
        EXPECT_EQ(RefusalLines(), before);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t before = RefusalLines();
        EXPECT_FALSE(ImageFromBuffer(slower, wxSize(64, 64), ImageFit_t::Inside).IsOk());
        EXPECT_EQ(RefusalLines(), before + 1);
        const std::vector<std::string> lines = Lines(ReadWholeFile(m_log));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("its reader took more than"), std::string::npos) << lines.back();
        EXPECT_TRUE(bmp.Shown());
        EXPECT_EQ(RefusalLines(), before + 1);
    }
}

// A sound ASCII PNM (P3) of 4000 x 3000 holds about 130 MB of digits, which the toolkit's reader
// reads one character at a time, far past the processor time a picture of a few bytes gets:
// its limits grow with its bytes, and it is shown.
TEST_F(ImageFromBufferTest, AnAsciiPnmOfAPhotosSizeIsShown)
{
    std::string pnm = "P3\n4000 3000\n255\n";
    pnm.reserve(130u << 20);
    for (int sample = 0; sample < 4000 * 3000 * 3; ++sample) {
        pnm += std::to_string((sample * 37) & 255);
        pnm += sample % 12 == 11 ? '\n' : ' ';
    }
    Limit("100000000");
    const size_t before = RefusalLines();
    const wxImage image = ImageFromBuffer(Bytes(pnm), wxSize(64, 64), ImageFit_t::Inside);
    EXPECT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(64, 48));
    EXPECT_EQ(RefusalLines(), before);
}

// Pictures asked of the reader from several threads at once each come back as their own, on
// both of the reader's paths, one exchange at a time.
TEST_F(ImageFromBufferTest, TheReaderServesPicturesAskedFromSeveralThreads)
{
    struct Asked_t {
        std::string bytes;
        int type;
        unsigned char red;
    };
    std::vector<Asked_t> asked;
    for (int i = 0; i < 4; ++i) {
        const unsigned char red = static_cast<unsigned char>(30 + 50 * i);
        wxImage picture(40, 30);
        picture.SetRGB(wxRect(0, 0, 40, 30), red, 100, 200);
        const wxBitmapType type = i % 2 == 0 ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_TIFF;
        asked.push_back({Encoded(picture, type), type, red});
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (const Asked_t& one : asked)
        threads.emplace_back([&one, &wrong] {
            const auto* data = reinterpret_cast<const unsigned char*>(one.bytes.data());
            const PicturePlace_t place{wxSize(20, 20), ImageFit_t::Inside};
            for (int round = 0; round < 25; ++round) {
                const PictureRead_t read = one.type == wxBITMAP_TYPE_TIFF
                                               ? DecodeTiff(data, one.bytes.size(), place, 100000000)
                                               : DecodeInReader(data, one.bytes.size(), one.type, place, 100000000);
                if (!read.image.IsOk() || read.image.GetSize() != wxSize(20, 15) || read.image.GetRed(10, 7) != one.red)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A picture past the pixel limit is refused with the reader's own reason, on both of the
// reader's paths.
TEST_F(ImageFromBufferTest, APicturePastThePixelLimitIsLoggedWithTheReadersReason)
{
    wxImage picture(30, 20);
    picture.SetRGB(wxRect(0, 0, 30, 20), 40, 160, 220);
    const struct {
        const char* name;
        Buffer bytes;
        const char* reason;
    } cases[] = {
        {"a BMP", Encode(picture, wxBITMAP_TYPE_BMP), "600 pixels, more than 100"},
        {"a TIFF", Encode(picture, wxBITMAP_TYPE_TIFF), "more pixels than the limit"},
    };
    Limit("100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const wxSize& place : {wxDefaultSize, wxSize(16, 16)}) {
            const size_t before = RefusalLines();
            EXPECT_FALSE(ImageFromBuffer(c.bytes, place, ImageFit_t::Inside).IsOk());
            EXPECT_EQ(RefusalLines(), before + 1);
            const std::vector<std::string> lines = Lines(ReadWholeFile(m_log));
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.back().find(c.reason), std::string::npos) << lines.back();
            EXPECT_EQ(lines.back().find("out of the request's bounds"), std::string::npos) << lines.back();
        }
    }
}

// A bounded copy (what a paste stores): a picture within the limit is as given (a BMP or a
// TIFF encoded as PNG); one past it is
// reduced within it, its proportions, colours and alpha kept, as JPEG for a JPEG and PNG for
// the others; what cannot be read, or is not of a format read by its own library, is refused
// with the reader's reason and one log line.
TEST_F(ImageFromBufferTest, ABoundedCopyIsAsGivenWithinTheLimitAndReducedPastIt)
{
    wxImage picture(300, 200);
    picture.SetRGB(wxRect(0, 0, 300, 200), 200, 40, 40);
    wxImage faint = picture.Copy();
    faint.SetAlpha();
    std::fill_n(faint.GetAlpha(), 300 * 200, static_cast<unsigned char>(128));
    std::string huge = "\x89PNG\r\n\x1a\n";
    {
        std::string header;
        for (const uint32_t side : {1'000'000u, 1'000'000u})
            for (int shift = 24; shift >= 0; shift -= 8)
                header += static_cast<char>(side >> shift & 0xFF);
        header += std::string("\x08\x06\x00\x00\x00", 5);
        huge += craftedpictures::PngChunk("IHDR", header) + craftedpictures::PngChunk("IDAT", "\x78\x9c") +
                craftedpictures::PngChunk("IEND", "");
    }
    const std::string png = Encoded(picture, wxBITMAP_TYPE_PNG);
    GifFrame_t gif;
    gif.width = 300;
    gif.height = 200;
    gif.indices.assign(300 * 200, 1);
    gif.palette = {0, 0, 0, 200, 40, 40};
    const struct {
        const char* name;
        Buffer bytes;
        uint64_t limit;
        bool asGiven;
        int type;  // of the reduced copy; 0: refused
        const char* reason;
    } cases[] = {
        {"a PNG within the limit", Encode(picture, wxBITMAP_TYPE_PNG), 60000, true, 0, ""},
        {"a PNG past it", Encode(picture, wxBITMAP_TYPE_PNG), 6000, false, wxBITMAP_TYPE_PNG, ""},
        {"a PNG with alpha past it", Encode(faint, wxBITMAP_TYPE_PNG), 6000, false, wxBITMAP_TYPE_PNG, ""},
        {"a JPEG past it", Encode(picture, wxBITMAP_TYPE_JPEG), 6000, false, wxBITMAP_TYPE_JPEG, ""},
        {"a GIF past it", Bytes(WriteGif(gif)), 6000, false, wxBITMAP_TYPE_PNG, ""},
        {"a TIFF past it", Encode(picture, wxBITMAP_TYPE_TIFF), 6000, false, wxBITMAP_TYPE_PNG, ""},
        // Uncompressed formats are stored compressed, within the limit too.
        {"a BMP within the limit", Encode(picture, wxBITMAP_TYPE_BMP), 60000, false, wxBITMAP_TYPE_PNG, ""},
        {"a TIFF within the limit", Encode(picture, wxBITMAP_TYPE_TIFF), 60000, false, wxBITMAP_TYPE_PNG, ""},
        {"a BMP past it", Encode(picture, wxBITMAP_TYPE_BMP), 6000, false, wxBITMAP_TYPE_PNG, ""},
        {"a TGA", Encode(picture, wxBITMAP_TYPE_TGA), 6000, false, 0, "not reduced while read"},
        {"a PNG cut short", Bytes(png.substr(0, png.size() / 2)), 6000, false, 0, "ends early"},
        {"a PNG header of 10^12 pixels", Bytes(huge), 6000, false, 0, "more pixels than the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Lines(PathExists(m_log) ? ReadWholeFile(m_log) : "").size();
        const PictureCopy_t copy = BoundedPictureCopy(c.bytes, c.limit);
        EXPECT_EQ(copy.ok, c.asGiven || c.type != 0) << copy.reason;
        EXPECT_EQ(copy.asGiven, c.asGiven);
        if (!copy.ok) {
            EXPECT_NE(copy.reason.find(c.reason), std::string::npos) << copy.reason;
            const std::vector<std::string> lines = Lines(ReadWholeFile(m_log));
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_NE(lines.back().find("Picture not copied: " + copy.reason), std::string::npos) << lines.back();
            continue;
        }
        if (copy.asGiven) {
            EXPECT_EQ(copy.bytes.GetSize(), 0u);
            continue;
        }
        EXPECT_EQ(copy.type, c.type);
        EXPECT_EQ(copy.stored, wxSize(300, 200));
        const wxImage read = ImageFromBufferWithin(copy.bytes, PicturePlace_t{}, c.limit);
        ASSERT_TRUE(read.IsOk());
        EXPECT_EQ(read.GetSize(), copy.kept);
        EXPECT_LE(static_cast<uint64_t>(read.GetWidth()) * read.GetHeight(), c.limit);
        EXPECT_GT(static_cast<uint64_t>(read.GetWidth()) * read.GetHeight(), c.limit * 9 / 10);
        EXPECT_LE(std::abs(read.GetWidth() * 200 - read.GetHeight() * 300), 300);
        const int tolerance = c.type == wxBITMAP_TYPE_JPEG ? 6 : 1;
        EXPECT_NEAR(read.GetRed(10, 10), 200, tolerance);
        EXPECT_NEAR(read.GetGreen(10, 10), 40, tolerance);
        EXPECT_EQ(read.HasAlpha(), std::string(c.name).find("alpha") != std::string::npos);
        if (read.HasAlpha()) {
            EXPECT_NEAR(read.GetAlpha(10, 10), 128, 1);
        }
    }
}

// A header that announces more pixels than its bytes can hold (every row uncompressed, the
// format's largest ratio for a coded form), with the pixel limit raised far past it, costs the
// program the place it is drawn in: refused with one log line, or shown there as its reader
// fills what its bytes lack. The least bytes that hold a picture, and a byte less, decode as
// the toolkit decodes them.
// A stopped reader holds a copy no longer than it holds any picture of its size: the time a
// reduction's encoding may take at the limit is not waited for a request the reader never took.
TEST_F(ImageFromBufferTest, AStoppedReaderHoldsABoundedCopyAsLongAsAnyPicture)
{
    Limit("100000000");
    wxImage picture(300, 200);
    picture.SetRGB(wxRect(0, 0, 300, 200), 200, 40, 40);
    const Buffer png = Encode(picture, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(BoundedPictureCopy(png, 100000000).ok);
    const int reader = PictureReaderProcess();
    ASSERT_GT(reader, 0);
    ASSERT_EQ(kill(reader, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    const PictureCopy_t copy = BoundedPictureCopy(png, 100000000);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The stopped reader is ended and the picture copied by a new one.
    EXPECT_TRUE(copy.ok) << copy.reason;
    EXPECT_TRUE(copy.asGiven);
    EXPECT_NE(PictureReaderProcess(), reader);
    EXPECT_LT(waited, std::chrono::seconds(picturereader::CLOCK_SECONDS + 3));
    ASSERT_GT(picturereader::CopySeconds(100000000), 3);
}

// The processor time a process has taken, in clock ticks.
uint64_t ProcessorTicks(int pid)
{
    const std::string stat = ProcFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    uint64_t ticks = 0;
    // utime and stime: the 14th and 15th fields, the 12th and 13th after the state.
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i >= 11)
            ticks += std::stoull(field);
    }
    return ticks;
}

// A reader stopped while it reads a copy (SIGSTOP) is ended and the copy made by a new one,
// within a picture's bound rather than the longer one a copy's encoding has; the stop signals
// of a terminal stop it not at all.
TEST_F(ImageFromBufferTest, AReaderStoppedWhileItReadsACopyIsReplaced)
{
    Limit("100000000");
    std::string large;
    for (const craftedpictures::Picture_t& picture : craftedpictures::All()) {
        if (picture.name == "a PNG of 9999 x 9999")
            large = picture.bytes;
    }
    ASSERT_FALSE(large.empty());
    const Buffer bytes = Bytes(large);
    const Buffer small = Encode(wxImage(30, 20), wxBITMAP_TYPE_PNG);
    const struct {
        int signal;
        bool replaced;
    } cases[] = {{SIGSTOP, true}, {SIGTSTP, false}, {SIGTTIN, false}, {SIGTTOU, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        ASSERT_TRUE(BoundedPictureCopy(small, 100000000).ok);
        const int reader = PictureReaderProcess();
        ASSERT_GT(reader, 0);
        const uint64_t idle = ProcessorTicks(reader);
        PictureCopy_t copy;
        std::atomic<bool> done{false};
        std::thread copying([&] {
            copy = BoundedPictureCopy(bytes, 100000000);
            done = true;
        });
        // Stopped once it reads the picture: it took the request.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && ProcessorTicks(reader) < idle + 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool reading = !done;
        if (reading)
            kill(reader, c.signal);
        const auto stopped = std::chrono::steady_clock::now();
        copying.join();
        ASSERT_TRUE(reading) << "the picture was read before the reader could be stopped";
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(picturereader::CLOCK_SECONDS));
        EXPECT_TRUE(copy.ok) << copy.reason;
        EXPECT_TRUE(copy.asGiven);
        EXPECT_EQ(PictureReaderProcess() != reader, c.replaced);
    }
    ASSERT_GT(picturereader::CopySeconds(100000000), picturereader::CLOCK_SECONDS);
}

// A small TIFF, to start the reader.
Buffer SmallTiff()
{
    return Encode(wxImage(30, 20), wxBITMAP_TYPE_TIFF);
}

// Threads spinning on one processor, which `pid` is moved to: it gets a share of that processor
// as on a loaded machine, and takes its processor time as slowly.
class OneLoadedProcessor {
public:
    OneLoadedProcessor(int pid, int spinners) : m_pid(pid)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        EXPECT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        m_all = allowed;
        int chosen = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                chosen = cpu;
        }
        CPU_ZERO(&m_one);
        CPU_SET(chosen, &m_one);
        m_moved = sched_setaffinity(pid, sizeof m_one, &m_one) == 0;
        for (int i = 0; i < spinners; ++i) {
            m_threads.emplace_back([this] {
                pthread_setaffinity_np(pthread_self(), sizeof m_one, &m_one);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~OneLoadedProcessor()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
        sched_setaffinity(m_pid, sizeof m_all, &m_all);
    }
    bool Moved() const { return m_moved; }

private:
    int m_pid;
    bool m_moved = false;
    cpu_set_t m_all{};
    cpu_set_t m_one{};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The clock bounds a reader's silence, not its work: a sound picture whose decoding a loaded
// machine stretches past the clock bound is shown. (A fax page: seconds of the reader's time
// in a few bytes, which the test makes at once.)
TEST_F(ImageFromBufferTest, ASoundLargePictureIsShownOnALoadedMachine)
{
    Limit("1000000000000");
    const Buffer tiff = Bytes(craftedpictures::FaxPage(100000, 15000));
    const int64_t window = picturereader::CLOCK_SECONDS + picturereader::ExtraSeconds(tiff.GetSize());
    ASSERT_TRUE(ImageFromBuffer(SmallTiff()).IsOk());
    const int reader = PictureReaderProcess();
    ASSERT_GT(reader, 0);
    // Its processor time alone, to share the processor out so that the clock's time is past
    // the bound by half.
    const uint64_t before = ProcessorTicks(reader);
    ASSERT_TRUE(ImageFromBuffer(tiff, wxSize(64, 64), ImageFit_t::Inside).IsOk());
    const double cost = static_cast<double>(ProcessorTicks(reader) - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    ASSERT_GT(cost, 0.1) << "the picture costs the reader too little to load it past the bound";
    const int spinners = static_cast<int>(1.5 * static_cast<double>(window) / cost);
    ASSERT_LE(spinners, 200);

    const size_t refusals = RefusalLines();
    std::chrono::steady_clock::duration took{};
    wxImage image;
    {
        const OneLoadedProcessor loaded(reader, spinners);
        ASSERT_TRUE(loaded.Moved());
        const auto start = std::chrono::steady_clock::now();
        image = ImageFromBuffer(tiff, wxSize(64, 64), ImageFit_t::Inside);
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(64, 9));
    EXPECT_EQ(RefusalLines(), refusals) << Lines(ReadWholeFile(m_log)).back();
    EXPECT_EQ(PictureReaderProcess(), reader);
    // Otherwise the load did not slow the reader and the case shows nothing.
    EXPECT_GT(took, std::chrono::seconds(window));
}

// Stops `pid` as a tracer does, from a process of its own, so that the reader's parent hears
// nothing of the stop: the reader neither answers nor works, and is not seen stopped. The tracer
// ends with the reader (it waits for it), or when ended.
class TracerStop {
public:
    explicit TracerStop(int pid)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_tracer = fork();
        if (m_tracer == 0) {
            char stopped = 0;
            int status = 0;
            if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 && ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 &&
                waitpid(pid, &status, __WALL) == pid)
                stopped = 1;
            (void)!write(ready[1], &stopped, 1);
            while (stopped != 0 && waitpid(pid, &status, __WALL) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
            }
            _exit(0);
        }
        close(ready[1]);
        char stopped = 0;
        m_stopped = m_tracer > 0 && read(ready[0], &stopped, 1) == 1 && stopped == 1;
        close(ready[0]);
    }
    ~TracerStop()
    {
        if (m_tracer <= 0)
            return;
        kill(m_tracer, SIGKILL);
        waitpid(m_tracer, nullptr, 0);
    }
    bool Stopped() const { return m_stopped; }

private:
    pid_t m_tracer = -1;
    bool m_stopped = false;
};

// A reader that neither answers nor works while it holds a picture is still given up within the
// clock bound: the picture is refused with one line saying so, and the next one is shown by a
// new reader.
TEST_F(ImageFromBufferTest, AReaderThatNeitherAnswersNorWorksIsGivenUpWithinItsBound)
{
    Limit("1000000000000");
    const Buffer tiff = Bytes(craftedpictures::FaxPage(100000, 15000));
    const int64_t window = picturereader::CLOCK_SECONDS + picturereader::ExtraSeconds(tiff.GetSize());
    const Buffer small = SmallTiff();
    ASSERT_TRUE(ImageFromBuffer(small).IsOk());
    const int reader = PictureReaderProcess();
    ASSERT_GT(reader, 0);
    const uint64_t idle = ProcessorTicks(reader);
    const size_t refusals = RefusalLines();
    wxImage image;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread decoding([&] {
        image = ImageFromBuffer(tiff, wxSize(64, 64), ImageFit_t::Inside);
        done = true;
    });
    // Stopped once it decodes the picture: it took the request.
    while (!done && ProcessorTicks(reader) < idle + 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::unique_ptr<TracerStop> stop;
    if (!done)
        stop = std::make_unique<TracerStop>(reader);
    decoding.join();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(stop != nullptr) << "the picture was read before the reader could be stopped";
    ASSERT_TRUE(stop->Stopped());
    EXPECT_FALSE(image.IsOk());
    EXPECT_LT(took, std::chrono::seconds(window + 3));
    ASSERT_EQ(RefusalLines(), refusals + 1);
    EXPECT_NE(Lines(ReadWholeFile(m_log)).back().find("neither answered nor worked"), std::string::npos)
        << Lines(ReadWholeFile(m_log)).back();
    stop.reset();
    EXPECT_TRUE(ImageFromBuffer(small).IsOk());
    EXPECT_NE(PictureReaderProcess(), reader);
}

TEST_F(ImageFromBufferTest, AHeaderAnnouncingMorePixelsThanItsBytesHoldCostsItsPlace)
{
    const auto le16 = [](uint32_t v) {
        std::string s;
        Le16(s, v);
        return s;
    };
    const auto le32 = [](uint32_t v) {
        std::string s;
        Le32(s, v);
        return s;
    };
    // A TGA of `type` and `depth`, 18 bytes of header and `data`.
    const auto tga = [&](int type, uint32_t width, uint32_t height, int depth, const std::string& data) {
        return std::string("\0\0", 2) + static_cast<char>(type) + std::string(9, '\0') + le16(width) + le16(height) +
               static_cast<char>(depth) + '\0' + data;
    };
    // A BMP of `depth` bits, `compression`, with `data`.
    const auto bmp = [&](uint32_t width, uint32_t height, int depth, uint32_t compression, const std::string& data) {
        const uint32_t palette = depth <= 8 ? 4u << depth : 0;
        return "BM" + le32(54 + palette + static_cast<uint32_t>(data.size())) + le32(0) + le32(54 + palette) +
               le32(40) + le32(width) + le32(height) + le16(1) + le16(static_cast<uint32_t>(depth)) +
               le32(compression) + std::string(20, '\0') + std::string(palette, '\x40') + data;
    };
    // An icon (1) or cursor (2) of one entry of `entry`.
    const auto icon = [&](int kind, const std::string& entry) {
        return std::string("\0\0", 2) + static_cast<char>(kind) + std::string("\0\1\0", 3) + std::string(8, '\0') +
               le32(static_cast<uint32_t>(entry.size())) + le32(22) + entry;
    };
    const auto dib = [&](uint32_t width, uint32_t height, const std::string& data) {
        return le32(40) + le32(width) + le32(2 * height) + le16(1) + le16(32) + std::string(24, '\0') + data;
    };
    // A little-endian TIFF of one directory: width, height, 8-bit grey, `compression`, and
    // `data` as its one strip.
    const auto tiff = [&](uint32_t width, uint32_t height, uint32_t compression, const std::string& data) {
        std::string t = "II" + le16(42) + le32(8) + le16(8);
        const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, compression},
                                       {262, 3, 1}, {273, 4, 8 + 2 + 8 * 12 + 4}, {278, 4, height},
                                       {279, 4, static_cast<uint32_t>(data.size())}};
        for (const auto& [tag, type, value] : entries)
            t += le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
        return t + le32(0) + data;
    };
    const std::string ihdr = [&] {
        std::string p = "\x89PNG\r\n\x1a\n";
        Be32(p, 13);
        p += "IHDR";
        Be32(p, 9999);
        Be32(p, 9999);
        return p + std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    }();
    const struct {
        const char* name;
        std::string bytes;
    } headers[] = {
        {"a true-colour TGA of 9999 x 9999 with a row of pixels",
         tga(2, 9999, 9999, 24, std::string(3 * 9999, '\x10'))},
        {"a run-length TGA of 9999 x 9999 in 4,000 packets", tga(10, 9999, 9999, 24, [] {
             std::string packets;
             for (int i = 0; i < 4000; ++i)
                 packets += "\xff\x10\x20\x30";
             return packets;
         }())},
        {"a colour-mapped TGA whose map takes its bytes", [&] {
             std::string t = tga(1, 200, 200, 8, std::string(200 * 200 + 5, '\0'));
             t[1] = 1;
             t[5] = 2;  // 2 entries of 24 bits
             t[7] = 24;
             return t;
         }()},
        {"a 24-bit BMP of 9999 x 9999", bmp(9999, 9999, 24, 0, std::string(1000, '\0'))},
        {"an RLE8 BMP of 9999 x 9999", bmp(9999, 9999, 8, 1, std::string(1000, '\0'))},
        {"a top-down BMP of 9999 x -9999", bmp(9999, static_cast<uint32_t>(-9999), 24, 0, std::string(1000, '\0'))},
        {"an icon whose bitmap entry announces 9999 x 9999", icon(1, dib(9999, 9999, std::string(1000, '\0')))},
        {"a cursor whose bitmap entry announces 9999 x 9999", icon(2, dib(9999, 9999, std::string(1000, '\0')))},
        {"an icon whose PNG entry announces 9999 x 9999", icon(1, ihdr + std::string(1000, '\0'))},
        {"a P1 PNM of 9999 x 9999", "P1\n9999 9999\n" + std::string(1000, '0')},
        {"a P2 PNM of 9999 x 9999", "P2\n# a comment\n9999 9999\n255\n" + std::string(1000, '7')},
        {"a P4 PNM of 9999 x 9999", "P4 9999 9999\n" + std::string(1000, '\0')},
        {"a P5 PNM of 9999 x 9999", "P5 9999 9999 255\n" + std::string(1000, '\0')},
        {"a 16-bit P6 PNM of 1000 x 1000 of 8-bit samples",
         "P6 1000 1000 65535\n" + std::string(3 * 1000 * 1000, '\0')},
        {"a PCX of 9999 x 9999 in a row of runs", WholeFormatHeaders(9999, 9999)[2].second + std::string(400, '\xff')},
        {"a TIFF of 9999 x 9999 uncompressed", tiff(9999, 9999, 1, std::string(1000, '\0'))},
        {"a TIFF of 9999 x 9999 in LZW", tiff(9999, 9999, 5, std::string(1000, '\0'))},
        {"a TIFF of 9999 x 9999 deflated", tiff(9999, 9999, 8, std::string(1000, '\0'))},
        {"an XPM of 9999 x 9999", "/* XPM */\nstatic char *p[] = {\n\"9999 9999 1 1\",\n\"a c #ff0000\",\n};\n"},
        {"an ILBM of 9999 x 9999", [&] {
             std::string body = "ILBMBMHD" + std::string("\0\0\0\x14", 4) + std::string("\x27\x0f\x27\x0f", 4) +
                                std::string(4, '\0') + "\x08\0\0\0" + std::string(8, '\0') + "BODY" +
                                std::string("\0\0\x03\xe8", 4) + std::string(1000, '\0');
             std::string form = "FORM";
             Be32(form, static_cast<uint32_t>(body.size()));
             return form + body;
         }()},
    };
    Limit("1000000000000");
    for (const auto& c : headers) {
        SCOPED_TRACE(c.name);
        const size_t before = RefusalLines();
        wxImage image;
        const craftedpictures::Cost_t cost = craftedpictures::Measure(
            [&] { image = ImageFromBuffer(Bytes(c.bytes), wxSize(32, 32), ImageFit_t::Inside); });
        if (image.IsOk()) {
            EXPECT_LE(image.GetWidth(), 32);
            EXPECT_LE(image.GetHeight(), 32);
        }
        EXPECT_EQ(before + (image.IsOk() ? 0 : 1), RefusalLines());
        EXPECT_LE(cost.growth, craftedpictures::HEADER_GROWTH);
    }

    // The least bytes that hold a picture, and a byte less.
    const struct {
        const char* name;
        std::string bytes;
        wxSize size;
    } least[] = {
        {"a TGA of 5 x 3 of 24 bits", tga(2, 5, 3, 24, std::string(45, '\x60')), wxSize(5, 3)},
        // Runs of 128 pixels: 0xff, then the pixel.
        {"a TGA of 256 x 2 in four full runs", tga(10, 256, 2, 24, [] {
             std::string runs;
             for (int i = 0; i < 4; ++i)
                 runs += std::string("\xff\x10\x20\x30", 4);
             return runs;
         }()), wxSize(256, 2)},
        {"a BMP of 5 x 3 of 24 bits, rows padded to 16 bytes", bmp(5, 3, 24, 0, std::string(48, '\x60')), wxSize(5, 3)},
        {"a P6 PNM of 5 x 3", "P6\n5 3\n255\n" + std::string(45, '\x60'), wxSize(5, 3)},
    };
    for (const auto& c : least) {
        SCOPED_TRACE(c.name);
        const wxImage image = ImageFromBuffer(Bytes(c.bytes));
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), c.size);
        ExpectAsTheToolkitDecodes(c.bytes);
        SCOPED_TRACE("a byte less");
        ExpectAsTheToolkitDecodes(c.bytes.substr(0, c.bytes.size() - 1));
    }
}

// A place that an enlarged picture fills is bounded as a picture is.
TEST_F(ImageFromBufferTest, APlaceIsBoundedAsAPictureIs)
{
    const Buffer small = Encode(wxImage(8, 8), wxBITMAP_TYPE_PNG);
    Limit("1000");
    EXPECT_EQ(ImageFromBuffer(small, wxSize(40, 25), ImageFit_t::Exactly).GetSize(), wxSize(40, 25));
    const size_t before = RefusalLines();
    EXPECT_FALSE(ImageFromBuffer(small, wxSize(40, 26), ImageFit_t::Exactly).IsOk());
    EXPECT_EQ(before + 1, RefusalLines());
    // No picture is no fault, whatever the place.
    EXPECT_FALSE(ImageFromBuffer(Buffer(), wxSize(40, 26), ImageFit_t::Exactly).IsOk());
    EXPECT_EQ(before + 1, RefusalLines());
    // Inside never enlarges: the place's size does not count.
    EXPECT_EQ(ImageFromBuffer(small, wxSize(2048, 2048), ImageFit_t::Inside).GetSize(), wxSize(8, 8));
}

// A reduced block has its pixels' colour weighted by their opacity, a faint one's too.
TEST_F(ImageFromBufferTest, AReducedBlockKeepsTheColourOfItsPixels)
{
    const struct {
        const char* name;
        std::vector<uint8_t> rgba;  // 2 x 2
        uint8_t red, green, blue, alpha;
    } cases[] = {
        {"four pixels of alpha 1",
         {200, 100, 50, 1, 200, 100, 50, 1, 200, 100, 50, 1, 200, 100, 50, 1}, 200, 100, 50, 1},
        {"one opaque among transparent ones",
         {10, 20, 30, 255, 255, 255, 255, 0, 0, 0, 0, 0, 90, 90, 90, 0}, 10, 20, 30, 64},
        {"two faint colours", {255, 0, 0, 3, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 191, 0, 64, 1},
    };
    Limit("100000000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxImage image = ImageFromBuffer(
            Bytes(craftedpictures::WritePng(2, 2, c.rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)), wxSize(1, 1),
            ImageFit_t::Exactly);
        ASSERT_TRUE(image.IsOk());
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetRed(0, 0), c.red);
        EXPECT_EQ(image.GetGreen(0, 0), c.green);
        EXPECT_EQ(image.GetBlue(0, 0), c.blue);
        EXPECT_EQ(image.GetAlpha(0, 0), c.alpha);
    }
}

// PNG and JPEG pictures, read by their libraries row by row, have the pixels the toolkit's
// loader gives, for every colour type and depth, interlaced or progressive or not; brought to
// a small place they keep the whole picture's colours.
TEST_F(ImageFromBufferTest, PngAndJpegPicturesDecodeAsTheToolkitReadsThem)
{
    const int width = 37, height = 23;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                     static_cast<uint8_t>((x ^ y) * 5), static_cast<uint8_t>(x % 3 == 0 ? 0 : 40 + y)});
    using craftedpictures::WritePng;
    const struct {
        const char* name;
        std::string bytes;
    } pngs[] = {
        {"RGBA", WritePng(width, height, rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)},
        {"RGBA interlaced", WritePng(width, height, rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
        {"RGB of 16 bits interlaced", WritePng(width, height, rgba, PNG_COLOR_TYPE_RGB, 16, true)},
        {"grey", WritePng(width, height, rgba, PNG_COLOR_TYPE_GRAY, 8, false)},
        {"grey and alpha of 16 bits", WritePng(width, height, rgba, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false)},
        {"palette with transparency", WritePng(width, height, rgba, PNG_COLOR_TYPE_PALETTE, 8, false)},
        {"palette interlaced", WritePng(width, height, rgba, PNG_COLOR_TYPE_PALETTE, 8, true)},
        {"one pixel interlaced", WritePng(1, 1, rgba, PNG_COLOR_TYPE_RGB, 8, true)},
    };
    Limit("100000000");
    for (const auto& png : pngs) {
        SCOPED_TRACE(png.name);
        ExpectSamePixels(ImageFromBuffer(Bytes(png.bytes)), ToolkitImage(png.bytes, wxBITMAP_TYPE_PNG), 0);
    }
    wxImage photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 11), 90);
    std::vector<uint8_t> grey, rgb, cmyk;
    for (size_t p = 0; p < rgba.size(); p += 4) {
        grey.push_back(rgba[p]);
        rgb.insert(rgb.end(), {rgba[p], rgba[p + 1], rgba[p + 2]});
        cmyk.insert(cmyk.end(), {rgba[p], rgba[p + 1], rgba[p + 2], static_cast<uint8_t>(255 - rgba[p + 3])});
    }
    using craftedpictures::WriteJpeg;
    const struct {
        const char* name;
        std::string bytes;
    } jpegs[] = {
        {"saved by the toolkit", Encoded(photo, wxBITMAP_TYPE_JPEG)},
        {"progressive", WriteJpeg(width, height, rgb, 3, true)},
        {"grey", WriteJpeg(width, height, grey, 1, false)},
        {"CMYK", WriteJpeg(width, height, cmyk, 4, false)},
    };
    for (const auto& jpeg : jpegs) {
        SCOPED_TRACE(jpeg.name);
        ExpectSamePixels(ImageFromBuffer(Bytes(jpeg.bytes)), ToolkitImage(jpeg.bytes, wxBITMAP_TYPE_JPEG), 0);
    }

    // A large picture brought to a small place: reduced while read (by the library's scaled
    // decoding for JPEG), the colours of its regions kept.
    wxImage large(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            large.SetRGB(x, y, x < 800 ? 250 : 10, y < 600 ? 240 : 20, 128);
    for (const wxBitmapType type : {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG}) {
        SCOPED_TRACE(static_cast<int>(type));
        const wxImage small = ImageFromBuffer(Encode(large, type), wxSize(40, 40), ImageFit_t::Inside);
        ASSERT_EQ(small.GetSize(), wxSize(40, 30));
        const struct {
            int x, y, red, green;
        } regions[] = {{5, 5, 250, 240}, {35, 5, 10, 240}, {5, 25, 250, 20}, {35, 25, 10, 20}};
        for (const auto& r : regions) {
            EXPECT_NEAR(small.GetRed(r.x, r.y), r.red, 6);
            EXPECT_NEAR(small.GetGreen(r.x, r.y), r.green, 6);
            EXPECT_NEAR(small.GetBlue(r.x, r.y), 128, 6);
        }
    }
}

// A progressive JPEG keeps every coefficient of the picture, whatever it is drawn at: a sound
// photo of 7000 x 5400 needs about 115 MB of them. On the icon's path, and on the page's, the
// program pays for its place only (the picture reader reads it); a small progressive one is
// still read in the program, by the same library.
TEST_F(ImageFromBufferTest, ProgressiveJpegsCostTheProgramTheirPlaceOnly)
{
    const int width = 7000, height = 5400;
    std::string bytes;
    {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                pixel[0] = x < width / 2 ? 230 : 20;
                pixel[1] = static_cast<uint8_t>((x ^ y) & 0x3f);
                pixel[2] = 120;
            }
        bytes = craftedpictures::WriteJpeg(width, height, rgb, 3, true);
    }
    const Buffer stored = Bytes(bytes);
    ASSERT_TRUE(ImageFromBuffer(Bytes(craftedpictures::WriteJpeg(2, 2, std::vector<uint8_t>(12, 9), 3, true))).IsOk());
    Limit("100000000");
    for (const int side : {32, 2048}) {
        SCOPED_TRACE(side);
        wxImage image;
        const craftedpictures::Cost_t cost =
            craftedpictures::Measure([&] { image = ImageFromBuffer(stored, wxSize(side, side), ImageFit_t::Inside); });
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), side);
        EXPECT_NEAR(image.GetRed(side / 4, side / 4), 230, 8);
        EXPECT_NEAR(image.GetRed(3 * side / 4, side / 4), 20, 8);
        EXPECT_LE(cost.growth, craftedpictures::READER_GROWTH);
    }
}

// Progressive JPEGs of a camera's size, within the pixel limit: libjpeg keeps all their
// coefficients (144 MB for both), past its fixed bound, and the reader sizes its memory from
// the picture's own header. Shown on every path that reads a stored JPEG: an icon, an image
// entry, a page, the whole picture, and the bounded copy of a paste or an import.
TEST_F(ImageFromBufferTest, CameraSizeProgressiveJpegsAreShownOnEveryPath)
{
    const struct {
        const char* name;
        int width, height;
        bool fullColour;
    } photos[] = {
        {"6000 x 4000, colours 4:4:4", 6000, 4000, true},
        {"8000 x 6000, colours 4:2:0", 8000, 6000, false},
    };
    const struct {
        const char* name;
        wxSize size;
        ImageFit_t fit;
    } places[] = {
        {"an icon", wxSize(32, 32), ImageFit_t::Inside},
        {"an image entry", wxSize(400, 300), ImageFit_t::Exactly},
        {"a page", wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside},
        {"the whole picture", wxSize(0, 0), ImageFit_t::Inside},
    };
    Limit("100000000");
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        Buffer stored;
        {
            std::vector<uint8_t> rgb(static_cast<size_t>(photo.width) * photo.height * 3);
            for (int y = 0; y < photo.height; ++y)
                for (int x = 0; x < photo.width; ++x) {
                    uint8_t* pixel = &rgb[(static_cast<size_t>(y) * photo.width + x) * 3];
                    pixel[0] = x < photo.width / 2 ? 230 : 20;
                    pixel[1] = static_cast<uint8_t>((x ^ y) & 0x3f);
                    pixel[2] = 120;
                }
            stored = Bytes(craftedpictures::WriteJpeg(photo.width, photo.height, rgb, 3, true, photo.fullColour));
        }
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            const size_t before = RefusalLines();
            const wxImage image = place.size.x > 0 ? ImageFromBuffer(stored, place.size, place.fit) : ImageFromBuffer(stored);
            ASSERT_TRUE(image.IsOk()) << ReadWholeFile(m_log);
            EXPECT_EQ(RefusalLines(), before);
            if (place.size.x == 0)
                EXPECT_EQ(image.GetSize(), wxSize(photo.width, photo.height));
            else
                EXPECT_EQ(image.GetWidth(), place.size.x);
            EXPECT_NEAR(image.GetRed(image.GetWidth() / 4, image.GetHeight() / 2), 230, 8);
            EXPECT_NEAR(image.GetRed(3 * image.GetWidth() / 4, image.GetHeight() / 2), 20, 8);
        }
        // A paste within the limit keeps the bytes; past it, a reduced copy, made by a reader
        // whose memory follows that limit.
        for (const uint64_t limit : {uint64_t{100000000}, uint64_t{20000000}}) {
            SCOPED_TRACE(limit);
            const PictureCopy_t copy = BoundedPictureCopy(stored, limit);
            ASSERT_TRUE(copy.ok) << copy.reason;
            EXPECT_EQ(copy.asGiven, limit == 100000000);
            if (copy.asGiven)
                continue;
            EXPECT_EQ(copy.type, wxBITMAP_TYPE_JPEG);
            EXPECT_EQ(copy.stored, wxSize(photo.width, photo.height));
            EXPECT_LE(static_cast<uint64_t>(copy.kept.x) * copy.kept.y, limit);
        }
    }
}

// The growth of the calling thread's picture reader's resident memory while `run` runs: its
// peak reset before, read after.
int64_t ReaderGrowth(const std::function<void()>& run)
{
    const int reader = PictureReaderProcess();
    const std::string status = "/proc/" + std::to_string(reader) + "/status";
    const auto field = [&](const char* name) {
        for (const std::string& line : Lines(ProcFile(status)))
            if (line.rfind(name, 0) == 0)
                return static_cast<int64_t>(std::stoull(line.substr(std::strlen(name)))) * 1024;
        return int64_t{-1};
    };
    {
        std::ofstream reset("/proc/" + std::to_string(reader) + "/clear_refs");
        reset << "5";
    }
    const int64_t before = field("VmRSS:");
    run();
    EXPECT_EQ(PictureReaderProcess(), reader) << "the reader ended";
    return field("VmHWM:") - before;
}

// A progressive JPEG whose header announces far more blocks than its data can code (the
// 2.4 KB picture of 10000 x 10000 CMYK over a 64 x 64 picture's scans) is refused on every
// decoding path before libjpeg keeps a coefficient of it, in the program and in the reader alike;
// sound pictures of one colour, whose data comes within a few times that bound, are shown
// on each. Every path's peak memory is read: the program's own, and its reader's.
TEST_F(ImageFromBufferTest, AProgressiveJpegAnnouncingMoreThanItsDataHoldsCostsNoPathItsSize)
{
    Limit("100000000");
    const struct {
        const char* name;
        std::string bytes;
        uint64_t blocks;  // of all its components
        bool shown;
    } pictures[] = {
        {"10000 x 10000 CMYK over 64 x 64 scans", craftedpictures::AnnouncingJpeg(10000, 0), 4ull * 1250 * 1250, false},
        {"a sound grey one of 4096 x 4096, one colour",
         craftedpictures::WriteJpeg(4096, 4096, std::vector<uint8_t>(4096ull * 4096, 128), 1, true), 512ull * 512,
         true},
        {"a sound CMYK one of 2048 x 2048, one colour",
         craftedpictures::WriteJpeg(2048, 2048, std::vector<uint8_t>(2048ull * 2048 * 4, 0x50), 4, true, true),
         4ull * 256 * 256, true},
    };
    const struct {
        const char* name;
        std::function<bool(const Buffer&)> shown;
    } roads[] = {
        {"an icon", [](const Buffer& b) { return ImageFromBuffer(b, wxSize(32, 32), ImageFit_t::Inside).IsOk(); }},
        {"a thumbnail", [](const Buffer& b) { return ImageFromBuffer(b, wxSize(64, 64), ImageFit_t::Inside).IsOk(); }},
        {"the whole picture", [](const Buffer& b) { return ImageFromBuffer(b).IsOk(); }},
        {"a paste", [](const Buffer& b) { return BoundedPictureCopy(b, 100000000).ok; }},
        {"the reader's own decoding", [](const Buffer& b) {
             return DecodeInReader(static_cast<const unsigned char*>(b.GetDataPtr()), b.GetSize(), wxBITMAP_TYPE_JPEG,
                                   PicturePlace_t{wxSize(64, 64), ImageFit_t::Inside}, 100000000)
                 .image.IsOk();
         }},
    };
    ASSERT_TRUE(SmallBmp().Shown());
    for (const auto& picture : pictures) {
        // Sound pictures come near the bound: it is tight.
        EXPECT_LT(picture.bytes.size() * 8, picture.shown ? 4 * picture.blocks : picture.blocks / 100) << picture.name;
        const Buffer bytes = Bytes(picture.bytes);
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(picture.name) + " as " + road.name);
            bool shown = false;
            craftedpictures::Cost_t cost;
            const int64_t reader = ReaderGrowth([&] { cost = craftedpictures::Measure([&] { shown = road.shown(bytes); }); });
            EXPECT_EQ(shown, picture.shown);
            if (!picture.shown) {
                EXPECT_LT(reader, 16ll << 20);
                EXPECT_LT(cost.growth, craftedpictures::HEADER_GROWTH);
            }
        }
    }
    EXPECT_NE(ReadWholeFile(m_log).find("the data ends early"), std::string::npos);
}

// Pictures crafted to cost their library as much as they can, in each place a stored picture
// is drawn at and with the pixel limit raised: shown at the place's size or refused with one
// log line, within the bounds of memory and time.
TEST_F(ImageFromBufferTest, CraftedPicturesCostABoundedAmount)
{
    const struct {
        const char* name;
        wxSize size;
        ImageFit_t fit;
    } places[] = {
        {"an icon", wxSize(16, 16), ImageFit_t::Inside},
        {"an image entry", wxSize(400, 300), ImageFit_t::Exactly},
        {"a page", wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside},
    };
    for (const craftedpictures::Picture_t& picture : craftedpictures::All()) {
        const Buffer bytes = Bytes(picture.bytes);
        for (const auto& place : places) {
            for (const char* limit : craftedpictures::PIXEL_LIMITS) {
                SCOPED_TRACE(picture.name + " in " + place.name + " within " + limit);
                Limit(limit);
                const size_t before = RefusalLines();
                wxImage image;
                const craftedpictures::Cost_t cost =
                    craftedpictures::Measure([&] { image = ImageFromBuffer(bytes, place.size, place.fit); });
                if (image.IsOk()) {
                    EXPECT_LE(image.GetWidth(), place.size.x);
                    EXPECT_LE(image.GetHeight(), place.size.y);
                    EXPECT_EQ(before, RefusalLines());
                } else {
                    EXPECT_EQ(before + 1, RefusalLines());
                }
                craftedpictures::ExpectBounded(cost, picture);
            }
        }
    }
}

// A `width` x `height` picture of colours that vary along both sides, as RGBA samples: opaque,
// or with alpha associated (its colours premultiplied), as TIFF keeps it.
std::vector<uint8_t> VariedRgba(int width, int height, bool alpha)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(4 * static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = alpha ? (x * 3 + y) % 256 : 255;
            rgba.insert(rgba.end(), {static_cast<uint8_t>((x * 255 / width) * a / 255),
                                     static_cast<uint8_t>((y * 255 / height) * a / 255),
                                     static_cast<uint8_t>(((x ^ y) & 0xFF) * a / 255), static_cast<uint8_t>(a)});
        }
    return rgba;
}

// How a TIFF of the tests below lays its pixels out.
struct TiffLayout_t {
    const char* name;
    uint16_t compression = COMPRESSION_LZW;
    uint32_t stripRows = 0;  // 0: the whole picture
    uint32_t tile = 0;       // tiles of this side, else strips
    bool separate = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

// `rgba` (8-bit RGB, or RGBA of associated alpha) written by libtiff in `layout`.
std::string LayoutTiff(const TiffLayout_t& layout, int width, int height, const std::vector<uint8_t>& rgba, bool alpha)
{
    const bool mirrored = layout.orientation == ORIENTATION_BOTRIGHT || layout.orientation == ORIENTATION_TOPRIGHT;
    const bool bottomUp = layout.orientation == ORIENTATION_BOTRIGHT || layout.orientation == ORIENTATION_BOTLEFT;
    return craftedpictures::WriteTiff("w", [&](TIFF* tiff) {
        const uint16_t samples = alpha ? 4 : 3;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
        if (alpha) {
            const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        // Sample `c` of the pixel stored at column x of row r.
        const auto sample = [&](int x, int r, int c) {
            const int px = mirrored ? width - 1 - x : x, py = bottomUp ? height - 1 - r : r;
            return rgba[4 * (static_cast<size_t>(py) * width + px) + c];
        };
        const int planes = layout.separate ? samples : 1, perPlane = layout.separate ? 1 : samples;
        if (layout.tile > 0) {
            const int side = static_cast<int>(layout.tile);
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
            std::vector<uint8_t> buffer(static_cast<size_t>(side) * side * perPlane);
            for (int plane = 0; plane < planes; ++plane)
                for (int ty = 0; ty < height; ty += side)
                    for (int tx = 0; tx < width; tx += side) {
                        std::fill(buffer.begin(), buffer.end(), 0);
                        for (int y = ty; y < std::min(height, ty + side); ++y)
                            for (int x = tx; x < std::min(width, tx + side); ++x)
                                for (int c = 0; c < perPlane; ++c)
                                    buffer[(static_cast<size_t>(y - ty) * side + (x - tx)) * perPlane + c] =
                                        sample(x, y, layout.separate ? plane : c);
                        TIFFWriteTile(tiff, buffer.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0,
                                      static_cast<uint16_t>(plane));
                    }
            return;
        }
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.stripRows > 0 ? layout.stripRows : static_cast<uint32_t>(height));
        std::vector<uint8_t> row(static_cast<size_t>(width) * perPlane);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < perPlane; ++c)
                        row[static_cast<size_t>(x) * perPlane + c] = sample(x, y, layout.separate ? plane : c);
                TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane));
            }
    });
}

// An 8-bit YCbCr picture of `width` x `height` subsampled 2 x 2, of varied luma and chroma, as
// libtiff writes its blocks: four lumas and the two chromas of each 2 x 2 block, in strips of
// `stripRows` rows.
std::string YCbCrTiff(uint32_t width, uint32_t height, uint32_t stripRows, uint16_t compression)
{
    return craftedpictures::WriteTiff("w", [&](TIFF* tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, stripRows);
        const uint32_t columns = (width + 1) / 2;
        for (uint32_t top = 0, strip = 0; top < height; top += stripRows, ++strip) {
            std::string blocks;
            for (uint32_t by = top / 2; by < (std::min(height, top + stripRows) + 1) / 2; ++by)
                for (uint32_t bx = 0; bx < columns; ++bx) {
                    for (uint32_t i = 0; i < 4; ++i)
                        blocks += static_cast<char>(16 + ((2 * bx + i % 2) * 7 + (2 * by + i / 2) * 3) % 220);
                    blocks += static_cast<char>(128 + (bx * 5) % 100 - 50);
                    blocks += static_cast<char>(128 + (by * 9) % 100 - 50);
                }
            TIFFWriteEncodedStrip(tiff, strip, blocks.data(), static_cast<tmsize_t>(blocks.size()));
        }
    });
}

// Damaged streams of every format read by a library, and TIFF pictures past a bound of their
// path, are refused with one log line, whole or for a place, with the pixel limit raised far
// past them.
TEST_F(ImageFromBufferTest, DamagedStreamsAreRefusedWithTheLimitRaised)
{
    wxImage picture(64, 48);
    picture.SetRGB(wxRect(0, 0, 64, 48), 30, 90, 200);
    const std::string png = Encoded(picture, wxBITMAP_TYPE_PNG);
    std::string badCrc = png;
    badCrc[badCrc.find("IDAT") + 6] ^= 0x55;
    const std::string jpeg = Encoded(picture, wxBITMAP_TYPE_JPEG);
    const std::string gif = WriteGif(LongGif());
    // Noise, so that the scans are long; libjpeg supplies an end where one is cut.
    std::vector<uint8_t> noise(64 * 48 * 3);
    uint32_t state = 7;
    for (uint8_t& sample : noise) {
        state = state * 1103515245 + 12345;
        sample = static_cast<uint8_t>(state >> 16);
    }
    const std::string baseline = craftedpictures::WriteJpeg(64, 48, noise, 3, false);
    const std::string progressive = craftedpictures::WriteJpeg(64, 48, noise, 3, true);
    const size_t scan = baseline.find("\xff\xda");
    const std::string plainTiff = Encoded(wxImage(64, 48), wxBITMAP_TYPE_TIFF);
    const auto grey = [](uint32_t width, uint32_t height, uint16_t compression, const std::string& data) {
        return craftedpictures::CraftedTiff({{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, compression},
                                             {262, 3, PHOTOMETRIC_MINISBLACK}, {278, 4, height}},
                                            data);
    };
    const auto cutAt = [](const std::string& bytes, size_t from, double share) {
        return bytes.substr(0, from + static_cast<size_t>(static_cast<double>(bytes.size() - from) * share));
    };
    const std::pair<const char*, std::string> cases[] = {
        {"a GIF of 27000 x 27000 in 29 bytes", craftedpictures::TinyGif(27000, 27000, false)},
        {"a GIF cut in its data", gif.substr(0, gif.size() / 2)},
        {"a PNG cut in its data", png.substr(0, png.size() / 2)},
        {"a PNG whose data fails its check", badCrc},
        {"a PNG whose header is damaged", png.substr(0, 20) + std::string(4, '\xff') + png.substr(24)},
        {"a JPEG cut before its data", jpeg.substr(0, jpeg.find("\xff\xda"))},
        {"a baseline JPEG cut early in its scan", cutAt(baseline, scan, 0.1)},
        {"a baseline JPEG cut in the middle of its scan", cutAt(baseline, scan, 0.5)},
        {"a baseline JPEG cut in its last rows", cutAt(baseline, scan, 0.95)},
        {"a progressive JPEG cut in its first scans", cutAt(progressive, progressive.find("\xff\xda"), 0.2)},
        {"a progressive JPEG cut in its last scan", progressive.substr(0, progressive.size() - 40)},
        {"a JPEG whose frame is damaged", [&] {
             std::string damaged = jpeg;
             damaged[damaged.find("\xff\xc0") + 9] = 9;  // components
             return damaged;
         }()},
        {"a compression libtiff lacks", grey(16, 16, 60000, std::string(256, '\x40'))},
        {"a side past 1,000,000 pixels", grey(1'000'001, 1, COMPRESSION_NONE, std::string(64, '\x40'))},
        {"a tile of 4096 x 4096 RGBA pixels", craftedpictures::WriteTiff("w", [](TIFF* tiff) {
             TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16);
             TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 16);
             TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
             TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
             TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
             TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 4096);
             TIFFSetField(tiff, TIFFTAG_TILELENGTH, 4096);
             std::vector<uint8_t> tile(4096ull * 4096 * 4, 0);
             TIFFWriteTile(tiff, tile.data(), 0, 0, 0, 0);
         })},
        {"an uncompressed TIFF cut in its strip", plainTiff.substr(0, plainTiff.size() / 2)},
        {"an uncompressed TIFF of 9999 x 9999 in 1000 bytes", grey(9999, 9999, COMPRESSION_NONE, std::string(1000, '\0'))},
        {"a fax page of 9999 x 9999 in 8 bytes", grey(9999, 9999, COMPRESSION_CCITTFAX4, std::string(8, '\x5a'))},
    };
    Limit("1000000000000");
    for (const auto& [name, bytes] : cases) {
        for (const wxSize& place : {wxDefaultSize, wxSize(16, 16)}) {
            SCOPED_TRACE(std::string(name) + (place.x > 0 ? " for an icon" : " whole"));
            const size_t before = RefusalLines();
            EXPECT_FALSE(ImageFromBuffer(Bytes(bytes), place, ImageFit_t::Inside).IsOk());
            EXPECT_EQ(before + 1, RefusalLines());
        }
    }
}

// TIFF pictures of every form, as other programs write them (the files beside this test) and
// as libtiff does (YCbCr blocks, which no program here writes uncompressed; strips too large
// to be decoded whole): every form of the directory (BigTIFF, several pages), of the pixels
// (palette, grey, 16 bits, CMYK, YCbCr, fax, alpha), of the layout (strips, tiles, separate
// planes, orientation) and every compression libtiff has.
std::vector<std::pair<std::string, std::string>> SoundTiffs()
{
    const char* root = std::getenv("KYL_TEST_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    std::vector<std::pair<std::string, std::string>> sounds;
    if (root == nullptr)
        return sounds;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(root) / "tests/Utilities/wxWidgets/Widgets/pictures"))
        if (file.path().extension() == ".tiff")
            sounds.emplace_back(file.path().filename().string(), ReadWholeFile(file.path().string()));
    EXPECT_GE(sounds.size(), 25u);
    sounds.emplace_back("uncompressed YCbCr 4:2:0 of 23 x 17", YCbCrTiff(23, 17, 4, COMPRESSION_NONE));
    sounds.emplace_back("YCbCr 4:2:0 of 2000 x 1600 in one strip", YCbCrTiff(2000, 1600, 1600, COMPRESSION_ADOBE_DEFLATE));
    sounds.emplace_back("YCbCr 4:2:0 of 2000 x 1601 in one strip, ending inside a row of blocks",
                        YCbCrTiff(2000, 1601, 1601, COMPRESSION_ADOBE_DEFLATE));
    const std::vector<uint8_t> rgba = VariedRgba(2100, 2000, false);
    sounds.emplace_back("RGB of 2100 x 2000 in one strip",
                        LayoutTiff({"", COMPRESSION_ADOBE_DEFLATE}, 2100, 2000, rgba, false));
    sounds.emplace_back("separate planes of 2100 x 2000 in one strip each",
                        LayoutTiff({"", COMPRESSION_ADOBE_DEFLATE, 0, 0, true}, 2100, 2000, rgba, false));
    return sounds;
}

// Sound TIFF pictures, whole, have the pixels of libtiff's own whole reading and of the
// toolkit's reader, and cost the program at most what a TIFF may.
TEST_F(ImageFromBufferTest, TiffPicturesDecodeAsLibtiffAndTheToolkitDecodeThem)
{
    Limit("100000000");
    for (const auto& [name, bytes] : SoundTiffs()) {
        SCOPED_TRACE(name);
        const wxImage expected = ToolkitImage(bytes, wxBITMAP_TYPE_TIFF);
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> raster = craftedpictures::LibtiffRaster(bytes, width, height);
        ASSERT_FALSE(raster.empty());
        const size_t before = RefusalLines();
        const Buffer stored = Bytes(bytes);
        wxImage image;
        const craftedpictures::Cost_t cost = craftedpictures::Measure([&] { image = ImageFromBuffer(stored); });
        ASSERT_TRUE(image.IsOk());
        EXPECT_LE(cost.growth, craftedpictures::TIFF_GROWTH);
        EXPECT_EQ(RefusalLines(), before);
        ASSERT_EQ(image.GetSize(), expected.GetSize());
        ASSERT_EQ(image.GetSize(), wxSize(static_cast<int>(width), static_cast<int>(height)));
        ASSERT_EQ(image.HasAlpha(), expected.HasAlpha());
        const size_t pixels = raster.size();
        EXPECT_EQ(std::memcmp(image.GetData(), expected.GetData(), 3 * pixels), 0);
        if (image.HasAlpha()) {
            EXPECT_EQ(std::memcmp(image.GetAlpha(), expected.GetAlpha(), pixels), 0);
        }
        for (size_t p = 0; p < pixels; ++p) {
            const unsigned char* rgb = image.GetData() + 3 * p;
            ASSERT_EQ(rgb[0], TIFFGetR(raster[p])) << p;
            ASSERT_EQ(rgb[1], TIFFGetG(raster[p])) << p;
            ASSERT_EQ(rgb[2], TIFFGetB(raster[p])) << p;
            if (image.HasAlpha()) {
                ASSERT_EQ(image.GetAlpha()[p], TIFFGetA(raster[p])) << p;
            }
        }
    }
}

// The places a stored picture is drawn in, each a path of its own.
struct Way_t {
    const char* name;
    wxSize size;
    ImageFit_t fit;
};
const Way_t REDUCED_PATHS[] = {
    {"an icon", wxSize(16, 16), ImageFit_t::Inside},
    {"a thumbnail", wxSize(64, 64), ImageFit_t::Inside},
    {"an image entry", wxSize(400, 300), ImageFit_t::Exactly},
    {"a page", wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside},
};

// `rgba` (RGBA pixels of `width` x `height`) as a PNG, with alpha when asked: a twin whose
// reduction the PNG path makes.
Buffer PngTwin(int width, int height, const std::vector<uint8_t>& rgba, bool alpha)
{
    return Bytes(craftedpictures::WritePng(width, height, rgba, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                                           8, false));
}

// On every other path a sound TIFF has the pixels its PNG twin of libtiff's own whole reading
// has there, at what a TIFF may cost the program.
TEST_F(ImageFromBufferTest, TiffPicturesOnEveryPathReduceAsLibtiffReadsThem)
{
    Limit("100000000");
    for (const auto& [name, bytes] : SoundTiffs()) {
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> raster = craftedpictures::LibtiffRaster(bytes, width, height);
        ASSERT_FALSE(raster.empty()) << name;
        std::vector<uint8_t> rgba(4 * raster.size());
        for (size_t p = 0; p < raster.size(); ++p) {
            rgba[4 * p] = static_cast<uint8_t>(TIFFGetR(raster[p]));
            rgba[4 * p + 1] = static_cast<uint8_t>(TIFFGetG(raster[p]));
            rgba[4 * p + 2] = static_cast<uint8_t>(TIFFGetB(raster[p]));
            rgba[4 * p + 3] = static_cast<uint8_t>(TIFFGetA(raster[p]));
        }
        const bool alpha = ToolkitImage(bytes, wxBITMAP_TYPE_TIFF).HasAlpha();
        const Buffer twin = PngTwin(static_cast<int>(width), static_cast<int>(height), rgba, alpha);
        const Buffer stored = Bytes(bytes);
        for (const Way_t& way : REDUCED_PATHS) {
            SCOPED_TRACE(name + " in " + way.name);
            const size_t before = RefusalLines();
            wxImage image;
            const craftedpictures::Cost_t cost =
                craftedpictures::Measure([&] { image = ImageFromBuffer(stored, way.size, way.fit); });
            ASSERT_TRUE(image.IsOk());
            EXPECT_LE(cost.growth, craftedpictures::TIFF_GROWTH);
            EXPECT_EQ(RefusalLines(), before);
            ExpectSamePixels(image, ImageFromBuffer(twin, way.size, way.fit), 0);
        }
    }
}

// YCbCr pictures subsampled 4 x 4 of an odd number of blocks across, whose rows of blocks are
// not a whole number of libtiff's scanlines: every pixel the grey of its luma, whole, and
// reduced on every path as their PNG twin, whatever their strips.
TEST_F(ImageFromBufferTest, SubsampledTiffsOfAnOddNumberOfBlocksAcrossKeepTheirBlocksWhole)
{
    const struct {
        const char* name;
        uint32_t width, height, stripRows;
        uint16_t compression;
    } cases[] = {
        {"2004 x 2000 in strips of 1024 rows, bands inside each", 2004, 2000, 1024, COMPRESSION_ADOBE_DEFLATE},
        {"2004 x 2000 in one strip, larger than is decoded whole", 2004, 2000, 2000, COMPRESSION_ADOBE_DEFLATE},
        {"2004 x 1999 in strips of 1024 rows, the last ending inside a row of blocks", 2004, 1999, 1024,
         COMPRESSION_LZW},
        {"12 x 40 uncompressed in strips of 8 rows", 12, 40, 8, COMPRESSION_NONE},
        {"2008 x 2000 in one strip: an even number of blocks, read a row at a time", 2008, 2000, 2000,
         COMPRESSION_ADOBE_DEFLATE},
    };
    Limit("100000000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer stored = Bytes(craftedpictures::Grey44Tiff(c.width, c.height, c.stripRows, c.compression));
        const wxImage image = ImageFromBuffer(stored);
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetSize(), wxSize(static_cast<int>(c.width), static_cast<int>(c.height)));
        std::vector<uint8_t> rgba;
        rgba.reserve(4 * static_cast<size_t>(c.width) * c.height);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint8_t luma = craftedpictures::Grey44Luma(x, y);
                rgba.insert(rgba.end(), {luma, luma, luma, 255});
                const int px = static_cast<int>(x), py = static_cast<int>(y);
                ASSERT_EQ(image.GetRed(px, py), luma) << x << "," << y;
                ASSERT_EQ(image.GetGreen(px, py), luma) << x << "," << y;
                ASSERT_EQ(image.GetBlue(px, py), luma) << x << "," << y;
            }
        const Buffer twin = PngTwin(static_cast<int>(c.width), static_cast<int>(c.height), rgba, false);
        for (const Way_t& way : REDUCED_PATHS) {
            SCOPED_TRACE(way.name);
            ExpectSamePixels(ImageFromBuffer(stored, way.size, way.fit), ImageFromBuffer(twin, way.size, way.fit), 0);
        }
    }
}

// However its pixels are laid out, a TIFF brought to a place has the pixels its PNG twin has
// there: each strip, tile or band of rows counts once in its blocks, a bottom-up or mirrored
// picture included.
TEST_F(ImageFromBufferTest, TiffLayoutsReduceAsTheirPngTwin)
{
    const int width = 2100, height = 2000;
    const TiffLayout_t layouts[] = {
        {"strips of 16 rows", COMPRESSION_LZW, 16},
        {"one strip, larger than is decoded whole", COMPRESSION_ADOBE_DEFLATE},
        {"tiles of 256", COMPRESSION_ADOBE_DEFLATE, 0, 256},
        {"bottom-up strips of 64 rows", COMPRESSION_LZW, 64, 0, false, ORIENTATION_BOTLEFT},
        {"mirrored bottom-up tiles of 128", COMPRESSION_LZW, 0, 128, false, ORIENTATION_BOTRIGHT},
        {"separate planes in one strip each", COMPRESSION_ADOBE_DEFLATE, 0, 0, true},
        {"separate planes in tiles of 512", COMPRESSION_LZW, 0, 512, true},
    };
    const struct {
        wxSize size;
        ImageFit_t fit;
    } places[] = {{{40, 30}, ImageFit_t::Exactly}, {{16, 16}, ImageFit_t::Inside},
                  {{LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE}, ImageFit_t::Inside}};
    Limit("100000000");
    for (const bool alpha : {false, true}) {
        const std::vector<uint8_t> rgba = VariedRgba(width, height, alpha);
        // The twin holds the straight colours the associated alpha's stand for.
        std::vector<uint8_t> straight = rgba;
        for (size_t p = 0; p < straight.size(); p += 4)
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t a = straight[p + 3];
                straight[p + c] = static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (straight[p + c] * 255u + a / 2) / a));
            }
        const Buffer png =
            Bytes(craftedpictures::WritePng(width, height, straight, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                                            8, false));
        for (const TiffLayout_t& layout : layouts) {
            if (alpha && layout.tile == 0)
                continue;  // one form of alpha in each layout of tiles is enough
            const Buffer tiff = Bytes(LayoutTiff(layout, width, height, rgba, alpha));
            for (const auto& place : places) {
                SCOPED_TRACE(std::string(layout.name) + (alpha ? " with alpha" : "") + " in " +
                             std::to_string(place.size.x) + " x " + std::to_string(place.size.y));
                const wxImage expected = ImageFromBuffer(png, place.size, place.fit);
                const wxImage image = ImageFromBuffer(tiff, place.size, place.fit);
                ASSERT_TRUE(expected.IsOk());
                ASSERT_TRUE(image.IsOk());
                ExpectSamePixels(image, expected, 0);
            }
        }
    }
}

// libtiff's warnings about a picture it reads go to the log at its lowest level, one line a
// picture, never to the standard error: a tag it does not know, given in each of 50 pictures.
// A TIFF of 16 x 16 whose directory has 1,000 private tags of 1 MB each, all pointing at the
// same megabyte of the file: libtiff reads every one of them with the directory. The reader
// spends on it what its path is given for one picture, far below its whole data limit.
TEST_F(ImageFromBufferTest, ATiffOfManyLargeTagsCostsTheReaderABoundOfItsOwn)
{
    constexpr uint32_t kTags = 1000, kTagValues = 262144;  // LONGs: 1 MB a tag
    struct Entry_t {
        uint16_t tag, type;
        uint32_t count, value;
    };
    std::vector<Entry_t> entries = {{256, 3, 1, 16}, {257, 3, 1, 16}, {258, 3, 1, 8},  {259, 3, 1, 1},
                                    {262, 3, 1, 1},  {273, 4, 1, 0},  {277, 3, 1, 1},  {278, 3, 1, 16},
                                    {279, 4, 1, 256}};
    for (uint32_t i = 0; i < kTags; ++i)
        entries.push_back({static_cast<uint16_t>(40000 + i), 4, kTagValues, 0});
    const uint32_t directory = 8;
    const uint32_t data = directory + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    std::string tiff = "II";
    Le16(tiff, 42);
    Le32(tiff, directory);
    Le16(tiff, static_cast<uint32_t>(entries.size()));
    for (Entry_t entry : entries) {
        if (entry.tag == 273 || entry.tag >= 40000)
            entry.value = data;
        Le16(tiff, entry.tag);
        Le16(tiff, entry.type);
        Le32(tiff, entry.count);
        if (entry.type == 3 && entry.count == 1) {
            Le16(tiff, entry.value);
            Le16(tiff, 0);
        } else {
            Le32(tiff, entry.value);
        }
    }
    Le32(tiff, 0);
    tiff.append(4 * kTagValues, '\x40');
    Limit("100000000");
    ASSERT_TRUE(SmallBmp().Shown());
    const int reader = PictureReaderProcess();
    ASSERT_GT(reader, 0);
    ImageFromBuffer(Bytes(tiff), wxSize(16, 16), ImageFit_t::Inside);
    ASSERT_EQ(PictureReaderProcess(), reader) << "the reader ended on the picture";
    uint64_t peak = 0;
    for (const std::string& line : Lines(ProcFile("/proc/" + std::to_string(reader) + "/status")))
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stoull(line.substr(6)) * 1024;
    ASSERT_GT(peak, 0u);
    EXPECT_LT(peak, 400ull << 20);
    EXPECT_TRUE(SmallBmp().Shown());
}

TEST_F(ImageFromBufferTest, LibtiffsWarningsGoToTheLogOnceAPicture)
{
    std::vector<craftedpictures::TiffEntry_t> entries = {{256, 4, 4}, {257, 4, 4}, {258, 3, 8}, {259, 3, COMPRESSION_NONE},
                                                         {262, 3, PHOTOMETRIC_MINISBLACK}, {278, 4, 4}};
    for (uint16_t tag = 65000; tag < 65010; ++tag)
        entries.push_back({tag, 3, 7});
    const Buffer bytes = Bytes(craftedpictures::CraftedTiff(entries, std::string(16, '\x40')));
    Limit("100000000");
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(ImageFromBuffer(bytes).IsOk());
    size_t warned = 0;
    for (const std::string& line : Lines(ReadWholeFile(m_log)))
        warned += line.find("libtiff warned 10 time(s)") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warned, 50u);
    EXPECT_EQ(RefusalLines(), 0u);
}

// An EXIF block in its TIFF form holding only `orientation`, in either byte order.
std::string ExifBlock(uint16_t orientation, bool bigEndian)
{
    std::string block = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    const auto put16 = [&](uint32_t v) {
        if (bigEndian) {
            block += static_cast<char>(v >> 8 & 0xFF);
            block += static_cast<char>(v & 0xFF);
        } else {
            Le16(block, v);
        }
    };
    const auto put32 = [&](uint32_t v) {
        if (bigEndian)
            Be32(block, v);
        else
            Le32(block, v);
    };
    put32(8);
    put16(1);
    // Orientation, a SHORT, its value in the first two bytes of the field.
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0);
    return block;
}

// A stored 64 x 32 picture of four plain quarters, red and green above, blue and white below,
// shown turned by each EXIF orientation, read as its definition gives it (the 0th row and 0th
// column of the stored picture and where they are shown), in a JPEG's APP1 block and a PNG's
// eXIf chunk (after the pixels too), at its own size and in a smaller place. The stored bytes
// are read, never changed.
TEST_F(ImageFromBufferTest, EveryExifOrientationIsShownUpright)
{
    wxImage quarters(64, 32);
    const wxColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    quarters.SetRGB(wxRect(0, 0, 32, 16), 255, 0, 0);
    quarters.SetRGB(wxRect(32, 0, 32, 16), 0, 255, 0);
    quarters.SetRGB(wxRect(0, 16, 32, 16), 0, 0, 255);
    quarters.SetRGB(wxRect(32, 16, 32, 16), 255, 255, 255);
    quarters.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    const std::string jpeg = Encoded(quarters, wxBITMAP_TYPE_JPEG);
    const std::string png = Encoded(quarters, wxBITMAP_TYPE_PNG);
    // Shown: top left, top right, bottom left, bottom right.
    const struct {
        uint16_t orientation;
        wxColour shown[4];
    } cases[] = {
        {1, {red, green, blue, white}}, {2, {green, red, white, blue}}, {3, {white, blue, green, red}},
        {4, {blue, white, red, green}}, {5, {red, blue, green, white}}, {6, {blue, red, white, green}},
        {7, {white, green, blue, red}}, {8, {green, white, red, blue}},
    };
    const auto near = [](const wxImage& image, int x, int y, const wxColour& colour) {
        return std::abs(image.GetRed(x, y) - colour.Red()) < 40 && std::abs(image.GetGreen(x, y) - colour.Green()) < 40 &&
               std::abs(image.GetBlue(x, y) - colour.Blue()) < 40;
    };
    for (const auto& c : cases) {
        const bool turned = c.orientation >= 5;
        const wxSize shown = turned ? wxSize(32, 64) : wxSize(64, 32);
        const size_t idat = png.find("IDAT") - 4;
        const struct {
            const char* name;
            std::string bytes;
        } files[] = {
            {"a JPEG, big-endian EXIF",
             jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, '\0') +
                 static_cast<char>(2 + 6 + ExifBlock(c.orientation, true).size()) + std::string("Exif\0\0", 6) +
                 ExifBlock(c.orientation, true) + jpeg.substr(2)},
            {"a PNG, little-endian eXIf before the pixels",
             png.substr(0, idat) + craftedpictures::PngChunk("eXIf", ExifBlock(c.orientation, false)) + png.substr(idat)},
            {"a PNG, eXIf after the pixels",
             png.substr(0, png.size() - 12) + craftedpictures::PngChunk("eXIf", ExifBlock(c.orientation, true)) +
                 png.substr(png.size() - 12)},
        };
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.name) + ", orientation " + std::to_string(c.orientation));
            const Buffer bytes = Bytes(file.bytes);
            const wxImage whole = ImageFromBuffer(bytes);
            ASSERT_TRUE(whole.IsOk());
            ASSERT_EQ(whole.GetSize(), shown);
            const int w = shown.x, h = shown.y;
            EXPECT_TRUE(near(whole, w / 4, h / 4, c.shown[0]));
            EXPECT_TRUE(near(whole, 3 * w / 4, h / 4, c.shown[1]));
            EXPECT_TRUE(near(whole, w / 4, 3 * h / 4, c.shown[2]));
            EXPECT_TRUE(near(whole, 3 * w / 4, 3 * h / 4, c.shown[3]));
            // A place of 16 x 16 holds it at a quarter: the turned picture's proportions.
            const wxImage placed = ImageFromBuffer(bytes, wxSize(16, 16), ImageFit_t::Inside);
            ASSERT_EQ(placed.GetSize(), wxSize(shown.x / 4, shown.y / 4));
            EXPECT_TRUE(near(placed, placed.GetWidth() / 4, placed.GetHeight() / 4, c.shown[0]));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetDataPtr()), bytes.GetSize()), file.bytes);
        }
    }
}

// A TIFF of RGBA pixels is drawn with the colours stored: unassociated alpha (what most writers
// store) as straight colours, where libtiff's conversion multiplies them by alpha. Each alpha
// level may round a colour by what its premultiplied form keeps: 255 / (2 alpha) levels.
TEST_F(ImageFromBufferTest, UnassociatedAlphaIsDrawnAsTheStoredColours)
{
    const uint8_t alphas[] = {255, 200, 128, 64, 26};
    const std::string tiff = craftedpictures::WriteTiff("w", [&](TIFF* out) {
        craftedpictures::SetRgbTags(out, 5, 1, 4);
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, extra);
        std::vector<uint8_t> row;
        for (const uint8_t alpha : alphas)
            row.insert(row.end(), {200, 120, 40, alpha});
        TIFFWriteScanline(out, row.data(), 0, 0);
    });
    const Buffer bytes = Bytes(tiff);
    for (const bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "in a place" : "at its own size");
        const wxImage image = placed ? ImageFromBuffer(bytes, wxSize(10, 10), ImageFit_t::Inside) : ImageFromBuffer(bytes);
        ASSERT_TRUE(image.IsOk());
        ASSERT_TRUE(image.HasAlpha());
        ASSERT_EQ(image.GetSize(), wxSize(5, 1));
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(x);
            const int slack = 255 / (2 * alphas[x]) + 1;
            EXPECT_EQ(image.GetAlpha(x, 0), alphas[x]);
            EXPECT_NEAR(image.GetRed(x, 0), 200, slack);
            EXPECT_NEAR(image.GetGreen(x, 0), 120, slack);
            EXPECT_NEAR(image.GetBlue(x, 0), 40, slack);
        }
    }
}

// What a pixel of the alpha TIFFs below is shown as: straight colours and alpha.
struct Rgba_t {
    int red, green, blue, alpha;
};

// One pixel kind of TIFF with alpha, written by libtiff: `samples` gives the stored samples of
// a pixel (colours as the kind stores them, then alpha), at `bits` each.
struct AlphaTiff_t {
    const char* name;
    uint16_t photometric;
    uint16_t bits;
    uint16_t extra;  // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA
    bool separate;
    std::vector<uint32_t> samples;
    Rgba_t shown;
};

std::string WriteAlphaTiff(const AlphaTiff_t& c, int width, int height)
{
    return craftedpictures::WriteTiff("w", [&](TIFF* tiff) {
        const uint16_t count = static_cast<uint16_t>(c.samples.size());
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, count);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, c.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
        const uint16_t extra[] = {c.extra};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        if (c.photometric == PHOTOMETRIC_SEPARATED)
            TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        std::vector<uint16_t> map(256, 0);
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            // Index 1 is (20, 150, 40).
            std::vector<uint16_t> red = map, green = map, blue = map;
            red[1] = 20 * 257;
            green[1] = 150 * 257;
            blue[1] = 40 * 257;
            TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        }
        const int bytes = c.bits / 8;
        const int planes = c.separate ? count : 1, perPlane = c.separate ? 1 : count;
        std::vector<uint8_t> row(static_cast<size_t>(width) * perPlane * bytes);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    for (int s = 0; s < perPlane; ++s) {
                        const uint32_t value = c.samples[static_cast<size_t>(c.separate ? plane : s)];
                        uint8_t* at = &row[(static_cast<size_t>(x) * perPlane + s) * bytes];
                        if (bytes == 1) {
                            *at = static_cast<uint8_t>(value);
                        } else {
                            const uint16_t wide = static_cast<uint16_t>(value);
                            std::memcpy(at, &wide, 2);
                        }
                    }
                TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane));
            }
    });
}

// `bytes` read whole, in each place a stored picture is drawn in, and as a paste stores it.
std::vector<std::pair<std::string, wxImage>> EveryUse(const Buffer& bytes)
{
    std::vector<std::pair<std::string, wxImage>> uses;
    uses.emplace_back("the whole picture", ImageFromBuffer(bytes));
    for (const Way_t& way : REDUCED_PATHS)
        uses.emplace_back(way.name, ImageFromBuffer(bytes, way.size, way.fit));
    const PictureCopy_t copy = BoundedPictureCopy(bytes, 100000000);
    EXPECT_TRUE(copy.ok) << copy.reason;
    EXPECT_EQ(copy.type, wxBITMAP_TYPE_PNG);
    uses.emplace_back("what a paste stores", ImageFromBuffer(copy.bytes));
    return uses;
}

// A TIFF's alpha is what EXTRASAMPLES calls it, on every photometric and depth: associated
// alpha's colours are made straight, unassociated alpha's kept as stored, and alpha is never
// left out. Each within 2 levels of the straight colours (20, 150, 40), or grey 99, at alpha
// 127 (the pixels PIL and ImageMagick give these files), on every decoding path and in what a paste
// stores.
TEST_F(ImageFromBufferTest, TiffAlphaIsDrawnAsExtraSamplesDescribeIt)
{
    const auto premultiplied = [](uint32_t colour, uint32_t alpha, uint32_t most) {
        return (colour * alpha + most / 2) / most;
    };
    const uint32_t a8 = 127, a16 = 127 * 257;
    const AlphaTiff_t cases[] = {
        {"8-bit grey, unassociated", PHOTOMETRIC_MINISBLACK, 8, EXTRASAMPLE_UNASSALPHA, false, {99, a8}, {99, 99, 99, 127}},
        {"8-bit grey, associated", PHOTOMETRIC_MINISBLACK, 8, EXTRASAMPLE_ASSOCALPHA, false,
         {premultiplied(99, a8, 255), a8}, {99, 99, 99, 127}},
        {"8-bit grey in planes, unassociated", PHOTOMETRIC_MINISBLACK, 8, EXTRASAMPLE_UNASSALPHA, true, {99, a8},
         {99, 99, 99, 127}},
        {"16-bit grey, unassociated", PHOTOMETRIC_MINISBLACK, 16, EXTRASAMPLE_UNASSALPHA, false, {99 * 257, a16},
         {99, 99, 99, 127}},
        {"16-bit grey, associated", PHOTOMETRIC_MINISBLACK, 16, EXTRASAMPLE_ASSOCALPHA, false,
         {premultiplied(99 * 257, a16, 65535), a16}, {99, 99, 99, 127}},
        {"8-bit RGB, unassociated", PHOTOMETRIC_RGB, 8, EXTRASAMPLE_UNASSALPHA, false, {20, 150, 40, a8},
         {20, 150, 40, 127}},
        {"8-bit RGB, associated", PHOTOMETRIC_RGB, 8, EXTRASAMPLE_ASSOCALPHA, false,
         {premultiplied(20, a8, 255), premultiplied(150, a8, 255), premultiplied(40, a8, 255), a8}, {20, 150, 40, 127}},
        {"8-bit RGB in planes, associated", PHOTOMETRIC_RGB, 8, EXTRASAMPLE_ASSOCALPHA, true,
         {premultiplied(20, a8, 255), premultiplied(150, a8, 255), premultiplied(40, a8, 255), a8}, {20, 150, 40, 127}},
        {"16-bit RGB, unassociated", PHOTOMETRIC_RGB, 16, EXTRASAMPLE_UNASSALPHA, false,
         {20 * 257, 150 * 257, 40 * 257, a16}, {20, 150, 40, 127}},
        {"16-bit RGB, associated", PHOTOMETRIC_RGB, 16, EXTRASAMPLE_ASSOCALPHA, false,
         {premultiplied(20 * 257, a16, 65535), premultiplied(150 * 257, a16, 65535), premultiplied(40 * 257, a16, 65535),
          a16},
         {20, 150, 40, 127}},
        {"8-bit palette, unassociated", PHOTOMETRIC_PALETTE, 8, EXTRASAMPLE_UNASSALPHA, false, {1, a8},
         {20, 150, 40, 127}},
        // Inks: (20, 150, 40) is 235, 105, 215 and no black.
        {"8-bit CMYK, unassociated", PHOTOMETRIC_SEPARATED, 8, EXTRASAMPLE_UNASSALPHA, false, {235, 105, 215, 0, a8},
         {20, 150, 40, 127}},
        {"8-bit CMYK, associated", PHOTOMETRIC_SEPARATED, 8, EXTRASAMPLE_ASSOCALPHA, false,
         {premultiplied(235, a8, 255), premultiplied(105, a8, 255), premultiplied(215, a8, 255), 0, a8},
         {20, 150, 40, 127}},
    };
    Limit("100000000");
    for (const AlphaTiff_t& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer bytes = Bytes(WriteAlphaTiff(c, 40, 30));
        for (const auto& [use, image] : EveryUse(bytes)) {
            SCOPED_TRACE(use);
            ASSERT_TRUE(image.IsOk()) << ReadWholeFile(m_log);
            ASSERT_TRUE(image.HasAlpha());
            for (const wxPoint at : {wxPoint(0, 0), wxPoint(image.GetWidth() / 2, image.GetHeight() / 2),
                                     wxPoint(image.GetWidth() - 1, image.GetHeight() - 1)}) {
                EXPECT_NEAR(image.GetRed(at.x, at.y), c.shown.red, 2);
                EXPECT_NEAR(image.GetGreen(at.x, at.y), c.shown.green, 2);
                EXPECT_NEAR(image.GetBlue(at.x, at.y), c.shown.blue, 2);
                EXPECT_NEAR(image.GetAlpha(at.x, at.y), c.shown.alpha, 1);
            }
        }
    }
}

// A TIFF's Orientation turns it as EXIF's turns a camera's picture, 5 to 8 included (turned a
// quarter, the sides swapped), on every decoding path and in what a paste stores: each shown pixel is
// the stored one the tag puts there.
TEST_F(ImageFromBufferTest, EveryTiffOrientationIsShownAsTheTagAsks)
{
    const int width = 120, height = 90;
    // Stored pixel (x, y): red along the row, green down the rows, blue a checker of 30.
    const auto stored = [](int x, int y) {
        return Rgba_t{x * 2, y * 2, ((x / 30 + y / 30) % 2) * 200, 255};
    };
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba_t p = stored(x, y);
            rgba.insert(rgba.end(), {static_cast<uint8_t>(p.red), static_cast<uint8_t>(p.green),
                                     static_cast<uint8_t>(p.blue), 255});
        }
    Limit("100000000");
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // LayoutTiff stores its pixels as the picture shows them for 1 to 4: written here as
        // they are stored, whatever the tag.
        const std::string bytes = craftedpictures::WriteTiff("w", [&](TIFF* tiff) {
            craftedpictures::SetRgbTags(tiff, width, height, 3);
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
            std::vector<uint8_t> row(3 * static_cast<size_t>(width));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    std::memcpy(&row[3 * static_cast<size_t>(x)], &rgba[4 * (static_cast<size_t>(y) * width + x)], 3);
                TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
            }
        });
        const bool turned = orientation >= 5;
        const int shownWidth = turned ? height : width, shownHeight = turned ? width : height;
        // The stored pixel shown at (u, v), as EXIF defines each value.
        const auto shownAt = [&](int u, int v) {
            switch (orientation) {
            case 2: return stored(width - 1 - u, v);
            case 3: return stored(width - 1 - u, height - 1 - v);
            case 4: return stored(u, height - 1 - v);
            case 5: return stored(v, u);
            case 6: return stored(v, height - 1 - u);
            case 7: return stored(width - 1 - v, height - 1 - u);
            case 8: return stored(width - 1 - v, u);
            default: return stored(u, v);
            }
        };
        for (const auto& [use, image] : EveryUse(Bytes(bytes))) {
            SCOPED_TRACE(use);
            ASSERT_TRUE(image.IsOk()) << ReadWholeFile(m_log);
            // The proportions of the turned picture, on every use that keeps them.
            if (use != "an image entry") {
                EXPECT_LE(std::abs(image.GetWidth() * shownHeight - image.GetHeight() * shownWidth),
                      std::max(shownWidth, shownHeight))
                << image.GetWidth() << " x " << image.GetHeight();
            }
            // The middles of the checker's squares.
            for (const auto& [u, v] : {std::pair{15, 15}, std::pair{shownWidth - 16, 15}, std::pair{15, shownHeight - 16},
                                       std::pair{45, 45}}) {
                const int x = u * image.GetWidth() / shownWidth, y = v * image.GetHeight() / shownHeight;
                const Rgba_t expected = shownAt(u, v);
                const int slack = image.GetWidth() == shownWidth ? 0 : 2 * shownWidth / image.GetWidth() + 4;
                EXPECT_NEAR(image.GetRed(x, y), expected.red, slack) << u << "," << v;
                EXPECT_NEAR(image.GetGreen(x, y), expected.green, slack) << u << "," << v;
                EXPECT_NEAR(image.GetBlue(x, y), expected.blue, image.GetWidth() == shownWidth ? 0 : 60)
                    << u << "," << v;
            }
        }
    }
}

// A progressive JPEG of `width` x `height` written a row at a time, no picture held whole:
// CMYK, or RGB of full colour (4:4:4); squares of 64 in two colours, the left half lighter.
std::string StreamedProgressiveJpeg(int width, int height, bool cmyk)
{
    const int components = cmyk ? 4 : 3;
    return craftedpictures::WriteJpegRows(width, height, components, true, true, [&](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            const bool light = x < width / 2, odd = ((x / 64) + (y / 64)) % 2 == 1;
            std::fill_n(row + static_cast<size_t>(x) * components, components,
                        static_cast<uint8_t>(light ? (odd ? 230 : 200) : (odd ? 40 : 20)));
        }
    });
}

// Sound progressive photos within the default pixel limit, whose coefficients and pixels fit
// the reader's limit though the limit's whole count of pixels would not: shown whole, the
// reader's peak memory read (djpeg decodes them in about 500 and 590 MB). Cut short, the
// larger is logged as damaged, as djpeg warns of it.
TEST_F(ImageFromBufferTest, LargeProgressiveJpegsWithinTheLimitAreShownWhole)
{
    const struct {
        const char* name;
        int width, height;
        bool cmyk;
    } photos[] = {
        {"8000 x 8000 CMYK", 8000, 8000, true},
        {"10000 x 10000 of colours 4:4:4", 10000, 10000, false},
    };
    Limit("100000000");
    // A reader to read the peak of.
    ASSERT_TRUE(ImageFromBuffer(Bytes(LayoutTiff({"", COMPRESSION_NONE}, 4, 4, VariedRgba(4, 4, false), false))).IsOk());
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const std::string bytes = StreamedProgressiveJpeg(photo.width, photo.height, photo.cmyk);
        const Buffer stored = Bytes(bytes);
        const size_t before = RefusalLines();
        wxImage image;
        const int64_t peak = ReaderGrowth([&] { image = ImageFromBuffer(stored); });
        ASSERT_TRUE(image.IsOk()) << ReadWholeFile(m_log);
        EXPECT_EQ(RefusalLines(), before);
        EXPECT_EQ(image.GetSize(), wxSize(photo.width, photo.height));
        std::printf("[ reader  ] %s: %zu bytes stored, the reader's peak grew by %lld MB\n", photo.name, bytes.size(),
                    static_cast<long long>(peak >> 20));
        if (!photo.cmyk) {
            EXPECT_NEAR(image.GetRed(photo.width / 4, photo.height / 2), 215, 20);
            EXPECT_NEAR(image.GetRed(3 * photo.width / 4, photo.height / 2), 30, 20);
        }
        image = wxImage();
        if (photo.cmyk)
            continue;
        // Its scans cut short: damaged, in the log's words.
        const size_t refused = RefusalLines();
        EXPECT_FALSE(ImageFromBuffer(Bytes(bytes.substr(0, bytes.size() * 3 / 5))).IsOk());
        EXPECT_EQ(RefusalLines(), refused + 1);
        EXPECT_NE(ReadWholeFile(m_log).find("damaged data: Premature end of JPEG file"), std::string::npos)
            << ReadWholeFile(m_log);
    }
}

}  // namespace
