// The tabbed search element in a window of the "Autres" table: entries of one and of two tabs,
// each tab the card search window (with its search result list) and the card window; the
// buttons, the notebook pages, the result windows following the searches, the sash setting,
// the stored section, the parameter rows and the description.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Element/Gui/Specials/SpecialElementTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace specialtest {
namespace {

using CW::TabbedSearchElement;
using Entry = TabbedSearchElement::Entry_t;
// SetUp stores a window type under this id. It differs from the ids of the card window and the
// card search window, which the assertions below write out as 60 and 61.
const CW::WindowId kStation = CW::WindowId::From(63);
// The value that stands for a tab side without a window. It shows as 2147483647 in the expected
// ids, JSON and HTML below.
const CW::WindowId kNone = CW::Configuration::INVALID_WINDOW_ID;

// Test shorthand for one tab. EntryOf spreads it over the three parallel arrays of an Entry_t.
struct Tab {
    CW::WindowId search, result;
    const char* name;
};
// The default icon of -1 means that no icon is set, the same value a newly added entry gets in the
// parameter rows.
Entry EntryOf(const char* name, std::vector<Tab> tabs, int32_t icon = -1)
{
    Entry entry;
    entry.name = MyString("%s", name);
    entry.icon = icon;
    for (const Tab& tab : tabs) {
        // The three arrays grow together, so one index describes one tab in all of them. An
        // element added to one array alone would shift the names or windows of the tabs after it.
        entry.searchWindows.AddElement(tab.search);
        entry.resultWindows.AddElement(tab.result);
        entry.tabNames.AddElement(MyString("%s", tab.name));
    }
    return entry;
}

// The own section in its stored form; entries of `oldForm` in the earlier entry form.
Buffer Section(const std::vector<Entry>& entries, const std::vector<bool>& oldForm = {})
{
    Buffer section(100u);
    // The header is the element's version, the version of the entry array (1) and the number of
    // entries. The count is cast because size_t may be wider than the 32 bits stored.
    section << TabbedSearchElement::VERSION << uint32_t{1} << static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // `oldForm` may be shorter than `entries`: an entry without a flag is written in the
        // current form, so the default empty vector gives a fully current section.
        if (i < oldForm.size() && oldForm[i]) {
            section << TabbedSearchElement::OLD_ENTRY_VERSION;
            entry.name.Serialise(section);
            // The earlier form holds one bare search id and one result id, with no arrays and no
            // tab name. The entry must therefore have a first tab, and further tabs or a tab name
            // would be lost here.
            section << entry.icon << entry.searchWindows.GetElement(0).Val() << entry.resultWindows.GetElement(0).Val();
            continue;
        }
        // The version is written per entry, not once per section, which lets one section mix both
        // forms.
        section << TabbedSearchElement::ENTRY_VERSION;
        entry.name.Serialise(section);
        section << entry.icon;
        // The order of these arrays matters beyond parsing: the section test compares these bytes
        // with what the element itself saves.
        entry.searchWindows.Serialise(section);
        entry.resultWindows.Serialise(section);
        entry.tabNames.Serialise(section);
    }
    return section;
}

// This and Ids copy the project's arrays into standard vectors, which gtest can compare whole and
// print when they differ.
std::vector<std::string> Texts(const MyArray<MyString>& texts)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < texts.GetSize(); ++i)
        out.push_back(S(texts.GetElement(i)));
    return out;
}
std::vector<int32_t> Ids(const MyArray<CW::WindowId>& ids)
{
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < ids.GetSize(); ++i)
        out.push_back(ids.GetElement(i).Val());
    return out;
}

// The record a configured window shows on its main table: -1 new, else the local id.
int64_t RecordOf(CW::ConfigurableWindow* window)
{
    // The accessor is asked for with an empty relation path, which means the window's own main
    // table and no linked one.
    const DbId id = window->GetDataAccessor(CW::RelationPath(), entrytest::kCards).GetConfigurableWindowData();
    // The new record is singled out before the id is taken apart. Any other id is reduced to its
    // local part, so callers must compare with the local id of a card and not with its DbId.
    return id == DbId::NEW_ID ? -1 : ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(id).GetId();
}

