// The checked list control: states that travel with their rows, the check-box images, clicks on
// the inner window, refused operations and the virtual mode.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "ConfigurableWindow/src/Element/CheckedListCtrl.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

// The two bits are combined with | below, both as a state and as the mask that says which bits of
// the state count.
constexpr int kChecked = wxCheckedListCtrl::CHECKED_STATE;
constexpr int kEnabled = wxCheckedListCtrl::ENABLED_STATE;

// A virtual list needs its texts from the program.
class VirtualList : public wxCheckedListCtrl {
public:
    // A wxLC_VIRTUAL list stores no rows, so nothing is inserted: SetItemCount(3) announces rows 0
    // to 2 and their texts are asked for one by one through OnGetItemText.
    VirtualList(wxWindow* parent) : wxCheckedListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200),
                                                      wxLC_REPORT | wxLC_VIRTUAL)
    {
        AppendColumn("Nom");
        SetItemCount(3);
    }
    // The column is ignored; row 1 gives "ligne 1".
    wxString OnGetItemText(long item, long) const override { return wxString::Format("ligne %ld", item); }
};

// While alive, toolkit assertions are recorded instead of failing the test.
class CaptureAsserts {
public:
    // The previous handler is saved while the new one is installed. The list of messages is
    // shared, so it is emptied here and a capture starts without those of an earlier test.
    CaptureAsserts() : m_previous(wxSetAssertHandler(&Record)) { Messages().clear(); }
    ~CaptureAsserts() { wxSetAssertHandler(m_previous); }
    // A toolkit assert handler is a plain function pointer without user data, so Record cannot
    // reach an instance and the messages live in a static.
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    // Returning normally lets the asserting call go on, so a test can check both the message and
    // the value returned by the refused call.
    static void Record(const wxString&, int, const wxString&, const wxString&, const wxString& message)
    {
        Messages().push_back(message.ToStdString());
    }
    wxAssertHandler_t m_previous;
};

class CheckedListCtrlTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "liste", wxDefaultPosition, wxSize(400, 300));
    }
    // Destroy() on a frame is deferred until the event loop is idle. The pending events are
    // therefore processed before the base class takes down what it set up; the lists go with the
    // frame, their parent.
    void TearDown() override
    {
        frame->Destroy();
        guitest::ProcessPendingEvents();
        FacadeTest::TearDown();
    }
    // The frame owns the returned list, so tests must not delete it. The column is needed for a
    // report view to show any row.
    wxCheckedListCtrl* MakeList(long style = wxLC_REPORT, bool withCheckBoxes = true)
    {
        auto* list = new wxCheckedListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(380, 280), style,
                                           wxDefaultValidator, wxListCtrlNameStr, withCheckBoxes);
        list->AppendColumn("Nom", wxLIST_FORMAT_LEFT, 200);
        return list;
    }
    // "label:state" per row; state c(hecked)/-, e(nabled)/-.
    static std::string Rows(const wxCheckedListCtrl& list)
    {
        std::string text;
        for (long row = 0; row < list.GetItemCount(); ++row) {
            // The separator goes before each row but the first: an unchecked "a" and a checked
            // "b", both enabled, give "a:-e b:ce".
            text += (row > 0 ? " " : "") + list.GetItemText(row).ToStdString() + ":" +
                    (list.IsChecked(row) ? "c" : "-") + (list.IsEnabled(row) ? "e" : "-");
        }
        return text;
    }
    wxFrame* frame = nullptr;
};

