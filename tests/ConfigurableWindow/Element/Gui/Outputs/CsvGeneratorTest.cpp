// The CSV generator: its file byte for byte, its guards (nothing ticked, a failing write), the
// configuration it keeps or drops, and its two JSON descriptions.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/Outputs/OutputElementTestSupport.h"
#include "tests/Utilities/TestFolders.h"

namespace {

namespace CW = ConfigurableWindow;
using entrytest::S;
using entrytest::Slot;

// The selection of `slots` on `table`, each titled by its label.
CW::GridCellFieldsSelector::DatabaseValue_t CsvFields(const std::vector<Slot>& slots,
                                                      const CW::TableId& table = entrytest::kCards)
{
    // Fields and names are parallel lists: the name at index i titles the field at index i, so
    // both must grow in the same pass.
    CW::GridCellFieldsSelector::DatabaseValue_t selection(table);
    for (const Slot& slot : slots) {
        selection.fields.AddElement(entrytest::FieldOf(slot));
        selection.names.AddElement(MyString("%s", slot.label));
    }
    return selection;
}

// The element's own section for `selection`, behind `marker`.
Buffer CsvSection(const CW::GridCellFieldsSelector::DatabaseValue_t& selection,
                  uint32_t marker = CW::CsvGenerator::CONFIGURATION_MARKER)
{
    // The marker goes first and the selection after it; the test that reads a stored section back
    // takes them in this same order.
    Buffer section(100u);
    section << marker;
    selection.Serialise(section);
    return section;
}

// Binary mode keeps each line feed as written, so a comparison covers the exact bytes. A file that
// can't be opened gives an empty string, which no expected content here equals, since even an
// export without rows has a header.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test stores one generator row, opens the window on it, feeds result rows by hand through
// OnListResultRefreshed and presses the real button. The dialogs are answered by hooks, and the
// file written in the test's own folder is compared whole.
class CsvGeneratorTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        entrytest::EntryTest::SetUp();
        // The program-wide registries are emptied between tests.
        CW::CsvGenerator::Register();
        folder = testfolders::Make("csvgen").string();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // The file has to go first, since rmdir removes only an empty folder. A test that never
        // exported has no such file, and the failed remove is ignored.
        std::remove((folder + "/out.csv").c_str());
        rmdir(folder.c_str());
        entrytest::EntryTest::TearDown();
    }

    // Opens the ordinary window on the card with one CSV generator holding `own`.
    CW::CsvGenerator* OpenWith(const Buffer& own)
    {
        // The first call inserts a row, because entryRow is still NEW_ID, and keeps its id; a
        // later call in the same test rewrites that row's data. The view therefore holds one
        // generator however many configurations a test tries, which Only relies on.
        entryRow = outputtest::AddSpecialRow(ordinaryView, CW::CsvGenerator::TYPE, "Export", own, entryRow);
        if (Open(entrytest::kOrdinary, card) == nullptr)
            return nullptr;
        return Only<CW::CsvGenerator>();
    }

    // Presses "Exporter" as the toolkit does.
    static void Press(CW::CsvGenerator& element)
    {
        wxWindow* button = element.GetExportButton();
        // The event carries the button's id and object so that handlers bound either way find it.
        // ProcessWindowEvent runs them before it returns, so any modal dialog opens inside this
        // call and must already have its answer prepared.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // Exports to `path` through the save dialog; the message boxes shown, in order.
    std::vector<std::string> ExportTo(CW::CsvGenerator& element, const std::string& path)
    {
        std::vector<std::string> messages;
        // The expectations are met in order: the file dialog first, then one message box.
        // wxTEST_DIALOG reports a failure if an expected dialog doesn't come or if a further one
        // does, so this helper suits only exports that get as far as the file dialog.
        wxTEST_DIALOG(Press(element), guitest::ChooseFile(path), dialoganswers::Answer(wxID_OK, &messages));
        return messages;
    }

    // A value-list identity as a result row holds it: "bv|cid|ceid".
    static std::string RowId(const DbId& id)
    {
        // The order matters, as the export looks the value up by this text: backup version 0,
        // client 2 and local id 7 give "0|2|7".
        return std::to_string(id.GetBackupVersion()) + "|" + std::to_string(id.GetClientID()) + "|" +
               std::to_string(id.GetLocalId());
    }

    // Works from the stored row and not from the open element, so it can be called with the window
    // closed and sees only what has been saved.
    std::string Describe() const { return outputtest::DescribeSpecial(&CW::CsvGenerator::ExportToJson, entryRow); }

    std::string folder;
    // NEW_ID stands for "no row yet" and makes the first OpenWith insert one.
    DbId entryRow = DbId(DbId::NEW_ID);
};