// Fixture with a station window on the other table whose view holds the element under test. SetUp
// stores the window types and the list, OpenStation adds the element's row and then opens the
// window, and Click and ListOf stand in for the user.
class TabbedSearchTest : public SpecialTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the rows stored below refer to searchView, which this class
        // does not set itself.
        SpecialTest::SetUp();
        CW::SelectedEntryWindow::Config_t view;
        stationView = viewdef::StoreView(kStation.Val(), viewdef::ViewBlob("Vue", view));
        // The view has to be stored before the window type, because the type refers to it by the
        // id StoreView returned.
        entrytest::StoreWindowType(kStation, "Poste", false, stationView, entrytest::kOtherTable);
        // The card search window lists the cards.
        ConfigurableWindowTableLinkEntryAccess list;
        // The list belongs to the search view, so each search window realised in a tab gets its
        // own copy. ListOf relies on there being exactly one per window.
        list.SetWindowEntryID(searchView);
        list.SetParentGUISizerID(DbId(DbId::NEW_ID));
        list.SetTableLinkEntryType(CW::TableLinkElement::SearchResultType);
        list.SetFieldRelationPath(CW::RelationPath());
        list.SetFieldRelationId(CW::Configuration::INVALID_RELATION_ID);
        list.SetDisplayOrder(Int32(50));
        list.SetDisplayData(entrytest::Blob("Resultats"));
        list.Save(true);
    }
    // Two entries: "Fiches" of one tab, "Deux" of two.
    std::vector<Entry> TwoEntries() const
    {
        // All three tabs name the same two window types but are realised as separate windows.
        // Tests must therefore tell them apart by pointer or position, never by window id.
        return {EntryOf("Fiches", {{entrytest::kSearch, entrytest::kOrdinary, ""}}),
                EntryOf("Deux", {{entrytest::kSearch, entrytest::kOrdinary, "Onglet 1"},
                                 {entrytest::kSearch, entrytest::kOrdinary, "Onglet 2"}})};
    }
    TabbedSearchElement* OpenStation(const Buffer& section)
    {
        // The row must exist before Open, since the window builds its elements from the stored
        // view. Its id is kept so that a test can read the row back or replace its content.
        row = AddSpecial(stationView, CW::SpecialGuiElement::TabbedSearchType, entrytest::Blob("Poste de recherche", section));
        // The null is passed on for the caller to assert on, because a fatal gtest assertion
        // cannot be used in a function that returns a value.
        if (Open(kStation, otherRecord) == nullptr)
            return nullptr;
        return Only<TabbedSearchElement>();
    }
    static void Click(TabbedSearchElement& element, uint32_t button)
    {
        wxBitmapButton* source = element.GetButtons().GetElement(button);
        // The event is built with the button's own id and handled synchronously, so the new state
        // can be checked as soon as Click returns.
        wxCommandEvent event(wxEVT_BUTTON, source->GetId());
        // wxCommandEvent does not fill in its source by itself. A real click carries the button,
        // and a handler shared by several buttons needs it to tell them apart.
        event.SetEventObject(source);
        source->ProcessWindowEvent(event);
    }
    static CW::SearchResultEntryBase* ListOf(CW::ConfigurableWindow* search)
    {
        const auto lists = guitest::All<CW::SearchResultEntryBase>(search);
        // With no list or with several the answer is null, so a test stops at its assertion and
        // does not go on with an arbitrary list.
        return lists.size() == 1 ? lists.front() : nullptr;
    }

    DbId stationView;
    // Id of the element's stored row, set by OpenStation and used to read back or rewrite the
    // stored configuration.
    DbId row;
};

// Follows one element from its first display through button clicks and a page change to the list
// of windows it hands to its host. The parts build on each other: the order expected at the end
// depends on the entry and page left current before it.
TEST_F(TabbedSearchTest, ButtonsAndPagesSwapTheSearchAndResultWindows)
{
    TabbedSearchElement* element = OpenStation(Section(TwoEntries()));
    ASSERT_NE(element, nullptr);
    const auto& realised = element->GetSearchAndResultEntries();
    ASSERT_EQ(realised.GetSize(), 2u);
    ASSERT_EQ(element->GetButtons().GetSize(), 2u);
    EXPECT_EQ(element->GetCurrentEntry(), 0);

    // One tab: the windows themselves are the sides, children of the two panes.
    const auto* single = realised.GetElement(0);
    EXPECT_EQ(single->GetNotebook(), nullptr);
    ASSERT_EQ(single->GetSearchWindows().GetSize(), 1u);
    EXPECT_EQ(single->GetSearchSide(), single->GetSearchWindows().GetElement(0));
    // The two sides hang differently: the search side sits inside a scrolled window, while the
    // result side is a direct child of the splitter's second pane.
    EXPECT_NE(dynamic_cast<wxScrolledWindow*>(single->GetSearchSide()->GetParent()), nullptr);
    EXPECT_EQ(single->GetResultSide()->GetParent(), element->GetWindow2());
    // Two tabs: a notebook of the result windows, the first page's search window shown.
    const auto* both = realised.GetElement(1);
    wxNotebook* notebook = both->GetNotebook();
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    EXPECT_EQ(notebook->GetPageText(0).ToStdString(), "Onglet 1");
    EXPECT_EQ(notebook->GetPageText(1).ToStdString(), "Onglet 2");
    EXPECT_EQ(notebook->GetSelection(), 0);
    // IsShown gives a window's own flag, whatever the state of its parents. The first page's
    // search window can thus count as shown although entry 0 is still the current one.
    EXPECT_TRUE(both->GetSearchWindows().GetElement(0)->IsShown());
    EXPECT_FALSE(both->GetSearchWindows().GetElement(1)->IsShown());

    struct Step {
        uint32_t button;
        int32_t current;
    };
    // The first step and the repeated Step{1, 1} press the button of the entry that is already
    // current, which must leave it shown. The last step leaves "Deux" current, as the page change
    // and the window order below require.
    for (const Step& step : {Step{0, 0}, Step{1, 1}, Step{1, 1}, Step{0, 0}, Step{1, 1}}) {
        Click(*element, step.button);
        EXPECT_EQ(element->GetCurrentEntry(), step.current);
        for (uint32_t i = 0; i < 2; ++i) {
            // Exactly one entry is visible at a time, and its search and result sides must switch
            // together.
            const bool shown = static_cast<int32_t>(i) == step.current;
            EXPECT_EQ(realised.GetElement(i)->GetSearchSide()->IsShown(), shown) << "entry " << i;
            EXPECT_EQ(realised.GetElement(i)->GetResultSide()->IsShown(), shown) << "entry " << i;
        }
    }

    // ChangeSelection moves the page without sending an event, so the event is sent by hand below
    // with the new page 1 and the old page 0. SetSelection would send its own and the handler
    // would run twice.
    notebook->ChangeSelection(1);
    wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, notebook->GetId(), 1, 0);
    changed.SetEventObject(notebook);
    notebook->ProcessWindowEvent(changed);
    EXPECT_FALSE(both->GetSearchWindows().GetElement(0)->IsShown());
    EXPECT_TRUE(both->GetSearchWindows().GetElement(1)->IsShown());

    // Hosts save every window: the current entry's first, its notebook's page first.
    MyArray<CW::ConfigurableWindow*> windows;
    opened->AppendExistingConfigurableWindows(windows);
    // Entry 1 is current and on page 1, so its pairs come in the order 1, 0 and the pair of entry
    // 0 comes last. Within a pair the search window precedes its result window, and the host
    // window heads the list.
    const std::vector<CW::ConfigurableWindow*> expected{
        opened,
        both->GetSearchWindows().GetElement(1), both->GetResultWindows().GetElement(1),
        both->GetSearchWindows().GetElement(0), both->GetResultWindows().GetElement(0),
        single->GetSearchWindows().GetElement(0), single->GetResultWindows().GetElement(0)};
    std::vector<CW::ConfigurableWindow*> listed;
    for (uint32_t i = 0; i < windows.GetSize(); ++i)
        listed.push_back(windows.GetElement(i));
    EXPECT_EQ(listed, expected);

    // A designer gives the element its room through its minimum size.
    frame->SetSize(wxSize(1000, 700));
    element->SetMinSize(wxSize(960, 640));
    opened->GetSelectedEntryWindow()->Reconfigure();
    frame->Layout();
    // The sash is placed after the layout, so that the position applies to the splitter at its new
    // size.
    element->SetSashPosition(TabbedSearchElement::INITIAL_SASH);
    guitest::SaveScreenshot(*element, *frame, "TabbedSearch.png");
}

