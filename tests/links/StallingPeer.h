// A loopback peer that stops reading: it accepts connections on 127.0.0.1 one after another and,
// for each, either stalls at once or first relays the bytes between the client and an upstream
// server (an instrument behind a device server) until the upstream has sent a given number of
// bytes. Stalled, it never reads the client again and sends it Telnet option requests without
// end (IAC DO ECHO, which a client refuses each time it is asked), until the client goes, the
// hold time ends or the peer is destroyed. Its receive buffer is small, so the client's answers
// soon find no room. Its thread owns the sockets; what a test reads is atomic.
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "links/LoopbackListener.h"

class TStallingPeer {
public:
    using TClock = std::chrono::steady_clock;

    // upstreamPort 0: every connection stalls at once. Otherwise each is relayed to
    // 127.0.0.1:upstreamPort until stallAfter bytes came from upstream (0: never stalls).
    explicit TStallingPeer(uint16_t upstreamPort = 0, size_t stallAfter = 0, int holdMs = 60000)
        : upstreamPort(upstreamPort), stallAfter(stallAfter), holdMs(holdMs) {
        // A small window for every connection, filled quickly.
        listenFd = ListenOnLoopback(port, 8, 4096);
        thread = std::thread([this] { Run(); });
    }
    ~TStallingPeer() {
        stopping = true;
        thread.join();
        ::close(listenFd);
    }
    TStallingPeer(const TStallingPeer&) = delete;
    TStallingPeer& operator=(const TStallingPeer&) = delete;

    uint16_t Port() const { return port; }
    int Connections() const { return connections; }
    // Connections that reached the stall.
    int Stalls() const { return stalls; }
    // Option requests sent to stalled clients that found room.
    long Requests() const { return requests; }

private:
    static constexpr uint8_t kDoEcho[3] = {0xFF, 0xFD, 0x01};

    void Run() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++connections;
            if (upstreamPort == 0 || Relay(client)) Stall(client);
            ::close(client);
        }
    }

    // Relays until the upstream sent stallAfter bytes (true) or either side went (false).
    bool Relay(int client) {
        int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(upstreamPort);
        if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(up);
            return false;
        }
        size_t fromUpstream = 0;
        bool stall = false;
        uint8_t buffer[4096];
        while (!stopping && !stall) {
            pollfd fds[2] = {{client, POLLIN, 0}, {up, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) continue;
            bool gone = false;
            for (int i = 0; i < 2 && !gone && !stall; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = fds[i].fd, to = i == 0 ? up : client;
                // From upstream, no more than the stall leaves: the rest never reaches the client.
                size_t want = sizeof buffer;
                if (i == 1 && stallAfter > 0) want = std::min(want, stallAfter - fromUpstream);
                ssize_t n = ::recv(from, buffer, want, 0);
                if (n <= 0 || !SendWhole(to, buffer, size_t(n))) {
                    gone = true;
                    break;
                }
                if (i == 1) fromUpstream += size_t(n);
                stall = stallAfter > 0 && fromUpstream >= stallAfter;
            }
            if (gone) break;
        }
        ::close(up);
        return stall;
    }

    void Stall(int client) {
        ++stalls;
        const TClock::time_point until = TClock::now() + std::chrono::milliseconds(holdMs);
        std::vector<uint8_t> wire(3 * 1024);
        for (size_t i = 0; i < wire.size(); ++i) wire[i] = kDoEcho[i % 3];
        size_t at = 0; // where in the requests the next send begins, so none is cut
        while (!stopping && TClock::now() < until) {
            pollfd p{client, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) return;
            ssize_t n = ::send(client, wire.data() + at, wire.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) return; // the client went
            at = (at + size_t(n)) % 3;
            requests += n / 3;
        }
    }

    static bool SendWhole(int fd, const uint8_t* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    const uint16_t upstreamPort;
    const size_t stallAfter;
    const int holdMs;
    int listenFd = -1;
    uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::atomic<int> stalls{0};
    std::atomic<long> requests{0};
};
