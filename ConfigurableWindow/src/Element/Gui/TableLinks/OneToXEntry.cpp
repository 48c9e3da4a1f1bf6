#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"

#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

namespace ConfigurableWindow {

bool OneToXEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseTableLinkType(parent, "Veuillez choisir le type de selecteur a utiliser :",
                               "Creation d'un selecteur 1..*", {"Bouton de selection", TableLinkElement::OneToXTxtType},
                               {"Liste a choix", TableLinkElement::OneToXChoiceType}, type);
}

}  // namespace ConfigurableWindow
