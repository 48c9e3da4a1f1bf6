#pragma once

#include <cstdint>
#include <utility>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// The bucket counts of every MyHashTable, in growth order.
inline constexpr uint32_t MY_HASH_TABLE_PRIMES[26] = {
    79,       163,       331,       673,       1361,      2729,      5471,      10949,      21911,
    43853,    87719,     175447,    350899,    701819,    1403641,   2807303,   5614657,    11229331,
    22458671, 44917381,  89834777,  179669557, 359339171, 718678369, 1437356741, 2874713497u,
};

// A hash table with separate chaining. The bucket count is always one of the primes above;
// the table moves to the next prime when an insertion takes the load (elements / buckets)
// strictly above the maximum load factor, relinking the nodes without copying keys or values.
// The bucket count never shrinks.
//
// `Hash` maps a key to 32 bits; the bucket is Hash(key) modulo the bucket count. Keys compare
// with K's ==. Hash and == must agree (equal keys hash alike) and be pure.
//
// Iteration order (`GetAllKeys`, `GetAllValues`) is bucket 0 upward and, within a bucket, its
// chain from the head; it changes whenever the table grows.
//
// Copies are deep. No lock: a table reachable from two threads is guarded by its owner.
// References to stored values stay valid until their pair is removed or the table destroyed
// (growth moves no node).
template <typename K, typename V, uint32_t (*Hash)(const K&)>
class MyHashTable {
public:
    // Class name "MyHashTable".
    class HashTableFull : public MyException {
    public:
        HashTableFull(const MyString& functionName, const MyString& description)
            : MyException("MyHashTable", functionName, description) {}
    };
    // Class name "MyHashTable".
    class InvalidParameter : public MyException {
    public:
        InvalidParameter(const MyString& functionName, const MyString& description)
            : MyException("MyHashTable", functionName, description) {}
    };

    // One pair; allocated on its own, 16-byte aligned.
    struct alignas(16) Node {
        Node* next;
        K key;
        V value;
    };

    static constexpr uint32_t PRIME_COUNT = 26;

    // 79 buckets, maximum load factor 1.0.
    MyHashTable() : MyHashTable(MY_HASH_TABLE_PRIMES[0], 1.0f) {}
    // The first prime of the table at least `minimumBuckets`. Raises `HashTableFull` ("ctor")
    // when `minimumBuckets` is above the largest.
    MyHashTable(uint32_t minimumBuckets, float maximumLoadFactor)
        : m_maximumLoadFactor(maximumLoadFactor) {
        while (m_primeIndex < PRIME_COUNT && MY_HASH_TABLE_PRIMES[m_primeIndex] < minimumBuckets) {
            ++m_primeIndex;
        }
        if (m_primeIndex == PRIME_COUNT) {
            throw HashTableFull("ctor", MyString("max number of buckets reached : %d",
                                                 static_cast<int32_t>(minimumBuckets)));
        }
        m_bucketCount = MY_HASH_TABLE_PRIMES[m_primeIndex];
        m_buckets = new Node*[m_bucketCount]();
    }
    // Same bucket count and load factor; every chain copied node by node in its order.
    MyHashTable(const MyHashTable& other)
        : m_bucketCount(other.m_bucketCount),
          m_primeIndex(other.m_primeIndex),
          m_maximumLoadFactor(other.m_maximumLoadFactor) {
        m_buckets = new Node*[m_bucketCount]();
        try {
            for (uint32_t b = 0; b < m_bucketCount; ++b) {
                Node** link = &m_buckets[b];
                for (const Node* node = other.m_buckets[b]; node != nullptr; node = node->next) {
                    *link = new Node{nullptr, node->key, node->value};
                    link = &(*link)->next;
                }
            }
        } catch (...) {
            FreeAll();
            throw;
        }
        m_elementCount = other.m_elementCount;
    }
    // Deep, like the copy constructor; on failure this table is unchanged.
    MyHashTable& operator=(const MyHashTable& other) {
        if (this != &other) {
            MyHashTable copy(other);
            Swap(copy);
        }
        return *this;
    }
    ~MyHashTable() { FreeAll(); }

    // Adds the pair and returns the stored value. A key already present raises
    // `InvalidParameter` ("Insert", "Element already exists"): the count is unchanged, but a
    // growth due at this insertion has already happened. Growth past the last prime raises
    // `HashTableFull` ("Insert") with the table unchanged.
    V& Insert(const K& key, const V& value) { return InsertNode(key, value); }
    // As above, the value moved into the table; when Insert raises, `value` is as it was.
    V& Insert(const K& key, V&& value) { return InsertNode(key, std::move(value)); }

    // The value stored under `key`; raises `InvalidParameter` ("Get", "Element not found").
    V& Get(const K& key) { return FindNode(key, "Get")->value; }
    const V& Get(const K& key) const { return FindNode(key, "Get")->value; }

