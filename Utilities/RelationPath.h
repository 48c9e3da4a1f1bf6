#pragma once

#include <cstdint>

#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// One relation of a path, with the way it is followed (true: forward, false: backward).
// Binary form: the RelationId's four bytes, then one byte 1 or 0 (any non-zero byte reads as
// true).
class RelationPathStep_t : public Serialisable {
public:
    // RelationId::Max(), backward.
    RelationPathStep_t() = default;
    RelationPathStep_t(const RelationId& relation, bool forward) : relationId(relation), direction(forward) {}

    // Both the relation and the direction equal.
    bool operator==(const RelationPathStep_t& other) const
    {
        return relationId == other.relationId && direction == other.direction;
    }
    bool operator!=(const RelationPathStep_t& other) const { return !(*this == other); }
    // By relation number only (signed): the order used when arrays of steps are sorted.
    bool operator<=(const RelationPathStep_t& other) const { return relationId <= other.relationId; }

    void Serialise(Buffer& target) const override;
    // Raises Buffer::InvalidIndex when the buffer ends first.
    void Deserialise(const Buffer& source) override;

    RelationId relationId = RelationId::Max();
    bool direction = false;
};

// The chain of relations from a window's root table to the table whose data an element
// shows. A value: copies share their steps until one of them changes (copy-on-write, with
// the plain sharing count of MyArray: paths sharing steps stay on one thread).
//
// Binary form: magic 0xE63394DB, then the array form of the steps (version 1, count, steps).
// The older form without magic (version 1, count, four-byte relation numbers, no directions)
// is still read. The database text is the Base64 text of the binary form.
class RelationPath : private MyArray<RelationPathStep_t>, public Serialisable {
public:
    static constexpr uint32_t MAGIC = 0xE63394DB;

    // One step: relation 2147483647, backward. Stands for the absence of a valid path; what
    // every failed read gives.
    static const RelationPath INVALID_RELATION_PATH;

    // Empty, with room for 50 steps.
    RelationPath();
    RelationPath(const RelationPath& other) = default;
    RelationPath& operator=(const RelationPath& other) = default;
    ~RelationPath() override = default;

    // One step per id, in order, each with the direction `forward`.
    static RelationPath FromArray(const MyArray<RelationId>& relations, bool forward);

    void AddElement(const RelationPathStep_t& step) { MyArray::AddElement(step); }
    // Raise MyArray::InvalidParameter for an index past the end, and on an empty path.
    RelationPathStep_t GetElement(uint32_t index) const { return MyArray::GetElement(index); }
    uint32_t GetNbElements() const { return GetSize(); }
    void RemoveFirst() { RemoveElement(0); }
    RelationPathStep_t RemoveLast() { return MyArray::RemoveLast(); }

    // This path's steps followed by the other's.
    RelationPath operator+(const RelationPath& other) const;

    // Same steps (relation and direction) in the same order.
    bool operator==(const RelationPath& other) const { return MyArray::operator==(other); }
    bool operator!=(const RelationPath& other) const { return !(*this == other); }

    // The step count XOR the relation numbers (directions do not take part); 0 when empty.
    static uint32_t HashFunction(const RelationPath& path);

    void Serialise(Buffer& target) const override;
    // Never raises for a malformed form (a short buffer, a wrong version word): the path
    // becomes INVALID_RELATION_PATH. Other exceptions pass through.
    void Deserialise(const Buffer& source) override;
    // The same reading, raising instead: Buffer::InvalidIndex for a form that ends early,
    // DeserialiseError for a wrong version word; the path is then unchanged. Arrays of paths
    // read through this.
    void DeserialiseOrRaise(const Buffer& source);

    // The Base64 text of the binary form, quoted as MyString::ToDbString quotes for `type`.
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const { return ToDbString(type); }
    // The empty text gives the empty path; a text that does not decode to a valid form gives
    // INVALID_RELATION_PATH. Never raises for malformed text.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static RelationPath GetFromDbString(const MyString& text, DatabaseType_t type);

private:
    static RelationPath MakeInvalid();
};

}  // namespace ConfigurableWindow
