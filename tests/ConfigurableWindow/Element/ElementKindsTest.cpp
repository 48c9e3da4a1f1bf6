// The built-in element kinds as designers are offered them, and the search-result registry
// of plug-ins. Neither needs the toolkit's display; the labels come through the program's
// catalogue, as the start-up sets it up before the registry's first use.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/SearchResultElement.h"
#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/MyException.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"
#include "tests/Utilities/ProgramCatalogue.h"

namespace {

namespace CW = ConfigurableWindow;
using Registry = CW::ConfigurableWindow;
using C = CW::Configuration;
using Offer = std::pair<std::string, int32_t>;
using Offers = std::vector<Offer>;

// Pins what the registry holds before a plug-in adds to it: which kinds a field type or table is
// offered, under which French label and code, and in which order. Each test runs between a set-up
// that builds the singletons and installs the catalogue and a tear-down that drops both, so kinds
// registered in one test do not reach the next. The lists go through OffersOf, which turns them
// into label and code pairs compared whole, order included. The last test does the same for
// search-result elements through its own helper.
class ElementKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No registry call is made here, so the first lookup of a test already meets the catalogue
        // and the French labels expected below.
        registry = std::make_unique<MyStaticInitialisator>();
        testcatalogue::InstallFrenchCatalogue();
    }
    void TearDown() override
    {
        // Set owns the translations object and deletes the one it replaces, so null leaves no
        // language behind for later tests.
        wxTranslations::Set(nullptr);
        registry.reset();
    }

    std::unique_ptr<MyStaticInitialisator> registry;
};

CW::FieldType WithHistory(CW::FieldType type)
{
    type.SetSaveHistory(true);
    return type;
}

// A template because normal, special and sizer kinds come in different list types that share only
// their shape: GetSize, GetElement, and a label and type in each element. Order and repeats are
// kept, so a comparison also checks them.
template <class Entries>
Offers OffersOf(const Entries& entries)
{
    Offers offers;
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        offers.emplace_back(entries.GetElement(i).label.GetCString(), entries.GetElement(i).type.Val());
    return offers;
}

TEST_F(ElementKinds, FieldEntriesOfferedByFieldTypeInOrdinaryAndSearchWindows)
{
    // One query and its full answer: offered must match in length, order, label and code, and an
    // empty list means that nothing is offered, not that the query fails.
    struct Case {
        CW::FieldType type;
        bool forSearch;
        Offers offered;
    };
    // Accented letters are written as single bytes. A hex escape swallows every hex digit after
    // it, and the e that follows in the Bool labels is one, so the literal is cut there; the l in
    // the telephone label is not, so that one stays whole.
    const std::vector<Case> cases{
        {C::TextFieldType, false, {{"Texte", -1}}},
        {C::PhoneticTextFieldType, false, {{"Texte", -1}}},
        {C::MultilineTextFieldType, false, {{"Texte multi-ligne", -2}}},
        {C::FormattedTextFieldType, false, {{"Texte Format\xE9", -3}}},
        {C::PhoneFieldType, false, {{"T\xE9l\xE9phone", -5}}},
        {C::FaxFieldType, false, {{"Fax", -11}}},
        {C::BoolFieldType, false, {{"Bool\xE9""en", -6}}},
        {C::IntegerFieldType, false, {{"Nombre entier (spin ctrl)", -16}, {"Nombre entier (text ctrl)", -13}}},
        {C::FloatFieldType, false, {{"Nombre virgule", -14}}},
        {C::TableFieldType, false, {{"Table", -10}}},
        {C::OptionalDateFieldType, false, {{"Date optionnelle", -8}}},
        {C::ImageFieldType, false, {{"Image", -12}}},
        {C::BitwiseBoolFieltType, false, {{"Bool\xE9""en bitwise", -17}}},
        {C::DateTimeFieltType, false, {}},
        {C::TextFieldType, true, {{"Texte", -1}}},
        {C::MultilineTextFieldType, true, {{"Texte", -1}}},
        {C::FormattedTextFieldType, true, {{"Texte", -1}}},
        {C::EMailFieldType, true, {{"Texte", -1}}},
        {C::PhoneFieldType, true, {}},
        {C::FaxFieldType, true, {}},
        {C::ImageFieldType, true, {}},
        {C::DateFieldType, true, {{"Date", -7}, {"Date optionnelle", -8}}},
        {C::TableFieldType, true, {{"Table", -10}, {"Table (liste de check-boxes)", -15}}},
        {C::DateTimeFieltType, true, {}},
        // A field that keeps its history is offered the kinds of its plain type.
        {WithHistory(C::IntegerFieldType), true,
         {{"Nombre entier (spin ctrl)", -16}, {"Nombre entier (text ctrl)", -13}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.type.RawVal()) + (test.forSearch ? " search" : " ordinary"));
        EXPECT_EQ(OffersOf(Registry::GetRegisteredNormalEntriesForFieldType(test.type, test.forSearch)), test.offered);
    }
}

