#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "Utilities/Bool.h"
#include "Utilities/DbId.h"
#include "Utilities/Int64.h"
#include "bench/BenchSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

// The run's folders (see BenchFolders) and the loopback server's certificate, named
// `serverName` for localhost and 127.0.0.1, trusted through the file "<root>/trusted.pem".
class TrustedServerFolders {
public:
    TrustedServerFolders(const char* serverName, const std::string& prefix, bool withDataDir)
        : m_certificate(serverName, {"localhost"}, {"127.0.0.1"}),
          m_folders(prefix, withDataDir),
          m_trustFile((m_folders.Root() / "trusted.pem").string())
    {
        SyncTest::WriteTrustFile(m_trustFile, {&m_certificate});
    }

    const SyncTest::TestCertificate& Certificate() const { return m_certificate; }
    const BenchFolders& Folders() const { return m_folders; }
    const std::string& TrustFile() const { return m_trustFile; }

private:
    // Declared first: the folders go before the certificate, as they are made after it.
    SyncTest::TestCertificate m_certificate;
    BenchFolders m_folders;
    std::string m_trustFile;
};

// A server script's part that reads and drops what the client sends until it leaves. A read
// waits up to two minutes: a client may work that long on its cache between two messages.
inline void Drain(SyncTest::ServerConnection& connection)
{
    connection.SetTimeout(120000);
    std::vector<char> sink(1024 * 1024);
    while (connection.ReadSome(sink.data(), sink.size()) > 0) {
    }
}

// A server script that writes `batches` to the client in order, then drains what it sends.
// `batches` must stay alive until the server is finished.
inline SyncTest::SyncTestServer::Script Serve(const std::vector<std::string>& batches)
{
    return [&batches](SyncTest::Session& session) {
        for (const std::string& batch : batches)
            session.ToClient().WriteBytes(batch);
        Drain(session.FromClient());
    };
}

// A plain channel to the loopback `server`, trusting the certificates of `trustFile`.
inline std::unique_ptr<Communication> OpenChannel(const SyncTest::SyncTestServer& server, const std::string& trustFile,
                                                  int readTimeoutMilliseconds)
{
    Communication::Settings_t settings;
    settings.readTimeoutMilliseconds = readTimeoutMilliseconds;
    return std::make_unique<Communication>("127.0.0.1", server.Port(), MyString("%s", trustFile.c_str()), settings);
}

// The `size` low bytes of `value`, least significant first, as the channel writes numbers.
inline std::string LE(uint64_t value, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Appends a text as the channel writes it: its length (4 bytes), its bytes, a zero byte.
inline void AppendText(std::string& out, const char* text, size_t length)
{
    out += LE(length, 4);
    out.append(text, length);
    out += '\0';
}
inline void AppendText(std::string& out, const char* text)
{
    AppendText(out, text, std::strlen(text));
}

// Sets the fourteen synchronisation columns of the local-cache row `row` as a server's row of
// another client (unique id 555, backup version 7) arrives here: its server identity `syncId`,
// that client's entry `clientEntry`, last changed at `timeStamp`, deleted nowhere and not
// modified here.
template <class Row>
void SetServerBookkeeping(Row& row, int64_t syncId, int32_t clientEntry, int64_t timeStamp)
{
    row.SetDbSyncID(Int64(syncId));
    row.SetDbSyncInsertedBackupVersion(Int64(7));
    row.SetDbSyncInsertedClientUniqueId(Int64(555));
    row.SetDbSyncInsertedClientEntryId(DbId(clientEntry, 0));
    row.SetDbSyncDeleted(Bool(false));
    row.SetDbSyncRemovedFromServer(Bool(false));
    row.SetDbSyncLastModifiedBackupVersion(Int64(7));
    row.SetDbSyncLastModifiedTimeStamp(Int64(timeStamp));
    row.SetDbSyncShallDelete(Bool(false));
    row.SetDbSyncLocallyDeleted(Bool(false));
    row.SetDbSyncLocallyModified(Bool(false));
    row.SetDbSyncFKBackupVersion(Int64(7));
    row.SetDbSyncFKClientUniqueId(Int64(555));
    row.SetDbSyncFKClientEntryId(DbId(clientEntry, 0));
}

// The raw counterpart of the synchronisation benchmarks: a plain socket connected over loopback
// to one accepted connection of the tests' server side, whose thread runs `serverSide` as a
// channel run's server script would.
class RawPair {
    using Listener = SyncTest::Listener;
    using ServerConnection = SyncTest::ServerConnection;

public:
    // `serverSide` runs on the server's thread with the accepted connection.
    template <class F>
    explicit RawPair(F serverSide)
    {
        m_thread = std::thread([this, serverSide] {
            std::unique_ptr<ServerConnection> connection = m_listener.Accept();
            if (connection)
                serverSide(*connection);
        });
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_listener.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            std::abort();
    }
    ~RawPair()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    void Send(const void* bytes, size_t size)
    {
        const char* p = static_cast<const char*>(bytes);
        while (size > 0) {
            const ssize_t sent = ::send(m_fd, p, size, MSG_NOSIGNAL);
            if (sent <= 0)
                std::abort();
            p += sent;
            size -= static_cast<size_t>(sent);
        }
    }
    void Receive(void* bytes, size_t size)
    {
        char* p = static_cast<char*>(bytes);
        while (size > 0) {
            const ssize_t got = ::recv(m_fd, p, size, 0);
            if (got <= 0)
                std::abort();
            p += got;
            size -= static_cast<size_t>(got);
        }
    }

    // Buffered reading, as a plain reader of small values would do it: one recv() fills the
    // buffer with what has arrived, values are copied out of it.
    void ReceiveBuffered(void* bytes, size_t size)
    {
        char* p = static_cast<char*>(bytes);
        while (size > 0) {
            if (m_begin == m_end) {
                const ssize_t got = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
                if (got <= 0)
                    std::abort();
                m_begin = 0;
                m_end = static_cast<size_t>(got);
            }
            const size_t take = std::min(size, m_end - m_begin);
            std::memcpy(p, m_buffer + m_begin, take);
            m_begin += take;
            p += take;
            size -= take;
        }
    }

private:
    Listener m_listener;
    std::thread m_thread;
    int m_fd = -1;
    char m_buffer[65536];
    size_t m_begin = 0;
    size_t m_end = 0;
};
