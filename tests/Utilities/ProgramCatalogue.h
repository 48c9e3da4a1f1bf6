#pragma once

#include <wx/translation.h>

#include "Utilities/Translation.h"

namespace testcatalogue {

// The toolkit's translation service with the program's catalogue, as the start-up sets it up,
// for `language`; the caller installs it (wxTranslations::Set, which takes it over).
inline wxTranslations* MakeFrenchTranslations(const wxString& language = "fr_BE")
{
    return NewProgramTranslations(language);
}

// Installs it for French (fr_BE). Undo with wxTranslations::Set(nullptr).
inline void InstallFrenchCatalogue()
{
    wxTranslations::Set(MakeFrenchTranslations());
}

}  // namespace testcatalogue
