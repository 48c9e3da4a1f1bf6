#pragma once

// What the search result entry's tests share (the local program and the remote one): the
// element's stored form, a row of it in the search window's view, the button press as the
// toolkit sends it, and the criteria-and-filter search that both engines must answer alike.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace searchresulttest {

namespace CW = ConfigurableWindow;
using Entry = CW::SearchResultEntryBase;

// The element's settings as a test stores them.
struct Stored {
    bool multiSelection = false;
    std::string filterLabel;
    bool add = false;
    bool suppression = false;
    bool confirmation = false;
    const char* title = "";
    const char* message = "";
    bool cancelIfEmpty = false;
    std::string script;
};

inline MyString M(const std::string& text)
{
    return MyString("%s", text.c_str());
}

inline MyArray<CW::ConfigurableStringConfiguration::Entry_t> Texts(const char* text)
{
    return *text != '\0' ? entrytest::Constant(text) : MyArray<CW::ConfigurableStringConfiguration::Entry_t>(50u);
}

// The prefix in the form of `version` (the multi-selection byte, then the label unless the
// version has none).
inline Buffer Prefix(const Stored& stored, uint32_t version = Entry::VERSION)
{
    Buffer prefix(100u);
    prefix << version << stored.multiSelection;
    if (version != Entry::VERSION_NO_LABEL)
        M(stored.filterLabel).Serialise(prefix);
    return prefix;
}

// The element's own sub-section in the form of `version`.
inline Buffer SubSection(const Stored& stored, uint32_t version = Entry::VERSION)
{
    Buffer section(100u);
    section << version << stored.add << stored.suppression << stored.confirmation;
    Texts(stored.title).Serialise(section);
    Texts(stored.message).Serialise(section);
    if (version == Entry::VERSION || version == Entry::VERSION_NO_SCRIPT)
        section << stored.cancelIfEmpty;
    if (version == Entry::VERSION)
        M(stored.script).Serialise(section);
    return section;
}

// The list form's section of the result-list base: the name column.
inline Buffer ListSection()
{
    listresulttest::SectionShape shape;
    shape.columns = {entrytest::kName};
    return listresulttest::Section(shape);
}

// The thumbnail form's: the base's view-only form, the grid's defaults.
inline Buffer ThumbSection()
{
    Buffer section(100u);
    section << CW::ListResultInterface::PARAMETERS_VERSION_VIEW_ONLY << static_cast<uint32_t>(0);
    return section;
}

// The whole DisplayData: prefix, the common record named "Resultats" (with `readWrite`), the
// base's section (`baseSection`, the list form's by default) and the sub-section.
inline Buffer DisplayData(const Stored& stored, const Buffer& baseSection = ListSection(), uint32_t readWrite = 0)
{
    Buffer sections = baseSection;
    const Buffer own = SubSection(stored);
    sections.PushPod(own.GetSize(), own.GetDataPtr());
    Buffer whole = Prefix(stored);
    const Buffer rest = entrytest::Blob("Resultats", sections, readWrite);
    whole.PushPod(rest.GetSize(), rest.GetDataPtr());
    return whole;
}

// What a removal refused by the database meets, as the engine under test gives it.
struct RemovalRefusal {
    // Makes the database refuse the removal of every record, then accept it again.
    std::function<void()> refuse, accept;
    // The stored name of a card read from the database's rows ("<gone>" once its head is
    // removed).
    std::function<std::string(const DbId& card)> storedName;
};

// A search result row at the top of the view `view`, after the entries added before it.
inline DbId StoreSearchResult(const DbId& view, const Buffer& blob,
                              const CW::TableLinkEntryType& type = CW::TableLinkElement::SearchResultType)
{
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetTableLinkEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldRelationId(CW::Configuration::INVALID_RELATION_ID);
    row.SetDisplayOrder(Int32(1000));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowTableLinkEntryID();
}

// The text entry's own section: no default.
inline Buffer TextSection()
{
    Buffer section(100u);
    section << CW::TextEntry::VERSION << static_cast<uint8_t>(0);
    MyArray<CW::ConfigurableStringConfiguration::Entry_t>(50u).Serialise(section);
    return section;
}

