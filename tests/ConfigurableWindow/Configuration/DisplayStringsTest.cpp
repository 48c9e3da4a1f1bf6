// The display strings of record fields on a real local cache ("Tulvo.db3" from the packaged
// script with a configured table type), under the test command's X server for formatted text
// and images.

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextbuffer.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Access = ConfigurableWindowDataAccess;
using TypeAccess = ConfigurableWindowTypeAccess;

// Passes bytes and a length instead of a format string, so percent signs and markup in test data
// arrive unchanged.
MyString Str(const std::string& text)
{
    return MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
}
// Uses the stored size instead of searching for a terminator, so comparisons cover the full text.
std::string Std(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}
SubTableId Sub(int32_t id)
{
    return SubTableId::From(id);
}
SubTableIndex Index(uint32_t i)
{
    return SubTableIndex::From(i);
}

// "Class: function: description" of the MyException `action` raises, or "none".
std::string Raised(const std::function<void()>& action)
{
    // Catches MyException alone; an exception of another type leaves this function and fails the
    // test that called it.
    try {
        action();
    } catch (const MyException& error) {
        return Std(error.GetClassName()) + ": " + Std(error.GetFunctionName()) + ": " + Std(error.GetDescription());
    }
    return "none";
}

const TableId kTable = TableId::From(40);
// Both sub-tables are writable ones, matching the two text sub-tables that SetUp stores. The
// phonetic, table and buffer banks have kMain only.
const SubTableId kMain = Sub(0);
const SubTableId kMore = Sub(1);

// The tests address these slots by number, so moving a field here means changing the indexes in
// the tests. The two table-link fields, at indexes 0 and 1, have separate value lists, which the
// value list tests depend on.
std::vector<ConfiguredTableTypes::Field> Fields()
{
    const auto& C = Configuration::TextStorageType;
    const auto& P = Configuration::PhoneticTextStorageType;
    const auto& T = Configuration::TableStorageType;
    const auto& B = Configuration::BufferStorageType;
    return {
        {C, 0, 0, "Nom", Configuration::TextFieldType},
        {C, 0, 1, "Notes", Configuration::MultilineTextFieldType},
        {C, 0, 2, "Lettre", Configuration::FormattedTextFieldType},
        {C, 0, 3, "Courriel", Configuration::EMailFieldType},
        {C, 0, 4, "Telephone", Configuration::PhoneFieldType},
        {C, 0, 5, "Fax", Configuration::FaxFieldType},
        {C, 0, 6, "Actif", Configuration::BoolFieldType},
        {C, 0, 7, "Naissance", Configuration::DateFieldType},
        {C, 0, 8, "Heure", Configuration::TimeFieldType},
        {C, 0, 9, "Deces", Configuration::OptionalDateFieldType},
        {C, 1, 0, "Age", Configuration::IntegerFieldType},
        {C, 1, 1, "Poids", Configuration::FloatFieldType},
        {C, 1, 2, "Options", Configuration::BitwiseBoolFieltType},
        {C, 1, 3, "Rendez-vous", Configuration::DateTimeFieltType},
        {P, 0, 0, "Ville", Configuration::PhoneticTextFieldType},
        {T, 0, 0, "Couleur", Configuration::TableFieldType},
        {T, 0, 1, "Forme", Configuration::TableFieldType},
        {B, 0, 0, "Photo", Configuration::ImageFieldType},
    };
}

