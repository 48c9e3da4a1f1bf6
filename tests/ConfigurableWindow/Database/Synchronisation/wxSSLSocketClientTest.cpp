#include "ConfigurableWindow/src/Database/Synchronisation/wxSSLSocketClient.h"

#include <openssl/ssl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

using namespace SyncTest;

namespace {

// One connection's server end on its own thread, running `script` on it.
class Peer {
public:
    explicit Peer(std::function<void(ServerConnection&)> script)
    {
        m_thread = std::thread([this, script = std::move(script)] {
            std::unique_ptr<ServerConnection> connection = m_listener.Accept();
            if (!connection) {
                m_failure = "no connection";
                return;
            }
            try {
                script(*connection);
            } catch (const std::exception& error) {
                m_failure = error.what();
            }
        });
    }
    ~Peer() { Finish(); }

    uint16_t Port() const { return m_listener.Port(); }
    std::string Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

private:
    Listener m_listener;
    std::thread m_thread;
    std::string m_failure;
};

// What the server saw of a handshake.
struct HandshakeSeen {
    bool accepted = false;
    std::string serverName;
    int version = 0;
    std::string afterwards;  // bytes received after it
};

struct HandshakeCase {
    const char* name;
    const char* host;
    const TestCertificate& (*certificate)();
    int maximumVersion;
    bool missingTrustFile;  // the client then sends no handshake at all
    int32_t expected;
    const char* expectedServerName;
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

class HandshakeTest : public ::testing::TestWithParam<HandshakeCase> {};

// The client verifies the chain against its trust file and the host it connected to, sends
// SNI for a name, refuses below TLS 1.2, and after a refused handshake goes on in plain mode.
TEST_P(HandshakeTest, ChecksTheServerAndFallsBackToPlain)
{
    const HandshakeCase& c = GetParam();
    ServerContext context = MakeServerContext(c.certificate(), c.maximumVersion);
    HandshakeSeen seen;
    Peer peer([&](ServerConnection& connection) {
        if (c.missingTrustFile) {
            seen.afterwards = connection.ReadBytes(6);
            return;
        }
        seen.accepted = connection.AcceptTls(context.get());
        seen.serverName = connection.ServerName();
        seen.version = connection.TlsVersion();
        if (seen.accepted) {
            seen.afterwards = connection.ReadBytes(5);
            connection.WriteBytes("world");
            connection.WaitForEnd(5000);
            return;
        }
        // The refused handshake leaves the stream plain: the client's next bytes arrive as sent.
        while (seen.afterwards.size() < 6 ||
               seen.afterwards.compare(seen.afterwards.size() - 6, 6, "PLAIN!") != 0)
            seen.afterwards += connection.ReadBytes(1);
    });

    wxSSLSocketClient socket(c.missingTrustFile ? MyString("%s/none.pem", WorkFolder().c_str())
                                                : MyString("%s", TrustFile().c_str()));
    socket.SetTimeout(5000);
    ASSERT_TRUE(socket.Connect(c.host, peer.Port()));
    EXPECT_EQ(socket.ConnectSSL(), c.expected);
    if (c.expected == wxSSLSocketClient::SSL_COMPLETED) {
        EXPECT_TRUE(socket.IsInSSL());
        socket.Write("hello", 5);
        EXPECT_EQ(socket.LastWriteCount(), 5u);
        char answer[5];
        socket.Read(answer, 5);
        ASSERT_EQ(socket.LastReadCount(), 5u);
        EXPECT_EQ(std::string(answer, 5), "world");
        // Already in TLS: refused, and TLS goes on.
        EXPECT_EQ(socket.ConnectSSL(), wxSSLSocketClient::SSL_FAILED);
        EXPECT_TRUE(socket.IsInSSL());
        socket.Close();
    } else {
        EXPECT_FALSE(socket.IsInSSL());
        socket.Write("PLAIN!", 6);
        EXPECT_EQ(socket.LastWriteCount(), 6u);
        EXPECT_EQ(socket.LastError(), wxSSLSocketClient::SOCKET_NOERROR);
    }
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_EQ(seen.accepted, c.expected == wxSSLSocketClient::SSL_COMPLETED);
    if (c.missingTrustFile) {
        EXPECT_EQ(seen.afterwards, "PLAIN!");
    }
    if (seen.accepted) {
        EXPECT_EQ(seen.serverName, c.expectedServerName);
        EXPECT_GE(seen.version, TLS1_2_VERSION);
        EXPECT_EQ(seen.afterwards, "hello");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeTest,
    ::testing::Values(
        HandshakeCase{"TrustedByAddress", "127.0.0.1", &Trusted, 0, false, wxSSLSocketClient::SSL_COMPLETED, ""},
        HandshakeCase{"TrustedByName", "localhost", &Trusted, 0, false, wxSSLSocketClient::SSL_COMPLETED,
                      "localhost"},
        HandshakeCase{"NotInTrustFile", "127.0.0.1", &Untrusted, 0, false, wxSSLSocketClient::SSL_FAILED, ""},
        HandshakeCase{"TrustedButForAnotherHost", "127.0.0.1", &OtherHost, 0, false,
                      wxSSLSocketClient::SSL_FAILED, ""},
        HandshakeCase{"NameNotInCertificate", "localhost", &OtherHost, 0, false, wxSSLSocketClient::SSL_FAILED,
                      ""},
        HandshakeCase{"TrustFileMissing", "127.0.0.1", &Trusted, 0, true, wxSSLSocketClient::SSL_FAILED, ""},
        HandshakeCase{"ServerBelowTls12", "127.0.0.1", &Trusted, TLS1_1_VERSION, false,
                      wxSSLSocketClient::SSL_FAILED, ""}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.name); });

// The control for "ServerBelowTls12": that server does negotiate TLS 1.1 with a client that
// allows it, so the refusal above is the client's minimum and not a server that cannot talk.
TEST(OldProtocolServer, NegotiatesTls11WithAPermissiveClient)
{
    ServerContext context = MakeServerContext(Trusted(), TLS1_1_VERSION);
    int serverVersion = 0;
    Peer second([&](ServerConnection& connection) {
        if (connection.AcceptTls(context.get()))
            serverVersion = connection.TlsVersion();
    });
    SSL_CTX* permissive = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(permissive, TLS1_VERSION);
    SSL_CTX_set_security_level(permissive, 0);
    SSL_CTX_set_cipher_list(permissive, "DEFAULT@SECLEVEL=0");
    BIO* connection = BIO_new_connect(("127.0.0.1:" + std::to_string(second.Port())).c_str());
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(BIO_do_connect(connection), 1);
    SSL* tls = SSL_new(permissive);
    SSL_set_bio(tls, connection, connection);
    EXPECT_EQ(SSL_connect(tls), 1);
    EXPECT_EQ(SSL_version(tls), TLS1_1_VERSION);
    SSL_shutdown(tls);
    SSL_free(tls);
    SSL_CTX_free(permissive);
    EXPECT_EQ(second.Finish(), "");
    EXPECT_EQ(serverVersion, TLS1_1_VERSION);
}

// Close on a TLS socket sends the close notification first; on a plain one it just closes.
// Either way a later transfer fails with the connection reported lost.
TEST(SocketClose, EndsTlsWithACloseNotification)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ServerContext context = MakeServerContext(Trusted());
        ServerConnection::End end = ServerConnection::End::kData;
        Peer peer([&](ServerConnection& connection) {
            if (tls && !connection.AcceptTls(context.get()))
                throw ServerError("handshake");
            end = connection.WaitForEnd(5000);
        });
        wxSSLSocketClient socket(MyString("%s", TrustFile().c_str()));
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
        if (tls) {
            ASSERT_EQ(socket.ConnectSSL(), wxSSLSocketClient::SSL_COMPLETED);
        }
        socket.Close();
        socket.Write("late", 4);
        EXPECT_EQ(socket.LastCount(), 0u);
        EXPECT_EQ(socket.LastError(), wxSSLSocketClient::SOCKET_LOST);
        EXPECT_EQ(peer.Finish(), "");
        EXPECT_EQ(end, tls ? ServerConnection::End::kCloseNotify : ServerConnection::End::kClosed);
    }
}

