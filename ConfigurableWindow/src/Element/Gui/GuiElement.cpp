/*
 * Gives leaf elements their shared behaviour: one label made on demand, one rule for enabling, a
 * place in the tab order, and refreshes limited to their own table and path. Derived classes
 * supply the window, button, table and path through virtual calls, which these methods query anew
 * each time. The label pointer is null until GetLabelPtr makes the label, so code using it has to
 * test it.
 */
#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"

#include <wx/stattext.h>

#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

// The attribute lets GetChild, which must return a pointer, end without a return statement.
[[noreturn]] void NotForLeaves(const char* operation)
{
    throw MyException("ConfigurableWindow::GuiElement", operation, "Should not be called");
}

}  // namespace

GuiElement::GuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       bool extendable, const DbId& id, const Element::Type_t& type)
    : Element(window, configurator, parent, false, false, false, extendable, id, type, true, 1), label(nullptr),
      parentSizer(parent)
{
}

void GuiElement::RemoveChild(Element*, bool)
{
    NotForLeaves("RemoveChild");
}

void GuiElement::ReparentChild(Element*)
{
    NotForLeaves("ReparentChild");
}

void GuiElement::MoveChildUp(Element*)
{
    NotForLeaves("MoveChildUp");
}

Element* GuiElement::GetChild(uint32_t)
{
    NotForLeaves("GetChild");
}

void GuiElement::OnAddGuiElement(NormalEntryType, const Configuration::FieldEntry_t&)
{
    NotForLeaves("OnAddGuiElement");
}

void GuiElement::OnAddSizer(SizerType)
{
    NotForLeaves("OnAddSizer");
}

void GuiElement::OnAddSpecialGuiElement(SpecialEntryType)
{
    NotForLeaves("OnAddSpecialGuiElement");
}

void GuiElement::OnAddTableLinkElement(TableLinkEntryType, const RelationPath&, RelationId)
{
    NotForLeaves("OnAddTableLinkElement");
}

wxWindow* GuiElement::GetLabelPtr()
{
    // An element with neither window nor sizer has no place in the layout, so neither has its
    // label: made anyway, it would sit at the parent's origin over the first control.
    if (label == nullptr && (GetWindowPtrForParent() != nullptr || GetSizerPtrForParent() != nullptr)) {
        // The toolkit parent and the text are those current at this first request; later calls
        // return the same label.
        label = new wxStaticText(parentSizer->GetWindowPtrForChildren(), wxID_ANY, wxString(GetName()),
                                 wxDefaultPosition, wxDefaultSize, 0);
    }
    return label;
}

uint32_t GuiElement::GetReadWriteStatus()
{
    const uint32_t configured = configuration.read_write_status;
    // A search window keeps the configured status and does not ask whether the table is available.
    if (window->GetIsForSearch())
        return configured;
    if (window->TableIsCurrentlyAvailable(GetHandledRelationPath(), GetHandledTableTypeId()))
        return configured;
    return READ_ONLY;
}

void GuiElement::CheckReadOnly(bool readOnly)
{
    wxWindow* own = GetWindowPtrForParent();
    if (own == nullptr)
        return;
    bool enable;
    // With readOnly true, an inherited status disables the control while READ_WRITE still enables
    // it. An unknown status leaves window and button as they are.
    switch (GetReadWriteStatus()) {
    case READ_WRITE_INHERITED: enable = !readOnly; break;
    case READ_ONLY: enable = false; break;
    case READ_WRITE: enable = true; break;
    default: return;
    }
    own->Enable(enable);
    if (wxWindow* button = GetButtonPtr())
        button->Enable(enable);
}

void GuiElement::OnNameChanged(const MyString& name)
{
    // Without a label there is nothing to update: GetLabelPtr reads the name when it makes one.
    if (label != nullptr)
        label->SetLabel(wxString(name));
}

void GuiElement::ConfigureTabOrder(TabOrderTable_t& table)
{
    // Elements with the same order share one list, filled in call order with the window before its
    // button. Two such elements with buttons give window, button, window, button.
    const uint32_t order = GetTabOrder();
    if (!table.Exists(order))
        table.Insert(order, MyArray<wxWindow*>());
    // This must stay a reference, taken after the insertion, so that the additions land in the
    // table.
    MyArray<wxWindow*>& list = table.Get(order);
    if (wxWindow* own = GetWindowPtrForParent())
        list.AddElement(own);
    if (wxWindow* button = GetButtonPtr())
        list.AddElement(button);
}

void GuiElement::ChangeEntry(const RelationPath& path, TableId table)
{
    // Both must match: a change to the same table under another path does not refresh this
    // element.
    if (table == GetHandledTableTypeId() && path == GetHandledRelationPath())
        ChangeEntry();
}

}  // namespace ConfigurableWindow
