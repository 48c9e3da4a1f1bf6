#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"

#include <algorithm>
#include <new>

#include <wx/app.h>
#include <wx/display.h>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

NormalSizer::NormalSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                         SizerElement* parent, const DbId& id, SizerType type, bool tabTraversal)
    : wxScrolledWindow(), BaseBoxSizer(window, configurator, parentWindow, parent, id, type, true),
      box_sizer(nullptr), window_created(false)
{
    if (parentWindow != nullptr) {
        wxScrolledWindow::Create(parentWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxHSCROLL | wxVSCROLL | (tabTraversal ? wxTAB_TRAVERSAL : 0));
        window_created = true;
        child_list = std::make_unique<ToolkitChildList>(this);
        box_sizer = new LinearBoxSizer(wxVERTICAL);
        SetSizer(box_sizer);
        box_sizer->FitInside(this);
    }
}

// The children leave in the toolkit's destructor, through the toolkit's own removal, after the
// child list is gone.
NormalSizer::~NormalSizer() = default;

#if KYL_TOOLKIT_CHILD_LIST
void NormalSizer::AddChildGTK(wxWindowGTK* child)
{
    // A child may come before the constructor has made the list.
    if (child_list == nullptr)
        child_list = std::make_unique<ToolkitChildList>(this);
    child_list->Append(child);
}
#endif

SizerElement* NormalSizer::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                        SizerElement* parent, const Row_t& row, SizerType type)
{
    NormalSizer* sizer = new (std::nothrow)
        NormalSizer(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id, type, true);
    if (sizer == nullptr)
        return nullptr;
    sizer->Create(row.WindowEntryID, sizer->handledId, row.DisplayData);
    return sizer;
}

void NormalSizer::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    BaseBoxSizer::HtmlGenerator(data, generated, MyString("normal_sizer"), false);
}

void NormalSizer::Create(const DbId& windowEntry, const DbId& sizer, const Buffer& configuration)
{
    LoadConfiguration(configuration);
    CreateChildren(this, windowEntry, sizer);
}

void NormalSizer::ActivateScrolling()
{
    EnableScrolling(true, true);
    SetScrollRate(5, 5);
}

wxSize NormalSizer::DoGetBestSize() const
{
    wxSize best = wxScrolledWindow::DoGetBestSize();
    int stepX = 0;
    int stepY = 0;
    GetScrollPixelsPerUnit(&stepX, &stepY);
    if (box_sizer == nullptr || (stepX == 0 && stepY == 0))
        return best;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
    const wxSize content = box_sizer->GetMinSize();
    if (stepX != 0)
        best.x = std::max(best.x, std::min(content.x, area.width));
    if (stepY != 0)
        best.y = std::max(best.y, std::min(content.y, area.height));
    return best;
}

void NormalSizer::Cleanup()
{
    BaseSizer::Cleanup();
    if (!window_created)
        delete this;
}

void NormalSizer::AddChild(wxWindowBase* child)
{
    wxCHECK_RET(child != nullptr, "can't add a NULL child");
    // What each toolkit layer of a panel does on an addition, the check aside: the window's
    // list and parent, a child of a frozen panel frozen too (the panel's thaw thaws it) ...
    GetChildren().Append(static_cast<wxWindow*>(child));
    child->SetParent(this);
    if (IsFrozen() && !child->IsTopLevel())
        child->Freeze();
    // ... the native focus chain redone at the next idle time ...
    m_dirtyTabOrder = true;
    if (wxTheApp != nullptr)
        wxTheApp->WakeUpIdle();
    // ... and the panel's own focus handling told that it may have focusable children.
    if (m_container.UpdateCanFocusChildren() && !HasFlag(wxTAB_TRAVERSAL))
        ToggleWindowStyle(wxTAB_TRAVERSAL);
}

void NormalSizer::DestroyChildWindows()
{
    while (wxWindowList::compatibility_iterator first = GetChildren().GetFirst()) {
        wxWindow* child = first->GetData();
        child->wxWindowBase::Destroy();
        // Every window leaves its parent's list as it goes; one that did not would come round
        // again.
        first = GetChildren().GetFirst();
        if (first && first->GetData() == child)
            GetChildren().DeleteNode(first);
    }
}

void NormalSizer::ReconfigureSizer(bool layout)
{
    if (!window_created) {
        return;
    }
    Freeze();
    BaseBoxSizer::ReconfigureSizer(layout);
    Layout();
    box_sizer->FitInside(this);
    Thaw();
}

}  // namespace ConfigurableWindow
