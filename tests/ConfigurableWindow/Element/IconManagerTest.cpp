// The icon store: its hidden table, loading, ids, pictures and the import of image files.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTextAccess.h"
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/IconTestSupport.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace {

using ConfigurableWindow::MainWindow;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TablesConfigurator;

// The menu categories belong to the program as a whole, not to one test, so they are emptied on
// both sides of each test. The second reset runs before the base class tears down, the reverse of
// the order in SetUp.
class IconManagerTest : public IconTest {
protected:
    void SetUp() override
    {
        IconTest::SetUp();
        // Without this, an entry filed by an earlier test would still be there and the count of
        // one command in the configuration menu would not hold.
        MainWindow::ResetMenuCategories();
    }
    void TearDown() override
    {
        MainWindow::ResetMenuCategories();
        IconTest::TearDown();
    }
};

// Builds the list of accepted size codes that ImportIconImage takes. The codes are not pixels: in
// these tests 0 stands for 16, 1 for 24, 2 for 32 and 3 for 8 pixels a side.
MyArray<uint32_t> Sizes(std::initializer_list<uint32_t> codes)
{
    MyArray<uint32_t> sizes;
    for (uint32_t code : codes)
        sizes.AddElement(code);
    return sizes;
}

TEST_F(IconManagerTest, TheTableIsMadeOnceMaskedAndTheCommandFiled)
{
    // On a database without the table, Initialise has to write one type row and one text type row,
    // hide the table from the others and file its command in the configuration menu.
    IconManager::Initialise();
    EXPECT_EQ(LiveTypeRows(-1003), 1);
    EXPECT_EQ(LiveTextTypeRows(-1003), 1);
    EXPECT_EQ(Query("SELECT Name, DisplayOrder, NbReadOnlyTextTables, NbWritableTextTables FROM "
                    "ConfigurableWindowTableType WHERE TableId = -1003"),
              (std::vector<std::vector<std::string>>{{"IconManager", "1000", "1", "0"}}));
    EXPECT_EQ(Query("SELECT TextEntriesLabels_0, TextEntriesLabels_1, TextEntriesLabels_2, TextEntriesLabels_3, "
                    "TextEntriesTypes_3 FROM ConfigurableWindowTableTypeText WHERE TableId = -1003"),
              (std::vector<std::vector<std::string>>{{"ID", "Name", "Size", "Data", "-1"}}));
    EXPECT_TRUE(TablesConfigurator::IsMaskedTable(IconManager::ICON_TABLE_ID));
    const auto& config = MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory);
    ASSERT_EQ(config.GetSize(), 1u);
    EXPECT_EQ(std::string(config.GetElement(0).label.GetCString()), "Configurer les icones");
    EXPECT_EQ(config.GetElement(0).orderNumber, 502u);
    EXPECT_EQ(config.GetElement(0).minimumMenuMode, 2);

    // The reset drops what the program holds in memory while the database stays. The second
    // Initialise therefore has to recognise the rows it finds: counts of 2 would mean that it had
    // created the table again.
    NextRun();
    MainWindow::ResetMenuCategories();
    IconManager::Initialise();
    EXPECT_EQ(LiveTypeRows(-1003), 1);
    EXPECT_EQ(LiveTextTypeRows(-1003), 1);
}

// On a new database as the packaged creation script makes it.
class ReadyMadeIconTypeTest : public IconManagerTest {
protected:
    bool KeepsReadyMadeConfiguration() const override { return true; }
};

