/*
 * Builds small rich-text buffers in memory, saves them through RichTextToHtml and compares the
 * exact bytes of the HTML fragment. Document assembles the paragraphs and runs, the attribute
 * helpers describe lists and links, and Save hands the buffer to a handler, either a fresh one or
 * one the test has configured. The comparisons include every newline, so a change of layout in the
 * output shows up here as much as a change of markup. The image names come from a counter shared
 * by all handlers, which the image test sets before it relies on it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "Utilities/wxWidgets/Widgets/Controls/RichTextToHtml.h"

namespace {

// Ends with the closing bracket of the tag, so it is appended to an unfinished opening such as
// "<li" or "<ul".
const std::string kInherit =
    " style=\"color:inherit;background-color:inherit;size:inherit;font-family:inherit\">";
// The space after the bracket belongs to the expected output: it stands before the text of each
// item.
const std::string kItem = "<li" + kInherit + " ";
const std::string kOrdered = "<ol type=\"1\"" + kInherit;

// A buffer built paragraph by paragraph, run by run.
class Document {
public:
    Document() { m_buffer.Clear(); }

    Document& Paragraph(const wxRichTextAttr& style = wxRichTextAttr())
    {
        wxRichTextAttr copy(style);
        // The constructor takes a pointer to a non-const style, hence the local copy. The buffer
        // owns the paragraph once it is appended; m_paragraph only points at the latest one.
        m_paragraph = new wxRichTextParagraph(&m_buffer, &copy);
        m_buffer.AppendChild(m_paragraph);
        return *this;
    }
    Document& Run(const wxString& text, const wxRichTextAttr& style = wxRichTextAttr())
    {
        wxRichTextAttr copy(style);
        // Needs an earlier call of Paragraph, since m_paragraph is null until then. The run goes
        // to the last paragraph added.
        m_paragraph->AppendChild(new wxRichTextPlainText(text, m_paragraph, &copy));
        return *this;
    }
    Document& Image(const wxImage& image)
    {
        m_paragraph->AppendChild(new wxRichTextImage(image, m_paragraph));
        return *this;
    }

    std::string Save(RichTextToHtml& handler)
    {
        // Children appended directly to the tree have no valid ranges until this call, so it must
        // come before the save.
        m_buffer.UpdateRanges();
        wxMemoryOutputStream stream;
        EXPECT_TRUE(handler.SaveFile(&m_buffer, stream));
        std::string bytes(stream.GetLength(), '\0');
        stream.CopyTo(bytes.data(), bytes.size());
        return bytes;
    }
    // The image test gets inline data under 128 and a memory file under 16. The handler dies with
    // this call, so a test that needs its state afterwards passes its own to the other overload.
    std::string Save(int flags = 128)
    {
        RichTextToHtml handler;
        handler.SetFlags(flags);
        return Save(handler);
    }

private:
    wxRichTextBuffer m_buffer;
    wxRichTextParagraph* m_paragraph = nullptr;
};

// The left indent gives the depth of the list: in the nesting test an item at 120 after one at 60
// opens an inner list. The default style is the one written as type "1".
wxRichTextAttr ListItem(int indent, int bulletStyle = wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD)
{
    wxRichTextAttr attr;
    attr.SetLeftIndent(indent);
    attr.SetBulletStyle(bulletStyle);
    return attr;
}

wxRichTextAttr Link(const wxString& url, bool bold = false, bool underlined = false)
{
    wxRichTextAttr attr;
    attr.SetURL(url);
    if (bold)
        attr.SetFontWeight(wxFONTWEIGHT_BOLD);
    if (underlined)
        attr.SetFontUnderlined(true);
    return attr;
}

wxImage SmallPicture()
{
    wxImage image(2, 2);
    image.SetRGB(0, 0, 255, 0, 0);
    return image;
}

TEST(RichTextToHtmlTest, ParagraphsAndLineBreaks)
{
    // Two newlines end each paragraph and one more ends the fragment, which makes three for a
    // single empty paragraph.
    EXPECT_EQ(Document().Paragraph().Save(), "\n\n\n");
    // The separator is written before the second paragraph, not after the first. A line break
    // inside a run gives "<br>" instead, without the slash.
    EXPECT_EQ(Document().Paragraph().Run("A").Paragraph().Run("B").Save(), "A\n\n<br/>B\n\n\n");
    EXPECT_EQ(Document().Paragraph().Run(wxString("a") + wxRichTextLineBreakChar + "b").Save(),
              "a<br>b\n\n\n");
}

TEST(RichTextToHtmlTest, NestedListsOpenAndClose)
{
    const std::string html = Document()
                                 .Paragraph().Run("P")
                                 .Paragraph(ListItem(60)).Run("one")
                                 .Paragraph(ListItem(60)).Run("two")
                                 .Paragraph(ListItem(120, wxTEXT_ATTR_BULLET_STYLE_STANDARD)).Run("nested")
                                 .Paragraph().Run("Q")
                                 .Save();
    // The two items at 60 share one ordered list. The item at 120 opens its list while the outer
    // one stays open, and Q, without indent, closes both, the inner first. No "<br/>" comes before
    // Q, unlike between two plain paragraphs.
    EXPECT_EQ(html, "P\n\n" + kOrdered + kItem + "one</li>\n\n" + kItem + "two</li>\n\n" + "<ul" +
                        kInherit + kItem + "nested</li>\n\n" + "</ul></ol>Q\n\n\n");
}

TEST(RichTextToHtmlTest, ListTagsByBulletStyle)
{
    struct Case {
        int bulletStyle;
        std::string tag;
    };
    const std::vector<Case> cases = {
        {wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD, "<ol type=\"1\"" + kInherit},
        {wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER, "<ol type=\"A\"" + kInherit},
        {wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER, "<ol type=\"a\"" + kInherit},
        {wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER, "<ol type=\"I\"" + kInherit},
        {wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER, "<ol type=\"i\"" + kInherit},
        {wxTEXT_ATTR_BULLET_STYLE_ARABIC, "<ul" + kInherit},  // without the period
        {wxTEXT_ATTR_BULLET_STYLE_SYMBOL, "<ul" + kInherit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bulletStyle);
        // The list is still open when the document ends, so the save must close it: the closing
        // tag comes after the item's two newlines and before the final one.
        const std::string closing = c.tag.compare(0, 3, "<ol") == 0 ? "</ol>" : "</ul>";
        EXPECT_EQ(Document().Paragraph(ListItem(40, c.bulletStyle)).Run("x").Save(),
                  c.tag + kItem + "x</li>\n\n" + closing + "\n");
    }
}

TEST(RichTextToHtmlTest, CharacterFormatting)
{
    wxRichTextAttr effects;
    effects.SetTextEffects(wxTEXT_ATTR_EFFECT_STRIKETHROUGH | wxTEXT_ATTR_EFFECT_CAPITALS);
    // The flags tell which effect bits are specified; the values set above count only together
    // with them.
    effects.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH | wxTEXT_ATTR_EFFECT_CAPITALS);
    wxRichTextAttr italic;
    italic.SetFontStyle(wxFONTSTYLE_ITALIC);
    wxRichTextAttr coloured;
    coloured.SetTextColour(*wxRED);
    coloured.SetFontFaceName("Arial");
    coloured.SetFontSize(30);
    EXPECT_EQ(Document().Paragraph().Run("a<b & c>").Save(), "a&lt;b &amp; c&gt;\n\n\n");
    // Expects the order bold, underline, anchor from the outside in, with the ampersand and the
    // quote of the address escaped inside the attribute.
    EXPECT_EQ(Document().Paragraph().Run("t", Link("http://x.org/?a=1&b=\"", true, true)).Save(),
              "<b><u><a href=\"http://x.org/?a=1&amp;b=&quot;\">t</a></u></b>\n\n\n");
    // Capitals have no tag: the text itself is written in upper case, while the strikethrough
    // becomes "<del>".
    EXPECT_EQ(Document().Paragraph().Run("gone", effects).Save(), "<del>GONE</del>\n\n\n");
    EXPECT_EQ(Document().Paragraph().Run("it", italic).Save(), "<i>it</i>\n\n\n");
    // No font markup, whatever the colour, face or size.
    EXPECT_EQ(Document().Paragraph().Run("c", coloured).Save(), "c\n\n\n");
}

TEST(RichTextToHtmlTest, OnlyWebAndMailLinksKeepTheirAnchor)
{
    struct Case {
        const char* url;
        bool kept;
    };
    // The scheme is matched whatever its case. A leading space, a tab inside the scheme or no
    // scheme at all loses the anchor.
    const std::vector<Case> cases = {
        {"http://example.org/", true},
        {"HTTPS://example.org/", true},
        {"mailto:someone@example.org", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {" javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"vbscript:msgbox", false},
        {"data:text/html,<script>x</script>", false},
        {"file:///etc/passwd", false},
        {"relative/page.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The run is bold so that a refused link is seen to lose its anchor alone: the text and
        // the other formatting stay.
        const std::string html = Document().Paragraph().Run("t", Link(c.url, true)).Save();
        if (c.kept)
            EXPECT_EQ(html, "<b><a href=\"" + std::string(c.url) + "\">t</a></b>\n\n\n");
        else
            EXPECT_EQ(html, "<b>t</b>\n\n\n");
    }
}

TEST(RichTextToHtmlTest, ImagesAsDataUrisOrMemoryFiles)
{
    // The counter is static, so its value depends on the saves made earlier in the process;
    // setting it makes the name image7.png predictable.
    RichTextToHtml::SetFileCounter(7);
    const std::string inline_ = Document().Paragraph().Image(SmallPicture()).Save(128);
    // Only the start and the end are compared, since the data between them depends on the PNG
    // encoder. Searching backwards from position 0 can match at the start only.
    EXPECT_EQ(inline_.rfind("<img src=\"data:image/png;base64,iVBORw0KGgo", 0), 0u) << inline_;
    EXPECT_EQ(inline_.substr(inline_.size() - 7), "\" />\n\n\n");
    // An inline image takes no number from the counter.
    EXPECT_EQ(RichTextToHtml::GetFileCounter(), 7);

    // The handler outlives the save because it keeps the list of the memory files it made, which
    // DeleteTemporaryImages needs. The image takes number 7 and leaves the counter at 8.
    RichTextToHtml handler;
    handler.SetFlags(16);
    EXPECT_EQ(Document().Paragraph().Image(SmallPicture()).Save(handler),
              "<img src=\"memory:image7.png\" />\n\n\n");
    EXPECT_EQ(RichTextToHtml::GetFileCounter(), 8);
    ASSERT_EQ(handler.GetTemporaryImageLocations().GetCount(), 1u);
    wxFileSystem files;
    // OpenFile gives the caller a new object, or null when the name cannot be opened; the same
    // name is tried again after the deletion.
    std::unique_ptr<wxFSFile> file(files.OpenFile("memory:image7.png"));
    EXPECT_TRUE(file);
    file.reset();
    EXPECT_TRUE(handler.DeleteTemporaryImages());
    file.reset(files.OpenFile("memory:image7.png"));
    EXPECT_FALSE(file);
}

TEST(RichTextToHtmlTest, EncodingOfTheFragment)
{
    const wxString text = wxString::FromUTF8("\xc3\xa9t\xc3\xa9");
    // Without a call to SetEncoding the fragment is UTF-8, two bytes for each accented letter; in
    // ISO-8859-1 below each takes one.
    EXPECT_EQ(Document().Paragraph().Run(text).Save(), "\xc3\xa9t\xc3\xa9\n\n\n");
    RichTextToHtml latin1;
    latin1.SetEncoding("iso-8859-1");
    EXPECT_EQ(Document().Paragraph().Run(text).Save(latin1), "\xe9t\xe9\n\n\n");
    // A character the encoding lacks becomes '?'; nothing else of the fragment is lost.
    EXPECT_EQ(Document().Paragraph().Run(wxString::FromUTF8("\xce\xa9 \xc3\xa9")).Save(latin1),
              "? \xe9\n\n\n");
    // An unknown encoding does not make the save fail: the result is the same UTF-8 as by default.
    RichTextToHtml unknown;
    unknown.SetEncoding("no-such-charset");
    EXPECT_EQ(Document().Paragraph().Run(text).Save(unknown), "\xc3\xa9t\xc3\xa9\n\n\n");
}

TEST(RichTextToHtmlTest, HandlerProperties)
{
    RichTextToHtml handler;
    EXPECT_EQ(handler.GetName(), "HTML");
    EXPECT_EQ(handler.GetExtension(), "html");
    EXPECT_EQ(handler.GetType(), 3);
    EXPECT_TRUE(handler.CanSave());
    EXPECT_FALSE(handler.CanLoad());
    // The extension is compared without regard to case, and "htm" counts too. A bare "html" is a
    // name without an extension, so it is refused.
    EXPECT_TRUE(handler.CanHandle("page.HTML"));
    EXPECT_TRUE(handler.CanHandle("/tmp/page.htm"));
    EXPECT_FALSE(handler.CanHandle("page.xml"));
    EXPECT_FALSE(handler.CanHandle("html"));
    // Creation by name works only if the class is registered with the toolkit's run-time type
    // information; otherwise the pointer is null and the cast check fails. The caller owns the
    // object.
    wxObject* created = wxCreateDynamicObject("RichTextToHtml");
    EXPECT_NE(dynamic_cast<RichTextToHtml*>(created), nullptr);
    delete created;
}

}  // namespace
