// The GUI components beside their raw counterparts, in one run (needs a display: xvfb-run):
//   LoadIcons of 1,000 icon records beside raw sqlite3 reading the same rows and decoding the
//   hex text of their pictures, apart and in turns in one benchmark (and the search it runs,
//   alone);
//   GetIcon beside the toolkit decoding the same PNG bytes into a bitmap;
//   ConstructMenu of 1,000 actions in 50 sub-menus beside building the same items directly.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <wx/menu.h>
#include <wx/mstream.h>

#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/InTurnsBenchSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/PictureWriters.h"

namespace {

using ConfigurableWindow::ActionHandlerId;
using ConfigurableWindow::IconManager;
using ConfigurableWindow::TopLevelWindow;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using ConfigurableWindow::MenuAndToolBar::MenuEntry;
using Data = TopLevelWindow::ActionCallbackData_t;

// The store holds one icon more than this: Setting adds "mesuree" after the loop, so 1,001 rows
// are expected. That is why the item counts and the raw row checks use kIcons + 1.
constexpr int kIcons = 1000;
constexpr int kSubMenus = 50;
constexpr int kActionsPerSubMenu = 20;

// Paints a gradient and returns it encoded as PNG. The x and y channels wrap past 31 (32 * 8 = 256
// becomes 0), and `shade` tells pictures of one size apart. Saving needs the toolkit's PNG
// handler, so wxInitAllImageHandlers must have run first.
Buffer Png(int side, unsigned char shade)
{
    wxImage image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 8), shade, static_cast<unsigned char>(y * 8));
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    Buffer bytes(100);
    // The encoded bytes belong to `stream`, which dies on return, so they have to be in `bytes`
    // before that.
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

// A host that keeps the callbacks, as a window does.
class Host : public TopLevelWindow {
public:
    Host() : TopLevelWindow(false) {}
    void ConnectMenuItemToCallback(wxMenuItem* item, const Callback<Data>& callback) override
    {
        callbacks.push_back(callback);
    }
    void ConnectToolBarItemToCallback(wxToolBarToolBase*, const Callback<Data>&) override {}
    void SetIcon(const wxBitmap&) override {}
    void SetTitle(const MyString&) override {}
    ConfigurableWindow::ConfigurableWindow* GetConfigurableWindow() override { return nullptr; }
    void HandleId(int) override {}
    MyArray<ConfigurableWindow::ConfigurableWindow*> GetAllConfigurableWindows() override { return {}; }
    // Grows by one for each menu item connected. BM_ConstructMenu makes a new Host per iteration,
    // so this starts empty each time, and filling and freeing it are part of the measured time.
    std::vector<Callback<Data>> callbacks;
};

void Nothing(const Data&, int32_t&) {}
// Reads back the int32_t that Setting wrote into the action's data and binds it as the second
// argument of Nothing. The type read here must stay the type written there.
Callback<Data> Factory(const Buffer& data)
{
    int32_t tag = 0;
    data >> tag;
    return Callback<Data>(&Nothing, tag);
}
bool Create(wxWindow*, Buffer&)
{
    return false;
}