// The first cell is the result row's own id and is not exported, so a row for three fields has
// four cells, the fields following in selection order.
MyArray<MyString> CsvRow(const std::vector<std::string>& cells)
{
    // The "%s" format keeps a percent sign in a cell from being read as a format directive.
    MyArray<MyString> row;
    for (const std::string& cell : cells)
        row.AddElement(MyString("%s", cell.c_str()));
    return row;
}

TEST(CsvGeneratorQuoting, EachCellIsQuotedAndInnerQuotesDoubled)
{
    // The outer quotes are added after the inner ones are doubled: a value of two quotes becomes
    // four, then six with the enclosing pair. An empty value still gives a pair of quotes, and a
    // backslash is left alone because only the quote is escaped.
    const struct {
        const char* value;
        const char* cell;
    } cases[] = {
        {"Dupont", "\"Dupont\""},
        {"", "\"\""},
        {"5\" disk", "\"5\"\" disk\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"a;b\nc", "\"a;b\nc\""},  // separators and line breaks stay inside the quotes
        {"back\\slash", "\"back\\slash\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(CW::CsvGenerator::QuoteValue(MyString("%s", c.value))), c.cell) << c.value;
}

TEST_F(CsvGeneratorTest, TheFileHoldsTheHeaderAndOneLinePerRowWithoutTrailingLineFeed)
{
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kName, entrytest::kSex, entrytest::kBool})));
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetCheckBoxes().GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(element->GetCheckBoxes().GetElement(i)->GetValue());
    const std::string path = folder + "/out.csv";

    // One element serves all the cases, so they also show that a refresh replaces the earlier rows
    // and that an export overwrites the file: the third case writes one data line although the
    // second had two rows. Unticking drops a field's title along with its cells, and the remaining
    // cells keep their own columns.
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        std::vector<bool> ticked;
        std::string file;
    } cases[] = {
        {"no rows: the header alone", {}, {true, true, true}, "\"Nom\";\"Sexe\";\"Actif\""},
        {"two rows, labels and booleans displayed",
         {{"1", "Dupont", RowId(male), "1"}, {"2", "Jean \"J\"", RowId(female), "0"}},
         {true, true, true},
         "\"Nom\";\"Sexe\";\"Actif\"\n\"Dupont\";\"Homme\";\"oui\"\n\"Jean \"\"J\"\"\";\"Femme\";\"non\""},
        {"an unticked field is left out", {{"1", "Dupont", RowId(male), "1"}}, {true, false, true},
         "\"Nom\";\"Actif\"\n\"Dupont\";\"oui\""},
        {"a value missing from the value list gives an empty cell", {{"1", "Dupont", "987654", "1"}},
         {false, true, false}, "\"Sexe\"\n\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MyArray<MyArray<MyString>> rows;
        for (const auto& r : c.rows)
            rows.AddElement(CsvRow(r));
        element->OnListResultRefreshed(rows);
        // Ticks persist from one case to the next, so all three boxes are set each time, including
        // those that stay ticked.
        for (uint32_t i = 0; i < 3; ++i)
            element->GetCheckBoxes().GetElement(i)->SetValue(c.ticked[i]);
        const std::vector<std::string> messages = ExportTo(*element, path);
        EXPECT_EQ(messages, std::vector<std::string>{"Le fichier a ete correctement genere !"});
        EXPECT_EQ(ReadWhole(path), c.file);
    }
}

