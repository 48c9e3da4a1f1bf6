/*
 * Shows a check box on list rows by giving each row one of four small images, and keeps the state
 * behind that image in a separate list. In an ordinary list, Check, Enable and SetItemState lead
 * to SetItem, which updates stored state, image and background together, while reads go through
 * GetItem. A row's entry is found by position alone, so rows must be inserted and deleted through
 * this class. A virtual list skips that path: its marks sit in an array that grows on demand, and
 * OnGetItemColumnImage turns them into images. A click ends in Check, followed by a posted event.
 */
#include "ConfigurableWindow/src/Element/CheckedListCtrl.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

wxDEFINE_EVENT(ITEM_CHECKED_EVENT, wxListEvent);
wxDEFINE_EVENT(ITEM_UNCHECKED_EVENT, wxListEvent);

// Creation by class name uses the default constructor, so an object made that way still needs a
// call to Create.
wxIMPLEMENT_DYNAMIC_CLASS(wxCheckedListCtrl, wxListCtrl);

namespace {

// A sunken 3-D check box on a transparent 16 x 16 field.
wxBitmap CheckImage(bool checked, bool enabled)
{
    // The field is first filled with this colour and the same colour is then named as the mask, so
    // whatever the box does not cover stays transparent. No grey used below can equal it.
    const unsigned char mask[3] = {255, 0, 255};
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), mask[0], mask[1], mask[2]);
    image.SetMaskColour(mask[0], mask[1], mask[2]);
    // Both corner points belong to the rectangle: fill(2, 2, 13, 2) paints one row of twelve
    // pixels.
    const auto fill = [&image](int x0, int y0, int x1, int y1, unsigned char grey) {
        image.SetRGB(wxRect(wxPoint(x0, y0), wxPoint(x1, y1)), grey, grey, grey);
    };
    // The order matters, since each fill paints over the earlier ones. The whole square is laid
    // down first, and only its bottom and right rims are still visible once the top and left edges
    // and the face are drawn.
    fill(2, 2, 13, 13, 0xc0);                   // bottom and right edges
    fill(2, 2, 13, 2, 0x80);                    // outer top edge
    fill(2, 2, 2, 13, 0x80);                    // outer left edge
    fill(3, 3, 12, 3, 0x00);                    // inner top edge
    fill(3, 3, 3, 12, 0x00);                    // inner left edge
    fill(4, 4, 12, 12, enabled ? 0xff : 0xc0);  // face
    if (checked) {
        const unsigned char mark = enabled ? 0x00 : 0x80;
        // Each entry is the topmost row of the mark in its column. Column 4 covers rows 7 to 9,
        // column 6 the lowest point with rows 9 to 11, and column 10 rows 5 to 7, which gives a
        // short stroke down and a longer one up.
        static const int tops[7] = {7, 8, 9, 8, 7, 6, 5};  // columns 4 to 10, three pixels each
        for (int column = 0; column < 7; ++column)
            fill(4 + column, tops[column], 4 + column, tops[column] + 2, mark);
    }
    return wxBitmap(image);
}

}  // namespace

// Leaves the check boxes switched on by the member's default; the window itself does not exist
// until Create is called.
wxCheckedListCtrl::wxCheckedListCtrl() : checkImages(16, 16, true, 1) {}

wxCheckedListCtrl::wxCheckedListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxValidator& validator, const wxString& name,
                                     bool withCheckBoxes)
    : checkImages(16, 16, true, 1), withCheckBoxes(withCheckBoxes)
{
    // Create reads withCheckBoxes, so the flag has to be set in the initialiser list before this
    // call.
    Create(parent, id, pos, size, style, validator, name);
}

bool wxCheckedListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
{
    isVirtual = (style & wxLC_VIRTUAL) != 0;
    checkOnSelect = (style & CHECK_ON_SELECT_STYLE) != 0;
    if (!wxListCtrl::Create(parent, id, pos, size, style & ~CHECK_ON_SELECT_STYLE, validator, name))
        return false;
    // The generic list hands its clicks to its inner main window, not to the control.
    GetInnerWindow()->Bind(wxEVT_LEFT_DOWN, &wxCheckedListCtrl::OnMouseEvent, this);
    // The control is given a pointer to a member list, which stays owned here. The order of the
    // four Add calls must match GetItemImageFromAdditionalState, because the position in the list
    // is the image number stored in the rows.
    if (withCheckBoxes) {
        SetImageList(&checkImages, wxIMAGE_LIST_SMALL);
        checkImages.Add(CheckImage(false, true));
        checkImages.Add(CheckImage(true, true));
        checkImages.Add(CheckImage(false, false));
        checkImages.Add(CheckImage(true, false));
    }
    return true;
}