// A click on `button` as the toolkit reports it.
inline void Press(wxButton& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.ProcessWindowEvent(event);
}

// The local ids of the records the element lists, ascending.
inline std::vector<int64_t> ShownIds(Entry& entry)
{
    std::vector<int64_t> ids;
    const auto& rows = entry.GetListPtr()->GetResults();
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        ids.push_back(CW::ListResultInterface::ResultCollection::GetEntryIdFromEntry(rows.GetElement(i)).GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// "Annuler recherche si vide" with the window's name criterion and a filter on one card: no
// rows without a criterion, the typed name, then the filter (ignored for another table), whose
// box decides only at the next search.
inline void RunCriteriaAndFilterSearch(entrytest::EntryWorld& world)
{
    using entrytest::kCards;
    world.AddEntry(entrytest::kSearch, CW::NormalGuiElement::TextType, entrytest::kName,
                   entrytest::Blob("nom", TextSection()));
    const DbId durand = world.StoreCard({{entrytest::kName, "Durand"}});
    const DbId martin = world.StoreCard({{entrytest::kName, "Martin"}});
    Stored stored;
    stored.cancelIfEmpty = true;
    stored.filterLabel = "Seulement la fiche liee";
    StoreSearchResult(world.searchView, DisplayData(stored));
    ASSERT_NE(world.Open(entrytest::kSearch, DbId(DbId::NEW_ID)), nullptr);
    Entry* entry = world.Only<Entry>();
    ASSERT_NE(entry, nullptr);
    auto* name = world.Named<CW::TextEntry>("nom");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(ShownIds(*entry).empty()) << "no criterion, no search";
    EXPECT_FALSE(entry->GetFilterCheckBox()->IsShown());

    name->SetValue("Durand");
    Press(*entry->GetSearchButton());
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{durand.GetId()});

    entry->AppendSearchResultFilter(entrytest::kOtherTable, kCards, CW::RelationPath(), martin);
    EXPECT_FALSE(entry->GetFilterCheckBox()->IsShown()) << "a filter of another table changes nothing";
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{durand.GetId()});

    name->SetValue("");
    entry->AppendSearchResultFilter(kCards, kCards, CW::RelationPath(), martin);
    wxCheckBox& box = *entry->GetFilterCheckBox();
    EXPECT_TRUE(box.IsShown());
    EXPECT_TRUE(box.GetValue());
    EXPECT_EQ(box.GetLabel().ToStdString(), "Seulement la fiche liee");
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{martin.GetId()}) << "the filter searches at once";

    entrytest::Click(box, false);
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{martin.GetId()}) << "the box counts at the next search";
    Press(*entry->GetSearchButton());
    EXPECT_TRUE(ShownIds(*entry).empty()) << "no criterion again";
}

