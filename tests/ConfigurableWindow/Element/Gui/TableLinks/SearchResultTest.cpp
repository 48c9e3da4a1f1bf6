// The search result entry in a search window of the "Tulvo.db3" world: its stored forms, the
// search with the window's criteria and the filter, selection, new record, deletion with its
// confirmation and the read-only rule, a deletion the database refuses, the refused-search
// question, the thumbnail form and the page descriptions.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listbase.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbResultBaseElement.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/MyDate.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"

namespace searchresulttest {
namespace {

using entrytest::kCards;
using entrytest::kName;
using entrytest::kNotes;
using entrytest::kSearch;

class SearchResultTest : public entrytest::EntryTest {
protected:
    // Opens the search window with one search result of `type` stored as `stored`.
    Entry* OpenWith(const Stored& stored, const CW::TableLinkEntryType& type = CW::TableLinkElement::SearchResultType,
                    uint32_t readWrite = CW::Element::READ_WRITE_INHERITED)
    {
        const bool thumbs = type == CW::TableLinkElement::ThumbSearchResultType;
        resultRow = StoreSearchResult(searchView, DisplayData(stored, thumbs ? ThumbSection() : ListSection(), readWrite),
                                      type);
        if (Open(kSearch, DbId(DbId::NEW_ID)) == nullptr)
            return nullptr;
        return Only<Entry>();
    }
    // The local ids of the stored cards, ascending.
    std::vector<int64_t> StoredCards()
    {
        CW::SearchCriterions all(kCards);
        all.AddResult(CW::RelationPath(), kCards, kName.bank, kName.Sub(), kName.Index());
        const auto rows = all.PerformSearch(true);
        std::vector<int64_t> ids;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            ids.push_back(CW::SearchCriterions::ExtractID(rows.GetElement(i).GetElement(0)).GetId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The design row named `name` of `entry` (its index for SetParameter); fails when absent.
    static uint32_t RowOf(Entry& entry, const char* name)
    {
        const auto rows = entry.CW::Element::GetParameters();
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            if (entrytest::S(rows.GetElement(i).name) == name)
                return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    static std::vector<std::string> RowNames(Entry& entry)
    {
        const auto rows = entry.CW::Element::GetParameters();
        std::vector<std::string> names;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            names.push_back(entrytest::S(rows.GetElement(i).name));
        return names;
    }
    // The element's own rows: from "Annuler recherche si vide" on.
    static std::vector<std::string> OwnRowNames(Entry& entry)
    {
        const std::vector<std::string> names = RowNames(entry);
        const auto first = std::find(names.begin(), names.end(), "Annuler recherche si vide");
        return std::vector<std::string>(first, names.end());
    }
    static std::string NameOf(Entry& entry) { return entrytest::S(entry.GetElementConfiguration().name); }
    // Opens the search window whose result list has the columns of `slots` and searches with
    // the real pointer on its button; the list once it shows `lines` lines, else null (the
    // test failed).
    CW::ListResultBaseElement* SearchWithTheButton(const std::vector<entrytest::Slot>& slots, int lines)
    {
        listresulttest::SectionShape shape;
        shape.columns = slots;
        StoreSearchResult(searchView, DisplayData(Stored(), listresulttest::Section(shape)));
        Entry* entry = Open(kSearch, DbId(DbId::NEW_ID)) != nullptr ? Only<Entry>() : nullptr;
        auto* view = entry != nullptr ? dynamic_cast<CW::ListResultBaseElement*>(entry->GetListPtr()) : nullptr;
        if (view == nullptr || !guitest::WaitUntil([&] { return view->IsShownOnScreen(); })) {
            ADD_FAILURE() << "no list shown";
            return nullptr;
        }
        if (!realpointer::ClickAt(realpointer::Centre(entry->GetSearchButton()->GetScreenRect())) ||
            !guitest::WaitUntil([&] { return view->GetItemCount() == lines; })) {
            ADD_FAILURE() << "lines: " << view->GetItemCount();
            return nullptr;
        }
        return view;
    }

    DbId resultRow;
};

struct PrefixCase {
    const char* what;
    Buffer buffer;
    bool multiSelection;
    const char* label;
    uint32_t position;  // where the element's record starts
};

TEST_F(SearchResultTest, PrefixVersionsAndShortFormsReadAsGiven)
{
    Stored stored;
    stored.multiSelection = true;
    stored.filterLabel = "Filtre";
    Buffer five(100u);
    five << Entry::VERSION << static_cast<uint8_t>(1);
    Buffer foreign(100u);
    foreign << static_cast<uint32_t>(712391) << static_cast<uint8_t>(1) << static_cast<uint32_t>(0);
    Buffer label(100u);
    M("Filtre").Serialise(label);
    const uint32_t labelled = 4 + 1 + label.GetSize();
    const std::vector<PrefixCase> cases = {
        {"current", Prefix(stored), true, "Filtre", labelled},
        {"cancel-if-empty form", Prefix(stored, Entry::VERSION_NO_SCRIPT), true, "Filtre", labelled},
        {"labelled form", Prefix(stored, Entry::VERSION_FILTER_LABEL), true, "Filtre", labelled},
        {"form without label", Prefix(stored, Entry::VERSION_NO_LABEL), true, "", 5},
        {"five bytes or less", five, false, "", 0},
        {"no known version", foreign, false, "", 0},
    };
    for (PrefixCase c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "five bytes or less") {  // a prefix has the element's record after it
            const Buffer record = entrytest::Blob("Resultats");
            c.buffer.PushPod(record.GetSize(), record.GetDataPtr());
        }
        Entry::Parameters_t read;
        read.multiSelection = !c.multiSelection;
        read.filterLabel = MyString("avant");
        c.buffer.ResetSeekPosition();
        Entry::ParseParameters_pre(c.buffer, read);
        EXPECT_EQ(read.multiSelection, c.multiSelection);
        EXPECT_EQ(entrytest::S(read.filterLabel), c.label);
        EXPECT_EQ(c.buffer.GetSeekPosition(), c.position);
    }
}

struct SubSectionCase {
    uint32_t version;
    bool known, cancelIfEmpty, script;
};

TEST_F(SearchResultTest, SubSectionVersionsReadTheirFieldsAndOthersGiveDefaults)
{
    Stored stored;
    stored.add = stored.suppression = stored.confirmation = stored.cancelIfEmpty = true;
    stored.title = "Titre";
    stored.message = "Message";
    stored.script = "x = 1";
    const std::vector<SubSectionCase> cases = {
        {Entry::VERSION, true, true, true},
        {Entry::VERSION_NO_SCRIPT, true, true, false},
        {Entry::VERSION_FILTER_LABEL, true, false, false},
        {Entry::VERSION_NO_LABEL, true, false, false},
        {Entry::VERSION_OLDEST, true, false, false},
        {712391, false, false, false},
    };
    for (const SubSectionCase& c : cases) {
        SCOPED_TRACE(c.version);
        const Buffer section = SubSection(stored, c.version);
        Entry::Parameters_t read;
        read.multiSelection = true;
        read.filterLabel = MyString("gardee");
        Entry::ParseParameters_post(section, read);
        EXPECT_EQ(read.add, c.known);
        EXPECT_EQ(read.suppression, c.known);
        EXPECT_EQ(read.suppressionConfirmation, c.known);
        EXPECT_EQ(read.suppressionTitle.GetSize(), c.known ? 1u : 0u);
        EXPECT_EQ(read.suppressionMessage.GetSize(), c.known ? 1u : 0u);
        EXPECT_EQ(read.cancelIfEmpty, c.cancelIfEmpty);
        EXPECT_EQ(entrytest::S(read.selectedScript), c.script ? "x = 1" : "");
        EXPECT_TRUE(read.multiSelection) << "the prefix's fields are left alone";
        EXPECT_EQ(entrytest::S(read.filterLabel), "gardee");
    }
    for (const Buffer& bad : {Buffer(100u), entrytest::Cut(SubSection(stored), 3)}) {
        Entry::Parameters_t read;
        Entry::ParseParameters_post(bad, read);
        EXPECT_FALSE(read.add || read.suppression || read.suppressionConfirmation || read.cancelIfEmpty);
        EXPECT_EQ(read.suppressionTitle.GetSize(), 0u) << "nothing half read is kept";
        EXPECT_TRUE(read.selectedScript.IsEmpty());
    }
}

TEST_F(SearchResultTest, StoredFormReadsBackAndIsWrittenByteForByte)
{
    Stored stored;
    stored.multiSelection = true;
    stored.filterLabel = "Filtre";
    stored.add = stored.suppression = stored.confirmation = stored.cancelIfEmpty = true;
    stored.title = "Titre";
    stored.message = "Message";
    stored.script = "x = 1";
    Entry* entry = OpenWith(stored);
    ASSERT_NE(entry, nullptr);
    const Entry::Parameters_t& read = entry->GetSearchResultParameters();
    EXPECT_TRUE(read.multiSelection && read.add && read.suppression && read.suppressionConfirmation &&
                read.cancelIfEmpty);
    EXPECT_EQ(entrytest::S(read.filterLabel), "Filtre");
    EXPECT_EQ(entrytest::S(read.selectedScript), "x = 1");
    EXPECT_EQ(NameOf(*entry), "Resultats");
    EXPECT_TRUE(entry->SaveConfiguration() == DisplayData(stored));

    EXPECT_EQ(RowNames(*entry).size() - entry->GetNbCommonParameters(), 1u + 1u + 3u + 9u)
        << "the view's column row, the menu count, the three scripts, then the element's nine";
}

TEST_F(SearchResultTest, CriteriaCancelIfEmptyAndTheFilter)
{
    RunCriteriaAndFilterSearch(*this);
}

struct Recorded {
    std::vector<int64_t> edited;
    std::vector<std::string> notesWhenEdited;
    int created = 0;
    std::function<std::string(const DbId&)> notes;
};

void RecordEdit(const CW::ConfigurableWindow::EditData_t& data, Recorded*& into)
{
    for (uint32_t i = 0; i < data.ids.GetSize(); ++i) {
        into->edited.push_back(data.ids.GetElement(i).GetId());
        into->notesWhenEdited.push_back(into->notes(data.ids.GetElement(i)));
    }
}

void RecordNew(const bool&, Recorded*& into)
{
    ++into->created;
}

TEST_F(SearchResultTest, SelectionRunsTheScriptThenOpensAndNewAsksTheHosts)
{
    const DbId other = StoreCard({{kName, "Martin"}});
    Stored stored;
    stored.script =
        "local a = DataAccessInitAccessor(3)\nDataAccessChangeEntry(a, entry_id)\n"
        "DataAccessSetTextEntries(a, 0, 1, 'vu')\nDataAccessSave(a, true)";
    Entry* entry = OpenWith(stored);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ShownIds(*entry), (std::vector<int64_t>{card.GetId(), other.GetId()}))
        << "without cancel-if-empty every card is listed at opening";
    Recorded recorded;
    recorded.notes = [this](const DbId& id) { return StoredText(kNotes, id); };
    opened->RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(&RecordEdit, &recorded));
    opened->RegisterNewCallback(Callback<bool>(&RecordNew, &recorded));

