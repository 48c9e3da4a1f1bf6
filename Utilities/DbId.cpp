#include "Utilities/DbId.h"

#include <cinttypes>

#include "Utilities/Buffer.h"
#include "Utilities/MyString.h"

namespace {

constexpr uint32_t NORMAL_VERSION = 0x8C9715;
constexpr uint32_t DB_SYNC_VERSION = 0x5D82B8;

bool IsSentinel(int32_t id)
{
    return id == DbId::NEW_ID || id == DbId::INVALID_ID;
}

template <typename T>
int32_t Order(const T& left, const T& right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

[[noreturn]] void RaiseNotNormal(const char* operation)
{
    throw DbId::InvalidData(MyString(operation), MyString("Not allowed on non-normal type"));
}

[[noreturn]] void RaiseNotDbSyncFK(const char* operation)
{
    throw DbId::InvalidData(MyString(operation), MyString("Not allowed on non-DbSyncFK type"));
}

}  // namespace

DbId::InvalidData::InvalidData(const MyString& operation, const MyString& message)
    : MyException(MyString("DbId"), operation, message)
{
}

DbId::DbId(int32_t localId, uint32_t userData)
    : m_hasNormal(true),
      m_localId(localId),
      m_userData(userData),
      m_hasDbSyncFK(IsSentinel(localId)),
      m_backupVersion(IsSentinel(localId) ? localId : 0),
      m_clientUniqueId(IsSentinel(localId) ? localId : 0),
      m_clientEntryId(IsSentinel(localId) ? localId : 0)
{
}

DbId::DbId(bool hasNormal, int32_t localId, uint32_t userData, int64_t backupVersion,
           int64_t clientUniqueId, int32_t clientEntryId)
    : m_hasNormal(hasNormal),
      m_localId(localId),
      m_userData(userData),
      m_hasDbSyncFK(true),
      m_backupVersion(backupVersion),
      m_clientUniqueId(clientUniqueId),
      m_clientEntryId(clientEntryId)
{
}

DbId& DbId::operator=(int32_t localId)
{
    return *this = DbId(localId);
}

int32_t DbId::GetId() const
{
    if (!m_hasNormal)
        RaiseNotNormal("GetId");
    return m_localId;
}

uint32_t DbId::GetUserData() const
{
    if (!m_hasNormal)
        RaiseNotNormal("GetUserData");
    return m_userData;
}

int64_t DbId::GetBackupVersion() const
{
    if (!m_hasDbSyncFK)
        RaiseNotDbSyncFK("GetBackupVersion");
    return m_backupVersion;
}

int64_t DbId::GetClientID() const
{
    if (!m_hasDbSyncFK)
        RaiseNotDbSyncFK("GetClientID");
    return m_clientUniqueId;
}

int32_t DbId::GetLocalId() const
{
    if (!m_hasDbSyncFK)
        RaiseNotDbSyncFK("GetLocalId");
    return m_clientEntryId;
}

void DbId::SetNormalId(int32_t localId, uint32_t userData) const
{
    m_hasNormal = true;
    m_localId = localId;
    m_userData = userData;
}

void DbId::SetDbSyncFK(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId) const
{
    m_hasDbSyncFK = true;
    m_backupVersion = backupVersion;
    m_clientUniqueId = clientUniqueId;
    m_clientEntryId = clientEntryId;
}

void DbId::SetUserData(uint32_t userData)
{
    if (!m_hasNormal)
        RaiseNotNormal("SetUserData");
    m_userData = userData;
}

bool DbId::operator==(const DbId& other) const
{
    // A sentinel local id matches the same sentinel in either part of the other identity.
    auto matchesSentinel = [](const DbId& sentinel, const DbId& candidate) {
        const int32_t s = sentinel.m_localId;
        return (candidate.m_hasNormal && candidate.m_localId == s) ||
               (candidate.m_hasDbSyncFK && candidate.m_clientEntryId == s);
    };
    if (m_hasNormal && IsSentinel(m_localId) && matchesSentinel(*this, other))
        return true;
    if (other.m_hasNormal && IsSentinel(other.m_localId) && matchesSentinel(other, *this))
        return true;
    if (m_hasNormal && other.m_hasNormal)
        return m_localId == other.m_localId && m_userData == other.m_userData;
    if (m_hasDbSyncFK && other.m_hasDbSyncFK)
        return m_backupVersion == other.m_backupVersion &&
               m_clientUniqueId == other.m_clientUniqueId &&
               m_clientEntryId == other.m_clientEntryId;
    throw InvalidData(MyString("operator=="), MyString("Not allowed on invalid type"));
}

int32_t DbId::Compare(const DbId& other) const
{
    if (m_hasNormal && other.m_hasNormal) {
        if (const int32_t order = Order(m_localId, other.m_localId))
            return order;
        return Order(m_userData, other.m_userData);
    }
    if (m_hasDbSyncFK && other.m_hasDbSyncFK) {
        if (const int32_t order = Order(m_backupVersion, other.m_backupVersion))
            return order;
        if (const int32_t order = Order(m_clientUniqueId, other.m_clientUniqueId))
            return order;
        return Order(m_clientEntryId, other.m_clientEntryId);
    }
    throw InvalidData(MyString("Compare"), MyString("Not allowed on invalid type"));
}

uint32_t DbId::HashNormalId(const DbId& id)
{
    if (!id.m_hasNormal)
        throw InvalidData(MyString("Hash"), MyString("No normal id available"));
    // == ignores the user data of a sentinel, so the hash must too.
    if (IsSentinel(id.m_localId))
        return uint32_t(id.m_localId);
    return id.m_userData ^ uint32_t(id.m_localId);
}

uint32_t DbId::HashDbSyncId(const DbId& id)
{
    if (!id.m_hasDbSyncFK)
        throw InvalidData(MyString("HashDbSyncId"), MyString("No db sync id available"));
    // == lets a sentinel client entry id match whatever the other two parts hold. For the
    // sentinel triples the constructor makes, this is the value the XOR gives anyway.
    if (IsSentinel(id.m_clientEntryId))
        return uint32_t(id.m_clientEntryId);
    return uint32_t(id.m_backupVersion) ^ uint32_t(id.m_clientUniqueId) ^
           uint32_t(id.m_clientEntryId);
}

MyString DbId::ToDbString(DatabaseType_t) const
{
    if (!m_hasNormal)
        RaiseNotNormal("ToDbString");
    return MyString("%" PRId32, m_localId);
}

MyString DbId::ToDbSearchString(DatabaseType_t type) const
{
    return ToDbString(type);
}

void DbId::FromDbString(const MyString& text, DatabaseType_t)
{
    int32_t localId;
    if (text.IsEmpty())
        localId = NEW_ID;
    else if (text.IsLong())
        localId = text.GetLong();
    else if (text == "(null)")
        localId = INVALID_ID;
    else
        throw InvalidData(MyString("operator=(MyString)"),
                          MyString("DbId::operator=(MyString) : could not convert string to long (%s)",
                                   text.GetCString()));
    *this = DbId(true, localId, 0, 0, 0, 0);
    m_hasDbSyncFK = false;
}

DbId DbId::GetFromDbString(const MyString& text, DatabaseType_t type)
{
    DbId id;
    id.FromDbString(text, type);
    return id;
}

MyString DbId::Marshall() const
{
    return MyString("%d-%" PRId32 "-%" PRIu32 "-%d-%" PRId64 "-%" PRId64 "-%" PRId32,
                    m_hasNormal ? 1 : 0, m_localId, m_userData, m_hasDbSyncFK ? 1 : 0,
                    m_backupVersion, m_clientUniqueId, m_clientEntryId);
}

DbId DbId::UnMarshall(const MyString& text)
{
    DbId id;
    int hasNormal = 1, hasDbSyncFK = 1;
    int32_t localId = id.m_localId, clientEntryId = id.m_clientEntryId;
    uint32_t userData = id.m_userData;
    int64_t backupVersion = id.m_backupVersion, clientUniqueId = id.m_clientUniqueId;
    // scanf stores the fields in order and stops at the first it cannot read, so the fields
    // the text does not deliver keep the default.
    text.Scan("%d-%" SCNd32 "-%" SCNu32 "-%d-%" SCNd64 "-%" SCNd64 "-%" SCNd32, &hasNormal,
              &localId, &userData, &hasDbSyncFK, &backupVersion, &clientUniqueId, &clientEntryId);
    id.m_hasNormal = hasNormal != 0;
    id.m_localId = localId;
    id.m_userData = userData;
    id.m_hasDbSyncFK = hasDbSyncFK != 0;
    id.m_backupVersion = backupVersion;
    id.m_clientUniqueId = clientUniqueId;
    id.m_clientEntryId = clientEntryId;
    return id;
}

void NormalDbId::Serialise(Buffer& target) const
{
    const uint8_t hasNormal = m_hasNormal ? 1 : 0;
    const uint8_t hasDbSyncFK = m_hasDbSyncFK ? 1 : 0;
    PushData(sizeof NORMAL_VERSION, &NORMAL_VERSION, target);
    PushData(sizeof hasNormal, &hasNormal, target);
    PushData(sizeof m_localId, &m_localId, target);
    PushData(sizeof m_userData, &m_userData, target);
    PushData(sizeof hasDbSyncFK, &hasDbSyncFK, target);
    PushData(sizeof m_backupVersion, &m_backupVersion, target);
    PushData(sizeof m_clientUniqueId, &m_clientUniqueId, target);
    PushData(sizeof m_clientEntryId, &m_clientEntryId, target);
}

void NormalDbId::Deserialise(const Buffer& source)
{
    PopVersion(source, {NORMAL_VERSION}, "NormalDbId", "Invalid version");
    uint8_t hasNormal = 0, hasDbSyncFK = 0;
    int32_t localId = 0, clientEntryId = 0;
    uint32_t userData = 0;
    int64_t backupVersion = 0, clientUniqueId = 0;
    PopData(sizeof hasNormal, &hasNormal, source);
    PopData(sizeof localId, &localId, source);
    PopData(sizeof userData, &userData, source);
    PopData(sizeof hasDbSyncFK, &hasDbSyncFK, source);
    PopData(sizeof backupVersion, &backupVersion, source);
    PopData(sizeof clientUniqueId, &clientUniqueId, source);
    PopData(sizeof clientEntryId, &clientEntryId, source);
    static_cast<DbId&>(*this) =
        DbId(hasNormal != 0, localId, userData, backupVersion, clientUniqueId, clientEntryId);
    m_hasDbSyncFK = hasDbSyncFK != 0;
}

void DbSyncDbId::Serialise(Buffer& target) const
{
    if (!m_hasDbSyncFK)
        throw MyException(MyString("DbSyncDbId"), MyString("Serialise"), MyString("No DbSyncID !"));
    const uint8_t hasDbSyncFK = 1;
    PushData(sizeof DB_SYNC_VERSION, &DB_SYNC_VERSION, target);
    PushData(sizeof hasDbSyncFK, &hasDbSyncFK, target);
    PushData(sizeof m_backupVersion, &m_backupVersion, target);
    PushData(sizeof m_clientUniqueId, &m_clientUniqueId, target);
    PushData(sizeof m_clientEntryId, &m_clientEntryId, target);
}

void DbSyncDbId::Deserialise(const Buffer& source)
{
    PopVersion(source, {DB_SYNC_VERSION}, "DbSyncDbId", "Invalid version");
    uint8_t hasDbSyncFK = 0;
    int64_t backupVersion = 0, clientUniqueId = 0;
    int32_t clientEntryId = 0;
    PopData(sizeof hasDbSyncFK, &hasDbSyncFK, source);
    PopData(sizeof backupVersion, &backupVersion, source);
    PopData(sizeof clientUniqueId, &clientUniqueId, source);
    PopData(sizeof clientEntryId, &clientEntryId, source);
    if (hasDbSyncFK == 0) {
        static_cast<DbId&>(*this) = DbId(INVALID_ID);
        return;
    }
    // Only the synchronised identity travels: the normal part is cleared.
    static_cast<DbId&>(*this) = DbId(false, NEW_ID, 0, backupVersion, clientUniqueId, clientEntryId);
}
