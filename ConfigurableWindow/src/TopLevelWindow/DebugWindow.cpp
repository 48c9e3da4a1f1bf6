/*
 * Writes a live window hierarchy as indented text, naming the configured element behind each node
 * where one can be found. GetWindowTree first fills an ElementIndex from the configured windows
 * below and above the root, then hands it read-only to two mutually recursive writers, one for
 * windows and one for sizers. They share a list of a window's children, from which the sizer
 * writer strikes what it lays out, so the sizer text has to be built before the leftovers are
 * printed. The logging entry point uses the same dump.
 */
#include "ConfigurableWindow/src/TopLevelWindow/DebugWindow.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace ConfigurableWindow {

struct DebugWindow::ElementIndex {
    std::unordered_map<const wxWindow*, Element*> windows;
    std::unordered_map<const wxSizer*, Element*> sizers;

    // Files the toolkit objects of `element` and of its whole subtree. Only sizer kinds file
    // their window: a GUI element's window is the element itself, and its wrappers are not.
    void AddSubtree(Element* element)
    {
        // emplace keeps the first entry for a key, so a sizer met again through another path stays
        // with the element filed first.
        if (wxSizer* sizer = element->GetSizerPtrForParent())
            sizers.emplace(sizer, element);
        if (element->GetType() == Element::SIZER_ELEMENT) {
            if (wxWindow* own = element->GetWindowPtrForParent())
                windows.emplace(own, element);
        }
        const uint32_t count = element->GetNbChildren();
        for (uint32_t i = 0; i < count; ++i) {
            // Null children are skipped, so the recursion can rely on a non-null element.
            if (Element* child = element->GetChild(i))
                AddSubtree(child);
        }
    }

    void AddWindowsUnder(wxWindow* window)
    {
        // The search goes on below a configured window too, as others may be nested in it. A
        // subtree reached twice is harmless, since existing entries are kept.
        if (auto* root = dynamic_cast<SelectedEntryWindow*>(window))
            AddSubtree(root);
        for (wxWindow* child : window->GetChildren())
            AddWindowsUnder(child);
    }
};

namespace {

// The run-time type name, demangled when the C++ runtime can.
MyString DebugWindowTypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer that the caller must release with free, hence the
    // deleter. A status other than 0 means there is no demangled name, and the raw one is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return MyString("%s", status == 0 && demangled != nullptr ? demangled.get() : type.name());
}

}  // namespace

