#pragma once

// Answers to the toolkit's single-choice and message dialogs shown through wxTEST_DIALOG,
// checking what the dialog shows before answering.

#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace guitest {

using Texts = std::vector<std::string>;

// The labels of the static texts and the rows of the list boxes below `window`, depth first.
inline void Collect(wxWindow* window, Texts& statics, Texts& rows)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            statics.push_back(text->GetLabel().ToStdString());
        if (auto* list = dynamic_cast<wxListBox*>(child))
            for (const wxString& row : list->GetStrings())
                rows.push_back(row.ToStdString());
        Collect(child, statics, rows);
    }
}

// Answers one single-choice dialog after checking its caption, message and rows: OK on `row`,
// or Cancel when `row` is negative.
class Choice : public wxExpectModalBase<wxSingleChoiceDialog, Choice> {
public:
    Choice(std::string caption, std::string message, Texts rows, int row)
        : m_caption(std::move(caption)), m_message(std::move(message)), m_rows(std::move(rows)), m_row(row)
    {
    }

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        Texts statics;
        Texts rows;
        Collect(dialog, statics, rows);
        EXPECT_EQ(dialog->GetTitle().ToStdString(), m_caption);
        EXPECT_EQ(statics, Texts{m_message});
        EXPECT_EQ(rows, m_rows);
        if (m_row < 0)
            return wxID_CANCEL;
        if (!m_rows.empty())
            dialog->SetSelection(m_row);
        return wxID_OK;
    }

private:
    std::string m_caption;
    std::string m_message;
    Texts m_rows;
    int m_row;
};

// Checks a message box's caption and text and answers OK.
class Message : public wxExpectModalBase<wxMessageDialog, Message> {
public:
    Message(std::string caption, std::string message) : m_caption(std::move(caption)), m_message(std::move(message)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetCaption().ToStdString(), m_caption);
        EXPECT_EQ(dialog->GetMessage().ToStdString(), m_message);
        return wxID_OK;
    }

private:
    std::string m_caption;
    std::string m_message;
};

// What a message box shows, whichever of the two boxes MyMessageDialog::Box chose for the
// text's size on the screen: the toolkit's, or the program's own for a longer text (a path in a
// deep folder makes it so).
struct ShownBox {
    std::string caption;
    // With the toolkit's extended message after a new line, when there is one.
    std::string message;
    bool yesNo = false;
};

// Answers one message box of either kind with what `Derived::Answer(const ShownBox&)` gives
// (wxID_OK, wxID_YES, wxID_NO...); any other dialog fails the test and is cancelled.
template <class Derived>
class AnyMessageBox : public wxExpectModalBase<wxDialog, Derived> {
protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        ShownBox shown;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            shown.caption = box->GetCaption().utf8_string();
            shown.message = box->GetMessage().utf8_string();
            if (!box->GetExtendedMessage().empty())
                shown.message += "\n" + box->GetExtendedMessage().utf8_string();
            shown.yesNo = (box->GetMessageDialogStyle() & wxYES_NO) != 0;
        } else if (auto* own = dynamic_cast<MyMessageDialog*>(dialog)) {
            shown.caption = own->GetTitle().utf8_string();
            shown.message = own->GetMessage().utf8_string();
            shown.yesNo = own->FindWindow(wxID_YES) != nullptr;
        } else {
            ADD_FAILURE() << "a dialog titled \"" << dialog->GetTitle().utf8_string() << "\" instead of a message box";
            return wxID_CANCEL;
        }
        return static_cast<const Derived*>(this)->Answer(shown);
    }
};

}  // namespace guitest
