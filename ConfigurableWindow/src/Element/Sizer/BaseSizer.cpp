/*
 * Keeps an ordered list of child records and keeps the toolkit sizer in step with it. Adding,
 * removing and moving a child change the list first, then tell the derived kind through
 * OnChildRemoved or OnChildMovedUp where places shift, and then rebuild through ReconfigureSizer.
 * Every rebuild is meant to start with ReconfigureNestedAndDetachAll, which also disposes of the
 * label lines handed out by MakeLabelLine since the previous one. Deleting a record does not
 * delete its element.
 */
#include "ConfigurableWindow/src/Element/Sizer/BaseSizer.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"
#include "ConfigurableWindow/src/Element/Sizer/LabelLine.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

// Takes `own` out of its toolkit parent's children; the window stays alive.
void DetachWindow(wxWindow* own)
{
    // Accepts null, as a child may lack a button, a label or a window of its own.
    if (own != nullptr && own->GetParent() != nullptr)
        own->GetParent()->RemoveChild(own);
}

}  // namespace

Element* BaseSizer::Gui::GetElement()
{
    return element;
}

BaseSizer::BaseSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                     SizerElement* parent, const DbId& id, SizerType type, bool flag)
    : SizerElement(window, configurator, parent, id, true, true, flag, type), children(50), parent_sizer(parent)
{
    (void)parentWindow;
}

BaseSizer::~BaseSizer()
{
    // Frees the records only; the elements they point to are left alone.
    for (uint32_t i = 0; i < children.GetSize(); ++i)
        delete children.GetElement(i);
}

void BaseSizer::Cleanup()
{
    for (uint32_t i = 0; i < children.GetSize(); ++i)
        children.GetElement(i)->GetElement()->Cleanup();
}

void BaseSizer::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                 SubTableId subTable, SubTableIndex index)
{
    for (uint32_t i = 0; i < children.GetSize(); ++i)
        children.GetElement(i)->GetElement()->OnTriggerElementChange(path, table, storage, subTable, index);
}

void BaseSizer::AddChild(SizerElement* child, bool reconfigure)
{
    AddRecord(new Sizer(child), reconfigure);
}

void BaseSizer::AddChild(GuiElement* child, bool reconfigure)
{
    AddRecord(new Gui(child), reconfigure);
}

// Owns `record` from the call on. If storing it throws, the record is deleted and the exception
// passed on, while the caller still has its element. With `reconfigure` false several children can
// be added before a single rebuild.
void BaseSizer::AddRecord(Elt* record, bool reconfigure)
{
    try {
        children.AddElement(record);
    } catch (...) {
        delete record;
        throw;
    }
    if (reconfigure)
        ReconfigureSizer(true);
}

void BaseSizer::RemoveChild(GuiElement* child, bool destroy)
{
    uint32_t i = 0;
    // The kind is tested before the cast, since a record may be cast to Gui only when is_sizer is
    // false.
    while (i < children.GetSize() &&
           (children.GetElement(i)->is_sizer || static_cast<Gui*>(children.GetElement(i))->element != child))
        ++i;
    if (i == children.GetSize())
        throw MyException("BaseSizer", "RemoveChild", "Should never occur...");
    delete children.RemoveElement(i);
    // Runs before the rebuild, so that the stored marks already name the remaining children by
    // their new places.
    OnChildRemoved(i);
    // The pointers are fetched while `child` is still alive, as it may be deleted below.
    wxWindow* own = child->GetWindowPtrForParent();
    wxWindow* button = child->GetButtonPtr();
    wxWindow* label = child->GetLabelPtr();
    DetachWindow(own);
    DetachWindow(button);
    DetachWindow(label);
    if (destroy) {
        delete button;
        delete label;
        // The element and its toolkit object are one: this deletes its window too.
        delete child;
    }
    ReconfigureSizer(true);
}

// Works like the GUI variant, but only the nested sizer's own window, if it has one, needs
// detaching.
void BaseSizer::RemoveChild(SizerElement* child, bool destroy)
{
    uint32_t i = 0;
    while (i < children.GetSize() &&
           (!children.GetElement(i)->is_sizer || static_cast<Sizer*>(children.GetElement(i))->element != child))
        ++i;
    if (i == children.GetSize())
        throw MyException("BaseSizer", "RemoveChild", "Should never occur...");
    delete children.RemoveElement(i);
    OnChildRemoved(i);
    wxWindow* own = child->GetWindowPtrForParent();
    DetachWindow(own);
    if (destroy)
        delete child;
    ReconfigureSizer(true);
}

