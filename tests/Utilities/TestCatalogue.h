#pragma once

// A catalogue of the test's own translations, served to the toolkit's translation service as
// the program's catalogue "KYL_FR" would be.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/translation.h>

namespace testcatalogue {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The GNU message-catalogue bytes of `entries` (UTF-8 source, UTF-8 translation).
inline std::string MessageCatalogue(Entries entries)
{
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * count;
    uint32_t text = translations + 8 * count;
    std::string head, tables, texts;
    const auto word = [](std::string& out, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (uint32_t value : {0x950412deu, 0u, count, originals, translations, 0u, text})
        word(head, value);
    std::string originalTable, translationTable;
    for (const auto& [source, target] : entries) {
        word(originalTable, static_cast<uint32_t>(source.size()));
        word(originalTable, text + static_cast<uint32_t>(texts.size()));
        texts += source + '\0';
    }
    for (const auto& [source, target] : entries) {
        word(translationTable, static_cast<uint32_t>(target.size()));
        word(translationTable, text + static_cast<uint32_t>(texts.size()));
        texts += target + '\0';
    }
    return head + originalTable + translationTable + texts;
}

// Serves `entries` as the domain "KYL_FR" in every language.
class Loader : public wxTranslationsLoader {
public:
    explicit Loader(Entries entries) : m_bytes(MessageCatalogue(std::move(entries))) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        if (domain != "KYL_FR")
            return nullptr;
        wxScopedCharTypeBuffer<char> data = wxScopedCharTypeBuffer<char>::CreateNonOwned(m_bytes.data(), m_bytes.size());
        return wxMsgCatalog::CreateFromData(data, domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString languages;
        languages.Add("fr");
        return languages;
    }

private:
    std::string m_bytes;
};

// Installs the toolkit's translation service with `entries` as the program's catalogue (French).
// Undo with wxTranslations::Set(nullptr).
inline void InstallCatalogue(Entries entries)
{
    auto* translations = new wxTranslations();
    translations->SetLoader(new Loader(std::move(entries)));
    translations->SetLanguage("fr");
    translations->AddCatalog("KYL_FR");
    wxTranslations::Set(translations);
}

}  // namespace testcatalogue