TEST_F(ElementKinds, SpecialKindsForEveryTableThenThoseOfOtherLayers)
{
    // Code -1 is registered too, as the test of taken codes below shows, but with no table to
    // offer it to, so the list starts at -2.
    const Offers builtIn{{"Conteneur de fen\xEAtre", -2},
                         {"Bouton d'action texte", -3},
                         {"Bouton d'action bitmap", -4},
                         {"Fen\xEAtre HTML", -5},
                         {"S\xE9lecteur de date (calendrier)", -6},
                         {"S\xE9lecteur de copieur de champ de table", -7}};
    EXPECT_EQ(OffersOf(Registry::GetRegisteredSpecialEntriesForTable(CW::TableId::From(3))), builtIn);

    // A kind another layer registers for every table comes after them; the tabbed search,
    // registered for no table, is never offered.
    Registry::RegisterSpecialGuiHandler(CW::SpecialEntryType::From(-1007), MyArray<CW::TableId>(), MyString("Texte configurable"),
                                        nullptr, nullptr, true);
    Offers expected = builtIn;
    expected.emplace_back("Texte configurable", -1007);
    EXPECT_EQ(OffersOf(Registry::GetRegisteredSpecialEntriesForTable(CW::TableId::From(8))), expected);
}

TEST_F(ElementKinds, SizersNewestFirstAndTheBoxForKindsWithoutTheirOwnInstanciator)
{
    // The order is that of registration reversed, not that of the codes: -4 went in first and -9
    // last.
    EXPECT_EQ(OffersOf(Registry::GetAllRegisteredSizerEntries()),
              (Offers{{"Box in window", -9},
                      {"Flex-Grid", -7},
                      {"Grid-Bag", -1},
                      {"Wrap", -8},
                      {"Box", -5},
                      {"Encadr\xE9", -2},
                      {"Espaceur", -3},
                      {"Onglets", -4}}));

    struct Case {
        int32_t type;
        Registry::SizerInstanciator_t instanciator;
        Registry::SizerHtmlGenerator_t generator;
    };
    // Functions are compared by address. The -6 row shows how the two lookups differ for an
    // unknown kind: the instanciator falls back to the box, while the generator has no fallback
    // and is null, so a caller must test it.
    const std::vector<Case> cases{
        {-2, &CW::StaticBoxSizer::Instanciator, &CW::StaticBoxSizer::HtmlGenerator},
        {-5, &CW::BoxSizer::Instanciator, &CW::BoxSizer::HtmlGenerator},
        {-8, &CW::WrapSizer::Instanciator, &CW::WrapSizer::HtmlGenerator},
        {-9, &CW::NormalSizer::Instanciator, &CW::NormalSizer::HtmlGenerator},
        {-6, &CW::BoxSizer::Instanciator, nullptr},  // GidSizer: no kind is registered under it
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type);
        EXPECT_EQ(Registry::GetSizerInstanciator(CW::SizerType::From(test.type)), test.instanciator);
        EXPECT_EQ(Registry::GetSizerHtmlGenerator(CW::SizerType::From(test.type)), test.generator);
    }
    // A kind that holds no instanciator of its own yet still yields a sizer.
    for (int32_t type : {-1, -3, -4, -7}) {
        SCOPED_TRACE(type);
        EXPECT_NE(Registry::GetSizerInstanciator(CW::SizerType::From(type)), nullptr);
    }
}

