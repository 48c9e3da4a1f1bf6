#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"

#include <cinttypes>
#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/choicdlg.h>
#include <wx/clrpicker.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace {

struct Choice_t {
    const char* name;
    const char* css;
};

constexpr Choice_t ALIGNMENTS[] = {
    {"Gauche", "left"}, {"Centre", "center"}, {"Droit", "right"}, {"Justifie", "justify"}};

constexpr Choice_t FONTS[] = {
    {"Arial", "Arial,DejaVu Sans,Liberation Sans,Freesans,sans-serif"},
    {"Arial Black", "Arial Black,Gadget,sans-serif"},
    {"Arial Narrow", "Arial Narrow,Nimbus Sans L,sans-serif"},
    {"Bookman", "Bookman Old Style,Bookman,URW Bookman L,Palatino Linotype,serif"},
    {"Cambria", "Cambria,Palatino Linotype,Book Antiqua,URW Palladio L,serif"},
    {"Century", "Century Gothic,futura,URW Gothic L,Verdana,sans-serif"},
    {"Comic", "Comic Sans MS,cursive"},
    {"Consolas", "Consolas,Lucida Console,DejaVu Sans Mono,monospace"},
    {"Constantia", "Constantia,Georgia,Nimbus Roman No9 L,serif"},
    {"Corsiva", "Monotype Corsiva,Apple Chancery,ITC Zapf Chancery,URW Chancery L,cursive"},
    {"Courrier", "Courier New,Courier,Nimbus Mono L,monospace"},
    {"Helvetica", "Helvetica,Arial,DejaVu Sans,Liberation Sans,Freesans,sans-serif"},
    {"Impact", "Impact, Haettenschweiler, Arial Narrow Bold, sans-serif"},
    {"Lucidia", "Lucida Sans Unicode,Lucida Grande,Lucida Sans,DejaVu Sans Condensed,sans-serif"},
    {"Sorts", "Monotype Sorts,dingbats,ITC Zapf Dingbats,fantasy"},
    {"Symbol", "symbol,Standard Symbols L"},
    {"Tahoma", "Tahoma,sans-serif"},
    {"Trebuchet", "Trebuchet MS,sans-serif"},
    {"Verdana", "Verdana,Geneva,DejaVu Sans,sans-serif"},
    {"Webdings", "Webdings,fantasy"},
    {"Wingdings", "Wingdings,fantasy"},
};

constexpr Choice_t BULLETS[] = {{"Cercle", "circle"}, {"Disque", "disc"}, {"Carre", "square"}};

constexpr Choice_t NUMBERINGS[] = {
    {"Decimal", "decimal"},
    {"Alpha - minuscules", "lower-alpha"},
    {"Grecque", "lower-greek"},
    {"Latin - minuscule", "lower-latin"},
    {"Roman - minuscule", "lower-roman"},
    {"Alpha - majuscule", "upper-alpha"},
    {"Latin - majuscule", "upper-latin"},
    {"Roman - majuscule", "upper-roman"},
};

template <size_t N>
const char* CssOf(const Choice_t (&table)[N], int32_t value)
{
    if (value < 0 || static_cast<size_t>(value) >= N)
        return table[N - 1].css;
    return table[value].css;
}

template <size_t N>
wxArrayString NamesOf(const Choice_t (&table)[N], bool translated)
{
    wxArrayString names;
    for (const Choice_t& choice : table)
        names.Add(wxString(MyString("%s", translated ? KYL_GET_TRANSLATION(choice.name) : choice.name)));
    return names;
}

// The text style a style kind (0, 1 or 2) edits.
HtmlEditorStyles::TextStyle_t& StyleOfKind(HtmlEditorStyles::StyleSet_t& set, int kind)
{
    if (kind == 1)
        return set.bullet_style;
    if (kind == 2)
        return set.numbered_style;
    return set.normal_style;
}

}  // namespace

const Buffer HtmlEditorStyles::DefaultStyle(100);

