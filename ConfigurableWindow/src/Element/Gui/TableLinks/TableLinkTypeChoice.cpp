/*
 * Lets the designer choose between two forms of a relation entry: the labels go to a row chooser,
 * and the row it returns is mapped back to a type.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

bool ChooseTableLinkType(wxWindow* parent, const char* message, const char* caption, const TableLinkTypeOption_t& first,
                         const TableLinkTypeOption_t& second, TableLinkEntryType& type)
{
    MyArray<MyString> labels;
    labels.AddElement(TranslatedString(first.label));
    labels.AddElement(TranslatedString(second.label));
    const int row = Choosers::ChooseRow(parent, TranslatedString(message),
                                        TranslatedString(caption), labels);
    // A negative row is a cancelled choice; returning here leaves the caller's type as it was.
    if (row < 0)
        return false;
    // Rows follow the order in which the labels were added, so row 0 is the first form and row 1
    // the second.
    type = row == 1 ? second.type : first.type;
    return true;
}

bool ChooseListForm(wxWindow* parent, const TableLinkEntryType& normal, const TableLinkEntryType& tabbed,
                    TableLinkEntryType& type)
{
    return ChooseTableLinkType(parent, "Veuillez choisir le type de liste de resultats a utiliser :",
                               "Selection du type de liste de resultats", {"Normale", normal}, {"Avec onglets", tabbed},
                               type);
}

}  // namespace ConfigurableWindow
