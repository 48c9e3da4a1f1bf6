/*
 * Filters typed keys in number mode and converts between the shown separator and the ',' that
 * callers use. The constructor installs the validator, whose OnChar reads the control's limits
 * afresh for each key, so the setters take effect at once. A key goes on to the text control only
 * if OnChar skips its event; a plain return swallows it.
 */
#include "Utilities/wxWidgets/Widgets/TextCtrl.h"

#include "Utilities/CodePage.h"

const long TextCtrl::NORMAL_STYLE = 0;
const long TextCtrl::MULTILINE_STYLE = wxTE_MULTILINE | wxTE_PROCESS_ENTER;

namespace {

// The code point of a Windows-1252 character, as key codes and the field's text hold it.
int CodePoint(char c)
{
    // The unsigned cast keeps characters above 127 from turning into negative values.
    return static_cast<int>(CodePage::ToUnicode(static_cast<unsigned char>(c)));
}

// The key code that arrives for Ctrl+V.
constexpr int CTRL_V = 22;

}  // namespace

wxBEGIN_EVENT_TABLE(TextCtrl::MyNumberValidator, wxValidator)
    EVT_CHAR(TextCtrl::MyNumberValidator::OnChar)
wxEND_EVENT_TABLE()

TextCtrl::MyNumberValidator::MyNumberValidator(TextCtrl* control) : m_control(control) {}

wxObject* TextCtrl::MyNumberValidator::Clone() const
{
    // SetValidator stores a clone, not the object it is given, so the copy must point to the same
    // control.
    return new MyNumberValidator(m_control);
}

void TextCtrl::MyNumberValidator::OnChar(wxKeyEvent& event)
{
    const TextCtrl& c = *m_control;
    int key = event.GetKeyCode();
    const int separator = CodePoint(c.m_separator);
    bool replaced = false;
    for (uint32_t i = 0; i < c.m_acceptedSeparators.GetSize(); ++i) {
        // Compared as signed characters, as the key codes of 8-bit keys arrived.
        if (key == static_cast<signed char>(c.m_acceptedSeparators.GetElement(i))) {
            key = separator;
            replaced = true;
            break;
        }
    }
    const bool digit = key >= '0' && key <= '9';
    // Codes outside this range, such as backspace (8), delete (127) and the arrows, pass, so that
    // editing still works.
    const bool printable = key >= 32 && key <= 300 && key != 127;
    if (printable && !digit && !(c.m_decimalsAllowed && key == separator))
        return;

    const wxString text = c.GetValue();
    const int separatorPosition = text.Find(wxUniChar(separator));
    if (separatorPosition != wxNOT_FOUND) {
        if (key == separator)
            return;
        if (digit) {
            const auto caret = static_cast<unsigned long>(c.GetInsertionPoint());
            const auto position = static_cast<unsigned long>(separatorPosition);
            const unsigned long decimals = text.length() - position - 1;
            // The separator's index equals the number of characters before it. In "12,5" it is 2:
            // with a maximum of 2 a digit typed before the ',' is refused, while one typed after
            // it passes, as 1 decimal is below the default 3.
            if (caret <= position) {
                if (c.m_maxDigits != 0 && position >= c.m_maxDigits)
                    return;
            } else if (decimals >= c.m_nbDecimals) {
                return;
            }
        }
    }
    // Its code is below 32, so the printable test lets it through; a paste would insert text that
    // no key check has seen.
    if (key == CTRL_V)
        return;
    // The event still carries the key pressed, so skipping it would insert that character; the
    // separator is written instead and the event ends here.
    if (replaced) {
        m_control->WriteText(wxString(wxUniChar(separator)));
        return;
    }
    event.Skip();
}

TextCtrl::TextCtrl(wxWindow* parent, wxWindowID id, bool numberMode, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style,
                 wxDefaultValidator, wxASCII_STR(wxTextCtrlNameStr)),
      m_numberMode(numberMode)
{
    m_acceptedSeparators.AddElement('.');
    if (m_numberMode)
        SetValidator(MyNumberValidator(this));
}

MyString TextCtrl::Get() const
{
    MyString text(GetValue());
    if (m_numberMode)
        text.Replace(m_separator, ',');
    return text;
}

void TextCtrl::Set(const MyString& text)
{
    MyString shown = text;
    // Text set here raises no character events, so the filter's limits do not apply to it.
    if (m_numberMode)
        shown.Replace(',', m_separator);
    ChangeValue(wxString(shown));
}

void TextCtrl::SetNbDigits(unsigned long digits)
{
    m_maxDigits = static_cast<uint32_t>(digits);
}

void TextCtrl::SetNbDecimals(unsigned long decimals)
{
    if (decimals != 0) {
        m_nbDecimals = static_cast<uint32_t>(decimals);
        m_decimalsAllowed = true;
    } else {
        m_decimalsAllowed = false;
    }
}

void TextCtrl::SetSeparator(char separator)
{
    m_separator = separator;
}

void TextCtrl::SetAcceptedSeparators(const MyArray<char>& separators)
{
    m_acceptedSeparators = separators;
}
