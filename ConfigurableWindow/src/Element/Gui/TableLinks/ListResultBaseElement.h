#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/font.h>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/CheckedListCtrl.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "Utilities/MyDictionary.h"

class wxListEvent;

namespace ConfigurableWindow {

// The list view of result rows: a virtual report list with one column per field chosen by the
// designer, sorted by a clicked column (a new column starts ascending, ties by record identity):
// integer, float and bitwise columns by value, non-numbers after numbers; dates, hours and
// booleans by value; date-time columns by value, texts that are none after them; the other
// types by the texts their cells show (stored texts, value-list labels, multi-line texts on one
// line, a plug-in's display text), case aside. A picture's column is an empty place in the
// search and shows "N/A"; a column whose field type is no longer registered reads the bank
// the table's type keeps the field in and shows its stored text. Column widths and the sort
// order are kept per user in section "ListResultBaseElement_<element id>". With check boxes
// the multiple choice is the ticked lines and activation does nothing. GUI thread only.
// Queued by a list to itself, and so handed up its parents, once it has measured its shown
// texts again: a window sized by what its lists need sizes itself again.
wxDECLARE_EVENT(EVT_RESULT_LIST_MEASURED, wxCommandEvent);

class ListResultBaseElement : public wxCheckedListCtrl, public ListResultInterface::ResultCollection {
public:
    // The list's style: report, virtual, both rules and the checked list's click-toggles-box bit.
    static constexpr long LIST_STYLE = 66083;
    // From this many rows on, the sort runs in kSortRuns parts at once (a test lowers it).
    static constexpr uint32_t kSortRuns = 4;
    static uint32_t rowsSortedInRuns;

    struct Parameters_t {
        GridCellFieldsSelector::DatabaseValue_t columns;
        MyArray<MyString> titles;
    };
    struct ParametersCallback_t {
        TableId table;
        Parameters_t parameters;
    };

    ListResultBaseElement(ListResultInterface& owner, SelectedEntryWindow& window, wxWindow* parent,
                          bool menuOnlyWithRelation, bool withCheckBoxes);
    // Writes the per-user widths and sort order.
    ~ListResultBaseElement() override;

    // --- ResultCollection --------------------------------------------------------------------------
    void AssignMenu(const ListResultInterface::Menu& menu) override;
    void RefreshElement(const ConfigurableWindowDataAccess::CallbackData_t& data) override;
    bool ElementIsHandled(const DbId& id) const override { return index.Exists(IndexKey(id), ids); }
    void RefreshContent() override;
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void SaveConfiguration(Buffer& buffer) override;
    void LoadConfiguration(const Buffer& buffer) override;
    void PopupMenu(wxMenu* menu) override;
    wxEvtHandler* GetEventHandler() override { return this; }
    wxWindow* GetWindowPtr() override { return this; }
    void GetMultipleSelection(MyArray<DbId>& selection) override;
    void AppendSearchResults(SearchCriterions& criterions) override;
    void ShowAsCurrent(const DbId& id) override;
    // Whether a click on a line shows its record at once (a list beside the form it feeds);
    // otherwise a record is shown when its line is activated.
    void SetShowsOnClick(bool shows) { showsOnClick = shows; }

    // Rebuilds the value-list labels and (when their number changed) the columns, then applies
    // the per-user state. Neither searches nor sorts; the rows held for the former columns are
    // dropped (true when there were any).
    bool ReconfigureColumns();
    void LoadConfiguration(const MyString& text);
    MyString SaveConfiguration() const;
    // Any unreadable section gives no columns for `table`.
    static Parameters_t ParseParameters(const Buffer& buffer, const TableId& table);
    // The view-section reader for ListResultInterface::ParseListResultInterfaceParameters.
    static void ParseParametersCallback(const Buffer& buffer, ParametersCallback_t& data);

