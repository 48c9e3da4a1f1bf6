// The stored view record and the description of a window type from its stored definition,
// on a "Tulvo.db3" made by the packaged script; no toolkit is started.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/ProgramCatalogue.h"

namespace {

using namespace viewdef;
using View = CW::SelectedEntryWindow;

// Copies by length and not up to the first zero byte, so comparisons cover the whole content.
std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// Writes the size and then the bytes, which lets a reader find the end of a nested record without
// understanding its content.
void WriteNested(Buffer& target, const Buffer& bytes)
{
    target << bytes.GetSize();
    target.PushPod(bytes.GetSize(), bytes.GetDataPtr());
}

// One menu, one tool, one title entry and icon 12: the counts of 1 in the case table come from
// here. Changing a value means changing the expected columns as well.
View::Config_t Settings()
{
    View::Config_t config;
    CW::MenuAndToolBar::MenuEntry file;
    file.SetLabel(MyString("Fichier"));
    config.menu.AppendChild(file);
    CW::MenuAndToolBar::Toolbar::Entry_t print;
    print.label = MyString("Imprimer");
    // The toolbar is used without being created, so a default Config_t has to come with one.
    config.toolbar->entries.AddElement(print);
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Dossier ")));
    config.iconId = 12;
    config.scrolling = View::SCROLLING_OFF;
    return config;
}

// The view record of an older version, built field by field.
Buffer OlderRecord(uint32_t version)
{
    const View::Config_t config = Settings();
    Buffer buffer(100u);
    buffer << version;
    WriteNested(buffer, config.menu.Serialise());
    WriteNested(buffer, config.toolbar->Serialise());
    // Title and icon are missing together in the oldest form handled here. No scrolling word is
    // written for any version, so this helper suits just the two versions that lack it.
    if (version != View::VERSION_WITHOUT_TITLE) {
        config.title.Serialise(buffer);
        buffer << config.iconId;
    }
    WriteNested(buffer, BoxRecord(4));
    return buffer;
}

// A stored record and the values expected after reading it. `record` is a callable and not a
// finished Buffer, so the bytes are built inside the test body.
struct RecordCase {
    const char* name;
    std::function<Buffer()> record;
    uint32_t menuChildren;
    uint32_t tools;
    uint32_t titleEntries;
    uint32_t icon;
    uint32_t scrolling;
    int32_t orientation;
};

class ViewRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ViewRecord, ReadsEachVersionWithTheDefaultsOfWhatItLacks)
{
    const RecordCase& c = GetParam();
    // Both targets start with values of their own, so a reader that leaves a field untouched is
    // caught. For the empty record the one menu child must drop to 0, and orientation 99 must
    // become 8.
    View::Config_t config = Settings();
    CW::BaseBoxSizer::Configuration_t box;
    box.orientation = 99;
    View::GetConfiguration(c.record(), config, box);
    EXPECT_EQ(config.menu.GetChildCount(), c.menuChildren);
    if (c.menuChildren > 0) {
        EXPECT_EQ(S(config.menu.GetChild(0).GetLabel()), "Fichier");
    }
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_NE(config.toolbar, nullptr);
    EXPECT_EQ(config.toolbar->entries.GetSize(), c.tools);
    EXPECT_EQ(config.title.GetSize(), c.titleEntries);
    if (c.titleEntries > 0) {
        EXPECT_EQ(S(config.title.GetElement(0).text), "Dossier ");
    }
    EXPECT_EQ(config.iconId, c.icon);
    EXPECT_EQ(config.scrolling, c.scrolling);
    EXPECT_EQ(box.orientation, c.orientation);
}

// A record of the current version from the real writer, in contrast to the hand-built older ones.
// The truncation case relies on the scrolling word being its last four bytes.
Buffer Current()
{
    Buffer buffer(100u);
    View::WriteConfiguration(buffer, Settings(), BoxRecord(4));
    return buffer;
}