HtmlEditorStyles::StyleSet_t HtmlEditorStyles::ReadStyleSet(const Buffer& style)
{
    StyleSet_t set;
    if (style.GetSize() == 0)
        return set;
    try {
        style.ResetSeekPosition();
        uint32_t version = 0;
        style >> version;
        if (version != VERSION && version != VERSION_WITHOUT_CSS)
            return StyleSet_t();
        style.PopPod(sizeof(TextStyle_t), &set.normal_style);
        style.PopPod(sizeof(TextStyle_t), &set.bullet_style);
        style >> set.bullet_kind;
        style.PopPod(sizeof(TextStyle_t), &set.numbered_style);
        style >> set.numbering_kind;
        if (version == VERSION)
            set.additional_css.Deserialise(style);
    } catch (const Buffer::InvalidIndex&) {
        return StyleSet_t();
    } catch (const DeserialiseError&) {
        return StyleSet_t();
    }
    return set;
}

void HtmlEditorStyles::WriteStyleSet(const StyleSet_t& set, Buffer& style)
{
    Buffer written(100);
    written << VERSION;
    written.PushPod(sizeof(TextStyle_t), &set.normal_style);
    written.PushPod(sizeof(TextStyle_t), &set.bullet_style);
    written << set.bullet_kind;
    written.PushPod(sizeof(TextStyle_t), &set.numbered_style);
    written << set.numbering_kind;
    set.additional_css.Serialise(written);
    style = written;
}

MyString HtmlEditorStyles::GetDeclarations(const TextStyle_t& textStyle)
{
    const char* decoration = textStyle.underline != 0      ? "underline"
                             : textStyle.line_through != 0 ? "line-through"
                                                           : "none";
    return MyString("font-weight:%s;font-style:%s;text-decoration:%s;text-align:%s;"
                    "text-indent:%" PRId32 "mm;font-size:%" PRId32 "px;font-family:%s;"
                    "color:#%02X%02X%02X",
                    textStyle.bold != 0 ? "bold" : "normal",
                    textStyle.italic != 0 ? "italic" : "normal", decoration,
                    GetAlignmentCss(textStyle.alignment), textStyle.indent, textStyle.font_size,
                    GetFontCss(textStyle.font), textStyle.red, textStyle.green, textStyle.blue);
}

MyString HtmlEditorStyles::ExtractCSS(const Buffer& style, uint32_t width)
{
    const StyleSet_t set = ReadStyleSet(style);
    const MyString normal = GetDeclarations(set.normal_style);
    const MyString numbered = GetDeclarations(set.numbered_style);
    const MyString bullet = GetDeclarations(set.bullet_style);
    if (width != 0) {
        return MyString(
            "@media screen { html {background-color: #DDD;} body { width: %" PRIu32 "mm; } } "
            "@media print { html {background-color: #FFF;} p {page-break-inside: avoid;} "
            "h1,h2,h3,h4,h5,h6,h7,h8 {page-break-after: avoid;}} body {font-family: Arial, "
            "Verdana, sans-serif;font-size: 12px;color: #000;background-color: #FFF; ;margin: "
            "auto; overflow-x: hidden;overflow-y:scroll} p {%s} ol {%s;list-style-type:%s} ul "
            "{%s;list-style-type:%s} %s",
            width, normal.GetCString(), numbered.GetCString(), GetNumberingCss(set.numbering_kind),
            bullet.GetCString(), GetBulletCss(set.bullet_kind), set.additional_css.GetCString());
    }
    return MyString(
        "@media print { p {page-break-inside: avoid;} h1,h2,h3,h4,h5,h6,h7,h8 "
        "{page-break-after: avoid;}} body {font-family: Arial, Verdana, sans-serif; font-size: "
        "12px; color: #000; background-color: #FFF; margin: 0px;} p {%s} ol "
        "{%s;list-style-type:%s} ul {%s;list-style-type:%s} %s",
        normal.GetCString(), numbered.GetCString(), GetNumberingCss(set.numbering_kind),
        bullet.GetCString(), GetBulletCss(set.bullet_kind), set.additional_css.GetCString());
}

const char* HtmlEditorStyles::GetAlignmentCss(int32_t value) { return CssOf(ALIGNMENTS, value); }
const char* HtmlEditorStyles::GetFontCss(int32_t value) { return CssOf(FONTS, value); }
const char* HtmlEditorStyles::GetBulletCss(int32_t value) { return CssOf(BULLETS, value); }
const char* HtmlEditorStyles::GetNumberingCss(int32_t value) { return CssOf(NUMBERINGS, value); }