    entry->OnItemSelected(other);
    EXPECT_EQ(recorded.edited, std::vector<int64_t>{other.GetId()});
    EXPECT_EQ(recorded.notesWhenEdited, std::vector<std::string>{"vu"}) << "the script ran first";

    EXPECT_FALSE(entry->GetNewButton()->IsShown()) << "hidden while Ajout is off";
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    entry->SetParameter(RowOf(*entry, "Ajout"), on);
    EXPECT_TRUE(entry->GetSearchResultParameters().add);
    EXPECT_TRUE(entry->GetNewButton()->IsShown()) << "shown at once";
    Press(*entry->GetNewButton());
    EXPECT_EQ(recorded.created, 1);
    EXPECT_TRUE(recorded.edited.size() == 1u) << "a new record is the hosts' business";
}

TEST_F(SearchResultTest, DesignRowsFollowTheirConditions)
{
    Entry* entry = OpenWith(Stored());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(OwnRowNames(*entry), (std::vector<std::string>{"Annuler recherche si vide", "Multi-selection", "Ajout", "Suppression",
                                               "Filtrage : label", "Scripts : Resultat selectionne"}));
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    entry->SetParameter(RowOf(*entry, "Suppression"), on);
    entry->SetParameter(RowOf(*entry, "Suppression : Confirmation"), on);
    EXPECT_EQ(OwnRowNames(*entry), (std::vector<std::string>{"Annuler recherche si vide", "Multi-selection", "Ajout", "Suppression",
                                               "Suppression : Confirmation", "Suppression : Confirmation : Titre",
                                               "Suppression : Confirmation : Message", "Filtrage : label",
                                               "Scripts : Resultat selectionne"}));
    CW::ViewConfigurator::ParameterValue_t label;
    label.text = MyString("Lie");
    entry->SetParameter(RowOf(*entry, "Filtrage : label"), label);
    CW::ViewConfigurator::ParameterValue_t script;
    script.script = MyString("y = 2");
    entry->SetParameter(RowOf(*entry, "Scripts : Resultat selectionne"), script);
    EXPECT_EQ(entrytest::S(entry->GetSearchResultParameters().filterLabel), "Lie");
    EXPECT_EQ(entrytest::S(entry->GetSearchResultParameters().selectedScript), "y = 2");
    EXPECT_FALSE(entry->GetSearchResultParameters().cancelIfEmpty);
}

struct DeletionCase {
    const char* what;
    bool suppression, confirmation;
    int answer;  // 0: no question expected
    bool readOnly;  // the element's own status (a search window never inherits one)
    bool deleted;
};

TEST_F(SearchResultTest, SupprimerDeletesAfterItsConfirmationAndNeverWhileReadOnly)
{
    const std::vector<DeletionCase> cases = {
        {"no confirmation", true, false, 0, false, true},
        {"confirmed", true, true, wxID_YES, false, true},
        {"answered No", true, true, wxID_NO, false, false},
        {"not allowed", false, false, 0, false, false},
        {"read-only element", true, true, 0, true, false},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DbId victim = StoreCard({{kName, "Victime"}});
        Stored stored;
        stored.suppression = c.suppression;
        stored.confirmation = c.confirmation;
        stored.title = "Attention";
        stored.message = "Supprimer la fiche ?";
        Entry* entry = OpenWith(stored, CW::TableLinkElement::SearchResultType,
                                c.readOnly ? CW::Element::READ_ONLY : CW::Element::READ_WRITE_INHERITED);
        ASSERT_NE(entry, nullptr);
        auto* view = dynamic_cast<CW::ListResultBaseElement*>(entry->GetListPtr());
        ASSERT_NE(view, nullptr);
        const auto& entries = view->GetMenu().GetEntries();
        ASSERT_EQ(entries.GetSize(), c.suppression ? 1u : 0u);
        if (c.suppression) {
            EXPECT_EQ(entrytest::S(entries.GetElement(0).label), "Supprimer");
            EXPECT_EQ(entrytest::S(entries.GetElement(0).helpText), "Supprimer l'entree selectionnee");
        }
        CW::ListResultInterface::Menu::CallbackData_t data;
        data.entryId = victim;
        if (c.answer == 0) {
            guitest::NoDialog none;
            entry->SuppressElement(data);
        } else {
            std::string message, caption;
            wxTEST_DIALOG(entry->SuppressElement(data), dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* d) {
                              message = d->GetMessage().ToStdString();
                              caption = d->GetTitle().ToStdString();
                              return c.answer;
                          }));
            EXPECT_EQ(message, "Supprimer la fiche ?");
            EXPECT_EQ(caption, "Attention");
        }
        const std::vector<int64_t> cards = StoredCards();
        EXPECT_EQ(std::find(cards.begin(), cards.end(), victim.GetId()) == cards.end(), c.deleted);
        Close();
        ConfigurableWindowTableLinkEntryAccess(resultRow).Remove();  // the next case stores its own
    }
}

