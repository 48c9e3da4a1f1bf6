#include "ConfigurableWindow/src/Database/Synchronisation/SyncRestore.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyHashTable.h"

namespace SyncRestore {

uint32_t RemoteId_t::Hash(const RemoteId_t& id)
{
    const uint64_t a = static_cast<uint64_t>(id.dbSyncId);
    const uint64_t b = static_cast<uint64_t>(id.insertedBackupVersion);
    return static_cast<uint32_t>(a) + static_cast<uint32_t>(a >> 32) + static_cast<uint32_t>(b) +
           static_cast<uint32_t>(b >> 32);
}

bool ReadList(Communication& channel, MyArray<ServerRow_t>& list)
{
    uint32_t marker = 0;
    channel >> marker;
    if (marker != 0xFFFFFFFFu)
        return false;
    for (;;) {
        uint32_t word = 0;
        channel >> word;
        if (word == 0)
            return true;
        if (word != 1)
            return false;
        ServerRow_t row;
        channel >> row.identity.dbSyncId >> row.identity.insertedBackupVersion >> row.insertedClientUniqueId >>
            row.insertedClientEntryId >> row.lastModified.backupVersion >> row.lastModified.timestamp >>
            row.secondStamp.backupVersion >> row.secondStamp.timestamp >> row.thirdStamp.backupVersion >>
            row.thirdStamp.timestamp;
        list.AddElement(row);
    }
}

void MatchRemoteIds(const MyArray<LocalRow_t>& local, const MyArray<ServerRow_t>& server,
                    MyArray<uint32_t>& matchedLocal, MyArray<uint32_t>& matchedServer,
                    MyArray<uint32_t>& localOnly, MyArray<uint32_t>& serverOnly)
{
    MyHashTable<RemoteId_t, uint32_t, &RemoteId_t::Hash> byIdentity;
    for (uint32_t i = 0; i < server.GetSize(); ++i)
        byIdentity.Insert(server.GetElement(i).identity, i);
    matchedLocal = MyArray<uint32_t>();
    matchedServer = MyArray<uint32_t>();
    localOnly = MyArray<uint32_t>();
    for (uint32_t i = 0; i < local.GetSize(); ++i) {
        const RemoteId_t& identity = local.GetElement(i).identity;
        if (byIdentity.Exists(identity)) {
            matchedLocal.AddElement(i);
            matchedServer.AddElement(byIdentity.Remove(identity));
        } else {
            localOnly.AddElement(i);
        }
    }
    serverOnly = byIdentity.GetAllValues();
}

Action_t DecideMatched(const Timestamp_t& local, const ServerRow_t& server)
{
    const bool secondEqualsThird = server.secondStamp == server.thirdStamp;
    if (local > server.lastModified)
        return secondEqualsThird ? Action_t::PUSH_LOCAL : Action_t::REQUEST_SERVER;
    if (server.thirdStamp == server.lastModified && secondEqualsThird)
        return Action_t::NOTHING;
    return Action_t::REQUEST_SERVER;
}

Shortcut_t FindShortcut(bool localSnapshotEmpty, const MyArray<ServerRow_t>& list, int64_t backupVersion)
{
    Shortcut_t result;
    if (!localSnapshotEmpty || list.GetSize() == 0)
        return result;
    bool found = false;
    bool newer = false;
    int64_t best = -1;
    for (uint32_t i = 0; i < list.GetSize(); ++i) {
        const Timestamp_t& third = list.GetElement(i).thirdStamp;
        if (third.backupVersion > backupVersion)
            newer = true;
        if (third.backupVersion == backupVersion && third.timestamp > best) {
            best = third.timestamp;
            found = true;
        }
    }
    if (found && !newer) {
        result.patched = true;
        result.best = best;
    }
    return result;
}

namespace Trace {
namespace {
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}
MyString& File()
{
    static MyString file;
    return file;
}
}  // namespace

void Configure()
{
    const bool named = ConfigurationManager::KeyExists("Synchronisation", "RestoreTraceFile");
    SetFile(named ? ConfigurationManager::ReadString("Synchronisation", "RestoreTraceFile") : MyString());
}

void SetFile(const MyString& path)
{
    std::lock_guard<std::mutex> lock(Lock());
    File() = path;
    File().DeepCopy();
}

MyString GetFile()
{
    std::lock_guard<std::mutex> lock(Lock());
    MyString copy = File();
    copy.DeepCopy();
    return copy;
}

void Write(const MyString& line)
{
    std::lock_guard<std::mutex> lock(Lock());
    if (File().IsEmpty())
        return;
    const int fd = ::open(File().GetCString(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    const char* bytes = line.GetCString();
    size_t left = line.Size();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written <= 0)
            break;
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    ::close(fd);
}
}  // namespace Trace

}  // namespace SyncRestore