struct BlockedCase {
    const char* name;
    bool tls;
    bool writing;  // else reading
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class BlockedTransferTest : public ::testing::TestWithParam<BlockedCase> {};

// Close from another thread makes a transfer blocked on a silent peer fail at once, with the
// connection reported lost, and frees nothing under it.
TEST_P(BlockedTransferTest, FailsPromptlyWhenClosedFromAnotherThread)
{
    const BlockedCase& c = GetParam();
    ServerContext context = MakeServerContext(Trusted());
    std::promise<void> transferEnded;
    Peer peer([&, ended = transferEnded.get_future().share()](ServerConnection& connection) {
        if (c.tls && !connection.AcceptTls(context.get()))
            throw ServerError("handshake");
        // Neither reads nor writes until the client's transfer is over.
        ended.wait();
    });
    wxSSLSocketClient socket(MyString("%s", TrustFile().c_str()));
    socket.SetTimeout(30000);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    if (c.tls) {
        ASSERT_EQ(socket.ConnectSSL(), wxSSLSocketClient::SSL_COMPLETED);
    }

    // Writing: more than the socket buffers hold, so the write blocks on the peer.
    const uint32_t size = c.writing ? 64u * 1024u * 1024u : 16u;
    std::vector<char> buffer(size, 'x');
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        socket.Close();
    });
    const auto start = std::chrono::steady_clock::now();
    if (c.writing)
        socket.Write(buffer.data(), size);
    else
        socket.Read(buffer.data(), size);
    const long long elapsed = ElapsedMilliseconds(start);
    closer.join();
    transferEnded.set_value();

    EXPECT_LT(socket.LastCount(), size);
    if (c.tls) {
        EXPECT_EQ(socket.LastCount(), 0u);
    }
    EXPECT_EQ(socket.LastError(), wxSSLSocketClient::SOCKET_LOST);
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 5000);
    EXPECT_EQ(peer.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockedTransferTest,
                         ::testing::Values(BlockedCase{"PlainRead", false, false},
                                           BlockedCase{"PlainWrite", false, true},
                                           BlockedCase{"TlsRead", true, false},
                                           BlockedCase{"TlsWrite", true, true}),
                         [](const ::testing::TestParamInfo<BlockedCase>& info) {
                             return std::string(info.param.name);
                         });

