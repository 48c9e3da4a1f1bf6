#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The relation entry of a zero-or-one partner, seen from either side of the relation. For now
// it offers the designer's choice of its form only.
class ZeroOrOneToXEntry {
public:
    // Each side has one form: `type` becomes ZeroOrOneToXType, respectively XToZeroOrOneType,
    // and the answer is true. Nothing is asked; `parent` is not used.
    static bool SelectZeroOrOneToXType(wxWindow* parent, TableLinkEntryType& type);
    static bool SelectXToZeroOrOneType(wxWindow* parent, TableLinkEntryType& type);

    ZeroOrOneToXEntry() = delete;
};

}  // namespace ConfigurableWindow