// The test drives the list of the second tab, although the first page is the one selected. A
// selection forwarded to the current tab, or to all result windows, would move `first` and fail.
TEST_F(TabbedSearchTest, APickOrANewRecordMovesOnlyItsTabsResultWindow)
{
    TabbedSearchElement* element = OpenStation(Section(TwoEntries()));
    ASSERT_NE(element, nullptr);
    const auto* both = element->GetSearchAndResultEntries().GetElement(1);
    CW::ConfigurableWindow* first = both->GetResultWindows().GetElement(0);
    CW::ConfigurableWindow* second = both->GetResultWindows().GetElement(1);
    CW::SearchResultEntryBase* list = ListOf(both->GetSearchWindows().GetElement(1));
    ASSERT_NE(list, nullptr);
    // RecordOf returns local ids, so the card's DbId is reduced in the same way before the
    // comparison.
    const int64_t local = ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(card).GetId();
    EXPECT_EQ(RecordOf(first), -1);
    EXPECT_EQ(RecordOf(second), -1);

    list->OnItemSelected(card);
    EXPECT_EQ(RecordOf(second), local);
    EXPECT_EQ(RecordOf(first), -1);
    // New must bring the result window back from the picked card to an unsaved record, again
    // without touching the other tab.
    list->New();
    EXPECT_EQ(RecordOf(second), -1);
    EXPECT_EQ(RecordOf(first), -1);
}