// The creation script's hidden table types are the rows the stores' own first use writes on a
// database without them: columns past the row's own ids compared whole.
TEST_F(ReadyMadeIconTypeTest, TheReadyMadeHiddenTypesAreTheRowsTheStoresWrite)
{
    // Pairs each hidden table with a call that brings its store into use. The Agenda value itself
    // is of no interest, it is read only because the first read writes the type rows of table
    // -1017.
    const struct {
        int table;
        std::function<void()> ensure;
    } cases[] = {
        {-1003, [] { IconManager::GetBuilder().CheckAndCreateDbTables(); }},
        {-1017, [] {
             int32_t value = 0;
             ConfigurableWindow::EmbeddedConfiguration::Scope_t scope{};
             ConfigurableWindow::EmbeddedConfiguration::GetValue(MyString("Agenda"), MyString("Vue"), value, scope);
         }},
    };
    // Reads the type rows of one table in a form that can be compared across a delete and a new
    // insert. Rows marked as deleted are not filtered out, so they would count too.
    const auto rows = [&](const char* table, int id) {
        // Every column but the entry's own number (the first) and its sync key (the last three:
        // the writing client's backup version and id, which this fixture sets, and the number).
        auto found = Query(std::string("SELECT * FROM ") + table + " WHERE TableId = " + std::to_string(id));
        // A row of 10 columns keeps its columns 1 to 6, counted from 0. The ids dropped here
        // differ for each insert, so comparing them would fail even when the content is the same.
        for (auto& row : found)
            row = std::vector<std::string>(row.begin() + 1, row.end() - 3);
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The ready-made rows have to be copied before the deletes below, as they are what the
        // rows written by the store are measured against.
        const auto type = rows("ConfigurableWindowTableType", c.table);
        const auto text = rows("ConfigurableWindowTableTypeText", c.table);
        // Exactly one row is required before going on: with none, the comparison at the end could
        // be between two empty lists and prove nothing.
        ASSERT_EQ(type.size(), 1u) << "not a ready-made row";
        ASSERT_EQ(text.size(), 1u) << "not a ready-made row";
        // The rows are removed outright, not marked as deleted, so that the store finds a database
        // without its table and the lambda above would not pick up leftovers.
        Run("DELETE FROM ConfigurableWindowTableType WHERE TableId = " + std::to_string(c.table));
        Run("DELETE FROM ConfigurableWindowTableTypeText WHERE TableId = " + std::to_string(c.table));
        c.ensure();
        EXPECT_EQ(rows("ConfigurableWindowTableType", c.table), type);
        EXPECT_EQ(rows("ConfigurableWindowTableTypeText", c.table), text);
    }
}

// Two type rows for the same table id are a state that start-up has to survive: it reports them in
// the log, adds no third row, leaves both in place and still loads the icons.
TEST_F(IconManagerTest, ASecondTypeRowCreatesNothingAndStartUpGoesOn)
{
    IconManager::Initialise();
    {
        ConfigurableWindowTableTypeAccess copy;
        copy.SetTableId(IconManager::ICON_TABLE_ID);
        copy.SetName(MyString("IconManager"));
        copy.Save(true);
    }
    // This record is the proof that loading goes on after the duplicate is found: its name has to
    // be readable under id 4 in the next run.
    StoreIconRecord("4", "0", "kept", Png(16, 16));
    NextRun();
    IconManager::Initialise();
    EXPECT_EQ(LiveTypeRows(-1003), 2);
    EXPECT_EQ(LiveTextTypeRows(-1003), 1);
    EXPECT_EQ(std::string(IconManager::GetIconName(4).GetCString()), "kept");
    EXPECT_NE(LogFile().find("Multiple tables defined !"), std::string::npos);
}

