#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

namespace ConfigurableWindow {

bool XToManyEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseListForm(parent, TableLinkElement::NormalXToManyType, TableLinkElement::TabbedXToManyType, type);
}

}  // namespace ConfigurableWindow
