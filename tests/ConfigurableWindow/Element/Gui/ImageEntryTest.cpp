// The image entry on the card table's photo field: the control's size, the stored picture
// shown whatever its format (scaled when both dimensions are set, the placeholder otherwise),
// imports through the file dialog and by dropping files (scaled and encoded as configured),
// the confirmed deletion, the refusals of a disabled entry, the own section, the rows and the
// description texts.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>
#include <wx/mstream.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace {

using namespace entrytest;
using CW::ImageEntry;
using CW::NormalGuiElement;

// Opening a window of an entry of the largest size the editor offers: its picture, its bitmap
// and the scaling between them.
constexpr int64_t kLargestEntryGrowth = 160ll << 20;

Buffer Section(int32_t width, int32_t height, int32_t encoding = ImageEntry::ENCODING_BMP, uint8_t editable = 1,
               uint32_t version = ImageEntry::VERSION)
{
    Buffer section(100u);
    section << version << width << height << editable << encoding;
    return section;
}

// A picture of `width` x `height` encoded as `type`.
Buffer Encoded(int width, int height, wxBitmapType type)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 40, 40);
    wxMemoryOutputStream stream;
    EXPECT_TRUE(image.SaveFile(stream, type));
    Buffer bytes(100u);
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

Buffer PhotoOf(const std::string& bytes)
{
    Buffer photo(100u);
    photo.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return photo;
}

// A photo of 262 bytes that the toolkit's reader, in the picture reader, takes about a second
// to decode: a 10000 x 10000 bitmap of eight planes in runs.
Buffer SlowPhoto()
{
    std::string runs;
    for (int i = 0; i < 100; ++i)
        runs += std::string("\x81\x55", 2);
    return PhotoOf(craftedpictures::Ilbm({{10000, 10000}}, 8, true, true, runs));
}

std::string Magic(const Buffer& bytes, uint32_t count)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetDataPtr()), std::min(count, bytes.GetSize()));
}

class ImageEntryTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("image-entry-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        EntryTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    // A file of the folder holding a `width` x `height` PNG picture (or `text` when given).
    std::string File(const char* name, int width, int height, const char* text = nullptr)
    {
        const std::string path = (folder / name).string();
        if (text != nullptr) {
            FILE* out = std::fopen(path.c_str(), "wb");
            std::fputs(text, out);
            std::fclose(out);
        } else {
            EXPECT_TRUE(wxImage(width, height).SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        }
        return path;
    }
    DbId CardWithPhoto(const Buffer& bytes)
    {
        ConfigurableWindowDataAccess record(kCards, DbId(DbId::NEW_ID), false);
        record.SetBufferEntries(bytes, kPhoto.Sub(), kPhoto.Index());
        record.Save(true, false);
        return record.GetConfigurableWindowData();
    }
    Buffer Photo() { return Record().GetBufferEntries(kPhoto.Sub(), kPhoto.Index()); }
    // The stored card's photo (the database's, not a record access's).
    Buffer StoredPhoto()
    {
        return ConfigurableWindowDataAccess(kCards, card, true).GetBufferEntries(kPhoto.Sub(), kPhoto.Index());
    }
    // What `entry` shows once its picture has come (pictures are decoded away from the GUI
    // thread).
    static wxSize Shown(ImageEntry& entry)
    {
        EXPECT_TRUE(Decoded({&entry}));
        return entry.GetBitmap().GetSize();
    }
    // What `entry` shows of a picture of `own` size (`placeholder`: its placeholder's): a
    // picture of a configured size as it is, else fitted in the room the layout gave it.
    static wxSize Fitted(ImageEntry& entry, const wxSize& own, bool placeholder = false)
    {
        const ImageEntry::Parameters_t& parameters = entry.GetEntryParameters();
        if (!placeholder && parameters.width > 0 && parameters.height > 0)
            return own;
        return PicturePlace_t{entry.GetSize()}.Target(own.x, own.y);
    }
    static bool Decoded(const std::vector<ImageEntry*>& entries,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
    {
        return guitest::WaitUntil(
            [&] { return std::none_of(entries.begin(), entries.end(), [](ImageEntry* e) { return e->PictureAwaited(); }); },
            limit);
    }
    // Opens `window` on `record` and waits until its pictures have come.
    bool OpenDecoded(const CW::WindowId& window, const DbId& record)
    {
        return Open(window, record) != nullptr && Decoded(All<ImageEntry>());
    }
    // Chooses the menu's item; an import it starts has come once it returns.
    static void Menu(ImageEntry& entry, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&entry);
        entry.ProcessWindowEvent(event);
        Imported(entry);
    }
    static void Imported(ImageEntry& entry)
    {
        EXPECT_TRUE(guitest::WaitUntil([&] { return !entry.ImportAwaited(); }, std::chrono::milliseconds(30000)));
    }

    void ExpectCraftedPhotosCostABoundedAmount(const Buffer& section, const wxSize& drawn);

    std::filesystem::path folder;
};

TEST_F(ImageEntryTest, TheStoredPictureIsShownInAnyFormatAtTheConfiguredSize)
{
    const struct {
        const char* name;
        int32_t width, height;
        wxSize control;
        wxSize shown;  // of the stored 20 x 10 picture
    } sizes[] = {
        {"libre", 0, 0, wxSize(16, 16), wxSize(20, 10)},
        {"largeur seule", 100, 0, wxSize(100, 16), wxSize(20, 10)},
        {"fixe", 40, 30, wxSize(40, 30), wxSize(40, 30)},
    };
    for (const auto& s : sizes)
        AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob(s.name, Section(s.width, s.height)));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kNotes, Blob("sur texte", Section(0, 0)));
    const struct {
        const char* what;
        Buffer bytes;
        bool decodable;
    } records[] = {
        {"PNG written by other means", Encoded(20, 10, wxBITMAP_TYPE_PNG), true},
        {"JPEG", Encoded(20, 10, wxBITMAP_TYPE_JPEG), true},
        {"no picture", [] { Buffer b(100u); b.PushPod(5, "abcde"); return b; }(), false},
        {"empty", Buffer(100u), false},
    };
    for (const auto& r : records) {
        ASSERT_NE(Open(kOrdinary, CardWithPhoto(r.bytes)), nullptr) << r.what;
        const std::vector<ImageEntry*> entries = All<ImageEntry>();
        ASSERT_EQ(entries.size(), 3u) << r.what << ": a text field takes no image entry";
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->GetMinSize(), sizes[i].control) << r.what << ", " << sizes[i].name;
            // Within the room the layout gives the control, the placeholder too.
            EXPECT_EQ(Shown(*entries[i]), Fitted(*entries[i], r.decodable ? sizes[i].shown : wxSize(32, 32), !r.decodable))
                << r.what << ", " << sizes[i].name;
        }
        EXPECT_FALSE(Record().IsModified()) << r.what;
        EXPECT_TRUE(Photo() == r.bytes) << r.what;
        if (&r == &records[0])
            dialoganswers::Screenshot(frame, "image-entries");
    }
}