// The next id is the largest loaded id plus one, and starts at 0 in an empty store. A record that
// is skipped is logged and takes no part in that maximum.
TEST_F(IconManagerTest, IdsContinueAfterTheLargestAndBadRecordsAreSkipped)
{
    IconManager::Builder& first = IconManager::GetBuilder();
    EXPECT_EQ(first.CreateIcon(MyString("a"), IconManager::SIZE_16, Png(16, 16)), 0);
    EXPECT_EQ(first.CreateIcon(MyString("b"), IconManager::SIZE_24, Png(24, 24)), 1);

    // The four records are one sound icon of code 2, one of code 3, one with a size code that does
    // not exist, and a second record for id 3 that repeats both id and size.
    StoreIconRecord("7", "2", "sept", Png(32, 32));
    StoreIconRecord("3", "3", "trois", Png(8, 8));
    StoreIconRecord("9", "5", "unknown size", Png(16, 16));
    StoreIconRecord("3", "3", "same id and size", Png(8, 8));
    NextRun();
    // The store is fetched again after the reset instead of going on with the first reference, so
    // that the icons come from the rows written above.
    IconManager::Builder& store = IconManager::GetBuilder();
    // Of the two records for id 3 the first one stored wins; the name would be "same id and size"
    // if the later one replaced it.
    EXPECT_EQ(std::string(store.GetIconName(3).GetCString()), "trois");
    EXPECT_EQ(store.GetIconSize(7), IconManager::SIZE_32);
    EXPECT_EQ(store.GetIconSize(1), IconManager::SIZE_24);
    EXPECT_EQ(store.FindIcon(9), nullptr);
    // The loaded ids are 0, 1, 3 and 7, so the new icon gets 7 + 1 = 8. Had the skipped record 9
    // counted, it would be 10; the gaps at 2 and 4 to 6 are not filled.
    EXPECT_EQ(store.CreateIcon(MyString("c"), IconManager::SIZE_8, Png(8, 8)), 8);
    const std::string log = LogFile();
    EXPECT_NE(log.find("icon 9 skipped, unknown size code 5"), std::string::npos) << log;
    EXPECT_NE(log.find("icon 3 skipped, id already loaded for size 3"), std::string::npos) << log;
}

TEST_F(IconManagerTest, PicturesNamesAndStoredData)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    const Buffer png = Png(24, 24);
    const int32_t id = store.CreateIcon(MyString("vingt-quatre"), IconManager::SIZE_24, png);
    EXPECT_EQ(IconManager::GetIcon(id).GetWidth(), 24);
    EXPECT_EQ(IconManager::GetIconData(id), png);
    // Asking for the data of an id that no icon has gives an empty buffer, not an error.
    EXPECT_EQ(IconManager::GetIconData(id + 1).GetSize(), 0u);
    // The Data field is the local database's hex literal of the PNG bytes.
    const std::string data = One("SELECT TextEntries_3 FROM ConfigurableWindowTableDataText WHERE TableId = -1003");
    // Ten characters cover the X, the quote and the first four bytes in hexadecimal, which are the
    // start of the PNG signature. The query expects one stored icon, so it has to run before the
    // second one is created below.
    EXPECT_EQ(data.substr(0, 10), "X'89504E47");

    // One id below the range and one beyond the last: with the first icon at 0 these are -1 and 5.
    // Both have to give a name and a picture that can be shown, so callers need no check of their
    // own.
    struct Case {
        int32_t id;
        const char* name;
    } unknown[] = {{-1, "N/A"}, {id + 5, "N/A"}};
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(std::string(IconManager::GetIconName(c.id).GetCString()), c.name);
        const wxBitmap placeholder = IconManager::GetIcon(c.id);
        EXPECT_EQ(placeholder.GetWidth(), 16);
        EXPECT_EQ(placeholder.GetHeight(), 16);
    }
    // Stored data that does not decode shows the placeholder too.
    const int32_t broken = store.CreateIcon(MyString("cassee"), IconManager::SIZE_16, Buffer(MyString("pas une image")));
    EXPECT_EQ(IconManager::GetIcon(broken).GetWidth(), 16);

    // The name is read back only after the reset, so it shows that renaming writes to the database
    // and does not just change the icon in memory.
    store.RenameIcon(id, MyString("renommee"));
    NextRun();
    EXPECT_EQ(std::string(IconManager::GetIconName(id).GetCString()), "renommee");
}