void DebugWindow::DisplayWindowTree(wxWindow* root)
{
    // The level is tested before the dump because building it walks the whole tree and formats a
    // line per node.
    if (root == nullptr || !wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        return;
    const MyString text = GetWindowTree(root);
    wxLogger(wxLOG_Debug, "DebugWindow", __LINE__, "ConfigurableWindow::DebugWindow::DisplayWindowTree",
             wxLOG_COMPONENT)
        .Log("%s", wxString(text));
}

MyString DebugWindow::GetWindowTree(wxWindow* root)
{
    if (root == nullptr)
        return MyString();
    // The elements of every configured window the dump can meet: those under the root and the
    // one the root itself may belong to.
    ElementIndex elements;
    elements.AddWindowsUnder(root);
    // When the dump starts inside a configured window, the elements of the nodes belong to an
    // ancestor's tree, which the downward search can't reach. The walk goes up to the top, so
    // nested configured windows are all filed.
    for (wxWindow* ancestor = root->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
        if (auto* selected = dynamic_cast<SelectedEntryWindow*>(ancestor))
            elements.AddSubtree(selected);
    }
    return DisplayWindowTreeInternal(MyString(), root, elements);
}

MyString DebugWindow::DisplayWindowTreeInternal(const MyString& indent, wxWindow* window, const ElementIndex& elements)
{
    // Starts with all the children; what remains after the sizer walk is the set that no sizer
    // lays out.
    MyArray<wxWindow*> unplacedChildren(50);
    for (wxWindow* child : window->GetChildren())
        unplacedChildren.AddElement(child);

    MyString sizerText;
    // Built first although it is printed last, because this call removes the laid-out windows from
    // the list. With three children of which the sizer places two, the text below reports 1
    // non-linked window; in the other order it would report 3.
    if (wxSizer* sizer = window->GetSizer())
        sizerText = DisplaySizerTreeInternal(MyString("   %s", indent.GetCString()), sizer, unplacedChildren, elements);

    // typeid on the dereferenced pointer gives the class of the actual object, not wxWindow.
    MyString text("%s - Window %s", indent.GetCString(), DebugWindowTypeName(typeid(*window)).GetCString());
    if (Element* element = CastToElement(window, elements))
        text.Append(" (%s)", element->GetName().GetCString());
    text.Append("[%s]\n", window->IsShown() ? "displayed" : "hidden");

    if (unplacedChildren.GetSize() > 0) {
        text.Append("%s   - %d non-linked windows :\n", indent.GetCString(),
                    static_cast<int>(unplacedChildren.GetSize()));
        const MyString childIndent("      %s", indent.GetCString());
        for (uint32_t i = 0; i < unplacedChildren.GetSize(); ++i)
            text.Append(DisplayWindowTreeInternal(childIndent, unplacedChildren.GetElement(i), elements));
    }
    text.Append(sizerText);
    return text;
}

MyString DebugWindow::DisplaySizerTreeInternal(const MyString& indent, wxSizer* sizer,
                                               MyArray<wxWindow*>& unplacedChildren, const ElementIndex& elements)
{
    // Indents grow from the window's own: for a root at 0 spaces its sizer starts at 3 and that
    // sizer's items at 6. Non-linked children are also put at 6, under their heading at 3.
    MyString text("%s - Sizer %s", indent.GetCString(), DebugWindowTypeName(typeid(*sizer)).GetCString());
    if (Element* element = CastToElement(sizer, elements))
        text.Append(" (%s)", element->GetName().GetCString());
    text.Append("\n");

    const MyString childIndent("   %s", indent.GetCString());
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->IsSizer()) {
            // The same list goes down into nested sizers, since the windows they place are still
            // children of the one window that owns the whole sizer tree.
            text.Append(DisplaySizerTreeInternal(childIndent, item->GetSizer(), unplacedChildren, elements));
        } else if (item->IsSpacer()) {
            text.Append("%s- Spacer\n", childIndent.GetCString());
        } else if (item->IsWindow()) {
            wxWindow* window = item->GetWindow();
            // A window placed by the sizer but parented elsewhere, or placed twice, is no longer
            // in the list. It gets the marker line and is still described below it.
            if (unplacedChildren.Exists(window))
                unplacedChildren.RemoveElement(unplacedChildren.Find(window));
            else
                text.Append("%s@@@@@@@@@@@@@@@@@ element not in children of parent !!!!!!!!!!!! :\n",
                            childIndent.GetCString());
            text.Append(DisplayWindowTreeInternal(childIndent, window, elements));
        } else {
            text.Append("%s- @@@@@@@@@@@@@@@ Unknown item !!!!!!!!\n", childIndent.GetCString());
        }
    }
    return text;
}

Element* DebugWindow::CastToElement(wxWindow* window, const ElementIndex& elements)
{
    // Every GUI element kind derives publicly from its toolkit window and from Element, so one
    // cross cast finds them all; a list view stands for the element that owns it.
    if (auto* element = dynamic_cast<Element*>(window))
        return element;
    // A list view is no Element itself, so the element comes from its owner.
    if (auto* list = dynamic_cast<ListResultBaseElement*>(window))
        return &list->GetOwner();
    const auto found = elements.windows.find(window);
    return found != elements.windows.end() ? found->second : nullptr;
}

Element* DebugWindow::CastToElement(wxSizer* sizer, const ElementIndex& elements)
{
    // A sizer has no cast to try: the index is the one way to its element, and a plain layout
    // sizer gives null.
    const auto found = elements.sizers.find(sizer);
    return found != elements.sizers.end() ? found->second : nullptr;
}

}  // namespace ConfigurableWindow
