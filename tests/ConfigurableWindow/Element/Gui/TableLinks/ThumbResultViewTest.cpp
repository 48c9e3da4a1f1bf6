// The thumbnail view on a real "Tulvo.db3": the pool of children, the grid and the scroll bar
// as the view lays them out under the test command's X server, clicks on any part of a
// thumbnail, and the view's configuration section and choice row.
#include <chrono>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbResultBaseElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace {

using namespace entrytest;
using CW::ThumbResultBaseElement;

// The least owner: its search answers the ids it was given, and it records chosen records.
class RecordingOwner : public CW::ListResultInterface {
public:
    RecordingOwner(CW::SelectedEntryWindow* window)
        : ListResultInterface(window, nullptr, window, false,
                              CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t(), kCards,
                              CW::RelationPath(), CW::RelationId::Zero(), kCards, CW::TableLinkEntryType::From(-3))
    {
        Hide();
    }

    MyArray<MyArray<MyString>> PerformSearch(CW::SearchCriterions&) override
    {
        MyArray<MyArray<MyString>> rows;
        for (const DbId& id : found) {
            MyArray<MyString> row;
            row.AddElement(MyString("%d", id.GetId()));
            rows.AddElement(row);
        }
        return rows;
    }
    DbId GetRelationId(const DbId&) override { return DbId(DbId::INVALID_ID); }
    void OnItemSelected(const DbId& entry) override { selected.push_back(entry.GetId()); }
    ResultCollection* GetListPtr() override { return view; }
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override {}
    MyString GetDefaultName() override { return MyString("%s", "vignettes"); }
    void ChangeEntry() override {}

    std::vector<DbId> found;
    std::vector<int32_t> selected;
    ResultCollection* view = nullptr;
};

// Synthetic record ids, enough for placeholder thumbnails (no window shows them).
std::vector<DbId> Ids(int32_t count, int32_t from = 1000)
{
    std::vector<DbId> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(DbId(from + i, 0));
    return ids;
}

class ThumbResultViewTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom"));
        ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
        owner = new RecordingOwner(opened->GetSelectedEntryWindow());
        host = new wxFrame(nullptr, wxID_ANY, "Vignettes");
        view = new ThumbResultBaseElement(host, *owner);
        owner->view = view;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        host->SetSizer(sizer);
        host->SetClientSize(400, 300);
        ASSERT_TRUE(guitest::ShowAndWait(*host));
    }
    void TearDown() override
    {
        if (host)
            host->Destroy();
        guitest::ProcessPendingEvents();
        delete owner;
        EntryTest::TearDown();
    }

    // Loads a configuration naming `window` (INVALID_WINDOW_ID: placeholders).
    void UseResultWindow(const CW::WindowId& window)
    {
        Buffer section(100u);
        section << ThumbResultBaseElement::CONFIGURATION_VERSION;
        window.Serialise(section);
        view->LoadConfiguration(section);
    }

    void Search(const std::vector<DbId>& ids)
    {
        owner->found = ids;
        try {
            view->RefreshContent();
        } catch (const MyException& e) {
            ADD_FAILURE() << S(e.GetFunctionName()) << ": " << S(e.GetDescription());
        }
    }

    // Placeholder thumbnails: an empty panel is best at 1 x 1. The view measures the first
    // child made (by a first, empty search) only, so the test gives it the size of a thumbnail.
    void UsePlaceholdersOf(wxSize element)
    {
        UseResultWindow(Configuration::INVALID_WINDOW_ID);
        Search({});
        ASSERT_EQ(view->GetAllChildren().GetSize(), 1u);
        view->GetAllChildren().GetElement(0)->GetWindow()->SetMinSize(element);
    }

    // Resizes the host so that the grid area measures `wanted`, and waits until the view has
    // laid the grid out for it.
    void SetAvailable(wxSize wanted)
    {
        const wxSize now = view->GetScrolledWindow()->GetClientSize();
        host->SetClientSize(host->GetClientSize() + wanted - now);
        ASSERT_TRUE(guitest::WaitUntil([&] { return view->GetScrolledWindow()->GetClientSize() == wanted; }))
            << view->GetScrolledWindow()->GetClientSize().x << " x " << view->GetScrolledWindow()->GetClientSize().y;
        view->OnResize();
    }
    // The same for `cols` x `rows` thumbnails of the first child's size, with room to spare.
    void FitGrid(int32_t cols, int32_t rows)
    {
        const wxSize element = view->GetAllChildren().GetElement(0)->GetWindow()->GetBestSize();
        SetAvailable(wxSize(cols * element.x + element.x / 2, rows * element.y + element.y / 2));
    }

    // The local ids that the displayed thumbnails show, in grid order.
    std::vector<int32_t> Shown() const
    {
        std::vector<int32_t> shown;
        for (uint32_t i = 0; i < view->GetDisplayedChildren().GetSize(); ++i)
            shown.push_back(owner->found.at(static_cast<size_t>(view->GetFirst()) + i).GetId());
        return shown;
    }
    // The windows in the grid, in grid order, against the displayed children.
    bool GridMatchesDisplayed() const
    {
        const auto& displayed = view->GetDisplayedChildren();
        if (view->GetGrid()->GetItemCount() != displayed.GetSize())
            return false;
        for (uint32_t i = 0; i < displayed.GetSize(); ++i)
            if (view->GetGrid()->GetItem(i)->GetWindow() != displayed.GetElement(i)->GetWindow() ||
                !displayed.GetElement(i)->GetWindow()->IsShown())
                return false;
        return true;
    }
    thumbgrid::ScrollBarState Bar() const
    {
        const wxScrollBar* bar = view->GetScrollBar();
        return {bar->GetThumbPosition(), bar->GetThumbSize(), bar->GetRange(), bar->GetPageSize()};
    }

    void ScrollTo(int32_t row)
    {
        wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, view->GetScrollBar()->GetId(), row, wxVERTICAL);
        event.SetEventObject(view->GetScrollBar());
        view->GetScrollBar()->GetEventHandler()->ProcessEvent(event);
    }

    // A press on `window`; true when a handler took it without skipping it, so that the
    // toolkit does not pass the press on to the control itself.
    bool Click(wxWindow* window)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(window);
        return window->GetEventHandler()->ProcessEvent(event) && !event.GetSkipped();
    }

    RecordingOwner* owner = nullptr;
    wxFrame* host = nullptr;
    ThumbResultBaseElement* view = nullptr;
};