// A place that shows an icon never waits for its picture: an icon row holding a picture the
// picture reader takes about a second to decode gives a transparent picture of the icon's side
// at once, then the picture once decoded, which later places get at once. A stored picture that
// does not decode comes as the placeholder; an id no icon has is the placeholder at once. A
// place destroyed before its picture comes is never called; a changed icon is decoded again.
TEST_F(IconManagerTest, APlaceGetsItsIconWhenDecodedAndNeverWaitsForIt)
{
    std::string runs;
    for (int i = 0; i < 100; ++i)
        runs += std::string("\x81\x55", 2);
    const std::string slowBytes = craftedpictures::Ilbm({{10000, 10000}}, 8, true, true, runs);
    Buffer slow(100u);
    slow.PushPod(static_cast<uint32_t>(slowBytes.size()), slowBytes.data());
    IconManager::Builder& store = IconManager::GetBuilder();
    const int32_t slowIcon = store.CreateIcon(MyString("lente"), IconManager::SIZE_24, slow);
    const int32_t broken = store.CreateIcon(MyString("cassee"), IconManager::SIZE_32, Buffer(MyString("pas une image")));
    // The 100 given to the buffer is room and not content: nothing is pushed into it, so this icon
    // has no bytes to decode and falls in the "no data" case below.
    const int32_t empty = store.CreateIcon(MyString("vide"), IconManager::SIZE_16, Buffer(100u));

    // Stands for the window that shows the icon. Its lifetime decides whether the later call is
    // still made, which the end of the test checks with a second handler.
    wxEvtHandler place;
    // The size shown at once comes from the icon's size code, before anything is known of its
    // picture. That is why the broken icon, of code 2, first shows 32x32 and transparent and then
    // drops to the 16x16 placeholder.
    struct Case {
        const char* what;
        int32_t id;
        wxSize now;         // what the place shows at once
        bool transparent;   // ... a transparent picture, while the icon is decoded
        wxSize later;       // what it shows once decoded (wxDefaultSize: no later call)
    } cases[] = {
        {"a slow picture", slowIcon, wxSize(24, 24), true, wxSize(24, 24)},
        {"no picture", broken, wxSize(32, 32), true, wxSize(16, 16)},
        {"no data", empty, wxSize(16, 16), false, wxDefaultSize},
        {"no icon", slowIcon + 100, wxSize(16, 16), false, wxDefaultSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        wxBitmap later;
        // The callback writes to locals of this iteration by reference, so the iteration must not
        // end normally before the call has come; the wait below sees to that.
        const wxBitmap now = IconManager::GetIconLater(c.id, place, [&](const wxBitmap& shown) {
            ++calls;
            later = shown;
        });
        EXPECT_EQ(now.GetSize(), c.now);
        const wxImage nowImage = now.ConvertToImage();
        // HasAlpha has to be tested first, as the alpha of a pixel may only be asked of an image
        // that has an alpha channel. The pixel in the middle stands for the whole picture.
        EXPECT_EQ(nowImage.HasAlpha() && nowImage.GetAlpha(c.now.x / 2, c.now.y / 2) == 0, c.transparent);
        if (c.later == wxDefaultSize) {
            // Runs what may be queued before counting, since a call made by mistake would
            // otherwise arrive unnoticed after the check.
            guitest::ProcessPendingEvents();
            EXPECT_EQ(calls, 0);
            continue;
        }
        // The call is made through the event loop and not from inside GetIconLater, so a place can
        // finish setting itself up before it is told of the picture.
        EXPECT_EQ(calls, 0) << "given before the event loop ran";
        // The 30 seconds are only an upper limit for a slow machine; the wait ends with the first
        // call. The test stops here on failure because the size of a picture that never came means
        // nothing.
        ASSERT_TRUE(guitest::WaitUntil([&] { return calls > 0; }, std::chrono::milliseconds(30000)));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(later.GetSize(), c.later);
        // Kept: the next place shows it at once.
        EXPECT_EQ(IconManager::GetIconLater(c.id, place, [&](const wxBitmap&) { ++calls; }).GetSize(), c.later);
        // The second request already got the finished picture as its return value, so it must not
        // also be called back: the count stays at 1.
        guitest::ProcessPendingEvents();
        EXPECT_EQ(calls, 1);
    }

    // A place gone before its picture comes; then the icon changed: decoded again.
    store.LoadIcons();
    // The two callbacks add different amounts so that the sum tells who was called: 10 is the
    // living place alone, 1 the destroyed one alone, and 11 both.
    int calls = 0;
    {
        // The handler is destroyed at the end of this block, while the slow picture is still being
        // decoded.
        wxEvtHandler gone;
        IconManager::GetIconLater(slowIcon, gone, [&](const wxBitmap&) { ++calls; });
    }
    const wxBitmap again = IconManager::GetIconLater(slowIcon, place, [&](const wxBitmap&) { calls += 10; });
    // A transparent pixel at the centre of the 24x24 icon shows that reloading the icons dropped
    // the decoded picture; a kept one would have been returned here at once.
    EXPECT_EQ(again.ConvertToImage().GetAlpha(12, 12), 0);
    ASSERT_TRUE(guitest::WaitUntil([&] { return calls > 0; }, std::chrono::milliseconds(30000)));
    guitest::ProcessPendingEvents();
    EXPECT_EQ(calls, 10);
}

// A synchronised icon row may hold any picture: it is drawn no larger than its size code says
// (only that is kept), and damaged GIF data (a code size of 12, data that ends early) shows
// the placeholder.
TEST_F(IconManagerTest, StoredPicturesAreDrawnNoLargerThanTheirIcon)
{
    // One frame of `width` x `height` whose LZW data is a clear code, colour 1, the end code.
    const auto gif = [](int width, int height, int codeSize, const std::string& data) {
        // The length 24 is given because these bytes contain zeros, at the first of which a plain
        // C string would end.
        std::string g("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0", 24);
        // Each side takes two bytes, the low one first: 4000 is 0x0FA0 and is written as A0 0F.
        for (int side : {width, height})
            g += std::string{static_cast<char>(side & 0xFF), static_cast<char>(side >> 8)};
        // The length of the data is written as a single byte, so a case may pass at most 255 bytes
        // in this one block.
        g += std::string(1, '\0') + static_cast<char>(codeSize) + static_cast<char>(data.size()) + data;
        g += std::string(1, '\0') + ";";
        Buffer bytes(100);
        bytes.PushPod(static_cast<uint32_t>(g.size()), g.data());
        return bytes;
    };
    // The last field is needed because the size alone does not tell the placeholder from a drawn
    // 16x16 picture. Shrinking keeps the proportions: 300x150 held to 16 gives 16 x (150 * 16 /
    // 300) = 16x8, while 20x10 already fits in 32 and is not enlarged.
    const struct {
        const char* name;
        const char* size;
        Buffer data;
        wxSize drawn;
        bool placeholder;
    } cases[] = {
        {"a PNG of 300 x 150 as a 16 x 16 icon", "0", Png(300, 150), wxSize(16, 8), false},
        {"a GIF of 1 x 1 as a 24 x 24 icon", "1", gif(1, 1, 2, "\x4c\x01"), wxSize(1, 1), false},
        {"a smaller picture as it is", "2", Png(20, 10), wxSize(20, 10), false},
        {"a GIF of code size 12", "0", gif(4, 4, 12, std::string(4, '\0')), wxSize(16, 16), true},
        {"a GIF of 4000 x 1000 whose data ends after a pixel", "1", gif(4000, 1000, 2, "\x4c\x01"),
         wxSize(16, 16), true},
    };
    // The table has to exist before records are written to it directly. The index of each case
    // serves as its icon id, which is how the second loop finds it again.
    IconManager::Initialise();
    for (size_t i = 0; i < std::size(cases); ++i)
        StoreIconRecord(std::to_string(i), cases[i].size, cases[i].name, cases[i].data);
    // The records went to the database past the store, so it has to start anew to load them.
    NextRun();
    const wxImage placeholder = IconManager::GetPlaceholder().ConvertToImage();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const wxImage drawn = IconManager::GetIcon(static_cast<int32_t>(i)).ConvertToImage();
        EXPECT_EQ(drawn.GetSize(), cases[i].drawn);
        // The sizes are compared first, so the 3 * 16 * 16 = 768 colour bytes are read only when
        // both images have that many. Transparency is not compared.
        const bool isPlaceholder = drawn.GetSize() == placeholder.GetSize() &&
                                   std::equal(drawn.GetData(), drawn.GetData() + 3 * 16 * 16, placeholder.GetData());
        EXPECT_EQ(isPlaceholder, cases[i].placeholder);
    }
}