TEST_F(CsvGeneratorTest, AValueAddedToTheListAfterOpeningIsLabelledAtExport)
{
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kSex})));
    ASSERT_NE(element, nullptr);
    // The value is saved while the window is already open, so a list of labels loaded only at
    // opening would lack it and the cell would come out empty.
    ConfigurableWindowTableContentAccess value;
    // Table, sub-table and index together name the value list that the field reads; they must
    // match the slot's for the lookup to find the new value.
    value.SetTableId(entrytest::kCards);
    value.SetSubTableId(entrytest::kSex.Sub());
    value.SetSubTableIndex(entrytest::kSex.Index());
    value.SetName(MyString("Inconnu"));
    value.SetValue(MyString("Inconnu"));
    value.SetDisplayOrder(Int32(9));
    value.Save(true);
    MyArray<MyArray<MyString>> rows;
    // The cell holds the value's foreign key in its three-part form, built from the id that Save
    // has just given, and not the label.
    rows.AddElement(CsvRow({"1", RowId(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
                                  value.GetConfigurableWindowTableContentID()))}));
    element->OnListResultRefreshed(rows);
    ExportTo(*element, folder + "/out.csv");
    EXPECT_EQ(ReadWhole(folder + "/out.csv"), "\"Sexe\"\n\"Inconnu\"");
}

// A peer's date and hour that no reader reads, in two rows of the list: each export writes them
// as stored and logs each bad text once, however many cells hold it.
TEST_F(CsvGeneratorTest, AnUnreadableDateOrHourIsWrittenAsStoredAndLoggedOncePerExport)
{
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kDate, entrytest::kHour})));
    ASSERT_NE(element, nullptr);
    MyArray<MyArray<MyString>> rows;
    rows.AddElement(CsvRow({"1", "pas une date", "midi"}));
    rows.AddElement(CsvRow({"2", "2024-06-01", "18:00:00"}));
    rows.AddElement(CsvRow({"3", "pas une date", "midi"}));
    element->OnListResultRefreshed(rows);
    const std::string path = folder + "/out.csv";
    // The log accumulates over both passes, so the expected count equals the pass number. Each bad
    // text is in two rows: logging per cell would give 2 then 4, and logging once per element
    // would stay at 1 on the second pass.
    for (size_t pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ExportTo(*element, path);
        // The middle row shows that readable values are still reformatted between two bad ones:
        // 2024-06-01 becomes 01-06-2024 and 18:00:00 becomes 18h00.
        EXPECT_EQ(ReadWhole(path), "\"Date\";\"Heure\"\n\"pas une date\";\"midi\"\n\"01-06-2024\";\"18h00\"\n"
                                   "\"pas une date\";\"midi\"");
        const std::string logged = ReadFileBytes(DataDir() / "exceptions.log");
        for (const char* text : {"invalid format : pas une date", "invalid format : midi"})
            EXPECT_EQ(CountOccurrences(logged, text), pass) << text << "\n" << logged;
    }
}

// A picture's cell is its plain-mode text; a field whose plug-in is gone its stored text.
TEST_F(CsvGeneratorTest, APictureOrAFieldOfAGoneTypeIsWrittenAsItsListShowsIt)
{
    // The raw type 502 has no plug-in to format it, yet the field keeps its title and its place
    // between the two others.
    const Slot gone{CW::Configuration::TextStorageType, 1, 6, CW::FieldType::FromRaw(502), "Disparu"};
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kPhoto, gone, entrytest::kName})));
    ASSERT_NE(element, nullptr);
    MyArray<MyArray<MyString>> rows;
    // The picture's cell is empty here but is exported as "N/A", while "zz" passes through
    // unchanged.
    rows.AddElement(CsvRow({"1", "", "zz", "Dupont"}));
    element->OnListResultRefreshed(rows);
    const std::string path = folder + "/out.csv";
    EXPECT_EQ(ExportTo(*element, path), std::vector<std::string>{"Le fichier a ete correctement genere !"});
    EXPECT_EQ(ReadWhole(path), "\"Photo\";\"Disparu\";\"Nom\"\n\"N/A\";\"zz\";\"Dupont\"");
}

