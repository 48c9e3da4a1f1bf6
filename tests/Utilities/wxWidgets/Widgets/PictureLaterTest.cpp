// The pool that decodes stored pictures away from the GUI thread: the order it answers in, the
// copies of the bytes it holds, and the GUI thread's own pictures while it is busy.

#include "Utilities/wxWidgets/Widgets/PictureLater.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/mstream.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pooltest {

Buffer Bytes(const std::string& bytes)
{
    Buffer buffer(100u);
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

std::string ToString(const Buffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetDataPtr()), bytes.GetSize());
}

Buffer Encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, type));
    Buffer bytes(100u);
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

Buffer OneColour(int width, int height, wxBitmapType type)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 40, 160, 220);
    return Encoded(image, type);
}

// A 24-bit BMP of `side` x `side` of one colour (`fill` each byte), written byte by byte.
Buffer LargeBmp(uint32_t side, char fill = '\x60')
{
    const uint32_t row = (3 * side + 3) / 4 * 4;
    const uint32_t pixels = row * side;
    std::string bmp = "BM";
    const auto le = [&bmp](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    le(54 + pixels, 4);
    le(0, 4);
    le(54, 4);
    le(40, 4);
    le(side, 4);
    le(side, 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(pixels, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    bmp.append(pixels, fill);
    return Bytes(bmp);
}

// A 262-byte bitmap that the picture reader takes about a second to decode (10000 x 10000 of
// eight planes in runs); `variant` makes each one's bytes its own.
Buffer SlowPicture(int variant)
{
    std::string runs;
    for (int i = 0; i < 100; ++i)
        runs += std::string("\x81", 1) + static_cast<char>(0x55 + variant);
    return Bytes(craftedpictures::Ilbm({{10000, 10000}}, 8, true, true, runs));
}

}  // namespace pooltest

namespace {

using pooltest::LargeBmp;
using pooltest::OneColour;
using pooltest::SlowPicture;

class PictureLaterTest : public testing::Test {
protected:
    // Each place records the turn its answer came in.
    struct Place_t {
        PictureLater picture;
        int came = 0;
        bool ok = false;
    };
    std::unique_ptr<Place_t> Ask(const Buffer& bytes, int side = 16)
    {
        auto place = std::make_unique<Place_t>();
        Place_t* at = place.get();
        EXPECT_TRUE(place->picture.Ask(bytes, wxSize(side, side), ImageFit_t::Inside, [this, at](const wxImage& image) {
            at->came = ++m_answers;
            at->ok = image.IsOk();
        }));
        return place;
    }
    int m_answers = 0;
    ScratchEnvironment m_environment;
};

// A list asked in one turn is answered in its order; a place asked in a later turn (another
// window) comes before the rest of the list, whose pictures are slow; a dropped question is
// never answered and leaves the queue.
TEST_F(PictureLaterTest, TheNewestTurnIsServedFirstAndEachTurnInItsOrder)
{
    // The readers started, so that no start counts in the order.
    ASSERT_TRUE(ImageFromBuffer(OneColour(2, 2, wxBITMAP_TYPE_BMP)).IsOk());
    {
        auto warm = Ask(OneColour(2, 2, wxBITMAP_TYPE_BMP));
        ASSERT_TRUE(guitest::WaitUntil([&] { return warm->came != 0; }, std::chrono::milliseconds(30000)));
    }
    m_answers = 0;
    std::vector<std::unique_ptr<Place_t>> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(Ask(SlowPicture(i)));
    list[3]->picture.Drop();
    guitest::ProcessPendingEvents();
    auto small = Ask(OneColour(1, 1, wxBITMAP_TYPE_BMP));
    auto png = Ask(OneColour(3, 3, wxBITMAP_TYPE_PNG));
    const auto all = [&] {
        for (size_t i = 0; i < list.size(); ++i)
            if (i != 3 && list[i]->came == 0)
                return false;
        return small->came != 0 && png->came != 0;
    };
    ASSERT_TRUE(guitest::WaitUntil(all, std::chrono::milliseconds(60000)));
    EXPECT_TRUE(small->ok);
    EXPECT_TRUE(png->ok);
    // Only the picture the reader had begun comes before the later window's; the program's
    // own formats wait for no reader.
    EXPECT_LE(small->came, 3);
    EXPECT_LT(png->came, list[1]->came);
    EXPECT_LT(small->came, list[1]->came);
    EXPECT_EQ(list[3]->came, 0);
    EXPECT_LT(list[1]->came, list[2]->came);
    EXPECT_LT(list[2]->came, list[4]->came);
}

// Twenty places asking for the same large picture hold one copy of its bytes between them, and
// the GUI thread's own picture (a page's) comes at once while the pool's reader is busy.
TEST_F(PictureLaterTest, OneCopyOfAPictureForEveryQuestionAndTheGuiThreadWaitsForNoneOfThem)
{
    const Buffer large = LargeBmp(3600);
    ASSERT_GT(large.GetSize(), 36u << 20);
    ASSERT_TRUE(ImageFromBuffer(OneColour(2, 2, wxBITMAP_TYPE_BMP)).IsOk());
    std::vector<std::unique_ptr<Place_t>> slow;
    for (int i = 0; i < 4; ++i)
        slow.push_back(Ask(SlowPicture(i)));
    // Once a picture asked after them has come, the first slow one is in the pool's reader.
    auto after = Ask(OneColour(3, 3, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(guitest::WaitUntil([&] { return after->came != 0; }, std::chrono::milliseconds(30000)));
    std::vector<std::unique_ptr<Place_t>> places;
    const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
        for (int i = 0; i < 20; ++i)
            places.push_back(Ask(large, 64));
    });
    EXPECT_LT(cost.growth, 100ll << 20);

    const auto began = std::chrono::steady_clock::now();
    const wxImage page = ImageFromBuffer(OneColour(1, 1, wxBITMAP_TYPE_BMP), wxSize(2048, 2048), ImageFit_t::Inside);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(page.IsOk());
    EXPECT_LT(took, std::chrono::milliseconds(500));

    places.clear();
    slow.clear();
}

// Past the pool's 256 MB of pictures handed to its workers, questions wait for room, never
// refused: distinct large BMPs asked at once (the reader's lane), through a place's copy and
// through shared bytes, and a list of a hundred distinct photo-sized pictures (the program's
// lane), all answered and shown, with no refusal logged; asking copies nothing of shared bytes.
TEST_F(PictureLaterTest, EveryQuestionPastThePoolsBoundWaitsAndIsAnswered)
{
    const std::string log = m_environment.Work() + "/exceptions.log";
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    const std::string photo = pooltest::ToString(OneColour(64, 48, wxBITMAP_TYPE_PNG));
    const struct {
        const char* name;
        int count;
        bool shared;
        // The picture `i`, distinct from the others.
        std::function<Buffer(int)> picture;
    } cases[] = {
        {"16 BMPs of 36 MB, shared", 16, true, [](int i) { return LargeBmp(3500, static_cast<char>(0x20 + i)); }},
        {"8 BMPs of 36 MB, copied by the pool", 8, false, [](int i) { return LargeBmp(3500, static_cast<char>(0x40 + i)); }},
        // What follows a PNG's last chunk is never read: each is 4.5 MB of its own.
        {"100 photos of 4.5 MB, shared", 100, true,
         [&photo](int i) { return pooltest::Bytes(photo + std::string(4500000, static_cast<char>(i))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<const Buffer>> pictures;
        uint64_t total = 0;
        for (int i = 0; i < c.count; ++i) {
            pictures.push_back(std::make_shared<const Buffer>(c.picture(i)));
            total += pictures.back()->GetSize();
        }
        ASSERT_GT(total, 256ull << 20);
        std::vector<std::unique_ptr<Place_t>> places;
        m_answers = 0;
        const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
            for (const std::shared_ptr<const Buffer>& bytes : pictures) {
                auto place = std::make_unique<Place_t>();
                Place_t* at = place.get();
                const auto show = [this, at](const wxImage& image) {
                    at->came = ++m_answers;
                    at->ok = image.IsOk();
                };
                EXPECT_TRUE(c.shared ? place->picture.Ask(bytes, wxSize(64, 64), ImageFit_t::Inside, show)
                                     : place->picture.Ask(*bytes, wxSize(64, 64), ImageFit_t::Inside, show));
                places.push_back(std::move(place));
            }
        });
        if (c.shared) {
            EXPECT_LT(cost.growth, 64ll << 20);
        }
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_answers == c.count; }, std::chrono::milliseconds(240000)))
            << m_answers << " of " << c.count;
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_TRUE(places[i]->ok) << i;
        EXPECT_EQ((PathExists(log) ? ReadWholeFile(log) : "").find("Picture not shown"), std::string::npos);
    }
}

// The memory all this process's picture readers hold now (their resident sets).
uint64_t ReadersResident()
{
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        std::string line, command;
        int parent = -1;
        uint64_t resident = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0)
                command = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("PPid:", 0) == 0)
                parent = std::stoi(line.substr(5));
            else if (line.rfind("VmRSS:", 0) == 0)
                resident = std::stoull(line.substr(6)) * 1024;
        }
        if (parent == getpid() && command.rfind("kyl-picture", 0) == 0)
            bytes += resident;
    }
    return bytes;
}

