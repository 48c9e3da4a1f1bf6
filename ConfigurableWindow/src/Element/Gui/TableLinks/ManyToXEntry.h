#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The relation entry showing the records the shown one is linked to through a many-to-many
// relation, as a plain or a tabbed list. For now it offers the designer's choice of its form
// only.
class ManyToXEntry {
public:
    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);

    ManyToXEntry() = delete;
};

}  // namespace ConfigurableWindow
