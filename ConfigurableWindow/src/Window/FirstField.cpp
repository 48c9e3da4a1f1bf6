/*
 * Searches a window's children depth first, in list order, for a control that can take keyboard
 * focus, and focuses it.
 */
#include "ConfigurableWindow/src/Window/FirstField.h"

#include <wx/window.h>

namespace ConfigurableWindow {

namespace {

wxWindow* FirstTypedInto(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        if (!child->IsShown() || !child->IsEnabled() || child->IsTopLevel())
            continue;
        // A focusable control with children is searched instead of chosen; hidden, disabled or
        // top-level ones were skipped with their subtrees.
        if (child->AcceptsFocusFromKeyboard() && child->GetChildren().empty())
            return child;
        if (wxWindow* inner = FirstTypedInto(*child))
            return inner;
    }
    return nullptr;
}

}  // namespace

void FocusFirstField(wxWindow& window)
{
    if (wxWindow* first = FirstTypedInto(window))
        first->SetFocus();
}

}  // namespace ConfigurableWindow