// The data shared by the benchmarks, built once on the first Get: a cache file filled with icons,
// one icon kept aside with its PNG bytes, a registered action handler and a menu tree. The first
// call is slow, so it has to happen outside any timed loop.
class Setting {
public:
    static Setting& Get()
    {
        static Setting setting;
        return setting;
    }
    std::string File() const { return (m_folders.DataDir() / "Tulvo.db3").string(); }
    // Id of the last icon created, whose picture is exactly somePng; BM_GetIcon and
    // BM_GetIconToolkitDecoding therefore work from the same bytes.
    int32_t someIcon = -1;
    Buffer somePng;
    MenuEntry menu;

private:
    // The steps depend on each other: the folders exist before File() can name the cache, the
    // cache is created before the icon store writes to it, and the handler is registered before
    // the menu's actions refer to its id.
    Setting() : m_folders("gui-components-bench", true)
    {
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, File());
        try {
            IconManager::Builder& store = IconManager::GetBuilder();
            // Size codes cycle through 0 to 3 and the picture's side follows the code. The shade
            // is i cut to a byte, so icon 256 has the pixels of icon 0 (same shade, same size
            // code): the names all differ, but there are only 256 distinct pictures.
            for (int i = 0; i < kIcons; ++i)
                someIcon = store.CreateIcon(MyString("icone %d", i), static_cast<uint32_t>(i % 4),
                                            Png(IconManager::GetSizeSide(static_cast<uint32_t>(i % 4)),
                                                static_cast<unsigned char>(i)));
            somePng = Png(24, 7);
            someIcon = store.CreateIcon(MyString("mesuree"), IconManager::SIZE_24, somePng);
            ActionHandlerManager::RegisterActionHandler(ActionHandlerId::From(-5000), MyString("bench"), &Factory,
                                                        &Create, nullptr);
        } catch (const MyException& e) {
            // No benchmark here can do without the store, so a MyException while filling it prints
            // its description and ends the process.
            std::fprintf(stderr, "%s\n", e.GetDescription().GetCString());
            std::abort();
        }
        // Labels run from "Menu 0" to "Menu 49" and from "Action 0-0" to "Action 49-19".
        // BM_ConstructMenuDirectly formats the same texts, and the two must change together to
        // stay comparable.
        for (int s = 0; s < kSubMenus; ++s) {
            MenuEntry sub;
            sub.SetLabel(MyString("Menu %d", s));
            for (int a = 0; a < kActionsPerSubMenu; ++a) {
                MenuEntry action;
                action.SetKind(MenuEntry::ActionKind);
                action.SetLabel(MyString("Action %d-%d", s, a));
                Buffer data(100);
                data << static_cast<int32_t>(a);
                // The id must be the one registered above, since the stored form carries only that
                // id and the data, not the functions themselves.
                action.SetAction(ActionHandlerManager::MakeStoredForm(ActionHandlerId::From(-5000), data));
                sub.AppendChild(action);
            }
            menu.AppendChild(sub);
        }
    }
    BenchFolders m_folders;
};

// Takes only 0-9 and capital A-F: 'B' gives 66 - 65 + 10 = 11. A lower-case 'a' would give 42, so
// the stored hex has to be in capitals.
int HexValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// Does not call Setting::Get itself; it relies on main having built the cache before any benchmark
// runs.
void BM_LoadIcons(benchmark::State& state)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    for (auto _ : state)
        store.LoadIcons();
    state.SetItemsProcessed(state.iterations() * (kIcons + 1));
}

// The search LoadIcons runs, alone: where its time goes beside the raw reading.
void BM_LoadIconsSearchOnly(benchmark::State& state)
{
    Setting::Get();
    using namespace ConfigurableWindow;
    for (auto _ : state) {
        SearchCriterions search(IconManager::ICON_TABLE_ID);
        // Fields 0 to 3 of sub-table -1 are the columns TextEntries_0 to TextEntries_3 that
        // ReadIconsRaw selects, so both searches fetch the same values.
        for (uint32_t field : {0u, 1u, 2u, 3u})
            search.AddResult(RelationPath(), IconManager::ICON_TABLE_ID, Configuration::TextStorageType, SubTableId::From(-1),
                             SubTableIndex::From(field));
        auto rows = search.PerformSearch(false);
        benchmark::DoNotOptimize(rows.GetSize());
    }
}

// The raw counterpart of LoadIcons: the same rows read and their pictures' hex decoded. Returns
// the number of icons read.
size_t ReadIconsRaw(sqlite3* db)
{
    // Joins each table row to its text row by the three-part record key and leaves out rows marked
    // deleted on either side. The literal -1003 has to name the same table as ICON_TABLE_ID, or
    // the callers' row count check fails.
    const char* sql =
        "SELECT t.TextEntries_0, t.TextEntries_1, t.TextEntries_2, t.TextEntries_3 FROM ConfigurableWindowTableData d "
        "JOIN ConfigurableWindowTableDataText t ON t.TableDataID_BV = d.DbSyncFKBackupVersion AND t.TableDataID_CID = "
        "d.DbSyncFKClientUniqueId AND t.TableDataID_CEID = d.DbSyncFKClientEntryId AND t.SubTableId = -1 AND "
        "t.DbSyncLocallyDeleted = 0 WHERE d.TableId = -1003 AND d.DbSyncLocallyDeleted = 0";
    sqlite3_stmt* statement = nullptr;
    // The result is not looked at here: on failure the statement stays null, the step loop does
    // not run and 0 is returned, which the callers' count check reports.
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<std::string> names;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite's text pointers last only until the next step, so the name is copied and the hex
        // is decoded within the same turn of the loop.
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        const char* hex = reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
        const int length = sqlite3_column_bytes(statement, 3);
        std::vector<unsigned char> bytes;
        bytes.reserve(static_cast<size_t>(length / 2));
        // Skips two leading characters and one closing one. For X'89AB' (length 7), i = 2 gives 8
        // * 16 + 9 = 137 and i = 4 gives 10 * 16 + 11 = 171; at i = 6 the test 7 < 6 ends it.
        // Empty or very short text gives no bytes.
        for (int i = 2; i + 1 < length - 1; i += 2)
            bytes.push_back(static_cast<unsigned char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
        pictures.push_back(std::move(bytes));
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(pictures.data());
    return pictures.size();
}

// A read-only open does not create a missing file, so going through Setting::Get here also makes
// sure the cache is there. The caller closes the connection.
sqlite3* OpenCacheReadOnly()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Setting::Get().File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        std::abort();
    return db;
}