// The sash a user dragged keeps its share of the width at every size and at the next opening;
// a position stored in pixels by earlier starts is the share it is of the first width; a share
// out of its range is refused; an undragged sash stores nothing.
TEST_F(TabbedSearchTest, TheDraggedSashKeepsItsShareOfTheWidthPerElement)
{
    // The share is stored in ten-thousandths of the width: "2500" is a quarter. The other key
    // holds a plain number of pixels.
    const MyString shareKey("TabShare");
    const MyString pixelsKey("TabPosition");
    struct Case {
        const char* what;
        const char* share;   // stored "TabShare" ("" reads as none)
        const char* pixels;  // stored "TabPosition"
        bool placed;         // kept as a share; else the default, at most half the width
    };
    // A valid share wins over pixels: with "2500" and "900" the sash goes to a quarter of the
    // width. A refused share falls back to the pixels: "-7" with "400" gives 400 / 1000 on a
    // client width of 1000. Both 0 and 10000 lie outside the accepted range, as either would leave
    // one pane without width.
    const std::vector<Case> cases{
        {"nothing stored", "", "", false},
        {"a share", "2500", "900", true},
        {"pixels of earlier starts", "", "333", true},
        {"a share of nothing", "0", "", false},
        {"a share of it all", "10000", "", false},
        {"a negative share, then pixels", "-7", "400", true},
        {"no pixels", "", "-40", false},
    };
    // Returns the client width, the one shares are measured against, which can be smaller than the
    // width asked for. Pending events are processed first so that the sash has followed the new
    // size before a test reads it.
    const auto sized = [&](TabbedSearchElement& element, int width) {
        element.SetSize(wxSize(width, 600));
        guitest::WaitUntil([&] { return element.GetSize().x == width; });
        guitest::ProcessPendingEvents();
        return element.GetClientSize().x;
    };
    TabbedSearchElement* element = OpenStation(Section(TwoEntries()));
    ASSERT_NE(element, nullptr);
    // The section name is read from the element itself and reused after each reopening, which
    // works because the name stays the same for the same stored element.
    const MyString section = element->GetSettingsSection();
    EXPECT_EQ(S(section).rfind("TabbedSearchElement_", 0), 0u);
    Close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are written in each case, the empty ones too. Otherwise a share saved when the
        // previous case closed would be read here.
        ConfigurationManager::WriteString(section, shareKey, MyString(c.share));
        ConfigurationManager::WriteString(section, pixelsKey, MyString(c.pixels));

        ASSERT_NE(Open(kStation, otherRecord), nullptr);
        element = Only<TabbedSearchElement>();
        ASSERT_NE(element, nullptr);
        const int first = sized(*element, 1000);
        // This comes after the first sizing on purpose: pixels are turned into a share of the
        // width the element has at this point.
        opened->GetSelectedEntryWindow()->OnTopLevelWindowInitialised();
        const int32_t stored = std::atoi(c.share);
        // Mirrors the expected choice: atoi gives 0 for an empty share, so "" as well as "0", "-7"
        // and "10000" go to the pixel branch. For "333" on a client width of 1000 the share is
        // 0.333.
        const double share = stored > 0 && stored < 10000 ? stored / 10000.0 : std::atoi(c.pixels) / double(first);
        if (c.placed)
            EXPECT_NEAR(element->GetSashPosition(), share * first, 1);
        else
            EXPECT_LE(element->GetSashPosition(), first / 2);
        // A second width tells a share from a fixed position: 333 of 1000 pixels must end near 533
        // at 1600, where a sash kept in pixels would stay at 333.
        const int wide = sized(*element, 1600);
        if (c.placed)
            EXPECT_NEAR(element->GetSashPosition(), share * wide, 1);
        else
            EXPECT_LE(element->GetSashPosition(), wide / 2);
        // The settings are read after closing, when the element has had its chance to write them.
        // Pixels come back as a share, for example "333" of 1000 as about 3330.
        Close();
        // Only a place the user chose is written; a refused one is left as it was.
        if (c.placed)
            EXPECT_NEAR(ConfigurationManager::ReadLongOr(section, shareKey, -1), share * 10000, 1);
        else
            EXPECT_EQ(S(ConfigurationManager::ReadString(section, shareKey)), c.share);
    }

    // The user's drag: the splitter tells its handlers the place it keeps, then keeps it.
    ConfigurationManager::WriteString(section, shareKey, MyString(""));
    ConfigurationManager::WriteString(section, pixelsKey, MyString(""));
    ASSERT_NE(Open(kStation, otherRecord), nullptr);
    element = Only<TabbedSearchElement>();
    ASSERT_NE(element, nullptr);
    const int first = sized(*element, 1000);
    // Integer arithmetic may round this down, so the expectations below use dragged / first and
    // not a plain 0.7.
    const int dragged = first * 7 / 10;
    // SetSashPosition sends no changing event, so the drag is played in two steps: the event that
    // tells the element a user is moving the sash, then the move itself.
    wxSplitterEvent dragging(wxEVT_SPLITTER_SASH_POS_CHANGING, element);
    dragging.SetSashPosition(dragged);
    element->ProcessWindowEvent(dragging);
    element->SetSashPosition(dragged);
    // With 700 of 1000 the sash must be near 350 at width 500, about 7000 must be stored, and the
    // reopened element must place it near 560 at width 800.
    const int narrow = sized(*element, 500);
    EXPECT_NEAR(element->GetSashPosition(), narrow * dragged / double(first), 1);
    Close();
    EXPECT_NEAR(ConfigurationManager::ReadLong(section, shareKey), 10000.0 * dragged / first, 1);
    ASSERT_NE(Open(kStation, otherRecord), nullptr);
    element = Only<TabbedSearchElement>();
    ASSERT_NE(element, nullptr);
    const int again = sized(*element, 800);
    opened->GetSelectedEntryWindow()->OnTopLevelWindowInitialised();
    EXPECT_NEAR(element->GetSashPosition(), again * dragged / double(first), 1);
}