// The stored bytes of an image file of `type`, 4 by 3 pixels.
Buffer EncodedImage(wxBitmapType type)
{
    // The uneven sides let a test tell width from height after the picture has been converted.
    wxImage image(4, 3);
    image.SetRGB(wxRect(0, 0, 4, 3), 200, 30, 30);
    wxMemoryOutputStream stream;
    // SaveFile returns false when wxWidgets has no handler for the type. The expectation records
    // that failure but does not stop the function, which still returns what the stream holds.
    EXPECT_TRUE(image.SaveFile(stream, type));
    Buffer bytes;
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

// A formatted text's stored form: the rich-text XML of one bold paragraph.
MyString FormattedText(const wxString& text)
{
    // Saving as XML further down needs a rich-text handler registered for that type, so the
    // initialisation comes before the buffer is used.
    RichTextControl::Initialise();
    wxRichTextBuffer buffer;
    // The bold style applies to the paragraph added before EndBold. It is what the HTML test later
    // looks for as a <b> tag.
    buffer.BeginBold();
    buffer.AddParagraph(text);
    buffer.EndBold();
    wxMemoryOutputStream stream;
    EXPECT_TRUE(buffer.SaveFile(stream, wxRICHTEXT_TYPE_XML));
    return MyString::OfBytes(static_cast<const char*>(stream.GetOutputStreamBuffer()->GetBufferStart()),
                             static_cast<uint32_t>(stream.GetLength()));
}

class DisplayStringsTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // Chosen before Store runs, so that the table type is written to the same database the
        // records of the tests are read from.
        UseRemoteDatabase = 0;
        // The pairs are read-only and writable counts in the order text, phonetic text, table,
        // buffer. Text gets sub-tables 0 and 1, the other banks get sub-table 0 alone, which is
        // just enough for Fields().
        ConfiguredTableTypes::Store(kTable.Val(), "Patients", {{0, 2}, {0, 1}, {0, 1}, {0, 1}}, Fields());
    }

    // The display string in mode 0, plain text. The type is the caller's choice and need not be
    // the one configured for the slot, so one stored value can be shown as several types.
    std::string Plain(Access& record, const FieldType& type, const SubTableId& sub, uint32_t index)
    {
        return Std(Configuration::GetStringValue(record, type, sub, Index(index), 0));
    }
    // The same call in mode 1, where text is escaped for use in an HTML page.
    std::string Html(Access& record, const FieldType& type, const SubTableId& sub, uint32_t index)
    {
        return Std(Configuration::GetStringValue(record, type, sub, Index(index), 1));
    }

    // An entry of the value list of table-link field `index`; a quiet one tells nobody.
    static DbId Entry(uint32_t index, const char* name, bool quiet = false)
    {
        ConfigurableWindowTableContentAccess row(DbId(DbId::NEW_ID), quiet);
        // Table, sub-table and index together say which field's list the entry belongs to; the
        // sub-table is fixed to kMain, where both table-link fields are.
        row.SetTableId(kTable);
        row.SetSubTableId(kMain);
        row.SetSubTableIndex(Index(index));
        row.SetName(Str(name));
        row.Save(true);
        // This id is what a record's table-link slot holds, so tests pass it on to
        // SetTableEntries.
        return row.GetConfigurableWindowTableContentID();
    }
    static void Rename(const DbId& entry, const char* name, bool quiet = false)
    {
        // Opens the existing row by its id and sets nothing but the name, so the entry remains in
        // its list and records that link to it now show the new name once the list is read again.
        ConfigurableWindowTableContentAccess row(entry, quiet);
        row.SetName(Str(name));
        row.Save(true);
    }

    // A plug-in type on the text bank.
    static Configuration::FieldTypeInfo PluginType(int32_t id)
    {
        // Every accessor given is one of the text entries, so a value of a plug-in type lives in
        // the ordinary text slots and can be set with SetTextEntries.
        return Configuration::FieldTypeInfo(
            Str("Plug-in"), FieldType::FromRaw(id), Configuration::TextStorageType,
            &TypeAccess::GetTextEntriesLabelsMinSimplifiedIndex, &TypeAccess::GetTextEntriesLabelsMaxSimplifiedIndex,
            &TypeAccess::GetTextEntriesFullIndex, &TypeAccess::GetTextEntriesSimplifiedIndex,
            &TypeAccess::AppendTextEntriesAdditionalFields, &TypeAccess::GetTextEntriesLabels,
            &TypeAccess::SetTextEntriesLabels, &TypeAccess::GetTextEntriesTypes, &TypeAccess::SetTextEntriesTypes,
            &TypeAccess::GetTextEntriesUsed, &TypeAccess::SetTextEntriesUsed);
    }
};

