/*
 * Checks the texts that KYL_GET_TRANSLATION and TranslatedString return for a French catalogue,
 * and which languages the embedded loader serves. The fixture installs a new registry and
 * catalogue for each of its tests, so a test may drop the catalogue without touching the next one.
 * Expected texts are Windows-1252 bytes, while the loader's test reads wxString values straight
 * from a wxTranslations object it never installs. Comparisons of two returned pointers are about
 * addresses: the same text must give the same one.
 */
#include "Utilities/Translation.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyString.h"
#include "tests/Utilities/ProgramCatalogue.h"

namespace {

using testcatalogue::MakeFrenchTranslations;

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry = std::make_unique<MyStaticInitialisator>();
        // wxTranslations takes ownership of the object, so nothing here deletes it.
        wxTranslations::Set(MakeFrenchTranslations("fr_BE"));
    }
    void TearDown() override
    {
        // Deletes the installed catalogue while the registry still exists, the reverse of the
        // order in SetUp().
        wxTranslations::Set(nullptr);
        registry.reset();
    }

    std::unique_ptr<MyStaticInitialisator> registry;
};

struct TranslationCase {
    const char* source;
    const char* expected;  // Windows-1252 bytes
};

TEST_F(TranslationTest, ReturnsCatalogueFormOrSourceUnchanged)
{
    // A literal is split where a hex digit follows the escape: "\xE9" "cembre" gives E9 then 'c',
    // whereas "\xE9cembre" would be read as one overlong escape.
    const TranslationCase cases[] = {
        {"Application generique", "Application g\xE9n\xE9rique"},
        {"Fevrier", "F\xE9vrier"},
        {"Aout", "Ao\xFBt"},
        {"Decembre", "D\xE9" "cembre"},
        {"Veuillez entre le mot de passe de la cle privee :",
         "Veuillez entre le mot de passe de la cl\xE9 priv\xE9" "e :"},
        // The confirmations' caption, whose source is English.
        {"Confirm", "Confirmation"},
        // Not in the catalogue: back byte for byte.
        {"Mars", "Mars"},
        {"Texte absent a 100 % du catalogue", "Texte absent a 100 % du catalogue"},
        {"", ""},
        // Case matters: a different key, which the catalogue lacks.
        {"aout", "aout"},
        {"AOUT", "AOUT"},
    };
    for (const TranslationCase& c : cases)
        EXPECT_STREQ(KYL_GET_TRANSLATION(c.source), c.expected) << c.source;
}

// A '%' in the catalogue's form or in an absent source is a character: nothing is read as a
// format argument.
TEST_F(TranslationTest, TranslatedStringKeepsPercentSignsAsTheyAre)
{
    const TranslationCase cases[] = {
        {"En ajoutant la relation demandee, un cycle dans les relations est cree (%s)",
         "En ajoutant la relation demand\xE9" "e, un cycle dans les relations est cr\xE9\xE9 (%s)"},
        {"Remise de 10 % sur %s, %d fois, %n", "Remise de 10 % sur %s, %d fois, %n"},
        {"%", "%"},
        {"Aout", "Ao\xFBt"},
        {"", ""},
    };
    for (const TranslationCase& c : cases) {
        const MyString text = TranslatedString(c.source);
        EXPECT_STREQ(text.GetCString(), c.expected) << c.source;
        // The length is in bytes: "Ao\xFBt" counts 4, where its UTF-8 form would count 5.
        EXPECT_EQ(text.Size(), std::string(c.expected).size()) << c.source;
    }
}

TEST_F(TranslationTest, SameTextGivesSamePointerAfterTheCacheGrew)
{
    const std::string longText(150, 'x');
    const char* month = KYL_GET_TRANSLATION("Aout");
    const char* longResult = KYL_GET_TRANSLATION(longText.c_str());

    // Enough distinct texts to grow the cache past 79 and 163 buckets.
    for (int i = 0; i < 400; ++i)
        KYL_GET_TRANSLATION(("Texte numero " + std::to_string(i)).c_str());

    // EXPECT_EQ on two char pointers compares addresses; the EXPECT_STREQ after it checks that the
    // bytes there are still intact.
    EXPECT_EQ(KYL_GET_TRANSLATION("Aout"), month);
    EXPECT_STREQ(month, "Ao\xFBt");
    EXPECT_EQ(KYL_GET_TRANSLATION(longText.c_str()), longResult);
    EXPECT_EQ(std::string(longResult), longText);
}

TEST_F(TranslationTest, CachedResultOutlivesTheCatalogue)
{
    const char* before = KYL_GET_TRANSLATION("Fevrier");
    // Deletes the catalogue, so `before` must not point into its storage.
    wxTranslations::Set(nullptr);

    EXPECT_EQ(KYL_GET_TRANSLATION("Fevrier"), before);
    EXPECT_STREQ(before, "F\xE9vrier");
    // Without a translation service a new text comes back as it is.
    EXPECT_STREQ(KYL_GET_TRANSLATION("Decembre"), "Decembre");
}

TEST_F(TranslationTest, ConcurrentCallersAgree)
{
    constexpr int kThreads = 4;
    constexpr int kTexts = 300;
    // Sized in full before any thread starts: each thread writes only its own row, and no row
    // moves meanwhile.
    std::vector<std::vector<const char*>> results(kThreads, std::vector<const char*>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it.
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kTexts; ++i) {
                const std::string text = i % 3 == 0 ? "Aout" : "Texte " + std::to_string(i);
                // `text` dies with this iteration but the pointer is read after the joins, so a
                // result must not point into its argument.
                results[t][i] = KYL_GET_TRANSLATION(text.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kTexts; ++i) {
        const std::string expected = i % 3 == 0 ? "Ao\xFBt" : "Texte " + std::to_string(i);
        EXPECT_STREQ(results[0][i], expected.c_str());
        // Row 0 was checked by content; the other rows must hold its very addresses, so threads
        // racing on a new text have to end up with one copy.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(results[t][i], results[0][i]) << "text " << i;
    }
}

struct LanguageCase {
    const char* language;
    bool served;
};

TEST(EmbeddedTranslationsLoaderTest, ServesTheCatalogueForFrenchOnly)
{
    const LanguageCase cases[] = {
        {"fr_BE", true}, {"fr", true}, {"fr_FR", true}, {"de", false}, {"en_US", false},
    };
    for (const LanguageCase& c : cases) {
        std::unique_ptr<wxTranslations> translations(MakeFrenchTranslations(c.language));
        EXPECT_EQ(translations->IsLoaded("KYL_FR"), c.served) << c.language;
        // Null means no translation was found, unlike KYL_GET_TRANSLATION, which gives the source
        // back.
        const wxString* text = translations->GetTranslatedString("Decembre");
        if (c.served) {
            ASSERT_NE(text, nullptr) << c.language;
            EXPECT_EQ(*text, wxString::FromUTF8("D\xC3\xA9" "cembre"));
        } else {
            EXPECT_EQ(text, nullptr) << c.language;
        }
    }
    EmbeddedTranslationsLoader loader;
    const wxArrayString languages = loader.GetAvailableTranslations("KYL_FR");
    // One language is listed, though "fr" and "fr_FR" are served above as well.
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0], "fr_BE");
}

}  // namespace
