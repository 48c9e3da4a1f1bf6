// The graph of tables and relations: paths between nodes, the walk over children, and the
// refusals (a duplicate node or edge leaves the graph as it was).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"

namespace {

using ConfigurableWindow::RelationId;
using ConfigurableWindow::TableId;
using Graph = ConfigurableWindow::TableRelation::DependencyGraph_t;

TableId T(int32_t id)
{
    return TableId::From(id);
}
RelationId R(int32_t id)
{
    return RelationId::From(id);
}

// Turns the graph's array into a standard vector that EXPECT_EQ can compare and print. The order
// is kept, so a changed edge order fails a test as surely as a changed edge.
std::vector<int32_t> Numbers(const MyArray<RelationId>& edges)
{
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < edges.GetSize(); ++i)
        numbers.push_back(edges.GetElement(i).Val());
    return numbers;
}

// Each inner vector is one path as its edge ids. An empty inner vector is a path without edges,
// while an empty outer one means that no path exists.
std::vector<std::vector<int32_t>> Paths(const MyArray<MyArray<RelationId>>& paths)
{
    std::vector<std::vector<int32_t>> all;
    for (uint32_t i = 0; i < paths.GetSize(); ++i)
        all.push_back(Numbers(paths.GetElement(i)));
    return all;
}

// a(1) -> b(2) by edges 10 and 11, b -> c(3) by 12, a -> c by 13.
Graph Sample()
{
    Graph graph;
    // Nodes go in before edges, because AppendEdge looks up its end nodes and raises when one is
    // not there.
    for (int32_t node : {1, 2, 3})
        graph.AppendNode(T(node));
    // The order of these calls matters: node 1 gets the outgoing list 10, 11, 13, and the expected
    // paths and callbacks below follow it.
    graph.AppendEdge(R(10), T(1), T(2));
    graph.AppendEdge(R(11), T(1), T(2));
    graph.AppendEdge(R(12), T(2), T(3));
    graph.AppendEdge(R(13), T(1), T(3));
    return graph;
}

TEST(Graph, PossiblePathsInTheOrderOfTheOutgoingLists)
{
    const Graph graph = Sample();
    // A node reaches itself by one path of no edges, not by no path at all.
    EXPECT_EQ(Paths(graph.GetPossiblePaths(T(1), T(1))), (std::vector<std::vector<int32_t>>{{}}));
    EXPECT_EQ(Paths(graph.GetPossiblePaths(T(1), T(2))), (std::vector<std::vector<int32_t>>{{10}, {11}}));
    // From node 1, edge 10 leads to 2 and 12 on to 3, then 11 and 12 do the same, and 13 arrives
    // directly. Parallel edges therefore give separate paths.
    EXPECT_EQ(Paths(graph.GetPossiblePaths(T(1), T(3))), (std::vector<std::vector<int32_t>>{{10, 12}, {11, 12}, {13}}));
    // Edges run one way and node 3 has none going out. A known but unreachable target gives an
    // empty result, whereas an unknown start raises.
    EXPECT_TRUE(Paths(graph.GetPossiblePaths(T(3), T(1))).empty());
    ExpectRaises<Graph::Nodes_t::InvalidParameter>([&] { graph.GetPossiblePaths(T(9), T(1)); }, "Get", "Element not found");
}

TEST(Graph, AnEdgeTwiceOnOnePathIsARecursion)
{
    Graph graph;
    graph.AppendNode(T(1));
    graph.AppendNode(T(2));
    graph.AppendNode(T(3));
    graph.AppendEdge(R(1), T(1), T(2));
    graph.AppendEdge(R(2), T(2), T(1));
    // Edges 1 and 2 form a loop, yet asking for node 2 succeeds, since the path is complete on
    // arrival there.
    EXPECT_EQ(Paths(graph.GetPossiblePaths(T(1), T(2))), (std::vector<std::vector<int32_t>>{{1}}));
    // No edge leads to node 3, so the search follows 1, then 2, and would have to take 1 again. It
    // raises there instead of looping for ever.
    ExpectRaises<MyException>([&] { graph.GetPossiblePaths(T(1), T(3)); }, "ComputePossiblePaths",
                              "Recursion detected in graph !");
}

TEST(Graph, ApplyToChildrenDepthFirstWithFullPaths)
{
    // Writes each call as root:parent>child@edge/path, with a dot after each edge of the path.
    // "1:2>3@12/10.12." is a walk from 1 that reached 3 from 2 by edge 12, having come by 10.
    struct Seen {
        std::vector<std::string> calls;
        void Record(const Graph::ChildrenCallback_t& data)
        {
            std::string path;
            for (int32_t edge : Numbers(data.path))
                path += std::to_string(edge) + ".";
            calls.push_back(std::to_string(data.root.Val()) + ":" + std::to_string(data.parent.Val()) + ">" +
                            std::to_string(data.child.Val()) + "@" + std::to_string(data.edge.Val()) + "/" + path);
        }
    };
    const Graph graph = Sample();
    Seen flat;
    graph.ApplyToChildren(T(1), Callback<Graph::ChildrenCallback_t>(&flat, &Seen::Record), false);
    // Without recursion there is one call for each outgoing edge, not for each child, so node 2 is
    // seen twice.
    EXPECT_EQ(flat.calls, (std::vector<std::string>{"1:1>2@10/10.", "1:1>2@11/11.", "1:1>3@13/13."}));
    Seen deep;
    graph.ApplyToChildren(T(1), Callback<Graph::ChildrenCallback_t>(&deep, &Seen::Record), true);
    // A child is reported before its own children, and a node is visited again on each way to it:
    // node 3 appears three times, with paths 10.12, 11.12 and 13.
    EXPECT_EQ(deep.calls, (std::vector<std::string>{"1:1>2@10/10.", "1:2>3@12/10.12.", "1:1>2@11/11.", "1:2>3@12/11.12.",
                                                    "1:1>3@13/13."}));
}

TEST(Graph, RefusalsLeaveTheGraphAsItWas)
{
    Graph graph = Sample();
    ExpectRaises<Graph::Nodes_t::InvalidParameter>([&] { graph.AppendNode(T(1)); }, "Insert", "Element already exists");
    // A duplicate edge extends no list before it is refused.
    ExpectRaises<Graph::Edges_t::InvalidParameter>([&] { graph.AppendEdge(R(12), T(1), T(3)); }, "Insert",
                                                   "Element already exists");
    ExpectRaises<Graph::Nodes_t::InvalidParameter>([&] { graph.AppendEdge(R(20), T(1), T(9)); }, "Get", "Element not found");
    EXPECT_FALSE(graph.EdgeExists(R(20)));
    // Had a refused edge entered the outgoing list of node 1, the walk would find an additional
    // path or fail on it.
    EXPECT_EQ(Paths(graph.GetPossiblePaths(T(1), T(3))), (std::vector<std::vector<int32_t>>{{10, 12}, {11, 12}, {13}}));
    // The refused call named node 1 as the start of edge 12; the edge still starts at 2.
    EXPECT_EQ(graph.GetFromNode(R(12)), T(2));
    std::vector<int32_t> edges = Numbers(graph.GetAllEdges());
    EXPECT_EQ(edges, (std::vector<int32_t>{10, 11, 12, 13})) << "bucket order, ids below the bucket count";

    // Copies are deep.
    Graph copy = graph;
    copy.AppendNode(T(4));
    EXPECT_FALSE(graph.NodeExists(T(4)));
}

}  // namespace