// Stored icon rows holding pictures crafted to cost their library as much as they can, with
// the pixel limit as it is and raised: each drawn at its icon's size or as the placeholder,
// within the bounds of memory and time.
TEST_F(IconManagerTest, CraftedStoredPicturesCostABoundedAmount)
{
    const std::vector<craftedpictures::Picture_t>& pictures = craftedpictures::All();
    IconManager::Initialise();
    // The records are stored once and used for each limit; only the setting and the run change in
    // the loop below.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Buffer bytes = craftedpictures::Stored(pictures[i]);
        StoreIconRecord(std::to_string(i), "0", pictures[i].name, bytes);
    }
    for (const char* limit : craftedpictures::PIXEL_LIMITS) {
        // The limit is written before the reset, so that the new run works under it and no picture
        // decoded under the previous limit is left to make the measure too cheap.
        ConfigurationManager::WriteString("General", "MaxImagePixels", limit);
        NextRun();
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(pictures[i].name + " within " + limit);
            wxBitmap drawn;
            // Only the call that draws the icon is measured. The bitmap is declared outside so
            // that it can be examined after the measure has ended.
            const craftedpictures::Cost_t cost =
                craftedpictures::Measure([&] { drawn = IconManager::GetIcon(static_cast<int32_t>(i)); });
            // An invalid bitmap has no size to ask for, so the test stops before the two checks
            // that follow. Code 0 and the placeholder share the limit of 16.
            ASSERT_TRUE(drawn.IsOk());
            EXPECT_LE(drawn.GetWidth(), 16);
            EXPECT_LE(drawn.GetHeight(), 16);
            craftedpictures::ExpectBounded(cost, pictures[i]);
        }
    }
}