// Mended: the removal gave the card's typed edits up before it ran, and a refused removal left
// the card stored without them.
TEST_F(SearchResultTest, ARefusedSupprimerKeepsEveryTypedEditPending)
{
    RemovalRefusal database;
    database.refuse = [this] {
        Run("CREATE TEMP TRIGGER RefuseRemoval BEFORE DELETE ON ConfigurableWindowTableData BEGIN SELECT "
            "RAISE(ABORT, 'refused by the test'); END");
        Run("CREATE TEMP TRIGGER RefuseRemovalMark BEFORE UPDATE OF DbSyncLocallyDeleted ON ConfigurableWindowTableData "
            "WHEN NEW.DbSyncLocallyDeleted = 1 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    };
    database.accept = [this] {
        Run("DROP TRIGGER RefuseRemoval");
        Run("DROP TRIGGER RefuseRemovalMark");
    };
    database.storedName = [this](const DbId& card) {
        const std::string id = std::to_string(card.GetId());
        if (One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE COALESCE(DbSyncLocallyDeleted, 0) = 0 AND "
                "entry_id = " + id) != "1")
            return std::string("<gone>");
        return One("SELECT TextEntries_0 FROM ConfigurableWindowTableDataText WHERE COALESCE(DbSyncLocallyDeleted, 0) "
                   "= 0 AND TableDataID_CEID = " + id + " AND SubTableId = 0");
    };
    RunRefusedRemovalKeepsTheTyping(*this, database);
}

// A search whose statement fails is reported in the user's words, with no question whether to stop
// the program; the list keeps the rows it showed rather than an empty one, which would read as
// "no such record".
TEST_F(SearchResultTest, AFailedSearchIsToldAndKeepsTheListShown)
{
    Entry* entry = OpenWith(Stored());
    ASSERT_NE(entry, nullptr);
    const auto shown = ShownIds(*entry);
    ASSERT_FALSE(shown.empty());
    const auto previous = CW::SearchCriterions::SetFailureHook(nullptr);
    CW::SearchResultEntry::InstallSearchFailureBox();
    Run("ALTER TABLE ConfigurableWindowTableDataText RENAME TO SearchResultAside");
    std::string caption, text;
    wxTEST_DIALOG(entry->Search(), dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* d) {
                      caption = d->GetTitle().ToStdString();
                      text = d->GetMessage().ToStdString();
                      return wxID_OK;
                  }));
    EXPECT_NE(text.find("no such table"), std::string::npos) << "the engine's own reason: " << text;
    EXPECT_EQ(text.find("Voulez-vous arreter le programme"), std::string::npos) << text;
    EXPECT_NE(text.find("la recherche n'a pas pu etre faite"), std::string::npos) << text;
    EXPECT_EQ(caption, "Recherche impossible") << "a search's own title, not a save's";
    EXPECT_EQ(ShownIds(*entry), shown) << "the rows shown before stay";
    Run("ALTER TABLE SearchResultAside RENAME TO ConfigurableWindowTableDataText");
    entry->Search();
    EXPECT_EQ(ShownIds(*entry), shown);
    CW::SearchCriterions::SetFailureHook(previous);
}

