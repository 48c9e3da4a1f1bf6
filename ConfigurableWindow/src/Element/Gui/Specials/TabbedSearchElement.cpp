/*
 * Shows a splitter with search windows above a column of entry buttons on the left, and the
 * matching result windows on the right. The stored entries are the model: loading or changing a
 * parameter rewrites them, then RefreshEntries builds one button and one SearchAndResultEntry for
 * each, the latter pointing into the stored arrays. A record edited or created in a search window
 * is passed on to the result window of the same tab. The sash place is restored when the top-level
 * window is ready, applied by PlaceSash and written by the destructor. HtmlGenerator describes the
 * same entries from their stored bytes, without a built element.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/FirstField.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const char* const kEntryClass = "ConfigurableWindow::TabbedSearchElement::Entry_t";

// An entry button's picture: as high as its icon, the name after the icon.
constexpr int kPictureHeight = 32;
// The icon is drawn from 18 to 50 px, which leaves 18 px before the name.
constexpr int kNameLeft = 68;

// Reads one entry in either layout and gives the same structure for both, so the rest of the code
// knows nothing of the older one.
TabbedSearchElement::Entry_t ReadEntry(const Buffer& in)
{
    // Read outside the try block: a cut at this point leaves as Buffer::InvalidIndex and not as
    // DeserialiseError. ParseEntries catches both.
    uint32_t version = 0;
    in >> version;
    TabbedSearchElement::Entry_t entry;
    try {
        if (version == TabbedSearchElement::ENTRY_VERSION) {
            entry.name.Deserialise(in);
            in >> entry.icon;
            entry.searchWindows.Deserialise(in);
            entry.resultWindows.Deserialise(in);
            entry.tabNames.Deserialise(in);
        } else if (version == TabbedSearchElement::OLD_ENTRY_VERSION) {
            entry.name.Deserialise(in);
            in >> entry.icon;
            // The older layout has one search and one result window. Ids 12 and 15 become the
            // lists {12} and {15} with one empty tab name, so the three lists keep equal lengths.
            int32_t search = 0, result = 0;
            in >> search >> result;
            entry.searchWindows.AddElement(WindowId::From(search));
            entry.resultWindows.AddElement(WindowId::From(result));
            entry.tabNames.AddElement(MyString(""));
        } else {
            // Passes the handler below, which takes InvalidIndex only.
            throw DeserialiseError(kEntryClass, "Deserialise", MyString("Invalid Entry_t version %d", version));
        }
    } catch (const Buffer::InvalidIndex&) {
        throw DeserialiseError(kEntryClass, "Deserialise", "Provided buffer has invalid data");
    }
    return entry;
}

// Must write the fields in the order of ReadEntry's current layout. An entry read in the older
// layout is saved in the current one.
void WriteEntry(Buffer& out, const TabbedSearchElement::Entry_t& entry)
{
    out << TabbedSearchElement::ENTRY_VERSION;
    entry.name.Serialise(out);
    out << entry.icon;
    entry.searchWindows.Serialise(out);
    entry.resultWindows.Serialise(out);
    entry.tabNames.Serialise(out);
}

// The first row of the window type `id`; none for a type the database does not hold.
bool FindWindowType(const WindowId& id, ConfigurableWindowWindowTypeAccess::GetAllResult_t& type)
{
    const auto rows = ConfigurableWindowWindowTypeAccess::GetByWindowId(id);
    if (rows.GetSize() == 0)
        return false;
    // Reached only with a row; otherwise type is left as the caller gave it.
    type = rows.GetElement(0);
    return true;
}

// The label of `id` among `ids`/`labels`, else the first label ("<aucun>").
wxString LabelOf(const MyArray<WindowId>& ids, const MyArray<wxString>& labels, const WindowId& id)
{
    // The first and last ids are the invalid one, standing for "<aucun>" and "<nouveau>", so the
    // loop skips both. With the ids {invalid, 7, 9, invalid} it tries 7 and 9. An invalid id falls
    // through to the first label.
    for (uint32_t i = 1; i + 1 < ids.GetSize(); ++i)
        if (ids.GetElement(i) == id)
            return labels.GetElement(i);
    return labels.GetElement(0);
}

// Takes a choice row: the id of the label chosen (the last, "<nouveau>", never matches);
// false, with "TODO" logged, when no label matches.
bool ChooseWindow(const MyArray<WindowId>& ids, const MyArray<wxString>& labels, const MyString& text, WindowId& id)
{
    const wxString chosen(text);
    // Labels are compared by text, so of two windows with the same name the first is taken. When
    // nothing matches, id keeps the value the caller put in it.
    for (uint32_t i = 0; i + 1 < labels.GetSize(); ++i) {
        if (labels.GetElement(i) == chosen) {
            id = ids.GetElement(i);
            return true;
        }
    }
    wxLogMessage("TODO");
    return false;
}

// The least size of a scrolled window showing both its scroll bars: each bar's least length
// beside the other's thickness, as the toolkit measures them (less hands GTK negative sizes).
wxSize LeastScrolledSize(wxWindow* parent)
{
    // Measured at the first call and kept for the whole run, whichever parent is given later.
    static wxSize least;
    if (least == wxSize()) {
        // The two bars exist for measuring only; the pointers delete them at the end of the block,
        // which also takes them off the parent.
        std::unique_ptr<wxScrollBar> vertical(
            new wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL));
        std::unique_ptr<wxScrollBar> horizontal(
            new wxScrollBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL));
        const wxSize across = vertical->GetBestSize();
        const wxSize along = horizontal->GetBestSize();
        // A vertical bar of 15 by 40 and a horizontal one of 40 by 15 give 55 by 55.
        least = wxSize(along.x + across.x, across.y + along.y);
    }
    return least;
}

}  // namespace

// --- the picture button ------------------------------------------------------------------------

TabbedSearchElement::BitmapButton::BitmapButton(wxWindow* parent, const MyString& name, const wxBitmap& icon)
    : wxBitmapButton(parent, wxID_ANY, GenerateBitmap(100, name, icon, *wxNORMAL_FONT), wxDefaultPosition,
                     wxSize(100, 50), wxBU_RIGHT, wxDefaultValidator, wxButtonNameStr),
      name(name), icon(icon)
{
    // The picture starts 6 px inside the button and the name 68 px into the picture; a few
    // pixels after it keep its last letter off the button's border.
    constexpr int kAroundName = 6 + kNameLeft + 6;
    // The fixed part is 80 px: a name 60 px wide gives 140, and one of 20 px or less stays at the
    // least width of 100.
    const int wide = std::max(100, kAroundName + GetTextExtent(wxString(name)).x);
    SetMinSize(wxSize(wide, 50));
    SetSize(wxSize(wide, 50));
    // The base class was given a picture drawn for 100 px in the normal font; this one uses the
    // real width and the button's own font.
    SetBitmapLabel(GenerateBitmap(wide, name, icon, GetFont()));
    Bind(wxEVT_SIZE, &BitmapButton::OnSize, this);
}

wxBitmap TabbedSearchElement::BitmapButton::GenerateBitmap(int width, const MyString& text, const wxBitmap& icon,
                                                           const wxFont& font)
{
    // A button 100 px wide gets a picture of 94. The floor of 10 leaves at least 4 px, since a
    // bitmap of no width cannot be drawn on and a size event may report 0.
    wxBitmap picture(std::max(width, 10) - 6, kPictureHeight, 32);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context the button keeps a plain background.
    if (gc != nullptr) {
        if (icon.IsOk())
            gc->DrawBitmap(icon, 18, 0, 32, 32);
        gc->SetFont(font, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        wxDouble textWidth = 0, textHeight = 0;
        gc->GetTextExtent(wxString(text), &textWidth, &textHeight);
        // Centres the name: a text 18 px high starts at 7. Text taller than the picture starts at
        // 0 and is cut at the bottom, not at the top.
        gc->DrawText(wxString(text), kNameLeft, std::max(0.0, (kPictureHeight - textHeight) / 2));
    }
    // A bitmap must be released from the memory DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

void TabbedSearchElement::BitmapButton::ShowIcon(const wxBitmap& shown)
{
    // Kept in the member first, so that a later resize draws the new icon too.
    icon = shown;
    SetBitmapLabel(GenerateBitmap(GetSize().GetWidth(), name, icon, GetFont()));
}

void TabbedSearchElement::BitmapButton::OnSize(wxSizeEvent& event)
{
    SetBitmapLabel(GenerateBitmap(event.GetSize().GetWidth(), name, icon, GetFont()));
}

// --- one entry ---------------------------------------------------------------------------------

TabbedSearchElement::SearchAndResultEntry::SearchAndResultEntry(ConfigurableWindow* holder, wxWindow* searchParent,
                                                                wxWindow* resultParent, MyArray<WindowId>* searchIds,
                                                                MyArray<WindowId>* resultIds,
                                                                MyArray<MyString>* tabNames)
    : holder(holder), searchIds(searchIds), resultIds(resultIds), tabNames(tabNames)
{
    // The three lists run in parallel and must have the same length; the search list gives the
    // number of tabs. One tab needs no notebook, and with none both sides stay null.
    const uint32_t tabs = searchIds->GetSize();
    if (tabs == 1) {
        searchWindows.AddElement(MakeWindow(searchParent, searchIds->GetElement(0)));
        resultWindows.AddElement(MakeWindow(resultParent, resultIds->GetElement(0)));
    } else if (tabs > 1) {
        // The notebook holds the result windows alone. The search windows lie together in a plain
        // panel, where OnPageChanged shows the one that goes with the page.
        notebook = new wxNotebook(resultParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
        searchPanel = new wxPanel(searchParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE);
        searchPanelSizer = new wxBoxSizer(wxVERTICAL);
        for (uint32_t tab = 0; tab < tabs; ++tab) {
            ConfigurableWindow* search = MakeWindow(searchPanel, searchIds->GetElement(tab));
            // A null window is stored as well, so that an index in this list remains the tab
            // number.
            searchWindows.AddElement(search);
            if (search != nullptr) {
                searchPanelSizer->Add(search, 1, wxEXPAND, 0);
                search->Show(tab == 0);
            }
            ConfigurableWindow* result = MakeWindow(notebook, resultIds->GetElement(tab));
            resultWindows.AddElement(result);
            if (result != nullptr)
                notebook->AddPage(result, wxString(tabNames->GetElement(tab)), tab == 0);
        }
        searchPanel->SetSizer(searchPanelSizer);
        searchPanelSizer->Fit(searchPanel);
        // Bound once the pages are in, so page changes sent while they are added do not reach the
        // handler.
        notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &SearchAndResultEntry::OnPageChanged, this);
    }
    for (uint32_t tab = 0; tab < searchWindows.GetSize(); ++tab) {
        if (ConfigurableWindow* search = searchWindows.GetElement(tab)) {
            // The tab number travels with the callback, so one handler serves all the tabs and
            // knows which result window to use.
            search->RegisterEditCallback(Callback<ConfigurableWindow::EditData_t>(
                Callback<ConfigurableWindow::EditData_t>::InstanceCallBackWithUserData<SearchAndResultEntry, uint32_t>(
                    this, &SearchAndResultEntry::OnSearchEdited, tab)));
            search->RegisterNewCallback(Callback<bool>(
                Callback<bool>::InstanceCallBackWithUserData<SearchAndResultEntry, uint32_t>(
                    this, &SearchAndResultEntry::OnSearchNew, tab)));
            FollowResults(tab);
        }
    }
}

TabbedSearchElement::SearchAndResultEntry::~SearchAndResultEntry()
{
    // The notebook outlives this object, because ClearEntries deletes the entries before the
    // windows. A handler left bound would be called on a deleted object.
    if (notebook != nullptr)
        notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &SearchAndResultEntry::OnPageChanged, this);
}

ConfigurableWindow* TabbedSearchElement::SearchAndResultEntry::MakeWindow(wxWindow* parent, const WindowId& id)
{
    // The window starts on NEW_ID, with an empty relation path and no linked tables; a record
    // comes later through OnSearchEdited. Callers must be ready for a null window.
    return ConfigurableWindow::GetInstance(
        holder != nullptr ? holder->GetTopLevelWindow() : nullptr, false, parent, id, nullptr, DbId(DbId::NEW_ID),
        false, DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(),
        ConfigurableWindow::AddCallback_t(), ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(),
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

wxWindow* TabbedSearchElement::SearchAndResultEntry::GetSearchSide() const
{
    // The panel exists when there are several tabs; with one tab the window itself is the side.
    // Null means that there is nothing to show.
    if (searchPanel != nullptr)
        return searchPanel;
    return searchWindows.GetSize() != 0 ? searchWindows.GetElement(0) : nullptr;
}

wxWindow* TabbedSearchElement::SearchAndResultEntry::GetResultSide() const
{
    if (notebook != nullptr)
        return notebook;
    return resultWindows.GetSize() != 0 ? resultWindows.GetElement(0) : nullptr;
}

namespace {

// Every search list of `element`'s tree follows the record `form` shows.
void FollowRecordsOf(Element& element, ConfigurableWindow* form)
{
    // The walk goes on below a list as well, so nested ones are found. The form is null when the
    // tab has no result window.
    if (auto* list = dynamic_cast<SearchResultEntryBase*>(&element))
        list->FollowRecordOf(form);
    for (uint32_t i = 0; i < element.GetNbChildren(); ++i)
        if (Element* child = element.GetChild(i))
            FollowRecordsOf(*child, form);
}

}  // namespace

void TabbedSearchElement::SearchAndResultEntry::FollowResults(uint32_t tab)
{
    // An index past the end is treated like a window that could not be built.
    ConfigurableWindow* search = tab < searchWindows.GetSize() ? searchWindows.GetElement(tab) : nullptr;
    ConfigurableWindow* result = tab < resultWindows.GetSize() ? resultWindows.GetElement(tab) : nullptr;
    if (search != nullptr && search->GetSelectedEntryWindow() != nullptr)
        FollowRecordsOf(*search->GetSelectedEntryWindow(), result);
}

void TabbedSearchElement::SearchAndResultEntry::OnSearchEdited(const ConfigurableWindow::EditData_t& data,
                                                               uint32_t& tab)
{
    // The result window shows one record, the first of the edit, so the edit must carry at least
    // one id.
    const DbId id = data.ids.GetElement(0);
    ConfigurableWindow* result = tab < resultWindows.GetSize() ? resultWindows.GetElement(tab) : nullptr;
    if (result == nullptr)
        return;
    // Linked before the record changes, so the search lists already follow the form when it does.
    FollowResults(tab);
    result->ChangeEntry(id, MyArray<TableRelation::LinkedTableInfo_t>());
    // Comes after ChangeEntry, so the form is on the edited record when it receives the edit.
    result->OnEdit(data);
}

void TabbedSearchElement::SearchAndResultEntry::OnSearchNew(const bool&, uint32_t& tab)
{
    ConfigurableWindow* result = tab < resultWindows.GetSize() ? resultWindows.GetElement(tab) : nullptr;
    if (result == nullptr)
        return;
    // A view the search window built again since is followed too.
    FollowResults(tab);
    result->ChangeEntry(DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>());
    // What is typed next goes into the new record. A record kept (its save refused) keeps the
    // focus where its question put it, on what to mend.
    DbId shown(DbId::NEW_ID);
    // If the change was refused, the form still shows its old id, say 42; isNew is then false and
    // the focus is left alone. No entry for the main table counts as new, just like NEW_ID.
    SelectedEntryWindow* root = result->GetSelectedEntryWindow();
    const bool isNew = root != nullptr && (!root->GetTableEntry(root->GetMainTableId(), shown) || shown == DbId(DbId::NEW_ID));
    wxWindow* focus = wxWindow::FindFocus();
    const bool mending = focus != nullptr && result->IsDescendant(focus);
    if (isNew && !mending)
        FocusFirstField(*result);
}

void TabbedSearchElement::SearchAndResultEntry::OnPageChanged(wxBookCtrlEvent& event)
{
    // Lets the handlers that come after this one see the page change too.
    event.Skip();
    const int old = event.GetOldSelection();
    const int now = event.GetSelection();
    // A selection is -1 when there is no page, hence the sign test before the conversion to
    // unsigned.
    if (old >= 0 && static_cast<uint32_t>(old) < searchWindows.GetSize() && searchWindows.GetElement(old) != nullptr)
        searchWindows.GetElement(old)->Hide();
    if (now >= 0 && static_cast<uint32_t>(now) < searchWindows.GetSize() && searchWindows.GetElement(now) != nullptr)
        searchWindows.GetElement(now)->Show();
    // A hidden window takes no room in the sizer, so a new layout is needed to give the panel to
    // the one just shown.
    if (searchPanelSizer != nullptr)
        searchPanelSizer->Layout();
}

void TabbedSearchElement::SearchAndResultEntry::OnAppendParameters(uint32_t entry,
                                                                   MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    // The ids and labels offered are remembered for each tab, because the answer comes back as a
    // label that OnSetParameter must turn into an id. They are emptied here so that repeated calls
    // do not pile up. The number in entry is the one displayed and starts at 1.
    searchChoices = MyArray<MyArray<WindowId>>();
    resultChoices = MyArray<MyArray<WindowId>>();
    searchLabels = MyArray<MyArray<wxString>>();
    resultLabels = MyArray<MyArray<wxString>>();
    rows.AddElement(Row::Number(MyString("#%d : nb tabs : ", entry), static_cast<int32_t>(searchIds->GetSize()), 1, 10));
    const wxString none(KYL_GET_TRANSLATION("<aucun>"));
    const wxString fresh(KYL_GET_TRANSLATION("<nouveau>"));
    const auto searches = ConfigurableWindowWindowTypeAccess::GetBySearch(Bool(true));
    for (uint32_t tab = 0; tab < searchIds->GetSize(); ++tab) {
        MyArray<WindowId> sIds, rIds;
        MyArray<wxString> sLabels, rLabels;
        // The order matters to LabelOf and ChooseWindow: "<aucun>" first, the real windows next,
        // "<nouveau>" last.
        sIds.AddElement(Configuration::INVALID_WINDOW_ID);
        sLabels.AddElement(none);
        bool matched = false;
        TableId searchTable = Configuration::INVALID_TABLE_ID;
        for (uint32_t i = 0; i < searches.GetSize(); ++i) {
            const auto& type = searches.GetElement(i);
            sIds.AddElement(type.WindowId);
            sLabels.AddElement(wxString(type.Name));
            // Finding the configured search window also gives its main table, on which the result
            // choices depend.
            if (type.WindowId == searchIds->GetElement(tab)) {
                matched = true;
                searchTable = type.MainTableId;
            }
        }
        sIds.AddElement(Configuration::INVALID_WINDOW_ID);
        sLabels.AddElement(fresh);
        rIds.AddElement(Configuration::INVALID_WINDOW_ID);
        rLabels.AddElement(none);
        if (matched) {
            // The result windows offered are those not marked as search windows and based on the
            // same main table.
            const auto results = ConfigurableWindowWindowTypeAccess::GetBySearchAndMainTableId(Bool(false), searchTable);
            for (uint32_t i = 0; i < results.GetSize(); ++i) {
                rIds.AddElement(results.GetElement(i).WindowId);
                rLabels.AddElement(wxString(results.GetElement(i).Name));
            }
            rIds.AddElement(Configuration::INVALID_WINDOW_ID);
            rLabels.AddElement(fresh);
        }
        // Three rows for each tab, after the one with the number of tabs: two tabs give seven
        // rows. OnSetParameter counts them in this same order.
        rows.AddElement(Row::Text(MyString(KYL_GET_TRANSLATION("#%d : tab %d : nom"), entry, tab + 1),
                                  tabNames->GetElement(tab)));
        rows.AddElement(Row::Choice(MyString(KYL_GET_TRANSLATION("#%d : tab %d : fenetre de recherche"), entry, tab + 1),
                                    sLabels, MyString(LabelOf(sIds, sLabels, searchIds->GetElement(tab)))));
        // Without a search window the result list is "<aucun>" alone, with no "<nouveau>".
        const wxString resultShown = matched ? LabelOf(rIds, rLabels, resultIds->GetElement(tab)) : none;
        rows.AddElement(Row::Choice(MyString(KYL_GET_TRANSLATION("#%d : tab %d : fenetre de resultat"), entry, tab + 1),
                                    rLabels, MyString(resultShown)));
        // Stored at position tab, as one list is added to each of the four in every pass.
        searchChoices.AddElement(sIds);
        resultChoices.AddElement(rIds);
        searchLabels.AddElement(sLabels);
        resultLabels.AddElement(rLabels);
    }
}

bool TabbedSearchElement::SearchAndResultEntry::OnSetParameter(uint32_t& index,
                                                               const ViewConfigurator::ParameterValue_t& value)
{
    // The index counts down, one for each row passed, and a row is meant when it finds 0. With two
    // tabs, index 5 is 4 after the count row and 1 after the first tab's three rows; the second
    // tab's name brings it to 0, so its search window is set. After a match the unsigned value
    // wraps to a huge number, so no later row matches.
    bool changed = false;
    if (index == 0) {
        const uint32_t tabs = static_cast<uint32_t>(std::clamp<int32_t>(value.number, 1, 10));
        // The three lists shrink and grow together at the end, which keeps the remaining tabs as
        // they were. At least one tab is left, whatever number is given.
        while (searchIds->GetSize() > tabs) {
            searchIds->RemoveLast();
            resultIds->RemoveLast();
            tabNames->RemoveLast();
        }
        while (searchIds->GetSize() < tabs) {
            searchIds->AddElement(Configuration::INVALID_WINDOW_ID);
            resultIds->AddElement(Configuration::INVALID_WINDOW_ID);
            tabNames->AddElement(MyString(""));
        }
        changed = true;
    }
    --index;
    for (uint32_t tab = 0; tab < searchIds->GetSize(); ++tab) {
        if (index == 0) {
            tabNames->GetElement(tab) = value.text;
            changed = true;
        }
        --index;
        if (index == 0) {
            // Starts from the present choice, so a label that gives no id, such as "<nouveau>",
            // leaves the search window as it is.
            WindowId id = searchIds->GetElement(tab);
            ChooseWindow(searchChoices.GetElement(tab), searchLabels.GetElement(tab), value.text, id);
            searchIds->GetElement(tab) = id;
            // The result choices depend on the search window.
            resultIds->GetElement(tab) = Configuration::INVALID_WINDOW_ID;
            changed = true;
        }
        --index;
        if (index == 0) {
            WindowId id = resultIds->GetElement(tab);
            ChooseWindow(resultChoices.GetElement(tab), resultLabels.GetElement(tab), value.text, id);
            resultIds->GetElement(tab) = id;
            changed = true;
        }
        --index;
    }
    // Tells the caller whether the stored lists changed, in which case the built windows no longer
    // match them and must be built again.
    return changed;
}

void TabbedSearchElement::SearchAndResultEntry::AppendExistingConfigurableWindows(
    MyArray<ConfigurableWindow*>& windows)
{
    // Adds a tab's search window before its result window and passes over those that are null.
    const auto pair = [&](uint32_t tab) {
        if (ConfigurableWindow* search = searchWindows.GetElement(tab))
            search->AppendExistingConfigurableWindows(windows);
        if (ConfigurableWindow* result = resultWindows.GetElement(tab))
            result->AppendExistingConfigurableWindows(windows);
    };
    // The selected page comes first, so a reader that stops at an early match meets the windows on
    // screen before the hidden ones. Without a notebook the page is -1, which equals no tab, and
    // the loop below takes them all.
    const int page = notebook != nullptr ? notebook->GetSelection() : wxNOT_FOUND;
    if (page != wxNOT_FOUND && static_cast<uint32_t>(page) < searchWindows.GetSize())
        pair(static_cast<uint32_t>(page));
    for (uint32_t tab = 0; tab < searchWindows.GetSize(); ++tab)
        if (static_cast<int>(tab) != page)
            pair(tab);
}

MyArray<ConfigurableWindow*> TabbedSearchElement::SearchAndResultEntry::AllWindows() const
{
    // All the search windows come first, then the result windows. Null ones are left out, so a
    // position here is not a tab number, and callers need no null test.
    MyArray<ConfigurableWindow*> all;
    for (const MyArray<ConfigurableWindow*>* list : {&searchWindows, &resultWindows})
        for (uint32_t i = 0; i < list->GetSize(); ++i)
            if (list->GetElement(i) != nullptr)
                all.AddElement(list->GetElement(i));
    return all;
}

// --- the element -------------------------------------------------------------------------------

TabbedSearchElement::TabbedSearchElement(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, bool extendable,
                                         const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                         SpecialEntryType type)
    : wxSplitterWindow(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D,
                       "splitter"),
      SpecialGuiElement(window, configurator, parent, extendable, row.Id, type, Configuration::INVALID_TABLE_ID),
      settingsSection("TabbedSearchElement_%d", static_cast<int>(handledId.GetId()))
{
    leftPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    leftSizer = new wxBoxSizer(wxVERTICAL);
    searchPane = new wxScrolledWindow(leftPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
    searchPaneSizer = new wxBoxSizer(wxVERTICAL);
    searchPane->SetSizer(searchPaneSizer);
    searchPaneSizer->Layout();
    searchPaneSizer->Fit(searchPane);
    // The pane takes the spare height, while the buttons below, added with proportion 0, keep the
    // height they ask for.
    leftSizer->Add(searchPane, 1, wxEXPAND | wxALL, 0);
    buttonSizer = new wxBoxSizer(wxVERTICAL);
    leftSizer->Add(buttonSizer, 0, wxEXPAND, 0);
    leftPanel->SetSizer(leftSizer);
    leftSizer->Layout();
    leftSizer->Fit(leftPanel);

    resultPane = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
    resultPaneSizer = new wxBoxSizer(wxVERTICAL);
    resultPane->SetSizer(resultPaneSizer);
    resultPaneSizer->Layout();
    resultPaneSizer->Fit(resultPane);

    SplitVertically(leftPanel, resultPane, INITIAL_SASH);
    Layout();
    // With gravity 0 the right pane takes the whole change of width; PlaceSash then sets the place
    // wanted.
    SetSashGravity(0.0);
    // A least size above 0 also prevents a drag to the edge from removing a pane.
    SetMinimumPaneSize(5);
    // Needs the panes and sizers made above, because loading builds the entries into them.
    LoadConfiguration(row.DisplayData);
    Bind(wxEVT_BUTTON, &TabbedSearchElement::OnButtonClicked, this);
    Bind(wxEVT_SIZE, &TabbedSearchElement::OnSized, this);
    // Only the user's drag sends this one, with the place the splitter keeps; its own
    // corrections at a resize send the change alone.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& event) {
        event.Skip();
        const int width = GetClientSize().x;
        if (width <= 0 || event.GetSashPosition() < 0)
            return;
        // From here on the place belongs to the user, and a pixel position still waiting is
        // dropped. A sash at 300 in a width of 1200 gives a share of 0.25, which becomes 200 when
        // the width falls to 800.
        sashPlaced = true;
        storedPixels = -1;
        share = static_cast<double>(event.GetSashPosition()) / width;
    });
    // A list of the search side measured its texts again: the default follows what it needs.
    Bind(EVT_RESULT_LIST_MEASURED, [this](wxCommandEvent&) {
        if (!sashPlaced)
            PlaceSash();
    });
}

void TabbedSearchElement::OnSized(wxSizeEvent& event)
{
    // The sash is set for the new width first; the splitter's own size handling follows through
    // Skip.
    PlaceSash();
    event.Skip();
}

int TabbedSearchElement::NeededSearchWidth() const
{
    // Gives the width at which the current entry's search side, its lists included, has what it
    // needs. The left panel's least width is the lower limit and the whole answer when no entry
    // can be measured.
    int needed = leftPanel->GetMinSize().x;
    const int32_t entry = currentEntry;
    // The index is tested against the list because ClearEntries empties the list without changing
    // currentEntry.
    if (entry < 0 || static_cast<uint32_t>(entry) >= searchAndResultEntries.GetSize())
        return needed;
    wxWindow* side = searchAndResultEntries.GetElement(static_cast<uint32_t>(entry))->GetSearchSide();
    if (side == nullptr)
        return needed;
    // What lies around the pane's client (the splitter's border, the pane's scroll bar) and
    // around each list inside the search window (its margins) stays; the list gets what it needs.
    const int around = leftPanel->GetSize().x - searchPane->GetClientSize().x;
    needed = std::max(needed, around + side->GetBestSize().x);
    // Walks the whole window tree with a stack of its own. A list found is measured as a unit and
    // its children are not visited.
    std::vector<wxWindow*> pending{side};
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (auto* list = dynamic_cast<ListResultBaseElement*>(window)) {
            // Replaces the list's present width with the one it needs. With 20 px around, a side
            // of 400, a list of 380 and a need of 500, the result is 20 + 400 - 380 + 500 = 540. A
            // hidden list asks for nothing.
            if (list->IsShown())
                needed = std::max(needed, around + side->GetSize().x - list->GetSize().x + list->GetNeededWidth());
            continue;
        }
        // A dialog can be a child window too, but it takes no room inside its parent.
        for (wxWindow* child : window->GetChildren())
            if (!child->IsTopLevel())
                pending.push_back(child);
    }
    return needed;
}

void TabbedSearchElement::PlaceSash()
{
    // Works out the sash position from the current width, and can be repeated at will: with the
    // same width and contents it finds the same place.
    const int width = GetClientSize().x;
    // Before the first layout there is no usable width. Nothing is lost by leaving, as the share
    // and the stored pixels wait for the next call.
    if (!IsSplit() || width <= GetSashSize())
        return;
    // Done once, at the first usable width: 300 stored pixels in a width of 1000 become a share of
    // 0.3. A position beyond the width is held at 1 and then pulled back by the limits below.
    if (storedPixels >= 0) {
        share = std::clamp(static_cast<double>(storedPixels) / width, 0.0, 1.0);
        storedPixels = -1;
    }
    // A chosen share of 0.25 in 1000 px gives 250. Without one, the search side gets what it
    // needs, but no more than half: a need of 700 gives 500.
    int wanted = sashPlaced ? static_cast<int>(share * width + 0.5) : std::min(NeededSearchWidth(), width / 2);
    // The record side keeps what its form asks where the search side keeps its own least
    // width beside it, then its own least width; the search side its least width after it.
    // The search form as laid out now (its lists measured since the entries were built).
    const int searchLeast = std::max({GetMinimumPaneSize(), leftPanel->GetMinSize().x, leftSizer->CalcMin().x});
    int recordLeast = std::max(GetMinimumPaneSize(), resultPane->GetMinSize().x);
    const int32_t entry = currentEntry;
    wxWindow* record = entry >= 0 && static_cast<uint32_t>(entry) < searchAndResultEntries.GetSize()
                           ? searchAndResultEntries.GetElement(static_cast<uint32_t>(entry))->GetResultSide()
                           : nullptr;
    if (record != nullptr) {
        // A form given a least size of its own is laid out at that size.
        const int form = std::max({record->GetBestSize().x, record->GetMinSize().x, resultPaneSizer->GetMinSize().x}) +
                         resultPane->GetSize().x - resultPane->GetClientSize().x;
        // The form's wish counts as far as the search side's least width leaves room. In 1000 px
        // with a sash of 5, no border and a search least of 200, a form of 600 gets 600 and one of
        // 900 gets 795.
        recordLeast = std::max(recordLeast, std::min(form, width - GetSashSize() - 2 * GetBorderSize() - searchLeast));
    }
    // The splitter gives the record pane what lies after the sash, less its border.
    wanted = std::min(wanted, width - GetSashSize() - GetBorderSize() - recordLeast);
    // Applied after the record side's limit, so the search side wins where both cannot be met, yet
    // the record pane keeps the splitter's least pane size.
    wanted = std::max(wanted, std::min(searchLeast + GetBorderSize(), width - GetSashSize() - GetMinimumPaneSize()));
    // A position already in place is not set again, which spares the panes a needless layout.
    if (wanted > 0 && wanted != GetSashPosition())
        SetSashPosition(wanted, true);
}

TabbedSearchElement::~TabbedSearchElement()
{
    Unbind(wxEVT_BUTTON, &TabbedSearchElement::OnButtonClicked, this);
    // An exception leaving a destructor would end the program, so a failed write is caught here.
    try {
        // The default is worked out again at each start: only a place the user chose is kept.
        if (sashPlaced) {
            // Pixels still waiting mean that the splitter was never laid out at a usable width.
            // There is no true share then, and the old pixel value is written back as it was.
            if (storedPixels < 0)
                ConfigurationManager::WriteLong(settingsSection, MyString("TabShare"),
                                                static_cast<int32_t>(share * SHARE_UNIT + 0.5));
            ConfigurationManager::WriteLong(settingsSection, MyString("TabPosition"),
                                            storedPixels >= 0 ? storedPixels : GetSashPosition());
        }
    } catch (const MyException&) {
        // Logged where it was raised; the sash position is only a convenience.
    }
    // Must run here, while the panes and sizers it empties still exist; the base class destroys
    // them after this body.
    ClearEntries();
}

void TabbedSearchElement::ClearEntries()
{
    // The entries first: they stop hearing their notebooks before the windows go.
    for (uint32_t i = 0; i < searchAndResultEntries.GetSize(); ++i)
        delete searchAndResultEntries.GetElement(i);
    searchAndResultEntries = MyArray<SearchAndResultEntry*>();
    // Passing true also deletes the windows held by the sizer, so the pointers in buttons are dead
    // from here on and the list is emptied next.
    buttonSizer->Clear(true);
    buttons = MyArray<BitmapButton*>();
    searchPaneSizer->Clear(true);
    resultPaneSizer->Clear(true);
}

SpecialGuiElement* TabbedSearchElement::Instanciator(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
{
    return new TabbedSearchElement(window, configurator, parent, true, row, type);
}

MyArray<TabbedSearchElement::Entry_t> TabbedSearchElement::ParseEntries(const Buffer& buffer)
{
    // All or nothing: damage in the third entry gives an empty list and not the first two, since
    // both handlers return a new one.
    MyArray<Entry_t> parsed;
    // A section without bytes simply has no entries and is not an error.
    if (buffer.GetRemainingReadSize() == 0)
        return parsed;
    try {
        uint32_t version = 0;
        buffer >> version;
        if (version != VERSION)
            return parsed;
        // The array's own header is read by hand, so that each element goes through ReadEntry and
        // may have either layout.
        uint32_t arrayVersion = 0, count = 0;
        buffer >> arrayVersion;
        if (arrayVersion != 1)
            throw DeserialiseError("MyArray", "Deserialise", "Invalid version");
        // A count larger than the data can fill ends in an exception when the bytes run out, and
        // so in an empty list.
        buffer >> count;
        for (uint32_t i = 0; i < count; ++i)
            parsed.AddElement(ReadEntry(buffer));
    } catch (const Buffer::InvalidIndex&) {
        return MyArray<Entry_t>();
    } catch (const DeserialiseError&) {
        return MyArray<Entry_t>();
    }
    return parsed;
}

void TabbedSearchElement::OnLoadConfiguration(const Buffer& buffer)
{
    // The entries must be in place first, as the refresh builds from them.
    entries = ParseEntries(buffer);
    RefreshEntries();
}

void TabbedSearchElement::WriteEntries(Buffer& buffer, const MyArray<Entry_t>& entries)
{
    // The 1 is the array version that ParseEntries asks for, followed by the count.
    buffer << VERSION << uint32_t{1} << entries.GetSize();
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        WriteEntry(buffer, entries.GetElement(i));
}

void TabbedSearchElement::OnSaveConfiguration(Buffer& buffer)
{
    WriteEntries(buffer, entries);
}

MyString TabbedSearchElement::GetDefaultName()
{
    return TranslatedString("Fenetre de recherche tabulee");
}

void TabbedSearchElement::RefreshEntries()
{
    // Nothing built survives a refresh, so pointers to the old buttons, entries or windows must
    // not be kept across it. The old realised entries also point into the stored arrays, which may
    // have moved since.
    ClearEntries();
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        // Icon ids start at 0: a negative one is a tab left without an icon, drawn with none
        // (the store's placeholder marks a stored picture that does not decode).
        auto* button = new BitmapButton(leftPanel, entry.name, wxBitmap());
        // The icon comes when decoded: the window never waits for it.
        if (entry.icon >= 0)
            button->ShowIcon(IconManager::GetIconLater(entry.icon, *button,
                                                       [button](const wxBitmap& icon) { button->ShowIcon(icon); }));
        buttonSizer->Add(button, 0, wxEXPAND | wxALL, 0);
        buttons.AddElement(button);
    }
    ConfigurableWindow* holder = window->GetConfigurableWindow();
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        Entry_t& entry = entries.GetElement(i);
        // The realised entry keeps these pointers, so its OnSetParameter changes the stored
        // configuration directly. Whoever adds or removes stored entries must call RefreshEntries
        // before the realised ones are used again.
        auto* realised = new SearchAndResultEntry(holder, searchPane, resultPane, &entry.searchWindows,
                                                  &entry.resultWindows, &entry.tabNames);
        searchAndResultEntries.AddElement(realised);
        if (wxWindow* search = realised->GetSearchSide()) {
            searchPaneSizer->Add(search, 1, wxEXPAND, 0);
            // All the sides are built hidden, and Show then reveals one entry. Hidden windows take
            // no room in the pane's sizer.
            search->Hide();
        }
        if (wxWindow* result = realised->GetResultSide()) {
            resultPaneSizer->Add(result, 1, wxEXPAND, 0);
            result->Hide();
        }
    }
    // The first entry is selected after each refresh, whichever one was open before.
    if (entries.GetSize() != 0) {
        currentEntry = 0;
        Show(0, true);
    }
    buttonSizer->Layout();
    searchPaneSizer->Layout();
    resultPaneSizer->Layout();
    // The sash never squeezes a pane below what it holds needs (the entries' buttons, the
    // scroll bars): GTK would be handed negative sizes. The splitter keeps every sash position,
    // the stored one when it is applied included, at or above its panes' least sizes.
    const wxSize least = LeastScrolledSize(this);
    searchPane->SetMinSize(least);
    resultPane->SetMinSize(least);
    // The width is the one the buttons and the pane ask for; -1 leaves the height free.
    leftPanel->SetMinSize(wxSize(leftSizer->CalcMin().x, -1));
    leftSizer->Layout();
    Layout();
    // Comes after the least sizes, because it reads them as limits.
    PlaceSash();
    Refresh();
}

wxSize TabbedSearchElement::DoGetBestSize() const
{
    // Until the constructor has made all these parts, the splitter's own answer is the one to
    // give.
    if (searchPaneSizer == nullptr || resultPaneSizer == nullptr || buttonSizer == nullptr || leftPanel == nullptr)
        return wxSplitterWindow::DoGetBestSize();
    const wxSize search = searchPaneSizer->GetMinSize();
    const wxSize entryButtons = buttonSizer->GetMinSize();
    const wxSize result = resultPaneSizer->GetMinSize();
    // The sash moves with the width: the search side asks its first room, or what its form and
    // lists need, never where a wider window left the sash (a window sized to ask that could no
    // longer be made narrow).
    const int left = std::max({INITIAL_SASH, NeededSearchWidth(), search.x, entryButtons.x,
                               leftPanel->GetMinSize().x, leftSizer->CalcMin().x});
    // The record pane's own frame and scroll bar, and the splitter's border on both sides.
    const int recordFrame = resultPane->GetSize().x - resultPane->GetClientSize().x;
    // The search side stacks its form over the buttons, and the record side stands next to it. A
    // form 300 high with 100 of buttons, beside a record of 350, asks for a height of 400.
    const wxSize content(left + GetSashSize() + result.x + recordFrame + 2 * GetBorderSize(),
                         std::max(search.y + entryButtons.y, result.y));
    // Turns the client size worked out above into the size of the whole window.
    return content + (GetSize() - GetClientSize());
}

void TabbedSearchElement::Show(int32_t entry, bool show)
{
    // The entry must be a valid index in the list. Either side may be null, and the other is still
    // shown or hidden.
    SearchAndResultEntry* realised = searchAndResultEntries.GetElement(static_cast<uint32_t>(entry));
    if (wxWindow* search = realised->GetSearchSide())
        search->Show(show);
    if (wxWindow* result = realised->GetResultSide())
        result->Show(show);
}

void TabbedSearchElement::OnButtonClicked(wxCommandEvent& event)
{
    // Button events travel up from child windows, so one from a button inside a search or result
    // window may arrive here too. It matches none of the entry buttons and clicked stays -1.
    int32_t clicked = -1;
    for (uint32_t i = 0; i < buttons.GetSize() && clicked < 0; ++i)
        if (buttons.GetElement(i)->GetId() == event.GetId())
            clicked = static_cast<int32_t>(i);
    // A click on the entry already open changes nothing.
    if (clicked >= 0 && clicked != currentEntry && currentEntry != -1) {
        Show(currentEntry, false);
        currentEntry = clicked;
        Show(currentEntry, true);
        // The windows just shown had no room while hidden, so both panes are laid out again.
        searchPaneSizer->Layout();
        resultPaneSizer->Layout();
        // A place chosen by the user stays for all the entries, while the default follows the
        // needs of the one just opened.
        if (!sashPlaced)
            PlaceSash();
    }
    Layout();
    Refresh();
}

MyArray<ConfigurableWindow*> TabbedSearchElement::AllWindows() const
{
    MyArray<ConfigurableWindow*> all;
    for (uint32_t i = 0; i < searchAndResultEntries.GetSize(); ++i) {
        const MyArray<ConfigurableWindow*> own = searchAndResultEntries.GetElement(i)->AllWindows();
        for (uint32_t j = 0; j < own.GetSize(); ++j)
            all.AddElement(own.GetElement(j));
    }
    return all;
}

void TabbedSearchElement::CheckReadOnly(bool readOnly)
{
    // The list is a copy made at the call and contains no null, so the loop can use each element
    // directly.
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        all.GetElement(i)->CheckReadOnly(readOnly);
}

bool TabbedSearchElement::GetTableEntry(const TableId& table, DbId& entry)
{
    // The result windows alone are asked, since they show the records. The first one that knows
    // the table answers, in entry and tab order, even if it is hidden.
    for (uint32_t i = 0; i < searchAndResultEntries.GetSize(); ++i) {
        const MyArray<ConfigurableWindow*>& results = searchAndResultEntries.GetElement(i)->GetResultWindows();
        for (uint32_t j = 0; j < results.GetSize(); ++j) {
            ConfigurableWindow* result = results.GetElement(j);
            SelectedEntryWindow* root = result != nullptr ? result->GetSelectedEntryWindow() : nullptr;
            if (root != nullptr && root->GetTableEntry(table, entry))
                return true;
        }
    }
    return false;
}

void TabbedSearchElement::OnActionTriggered(const ActionHandlerId& action, const Buffer& data)
{
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i) {
        if (SelectedEntryWindow* root = all.GetElement(i)->GetSelectedEntryWindow())
            root->OnActionTriggered(action, data);
        // The windows share one buffer, and a handler may have moved its read position; the next
        // one must start from the beginning again.
        data.ResetSeekPosition();
    }
}

void TabbedSearchElement::OnTopLevelWindowInitialised()
{
    // A share out of its range is refused; a position in pixels becomes a share at the first
    // width the splitter is laid out at.
    const MyString shareKey("TabShare");
    const MyString pixelsKey("TabPosition");
    // A missing share reads as -1, which the range test below refuses.
    const int32_t stored = ConfigurationManager::KeyExists(settingsSection, shareKey)
                               ? ConfigurationManager::ReadLongOr(settingsSection, shareKey, -1)
                               : -1;
    // SHARE_UNIT stands for the full width, so half of it gives 0.5. Both ends are excluded
    // because they would leave one pane nothing. If the share is refused, the pixel position is
    // tried.
    if (stored > 0 && stored < SHARE_UNIT) {
        share = static_cast<double>(stored) / SHARE_UNIT;
        sashPlaced = true;
    } else if (ConfigurationManager::KeyExists(settingsSection, pixelsKey)) {
        const int32_t pixels = ConfigurationManager::ReadLongOr(settingsSection, pixelsKey, -1);
        if (pixels > 0) {
            // Kept as pixels for now, as the share depends on a width that may not be known yet.
            storedPixels = pixels;
            sashPlaced = true;
        }
    }
    PlaceSash();
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        if (SelectedEntryWindow* root = all.GetElement(i)->GetSelectedEntryWindow())
            root->OnTopLevelWindowInitialised();
}

void TabbedSearchElement::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    // The open entry comes first, and each entry in turn puts its selected page first, so the
    // windows on screen lead the list.
    const uint32_t n = searchAndResultEntries.GetSize();
    if (currentEntry >= 0 && static_cast<uint32_t>(currentEntry) < n)
        searchAndResultEntries.GetElement(static_cast<uint32_t>(currentEntry))->AppendExistingConfigurableWindows(windows);
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<int32_t>(i) != currentEntry)
            searchAndResultEntries.GetElement(i)->AppendExistingConfigurableWindows(windows);
}

void TabbedSearchElement::Cleanup()
{
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        all.GetElement(i)->Cleanup();
}

void TabbedSearchElement::ForceDefaultValues()
{
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        if (SelectedEntryWindow* root = all.GetElement(i)->GetSelectedEntryWindow())
            root->ForceDefaultValues();
}

void TabbedSearchElement::GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const
{
    // The same array goes to all the windows, search and result alike, so that each can add its
    // own selection.
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        if (SelectedEntryWindow* root = all.GetElement(i)->GetSelectedEntryWindow())
            root->GetMultipleSelection(table, selection);
}

void TabbedSearchElement::AppendSearchResultFilter(const TableId& table, const TableId& sourceTable,
                                                   const RelationPath& path, const DbId& id)
{
    const MyArray<ConfigurableWindow*> all = AllWindows();
    for (uint32_t i = 0; i < all.GetSize(); ++i)
        if (SelectedEntryWindow* root = all.GetElement(i)->GetSelectedEntryWindow())
            root->AppendSearchResultFilter(table, sourceTable, path, id);
}

void TabbedSearchElement::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    // OnSetParameter counts these rows in the same order. An entry has its name, its icon, the
    // number of tabs and three rows for each tab, so with one tab it takes six: the first starts
    // at row 1 and the second at row 7.
    rows.AddElement(Row::Number(TranslatedString("Nb elements"), static_cast<int32_t>(entries.GetSize()),
                                0, 10));
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        rows.AddElement(Row::Text(MyString(KYL_GET_TRANSLATION("#%d : nom"), i + 1), entry.name));
        rows.AddElement(Row::Icon(MyString(KYL_GET_TRANSLATION("#%d : icone"), i + 1), entry.icon, 2));
        if (i < searchAndResultEntries.GetSize())
            searchAndResultEntries.GetElement(i)->OnAppendParameters(i + 1, rows);
    }
}

void TabbedSearchElement::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // The index counts down as in the realised entries. With one tab in each entry, index 8 is 7
    // after the count row and 1 after the first entry's six rows; the second entry's name brings
    // it to 0, so its icon is set.
    bool changed = false;
    if (index == 0) {
        const uint32_t n = static_cast<uint32_t>(std::clamp<int32_t>(value.number, 0, 10));
        while (entries.GetSize() > n)
            entries.RemoveLast();
        while (entries.GetSize() < n) {
            Entry_t added;
            added.name = TranslatedString("Nouvel element");
            // A new entry starts with one tab without windows, and its three lists get one element
            // each, because their lengths must stay equal.
            added.searchWindows.AddElement(Configuration::INVALID_WINDOW_ID);
            added.resultWindows.AddElement(Configuration::INVALID_WINDOW_ID);
            added.tabNames.AddElement(MyString(""));
            entries.AddElement(added);
        }
        // Every realised entry is replaced here, so there is nothing left to walk and the method
        // returns.
        RefreshEntries();
        --index;
        return;
    }
    --index;
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        if (index == 0) {
            entries.GetElement(i).name = value.text;
            changed = true;
        }
        --index;
        if (index == 0) {
            entries.GetElement(i).icon = value.iconId;
            changed = true;
        }
        --index;
        // Called for each entry even after a match, because the call also takes that entry's rows
        // off the index.
        if (i < searchAndResultEntries.GetSize() && searchAndResultEntries.GetElement(i)->OnSetParameter(index, value))
            changed = true;
    }
    // Left until the loop is over, as a refresh deletes the very entries being walked.
    if (changed)
        RefreshEntries();
}

void TabbedSearchElement::HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                                        HtmlGeneratorGeneratedData_t& generated)
{
    data.configuration.ResetSeekPosition();
    // Reads the common section first, which leaves the position at the own section that
    // ParseEntries expects.
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const MyArray<Entry_t> parsed = ParseEntries(data.configuration);
    HtmlGeneratorGlobalData_t& global = generated.globalData;
    // These values are shared by all the elements being described, and the windows below overwrite
    // them. They are put back on both ways out, or the elements that follow would be tied to the
    // last tab's windows.
    const MyString keptSearch = global.searchWindowHtmlId;
    const MyString keptView = global.viewWindowHtmlId;
    const MyString keptCurrent = global.currentWindowHtmlId;
    const TableId keptTable = global.tableId;
    const RelationPath keptPath = global.relationPath;

    // The links are written before the panes they point to, so the numbers are drawn in advance.
    // From a next id of 40, entries with one and two tabs get {40} and {41, 42}.
    MyArray<MyArray<uint32_t>> tabNumbers;
    for (uint32_t i = 0; i < parsed.GetSize(); ++i) {
        MyArray<uint32_t> numbers;
        for (uint32_t t = 0; t < parsed.GetElement(i).searchWindows.GetSize(); ++t)
            numbers.AddElement(global.nextHtmlId++);
        tabNumbers.AddElement(numbers);
    }
    generated.html << MyString("<div class=\"tabs tabbed_search_element\"><ul>\n");
    generated.json << MyString("{\"type\":\"tabbed-search-element\",\"element\":%s,\"config\":{\"entries\":[",
                               HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    for (uint32_t i = 0; i < parsed.GetSize(); ++i) {
        const Entry_t& entry = parsed.GetElement(i);
        for (uint32_t t = 0; t < entry.searchWindows.GetSize(); ++t) {
            // The tabs of all the entries form one flat row. An entry with a single tab appears
            // under its own name, the others under the tab names.
            const MyString& title = entry.searchWindows.GetSize() == 1 ? entry.name : entry.tabNames.GetElement(t);
            generated.html << MyString("<li><a href=\"#tabs-%u\">%s</a></li>\n", tabNumbers.GetElement(i).GetElement(t),
                                       HtmlGeneratorEscape(title).GetCString());
        }
    }
    generated.html << MyString("</ul>\n");

    // One side of a tab: its window's description under `htmlId`; an empty pane for a window
    // the database does not hold.
    const auto describe = [&global](const WindowId& id, const MyString& htmlId, TableId& table) {
        ConfigurableWindowWindowTypeAccess::GetAllResult_t type;
        table = Configuration::INVALID_TABLE_ID;
        if (!FindWindowType(id, type))
            return MyString("");
        table = type.MainTableId;
        // The window is described as a root of its own: its own id and table, and an empty
        // relation path.
        global.currentWindowHtmlId = htmlId;
        global.tableId = table;
        global.relationPath = RelationPath();
        HtmlGeneratorGeneratedData_t side(global);
        side.Reset();
        SelectedEntryWindow::GenerateHtml(id, side);
        // The window's JSON is left aside, as the entry's JSON names the windows by id.
        return side.html;
    };
    try {
        for (uint32_t i = 0; i < parsed.GetSize(); ++i) {
            const Entry_t& entry = parsed.GetElement(i);
            if (i > 0)
                generated.json << MyString(",");
            generated.json << MyString("{\"name\":%s,\"tabs\":[",
                                       HtmlGeneratorGeneratedData_t::ConvertToJson(entry.name).GetCString());
            for (uint32_t t = 0; t < entry.searchWindows.GetSize(); ++t) {
                if (t > 0)
                    generated.json << MyString(",");
                // Both ids come from the counter that numbers the tabs, so they cannot clash: with
                // 43 next, the search side is search_43 and the record side search_44.
                const MyString searchId("search_%u", global.nextHtmlId++);
                const MyString viewId("search_%u", global.nextHtmlId++);
                // Set before either side is described, so that each description can refer to the
                // other side.
                global.searchWindowHtmlId = searchId;
                global.viewWindowHtmlId = viewId;
                const WindowId& search = entry.searchWindows.GetElement(t);
                const WindowId& result = entry.resultWindows.GetElement(t);
                generated.html << MyString("<div id=\"tabs-%u\">\n", tabNumbers.GetElement(i).GetElement(t));
                generated.json << MyString("{\"name\":%s,\"search\":%d",
                                           HtmlGeneratorGeneratedData_t::ConvertToJson(entry.tabNames.GetElement(t)).GetCString(),
                                           search.Val());
                TableId searchTable = Configuration::INVALID_TABLE_ID, resultTable = Configuration::INVALID_TABLE_ID;
                // Described before the surrounding table is written, because describe also finds
                // the table number that goes into the base_table attribute ahead of this HTML.
                const MyString searchHtml = describe(search, searchId, searchTable);
                generated.json << MyString(",\"result\":%d", result.Val());
                const MyString resultHtml = describe(result, viewId, resultTable);
                generated.html << MyString("<table class='tabbed_search_element'><tr>\n<td><div id='%s' class='window "
                                           "search_window' base_table='%d'>",
                                           searchId.GetCString(), searchTable.Val())
                               << searchHtml
                               << MyString("</div></td>\n<td><div id='%s' class='window view_window' base_table='%d' "
                                           "current_entry_id='-1'>",
                                           viewId.GetCString(), resultTable.Val())
                               << resultHtml << MyString("</div></td>\n</tr></table>") << MyString("</div>\n");
                generated.json << MyString(", \"base_table\":%d}", searchTable.Val());
            }
            generated.json << MyString("],\"image\":\"%s\"}",
                                       Base64::Encode(IconManager::GetIconData(entry.icon)).GetCString());
        }
    } catch (...) {
        // The exception goes on to the caller, but the shared values must be right again before it
        // does.
        global.searchWindowHtmlId = keptSearch;
        global.viewWindowHtmlId = keptView;
        global.currentWindowHtmlId = keptCurrent;
        global.tableId = keptTable;
        global.relationPath = keptPath;
        throw;
    }
    generated.html << MyString("</div>\n");
    // Closes the entries list and the config object opened at the start.
    generated.json << MyString("]},\"children\":[]}");
    // The id counter is not put back: the ids used here are in the page now and must not be given
    // out twice.
    global.searchWindowHtmlId = keptSearch;
    global.viewWindowHtmlId = keptView;
    global.currentWindowHtmlId = keptCurrent;
    global.tableId = keptTable;
    global.relationPath = keptPath;
}

}  // namespace ConfigurableWindow