TEST_F(DisplayStringsTest, EachBuiltInTypeInBothModes)
{
    Access record(kTable, DbId(DbId::NEW_ID), false);
    const auto text = [&](const SubTableId& sub, uint32_t index, const std::string& value) {
        record.SetTextEntries(Str(value), sub, Index(index));
    };
    // This slot is read by several cases: as text, as multi-line text, as a fax number and as a
    // value that is no boolean.
    text(kMain, 0, "<script>alert(\"x\")</script> & Fils");
    // Holds all three line ends. In HTML each line feed becomes a break and each carriage return
    // vanishes, so the lone one between b and c joins them: "a</br>bc</br>d".
    text(kMain, 1, "a\r\nb\rc\nd");
    text(kMain, 2, "");
    text(kMain, 3, "a@b.example");
    text(kMain, 4, "02 555 12 34");
    text(kMain, 5, "02 555 12 35");
    text(kMain, 6, "1");
    text(kMain, 7, "2024-03-05");
    text(kMain, 8, "09:05:07");
    // The all-zero date stands for an optional date that is not set and is shown as "N/A".
    text(kMain, 9, "0000-00-00");
    text(kMore, 0, "42");
    text(kMore, 1, "3.5");
    text(kMore, 2, "5");
    text(kMore, 3, "2024-03-05 14:07:00");
    // The accented letter is the single byte e8, not UTF-8. The escape ends there because the g
    // that follows is no hexadecimal digit.
    record.SetPhoneticTextEntries(Str("Li\xe8ge \"<b>centre</b>\""), kMain, Index(0));
    record.Save(true, false);

    // One display to check: the slot to read, the type to read it as, and the text expected in
    // each mode.
    struct Case {
        const char* what;
        FieldType type;
        SubTableId sub;
        uint32_t index;
        std::string plain;
        std::string html;
    };
    const std::string script = "<script>alert(\"x\")</script> & Fils";
    const std::string escaped = "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; Fils";
    // Some types reformat the stored text and some pass it through: the time 09:05:07 loses its
    // seconds and becomes "09h05", the date 2024-03-05 is turned round to "05-03-2024", while the
    // date/time stays as stored. An empty image differs by mode: "N/A" in plain text, nothing at
    // all in HTML.
    const std::vector<Case> cases = {
        {"text", Configuration::TextFieldType, kMain, 0, script, escaped},
        {"multi-line", Configuration::MultilineTextFieldType, kMain, 1, "a\r\nb\rc\nd", "a</br>bc</br>d"},
        {"multi-line markup", Configuration::MultilineTextFieldType, kMain, 0, script, escaped},
        {"empty formatted text", Configuration::FormattedTextFieldType, kMain, 2, "", ""},
        {"e-mail", Configuration::EMailFieldType, kMain, 3, "a@b.example", "a@b.example"},
        {"telephone", Configuration::PhoneFieldType, kMain, 4, "02 555 12 34", "02 555 12 34"},
        {"fax", Configuration::FaxFieldType, kMain, 5, "02 555 12 35", "02 555 12 35"},
        {"fax markup", Configuration::FaxFieldType, kMain, 0, script, escaped},
        {"boolean true", Configuration::BoolFieldType, kMain, 6, "Oui", "Oui"},
        {"boolean not a boolean", Configuration::BoolFieldType, kMain, 0, "Non", "Non"},
        {"date", Configuration::DateFieldType, kMain, 7, "05-03-2024", "05-03-2024"},
        {"time", Configuration::TimeFieldType, kMain, 8, "09h05", "09h05"},
        {"optional date unset", Configuration::OptionalDateFieldType, kMain, 9, "N/A", "N/A"},
        {"optional date set", Configuration::OptionalDateFieldType, kMain, 7, "05-03-2024", "05-03-2024"},
        {"integer", Configuration::IntegerFieldType, kMore, 0, "42", "42"},
        {"float", Configuration::FloatFieldType, kMore, 1, "3.5", "3.5"},
        {"bitwise booleans", Configuration::BitwiseBoolFieltType, kMore, 2, "5", "5"},
        {"date/time", Configuration::DateTimeFieltType, kMore, 3, "2024-03-05 14:07:00", "2024-03-05 14:07:00"},
        {"phonetic text", Configuration::PhoneticTextFieldType, kMain, 0, "Li\xe8ge \"<b>centre</b>\"",
         "Li\xe8ge &quot;&lt;b&gt;centre&lt;/b&gt;&quot;"},
        {"empty image", Configuration::ImageFieldType, kMain, 0, "N/A", ""},
        {"flagged type", ConfiguredTableTypes::WithHistory(Configuration::TimeFieldType), kMain, 8, "09h05", "09h05"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the same three expectations.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Plain(record, c.type, c.sub, c.index), c.plain);
        EXPECT_EQ(Html(record, c.type, c.sub, c.index), c.html);
        // Any mode but 1 is plain.
        EXPECT_EQ(Std(Configuration::GetStringValue(record, c.type, c.sub, Index(c.index), 7)), c.plain);
    }
}