// The list's column titles: its child along its top, above the rows; null when it has none.
wxWindow* Titles(CW::ListResultBaseElement& view)
{
    wxWindow* header = nullptr;
    for (wxWindow* child : view.GetChildren())
        if (child->GetPosition().y == 0 && child->GetSize().y > 0 && view.GetChildren().size() == 2)
            header = child;
    return header;
}

// A real click on the title of `column` in `titles` (Titles of `view`), which sorts as it is
// handled: waited for until the toolkit hands it over, however loaded the machine. The column
// the click named, -1 when none came.
int ClickTitle(CW::ListResultBaseElement& view, wxWindow& titles, int column)
{
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += view.GetColumnWidth(c);
    const wxPoint title(left + view.GetColumnWidth(column) / 2, titles.GetClientSize().y / 2);
    int clicked = -1;
    const auto seen = [&](wxListEvent& event) {
        event.Skip();  // the list's own handler sorts
        clicked = event.GetColumn();
    };
    view.Bind(wxEVT_LIST_COL_CLICK, seen);
    if (realpointer::ClickAt(titles.ClientToScreen(title)))
        guitest::WaitUntil([&] { return clicked != -1; }, std::chrono::seconds(60));
    view.Unbind(wxEVT_LIST_COL_CLICK, seen);
    return clicked;
}