    // Removes the pair and returns its value; raises `InvalidParameter` ("Remove",
    // "Element not found").
    V Remove(const K& key) {
        Node** link = nullptr;
        if (!Find(key, link)) {
            throw InvalidParameter("Remove", "Element not found");
        }
        Node* node = *link;
        V value(std::move_if_noexcept(node->value));
        *link = node->next;
        delete node;
        --m_elementCount;
        return value;
    }

    // The lookup behind the others. True with `position` the link holding the node of `key`
    // (`*position` is that node); false with `position` the null link where a node for `key`
    // would be attached (the end of its chain or its empty bucket).
    bool Find(const K& key, Node**& position) const {
        Node** link = &m_buckets[Hash(key) % m_bucketCount];
        while (*link != nullptr) {
            if ((*link)->key == key) {
                position = link;
                return true;
            }
            link = &(*link)->next;
        }
        position = link;
        return false;
    }

    bool Exists(const K& key) const {
        Node** link = nullptr;
        return Find(key, link);
    }

    // Copies of every key (value), in iteration order.
    MyArray<K> GetAllKeys() const {
        MyArray<K> keys(m_elementCount);
        ForEachNode([&keys](const Node& node) { keys.AddElement(node.key); });
        return keys;
    }
    MyArray<V> GetAllValues() const {
        MyArray<V> values(m_elementCount);
        ForEachNode([&values](const Node& node) { values.AddElement(node.value); });
        return values;
    }

    // Observers of the table's state.
    uint32_t GetSize() const { return m_elementCount; }
    uint32_t GetBucketCount() const { return m_bucketCount; }
    float GetMaximumLoadFactor() const { return m_maximumLoadFactor; }

private:
    template <typename Value>
    V& InsertNode(const K& key, Value&& value) {
        ++m_elementCount;
        try {
            if (static_cast<float>(m_elementCount) / static_cast<float>(m_bucketCount) > m_maximumLoadFactor) {
                Grow();
            }
            Node** link = nullptr;
            if (Find(key, link)) {
                throw InvalidParameter("Insert", "Element already exists");
            }
            *link = new Node{nullptr, key, std::forward<Value>(value)};
            return (*link)->value;
        } catch (...) {
            --m_elementCount;
            throw;
        }
    }

    Node* FindNode(const K& key, const char* functionName) const {
        Node** link = nullptr;
        if (!Find(key, link)) {
            throw InvalidParameter(functionName, "Element not found");
        }
        return *link;
    }

    // Moves every node to a bucket array of the next prime, each pushed at the head of its
    // new chain, old buckets and chains in order.
    void Grow() {
        if (m_primeIndex + 1 >= PRIME_COUNT) {
            throw HashTableFull("Insert", MyString("max number of buckets reached : %d",
                                                   static_cast<int32_t>(m_bucketCount)));
        }
        const uint32_t bucketCount = MY_HASH_TABLE_PRIMES[m_primeIndex + 1];
        Node** buckets = new Node*[bucketCount]();
        for (uint32_t b = 0; b < m_bucketCount; ++b) {
            Node* node = m_buckets[b];
            while (node != nullptr) {
                Node* next = node->next;
                // Keys in the table have hashed before, so this does not raise.
                Node*& head = buckets[Hash(node->key) % bucketCount];
                node->next = head;
                head = node;
                node = next;
            }
        }
        delete[] m_buckets;
        m_buckets = buckets;
        m_bucketCount = bucketCount;
        ++m_primeIndex;
    }

    template <typename F>
    void ForEachNode(F f) const {
        for (uint32_t b = 0; b < m_bucketCount; ++b) {
            for (const Node* node = m_buckets[b]; node != nullptr; node = node->next) {
                f(*node);
            }
        }
    }

    void FreeAll() noexcept {
        if (m_buckets == nullptr) {
            return;
        }
        for (uint32_t b = 0; b < m_bucketCount; ++b) {
            Node* node = m_buckets[b];
            while (node != nullptr) {
                Node* next = node->next;
                delete node;
                node = next;
            }
        }
        delete[] m_buckets;
        m_buckets = nullptr;
    }

    void Swap(MyHashTable& other) noexcept {
        std::swap(m_bucketCount, other.m_bucketCount);
        std::swap(m_buckets, other.m_buckets);
        std::swap(m_primeIndex, other.m_primeIndex);
        std::swap(m_maximumLoadFactor, other.m_maximumLoadFactor);
        std::swap(m_elementCount, other.m_elementCount);
    }

    uint32_t m_bucketCount = 0;
    Node** m_buckets = nullptr;
    uint32_t m_primeIndex = 0;
    float m_maximumLoadFactor = 1.0f;
    uint32_t m_elementCount = 0;
};