// An entry of the picture's own size (0 x 0) shows a portrait photo within the room the layout
// gives it: the control keeps the size its sizer gave it, over no other control, the picture
// fitted inside with its proportions; given more room, the picture follows it. An entry of a
// configured size beside it shows its picture at that size.
TEST_F(ImageEntryTest, APictureOfItsOwnSizeIsShownWithinTheRoomTheLayoutGivesIt)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("fixe", Section(40, 30)));
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Encoded(1536, 2048, wxBITMAP_TYPE_JPEG))));
    const std::vector<ImageEntry*> entries = All<ImageEntry>();
    ASSERT_EQ(entries.size(), 2u);
    ImageEntry& free = *entries[0];
    wxWindow* parent = free.GetParent();
    const wxSize room = free.GetSize();
    // What the layout gives it, laid out again now that the picture is in.
    parent->Layout();
    EXPECT_EQ(free.GetSize(), room);
    EXPECT_LT(room.y, 2048);
    const wxSize shown = free.GetBitmap().GetSize();
    EXPECT_LE(shown.x, room.x);
    EXPECT_LE(shown.y, room.y);
    EXPECT_LE(std::abs(shown.x * 2048 - shown.y * 1536), 2048) << shown.x << " x " << shown.y;
    for (wxWindow* other : parent->GetChildren()) {
        if (other != &free && other->IsShown()) {
            EXPECT_FALSE(free.GetRect().Intersects(other->GetRect())) << other->GetName();
        }
    }
    EXPECT_EQ(Shown(*entries[1]), wxSize(40, 30));
    // More room: a larger picture, its proportions kept.
    free.SetSize(wxSize(300, 300));
    EXPECT_EQ(free.GetSize(), wxSize(300, 300));
    EXPECT_EQ(free.GetBitmap().GetSize(), wxSize(225, 300));
    dialoganswers::Screenshot(frame, "image-entry-portrait");
}