TEST_F(ThumbResultViewTest, PlaceholderGridFollowsSizeAndScrollAndKeepsItFull)
{
    UsePlaceholdersOf(wxSize(100, 50));
    Search(Ids(10));
    EXPECT_EQ(view->GetAllChildren().GetElement(0)->configuredWindow, nullptr);

    SetAvailable(wxSize(250, 120));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(Bar(), (thumbgrid::ScrollBarState{0, 2, 5, 2}));
    EXPECT_TRUE(GridMatchesDisplayed());

    // Beyond the last row: the last full grid.
    ScrollTo(99);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1006, 1007, 1008, 1009}));
    EXPECT_EQ(Bar(), (thumbgrid::ScrollBarState{3, 2, 5, 2}));

    // A 2 x 1 grid on the last row, then grown to 2 x 2: first moves back, the grid stays full.
    SetAvailable(wxSize(250, 60));
    ScrollTo(4);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1008, 1009}));
    SetAvailable(wxSize(250, 120));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1006, 1007, 1008, 1009}));
    EXPECT_EQ(Bar(), (thumbgrid::ScrollBarState{3, 2, 5, 2}));
    EXPECT_TRUE(GridMatchesDisplayed());

    // A search starts again at the first result; without results the grid is empty.
    Search(Ids(3, 2000));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{2000, 2001, 2002}));
    Search({});
    EXPECT_EQ(view->GetGrid()->GetItemCount(), 0u);
    // GTK reports a range of at least the thumb size.
    const thumbgrid::ScrollBarState empty = Bar();
    EXPECT_EQ(empty.position, 0);
    EXPECT_EQ(empty.thumbSize, 1);
    EXPECT_LE(empty.range, 1);
    EXPECT_EQ(empty.pageSize, 1);
    EXPECT_FALSE(view->ElementIsHandled(DbId(2000, 0)));
}

TEST_F(ThumbResultViewTest, ScrollingThousandResultsMakesNoMoreChildrenThanTheLargestGrid)
{
    UsePlaceholdersOf(wxSize(100, 50));
    SetAvailable(wxSize(350, 120));
    Search(Ids(1000));
    SetAvailable(wxSize(250, 230));
    // An area smaller than one thumbnail still shows one.
    SetAvailable(wxSize(40, 20));
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1000}));
    SetAvailable(wxSize(250, 230));
    const uint32_t largest = 8;
    for (int32_t row = 0; row < 500; row += 7) {
        ScrollTo(row);
        ASSERT_EQ(Shown().front(), 1000 + std::min(row * 2, 992));
    }
    ScrollTo(499);
    EXPECT_EQ(Shown().back(), 1999);
    EXPECT_TRUE(GridMatchesDisplayed());
    EXPECT_LE(view->GetAllChildren().GetSize(), largest);
    EXPECT_TRUE(view->ElementIsHandled(DbId(1999, 0)));
    EXPECT_FALSE(view->ElementIsHandled(DbId(2000, 0)));
}

