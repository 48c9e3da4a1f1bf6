/*
 * Walks the top-level paragraphs of a rich-text buffer in order and turns each into HTML tags and
 * escaped text. DoSaveFile drives it: a paragraph is opened, its text runs and images are written,
 * then it is closed, and after the last one the lists still open are closed. Text collects in an
 * Output object and is converted to the target encoding in large pieces; images go straight to the
 * stream, so the collected text has to be flushed before them. The open lists and a delayed line
 * break are kept in members between paragraphs and reset at the start of a save. Names of stored
 * images are remembered so that DeleteTemporaryImages can remove them afterwards.
 */
#include "Utilities/wxWidgets/Widgets/Controls/RichTextToHtml.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/strconv.h>

#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"

wxIMPLEMENT_DYNAMIC_CLASS(RichTextToHtml, wxRichTextFileHandler);

// Runs on from one save to the next: if the first document stores image1 and image2, the next one
// starts at image3, so its images do not replace files that a page already shown may still refer
// to.
int RichTextToHtml::sm_fileCounter = 1;

namespace {

// Bits of GetFlags(). WriteImage and DeleteTemporaryImages both test the memory bit first, so it
// wins when both are set; keep the two in the same order, or images would be stored in one place
// and looked for in another.
constexpr int kSaveImagesToMemory = 16;
constexpr int kSaveImagesToFiles = 32;

// Ends with the ">" that closes the tag, so it must come last after an opened tag such as "<li" or
// "<ul".
const wchar_t kInheritStyle[] =
    L" style=\"color:inherit;background-color:inherit;size:inherit;font-family:inherit\">";

// Appends `text` with &, < and > as character references and the rich-text line break as
// "<br>".
void AppendEscapedText(const wxString& text, wxString& out)
{
    // Runs of plain characters are copied whole rather than one by one. For "a<b" the loop stops
    // at index 1, appends "a" and "&lt;" and sets plainStart to 2; the append after the loop then
    // adds "b". Without that last append, everything after the last special character would be
    // lost.
    const wchar_t* characters = text.wx_str();
    const size_t length = text.length();
    size_t plainStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = characters[i];
        const wchar_t* replacement;
        if (c == L'&')
            replacement = L"&amp;";
        else if (c == L'<')
            replacement = L"&lt;";
        else if (c == L'>')
            replacement = L"&gt;";
        else if (c == wxRichTextLineBreakChar)
            replacement = L"<br>";
        else
            continue;
        out.append(characters + plainStart, i - plainStart);
        out.append(replacement);
        plainStart = i + 1;
    }
    out.append(characters + plainStart, length - plainStart);
}

// Meant for values written between double quotes, where "&" and the double quote are the
// characters that matter; a"b&c becomes a&quot;b&amp;c. Text between tags needs AppendEscapedText
// instead, since "<" passes through here unchanged.
wxString EscapeAttribute(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The bullet style counts by its flag, not its value, and a left indent of zero makes an ordinary
// paragraph. BeginParagraphFormatting and EndParagraphFormatting both ask this with the same
// style, which is what pairs each "<li" with its "</li>".
bool IsListItem(const wxRichTextAttr& style)
{
    return style.HasLeftIndent() && style.GetLeftIndent() != 0 && style.HasBulletStyle();
}

bool IsBold(const wxRichTextAttr& style)
{
    return style.HasFontWeight() && style.GetFontWeight() == wxFONTWEIGHT_BOLD;
}
bool IsItalic(const wxRichTextAttr& style)
{
    return style.HasFontItalic() && style.GetFontStyle() == wxFONTSTYLE_ITALIC;
}
bool IsUnderlined(const wxRichTextAttr& style)
{
    return style.HasFontUnderlined() && style.GetFontUnderlined();
}
// Gives 0 when the effects flag is unset, so callers can test single bits without checking the
// flag first.
int Effects(const wxRichTextAttr& style)
{
    return style.HasTextEffects() ? style.GetTextEffects() : 0;
}

}  // namespace

// Text gathered and converted in large pieces; flushed before anything else goes to the stream.
// Line ends are LF, the native ones here, so the text needs no end-of-line translation.
class RichTextToHtml::Output {
public:
    // Keeps references to the stream and the converter, so both must outlive this object, whose
    // destructor still writes through them.
    Output(wxOutputStream& raw, const wxMBConv& conv) : m_raw(raw), m_conv(conv) {}
    ~Output() { Flush(); }