// The row menu's "Supprimer" refused by the database while a card's window holds typing and
// another card has edits of its own: the save's failure box, the card still stored and
// listed, every edit still where it was typed, and the next saves store them (and nothing of
// the refused removal); accepted, the removal goes through.
inline void RunRefusedRemovalKeepsTheTyping(entrytest::EntryWorld& world, const RemovalRefusal& database)
{
    using entrytest::kCards;
    using entrytest::kName;
    world.AddEntry(entrytest::kSearch, CW::NormalGuiElement::TextType, kName, entrytest::Blob("nom", TextSection()));
    world.AddEntry(entrytest::kOrdinary, CW::NormalGuiElement::TextType, kName, entrytest::Blob("nom", TextSection()));
    const DbId victim = world.StoreCard({{kName, "Victime"}});
    const DbId neighbour = world.StoreCard({{kName, "Voisin"}});
    Stored stored;
    stored.suppression = true;
    StoreSearchResult(world.searchView, DisplayData(stored));
    ASSERT_NE(world.Open(entrytest::kSearch, DbId(DbId::NEW_ID)), nullptr);
    Entry* entry = world.Only<Entry>();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(world.Named<CW::TextEntry>("nom"), nullptr);
    world.Named<CW::TextEntry>("nom")->SetValue("Victime");
    Press(*entry->GetSearchButton());
    ASSERT_EQ(ShownIds(*entry), std::vector<int64_t>{victim.GetId()});

    // The card's own window, in a frame of its own beside the search window.
    struct CardFrame {
        entrytest::HostFrame* frame = new entrytest::HostFrame(false);
        CW::ConfigurableWindow* window = nullptr;
        ~CardFrame()
        {
            frame->root = nullptr;
            delete window;
            delete frame;
            guitest::ProcessPendingEvents();
        }
    } hosted;
    entrytest::HostFrame* cardFrame = hosted.frame;
    CW::ConfigurableWindow* card = hosted.window = CW::ConfigurableWindow::GetInstance(
        cardFrame, false, cardFrame, entrytest::kOrdinary, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
        victim, MyArray<CW::TableRelation::LinkedTableInfo_t>(), CW::ConfigurableWindow::AddCallback_t(),
        CW::ConfigurableWindow::AddCallback_t(), nullptr, CW::RelationPath(),
        MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    ASSERT_NE(card, nullptr);
    cardFrame->root = card;
    cardFrame->Layout();
    EXPECT_TRUE(guitest::ShowAndWait(*cardFrame));
    const auto cardName = [&]() -> CW::TextEntry* {
        for (CW::TextEntry* text : guitest::All<CW::TextEntry>(card))
            if (entrytest::S(text->GetName()) == "nom")
                return text;
        return nullptr;
    };
    ASSERT_NE(cardName(), nullptr);
    cardName()->SetValue("Victime revue");
    ConfigurableWindowDataAccess& typed = card->GetDataAccessor(CW::RelationPath(), kCards);
    ASSERT_TRUE(typed.IsModified());
    // Another record's edits, held as another window or a script holds them.
    ConfigurableWindowDataAccess other(kCards, neighbour, true);
    other.SetTextEntries(MyString("Voisin revu"), kName.Sub(), kName.Index());

    CW::ListResultInterface::Menu::CallbackData_t row;
    row.entryId = victim;
    database.refuse();
    std::vector<std::string> captions, messages;
    wxTEST_DIALOG(entry->SuppressElement(row), dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* box) {
                      captions.push_back(box->GetTitle().ToStdString());
                      messages.push_back(box->GetMessage().ToStdString());
                      return wxID_OK;
                  }));
    guitest::ProcessPendingEvents();
    // Said as the deletion it was.
    EXPECT_EQ(captions, std::vector<std::string>{"Suppression impossible"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("la fiche n'a pas ete supprimee. Ce qui n'etait pas enregistre reste a enregistrer."),
              std::string::npos)
        << messages[0];
    // The database's own words, not those of the code it crossed on its way to the box.
    EXPECT_NE(messages[0].find("refused by the test"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("CallbackHandler"), std::string::npos) << messages[0];
    // Still stored and listed; what was typed stays where it was typed (a later flush may
    // already have written it, as it writes any pending edit).
    EXPECT_NE(database.storedName(victim), "<gone>");
    EXPECT_NE(database.storedName(neighbour), "<gone>");
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{victim.GetId()});
    EXPECT_EQ(card->GetDataAccessor(CW::RelationPath(), kCards).GetConfigurableWindowData(), victim);
    ASSERT_NE(cardName(), nullptr);
    EXPECT_EQ(cardName()->GetValue().ToStdString(), "Victime revue");
    EXPECT_EQ(entrytest::S(typed.GetTextEntries(kName.Sub(), kName.Index())), "Victime revue");
    EXPECT_EQ(entrytest::S(other.GetTextEntries(kName.Sub(), kName.Index())), "Voisin revu");

    database.accept();
    {
        guitest::NoDialog none;
        EXPECT_TRUE(card->Save(true));
        other.Save(false, false);
    }
    // Nothing of the refused removal was left for these writes to store.
    EXPECT_EQ(database.storedName(victim), "Victime revue");
    EXPECT_EQ(database.storedName(neighbour), "Voisin revu");

    {
        guitest::NoDialog none;
        entry->SuppressElement(row);
        guitest::ProcessPendingEvents();
    }
    EXPECT_EQ(database.storedName(victim), "<gone>");
    EXPECT_EQ(database.storedName(neighbour), "Voisin revu");
    EXPECT_FALSE(card->GetDataAccessor(CW::RelationPath(), kCards).IsModified());
}

}  // namespace searchresulttest