TEST_F(IconManagerTest, ImportingBringsThePictureToAnExpectedSize)
{
    using dialoganswers::Answer;
    using dialoganswers::Choose;
    IconManager::Builder& store = IconManager::GetBuilder();
    const std::string p16 = MakeImageFile("p16.png", 16, 16);
    const std::string p20 = MakeImageFile("p20.png", 20, 20);
    const std::string p32x48 = MakeImageFile("p32x48.png", 32, 48);
    // A text under an image name: the content has to decide whether the file is accepted, not its
    // extension.
    const std::string text = (DataDir() / "texte.png").string();
    WriteFileBytes(text, "pas une image");
    // The picture is copied from the source tree into the data directory under a BMP name. The run
    // needs KYL_TEST_SOURCE_DIR to be set to find it.
    const std::string deep = (DataDir() / "deep.bmp").string();
    WriteFileBytes(deep, ReadWholeFile(std::string(std::getenv("KYL_TEST_SOURCE_DIR")) +
                                       "/tests/Utilities/wxWidgets/Widgets/pictures/ilbm-deep.iff"));

    // Collects the texts of the message boxes. The lambdas below hold it by reference and run only
    // in the loop at the end, which empties it before each case.
    std::vector<std::string> messages;
    // Each case runs one import against scripted dialogs and returns the PNG bytes; the size code
    // comes back through the reference. The messages field holds the texts expected, in the order
    // in which they are shown.
    struct Case {
        const char* name;
        std::function<Buffer(uint32_t&)> run;
        int side;  // 0: nothing imported
        uint32_t size;
        std::vector<std::string> messages;
    } cases[] = {
        {"16x16 where 16x16 is expected",
         [&](uint32_t& size) {
             Buffer out;
             // The import runs inside the macro, which answers the dialogs in the order listed and
             // fails the test if one is missing or unexpected. With the right size already there,
             // only the file dialog may open.
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({0}), size), guitest::ChooseFile(p16));
             return out;
         },
         16, 0, {}},
        {"20x20 resized to 32x32 on yes",
         [&](uint32_t& size) {
             Buffer out;
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({2}), size), guitest::ChooseFile(p20),
                           Answer(wxID_YES, &messages));
             return out;
         },
         32, 2,
         {"La taille de votre icone est de 20x20, or une taille de 32x32 est attendue.\n\nVoulez-vous "
          "redimentionner cette icone ?"}},
        {"32x48 never matches; no",
         [&](uint32_t& size) {
             Buffer out;
             // The width matches but the height does not, so the resize is still offered. Refusing
             // it leads to a second box saying that nothing was imported.
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({2}), size), guitest::ChooseFile(p32x48),
                           Answer(wxID_NO, &messages), Answer(wxID_OK, &messages));
             return out;
         },
         0, 0,
         {"La taille de votre icone est de 32x48, or une taille de 32x32 est attendue.\n\nVoulez-vous "
          "redimentionner cette icone ?",
          "L'icone n'a pas pu etre importee"}},
        {"all sizes, 16x16 kept",
         [&](uint32_t& size) {
             Buffer out;
             // When several sizes are accepted, the user picks one from a list. The number chosen
             // is not the size code: Choose(1) ends in code 0 and Choose(3) in code 2.
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, IconManager::AllSizes(), size),
                           guitest::ChooseFile(p16), Choose(1));
             return out;
         },
         16, 0, {}},
        {"all sizes, 16x16 rescaled to 32x32",
         [&](uint32_t& size) {
             Buffer out;
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, IconManager::AllSizes(), size),
                           guitest::ChooseFile(p16), Choose(3));
             return out;
         },
         32, 2, {}},
        {"file dialog cancelled",
         [&](uint32_t& size) {
             Buffer out;
             // Cancelling is not an error: the result is empty and no message follows.
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({0}), size),
                           wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
             return out;
         },
         0, 0, {}},
        {"not an image",
         [&](uint32_t& size) {
             Buffer out;
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({0}), size), guitest::ChooseFile(text),
                           Answer(wxID_OK, &messages));
             return out;
         },
         0, 0, {"Le fichier fourni est invalide ou son format n'est pas supporte !"}},
        // A sound 24-plane IFF picture without a colour map, named as a BMP: the toolkit's
        // reader crashes on it.
        {"a deep IFF picture",
         [&](uint32_t& size) {
             Buffer out;
             wxTEST_DIALOG(out = store.ImportIconImage(nullptr, Sizes({0}), size), guitest::ChooseFile(deep),
                           Answer(wxID_OK, &messages));
             return out;
         },
         0, 0, {"Le fichier fourni est invalide ou son format n'est pas supporte !"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The value 99 is none of the expected codes, so the check at the end passes only if the
        // import has really written the size.
        uint32_t size = 99;
        const Buffer png = c.run(size);
        EXPECT_EQ(messages, c.messages);
        if (c.side == 0) {
            EXPECT_EQ(png.GetSize(), 0u);
            continue;
        }
        // The side is taken from the decoded bytes, so that a picture left at 20x20 and merely
        // reported as code 2 would be noticed.
        const wxBitmap picture = IconManager::BitmapFromData(png);
        EXPECT_EQ(picture.GetWidth(), c.side);
        EXPECT_EQ(picture.GetHeight(), c.side);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(IconManagerTest, ChangingAPictureKeepsTheOldOneWhenTheResizeIsRefused)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    // The red value 1 sets this picture apart from the imported file, which has the default 200,
    // so that old and new bytes cannot be equal by chance.
    const Buffer old = Png(16, 16, 1);
    const int32_t id = store.CreateIcon(MyString("seize"), IconManager::SIZE_16, old);
    const std::string p20 = MakeImageFile("p20.png", 20, 20);
    std::vector<std::string> messages;
    // Only the question is recorded, not the box that closes the refused import, hence the single
    // message. The stored bytes must then be exactly the old ones.
    wxTEST_DIALOG(store.ChangeIcon(nullptr, id), guitest::ChooseFile(p20), dialoganswers::Answer(wxID_NO, &messages),
                  dialoganswers::Answer(wxID_OK));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("20x20, or une taille de 16x16"), std::string::npos);
    EXPECT_EQ(IconManager::GetIconData(id), old);

    // On yes the 20x20 file is shrunk to the icon's own 16x16: the picture changes, while the id
    // and the size code stay.
    wxTEST_DIALOG(store.ChangeIcon(nullptr, id), guitest::ChooseFile(p20), dialoganswers::Answer(wxID_YES));
    EXPECT_NE(IconManager::GetIconData(id), old);
    EXPECT_EQ(IconManager::GetIcon(id).GetWidth(), 16);
    EXPECT_EQ(store.GetIconSize(id), IconManager::SIZE_16);
}

}  // namespace
