#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

#include <algorithm>

#include <wx/listbox.h>
#include <wx/sizer.h>

#include "Utilities/wxWidgets/Widgets/ListRows.h"
#include "Utilities/wxWidgets/Widgets/ScrollBars.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

int ChoiceDialog::ShowModal()
{
    // Never shorter than a few lines: a list of one or two rows is shorter than its scroll
    // bar's least length, which GTK then lays out with negative sizes.
    constexpr int kLeastLines = 6;
    for (wxWindow* child : GetChildren())
        if (auto* list = dynamic_cast<wxListBox*>(child)) {
            ShowScrollBarsWhenScrollable(*list);
            const int rows = ListHeightForRows(*list, std::min(list->GetCount(), kShownRows));
            const wxSize least = list->GetMinSize();
            list->SetMinSize(wxSize(least.x, std::max({least.y, kLeastLines * list->GetCharHeight(), rows})));
        }
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    // Its caption ("Changement de la cible") is often wider than its message and rows.
    WindowGeometry::GrowToContent(*this);
    return wxSingleChoiceDialog::ShowModal();
}

void ChoiceDialog::EndModal(int code)
{
    if (IsModal())
        wxSingleChoiceDialog::EndModal(code);
}