// Five photos that take the picture reader about a second each: the window opens at once, each
// entry showing its placeholder, and answers a key typed while they decode; the page path,
// which must have its picture, gets it meanwhile; then every photo comes. A window closed
// while its photos decode is never touched by them, and the next window's photos come.
TEST_F(ImageEntryTest, SlowPhotosLeaveTheWindowAnsweringKeysAndComeWhenDecoded)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    for (const char* name : {"un", "deux", "trois", "quatre", "cinq"})
        AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob(name, Section(100, 100)));
    const DbId slow = CardWithPhoto(SlowPhoto());
    // The first window pays for what every window shares (the reader started).
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Encoded(20, 10, wxBITMAP_TYPE_BMP))));

    ASSERT_NE(Open(kOrdinary, slow), nullptr);
    const std::vector<ImageEntry*> entries = All<ImageEntry>();
    ASSERT_EQ(entries.size(), 5u);
    for (ImageEntry* entry : entries) {
        EXPECT_TRUE(entry->PictureAwaited());
        EXPECT_EQ(entry->GetBitmap().GetSize(), wxSize(32, 32));
    }
    wxTextCtrl* name = Only<CW::TextEntry>();
    ASSERT_NE(name, nullptr);
    // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
    wxUIActionSimulator keys;
    keys.MouseMove(name->GetScreenRect().GetPosition() + wxPoint(5, 5));
    name->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == name; }));
    keys.Char('k');
    // The window answers within 100 ms; 500 ms holds on a loaded test machine.
    EXPECT_TRUE(guitest::WaitUntil([&] { return name->GetValue().EndsWith("k"); }, std::chrono::milliseconds(500)))
        << name->GetValue();
    EXPECT_TRUE(entries.back()->PictureAwaited()) << "the key was answered once the photos had come";
    EXPECT_EQ(entries.back()->GetBitmap().GetSize(), wxSize(32, 32));

    const std::string page =
        S(Configuration::GetStringValue(Record(), Configuration::ImageFieldType, kPhoto.Sub(), kPhoto.Index(), 1));
    EXPECT_NE(page.find("<img src=\"file://"), std::string::npos) << page;

    EXPECT_TRUE(Decoded(entries, std::chrono::milliseconds(60000)));
    for (ImageEntry* entry : entries)
        EXPECT_EQ(entry->GetBitmap().GetSize(), wxSize(100, 100));

    ASSERT_NE(Open(kOrdinary, slow), nullptr);
    Close();
    ASSERT_TRUE(OpenDecoded(kOrdinary, slow));
    for (ImageEntry* entry : All<ImageEntry>())
        EXPECT_EQ(entry->GetBitmap().GetSize(), wxSize(100, 100));
}

// The page path waits for its pictures: one that takes long shows the wait dialog, the
// windows taking no input meanwhile, and the page still gets it; a quick one shows nothing.
TEST_F(ImageEntryTest, APageOfSlowPhotosShowsTheWaitDialogAndGivesThePage)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    const struct {
        const char* what;
        Buffer photo;
        bool waits;
    } cases[] = {
        {"a quick photo", Encoded(20, 10, wxBITMAP_TYPE_PNG), false},
        {"a slow photo", PhotoOf(craftedpictures::PastThePageWait()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(kOrdinary, CardWithPhoto(c.photo)), nullptr);
        wxWindow* window = wxGetTopLevelParent(Only<CW::TextEntry>());
        ASSERT_NE(window, nullptr);
        bool shown = false, disabled = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* top : wxTopLevelWindows) {
                if (auto* dialog = dynamic_cast<WaitDialog*>(top); dialog != nullptr && dialog->IsShown()) {
                    shown = true;
                    disabled = disabled || !window->IsEnabled();
                }
            }
        });
        watch.Start(50);
        const auto began = std::chrono::steady_clock::now();
        const std::string page =
            S(Configuration::GetStringValue(Record(), Configuration::ImageFieldType, kPhoto.Sub(), kPhoto.Index(), 1));
        watch.Stop();
        EXPECT_NE(page.find("<img src=\"file://"), std::string::npos) << page;
        EXPECT_EQ(shown, c.waits) << "the page's picture took "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()
                                  << " ms";
        EXPECT_EQ(disabled, c.waits);
        EXPECT_TRUE(window->IsEnabled());
        Close();
    }
}

// Cards whose photo is a picture crafted to cost its library as much as it can, with the
// pixel limit as it is and raised, in an entry of `section`: shown no larger than `drawn`, or
// as the placeholder, and the window opens within the bounds of memory and time.
void ImageEntryTest::ExpectCraftedPhotosCostABoundedAmount(const Buffer& section, const wxSize& drawn)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("photo", section));
    // The first window pays for what every window shares.
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Encoded(20, 10, wxBITMAP_TYPE_PNG))));
    for (const craftedpictures::Picture_t& picture : craftedpictures::All()) {
        const Buffer bytes = craftedpictures::Stored(picture);
        const DbId photo = CardWithPhoto(bytes);
        for (const char* limit : craftedpictures::PIXEL_LIMITS) {
            SCOPED_TRACE(picture.name + " within " + limit);
            ConfigurationManager::WriteString("General", "MaxImagePixels", limit);
            bool opened = false;
            const craftedpictures::Cost_t cost =
                craftedpictures::Measure([&] { opened = OpenDecoded(kOrdinary, photo); });
            ASSERT_TRUE(opened);
            ImageEntry* entry = Only<ImageEntry>();
            ASSERT_NE(entry, nullptr);
            EXPECT_LE(Shown(*entry).x, drawn.x);
            EXPECT_LE(Shown(*entry).y, drawn.y);
            craftedpictures::ExpectBounded(cost, picture);
        }
    }
}

