/*
 * Bounds the recursion over a stored element tree and keeps it from taking a sizer twice. Each
 * recursion level creates a StoredTreeWalk on its stack; levels of one owner share a Walk record
 * found through the map in Walks, so counts and placed identities carry across the whole tree.
 * Levels and Fresh scopes must end in the reverse order of their creation, since closing a walk
 * pops the last one of its owner.
 */
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"

#include <cinttypes>
#include <map>
#include <memory>
#include <vector>

#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

const char* const kClassName = "ConfigurableWindow::SizerElement";

// Gives "12 (3,7,5)" for local id 12 with backup version 3, client 7 and local part 5, or just
// "12" without a synchronised part. NEW_ID is printed where the row has no local id.
MyString Describe(const DbId& row)
{
    const int32_t local = row.HasNormal() ? row.GetId() : DbId::NEW_ID;
    if (!row.HasDbSyncFK())
        return MyString("%d", local);
    return MyString("%d (%" PRId64 ",%" PRId64 ",%d)", local, row.GetBackupVersion(), row.GetClientID(),
                    row.GetLocalId());
}

}  // namespace

bool PlacedSizers::Place(const DbId& identity)
{
    if (!identity.HasDbSyncFK())
        return true;
    return m_placed.emplace(identity.GetBackupVersion(), identity.GetClientID(), identity.GetLocalId()).second;
}

// State shared by the levels of one walk. The const methods of StoredTreeWalk change it through
// their pointer. The three flags limit each bound to one log line per walk.
struct StoredTreeWalk::Walk {
    uint32_t depth = 0;
    bool depthLogged = false;
    bool widthLogged = false;
    uint32_t elements = 0;
    bool elementsLogged = false;
    PlacedSizers placed;
};

namespace {

// For each owner, a stack of open walks with the current one last. The unique_ptr keeps a Walk at
// its address when the vector grows, which the levels' raw `m_walk` pointers rely on.
std::map<const void*, std::vector<std::unique_ptr<StoredTreeWalk::Walk>>>& Walks()
{
    static std::map<const void*, std::vector<std::unique_ptr<StoredTreeWalk::Walk>>> walks;
    return walks;
}

}  // namespace

const void* StoredTreeWalk::DescriptionOwner()
{
    // Only the address matters: it is a key that no window pointer can equal.
    static const char tag = 0;
    return &tag;
}

StoredTreeWalk::StoredTreeWalk(const void* owner, const DbId& sizer) : m_owner(owner), m_opened(false)
{
    auto& stack = Walks()[owner];
    if (stack.empty()) {
        stack.push_back(std::make_unique<Walk>());
        m_opened = true;
    }
    m_walk = stack.back().get();
    // Depth 0 means the first level of a walk, opened here or by a Fresh scope. The sizers of
    // deeper levels are not placed here but through Place on the level above.
    if (m_walk->depth == 0)
        m_walk->placed.Place(sizer);
    ++m_walk->depth;
}

StoredTreeWalk::~StoredTreeWalk()
{
    --m_walk->depth;
    // A level that joined a walk, including one opened by Fresh, leaves closing it to whoever
    // opened it.
    if (!m_opened)
        return;
    auto found = Walks().find(m_owner);
    found->second.pop_back();
    if (found->second.empty())
        Walks().erase(found);
}

bool StoredTreeWalk::ChildrenAllowed() const
{
    // The constructor has already counted this level, so the first is 1: with a bound of 16, level
    // 16 may have children and level 17 may not.
    if (m_walk->depth <= kMaxDepth)
        return true;
    if (!m_walk->depthLogged) {
        m_walk->depthLogged = true;
        MyException::Log(kClassName, MyException::ERROR,
                         MyString("Sizers nested deeper than %u levels: their children are left out", kMaxDepth));
    }
    return false;
}

uint32_t StoredTreeWalk::KeptChildren(uint32_t count) const
{
    // Applies to one sizer at a time: 1200 rows give 1000, and a sibling sizer starts again from
    // its own count.
    if (count <= kMaxChildren)
        return count;
    if (!m_walk->widthLogged) {
        m_walk->widthLogged = true;
        MyException::Log(kClassName, MyException::ERROR,
                         MyString("Sizers holding more than %u children: the children past the first %u are left out",
                                  kMaxChildren, kMaxChildren));
    }
    return kMaxChildren;
}

bool StoredTreeWalk::Admit() const
{
    // The counter stops at the bound: the 1200th element is admitted, the 1201st and later ones
    // are refused.
    if (m_walk->elements < kMaxElements) {
        ++m_walk->elements;
        return true;
    }
    if (!m_walk->elementsLogged) {
        m_walk->elementsLogged = true;
        MyException::Log(kClassName, MyException::ERROR,
                         MyString("Windows holding more than %u elements: those past the first %u in display order "
                                  "are left out",
                                  kMaxElements, kMaxElements));
    }
    return false;
}

bool StoredTreeWalk::Place(const DbId& identity) const
{
    if (m_walk->placed.Place(identity))
        return true;
    // Logged for each refused row, unlike the bounds, because the message names the row.
    MyException::Log(kClassName, MyException::ERROR,
                     MyString("Sizer row %s left out: its identity is the top level's or that of a sizer placed "
                              "before it",
                              Describe(identity).GetCString()));
    return false;
}

void StoredTreeWalk::LeaveOut(const char* what, const DbId& row) const
{
    MyException::Log(kClassName, MyException::ERROR,
                     MyString("%s row %s left out: this sizer holds no such child", what, Describe(row).GetCString()));
}

StoredTreeWalk::Fresh::Fresh(const void* owner) : m_owner(owner)
{
    // The new walk starts at depth 0 on top of the stack, so the next level joins it instead of
    // opening one and places its own sizer there.
    Walks()[owner].push_back(std::make_unique<Walk>());
}

StoredTreeWalk::Fresh::~Fresh()
{
    auto found = Walks().find(m_owner);
    found->second.pop_back();
    // Without an entry, the next level of this owner opens a new walk, and the map does not keep
    // owners that are done.
    if (found->second.empty())
        Walks().erase(found);
}

}  // namespace ConfigurableWindow