TEST_F(ElementKinds, EveryBuiltInCodeIsTakenAndKeepsItsRegistration)
{
    // A plug-in registering a built-in code raises and changes nothing.
    const std::vector<std::pair<const char*, std::function<void(int32_t)>>> families{
        {"entry",
         [](int32_t code) {
             // No built-in entry is offered for this field type, so its list is empty to begin
             // with and a trace left by a refused registration would show in the size check at the
             // end.
             MyArray<CW::FieldType> types;
             types.AddElement(C::DateTimeFieltType);
             Registry::RegisterNormalGuiHandler(CW::NormalEntryType::From(code), types, types, MyString("Plug-in"),
                                                nullptr, nullptr);
         }},
        {"sizer",
         [](int32_t code) {
             Registry::RegisterSizerHandler(CW::SizerType::From(code), MyString("Plug-in"), nullptr, nullptr);
         }},
        {"link",
         [](int32_t code) { Registry::RegisterTableLinkHandler(CW::TableLinkEntryType::From(code), nullptr, nullptr); }},
        {"special",
         [](int32_t code) {
             Registry::RegisterSpecialGuiHandler(CW::SpecialEntryType::From(code), MyArray<CW::TableId>(),
                                                 MyString("Plug-in"), nullptr, nullptr, true);
         }},
    };
    // Row f belongs to family f above, so both lists must keep the same order and length; the
    // index is not checked. The sizer row leaves out -6, which is free: registering it would
    // succeed instead of raising.
    const std::vector<std::vector<int32_t>> codes{
        {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17},
        {-1, -2, -3, -4, -5, -7, -8, -9},
        {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10},
        {-1, -2, -3, -4, -5, -6, -7},
    };
    size_t count = 0;
    for (size_t f = 0; f < families.size(); ++f) {
        for (int32_t code : codes[f]) {
            SCOPED_TRACE(std::string(families[f].first) + " " + std::to_string(code));
            // Catches through the base class, as each kind of dictionary raises its own exception
            // type.
            EXPECT_THROW(families[f].second(code), MyException);
            ++count;
        }
    }
    // 17 entries, 8 sizers, 10 links and 7 specials make 42, so a code dropped from the lists by
    // accident fails here.
    EXPECT_EQ(count, 42u);
    EXPECT_TRUE(Registry::GetRegisteredNormalEntriesForFieldType(C::DateTimeFieltType, false).GetSize() == 0);
    EXPECT_EQ(OffersOf(Registry::GetAllRegisteredSizerEntries()).size(), 8u);
    EXPECT_EQ(OffersOf(Registry::GetRegisteredSpecialEntriesForTable(CW::TableId::From(3))).size(), 6u);
}

TEST_F(ElementKinds, TheActionButtonsAreDescribedByNothing)
{
    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorGeneratedData_t generated(global);
    for (const auto& type : {CW::SpecialGuiElement::TextActionButtonType, CW::SpecialGuiElement::BitmapActionButtonType}) {
        const auto generator = Registry::GetSpecialGuiHtmlGenerator(type);
        ASSERT_NE(generator, nullptr);
        generator(CW::HtmlGeneratorSpecialGuiElementData_t(), generated);
    }
    // Both generators wrote to the same object, so one check after the loop covers the two.
    EXPECT_EQ(generated.html.Size(), 0u);
    EXPECT_EQ(generated.json.Size(), 0u);
}

// ---- search-result registry --------------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>> Registered(int32_t table)
{
    std::vector<std::pair<std::string, int32_t>> found;
    const auto entries = CW::SearchResultElement::GetRegisteredSearchResultElements(CW::TableId::From(table));
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that has one to give back.
        EXPECT_EQ(entries.GetElement(i).table, CW::TableId::From(table));
        found.emplace_back(entries.GetElement(i).name.GetCString(), entries.GetElement(i).type.Val());
    }
    return found;
}

TEST_F(ElementKinds, SearchResultElementsByTableInRegistrationOrderDuplicatesKept)
{
    using Found = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(Registered(5), Found{});
    const auto link = [](int32_t type) { return CW::TableLinkEntryType::From(type); };
    // The link codes need no handler: none is registered here for -301 to -303, and the elements
    // are listed all the same.
    CW::SearchResultElement::RegisterSearchResultElement(MyString("A"), CW::TableId::From(5), link(-301));
    CW::SearchResultElement::RegisterSearchResultElement(MyString("B"), CW::TableId::From(7), link(-302));
    CW::SearchResultElement::RegisterSearchResultElement(MyString("C"), CW::TableId::From(5), link(-303));
    // The same call as the one before it. Unlike the handler registrations, which raise on a taken
    // code, this one appends again, so the pair is found twice.
    CW::SearchResultElement::RegisterSearchResultElement(MyString("C"), CW::TableId::From(5), link(-303));
    EXPECT_EQ(Registered(5), (Found{{"A", -301}, {"C", -303}, {"C", -303}}));
    EXPECT_EQ(Registered(7), (Found{{"B", -302}}));
    EXPECT_EQ(Registered(6), Found{});
}

}  // namespace