// Separates this class's two bits from the toolkit's own state bits. With state 0x110004 and mask
// 0x10000 the result is 0x10000 and the state left behind is 0x4: the enabled bit is removed too,
// although the mask did not name it and it is not reported.
int wxCheckedListCtrl::GetAndRemoveAdditionalState(long* state, int stateMask)
{
    if (state == nullptr)
        return -1;
    int additional = 0;
    for (int bit : {CHECKED_STATE, ENABLED_STATE}) {
        if ((*state & bit) != 0 && (stateMask & bit) != 0)
            additional |= bit;
    }
    *state &= ~static_cast<long>(CHECKED_STATE | ENABLED_STATE);
    return additional;
}

// The enabled bit picks the pair and the checked bit the image within it: 0x110000 gives 1,
// 0x10000 alone gives 3, and no bits give 2.
int wxCheckedListCtrl::GetItemImageFromAdditionalState(int additionalState)
{
    const bool checked = (additionalState & CHECKED_STATE) != 0;
    const bool enabled = (additionalState & ENABLED_STATE) != 0;
    return (enabled ? 0 : 2) + (checked ? 1 : 0);
}

// White needs the row and the whole control to be enabled. The colour is worked out when a row is
// inserted or its state is set, and is then stored with the row.
wxColour wxCheckedListCtrl::GetBgColourFromAdditionalState(int additionalState) const
{
    if (withCheckBoxes && (additionalState & ENABLED_STATE) != 0 && wxListCtrl::IsEnabled())
        return *wxWHITE;
    return wxColour(212, 208, 200);
}

wxWindow* wxCheckedListCtrl::GetInnerWindow() const
{
    // The inner window's class is private to the toolkit: it is found among the children by
    // its address (a window first of all).
    for (wxWindow* child : GetChildren()) {
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin))
            return child;
    }
    return const_cast<wxCheckedListCtrl*>(this);
}

// Gives write access to a row's mark, first adding unchecked entries up to that row: asking for
// row 5 of an empty array adds six. Reading through IsChecked can therefore grow the array as
// well, which is why it is mutable. The row number must not be negative.
bool& wxCheckedListCtrl::VirtualCheck(long item) const
{
    while (item >= 0 && virtualChecks.GetSize() <= static_cast<uint32_t>(item))
        virtualChecks.AddElement(false);
    return virtualChecks.GetElement(static_cast<uint32_t>(item));
}

long wxCheckedListCtrl::InsertItem(wxListItem& info)
{
    if (!withCheckBoxes || isVirtual)
        return wxListCtrl::InsertItem(info);
    // The two extra bits are taken out of the state here and out of the mask below, so the base
    // list receives only state bits it knows.
    int additional = GetAndRemoveAdditionalState(&info.m_state, static_cast<int>(info.m_stateMask));
    // Without a state that names the enabled bit the row becomes enabled and unchecked, even if
    // the caller asked for the checked bit. To insert a checked row, the state and the mask must
    // both hold both bits.
    if ((info.m_mask & wxLIST_MASK_STATE) == 0 || (info.m_stateMask & ENABLED_STATE) == 0)
        additional = ENABLED_STATE;
    info.m_stateMask &= ~static_cast<long>(CHECKED_STATE | ENABLED_STATE);
    info.m_mask |= wxLIST_MASK_IMAGE;
    info.m_image = GetItemImageFromAdditionalState(additional);
    info.SetBackgroundColour(GetBgColourFromAdditionalState(additional));

    const int count = GetItemCount();
    wxASSERT_MSG(info.m_itemId <= count, TranslatedString("Invalid index !"));
    wxASSERT_MSG(static_cast<int>(m_stateList.GetCount()) == count, TranslatedString("Something wrong !"));
    // The state list keeps one entry per row: a position past the end appends.
    if (info.m_itemId < 0 || info.m_itemId > count)
        info.m_itemId = count;
    const long inserted = wxListCtrl::InsertItem(info);
    if (inserted < 0)
        return inserted;
    // The position the base list returned decides where the entry goes, not the one requested.
    // Adding at the end or inserting in the middle shifts later entries exactly as the rows
    // shifted.
    if (inserted >= static_cast<long>(m_stateList.GetCount()))
        m_stateList.Add(additional);
    else
        m_stateList.Insert(additional, static_cast<size_t>(inserted));
    return inserted;
}

long wxCheckedListCtrl::InsertItem(long index, const wxString& label, int)
{
    wxListItem info;
    info.m_mask = wxLIST_MASK_TEXT;
    info.m_itemId = index;
    info.m_text = label;
    return InsertItem(info);
}