// After the builder come menu children, tools, title entries, icon, scrolling and orientation. A
// record that lacks its title, for instance, still yields its menu, toolbar and box (1, 1, 4),
// while title, icon and scrolling fall back to 0, NO_ICON and 0. The case name becomes part of the
// test name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Versions, ViewRecord,
    ::testing::Values(
        RecordCase{"written", Current, 1, 1, 1, 12, View::SCROLLING_OFF, 4},
        RecordCase{"withoutScrolling", [] { return OlderRecord(View::VERSION_WITHOUT_SCROLLING); }, 1, 1, 1, 12, 0, 4},
        RecordCase{"withoutTitle", [] { return OlderRecord(View::VERSION_WITHOUT_TITLE); }, 1, 1, 0, View::NO_ICON, 0,
                   4},
        RecordCase{"empty", [] { return Buffer(100u); }, 0, 0, 0, View::NO_ICON, 0, 8},
        RecordCase{"unknownVersion",
                   [] {
                       Buffer buffer = Current();
                       // Nothing of the current record stays: the buffer holds just the unknown
                       // version and a zero word, and the result must equal that of an empty
                       // record.
                       buffer.ClearContent();
                       buffer << uint32_t{812300};
                       buffer << uint32_t{0};
                       return buffer;
                   },
                   0, 0, 0, View::NO_ICON, 0, 8},
        RecordCase{"menuTooDeep",
                   [] {
                       View::Config_t config = Settings();
                       CW::MenuAndToolBar::MenuEntry chain;
                       // Each pass wraps the chain in a new parent, and `<=` makes one pass more
                       // than the limit. With a limit of 3 there would be four wraps around the
                       // first entry, so five nested levels. Just the menu is expected to be lost;
                       // toolbar, title, icon, scrolling and box must still be read.
                       for (uint32_t level = 0; level <= CW::MenuAndToolBar::MenuEntry::MaxStoredDepth; ++level) {
                           CW::MenuAndToolBar::MenuEntry parent;
                           parent.AppendChild(chain);
                           chain = parent;
                       }
                       config.menu = chain;
                       Buffer buffer(100u);
                       View::WriteConfiguration(buffer, config, BoxRecord(4));
                       return buffer;
                   },
                   0, 1, 1, 12, View::SCROLLING_OFF, 4},
        RecordCase{"cutBeforeItsScrollingWord",
                   [] {
                       const Buffer whole = Current();
                       Buffer cut(100u);
                       // Drops the final four bytes, so the version announces a scrolling word
                       // that isn't there. Scrolling is expected to be 0 and the other fields to
                       // be kept.
                       cut.PushPod(whole.GetSize() - 4, whole.GetDataPtr());
                       return cut;
                   },
                   1, 1, 1, 12, 0, 4}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(ViewRecordDamage, ADamagedTitleArrayRaisesTheArraysError)
{
    Buffer buffer(100u);
    // Menu and toolbar are valid and empty, so that reading gets as far as the title.
    buffer << View::VERSION;
    WriteNested(buffer, CW::MenuAndToolBar::MenuEntry().Serialise());
    WriteNested(buffer, CW::MenuAndToolBar::Toolbar().Serialise());
    // Stands where the title array begins: 2 is refused as its version, and the zero after it is
    // never accepted as a count. Unlike an unknown version of the whole record, this must raise
    // instead of giving defaults.
    buffer << uint32_t{2} << uint32_t{0};
    View::Config_t config;
    CW::BaseBoxSizer::Configuration_t box;
    // Caught by hand because the function name and description are checked too. An exception of
    // another type leaves the block and fails the test.
    try {
        View::GetConfiguration(buffer, config, box);
        ADD_FAILURE() << "accepted";
    } catch (const DeserialiseError& e) {
        EXPECT_EQ(S(e.GetFunctionName()), "Deserialise");
        EXPECT_EQ(S(e.GetDescription()), "Invalid version");
    }
}

// --- descriptions -----------------------------------------------------------------------------

const CW::NormalEntryType kNamed = CW::NormalEntryType::From(-201);
const CW::NormalEntryType kContainer = CW::NormalEntryType::From(-202);
// Registered below without a description function. It must give the same result as a kind that was
// never registered, such as -250 in the ordering test.
const CW::SpecialEntryType kUndescribed = CW::SpecialEntryType::From(-203);
const CW::TableLinkEntryType kLink = CW::TableLinkEntryType::From(-204);

// An entry described as its name.
void DescribeNamed(const CW::HtmlGeneratorGuiElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
{
    // Storing the record in `generated` matters beyond this entry: a later child without a
    // description prints the record left there.
    generated.elementConfiguration = CW::Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"entry\":\"%s\"}", generated.elementConfiguration.name.GetCString());
    generated.html.Append("<i>%s</i>", generated.elementConfiguration.name.GetCString());
}

// A window container: describes the window type its name gives, as its own content.
void DescribeContainer(const CW::HtmlGeneratorGuiElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
{
    // The record stays local, so the container itself doesn't replace the one kept in `generated`.
    // Its name has to be a number: "34" describes window 34, and std::stoi throws on text without
    // leading digits.
    const CW::Element::ElementConfiguration_t record = CW::Element::ParseElementConfiguration(data.configuration);
    generated.json << "{\"container\":";
    // Writes into the same `generated`, so the nested JSON lands between the two pieces of this
    // object, and the nested HTML lands at the container's place.
    View::GenerateHtml(CW::WindowId::From(std::stoi(S(record.name))), generated);
    generated.json << "}";
}

// The HTML is the same for every link; just the JSON carries the name.
void DescribeLink(const CW::HtmlGeneratorTableLinkElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
{
    generated.elementConfiguration = CW::Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"link\":\"%s\"}", generated.elementConfiguration.name.GetCString());
    generated.html << "<a/>";
}

// Runs descriptions against a database with the test kinds registered. Descriptions made through
// Describe share one `global`, so what one of them sets there is still present for the next.
class ViewDescription : public FacadeTest {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so its environment exists for as long as
        // the catalogue and the handlers are in use.
        FacadeTest::SetUp();
        testcatalogue::InstallFrenchCatalogue();
        // As a plug-in does: the kinds are added once the built-in ones are in place.
        CW::ConfigurableWindow::RegisterNormalGuiHandler(kNamed, {}, {}, MyString("Nom"), nullptr, &DescribeNamed);
        CW::ConfigurableWindow::RegisterNormalGuiHandler(kContainer, {}, {}, MyString("Fenetre"), nullptr,
                                                         &DescribeContainer);
        // Both function arguments are null, which makes this kind take the path for unsupported
        // elements.
        CW::ConfigurableWindow::RegisterSpecialGuiHandler(kUndescribed, {}, MyString("Special"), nullptr, nullptr,
                                                          false);
        CW::ConfigurableWindow::RegisterTableLinkHandler(kLink, nullptr, &DescribeLink);
    }
    void TearDown() override
    {
        // The translations object is global to the process and owned by wxWidgets; setting null
        // removes it, so the catalogue doesn't reach later tests.
        wxTranslations::Set(nullptr);
        FacadeTest::TearDown();
    }

    // JSON and HTML of window `id` described alone.
    std::pair<std::string, std::string> Describe(int32_t id)
    {
        // The output is new for each call, so two calls can be compared without text from the
        // first, although `global` is kept.
        CW::HtmlGeneratorGeneratedData_t generated(global);
        View::GenerateHtml(CW::WindowId::From(id), generated);
        return {S(generated.json), S(generated.html)};
    }

    // Expected JSON of an element record with this name and defaults elsewhere. It comes from the
    // converter itself, so the tests built on it check where the element appears, not how its
    // fields are spelt.
    static std::string Element(const char* name)
    {
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ElementRecord(name))));
    }
    static std::string Id(const DbId& view)
    {
        return S(CW::HtmlGeneratorExportId(ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(view)));
    }
    // The frame's opening up to its children, for a type "Patient" of window `id` on table 3.
    static std::string Frame(const DbId& view, const char* name, int32_t id, int32_t orientation,
                             const std::string& title = "{\"entries\":[]}")
    {
        // Table, search flag, empty menu and row lists are fixed, so just types and views stored
        // that way match. The text stops inside the open children array: the caller adds the
        // children, then "]}" to end the frame and another "]}" to end the window.
        return "{\"id\":\"" + Id(view) + "\",\"element\":" + Element(name) +
               ",\"config\":{\"is_for_search\":false,\"window_id\":" + std::to_string(id) +
               ",\"table_id\":3,\"name\":\"UGF0aWVudA==\",\"menu\":null,\"title\":" + title +
               ",\"orientation\":" + std::to_string(orientation) +
               ",\"flexible_rows\":[],\"flexible_rows_prop\":[]},\"children\":[";
    }

    CW::HtmlGeneratorGlobalData_t global;
};

