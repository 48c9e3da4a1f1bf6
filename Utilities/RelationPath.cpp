#include "Utilities/RelationPath.h"

#include "Utilities/Base64.h"

namespace ConfigurableWindow {

void RelationPathStep_t::Serialise(Buffer& target) const
{
    relationId.Serialise(target);
    const uint8_t forward = direction ? 1 : 0;
    PushData(sizeof forward, &forward, target);
}

void RelationPathStep_t::Deserialise(const Buffer& source)
{
    RelationId relation;
    relation.Deserialise(source);
    uint8_t forward = 0;
    PopData(sizeof forward, &forward, source);
    relationId = relation;
    direction = forward != 0;
}

const RelationPath RelationPath::INVALID_RELATION_PATH = RelationPath::MakeInvalid();

RelationPath::RelationPath() : MyArray(50) {}

RelationPath RelationPath::MakeInvalid()
{
    RelationPath path;
    path.AddElement(RelationPathStep_t(RelationId::From(2147483647), false));
    return path;
}

RelationPath RelationPath::FromArray(const MyArray<RelationId>& relations, bool forward)
{
    RelationPath path;
    for (uint32_t i = 0; i < relations.GetSize(); ++i)
        path.AddElement(RelationPathStep_t(relations.GetElement(i), forward));
    return path;
}

RelationPath RelationPath::operator+(const RelationPath& other) const
{
    RelationPath sum(*this);
    for (uint32_t i = 0; i < other.GetNbElements(); ++i)
        sum.AddElement(other.MyArray::GetElement(i));
    return sum;
}

uint32_t RelationPath::HashFunction(const RelationPath& path)
{
    uint32_t hash = path.GetNbElements();
    for (uint32_t i = 0; i < path.GetNbElements(); ++i)
        hash ^= static_cast<uint32_t>(path.MyArray::GetElement(i).relationId.Val());
    return hash;
}

void RelationPath::Serialise(Buffer& target) const
{
    const uint32_t magic = MAGIC;
    PushData(sizeof magic, &magic, target);
    MyArray::Serialise(target);
}

void RelationPath::Deserialise(const Buffer& source)
{
    try {
        DeserialiseOrRaise(source);
    } catch (const Buffer::InvalidIndex&) {
        *this = INVALID_RELATION_PATH;
    } catch (const DeserialiseError&) {
        *this = INVALID_RELATION_PATH;
    }
}

void RelationPath::DeserialiseOrRaise(const Buffer& source)
{
    const uint32_t start = source.GetSeekPosition();
    uint32_t magic = 0;
    PopData(sizeof magic, &magic, source);
    if (magic == MAGIC) {
        RelationPath path;
        path.MyArray::Deserialise(source);
        *this = path;
    } else {
        source.SetSeekPosition(start);
        MyArray<RelationId> relations;
        relations.Deserialise(source);
        *this = FromArray(relations, false);
    }
}

MyString RelationPath::ToDbString(DatabaseType_t type) const
{
    Buffer form(100);
    Serialise(form);
    return Base64::Encode(form).ToDbString(type);
}

void RelationPath::FromDbString(const MyString& text, DatabaseType_t type)
{
    if (text.IsEmpty()) {
        *this = RelationPath();
        return;
    }
    const Buffer form = Base64::Decode(MyString::GetFromDbString(text, type));
    Deserialise(form);
}

RelationPath RelationPath::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    RelationPath path;
    path.FromDbString(text, type);
    return path;
}

}  // namespace ConfigurableWindow