// Dates and hours that a synchronising peer wrote as texts no date or hour reads, in a search
// window's result list sorted by them: the search is run with the window's button, the hour
// column's header is clicked, both with the real pointer. The bad texts sort as empty ones,
// the others in order, the bad texts show as stored; each is logged once; no exception
// reaches a box.
TEST_F(SearchResultTest, AnUnreadableDateOrHourFromAPeerSortsAsEmptyInTheSearchWindow)
{
    using entrytest::kDate;
    using entrytest::kHour;
    const DbId late = StoreCard({{kDate, "2024-06-01"}, {kHour, "18:00:00"}});
    const DbId early = StoreCard({{kDate, "2023-12-31"}, {kHour, "08:30:00"}});
    const DbId bad = StoreCard({{kDate, "1901-01-01"}, {kHour, "01:01:01"}});
    // The peer's rows, written into the cache as its synchronisation writes them.
    Run("UPDATE ConfigurableWindowTableDataText SET TextEntries_9 = 'pas une date', DbSyncLocallyModified = 0 "
        "WHERE SubTableId = 0 AND TextEntries_9 = '1901-01-01'");
    Run("UPDATE ConfigurableWindowTableDataText SET TextEntries_1 = 'midi', DbSyncLocallyModified = 0 "
        "WHERE SubTableId = 1 AND TextEntries_1 = '01:01:01'");
    guitest::NoDialog noBox;
    CW::ListResultBaseElement* view = SearchWithTheButton({kDate, kHour}, 4);
    ASSERT_NE(view, nullptr);
    // By the first column, the dates, the earliest first: the unreadable one as the empty date.
    EXPECT_EQ(listresulttest::Shown(*view), (std::vector<int64_t>{bad.GetId(), early.GetId(), card.GetId(), late.GetId()}));

    wxWindow* header = Titles(*view);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(ClickTitle(*view, *header, 1), 1) << "widths " << view->GetColumnWidth(0) << "/" << view->GetColumnWidth(1);
    // The unreadable hour as the empty one first, the latest last.
    ASSERT_EQ(view->GetSortColumn(), 1u);
    EXPECT_EQ(listresulttest::Shown(*view), (std::vector<int64_t>{bad.GetId(), early.GetId(), card.GetId(), late.GetId()}));
    EXPECT_EQ(view->GetItemText(0, 0).utf8_string(), "pas une date") << "shown as stored";
    EXPECT_EQ(view->GetItemText(0, 1).utf8_string(), "midi");
    guitest::ProcessPendingEvents();

    // Each bad text logged once, however often the list read it: at each paint, in each sort.
    const std::string logged = ReadFileBytes(DataDir() / "exceptions.log");
    for (const char* text : {"invalid format : pas une date", "invalid format : midi"})
        EXPECT_EQ(CountOccurrences(logged, text), 1u) << text << "\n" << logged;
}

