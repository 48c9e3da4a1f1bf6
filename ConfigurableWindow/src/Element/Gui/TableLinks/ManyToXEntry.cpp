#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

namespace ConfigurableWindow {

bool ManyToXEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseListForm(parent, TableLinkElement::NormalManyToXType, TableLinkElement::TabbedManyToXType, type);
}

}  // namespace ConfigurableWindow
