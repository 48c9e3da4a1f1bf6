/*
 * Keeps the child list of a layout element and passes the window's calls down the element tree.
 * Stored rows become children in CreateChildren and the designer's additions go through
 * AttachAddedChild; both look up an instanciator for the row's kind, and both record a child only
 * after the toolkit side has taken it. A child sits in two lists at once, allChildren in display
 * order and either guiChildren or sizerChildren by kind, and the methods that add or remove one
 * must change both. Queries and events then walk these lists and recurse, since a child sizer
 * answers with the same methods.
 */
#include "ConfigurableWindow/src/Element/SizerElement.h"

#include <type_traits>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Element/TabOrderChain.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// These numbers are stored: SaveConfigToDb writes the sizer's type into its row, and
// CreateChildren reads it back to pick the instanciator. A value therefore has to keep its kind
// once rows exist, and a new kind needs a number not yet taken.
const SizerType SizerElement::GidBagSizer = SizerType::From(-1);
const SizerType SizerElement::StaticBoxSizer = SizerType::From(-2);
const SizerType SizerElement::SpacerSizer = SizerType::From(-3);
const SizerType SizerElement::NotebookSizer = SizerType::From(-4);
const SizerType SizerElement::BoxSizer = SizerType::From(-5);
const SizerType SizerElement::GidSizer = SizerType::From(-6);
const SizerType SizerElement::FlexGridSizer = SizerType::From(-7);
const SizerType SizerElement::WrapSizer = SizerType::From(-8);
const SizerType SizerElement::NormalSizer = SizerType::From(-9);

namespace {

template <class T>
void RemovePointer(MyArray<T*>& list, const T* element)
{
    list.RemoveElement(list.Find(const_cast<T*>(element)));
}

// Every child gets the same edit data: the read position goes back after each.
class ReadPositionKeeper {
public:
    // The position is taken once, at construction, so the keeper has to be made before the first
    // child reads. With the buffer at 12, the first child may read on to 40; Restore puts it back
    // to 12 and the second child reads the same bytes.
    explicit ReadPositionKeeper(const Buffer& buffer) : m_buffer(buffer), m_position(buffer.GetSeekPosition()) {}
    void Restore() const { m_buffer.SetSeekPosition(m_position); }

private:
    // A reference, not a copy: the read position belongs to the caller's buffer and moves even
    // through a const reference, which is why it has to be put back. The buffer must outlive the
    // keeper.
    const Buffer& m_buffer;
    uint32_t m_position;
};

// The element an instanciator builds for `row`, or null when the kind has none.
template <class Instanciator, class Row, class... Kind>
auto Build(Instanciator instanciator, SelectedEntryWindow* window, ViewConfigurator* configurator,
           SizerElement* parent, const Row& row, Kind... kind)
    -> decltype(instanciator(window, configurator, parent, row, kind...))
{
    // A null instanciator gives a null child, which the callers treat as nothing to attach. The
    // return type is the instanciator's own pointer type, and CreateChildren uses it to choose the
    // list. `kind` is empty for normal GUI entries, whose instanciator takes no type argument.
    return instanciator == nullptr ? nullptr : instanciator(window, configurator, parent, row, kind...);
}

// The definition row of a child the designer adds, as the cache would give it before its
// first save.
template <class Row>
Row ProvisionalRow()
{
    // NEW_ID stands for a row that is not in the database yet; MarkNodeForDeletion tests for the
    // same value. The callers fill in the columns that belong to their kind, so the instanciators
    // get the same row type here as when loading.
    Row row;
    row.Id = DbId(DbId::NEW_ID);
    row.DisplayOrder = Int32(0);
    row.DisplayData = Buffer(100u);
    return row;
}

}  // namespace

// Children are not built here. The concrete kind calls CreateChildren from its own constructor;
// ToolkitSizerElement, for one, does so once its toolkit sizer base exists and its configuration
// is loaded.
SizerElement::SizerElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           const DbId& id, bool canHaveGuiChildren, bool canHaveSizerChildrenWithWindow,
                           bool canHaveSizerChildrenWithSizer, SizerType type)
    : Element(window, configurator, parent, canHaveGuiChildren, canHaveSizerChildrenWithWindow,
              canHaveSizerChildrenWithSizer, true, ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(id),
              SIZER_ELEMENT, false, 5),
      guiChildren(50), sizerChildren(50), allChildren(50), sizerType(type), deletionCallbackUsed(50),
      deletionCallbacks(50)
{
}

