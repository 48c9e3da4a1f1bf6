/*
 * Checks the RTF text a generator writes, mostly by comparing exact strings. Each test registers
 * styles, adds runs with paragraph or line breaks between them, then saves into a buffer and looks
 * at the whole document or at one part of it. Two helpers carry this: one saves and strips the
 * final NUL, the other cuts out the body that follows the tables. Escaping is tested both directly
 * and through text, style names and font names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/wxWidgets/Widgets/Controls/RTFGenerator.h"

namespace {

using style_t = RTFGenerator::style_t;

// The fixed opening of each saved document, held once so that the whole-document comparisons can
// be built on it.
const std::string kHeader =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0"
    "\\stshfhich0\\stshfbi0\\deflang1036\\deflangfe1036\n\n";

style_t Style(const wxString& font, const wxString& family, RTFGenerator::color_t color,
              bool bold, uint32_t alignment, uint32_t size, int32_t indent, uint32_t listType = 0)
{
    style_t style;
    style.font_name = font;
    style.font_family = family;
    style.color = color;
    style.bold = bold;
    style.alignment = alignment;
    style.font_size = size;
    style.left_indent = indent;
    style.list_type = listType;
    return style;
}

// The document SaveDocument appends, checked to end with exactly one NUL.
std::string Document(RTFGenerator& generator)
{
    Buffer buffer;
    generator.SaveDocument(buffer);
    // Built from pointer and size rather than as a C string, so that a NUL in the middle stays in
    // the string and the search below can find it.
    const std::string bytes(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes.find('\0'), bytes.size() - 1);
    return bytes.substr(0, bytes.size() - 1);
}

// The text between the list override table and the trailer.
std::string Content(const std::string& document)
{
    const std::string marker = "{\\listoverridetable\n";
    // The table's own end is the first brace followed by two newlines, since a row inside it ends
    // with one newline only. The 3 skips that brace and the newlines; the last character of the
    // document, its closing brace, is left out, so an empty generator yields an empty string.
    const size_t start = document.find("}\n\n", document.find(marker)) + 3;
    return document.substr(start, document.size() - 1 - start);
}

// Follows one document from start to end. Size 14 becomes \fs28 (half points), alignment 2 becomes
// \qc, and indent 1 becomes \li735. The first run equals its registered style, so only its text is
// written; the red runs have no registered style, so they get \s0 and spell out their whole
// formatting.
TEST(RTFGeneratorTest, WorkedExampleByteForByte)
{
    RTFGenerator generator;
    const style_t titre = Style("Arial", "swiss", {0, 0, 0}, true, 2, 14, 0);
    generator.RegisterStyle("Titre", titre);
    generator.AddContent("Titre", titre, "Bonjour", 0);
    generator.StartNewParagraph();
    const style_t red = Style("Arial", "swiss", {255, 0, 0}, false, 0, 12, 1);
    generator.AddContent("", red, "Texte", 0);
    generator.StartNewLine();
    generator.AddContent("", red, "Suite", 0);

    Buffer buffer;
    buffer << static_cast<uint8_t>('X');  // appended after what the buffer holds
    generator.SaveDocument(buffer);
    const std::string expected = "X" + kHeader +
        "{\\fonttbl\n{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}\n}\n\n"
        "{\\colortbl\n\\red0\\green0\\blue0;\n\\red255\\green0\\blue0;\n}\n\n"
        "{\\stylesheet\n{\\s1 \\f0 \\fs28 \\cf0 \\qc \\li0 \\b Titre;}\n}\n\n"
        "{\\listtable\n}\n\n"
        "{\\listoverridetable\n}\n\n"
        "\\s1\n{Bonjour}\n"
        "\\par\\pard\n\\s0\n{\\f0 \\cf1 \\b0 \\i0 \\ul0 \\fs24 \\ql \\li735 Texte}\n"
        "\\line\n{\\f0 \\cf1 \\b0 \\i0 \\ul0 \\fs24 \\ql \\li735 Suite}\n"
        "}" + std::string(1, '\0');
    // Both sides carry their length, so the final NUL takes part in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize()), expected);

    // The tables are kept: a second save gives the same document again.
    EXPECT_EQ(Document(generator), expected.substr(1, expected.size() - 2));
}

// Even with nothing added, black stays in the colour table, as index 0.
TEST(RTFGeneratorTest, EmptyGeneratorWritesTheSkeleton)
{
    RTFGenerator generator;
    EXPECT_EQ(Document(generator), kHeader +
        "{\\fonttbl\n}\n\n{\\colortbl\n\\red0\\green0\\blue0;\n}\n\n{\\stylesheet\n}\n\n"
        "{\\listtable\n}\n\n{\\listoverridetable\n}\n\n}");
}

// A run of a registered style writes only the words that differ from that style; a run of an
// unknown style writes all of them. The base indent of 2 gives 2 * 735 = 1470 twips.
TEST(RTFGeneratorTest, RunsAgainstTheirStyles)
{
    const style_t base = Style("Times", "roman", {0, 0, 0}, false, 0, 12, 2);
    struct Case {
        const char* name;
        wxString styleName;
        style_t run;
        std::string group;
    };
    style_t bold = base;
    bold.bold = true;
    style_t centred = base;
    centred.alignment = 2;
    style_t otherFont = base;
    otherFont.font_name = "Arial";
    const std::vector<Case> cases = {
        {"equal to its style", "Corps", base, "{x}\n"},
        {"bold differs", "Corps", bold, "{\\b x}\n"},
        {"alignment differs", "Corps", centred, "{\\qc x}\n"},
        {"font differs", "Corps", otherFont, "{\\f1 x}\n"},
        {"unregistered style", "Inconnu", base, "{\\f0 \\cf0 \\b0 \\i0 \\ul0 \\fs24 \\ql \\li1470 x}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RTFGenerator generator;
        generator.RegisterStyle("Corps", base);
        generator.AddContent(c.styleName, c.run, "x", 0);
        const std::string document = Document(generator);
        const std::string content = Content(document);
        // The first line of the body is the paragraph's style word (\s1 or \s0), dropped here so
        // that only the run's group is compared.
        EXPECT_EQ(content.substr(content.find('\n') + 1), c.group);
        // The style sheet writes the indent in twips, as the runs do.
        EXPECT_NE(document.find("{\\s1 \\f0 \\fs24 \\cf0 \\ql \\li1470 Corps;}"), std::string::npos);
    }
}

// Style numbers are table positions plus one: A is \s1 and B is \s2, in the order of registration
// and not of use.
TEST(RTFGeneratorTest, ParagraphsLinesAndStyleNumbers)
{
    RTFGenerator generator;
    const style_t base = Style("Arial", "swiss", {0, 0, 0}, false, 0, 10, 0);
    generator.RegisterStyle("A", base);
    generator.RegisterStyle("B", base);
    // The first registration of a name wins.
    generator.RegisterStyle("A", Style("Other", "swiss", {1, 2, 3}, true, 1, 20, 3));
    // The second "A" neither adds a row nor replaces the first: the size stays 10, not 20.
    ASSERT_EQ(generator.GetStyleTable().GetSize(), 2u);
    EXPECT_EQ(generator.GetStyleTable().GetElement(0).font_size, 10u);

    generator.AddContent("B", base, "one", 0);
    generator.StartNewParagraph();
    generator.StartNewLine();  // a paragraph wins over a line
    generator.AddContent("A", base, "two", 0);
    generator.AddContent("A", base, "three", 0);
    // "two" and "three" share a paragraph, so the style word is written once, before the first of
    // them.
    EXPECT_EQ(Content(Document(generator)),
              "\\s2\n{one}\n\\par\\pard\n\\s1\n{two}\n{three}\n");
}

TEST(RTFGeneratorTest, FontsAndColoursTables)
{
    RTFGenerator generator;
    generator.AddContent("", Style("Arial", "Swiss", {0, 0, 0}, false, 0, 12, 0), "a", 0);
    generator.AddContent("", Style("Arial", "modern", {9, 9, 9}, false, 0, 12, 0), "b", 0);
    generator.AddContent("", Style("Courier", "modern", {9, 9, 9}, false, 0, 12, 0), "c", 0);
    const std::string document = Document(generator);
    // "Swiss" is not a family word; a font met again keeps its first family.
    EXPECT_NE(document.find("{\\fonttbl\n{\\f0\\froman\\fcharset0\\fprq2 Arial;}\n"
                            "{\\f1\\fmodern\\fcharset0\\fprq2 Courier;}\n}\n\n"), std::string::npos);
    // Black is index 0; one row per distinct colour.
    EXPECT_NE(document.find("{\\colortbl\n\\red0\\green0\\blue0;\n\\red9\\green9\\blue9;\n}\n\n"),
              std::string::npos);
    // Run "a" refers to font 0 and colour 0, run "c" to font 1 and colour 1, which ties the runs
    // to the table rows checked above.
    EXPECT_NE(document.find("{\\f0 \\cf0 "), std::string::npos);
    EXPECT_NE(document.find("{\\f1 \\cf1 "), std::string::npos);
}

// A registered style with a list type gets one row in the list table and one in the override
// table, both with the style's number, which its paragraphs then name as \ls1.
TEST(RTFGeneratorTest, ListStylesAndTheirParagraphs)
{
    RTFGenerator generator;
    // The last argument is the list type. The indent of 4 would give \li2940 on a plain style, but
    // no \li word is expected here.
    const style_t list = Style("Arial", "swiss", {0, 0, 0}, false, 0, 12, 4, 1);
    generator.RegisterStyle("Numeros", list);
    style_t item = list;
    item.list_type = 2;
    // The last argument becomes the level, \ilvl2. The run differs from its style in list type
    // alone, and that adds no word to its group.
    generator.AddContent("Numeros", item, "premier", 2);
    generator.StartNewParagraph();
    // "Autre" is not registered, so the paragraph falls back to \s0 and \ls0 although its run has
    // a list type.
    generator.AddContent("Autre", item, "second", 0);
    const std::string document = Document(generator);
    EXPECT_NE(document.find("{\\stylesheet\n{\\s1 \\f0 \\fs24 \\cf0 \\ql Numeros;}\n}\n\n"
                            "{\\listtable\n   {\\list\n   {\\listname Numeros;} \\listid1}\n}\n\n"
                            "{\\listoverridetable\n   {\\listoverride\\listid1\\ls1}\n}\n\n"),
              std::string::npos);
    // No indent word for list runs, even against no style at all.
    EXPECT_EQ(Content(document),
              "\\s1\n\\ls1\\ilvl2\n{premier}\n\\par\\pard\n\\s0\n\\ls0\\ilvl0\n"
                  "{\\f0 \\cf0 \\b0 \\i0 \\ul0 \\fs24 \\ql second}\n");
}

TEST(RTFGeneratorTest, EncodeStringEscapesReservedAndNonAsciiCharacters)
{
    struct Case {
        wxString text;
        std::string rtf;
    };
    // Characters outside code page 1252 are written as signed 16-bit numbers, one for each UTF-16
    // unit: U+FFFD is 65533 - 65536 = -3, and U+1F600 splits into D83D and DE00, which are 55357 -
    // 65536 = -10179 and 56832 - 65536 = -8704.
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"a\\b{c}d", "a\\\\b\\{c\\}d"},
        {"\\par injected", "\\\\par injected"},
        {wxString::FromUTF8("Ecole \xc3\xa9t\xc3\xa9"), "Ecole \\'e9t\\'e9"},
        {wxString::FromUTF8("\xe2\x82\xac 5"), "\\'80 5"},                 // euro sign, 0x80
        {wxString::FromUTF8("\xce\xa9"), "\\u937?"},                       // outside the code page
        {wxString::FromUTF8("\xef\xbf\xbd"), "\\u-3?"},                    // U+FFFD, signed
        {wxString::FromUTF8("\xf0\x9f\x98\x80"), "\\u-10179?\\u-8704?"},   // U+1F600, surrogates
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RTFGenerator::EncodeString(c.text), c.rtf);
    }
}

// Names go into the tables through the same escaping as text; a raw brace there would close its
// group early and break the rest of the document.
TEST(RTFGeneratorTest, TextStyleAndFontNamesAreEncoded)
{
    RTFGenerator generator;
    const style_t style = Style(wxString::FromUTF8("Caf\xc3\xa9}"), "roman", {0, 0, 0}, false, 0, 12, 0);
    generator.RegisterStyle("{\\b}", style);
    generator.AddContent("{\\b}", style, wxString::FromUTF8("x{\\field}\xc3\xa0"), 0);
    const std::string document = Document(generator);
    EXPECT_NE(document.find(" Caf\\'e9\\};}"), std::string::npos);
    EXPECT_NE(document.find("\\ql \\li0 \\{\\\\b\\};}"), std::string::npos);
    EXPECT_NE(document.find("{x\\{\\\\field\\}\\'e0}\n"), std::string::npos);
}

}  // namespace
