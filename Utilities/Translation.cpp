#include "Utilities/Translation.h"

#include <clocale>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "Utilities/MyHashTable.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"

// The compiled "KYL_FR" catalogue (MO format), generated at build time.
extern const unsigned char kylFrCatalogue[];
extern const size_t kylFrCatalogueSize;

namespace {

using TranslationCache = MyHashTable<MyString, MyString, &MyString::Hash>;

const uint32_t g_cacheIdentifier = MyStaticInitialisator::GetUniqueIdentifier();

// Separates lookups from insertions of other threads. Taken after the registry's lock is
// given back, never while it is held, so that a singleton's constructor may translate.
constinit std::mutex g_cacheLock;

const wxString kCatalogueDomain = "KYL_FR";
const wxString kCatalogueLanguage = "fr_BE";

}  // namespace

const char* KYL_GET_TRANSLATION(const char* text)
{
    TranslationCache& cache =
        MyStaticInitialisator::GetContainer<TranslationCache>(g_cacheIdentifier, "KYL_GET_TRANSLATION");

    std::lock_guard<std::mutex> guard(g_cacheLock);
    const MyString key("%s", text);
    TranslationCache::Node** position = nullptr;
    if (cache.Find(key, position))
        return (*position)->value.GetCString();

    const wxString source = key;
    const wxString* translated = nullptr;
    if (wxTranslations* translations = wxTranslations::Get())
        translated = translations->GetTranslatedString(source, wxString(), wxString());
    const MyString value(translated != nullptr ? *translated : source);

    // Nodes are relinked, never moved, when the table grows, and a stored value is never
    // written again: the characters stay where they are for the life of the process.
    return cache.Insert(key, value).GetCString();
}

MyString TranslatedString(const char* text)
{
    const char* translated = KYL_GET_TRANSLATION(text);
    return MyString::OfBytes(translated, static_cast<uint32_t>(std::strlen(translated)));
}

wxMsgCatalog* EmbeddedTranslationsLoader::LoadCatalog(const wxString& domain, const wxString& language)
{
    if (domain != kCatalogueDomain)
        return m_files.LoadCatalog(domain, language);
    if (language.BeforeFirst('_') != "fr")
        return nullptr;
    return wxMsgCatalog::CreateFromData(
        wxScopedCharBuffer::CreateNonOwned(reinterpret_cast<const char*>(kylFrCatalogue), kylFrCatalogueSize),
        domain);
}

wxArrayString EmbeddedTranslationsLoader::GetAvailableTranslations(const wxString& domain) const
{
    if (domain != kCatalogueDomain)
        return m_files.GetAvailableTranslations(domain);
    wxArrayString languages;
    languages.Add(kCatalogueLanguage);
    return languages;
}

wxTranslations* NewProgramTranslations(const wxString& language)
{
    auto* translations = new wxTranslations();
    translations->SetLoader(new EmbeddedTranslationsLoader());
    translations->SetLanguage(language);
    // The catalogue's source texts are French without accents, no language the toolkit
    // knows: none is named. Naming one would also make the toolkit build its whole table of
    // languages, a good share of the program's start.
    translations->AddCatalog(kCatalogueDomain, wxLANGUAGE_DEFAULT);
    return translations;
}

bool InstallProgramTimeLocale()
{
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR", "fr_FR@euro", "fr_BE.UTF-8", "fr_BE.utf8"})
        if (std::setlocale(LC_TIME, name) != nullptr)
            return true;
    return false;
}