TEST_F(ThumbResultViewTest, ClickOnAnyPartOfAThumbnailSelectsItsRecord)
{
    std::vector<DbId> cards{card};
    for (const char* name : {"Martin", "Durand", "Lefebvre"})
        cards.push_back(StoreCard({{kName, name}}));
    UseResultWindow(kOrdinary);
    Search(cards);
    FitGrid(2, 2);
    ASSERT_EQ(view->GetDisplayedChildren().GetSize(), 4u);

    for (uint32_t i = 0; i < 4; ++i) {
        const ThumbResultBaseElement::Child* child = view->GetDisplayedChildren().GetElement(i);
        ASSERT_NE(child->configuredWindow, nullptr);
        const std::vector<wxTextCtrl*> texts = guitest::All<wxTextCtrl>(child->configuredWindow);
        ASSERT_FALSE(texts.empty());
        // The control's own handler never sees the press.
        owner->selected.clear();
        EXPECT_TRUE(Click(texts.front()));
        EXPECT_EQ(owner->selected, (std::vector<int32_t>{cards[i].GetId()}));
        owner->selected.clear();
        EXPECT_TRUE(Click(child->configuredWindow));
        EXPECT_EQ(owner->selected, (std::vector<int32_t>{cards[i].GetId()}));
    }
}

TEST_F(ThumbResultViewTest, PlaceholderClicksSelectRecordsAfterScrolling)
{
    UsePlaceholdersOf(wxSize(100, 50));
    Search(Ids(10));
    SetAvailable(wxSize(250, 120));
    ScrollTo(2);
    EXPECT_TRUE(Click(view->GetDisplayedChildren().GetElement(1)->GetWindow()));
    EXPECT_EQ(owner->selected, (std::vector<int32_t>{1005}));
}

// A real press (through the X server) on the control that `make` puts into a thumbnail
// panel: whether the thumbnail's binding receives it.
bool RealPressReachesTheBinding(wxFrame* host, wxWindow* view, const std::function<wxWindow*(wxWindow*)>& make)
{
    auto* thumbnail = new wxPanel(host, wxID_ANY);
    wxWindow* control = make(thumbnail);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(control, 1, wxEXPAND);
    thumbnail->SetSizer(sizer);
    host->GetSizer()->Detach(view);
    view->Hide();
    host->GetSizer()->Add(thumbnail, 1, wxEXPAND);
    host->Layout();
    EXPECT_TRUE(guitest::WaitUntil([&] { return control->GetSize().x > 50 && control->IsShownOnScreen(); }));
    guitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));

    uint32_t received = 0xFFFFFFFF;
    struct Sink : wxEvtHandler {
        uint32_t* received = nullptr;
        void OnPress(wxMouseEvent& event)
        {
            *received = static_cast<ThumbResultBaseElement::Child::ChildReference*>(event.GetEventUserData())->number;
        }
    } sink;
    sink.received = &received;
    ThumbResultBaseElement::BindClicks(thumbnail, &Sink::OnPress, &sink, 7);

    wxUIActionSimulator input;
    input.MouseMove(control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2)));
    guitest::ProcessPendingEvents();
    input.MouseDown();
    const bool reached = guitest::WaitUntil([&] { return received != 0xFFFFFFFF; }, std::chrono::milliseconds(2000));
    input.MouseUp();
    guitest::ProcessPendingEvents();
    thumbnail->Destroy();
    guitest::ProcessPendingEvents();
    return reached && received == 7;
}

TEST_F(ThumbResultViewTest, RealPressOnATextControlReachesTheThumbnailBinding)
{
    EXPECT_TRUE(RealPressReachesTheBinding(host, view, [](wxWindow* parent) {
        return new wxTextCtrl(parent, wxID_ANY, "vignette");
    }));
}

// On GTK, WebKit's view takes the press in its own GDK window, which the toolkit does not
// count as the web view's: the binding must reach it through the web view's own widget.
TEST_F(ThumbResultViewTest, RealPressOnAWebViewReachesTheThumbnailBinding)
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no web view backend";
    EXPECT_TRUE(RealPressReachesTheBinding(host, view, [](wxWindow* parent) {
        wxWebView* web = wxWebView::New(parent, wxID_ANY, "about:blank");
        web->SetPage("<html><body style='background:#8c8'>vignette</body></html>", "");
        return web;
    }));
}

