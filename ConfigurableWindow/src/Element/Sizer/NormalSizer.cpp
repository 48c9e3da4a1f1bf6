/*
 * Runs a vertical box sizer inside a scrolled panel that is its own window. The constructor makes
 * the panel and the box only when there is a parent window, and window_created records which case
 * holds; the window getters, Cleanup and ReconfigureSizer go by it. Create then loads the
 * configuration and builds the children. Scrolling has no step until ActivateScrolling sets one,
 * and from then on DoGetBestSize takes the content into account.
 */
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"

#include <algorithm>
#include <new>

#include <wx/app.h>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace ConfigurableWindow {

NormalSizer::NormalSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                         SizerElement* parent, const DbId& id, SizerType type, bool tabTraversal)
    : wxScrolledWindow(), BaseBoxSizer(window, configurator, parentWindow, parent, id, type, true),
      box_sizer(nullptr), window_created(false)
{
    // The toolkit base is only default constructed above, so without a parent its window is never
    // created and box_sizer stays null.
    if (parentWindow != nullptr) {
        wxScrolledWindow::Create(parentWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxHSCROLL | wxVSCROLL | (tabTraversal ? wxTAB_TRAVERSAL : 0));
        window_created = true;
        box_sizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(box_sizer);
        box_sizer->FitInside(this);
    }
}

NormalSizer::~NormalSizer() = default;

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
    const wxSize content = box_sizer->GetMinSize();
    // The display bounds only a content larger than the view's own best size.
    if ((stepX == 0 || content.x <= best.x) && (stepY == 0 || content.y <= best.y))
        return best;
    const wxRect area = WindowGeometry::ClientAreaOf(*this);
    // Each scrolling direction grows separately: a best size of 120 by 90 with content of 400 by
    // 1500 in a client area of 1920 by 1040 gives 400 by 1040.
    if (stepX != 0)
        best.x = std::max(best.x, std::min(content.x, area.width));
    if (stepY != 0)
        best.y = std::max(best.y, std::min(content.y, area.height));
    return best;
}

void NormalSizer::Cleanup()
{
    BaseSizer::Cleanup();
    // This has to stay the last step, as no member may be touched after the delete.
    if (!window_created)
        delete this;
}

void NormalSizer::ReconfigureSizer(bool layout)
{
    if (!window_created) {
        return;
    }
    Freeze();
    BaseBoxSizer::ReconfigureSizer(layout);
    Layout();
    // Renews the virtual size from the refilled box, so that the scroll range follows the new
    // content.
    box_sizer->FitInside(this);
    Thaw();
}

}  // namespace ConfigurableWindow