    // Gives direct access to the gathered text, so that AppendEscapedText can append in place
    // without a temporary string.
    wxString& Text() { return m_pending; }
    Output& operator<<(const wchar_t* text) { m_pending.append(text); return *this; }
    Output& operator<<(const wxString& text) { m_pending.append(text); return *this; }
    void Flush()
    {
        if (m_pending.empty())
            return;
        // An empty result for text that is not empty means the conversion failed as a whole: one
        // character outside the encoding is enough. The text is then converted again character by
        // character, so that only the characters that do not fit are replaced.
        const wxScopedCharBuffer bytes = m_pending.mb_str(m_conv);
        if (bytes.length() > 0) {
            m_raw.Write(bytes.data(), bytes.length());
        } else {
            // The conversion failed on a character the encoding cannot hold: '?' for it, the
            // rest as it is.
            for (const wxUniChar c : m_pending) {
                const wxString single(c);
                const wxScopedCharBuffer one = single.mb_str(m_conv);
                if (one.length() > 0)
                    m_raw.Write(one.data(), one.length());
                else
                    m_raw.PutC('?');
            }
        }
        // Makes a second Flush, such as the destructor's, write nothing.
        m_pending.clear();
    }
    // Flushes, then gives the stream.
    wxOutputStream& Raw() { Flush(); return m_raw; }
    // Called once after each paragraph, so the gathered text stays near this many characters plus
    // one paragraph, however long the document is.
    void MaybeFlush() { if (m_pending.length() > 65536) Flush(); }

private:
    wxOutputStream& m_raw;
    const wxMBConv& m_conv;
    wxString m_pending;
};

RichTextToHtml::RichTextToHtml(const wxString& name, const wxString& ext, int type)
    : wxRichTextFileHandler(name, ext, type)
{
    // Ascending upper limits for PtToSize: a limit's position plus one is the resulting size, from
    // 1 to 7.
    for (int bound : {8, 10, 13, 17, 22, 30, 100})
        m_fontSizeMapping.Add(bound);
}

bool RichTextToHtml::CanHandle(const wxString& filename) const
{
    const wxString ext = wxFileName(filename).GetExt().Lower();
    return ext == "html" || ext == "htm";
}

bool RichTextToHtml::DeleteTemporaryImages()
{
    return DeleteTemporaryImages(GetFlags(), m_imageLocations);
}

bool RichTextToHtml::DeleteTemporaryImages(int flags, const wxArrayString& imageLocations)
{
    // The locations are names or paths exactly as WriteImage recorded them, without the "memory:"
    // prefix. The flags must be those of the save that wrote them; with neither bit set nothing is
    // removed. The list itself is left as it is.
    for (const wxString& location : imageLocations) {
        if (flags & kSaveImagesToMemory)
            wxMemoryFSHandler::RemoveFile(location);
        else if ((flags & kSaveImagesToFiles) && wxFileExists(location))
            wxRemoveFile(location);
    }
    return true;
}

