#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

// Answers of the toolkit's small dialogs for wxTEST_DIALOG, shared by the GUI tests of the
// element and window layers.
namespace dialoganswers {

using guitest::All;

// Chooses item `index` of a single-choice dialog (-1: cancels), keeping the items offered
// and the dialog's caption and message when asked.
class Choose : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    explicit Choose(int index, std::vector<std::string>* offered = nullptr, std::string* caption = nullptr)
        : m_index(index), m_offered(offered), m_caption(caption)
    {
    }

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        if (m_offered != nullptr) {
            for (wxListBox* list : All<wxListBox>(dialog)) {
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    m_offered->push_back(list->GetString(i).ToStdString());
            }
        }
        if (m_caption != nullptr)
            *m_caption = dialog->GetTitle().ToStdString();
        if (m_index < 0)
            return wxID_CANCEL;
        dialog->SetSelection(m_index);
        return wxID_OK;
    }

private:
    int m_index;
    std::vector<std::string>* m_offered;
    std::string* m_caption;
};

// Types `text` into a text-entry dialog and presses OK (or cancels with `ok` false).
class Type : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit Type(std::string text, bool ok = true) : m_text(std::move(text)), m_ok(ok) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        if (!m_ok)
            return wxID_CANCEL;
        dialog->SetValue(wxString::FromUTF8(m_text));
        return wxID_OK;
    }

private:
    std::string m_text;
    bool m_ok;
};

// Runs `act` on a dialog of class T (the program's own ones): its result is ShowModal's.
template <class T>
class Drive : public wxExpectModalBase<T, Drive<T>> {
public:
    explicit Drive(std::function<int(T*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_act(dialog); }

private:
    std::function<int(T*)> m_act;
};

// Answers a message box with `answer` (wxID_YES, wxID_NO, wxID_OK...), keeping its message.
class Answer : public wxExpectModalBase<wxMessageDialog, Answer> {
public:
    explicit Answer(int answer, std::vector<std::string>* messages = nullptr) : m_answer(answer), m_messages(messages) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        if (m_messages != nullptr)
            m_messages->push_back(dialog->GetMessage().ToStdString());
        return m_answer;
    }

private:
    int m_answer;
    std::vector<std::string>* m_messages;
};

// While alive, every modal dialog is counted and answered with cancel instead of shown: for
// paths that must show nothing.
class CountModals : public wxModalDialogHook {
public:
    CountModals() { Register(); }
    ~CountModals() override { Unregister(); }
    int count = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++count;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Shows `window` (a dialog under a test's expectation is not on screen) and saves what it
// shows to the test's output folder as `name`.png, for a user to look at.
inline void Screenshot(wxTopLevelWindow* window, const std::string& name)
{
    if (!guitest::ShowAndWait(*window))
        return;
    guitest::ProcessPendingEvents();
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    wxClientDC screen(window);
    wxBitmap shot(size);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    shot.SaveFile(wxString::FromUTF8(guitest::OutputFolder() + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
    window->Hide();
}

}  // namespace dialoganswers