TEST_F(CheckedListCtrlTest, StatesStayWithTheirRows)
{
    wxCheckedListCtrl* list = MakeList();
    for (const char* label : {"a", "b", "c"})
        list->InsertItem(list->GetItemCount(), label);
    // Now the three rows all differ: a is plain, b checked, c disabled. A state left behind by a
    // moving row therefore shows up in Rows().
    list->Check(1, true);
    list->Enable(2, false);
    EXPECT_EQ(Rows(*list), "a:-e b:ce c:--");

    struct Case {
        const char* name;
        long state;
        long stateMask;
        const char* expected;
    } cases[] = {
        // A check bit without ENABLED_STATE in the mask: enabled and unchecked.
        {"check bit alone", kChecked, kChecked, "x:-e a:-e b:ce c:--"},
        {"checked and enabled asked", kChecked | kEnabled, kChecked | kEnabled, "x:ce a:-e b:ce c:--"},
        {"disabled asked", 0, kEnabled, "x:-- a:-e b:ce c:--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxListItem row;
        row.SetId(0);
        row.SetText("x");
        // The item mask names the members that count. Without wxLIST_MASK_STATE in it, the state
        // set below would not be part of the request.
        row.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_STATE);
        row.SetState(c.state);
        row.SetStateMask(c.stateMask);
        list->InsertItem(row);
        EXPECT_EQ(Rows(*list), c.expected);
        // Removing row 0 must move the marks back up as well, since the next case expects b
        // checked and c disabled again.
        list->DeleteItem(0);
    }

    // Inserting in the middle moves the following marks with their rows.
    list->InsertItem(1, "m");
    EXPECT_EQ(Rows(*list), "a:-e m:-e b:ce c:--");
    // The check moved with b from row 1 to row 2; it was neither copied nor left at row 1, so the
    // count is still one.
    EXPECT_EQ(list->GetCheckedItemCount(), 1);
    // A position past the end is reported and the row appended; one state per row remains.
    {
        wxListItem row;
        // The list has four rows here, so 99 is far outside; the row ends up at index 4. No state
        // is given, and the new row is expected enabled and unchecked.
        row.SetId(99);
        row.SetText("z");
        row.SetMask(wxLIST_MASK_TEXT);
        // The capture lives for this block alone, so assertions raised by the later steps reach
        // the previous handler again.
        CaptureAsserts asserts;
        list->InsertItem(row);
        EXPECT_EQ(CaptureAsserts::Messages(), std::vector<std::string>{"Invalid index !"});
    }
    EXPECT_EQ(Rows(*list), "a:-e m:-e b:ce c:-- z:-e");
    // The image of a row follows its state.
    wxListItem read;
    // Row 2 is b, checked and enabled, which corresponds to image 1.
    read.SetId(2);
    read.SetMask(wxLIST_MASK_STATE | wxLIST_MASK_IMAGE);
    // The state mask tells GetItem which state bits are wanted.
    read.SetStateMask(kChecked | kEnabled);
    ASSERT_TRUE(list->GetItem(read));
    EXPECT_EQ(read.GetImage(), 1);
    EXPECT_EQ(read.GetState() & (kChecked | kEnabled), kChecked | kEnabled);
    // Row c is still disabled when CheckAll runs, so the count of 5 (a, m, b, c, z) requires a
    // disabled row to take the check too.
    list->CheckAll(true);
    list->EnableAll(true);
    EXPECT_EQ(list->GetCheckedItemCount(), 5);
    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(CheckedListCtrlTest, CheckImagesByPixel)
{
    wxCheckedListCtrl* list = MakeList();
    const wxImageList& images = list->GetCheckImages();
    ASSERT_EQ(images.GetImageCount(), 4);
    // face and mark are red channel values. An odd image carries the mark, and images 2 and 3 have
    // the grey face; mark is not used for the unchecked ones.
    struct Case {
        int image;
        bool checked;
        unsigned char face;
        unsigned char mark;
    } cases[] = {{0, false, 0xff, 0}, {1, true, 0xff, 0x00}, {2, false, 0xc0, 0}, {3, true, 0xc0, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const wxImage image = images.GetBitmap(c.image).ConvertToImage();
        ASSERT_EQ(image.GetWidth(), 16);
        ASSERT_EQ(image.GetHeight(), 16);
        // Depending on the platform, a converted bitmap carries its transparency as an alpha
        // channel or as a mask colour, so both are handled.
        const auto transparent = [&image](int x, int y) {
            return image.HasAlpha() ? image.GetAlpha(x, y) == 0 : image.IsTransparent(x, y);
        };
        EXPECT_TRUE(transparent(0, 0));
        EXPECT_TRUE(transparent(15, 15));
        EXPECT_EQ(image.GetRed(2, 5), 0x80);   // outer left edge
        EXPECT_EQ(image.GetRed(3, 5), 0x00);   // inner left edge
        EXPECT_EQ(image.GetRed(13, 5), 0xc0);  // right edge
        // This pixel lies inside the box but off the mark, so it shows the face whether checked or
        // not.
        EXPECT_EQ(image.GetRed(11, 11), c.face);
        // Image 1 has 0x00 here and image 3 has 0x80, while images 0 and 2 show their faces, 0xff
        // and 0xc0.
        EXPECT_EQ(image.GetRed(6, 10), c.checked ? c.mark : c.face);  // the bottom of the mark
    }
}

TEST_F(CheckedListCtrlTest, ClicksOnTheInnerWindowToggle)
{
    struct Case {
        const char* name;
        long style;
        bool onLabel;
        bool disabled;
        bool toggles;
    } cases[] = {
        {"on the box", wxLC_REPORT, false, false, true},
        {"on the label", wxLC_REPORT, true, false, false},
        {"on the label, check on select", wxLC_REPORT | wxCheckedListCtrl::CHECK_ON_SELECT_STYLE, true, false, true},
        {"on a disabled row", wxLC_REPORT, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own per case, laid out before the click.
        auto* window = new wxFrame(nullptr, wxID_ANY, c.name, wxDefaultPosition, wxSize(400, 300));
        auto* list = new wxCheckedListCtrl(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, c.style);
        list->AppendColumn("Nom", wxLIST_FORMAT_LEFT, 200);
        list->InsertItem(0, "premier");
        list->InsertItem(1, "second");
        if (c.disabled)
            list->Enable(1, false);
        // Each event is kept as (checked, row). The handlers hold a reference to this vector, so
        // the window must be gone before the vector is; the end of the loop body sees to that.
        std::vector<std::pair<bool, long>> events;
        list->Bind(ITEM_CHECKED_EVENT, [&events](wxListEvent& e) { events.push_back({true, e.GetIndex()}); });
        list->Bind(ITEM_UNCHECKED_EVENT, [&events](wxListEvent& e) { events.push_back({false, e.GetIndex()}); });
        ASSERT_TRUE(guitest::ShowAndWait(*window));
        wxWindow* inner = list->GetInnerWindow();
        ASSERT_NE(inner, list);
        // Until the layout has put the inner window below the column header, its position cannot
        // be used to convert coordinates.
        ASSERT_TRUE(guitest::WaitUntil([inner] { return inner->GetPosition().y > 0; }));
        // The row's rectangle is the control's; the clicks go to the inner window. The check
        // box is the 16-pixel image after the report view's 4-pixel offset.
        wxRect row;
        ASSERT_TRUE(list->GetItemRect(1, row));
        // The box covers x 4 to 19 of the row, so 12 hits its middle, and 100 falls on the label
        // inside the 200-pixel column. Subtracting the inner window's position turns control
        // coordinates into its own.
        const wxPoint at = wxPoint(c.onLabel ? row.x + 100 : row.x + 12, row.y + row.height / 2) - inner->GetPosition();
        for (int click = 0; click < 2; ++click) {
            wxMouseEvent down(wxEVT_LEFT_DOWN);
            down.SetPosition(at);
            down.SetEventObject(inner);
            // ProcessEvent runs the handlers before it returns, so no real mouse is needed and the
            // state can be read right after the click.
            inner->GetEventHandler()->ProcessEvent(down);
            wxMouseEvent up(wxEVT_LEFT_UP);
            up.SetPosition(at);
            up.SetEventObject(inner);
            inner->GetEventHandler()->ProcessEvent(up);
            // The state is checked after the first click; the second must undo it, which the
            // recorded pair {true, 1}, {false, 1} shows.
            if (click == 0) {
                EXPECT_EQ(list->IsChecked(1), c.toggles);
            }
        }
        // Notifications that were queued rather than sent directly must arrive before the
        // comparison.
        guitest::ProcessPendingEvents();
        const std::vector<std::pair<bool, long>> expected =
            c.toggles ? std::vector<std::pair<bool, long>>{{true, 1}, {false, 1}} : std::vector<std::pair<bool, long>>{};
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(list->IsChecked(0));
        window->Destroy();
        guitest::ProcessPendingEvents();
    }
}

TEST_F(CheckedListCtrlTest, RefusedOperationsAssert)
{
    wxCheckedListCtrl* list = MakeList();
    list->InsertItem(0, "a");
    CaptureAsserts asserts;
    EXPECT_FALSE(list->SetItemImage(0, 1));
    // The comparison function can be null because the call is expected to refuse before sorting.
    EXPECT_FALSE(list->SortItems(nullptr, 0));
    // The messages come in the order of the calls. The outer parentheses keep the comma in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(CaptureAsserts::Messages(), (std::vector<std::string>{"This function cannot be used with wxCheckedListCtrl !",
                                                  "Not implemented yet ! sorry... "}));
}

