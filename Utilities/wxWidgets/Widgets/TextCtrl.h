#pragma once

#include <cstdint>

#include <wx/textctrl.h>
#include <wx/validate.h>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

// A text field with an optional number mode. In number mode a key filter lets only
// non-negative decimal numbers be typed: digits, at most one decimal separator (shown as
// `separator`; each of the accepted separators types it too), at most the set number of
// integer digits and of decimals; Ctrl+V is refused. Get and Set exchange the number with ','
// as the separator whatever the field shows. GUI thread only.
class TextCtrl : public wxTextCtrl {
public:
    // Styles callers pass to the constructor.
    static const long NORMAL_STYLE;     // 0
    static const long MULTILINE_STYLE;  // wxTE_MULTILINE | wxTE_PROCESS_ENTER

    // The key filter of number mode: character events of `control` pass through it first.
    class MyNumberValidator : public wxValidator {
    public:
        explicit MyNumberValidator(TextCtrl* control);
        wxObject* Clone() const override;
        bool Validate(wxWindow*) override { return true; }
        bool TransferToWindow() override { return true; }
        bool TransferFromWindow() override { return true; }

    private:
        void OnChar(wxKeyEvent& event);

        TextCtrl* m_control;
        wxDECLARE_EVENT_TABLE();
    };

    TextCtrl(wxWindow* parent, wxWindowID id, bool numberMode, long style = NORMAL_STYLE);

    // The field's text; in number mode with ',' in place of the separator.
    MyString Get() const;
    // Replaces the text without a text-changed event; in number mode ',' shows as the
    // separator.
    void Set(const MyString& text);

    // Maximum digits of the integer part; 0: no limit.
    void SetNbDigits(unsigned long digits);
    // A non-zero count allows that many decimals; 0 forbids decimals (the count is kept).
    void SetNbDecimals(unsigned long decimals);
    void SetSeparator(char separator);
    // The keys that type the separator (shares the caller's array).
    void SetAcceptedSeparators(const MyArray<char>& separators);

private:
    bool m_numberMode;
    uint32_t m_maxDigits = 0;
    bool m_decimalsAllowed = true;
    uint32_t m_nbDecimals = 3;
    char m_separator = ',';
    MyArray<char> m_acceptedSeparators;
};
