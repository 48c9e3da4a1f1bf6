/*
 * Holds the non-template part of the built-in action types, so their header needs only a forward
 * declaration of wxWindow.
 */
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"

#include <wx/msgdlg.h>

#include "Utilities/Translation.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {
namespace BuiltInActions {

// `caption` is translated here, so pass the untranslated text.
void ShowInvalidConfiguration(wxWindow* parent, const char* caption)
{
    wxMessageBox(wxString(TranslatedString("La configuration de cette action n'est pas valide !")),
                 wxString(TranslatedString(caption)), wxOK, parent);
}

}  // namespace BuiltInActions
}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
