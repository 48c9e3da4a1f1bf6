#include "ConfigurableWindow/src/TopLevelWindow/EditorTools.h"

#include <wx/toolbar.h>

#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

wxToolBar* MakeEditorToolBar(wxWindow* parent, std::initializer_list<EditorTool_t> tools)
{
    auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    bar->SetToolBitmapSize(wxSize(22, 22));
    for (const EditorTool_t& tool : tools) {
        if (tool.id == 0) {
            bar->AddSeparator();
            continue;
        }
        const wxBitmap picture = wxArtProvider::GetBitmap(tool.picture, wxART_TOOLBAR, wxSize(tool.side, tool.side));
        bar->AddTool(tool.id, MyString(KYL_GET_TRANSLATION("tool")), picture, wxEmptyString);
    }
    bar->Realize();
    return bar;
}

}  // namespace ConfigurableWindow