TEST_F(CheckedListCtrlTest, WithoutCheckBoxesItIsAPlainList)
{
    wxCheckedListCtrl* list = MakeList(wxLC_REPORT, false);
    list->InsertItem(0, "a");
    // Without check boxes this request must leave no trace in the count.
    list->Check(0, true);
    EXPECT_FALSE(list->CheckboxesEnabled());
    EXPECT_EQ(list->GetCheckedItemCount(), 0);
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), nullptr);
}

TEST_F(CheckedListCtrlTest, VirtualListKeepsChecksByRowAndPassesRowAccessOn)
{
    auto* list = new VirtualList(frame);
    // Row 500 does not exist in this list of three; asking about it gives unchecked.
    EXPECT_FALSE(list->IsChecked(500));
    list->Check(2, true);
    EXPECT_TRUE(list->IsChecked(2));
    EXPECT_EQ(list->GetCheckedItemCount(), 1);
    // Column 0 carries the check box, image 1 when checked and 0 when not; -1 means no image for
    // the other columns.
    EXPECT_EQ(list->OnGetItemColumnImage(2, 0), 1);
    EXPECT_EQ(list->OnGetItemColumnImage(1, 0), 0);
    EXPECT_EQ(list->OnGetItemColumnImage(2, 1), -1);
    // Rows are never disabled; row access reaches the list itself.
    list->Enable(1, false);
    EXPECT_TRUE(list->IsEnabled(1));
    wxListItem row;
    row.SetId(1);
    row.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetItem(row));
    EXPECT_EQ(row.GetText(), "ligne 1");
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    // The checks are kept by row number, so they must go with the rows, or new content would
    // inherit the check of row 2.
    list->DeleteAllItems();
    EXPECT_FALSE(list->IsChecked(2));
}

}  // namespace
