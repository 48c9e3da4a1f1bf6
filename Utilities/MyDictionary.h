#pragma once

#include <cstdint>
#include <utility>

#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// A small dictionary: a singly linked list searched linearly with K's ==, for sets of a few
// entries. New entries go to the head, so every walk of the chain (`GetAllKeys` included) sees
// the most recently inserted entry first.
//
// Copies are deep. No lock. References to stored values stay valid until their entry is
// removed or the dictionary destroyed.
template <typename K, typename V>
class MyDictionary {
public:
    // Class name "MyDictionary".
    class AlreadyExists : public MyException {
    public:
        AlreadyExists(const MyString& functionName, const MyString& description)
            : MyException("MyDictionary", functionName, description) {}
    };
    // Class name "MyDictionary".
    class NotFound : public MyException {
    public:
        NotFound(const MyString& functionName, const MyString& description)
            : MyException("MyDictionary", functionName, description) {}
    };

    struct Entry_t {
        V value;
        K key;
        Entry_t* next;
    };

    MyDictionary() = default;
    // Copies every entry in chain order.
    MyDictionary(const MyDictionary& other) {
        Entry_t** link = &m_head;
        try {
            for (const Entry_t* entry = other.m_head; entry != nullptr; entry = entry->next) {
                *link = new Entry_t{entry->value, entry->key, nullptr};
                link = &(*link)->next;
            }
        } catch (...) {
            FreeAll();
            throw;
        }
        m_count = other.m_count;
    }
    // Deep, like the copy constructor; on failure this dictionary is unchanged.
    MyDictionary& operator=(const MyDictionary& other) {
        if (this != &other) {
            MyDictionary copy(other);
            std::swap(m_head, copy.m_head);
            std::swap(m_count, copy.m_count);
        }
        return *this;
    }
    ~MyDictionary() { FreeAll(); }

    // Puts a new entry holding copies of `value` and `key` at the head and returns its value.
    // A key already present raises `AlreadyExists` ("Insert").
    V& Insert(const K& key, const V& value) {
        if (Find(key) != nullptr) {
            throw AlreadyExists("Insert", "MyDictionary::Insert : element already exists");
        }
        m_head = new Entry_t{value, key, m_head};
        ++m_count;
        return m_head->value;
    }

    // The value of the entry of `key`; raises `NotFound` ("Get").
    V& Get(const K& key) { return FindOrRaise(key)->value; }
    const V& Get(const K& key) const { return FindOrRaise(key)->value; }

    // Unlinks the entry of `key` and returns its value; raises `NotFound` ("Remove").
    V Remove(const K& key) {
        for (Entry_t** link = &m_head; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Entry_t* entry = *link;
                V value(std::move_if_noexcept(entry->value));
                *link = entry->next;
                delete entry;
                --m_count;
                return value;
            }
        }
        throw NotFound("Remove", "MyDictionary::Remove : element does not exist");
    }

    // The entry of `key`, or null.
    Entry_t* Find(const K& key) const {
        for (Entry_t* entry = m_head; entry != nullptr; entry = entry->next) {
            if (entry->key == key) {
                return entry;
            }
        }
        return nullptr;
    }
    bool Exists(const K& key) const { return Find(key) != nullptr; }

    // Copies of the keys in chain order (newest first).
    MyArray<K> GetAllKeys() const {
        MyArray<K> keys(m_count);
        for (const Entry_t* entry = m_head; entry != nullptr; entry = entry->next) {
            keys.AddElement(entry->key);
        }
        return keys;
    }

    uint32_t GetSize() const { return m_count; }

private:
    Entry_t* FindOrRaise(const K& key) const {
        Entry_t* entry = Find(key);
        if (entry == nullptr) {
            throw NotFound("Get", "MyDictionary::Get : element does not exist");
        }
        return entry;
    }

    void FreeAll() noexcept {
        while (m_head != nullptr) {
            Entry_t* next = m_head->next;
            delete m_head;
            m_head = next;
        }
    }

    Entry_t* m_head = nullptr;
    uint32_t m_count = 0;
};
