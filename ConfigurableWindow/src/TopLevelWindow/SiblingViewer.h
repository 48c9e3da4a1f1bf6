#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

class wxCloseEvent;

namespace ConfigurableWindow {

// A frame that pages through the siblings of a record: the other records linked through one
// relation to the same parent, shown one at a time in a view and ordered by the text of a
// field. The view moves with HandleId (forward, backward), recomputing the list each time so
// that records added or removed meanwhile count. Geometry remembered per view. GUI thread only.
class SiblingViewer : public RegisteringFrame, public TopLevelWindow {
public:
    // Opens a viewer over `parent` on the last sibling of `entry` (the one whose sort text is
    // greatest); with no sibling nothing is shown and the viewer is gone. `siblingsOnTable1`:
    // the record and its siblings are the relation rows' first table, the parent the second.
    // The viewer lives until closed.
    static void Show(wxWindow* parent, const WindowId& view, const RelationId& relation, bool siblingsOnTable1,
                     const DbId& entry, const Configuration::FieldEntry_t& sortField);

    // The siblings of the origin record, ascending by the sort field's text (equal texts in no
    // defined order), the origin left out; empty unless the origin has exactly one parent row.
    // Records the search does not find (deleted ones) are left out. A sort field the search
    // cannot show leaves the search's own order.
    MyArray<DbId> GetSiblings() const;
    const DbId& GetCurrentEntry() const { return currentEntry; }

    using RegisteringFrame::SetIcon;
    using RegisteringFrame::SetTitle;
    void ConnectMenuItemToCallback(wxMenuItem*, const Callback<ActionCallbackData_t>&) override {}
    void ConnectToolBarItemToCallback(wxToolBarToolBase*, const Callback<ActionCallbackData_t>&) override {}
    void SetIcon(const wxBitmap& icon) override;
    void SetTitle(const MyString& title) override { RegisteringFrame::SetTitle(wxString(title)); }
    ConfigurableWindow* GetConfigurableWindow() override { return hosted; }
    // OK saves and closes (a failed save keeps the viewer open, the edits with it); Cancel
    // closes without saving; forward and backward move (at the ends, and from a record that
    // left the list, to the last or the first sibling).
    void HandleId(int id) override;
    MyArray<ConfigurableWindow*> GetAllConfigurableWindows() override
    {
        return TopLevelWindow::GetAllConfigurableWindows();
    }

private:
    SiblingViewer(wxWindow* parent, const WindowId& view, const RelationId& relation, bool siblingsOnTable1,
                  const DbId& entry, const Configuration::FieldEntry_t& sortField);
    void MoveTo(const DbId& entry);
    void OnClose(wxCloseEvent& event);

    ConfigurableWindow* hosted = nullptr;
    RelationId relation;
    bool siblingsOnTable1;
    DbId originEntry;
    Configuration::FieldEntry_t sortField;
    DbId currentEntry{DbId::NEW_ID};
};

}  // namespace ConfigurableWindow
