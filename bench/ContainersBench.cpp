// Lookups in MyHashTable beside std::unordered_map, with text keys and integer keys. Each
// benchmark looks up every key of a filled table once per iteration, in a fixed shuffled
// order, so the counts per second compare directly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

namespace {

// The key is its own hash, which costs next to nothing, so the integer benchmark measures mostly
// the table. The keys are random numbers and thus already spread out.
uint32_t IntegerHash(const uint32_t& key) {
    return key;
}

// The standard map wants a hash object where MyHashTable takes a function. This wrapper gives both
// the same hash values.
struct TextHash {
    size_t operator()(const MyString& text) const { return MyString::Hash(text); }
};

// The fixed seed gives both integer benchmarks the same keys in the same order. Duplicates are
// dropped, so the result can be shorter than count; callers use keys.size() for their totals.
std::vector<uint32_t> IntegerKeys(size_t count) {
    std::vector<uint32_t> keys(count);
    std::mt19937 random(12345);
    for (uint32_t& k : keys) {
        k = static_cast<uint32_t>(random());
    }
    // std::unique removes only neighbouring duplicates, so the keys must be sorted first. The
    // shuffle afterwards takes them out of ascending order again.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// Names like the ones tables are keyed by: column names, configuration keys, source texts.
std::vector<std::string> TextKeys(size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The multiplication scatters the numbers: i = 1 gives "Column_427799_name". The modulus
        // is a prime that doesn't divide the multiplier, so with a 64-bit size_t the names stay
        // distinct for the counts used here.
        keys.push_back("Column_" + std::to_string(i * 2654435761u % 1000003) + "_name");
    }
    std::shuffle(keys.begin(), keys.end(), std::mt19937(54321));
    return keys;
}

void MyHashTableIntegerLookup(benchmark::State& state) {
    const std::vector<uint32_t> keys = IntegerKeys(static_cast<size_t>(state.range(0)));
    MyHashTable<uint32_t, uint32_t, &IntegerHash> table;
    // The table is filled before the timed loop, so inserts and growth don't count.
    for (uint32_t k : keys) {
        table.Insert(k, k);
    }
    for (auto _ : state) {
        // Adding up the results keeps the compiler from dropping the lookups. 64 bits hold the sum
        // of 100,000 values of 32 bits without overflow.
        uint64_t sum = 0;
        for (uint32_t k : keys) {
            sum += table.Get(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    // One item is one lookup, so the reported rate is lookups per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

void UnorderedMapIntegerLookup(benchmark::State& state) {
    const std::vector<uint32_t> keys = IntegerKeys(static_cast<size_t>(state.range(0)));
    std::unordered_map<uint32_t, uint32_t> table;
    for (uint32_t k : keys) {
        table.emplace(k, k);
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t k : keys) {
            // Unlike operator[], at() never inserts; a missing key would throw.
            sum += table.at(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

void MyHashTableTextLookup(benchmark::State& state) {
    const std::vector<std::string> names = TextKeys(static_cast<size_t>(state.range(0)));
    std::vector<MyString> keys;
    MyHashTable<MyString, uint32_t, &MyString::Hash> table;
    for (size_t i = 0; i < names.size(); ++i) {
        // The constructor takes a printf format, so the name is passed as an argument and not as
        // the format itself.
        keys.emplace_back("%s", names[i].c_str());
        table.Insert(keys.back(), static_cast<uint32_t>(i));
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const MyString& k : keys) {
            sum += table.Get(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

// The same MyString keys and hash in the standard map, to separate the table from the key type.
void UnorderedMapMyStringLookup(benchmark::State& state) {
    const std::vector<std::string> names = TextKeys(static_cast<size_t>(state.range(0)));
    std::vector<MyString> keys;
    std::unordered_map<MyString, uint32_t, TextHash> table;
    for (size_t i = 0; i < names.size(); ++i) {
        keys.emplace_back("%s", names[i].c_str());
        table.emplace(keys.back(), static_cast<uint32_t>(i));
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const MyString& k : keys) {
            sum += table.at(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

// Here both the key type and the hash are the standard ones. Set beside the MyString map above, it
// shows what the key type and its hash cost.
void UnorderedMapStdStringLookup(benchmark::State& state) {
    const std::vector<std::string> keys = TextKeys(static_cast<size_t>(state.range(0)));
    std::unordered_map<std::string, uint32_t> table;
    for (size_t i = 0; i < keys.size(); ++i) {
        table.emplace(keys[i], static_cast<uint32_t>(i));
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::string& k : keys) {
            sum += table.at(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

// 79 fits the default table without growth; the others cross several primes.
BENCHMARK(MyHashTableIntegerLookup)->Arg(79)->Arg(1000)->Arg(100000);
// The sizes must stay the same as for MyHashTable, or the rows can't be compared.
BENCHMARK(UnorderedMapIntegerLookup)->Arg(79)->Arg(1000)->Arg(100000);
BENCHMARK(MyHashTableTextLookup)->Arg(79)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapMyStringLookup)->Arg(79)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapStdStringLookup)->Arg(79)->Arg(1000)->Arg(100000);

}  // namespace