SizerElement::~SizerElement()
{
    // The watchers are told before any callback is freed. The flag is read again for each slot, so
    // a callback that unregisters a later one keeps that one from being called.
    for (uint32_t i = 0; i < deletionCallbackUsed.GetSize(); ++i) {
        if (deletionCallbackUsed.GetElement(i)) {
            try {
                (*deletionCallbacks.GetElement(i))(true);
            } catch (...) {
                // A destructor never throws; the watcher's failure is its own.
            }
        }
    }
    // Callbacks in unregistered slots are freed here too, since unregistering leaves the copy in
    // place.
    for (uint32_t i = 0; i < deletionCallbacks.GetSize(); ++i)
        delete deletionCallbacks.GetElement(i);
}

// Keeps an own copy of `callback` and returns its slot number, which the caller needs to
// unregister. A free slot is reused before the lists grow: with slots used, free, used, the new
// callback gets slot 1. A number is thus valid only until it is unregistered; after that it may
// belong to another watcher.
uint32_t SizerElement::RegisterDeletionCallback(const Callback<bool>& callback)
{
    for (uint32_t i = 0; i < deletionCallbackUsed.GetSize(); ++i) {
        if (!deletionCallbackUsed.GetElement(i)) {
            // The copy is made before the old callback is deleted: if copying throws, the slot
            // still holds a valid pointer for the destructor to free.
            Callback<bool>* copy = new Callback<bool>(callback);
            delete deletionCallbacks.GetElement(i);
            deletionCallbacks.GetElement(i) = copy;
            deletionCallbackUsed.GetElement(i) = true;
            return i;
        }
    }
    Callback<bool>* copy = new Callback<bool>(callback);
    try {
        deletionCallbacks.AddElement(copy);
    } catch (...) {
        // The list did not take the pointer, so nothing else would free the copy.
        delete copy;
        throw;
    }
    deletionCallbackUsed.AddElement(true);
    return deletionCallbackUsed.GetSize() - 1;
}

void SizerElement::UnregisterDeletionCallback(uint32_t slot)
{
    // Only the flag changes. The callback object stays until the slot is reused or the sizer is
    // destroyed, so a watcher may unregister from inside its own callback without freeing the
    // object being run. `slot` must come from RegisterDeletionCallback.
    deletionCallbackUsed.GetElement(slot) = false;
}

// --- children ---------------------------------------------------------------------------------

void SizerElement::RemoveChild(Element* child, bool destroy)
{
    const Type_t kind = child->GetType();
    if (kind > TABLE_LINK_ELEMENT)
        throw MyException("SizerElement", "RemoveChild", "Unhandled type");
    // Both lists are checked before the toolkit side runs, so that a child missing from one
    // is neither destroyed nor left dangling in the other.
    const uint32_t all = allChildren.Find(child);
    if (kind == SIZER_ELEMENT) {
        SizerElement* sizer = static_cast<SizerElement*>(child);
        const uint32_t own = sizerChildren.Find(sizer);
        // This is the overload for sizers, which does the toolkit side. With `destroy` set the
        // child may be gone when it returns, so the lists are then changed by the indexes found
        // before, without touching the pointer.
        RemoveChild(sizer, destroy);
        sizerChildren.RemoveElement(own);
        allChildren.RemoveElement(all);
    } else {
        GuiElement* gui = static_cast<GuiElement*>(child);
        const uint32_t own = guiChildren.Find(gui);
        // The same order as for a sizer: toolkit side first, then both lists by index.
        RemoveChild(gui, destroy);
        guiChildren.RemoveElement(own);
        allChildren.RemoveElement(all);
    }
}

