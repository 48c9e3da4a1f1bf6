#pragma once

#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// One of the two forms of a relation entry, as the designer sees it.
struct TableLinkTypeOption_t {
    const char* label;  // French source text, translated when shown
    TableLinkEntryType type;
};

// Asks, in a modal single choice on `parent` (texts translated, first form preselected), which
// of two forms a new relation entry takes: true with `type` set to it on OK, false with `type`
// unchanged on Cancel. GUI thread only.
bool ChooseTableLinkType(wxWindow* parent, const char* message, const char* caption, const TableLinkTypeOption_t& first,
                         const TableLinkTypeOption_t& second, TableLinkEntryType& type);

// The same for an entry shown as a list of results: "Normale" gives `normal`, "Avec onglets"
// `tabbed`.
bool ChooseListForm(wxWindow* parent, const TableLinkEntryType& normal, const TableLinkEntryType& tabbed,
                    TableLinkEntryType& type);

}  // namespace ConfigurableWindow