bool RichTextToHtml::DoSaveFile(wxRichTextBuffer* buffer, wxOutputStream& stream)
{
    m_buffer = buffer;
    // From here on the list describes this save alone. Images of an earlier save are not removed
    // here, so a caller who wants them gone must delete them, or keep a copy of the list, before
    // saving again.
    m_imageLocations.Clear();
    wxRichTextDrawingContext context(buffer);
    // Joins neighbouring runs of equal attributes, so that one pair of tags covers them. This
    // changes the caller's buffer, though not the text it shows.
    buffer->Defragment(context);

    std::unique_ptr<wxMBConv> customConv;
    // An empty or unknown encoding name falls back to UTF-8. The converter is declared outside the
    // block below because Output refers to it until that block ends.
    if (!GetEncoding().empty()) {
        auto conv = std::make_unique<wxCSConv>(GetEncoding());
        if (conv->IsOk())
            customConv = std::move(conv);
    }
    const wxMBConv& conv = customConv ? *customConv : static_cast<const wxMBConv&>(wxConvUTF8);
    {
        // Lives in a block of its own so that its destructor writes the remaining text before the
        // function returns.
        Output out(stream, conv);
        m_indents.clear();
        m_listTypes.clear();
        m_pendingLineBreak = false;

        const wxRichTextAttr& currentStyle = buffer->GetDefaultStyle();
        for (wxRichTextObjectList::compatibility_iterator node = buffer->GetChildren().GetFirst();
             node; node = node->GetNext()) {
            auto* para = dynamic_cast<wxRichTextParagraph*>(node->GetData());
            if (!para) {
                wxFAIL_MSG("para != 0");
                continue;
            }
            // The paragraph's own attributes laid over the buffer's basic style. Runs are combined
            // with the paragraph below in the same way, so a bold setting inherited from the
            // paragraph gets its tag on each run.
            const wxRichTextAttr paraStyle(para->GetCombinedAttributes());
            BeginParagraphFormatting(currentStyle, paraStyle, out);
            for (wxRichTextObjectList::compatibility_iterator child = para->GetChildren().GetFirst();
                 child; child = child->GetNext()) {
                wxRichTextObject* object = child->GetData();
                if (auto* text = dynamic_cast<wxRichTextPlainText*>(object)) {
                    if (text->IsEmpty())
                        continue;
                    const wxRichTextAttr charStyle(para->GetCombinedAttributes(text->GetAttributes()));
                    BeginCharacterFormatting(currentStyle, charStyle, paraStyle, out);
                    // Capitals are an effect of display, not part of the stored text, so they are
                    // applied here. It must happen before escaping: upper-casing afterwards would
                    // turn "&amp;" into "&AMP;".
                    if (Effects(charStyle) & wxTEXT_ATTR_EFFECT_CAPITALS)
                        AppendEscapedText(text->GetText().Upper(), out.Text());
                    else
                        AppendEscapedText(text->GetText(), out.Text());
                    EndCharacterFormatting(currentStyle, charStyle, paraStyle, out);
                } else if (auto* image = dynamic_cast<wxRichTextImage*>(object)) {
                    if (!image->IsEmpty() || image->GetImageBlock().GetData())
                        WriteImage(image, out);
                }
            }
            EndParagraphFormatting(currentStyle, paraStyle, out);
            out << L"\n";
            out.MaybeFlush();
        }
        // -1 lies below any indent of zero or more, so the whole stack is closed.
        CloseLists(-1, out);
        out << L"\n";
    }
    m_buffer = nullptr;
    return true;
}

void RichTextToHtml::BeginParagraphFormatting(const wxRichTextAttr& currentStyle,
                                              const wxRichTextAttr& thisStyle, Output& out)
{
    // The break stands after this empty element, which puts it before the paragraph about to be
    // written.
    if (thisStyle.HasPageBreak())
        out << L"<div style=\"page-break-after:always\"></div>\n";
    if (IsListItem(thisStyle)) {
        const int indent = thisStyle.GetLeftIndent();
        CloseLists(indent, out);
        // Open indents grow strictly from bottom to top. With items at 60, 120 and 60, the second
        // opens a nested list; for the third, CloseLists pops 120 and keeps 60, so the item
        // continues the first list. An item at 90 after 60 and 120 would pop 120 and open a new
        // list at 90. The first item of a list decides its tag.
        if (m_indents.empty() || indent > m_indents.back()) {
            wxString tag;
            m_indents.push_back(indent);
            m_listTypes.push_back(TypeOfList(thisStyle, tag));
            out << tag;
        }
        out << L"<li" << kInheritStyle << L" ";
    } else {
        CloseLists(-1, out);
        // The break is owed by the previous ordinary paragraph and paid only when another one
        // follows, so the fragment does not end in a stray break. Closing a list cancels it,
        // because a list already ends its own line.
        if (m_pendingLineBreak) {
            m_pendingLineBreak = false;
            out << L"<br/>";
        }
    }
}

void RichTextToHtml::EndParagraphFormatting(const wxRichTextAttr& currentStyle,
                                            const wxRichTextAttr& thisStyle, Output& out)
{
    if (IsListItem(thisStyle)) {
        out << L"</li>\n";
    } else {
        out << L"\n";
        m_pendingLineBreak = true;
    }
}

void RichTextToHtml::CloseLists(int indent, Output& out)
{
    // Strictly greater, so a list at the same indent stays open for its next item. Both vectors
    // are pushed and popped together; the type on top belongs to the indent on top.
    while (!m_indents.empty() && m_indents.back() > indent) {
        out << (m_listTypes.back() == 0 ? L"</ol>" : L"</ul>");
        m_indents.pop_back();
        m_listTypes.pop_back();
        m_pendingLineBreak = false;
    }
}