// A search window's list with a column of each type that sorted by a wrong key or raised
// (fax, bitwise, value list, date-time) and an optional date, each title clicked with the real
// pointer: the lines read back from the list stand in the order of what they show, the current
// record stays highlighted, no box comes.
TEST_F(SearchResultTest, ARealTitleClickSortsAColumnOfEachTypeByWhatItShows)
{
    using entrytest::kBits;
    using entrytest::kFax;
    using entrytest::kOptionalDate;
    using entrytest::kSex;
    using listresulttest::kStamp;
    const std::string unset = entrytest::S(MyDate::INVALID_DATE.ToDbString(SQLITE_STATEMENT));
    StoreCard({{kName, "b"}, {kFax, "02 9"}, {kBits, "10"}, {kSex, "Femme"}, {kStamp, "2024-01-05 10:00:00"},
               {kOptionalDate, unset}});
    StoreCard({{kName, "c"}, {kFax, "02 10"}, {kBits, "x"}, {kSex, "<Autre & co>"}, {kStamp, "2023-12-31 23:59:59"},
               {kOptionalDate, "2023-05-06"}});
    StoreCard({{kName, "d"}, {kBits, "9"}, {kStamp, "pas une date"}, {kOptionalDate, unset}});
    guitest::NoDialog noBox;
    CW::ListResultBaseElement* view = SearchWithTheButton({kName, kFax, kBits, kSex, kStamp, kOptionalDate}, 4);
    ASSERT_NE(view, nullptr);
    view->ShowAsCurrent(card);
    wxWindow* titles = Titles(*view);
    ASSERT_NE(titles, nullptr);

    // The fixture's card: fax "02 765 43 21", bitwise "9", "Homme", no date-time, optional date
    // 2 January 2024.
    const struct {
        int column;
        std::vector<std::string> lines;
    } clicks[] = {
        {1, {"", "02 10", "02 765 43 21", "02 9"}},
        {2, {"9", "9", "10", "x"}},
        {3, {"", "<Autre & co>", "Femme", "Homme"}},
        {4, {"2023-12-31 23:59:59", "2024-01-05 10:00:00", "", "pas une date"}},
        {5, {"N/A", "N/A", "06-05-2023", "02-01-2024"}},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(view->GetColumnWidth(click.column));
        ASSERT_EQ(ClickTitle(*view, *titles, click.column), click.column);
        guitest::ProcessPendingEvents();
        std::vector<std::string> lines;
        for (long line = 0; line < view->GetItemCount(); ++line)
            lines.push_back(view->GetItemText(line, click.column).utf8_string());
        EXPECT_EQ(lines, click.lines) << "column " << click.column;
        MyArray<DbId> highlighted;
        view->GetMultipleSelection(highlighted);
        EXPECT_EQ(listresulttest::Ids(highlighted), (std::vector<int64_t>{card.GetId()}));
    }
}

