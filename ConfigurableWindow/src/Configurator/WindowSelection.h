#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// Modal chooser of a window definition, under the caller's message and caption. GUI thread.
class WindowSelection {
public:
    // Among the window definitions of `mainTable` whose search flag is `forSearch`: the chosen
    // one's WindowId, or Configuration::INVALID_WINDOW_ID.
    static WindowId SelectWindow(wxWindow* parent, const MyString& message, const MyString& caption,
                                 const TableId& mainTable, bool forSearch);

    WindowSelection() = delete;
};

}  // namespace ConfigurableWindow