void BaseSizer::ReconfigureNestedAndDetachAll(wxSizer& toolkit)
{
    for (uint32_t i = 0; i < children.GetSize(); ++i) {
        if (children.GetElement(i)->is_sizer)
            static_cast<Sizer*>(children.GetElement(i))->element->ReconfigureSizer(false);
    }
    // An item may hold a sizer already deleted (a child removed just before): items are
    // distinguished by address only, never read.
    while (toolkit.GetItemCount() > 0) {
        // Taking the last item each time leaves the indices of the others unchanged.
        const int last = static_cast<int>(toolkit.GetItemCount() - 1);
        const wxSizer* held = toolkit.GetItem(static_cast<size_t>(last))->GetSizer();
        // A label's line made by the last layout goes; its windows stay.
        if (held != nullptr && std::find(labelLines.begin(), labelLines.end(), held) != labelLines.end())
            toolkit.Remove(last);
        else
            toolkit.Detach(last);
    }
    // The addresses are now stale: a later sizer could be allocated at one of them and be deleted
    // by mistake.
    labelLines.clear();
}

wxSizer* BaseSizer::MakeLabelLine(int orientation, wxWindow* label, wxWindow* control, bool stretchAlong,
                                  bool stretchAcross, int border)
{
    auto* line = new LabelLine(orientation, label, control, stretchAlong, stretchAcross, border);
    labelLines.push_back(line);
    return line;
}

// Moves the record one place towards the front. The search starts at 1 because the first child has
// no place above it, so `found` 0 means either the first child or an unknown one, and both raise
// the exception.
void BaseSizer::OnMoveChildUp(Element* child)
{
    const Type_t kind = child->GetType();
    if (kind > TABLE_LINK_ELEMENT)
        throw MyException("BaseSizer", "OnMoveChildUp", "Unknown type");
    const bool sizer = kind == SIZER_ELEMENT;
    uint32_t found = 0;
    for (uint32_t i = 1; i < children.GetSize(); ++i) {
        Elt* record = children.GetElement(i);
        if (record->is_sizer == sizer && record->GetElement() == child)
            found = i;
    }
    if (found == 0)
        throw MyException("BaseSizer", "OnMoveChildUp", "Should never occur...");
    Elt* record = children.RemoveElement(found);
    // With A, B, C and C moving up, `found` is 2: removal leaves A, B and insertion at 1 gives A,
    // C, B.
    children.InsertElement(record, found - 1);
    OnChildMovedUp(found);
    ReconfigureSizer(true);
}

// Renames the marks in place, so each proportion, held at the same position in its own array,
// follows its child. With {1, 2} and index 2 the result is {2, 1}. The `else` keeps a mark just
// renamed from being changed back.
void BaseSizer::SwapPlaces(MyArray<int32_t>& places, uint32_t index)
{
    const int32_t moved = static_cast<int32_t>(index);
    for (uint32_t k = 0; k < places.GetSize(); ++k) {
        int32_t& place = places.GetElement(k);
        if (place == moved)
            place = moved - 1;
        else if (place == moved - 1)
            place = moved;
    }
}

void BaseSizer::DropPlace(MyArray<int32_t>& places, MyArray<int32_t>& proportions, uint32_t index)
{
    const int32_t removed = static_cast<int32_t>(index);
    // Goes backwards so that a removal does not skip an entry. With places {0, 2, 3}, proportions
    // {1, 4, 2} and index 2, the 3 becomes 2, the old 2 goes with its 4, and {0, 2} with {1, 2}
    // remain.
    for (uint32_t k = places.GetSize(); k-- > 0;) {
        int32_t& place = places.GetElement(k);
        if (place == removed) {
            places.RemoveElement(k);
            if (k < proportions.GetSize())
                proportions.RemoveElement(k);
        } else if (place > removed) {
            --place;
        }
    }
}

}  // namespace ConfigurableWindow