int RichTextToHtml::TypeOfList(const wxRichTextAttr& attr, wxString& tag) const
{
    const wchar_t* type;
    // The whole value is compared, not single bits, so a style with any further bit set takes the
    // default branch and becomes an unordered list.
    switch (attr.GetBulletStyle()) {
    case wxTEXT_ATTR_BULLET_STYLE_ARABIC | wxTEXT_ATTR_BULLET_STYLE_PERIOD: type = L"1"; break;
    case wxTEXT_ATTR_BULLET_STYLE_LETTERS_UPPER: type = L"A"; break;
    case wxTEXT_ATTR_BULLET_STYLE_LETTERS_LOWER: type = L"a"; break;
    case wxTEXT_ATTR_BULLET_STYLE_ROMAN_UPPER: type = L"I"; break;
    case wxTEXT_ATTR_BULLET_STYLE_ROMAN_LOWER: type = L"i"; break;
    default:
        tag = wxString(L"<ul") + kInheritStyle;
        return 1;
    }
    tag = wxString(L"<ol type=\"") + type + L"\"" + kInheritStyle;
    return 0;
}

void RichTextToHtml::BeginCharacterFormatting(const wxRichTextAttr& currentStyle,
                                              const wxRichTextAttr& thisStyle,
                                              const wxRichTextAttr& paraStyle, Output& out)
{
    if (IsBold(thisStyle))
        out << L"<b>";
    if (IsItalic(thisStyle))
        out << L"<i>";
    if (IsUnderlined(thisStyle))
        out << L"<u>";
    // EndCharacterFormatting repeats this test on the same style, so "</a>" is written exactly
    // when the anchor was opened.
    if (thisStyle.HasURL() && IsAllowedUrl(thisStyle.GetURL()))
        out << L"<a href=\"" << EscapeAttribute(thisStyle.GetURL()) << L"\">";
    const int effects = Effects(thisStyle);
    if (effects & wxTEXT_ATTR_EFFECT_STRIKETHROUGH)
        out << L"<del>";
    if (effects & wxTEXT_ATTR_EFFECT_SUPERSCRIPT)
        out << L"<sup>";
    if (effects & wxTEXT_ATTR_EFFECT_SUBSCRIPT)
        out << L"<sub>";
}

void RichTextToHtml::EndCharacterFormatting(const wxRichTextAttr& currentStyle,
                                            const wxRichTextAttr& thisStyle,
                                            const wxRichTextAttr& paraStyle, Output& out)
{
    if (thisStyle.HasURL() && IsAllowedUrl(thisStyle.GetURL()))
        out << L"</a>";
    if (IsUnderlined(thisStyle))
        out << L"</u>";
    if (IsItalic(thisStyle))
        out << L"</i>";
    if (IsBold(thisStyle))
        out << L"</b>";
    const int effects = Effects(thisStyle);
    if (effects & wxTEXT_ATTR_EFFECT_STRIKETHROUGH)
        out << L"</del>";
    if (effects & wxTEXT_ATTR_EFFECT_SUPERSCRIPT)
        out << L"</sup>";
    if (effects & wxTEXT_ATTR_EFFECT_SUBSCRIPT)
        out << L"</sub>";
}

bool RichTextToHtml::IsAllowedUrl(const wxString& url)
{
    // Compared from the first character: a browser also accepts "java\tscript:" or a leading
    // space, so nothing is trimmed and only these exact scheme spellings (any case) pass.
    const wxString lower = url.Lower();
    // A relative address such as "page.html" names no scheme and does not pass either.
    return lower.StartsWith("http:") || lower.StartsWith("https:") || lower.StartsWith("mailto:");
}