// A picture's column in the search window: the button lists every card, each picture shows
// "N/A", and a real click on its title sorts the cards by identity, no box shown.
TEST_F(SearchResultTest, ARealTitleClickOnAPictureColumnKeepsEveryCardListed)
{
    const DbId b = StoreCard({{kName, "b"}});
    const DbId c = StoreCard({{kName, "c"}});
    guitest::NoDialog noBox;
    CW::ListResultBaseElement* view = SearchWithTheButton({entrytest::kPhoto, kName}, 3);
    ASSERT_NE(view, nullptr);
    wxWindow* titles = Titles(*view);
    ASSERT_NE(titles, nullptr);
    // The name's title between the two: two clicks on one place would be a double click.
    for (const int column : {0, 1, 0}) {
        ASSERT_EQ(ClickTitle(*view, *titles, column), column);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(listresulttest::Column(*view, 0), (std::vector<std::string>{"N/A", "N/A", "N/A"}));
        std::vector<std::string> names = listresulttest::Column(*view, 1);
        if (column == 1) {
            std::vector<std::string> byName{"b", "c", "Dupont"};
            if (view->GetSortDirection() == 0)
                std::reverse(byName.begin(), byName.end());
            EXPECT_EQ(names, byName);
            continue;
        }
        std::vector<int64_t> byIdentity{card.GetId(), b.GetId(), c.GetId()};
        if (view->GetSortDirection() == 0)
            std::reverse(byIdentity.begin(), byIdentity.end());
        EXPECT_EQ(listresulttest::Shown(*view), byIdentity);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Dupont", "b", "c"}));
    }
}

// Mended: a search window whose date text was refused searched on the date its picker held
// (the mandatory date) or without the criterion (the optional one): results that the screen
// does not show. The search is refused with the date's message instead: nothing searched, the
// results shown stay; the date mended, the search runs on it.
TEST_F(SearchResultTest, ASearchIsRefusedWhileADateTextOfTheWindowIsRefused)
{
    using entrytest::kDate;
    using entrytest::kOptionalDate;
    Buffer dateSection(100u);
    dateSection << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << static_cast<uint32_t>(0);
    AddEntry(kSearch, CW::NormalGuiElement::DateType, kDate, entrytest::Blob("date", dateSection));
    AddEntry(kSearch, CW::NormalGuiElement::OptionalDateType, kOptionalDate, entrytest::Blob("optionnelle", dateSection));
    const DbId october = StoreCard({{kDate, "2010-10-10"}});
    Entry* entry = OpenWith(Stored());
    ASSERT_NE(entry, nullptr);
    auto* date = Named<CW::DateEntry>("date");
    auto* optional = Named<CW::DateEntry>("optionnelle");
    ASSERT_NE(date, nullptr);
    ASSERT_NE(optional, nullptr);
    // Typed over (or emptied), then left for "Chercher"; `refused` when the focus loss says so.
    const auto type = [entry](CW::DateEntry& picker, const char* typed, bool refused) {
        wxTextCtrl& text = *picker.GetTextCtrl();
        text.Remove(0, text.GetLastPosition());
        text.WriteText(typed);
        const auto leave = [&text, entry] {
            // The toolkit names the window the focus goes to at once.
            entry->GetSearchButton()->SetFocus();
            wxFocusEvent event(wxEVT_KILL_FOCUS, text.GetId());
            event.SetEventObject(&text);
            text.ProcessWindowEvent(event);
            guitest::ProcessPendingEvents();
        };
        if (refused) {
            wxTEST_DIALOG(leave(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refusal at focus loss"));
        } else {
            guitest::NoDialog none;
            leave();
        }
    };
    wxButton& search = *entry->GetSearchButton();
    type(*date, "10/10/2010", false);
    Press(search);
    ASSERT_EQ(ShownIds(*entry), std::vector<int64_t>{october.GetId()});
    for (CW::DateEntry* picker : {date, optional}) {
        SCOPED_TRACE(entrytest::S(picker->GetName()));
        type(*picker, "31/02/1990", true);
        wxTEST_DIALOG(Press(search), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Date invalide"));
        EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{october.GetId()}) << "the results shown stay";
        EXPECT_EQ(picker->GetTextCtrl()->GetValue(), "31/02/1990");
        type(*picker, picker == date ? "05/03/2024" : "", false);
    }
    {
        guitest::NoDialog none;
        Press(search);
    }
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{card.GetId()});
}

// Return in a one-line field searches as "Chercher" does, refused as it is while a date text
// is; a record removed meanwhile leaves the list, whose other rows stay as the screen shows
// them, never searched again on the date held behind the refused text.
TEST_F(SearchResultTest, ReturnInAFieldSearchesAndARemovalKeepsTheRowsShownWhileACriterionIsRefused)
{
    using entrytest::kDate;
    Buffer dateSection(100u);
    dateSection << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << static_cast<uint32_t>(0);
    AddEntry(kSearch, CW::NormalGuiElement::TextType, kName, entrytest::Blob("nom"));
    AddEntry(kSearch, CW::NormalGuiElement::DateType, kDate, entrytest::Blob("date", dateSection));
    AddEntry(kSearch, CW::NormalGuiElement::MultiLineTextType, kNotes, entrytest::Blob("notes"));
    const DbId first = StoreCard({{kName, "Premier"}, {kDate, "2010-10-10"}});
    const DbId second = StoreCard({{kName, "Second"}, {kDate, "2010-10-10"}});
    Entry* entry = OpenWith(Stored());
    ASSERT_NE(entry, nullptr);
    auto* date = Named<CW::DateEntry>("date");
    auto* name = Named<CW::TextEntry>("nom");
    auto* notes = Named<CW::TextEntry>("notes");
    ASSERT_NE(date, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(notes, nullptr);
    wxTextCtrl& text = *date->GetTextCtrl();
    const auto typeDate = [&text](const char* typed) {
        text.Remove(0, text.GetLastPosition());
        text.WriteText(typed);
    };
    // Return as the key reaches the window, before the field's own handling.
    const auto pressReturn = [](wxWindow& field, int modifiers = wxMOD_NONE) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_RETURN;
        key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        key.SetEventObject(&field);
        field.ProcessWindowEvent(key);
    };
    const std::vector<int64_t> both{first.GetId(), second.GetId()};
    // Opened on today's date: nothing found.
    ASSERT_TRUE(ShownIds(*entry).empty());
    {
        guitest::NoDialog none;
        typeDate("10/10/2010");
        pressReturn(*notes);
        EXPECT_TRUE(ShownIds(*entry).empty()) << "Return in a multi-line text is a new line there";
        pressReturn(text, wxMOD_CONTROL);
        EXPECT_TRUE(ShownIds(*entry).empty()) << "Ctrl+Return is not Return";
        pressReturn(text);
        EXPECT_EQ(ShownIds(*entry), both) << "Return in the date's text";
    }
    // Another date accepted but not searched, then a refused text over it.
    typeDate("05/03/2024");
    typeDate("31/02/1990");
    {
        guitest::NoDialog none;
        CW::TableRelation::DeleteTableEntry(second);
        guitest::ProcessPendingEvents();
    }
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{first.GetId()}) << "the rows shown, less the removed one";
    EXPECT_TRUE(date->HoldsRefusedText());
    wxTEST_DIALOG(pressReturn(text), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Date invalide"));
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{first.GetId()});
    EXPECT_EQ(text.GetValue(), "31/02/1990");
    typeDate("10/10/2010");
    {
        guitest::NoDialog none;
        name->ChangeValue("Prem");
        pressReturn(*name);
    }
    EXPECT_EQ(ShownIds(*entry), std::vector<int64_t>{first.GetId()}) << "Return in the name's text";
    // Nothing refused any more: a removal searches again.
    {
        guitest::NoDialog none;
        name->SetValue("");
        CW::TableRelation::DeleteTableEntry(first);
        guitest::ProcessPendingEvents();
    }
    EXPECT_TRUE(ShownIds(*entry).empty()) << "searched again on 10/10/2010";
}

