#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/windowid.h>

wxBEGIN_EVENT_TABLE(MyMessageDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, MyMessageDialog::OnButtonClicked)
wxEND_EVENT_TABLE()

MyArray<int>& MyMessageDialog::ButtonIds()
{
    static MyArray<int> ids;
    return ids;
}

MyMutex& MyMessageDialog::Mutex()
{
    static MyMutex mutex;
    return mutex;
}

MyMessageDialog::MyMessageDialog(wxWindow* parent, const MyString& title, const MyString& message,
                                 const MyArray<MyString>& buttons)
    : wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialogBox")
{
    {
        MyMutexAutoLock lock(Mutex(), false);
        while (ButtonIds().GetSize() < buttons.GetSize())
            // Reserved for good: every later message dialog reuses it.
            ButtonIds().AddElement(wxIdManager::ReserveId(1));
    }

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* messagePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* messageSizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(messagePanel, wxID_ANY, wxString(message));
    text->Wrap(450);
    messageSizer->Add(text, 0, wxALL, 5);
    messagePanel->SetBackgroundColour(*wxWHITE);
    messagePanel->SetSizer(messageSizer);
    messagePanel->Layout();
    messageSizer->Fit(messagePanel);
    mainSizer->Add(messagePanel, 1, wxEXPAND | wxALL, 20);

    auto* buttonPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    {
        MyMutexAutoLock lock(Mutex(), false);
        for (uint32_t i = 0; i < buttons.GetSize(); ++i)
            buttonSizer->Add(new wxButton(buttonPanel, ButtonIds().GetElement(i),
                                          wxString(buttons.GetElement(i))),
                             0, wxALL, 5);
    }
    buttonPanel->SetSizer(buttonSizer);
    buttonPanel->Layout();
    buttonSizer->Fit(buttonPanel);
    mainSizer->Add(buttonPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 20);

    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
}

long MyMessageDialog::DiplayMessage(wxWindow* parent, const MyString& title,
                                    const MyString& message, const MyArray<MyString>& buttons)
{
    MyMessageDialog dialog(parent, title, message, buttons);
    const int returned = dialog.ShowModal();
    MyMutexAutoLock lock(Mutex(), false);
    for (uint32_t i = 0; i < buttons.GetSize(); ++i) {
        if (ButtonIds().GetElement(i) == returned)
            return static_cast<long>(i);
    }
    return -1;
}

long MyMessageDialog::DiplayMessage(wxWindow* parent, const MyString& title,
                                    const MyString& message, unsigned long count,
                                    const char* const* buttons)
{
    MyArray<MyString> texts(static_cast<uint32_t>(count));
    for (unsigned long i = 0; i < count; ++i)
        texts.AddElement(MyString("%s", buttons[i]));
    return DiplayMessage(parent, title, message, texts);
}

void MyMessageDialog::OnButtonClicked(wxCommandEvent& event)
{
    EndModal(event.GetId());
}