TEST_F(DisplayStringsTest, FormattedTextAsPlainTextAndEscapedHtmlFragment)
{
    // This record is not saved; the display works on the values set in the object.
    Access record(kTable, DbId(DbId::NEW_ID), false);
    record.SetTextEntries(FormattedText(wxString::FromUTF8("Bonjour <script>x()</script> & \xc3\xa9t\xc3\xa9 \xe2\x86\x92")),
                          kMain, Index(2));

    // The plain result has one byte per character: the accented e becomes e9, and the arrow, which
    // has no such byte, becomes a question mark.
    EXPECT_EQ(Plain(record, Configuration::FormattedTextFieldType, kMain, 2),
              "Bonjour <script>x()</script> & \xe9t\xe9 ?");
    const std::string html = Html(record, Configuration::FormattedTextFieldType, kMain, 2);
    // HTML can keep the arrow as a numeric reference: U+2192 is 8594 in decimal. The markup typed
    // by the user is escaped, while the bold tag checked next comes from the formatting.
    EXPECT_NE(html.find("Bonjour &lt;script&gt;x()&lt;/script&gt; &amp; \xe9t\xe9 &#8594;"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    // The result is put inside a larger page, so it must not bring document tags of its own.
    EXPECT_EQ(html.find("<body"), std::string::npos) << html;
    EXPECT_EQ(html.find("<html"), std::string::npos) << html;

    // Bytes that are no document: whatever the buffer holds then, no error.
    record.SetTextEntries(Str("pas du XML"), kMain, Index(2));
    // Checks only that no MyException comes out; the text returned is thrown away.
    EXPECT_EQ(Raised([&] { Plain(record, Configuration::FormattedTextFieldType, kMain, 2); }), "none");
}

TEST_F(DisplayStringsTest, ImageWrittenAsJpegIntoThePrivateTemporaryFolder)
{
    Access record(kTable, DbId(DbId::NEW_ID), false);
    record.SetBufferEntries(EncodedImage(wxBITMAP_TYPE_PNG), kMain, Index(0));

    // Plain mode has no way to show a picture, so the answer is "N/A" even though the slot is
    // filled.
    EXPECT_EQ(Plain(record, Configuration::ImageFieldType, kMain, 0), "N/A");
    const std::string html = Html(record, Configuration::ImageFieldType, kMain, 0);
    const std::string prefix = "<img src=\"file://";
    const std::string suffix = "\" alt=\"image\"/>";
    // Searching backwards from position 0 can match at the start only, which makes this a
    // starts-with test.
    ASSERT_EQ(html.rfind(prefix, 0), 0u) << html;
    // Must stop the test when it fails: the sizes are unsigned, so the subtractions below would
    // wrap around on a shorter string.
    ASSERT_GT(html.size(), prefix.size() + suffix.size());
    ASSERT_EQ(html.substr(html.size() - suffix.size()), suffix) << html;
    // What is left between prefix and suffix is the path of the written file.
    const std::filesystem::path file = html.substr(prefix.size(), html.size() - prefix.size() - suffix.size());

    EXPECT_EQ(file.extension(), ".jpeg");
    EXPECT_EQ(file.parent_path(), std::filesystem::path(Std(MyFileSystemAccess::GetTemporaryDirectory())));
    wxImage written;
    // The stored picture was a PNG; loading with the JPEG type named shows that the content was
    // converted too, not just the extension.
    ASSERT_TRUE(written.LoadFile(file.string(), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(written.GetWidth(), 4);
    EXPECT_EQ(written.GetHeight(), 3);
    // Each display its own file: one shown page never loses its picture to the next.
    EXPECT_NE(Html(record, Configuration::ImageFieldType, kMain, 0), html);

    // Bytes that cannot be decoded give an empty string, so the page gets no broken image tag.
    record.SetBufferEntries(Buffer(Str("pas une image")), kMain, Index(0));
    EXPECT_EQ(Html(record, Configuration::ImageFieldType, kMain, 0), "");
}

// A picture with transparent parts is put on the page as it shows over white, whatever its
// size: one of 300 pixels, kept whole, and one of 4,000, reduced to a screen's, look alike.
TEST_F(DisplayStringsTest, APictureWithTransparentPartsLooksAlikeOnThePageAtEverySize)
{
    // A blue disc in a white ring, transparent (over white, as its writer left it) around.
    const auto disc = [](int side) {
        std::vector<uint8_t> rgba;
        rgba.reserve(4 * static_cast<size_t>(side) * static_cast<size_t>(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Takes the pixel's centre as a fraction of the side, measured from the middle, so
                // the drawing has the same proportions at 300 and at 4,000 pixels.
                const double dx = (x + 0.5) / side - 0.5, dy = (y + 0.5) / side - 0.5;
                const double r = std::sqrt(dx * dx + dy * dy);
                // Within a quarter of the side the pixel is opaque blue, from there to 0.4 opaque
                // white, and beyond that white with alpha 0. For example, a pixel at distance 0.3
                // is in the ring.
                if (r < 0.25)
                    rgba.insert(rgba.end(), {30, 90, 200, 255});
                else
                    rgba.insert(rgba.end(), {255, 255, 255, static_cast<uint8_t>(r < 0.4 ? 255 : 0)});
            }
        return craftedpictures::WritePng(side, side, rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
    };
    // One record serves both sizes; each pass replaces the picture in the same slot.
    Access record(kTable, DbId(DbId::NEW_ID), false);
    for (const int side : {300, 4000}) {
        SCOPED_TRACE(side);
        const std::string png = disc(side);
        Buffer bytes;
        bytes.PushPod(static_cast<uint32_t>(png.size()), png.data());
        record.SetBufferEntries(bytes, kMain, Index(0));
        const std::string html = Html(record, Configuration::ImageFieldType, kMain, 0);
        const std::string prefix = "<img src=\"file://", suffix = "\" alt=\"image\"/>";
        // Keeps the length computed for the path below from wrapping around.
        ASSERT_GT(html.size(), prefix.size() + suffix.size());
        wxImage page;
        ASSERT_TRUE(page.LoadFile(html.substr(prefix.size(), html.size() - prefix.size() - suffix.size()),
                                  wxBITMAP_TYPE_JPEG));
        // Places are fractions of the page picture, because the large one has been reduced. The
        // ring's point at 0.82 is 0.32 from the centre, between 0.25 and 0.4; the corner points
        // are about 0.65 away, well inside the transparent part.
        const struct {
            const char* where;
            double x, y;
            int red, green, blue;
        } looks[] = {
            {"the disc", 0.5, 0.5, 30, 90, 200},
            {"the ring", 0.5, 0.82, 255, 255, 255},
            {"a corner", 0.04, 0.04, 255, 255, 255},
            {"the other corner", 0.96, 0.96, 255, 255, 255},
        };
        for (const auto& look : looks) {
            SCOPED_TRACE(look.where);
            // The fractions are below 1, so the pixel stays inside the picture: 0.5 of a width of
            // 300 is column 150.
            const int x = static_cast<int>(look.x * page.GetWidth()), y = static_cast<int>(look.y * page.GetHeight());
            // JPEG loses some precision, so each colour may be off by up to 8 levels.
            EXPECT_NEAR(page.GetRed(x, y), look.red, 8);
            EXPECT_NEAR(page.GetGreen(x, y), look.green, 8);
            EXPECT_NEAR(page.GetBlue(x, y), look.blue, 8);
        }
    }
}

// Record pictures crafted to cost their library as much as they can, with the pixel limit as
// it is and raised: each written as a page's picture no larger than a screen shows, or left
// out, within the bounds of memory and time.
TEST_F(DisplayStringsTest, CraftedImagesCostABoundedAmount)
{
    Access record(kTable, DbId(DbId::NEW_ID), false);
    // Runs each picture against each pixel limit, reusing one record whose image slot is replaced
    // per picture.
    for (const craftedpictures::Picture_t& picture : craftedpictures::All()) {
        const Buffer bytes = craftedpictures::Stored(picture);
        record.SetBufferEntries(bytes, kMain, Index(0));
        for (const char* limit : craftedpictures::PIXEL_LIMITS) {
            SCOPED_TRACE(picture.name + " within " + limit);
            // Set before the measured call, so that the conversion runs under this limit.
            ConfigurationManager::WriteString("General", "MaxImagePixels", limit);
            std::string html;
            // The page text is captured by reference, so the same call that is measured also
            // yields the result checked below.
            const craftedpictures::Cost_t cost =
                craftedpictures::Measure([&] { html = Html(record, Configuration::ImageFieldType, kMain, 0); });
            // An empty result means the picture was left out, which is allowed. The cost is
            // checked in both cases, since refusing a picture can be expensive as well.
            if (!html.empty()) {
                const std::string prefix = "<img src=\"file://", suffix = "\" alt=\"image\"/>";
                wxImage written;
                ASSERT_TRUE(written.LoadFile(html.substr(prefix.size(), html.size() - prefix.size() - suffix.size()),
                                             wxBITMAP_TYPE_JPEG));
                EXPECT_LE(written.GetWidth(), LARGEST_SHOWN_SIDE);
                EXPECT_LE(written.GetHeight(), LARGEST_SHOWN_SIDE);
            }
            craftedpictures::ExpectBounded(cost, picture);
        }
    }
}

TEST_F(DisplayStringsTest, TableLinkShowsTheEntryNameKeptUntilAValueListChanges)
{
    // Both entries belong to the list of field 0 and exist before the first display, so one
    // reading of the list finds them both.
    const DbId rouge = Entry(0, "Rouge");
    const DbId markup = Entry(0, "<i>Vert</i> & \"Jaune\"");
    Access record(kTable, DbId(DbId::NEW_ID), false);
    record.SetTableEntries(rouge, kMain, Index(0));
    record.Save(true, false);
    const FieldType link = Configuration::TableFieldType;

    // This first display reads the value list; the quiet rename that follows shows that the names
    // are then kept.
    EXPECT_EQ(Plain(record, link, kMain, 0), "Rouge");
    // Changed without a word to anyone: the cached name stays.
    Rename(rouge, "Orange", true);
    EXPECT_EQ(Plain(record, link, kMain, 0), "Rouge");
    // Changed through the facade: the next call reads the list again.
    Rename(rouge, "Bleu");
    EXPECT_EQ(Plain(record, link, kMain, 0), "Bleu");
    EXPECT_EQ(Html(record, link, kMain, 0), "Bleu");

    record.SetTableEntries(markup, kMain, Index(0));
    EXPECT_EQ(Plain(record, link, kMain, 0), "<i>Vert</i> & \"Jaune\"");
    // Entry names are escaped in HTML like any other text, although they come from a value list
    // and not from the record.
    EXPECT_EQ(Html(record, link, kMain, 0), "&lt;i&gt;Vert&lt;/i&gt; &amp; &quot;Jaune&quot;");

    // An entry of another list, and an id without local id, are no entry of this list.
    const DbId elsewhere = Entry(1, "Carre", true);
    // The entry exists, but in the list of field 1, while the slot is looked up in the list of
    // field 0. The link therefore shows "N/A" and not a name from the wrong list.
    record.SetTableEntries(elsewhere, kMain, Index(0));
    EXPECT_EQ(Plain(record, link, kMain, 0), "N/A");
    record.SetTableEntries(DbId(false, 0, 0, 7, 42, 3), kMain, Index(0));
    EXPECT_EQ(Plain(record, link, kMain, 0), "N/A");
}

TEST_F(DisplayStringsTest, AnEmptyValueListIsReadAgainOnEveryCall)
{
    Access record(kTable, DbId(DbId::NEW_ID), false);
    // The entry goes into the list of field 0 but is linked from the slot of field 1, whose own
    // list is still empty.
    const DbId carre = Entry(0, "Carre", true);
    record.SetTableEntries(carre, kMain, Index(1));
    EXPECT_EQ(Plain(record, Configuration::TableFieldType, kMain, 1), "N/A");

    // Added quietly to field 1's list, which was empty: seen at once.
    const DbId rond = Entry(1, "Rond", true);
    // No notice was given of this entry, yet it is found: an empty list is not kept. In a list
    // that already had entries, a quiet change would go unseen, as the previous test shows.
    record.SetTableEntries(rond, kMain, Index(1));
    EXPECT_EQ(Plain(record, Configuration::TableFieldType, kMain, 1), "Rond");
}

// Converter from a whole record. It returns nothing; its text goes into data.result, reached with
// a cast because the data is const. The text lists value, type, index and mode, so a test sees
// that each one arrived: "abc/-1000/4/1".
void Describe(const Configuration::GetStringValueCallback_t& data)
{
    const_cast<MyString&>(data.result) =
        MyString("%s/%d/%d/%d", data.dataAccess.GetTextEntries(data.subTableId, data.subTableIndex).GetCString(),
                 static_cast<int>(data.type.ParsedVal()), static_cast<int>(data.subTableIndex.Val()),
                 static_cast<int>(data.mode));
}
// Converter from a database value alone, with no record at hand. The mark added in mode 1 shows
// that the mode reaches it.
void Upper(const Configuration::GetStringValueFromDbValueCallback_t& data)
{
    std::string text = Std(data.dbValue);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // In mode 1 "abc" becomes "ABC (html)"; in another mode it would be "ABC".
    const_cast<MyString&>(data.result) = Str(text + (data.mode == 1 ? " (html)" : ""));
}

TEST_F(DisplayStringsTest, PluginTypesThroughTheirConverters)
{
    // Three situations are set up with three ids: -1000 has both converters, -1001 is registered
    // with neither, and -1002 is not registered.
    Configuration::RegisterFieldType(PluginType(-1000), &Describe, &Upper);
    Configuration::RegisterFieldType(PluginType(-1001), {}, {});
    Access record(kTable, DbId(DbId::NEW_ID), false);
    // Index 4 of this sub-table is not among Fields(); the value is set on the unsaved record and
    // read back from it.
    record.SetTextEntries(Str("abc"), kMore, Index(4));

    EXPECT_EQ(Html(record, FieldType::FromRaw(-1000), kMore, 4), "abc/-1000/4/1");
    // A registered type without a converter is no error and shows as empty text, unlike the
    // unregistered one below.
    EXPECT_EQ(Plain(record, FieldType::FromRaw(-1001), kMore, 4), "");
    EXPECT_EQ(Raised([&] { Plain(record, FieldType::FromRaw(-1002), kMore, 4); }),
              "Configuration: GetStringValue: Type not allowed");

    // This entry point uses the second converter registered for the type, the other one used the
    // first.
    EXPECT_EQ(Std(Configuration::GetStringValueFromDbValue(Str("abc"), FieldType::FromRaw(-1000), 1)), "ABC (html)");
    EXPECT_EQ(Std(Configuration::GetStringValueFromDbValue(Str("abc"), FieldType::FromRaw(-1001), 0)), "");
    // An unregistered type raises here as well, but the error comes from the hash table lookup and
    // so differs from the one GetStringValue raises itself.
    EXPECT_EQ(Raised([] { Configuration::GetStringValueFromDbValue(Str("abc"), FieldType::FromRaw(-1002), 0); }),
              "MyHashTable: Get: Element not found");
}

}  // namespace