void RichTextToHtml::WriteImage(wxRichTextImage* image, Output& out)
{
    // Raw() flushes first, which puts the text gathered so far ahead of the image. Nothing may be
    // added to `out` until the tag is finished, or it would land after it.
    wxOutputStream& raw = out.Raw();
    wxTextOutputStream text(raw, wxEOL_NATIVE, wxConvUTF8);
    // The stored bytes, never decoded here: whoever shows the page reads them.
    const wxRichTextImageBlock& block = StoredImageBlock(*image);
    text.WriteString("<img src=\"");
    if (GetFlags() & kSaveImagesToMemory) {
        if (!block.GetData()) {
            text.WriteString("memory:?");
        } else {
            // The bare name is stored and recorded, and the "memory:" prefix goes only into the
            // page: the file system adds and removes entries by the bare name.
            const wxString name = wxString::Format("image%d.%s", sm_fileCounter, block.GetExtension());
            wxMemoryFSHandler::AddFile(name, block.GetData(), block.GetDataSize());
            m_imageLocations.Add(name);
            text.WriteString("memory:" + name);
        }
        ++sm_fileCounter;
    } else if (GetFlags() & kSaveImagesToFiles) {
        if (block.GetData()) {
            // The program's private temporary folder stands for "the system temporary folder":
            // names that are known in advance must not be written into a shared one.
            const wxString dir = m_tempDir.empty() ? wxString(MyFileSystemAccess::GetTemporaryDirectory())
                                                   : m_tempDir;
            const wxString path =
                wxString::Format("%s/image%d.%s", dir, sm_fileCounter, block.GetExtension());
            wxRichTextImageBlock::WriteBlock(path, block.GetData(), block.GetDataSize());
            // The plain path is recorded for deletion, while the page gets the same place as a
            // file URL.
            m_imageLocations.Add(path);
            text.WriteString(wxFileSystem::FileNameToURL(wxFileName(path)));
        } else {
            text.WriteString("file:?");
        }
        ++sm_fileCounter;
    } else {
        text.WriteString(wxString("data:") + GetMimeType(block.GetImageType()) + ";base64,");
        if (block.GetData()) {
            const std::unique_ptr<wchar_t[]> encoded = b64enc(block.GetData(), block.GetDataSize());
            text.WriteString(encoded.get());
        }
    }
    text.WriteString("\" />");
}

const char* RichTextToHtml::GetMimeType(int imageType)
{
    switch (imageType) {
    case wxBITMAP_TYPE_BMP: return "image/bmp";
    case wxBITMAP_TYPE_TIFF: return "image/tiff";
    case wxBITMAP_TYPE_GIF: return "image/gif";
    case wxBITMAP_TYPE_PNG: return "image/png";
    case wxBITMAP_TYPE_JPEG: return "image/jpeg";
    default: return "image/unknown";
    }
}

std::unique_ptr<wchar_t[]> RichTextToHtml::b64enc(const unsigned char* data, size_t length)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters for each started group of three bytes, plus the terminator: 4 bytes give (4
    // + 2) / 3 * 4 + 1 = 9.
    auto out = std::make_unique<wchar_t[]>((length + 2) / 3 * 4 + 1);
    size_t o = 0;
    size_t i = 0;
    // Written as i + 2 < length because length is unsigned: length - 2 would wrap round for fewer
    // than two bytes and read past the data. The bytes 77, 97, 110 make 0x4D616E, whose six-bit
    // parts 19, 22, 5 and 46 give "TWFu".
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // One or two bytes are left, and the missing ones count as zero bits: 77 alone gives "TQ==",
    // 77 and 97 give "TWE=".
    if (i < length) {
        uint32_t v = uint32_t{data[i]} << 16;
        if (i + 1 < length)
            v |= uint32_t{data[i + 1]} << 8;
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = i + 1 < length ? kAlphabet[(v >> 6) & 63] : L'=';
        out[o++] = L'=';
    }
    out[o] = 0;
    return out;
}

wxString RichTextToHtml::GetAlignment(const wxRichTextAttr& attr)
{
    switch (attr.GetAlignment()) {
    case wxTEXT_ALIGNMENT_CENTRE: return "center";
    case wxTEXT_ALIGNMENT_RIGHT: return "right";
    case wxTEXT_ALIGNMENT_JUSTIFIED: return "justify";
    default: return "left";
    }
}

int RichTextToHtml::PtToSize(long size) const
{
    // The first limit that is not exceeded wins, so the mapping must be ascending. With the
    // default one, 12 passes 8 and 10, stops at 13 and gives 3; anything above 100 gives 7.
    for (size_t i = 0; i < m_fontSizeMapping.GetCount(); ++i) {
        if (size <= m_fontSizeMapping[i])
            return static_cast<int>(i) + 1;
    }
    return 7;
}

wxString RichTextToHtml::SymbolicIndent(long indent)
{
    wxString out;
    // One space for each started 20 units: 50 gives three, zero or less gives none.
    for (long i = 0; i < indent; i += 20)
        out += "&nbsp;";
    return out;
}
