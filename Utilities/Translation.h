#pragma once

#include <wx/arrstr.h>
#include <wx/translation.h>

#include "Utilities/MyString.h"

// The displayable text of a French source text `text` (plain ASCII, accents left out), as
// Windows-1252 bytes: its translation in any catalogue loaded into the toolkit's translation
// service, or `text` itself when none has it. `text` is a zero-terminated string, never null.
//
// Every result is kept for the life of the process: the returned pointer stays valid and
// unchanged like a string literal, and later calls with the same text return it without
// asking the toolkit again, also after catalogues or the language changed. Source texts
// differing only in case are different texts. Needs the singleton registry; callable from
// any thread.
const char* KYL_GET_TRANSLATION(const char* text);

// KYL_GET_TRANSLATION(text) as a text, byte for byte: a '%' in the catalogue's form is a
// character, never a format. A translation that takes arguments stays a format:
// MyString(KYL_GET_TRANSLATION("... %s ..."), argument).
MyString TranslatedString(const char* text);

// Serves the program's catalogue "KYL_FR" (French, compiled into the program) to the
// toolkit's translation service; every other domain comes from the system's catalogue files,
// as with the toolkit's own loader. NewProgramTranslations installs it.
class EmbeddedTranslationsLoader : public wxTranslationsLoader {
public:
    // The catalogue is French whatever the region asked for ("fr", "fr_BE", "fr_FR"...).
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& language) override;
    wxArrayString GetAvailableTranslations(const wxString& domain) const override;

private:
    wxFileTranslationsLoader m_files;
};

// The toolkit's translation service as the program's start-up sets it up: the embedded
// loader, `language`, and the catalogue "KYL_FR" added. The caller installs it
// (wxTranslations::Set, which takes it over).
wxTranslations* NewProgramTranslations(const wxString& language);

// Takes the C library's LC_TIME from the first French locale the machine has (fr_FR.UTF-8 and
// its spellings), so that calendars and the long display date name months and days in French
// whatever the desktop's language. No other category changes: numbers keep '.' as their
// decimal point and texts their conversions. False when the machine has none; the names are
// then those of the C locale, and dates are still typed and shown day first (their form never
// comes from the locale). Call at start-up, before any thread.
bool InstallProgramTimeLocale();
