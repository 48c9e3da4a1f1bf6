// The HTML window, the date selection and the table content copy, on the field entries'
// "Tulvo.db3" world: windows opened through GetInstance under the test command's X server, real
// Lua scripts that write what they received into a report file, one web view per window.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/DateSelectionElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/HtmlWindowElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TableContentCopy.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Lua/LuaPool.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;

// A MyString in its binary form.
Buffer& operator<<(Buffer& buffer, const MyString& text)
{
    text.Serialise(buffer);
    return buffer;
}

// The number of words is not written, so a list of one gives just the version word that opens a
// section.
Buffer Words(std::initializer_list<uint32_t> words)
{
    Buffer out(100u);
    for (uint32_t w : words)
        out << w;
    return out;
}

// A MyString form with a version word no reader knows.
Buffer DamagedText()
{
    return Words({0xBAD, 3, 0x41414141});
}

// Appends the raw bytes of both buffers with nothing between them, so the second part starts where
// the next field of a section would.
Buffer Concat(const Buffer& a, const Buffer& b)
{
    Buffer out(100u);
    out.PushPod(a.GetSize(), a.GetDataPtr());
    out.PushPod(b.GetSize(), b.GetDataPtr());
    return out;
}

// The size is passed along, so zero bytes inside the buffer are kept and EXPECT_EQ compares the
// whole content.
std::string Bytes(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
}

// Searches depth first and tests a node before its children, so with several elements of type T
// the first in child order is returned. The dynamic_cast also accepts classes derived from T. Null
// means no match, or a null start node.
template <class T>
T* FindElement(CW::Element* node)
{
    if (node == nullptr)
        return nullptr;
    if (T* found = dynamic_cast<T*>(node))
        return found;
    for (uint32_t i = 0; i < node->GetNbChildren(); ++i)
        if (T* found = FindElement<T>(node->GetChild(i)))
            return found;
    return nullptr;
}

// A test stores its rows with AddSpecial, opens a window, takes the element out of the tree with
// Find and drives it. What the Lua scripts received comes back through the file: Report builds the
// writing code, Reported reads the lines.
class SpecialViewTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        // The test's name is part of the path, so tests do not write into each other's report.
        report = testing::TempDir() + "special-report-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        // The scripts open the report in append mode, so lines left by an earlier run would be
        // counted as this test's own.
        std::remove(report.c_str());
    }

    // A special element of `type` at the top level of the view of `window`.
    DbId AddSpecial(const CW::SpecialEntryType& type, const Buffer& blob, const CW::WindowId& window = kOrdinary)
    {
        ConfigurableWindowGUISpecialEntryAccess row;
        // Only kSearch selects the search view; every other window id ends up on the ordinary one.
        row.SetWindowEntryID(window == kSearch ? searchView : ordinaryView);
        row.SetSpecialEntryType(type);
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        // The order grows with each call, so elements are shown in the sequence in which a test
        // adds them.
        row.SetDisplayOrder(Int32(order++));
        row.SetDisplayData(blob);
        row.Save(true);
        return row.GetConfigurableWindowGUISpecialEntryID();
    }

    // Lua that appends `expression` (a Lua text expression) and a line break to the report.
    std::string Report(const std::string& expression) const
    {
        // The expression is pasted into the Lua source as it is, so a literal text needs its own
        // quotes, as in 'init '. Closing the file after each write makes the line readable as soon
        // as the script has run. The final line break lets more Lua follow directly.
        return "local f = io.open('" + report + "', 'a'); f:write(" + expression + ", '\\n'); f:close()\n";
    }
    std::vector<std::string> Reported() const
    {
        // If no script has written yet, the file does not open and the result is an empty list. A
        // reported text that contains a line break comes back as several entries.
        std::ifstream in(report);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Null both when no window is open and when the open one has no element of type T, so tests
    // assert on the result before using it.
    template <class T>
    T* Find() const
    {
        return opened != nullptr ? FindElement<T>(opened->GetSelectedEntryWindow()) : nullptr;
    }

    // What `generator` writes for the row whose configuration is `blob`.
    static EntryWorld::Description Describe(CW::ConfigurableWindow::SpecialGuiHtmlGenerator_t generator,
                                            const DbId& row, const Buffer& blob)
    {
        // The generator is called directly on hand-filled data, so a description can be checked
        // without opening a window.
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        CW::HtmlGeneratorSpecialGuiElementData_t data;
        data.id = row;
        data.configuration = blob;
        generator(data, generated);
        return {S(generated.json), S(generated.html), S(generated.labelHtml), generated.hasLabel};
    }
    static std::string CommonJson(const Buffer& blob)
    {
        // The blob is const, so a copy is rewound to be parsed from its first byte. Building the
        // expected common part this way leaves only the element's own part to be spelled out in
        // the tests.
        Buffer copy = blob;
        copy.ResetSeekPosition();
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(CW::Element::ParseElementConfiguration(copy)));
    }

    // Path of this test's report file, set in SetUp and pasted into the Lua code by Report.
    std::string report;
    // Next display order for AddSpecial. GoogleTest makes a new fixture object for each test, so
    // it starts again at 100 every time.
    int32_t order = 100;
};

// --- HTML window --------------------------------------------------------------------------------