bool wxCheckedListCtrl::SetItem(wxListItem& info)
{
    if (!withCheckBoxes || isVirtual)
        return wxListCtrl::SetItem(info);
    // A row number without a stored entry is left to the base list, so the state list is not
    // indexed out of range.
    if (info.m_itemId < 0 || info.m_itemId >= static_cast<long>(m_stateList.GetCount()))
        return wxListCtrl::SetItem(info);
    int additional = GetAndRemoveAdditionalState(&info.m_state, static_cast<int>(info.m_stateMask));
    if ((info.m_mask & wxLIST_MASK_STATE) != 0) {
        // Bits the caller's mask leaves out keep their stored value. Unchecking a row stored as
        // 0x110000 arrives with state 0 and mask 0x10000; the enabled bit is copied back, giving
        // 0x100000 and image 0.
        const int stored = m_stateList[static_cast<size_t>(info.m_itemId)];
        for (int bit : {CHECKED_STATE, ENABLED_STATE}) {
            if ((info.m_stateMask & bit) == 0)
                additional = (additional & ~bit) | (stored & bit);
        }
        info.m_stateMask &= ~static_cast<long>(CHECKED_STATE | ENABLED_STATE);
        info.m_mask |= wxLIST_MASK_IMAGE;
        info.m_image = GetItemImageFromAdditionalState(additional);
        // Setting the background gives the item a set of attributes, so the row's present text
        // colour and font are put into it as well and travel with the new background.
        info.SetTextColour(GetItemTextColour(info.m_itemId));
        info.SetFont(GetItemFont(info.m_itemId));
        info.SetBackgroundColour(GetBgColourFromAdditionalState(additional));
        m_stateList[static_cast<size_t>(info.m_itemId)] = additional;
    } else {
        // An image passed without a state change is dropped, since it would make the row show
        // something other than its stored state.
        info.m_mask &= ~wxLIST_MASK_IMAGE;
    }
    return wxListCtrl::SetItem(info);
}

bool wxCheckedListCtrl::SetItem(long index, int column, const wxString& label, int)
{
    wxListItem info;
    info.m_mask = wxLIST_MASK_TEXT;
    info.m_itemId = index;
    info.m_col = column;
    info.m_text = label;
    return SetItem(info);
}

bool wxCheckedListCtrl::GetItem(wxListItem& info) const
{
    if (!withCheckBoxes || isVirtual)
        return wxListCtrl::GetItem(info);
    // The caller's masks are remembered because the image is requested in addition, for the
    // consistency checks below. Only bits the caller asked for are added to the answer.
    const long askedMask = info.m_mask;
    const long askedStates = info.m_stateMask;
    info.m_mask |= wxLIST_MASK_IMAGE;
    if (!wxListCtrl::GetItem(info))
        return false;
    wxASSERT_MSG(static_cast<int>(m_stateList.GetCount()) == GetItemCount(),
                 TranslatedString("Something wrong ! See InsertItem()"));
    if (info.m_itemId < 0 || info.m_itemId >= static_cast<long>(m_stateList.GetCount()))
        return true;
    const int stored = m_stateList[static_cast<size_t>(info.m_itemId)];
    // Image and stored entry express the same state twice: images 1 and 3 mean checked, 0 and 1
    // mean enabled. The two assertions catch code that changed one without the other.
    wxASSERT_MSG(((stored & CHECKED_STATE) != 0) == (info.m_image == 1 || info.m_image == 3),
                 TranslatedString("This is item has checked state but it's shown as unchecked (or viceversa)"));
    wxASSERT_MSG(((stored & ENABLED_STATE) != 0) == (info.m_image == 0 || info.m_image == 1),
                 TranslatedString("This is item has enabled state but it's shown as disabled (or viceversa)"));
    if ((askedMask & wxLIST_MASK_STATE) != 0) {
        for (int bit : {CHECKED_STATE, ENABLED_STATE}) {
            if ((askedStates & bit) != 0) {
                info.m_state |= stored & bit;
                info.m_stateMask |= bit;
            }
        }
    }
    return true;
}

// Returns -1 when the row cannot be read. That value has every bit set, so callers must compare
// with > 0, as IsChecked and IsEnabled do, and not test single bits.
int wxCheckedListCtrl::GetItemState(long item, long stateMask) const
{
    if (!withCheckBoxes || isVirtual)
        return wxListCtrl::GetItemState(item, stateMask);
    wxListItem info;
    info.m_mask = wxLIST_MASK_STATE;
    info.m_itemId = item;
    info.m_stateMask = stateMask;
    if (!GetItem(info))
        return -1;
    return static_cast<int>(info.m_state & stateMask);
}

bool wxCheckedListCtrl::SetItemState(long item, long state, long stateMask)
{
    if (!withCheckBoxes || isVirtual)
        return wxListCtrl::SetItemState(item, state, stateMask);
    wxListItem info;
    info.m_mask = wxLIST_MASK_STATE;
    info.m_itemId = item;
    info.m_state = state;
    info.m_stateMask = stateMask;
    return SetItem(info);
}

