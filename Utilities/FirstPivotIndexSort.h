#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The permutation of the index quicksort behind MyArray::SortingMatrix, in O(n log² n) time
// whatever the keys, where the quicksort itself takes O(n²) on equal, ascending or descending
// keys. Callers rely on that exact permutation (ties included), so the quicksort is not
// replaced but replayed:
//
// On a range x0, x1, ..., xm the quicksort takes x0 as pivot and scans S = xm, x1, ..., x(m-1)
// (the pivot exchanged with the last entry). The entries up to the pivot keep their order in
// S (L); the greater ones form a block that grows at its back and, at every entry up to the
// pivot met while it is not empty, moves its front entry to its back; once more when the
// pivot takes its place (R). The range becomes sort(L), x0, sort(R).
//
// Keys all different or all equal have a permutation of their own (sorted by key; the first
// index moved to the end). Otherwise ranges split evenly run the quicksort's step on indexes;
// the larger side of an uneven split goes on as a treap in its current order, with the least
// and greatest key of every subtree, so that the entries of the smaller side of each later
// partition are found and cut out in O(log n) each while the larger side moves whole, in runs.
// Small ranges run the quicksort itself. `lessOrEqual` must be a total preorder of the keys for
// the quicksort's permutation; whatever it answers, nothing is read or written past the keys and `out`.
template <typename T, typename LessOrEqual>
class FirstPivotIndexSort {
public:
    FirstPivotIndexSort(const T* keys, uint32_t count, LessOrEqual lessOrEqual)
        : e(keys), le(lessOrEqual), nodes(count)
    {
    }

    // Writes the sorted indexes 0 to count - 1 to `out` (room for count).
    void Sort(uint32_t* out)
    {
        const uint32_t count = static_cast<uint32_t>(nodes.size());
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = i;
            nodes[i] = Node{kNil, kNil, 0, 1, i, i};
        }
        // A range ends at the positions its entries hold at the end, so each range is sorted
        // in its own positions of `out`, in any order: held there as indexes, or as a treap.
        struct Range {
            uint32_t low;
            uint32_t size;
            int64_t treap;  // kNil: the entries are out[low ...]
        };
        if (count > kDirect && WithoutMixedTies(out, count))
            return;
        std::vector<Range> pending{{0, count, kNil}};
        while (!pending.empty()) {
            Range range = pending.back();
            pending.pop_back();
            if (range.treap != kNil) {
                int64_t less;
                int64_t greater;
                uint32_t pivot;
                if (range.size > kDirect && Partition(range.treap, range.size, pivot, less, greater)) {
                    const uint32_t lessSize = Size(less);
                    out[range.low + lessSize] = pivot;
                    pending.push_back({range.low, lessSize, less});
                    pending.push_back({range.low + lessSize + 1, range.size - lessSize - 1, greater});
                    continue;
                }
                // Small, or split near its middle: cheaper as indexes.
                uint32_t at = range.low;
                Flatten(range.treap, out, at);
            }
            if (range.size <= kDirect) {
                Quicksort(out + range.low, range.size);
                continue;
            }
            const uint32_t lessSize = PartitionIndexes(out + range.low, range.size);
            const uint32_t greaterSize = range.size - lessSize - 1;
            Range less{range.low, lessSize, kNil};
            Range greater{range.low + lessSize + 1, greaterSize, kNil};
            // A side much larger than the other is likely split unevenly again (sorted or
            // equal keys): it goes on as a treap.
            if (std::min(lessSize, greaterSize) < range.size / kUneven) {
                Range& larger = lessSize > greaterSize ? less : greater;
                larger.treap = Build(out + larger.low, larger.size);
            }
            pending.push_back(less);
            pending.push_back(greater);
        }
    }

