#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

namespace ConfigurableWindow {

bool XToManyEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseTableLinkType(parent, "Veuillez choisir le type de liste de resultats a utiliser :",
                               "Selection du type de liste de resultats",
                               {"Normale", TableLinkElement::NormalXToManyType},
                               {"Avec onglets", TableLinkElement::TabbedXToManyType}, type);
}

}  // namespace ConfigurableWindow