// The view's section and choice row.
// Thumbnails of cards whose photos take the picture reader about a second each: the search
// shows its thumbnails at once, each photo's placeholder in place, and the photos come when
// decoded. A search that reuses the thumbnails before their photos came shows the new cards'
// photos, never the ones asked before.
TEST_F(ThumbResultViewTest, SlowPhotosComeWhenDecodedAndNeverInAReusedThumbnail)
{
    Buffer section(100u);
    section << CW::ImageEntry::VERSION << int32_t{40} << int32_t{40} << uint8_t{1} << CW::ImageEntry::ENCODING_BMP;
    AddEntry(kOrdinary, CW::NormalGuiElement::ImageType, kPhoto, Blob("photo", section));
    std::string runs;
    for (int i = 0; i < 100; ++i)
        runs += std::string("\x81\x55", 2);
    const std::string slowBytes = craftedpictures::Ilbm({{10000, 10000}}, 8, true, true, runs);
    Buffer slow(100u);
    slow.PushPod(static_cast<uint32_t>(slowBytes.size()), slowBytes.data());
    Buffer red(100u);
    {
        wxImage image(20, 10);
        image.SetRGB(wxRect(0, 0, 20, 10), 200, 40, 40);
        wxMemoryOutputStream out;
        ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
        red.PushPod(static_cast<uint32_t>(out.GetLength()), out.GetOutputStreamBuffer()->GetBufferStart());
    }
    const auto cardsWith = [&](const Buffer& photo) {
        std::vector<DbId> cards;
        for (int i = 0; i < 4; ++i) {
            ConfigurableWindowDataAccess record(kCards, DbId(DbId::NEW_ID), false);
            record.SetBufferEntries(photo, kPhoto.Sub(), kPhoto.Index());
            record.Save(true, false);
            cards.push_back(record.GetConfigurableWindowData());
        }
        return cards;
    };
    const std::vector<DbId> slowCards = cardsWith(slow);
    const std::vector<DbId> redCards = cardsWith(red);
    const auto photos = [&] { return guitest::All<CW::ImageEntry>(view); };
    const auto decoded = [&] {
        for (CW::ImageEntry* photo : photos())
            if (photo->PictureAwaited())
                return false;
        return true;
    };
    UseResultWindow(kOrdinary);
    Search(slowCards);
    FitGrid(2, 2);
    ASSERT_EQ(photos().size(), 4u);
    for (CW::ImageEntry* photo : photos()) {
        EXPECT_TRUE(photo->PictureAwaited());
        EXPECT_EQ(photo->GetBitmap().GetSize(), wxSize(32, 32));
    }
    // The page path (printing, PDF) decodes on the GUI thread, with a reader of its own: a
    // 1 x 1 bitmap waits for none of the list's photos.
    {
        Buffer dot(100u);
        wxMemoryOutputStream out;
        ASSERT_TRUE(wxImage(1, 1).SaveFile(out, wxBITMAP_TYPE_BMP));
        dot.PushPod(static_cast<uint32_t>(out.GetLength()), out.GetOutputStreamBuffer()->GetBufferStart());
        ConfigurableWindowDataAccess page(kCards, DbId(DbId::NEW_ID), false);
        page.SetBufferEntries(dot, kPhoto.Sub(), kPhoto.Index());
        const auto began = std::chrono::steady_clock::now();
        const std::string html =
            S(Configuration::GetStringValue(page, Configuration::ImageFieldType, kPhoto.Sub(), kPhoto.Index(), 1));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
        EXPECT_NE(html.find("<img src=\"file://"), std::string::npos) << html;
        EXPECT_FALSE(decoded()) << "the photos came before the page's picture";
    }
    // A slow picture on the page path, while the list's photos decode: the wait dialog shows,
    // and the page gets its picture.
    {
        const std::string pastTheWait = craftedpictures::PastThePageWait();
        Buffer slower(100u);
        slower.PushPod(static_cast<uint32_t>(pastTheWait.size()), pastTheWait.data());
        ConfigurableWindowDataAccess page(kCards, DbId(DbId::NEW_ID), false);
        page.SetBufferEntries(slower, kPhoto.Sub(), kPhoto.Index());
        bool shown = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* top : wxTopLevelWindows)
                shown = shown || (dynamic_cast<WaitDialog*>(top) != nullptr && top->IsShown());
        });
        watch.Start(50);
        const auto began = std::chrono::steady_clock::now();
        const std::string html =
            S(Configuration::GetStringValue(page, Configuration::ImageFieldType, kPhoto.Sub(), kPhoto.Index(), 1));
        watch.Stop();
        EXPECT_TRUE(shown) << "the page's picture took "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()
                           << " ms";
        EXPECT_NE(html.find("<img src=\"file://"), std::string::npos) << html;
    }
    ASSERT_TRUE(guitest::WaitUntil(decoded, std::chrono::milliseconds(60000)));
    for (CW::ImageEntry* photo : photos())
        EXPECT_EQ(photo->GetBitmap().GetSize(), wxSize(40, 40));

    // Asked again, then reused at once for the red cards.
    Search({});
    Search(slowCards);
    Search(redCards);
    ASSERT_TRUE(guitest::WaitUntil(decoded, std::chrono::milliseconds(60000)));
    // The reader answers in turn: once a photo asked after them has come, so have they.
    PictureLater last;
    bool lastCame = false;
    ASSERT_TRUE(last.Ask(slow, wxSize(8, 8), ImageFit_t::Exactly, [&](const wxImage&) { lastCame = true; }));
    ASSERT_TRUE(guitest::WaitUntil([&] { return lastCame; }, std::chrono::milliseconds(60000)));
    guitest::ProcessPendingEvents();
    ASSERT_EQ(photos().size(), 4u);
    for (CW::ImageEntry* photo : photos()) {
        const wxImage shown = photo->GetBitmap().ConvertToImage();
        ASSERT_EQ(shown.GetSize(), wxSize(40, 40));
        EXPECT_EQ(shown.GetRed(20, 20), 200);
        EXPECT_EQ(shown.GetGreen(20, 20), 40);
    }
}

