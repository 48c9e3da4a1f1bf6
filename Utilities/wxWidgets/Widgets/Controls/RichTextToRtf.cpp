// Rich text to RTF: walks a toolkit buffer and hands its styles and runs to RTFGenerator.
#include <cstdio>
#include <memory>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextstyles.h>

#include "Utilities/MyStringUtility.h"
#include "Utilities/wxWidgets/Widgets/Controls/RTFGenerator.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"

namespace {

constexpr int kNumberingBits = 0x1F;  // arabic, letters upper/lower, roman upper/lower

uint32_t MapAlignment(wxTextAttrAlignment alignment)
{
    switch (alignment) {
    case wxTEXT_ALIGNMENT_CENTRE: return 2;
    case wxTEXT_ALIGNMENT_RIGHT: return 1;
    default: return 0;  // left, justified, unset
    }
}

RTFGenerator::color_t MapColour(const wxColour& colour)
{
    // A colour that was never set has no channels to read, so it becomes a value-initialised
    // color_t.
    if (!colour.IsOk())
        return RTFGenerator::color_t{};
    return RTFGenerator::color_t{colour.Red(), colour.Green(), colour.Blue()};
}

// A style definition's own values, whether or not their flags are set.
RTFGenerator::style_t MapDefinition(const wxRichTextAttr& attr)
{
    RTFGenerator::style_t style;
    style.font_name = attr.GetFontFaceName();
    style.font_family = "roman";
    style.color = MapColour(attr.GetTextColour());
    style.bold = attr.GetFontWeight() == wxFONTWEIGHT_BOLD;
    style.italic = attr.GetFontStyle() == wxFONTSTYLE_ITALIC;
    style.underline = attr.GetFontUnderlined();
    style.alignment = MapAlignment(attr.GetAlignment());
    style.font_size = static_cast<uint32_t>(attr.GetFontSize());
    // Whole division that drops the remainder: 150 gives 2, 100 gives 1, and less than 75 gives 0.
    // MapRun must divide by the same number, or a run would get a different indent from the style
    // it names.
    style.left_indent = static_cast<int32_t>(attr.GetLeftIndent() / 75);
    return style;
}

// A run's combined attributes, read through the font they describe.
RTFGenerator::style_t MapRun(const wxRichTextAttr& attr)
{
    RTFGenerator::style_t style;
    // Without font attributes this is an invalid font, which must not be asked for its properties.
    // Each read is therefore guarded, and such a run gets an empty name, size 0 and no bold,
    // italic or underline.
    const wxFont font = attr.GetFont();
    style.font_name = font.IsOk() ? font.GetFaceName() : wxString();
    style.font_family = "roman";
    style.color = MapColour(attr.GetTextColour());
    style.bold = font.IsOk() && font.GetWeight() == wxFONTWEIGHT_BOLD;
    style.italic = font.IsOk() && font.GetStyle() == wxFONTSTYLE_ITALIC;
    style.underline = font.IsOk() && font.GetUnderlined();
    style.alignment = MapAlignment(attr.GetAlignment());
    style.font_size = font.IsOk() ? static_cast<uint32_t>(font.GetPointSize()) : 0;
    style.left_indent = static_cast<int32_t>(attr.GetLeftIndent() / 75);
    return style;
}

uint32_t ListTypeOf(int bulletStyle)
{
    // Any one numbering bit is enough, so arabic with a period or parentheses is still numbered
    // (1). Everything else, a style of 0 included, counts as bulleted (2).
    return (bulletStyle & kNumberingBits) ? 1 : 2;
}

// A buffer shaped like a control's: a 12-point roman basic font and a style sheet of its own.
class ScratchBuffer {
public:
    ScratchBuffer() : m_sheet(std::make_unique<wxRichTextStyleSheet>())
    {
        const wxFont font(12, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                          wxEmptyString, wxFONTENCODING_DEFAULT);
        wxRichTextAttr basic;
        // The pixel-size flag is left out so that the size is held as 12 points.
        basic.SetFont(font, wxTEXT_ATTR_FONT & ~wxTEXT_ATTR_FONT_PIXEL_SIZE);
        m_buffer.SetBasicStyle(basic);
        // The buffer keeps a plain pointer and does not own the sheet; m_sheet does.
        m_buffer.SetStyleSheet(m_sheet.get());
    }
    // Detaches the sheet while both still exist, so that the buffer is not left holding a pointer
    // to something about to be deleted.
    ~ScratchBuffer() { m_buffer.SetStyleSheet(nullptr); }
    wxRichTextBuffer& Get() { return m_buffer; }

private:
    std::unique_ptr<wxRichTextStyleSheet> m_sheet;
    wxRichTextBuffer m_buffer;
};

}  // namespace