wxArrayString HtmlEditorStyles::GetAlignmentNames() { return NamesOf(ALIGNMENTS, true); }
wxArrayString HtmlEditorStyles::GetFontNames() { return NamesOf(FONTS, false); }
wxArrayString HtmlEditorStyles::GetBulletNames() { return NamesOf(BULLETS, true); }
wxArrayString HtmlEditorStyles::GetNumberingNames() { return NamesOf(NUMBERINGS, true); }

bool HtmlEditorStyles::EditAdditionalCss(wxWindow* parent, MyString& css)
{
    HtmlEditorStylesDlg::CssEditorDlg dialog(
        parent, -1, TranslatedString("Edition des styles CSS additionnels"), wxDefaultPosition,
        wxSize(530, 310), wxCAPTION | wxRESIZE_BORDER);
    dialog.m_text->SetValue(wxString(css));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    css = MyString(dialog.m_text->GetValue());
    return true;
}

bool HtmlEditorStyles::EditStyle(wxWindow* parent, Buffer& style)
{
    wxArrayString kinds;
    for (const char* kind : {"Normal", "Puce", "Numerote", "CSS Additionnel"})
        kinds.Add(TranslatedString(kind));
    ChoiceDialog choice(parent, TranslatedString("Veuillez selectionner le style a editer :"),
                        TranslatedString("Modification des styles"), kinds, nullptr,
                        wxCHOICEDLG_STYLE);
    bool changed = false;
    while (choice.ShowModal() == wxID_OK) {
        StyleSet_t set = ReadStyleSet(style);
        const int kind = choice.GetSelection();
        if (kind == 3) {
            if (EditAdditionalCss(parent, set.additional_css)) {
                WriteStyleSet(set, style);
                changed = true;
            }
            continue;
        }
        HtmlEditorStylesDlg dialog(parent, kind, TranslatedString("Edition du style"));
        TextStyle_t& edited = StyleOfKind(set, kind);
        dialog.m_bold->SetValue(edited.bold != 0);
        dialog.m_italic->SetValue(edited.italic != 0);
        dialog.m_underline->SetValue(edited.underline != 0);
        dialog.m_lineThrough->SetValue(edited.line_through != 0);
        dialog.m_alignment->SetSelection(edited.alignment);
        dialog.m_indent->SetValue(edited.indent);
        dialog.m_font->SetSelection(edited.font);
        dialog.m_size->SetValue(edited.font_size);
        dialog.m_colour->SetColour(wxColour(edited.red, edited.green, edited.blue));
        if (kind == 1)
            dialog.m_type->SetSelection(set.bullet_kind);
        else if (kind == 2)
            dialog.m_type->SetSelection(set.numbering_kind);
        if (dialog.ShowModal() != wxID_OK)
            continue;
        edited.bold = dialog.m_bold->GetValue() ? 1 : 0;
        edited.italic = dialog.m_italic->GetValue() ? 1 : 0;
        edited.underline = dialog.m_underline->GetValue() ? 1 : 0;
        edited.line_through = dialog.m_lineThrough->GetValue() ? 1 : 0;
        edited.alignment = dialog.m_alignment->GetSelection();
        edited.indent = dialog.m_indent->GetValue();
        edited.font = dialog.m_font->GetSelection();
        edited.font_size = dialog.m_size->GetValue();
        const wxColour colour = dialog.m_colour->GetColour();
        edited.red = colour.Red();
        edited.green = colour.Green();
        edited.blue = colour.Blue();
        if (kind == 1)
            set.bullet_kind = dialog.m_type->GetSelection();
        else if (kind == 2)
            set.numbering_kind = dialog.m_type->GetSelection();
        WriteStyleSet(set, style);
        changed = true;
    }
    return changed;
}

