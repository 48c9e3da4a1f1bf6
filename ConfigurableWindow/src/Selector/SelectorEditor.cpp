#include "ConfigurableWindow/src/Selector/SelectorEditor.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "Utilities/Translation.h"

namespace ConfigurableWindow {

SelectorEditor::SelectorEditor(wxWindow* parent, const char* name, bool withCancel)
    : RegisteringDialog(parent, MyString(KYL_GET_TRANSLATION("Configuration du selecteur")), MyString(name),
                        wxCAPTION | wxRESIZE_BORDER),
      withCancel(withCancel)
{
}

void SelectorEditor::Finish(wxSizer* content, long width, long height)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    if (withCancel)
        buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    content->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(content);
    Layout();
    Centre(wxBOTH);
    Fit(width, height);
}

bool SelectorEditor::Run()
{
    return ShowModal() == wxID_OK;
}

}  // namespace ConfigurableWindow