// Parses sections directly, first well-formed and then damaged, and afterwards takes the earlier
// form through a real element to the database and back. The last part opens an element that has no
// section of its own.
TEST_F(TabbedSearchTest, TheSectionReadsBothEntryFormsAndNothingOfADamagedOne)
{
    const std::vector<Entry> entries{EntryOf("Ancien", {{entrytest::kSearch, entrytest::kOrdinary, ""}}, 4),
                                     EntryOf("Deux", {{entrytest::kSearch, entrytest::kOrdinary, "Onglet 1"},
                                                      {kNone, kNone, "Onglet 2"}})};
    const Buffer current = Section(entries);
    // The first entry is in the earlier form and the second in the current one, so both are read
    // from a single section. "Ancien" has one unnamed tab because the earlier form can hold
    // nothing more.
    const Buffer old = Section(entries, {true, false});
    Buffer foreign(100u);
    foreign << uint32_t{1238145} << uint32_t{1} << uint32_t{0};
    Buffer arrayVersion(100u);
    arrayVersion << TabbedSearchElement::VERSION << uint32_t{2} << uint32_t{0};
    Buffer entryVersion(100u);
    // Announces one entry and ends after a number that stands where the entry's version belongs.
    entryVersion << TabbedSearchElement::VERSION << uint32_t{1} << uint32_t{1} << uint32_t{1923813};
    struct Case {
        const char* what;
        Buffer section;
        size_t entries;
    };
    // Cut drops the given number of bytes from the end: size - 4 leaves the version alone, while 3
    // damages the last entry. In that last case the first entry is intact, yet it must not be
    // returned either.
    const std::vector<Case> cases{
        {"current", current, 2},           {"earlier entry form", old, 2},
        {"empty", Buffer(100u), 0},        {"version only", entrytest::Cut(current, current.GetSize() - 4), 0},
        {"foreign", foreign, 0},           {"array version", arrayVersion, 0},
        {"entry version", entryVersion, 0}, {"cut in the last entry", entrytest::Cut(current, 3), 0},
    };
    for (const Case& c : cases) {
        // Parsing reads from the buffer's current position, so each buffer is rewound first.
        c.section.ResetSeekPosition();
        const MyArray<Entry> parsed = TabbedSearchElement::ParseEntries(c.section);
        ASSERT_EQ(parsed.GetSize(), c.entries) << c.what;
        if (c.entries == 0)
            continue;
        const Entry& first = parsed.GetElement(0);
        EXPECT_EQ(S(first.name), "Ancien") << c.what;
        EXPECT_EQ(first.icon, 4) << c.what;
        // The same expectations serve both forms: an earlier entry becomes arrays of one element,
        // with an empty tab name.
        EXPECT_EQ(Ids(first.searchWindows), (std::vector<int32_t>{61})) << c.what;
        EXPECT_EQ(Ids(first.resultWindows), (std::vector<int32_t>{60})) << c.what;
        EXPECT_EQ(Texts(first.tabNames), (std::vector<std::string>{""})) << c.what;
        const Entry& second = parsed.GetElement(1);
        EXPECT_EQ(Ids(second.searchWindows), (std::vector<int32_t>{61, 2147483647})) << c.what;
        EXPECT_EQ(Texts(second.tabNames), (std::vector<std::string>{"Onglet 1", "Onglet 2"})) << c.what;
    }

    // An element read from the earlier form stores the current one; an empty one shows nothing.
    TabbedSearchElement* element = OpenStation(old);
    ASSERT_NE(element, nullptr);
    // Saves over the row the element was loaded from, so the access object created next reads what
    // the element wrote and not what the test stored.
    element->SaveConfigToDb(row, DbId(DbId::NEW_ID), stationView, 0);
    ConfigurableWindowGUISpecialEntryAccess stored(row, false);
    Buffer blob = stored.GetDisplayData();
    // Called for its side effect: it moves the read position past the configuration common to all
    // elements, which leaves the element's own section as the remainder.
    CW::Element::ParseElementConfiguration(blob);
    Buffer rest(100u);
    // Copies the bytes from the read position to the end, so that they can be compared with
    // `current`, which has no common part in front.
    rest.PushPod(blob.GetSize() - blob.GetSeekPosition(), blob.GetDataPtr() + blob.GetSeekPosition());
    EXPECT_TRUE(rest == current);

    Close();
    ConfigurableWindowGUISpecialEntryAccess emptied(row, false);
    // This blob has only the common configuration and nothing after it, unlike the sections used
    // above.
    emptied.SetDisplayData(entrytest::Blob("Poste de recherche"));
    emptied.Save(true);
    ASSERT_NE(Open(kStation, otherRecord), nullptr);
    element = Only<TabbedSearchElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetEntries().GetSize(), 0u);
    EXPECT_EQ(element->GetButtons().GetSize(), 0u);
    // Without entries the current index is -1 and not 0, so code that uses it as an index has to
    // check it first.
    EXPECT_EQ(element->GetCurrentEntry(), -1);
}