void RichTextControl::generate_rtf(wxRichTextBuffer* buffer, Buffer& output)
{
    RTFGenerator generator;
    wxRichTextDrawingContext context(buffer);
    // Joins equal neighbouring runs so that fewer pieces reach the generator. It works on the
    // caller's buffer itself, which is the live one when a control exports its own text.
    buffer->Defragment(context, wxRICHTEXT_ALL);

    // Styles come from the shared sheet, not from the buffer's own, so a scratch buffer with an
    // empty sheet still yields the full set. They are registered under the names that AddContent
    // is given further down.
    wxRichTextStyleSheet* sheet = GetSharedStyleSheet();
    for (size_t i = 0; i < sheet->GetParagraphStyleCount(); ++i) {
        const wxRichTextParagraphStyleDefinition* definition = sheet->GetParagraphStyle(i);
        generator.RegisterStyle(definition->GetName(), MapDefinition(definition->GetStyle()));
    }
    for (size_t i = 0; i < sheet->GetListStyleCount(); ++i) {
        wxRichTextListStyleDefinition* definition = sheet->GetListStyle(i);
        RTFGenerator::style_t style = MapDefinition(definition->GetStyle());
        // A list definition has a bullet style per level; the first level stands for the whole
        // list here. Runs below use the bullet style of their own attributes instead.
        style.list_type = ListTypeOf(definition->GetCombinedStyleForLevel(0).GetBulletStyle());
        generator.RegisterStyle(definition->GetName(), style);
    }

    for (wxRichTextObjectList::compatibility_iterator node = buffer->GetChildren().GetFirst();
         node; node = node->GetNext()) {
        auto* paragraph = dynamic_cast<wxRichTextParagraph*>(node->GetData());
        if (!paragraph)
            continue;
        // Called before the children are looked at, so a paragraph without text still counts as
        // one.
        generator.StartNewParagraph();
        for (wxRichTextObjectList::compatibility_iterator child = paragraph->GetChildren().GetFirst();
             child; child = child->GetNext()) {
            wxRichTextObject* object = child->GetData();
            if (auto* image = dynamic_cast<wxRichTextImage*>(object)) {
                if (!image->IsEmpty() || image->GetImageBlock().GetData())
                    std::fputs("Not supported\n", stdout);
                continue;
            }
            auto* plain = dynamic_cast<wxRichTextPlainText*>(object);
            if (!plain)
                continue;
            // The run's attributes over the paragraph's, so that the paragraph's style name, list
            // style name and indent can be read from the run.
            const wxRichTextAttr attr(paragraph->GetCombinedAttributes(plain->GetAttributes()));
            wxString text = plain->GetText();
            if (text.empty())
                continue;
            if (attr.HasTextEffects() && (attr.GetTextEffects() & wxTEXT_ATTR_EFFECT_CAPITALS))
                text.MakeUpper();
            const RTFGenerator::style_t runStyle = MapRun(attr);
            size_t pieceStart = 0;
            bool first = true;
            // Splits the run at line breaks within the paragraph. With | as the break, "ab||c"
            // gives "ab", an empty piece and "c", with StartNewLine before the second and third.
            // Text that ends in a break yields a last empty piece, so its line start is not lost.
            while (true) {
                size_t pieceEnd = text.find(wxRichTextLineBreakChar, pieceStart);
                const bool last = pieceEnd == wxString::npos;
                if (last)
                    pieceEnd = text.length();
                if (!first)
                    generator.StartNewLine();
                first = false;
                const wxString piece = text.Mid(pieceStart, pieceEnd - pieceStart);
                if (attr.HasListStyleName() && !attr.GetListStyleName().empty()) {
                    // A list style the shared sheet lacks: level 0.
                    wxRichTextListStyleDefinition* list = sheet->FindListStyle(attr.GetListStyleName(), true);
                    const int level = list ? list->FindLevelForIndent(attr.GetLeftIndent()) : 0;
                    RTFGenerator::style_t style = runStyle;
                    style.list_type = ListTypeOf(attr.GetBulletStyle());
                    // A negative level means that none was found for the indent. It must become 0
                    // before the cast, since -1 as unsigned long would be a huge level number.
                    generator.AddContent(attr.GetListStyleName(), style, piece,
                                         static_cast<unsigned long>(level < 0 ? 0 : level));
                } else {
                    // Text whose paragraph names no style is filed under "Normal", so the
                    // generator is not handed an empty name.
                    const wxString name = attr.GetParagraphStyleName().empty()
                                              ? wxString("Normal")
                                              : attr.GetParagraphStyleName();
                    generator.AddContent(name, runStyle, piece, 0);
                }
                if (last)
                    break;
                pieceStart = pieceEnd + 1;
            }
        }
    }
    generator.SaveDocument(output);
}

void RichTextControl::generate_rtf(Buffer& output)
{
    generate_rtf(&GetBuffer(), output);
}

Buffer RichTextControl::generate_rtf(const Buffer& storedForm)
{
    // Must come before LoadFile, which looks up its handler by type: Initialise registers the XML
    // handler.
    Initialise();
    Buffer result(100);
    ScratchBuffer scratch;
    // An empty stored form means an empty text, not an error. It has to be caught here because
    // zero bytes are not an XML document and the loader would refuse them.
    if (storedForm.GetSize() == 0) {
        scratch.Get().Clear();
    } else {
        // Reads the stored bytes in place without copying them, so storedForm must stay unchanged
        // while the stream is in use. Logging is silenced only to the end of this block; the
        // conversion below logs as usual.
        wxMemoryInputStream stream(storedForm.GetDataPtr(), storedForm.GetSize());
        wxLogNull quiet;  // the exception is the report
        // Converting whatever a refused form left behind would pass for success.
        if (!scratch.Get().LoadFile(stream, wxRICHTEXT_TYPE_XML))
            throw InvalidFormat("generate_rtf", "RichTextControl::generate_rtf : Unable to load provided buffer");
    }
    generate_rtf(&scratch.Get(), result);
    return result;
}

Buffer RichTextControl::generate_rtf_from_text(const MyString& text)
{
    Initialise();
    Buffer result(100);
    ScratchBuffer scratch;
    scratch.Get().Clear();
    // Each piece becomes a paragraph of its own, so it reaches the generator through
    // StartNewParagraph and not as a line break inside one paragraph. Having no attributes of
    // their own, the paragraphs take the 12-point basic style of the scratch buffer.
    const MyArray<MyString> pieces = MyStringUtility::Tokenize(text, '\n');
    for (uint32_t i = 0; i < pieces.GetSize(); ++i)
        scratch.Get().AddParagraph(wxString(pieces.GetElement(i)));
    generate_rtf(&scratch.Get(), result);
    return result;
}
