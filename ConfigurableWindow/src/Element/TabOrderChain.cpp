#include "ConfigurableWindow/src/Element/TabOrderChain.h"

#include <cstddef>
#include <unordered_map>

#include <wx/window.h>

namespace ConfigurableWindow {

namespace {

// Below this many moves the toolkit's own calls cost less than copying the sibling lists.
constexpr size_t kDirectMoves = 4;

// One parent's children as a doubly linked list over indexes, in the toolkit's order.
class SiblingOrder {
public:
    explicit SiblingOrder(wxWindow* parent) : m_parent(parent)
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
        m_lastMoved = window;
        m_lastAnchor = anchor;
        return true;
    }

    // Writes the order back into the parent's list, node for node, then lets the toolkit replay
    // the last move (already in place) so that it refreshes its own focus chain.
    void Apply()
    {
        if (m_lastMoved == nullptr)
            return;
        size_t index = m_head;
        for (wxWindowList::compatibility_iterator node = m_parent->GetChildren().GetFirst();
             node && index != kNone; node = node->GetNext()) {
            node->SetData(m_nodes[index].window);
            index = m_nodes[index].next;
        }
        m_lastMoved->MoveAfterInTabOrder(m_lastAnchor);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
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

    wxWindow* m_parent;
    std::vector<Node> m_nodes;
    std::unordered_map<wxWindow*, size_t> m_index;
    size_t m_head = kNone;
    wxWindow* m_lastMoved = nullptr;
    wxWindow* m_lastAnchor = nullptr;
};

}  // namespace

void ChainInTabOrder(const std::vector<wxWindow*>& chain)
{
    if (chain.size() <= kDirectMoves) {
        for (size_t i = 1; i < chain.size(); ++i)
            chain[i]->MoveAfterInTabOrder(chain[i - 1]);
        return;
    }
    std::unordered_map<wxWindow*, SiblingOrder> orders;
    std::vector<SiblingOrder*> touched;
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
    for (SiblingOrder* order : touched)
        order->Apply();
}

}  // namespace ConfigurableWindow