void SizerElement::ReparentChild(Element* child)
{
    const Type_t kind = child->GetType();
    if (kind > TABLE_LINK_ELEMENT)
        throw MyException("SizerElement", "ReparentChild", "Unhandled type");
    // The windows change parent before the toolkit sizer takes the child, because a wxSizer
    // expects the windows it manages to be children of the window it lays out.
    MoveWindows(child, GetWindowPtrForChildren());
    if (kind == SIZER_ELEMENT) {
        SizerElement* sizer = static_cast<SizerElement*>(child);
        AddChild(sizer, true);
        sizerChildren.AddElement(sizer);
    } else {
        GuiElement* gui = static_cast<GuiElement*>(child);
        AddChild(gui, true);
        guiChildren.AddElement(gui);
    }
    allChildren.AddElement(child);
    // The child is told of its new parent only when it is already in the lists, and the window is
    // reconfigured last, on the finished tree.
    child->OnParentChanged(this);
    window->Reconfigure();
}

void SizerElement::MoveWindows(Element* element, wxWindow* parentWindow)
{
    // A GUI element can own up to three separate windows: its main one, its label and its button.
    // They are siblings in the parent window, so each has to be moved by itself; those it does not
    // have are null and are skipped.
    if (element->GetType() != SIZER_ELEMENT) {
        GuiElement* gui = static_cast<GuiElement*>(element);
        for (wxWindow* own : {gui->GetWindowPtrForParent(), gui->GetLabelPtr(), gui->GetButtonPtr()}) {
            if (own != nullptr)
                own->Reparent(parentWindow);
        }
    } else if (wxWindow* own = element->GetWindowPtrForParent()) {
        // Windows inside this one follow their parent, so there is no need to go further down. By
        // contrast, a windowless sizer holding two fields is passed through, and the windows of
        // both fields are moved one by one.
        own->Reparent(parentWindow);
    } else {
        // A sizer without a window lays its children out in its parent's window: they go along.
        for (uint32_t i = 0; i < element->GetNbChildren(); ++i)
            MoveWindows(element->GetChild(i), parentWindow);
    }
}

void SizerElement::MoveChildUp(Element* child)
{
    // With A, B, C in the list, moving C finds index 2, takes it out and puts it back at 1, giving
    // A, C, B. Only allChildren holds the display order across kinds; guiChildren and
    // sizerChildren are left as they are.
    const uint32_t index = allChildren.Find(child);
    if (index == 0)
        return;  // callers move only a child that has a predecessor
    allChildren.RemoveElement(index);
    allChildren.InsertElement(child, index - 1);
    // Called when the list already has the new order, so the toolkit side can read the child's new
    // place from it.
    OnMoveChildUp(child);
}

// Searches depth first in display order: a child is tested before its subtree, and its subtree
// before the next sibling. The kind is compared along with the id because elements of different
// kinds are stored in different tables, where ids may coincide. Returns null when nothing matches.
Element* SizerElement::OnGetChildElementById(Type_t kind, const DbId& id)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        Element* child = allChildren.GetElement(i);
        if (child->GetType() == kind && child->GetHandledId() == id)
            return child;
        // The child's own subtree (a GUI element answers null).
        if (Element* found = child->GetElementById(kind, id))
            return found;
    }
    return nullptr;
}