const std::string kOpen =
    "<table class='base_box_sizer selected_entry_window' style='height:100%;width:100%;'><tr "
    "style='height:100%;width:100%;'><td style='height:100%;width:100%;'>\n";
// The break after a described child when the orientation is 8, the default of the stored views.
const std::string kRow = "</td></tr>\n<tr style='height:100%;width:100%;'><td style='height:100%;width:100%;'>\n";
// The break used instead when the orientation is 4.
const std::string kCell = "</td>\n<td style='height:100%;width:100%;'>\n";
const std::string kClose = "</td></tr></table>\n";
const std::string kWindow = "{\"type\":\"selected-entry-window\",\"selector\":null,\"frames\":[";

TEST_F(ViewDescription, AnUnknownWindowTypeRaisesAndWritesNothing)
{
    CW::HtmlGeneratorGeneratedData_t generated(global);
    // Text written beforehand shows both that nothing was added and that nothing already there was
    // erased.
    generated.json << "kept";
    EXPECT_THROW(View::GenerateHtml(CW::WindowId::From(77), generated), MyException);
    EXPECT_EQ(S(generated.json), "kept");
    EXPECT_EQ(S(generated.html), "");
}

// SQLite itself is out of every transaction: a plain "BEGIN" is accepted.
void ExpectNoTransactionOpen()
{
    SQLiteDataBase& cache = LocalCacheDatabase();
    // SQLite refuses BEGIN while a transaction is open, so its success proves that none is.
    EXPECT_NO_THROW(cache.Execute("BEGIN"));
    // Ends the probe's own transaction, which would otherwise make the next BEGIN fail.
    cache.Execute("ROLLBACK");
}