TEST_F(ThumbResultViewTest, ConfigurationSectionAndChoiceRow)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t window;
    } const cases[] = {
        {"written form", {0x0D, 0x65, 0x0C, 0x00, 60, 0, 0, 0}, 60},
        {"exhausted", {}, 2147483647},
        {"other version word", {0x0E, 0x65, 0x0C, 0x00, 60, 0, 0, 0}, 2147483647},
    };
    for (const Case& c : cases) {
        Buffer buffer(100u);
        if (!c.bytes.empty())
            buffer.PushPod(static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
        view->LoadConfiguration(buffer);
        EXPECT_EQ(view->GetResultWindow(), CW::WindowId::From(c.window)) << c.name;
    }

    UseResultWindow(kOrdinary);
    Buffer saved(100u);
    view->SaveConfiguration(saved);
    EXPECT_EQ(saved.GetSize(), 8u);
    const std::vector<uint8_t> bytes(saved.GetDataPtr(), saved.GetDataPtr() + saved.GetSize());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0D, 0x65, 0x0C, 0x00, 60, 0, 0, 0}));

    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows;
    view->OnAppendParameters(rows);
    ASSERT_EQ(rows.GetSize(), 1u);
    const auto& row = rows.GetElement(0);
    ASSERT_GE(row.choices.GetSize(), 3u);
    EXPECT_EQ(S(MyString(row.choices.GetElement(0))), "<aucun>");
    EXPECT_EQ(S(MyString(row.choices.GetLast())), "<nouveau>");
    // Only the table's non-search window types are offered; the current one is chosen.
    std::vector<std::string> offered;
    for (uint32_t i = 1; i + 1 < row.choices.GetSize(); ++i)
        offered.push_back(S(MyString(row.choices.GetElement(i))));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(S(row.value.text), offered.front());

    struct Choice {
        const char* text;
        int32_t window;
    } const choices[] = {{"<nouveau>", 60}, {"<aucun>", 2147483647}, {"inconnue", 2147483647}};
    for (const Choice& c : choices) {
        CW::ViewConfigurator::ParameterValue_t value;
        value.text = MyString("%s", c.text);
        uint32_t index = 0;
        view->OnSetParameter(index, value);
        EXPECT_EQ(index, 0xFFFFFFFFu) << c.text;
        EXPECT_EQ(view->GetResultWindow(), CW::WindowId::From(c.window)) << c.text;
    }
    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("%s", offered.front().c_str());
    uint32_t index = 0;
    view->OnSetParameter(index, value);
    EXPECT_EQ(view->GetResultWindow(), kOrdinary);
    index = 3;
    view->OnSetParameter(index, value);
    EXPECT_EQ(index, 2u);
}

}  // namespace
