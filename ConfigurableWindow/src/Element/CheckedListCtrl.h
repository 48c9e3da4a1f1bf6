#pragma once

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "Utilities/MyArray.h"

// A report list whose rows carry a check box before the first column and can be enabled or
// disabled one by one. In an ordinary list each row's check and enabled state travel with the
// row (m_stateList, one entry per row); in a virtual list (wxLC_VIRTUAL) the check states are
// kept by row number in virtualChecks and rows are never disabled, and row access goes to the
// list control unchanged. Built without check boxes it is a plain list control.
//
// A click on a row's check box (anywhere on the row with CHECK_ON_SELECT_STYLE) toggles it and
// posts ITEM_CHECKED_EVENT or ITEM_UNCHECKED_EVENT (a wxListEvent with the row) to the control;
// the click then goes on to the list as usual. The generic list control receives its clicks
// in its inner main window, so the handler is bound there. GUI thread only.
class wxCheckedListCtrl : public wxListCtrl {
public:
    static constexpr int CHECKED_STATE = 0x10000;
    static constexpr int ENABLED_STATE = 0x100000;
    static constexpr long CHECK_ON_SELECT_STYLE = 0x10000;

    wxCheckedListCtrl();
    wxCheckedListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
                      const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr,
                      bool withCheckBoxes = true);

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);

    bool CheckboxesEnabled() const { return withCheckBoxes; }
    bool ChecksOnSelect() const { return checkOnSelect; }

    void Check(long item, bool checked);
    void CheckAll(bool checked);
    bool IsChecked(long item) const;
    int GetCheckedItemCount() const;

    // Ordinary lists only: nothing in a virtual list, where every row is enabled.
    using wxListCtrl::Enable;
    using wxListCtrl::IsEnabled;
    void Enable(long item, bool enable);
    void EnableAll(bool enable);
    bool IsEnabled(long item) const;

    bool GetItem(wxListItem& info) const;
    bool SetItem(wxListItem& info);
    bool SetItem(long index, int column, const wxString& label, int imageId = -1);
    // A row is inserted enabled and unchecked unless its state mask names ENABLED_STATE; a
    // position past the end is reported and the row appended.
    long InsertItem(wxListItem& info);
    long InsertItem(long index, const wxString& label, int imageIndex = -1);
    int GetItemState(long item, long stateMask) const;
    bool SetItemState(long item, long state, long stateMask);
    bool DeleteItem(long item);
    bool DeleteAllItems();

    // Refused: the image shows the check state. Assert and return false.
    bool SetItemImage(long item, int image, int selImage = -1);
    bool SortItems(wxListCtrlCompare fn, wxIntPtr data);

    int OnGetItemColumnImage(long item, long column) const override;

    // The additional bits that both `*state` and `stateMask` have, removed from `*state`;
    // -1 without a state.
    static int GetAndRemoveAdditionalState(long* state, int stateMask);
    // 0 enabled unchecked, 1 enabled checked, 2 disabled unchecked, 3 disabled checked.
    static int GetItemImageFromAdditionalState(int additionalState);
    wxColour GetBgColourFromAdditionalState(int additionalState) const;

    // The window that receives the list's clicks (the control itself where the toolkit's list
    // has no inner window).
    wxWindow* GetInnerWindow() const;

    // The four check-box images, in image order.
    const wxImageList& GetCheckImages() const { return checkImages; }

private:
    void OnMouseEvent(wxMouseEvent& event);
    bool& VirtualCheck(long item) const;

    wxArrayInt m_stateList;
    wxImageList checkImages;
    bool withCheckBoxes = true;
    mutable MyArray<bool> virtualChecks;
    bool isVirtual = false;
    // CHECK_ON_SELECT_STYLE, kept here: the toolkit reads the same bit as
    // wxFULL_REPAINT_ON_RESIZE, so it never reaches the list control's style.
    bool checkOnSelect = false;

    wxDECLARE_DYNAMIC_CLASS(wxCheckedListCtrl);
};

wxDECLARE_EVENT(ITEM_CHECKED_EVENT, wxListEvent);
wxDECLARE_EVENT(ITEM_UNCHECKED_EVENT, wxListEvent);