TEST_F(ImageEntryTest, CraftedPhotosCostABoundedAmountInAnEntryOfFixedSize)
{
    ExpectCraftedPhotosCostABoundedAmount(Section(400, 300), wxSize(400, 300));
}

TEST_F(ImageEntryTest, CraftedPhotosCostABoundedAmountInAnEntryOfThePicturesSize)
{
    ExpectCraftedPhotosCostABoundedAmount(Section(0, 0), wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE));
}

// A width or height outside what the layout editor offers (a row a peer or a patch wrote) is
// read as the nearer bound on every path a picture is brought to it, and the size is within
// "MaxImagePixels" as a picture is: a small photo in an entry stored as 20000 x 20000 costs
// what one in an entry of 2048 x 2048 does.
TEST_F(ImageEntryTest, AStoredSizeIsBoundedAsThePictureIs)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("immense", Section(20000, 20000)));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("largeur", Section(2048, -7)));
    const DbId photo = CardWithPhoto(Encoded(64, 64, wxBITMAP_TYPE_PNG));
    // The first window pays for what every window shares.
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Buffer(100u))));
    bool shown = false;
    const craftedpictures::Cost_t cost = craftedpictures::Measure([&] { shown = OpenDecoded(kOrdinary, photo); });
    ASSERT_TRUE(shown);
    std::vector<ImageEntry*> entries = All<ImageEntry>();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->GetMinSize(), wxSize(2048, 2048));
    EXPECT_EQ(Shown(*entries[0]), wxSize(2048, 2048));
    EXPECT_EQ(entries[1]->GetMinSize(), wxSize(2048, ImageEntry::DEFAULT_SIDE));
    EXPECT_EQ(Shown(*entries[1]), Fitted(*entries[1], wxSize(64, 64)));
    EXPECT_LE(cost.growth, kLargestEntryGrowth);

    // Imported at the bound; with one side the picture's own, refused past the pixel limit.
    wxTEST_DIALOG(Menu(*entries[0], ImageEntry::ChangeMenuId()), guitest::ChooseFile(File("un.png", 30, 20)));
    EXPECT_EQ(ImageFromBuffer(Photo()).GetSize(), wxSize(2048, 2048));
    const std::string tall = File("haute.png", 30, 600);
    ConfigurationManager::WriteString("General", "MaxImagePixels", "1000000");
    const Buffer before = Photo();
    std::vector<std::string> messages;
    wxTEST_DIALOG(Menu(*entries[1], ImageEntry::ChangeMenuId()), guitest::ChooseFile(tall),
                  dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Cette image ne peut pas etre importee !"});
    EXPECT_TRUE(Photo() == before);
    ConfigurationManager::WriteString("General", "MaxImagePixels", "1300000");
    wxTEST_DIALOG(Menu(*entries[1], ImageEntry::ChangeMenuId()), guitest::ChooseFile(tall));
    EXPECT_EQ(ImageFromBuffer(Photo()).GetSize(), wxSize(2048, 600));

    // A place that passes the limit shows the placeholder, as a picture that passes it does
    // (the card, saved as the window closed, holds the last import).
    ConfigurationManager::WriteString("General", "MaxImagePixels", "4000000");
    ASSERT_NE(Open(kOrdinary, photo), nullptr);
    entries = All<ImageEntry>();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Shown(*entries[0]), Fitted(*entries[0], wxSize(32, 32), true));
    EXPECT_EQ(Shown(*entries[1]), Fitted(*entries[1], wxSize(2048, 600)));
}

TEST_F(ImageEntryTest, AnImportIsScaledAndEncodedAsConfiguredAndShownOnce)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("bmp largeur", Section(100, 0)));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto,
             Blob("jpeg fixe", Section(40, 30, ImageEntry::ENCODING_JPEG)));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0, 7)));
    const std::string picture = File("photo.png", 400, 300);
    const struct {
        const char* what;
        const char* magic;
        wxSize stored;
        wxSize shownBy[3];
    } cases[] = {
        {"PNG at 100 x its own height", "\x89PNG", wxSize(100, 300),
         {wxSize(100, 300), wxSize(40, 30), wxSize(100, 300)}},
        {"JPEG at 40 x 30", "\xFF\xD8\xFF", wxSize(40, 30), {wxSize(40, 30), wxSize(40, 30), wxSize(40, 30)}},
        {"another encoding value: PNG at its own size", "\x89PNG", wxSize(400, 300),
         {wxSize(400, 300), wxSize(40, 30), wxSize(400, 300)}},
    };
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    const std::vector<ImageEntry*> entries = All<ImageEntry>();
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        // Through "Changer" and its file dialog.
        wxTEST_DIALOG(Menu(*entries[i], ImageEntry::ChangeMenuId()), guitest::ChooseFile(picture));
        const Buffer stored = Photo();
        EXPECT_EQ(Magic(stored, static_cast<uint32_t>(std::strlen(c.magic))), c.magic) << c.what;
        EXPECT_EQ(ImageFromBuffer(stored).GetSize(), c.stored) << c.what;
        for (size_t j = 0; j < 3; ++j)
            EXPECT_EQ(Shown(*entries[j]), Fitted(*entries[j], c.shownBy[j])) << c.what << ", entry " << j;
    }
    EXPECT_TRUE(Record().IsModified());
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(ImageFromBuffer(StoredPhoto()).GetSize(), wxSize(400, 300));

    // A cancelled dialog (opened by a double click), and a file that is no picture, change nothing.
    const Buffer before = Photo();
    wxMouseEvent doubleClick(wxEVT_LEFT_DCLICK);
    doubleClick.SetEventObject(entries[0]);
    wxTEST_DIALOG(entries[0]->ProcessWindowEvent(doubleClick), guitest::ChooseFile(picture, wxID_CANCEL));
    std::vector<std::string> messages;
    wxTEST_DIALOG((entries[0]->ChangeImage(), Imported(*entries[0])),
                  guitest::ChooseFile(File("notes.txt", 0, 0, "pas une image")),
                  dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Cette image ne peut pas etre importee !"});
    EXPECT_TRUE(Photo() == before);
}