TEST_F(TabbedSearchTest, TheRowsChangeEntriesTabsAndWindows)
{
    TabbedSearchElement* element = OpenStation(Section({EntryOf("Fiches", {{entrytest::kSearch, entrytest::kOrdinary, ""}})}));
    ASSERT_NE(element, nullptr);
    // The element's own rows follow the common ones. All row numbers in this test count from here,
    // so they hold if the common rows change in number.
    const uint32_t common = element->GetNbCommonParameters();
    // Renders the own rows as name and value pairs. Numbers and icons come from their own fields
    // of the value, and a choice row also lists its options, as in "Fiche
    // [<aucun>|Fiche|<nouveau>]".
    const auto rows = [&]() {
        std::vector<std::pair<std::string, std::string>> shown;
        const auto all = element->GetParameters();
        for (uint32_t i = common; i < all.GetSize(); ++i) {
            const auto& r = all.GetElement(i);
            std::string value = S(r.value.text);
            if (r.kind == CW::ViewConfigurator::PARAMETER_NUMBER)
                value = std::to_string(r.value.number);
            if (r.kind == CW::ViewConfigurator::PARAMETER_ICON)
                value = std::to_string(r.value.iconId);
            if (r.kind == CW::ViewConfigurator::PARAMETER_CHOICE) {
                value += " [";
                for (uint32_t c = 0; c < r.choices.GetSize(); ++c)
                    value += (c ? "|" : "") + r.choices.GetElement(c).ToStdString();
                value += "]";
            }
            shown.emplace_back(S(r.name), value);
        }
        return shown;
    };
    // Changes one own row, numbered from 0 after the common ones. `fill` sets just the field that
    // kind of row uses; the others keep their defaults.
    const auto set = [&](uint32_t own, auto fill) {
        element->GetParameters();  // lists the choices, as the designer's grid does
        CW::ViewConfigurator::ParameterValue_t value;
        fill(value);
        element->SetParameter(common + own, value);
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // This list fixes the row numbers used below: 0 is the number of entries, then for the first
    // entry 1 is its name, 2 its icon, 3 its number of tabs, and 4, 5 and 6 the name, search
    // window and result window of its first tab.
    EXPECT_EQ(rows(), (Rows{{"Nb elements", "1"},
                            {"#1 : nom", "Fiches"},
                            {"#1 : icone", "-1"},
                            {"#1 : nb tabs : ", "1"},
                            {"#1 : tab 1 : nom", ""},
                            {"#1 : tab 1 : fenetre de recherche", "Recherche de fiches [<aucun>|Recherche de fiches|<nouveau>]"},
                            {"#1 : tab 1 : fenetre de resultat", "Fiche [<aucun>|Fiche|<nouveau>]"}}));

    // More tabs, then the search window of the first set to none: its result goes too.
    set(3, [](auto& v) { v.number = 3; });
    // Growing keeps the existing tab and appends tabs without windows.
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).searchWindows), (std::vector<int32_t>{61, 2147483647, 2147483647}));
    set(5, [](auto& v) { v.text = MyString("<aucun>"); });
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).searchWindows).front(), 2147483647);
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).resultWindows).front(), 2147483647);
    // The result choices depend on the search window: without one, "<aucun>" is all that is
    // offered.
    EXPECT_EQ(rows()[6], (std::pair<std::string, std::string>{"#1 : tab 1 : fenetre de resultat", "<aucun> [<aucun>]"}));
    // "<nouveau>" makes nothing: the search window stays, the result is reset.
    set(5, [](auto& v) { v.text = MyString("Recherche de fiches"); });
    set(6, [](auto& v) { v.text = MyString("Fiche"); });
    // The search window had to be set before this one, since the result window is picked from
    // choices that follow it.
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).resultWindows).front(), 60);
    set(5, [](auto& v) { v.text = MyString("<nouveau>"); });
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).searchWindows).front(), 61);
    EXPECT_EQ(Ids(element->GetEntries().GetElement(0).resultWindows).front(), 2147483647);
    EXPECT_NE(guitest::LoggedText().find("TODO"), std::string::npos);
    set(3, [](auto& v) { v.number = 1; });
    // Shrinking drops tabs from the end, so the first one keeps its windows.
    EXPECT_EQ(element->GetEntries().GetElement(0).searchWindows.GetSize(), 1u);

    // More entries, then fewer; the first is current after each.
    set(0, [](auto& v) { v.number = 3; });
    // An added entry is complete from the start: it has a default name, no icon and one tab
    // without windows, and it gets its button at once.
    ASSERT_EQ(element->GetEntries().GetSize(), 3u);
    EXPECT_EQ(S(element->GetEntries().GetElement(2).name), "Nouvel element");
    EXPECT_EQ(element->GetEntries().GetElement(2).icon, -1);
    EXPECT_EQ(Ids(element->GetEntries().GetElement(2).searchWindows), (std::vector<int32_t>{2147483647}));
    EXPECT_EQ(element->GetButtons().GetSize(), 3u);
    // The last entry is made current so that the reduction to one entry removes the current one.
    // The index must then go back to 0 and not stay at 2, beyond the end.
    Click(*element, 2);
    EXPECT_EQ(element->GetCurrentEntry(), 2);
    set(0, [](auto& v) { v.number = 1; });
    EXPECT_EQ(element->GetEntries().GetSize(), 1u);
    EXPECT_EQ(element->GetCurrentEntry(), 0);
}

