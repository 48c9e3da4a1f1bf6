/*
 * Collects named styles and formatted runs into four append-only tables, then prints them as one
 * RTF text. Fonts and colours are stored once and referred to by row index; styles by row index
 * plus one, so that 0 can mean no style. Run texts are encoded on arrival into one shared string,
 * where a run keeps only its offset and length. SaveDocument joins the sections in a fixed order,
 * tables before content, because the content names table rows by number. A style must be
 * registered before the runs that use it, since AddContent looks its name up at once.
 */
#include "Utilities/wxWidgets/Widgets/Controls/RTFGenerator.h"

#include <charconv>

#include "Utilities/CodePage.h"

namespace {

void AppendNumber(std::string& out, int64_t value)
{
    // The longest int64_t takes 20 characters with its sign, so 24 suffice. to_chars ignores the
    // locale and writes no terminator, hence the append up to result.ptr.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The letter completes the control word \q: \ql, \qr or \qc.
char AlignmentLetter(uint32_t alignment)
{
    switch (alignment) {
    case 1: return 'r';
    case 2: return 'c';
    default: return 'l';  // 0, and anything the caller should not pass
    }
}

bool IsListType(uint32_t listType) { return listType == 1 || listType == 2; }

// The comparison is exact, case included. The word becomes part of a control word in SaveFontTable
// (\froman, \fswiss), so a word outside this list must not get through.
bool IsFamilyWord(const wxString& family)
{
    static const wchar_t* const kFamilies[] = {L"roman", L"swiss", L"modern", L"script",
                                               L"decor", L"tech",  L"bidi"};
    for (const wchar_t* word : kFamilies) {
        if (family == word)
            return true;
    }
    return false;
}

// Packs the three bytes into one look-up key: red 255, green 128, blue 0 gives 0xFF8000. Distinct
// colours give distinct keys, so comparing keys compares colours.
uint32_t ColorKey(RTFGenerator::color_t color)
{
    return (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
}

const char kHexDigits[] = "0123456789abcdef";

// Everything of `style` but its font and colour, which go through the tables.
void CopyFormatting(const RTFGenerator::style_t& style, RTFGenerator::format_data_t& row)
{
    row.bold = style.bold;
    row.italic = style.italic;
    row.underline = style.underline;
    row.alignment = style.alignment;
    row.font_size = style.font_size;
    row.left_indent = style.left_indent;
    row.list_type = style.list_type;
}

void AppendUtf16Escape(std::string& out, uint32_t unit)
{
    out += "\\u";
    AppendNumber(out, static_cast<int16_t>(static_cast<uint16_t>(unit)));
    out += '?';
}

}  // namespace

RTFGenerator::RTFGenerator()
{
    // Row and look-up entry are made together, so a black style or run finds index 0 instead of
    // adding a second black row.
    m_colorTable.AddElement(color_data_t{0, color_t{}});
    m_colorByValue.emplace(0u, 0u);
}

void RTFGenerator::RegisterStyle(const wxString& name, const style_t& style)
{
    // Tested before the font and colour are registered, so a repeated name leaves no unused rows
    // in those tables either.
    if (m_styleByName.contains(name))
        return;
    style_data_t row;
    // Read before the row is added: the first style gets number 1 and sits at position 0.
    // SaveStyleTable checks this relation.
    row.number = m_styleTable.GetSize() + 1;
    row.name = name;
    row.font = RegisterFont(style.font_name, style.font_family);
    row.color = RegisterColor(style.color);
    CopyFormatting(style, row);
    m_styleTable.AddElement(row);
    m_styleByName.emplace(name, row.number);
}

void RTFGenerator::AddContent(const wxString& styleName, const style_t& style,
                              const wxString& text, unsigned long list_level)
{
    // The table hands out a raw slot and the row is constructed in place. The pointer stays usable
    // through this method because the calls below add to the font and colour tables, never to the
    // content table.
    content_data_t* row = new (m_contentTable.AddElementNoConstruct()) content_data_t();
    row->new_paragraph = m_newParagraph;
    row->new_line = m_newLine;
    // The marks are used up by this run; the next one continues the same line unless StartNewLine
    // or StartNewParagraph is called again.
    m_newParagraph = 0;
    m_newLine = 0;
    row->style = FindStyle(styleName);
    // Most runs use their style's font and colour: those need no table search.
    const style_data_t* reference = row->style ? &m_styleTable.GetElement(row->style - 1) : nullptr;
    // Comparing names is enough: RegisterFont also looks fonts up by name alone, so both ways lead
    // to the same row.
    if (reference && m_fontTable.GetElement(reference->font).name == style.font_name)
        row->font = reference->font;
    else
        row->font = RegisterFont(style.font_name, style.font_family);
    if (reference && ColorKey(m_colorTable.GetElement(reference->color).color) == ColorKey(style.color))
        row->color = reference->color;
    else
        row->color = RegisterColor(style.color);
    CopyFormatting(style, *row);
    // Taken before encoding, so that the growth of m_texts gives the encoded length, which differs
    // from the character count: "a{b" takes four bytes as a\{b.
    row->text_offset = static_cast<uint32_t>(m_texts.size());
    EncodeString(text, m_texts);
    row->text_length = static_cast<uint32_t>(m_texts.size() - row->text_offset);
    row->list_level = static_cast<uint32_t>(list_level);
}

uint32_t RTFGenerator::FindStyle(const wxString& name) const
{
    const auto found = m_styleByName.find(name);
    return found == m_styleByName.end() ? 0 : found->second;
}

// The name alone is the key. A font registered again with another family keeps the family of its
// first registration.
uint32_t RTFGenerator::RegisterFont(const wxString& name, const wxString& family)
{
    const auto found = m_fontByName.find(name);
    if (found != m_fontByName.end())
        return found->second;
    font_data_t row;
    // Read before AddElement, so the index equals the position the row is about to take.
    row.index = m_fontTable.GetSize();
    row.family = IsFamilyWord(family) ? family : wxString("roman");
    row.name = name;
    m_fontTable.AddElement(row);
    m_fontByName.emplace(name, row.index);
    return row.index;
}

uint32_t RTFGenerator::RegisterColor(color_t color)
{
    const uint32_t key = ColorKey(color);
    const auto found = m_colorByValue.find(key);
    if (found != m_colorByValue.end())
        return found->second;
    const uint32_t index = m_colorTable.GetSize();
    m_colorTable.AddElement(color_data_t{index, color});
    m_colorByValue.emplace(key, index);
    return index;
}

// Appends to `out` without clearing it, which lets the Save methods write names straight into the
// document. It alternates between copying a plain run and escaping the single character that
// stopped that run.
void RTFGenerator::EncodeString(const wxString& text, std::string& out)
{
    const wchar_t* characters = text.wx_str();
    const size_t length = text.length();
    size_t i = 0;
    while (i < length) {
        // A run of plain ASCII is copied in one go.
        size_t plainEnd = i;
        while (plainEnd < length) {
            const wchar_t c = characters[plainEnd];
            if (c >= 0x80 || c == L'\\' || c == L'{' || c == L'}')
                break;
            ++plainEnd;
        }
        // One resize for the whole run, then a direct fill. The narrowing cast loses nothing, as
        // the scan let through only values below 0x80.
        if (plainEnd > i) {
            const size_t at = out.size();
            out.resize(at + (plainEnd - i));
            char* target = out.data() + at;
            for (size_t j = i; j < plainEnd; ++j)
                *target++ = static_cast<char>(characters[j]);
            i = plainEnd;
            if (i == length)
                break;
        }
        const auto c = static_cast<char32_t>(characters[i++]);
        // The scan above stops below 0x80 only at a backslash or a brace, so whatever arrives here
        // needs just a backslash in front.
        if (c < 0x80) {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        unsigned char byte;
        if (CodePage::FromUnicode(c, byte)) {
            out += "\\'";
            // High half first: byte 0xE9 is written as \'e9.
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else if (c < 0x10000) {
            // Where wchar_t has 16 bits, the halves of a surrogate pair arrive one at a time and
            // each takes this branch, giving the same output as the split below.
            AppendUtf16Escape(out, c);
        } else if (c <= 0x10FFFF) {
            const uint32_t v = c - 0x10000;
            AppendUtf16Escape(out, 0xD800 + (v >> 10));
            AppendUtf16Escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            out += '?';
        }
    }
}

std::string RTFGenerator::EncodeString(const wxString& text)
{
    std::string out;
    EncodeString(text, out);
    return out;
}

void RTFGenerator::SaveDocument(Buffer& target)
{
    std::string document;
    // Only an estimate to spare reallocations: the texts are already encoded, and 48 bytes per run
    // allow for braces and control words. A longer document simply grows.
    document.reserve(1024 + m_texts.size() + static_cast<size_t>(m_contentTable.GetSize()) * 48);
    // The header opens the outermost group and the trailer closes it, so these two calls must stay
    // first and last.
    SaveHeader(document);
    SaveFontTable(document);
    SaveColorTable(document);
    SaveStyleTable(document);
    SaveDocumentContent(document);
    SaveTrailer(document);
    // Added to the string itself, so size() below counts the NUL.
    document += '\0';
    target.PushPod(static_cast<uint32_t>(document.size()), document.data());
}

void RTFGenerator::SaveHeader(std::string& out) const
{
    out += "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0"
           "\\stshfhich0\\stshfbi0\\deflang1036\\deflangfe1036\n\n";
}

void RTFGenerator::SaveFontTable(std::string& out) const
{
    out += "{\\fonttbl\n";
    for (uint32_t i = 0; i < m_fontTable.GetSize(); ++i) {
        const font_data_t& font = m_fontTable.GetElement(i);
        // Runs and styles refer to fonts by this number, so a row out of place would silently give
        // them another font.
        if (font.index != i)
            throw RTFException("RTFGenerator", "SaveFontTable",
                               "RTFGenerator::SaveFontTable : invalid index in font_table");
        out += "{\\f";
        AppendNumber(out, font.index);
        out += "\\f";
        // The family word follows \f directly, as in \froman. RegisterFont has already limited it
        // to known words.
        EncodeString(font.family, out);
        out += "\\fcharset0\\fprq2 ";
        EncodeString(font.name, out);
        out += ";}\n";
    }
    out += "}\n\n";
}

void RTFGenerator::SaveColorTable(std::string& out) const
{
    out += "{\\colortbl\n";
    for (uint32_t i = 0; i < m_colorTable.GetSize(); ++i) {
        const color_data_t& color = m_colorTable.GetElement(i);
        if (color.index != i)
            throw RTFException("RTFGenerator", "SaveColorTable",
                               "RTFGenerator::SaveColorTable : invalid index in color_table");
        // Every row is written with explicit components, row 0 included, so \cf0 means black here
        // and not the reader's automatic colour.
        out += "\\red";
        AppendNumber(out, color.color.red);
        out += "\\green";
        AppendNumber(out, color.color.green);
        out += "\\blue";
        AppendNumber(out, color.color.blue);
        out += ";\n";
    }
    out += "}\n\n";
}

void RTFGenerator::SaveStyleTable(std::string& out) const
{
    // List entries are gathered during the same pass over the styles but written after it, because
    // the style sheet group must be closed before the list groups begin.
    std::string listTable = "{\\listtable\n";
    std::string listOverrides = "{\\listoverridetable\n";
    out += "{\\stylesheet\n";
    for (uint32_t i = 0; i < m_styleTable.GetSize(); ++i) {
        const style_data_t& style = m_styleTable.GetElement(i);
        if (style.number != i + 1)
            throw RTFException("RTFGenerator", "SaveStyleTable",
                               "RTFGenerator::SaveStyleTable : invalid index in style_table");
        out += "{\\s";
        AppendNumber(out, style.number);
        out += " \\f";
        AppendNumber(out, style.font);
        out += " \\fs";
        // \fs counts half-points: 12 points become \fs24.
        AppendNumber(out, static_cast<uint32_t>(style.font_size * 2u));
        out += " \\cf";
        AppendNumber(out, style.color);
        out += " \\q";
        out += AlignmentLetter(style.alignment);
        out += ' ';
        if (!IsListType(style.list_type)) {
            // In twips like the runs, so that a run equal to its style keeps its indent.
            out += "\\li";
            // Two steps give \li1470. The product is formed in 64 bits because a large indent
            // would overflow int32_t, which is undefined for signed values.
            AppendNumber(out, static_cast<int32_t>(int64_t{style.left_indent} * 735));
            out += ' ';
        }
        if (style.bold)
            out += "\\b ";
        if (style.italic)
            out += "\\i ";
        if (style.underline)
            out += "\\ul ";
        EncodeString(style.name, out);
        out += ";}\n";
        // The style number serves as list id and as override number, so a run of style 3 reaches
        // its list through \ls3 without a further table.
        if (IsListType(style.list_type)) {
            listTable += "   {\\list\n   {\\listname ";
            EncodeString(style.name, listTable);
            listTable += ";} \\listid";
            AppendNumber(listTable, style.number);
            listTable += "}\n";
            listOverrides += "   {\\listoverride\\listid";
            AppendNumber(listOverrides, style.number);
            listOverrides += "\\ls";
            AppendNumber(listOverrides, style.number);
            listOverrides += "}\n";
        }
    }
    out += "}\n\n";
    out += listTable;
    out += "}\n\n";
    out += listOverrides;
    out += "}\n\n";
}

void RTFGenerator::SaveDocumentContent(std::string& out) const
{
    // Stands in for the missing style so that `reference` can always be bound. Its values decide
    // nothing, since `unstyled` is tested first in each comparison below.
    static const style_data_t kNoStyle;
    bool firstParagraph = true;
    for (uint32_t i = 0; i < m_contentTable.GetSize(); ++i) {
        const content_data_t& run = m_contentTable.GetElement(i);
        const bool unstyled = run.style == 0;
        const style_data_t& reference = unstyled ? kNoStyle : m_styleTable.GetElement(run.style - 1);
        const bool inList = IsListType(run.list_type);

        if (run.new_paragraph) {
            // \par goes between paragraphs: the first one has nothing to end. \pard then resets
            // the paragraph settings, so that those of the previous paragraph do not carry over.
            if (firstParagraph)
                firstParagraph = false;
            else
                out += "\\par\\pard\n";
            out += "\\s";
            AppendNumber(out, run.style);
            out += '\n';
            if (inList) {
                out += "\\ls";
                AppendNumber(out, run.style);
                out += "\\ilvl";
                AppendNumber(out, run.list_level);
                out += '\n';
            }
        } else if (run.new_line) {
            out += "\\line\n";
        }

        // The group confines the run's character formatting: the closing brace brings back what
        // was in force before, so no run has to undo its own settings.
        out += '{';
        if (unstyled || run.font != reference.font) {
            out += "\\f";
            AppendNumber(out, run.font);
            out += ' ';
        }
        if (unstyled || run.color != reference.color) {
            out += "\\cf";
            AppendNumber(out, run.color);
            out += ' ';
        }
        // Only differences from the style are written, in both directions: a plain run in a bold
        // style needs \b0 to turn bold off. An unstyled run states everything.
        if (unstyled || run.bold != reference.bold)
            out += run.bold ? "\\b " : "\\b0 ";
        if (unstyled || run.italic != reference.italic)
            out += run.italic ? "\\i " : "\\i0 ";
        if (unstyled || run.underline != reference.underline)
            out += run.underline ? "\\ul " : "\\ul0 ";
        if (unstyled || run.font_size != reference.font_size) {
            out += "\\fs";
            AppendNumber(out, static_cast<int32_t>(run.font_size * 2u));
            out += ' ';
        }
        if (unstyled || run.alignment != reference.alignment) {
            out += "\\q";
            out += AlignmentLetter(run.alignment);
            out += ' ';
        }
        // Runs in a list carry no indent of their own, just as SaveStyleTable leaves it out for
        // list styles.
        if (!inList && (unstyled || run.left_indent != reference.left_indent)) {
            out += "\\li";
            AppendNumber(out, static_cast<int32_t>(int64_t{run.left_indent} * 735));
            out += ' ';
        }
        // Copied as it stands: AddContent has encoded it, and a second encoding would escape the
        // escapes.
        out.append(m_texts, run.text_offset, run.text_length);
        out += "}\n";
    }
}

void RTFGenerator::SaveTrailer(std::string& out) const
{
    out += '}';
}