// A picture of more pixels than "MaxImagePixels" is imported as a pasted one is stored: reduced
// within the limit, its proportions kept, then brought to the entry's size; one within it is
// imported at its own size, and data that is no picture is still refused once.
// An imported TIFF of associated alpha, turned a quarter by its Orientation (6), is stored as
// it shows: turned, its colours straight, its alpha kept.
TEST_F(ImageEntryTest, AnImportedTiffIsStoredTurnedWithItsStraightColours)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    const int width = 40, height = 30;
    const std::string tiff = craftedpictures::WriteTiff("w", [&](TIFF* out) {
        craftedpictures::SetRgbTags(out, width, height, 4);
        TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
        const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, extra);
        // (20, 150, 40) at alpha 127, premultiplied; the stored first row's first half black.
        std::vector<uint8_t> row;
        for (int y = 0; y < height; ++y) {
            row.clear();
            for (int x = 0; x < width; ++x) {
                if (y == 0 && x < width / 2)
                    row.insert(row.end(), {0, 0, 0, 255});
                else
                    row.insert(row.end(), {10, 75, 20, 127});
            }
            TIFFWriteScanline(out, row.data(), static_cast<uint32_t>(y), 0);
        }
    });
    const std::string path = (folder / "turned.tiff").string();
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(tiff.data(), 1, tiff.size(), out);
        std::fclose(out);
    }
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    wxTEST_DIALOG(Menu(*entry, ImageEntry::ChangeMenuId()), guitest::ChooseFile(path));
    const wxImage stored = ImageFromBuffer(Photo());
    ASSERT_TRUE(stored.IsOk());
    ASSERT_EQ(stored.GetSize(), wxSize(height, width));
    ASSERT_TRUE(stored.HasAlpha());
    // The stored first row is the shown last column, its first half on top.
    EXPECT_EQ(stored.GetAlpha(height - 1, 0), 255);
    EXPECT_EQ(stored.GetGreen(height - 1, 0), 0);
    EXPECT_EQ(stored.GetAlpha(height - 1, width - 1), 127);
    for (const wxPoint at : {wxPoint(0, 0), wxPoint(height / 2, width / 2), wxPoint(height - 2, width - 1)}) {
        EXPECT_NEAR(stored.GetRed(at.x, at.y), 20, 2);
        EXPECT_NEAR(stored.GetGreen(at.x, at.y), 150, 2);
        EXPECT_NEAR(stored.GetBlue(at.x, at.y), 40, 2);
        EXPECT_EQ(stored.GetAlpha(at.x, at.y), 127);
    }
}

TEST_F(ImageEntryTest, AnImportPastThePixelLimitIsReducedWithinItAsAPasteIs)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    constexpr uint64_t kLimit = 1000000;
    ConfigurationManager::WriteString("General", "MaxImagePixels", std::to_string(kLimit).c_str());
    const struct {
        const char* name;
        wxBitmapType type;
        wxSize picture;
        bool reduced;
    } cases[] = {
        {"loin.png", wxBITMAP_TYPE_PNG, wxSize(1500, 1000), true},
        {"loin.jpg", wxBITMAP_TYPE_JPEG, wxSize(1500, 1000), true},
        {"loin.bmp", wxBITMAP_TYPE_BMP, wxSize(1500, 1000), true},
        {"presque.png", wxBITMAP_TYPE_PNG, wxSize(1100, 1001), true},
        {"juste.png", wxBITMAP_TYPE_PNG, wxSize(1000, 1000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        wxImage picture(c.picture);
        picture.SetRGB(wxRect(c.picture), 30, 90, 160);
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path), c.type));
        {
            guitest::NoDialog quiet;
            EXPECT_TRUE(entry->ImportImage(wxString::FromUTF8(path)));
            Imported(*entry);
        }
        const wxImage stored = ImageFromBuffer(Photo());
        ASSERT_TRUE(stored.IsOk());
        const uint64_t pixels = static_cast<uint64_t>(stored.GetWidth()) * static_cast<uint64_t>(stored.GetHeight());
        if (c.reduced) {
            EXPECT_LE(pixels, kLimit);
            EXPECT_GT(pixels, kLimit * 9 / 10) << "reduced no more than the limit asks";
            EXPECT_NEAR(static_cast<double>(stored.GetWidth()) / stored.GetHeight(),
                        static_cast<double>(c.picture.x) / c.picture.y, 0.01);
        } else {
            EXPECT_EQ(stored.GetSize(), c.picture);
        }
        EXPECT_NEAR(stored.GetRed(stored.GetWidth() / 2, stored.GetHeight() / 2), 30, 4);
    }
    const Buffer before = Photo();
    std::vector<std::string> messages;
    wxTEST_DIALOG((entry->ImportImage(wxString::FromUTF8(File("notes.txt", 0, 0, "pas une image"))), Imported(*entry)),
                  dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Cette image ne peut pas etre importee !"});
    EXPECT_TRUE(Photo() == before);
}

