#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/txtstrm.h>

// Saves a rich-text buffer as an HTML fragment: paragraphs, bold, italic, underline, links,
// strikethrough, super- and subscript, lists and images. Never a document head, `html` or
// `body` element, nor any font markup. It cannot load.
//
// Links are written only for http, https and mailto addresses; any other link keeps its text
// and loses its anchor, so no script address reaches the views that show the fragment.
//
// Handler flags read: 16 (images into the toolkit's memory file system) and 32 (images into
// files of the temporary directory); with neither, images are inline data URIs.
class RichTextToHtml : public wxRichTextFileHandler {
    wxDECLARE_DYNAMIC_CLASS(RichTextToHtml);

public:
    RichTextToHtml(const wxString& name = "HTML", const wxString& ext = "html", int type = 3);
    RichTextToHtml(const RichTextToHtml& other) = default;
    RichTextToHtml& operator=(const RichTextToHtml& other) = default;

    // True for the extensions "html" and "htm", whatever their case.
    bool CanHandle(const wxString& filename) const override;
    bool CanLoad() const override { return false; }
    bool CanSave() const override { return true; }

    // Removes the images written by the last save (memory files with flag 16, files with 32).
    bool DeleteTemporaryImages();
    static bool DeleteTemporaryImages(int flags, const wxArrayString& imageLocations);

    void ClearTemporaryImageLocations() { m_imageLocations.Clear(); }
    const wxArrayString& GetTemporaryImageLocations() const { return m_imageLocations; }
    void SetTemporaryImageLocations(const wxArrayString& locations) { m_imageLocations = locations; }
    const wxString& GetTempDir() const { return m_tempDir; }
    void SetTempDir(const wxString& dir) { m_tempDir = dir; }
    wxArrayInt GetFontSizeMapping() const { return m_fontSizeMapping; }
    void SetFontSizeMapping(const wxArrayInt& mapping) { m_fontSizeMapping = mapping; }
    // Numbers the image names of every later save, in every handler of the process.
    static void SetFileCounter(int counter) { sm_fileCounter = counter; }
    static int GetFileCounter() { return sm_fileCounter; }

protected:
    bool DoLoadFile(wxRichTextBuffer* buffer, wxInputStream& stream) override { return false; }
    bool DoSaveFile(wxRichTextBuffer* buffer, wxOutputStream& stream) override;

    // Where the fragment goes while it is written. Text is gathered and handed to the text
    // stream in large pieces; images go to the raw stream after what was gathered.
    class Output;

    // 0 and an ordered-list tag, or 1 and the unordered-list tag, by the bullet style.
    int TypeOfList(const wxRichTextAttr& attr, wxString& tag) const;
    void CloseLists(int indent, Output& out);
    static const char* GetMimeType(int imageType);
    // The Base64 text of the bytes (standard alphabet, padded, no line breaks).
    static std::unique_ptr<wchar_t[]> b64enc(const unsigned char* data, size_t length);
    static wxString GetAlignment(const wxRichTextAttr& attr);
    int PtToSize(long size) const;
    static wxString SymbolicIndent(long indent);
    void OutputFont(const wxRichTextAttr& style, Output& out) {}

    void BeginParagraphFormatting(const wxRichTextAttr& currentStyle,
                                  const wxRichTextAttr& thisStyle, Output& out);
    void EndParagraphFormatting(const wxRichTextAttr& currentStyle,
                                const wxRichTextAttr& thisStyle, Output& out);
    void BeginCharacterFormatting(const wxRichTextAttr& currentStyle,
                                  const wxRichTextAttr& thisStyle,
                                  const wxRichTextAttr& paraStyle, Output& out);
    void EndCharacterFormatting(const wxRichTextAttr& currentStyle,
                                const wxRichTextAttr& thisStyle,
                                const wxRichTextAttr& paraStyle, Output& out);
    void WriteImage(wxRichTextImage* image, Output& out);

    // True for the link addresses that may be written: http, https and mailto.
    static bool IsAllowedUrl(const wxString& url);

private:
    wxRichTextBuffer* m_buffer = nullptr;
    std::vector<int> m_indents;
    std::vector<int> m_listTypes;
    wxArrayString m_imageLocations;
    wxString m_tempDir;
    wxArrayInt m_fontSizeMapping;
    bool m_pendingLineBreak = false;

    static int sm_fileCounter;
};
