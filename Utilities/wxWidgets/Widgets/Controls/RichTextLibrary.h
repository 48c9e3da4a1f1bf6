#pragma once

#include <wx/string.h>

#include "Utilities/Buffer.h"

class wxWindow;

// What the program asks of rich text without naming the toolkit's rich-text classes. The
// control and its conversions (RichTextControl.h) live in libKylRichText.so, loaded at the
// first call (LateLibrary.h), so that the program's start does not load the toolkit's
// rich-text and HTML libraries. Each call raises LateLibrary::NotLoaded when the library cannot
// be loaded. GUI thread only.
namespace RichTextLibrary {

// The library's file name, as the build names it.
extern const char* const kFile;

// The plain text of a stored form, or its HTML fragment (no header nor footer) when `html`.
// Bytes that are no stored form give what the toolkit read of them, never an error.
wxString ToText(const Buffer& storedForm, bool html);
// A new read-only rich-text control under `parent`, which owns it.
wxWindow* NewView(wxWindow* parent);
// Shows `storedForm` in a control of NewView; an empty one clears it. Raises
// RichTextControl::InvalidFormat for a form the toolkit cannot read.
void Show(wxWindow* view, const Buffer& storedForm);

}  // namespace RichTextLibrary

// The library's entries, looked up by name.
extern "C" {
void KylRichTextToText(const Buffer& storedForm, bool html, wxString& text);
wxWindow* KylNewRichTextView(wxWindow* parent);
void KylShowRichText(wxWindow* view, const Buffer& storedForm);
}
