#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

namespace ConfigurableWindow {

bool ManyToXEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseTableLinkType(parent, "Veuillez choisir le type de liste de resultats a utiliser :",
                               "Selection du type de liste de resultats",
                               {"Normale", TableLinkElement::NormalManyToXType},
                               {"Avec onglets", TableLinkElement::TabbedManyToXType}, type);
}

}  // namespace ConfigurableWindow
