#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"

namespace ConfigurableWindow {

bool ZeroOrOneToXEntry::SelectZeroOrOneToXType(wxWindow* parent, TableLinkEntryType& type)
{
    (void)parent;
    type = TableLinkElement::ZeroOrOneToXType;
    return true;
}

bool ZeroOrOneToXEntry::SelectXToZeroOrOneType(wxWindow* parent, TableLinkEntryType& type)
{
    (void)parent;
    type = TableLinkElement::XToZeroOrOneType;
    return true;
}

}  // namespace ConfigurableWindow
