// Pictures from stored bytes: every saved format decodes, its header's size is read right
// (a limit one pixel short refuses it), and hostile headers give the empty picture with one
// line in the exception log, before the toolkit's loader allocates or asserts anything.
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "tests/Utilities/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <string>

namespace {

Buffer Bytes(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

Buffer Encode(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return Bytes(bytes);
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
    // The toolkit writes no GIF here: two frames of one pixel, which count two.
    const std::string frame("\x21\xf9\x04\x01\0\0\0\0\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 23);
    const Buffer gif = Bytes(std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff", 19) + frame + frame + ";");
    Limit("2");
    const wxImage animation = ImageFromBuffer(gif);
    ASSERT_TRUE(animation.IsOk());
    EXPECT_EQ(wxSize(1, 1), animation.GetSize());
    Limit("1");
    EXPECT_FALSE(ImageFromBuffer(gif).IsOk());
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
        {"GIF whose frames together pass the limit", Gif(20, 20, 10), "1000"},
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

}  // namespace