TEST_F(ViewDescription, AFailedDescriptionLeavesNoTransactionOpen)
{
    CW::HtmlGeneratorGeneratedData_t generated(global);
    // Window 78 has no stored type, so the call leaves by an exception, and whatever it opened for
    // reading must be closed on that path too.
    EXPECT_THROW(View::GenerateHtml(CW::WindowId::From(78), generated), MyException);
    ExpectNoTransactionOpen();
}

// A description started inside the caller's write transaction reads its rows not yet
// committed, and leaves the transaction open and uncommitted.
TEST_F(ViewDescription, InsideAnOpenTransactionTheDescriptionSeesItsRowsAndLeavesItOpen)
{
    StoreType(34, "Patient", 3);
    const DbId view = StoreView(34, ViewBlob("vue", View::Config_t()));
    StoreEntry(view, kTop, kNamed, 1, ElementRecord("a"));
    // Confirms that the type, the view and entry "a" are already committed, so the rollback below
    // can remove just "b".
    ExpectNoTransactionOpen();

    ConfigurableWindowGUIEntryAccess::BeginTransaction();
    StoreEntry(view, kTop, kNamed, 2, ElementRecord("b"));
    EXPECT_EQ(Describe(34).first, kWindow + Frame(view, "vue", 34, 8) + "{\"entry\":\"a\"},{\"entry\":\"b\"}]}]}");
    // The description must neither commit nor roll back a transaction that it didn't begin.
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess::IsInTransaction());
    ConfigurableWindowGUIEntryAccess::RollbackTransaction();
    // "b" is gone after the rollback, which proves that the description hadn't committed it.
    EXPECT_EQ(Describe(34).first, kWindow + Frame(view, "vue", 34, 8) + "{\"entry\":\"a\"}]}]}");
    ExpectNoTransactionOpen();
}

