#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <wx/string.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"

// Turns a sequence of formatted text runs into an RTF 1.x document (code page 1252, LF line
// ends). The caller registers the named styles first, then adds the runs in order, marking
// where paragraphs and lines begin, and finally asks for the document. Nothing is written
// before SaveDocument, which may be called again: the tables are kept.
//
// Copies share the four tables (copy-on-write). Not thread-safe; a generator lives on the
// stack of one conversion.
class RTFGenerator {
public:
    // Raised when a table row's index does not match its position (an internal invariant).
    class RTFException : public MyException {
    public:
        RTFException(const MyString& className, const MyString& functionName,
                     const MyString& description)
            : MyException(className, functionName, description) {}
    };

    struct color_t {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
    };

    // The formatting of a style or of one run.
    struct style_t {
        wxString font_name;
        // One of "roman", "swiss", "modern", "script", "decor", "tech", "bidi"; anything else
        // becomes "roman" when the font is registered.
        wxString font_family;
        color_t color;
        uint8_t bold = 0;
        uint8_t italic = 0;
        uint8_t underline = 0;
        uint32_t alignment = 0;  // 0 left, 1 right, 2 centre
        uint32_t font_size = 0;  // points
        int32_t left_indent = 0; // indentation steps of 735 twips
        uint32_t list_type = 0;  // 0 none, 1 numbered, 2 bulleted
    };

    struct font_data_t {
        uint32_t index = 0;
        wxString family;
        wxString name;
    };
    struct color_data_t {
        uint32_t index = 0;
        color_t color;
    };
    // A `style_t` as the style and content tables hold it: font and colour as table rows.
    struct format_data_t {
        uint32_t font = 0;
        uint32_t color = 0;
        uint8_t bold = 0;
        uint8_t italic = 0;
        uint8_t underline = 0;
        uint32_t alignment = 0;
        uint32_t font_size = 0;
        int32_t left_indent = 0;
        uint32_t list_type = 0;
    };
    struct style_data_t : format_data_t {
        uint32_t number = 0;  // position + 1
        wxString name;
    };
    struct content_data_t : format_data_t {
        uint8_t new_paragraph = 0;
        uint8_t new_line = 0;
        uint32_t style = 0;  // 0: the run's style name is not registered
        // The run's text, already in its RTF form, in the generator's text store.
        uint32_t text_offset = 0;
        uint32_t text_length = 0;
        uint32_t list_level = 0;
    };

    // A paragraph is pending; colour 0 is black.
    RTFGenerator();

    // The first registration of a name wins; later ones change nothing.
    void RegisterStyle(const wxString& name, const style_t& style);
    // Appends one run, which takes the pending paragraph and line marks.
    void AddContent(const wxString& styleName, const style_t& style, const wxString& text,
                    unsigned long list_level);
    void StartNewLine() { m_newLine = 1; }
    void StartNewParagraph() { m_newParagraph = 1; }
    // Appends the document's Windows-1252 bytes and one NUL byte to `target`.
    void SaveDocument(Buffer& target);

    // The RTF form of a text: backslash, braces escaped; other characters above ASCII as
    // \'hh in Windows-1252, characters outside it as \uN? (UTF-16 units, signed).
    static void EncodeString(const wxString& text, std::string& out);
    static std::string EncodeString(const wxString& text);

    const MyArray<font_data_t>& GetFontTable() const { return m_fontTable; }
    const MyArray<color_data_t>& GetColorTable() const { return m_colorTable; }
    const MyArray<style_data_t>& GetStyleTable() const { return m_styleTable; }
    const MyArray<content_data_t>& GetContentTable() const { return m_contentTable; }

private:
    uint32_t RegisterFont(const wxString& name, const wxString& family);
    uint32_t RegisterColor(color_t color);
    uint32_t FindStyle(const wxString& name) const;

    void SaveHeader(std::string& out) const;
    void SaveFontTable(std::string& out) const;
    void SaveColorTable(std::string& out) const;
    void SaveStyleTable(std::string& out) const;
    void SaveDocumentContent(std::string& out) const;
    void SaveTrailer(std::string& out) const;

    uint8_t m_newParagraph = 1;
    uint8_t m_newLine = 0;
    MyArray<font_data_t> m_fontTable;
    MyArray<color_data_t> m_colorTable;
    MyArray<style_data_t> m_styleTable;
    MyArray<content_data_t> m_contentTable;
    // Look-up indexes over the tables (rows are only ever appended, names are unique).
    std::unordered_map<wxString, uint32_t> m_fontByName;
    std::unordered_map<uint32_t, uint32_t> m_colorByValue;
    std::unordered_map<wxString, uint32_t> m_styleByName;
    // The encoded texts of all runs, one after the other: no allocation per run.
    std::string m_texts;
};