// Checks the JSON and HTML descriptions of entries with one tab, with two tabs and with a tab
// without windows, and that the generator leaves the shared global data as it found it.
TEST_F(TabbedSearchTest, TheDescriptionNumbersTabsAndGivesAWindowlessTabAnEmptyPane)
{
    std::vector<Entry> entries = TwoEntries();
    entries.push_back(EntryOf("Vide", {{kNone, kNone, ""}}));
    CW::HtmlGeneratorGlobalData_t global;
    // These values are recognisable so that the end of the test can tell whether they were put
    // back after the nested windows were described with values of their own.
    global.searchWindowHtmlId = MyString("avant_s");
    global.viewWindowHtmlId = MyString("avant_v");
    global.currentWindowHtmlId = MyString("avant_c");
    global.tableId = entrytest::kOtherTable;
    global.relationPath = ToOther();
    // The counter makes the HTML ids predictable: the four tabs take 10 to 13 before any content
    // is written, so the first search window gets 14.
    global.nextHtmlId = 10;
    CW::HtmlGeneratorGeneratedData_t generated(global);
    CW::HtmlGeneratorSpecialGuiElementData_t data;
    data.configuration = entrytest::Blob("Poste", Section(entries));
    TabbedSearchElement::HtmlGenerator(data, generated);

    // The common part is produced by the same converter from a blob without a section, so the
    // comparison below pins down just the element's own configuration.
    const std::string element = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
        CW::Element::ParseElementConfiguration(entrytest::Blob("Poste"))));
    EXPECT_EQ(S(generated.json),
              "{\"type\":\"tabbed-search-element\",\"element\":" + element +
                  ",\"config\":{\"entries\":["
                  "{\"name\":\"Fiches\",\"tabs\":[{\"name\":\"\",\"search\":61,\"result\":60, \"base_table\":3}],\"image\":\"\"},"
                  "{\"name\":\"Deux\",\"tabs\":[{\"name\":\"Onglet 1\",\"search\":61,\"result\":60, \"base_table\":3},"
                  "{\"name\":\"Onglet 2\",\"search\":61,\"result\":60, \"base_table\":3}],\"image\":\"\"},"
                  "{\"name\":\"Vide\",\"tabs\":[{\"name\":\"\",\"search\":2147483647,\"result\":2147483647, "
                  "\"base_table\":2147483647}],\"image\":\"\"}]},\"children\":[]}");
    const std::string html = S(generated.html);
    // rfind with position 0 can match only at the start, so this tests a prefix. All tabs share
    // one flat list: an entry with a single tab appears under its own name, one with several under
    // the names of its tabs.
    EXPECT_EQ(html.rfind("<div class=\"tabs tabbed_search_element\"><ul>\n"
                         "<li><a href=\"#tabs-10\">Fiches</a></li>\n"
                         "<li><a href=\"#tabs-11\">Onglet 1</a></li>\n"
                         "<li><a href=\"#tabs-12\">Onglet 2</a></li>\n"
                         "<li><a href=\"#tabs-13\">Vide</a></li>\n</ul>\n<div id=\"tabs-10\">\n"
                         "<table class='tabbed_search_element'><tr>\n<td><div id='search_14' class='window "
                         "search_window' base_table='3'>",
                         0),
              0u);
    // The tab without windows keeps its table and its search cell, so the numbered links and the
    // panes still match one to one.
    EXPECT_NE(html.find("<div id=\"tabs-13\">\n<table class='tabbed_search_element'><tr>\n<td><div id='search_"),
              std::string::npos);
    EXPECT_NE(html.find("base_table='2147483647'></div></td>\n<td><div id='"), std::string::npos);
    // Seven is the length of the closing tag with its line break, which must end the HTML.
    EXPECT_EQ(html.substr(html.size() - 7), "</div>\n");
    EXPECT_EQ(S(global.searchWindowHtmlId), "avant_s");
    EXPECT_EQ(S(global.viewWindowHtmlId), "avant_v");
    EXPECT_EQ(S(global.currentWindowHtmlId), "avant_c");
    EXPECT_EQ(global.tableId, entrytest::kOtherTable);
    EXPECT_TRUE(global.relationPath == ToOther());
}

// Realising or describing such a tab in full would go on without end, each card window holding
// another. The nesting has to stop at the window already being built.
TEST_F(TabbedSearchTest, ATabNamingTheWindowBeingBuiltGetsAnEmptyView)
{
    // The card window holds a tabbed search whose result window is the card window itself.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::TabbedSearchType,
               entrytest::Blob("Poste", Section({EntryOf("Soi", {{entrytest::kSearch, entrytest::kOrdinary, ""}})})));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    // One element in total shows that the result side was not filled with a second card window
    // holding its own tabbed search.
    EXPECT_EQ(All<TabbedSearchElement>().size(), 1u);
    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorGeneratedData_t whole(global);
    // The description walks the same nesting on its own path, so it needs the same stop. Merely
    // returning is part of what is tested.
    CW::SelectedEntryWindow::GenerateHtml(entrytest::kOrdinary, whole);
    EXPECT_NE(S(whole.json).find("tabbed-search-element"), std::string::npos);
}

TEST_F(TabbedSearchTest, TheButtonPictureFollowsTheButtonsWidth)
{
    struct Case {
        int width, pictureWidth;
    };
    // The picture is 6 pixels narrower than the button but never under 4: 100 gives 94, 10 gives
    // exactly 4, and 8 would give 2 and is raised to 4. The height is 32 for all of them.
    for (const Case& c : {Case{100, 94}, Case{8, 4}, Case{10, 4}, Case{250, 244}}) {
        const wxBitmap picture = TabbedSearchElement::BitmapButton::GenerateBitmap(c.width, MyString("Fiches"), wxNullBitmap,
                                                                                   *wxNORMAL_FONT);
        EXPECT_EQ(picture.GetWidth(), c.pictureWidth) << c.width;
        EXPECT_EQ(picture.GetHeight(), 32) << c.width;
    }
    TabbedSearchElement* element = OpenStation(Section(TwoEntries()));
    ASSERT_NE(element, nullptr);
    wxBitmapButton* button = element->GetButtons().GetElement(0);
    // The size travels in the event and the button itself is not resized, so the picture has to
    // follow the event: 200 - 6 = 194.
    wxSizeEvent resized(wxSize(200, 50), button->GetId());
    resized.SetEventObject(button);
    button->ProcessWindowEvent(resized);
    EXPECT_EQ(button->GetBitmapLabel().GetWidth(), 194);
}