bool wxCheckedListCtrl::DeleteItem(long item)
{
    // The row's entry goes with it, so the entries of later rows move up by one just as the rows
    // do.
    if (withCheckBoxes && !isVirtual && item >= 0 && item < static_cast<long>(m_stateList.GetCount()))
        m_stateList.RemoveAt(static_cast<size_t>(item));
    return wxListCtrl::DeleteItem(item);
}

bool wxCheckedListCtrl::DeleteAllItems()
{
    m_stateList.Clear();
    virtualChecks.Clear();
    return wxListCtrl::DeleteAllItems();
}

bool wxCheckedListCtrl::SetItemImage(long, int, int)
{
    wxFAIL_MSG(TranslatedString("This function cannot be used with wxCheckedListCtrl !"));
    return false;
}

bool wxCheckedListCtrl::SortItems(wxListCtrlCompare, wxIntPtr)
{
    // Check states belong to rows by position, and a sort in the base list would move the rows
    // without moving m_stateList.
    wxFAIL_MSG(TranslatedString("Not implemented yet ! sorry... "));
    return false;
}

void wxCheckedListCtrl::Check(long item, bool checked)
{
    if (!withCheckBoxes)
        return;
    if (isVirtual) {
        VirtualCheck(item) = checked;
        return;
    }
    // Only the checked bit is in the mask, so SetItem keeps the row's enabled bit.
    SetItemState(item, checked ? CHECKED_STATE : 0, CHECKED_STATE);
}

void wxCheckedListCtrl::CheckAll(bool checked)
{
    if (!withCheckBoxes)
        return;
    for (long item = 0; item < GetItemCount(); ++item)
        Check(item, checked);
}

bool wxCheckedListCtrl::IsChecked(long item) const
{
    // The sign is tested first because VirtualCheck cannot take a negative row.
    if (isVirtual)
        return item >= 0 && VirtualCheck(item);
    return GetItemState(item, CHECKED_STATE) > 0;
}

int wxCheckedListCtrl::GetCheckedItemCount() const
{
    if (!withCheckBoxes)
        return 0;
    int count = 0;
    // Counts over the present rows, so marks a virtual list still holds beyond its current item
    // count are not included.
    for (long item = 0; item < GetItemCount(); ++item) {
        if (IsChecked(item))
            ++count;
    }
    return count;
}

void wxCheckedListCtrl::Enable(long item, bool enable)
{
    if (isVirtual)
        return;
    SetItemState(item, enable ? ENABLED_STATE : 0, ENABLED_STATE);
}

void wxCheckedListCtrl::EnableAll(bool enable)
{
    if (isVirtual)
        return;
    for (long item = 0; item < GetItemCount(); ++item)
        Enable(item, enable);
}

bool wxCheckedListCtrl::IsEnabled(long item) const
{
    if (isVirtual)
        return true;
    return GetItemState(item, ENABLED_STATE) > 0;
}

int wxCheckedListCtrl::OnGetItemColumnImage(long item, long column) const
{
    // Only the first column carries a box; -1 means no image. Images 0 and 1 are enough because
    // rows of a virtual list are never disabled.
    if (column != 0 || !withCheckBoxes)
        return -1;
    return IsChecked(item) ? 1 : 0;
}

void wxCheckedListCtrl::OnMouseEvent(wxMouseEvent& event)
{
    // The click always goes on to the list (selection works as usual).
    event.Skip();
    if (!withCheckBoxes)
        return;
    int flags = 0;
    const long item = HitTest(event.GetPosition(), flags);
    if (item < 0 || item >= GetItemCount())
        return;
    if (!isVirtual && !IsEnabled(item))
        return;
    const bool onBox = (flags & wxLIST_HITTEST_ONITEMICON) != 0;
    const bool onRow = (flags & (wxLIST_HITTEST_ONITEMICON | wxLIST_HITTEST_ONITEMLABEL |
                                 wxLIST_HITTEST_ONITEMSTATEICON)) != 0;
    // A click on the label toggles only with CHECK_ON_SELECT_STYLE; a click on the box toggles
    // either way.
    if (!onBox && !(checkOnSelect && onRow))
        return;
    const bool nowChecked = !IsChecked(item);
    Check(item, nowChecked);
    // The new state is stored before the event is posted, and a posted event is handled later from
    // the queue, so its handler finds the row already toggled.
    wxListEvent notice(nowChecked ? ITEM_CHECKED_EVENT : ITEM_UNCHECKED_EVENT, GetId());
    notice.SetEventObject(this);
    notice.m_itemIndex = item;
    wxPostEvent(this, notice);
    Refresh();
}
