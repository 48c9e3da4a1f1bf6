#pragma once

#include <cstdint>
#include <set>
#include <tuple>

#include "Utilities/DbId.h"

namespace ConfigurableWindow {

// The sizer rows met so far in one walk of a stored tree, by their three synchronised parts
// (DbId's == has a sentinel rule and raises on identities of different kinds).
// The top level's marker (-1,-1,-1) counts as met from the start: a sizer row that carries it,
// or an identity met before, would lead a walk into a subtree it has already taken.
class PlacedSizers {
public:
    // Whether `identity` is met for the first time; it then counts as met. A row without a
    // synchronised part always is.
    bool Place(const DbId& identity);

private:
    std::set<std::tuple<int64_t, int64_t, int32_t>> m_placed{{-1, -1, -1}};
};

// One level of a walk down the stored element tree of a window (its build or its description):
// the sizer rows placed so far in the walk and the depth reached. The rows come from peers and
// patches, so a walk places no sizer row twice: one whose synchronised identity is the top
// level's marker (-1,-1,-1), an ancestor's or any row's placed before it would make the walk
// revisit a subtree, without end for an ancestor. Nor does it go deeper than kMaxDepth levels,
// nor take more than kMaxChildren children of one sizer, nor more than kMaxElements elements in
// the whole walk, counted in display order down each subtree before its next sibling. What it
// refuses is logged (each bound once a walk); the caller leaves that row, that level's children
// or the children past the bound out and goes on with the rest.
//
// A walk belongs to an owner (the window being built; the description tag for descriptions):
// the first level of an owner opens it, nested levels of the same owner join it, and it ends
// with the level that opened it. A Fresh scope makes the next levels of its owner a walk of
// their own (a view described inside another's description). GUI thread only.
class StoredTreeWalk {
public:
    // Beyond any designed window. Not much more: each level of nested scrolled panels about
    // doubles the toolkit's layout time (20 levels already take seconds).
    static constexpr uint32_t kMaxDepth = 16;
    // Beyond any designed sizer, and few enough that the toolkit's own box sizer and panel lay
    // them out at once: their layout grows with the square of the children.
    static constexpr uint32_t kMaxChildren = 1000;
    // Beyond any designed window, and few enough that the window opens within seconds: every
    // control of a window is a child of one toolkit window, whose child list the toolkit walks
    // for each one it places, so the time grows with the square of the window's elements
    // whatever the sizers between them. Text entries (a control and its label each) are the
    // costliest common kind: 1,200 of them open in about 2 s, the toolkit's own direct build
    // of the same controls as long (ElementTreeBench OpenAtTheBound).
    static constexpr uint32_t kMaxElements = 1200;

    // The owner of every description's walk.
    static const void* DescriptionOwner();

    // Walks the children of the sizer of synchronised identity `sizer` (the marker for the top
    // level). A walk opened here counts that sizer as placed.
    StoredTreeWalk(const void* owner, const DbId& sizer);
    ~StoredTreeWalk();
    StoredTreeWalk(const StoredTreeWalk&) = delete;
    StoredTreeWalk& operator=(const StoredTreeWalk&) = delete;

    // Whether this level lies within the depth bound; false is logged once a walk.
    bool ChildrenAllowed() const;
    // How many of the `count` child rows of this level, taken in display order, are kept: at
    // most kMaxChildren; leaving some out is logged once a walk.
    uint32_t KeptChildren(uint32_t count) const;
    // Whether one more element (the next child row in display order, about to be built or
    // described) lies within the walk's kMaxElements; it is then counted. Once false, false for
    // every later row of the walk; the first false is logged.
    bool Admit() const;
    // Whether the sizer row of identity `identity` (completed with its synchronised part) may
    // be placed at this level; it is then counted as placed. A refusal is logged, naming the
    // row by `localId` and its identity.
    bool Place(const DbId& identity) const;
    // Logs that the child row `what` was left out because it cannot be placed here.
    void LeaveOut(const char* what, const DbId& row) const;

    // While alive, the next level of `owner` opens a walk of its own, closed with it.
    class Fresh {
    public:
        explicit Fresh(const void* owner);
        ~Fresh();
        Fresh(const Fresh&) = delete;
        Fresh& operator=(const Fresh&) = delete;

    private:
        const void* m_owner;
    };

    struct Walk;

private:
    const void* m_owner;
    Walk* m_walk;
    bool m_opened;
};

}  // namespace ConfigurableWindow
