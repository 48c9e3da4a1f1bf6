#pragma once

#include <cstdint>

#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"

namespace ConfigurableWindow {

// A small directed multigraph: nodes named by `Node`, edges by `Edge`, each edge going from
// one node to another (possibly the same). The program uses it as Graph<TableId, RelationId,
// &TableId::HashFunction, &RelationId::HashFunction> for the one-to-many dependencies of a
// table. Both tables start with 79 buckets; lists keep the order edges were appended in.
//
// A value: copies (and moves) copy both tables. No lock.
template <class Node, class Edge, uint32_t (*NodeHash)(const Node&), uint32_t (*EdgeHash)(const Edge&)>
class Graph {
public:
    struct NodeInfo_t {
        MyArray<Edge> outgoing;  // edges whose from node is this node
        MyArray<Edge> incoming;  // edges whose to node is this node
    };
    struct EdgeInfo {
        Node from;
        Node to;
    };
    // What ApplyToChildren hands its callback for each edge it follows.
    struct ChildrenCallback_t {
        Node root;            // where the walk started
        Node parent;          // the node whose edge is followed
        Node child;           // the edge's to node
        Edge edge;
        MyArray<Edge> path;   // the edges from the root to the child, this edge last
    };

    using Nodes_t = MyHashTable<Node, NodeInfo_t, NodeHash>;
    using Edges_t = MyHashTable<Edge, EdgeInfo, EdgeHash>;

    Graph() = default;
    Graph(const Graph& other) = default;
    Graph(Graph&& other) : nodes(other.nodes), edges(other.edges) {}
    Graph& operator=(const Graph& other) = default;
    Graph& operator=(Graph&& other)
    {
        nodes = other.nodes;
        edges = other.edges;
        return *this;
    }

    // A node with no edge. A node already present raises Nodes_t::InvalidParameter
    // ("Insert", "Element already exists").
    void AppendNode(const Node& node) { nodes.Insert(node, NodeInfo_t{}); }

    // Appends `edge` to the outgoing list of `from` and the incoming list of `to`. Both nodes
    // must exist (else Nodes_t::InvalidParameter, "Get", "Element not found"); an edge already
    // present raises Edges_t::InvalidParameter ("Insert", "Element already exists"). Either
    // failure leaves the graph unchanged.
    void AppendEdge(const Edge& edge, const Node& from, const Node& to)
    {
        if (edges.Exists(edge))
            throw typename Edges_t::InvalidParameter("Insert", "Element already exists");
        NodeInfo_t& fromInfo = nodes.Get(from);
        NodeInfo_t& toInfo = nodes.Get(to);
        edges.Insert(edge, EdgeInfo{from, to});
        fromInfo.outgoing.AddElement(edge);
        toInfo.incoming.AddElement(edge);
    }

    bool NodeExists(const Node& node) const { return nodes.Exists(node); }
    bool EdgeExists(const Edge& edge) const { return edges.Exists(edge); }

    // Every edge, in the edges table's bucket order.
    MyArray<Edge> GetAllEdges() const { return edges.GetAllKeys(); }

    // The edge's from node; Edges_t::InvalidParameter ("Get", "Element not found") for a
    // missing edge.
    const Node& GetFromNode(const Edge& edge) const { return edges.Get(edge).from; }

    // Calls `callback` once per outgoing edge of `start`, in list order; with `recursive`,
    // each child is walked the same way before the next edge (depth first, pre-order). There
    // is no guard against cycles: the caller walks trees. A missing node raises
    // Nodes_t::InvalidParameter ("Get", "Element not found").
    void ApplyToChildren(const Node& start, const Callback<ChildrenCallback_t>& callback, bool recursive) const
    {
        InternalApplyToChilden(start, start, MyArray<Edge>(), callback, recursive);
    }

    // Every path of edges from `from` to `to`, depth first in the order of the outgoing
    // lists; from a node to itself the one empty path. An edge met twice on one path raises
    // MyException ("Graph", "ComputePossiblePaths", "Recursion detected in graph !"); missing
    // nodes and edges raise their table's InvalidParameter ("Get", "Element not found").
    MyArray<MyArray<Edge>> GetPossiblePaths(const Node& from, const Node& to) const
    {
        MyArray<MyArray<Edge>> result;
        ComputePossiblePaths(from, to, MyArray<Edge>(), result);
        return result;
    }

private:
    void InternalApplyToChilden(const Node& root, const Node& node, const MyArray<Edge>& path,
                                const Callback<ChildrenCallback_t>& callback, bool recursive) const
    {
        const NodeInfo_t& info = nodes.Get(node);
        // The list is a shared copy: a callback that changes the graph does not move it.
        const MyArray<Edge> outgoing = info.outgoing;
        for (uint32_t i = 0; i < outgoing.GetSize(); ++i) {
            const Edge& edge = outgoing.GetElement(i);
            ChildrenCallback_t data{root, node, edges.Get(edge).to, edge, path};
            data.path.AddElement(edge);
            callback(data);
            if (recursive)
                InternalApplyToChilden(root, data.child, data.path, callback, recursive);
        }
    }

    void ComputePossiblePaths(const Node& node, const Node& target, const MyArray<Edge>& path,
                              MyArray<MyArray<Edge>>& result) const
    {
        if (node == target) {
            result.AddElement(path);
            return;
        }
        const MyArray<Edge> outgoing = nodes.Get(node).outgoing;
        for (uint32_t i = 0; i < outgoing.GetSize(); ++i) {
            const Edge& edge = outgoing.GetElement(i);
            const EdgeInfo& info = edges.Get(edge);
            if (path.Exists(edge))
                throw MyException("Graph", "ComputePossiblePaths", "Recursion detected in graph !");
            MyArray<Edge> longer = path;
            longer.AddElement(edge);
            ComputePossiblePaths(info.to, target, longer, result);
        }
    }

    Nodes_t nodes;
    Edges_t edges;
};

}  // namespace ConfigurableWindow