// Stored rows come from peers and patches: entry rows under a sizer that takes no entries,
// sizer rows the window's walk refuses (an identity placed before, the top level's marker),
// every child below the walk's depth bound, those past its width bound and those past the
// window's bound on its elements are left out and logged; the rest builds.
void SizerElement::CreateChildren(wxWindow* parentWindow, const DbId& windowEntry, const DbId& sizer)
{
    (void)parentWindow;
    // Shared copies: a cache reset while children are built (a nested build's write, a
    // synchronisation) then frees nothing that is still read here.
    const SizerChildrenCache::Rows_t rows = SizerChildrenCache::GetChildren(windowEntry, sizer);
    // The walk is given the window and this sizer's id, so its limits apply across the recursion:
    // a child sizer built below runs this same method from its constructor, before the next row
    // here is looked at.
    const StoredTreeWalk walk(window, sizer);
    if (!walk.ChildrenAllowed())
        return;
    // Merges the four row sets into one sequence. Each item names a set by `kind` (0 sizers, 1
    // normal entries, 2 special entries, 3 table links) and a row in it by `position`; an item
    // with kind 2 and position 0 is the first row of rows.specials.
    const auto order = rows.InDisplayOrder();
    // Remembers where this call's own GUI children begin, for the label pass at the end.
    const uint32_t firstGui = guiChildren.GetSize();
    auto attach = [this](auto* child) {
        if (child == nullptr)
            return;
        // The toolkit side comes first, so a child enters the lists only once AddChild has
        // returned. The flag is false for children being loaded and true for those added or moved
        // later.
        AddChild(child, false);
        if constexpr (std::is_convertible_v<decltype(child), SizerElement*>)
            sizerChildren.AddElement(child);
        else
            guiChildren.AddElement(child);
        allChildren.AddElement(child);
    };
    // Since rows are taken in display order, a width bound drops the last ones: with 10 rows and 8
    // kept, items 0 to 7 are considered and the last two are not.
    const uint32_t kept = walk.KeptChildren(order.GetSize());
    for (uint32_t n = 0; n < kept; ++n) {
        const uint32_t position = order.GetElement(n).position;
        const uint32_t kind = order.GetElement(n).kind;
        // A stored entry under a sizer that takes none (a notebook) is left out, not raised.
        if (kind != 0 && !canHaveGuiChildren) {
            // The id is read from the row set that `kind` points to, as entries of the three kinds
            // live in separate sets.
            walk.LeaveOut("Entry", kind == 1   ? rows.guis.GetElement(position).Id
                                   : kind == 2 ? rows.specials.GetElement(position).Id
                                               : rows.links.GetElement(position).Id);
            continue;
        }
        // Only sizer rows are checked for their place in the tree, since only they can have
        // children and so form a loop. The check comes before Admit, so a refused row never
        // reaches it. It skips one row, whereas a refusal by Admit ends the loop.
        if (kind == 0 &&
            !walk.Place(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(rows.sizers.GetElement(position).Id)))
            continue;
        // Past the window's bound every later row, here and in the levels after, is left out.
        if (!walk.Admit())
            break;
        switch (kind) {
        case 0: {
            // The child sizer's constructor may build its whole subtree inside this call, so that
            // subtree is complete before the sizer is attached here.
            const auto& row = rows.sizers.GetElement(position);
            attach(Build(ConfigurableWindow::GetSizerInstanciator(row.SizerType), window, viewConfigurator, this, row,
                         row.SizerType));
            break;
        }
        case 1: {
            const auto& row = rows.guis.GetElement(position);
            attach(Build(ConfigurableWindow::GetGuiInstanciator(row.NormalEntryType), window, viewConfigurator, this,
                         row));
            break;
        }
        case 2: {
            const auto& row = rows.specials.GetElement(position);
            attach(Build(ConfigurableWindow::GetSpecialGuiInstanciator(row.SpecialEntryType), window, viewConfigurator,
                         this, row, row.SpecialEntryType));
            break;
        }
        default: {
            const auto& row = rows.links.GetElement(position);
            attach(Build(ConfigurableWindow::GetTableLinkInstanciator(row.TableLinkEntryType), window,
                         viewConfigurator, this, row, row.TableLinkEntryType));
            break;
        }
        }
    }
    // The labels made after the windows of all the children, where this sizer's tab chain (its
    // children's windows and buttons, never a label) would move them: with the stored tab
    // orders in display order, the chain then finds everything in place.
    for (uint32_t i = firstGui; i < guiChildren.GetSize(); ++i)
        guiChildren.GetElement(i)->GetLabelPtr();
}

// --- design-time additions ----------------------------------------------------------------------

