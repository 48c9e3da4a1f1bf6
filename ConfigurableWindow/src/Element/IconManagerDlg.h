#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/IconManager.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxChoice;
class wxCommandEvent;
class wxStaticBitmap;

namespace ConfigurableWindow {

// The window through which icons are seen, chosen, added, renamed and given a new picture
// ("IconManagerDlg"). Each change is saved by the store at once; OK and Cancel only decide
// whether a selection is handed back. GUI thread only.
class IconManager::IconManagerDlg : public RegisteringDialog {
public:
    // Offers `sizes` (codes 0-3, in that order; a code offered twice raises MyDictionary's
    // AlreadyExists) with `selectedId` selected when it is of the first size.
    IconManagerDlg(wxWindow* parent, const MyString& title, int32_t selectedId, const MyArray<uint32_t>& sizes);

    // -1: no icon.
    int32_t GetSelectedId() const { return m_selectedId; }

    wxChoice* GetSizeChoice() const { return m_sizeChoice; }
    wxChoice* GetIconChoice() const { return m_iconChoice; }
    wxStaticBitmap* GetPreview() const { return m_preview; }

    // Refreshes the icon choice and the preview for the chosen size; a selected icon not of
    // that size becomes "N/A" (-1).
    void UpdateIconList();

    // Ids of the buttons, for tests and the event table.
    static const int ID_ADD;
    static const int ID_RENAME;
    static const int ID_CHANGE;

private:
    void OnSizeSelected(wxCommandEvent& event);
    void OnIconSelected(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnChangeIcon(wxCommandEvent& event);
    MyArray<int32_t>& ShownIds();

    MyArray<uint32_t> m_sizes;
    int32_t m_selectedId;
    MyDictionary<uint32_t, MyArray<int32_t>> m_ids;
    wxChoice* m_sizeChoice = nullptr;
    wxChoice* m_iconChoice = nullptr;
    wxStaticBitmap* m_preview = nullptr;
};

}  // namespace ConfigurableWindow