TEST_F(CsvGeneratorTest, NothingTickedShowsTheMessageAndNoFileDialog)
{
    const struct {
        const char* name;
        Buffer own;
    } cases[] = {
        {"every box unticked", CsvSection(CsvFields({entrytest::kName, entrytest::kCity}))},
        {"no configuration: the button alone", Buffer(100u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CW::CsvGenerator* element = OpenWith(c.own);
        ASSERT_NE(element, nullptr);
        // The second configuration has no boxes, so this loop does nothing there and the button is
        // pressed with an empty selection.
        for (uint32_t i = 0; i < element->GetCheckBoxes().GetSize(); ++i)
            element->GetCheckBoxes().GetElement(i)->SetValue(false);
        std::vector<std::string> messages;
        // Only a message box is expected, so a file dialog opening first would fail the test.
        wxTEST_DIALOG(Press(*element), dialoganswers::Answer(wxID_OK, &messages));
        EXPECT_EQ(messages,
                  std::vector<std::string>{"Vous devez au moins selectionner un champ pour pouvoir exported un fichier !"});
        // The window is closed before the next case rewrites the row and opens it again.
        Close();
    }
}

TEST_F(CsvGeneratorTest, AFailingWriteIsReportedWithoutTheSuccessMessage)
{
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kName})));
    ASSERT_NE(element, nullptr);
    // A folder where the file is due: the dialog gives the path, creating it fails.
    const std::string path = folder + "/out.csv";
    // A directory of that name can't be opened as a file for writing, whatever the user's rights,
    // which makes the failure reproducible.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    const std::vector<std::string> messages = ExportTo(*element, path);
    // Exactly one message means that the error wasn't followed by the success text.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Unable to create the file"), std::string::npos) << messages[0];
    // The name is freed so that the second export can create a file at the very same path.
    rmdir(path.c_str());
    // The element still works.
    EXPECT_EQ(ExportTo(*element, path), std::vector<std::string>{"Le fichier a ete correctement genere !"});
    EXPECT_EQ(ReadWhole(path), "\"Nom\"");
}

TEST_F(CsvGeneratorTest, AConfigurationKeptOrDroppedOnLoadAndStoredAgain)
{
    // A section is kept or dropped as a whole. The expected number of boxes also selects the case
    // whose content is checked further: 2 for the one kept, 0 for the three dropped.
    const struct {
        const char* name;
        Buffer own;
        uint32_t boxes;
    } cases[] = {
        {"the window's table", CsvSection(CsvFields({entrytest::kName, entrytest::kCity})), 2},
        {"another table", CsvSection(CsvFields({entrytest::kName}, entrytest::kOtherTable)), 0},
        {"another marker", CsvSection(CsvFields({entrytest::kName}), 0x04D79484), 0},
        {"cut", entrytest::Cut(CsvSection(CsvFields({entrytest::kName})), 3), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CW::CsvGenerator* element = OpenWith(c.own);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetCheckBoxes().GetSize(), c.boxes);
        // Even after a drop the selection carries the window's table, not the foreign one or an
        // unset one.
        EXPECT_EQ(element->GetFieldSelection().table, entrytest::kCards);
        EXPECT_EQ(element->GetFieldSelection().fields.GetSize(), c.boxes);
        if (c.boxes == 2) {
            EXPECT_EQ(element->GetCheckBoxes().GetElement(1)->GetLabel().ToStdString(), "Ville");
            // What it stores reads back as the same selection.
            const Buffer stored = outputtest::OwnSection(*element);
            // Reading advances through the buffer, so the marker must be taken out before
            // Deserialise gets the rest. OwnSection has already put the position back to the
            // start.
            uint32_t marker = 0;
            stored >> marker;
            EXPECT_EQ(marker, CW::CsvGenerator::CONFIGURATION_MARKER);
            CW::GridCellFieldsSelector::DatabaseValue_t back;
            back.Deserialise(stored);
            EXPECT_EQ(back.fields.GetSize(), 2u);
            EXPECT_EQ(S(back.names.GetElement(0)), "Nom");
        }
        Close();
    }
}