TEST_F(ViewDescription, ATypeWithoutViewsAndAViewWithoutChildren)
{
    StoreType(30, "Patient", 3);
    // Without views the frames array is closed empty and no HTML is written; a view without
    // children still gets its opening and closing table tags.
    EXPECT_EQ(Describe(30), std::make_pair(kWindow + "]}", std::string()));

    const DbId view = StoreView(30, ViewBlob("vue", View::Config_t()));
    EXPECT_EQ(Describe(30), std::make_pair(kWindow + Frame(view, "vue", 30, 8) + "]}]}", kOpen + kClose));
    // Describing the window leaves the type's main table in the shared data.
    EXPECT_EQ(global.tableId.Val(), 3);
}

TEST_F(ViewDescription, ChildrenOfAllFamiliesComeInDisplayOrderEachFollowedByItsBreak)
{
    StoreType(31, "Patient", 3);
    View::Config_t config;
    config.title.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText(MyString("Dossier")));
    const DbId view = StoreView(31, ViewBlob("vue", config, 4));
    // Rows are stored with orders 5, 1, 3, 2 and 4 across four tables, so the expected sequence
    // can come neither from insertion nor from reading one family after another.
    StoreEntry(view, kTop, kNamed, 5, ElementRecord("cinq"));
    StoreLink(view, kTop, kLink, 1, ElementRecord("un"));
    StoreSpecial(view, kTop, kUndescribed, 3, ElementRecord("trois"));
    const DbId box = StoreSizer(view, kTop, CW::SizerElement::BoxSizer, 2, ElementRecord("deux"));
    // Order 0 would put this entry first if it were taken for a child of the view; its parent
    // keeps it inside the box.
    StoreEntry(view, box, kNamed, 0, ElementRecord("dedans"));
    // This kind has no registration at all, while the special entry above has one without a
    // description. Both must give the same placeholder.
    StoreEntry(view, kTop, CW::NormalEntryType::From(-250), 4, ElementRecord("inconnu"));

    const auto [json, html] = Describe(31);
    // A child without description carries the element record written last: here the box's
    // own child's.
    CW::HtmlGeneratorGlobalData_t titleGlobal;
    // The title is exported with the main table known, as it is when the window itself is
    // described.
    titleGlobal.tableId = CW::TableId::From(3);
    const std::string title = S(titleGlobal.ExportStringConfiguration(config.title));
    // The box sizer's own description, written by its kind.
    CW::HtmlGeneratorGlobalData_t boxGlobal;
    CW::HtmlGeneratorGeneratedData_t boxOut(boxGlobal);
    CW::HtmlGeneratorSizerElementData_t boxData;
    boxData.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(box);
    boxData.configuration = ElementRecord("deux");
    boxData.windowEntryId = view;
    // The expected box text comes from the registered generator, run with separate shared data.
    // The comparison therefore checks where the box stands among its siblings, not the wording of
    // its description.
    CW::ConfigurableWindow::GetSizerHtmlGenerator(CW::SizerElement::BoxSizer)(boxData, boxOut);

    // The children at orders 3 and 4 follow the box, so both show "dedans"; after "cinq" they
    // would show that name. They add neither HTML nor a break, so five children give three breaks.
    EXPECT_EQ(json, kWindow + Frame(view, "vue", 31, 4, title) + "{\"link\":\"un\"}," + S(boxOut.json) +
                        ",{\"type\":\"not-supported-BaseBoxSizer\",\"element\":" + Element("dedans") +
                        ",\"config\":{},\"children\":[]}" +
                        ",{\"type\":\"not-supported-BaseBoxSizer\",\"element\":" + Element("dedans") +
                        ",\"config\":{},\"children\":[]},{\"entry\":\"cinq\"}]}]}");
    // Horizontal: a cell break after each described child, the last one too.
    EXPECT_EQ(html, kOpen + "<a/>" + kCell + S(boxOut.html) + kCell + "<i>cinq</i>" + kCell + kClose);
}