void SizerElement::AttachAddedChild(Element* child)
{
    // Nothing was built, so neither the toolkit side nor the lists change.
    if (child == nullptr)
        return;  // no instanciator, or it built nothing
    if (child->GetType() == SIZER_ELEMENT) {
        SizerElement* sizer = static_cast<SizerElement*>(child);
        AddChild(sizer, true);
        // The window is reconfigured between the toolkit side and the lists: a walk over this
        // sizer's children at that moment does not meet the new one yet.
        window->Reconfigure();
        sizerChildren.AddElement(sizer);
    } else {
        GuiElement* gui = static_cast<GuiElement*>(child);
        AddChild(gui, true);
        window->Reconfigure();
        guiChildren.AddElement(gui);
    }
    allChildren.AddElement(child);
}

void SizerElement::OnAddGuiElement(NormalEntryType type, const Configuration::FieldEntry_t& field)
{
    // The chosen field is written into the row just as a stored entry would carry it, so the
    // element is built by the same instanciator as when the window is loaded.
    auto row = ProvisionalRow<CacheConfigurableWindowGUIEntryAccess::GetBySizerResult_t>();
    row.FieldRelationPath = field.path;
    row.FieldTableId = field.tableId;
    row.FieldSubTableId = field.subTableId;
    row.FieldSubTableIndex = field.subTableIndex;
    row.FieldType = field.type;
    row.NormalEntryType = type;
    AttachAddedChild(Build(ConfigurableWindow::GetGuiInstanciator(type), window, viewConfigurator, this, row));
}

void SizerElement::OnAddSpecialGuiElement(SpecialEntryType type)
{
    auto row = ProvisionalRow<CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t>();
    row.SpecialEntryType = type;
    AttachAddedChild(
        Build(ConfigurableWindow::GetSpecialGuiInstanciator(type), window, viewConfigurator, this, row, type));
}

void SizerElement::OnAddTableLinkElement(TableLinkEntryType type, const RelationPath& path, RelationId relation)
{
    auto row = ProvisionalRow<CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t>();
    row.TableLinkEntryType = type;
    row.FieldRelationPath = path;
    row.FieldRelationId = relation;
    AttachAddedChild(
        Build(ConfigurableWindow::GetTableLinkInstanciator(type), window, viewConfigurator, this, row, type));
}

void SizerElement::OnAddSizer(SizerType type)
{
    auto row = ProvisionalRow<ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t>();
    // A sizer row also carries a window entry id, which the instanciator passes on to
    // CreateChildren. NEW_ID fits a sizer that has no stored children.
    row.WindowEntryID = DbId(DbId::NEW_ID);
    row.SizerType = type;
    SizerElement* child = ConfigurableWindow::GetSizerInstanciator(type)(window, viewConfigurator, this, row, type);
    if (child == nullptr)
        return;
    // Whether a sizer has a window of its own is known only from the built object, so the child is
    // created first and checked afterwards. One with a window and one without are allowed by
    // separate flags.
    wxWindow* own = child->GetWindowPtrForParent();
    const bool allowed = own != nullptr ? canHaveSizerChildrenWithWindow : canHaveSizerChildrenWithSizer;
    if (!allowed) {
        // The configurator's node is removed while the child still exists, since its node data is
        // read from the child.
        if (viewConfigurator != nullptr)
            viewConfigurator->RemoveNode(child->GetNodeData());
        child->Cleanup();
        if (own != nullptr) {
            // Deleting the toolkit object is what ends the element: for a ToolkitSizerElement the
            // wxSizer is the element itself. A sizer with a window goes through that window
            // instead, so exactly one of the two is deleted, and `child` must not be used after
            // this.
            delete own;
        } else if (wxSizer* sizer = child->GetSizerPtrForParent()) {
            delete sizer;
        }
        wxMessageBox(wxString(TranslatedString("Ce type d'element ne peut pas etre ajoute !")),
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
        return;
    }
    AttachAddedChild(child);
}

// --- persistence ------------------------------------------------------------------------------

DbId SizerElement::SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                                  uint32_t displayOrder)
{
    // WriteElementRow handles the columns given as arguments; the callback adds the one particular
    // to sizers, their type, without which the row could not be matched to an instanciator on
    // loading.
    return WriteElementRow<ConfigurableWindowGUISizerAccess>(
        row, parentSizer, windowEntry, displayOrder,
        [&](ConfigurableWindowGUISizerAccess& access) { access.SetSizerType(sizerType); });
}

