#include "ConfigurableWindow/src/Lua/LuaLibraryLoops.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaWatchdog.h"

// Each function follows the reference manual (5.3, sections 6.4 and 6.6) and the library's
// argument checks and messages, so a script sees no difference but the bound and the sort's
// (LuaLibraryLoops.h).
namespace LuaLibraryLoops {

namespace {

// Loop steps between two looks at the run's bound; a step is a table access or a comparison
// (one of two long strings may take a while).
const unsigned kStepsPerCheck = 16;
// Bytes a repetition copies between two looks at the bound.
const size_t kBytesPerCheck = size_t(64) << 20;
// The longest string the library's string.rep makes.
const size_t kMaxRepetition = static_cast<size_t>(INT_MAX);

// The look of a loop over table accesses: only where the watch or the allocator asked for one
// (the signal's hook cannot come inside the loop), or where a hook is set (a run that is ending
// raises again at each look). While neither holds, the loop reads no clock.
struct Steps {
    lua_State* state;
    unsigned count = 0;
    void operator()()
    {
        if (++count >= kStepsPerCheck) {
            count = 0;
            if (LuaWatchdog::LookWanted() || lua_gethook(state) != nullptr)
                Lua::Checkpoint(state);
        }
    }
};

enum Access { kRead = 1, kWrite = 2, kLength = 4 };

bool HasField(lua_State* state, const char* key, int depth)
{
    lua_pushstring(state, key);
    return lua_rawget(state, -depth) != LUA_TNIL;
}

// The table argument `arg`: a table, or a value whose metatable has the fields of every access
// the function makes (the library's rule); anything else is the library's type error.
void CheckTable(lua_State* state, int arg, int access)
{
    if (lua_type(state, arg) == LUA_TTABLE)
        return;
    int pushed = 1;
    if (lua_getmetatable(state, arg) && (!(access & kRead) || HasField(state, "__index", ++pushed)) &&
        (!(access & kWrite) || HasField(state, "__newindex", ++pushed)) &&
        (!(access & kLength) || HasField(state, "__len", ++pushed))) {
        lua_pop(state, pushed);
        return;
    }
    luaL_checktype(state, arg, LUA_TTABLE);
}

lua_Integer Length(lua_State* state, int arg, int access)
{
    CheckTable(state, arg, access | kLength);
    return luaL_len(state, arg);
}

// n + 1 wrapping around as the library's does: math.maxinteger + 1 is math.mininteger.
lua_Integer PlusOne(lua_Integer n) { return static_cast<lua_Integer>(static_cast<lua_Unsigned>(n) + 1u); }

// string.rep(s, n [, sep]): the first copy of s .. sep, then the copied part doubled until the
// result is full, so even a repetition of one byte takes a few dozen copies.
int Rep(lua_State* state)
{
    size_t length = 0, separatorLength = 0;
    const char* s = luaL_checklstring(state, 1, &length);
    const lua_Integer count = luaL_checkinteger(state, 2);
    const char* separator = luaL_optlstring(state, 3, "", &separatorLength);
    if (count <= 0 || length + separatorLength == 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    const size_t unit = length + separatorLength;
    if (unit < length || unit > kMaxRepetition / static_cast<size_t>(count))
        return luaL_error(state, "resulting string too large");
    const size_t total = static_cast<size_t>(count) * unit - separatorLength;
    // A short result is made where the library makes it, in the buffer's own space; a longer one
    // in a userdata of the run's allocator, where a refusal first collects the garbage.
    luaL_Buffer buffer;
    const bool small = unit * static_cast<size_t>(count) <= LUAL_BUFFERSIZE;
    char* result = small ? luaL_buffinitsize(state, &buffer, unit * static_cast<size_t>(count))
                         : static_cast<char*>(lua_newuserdata(state, unit * static_cast<size_t>(count)));
    std::memcpy(result, s, length);
    std::memcpy(result + length, separator, separatorLength);
    size_t filled = unit;
    size_t sinceCheck = 0;
    while (filled < total) {
        const size_t piece = filled < total - filled ? filled : total - filled;
        std::memcpy(result + filled, result, piece);
        filled += piece;
        sinceCheck += piece;
        if (sinceCheck >= kBytesPerCheck) {
            sinceCheck = 0;
            Lua::Checkpoint(state);
        }
    }
    if (small)
        luaL_pushresultsize(&buffer, total);
    else
        lua_pushlstring(state, result, total);
    return 1;
}

// table.concat(list [, sep [, i [, j]]])
int Concat(lua_State* state)
{
    lua_Integer last = Length(state, 1, kRead);
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(state, 2, "", &separatorLength);
    lua_Integer i = luaL_optinteger(state, 3, 1);
    last = luaL_opt(state, luaL_checkinteger, 4, last);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    Steps step{state};
    const auto add = [&](lua_Integer index) {
        step();
        lua_geti(state, 1, index);
        if (!lua_isstring(state, -1))
            // The library formats the index with %d: its message shows the low 32 bits.
            luaL_error(state, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(state, -1),
                       static_cast<int>(static_cast<uint32_t>(index)));
        luaL_addvalue(&buffer);
    };
    for (; i < last; ++i) {
        add(i);
        luaL_addlstring(&buffer, separator, separatorLength);
    }
    if (i == last)
        add(i);
    luaL_pushresult(&buffer);
    return 1;
}

// Whether argument 1 is a table with no metatable: lua_geti and lua_seti are its raw accesses
// there, and nothing a move does can give it one (no metamethod runs, no collection step).
bool PlainList(lua_State* state)
{
    if (lua_type(state, 1) != LUA_TTABLE)
        return false;
    if (!lua_getmetatable(state, 1))
        return true;
    lua_pop(state, 1);
    return false;
}

// The look between two runs of moves (Steps' test).
void LookBetweenMoves(lua_State* state)
{
    if (LuaWatchdog::LookWanted() || lua_gethook(state) != nullptr)
        Lua::Checkpoint(state);
}

// Moves of a plain list between two looks: its length is its own, held in memory, and its moves
// run no script code.
const lua_Integer kPlainMovesPerCheck = 1024;

// Argument 1's values at from + 1 ... to shifted one place down (to > from: each t[i] = t[i + 1])
// or at to ... from - 1 one place up (to < from: each t[i] = t[i - 1], from the top), a look
// between runs of moves.
void Shift(lua_State* state, lua_Integer from, lua_Integer to)
{
    const bool plain = PlainList(state);
    const lua_Integer run = plain ? kPlainMovesPerCheck : static_cast<lua_Integer>(kStepsPerCheck);
    const lua_Integer step = to > from ? 1 : -1;
    for (lua_Integer i = from; i != to;) {
        const lua_Integer left = step > 0 ? to - i : i - to;
        const lua_Integer stop = left > run ? i + step * run : to;
        if (plain) {
            for (; i != stop; i += step) {
                lua_rawgeti(state, 1, i + step);
                lua_rawseti(state, 1, i);
            }
        } else {
            for (; i != stop; i += step) {
                lua_geti(state, 1, i + step);
                lua_seti(state, 1, i);
            }
        }
        if (i != to)
            LookBetweenMoves(state);
    }
}

// table.insert(list, [pos,] value)
int Insert(lua_State* state)
{
    const lua_Integer end = PlusOne(Length(state, 1, kRead | kWrite));
    lua_Integer position = end;
    switch (lua_gettop(state)) {
    case 2: break;
    case 3: {
        position = luaL_checkinteger(state, 2);
        luaL_argcheck(state, 1 <= position && position <= end, 2, "position out of bounds");
        Shift(state, end, position);
        break;
    }
    default: return luaL_error(state, "wrong number of arguments to 'insert'");
    }
    lua_seti(state, 1, position);
    return 0;
}

// table.remove(list [, pos])
int Remove(lua_State* state)
{
    const lua_Integer size = Length(state, 1, kRead | kWrite);
    lua_Integer position = luaL_optinteger(state, 2, size);
    // 1 <= position <= size + 1 as signed numbers: a length below zero takes only its own position.
    if (position != size)
        luaL_argcheck(state, 1 <= position && position <= PlusOne(size), 1, "position out of bounds");
    lua_geti(state, 1, position);
    if (position < size) {
        Shift(state, position, size);
        position = size;
    }
    lua_pushnil(state);
    lua_seti(state, 1, position);
    return 1;
}

// table.move(a1, f, e, t [, a2])
int Move(lua_State* state)
{
    const lua_Integer first = luaL_checkinteger(state, 2);
    const lua_Integer end = luaL_checkinteger(state, 3);
    const lua_Integer target = luaL_checkinteger(state, 4);
    const int destination = !lua_isnoneornil(state, 5) ? 5 : 1;
    CheckTable(state, 1, kRead);
    CheckTable(state, destination, kWrite);
    if (end >= first) {
        luaL_argcheck(state, first > 0 || end < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = end - first + 1;
        luaL_argcheck(state, target <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        Steps step{state};
        if (target > end || target <= first || (destination != 1 && !lua_compare(state, 1, destination, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < count; ++i) {
                step();
                lua_geti(state, 1, first + i);
                lua_seti(state, destination, target + i);
            }
        } else {
            for (lua_Integer i = count - 1; i >= 0; --i) {
                step();
                lua_geti(state, 1, first + i);
                lua_seti(state, destination, target + i);
            }
        }
    }
    lua_pushvalue(state, destination);
    return 1;
}

// Comparisons of the sort between two looks at the run's bound (a look reads the clock). Script
// code an order function or an __lt runs meets the watch's hook as well; a comparison of two
// strings counts once more for every 4 KiB (1 << kStringBytesShift) of the first, read every
// 16th comparison.
const unsigned kComparisonsPerCheck = 2048;
const unsigned kStringBytesShift = 12;
// Intervals shorter than this take the middle as the pivot, as the library's do, and never go
// to the heap sort.
const lua_Integer kRandomPivotLimit = 100;

// The sort's list is argument 1, its order function (or nil) argument 2. Every write is one
// half of an exchange whose other half follows at once, with no call in between: whatever
// raises, yields or stops in an order function or a comparison, a plain table holds its values.
struct Sort {
    lua_State* state;
    bool ordered;
    unsigned comparisons = 0;
    // The heap sort's list is list[base + 1 .. base + its length].
    lua_Integer base = 0;
    // A new pivot choice once a split came out badly, as the library's; a fixed series here, so
    // a list is sorted the same way every time.
    uint32_t series = 0x9E3779B9u;
    uint32_t NextChoice()
    {
        series ^= series << 13;
        series ^= series >> 17;
        series ^= series << 5;
        return series;
    }

    // Whether the value at stack index `a` goes before the one at `b` (absolute indexes, or
    // relative to the top as the library's sort_comp takes them).
    bool Before(int a, int b)
    {
        // Every 16th comparison counts what the 16 took: a list of long strings holds long
        // strings throughout.
        if ((++comparisons & 15u) == 0) {
            if (!ordered && lua_type(state, a) == LUA_TSTRING)
                comparisons += 16u * static_cast<unsigned>(lua_rawlen(state, a) >> kStringBytesShift);
            if (comparisons >= kComparisonsPerCheck) {
                comparisons = 0;
                Lua::Checkpoint(state);
            }
        }
        if (!ordered)
            return lua_compare(state, a, b, LUA_OPLT) != 0;
        lua_pushvalue(state, 2);
        lua_pushvalue(state, a < 0 ? a - 1 : a);
        lua_pushvalue(state, b < 0 ? b - 2 : b);
        lua_call(state, 2, 1);
        const bool before = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
        return before;
    }

    // list[i] = the top value, list[j] = the one below it (both popped): the two halves of an
    // exchange, as the library's set2.
    void Set2(lua_Integer i, lua_Integer j)
    {
        lua_seti(state, 1, i);
        lua_seti(state, 1, j);
    }

    // The library's quicksort on list[lo .. up] (median of three, the middle as the third, or
    // after a bad split a place `choice` picks in the middle half), with partition loops that
    // stop at the interval's ends whatever the order function answers; after `depth` more
    // partitions of long intervals on one path the interval is heap sorted.
    void QuickSort(lua_Integer lo, lua_Integer up, unsigned depth, uint32_t choice)
    {
        while (lo < up) {
            lua_geti(state, 1, lo);
            lua_geti(state, 1, up);
            if (Before(-1, -2))
                Set2(lo, up);
            else
                lua_pop(state, 2);
            if (up - lo == 1)
                break;
            lua_Integer p = lo + (up - lo) / 2;
            if (up - lo >= kRandomPivotLimit && choice != 0) {
                const lua_Integer quarter = (up - lo) / 4;
                p = static_cast<lua_Integer>(choice % static_cast<uint64_t>(quarter * 2)) + lo + quarter;
            }
            lua_geti(state, 1, p);
            lua_geti(state, 1, lo);
            if (Before(-2, -1)) {
                Set2(p, lo);
            } else {
                lua_pop(state, 1);
                lua_geti(state, 1, up);
                if (Before(-1, -2))
                    Set2(p, up);
                else
                    lua_pop(state, 2);
            }
            if (up - lo == 2)
                break;
            // Below the random pivots' length a bad split costs little; the library's own
            // comparisons are kept there.
            if (up - lo >= kRandomPivotLimit) {
                if (depth == 0) {
                    HeapSort(lo, up);
                    return;
                }
                --depth;
            }
            // The pivot goes to up - 1 and stays on the stack through the partition.
            lua_geti(state, 1, p);
            lua_pushvalue(state, -1);
            lua_geti(state, 1, up - 1);
            Set2(p, up - 1);
            p = Partition(lo, up);
            lua_Integer smaller;
            if (p - lo < up - p) {
                QuickSort(lo, p - 1, depth, choice);
                smaller = p - lo;
                lo = p + 1;
            } else {
                QuickSort(p + 1, up, depth, choice);
                smaller = up - p;
                up = p - 1;
            }
            if ((up - lo) / 128 > smaller)
                choice = NextChoice();
        }
    }

    // With the pivot P on the stack and at list[up - 1], list[lo] <= P <= list[up]: arranges
    // list[lo .. up] so that list[lo .. i - 1] <= list[i] == P <= list[i + 1 .. up] and
    // returns i, lo < i < up. Where the library raises "invalid order function for sorting"
    // the scan stops at the interval's end instead (i at up - 1, j at i - 1).
    lua_Integer Partition(lua_Integer lo, lua_Integer up)
    {
        lua_Integer i = lo, j = up - 1;
        for (;;) {
            while (lua_geti(state, 1, ++i), Before(-1, -2)) {
                if (i == up - 1)
                    break;
                lua_pop(state, 1);
            }
            while (lua_geti(state, 1, --j), Before(-3, -1)) {
                if (j < i)
                    break;
                lua_pop(state, 1);
            }
            if (j < i) {
                lua_pop(state, 1);
                Set2(up - 1, i);
                return i;
            }
            Set2(i, j);
        }
    }

    // Heap sort of list[lo .. up], for an interval the quicksort keeps splitting badly.
    void HeapSort(lua_Integer lo, lua_Integer up)
    {
        base = lo - 1;
        const lua_Integer size = up - lo + 1;
        for (lua_Integer root = size / 2; root >= 1; --root)
            SiftDown(root, size);
        for (lua_Integer end = size; end > 1; --end) {
            // The largest goes last; what was last sinks from the top.
            lua_geti(state, 1, base + end);
            lua_geti(state, 1, base + 1);
            lua_seti(state, 1, base + end);
            lua_pushvalue(state, -1);
            lua_seti(state, 1, base + 1);
            SinkFromRoot(end - 1);
        }
    }

    // Pushes the larger of heap[child] and heap[child + 1] (the latter only up to `end`) just
    // above the stack slot `below`, and returns its index.
    lua_Integer PushLargerChild(lua_Integer child, lua_Integer end, int below)
    {
        lua_geti(state, 1, base + child);
        if (child < end) {
            lua_geti(state, 1, base + child + 1);
            if (Before(below + 1, below + 2)) {
                lua_remove(state, below + 1);
                return child + 1;
            }
            lua_pop(state, 1);
        }
        return child;
    }

    // With heap[at] the value at stack slot `moving` and heap[other] the value on top of the
    // stack, exchanges the two (popping the top).
    void Exchange(lua_Integer at, int moving, lua_Integer other)
    {
        lua_seti(state, 1, base + at);
        lua_pushvalue(state, moving);
        lua_seti(state, 1, base + other);
    }

    // Lets heap[root] sink into heap[root .. end], exchanged with its larger child at each level.
    void SiftDown(lua_Integer root, lua_Integer end)
    {
        lua_geti(state, 1, base + root);
        const int sinking = lua_gettop(state);
        for (lua_Integer child; (child = 2 * root) <= end; root = child) {
            child = PushLargerChild(child, end, sinking);
            if (!Before(sinking, sinking + 1)) {
                lua_pop(state, 1);
                break;
            }
            Exchange(root, sinking, child);
        }
        lua_pop(state, 1);
    }

    // Lets heap[1], the value on top of the stack, sink into heap[1 .. end]: down to a leaf
    // along the larger children, then up again while its parent goes after it (it mostly
    // belongs near the bottom): about half the comparisons of SiftDown.
    void SinkFromRoot(lua_Integer end)
    {
        const int sinking = lua_gettop(state);
        lua_Integer hole = 1;
        for (lua_Integer child; (child = 2 * hole) <= end; hole = child) {
            child = PushLargerChild(child, end, sinking);
            Exchange(hole, sinking, child);
        }
        while (hole > 1) {
            lua_geti(state, 1, base + hole / 2);
            if (!Before(sinking + 1, sinking)) {
                lua_pop(state, 1);
                break;
            }
            Exchange(hole, sinking, hole / 2);
            hole /= 2;
        }
        lua_pop(state, 1);
    }
};

// table.sort(list [, comp])
int SortFunction(lua_State* state)
{
    const lua_Integer size = Length(state, 1, kRead | kWrite);
    if (size > 1) {
        luaL_argcheck(state, size < INT_MAX, 1, "array too big");
        if (!lua_isnoneornil(state, 2))
            luaL_checktype(state, 2, LUA_TFUNCTION);
        lua_settop(state, 2);
        luaL_checkstack(state, 8, "too many nested sorts");
        Sort sort{state, !lua_isnil(state, 2)};
        // Twice the depth of balanced splits, then the heap sort.
        unsigned depth = 0;
        for (lua_Integer n = size; n > 1; n >>= 1)
            depth += 2;
        sort.QuickSort(1, size, depth, 0);
    }
    return 0;
}

void Replace(lua_State* state, const char* library, const luaL_Reg* functions)
{
    lua_getglobal(state, library);
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}

}  // namespace

void Install(lua_State* state)
{
    const luaL_Reg strings[] = {{"rep", &Rep}, {nullptr, nullptr}};
    Replace(state, "string", strings);
    const luaL_Reg tables[] = {{"concat", &Concat}, {"insert", &Insert}, {"remove", &Remove},
                               {"move", &Move},     {"sort", &SortFunction}, {nullptr, nullptr}};
    Replace(state, "table", tables);
}

}  // namespace LuaLibraryLoops