// A peer that stays silent ends a read after the time-out, plain or in TLS.
TEST(SocketTimeout, SilentPeerEndsTheReadAfterTheTimeout)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ServerContext context = MakeServerContext(Trusted());
        Peer peer([&](ServerConnection& connection) {
            if (tls && !connection.AcceptTls(context.get()))
                throw ServerError("handshake");
            connection.WaitForEnd(5000);
        });
        wxSSLSocketClient socket(MyString("%s", TrustFile().c_str()));
        socket.SetTimeout(5000);
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
        if (tls) {
            ASSERT_EQ(socket.ConnectSSL(), wxSSLSocketClient::SSL_COMPLETED);
        }
        socket.SetTimeout(300);
        char buffer[4];
        const auto start = std::chrono::steady_clock::now();
        socket.Read(buffer, sizeof buffer);
        const long long elapsed = ElapsedMilliseconds(start);
        EXPECT_EQ(socket.LastCount(), 0u);
        EXPECT_EQ(socket.LastError(), wxSSLSocketClient::SOCKET_TIMEDOUT);
        EXPECT_GE(elapsed, 290);
        EXPECT_LT(elapsed, 3000);
        socket.Close();
        EXPECT_EQ(peer.Finish(), "");
    }
}

// A TLS read that fails, because the peer ended TLS or dropped the connection, counts 0 even
// after a read that moved bytes, and reports the connection lost.
TEST(SocketTlsRead, FailedReadCountsNothing)
{
    for (bool closeNotify : {true, false}) {
        SCOPED_TRACE(closeNotify ? "close notification" : "dropped");
        ServerContext context = MakeServerContext(Trusted());
        Peer peer([&](ServerConnection& connection) {
            if (!connection.AcceptTls(context.get()))
                throw ServerError("handshake");
            connection.WriteBytes("12345");
            if (closeNotify)
                connection.SendCloseNotify();
            connection.Close();
        });
        wxSSLSocketClient socket(MyString("%s", TrustFile().c_str()));
        socket.SetTimeout(5000);
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
        ASSERT_EQ(socket.ConnectSSL(), wxSSLSocketClient::SSL_COMPLETED);
        char buffer[8];
        socket.Read(buffer, 5);
        ASSERT_EQ(socket.LastCount(), 5u);
        socket.Read(buffer, 8);
        EXPECT_EQ(socket.LastCount(), 0u);
        EXPECT_EQ(socket.LastReadCount(), 0u);
        EXPECT_EQ(socket.LastError(), wxSSLSocketClient::SOCKET_LOST);
        EXPECT_EQ(peer.Finish(), "");
    }
}

}  // namespace