private:
    static constexpr int64_t kNil = -1;
    // Below this size a range costs less with the quicksort than with the treap.
    static constexpr uint32_t kDirect = 24;
    // A split of indexes whose smaller side holds less than 1/kUneven of the range is uneven;
    // a treap gives its range back as indexes once both sides prove to hold 1/kEven of it.
    static constexpr uint32_t kUneven = 16;
    static constexpr uint32_t kEven = 32;

    struct Node {
        int64_t left;
        int64_t right;
        uint32_t priority;
        uint32_t size;
        uint32_t least;     // index of a least key of the subtree
        uint32_t greatest;  // index of a greatest key of the subtree
    };

    // The two cases whose permutation needs no replay, written to `out`: keys all different
    // (the order of the keys is the only one) and keys all equal (the quicksort moves the
    // first index to the end: 1, 2, ..., count - 1, 0). False, `out` untouched, otherwise.
    bool WithoutMixedTies(uint32_t* out, uint32_t count) const
    {
        std::vector<uint32_t> byKey(out, out + count);
        MergeSort(byKey, [this](uint32_t a, uint32_t b) { return !le(e[b], e[a]); });
        if (le(e[byKey.back()], e[byKey.front()])) {
            for (uint32_t i = 0; i + 1 < count; ++i)
                out[i] = i + 1;
            out[count - 1] = 0;
            return true;
        }
        for (uint32_t i = 0; i + 1 < count; ++i) {
            if (le(e[byKey[i + 1]], e[byKey[i]]))
                return false;
        }
        std::copy(byKey.begin(), byKey.end(), out);
        return true;
    }

    // A stable merge sort that stays within `v` whatever `before` answers: std::sort may read
    // past its range when the comparison is not a strict weak order (NaN keys, for one).
    template <typename Before>
    static void MergeSort(std::vector<uint32_t>& v, Before before)
    {
        const size_t size = v.size();
        std::vector<uint32_t> merged(size);
        for (size_t width = 1; width < size; width *= 2) {
            for (size_t low = 0; low < size; low += 2 * width) {
                const size_t middle = std::min(low + width, size);
                const size_t high = std::min(low + 2 * width, size);
                size_t i = low, j = middle, k = low;
                while (i < middle && j < high)
                    merged[k++] = before(v[j], v[i]) ? v[j++] : v[i++];
                while (i < middle)
                    merged[k++] = v[i++];
                while (j < high)
                    merged[k++] = v[j++];
            }
            v.swap(merged);
        }
    }

    // One step of the quicksort on `count` (at least 2) indexes: returns the pivot's place.
    uint32_t PartitionIndexes(uint32_t* idx, uint32_t count) const
    {
        const uint32_t high = count - 1;
        const uint32_t pivot = idx[0];
        std::swap(idx[0], idx[high]);
        uint32_t store = 0;
        for (uint32_t j = 0; j < high; ++j) {
            if (le(e[idx[j]], e[pivot])) {
                std::swap(idx[store], idx[j]);
                ++store;
            }
        }
        std::swap(idx[high], idx[store]);
        return store;
    }

    // The quicksort itself on `count` indexes.
    void Quicksort(uint32_t* idx, uint32_t count) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> pending{{0, count}};
        while (!pending.empty()) {
            auto [low, size] = pending.back();
            pending.pop_back();
            while (size > 1) {
                const uint32_t store = PartitionIndexes(idx + low, size);
                if (store > 1)
                    pending.emplace_back(low, store);
                low += store + 1;
                size -= store + 1;
            }
        }
    }

    // The treap of the entries `idx`[0 ...] in that order, in O(count). The priorities are
    // drawn in that order, so that the treap's shape owes nothing to the keys.
    int64_t Build(const uint32_t* idx, uint32_t count)
    {
        std::vector<int64_t> spine;
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t x = idx[i];
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            nodes[x].priority = seed;
            int64_t last = kNil;
            while (!spine.empty() && nodes[spine.back()].priority < nodes[x].priority) {
                last = spine.back();
                spine.pop_back();
            }
            nodes[x].left = last;
            nodes[x].right = kNil;
            if (!spine.empty())
                nodes[spine.back()].right = x;
            spine.push_back(x);
        }
        const int64_t root = spine.empty() ? kNil : spine.front();
        PullAll(root);
        return root;
    }

    void PullAll(int64_t t)
    {
        if (t == kNil)
            return;
        PullAll(nodes[t].left);
        PullAll(nodes[t].right);
        Pull(t);
    }

    uint32_t Size(int64_t t) const { return t == kNil ? 0 : nodes[t].size; }

    void Pull(int64_t t)
    {
        Node& n = nodes[t];
        n.size = 1;
        n.least = n.greatest = static_cast<uint32_t>(t);
        for (int64_t child : {n.left, n.right}) {
            if (child == kNil)
                continue;
            const Node& c = nodes[child];
            n.size += c.size;
            if (!le(e[n.least], e[c.least]))
                n.least = c.least;
            if (le(e[n.greatest], e[c.greatest]))
                n.greatest = c.greatest;
        }
    }

    int64_t Merge(int64_t a, int64_t b)
    {
        if (a == kNil)
            return b;
        if (b == kNil)
            return a;
        if (nodes[a].priority > nodes[b].priority) {
            nodes[a].right = Merge(nodes[a].right, b);
            Pull(a);
            return a;
        }
        nodes[b].left = Merge(a, nodes[b].left);
        Pull(b);
        return b;
    }

    // The first `k` entries of `t` and the rest.
    void Split(int64_t t, uint32_t k, int64_t& first, int64_t& rest)
    {
        if (t == kNil) {
            first = rest = kNil;
            return;
        }
        const uint32_t leftSize = Size(nodes[t].left);
        if (k <= leftSize) {
            Split(nodes[t].left, k, first, nodes[t].left);
            rest = t;
        } else {
            Split(nodes[t].right, k - leftSize - 1, nodes[t].right, rest);
            first = t;
        }
        Pull(t);
    }

    void Flatten(int64_t t, uint32_t* out, uint32_t& at) const
    {
        if (t == kNil)
            return;
        Flatten(nodes[t].left, out, at);
        out[at++] = static_cast<uint32_t>(t);
        Flatten(nodes[t].right, out, at);
    }

    bool Matches(uint32_t index, uint32_t pivot, bool upToPivot) const { return le(e[index], e[pivot]) == upToPivot; }

    // The first position at or after `from` of `t` whose entry is (`upToPivot`) or is not up
    // to the pivot; -1 when there is none.
    int64_t Find(int64_t t, uint32_t from, uint32_t pivot, bool upToPivot) const
    {
        if (t == kNil || from >= Size(t))
            return -1;
        const Node& n = nodes[t];
        if (!Matches(upToPivot ? n.least : n.greatest, pivot, upToPivot))
            return -1;
        const uint32_t leftSize = Size(n.left);
        if (from < leftSize) {
            const int64_t found = Find(n.left, from, pivot, upToPivot);
            if (found >= 0)
                return found;
        }
        if (from <= leftSize && Matches(static_cast<uint32_t>(t), pivot, upToPivot))
            return leftSize;
        const int64_t found = Find(n.right, from > leftSize ? from - leftSize - 1 : 0, pivot, upToPivot);
        return found < 0 ? -1 : found + leftSize + 1;
    }

    void RotateFront(int64_t& block, uint32_t by)
    {
        const uint32_t size = Size(block);
        if (size == 0 || by % size == 0)
            return;
        int64_t front;
        int64_t back;
        Split(block, by % size, front, back);
        block = Merge(back, front);
    }

    // One step of the quicksort on the range `t` of `size` entries: its pivot, L and R. When
    // both sides prove to hold at least 1/kEven of the range, nothing is split and false
    // comes back (`t` holds the range as before).
    bool Partition(int64_t& t, uint32_t size, uint32_t& pivot, int64_t& less, int64_t& greater)
    {
        int64_t pivotTree;
        int64_t rest;
        Split(t, 1, pivotTree, rest);
        pivot = static_cast<uint32_t>(pivotTree);
        // Sorted and equal keys: every other entry on one side.
        if (!Matches(nodes[rest].least, pivot, true)) {
            less = kNil;
            greater = rest;  // the block took the scan in order, then turned once
            return true;
        }
        int64_t middle;
        int64_t last;
        Split(rest, Size(rest) - 1, middle, last);
        int64_t scan = Merge(last, middle);
        if (Matches(nodes[scan].greatest, pivot, true)) {
            less = scan;
            greater = kNil;
            return true;
        }

        // The positions of both sides in scan order, found in turns until one side is
        // complete: that one is at most one entry larger than the other's part found.
        const uint32_t even = size / kEven;
        positions[0].clear();
        positions[1].clear();
        int64_t next[2] = {Find(scan, 0, pivot, true), Find(scan, 0, pivot, false)};
        int complete = -1;
        while (complete < 0) {
            for (int side = 0; side < 2 && complete < 0; ++side) {
                if (next[side] < 0) {
                    complete = side;
                    break;
                }
                positions[side].push_back(static_cast<uint32_t>(next[side]));
                next[side] = Find(scan, static_cast<uint32_t>(next[side]) + 1, pivot, side == 0);
            }
            if (complete < 0 && positions[0].size() >= even && positions[1].size() >= even) {
                Split(scan, 1, last, middle);
                t = Merge(Merge(pivotTree, middle), last);
                return false;
            }
        }

        // Cut the scan into the runs between the entries of the complete side.
        runs.clear();
        single.clear();
        uint32_t consumed = 0;
        for (uint32_t position : positions[complete]) {
            int64_t run;
            int64_t entry;
            Split(scan, position - consumed, run, scan);
            Split(scan, 1, entry, scan);
            runs.push_back(run);
            single.push_back(static_cast<uint32_t>(entry));
            consumed = position + 1;
        }
        runs.push_back(scan);

        int64_t block = kNil;
        less = kNil;
        if (complete == 0) {
            // Few entries up to the pivot: runs of greater ones between them.
            block = runs[0];
            for (std::size_t i = 0; i < single.size(); ++i) {
                less = Merge(less, single[i]);
                RotateFront(block, 1);
                block = Merge(block, runs[i + 1]);
            }
        } else {
            // Few greater entries: runs of entries up to the pivot between them, each entry of
            // a run turning the block once.
            less = runs[0];
            for (std::size_t i = 0; i < single.size(); ++i) {
                block = Merge(block, single[i]);
                RotateFront(block, Size(runs[i + 1]));
                less = Merge(less, runs[i + 1]);
            }
        }
        RotateFront(block, 1);
        greater = block;
        return true;
    }

    const T* e;
    LessOrEqual le;
    std::vector<Node> nodes;
    uint32_t seed = 0x9E3779B9u;
    // Partition's lists, kept between calls.
    std::vector<uint32_t> positions[2];
    std::vector<int64_t> runs;
    std::vector<uint32_t> single;
};
