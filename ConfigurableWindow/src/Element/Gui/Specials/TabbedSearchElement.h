#pragma once

#include <cstdint>

#include <wx/bmpbuttn.h>
#include <wx/event.h>
#include <wx/splitter.h>

#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

class wxBoxSizer;
class wxBookCtrlEvent;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
class HtmlGeneratorGeneratedData_t;

// A search station inside a configured window: a vertical splitter whose left side shows the
// search form of the current entry above one picture button per entry, and whose right side
// shows that entry's result window. Each entry has one or more tabs, each tab a search window
// and a result window (whole configured windows of their own, built on no record); several
// tabs show their result windows as notebook pages, the page choosing the search form shown.
// A record picked in a search window is shown by the tab's result window; a new record asked
// there opens a new one in it. Until the user drags the sash, it gives the search side what its
// result lists need to show their texts whole, up to half the width, at every size. Once
// dragged, the sash keeps its share of the width through every resize; the share is kept per
// element in the configuration file ("TabbedSearchElement_<row>": "TabShare" in ten-thousandths,
// and "TabPosition" in pixels, read as the share it is of the first width the splitter is laid
// out at when no share is stored). Each pane keeps at least its own least width (the entries'
// buttons, the scroll bars), and the record side what its form asks where the search side's
// least width leaves room for it. GUI thread only.
//
// Own section after the common one: u32 VERSION, u32 1, u32 count, then each entry: u32
// ENTRY_VERSION, name (MyString form), i32 icon, search ids, result ids (MyArray forms of
// i32), tab names (MyArray form of MyString). OLD_ENTRY_VERSION entries hold name, icon, one
// search id and one result id; only the current form is written.
class TabbedSearchElement : public wxSplitterWindow, public SpecialGuiElement {
public:
    static constexpr uint32_t VERSION = 1238146;
    static constexpr uint32_t ENTRY_VERSION = 1923812;
    static constexpr uint32_t OLD_ENTRY_VERSION = 1273512;
    static constexpr int INITIAL_SASH = 280;
    // The stored share's unit: ten-thousandths of the width.
    static constexpr int32_t SHARE_UNIT = 10000;

    struct Entry_t {
        MyString name;
        int32_t icon = -1;
        MyArray<WindowId> searchWindows;
        MyArray<WindowId> resultWindows;
        MyArray<MyString> tabNames;
    };

    // The picture button of one entry: its icon and name drawn again at every width.
    class BitmapButton : public wxBitmapButton {
    public:
        // At least 100 x 50, and wide enough for its name whole beside the icon.
        BitmapButton(wxWindow* parent, const MyString& name, const wxBitmap& icon);
        // Width max(width, 10) - 6, height 32: the icon at (18, 0) in 32 x 32, the name from
        // x 68, centred in the height, in `font` (the button's own, which the controls around it
        // share), on the button face colour.
        static wxBitmap GenerateBitmap(int width, const MyString& text, const wxBitmap& icon, const wxFont& font);
        // Draws `icon` in place of the one shown.
        void ShowIcon(const wxBitmap& icon);

    private:
        void OnSize(wxSizeEvent& event);

        MyString name;
        wxBitmap icon;
    };

    // One entry realised in the element's panes: the tabs' windows and, for two tabs or more,
    // the notebook of the result windows and the panel of the search windows. The windows
    // belong to the toolkit tree; the entry's arrays are the configuration's own.
    class SearchAndResultEntry : public wxEvtHandler {
    public:
        SearchAndResultEntry(ConfigurableWindow* holder, wxWindow* searchParent, wxWindow* resultParent,
                             MyArray<WindowId>* searchIds, MyArray<WindowId>* resultIds, MyArray<MyString>* tabNames);
        ~SearchAndResultEntry() override;

        // Null without tab.
        wxWindow* GetSearchSide() const;
        wxWindow* GetResultSide() const;
        wxNotebook* GetNotebook() const { return notebook; }
        const MyArray<ConfigurableWindow*>& GetSearchWindows() const { return searchWindows; }
        const MyArray<ConfigurableWindow*>& GetResultWindows() const { return resultWindows; }

