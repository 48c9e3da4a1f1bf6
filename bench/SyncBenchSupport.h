#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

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
