#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The relation entry showing the one record the shown one depends on, as a selection button
// or a choice list. For now it offers the designer's choice of its form only.
class OneToXEntry {
public:
    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);

    OneToXEntry() = delete;
};

}  // namespace ConfigurableWindow
