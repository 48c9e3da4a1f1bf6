#pragma once

#include <cstdint>

#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

class MyString;

// The identity of one row. It carries up to two parts, independently: the normal identity
// (local id in the holding database, plus a user-data number travelling with it) and the
// synchronised identity ("DbSyncFK": backup version, client unique id and client entry id of
// the row's insertion), by which every client names the same row. The local ids `NEW_ID`
// (not stored yet) and `INVALID_ID` are sentinels.
//
// The part setters are const (the fields are mutable); they must not be used on an object that
// another thread reads.
class DbId {
public:
    // Class text "DbId"; built from the operation text and the message.
    class InvalidData : public MyException {
    public:
        InvalidData(const MyString& operation, const MyString& message);
    };

    static constexpr int32_t NEW_ID = -1;
    static constexpr int32_t INVALID_ID = -2;

    // The normal identity from the arguments. For `NEW_ID` and `INVALID_ID` the synchronised
    // identity is present with all three parts equal to the sentinel; for any other id it is
    // absent (parts 0). The default is therefore the new-row identity with both parts.
    DbId(int32_t localId = NEW_ID, uint32_t userData = 0);
    // The given values; the synchronised identity is present.
    DbId(bool hasNormal, int32_t localId, uint32_t userData, int64_t backupVersion,
         int64_t clientUniqueId, int32_t clientEntryId);
    // As the two-number constructor with user data 0.
    DbId& operator=(int32_t localId);

    bool HasNormal() const { return m_hasNormal; }
    bool HasDbSyncFK() const { return m_hasDbSyncFK; }
    // The getters below raise `InvalidData` when the part they read is absent.
    int32_t GetId() const;
    uint32_t GetUserData() const;
    int64_t GetBackupVersion() const;
    int64_t GetClientID() const;
    // The client entry id of the synchronised identity (the normal local id is `GetId`).
    int32_t GetLocalId() const;

    void SetNormalId(int32_t localId, uint32_t userData) const;
    void SetDbSyncFK(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId) const;
    // Raises `InvalidData` without the normal identity.
    void SetUserData(uint32_t userData);

    // A normal identity with a sentinel local id equals any identity whose normal local id or
    // client entry id is that sentinel (user data not looked at). Otherwise two normal
    // identities compare local id and user data, else two synchronised identities compare
    // their three parts. Raises `InvalidData` when the two share no part.
    bool operator==(const DbId& other) const;
    bool operator!=(const DbId& other) const { return !(*this == other); }
    bool operator==(int32_t localId) const { return *this == DbId(localId); }
    bool operator!=(int32_t localId) const { return !(*this == DbId(localId)); }
    // -1, 0 or 1: by local id (signed) then user data when both have the normal identity, else
    // by backup version, client unique id and client entry id when both have the synchronised
    // one; raises `InvalidData` otherwise. Ignores the sentinel rule of ==.
    int32_t Compare(const DbId& other) const;
    bool operator<(const DbId& other) const { return Compare(other) == -1; }
    bool operator<=(const DbId& other) const { return Compare(other) <= 0; }
    bool operator>(const DbId& other) const { return Compare(other) == 1; }
    bool operator>=(const DbId& other) const { return Compare(other) >= 0; }

    // Hash functions of `MyHashTable`s keyed by `DbId`. User data XOR local id; for a sentinel
    // local id the sentinel alone, since == ignores the user data of sentinels. Raises
    // `InvalidData` without the normal identity.
    static uint32_t HashNormalId(const DbId& id);
    // Low 32 bits of the backup version XOR those of the client unique id XOR the client entry
    // id; for a sentinel client entry id the sentinel alone, since == lets a sentinel match it
    // whatever the other two parts hold. Raises `InvalidData` without the synchronised identity.
    static uint32_t HashDbSyncId(const DbId& id);

    // The local id in decimal, never quoted, for every kind. Raise `InvalidData` without the
    // normal identity.
    MyString ToDbString(DatabaseType_t type) const;
    MyString ToDbSearchString(DatabaseType_t type) const;
    // The kind is ignored. The result has the normal identity with user data 0 and no
    // synchronised identity: the empty text gives `NEW_ID`, "(null)" gives `INVALID_ID`, a
    // decimal number its value (clamped to 32 bits). Anything else raises `InvalidData`; the
    // identity is then unchanged.
    void FromDbString(const MyString& text, DatabaseType_t type);
    static DbId GetFromDbString(const MyString& text, DatabaseType_t type);

    // "hasNormal-localId-userData-hasDbSyncFK-backupVersion-clientUniqueId-clientEntryId",
    // flags as 1 or 0: "1--1-0-1--1--1--1" for the default identity.
    MyString Marshall() const;
    // Starts from the default identity; every field the text delivers replaces the default.
    static DbId UnMarshall(const MyString& text);

protected:
    mutable bool m_hasNormal;
    mutable int32_t m_localId;
    mutable uint32_t m_userData;
    mutable bool m_hasDbSyncFK;
    mutable int64_t m_backupVersion;
    mutable int64_t m_clientUniqueId;
    mutable int32_t m_clientEntryId;
};

// The whole identity in binary form: version word 0x8C9715, then every field (34 bytes).
class NormalDbId : public DbId, public Serialisable {
public:
    using DbId::DbId;
    NormalDbId(const DbId& id) : DbId(id) {}

    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` ("NormalDbId", "Deserialise", "Invalid version") and
    // `Buffer::InvalidIndex` for a short buffer; the identity is unchanged on failure.
    void Deserialise(const Buffer& source) override;
};

// The synchronised identity alone in binary form: version word 0x5D82B8, the flag and the
// three parts (25 bytes). Reading it back gives an identity without the normal part, or
// `DbId(INVALID_ID)` when the flag is 0.
class DbSyncDbId : public DbId, public Serialisable {
public:
    using DbId::DbId;
    DbSyncDbId(const DbId& id) : DbId(id) {}

    // Raises `MyException` ("DbSyncDbId", "Serialise", "No DbSyncID !") without the
    // synchronised identity.
    void Serialise(Buffer& target) const override;
    // Raises `DeserialiseError` ("DbSyncDbId", "Deserialise", "Invalid version") and
    // `Buffer::InvalidIndex` for a short buffer; the identity is unchanged on failure.
    void Deserialise(const Buffer& source) override;
};