Buffer HtmlSection(uint32_t version, std::initializer_list<const char*> scripts)
{
    // Layout of the section: the version word, then the scripts in the order init,
    // element-changed, change-entry, url. The tests pair 912371 with four scripts and 912301 with
    // three. Passing the script through "%s" keeps any percent sign in it from being read as a
    // format.
    Buffer out = Words({version});
    for (const char* script : scripts)
        out << MyString("%s", script);
    return out;
}

// Parsing is all or nothing: a section that cannot be read to its end gives four empty scripts,
// not the ones read so far. A 912301 section is complete with three scripts and only leaves the
// url script empty.
TEST_F(SpecialViewTest, HtmlWindowSectionsGiveTheirScriptsAndUnreadableOnesNone)
{
    using H = CW::HtmlWindowElement;
    const Buffer four = HtmlSection(912371, {"i", "e", "c", "u"});
    // The first script of this section is intact and the damage starts at the second. The expected
    // empty init script shows that a script already read is dropped too.
    Buffer start = Words({912371});
    start << MyString("i");
    const Buffer damaged = Concat(start, DamagedText());
    // Two bytes, fewer than the four of the version word.
    Buffer shortWord(100u);
    shortWord.PushPod(2, "\x01\x02");
    struct Case {
        const char* name;
        Buffer section;
        std::vector<std::string> scripts;  // init, element-changed, change-entry, url
    } cases[] = {
        {"current", four, {"i", "e", "c", "u"}},
        {"three scripts", HtmlSection(912301, {"i", "e", "c"}), {"i", "e", "c", ""}},
        {"empty", Buffer(100u), {"", "", "", ""}},
        {"foreign word", HtmlSection(912372, {"i", "e", "c", "u"}), {"", "", "", ""}},
        {"shorter than a word", shortWord, {"", "", "", ""}},
        {"cut", Cut(four, 2), {"", "", "", ""}},
        {"damaged script", damaged, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const H::Scripts_t read = H::ParseScripts(c.section);
        EXPECT_EQ((std::vector<std::string>{S(read.init), S(read.elementChanged), S(read.changeEntry),
                                            S(read.urlClicked)}),
                  c.scripts)
            << c.name;
    }
}

// An unreadable configuration must still give a working element: no scripts, and no url blocked
// because there is no script to ask. Saving then writes the 912371 form with four scripts,
// although the row was stored as 912301 with three.
TEST_F(SpecialViewTest, HtmlWindowBuildsOnACutConfigurationWithoutScriptsAndSavesTheCurrentVersion)
{
    AddSpecial(CW::SpecialGuiElement::HtmlWindowType, Blob("Vue", Cut(HtmlSection(912301, {"a", "b", "c"}), 3)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* view = Find<CW::HtmlWindowElement>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetScripts().init.IsEmpty());
    EXPECT_FALSE(view->BlockNavigation("http://example.org/"));
    EXPECT_EQ(S(view->GetDefaultName()), "Fenetre HTML");

    CW::ViewConfigurator::ParameterValue_t value;
    value.script = MyString("x = 1");
    // Row 0 is the init script, so the saved section must hold "x = 1" first and three empty texts
    // after it.
    uint32_t index = 0;
    view->OnSetParameter(index, value);
    Buffer saved(100u);
    view->OnSaveConfiguration(saved);
    EXPECT_EQ(Bytes(saved), Bytes(HtmlSection(912371, {"x = 1", "", "", ""})));
}

// A Lua error raised by the init script must not keep the window from opening, nor clear the
// configured text, which a later save would otherwise lose.
TEST_F(SpecialViewTest, HtmlWindowBuildsWhenItsInitScriptFails)
{
    AddSpecial(CW::SpecialGuiElement::HtmlWindowType,
               Blob("Vue", HtmlSection(912371, {"error('en panne')", "", "", ""})));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* view = Find<CW::HtmlWindowElement>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(S(view->GetScripts().init), "error('en panne')");
}

TEST_F(SpecialViewTest, HtmlWindowPageScriptsReceiveTheirIdsAndShowTheirPage)
{
    // The page shows the Lua variable tag, which is read when this line runs, so each script has
    // to assign tag before it. The paragraph's id is what the polling below looks for.
    const std::string page = "StringWriteString(result_str_id, '<p id=\"p\">' .. tag .. '</p>')\n";
    // Each id is expected to be a Lua number, so the four types joined give
    // "numbernumbernumbernumber". An id that was not passed would show up as "nil" in the report.
    const std::string ids = "type(configurable_window_id) .. type(parent_element_id) .. type(parent_window_id) .. "
                            "type(result_str_id)";
    const std::string init = Report("'init ' .. " + ids) + "tag = 'init'\n" + page;
    // This script reports the field that changed. For the OnElementChanged call below, the line is
    // "changed number 3 1 0 5": the type of the path id, then table 3, storage type 1, sub table 0
    // and index 5.
    const std::string changed =
        Report("'changed ' .. type(relation_path_id) .. ' ' .. table_id .. ' ' .. storage_type .. ' ' .. "
               "sub_table_id .. ' ' .. sub_table_index") +
        "tag = 'changed'\n" + page;
    const std::string entry = Report("'entry ' .. " + ids) + "tag = 'entry'\n" + page;
    AddSpecial(CW::SpecialGuiElement::HtmlWindowType,
               Blob("Vue", HtmlSection(912371, {init.c_str(), changed.c_str(), entry.c_str(), ""})));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* view = Find<CW::HtmlWindowElement>();
    ASSERT_NE(view, nullptr);
    // Without an engine no page can be read back, so the rest is skipped; that the element builds
    // has been checked by then.
    if (!view->IsEngineAvailable())
        GTEST_SKIP() << "no web view engine";
    // Pages load asynchronously, so the paragraph's text is polled until it matches or the wait
    // gives up. While the page has no such paragraph, the JavaScript answers an empty text instead
    // of failing.
    auto shown = [view](const char* text) {
        return guitest::WaitUntil([&] {
            MyString result;
            return view->TryExecuteJavaScriptWithResult(MyString("document.getElementById('p') ? "
                                                                 "document.getElementById('p').textContent : ''"),
                                                        true, MyString(), result) &&
                   S(result) == text;
        });
    };
    EXPECT_TRUE(shown("init"));

    CW::RelationPath linked;
    linked.AddElement(CW::RelationPathStep_t(CW::RelationId::From(7), true));
    view->ChangeEntry(linked, kCards);  // a linked record: not the main record
    // The empty path means the main record, so this call runs the script. The report below holds
    // one "entry" line for the two ChangeEntry calls, which shows that the linked one ran nothing.
    view->ChangeEntry(CW::RelationPath(), kOtherTable);
    EXPECT_TRUE(shown("entry"));
    view->OnElementChanged(linked, kCards, Configuration::TextStorageType, CW::SubTableId::From(0),
                           CW::SubTableIndex::From(5));
    EXPECT_TRUE(shown("changed"));
    // Disabled on purpose: the IsEnabled check below shows that SetHtml turns the view on again.
    view->Enable(false);
    EXPECT_TRUE(CW::HtmlWindowElement::SetHtml(view, MyString("<p id=\"p\">set</p>")));
    EXPECT_TRUE(shown("set"));
    EXPECT_TRUE(view->IsEnabled());
    // One line per script run, in the order of the calls. SetHtml shows its page without running a
    // script, so it adds no line.
    EXPECT_EQ(Reported(), (std::vector<std::string>{"init numbernumbernumbernumber",
                                                    "entry numbernumbernumbernumber", "changed number 3 1 0 5"}));
}

// The answer text is taken as a number and anything above zero blocks: "1" and "2" do, while "0",
// "oui", an empty text and an untouched string do not. The url must reach the script unchanged
// whatever characters it holds.
TEST_F(SpecialViewTest, HtmlWindowUrlScriptGetsTheUrlAsDataAndBlocksAboveZero)
{
    AddSpecial(CW::SpecialGuiElement::HtmlWindowType, Blob("Vue", HtmlSection(912371, {"", "", "", ""})));
    // This entry is here for the end of the test, where SetHtml needs an element of another type
    // to refuse.
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* view = Find<CW::HtmlWindowElement>();
    ASSERT_NE(view, nullptr);
    // The later urls hold a quote, a backslash, a line break and a piece of Lua. Pasted into the
    // script's source they would break or alter it, so a matching report shows that they arrive as
    // plain values.
    struct Case {
        const char* url;
        const char* answer;  // what the script leaves in its string; null: left untouched
        bool blocked;
    } cases[] = {
        {"http://h/a", "1", true},
        {"http://h/a", "2", true},
        {"http://h/a", "0", false},
        {"http://h/a", nullptr, false},
        {"http://h/a", "", false},
        {"http://h/a", "oui", false},
        {"http://h/it's", "1", true},
        {"http://h/a\\b\"c", "1", true},
        {"http://h/a\nb", "1", true},
        {"http://h/x'; shall = 1 --", "0", false},
    };
    for (const Case& c : cases) {
        // The scripts append, so without this each case would also read the lines of the cases
        // before it.
        std::remove(report.c_str());
        std::string script = Report("url");
        // With a null answer the script never writes its result string, which must count as not
        // blocked.
        if (c.answer != nullptr)
            script += std::string("StringWriteString(shall_block_str_id, '") + c.answer + "')\n";
        CW::ViewConfigurator::ParameterValue_t value;
        value.script = MyString("%s", script.c_str());
        // Row 3 is the url script. Replacing it on the open element takes effect at the next
        // navigation, so one window serves all cases.
        uint32_t index = 3;
        view->OnSetParameter(index, value);
        EXPECT_EQ(view->BlockNavigation(wxString::FromUTF8(c.url)), c.blocked) << c.url;
        std::string url = c.url;
        std::stringstream lines(url);
        std::vector<std::string> expected;
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        EXPECT_EQ(Reported(), expected) << c.url;
    }

    // SetHtml: any other element, or none, answers false.
    EXPECT_FALSE(CW::HtmlWindowElement::SetHtml(Only<CW::TextEntry>(), MyString("<p>x</p>")));
    // A null element is refused with false, so a caller may pass on the result of a failed lookup.
    EXPECT_FALSE(CW::HtmlWindowElement::SetHtml(nullptr, MyString("<p>x</p>")));
    // An action number the element does not handle is answered with an empty buffer, even when a
    // valid text follows it.
    Buffer unknown(100u);
    Int32(5).Serialise(unknown);
    MyString("<p>x</p>").Serialise(unknown);
    EXPECT_EQ(view->UserAction(unknown).GetSize(), 0u);
}

TEST_F(SpecialViewTest, HtmlWindowRowsAndDescription)
{
    const Buffer blob = Blob("Vue", HtmlSection(912371, {"i = 1", "e = 1", "c = 1", "u = 1"}));
    const DbId row = AddSpecial(CW::SpecialGuiElement::HtmlWindowType, blob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* view = Find<CW::HtmlWindowElement>();
    ASSERT_NE(view, nullptr);
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows(50u);
    view->OnAppendParameters(rows);
    ASSERT_EQ(rows.GetSize(), 4u);
    const char* names[] = {"Init script", "OnElementChanged script", "ChangeEntry script", "On url clicked script"};
    const char* scripts[] = {"i = 1", "e = 1", "c = 1", "u = 1"};
    // Rows must keep the order of the scripts in the section, since the row number is also what
    // OnSetParameter uses to choose the script.
    for (uint32_t i = 0; i < 4; ++i) {
        const auto& r = rows.GetElement(i);
        EXPECT_EQ(r.kind, 10u);
        EXPECT_EQ(S(r.name), names[i]);
        EXPECT_EQ(S(r.value.script), scripts[i]);
        EXPECT_EQ(r.luaElement, static_cast<CW::Element*>(view));
        EXPECT_EQ(r.luaFurtherWindow, static_cast<wxWindow*>(view));
    }
    EXPECT_EQ(S(rows.GetElement(3).value.defaultScript),
              "-- url\n-- shall_block_str_id : id of the string in which shall block result shall be stored. "
              "(1 means blocked, 0 means no blocked)\n\n");
    // The walk: the fifth row belongs to the next element; row 2 is the change-entry script.
    CW::ViewConfigurator::ParameterValue_t value;
    value.script = MyString("new");
    // The index is passed by reference and counts rows across elements. An element that does not
    // own the row subtracts its own number of rows: 4 - 4 = 0, the first row of the next element.
    uint32_t index = 4;
    view->OnSetParameter(index, value);
    EXPECT_EQ(index, 0u);
    index = 2;
    view->OnSetParameter(index, value);
    // An element that takes the value sets the index to -2, which is 4294967294 as an unsigned
    // number, so no later element can mistake the row for its own.
    EXPECT_EQ(index, static_cast<uint32_t>(-2));
    EXPECT_EQ(S(view->GetScripts().changeEntry), "new");
    EXPECT_EQ(S(view->GetScripts().init), "i = 1");

    // The generator reports the element as not supported but still gives its common configuration,
    // so the row keeps its place in the description.
    const EntryWorld::Description d = Describe(&CW::HtmlWindowElement::HtmlGenerator, row, blob);
    EXPECT_EQ(d.json, "{\"type\":\"not-supported-HtmlWindowElement\",\"element\":" + CommonJson(blob) +
                          ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(d.html, "<p>non-supporte</p>");
}

// --- date selection -----------------------------------------------------------------------------

Buffer DateSection(uint32_t version, const char* script)
{
    // Same shape as the HTML window's section, with a single script after the version word.
    Buffer out = Words({version});
    out << MyString("%s", script);
    return out;
}

// A section that cannot be read gives an empty script, the same result as an empty section. The
// foreign word 712390 is only one below the accepted 712391, so the version must match exactly.
TEST_F(SpecialViewTest, DateSelectionSectionsGiveTheirScriptAndUnreadableOnesNone)
{
    const Buffer good = DateSection(712391, "x = 1");
    struct Case {
        const char* name;
        Buffer section;
        const char* script;
    } cases[] = {
        {"current", good, "x = 1"},
        {"empty", Buffer(100u), ""},
        {"foreign word", DateSection(712390, "x = 1"), ""},
        {"cut", Cut(good, 1), ""},
        {"damaged script", Concat(Words({712391}), DamagedText()), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(CW::DateSelection::ParseScript(c.section)), c.script) << c.name;
}

TEST_F(SpecialViewTest, DateSelectionRunsItsScriptWithTodayThenWithEachPick)
{
    const std::string script =
        Report("selected_date .. ' ' .. type(configurable_window_id) .. type(parent_element_id) .. "
               "type(parent_window_id)");
    const Buffer blob = Blob("Calendrier", DateSection(712391, script.c_str()));
    const DbId row = AddSpecial(CW::SpecialGuiElement::DateSelectionType, blob, kSearch);
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    auto* calendar = Find<CW::DateSelection>();
    ASSERT_NE(calendar, nullptr);
    // The script's first run, with today's date, comes from this call and not from building the
    // element, so it has to precede the pick for the report's order to hold.
    opened->GetSelectedEntryWindow()->OnTopLevelWindowInitialised();
    const std::string todayText = wxDateTime::Today().Format("%d-%m-%Y").ToStdString();

    // The leading :: selects the global DateSelection control, not the element class of the same
    // name in CW. The month calendars are its child windows.
    auto months = guitest::All<::DateSelection::myCalendarCtrl>(calendar);
    ASSERT_FALSE(months.empty());
    // ProcessWindowEvent runs the handlers before it returns, so the report can be read right
    // after, without an event loop. The script gets the date day first: 5 March 2024 becomes
    // "05-03-2024".
    wxCalendarEvent pick(months.front(), wxDateTime(5, wxDateTime::Mar, 2024), wxEVT_CALENDAR_SEL_CHANGED);
    months.front()->ProcessWindowEvent(pick);
    EXPECT_EQ(Reported(), (std::vector<std::string>{std::string(todayText) + " numbernumbernumber",
                                                    "05-03-2024 numbernumbernumber"}));

    // Nothing for the search, nothing written.
    EXPECT_FALSE(Criteria().HasCriterions());

    const EntryWorld::Description d = Describe(&CW::DateSelection::HtmlGenerator, row, blob);
    EXPECT_EQ(d.json, "{\"type\":\"not-supported-DateSelection\",\"element\":" + CommonJson(blob) +
                          ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(d.html, "<p>non-supporte</p>");

    // The calendar has a single parameter row, its script, so row 0 is the only one it answers
    // for.
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows(50u);
    calendar->OnAppendParameters(rows);
    ASSERT_EQ(rows.GetSize(), 1u);
    EXPECT_EQ(S(rows.GetElement(0).name), "Date Changed Script");
    EXPECT_EQ(S(rows.GetElement(0).value.defaultScript),
              "-- configurable_window_id\n-- parent_element_id\n-- parent_window_id\n"
              "-- selected_date : date that the user has just selected\n\n");
    EXPECT_EQ(S(calendar->GetDefaultName()), "Selecteur de date");
}

// An empty script must not even borrow an interpreter. That cannot be seen from the outside, so
// the test measures whether the pool has to grow.
TEST_F(SpecialViewTest, DateSelectionWithAnEmptyScriptTakesNoInterpreter)
{
    AddSpecial(CW::SpecialGuiElement::DateSelectionType, Blob("Calendrier", DateSection(712391, "")));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* calendar = Find<CW::DateSelection>();
    ASSERT_NE(calendar, nullptr);
    auto months = guitest::All<::DateSelection::myCalendarCtrl>(calendar);
    ASSERT_FALSE(months.empty());
    // Gives the number of interpreters the pool had to add while the calendar handled one pick and
    // one window initialisation.
    auto pickOnce = [&] {
        // Every pooled interpreter busy: a run would have to make a new one.
        CW::LuaManager::Pool& pool = CW::LuaManager::Pool::Get();
        std::vector<std::unique_ptr<CW::LuaManager::PoolHelper>> held;
        // The number is read once, before the loop, and each helper held takes one interpreter.
        // When the loop ends none is free, and they are all given back when the lambda returns.
        for (uint32_t n = pool.GetNbManagers(); n > 0; --n)
            held.push_back(std::make_unique<CW::LuaManager::PoolHelper>());
        const uint32_t before = pool.GetNbManagers();
        wxCalendarEvent pick(months.front(), wxDateTime(5, wxDateTime::Mar, 2024), wxEVT_CALENDAR_SEL_CHANGED);
        months.front()->ProcessWindowEvent(pick);
        calendar->OnTopLevelWindowInitialised();
        return pool.GetNbManagers() - before;
    };
    // The empty script asks for no interpreter, so the pool keeps its size.
    EXPECT_EQ(pickOnce(), 0u);
    CW::ViewConfigurator::ParameterValue_t value;
    value.script = MyString("x = 1");
    uint32_t index = 0;
    calendar->OnSetParameter(index, value);
    // Two runs but a growth of one: the first run adds an interpreter and gives it back, and the
    // second run uses it again.
    EXPECT_EQ(pickOnce(), 1u);
}

// --- table content copy -------------------------------------------------------------------------

TEST_F(SpecialViewTest, ContentCopySortingValuesCompareAsNumbersForNumberFields)
{
    // The same pair, "10" against "9", appears as integer and as text with opposite results: 10 is
    // the greater number, but the character '1' sorts before '9'. An empty value loses to any
    // number, even though it is no error.
    struct Case {
        const char* candidate;
        const char* kept;
        CW::FieldType type;
        bool takesPlace;
    } cases[] = {
        {"10", "9", Configuration::IntegerFieldType, true},
        {"9", "10", Configuration::IntegerFieldType, false},
        {"-3", "-20", Configuration::IntegerFieldType, true},
        {"7", "7", Configuration::IntegerFieldType, true},  // the last of equal values wins
        {"10.5", "9.75", Configuration::FloatFieldType, true},
        {"2.5", "10", Configuration::FloatFieldType, false},
        {"", "3", Configuration::IntegerFieldType, false},  // no number: below every number
        {"3", "", Configuration::IntegerFieldType, true},
        {"10", "9", Configuration::TextFieldType, false},  // texts: "9" is greater
        {"b", "a", Configuration::TextFieldType, true},
        {"2024-03-05", "2024-01-02", Configuration::DateFieldType, true},
    };
    // TakesPlace answers whether the candidate replaces the value kept so far. Calling it on each
    // record in turn therefore leaves the greatest one, and the last among equals.
    for (const Case& c : cases)
        EXPECT_EQ(CW::TableContentCopy::TakesPlace(MyString("%s", c.candidate), MyString("%s", c.kept), c.type),
                  c.takesPlace)
            << c.candidate << " / " << c.kept;
}

TEST_F(SpecialViewTest, ContentCopySectionsAndDescription)
{
    CW::RelationPath path;
    path.AddElement(CW::RelationPathStep_t(CW::RelationId::From(7), false));
    const Configuration::FieldEntry_t sorting = FieldOf(kInteger);
    MyArray<Configuration::FieldEntry_t> fields(50u);
    fields.AddElement(FieldOf(kName));
    fields.AddElement(FieldOf(kCity));
    // Order of the section: version word, parent table, path to the parent, sorting field, fields
    // to copy. It has no field names, so the writing order here must match the reading order of
    // ParseSettings.
    Buffer good = Words({81237191});
    kOtherTable.Serialise(good);
    path.Serialise(good);
    sorting.Serialise(good);
    fields.Serialise(good);

    // Starts as false, so the true expected below can only come from ParseSettings.
    bool ok = false;
    const CW::TableContentCopy::Settings_t read = CW::TableContentCopy::ParseSettings(good, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read.commonParentTable, kOtherTable);
    EXPECT_TRUE(read.commonParentPath == path);
    EXPECT_TRUE(read.sortingField.valid);
    EXPECT_EQ(read.fieldsToCopy.GetSize(), 2u);
    struct Case {
        const char* name;
        Buffer section;
    } unreadable[] = {
        {"empty", Buffer(100u)},
        {"foreign word", Concat(Words({81237190}), Cut(good, 0))},
        {"cut", Cut(good, 3)},
    };
    // The flag still holds true from the readable section, so ParseSettings has to write false
    // itself when it fails.
    for (const Case& c : unreadable) {
        const CW::TableContentCopy::Settings_t defaults = CW::TableContentCopy::ParseSettings(c.section, ok);
        EXPECT_FALSE(ok) << c.name;
        // The parent table stands right after the version word and could still be read from the
        // cut section. Expecting the invalid id shows that partly read settings are thrown away as
        // a whole.
        EXPECT_EQ(defaults.commonParentTable, Configuration::INVALID_TABLE_ID) << c.name;
        EXPECT_EQ(defaults.fieldsToCopy.GetSize(), 0u) << c.name;
        EXPECT_FALSE(defaults.sortingField.valid) << c.name;
    }

    const Buffer blob = Blob("Copie", good);
    const EntryWorld::Description d = Describe(&CW::TableContentCopy::HtmlGenerator, DbId(DbId::NEW_ID), blob);
    EXPECT_EQ(d.json,
              "{\"type\":\"TableContentCopy\",\"element\":" + CommonJson(blob) + ",\"config\":{\"common_parent_table\":\"" +
                  S(CW::HtmlGeneratorExportTable(kOtherTable, path)) + "\",\"common_parent_table_sorting_field\":\"" +
                  S(CW::HtmlGeneratorExportField(sorting, CW::RelationPath())) + "\",\"fields_to_copy\":[\"" +
                  S(CW::HtmlGeneratorExportField(FieldOf(kName), CW::RelationPath())) + "\",\"" +
                  S(CW::HtmlGeneratorExportField(FieldOf(kCity), CW::RelationPath())) + "\"]},\"children\":[]}");
    EXPECT_EQ(d.html, "");
    // Unreadable settings change the type to "invalid-TableContentCopy" and leave the config
    // empty, while the common part is still described.
    const Buffer cut = Blob("Copie", Cut(good, 3));
    EXPECT_EQ(Describe(&CW::TableContentCopy::HtmlGenerator, DbId(DbId::NEW_ID), cut).json,
              "{\"type\":\"invalid-TableContentCopy\",\"element\":" + CommonJson(cut) +
                  ",\"config\":{},\"children\":[]}");
}

// The copy has no place in the layout: neither has its label, in a box (the view) or in a
// grid bag, while the entries beside it keep theirs.
TEST_F(SpecialViewTest, AContentCopyShowsNoLabel)
{
    // The configuration names the element but holds no settings, and the element must be built all
    // the same.
    AddSpecial(CW::SpecialGuiElement::TableContentCopyType, Blob("Copie"));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Nom"));
    // The grid gets one copy and one text entry, as the view does, so both kinds of sizer are
    // checked with an element that must have a label and one that must not.
    const DbId grid = viewdef::StoreSizer(ordinaryView, viewdef::kTop, CW::SizerElement::GidBagSizer, 90, Blob("grille"));
    viewdef::StoreSpecial(ordinaryView, grid, CW::SpecialGuiElement::TableContentCopyType, 0, Blob("Copie 2"));
    AddEntry(kOrdinary, CW::NormalGuiElement::TextType, kName, Blob("Courriel"), kCards, grid);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    // Makes sure that a copy element really exists; otherwise the missing label would prove
    // nothing.
    ASSERT_NE(Find<CW::TableContentCopy>(), nullptr);
    std::vector<std::string> labels;
    for (wxStaticText* label : All<wxStaticText>())
        labels.push_back(label->GetLabel().utf8_string());
    // Labels are made after their sizer's other windows: their order among windows is not the test's.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Courriel", "Nom"}));
}

TEST_F(SpecialViewTest, ContentCopyRowsAndWalk)
{
    AddSpecial(CW::SpecialGuiElement::TableContentCopyType, Blob("Copie"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    auto* copy = Find<CW::TableContentCopy>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(S(copy->GetDefaultName()), "Table Content Copy");
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows(50u);
    copy->OnAppendParameters(rows);
    ASSERT_EQ(rows.GetSize(), 3u);
    const char* names[] = {"Table Parent", "Table Parent : ordre", "Champs a copier"};
    const char* shown[] = {"N/A", "N/A", ""};
    // The rows hold encoded values, and the callback turns them into what the user sees. With
    // nothing configured, the table and the sorting field show "N/A" and the list of fields shows
    // an empty text.
    for (uint32_t i = 0; i < 3; ++i) {
        const auto& r = rows.GetElement(i);
        EXPECT_EQ(r.kind, 9u);
        EXPECT_EQ(S(r.name), names[i]);
        CW::CustomSelector::DisplayStringData_t display(r.value.customText);
        r.displayCallback(display);
        EXPECT_EQ(S(display.displayText), shown[i]) << names[i];
    }

    // Row 1 then row 0: a new parent table resets the sorting field.
    CW::ViewConfigurator::ParameterValue_t value;
    // A value for these rows is the serialised setting encoded as Base64 text. The sorting field
    // is set first so that there is one for the parent table to reset.
    Buffer field(100u);
    FieldOf(kInteger).Serialise(field);
    value.customText = Base64::Encode(field);
    uint32_t index = 1;
    copy->OnSetParameter(index, value);
    EXPECT_EQ(index, static_cast<uint32_t>(-2));
    EXPECT_TRUE(copy->GetSettings().sortingField.valid);
    // Row 0 takes the table followed by the path to it, here an empty path. The old sorting field
    // belonged to the previous choice, so it must be invalid afterwards.
    Buffer parent(100u);
    kOtherTable.Serialise(parent);
    CW::RelationPath().Serialise(parent);
    value.customText = Base64::Encode(parent);
    index = 0;
    copy->OnSetParameter(index, value);
    EXPECT_EQ(copy->GetSettings().commonParentTable, kOtherTable);
    EXPECT_FALSE(copy->GetSettings().sortingField.valid);
    // Row 5 lies beyond the three rows of this element, so it passes on 5 - 3 = 2.
    index = 5;
    copy->OnSetParameter(index, value);
    EXPECT_EQ(index, 2u);
}


// A new card opened under a parent record of the other table (relation 30, one parent to many
// cards), pre-filled from the earlier cards of that parent.
class ContentCopyTest : public SpecialViewTest {
protected:
    // Used for the stored relation, the links, the path and the settings alike. They must agree,
    // or the earlier cards would not be found.
    static inline const CW::RelationId kParentCards = CW::RelationId::From(30);

    void SetUp() override
    {
        SpecialViewTest::SetUp();
        ConfigurableWindowRelationTypeAccess relation;
        relation.SetRelationId(kParentCards);
        relation.SetRelationType(CW::TableRelation::OneToMany);
        relation.SetTable1Id(kOtherTable);
        relation.SetTable2Id(kCards);
        relation.Save(true);
        // The step starts from the card, which is side 2 of the relation, and leads to its parent
        // on side 1.
        toParent.AddElement(CW::RelationPathStep_t(kParentCards, false));
        parent = StoredParent();
        otherParent = StoredParent();
    }

    // Each call stores a new record, so the result is a parent without any cards until StoreChild
    // links some to it.
    DbId StoredParent()
    {
        ConfigurableWindowDataAccess record(kOtherTable, DbId(DbId::NEW_ID), false);
        record.SetTextEntries(MyString("parent"), CW::SubTableId::From(0), CW::SubTableIndex::From(0));
        record.Save(true, false);
        return record.GetConfigurableWindowData();
    }
    // A card under `under` with `number` as sorting value and `name`, city and sex to copy.
    void StoreChild(const DbId& under, const char* number, const char* name, const DbId& sex)
    {
        // The number and the name are stored with the card. The city, a phonetic text, and the
        // sex, a table entry, need their own setters, so the card is opened again by its id.
        const DbId child = StoreCard({{kInteger, number}, {kName, name}});
        ConfigurableWindowDataAccess record(kCards, child, false);
        record.SetPhoneticTextEntries(MyString("Ville %s", name), kCity.Sub(), kCity.Index());
        record.SetTableEntries(sex, kSex.Sub(), kSex.Index());
        record.Save(true, false);
        // The link makes the card count as an earlier one of this parent. The order of the
        // StoreChild calls matters to the tests, because the last of equal sorting values wins.
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(kParentCards);
        link.SetTable1(under);
        link.SetTable2(child);
        link.Save(true);
    }

    // Writes the fields in the order ParseSettings reads them, with the real path to the parent.
    // Only the sorting field and the list vary between tests.
    Buffer Section(const Configuration::FieldEntry_t& sorting, const MyArray<Configuration::FieldEntry_t>& fields)
    {
        Buffer out = Words({81237191});
        kOtherTable.Serialise(out);
        toParent.Serialise(out);
        sorting.Serialise(out);
        fields.Serialise(out);
        return out;
    }
    // The first three fields are stored in three ways, as text, phonetic text and table entry, so
    // each kind of copy is tried. The other two must be passed over without stopping the copy.
    MyArray<Configuration::FieldEntry_t> CopiedFields()
    {
        MyArray<Configuration::FieldEntry_t> fields(50u);
        fields.AddElement(FieldOf(kName));
        fields.AddElement(FieldOf(kCity));
        fields.AddElement(FieldOf(kSex));
        fields.AddElement(FieldOf(kNotes, toParent));  // another path: skipped
        Configuration::FieldEntry_t elsewhere = FieldOf(kFax);
        elsewhere.tableId = kOtherTable;  // another table: skipped
        fields.AddElement(elsewhere);
        return fields;
    }

    // Opens the view on `record` (a new card: under `under`).
    CW::ConfigurableWindow* OpenUnder(const DbId& record, const DbId& under)
    {
        // Lets a test call this several times, with one window open at a time.
        Close();
        MyArray<CW::TableRelation::LinkedTableInfo_t> known;
        // A new card has no stored link yet, so its parent is handed to the window as already
        // known. This is how the copy learns whose earlier cards to look at.
        known.AddElement(CW::TableRelation::LinkedTableInfo_t{toParent, kOtherTable, under});
        opened = CW::ConfigurableWindow::GetInstance(
            frame, false, frame, kOrdinary, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), record, known,
            CW::ConfigurableWindow::AddCallback_t(), CW::ConfigurableWindow::AddCallback_t(), nullptr,
            CW::RelationPath(), MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
        frame->root = opened;
        return opened;
    }
    std::string Text(const Slot& slot) { return S(Record().GetTextEntries(slot.Sub(), slot.Index())); }

    CW::RelationPath toParent;
    DbId parent, otherParent;
};

// Trace with the integer field: 9 is kept, 10 replaces it, the second 10 replaces the first as its
// equal, and 2 is refused. The 99 belongs to another parent and is not considered. Compared as
// texts, "9" would have won.
TEST_F(ContentCopyTest, ANewRecordTakesTheFieldsOfTheGreatestNumberUnderItsParent)
{
    StoreChild(parent, "9", "Neuf", female);
    StoreChild(parent, "10", "Dix", female);
    StoreChild(parent, "10", "Dix bis", male);  // equal greatest values: the last one found
    StoreChild(parent, "2", "Deux", female);
    StoreChild(otherParent, "99", "Ailleurs", female);
    AddSpecial(CW::SpecialGuiElement::TableContentCopyType, Blob("Copie", Section(FieldOf(kInteger), CopiedFields())));
    ASSERT_NE(OpenUnder(DbId(DbId::NEW_ID), parent), nullptr);
    EXPECT_EQ(Text(kName), "Dix bis");
    EXPECT_EQ(S(Record().GetPhoneticTextEntries(kCity.Sub(), kCity.Index())), "Ville Dix bis");
    EXPECT_EQ(Record().GetTableEntries(kSex.Sub(), kSex.Index()), male);
    EXPECT_EQ(Text(kInteger), "");  // not a field to copy
    // Values filled in by the copy do not count as changes to the record.
    EXPECT_FALSE(Record().IsModified());
}

TEST_F(ContentCopyTest, TextsCompareByteByByteAndTheLastOfEqualValuesWins)
{
    StoreChild(parent, "9", "Neuf", female);
    StoreChild(parent, "10", "Dix", male);
    StoreChild(parent, "9", "Encore neuf", male);
    // The name as sorting field: texts; the notes hold the numbers.
    AddSpecial(CW::SpecialGuiElement::TableContentCopyType, Blob("Copie", Section(FieldOf(kName), CopiedFields())));
    ASSERT_NE(OpenUnder(DbId(DbId::NEW_ID), parent), nullptr);
    EXPECT_EQ(Text(kName), "Neuf");  // "Neuf" > "Encore neuf" > "Dix"

    // Two situations in which nothing may be copied, although the configuration is complete and
    // the parent above has earlier cards.
    struct Case {
        const char* name;
        bool newRecord;
        DbId under;
    } cases[] = {
        {"an existing record", false, parent},
        {"a parent without earlier records", true, DbId(DbId::NEW_ID)},
    };
    for (const Case& c : cases) {
        const DbId shown = c.newRecord ? DbId(DbId::NEW_ID) : card;
        // In the table of cases, a new id stands for a parent still to be made: StoredParent gives
        // one without cards. The existing card must keep its own name "Dupont" even though cards
        // to copy from exist.
        ASSERT_NE(OpenUnder(shown, c.under.GetId() == DbId::NEW_ID ? StoredParent() : c.under), nullptr) << c.name;
        EXPECT_EQ(Text(kName), c.newRecord ? "" : "Dupont") << c.name;
    }
}

TEST_F(ContentCopyTest, AnIncompleteConfigurationCopiesNothing)
{
    // A card that a complete configuration would copy from, so an empty name below is due to the
    // configuration alone.
    StoreChild(parent, "9", "Neuf", female);
    struct Case {
        const char* name;
        Buffer section;
    } cases[] = {
        {"no sorting field", Section(Configuration::FieldEntry_t(), CopiedFields())},
        {"no field to copy", Section(FieldOf(kInteger), MyArray<Configuration::FieldEntry_t>(50u))},
        {"cut", Cut(Section(FieldOf(kInteger), CopiedFields()), 4)},
    };
    // One row serves all cases. Its configuration is replaced and saved before each opening,
    // because the window builds its elements from the stored row.
    const DbId row = AddSpecial(CW::SpecialGuiElement::TableContentCopyType, Blob("Copie"));
    for (const Case& c : cases) {
        ConfigurableWindowGUISpecialEntryAccess access(row, false);
        access.SetDisplayData(Blob("Copie", c.section));
        access.Save(true);
        ASSERT_NE(OpenUnder(DbId(DbId::NEW_ID), parent), nullptr) << c.name;
        EXPECT_EQ(Text(kName), "") << c.name;
    }
}

}  // namespace