// Thumbnails of a progressive JPEG whose header announces 10000 x 10000 CMYK pixels over the
// scans of a small picture, with comments that bring its data to a bit a block, as a sound
// picture of that size holds: libjpeg keeps 800 MB of coefficients for each, which the readers
// of every lane take one at a time, never together; each is answered.
TEST_F(PictureLaterTest, TheReadersShareOneBoundOfTheCoefficientsTheyKeep)
{
    ConfigurationManager::WriteString("General", "MaxImagePixels", "100000000");
    const std::string jpeg = craftedpictures::AnnouncingJpeg(10000, 800000);
    const uint64_t coefficients = 4ull * 1250 * 1250 * 128;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> peak{0};
    std::thread sampling([&] {
        while (!done) {
            peak = std::max<uint64_t>(peak, ReadersResident());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Two windows' thumbnails (two turns, each served by a reader of the pool), and a page's
    // picture on a thread of its own (its reader).
    std::vector<std::unique_ptr<Place_t>> places;
    for (int i = 0; i < 20; ++i) {
        places.push_back(Ask(pooltest::Bytes(jpeg + std::string(static_cast<size_t>(i + 1), '\0')), 64));
        if (i == 9)
            guitest::ProcessPendingEvents();
    }
    std::thread page([&] {
        for (int i = 0; i < 3; ++i)
            ImageFromBufferWithin(pooltest::Bytes(jpeg), PicturePlace_t{wxSize(64, 64), ImageFit_t::Inside}, 100000000);
    });
    const bool answered = guitest::WaitUntil([&] { return m_answers == 20; }, std::chrono::milliseconds(240000));
    page.join();
    done = true;
    sampling.join();
    ASSERT_TRUE(answered) << m_answers;
    EXPECT_GT(peak.load(), coefficients / 2) << "the coefficients were never kept";
    EXPECT_LT(peak.load(), coefficients + (300ull << 20)) << "two readers kept them at once";
}

// The program's end, with the pool's reader stopped (SIGSTOP) in the middle of a picture,
// waits for neither: the exchange is cut and the reader killed.
TEST_F(PictureLaterTest, TheEndWaitsForNoStoppedReader)
{
    auto first = Ask(SlowPicture(0));
    ASSERT_TRUE(guitest::WaitUntil([&] { return first->came != 0; }, std::chrono::milliseconds(30000)));
    int reader = -1;
    {
        const PoolPictureReader pool;
        reader = PictureReaderProcess();
    }
    ASSERT_GT(reader, 0);
    auto slow = Ask(SlowPicture(1));
    auto after = Ask(OneColour(3, 3, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(guitest::WaitUntil([&] { return after->came != 0; }, std::chrono::milliseconds(30000)));
    ASSERT_EQ(kill(reader, SIGSTOP), 0);
    const auto began = std::chrono::steady_clock::now();
    PictureLater::StopWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1000));
    // Killed and reaped.
    EXPECT_NE(kill(reader, 0), 0);
    EXPECT_EQ(slow->came, 0);
}

}  // namespace
