#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The relation entry showing the records linked to the shown one through a relation starting
// at its table, as a plain or a tabbed list. For now it offers the designer's choice of its
// form only.
class XToManyEntry {
public:
    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);

    XToManyEntry() = delete;
};

}  // namespace ConfigurableWindow