HtmlEditorStyles::HtmlEditorStylesDlg::HtmlEditorStylesDlg(wxWindow* parent, int kind,
                                                           const MyString& title)
    : RegisteringDialog(parent, title, "HtmlEditorStylesDlg", wxCAPTION | wxRESIZE_BORDER)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    dialogSizer->Add(m_panel, 1, wxEXPAND | wxALL, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    auto label = [this, grid](const char* text, int row, int column, int columns, int flags) {
        grid->Add(new wxStaticText(m_panel, wxID_ANY, TranslatedString(text)), wxGBPosition(row, column),
                  wxGBSpan(1, columns), flags, 5);
    };
    auto check = [this, grid](int column) {
        auto* box = new wxCheckBox(m_panel, wxID_ANY, wxEmptyString);
        grid->Add(box, wxGBPosition(0, column), wxGBSpan(1, 1), wxALL, 5);
        return box;
    };
    auto choice = [this, grid](const wxArrayString& names, int row) {
        auto* control = new wxChoice(m_panel, -1, wxDefaultPosition, wxDefaultSize, names);
        control->SetSelection(0);
        grid->Add(control, wxGBPosition(row, 1), wxGBSpan(1, 5), wxEXPAND | wxALL, 5);
        return control;
    };
    auto spin = [this, grid](int row, int minimum, int maximum, int initial) {
        auto* control = new wxSpinCtrl(m_panel, -1, wxEmptyString, wxDefaultPosition,
                                       wxSize(60, -1), wxSP_ARROW_KEYS, minimum, maximum, initial);
        grid->Add(control, wxGBPosition(row, 8), wxGBSpan(1, 1), wxALL, 5);
        return control;
    };
    const int centred = wxALIGN_CENTER_VERTICAL | wxALL;

    label("Gras :", 0, 0, 1, wxALL);
    m_bold = check(1);
    label("Italique :", 0, 2, 1, wxALL);
    m_italic = check(3);
    label("Souligne :", 0, 4, 1, wxALL);
    m_underline = check(5);
    label("Barre :", 0, 6, 1, wxALL);
    m_lineThrough = check(7);
    label("Alignement :", 1, 0, 1, centred);
    m_alignment = choice(GetAlignmentNames(), 1);
    label("Indentation (mm) :", 1, 6, 2, centred);
    m_indent = spin(1, 0, 1000, 0);
    label("Police :", 2, 0, 1, centred);
    m_font = choice(GetFontNames(), 2);
    label("Taille :", 2, 6, 2, centred);
    m_size = spin(2, 6, 100, 12);
    label("Couleur :", 3, 0, 1, centred);
    m_colour = new wxColourPickerCtrl(m_panel, wxID_ANY, *wxBLACK);
    grid->Add(m_colour, wxGBPosition(3, 1), wxGBSpan(1, 1), wxALL, 5);
    label("Type :", 4, 0, 1, centred);
    m_type = choice(kind == 1 ? GetBulletNames() : GetNumberingNames(), 4);
    panelSizer->Add(grid, 1, wxEXPAND, 0);

    m_buttonSizer = new wxStdDialogButtonSizer();
    m_ok = new wxButton(m_panel, wxID_OK);
    m_cancel = new wxButton(m_panel, wxID_CANCEL);
    m_buttonSizer->AddButton(m_ok);
    m_buttonSizer->AddButton(m_cancel);
    m_buttonSizer->Realize();
    panelSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_panel->SetSizer(panelSizer);
    SetSizer(dialogSizer);
    Layout();
    panelSizer->Fit(m_panel);
    WindowGeometry::FitToSizer(*this);
    Centre(wxBOTH);
}

HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg::CssEditorDlg(
    wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
    const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    dialogSizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_text = new wxTextCtrl(m_panel, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE);
    panelSizer->Add(m_text, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(m_panel, -1, TranslatedString("OK"));
    m_cancel = new wxButton(m_panel, -1, TranslatedString("Annuler"));
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(m_cancel, 0, wxALL, 5);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    m_panel->SetSizer(panelSizer);
    SetSizer(dialogSizer);
    Layout();
    panelSizer->Fit(m_panel);
    Centre(wxBOTH);
    m_ok->Bind(wxEVT_BUTTON, &CssEditorDlg::OnOk, this);
    m_cancel->Bind(wxEVT_BUTTON, &CssEditorDlg::OnCancel, this);
}

void HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void HtmlEditorStyles::HtmlEditorStylesDlg::CssEditorDlg::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}
