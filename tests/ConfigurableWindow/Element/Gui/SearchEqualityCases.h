#pragma once

// The searches that must find the same cards on the local cache and on the PostgreSQL
// database: the local program and the remote one run this same table, each against the
// names it lists, so both engines agree with it and with each other. The criteria are the
// entries' own SQL literals; data and searches are in matching case, since LIKE keeps each
// engine's case rule. A kind with criteria adds its cards and cases here.

#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>

#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace entrytest {

// Stores the cards, opens the search window with text entries on the name and the e-mail,
// then types each case's texts and checks the names found (the fixture's card "Dupont" is
// among the cards).
inline void RunTextSearchEquality(EntryWorld& world)
{
    using Texts = std::vector<std::pair<Slot, std::string>>;
    for (const Texts& texts : std::vector<Texts>{
             {{kName, "O'Brien"}, {kEMail, "obrien@example.org"}},
             {{kName, "C:\\dossier\\fiche"}, {kEMail, "c@example.net"}},
             {{kName, "100% sur"}},
             {{kName, "100 pourcent"}},
             {{kName, "a_b"}},
             {{kName, "axb"}},
             {{kName, "Durand"}, {kEMail, "dupont@example.net"}},
         })
        world.StoreCard(texts);
    world.AddEntry(kSearch, CW::NormalGuiElement::TextType, kName, Blob("nom"));
    world.AddEntry(kSearch, CW::NormalGuiElement::EMailType, kEMail, Blob("courriel"));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    CW::TextEntry* name = world.All<CW::TextEntry>().at(0);
    CW::TextEntry* mail = world.All<CW::TextEntry>().at(1);

    const struct {
        const char* name;
        const char* mail;
        std::vector<std::string> found;
    } cases[] = {
        {"O'B", "", {"O'Brien"}},
        {"'", "", {"O'Brien"}},
        {"\\doss", "", {"C:\\dossier\\fiche"}},
        {"r\\f", "", {"C:\\dossier\\fiche"}},
        {"100%", "", {"100 pourcent", "100% sur"}},  // "%" typed is a wildcard on both
        {"0% s", "", {"100% sur"}},
        {"a_b", "", {"a_b", "axb"}},                 // so is "_"
        {"Du", "", {"Dupont", "Durand"}},
        {"Du", "dupont@", {"Dupont", "Durand"}},
        {"Du", ".org", {"Dupont"}},
        {"", "example.n", {"C:\\dossier\\fiche", "Durand"}},
        {"zz", "", {}},
    };
    for (const auto& c : cases) {
        name->SetValue(wxString::FromUTF8(c.name));
        mail->SetValue(wxString::FromUTF8(c.mail));
        EXPECT_EQ(world.FoundTexts(kName), c.found) << "name '" << c.name << "', e-mail '" << c.mail << "'";
    }
}

// The phonetic entry of the city, its box ticked: a text with a sound finds what sounds alike;
// one without (a date, digits, signs) has empty keys, which every stored city contains, and is
// sought as typed, never finding every card (the fixture's card lives in "Bruxelles").
inline void RunPhoneticSearchEquality(EntryWorld& world)
{
    for (const char* city : {"Liege", "Lyon 2", "Namur 02/02/1980", "Mons"})
        world.StoreCard({{kCity, city}});
    world.AddEntry(kSearch, CW::NormalGuiElement::TextType, kCity, Blob("ville"));
    ASSERT_NE(world.Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    CW::TextEntry* city = world.All<CW::TextEntry>().at(0);
    auto* box = dynamic_cast<wxCheckBox*>(city->GetButtonPtr());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->GetValue()) << "the phonetic box is ticked at first";

    const struct {
        const char* typed;
        std::vector<std::string> found;
    } cases[] = {
        {"Liege", {"Liege"}},
        {"02/02/1980", {"Namur 02/02/1980"}},
        {"2", {"Lyon 2", "Namur 02/02/1980"}},
        {"1981", {}},
        {"--", {}},
        {"Namur 1", {"Namur 02/02/1980"}},  // letters: their sound is compared, the digits add none
    };
    for (const auto& c : cases) {
        city->SetValue(wxString::FromUTF8(c.typed));
        EXPECT_EQ(world.FoundTexts(kCity), c.found) << "typed '" << c.typed << "'";
    }
}

}  // namespace entrytest