        // The rows from "nb tabs" on, for entry `entry` (from 1); fills the choice lists.
        void OnAppendParameters(uint32_t entry, MyArray<ViewConfigurator::ParameterEntry_t>& rows);
        // True when one of its rows was set. A tab row before its choices were listed raises
        // MyArray's InvalidParameter.
        bool OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value);
        // The windows in the order AppendExistingConfigurableWindows lists them.
        void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows);
        // Search windows in tab order, then result windows.
        MyArray<ConfigurableWindow*> AllWindows() const;

    private:
        ConfigurableWindow* MakeWindow(wxWindow* parent, const WindowId& id);
        void OnSearchEdited(const ConfigurableWindow::EditData_t& data, uint32_t& tab);
        void OnSearchNew(const bool& isNew, uint32_t& tab);
        // The search lists of tab `tab` follow the record its result window shows.
        void FollowResults(uint32_t tab);
        void OnPageChanged(wxBookCtrlEvent& event);

        ConfigurableWindow* holder;
        MyArray<WindowId>* searchIds;
        MyArray<WindowId>* resultIds;
        MyArray<MyString>* tabNames;
        wxNotebook* notebook = nullptr;
        wxPanel* searchPanel = nullptr;
        wxBoxSizer* searchPanelSizer = nullptr;
        MyArray<ConfigurableWindow*> searchWindows;
        MyArray<ConfigurableWindow*> resultWindows;
        MyArray<MyArray<WindowId>> searchChoices, resultChoices;
        MyArray<MyArray<wxString>> searchLabels, resultLabels;
    };

    TabbedSearchElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                        bool extendable, const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                        SpecialEntryType type);
    // Writes the sash position, then lets the windows go before their entries.
    ~TabbedSearchElement() override;

    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent,
                                           const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                           SpecialEntryType type);
    // The tabs and their windows' descriptions. A tab naming no stored window definition
    // ("<aucun>") gets an empty pane.
    static void HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    // The entries of the own section at the read position; none for an empty, foreign or
    // damaged section (the fault is logged), never some of them.
    static MyArray<Entry_t> ParseEntries(const Buffer& buffer);
    // Appends the own section of `entries` in the current form.
    static void WriteEntries(Buffer& buffer, const MyArray<Entry_t>& entries);

    const MyArray<Entry_t>& GetEntries() const { return entries; }
    int32_t GetCurrentEntry() const { return currentEntry; }
    const MyArray<BitmapButton*>& GetButtons() const { return buttons; }
    const MyArray<SearchAndResultEntry*>& GetSearchAndResultEntries() const { return searchAndResultEntries; }
    const MyString& GetSettingsSection() const { return settingsSection; }

    // --- element operations ---------------------------------------------------------------------
    using Element::GetName;
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetLabelPtr() override { return nullptr; }
    void CheckReadOnly(bool readOnly) override;
    void ConfigureTabOrder(TabOrderTable_t&) override {}
    // The result windows only.
    bool GetTableEntry(const TableId& table, DbId& entry) override;
    // Each window reads `data` from its start.
    void OnActionTriggered(const ActionHandlerId& action, const Buffer& data) override;
    // Restores the stored sash position first.
    void OnTopLevelWindowInitialised() override;
    // The current entry's windows first (the notebook's current page first), then the others.
    void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows) override;
    void Cleanup() override;
    void ForceDefaultValues() override;
    void GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const override;
    void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                  const DbId& id) override;
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}
    void ChangeEntry() override {}
    using GuiElement::ChangeEntry;

protected:
    // What the shown entry's windows ask for, the search side beside the entries' buttons, at
    // least INITIAL_SASH and what its form and lists need, never where the sash stands: the
    // panes' own least sizes stay small, for the sash.
    wxSize DoGetBestSize() const override;
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    MyString GetDefaultName() override;

private:
    // Builds the buttons and both panes again from the entries; the first entry is current.
    void RefreshEntries();
    void OnButtonClicked(wxCommandEvent& event);
    void Show(int32_t entry, bool show);
    // Every window of every entry, entries in order.
    MyArray<ConfigurableWindow*> AllWindows() const;
    void ClearEntries();
    void OnSized(wxSizeEvent& event);
    // The sash where the user's share or the default puts it at the current width, each pane
    // kept at its least width.
    void PlaceSash();
    // The search side's width at which the current entry's result lists show their texts whole.
    int NeededSearchWidth() const;

    MyArray<Entry_t> entries;
    // The user moved the sash, or a stored position was read: it keeps `share` of the width.
    bool sashPlaced = false;
    double share = 0.5;
    // A stored position in pixels waiting for a width to become a share; -1 when none.
    int32_t storedPixels = -1;
    wxPanel* leftPanel = nullptr;
    wxBoxSizer* leftSizer = nullptr;
    wxScrolledWindow* searchPane = nullptr;
    wxBoxSizer* searchPaneSizer = nullptr;
    wxBoxSizer* buttonSizer = nullptr;
    wxScrolledWindow* resultPane = nullptr;
    wxBoxSizer* resultPaneSizer = nullptr;
    MyString settingsSection;
    MyArray<BitmapButton*> buttons;
    int32_t currentEntry = -1;
    MyArray<SearchAndResultEntry*> searchAndResultEntries;
};

}  // namespace ConfigurableWindow