void SizerElement::MarkNodeForDeletion()
{
    // An element that still has NEW_ID was never saved, so there is no stored row to delete.
    if (handledId == DbId(DbId::NEW_ID))
        return;
    window->AppendSizerElementForDeletion(handledId);
}

// --- forwarding -------------------------------------------------------------------------------

bool SizerElement::OneToManyFromSelectorIsHandled(RelationId relation)
{
    bool handled = false;
    // The child is called on the left of `||`, so every child is asked even after one has answered
    // true. Swapping the operands would skip the remaining calls.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        handled = allChildren.GetElement(i)->OneToManyFromSelectorIsHandled(relation) || handled;
    return handled;
}

bool SizerElement::OneToManyFromSelectorIsModified()
{
    bool modified = false;
    // As above, the call stands first so that no child is skipped.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        modified = allChildren.GetElement(i)->OneToManyFromSelectorIsModified() || modified;
    return modified;
}

void SizerElement::ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                              const TableRelation::LinkedTablesInfo_t& info)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->ResetOneToManyFromSelector(relations, info);
}

bool SizerElement::CanSaveOneToManyFromSelector(bool flag)
{
    bool can = true;
    // Every child is asked even after a refusal, because the call precedes `&&`. Without children
    // the answer is true.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        can = allChildren.GetElement(i)->CanSaveOneToManyFromSelector(flag) && can;
    return can;
}

bool SizerElement::ConfirmsShownTexts(bool quiet)
{
    bool confirmed = true;
    // After the first refusal the remaining children are still asked, but with `quiet` set. With
    // answers yes, no, yes, the first two get the caller's value, the third gets true, and the
    // result is false.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        confirmed = allChildren.GetElement(i)->ConfirmsShownTexts(quiet || !confirmed) && confirmed;
    return confirmed;
}

void SizerElement::SaveOneToManyFromSelector()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->SaveOneToManyFromSelector();
}

void SizerElement::KeepOneToManyFromSelector()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->KeepOneToManyFromSelector();
}

void SizerElement::RestoreOneToManyFromSelector()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->RestoreOneToManyFromSelector();
}

void SizerElement::TakeStoredOneToManyFromSelector()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->TakeStoredOneToManyFromSelector();
}

void SizerElement::CheckReadOnly(bool readOnly)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->CheckReadOnly(readOnly);
}

void SizerElement::ConfigureTabOrder(TabOrderTable_t& table)
{
    // The children enter their windows in a table of this sizer's own, not in the caller's. Their
    // tab numbers are therefore compared only among themselves, and the same number in two
    // separate sizers with windows does not mix their contents.
    TabOrderTable_t local(79, 1.0f);
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->ConfigureTabOrder(local);
    MyArray<uint32_t> numbers = local.GetAllKeys();
    // SortingMatrix gives indexes, not values: for the keys 30, 10, 20 it is 1, 2, 0, so reading
    // `numbers` through it yields 10, 20, 30. The key array itself stays unsorted.
    const MyArray<uint32_t> ascending = numbers.SortingMatrix();
    std::vector<wxWindow*> chain;
    for (uint32_t n = 0; n < ascending.GetSize(); ++n) {
        const MyArray<wxWindow*>& windows = local.Get(numbers.GetElement(ascending.GetElement(n)));
        // Windows sharing a number stay in the order they were entered, which is the children's
        // display order.
        for (uint32_t w = 0; w < windows.GetSize(); ++w)
            chain.push_back(windows.GetElement(w));
    }
    ChainInTabOrder(chain);
    // Towards the parent, the sizer counts as one stop: its own window under its own tab order.
    // Without a window it enters nothing in the parent's table.
    if (wxWindow* own = GetWindowPtrForParent()) {
        const uint32_t order = GetTabOrder();
        // The first window with a given number creates the list; siblings with the same number are
        // appended to it.
        if (!table.Exists(order))
            table.Insert(order, MyArray<wxWindow*>());
        table.Get(order).AddElement(own);
    }
}

