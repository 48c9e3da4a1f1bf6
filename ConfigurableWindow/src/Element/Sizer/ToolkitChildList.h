#pragma once

#include <cstdint>
#include <memory>

#include <wx/version.h>
#include <wx/window.h>

// The GTK 3 port of toolkit 3.2 keeps the child widgets of a window's client area in two
// linked lists, both appended to by walking them and one searched from its head for each child
// placed: a panel of n children costs n^2 to build and each layout of it n^2 again. This module
// keeps those lists' tails and places children at the head of the searched one. It reads the
// toolkit's private structures through a mirror of them: re-check the mirror (the .cpp file)
// against the toolkit's sources on every toolkit upgrade. Other toolkits take their own road.
#if defined(__WXGTK3__) && wxCHECK_VERSION(3, 2, 0) && !wxCHECK_VERSION(3, 3, 0)
#define KYL_TOOLKIT_CHILD_LIST 1
#else
#define KYL_TOOLKIT_CHILD_LIST 0
#endif

namespace ConfigurableWindow {

// The native child lists of one panel's client area, for a panel of very many children. The
// panel must outlive this object; while it lives, every native addition to the panel comes
// through Append. Where the client area is not the structure the mirror describes, every
// operation takes the toolkit's own road.
class ToolkitChildList {
public:
    explicit ToolkitChildList(wxWindow* panel);
    ~ToolkitChildList();
    ToolkitChildList(const ToolkitChildList&) = delete;
    ToolkitChildList& operator=(const ToolkitChildList&) = delete;

#if KYL_TOOLKIT_CHILD_LIST
    // Does what the toolkit's native addition of `child` to the panel does (its place shifted
    // by the panel's scroll offset, its widget parented unless a top-level one, both child
    // records appended), in constant time where the kept tails still hold.
    void Append(wxWindowGTK* child);
#endif

    // For tests: while off, panels made from then on keep the toolkit's own road throughout.
    static void SetEnabled(bool enabled);

    // One layout pass over children of one panel: before a child is placed its native record
    // goes to the head of the list the toolkit searches, after it the head goes to the tail;
    // the list's order is restored at the end. Placing children in their order of addition
    // makes each search hit at once. Whenever the list is not as the pass left it (a child
    // added or removed meanwhile), the pass stops touching it and leaves it as it is: that
    // order only decides the toolkit's search, never what is drawn. Nested passes over one
    // panel each restore what they found. Must not outlive the panel.
    class Placement {
    public:
        Placement() = default;
        ~Placement();
        Placement(const Placement&) = delete;
        Placement& operator=(const Placement&) = delete;

        // `child` is about to be placed.
        void Before(wxWindow* child);
        // The child of the last Before was placed.
        void After();

    private:
        bool Holds() const;

        ToolkitChildList* m_list = nullptr;
        wxWindow* m_panel = nullptr;
        void* m_originalHead = nullptr;
        void* m_head = nullptr;
        uint64_t m_generation = 0;
        bool m_started = false;
        bool m_placed = false;
    };

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};

}  // namespace ConfigurableWindow
