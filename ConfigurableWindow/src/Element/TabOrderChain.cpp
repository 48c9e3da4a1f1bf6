#include "ConfigurableWindow/src/Element/TabOrderChain.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include <wx/window.h>

namespace ConfigurableWindow {

namespace {

// Below this many moves the toolkit's own calls cost less than copying the sibling lists.
constexpr size_t kDirectMoves = 4;

constexpr size_t kNone = static_cast<size_t>(-1);

// Marks the places of one longest increasing run of `values` (all different).
std::vector<bool> LongestIncreasingRun(const std::vector<size_t>& values)
{
    std::vector<size_t> tails;  // tails[k]: the place ending the lowest run of length k + 1 met so far
    std::vector<size_t> before(values.size(), kNone);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](size_t place, size_t value) { return values[place] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> on(values.size(), false);
    for (size_t i = tails.empty() ? kNone : tails.back(); i != kNone; i = before[i])
        on[i] = true;
    return on;
}

// One parent's children as a doubly linked list over their places in the parent's list, in
// which the toolkit's moves are replayed; the parent's list is left alone until Apply.
class SiblingOrder {
public:
    explicit SiblingOrder(wxWindow* parent)
    {
        const wxWindowList& children = parent->GetChildren();
        m_nodes.reserve(children.size());
        for (wxWindow* child : children) {
            const size_t index = m_nodes.size();
            m_nodes.push_back({child, index - 1, index + 1});
            m_index.emplace(child, index);
        }
        m_head = m_nodes.empty() ? kNone : 0;
        if (!m_nodes.empty())
            m_nodes.back().next = kNone;
    }

    // As the toolkit's move: `window` leaves its place and comes back right after `anchor`.
    // Returns false, changing nothing, where either is not among the children.
    bool MoveAfter(wxWindow* window, wxWindow* anchor)
    {
        const auto w = m_index.find(window);
        const auto a = m_index.find(anchor);
        if (w == m_index.end() || a == m_index.end())
            return false;
        Unlink(w->second);
        Node& after = m_nodes[a->second];
        Node& moved = m_nodes[w->second];
        moved.previous = a->second;
        moved.next = after.next;
        if (after.next != kNone)
            m_nodes[after.next].previous = w->second;
        after.next = w->second;
        m_moved = true;
        return true;
    }

    // Has the toolkit make the replayed order with its own moves: the windows of one longest
    // run of the parent's list that is already in that order stay, and every other one goes,
    // in that order, right after the window before it (before the first that stays when it
    // comes first of all).
    void Apply() const
    {
        if (!m_moved)
            return;
        std::vector<size_t> target;  // places in the parent's list, in the replayed order
        target.reserve(m_nodes.size());
        for (size_t i = m_head; i != kNone; i = m_nodes[i].next)
            target.push_back(i);
        std::vector<size_t> rank(m_nodes.size());
        for (size_t t = 0; t < target.size(); ++t)
            rank[target[t]] = t;
        const std::vector<bool> stays = LongestIncreasingRun(rank);
        wxWindow* firstStaying = nullptr;
        for (size_t place : target) {
            if (stays[place]) {
                firstStaying = m_nodes[place].window;
                break;
            }
        }
        for (size_t t = 0; t < target.size(); ++t) {
            if (stays[target[t]])
                continue;
            wxWindow* window = m_nodes[target[t]].window;
            if (t == 0)
                window->MoveBeforeInTabOrder(firstStaying);
            else
                window->MoveAfterInTabOrder(m_nodes[target[t - 1]].window);
        }
    }

private:
    struct Node {
        wxWindow* window;
        size_t previous;
        size_t next;
    };

    void Unlink(size_t index)
    {
        Node& node = m_nodes[index];
        if (node.previous != kNone)
            m_nodes[node.previous].next = node.next;
        else
            m_head = node.next;
        if (node.next != kNone)
            m_nodes[node.next].previous = node.previous;
    }

    std::vector<Node> m_nodes;
    std::unordered_map<wxWindow*, size_t> m_index;
    size_t m_head = kNone;
    bool m_moved = false;
};

// Whether every move of the chain would leave its parent's list as it is: its windows share a
// parent and follow each other in its list (a window repeated in a row counting once).
bool InPlace(const std::vector<wxWindow*>& chain)
{
    wxWindow* parent = chain.front()->GetParent();
    if (parent == nullptr)
        return false;
    wxWindowList::compatibility_iterator node = parent->GetChildren().Find(chain.front());
    for (size_t i = 1; node && i < chain.size(); ++i) {
        if (chain[i] == chain[i - 1])
            continue;
        node = node->GetNext();
        if (node && node->GetData() != chain[i])
            return false;
    }
    return static_cast<bool>(node);
}

}  // namespace

void ChainInTabOrder(const std::vector<wxWindow*>& chain)
{
    if (chain.size() <= kDirectMoves) {
        for (size_t i = 1; i < chain.size(); ++i)
            chain[i]->MoveAfterInTabOrder(chain[i - 1]);
        return;
    }
    if (InPlace(chain))
        return;
    std::unordered_map<wxWindow*, SiblingOrder> orders;
    std::vector<const SiblingOrder*> touched;
    for (size_t i = 1; i < chain.size(); ++i) {
        wxWindow* current = chain[i];
        wxWindow* previous = chain[i - 1];
        if (current == previous)
            continue;
        wxWindow* parent = current->GetParent();
        if (parent == nullptr || previous->GetParent() != parent) {
            // The toolkit refuses such a pair with its report and moves nothing.
            current->MoveAfterInTabOrder(previous);
            continue;
        }
        auto found = orders.find(parent);
        if (found == orders.end()) {
            found = orders.emplace(parent, SiblingOrder(parent)).first;
            touched.push_back(&found->second);
        }
        if (!found->second.MoveAfter(current, previous))
            current->MoveAfterInTabOrder(previous);
    }
    for (const SiblingOrder* order : touched)
        order->Apply();
}

}  // namespace ConfigurableWindow