void SizerElement::DetachFromParent()
{
    // Goes by kind, not by display order: the direct GUI children are detached before any child
    // sizer starts on its subtree.
    for (uint32_t i = 0; i < guiChildren.GetSize(); ++i)
        guiChildren.GetElement(i)->DetachFromParent();
    for (uint32_t i = 0; i < sizerChildren.GetSize(); ++i)
        sizerChildren.GetElement(i)->DetachFromParent();
}

bool SizerElement::OnCheckSelectorChange()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        // The first child that answers true ends the search; those after it are not called at all,
        // unlike in the one-to-many queries above.
        if (allChildren.GetElement(i)->OnCheckSelectorChange())
            return true;
    }
    return false;
}

bool SizerElement::OnHasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage,
                                         SubTableId subTable, SubTableIndex index)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        if (allChildren.GetElement(i)->OnHasSelectorToChange(path, table, storage, subTable, index))
            return true;
    }
    return false;
}

bool SizerElement::GetTableEntry(const TableId& table, DbId& entry)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        // Stops at the first child that supplies an entry, so a later one cannot replace it. When
        // the result is false, the caller should not rely on `entry`.
        if (allChildren.GetElement(i)->GetTableEntry(table, entry))
            return true;
    }
    return false;
}

void SizerElement::OnEdit(const ConfigurableWindow::EditData_t& data)
{
    // Children read the same buffer in turn. Restoring after the last one too leaves the caller's
    // position unchanged, so a parent sizer's next child also starts at the right byte.
    const ReadPositionKeeper keeper(data.data);
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        allChildren.GetElement(i)->OnEdit(data);
        keeper.Restore();
    }
}

void SizerElement::OnCreationPre()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->OnCreationPre();
}

void SizerElement::OnCreationPost()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->OnCreationPost();
}

void SizerElement::OnActionTriggered(const ActionHandlerId& action, const Buffer& data)
{
    // The action's data is shared among the children in the same way as in OnEdit.
    const ReadPositionKeeper keeper(data);
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i) {
        allChildren.GetElement(i)->OnActionTriggered(action, data);
        keeper.Restore();
    }
}

void SizerElement::OnTopLevelWindowInitialised()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->OnTopLevelWindowInitialised();
}

void SizerElement::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->AppendExistingConfigurableWindows(windows);
}

void SizerElement::SetDefaultSearchParameterValue(const Configuration::FieldEntry_t& field, const Buffer& value)
{
    // Default search values concern search windows only; in any other window the call ends here
    // and does not reach the subtree.
    if (!window->GetIsForSearch())
        return;
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->SetDefaultSearchParameterValue(field, value);
}

void SizerElement::AutoSelectDisplayedElement(const TableId& table, DbId& entry)
{
    // All the children are called with the same `entry` and there is no early end, unlike
    // GetTableEntry, so display order decides which child handles it first.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->AutoSelectDisplayedElement(table, entry);
}

void SizerElement::ForceDefaultValues()
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->ForceDefaultValues();
}

void SizerElement::GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const
{
    // The array is not emptied here: what the caller put in it is still there when the first child
    // is called.
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->GetMultipleSelection(table, selection);
}

void SizerElement::OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->OnListResultRefreshed(rows);
}

void SizerElement::AppendSearchResultFilter(const TableId& table, const TableId& sourceTable,
                                            const RelationPath& path, const DbId& id)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->AppendSearchResultFilter(table, sourceTable, path, id);
}

void SizerElement::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& path)
{
    for (uint32_t i = 0; i < allChildren.GetSize(); ++i)
        allChildren.GetElement(i)->GetSearchCriterions(criterions, path);
}

void SizerElement::ChangeEntry(const RelationPath& path, TableId table)
{
    // Entries placed directly in this sizer are triggered before those in nested sizers, whatever
    // the display order.
    for (uint32_t i = 0; i < guiChildren.GetSize(); ++i)
        guiChildren.GetElement(i)->OnTriggerChangeEntry(path, table);
    for (uint32_t i = 0; i < sizerChildren.GetSize(); ++i)
        sizerChildren.GetElement(i)->OnTriggerChangeEntry(path, table);
}

}  // namespace ConfigurableWindow