void BM_LoadIconsRawSqlite(benchmark::State& state)
{
    sqlite3* db = OpenCacheReadOnly();
    size_t rows = 0;
    for (auto _ : state)
        rows = ReadIconsRaw(db);
    sqlite3_close(db);
    // Checks the count of the last iteration only, once the timing is over.
    if (rows != kIcons + 1)
        state.SkipWithError("the raw query did not read every icon");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows));
}

// Both in turns, so that a busy machine meets both alike ("ratio", "cpu_ratio").
void BM_LoadIconsBesideRaw(benchmark::State& state)
{
    IconManager::Builder& store = IconManager::GetBuilder();
    sqlite3* db = OpenCacheReadOnly();
    inturns::RunInTurns(
        state,
        [&] {
            // This side reports success unconditionally; only the raw side compares its row count.
            store.LoadIcons();
            return true;
        },
        [&] { return ReadIconsRaw(db) == kIcons + 1; }, "the raw query did not read every icon");
    sqlite3_close(db);
}

void BM_GetIcon(benchmark::State& state)
{
    const int32_t id = Setting::Get().someIcon;
    for (auto _ : state) {
        wxBitmap bitmap = IconManager::GetIcon(id);
        benchmark::DoNotOptimize(bitmap.GetWidth());
    }
}

void BM_GetIconToolkitDecoding(benchmark::State& state)
{
    const Buffer& png = Setting::Get().somePng;
    for (auto _ : state) {
        wxMemoryInputStream stream(png.GetDataPtr(), png.GetSize());
        // With wxBITMAP_TYPE_ANY the toolkit has to find out the format itself, and that search is
        // part of the measured time, as is the conversion to a bitmap.
        wxImage image(stream, wxBITMAP_TYPE_ANY);
        wxBitmap bitmap(image);
        benchmark::DoNotOptimize(bitmap.GetWidth());
    }
}

// A photograph-sized picture of 2400 x 1800 in `type`, as a record or an icon row may hold it.
const Buffer& LargePicture(wxBitmapType type)
{
    // Encoding is costly and a benchmark function may be called several times, so each type's
    // picture is made once and kept. References into a std::map stay valid when another type is
    // added, so the returned one can be held.
    static std::map<wxBitmapType, Buffer> pictures;
    Buffer& picture = pictures[type];
    if (picture.GetSize() == 0) {
        wxImage image(2400, 1800);
        for (int y = 0; y < 1800; ++y)
            for (int x = 0; x < 2400; ++x)
                image.SetRGB(x, y, static_cast<unsigned char>(x / 10), static_cast<unsigned char>(y / 8),
                             static_cast<unsigned char>((x + y) / 20));
        wxMemoryOutputStream out;
        image.SaveFile(out, type);
        picture.PushPod(static_cast<uint32_t>(out.GetLength()), out.GetOutputStreamBuffer()->GetBufferStart());
    }
    return picture;
}

