#pragma once

#include <initializer_list>

#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxPanel;
class wxSizer;
class wxToolBar;
class wxWindow;
class wxGrid;

namespace ConfigurableWindow::DialogShell {

// Lays out the design dialogs' common shape on `panel` (a child of `dialog` filling it): the
// optional tool bar, `content` (proportion 1, expanded, border 5 on all sides) and `buttons`
// (aligned right), then centres the dialog on both axes.
void LayOut(wxWindow& dialog, wxPanel* panel, wxToolBar* bar, wxWindow* content, wxSizer* buttons);

// Asks for a text in the toolkit's text-entry dialog on `parent` (message and caption are
// translated here); true and `text` on OK, false on anything else.
bool AskText(wxWindow* parent, const char* message, const char* caption, const MyString& initial, bool centred,
             MyString& text);

// A message dialog on `parent` with the translated message and caption; its answer.
int Tell(wxWindow* parent, const char* message, const char* caption, long style);
// The same with Yes and No; true for Yes only.
bool AskYesNo(wxWindow* parent, const char* message, const char* caption);
// The same for a question whose Yes deletes or discards what was typed: No is the default, so
// Return and Escape keep it.
bool AskBeforeDiscarding(wxWindow* parent, const char* message, const char* caption);

// Column labels for a Grid (translated when `translate`) and its preset widths.
MyArray<MyString> Labels(std::initializer_list<const char*> labels, bool translate);
MyArray<int32_t> Widths(std::initializer_list<int32_t> widths);

// The one selected whole row of `grid`, or -1 when none or several are selected.
int SingleSelectedRow(const wxGrid& grid);

}  // namespace ConfigurableWindow::DialogShell