TEST_F(SearchResultTest, ThumbnailFormAndPageDescriptions)
{
    Entry* thumbs = OpenWith(Stored(), CW::TableLinkElement::ThumbSearchResultType);
    ASSERT_NE(thumbs, nullptr);
    EXPECT_NE(dynamic_cast<CW::ThumbResultBaseElement*>(thumbs->GetListPtr()), nullptr);
    MyArray<DbId> selection;
    selection.AddElement(card);
    thumbs->GetMultipleSelection(kCards, selection);
    EXPECT_EQ(selection.GetSize(), 1u) << "the grid adds nothing to the caller's choice";

    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorTableLinkElementData_t data;
    CW::HtmlGeneratorGeneratedData_t list(global);
    CW::SearchResultEntry::HtmlGeneratorNormal(data, list);
    EXPECT_TRUE(list.json.IsEmpty() && list.html.IsEmpty());
    CW::HtmlGeneratorGeneratedData_t grid(global);
    grid.elementConfiguration.name = MyString("Vignettes");
    CW::SearchResultEntry::HtmlGeneratorThumb(data, grid);
    EXPECT_EQ(entrytest::S(grid.json),
              "{\"type\":\"not-supported-SearchResultEntry\",\"element\":" +
                  entrytest::S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(grid.elementConfiguration)) +
                  ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(entrytest::S(grid.html), "<p>non-supporte</p>");

    Close();
    ConfigurableWindowTableLinkEntryAccess row(resultRow);
    row.SetDisplayData(Buffer(100u));
    row.Save(true);
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    Entry* unnamed = Only<Entry>();
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(NameOf(*unnamed), "Recherche de Fiches") << "an unreadable blob takes the default name";
}

}  // namespace
}  // namespace searchresulttest
