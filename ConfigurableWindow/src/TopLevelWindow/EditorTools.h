#pragma once

#include <wx/artprov.h>

class wxToolBar;
class wxWindow;

namespace ConfigurableWindow {

// The tool bar of the menu and tool-bar editors: one tool per entry of `tools` (id, built-in
// picture and its side in pixels; id 0 stands for a separator), each labelled "tool" with an
// empty short help, realised.
struct EditorTool_t {
    int id;
    wxArtID picture;
    int side;
};
wxToolBar* MakeEditorToolBar(wxWindow* parent, std::initializer_list<EditorTool_t> tools);

}  // namespace ConfigurableWindow