// A photo of the largest stored size whose pixels do not compress (its encoding as PNG takes
// the most time an import's does) is encoded while the window answers its events: no tick of
// a 10 ms timer waits long for the GUI thread (the encoding on it took seconds), and the
// record holds the picture once it comes.
TEST_F(ImageEntryTest, AnImportIsEncodedWhileTheWindowAnswersItsEvents)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    wxImage noise(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE);
    uint32_t seed = 12345;
    unsigned char* data = noise.GetData();
    for (size_t i = 0; i < 3u * LARGEST_SHOWN_SIDE * LARGEST_SHOWN_SIDE; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data[i] = static_cast<unsigned char>(seed >> 24);
    }
    const std::string path = (folder / "bruit.png").string();
    ASSERT_TRUE(noise.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));

    wxTimer ticks;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    {
        guitest::NoDialog quiet;
        ASSERT_TRUE(entry->ImportImage(wxString::FromUTF8(path)));
        last = std::chrono::steady_clock::now();
        ticks.Start(10);
        Imported(*entry);
        ticks.Stop();
    }
    EXPECT_LT(longest, std::chrono::milliseconds(2000));
    const Buffer stored = Photo();
    EXPECT_EQ(Magic(stored, 4), "\x89PNG");
    const wxImage back = ImageFromBuffer(stored);
    ASSERT_EQ(back.GetSize(), noise.GetSize());
    EXPECT_EQ(std::memcmp(back.GetData(), noise.GetData(), 3u * LARGEST_SHOWN_SIDE * LARGEST_SHOWN_SIDE), 0);
}

// A file of a few bytes that announces a picture of the whole pixel limit (a TGA of 10000 x
// 10000 with 16 bytes of pixels, 34 bytes, which the toolkit's reader fills): imported, it is decoded in the picture reader at
// what the entry stores, the window answering a key meanwhile, and stored as a compressed
// picture within what a screen shows, not as a bitmap of its pixels.
TEST_F(ImageEntryTest, AnImportOfAFewBytesAnnouncingManyPixelsCostsWhatItStores)
{
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    std::string tga("\0\0\x02", 3);
    tga += std::string(9, '\0') + std::string("\x10\x27\x10\x27\x18\0", 6);
    for (int i = 0; i < 4; ++i)
        tga += "\x10\x20\x30\x40";
    ASSERT_EQ(tga.size(), 34u);
    const std::string path = (folder / "petite.tga").string();
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(tga.data(), 1, tga.size(), out);
        std::fclose(out);
    }
    // The first window pays for what every window shares (the readers started).
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Encoded(20, 10, wxBITMAP_TYPE_BMP))));
    ASSERT_TRUE(ImageFromBuffer(Encoded(2, 2, wxBITMAP_TYPE_BMP)).IsOk());
    ImageEntry* entry = Only<ImageEntry>();
    wxTextCtrl* name = Only<CW::TextEntry>();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(name, nullptr);
    wxUIActionSimulator keys;
    keys.MouseMove(name->GetScreenRect().GetPosition() + wxPoint(5, 5));
    name->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == name; }));

    const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
        guitest::NoDialog quiet;
        EXPECT_TRUE(entry->ImportImage(wxString::FromUTF8(path)));
        keys.Char('k');
        EXPECT_TRUE(guitest::WaitUntil([&] { return name->GetValue().EndsWith("k"); }, std::chrono::milliseconds(500)))
            << name->GetValue();
        Imported(*entry);
    });
    EXPECT_LE(cost.growth, craftedpictures::READER_GROWTH);
    const Buffer stored = Photo();
    EXPECT_EQ(Magic(stored, 4), "\x89PNG");
    EXPECT_LT(stored.GetSize(), 1u << 20);
    EXPECT_EQ(ImageFromBuffer(stored).GetSize(), wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE));
}