TEST_F(CsvGeneratorTest, AParameterChangeRebuildsTheBoxesAllTicked)
{
    CW::CsvGenerator* element = OpenWith(CsvSection(CsvFields({entrytest::kName})));
    ASSERT_NE(element, nullptr);
    // The name is unticked first and then moves from index 0 to 1 in the new selection; finding it
    // ticked afterwards shows that old ticks aren't carried over.
    element->GetCheckBoxes().GetElement(0)->SetValue(false);
    CW::ViewConfigurator::ParameterValue_t value;
    value.fieldSelection = CsvFields({entrytest::kCity, entrytest::kName, entrytest::kSex});
    // An element's own parameters are numbered after the common ones, so the count of common
    // parameters is the index of the first own one.
    element->SetParameter(element->GetNbCommonParameters(), value);
    ASSERT_EQ(element->GetCheckBoxes().GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(element->GetCheckBoxes().GetElement(i)->GetValue());
    const MyArray<CW::ViewConfigurator::ParameterEntry_t> parameters = outputtest::OwnParameters(*element);
    ASSERT_EQ(parameters.GetSize(), 1u);
    EXPECT_EQ(S(parameters.GetElement(0).name), "Champs de la liste de resultat");
    EXPECT_EQ(parameters.GetElement(0).value.fieldSelection.fields.GetSize(), 3u);
}

TEST_F(CsvGeneratorTest, BothJsonDescriptions)
{
    ASSERT_NE(OpenWith(CsvSection(CsvFields({entrytest::kName, entrytest::kCity}))), nullptr);
    const std::string element = outputtest::SpecialElementJson(entryRow);
    // This object is separate from the one DescribeSpecial creates, so ExportField has to give the
    // same text for a field in both. The fields are listed in selection order, name before city.
    CW::HtmlGeneratorGlobalData_t global;
    const std::string expected = "{\"type\":\"CsvGenerator\",\"element\":" + element +
                                 ",\"config\":{\"fields\":[{\"name\":\"Tm9t\",\"field\":\"" +
                                 S(global.ExportField(entrytest::FieldOf(entrytest::kName))) +
                                 "\"},{\"name\":\"VmlsbGU=\",\"field\":\"" +
                                 S(global.ExportField(entrytest::FieldOf(entrytest::kCity))) + "\"}]},\"children\":[]}";
    EXPECT_EQ(Describe(), expected);
    Close();

    // An unusable own section still yields a description: the type gets a "not-supported-" prefix
    // and the configuration is empty, while the common element record is given as usual.
    const struct {
        const char* name;
        Buffer own;
    } unsupported[] = {
        {"no own section", Buffer(100u)},
        {"another marker", CsvSection(CsvFields({entrytest::kName}), 7)},
        {"cut", entrytest::Cut(CsvSection(CsvFields({entrytest::kName})), 2)},
    };
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.name);
        // The row is rewritten directly, since the description needs no open window. Blob puts the
        // common record back in front of the own section, which is why the element part can still
        // be read.
        ConfigurableWindowGUISpecialEntryAccess row(entryRow, false);
        row.SetDisplayData(entrytest::Blob("Export", c.own));
        row.Save(true);
        EXPECT_EQ(Describe(), "{\"type\":\"not-supported-CsvGenerator\",\"element\":" + outputtest::SpecialElementJson(entryRow) +
                                  ",\"config\":{},\"children\":[]}");
    }
}

}  // namespace