    const GridCellFieldsSelector::DatabaseValue_t& GetConfiguration() const { return parameters.columns; }
    const MyArray<uint32_t>& GetDisplayOrder() const { return displayOrder; }
    uint32_t GetSortColumn() const { return sortColumn; }
    uint32_t GetSortDirection() const { return sortDirection; }
    const ListResultInterface::Menu& GetMenu() const { return menu; }
    // The row shown on line `line` (by the member order or by `order`).
    // The number of lines shown: every row held, none while the list has no column (the
    // toolkit draws no line without one). Every line index the list uses is below it.
    uint32_t ShownLines() const;
    const MyArray<MyString>& GetElementByListIndex(long line) const;
    const MyArray<MyString>& GetElementByListIndex(long line, const MyArray<uint32_t>& order) const;
    uint32_t GetElementIdByListIndex(long line) const;
    uint32_t GetElementIdByListIndex(long line, const MyArray<uint32_t>& order) const;
    // Raises the index's "Element not found" for a record that is not shown.
    const MyArray<MyString>& GetElementByID(const DbId& id) const;
    // The per-user section of this list.
    MyString GetUserSection() const;
    // The width the list needs to show each column's title and measured texts whole (a width
    // the user chose kept, but for the last column's texts), its border and scroll bar included.
    int GetNeededWidth() const;

    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long) const override { return nullptr; }

protected:
    // A few rows below the header at least: a window built around an empty list opens showing
    // more than one result's place.
    wxSize DoGetBestSize() const override;
    wxSize DoGetBestClientSize() const override { return wxWindow::DoGetBestClientSize(); }

private:
    // GetCharHeight of the list's font: the toolkit lays a text out at each call, and a
    // window's layout asks for the best size many times. Measured again for another font or
    // scale.
    int TextHeight() const;
    // The text that `row` shows in column `column` (below the number of columns).
    MyString ShownText(const MyArray<MyString>& row, uint32_t column) const;
    // What the sort compares, read from the rows before it: per row its identity and, by the
    // sort column's type, a date, hour or boolean key, a number (when the whole text is one,
    // or a date-time's value) beside the text, or the text (the row's own, or the shown form
    // for the other types), each text as a key whose byte order is the case-insensitive order
    // of MyString::Compare.
    struct SortKeys_t {
        enum Kind { ByIdentity, ByKey, ByNumber, ByText } kind = ByIdentity;
        // Every row's identity by the key of its normal part, or (when some row has none)
        // the identities themselves in `ids`.
        std::vector<uint64_t> idKeys;
        std::vector<DbId> ids;
        std::vector<int64_t> keys;
        // ByNumber: every row's text key. ByText: only the keys longer than kHeadBytes.
        std::vector<std::string> texts;
        // ByText: each text key's first 16 bytes, zero-padded, as two big-endian numbers, and
        // its length (kHeadBytes + 1 for any longer one), so that most comparisons of a large
        // list read integers of the row; equal heads of two longer keys compare the keys.
        static constexpr uint8_t kHeadBytes = 16;
        std::vector<uint64_t> heads;
        std::vector<uint64_t> tails;
        std::vector<uint8_t> lengths;
        std::vector<double> numbers;
        std::vector<uint8_t> isNumber;
    };
    SortKeys_t MakeSortKeys();
    // <0, 0, >0 as row a sorts before, with or after row b by the sort column (non-numbers
    // after numbers in a number column, texts case-insensitively), then identity.
    static int Compare(const SortKeys_t& keys, uint32_t a, uint32_t b);
    void PerformSort();
    static bool DisplayedElementsAreDifferent(const MyArray<MyString>& previous, const MyArray<MyString>& current);
    static Parameters_t ParseParameters(const MyString& text);
    void OnColumnClicked(wxListEvent& event);
    // The header's sort arrow on the sort column, pointing the way of the direction.
    void ShowSort();
    void OnColumnDragged(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    // The columns share the list's width: each sized to its title and the texts it shows (the
    // first rows' up to a bound), or as stored or dragged by the user; the last one takes what
    // is left of the width, so that no place beside it stays empty while a text is cut.
    // `measure`: the shown texts changed, measured again.
    void FitColumns(bool measure);
    void OnItemActivated(wxListEvent& event);
    void OnItemClicked(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    uint32_t RowAt(long line, const MyArray<uint32_t>& order, uint32_t count) const;
    // The records of the highlighted lines (and those held for lines not shown), their
    // highlight taken off; then highlighted again on the lines they stand on now, or held
    // while the list holds rows it shows no line for.
    MyArray<DbId> TakeSelection();
    void Reselect(MyArray<DbId> selected);

    MyArray<uint32_t> displayOrder;
    uint32_t sortColumn;
    uint32_t sortDirection;
    SelectedEntryWindow& ownerWindow;
    Parameters_t parameters;
    ListResultInterface::Menu menu;
    bool menuOnlyWithRelation;
    SearchCriterions::Labels_t tableValueLabels;
    bool withCheckBoxes;
    bool showsOnClick = false;
    // The records to highlight once lines are shown again (rows held under no column, or
    // dropped for new columns); taken by the next TakeSelection.
    MyArray<DbId> heldSelection;
    // Set while the program itself moves the highlight: no line is shown for it.
    bool highlighting = false;
    // Per column: the width its title and texts need, and whether the user chose its width
    // (stored, or dragged); FitColumns keeps a chosen one but for the last column.
    std::vector<int> contentWidths;
    std::vector<bool> chosenWidths;
    // The list's reads of stored dates and hours, by its paints and its sorts alike: each
    // unreadable text logged once for the list's life.
    mutable SearchCriterions::StoredTemporals storedTemporals;
    mutable wxFont measuredFont;
    mutable double measuredScale = 0;
    mutable int measuredHeight = 0;
};

}  // namespace ConfigurableWindow
