/*
 * Saves small workbooks through OpenXMLCalc::SaveToFile into a temporary folder, reads the
 * resulting zip back entry by entry and compares the XML parts with text built here. Row and Sheet
 * turn plain strings into the writer's input, while ReadPackage, Names and Part turn the file back
 * into strings. The expected parts are put together from shared head and tail strings with the
 * rows, names and numbers of the test in between. Since whole parts are compared, a change in
 * attribute order, spacing or numbering in the writer fails these tests. The last two tests cover
 * writes that fail, and look at what is left on disk.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Xml/MyTiXmlAccess.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/SystemTestSupport.h"

namespace {

using testsupport::Quoted;
using testsupport::ReadBytes;
using testsupport::RunTool;
using testsupport::TemporaryFolder;
using testsupport::WriteBytes;

// One zip entry: its stored path within the package and its unpacked bytes.
struct Entry {
    std::string name;
    std::string text;
};

// The package as the program's zip reader reads it, entry by entry in stored order.
std::vector<Entry> ReadPackage(const std::string& path) {
    std::vector<Entry> entries;
    // The path goes in as an argument of "%s", so a percent sign in the folder name is not taken
    // as a format.
    const Buffer bytes = MyFileSystemAccess::LoadFile(MyFileSystemAccess::GetFileName(MyString("%s", path.c_str())));
    MyZipUtility::ReadEntries(bytes, UINT64_MAX, [&](const MyZipUtility::EntryInfo_t& entry, Buffer& data) {
        // The text is built from pointer and size rather than as a C string, so a NUL byte that
        // slipped into a part would stay visible to the comparisons instead of cutting the text
        // short.
        entries.push_back({entry.name, std::string(reinterpret_cast<const char*>(data.GetDataPtr()), data.GetSize())});
        return true;
    });
    return entries;
}

// Keeps order and duplicates, so comparing the result with a full list also catches an extra,
// repeated or misplaced entry.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// Returns a reference into the given vector, which must outlive its use. Passing a temporary
// vector works within a single full expression, but the reference must not be kept after it. With
// duplicate names the first entry wins.
const std::string& Part(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& entry : entries)
        if (entry.name == name)
            return entry.text;
    // Static so that the reference returned for an absent entry stays valid. ADD_FAILURE marks the
    // test as failed but lets it go on, and the comparison that follows then shows this text.
    static const std::string none = "(no such entry)";
    ADD_FAILURE() << "no entry " << name;
    return none;
}

// Each cell goes through "%s" and c_str(), so percent signs are literal but a text ends at its
// first NUL. Texts with an embedded NUL need the Allocate route used in the escaping test.
MyArray<MyString> Row(const std::vector<std::string>& cells) {
    MyArray<MyString> row;
    for (const std::string& cell : cells)
        row.AddElement(MyString("%s", cell.c_str()));
    return row;
}

// Rows may differ in length and may be empty; nothing is padded, so the writer receives exactly
// the shape given.
OpenXMLCalc::Sheet_t Sheet(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    OpenXMLCalc::Sheet_t sheet;
    sheet.name = MyString("%s", name.c_str());
    for (const auto& cells : rows)
        sheet.rows.AddElement(Row(cells));
    return sheet;
}

// Must stay above the heads that are built from it: namespace-scope strings in one source file are
// initialised in the order of their definition, and a head defined earlier would copy a string not
// yet constructed.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Ends with sheetData open, so a test appends its rows and then kWorksheetTail. With no rows, the
// head directly followed by the tail is the whole part.
const std::string kWorksheetHead =
    kDeclaration +
    "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
    "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac xr xr2 xr3\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
    "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
    "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\" "
    "xmlns:xr3=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision3\"><sheetData>";
const std::string kWorksheetTail = "</sheetData></worksheet>";
// Ends with the sheets element open; each expectation adds its sheet elements and closes both
// sheets and workbook itself.
const std::string kWorkbookHead =
    kDeclaration +
    "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
    "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x15 xr xr6 xr10 xr2\" "
    "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\" "
    "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
    "xmlns:xr6=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision6\" "
    "xmlns:xr10=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision10\" "
    "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\" conformance=\"strict\"><sheets>";
// Shared by the package's _rels/.rels and the workbook's own relationships, which differ in their
// content alone.
const std::string kRelationshipsHead =
    kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// The worksheet overrides sit between the workbook's and those of docProps. An empty argument
// gives the part expected for a package without sheets.
std::string ContentTypes(const std::string& worksheetOverrides) {
    return kDeclaration +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
           worksheetOverrides +
           "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "</Types>";
}

// Numbers start at 1, as in the entry names: 2 gives /xl/worksheets/sheet2.xml. Part names here
// are absolute within the package, with a leading slash.
std::string WorksheetOverride(int n) {
    return "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(n) +
           ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
}

// The same n gives both the id and the file number, so rId2 leads to worksheets/sheet2.xml. The
// target has no leading slash because it is relative to the xl folder of the workbook. The r:id in
// the workbook part must match this id.
std::string WorksheetRelationship(int n) {
    return "<Relationship Id=\"rId" + std::to_string(n) +
           "\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" Target=\"worksheets/sheet" +
           std::to_string(n) + ".xml\"/>";
}

class OpenXMLCalcTest : public testing::Test {
protected:
    // Returns the full path for reading the file back. With the default name, a second call in the
    // same test writes over the first file, which the replacement test relies on.
    std::string Save(const MyArray<OpenXMLCalc::Sheet_t>& sheets, const std::string& name = "out.xlsx") {
        OpenXMLCalc::SaveToFile(folder.File(name), sheets);
        return folder / name;
    }
    // GoogleTest builds a new fixture object for each test, so tests do not see each other's
    // out.xlsx.
    TemporaryFolder folder;
};

TEST_F(OpenXMLCalcTest, TwoSheetsGiveTheWholePackageInOrderWithExactParts) {
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    // The rows have two and three cells on purpose: the shorter one must come out without a filler
    // cell.
    sheets.AddElement(Sheet("Patients", {{"Nom", "Age"}, {"Dupont", "12,5", "2024-01-31"}}));
    sheets.AddElement(Sheet("Second", {{"x"}}));
    // Taken right around the save, so that the time stamp in docProps/core.xml can be bounded from
    // both sides.
    const std::time_t before = std::time(nullptr);
    const std::string path = Save(sheets);
    const std::time_t after = std::time(nullptr);

    const std::vector<Entry> entries = ReadPackage(path);
    // The sheets' entries lie between docProps/core.xml and xl/workbook.xml, so each added sheet
    // shifts the last two entries by one place.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                                         "docProps/core.xml", "xl/worksheets/sheet1.xml",
                                                         "xl/worksheets/sheet2.xml", "xl/workbook.xml",
                                                         "xl/_rels/workbook.xml.rels"}));
    EXPECT_EQ(Part(entries, "[Content_Types].xml"), ContentTypes(WorksheetOverride(1) + WorksheetOverride(2)));
    // Ids run 3, 2, 1 here, and since the text is compared whole, this order is part of the
    // expectation.
    EXPECT_EQ(Part(entries, "_rels/.rels"),
              kRelationshipsHead +
                  "<Relationship Id=\"rId3\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties\" Target=\"docProps/app.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                  "<Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>");
    EXPECT_EQ(Part(entries, "docProps/app.xml"),
              kDeclaration +
                  "<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/extendedProperties\" "
                  "xmlns:vt=\"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes\">"
                  "<Application>Zorvane</Application><AppVersion>1.0</AppVersion></Properties>");
    // Numbers and dates are text cells holding the caller's text.
    EXPECT_EQ(Part(entries, "xl/worksheets/sheet1.xml"),
              kWorksheetHead +
                  "<row><c t=\"str\"><v>Nom</v></c><c t=\"str\"><v>Age</v></c></row>"
                  "<row><c t=\"str\"><v>Dupont</v></c><c t=\"str\"><v>12,5</v></c><c t=\"str\"><v>2024-01-31</v></c></row>" +
                  kWorksheetTail);
    EXPECT_EQ(Part(entries, "xl/worksheets/sheet2.xml"), kWorksheetHead + "<row><c t=\"str\"><v>x</v></c></row>" + kWorksheetTail);
    EXPECT_EQ(Part(entries, "xl/workbook.xml"),
              kWorkbookHead +
                  "<sheet name=\"Patients\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/>"
                  "</sheets></workbook>");
    EXPECT_EQ(Part(entries, "xl/_rels/workbook.xml.rels"),
              kRelationshipsHead + WorksheetRelationship(1) + WorksheetRelationship(2) + "</Relationships>");

    // Both times are the UTC time of the call.
    const std::string& core = Part(entries, "docProps/core.xml");
    // The question marks of the XML declaration are escaped because they are quantifiers in a
    // regex. The groups leave out the closing Z, so a captured time is just the part that strptime
    // reads below.
    const std::regex shape(
        "<\\?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"\\?>\n"
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dc:creator>Zorvane</dc:creator><cp:lastModifiedBy>Zorvane</cp:lastModifiedBy>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)Z</dcterms:created>"
        "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)Z</dcterms:modified>"
        "</cp:coreProperties>");
    std::smatch match;
    // ASSERT rather than EXPECT, since the groups read next mean nothing without a match. The
    // match holds iterators into core, which itself refers into entries, so both must stay alive
    // and unchanged.
    ASSERT_TRUE(std::regex_match(core, match, shape)) << core;
    std::tm stamp{};
    ASSERT_NE(strptime(match[1].str().c_str(), "%Y-%m-%dT%H:%M:%S", &stamp), nullptr);
    // timegm takes the fields as UTC; mktime would shift them by the machine's time zone and break
    // the bounds outside UTC.
    const std::time_t written = timegm(&stamp);
    // Both bounds are inclusive because the stamp has whole seconds: a save within one second
    // gives before, written and after the same value.
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);

    for (const Entry& entry : entries) {
        TiXmlDocument document;
        EXPECT_TRUE(MyTiXmlAccess::Parse(document, entry.text.data(), entry.text.size())) << entry.name;
    }
    std::string report;
    // unzip -t unpacks every entry and checks its CRC, so the archive is judged by a tool other
    // than the program's own reader. Its output is shown if the exit status is not 0.
    EXPECT_EQ(RunTool("unzip -t " + Quoted(path), &report), 0) << report;
}

// An empty array is valid input: the worksheet entries, their overrides and their relationships
// drop out, and the sheets element stays, empty.
TEST_F(OpenXMLCalcTest, NoSheetsGiveACompletePackageWithoutWorksheets) {
    const std::vector<Entry> entries = ReadPackage(Save(MyArray<OpenXMLCalc::Sheet_t>()));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                                         "docProps/core.xml", "xl/workbook.xml",
                                                         "xl/_rels/workbook.xml.rels"}));
    EXPECT_EQ(Part(entries, "[Content_Types].xml"), ContentTypes(""));
    EXPECT_EQ(Part(entries, "xl/workbook.xml"), kWorkbookHead + "</sheets></workbook>");
    EXPECT_EQ(Part(entries, "xl/_rels/workbook.xml.rels"), kRelationshipsHead + "</Relationships>");
}

TEST_F(OpenXMLCalcTest, EmptySheetsRowsAndCellsAreWrittenAsTheyAre) {
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    sheets.AddElement(Sheet("", {}));
    // The first row has no cells and must still give a row element, or the later rows would move
    // up by one. Likewise the empty middle cell keeps its c element: cells carry no reference, so
    // their place in the row is their column, and without it "c" would land in the second column.
    sheets.AddElement(Sheet("", {{}, {"a", "", "c"}, {"d"}}));
    const std::vector<Entry> entries = ReadPackage(Save(sheets));
    EXPECT_EQ(Part(entries, "xl/worksheets/sheet1.xml"), kWorksheetHead + kWorksheetTail);
    EXPECT_EQ(Part(entries, "xl/worksheets/sheet2.xml"),
              kWorksheetHead +
                  "<row></row><row><c t=\"str\"><v>a</v></c><c t=\"str\"><v></v></c><c t=\"str\"><v>c</v></c></row>"
                  "<row><c t=\"str\"><v>d</v></c></row>" +
                  kWorksheetTail);
    // Empty and duplicate names pass without a test.
    EXPECT_EQ(Part(entries, "xl/workbook.xml"),
              kWorkbookHead + "<sheet name=\"\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
}

// Runs each text through both places where the writer puts caller text: element content, as a
// cell, and an attribute value, as a sheet name. One expected string serves both, so quotes are
// escaped in cells too.
TEST_F(OpenXMLCalcTest, TextsAreEscapedAndConvertedToUtf8) {
    struct Case {
        std::string text;      // Windows-1252
        std::string expected;  // in the part, UTF-8
    };
    // Input that already looks escaped is escaped again, so "&amp;" reads back as typed. Byte E9
    // becomes C3 A9 and byte 80, the euro sign, becomes E2 82 AC. Tab, line feed and carriage
    // return pass unchanged, while the other control characters, which XML 1.0 forbids, become
    // "?". The sizeof form keeps the NUL inside the text, 14 bytes in all, where a plain literal
    // would end after "nul". The last text shows that a long name with special characters is
    // neither cut nor altered.
    const std::vector<Case> cases = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {"&amp;", "&amp;amp;"},
        {"x > \"y\"", "x &gt; &quot;y&quot;"},
        {"\xE9t\xE9 \x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0bell\x07 esc\x1B", sizeof "nul\0bell\x07 esc\x1B" - 1), "nul?bell? esc?"},
        {"Sheet/[1]: a name longer than thirty-one characters", "Sheet/[1]: a name longer than thirty-one characters"},
    };
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    OpenXMLCalc::Sheet_t sheet;
    std::string expectedCells, expectedNames;
    for (size_t i = 0; i < cases.size(); ++i) {
        MyString text;
        // Filled byte by byte because formatting with "%s" would stop at the embedded NUL. The
        // terminator goes at index size, just past the text.
        char* bytes = text.Allocate(static_cast<uint32_t>(cases[i].text.size()));
        std::copy(cases[i].text.begin(), cases[i].text.end(), bytes);
        bytes[cases[i].text.size()] = '\0';
        MyArray<MyString> row;
        row.AddElement(text);
        sheet.rows.AddElement(row);
        expectedCells += "<row><c t=\"str\"><v>" + cases[i].expected + "</v></c></row>";
        // A sheet with a name and no rows, so that this text appears in the workbook part alone.
        OpenXMLCalc::Sheet_t named;
        named.name = text;
        sheets.AddElement(named);
        expectedNames += "<sheet name=\"" + cases[i].expected + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
                         std::to_string(i + 1) + "\"/>";
    }
    // The caller's texts are not changed.
    const MyString before = sheet.rows.GetElement(0).GetElement(0);
    // Inserted in front, the sheet holding all the rows becomes sheet1.xml, and the seven named
    // sheets become numbers 2 to 8. Its own name was never set, hence the empty name expected
    // first.
    sheets.InsertElement(sheet, 0);
    const std::vector<Entry> entries = ReadPackage(Save(sheets));
    EXPECT_EQ(Part(entries, "xl/worksheets/sheet1.xml"), kWorksheetHead + expectedCells + kWorksheetTail);
    const std::string& workbook = Part(entries, "xl/workbook.xml");
    const std::string firstSheet = "<sheet name=\"\" sheetId=\"1\" r:id=\"rId1\"/>";
    EXPECT_NE(workbook.find(firstSheet), std::string::npos);
    EXPECT_EQ(sheet.rows.GetElement(0).GetElement(0), before);
    // A raw control character or a bare ampersand would make a part ill-formed, so parsing checks
    // the escaping independently of the expected strings.
    for (const Entry& entry : entries) {
        TiXmlDocument document;
        EXPECT_TRUE(MyTiXmlAccess::Parse(document, entry.text.data(), entry.text.size())) << entry.name;
    }
    // Sheet names shifted by one: the rows sheet came first.
    std::string shifted;
    // Index 0 gives sheetId 2 and rId2, and index 6 gives 8.
    for (size_t i = 0; i < cases.size(); ++i)
        shifted += "<sheet name=\"" + cases[i].expected + "\" sheetId=\"" + std::to_string(i + 2) + "\" r:id=\"rId" +
                   std::to_string(i + 2) + "\"/>";
    EXPECT_EQ(workbook, kWorkbookHead + firstSheet + shifted + "</sheets></workbook>");
}

TEST_F(OpenXMLCalcTest, AnExistingFileIsReplacedOnlyByAWholePackage) {
    const std::string path = folder / "out.xlsx";
    // Not a zip at all, so reading the package back succeeds only if the old content is gone
    // entirely.
    WriteBytes(path, "old content");
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    sheets.AddElement(Sheet("S", {{"new"}}));
    Save(sheets);
    EXPECT_EQ(Part(ReadPackage(path), "xl/worksheets/sheet1.xml"), kWorksheetHead + "<row><c t=\"str\"><v>new</v></c></row>" + kWorksheetTail);

    // A write that fails part-way (a full disk) leaves the earlier file and no stray one.
    const std::string earlier = ReadBytes(path);
    MyArray<MyString> big;
    // The number changes from cell to cell, up to 1999 * 7919 = 15830081, which fits an int.
    // Varying text keeps the package well above the size limit set below even when compressed; if
    // it fitted, the save would succeed and the test would prove nothing.
    for (int i = 0; i < 2000; ++i)
        big.AddElement(MyString("cell %d of a sheet that does not fit in the space left on the disk", i * 7919));
    OpenXMLCalc::Sheet_t large;
    large.name = "L";
    for (int i = 0; i < 10; ++i)
        large.rows.AddElement(big);
    sheets.AddElement(large);
    {
        // The limit of 8192 bytes is confined to this block, so that the reading and the listing
        // afterwards run without it.
        FileSizeLimit full(8 * 1024);
        EXPECT_THROW(Save(sheets), MyFileSystemAccess::InternalError);
    }
    // Compared byte for byte with the package saved before, not just checked for existence.
    EXPECT_EQ(ReadBytes(path), earlier);
    std::string listing;
    // The -A option lists names that start with a dot as well, so a leftover temporary file would
    // show up even if hidden.
    RunTool("ls -A " + Quoted(folder.Path()), &listing);
    EXPECT_EQ(listing, "out.xlsx\n");
}

TEST_F(OpenXMLCalcTest, AMissingFolderRaisesAndWritesNothing) {
    MyArray<OpenXMLCalc::Sheet_t> sheets;
    sheets.AddElement(Sheet("S", {{"a"}}));
    // Built by hand, file name first and folder second, because the fixture's folder exists and
    // this case needs one that does not.
    const MyFileSystemAccess::FileName_t target{"out.xlsx", MyString("%s/missing", folder.Path().c_str())};
    // A try block instead of EXPECT_THROW, as the message is checked too. FAIL leaves the test if
    // the save returns normally; an exception of an unrelated type is not caught here and
    // GoogleTest reports it as a failure.
    try {
        OpenXMLCalc::SaveToFile(target, sheets);
        FAIL() << "no exception";
    } catch (const MyFileSystemAccess::InternalError& error) {
        EXPECT_STREQ(error.GetDescription().GetCString(),
                     MyString("Unable to write the file %s/missing/out.xlsx", folder.Path().c_str()).GetCString());
    }
    // The writer must not create the folder on its own before it raises.
    EXPECT_FALSE(PathExists(folder / "missing"));
}

}  // namespace