// An imported photo is held once while it is decoded: the file read into its buffer a piece at
// a time, and that buffer shared with the pool, never copied there.
TEST_F(ImageEntryTest, AnImportedPhotoIsHeldOnceWhileItIsDecoded)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("libre", Section(0, 0)));
    // A 24-bit BMP of 6000 x 4000 (72 MB), written row by row: decoded whole in the reader.
    constexpr uint32_t width = 6000, height = 4000, row = width * 3, pixels = row * height;
    const std::string path = (folder / "grande.bmp").string();
    {
        std::string header = "BM";
        const auto le = [&header](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                header += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{
                 {54 + pixels, 4}, {0, 4}, {54, 4}, {40, 4}, {width, 4}, {height, 4}, {1, 2}, {24, 2}, {0, 4},
                 {pixels, 4}, {2835, 4}, {2835, 4}, {0, 4}, {0, 4}})
            le(value, bytes);
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(header.data(), 1, header.size(), out);
        const std::string line(row, '\x60');
        for (uint32_t y = 0; y < height; ++y)
            std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
    }
    ASSERT_TRUE(OpenDecoded(kOrdinary, CardWithPhoto(Encoded(20, 10, wxBITMAP_TYPE_BMP))));
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
        guitest::NoDialog quiet;
        EXPECT_TRUE(entry->ImportImage(wxString::FromUTF8(path)));
        Imported(*entry);
    });
    // The file once, and what the entry stores (a picture within what a screen shows).
    EXPECT_LT(cost.growth, static_cast<int64_t>(pixels) * 3 / 2);
    const Buffer stored = Photo();
    EXPECT_EQ(Magic(stored, 4), "\x89PNG");
    EXPECT_EQ(ImageFromBuffer(stored).GetSize(), wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE * 2 / 3));
}

TEST_F(ImageEntryTest, ADropImportsTheFirstFileOnlyAndDeletionAsksFirst)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("photo", Section(0, 0)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    auto* target = dynamic_cast<ImageEntry::DropTarget*>(entry->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString::FromUTF8(File("un.png", 30, 20)));
    files.Add(wxString::FromUTF8(File("deux.png", 50, 60)));
    files.Add(wxString::FromUTF8(File("trois.png", 70, 80)));
    {
        guitest::NoDialog quiet;
        EXPECT_TRUE(target->OnDropFiles(1, 1, files));
        Imported(*entry);
    }
    EXPECT_EQ(ImageFromBuffer(Photo()).GetSize(), wxSize(30, 20));
    EXPECT_EQ(Shown(*entry), Fitted(*entry, wxSize(30, 20)));
    EXPECT_FALSE(target->OnDropFiles(1, 1, wxArrayString()));

    // No keeps the picture; Yes empties the field and the placeholder shows.
    std::vector<std::string> messages;
    wxTEST_DIALOG(Menu(*entry, ImageEntry::DeleteMenuId()), dialoganswers::Answer(wxID_NO, &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"Voulez-vous vraiment supprimer l'image ?"});
    EXPECT_EQ(ImageFromBuffer(Photo()).GetSize(), wxSize(30, 20));
    wxTEST_DIALOG(Menu(*entry, ImageEntry::DeleteMenuId()), dialoganswers::Answer(wxID_YES));
    EXPECT_EQ(Photo().GetSize(), 0u);
    EXPECT_EQ(Shown(*entry), Fitted(*entry, wxSize(32, 32), true));
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(StoredPhoto().GetSize(), 0u);
}

TEST_F(ImageEntryTest, ADisabledEntryRefusesEveryChange)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("photo", Section(0, 0)));
    const Buffer picture = Encoded(20, 10, wxBITMAP_TYPE_PNG);
    const DbId stored = CardWithPhoto(picture);
    delete frame;
    frame = new HostFrame(true);
    frame->SetSize(wxSize(800, 900));
    ASSERT_NE(Open(kOrdinary, stored), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->IsEnabled());
    EXPECT_EQ(Shown(*entry), Fitted(*entry, wxSize(20, 10)));
    std::vector<std::string> messages;
    wxArrayString files;
    files.Add(wxString::FromUTF8(File("un.png", 30, 20)));
    bool dropped = true;
    wxTEST_DIALOG(
        {
            Menu(*entry, ImageEntry::ChangeMenuId());
            Menu(*entry, ImageEntry::DeleteMenuId());
            dropped = dynamic_cast<ImageEntry::DropTarget*>(entry->GetDropTarget())->OnDropFiles(1, 1, files);
        },
        dialoganswers::Answer(wxID_OK, &messages), dialoganswers::Answer(wxID_OK, &messages),
        dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_FALSE(dropped);
    EXPECT_EQ(messages, std::vector<std::string>(3, "Vous ne pouvez pas editer cette image !"));
    EXPECT_TRUE(Photo() == picture);
    EXPECT_FALSE(Record().IsModified());
}