// An entry's name shows whole on its button, in the font of the controls around it: the
// default name of a new entry and a longer one, each in a station as narrow as it goes.
TEST_F(TabbedSearchTest, AnEntrysNameShowsWholeInTheFontOfTheControlsAroundIt)
{
    const Tab tab{entrytest::kSearch, entrytest::kOrdinary, ""};
    // The name is taken through the translation, so the width tested is that of the text a new
    // entry really shows.
    const std::string defaultName = S(TranslatedString("Nouvel element"));
    TabbedSearchElement* element =
        OpenStation(Section({EntryOf(defaultName.c_str(), {tab}), EntryOf("Consultations du samedi", {tab})}));
    ASSERT_NE(element, nullptr);
    // A control of the search side beside the buttons: its "Chercher".
    wxButton* around = nullptr;
    // wxBitmapButton derives from wxButton, so the entry buttons are found here too and have to be
    // filtered out. What remains is a plain button to compare fonts with.
    for (wxButton* button : guitest::All<wxButton>(element))
        if (dynamic_cast<wxBitmapButton*>(button) == nullptr)
            around = button;
    ASSERT_NE(around, nullptr);
    // Asks for a sash as far left as possible. The layout and the pending events that follow bring
    // the buttons to their final width before their pictures are read.
    element->SetSashPosition(1);
    element->GetParent()->Layout();
    guitest::ProcessPendingEvents();
    for (uint32_t i = 0; i < element->GetButtons().GetSize(); ++i) {
        wxBitmapButton* button = element->GetButtons().GetElement(i);
        const std::string name = S(element->GetEntries().GetElement(i).name);
        SCOPED_TRACE(name);
        EXPECT_EQ(button->GetFont(), around->GetFont());
        const wxImage picture = button->GetBitmapLabel().ConvertToImage();
        // The text is measured in the button's own font, so the room required grows with the font
        // and the name.
        EXPECT_GE(picture.GetWidth(), 68 + button->GetTextExtent(wxString(MyString("%s", name.c_str()))).x);
        // The ink of the name: its rows within a line of that font, its last column inside the
        // picture (a cut name runs to its edge).
        const wxColour face(picture.GetRed(2, 2), picture.GetGreen(2, 2), picture.GetBlue(2, 2));
        // The start values are reversed so that the first inked pixel replaces them all. If
        // nothing is drawn, bottom stays at -1 and the assertion after the loop reports it.
        // Columns are scanned from 60, to the right of the icon.
        int top = picture.GetHeight(), bottom = -1, right = -1;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 60; x < picture.GetWidth(); ++x)
                if (wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)) != face) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, 0) << "no name drawn";
        // Both rows are included, hence the + 1. A name wrapped to two lines or drawn in a larger
        // font would take more rows than one line of the neighbouring control.
        EXPECT_LE(bottom - top + 1, around->GetCharHeight());
        // At least two columns must stay clear at the right: in a picture 100 wide the last ink
        // may be in column 97.
        EXPECT_LT(right, picture.GetWidth() - 2);
    }
}

// A tab left without an icon shows its name alone; the placeholder marks only a stored icon
// whose picture does not decode.
TEST_F(TabbedSearchTest, ATabWithoutIconShowsNoPicture)
{
    // Plain text in place of image data. The icon can be stored and gets an id, and the failure
    // comes later, when it is decoded.
    Buffer notAPicture(100u);
    notAPicture.PushPod(12, "not a picture");
    const int32_t broken =
        CW::IconManager::GetBuilder().CreateIcon(MyString("cassee"), CW::IconManager::SIZE_32, notAPicture);
    const Tab tab{entrytest::kSearch, entrytest::kOrdinary, ""};
    // "Patients" keeps the default icon of -1, while "Cassee" refers to the stored icon, so both
    // situations are seen side by side in one element.
    TabbedSearchElement* element = OpenStation(Section({EntryOf("Patients", {tab}), EntryOf("Cassee", {tab}, broken)}));
    ASSERT_NE(element, nullptr);
    // Whether the button's icon square (18, 0, 32 x 32) holds anything but the button face.
    const auto drawsAnIcon = [&](uint32_t button) {
        // The picture is fetched anew on each call, because the wait below polls this function
        // until the button's bitmap has been replaced.
        const wxImage picture = element->GetButtons().GetElement(button)->GetBitmapLabel().ConvertToImage();
        const wxColour face(picture.GetRed(2, 2), picture.GetGreen(2, 2), picture.GetBlue(2, 2));
        for (int y = 0; y < 32; ++y)
            for (int x = 18; x < 50; ++x)
                if (wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)) != face)
                    return true;
        return false;
    };
    EXPECT_FALSE(drawsAnIcon(0)) << "no icon set";
    // Decoded away from the GUI thread: the placeholder comes once it is.
    EXPECT_TRUE(guitest::WaitUntil([&] { return drawsAnIcon(1); })) << "a stored icon that does not decode";
}

}  // namespace
}  // namespace specialtest
