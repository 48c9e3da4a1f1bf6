// The entries of libKylRichText.so that the program calls by name (RichTextLibrary.h).
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"

void KylRichTextToText(const Buffer& storedForm, bool html, wxString& text)
{
    RichTextControl::Initialise();
    wxRichTextBuffer buffer;
    {
        wxMemoryInputStream input(storedForm.GetDataPtr(), storedForm.GetSize());
        // Bytes that are no document leave whatever the buffer then holds; never a dialog.
        wxLogNull quiet;
        buffer.LoadFile(input, wxRICHTEXT_TYPE_XML);
    }
    if (html) {
        if (wxRichTextFileHandler* writer = wxRichTextBuffer::FindHandler("html"))
            writer->SetFlags(wxRICHTEXT_HANDLER_NO_HEADER_FOOTER);
        wxStringOutputStream output(&text, wxConvUTF8);
        buffer.SaveFile(output, wxRICHTEXT_TYPE_HTML);
    } else {
        text = buffer.GetText();
    }
}

wxWindow* KylNewRichTextView(wxWindow* parent)
{
    auto* view = new RichTextControl(parent, wxID_ANY, nullptr);
    view->SetEditable(false);
    return view;
}

void KylShowRichText(wxWindow* view, const Buffer& storedForm)
{
    static_cast<RichTextControl*>(view)->LoadFromBuffer(storedForm);
}
