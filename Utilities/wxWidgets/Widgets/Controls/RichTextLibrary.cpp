/*
 * Forwards each call to its entry in the library, through a pointer kept after the first lookup.
 */
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"

#include "Utilities/wxWidgets/Widgets/LateLibrary.h"

namespace RichTextLibrary {

const char* const kFile = KYL_RICH_TEXT_LIBRARY;

wxString ToText(const Buffer& storedForm, bool html)
{
    // A lookup that throws leaves the static unset, so the next call tries again.
    static auto* const entry = KYL_LATE_ENTRY(kFile, KylRichTextToText);
    wxString text;
    entry(storedForm, html, text);
    return text;
}

wxWindow* NewView(wxWindow* parent)
{
    static auto* const entry = KYL_LATE_ENTRY(kFile, KylNewRichTextView);
    return entry(parent);
}

void Show(wxWindow* view, const Buffer& storedForm)
{
    static auto* const entry = KYL_LATE_ENTRY(kFile, KylShowRichText);
    // The entry casts `view` unchecked: it must come from NewView.
    entry(view, storedForm);
}

}  // namespace RichTextLibrary
