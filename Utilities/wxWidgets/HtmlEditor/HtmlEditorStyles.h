#pragma once

#include <cstdint>

#include <wx/dialog.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxPanel;
class wxSpinCtrl;
class wxStdDialogButtonSizer;
class wxButton;
class wxTextCtrl;

// The style sheets of the HTML editor. A style set is kept by its users as a Buffer in a binary
// form (little-endian): the version word 0x001BDE10, the three text styles of paragraphs,
// bulleted and numbered lists, the bullet and numbering kinds and a free text of additional
// CSS. An empty Buffer, or one that cannot be read, stands for the default set. No state:
// static operations only; the dialogs run on the GUI thread.
class HtmlEditorStyles {
public:
    // Same layout in memory and in the binary form: 24 bytes.
    struct TextStyle_t {
        uint8_t bold = 0;
        uint8_t italic = 0;
        uint8_t underline = 0;
        uint8_t line_through = 0;
        int32_t alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
        int32_t indent = 0;     // first-line indentation, millimetres
        int32_t font = 0;       // index into the font table
        int32_t font_size = 12; // pixels
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t reserved = 0;   // ignored on reading
    };
    static_assert(sizeof(TextStyle_t) == 24);

    struct StyleSet_t {
        TextStyle_t normal_style;
        TextStyle_t bullet_style;
        int32_t bullet_kind = 0;
        TextStyle_t numbered_style;
        int32_t numbering_kind = 0;
        MyString additional_css;
    };

    static constexpr uint32_t VERSION = 0x001BDE10;
    // The same form without additional_css: read, never written.
    static constexpr uint32_t VERSION_WITHOUT_CSS = 0x001BDE0F;

    class HtmlEditorStylesDlg;

    HtmlEditorStyles() = default;
    HtmlEditorStyles(const HtmlEditorStyles&) = default;
    // Copies nothing: there is nothing to copy.
    HtmlEditorStyles& operator=(const HtmlEditorStyles&) { return *this; }

    // The style sheet of the editor page and of converted documents. `width` is a page width
    // in millimetres, 0 for none (then only the print rules and a plain body).
    static MyString ExtractCSS(const Buffer& style, uint32_t width);

    // Lets the user pick and edit parts of the style set until the choice dialog is cancelled;
    // every confirmed sub-dialog writes the whole set into `style`. True when at least one
    // sub-dialog was confirmed (even unchanged).
    static bool EditStyle(wxWindow* parent, Buffer& style);

    // The default set: an empty Buffer.
    static const Buffer DefaultStyle;

    // Reads from the first byte of `style`, whatever was read before; any unreadable form
    // (other version word, too short, a bad text) gives the whole default set. Never raises.
    static StyleSet_t ReadStyleSet(const Buffer& style);
    // Replaces the content of `style` by the binary form of `set`.
    static void WriteStyleSet(const StyleSet_t& set, Buffer& style);
    // The CSS declarations of one text style ("font-weight:...;...;color:#RRGGBB").
    static MyString GetDeclarations(const TextStyle_t& textStyle);

    // The names shown in the dialogs (translated, except the fonts) and the CSS values; an
    // index outside a table takes its last row's CSS value.
    static wxArrayString GetAlignmentNames();
    static wxArrayString GetFontNames();
    static wxArrayString GetBulletNames();
    static wxArrayString GetNumberingNames();
    static const char* GetAlignmentCss(int32_t value);
    static const char* GetFontCss(int32_t value);
    static const char* GetBulletCss(int32_t value);
    static const char* GetNumberingCss(int32_t value);

    // Edits additional CSS alone through the CSS dialog; true and `css` replaced when confirmed.
    static bool EditAdditionalCss(wxWindow* parent, MyString& css);
};

// The editing dialog of one text style; kind 0 normal, 1 bulleted (type: bullet kinds),
// 2 numbered (type: numbering kinds). The controls are public so that callers read and fill
// them around the modal run.
class HtmlEditorStyles::HtmlEditorStylesDlg : public RegisteringDialog {
public:
    class CssEditorDlg;

    HtmlEditorStylesDlg(wxWindow* parent, int kind, const MyString& title);

    wxPanel* m_panel = nullptr;
    wxCheckBox* m_bold = nullptr;
    wxCheckBox* m_italic = nullptr;
    wxCheckBox* m_underline = nullptr;
    wxCheckBox* m_lineThrough = nullptr;
    wxChoice* m_alignment = nullptr;
    wxSpinCtrl* m_indent = nullptr;
    wxChoice* m_font = nullptr;
    wxSpinCtrl* m_size = nullptr;
    wxColourPickerCtrl* m_colour = nullptr;
    wxChoice* m_type = nullptr;
    wxStdDialogButtonSizer* m_buttonSizer = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};

// The text dialog of the additional CSS: "OK" ends the modal run with wxID_OK, "Annuler" with
// wxID_CANCEL.
class HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg : public wxDialog {
public:
    CssEditorDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                 const wxSize& size, long style);

    virtual void OnOk(wxCommandEvent& event);
    virtual void OnCancel(wxCommandEvent& event);

    wxPanel* m_panel = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
};