// The large picture drawn as a 32 x 32 icon: read by its library, reduced as it is read...
void BM_LargePictureAsIcon(benchmark::State& state)
{
    const Buffer& picture = LargePicture(static_cast<wxBitmapType>(state.range(0)));
    for (auto _ : state) {
        const wxImage image = ImageFromBuffer(picture, wxSize(32, 32), ImageFit_t::Inside);
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

// ...and decoded whole by the toolkit's reader, then reduced.
void BM_LargePictureAsIconToolkitDecoding(benchmark::State& state)
{
    const Buffer& picture = LargePicture(static_cast<wxBitmapType>(state.range(0)));
    for (auto _ : state) {
        wxMemoryInputStream stream(picture.GetDataPtr(), picture.GetSize());
        wxImage image(stream, static_cast<wxBitmapType>(state.range(0)));
        // 32 x 24 is the 4:3 picture fitted into the 32 x 32 box of BM_LargePictureAsIcon: 32 *
        // 1800 / 2400 = 24.
        image.Rescale(32, 24, wxIMAGE_QUALITY_HIGH);
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

// A window of 100 thumbnails of stored 640 x 480 photographs, each its own picture, saved by
// the toolkit as BMP or TIFF: read in the picture reader (BMP by the toolkit's reader, TIFF by
// libtiff), which the first picture starts and the others find running, reduced there and
// sent back at the thumbnail's size...
const std::vector<Buffer>& HundredPhotographs(wxBitmapType type)
{
    static std::map<wxBitmapType, std::vector<Buffer>> made;
    std::vector<Buffer>& pictures = made[type];
    if (pictures.empty()) {
        for (int i = 0; i < 100; ++i) {
            wxImage image(640, 480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    image.SetRGB(x, y, static_cast<unsigned char>(x / 3 + i), static_cast<unsigned char>(y / 2),
                                 static_cast<unsigned char>((x + y + 7 * i) / 5));
            wxMemoryOutputStream out;
            image.SaveFile(out, type);
            Buffer picture;
            picture.PushPod(static_cast<uint32_t>(out.GetLength()), out.GetOutputStreamBuffer()->GetBufferStart());
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

void BM_HundredThumbnails(benchmark::State& state)
{
    const std::vector<Buffer>& pictures = HundredPhotographs(static_cast<wxBitmapType>(state.range(0)));
    for (auto _ : state) {
        for (const Buffer& picture : pictures) {
            const wxImage image = ImageFromBuffer(picture, wxSize(64, 64), ImageFit_t::Inside);
            // A 640 x 480 photograph inside a 64 x 64 box keeps its proportions and comes out as
            // 64 x 48; another size means the picture was not read as expected.
            if (image.GetSize() != wxSize(64, 48))
                state.SkipWithError("a thumbnail not shown");
            benchmark::DoNotOptimize(image.GetWidth());
        }
    }
}

// ...and decoded by the toolkit's reader in the program, then reduced.
void BM_HundredThumbnailsDecodedInTheProgram(benchmark::State& state)
{
    const wxBitmapType type = static_cast<wxBitmapType>(state.range(0));
    const std::vector<Buffer>& pictures = HundredPhotographs(type);
    for (auto _ : state) {
        for (const Buffer& picture : pictures) {
            wxMemoryInputStream stream(picture.GetDataPtr(), picture.GetSize());
            wxImage image(stream, type);
            if (!image.IsOk())
                state.SkipWithError("a photograph not decoded");
            image.Rescale(64, 48, wxIMAGE_QUALITY_HIGH);
            benchmark::DoNotOptimize(image.GetWidth());
        }
    }
}

// A progressive photograph of 4000 x 3000, whose coefficients (about 36 MB) pass what the
// program gives libjpeg: drawn as a 32 x 32 icon it is read in the picture reader...
const Buffer& ProgressivePhotograph()
{
    static Buffer picture;
    if (picture.GetSize() == 0) {
        const int width = 4000, height = 3000;
        // Three bytes per pixel, rows packed without padding: 36,000,000 bytes. The divisors below
        // keep each channel within a byte, the highest being 3999 / 16 = 249, so the gradients are
        // smooth.
        std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = samples.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<uint8_t>(x / 16);
                row[3 * x + 1] = static_cast<uint8_t>(y / 12);
                row[3 * x + 2] = static_cast<uint8_t>((x + y) / 28);
            }
        }
        const std::string jpeg = craftedpictures::WriteJpeg(width, height, samples, 3, true);
        picture.PushPod(static_cast<uint32_t>(jpeg.size()), jpeg.data());
    }
    return picture;
}

void BM_ProgressivePhotographAsIcon(benchmark::State& state)
{
    const Buffer& picture = ProgressivePhotograph();
    for (auto _ : state) {
        const wxImage image = ImageFromBuffer(picture, wxSize(32, 32), ImageFit_t::Inside);
        if (image.GetSize() != wxSize(32, 24))
            state.SkipWithError("the icon not shown");
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

// ...and by the same library in the program, its memory unbounded by the drawn size.
void BM_ProgressivePhotographAsIconInTheProgram(benchmark::State& state)
{
    const Buffer& picture = ProgressivePhotograph();
    for (auto _ : state) {
        const PictureRead_t read = DecodeJpegWithin(picture.GetDataPtr(), picture.GetSize(),
                                                    PicturePlace_t{wxSize(32, 32), ImageFit_t::Inside}, 100000000,
                                                    JPEG_MAX_MEMORY);
        if (read.image.GetSize() != wxSize(32, 24))
            state.SkipWithError("the icon not shown");
        benchmark::DoNotOptimize(read.image.GetWidth());
    }
}

// Twelve icons of the progressive photograph, each of whose coefficients a reader takes from
// the memory every reader shares: spread over `lanes` readers at once (the direct one and the
// pool's two, each on a thread of its own, their reservations counted together), beside one
// reader (Arg 1) taking them in turn, as every picture before the shared bound did on one lane.
void BM_ProgressiveIconsOnTheReaders(benchmark::State& state)
{
    const Buffer& picture = ProgressivePhotograph();
    // Must divide 12, as 1 and 3 do (12 or 4 icons per reader); otherwise icons / lanes rounds
    // down and fewer icons are read than are counted at the end.
    const int lanes = static_cast<int>(state.range(0));
    constexpr int icons = 12;
    std::atomic<int> failed{0};
    // Runs on several threads at once, so the picture is only read and failures go to an atomic
    // counter.
    const auto read = [&](int lane, int count) {
        // Lane 0 uses no pool reader; lanes 1 and 2 each construct one with a different flag.
        // ImageFromBufferWithin is not handed this object, so it has to be constructed before the
        // loop on the same thread and live until the loop ends.
        std::optional<PoolPictureReader> pool;
        if (lane > 0)
            pool.emplace(lane == 2);
        for (int i = 0; i < count; ++i) {
            const wxImage image =
                ImageFromBufferWithin(picture, PicturePlace_t{wxSize(32, 32), ImageFit_t::Inside}, 100000000);
            if (image.GetSize() != wxSize(32, 24))
                ++failed;
        }
    };
    // Runs one icon per lane in turn on the calling thread, before the timing, so starting the
    // readers is not measured. A failure here counts too.
    for (int lane = 0; lane < lanes; ++lane)
        read(lane, 1);  // every reader started
    for (auto _ : state) {
        std::vector<std::thread> readers;
        for (int lane = 0; lane < lanes; ++lane)
            readers.emplace_back(read, lane, icons / lanes);
        // Joining within the iteration makes its time that of the slowest reader, and keeps the
        // threads from outliving the locals they refer to.
        for (std::thread& reader : readers)
            reader.join();
    }
    if (failed > 0)
        state.SkipWithError("an icon not shown");
    state.SetItemsProcessed(state.iterations() * icons);
}

// A camera's progressive photograph of 6000 x 4000, colours 4:4:4 (144 MB of coefficients,
// past libjpeg's fixed bound): read whole in the picture reader, whose memory follows the
// picture's header...
const Buffer& CameraPhotograph()
{
    static Buffer picture;
    if (picture.GetSize() == 0) {
        const int width = 6000, height = 4000;
        std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = samples.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<uint8_t>(x / 24);
                row[3 * x + 1] = static_cast<uint8_t>(y / 16);
                // The xor term adds fine texture that the smooth gradients lack. The sum can reach
                // 31 + 249 = 280 and wraps to a byte.
                row[3 * x + 2] = static_cast<uint8_t>(((x ^ y) & 31) + (x + y) / 40);
            }
        }
        // With colours at full resolution the coefficients take 6000 * 4000 * 3 samples of 2
        // bytes, which is 144 MB.
        const std::string jpeg = craftedpictures::WriteJpeg(width, height, samples, 3, true, true);
        picture.PushPod(static_cast<uint32_t>(jpeg.size()), jpeg.data());
    }
    return picture;
}

void BM_CameraPhotographWholeInReader(benchmark::State& state)
{
    const Buffer& picture = CameraPhotograph();
    for (auto _ : state) {
        const wxImage image = ImageFromBuffer(picture);
        if (image.GetSize() != wxSize(6000, 4000))
            state.SkipWithError("the photograph not shown");
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

// ...and by the same library in the program, its memory unbounded, as libjpeg's own tool
// decodes it.
void BM_CameraPhotographWholeInTheProgram(benchmark::State& state)
{
    const Buffer& picture = CameraPhotograph();
    for (auto _ : state) {
        // An empty place asks for no reduction. The limit 1L << 40 is about 1.1 * 10^12, far above
        // those 144 MB, and needs a 64-bit long.
        const PictureRead_t read = DecodeJpegWithin(picture.GetDataPtr(), picture.GetSize(), PicturePlace_t{},
                                                    100000000, 1L << 40);
        if (read.image.GetSize() != wxSize(6000, 4000))
            state.SkipWithError("the photograph not decoded");
        benchmark::DoNotOptimize(read.image.GetWidth());
    }
}

void BM_ConstructMenu(benchmark::State& state)
{
    const MenuEntry& menu = Setting::Get().menu;
    for (auto _ : state) {
        Host host;
        // The bar is never attached to a frame, so nothing else would free it; deleting it also
        // deletes its menus and items. The host is declared first and so outlives the bar.
        auto* bar = new wxMenuBar;
        menu.ConstructMenu(&host, bar);
        delete bar;
    }
    state.SetItemsProcessed(state.iterations() * kSubMenus * kActionsPerSubMenu);
}

void BM_ConstructMenuDirectly(benchmark::State& state)
{
    Setting::Get();
    // Action labels are formatted before the timing, while the sub-menu titles are formatted
    // inside it. Label s, a sits at s * 20 + a, so "Action 2-5" is at 45.
    std::vector<wxString> labels;
    for (int s = 0; s < kSubMenus; ++s)
        for (int a = 0; a < kActionsPerSubMenu; ++a)
            labels.push_back(wxString::Format("Action %d-%d", s, a));
    for (auto _ : state) {
        auto* bar = new wxMenuBar;
        for (int s = 0; s < kSubMenus; ++s) {
            auto* sub = new wxMenu;
            for (int a = 0; a < kActionsPerSubMenu; ++a) {
                const wxString& label = labels[static_cast<size_t>(s * kActionsPerSubMenu + a)];
                sub->Append(wxID_ANY, label, label);
            }
            bar->Append(sub, wxString::Format("Menu %d", s));
        }
        delete bar;
    }
    state.SetItemsProcessed(state.iterations() * kSubMenus * kActionsPerSubMenu);
}

BENCHMARK(BM_LoadIcons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIconsRawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIconsBesideRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIconsSearchOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetIcon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIconToolkitDecoding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargePictureAsIcon)->Arg(wxBITMAP_TYPE_PNG)->Arg(wxBITMAP_TYPE_JPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThumbnails)->Arg(wxBITMAP_TYPE_BMP)->Arg(wxBITMAP_TYPE_TIFF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThumbnailsDecodedInTheProgram)
    ->Arg(wxBITMAP_TYPE_BMP)
    ->Arg(wxBITMAP_TYPE_TIFF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePictureAsIconToolkitDecoding)
    ->Arg(wxBITMAP_TYPE_PNG)
    ->Arg(wxBITMAP_TYPE_JPEG)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressivePhotographAsIcon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressivePhotographAsIconInTheProgram)->Unit(benchmark::kMillisecond);
// The calling thread mostly waits in join, so its CPU time would say little; real time shows what
// spreading the icons over three readers gains.
BENCHMARK(BM_ProgressiveIconsOnTheReaders)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraPhotographWholeInReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPhotographWholeInTheProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructMenuDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

// The order matters: the toolkit starts first, the image handlers are registered before Setting
// saves its PNG icons, and Setting is built before the benchmarks run so that its cost falls
// outside them. A failed start returns 1 without running anything.
int main(int argc, char** argv)
{
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    Setting::Get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndGuiBenchmark();
    return 0;
}
