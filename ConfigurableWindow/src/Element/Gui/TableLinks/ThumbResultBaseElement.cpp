/*
 * Shows the rows of a search as a grid of thumbnails, each an embedded window on one record, or a
 * blank panel without a result window. RefreshContent searches, copies the ids and returns to the
 * first result; OnResize then lays out with the thumbgrid arithmetic, as it does after a scroll or
 * a size change. Thumbnails are pooled: allChildren holds each one made, spareChildren the hidden
 * ones and displayedChildren the shown ones in grid order. The rule tying them together is that
 * displayedChildren[i] shows result first + i; clicks rely on it.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbResultBaseElement.h"

#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {
namespace {

const char* const kSource = "Element/Gui/TableLinks/ThumbResultBaseElement";

// The level is tested before MyString formats, so with debug logging off a trace costs only the
// evaluation of its arguments.
template <class... Args>
void Trace(const char* format, Args... args)
{
    if (MyException::GetLogLevel(kSource) <= MyException::DEBUG)
        MyException::Log(kSource, MyException::DEBUG, MyString(format, args...));
}

// The nine scroll events of the vertical bar.
const wxEventTypeTag<wxScrollEvent>* const kScrollEvents[] = {
    &wxEVT_SCROLL_TOP,      &wxEVT_SCROLL_BOTTOM,     &wxEVT_SCROLL_LINEUP,
    &wxEVT_SCROLL_LINEDOWN, &wxEVT_SCROLL_PAGEUP,     &wxEVT_SCROLL_PAGEDOWN,
    &wxEVT_SCROLL_THUMBTRACK, &wxEVT_SCROLL_THUMBRELEASE, &wxEVT_SCROLL_CHANGED,
};

}  // namespace

// CreateNewChild fills exactly one of the two pointers, so a pooled child has a window to show.
wxWindow* ThumbResultBaseElement::Child::GetWindow() const
{
    return configuredWindow ? static_cast<wxWindow*>(configuredWindow) : placeholder;
}

ThumbResultBaseElement::ThumbResultBaseElement(wxWindow* parent, ListResultInterface& owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      ResultCollection(owner)
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    scrolledWindow = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL);
    // The vertical rate is 0 because only the width scrolls by pixels. Vertical movement belongs
    // to the separate bar below, which changes the records shown instead of moving the windows.
    scrolledWindow->SetScrollRate(5, 0);
    auto* inner = new wxBoxSizer(wxHORIZONTAL);
    container = new wxPanel(scrolledWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    grid = new wxGridSizer(0, 0, 0, 0);
    container->SetSizer(grid);
    container->Layout();
    container->Fit();
    inner->Add(container, 1, wxALL, 0);
    scrolledWindow->SetSizer(inner);
    scrolledWindow->Layout();
    scrolledWindow->Fit();

    outer->Add(scrolledWindow, 1, wxEXPAND | wxALL, 0);
    scrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    outer->Add(scrollBar, 0, wxEXPAND | wxALL, 5);
    SetSizer(outer);
    Layout();

    scrolledWindow->Bind(wxEVT_SIZE, &ThumbResultBaseElement::OnScrolledWindowSize, this);
    for (const auto* type : kScrollEvents)
        scrollBar->Bind(*type, &ThumbResultBaseElement::OnScroll, this);
    ResetScrollBar();
}

ThumbResultBaseElement::~ThumbResultBaseElement()
{
    // The scrolled window and the bar are wx children, destroyed after this body has run, so their
    // handlers must go first or a late event would reach a half-destroyed object.
    scrolledWindow->Unbind(wxEVT_SIZE, &ThumbResultBaseElement::OnScrolledWindowSize, this);
    for (const auto* type : kScrollEvents)
        scrollBar->Unbind(*type, &ThumbResultBaseElement::OnScroll, this);
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        Child* child = allChildren.GetElement(i);
        if (child->configuredWindow)
            child->configuredWindow->Cleanup();
        delete child;
    }
}

// Matches the view factory signature; the window and the two flags (menu only with a relation,
// check boxes) have no effect on thumbnails.
ListResultInterface::ResultCollection* ThumbResultBaseElement::Instanciate(ListResultInterface& owner,
                                                                           SelectedEntryWindow*, wxWindow* parent,
                                                                           bool, bool)
{
    return new ThumbResultBaseElement(parent, owner);
}

// Looks through all results of the last refresh, including those scrolled out of the grid.
bool ThumbResultBaseElement::ElementIsHandled(const DbId& id) const
{
    for (uint32_t i = 0; i < resultIds.GetSize(); ++i)
        if (resultIds.GetElement(i) == id)
            return true;
    return false;
}

// --- the pool ------------------------------------------------------------------------------------

void ThumbResultBaseElement::CreateNewChild()
{
    auto* child = new Child;
    if (resultWindow != Configuration::INVALID_WINDOW_ID) {
        SelectedEntryWindow* window = owner.GetOwnerWindow();
        TopLevelWindow* topLevel = nullptr;
        if (window && window->GetConfigurableWindow())
            topLevel = window->GetConfigurableWindow()->GetTopLevelWindow();
        // Opened on a new record, since the pool does not know yet which result the child will
        // show; ShowChild gives it the real one through ChangeEntry.
        child->configuredWindow = ConfigurableWindow::GetInstance(
            topLevel, false, container, resultWindow, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
            DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(), ConfigurableWindow::AddCallback_t(),
            ConfigurableWindow::AddCallback_t(),
            nullptr, RelationPath(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    }
    // Also covers a configured window for which GetInstance returned null.
    if (!child->configuredWindow)
        child->placeholder = new wxPanel(container, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxNO_BORDER);
    wxWindow* window = child->GetWindow();
    window->Hide();
    // Taken before the child is added, so it is the child's index in allChildren. Children keep
    // their place there until the destructor, which lets OnChildClicked find the child from this
    // number.
    const uint32_t number = allChildren.GetSize();
    allChildren.AddElement(child);
    spareChildren.AddElement(child);
    BindClicks(window, &ThumbResultBaseElement::OnChildClicked, this, number);
    Trace("%s", "connected to child event");
}

ThumbResultBaseElement::Child* ThumbResultBaseElement::TakeSpareChild()
{
    if (spareChildren.GetSize() == 0)
        CreateNewChild();
    return spareChildren.RemoveLast();
}

// The row is an index into resultIds, not a place in the grid. A placeholder is shown without
// loading any record.
void ThumbResultBaseElement::ShowChild(Child* child, uint32_t row)
{
    child->GetWindow()->Show();
    if (child->configuredWindow)
        child->configuredWindow->ChangeEntry(resultIds.GetElement(row), MyArray<TableRelation::LinkedTableInfo_t>());
}

// Detach takes the window out of the sizer without destroying it, so it can be reused. The caller
// must remove the child from displayedChildren itself, or it would be listed as both shown and
// spare.
void ThumbResultBaseElement::HideChild(Child* child)
{
    grid->Detach(child->GetWindow());
    child->GetWindow()->Hide();
    spareChildren.AddElement(child);
}

void ThumbResultBaseElement::ReleaseDisplayedChildren()
{
    for (uint32_t i = 0; i < displayedChildren.GetSize(); ++i)
        HideChild(displayedChildren.GetElement(i));
    displayedChildren.Clear();
}

// --- search, layout, scrolling ---------------------------------------------------------------------

void ThumbResultBaseElement::RefreshContent()
{
    // ElementSize measures the first pooled child, so one must exist before the layout; with an
    // empty pool the size would be 0 and no grid would be laid out.
    if (allChildren.GetSize() == 0) {
        CreateNewChild();
        FitContainer();
    }
    PerformSearch();
    resultIds.Clear();
    for (uint32_t i = 0; i < results.GetSize(); ++i)
        resultIds.AddElement(GetEntryIdFromEntryId(i));
    first = 0;
    // OnResize leaves the children already displayed on their present records, so they must be
    // released here to load the new results. With no result OnResize returns early, and this
    // release is what empties the grid.
    ReleaseDisplayedChildren();
    OnResize();
}

void ThumbResultBaseElement::FitContainer()
{
    const wxSize available = scrolledWindow->GetClientSize();
    container->SetMaxSize(available);
    container->SetMinSize(available);
}

void ThumbResultBaseElement::ResetScrollBar()
{
    const thumbgrid::ScrollBarState& s = thumbgrid::kEmptyScrollBar;
    scrollBar->SetScrollbar(s.position, s.thumbSize, s.range, s.pageSize, true);
}

// The best size of the first child stands for all thumbnails. An empty pool gives 0 x 0, which
// LayOut treats as nothing to lay out.
thumbgrid::Extent ThumbResultBaseElement::ElementSize() const
{
    if (allChildren.GetSize() == 0)
        return {};
    const wxSize size = allChildren.GetElement(0)->GetWindow()->GetBestSize();
    return {size.GetWidth(), size.GetHeight()};
}

thumbgrid::Extent ThumbResultBaseElement::AvailableSize() const
{
    const wxSize size = scrolledWindow->GetClientSize();
    return {size.GetWidth(), size.GetHeight()};
}

// Adjusts the grid in place, so that children whose result stays visible are not reloaded.
// Example: 10 results, 3 columns by 2 rows, first = 6, so results 6 to 9 are shown. Widened to 4
// columns, the capacity is 8 and the layout gives first = 0: six children are put in front
// (results 5 down to 0), the last two of the ten are hidden, and results 0 to 7 remain.
void ThumbResultBaseElement::OnResize()
{
    FitContainer();
    Trace("%s", "OnResize :");
    const int32_t count = static_cast<int32_t>(resultIds.GetSize());
    if (count == 0) {
        ResetScrollBar();
        return;
    }
    const thumbgrid::Extent element = ElementSize();
    const thumbgrid::Extent available = AvailableSize();
    const thumbgrid::Layout layout = thumbgrid::LayOut(count, first, element, available);
    if (!layout.usesGrid) {
        ResetScrollBar();
        return;
    }
    Trace("    - Available size %d %d, element size %d %d -> %d %d", available.width, available.height,
          element.width, element.height, layout.fittingCols, layout.fittingRows);
    Trace("    - nb elements %d", layout.capacity);

    const uint32_t capacity = static_cast<uint32_t>(layout.capacity);
    // The toolkit refuses more items than a fixed grid holds: the rows follow the items until
    // the final shape is set below.
    grid->SetRows(0);
    grid->SetCols(layout.cols);
    // The layout's first is at most the current one, so the grid only has to grow at the front.
    // Inserting at 0 in both the list and the sizer keeps their orders equal.
    while (layout.first < first) {
        Child* child = TakeSpareChild();
        displayedChildren.InsertElement(child, 0);
        grid->Insert(0, child->GetWindow(), 1, wxALL, 0);
        ShowChild(child, static_cast<uint32_t>(first - 1));
        --first;
    }
    while (displayedChildren.GetSize() > capacity) {
        HideChild(displayedChildren.RemoveLast());
    }
    // The surplus is gone by now, so the items fit in cols x rows and the row count can be fixed.
    grid->SetCols(layout.cols);
    grid->SetRows(layout.rows);
    Trace("    - grid size %d %d", layout.cols, layout.rows);
    // The second test stops at the last result: with 10 results, a capacity of 6 and first = 6,
    // only four children are shown.
    while (displayedChildren.GetSize() < capacity &&
           first + static_cast<int32_t>(displayedChildren.GetSize()) < count) {
        Child* child = TakeSpareChild();
        displayedChildren.AddElement(child);
        grid->Add(child->GetWindow(), 1, wxALL, 0);
        ShowChild(child, static_cast<uint32_t>(first) + displayedChildren.GetSize() - 1);
    }
    grid->Layout();
    if (MyException::GetLogLevel(kSource) <= MyException::DEBUG) {
        const wxSize size = container->GetSize(), min = container->GetMinSize(), best = container->GetBestSize(),
                     max = container->GetMaxSize();
        Trace("    - Nb children : %d", static_cast<int32_t>(grid->GetItemCount()));
        Trace("    - Size of container : %d %d (min %d %d, best %d %d, max %d %d)", size.x, size.y, min.x, min.y,
              best.x, best.y, max.x, max.y);
    }
    const thumbgrid::ScrollBarState& s = layout.scrollBar;
    scrollBar->SetScrollbar(s.position, s.thumbSize, s.range, s.pageSize, true);
    Trace("    - SetScrollbar %d %d %d %d", s.position, s.thumbSize, s.range, s.pageSize);
    Refresh(true);
}

void ThumbResultBaseElement::OnScrolledWindowSize(wxSizeEvent& event)
{
    OnResize();
    event.Skip();
}

void ThumbResultBaseElement::OnScroll(wxScrollEvent& event)
{
    // The bar's position counts grid rows, so with 3 columns position 2 asks for result 6; the
    // helper then brings it into range and aligns it.
    const auto scrolled = thumbgrid::ScrolledFirst(static_cast<int32_t>(resultIds.GetSize()), event.GetPosition(),
                                                   ElementSize(), AvailableSize());
    if (!scrolled)
        return;
    first = *scrolled;
    // After a jump the displayed children hold records of the old position, and OnResize would
    // keep them, so each one is released and loaded again.
    ReleaseDisplayedChildren();
    OnResize();
}

void ThumbResultBaseElement::OnChildClicked(wxMouseEvent& event)
{
    Trace("%s", "Received click event");
    const auto* reference = dynamic_cast<Child::ChildReference*>(event.GetEventUserData());
    if (!reference || reference->number >= allChildren.GetSize())
        return;
    // The number identifies the child in the pool, not its place, because reuse moves children
    // around the grid. Its place i is searched for below: with first = 6, the child at i = 2 shows
    // result 8.
    const Child* child = allChildren.GetElement(reference->number);
    for (uint32_t i = 0; i < displayedChildren.GetSize(); ++i) {
        if (displayedChildren.GetElement(i) != child)
            continue;
        const DbId id = resultIds.GetElement(static_cast<uint32_t>(first) + i);
        Trace("Will switch to displayed element %d (%d)", id.GetId(), static_cast<int32_t>(i));
        owner.OnItemSelected(id);
    }
    // Not skipped: the thumbnail's own controls never see the press.
}

// --- configuration -------------------------------------------------------------------------------

void ThumbResultBaseElement::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    // The two arrays run in parallel and are kept after the call, because OnSetParameter receives
    // only the chosen label and looks up the window id at the same index.
    windowChoices.Clear();
    windowLabels.Clear();
    const MyString none = TranslatedString("<aucun>");
    windowChoices.AddElement(Configuration::INVALID_WINDOW_ID);
    windowLabels.AddElement(wxString(none));
    MyString chosen = none;
    // Offers only the non-search windows whose main table is the listed one. If the current window
    // is not among them, "<aucun>" stays the displayed choice.
    const auto rows = ConfigurableWindowWindowTypeAccess::GetBySearchAndMainTableId(Bool(false), owner.GetListedTable());
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        windowChoices.AddElement(row.WindowId);
        windowLabels.AddElement(wxString(row.Name));
        if (row.WindowId == resultWindow)
            chosen = row.Name;
    }
    windowChoices.AddElement(Configuration::INVALID_WINDOW_ID);
    windowLabels.AddElement(wxString(TranslatedString("<nouveau>")));
    parameters.AddElement(
        ViewConfigurator::ParameterEntry_t::Choice(TranslatedString("Fenetre de resultat"), windowLabels, chosen));
}

void ThumbResultBaseElement::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (index == 0) {
        bool matched = false;
        // The last choice, "<nouveau>", only logs.
        for (uint32_t i = 0; i + 1 < windowLabels.GetSize() && !matched; ++i) {
            // The first equal label wins. Before OnAppendParameters has filled the labels nothing
            // can match, and resultWindow stays unchanged.
            if (MyString(windowLabels.GetElement(i)) == value.text) {
                resultWindow = windowChoices.GetElement(i);
                matched = true;
            }
        }
        if (!matched)
            wxLogMessage("TODO");
    }
    // The index is relative to this object's parameters, of which there is one. From 0 the
    // unsigned value wraps to 4294967295, so a later test for 0 does not take the same parameter
    // again.
    index -= 1;
}

void ThumbResultBaseElement::SaveConfiguration(Buffer& buffer)
{
    buffer << CONFIGURATION_VERSION;
    resultWindow.Serialise(buffer);
}

// Reads what SaveConfiguration writes, the version word and then the window id. The reset comes
// first so that an empty buffer or another version gives no result window instead of keeping the
// previous one.
void ThumbResultBaseElement::LoadConfiguration(const Buffer& buffer)
{
    resultWindow = Configuration::INVALID_WINDOW_ID;
    if (buffer.GetRemainingReadSize() == 0)
        return;
    uint32_t version = 0;
    buffer >> version;
    if (version == CONFIGURATION_VERSION)
        resultWindow.Deserialise(buffer);
}

}  // namespace ConfigurableWindow