TEST_F(ImageEntryTest, TheOwnSectionIsStoredByteForByteAndReadWithItsDefaults)
{
    const Buffer blob = Blob("photo", Section(120, 90, ImageEntry::ENCODING_JPEG, 0));
    const DbId row = AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, blob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    Only<ImageEntry>()->SaveConfigToDb(row, viewdef::kTop, ordinaryView, 0);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);

    Buffer cut(100u);
    cut << ImageEntry::VERSION << int32_t{120} << int32_t{90};
    const struct {
        const char* what;
        Buffer section;
        int32_t width, height;
        bool editable;
        int32_t encoding;
    } cases[] = {
        {"nothing after the common part", Buffer(100u), 0, 0, true, 0},
        {"another version", Section(120, 90, 1, 0, ImageEntry::VERSION + 1), 0, 0, true, 0},
        {"cut after the height: no value kept", cut, 0, 0, true, 0},
        {"any non-zero editable byte", Section(120, 90, 1, 7), 120, 90, true, 1},
        {"not editable", Section(5, 6, 0, 0), 5, 6, false, 0},
        {"sides past the editor's bounds", Section(20000, -3, 1, 1), 2048, 0, true, 1},
        {"sides at the editor's bounds", Section(2048, 0, 1, 1), 2048, 0, true, 1},
    };
    for (const auto& c : cases) {
        const ImageEntry::Parameters_t read = ImageEntry::ParseParameters(c.section);
        EXPECT_EQ(read.width, c.width) << c.what;
        EXPECT_EQ(read.height, c.height) << c.what;
        EXPECT_EQ(read.editable, c.editable) << c.what;
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
    }
}

TEST_F(ImageEntryTest, TheRowsResizeTheControlAndChooseTheEncodingByName)
{
    AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("photo", Section(0, 0)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ImageEntry* entry = Only<ImageEntry>();
    const uint32_t common = entry->GetNbCommonParameters();
    const MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 4);
    const struct {
        const char* name;
        uint32_t kind;
    } expected[] = {{"Largeur :", CW::ViewConfigurator::PARAMETER_NUMBER},
                    {"Hauteur :", CW::ViewConfigurator::PARAMETER_NUMBER},
                    {"Editable :", CW::ViewConfigurator::PARAMETER_BOOLEAN},
                    {"Encodage :", CW::ViewConfigurator::PARAMETER_CHOICE}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(S(rows.GetElement(common + i).name), expected[i].name);
        EXPECT_EQ(rows.GetElement(common + i).kind, expected[i].kind) << expected[i].name;
    }
    EXPECT_EQ(rows.GetElement(common).minimum, 0);
    EXPECT_EQ(rows.GetElement(common).maximum, 2048);
    ASSERT_EQ(rows.GetElement(common + 3).choices.GetSize(), 2u);
    // Named by what an import stores.
    EXPECT_EQ(rows.GetElement(common + 3).choices.GetElement(0), "PNG");
    EXPECT_EQ(rows.GetElement(common + 3).choices.GetElement(1), "JPEG");
    EXPECT_EQ(S(rows.GetElement(common + 3).value.text), "PNG");

    CW::ViewConfigurator::ParameterValue_t value;
    value.number = 64;
    entry->SetParameter(common, value);
    EXPECT_EQ(Only<ImageEntry>()->GetMinSize(), wxSize(64, 16));
    value.number = 48;
    Only<ImageEntry>()->SetParameter(common + 1, value);
    entry = Only<ImageEntry>();
    EXPECT_EQ(entry->GetMinSize(), wxSize(64, 48));
    value.flag = false;
    entry->SetParameter(common + 2, value);
    EXPECT_FALSE(entry->GetEntryParameters().editable);
    for (const auto& [text, encoding] : std::vector<std::pair<const char*, int32_t>>{
             {"JPEG", 1}, {"PNG", 0}, {"jpeg", 0}, {"Bmp", 0}}) {
        value.text = MyString(text);
        entry->SetParameter(common + 3, value);
        EXPECT_EQ(entry->GetEntryParameters().encoding, encoding) << text;
    }
}

TEST_F(ImageEntryTest, TheDescriptionSaysNotSupportedAndTakesNoInput)
{
    const DbId one = AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("Photo <1>", Section(10, 10)));
    const DbId two = AddEntry(kOrdinary, NormalGuiElement::ImageType, kPhoto, Blob("Autre", Buffer(100u)));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_3");
    global.nextHtmlId = 5;
    for (const DbId& row : {one, two}) {
        const Description described = DescribeEntry(&ImageEntry::HtmlGenerator, row, global);
        const std::string element = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
        EXPECT_EQ(described.json,
                  "{\"type\":\"not-supported-ImageEntry\",\"element\":" + element + ",\"config\":{},\"children\":[]}");
        EXPECT_EQ(described.html, "<p>non-supporte</p>");
        EXPECT_FALSE(described.hasLabel);
        EXPECT_EQ(described.label, "");
    }
    EXPECT_EQ(global.nextHtmlId, 5u);
}

}  // namespace