TEST_F(ViewDescription, EveryViewOfTheTypeIsAFrameAndASecondCallAppends)
{
    StoreType(32, "Patient", 3);
    const DbId first = StoreView(32, ViewBlob("une", View::Config_t()));
    StoreEntry(first, kTop, kNamed, 1, ElementRecord("a"));
    StoreEntry(first, kTop, kNamed, 2, ElementRecord("b"));
    // An empty blob can't be parsed, yet the view must still produce a frame.
    const DbId second = StoreView(32, Buffer(100u));

    CW::HtmlGeneratorGeneratedData_t generated(global);
    View::GenerateHtml(CW::WindowId::From(32), generated);
    // The same output object is used again, so the text must double. The window must also no
    // longer count as being described, or this call would give an empty frames list.
    View::GenerateHtml(CW::WindowId::From(32), generated);
    // An unreadable blob: the element's defaults and the view's.
    CW::Element::ElementConfiguration_t defaults;
    const std::string unreadable = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(defaults));
    std::string secondFrame = Frame(second, "x", 32, 8);
    // Frame can only print an element that has a name, so a placeholder "x" is used and its
    // element JSON is swapped for that of a default record.
    secondFrame.replace(secondFrame.find(Element("x")), Element("x").size(), unreadable);
    const std::string one =
        kWindow + Frame(first, "une", 32, 8) + "{\"entry\":\"a\"},{\"entry\":\"b\"}]}," + secondFrame + "]}]}";
    EXPECT_EQ(S(generated.json), one + one);
    // The row break follows the last child too, and the second view, which has no children, is
    // just an opening and a closing.
    const std::string html = kOpen + "<i>a</i>" + kRow + "<i>b</i>" + kRow + kClose + kOpen + kClose;
    EXPECT_EQ(S(generated.html), html + html);
}

TEST_F(ViewDescription, NestedWindowsAreDescribedInsideAndATypeUpItsOwnChainOnlyOnce)
{
    StoreType(33, "Patient", 3);
    StoreType(34, "Patient", 3);
    const DbId outer = StoreView(33, ViewBlob("dehors", View::Config_t()));
    const DbId inner = StoreView(34, ViewBlob("dedans", View::Config_t()));
    // The names are window ids for DescribeContainer: 33 contains 34, which contains 33 again.
    StoreEntry(outer, kTop, kContainer, 1, ElementRecord("34"));
    StoreEntry(inner, kTop, kContainer, 1, ElementRecord("33"));
    StoreEntry(inner, kTop, kNamed, 2, ElementRecord("champ"));

    const auto [json, html] = Describe(33);
    const std::string logged = ReadFileBytes(DataDir() / "exceptions.log");

    const std::string empty = "{\"type\":\"selected-entry-window\",\"selector\":null,\"frames\":[]}";
    // Traced: 33 opens its frame, its container opens 34, and the container there asks for 33,
    // which is still being described. That request gives an empty frames list, and 34 carries on
    // with "champ".
    EXPECT_EQ(json, kWindow + Frame(outer, "dehors", 33, 8) + "{\"container\":" + kWindow +
                        Frame(inner, "dedans", 34, 8) + "{\"container\":" + empty + "},{\"entry\":\"champ\"}]}]}}]}]}");
    // The repeated window is reported in the log instead of being raised, so the rest of the
    // description survives.
    EXPECT_NE(logged.find("Window 33 is nested in its own view"), std::string::npos) << logged;
    // The refused window writes no HTML, but its container still gets a break. The three breaks
    // belong to that container, to "champ" and to the container of 34 in the outer view.
    EXPECT_EQ(html, kOpen + kOpen + kRow + "<i>champ</i>" + kRow + kClose + kRow + kClose);
}

}  // namespace
