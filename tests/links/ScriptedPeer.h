// A loopback peer whose bytes a test scripts: it accepts one connection on 127.0.0.1, sends its
// greeting, then sends what the test gives it when it is due (each send one TCP segment, as far as
// the loopback keeps them apart) and records every byte the other side sends. Its thread owns the
// connection; what the test reads is guarded.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "links/LoopbackListener.h"

class TScriptedPeer {
public:
    using TClock = std::chrono::steady_clock;

    explicit TScriptedPeer(std::vector<uint8_t> greeting = {}) : greeting(std::move(greeting)) {
        listenFd = ListenOnLoopback(port, 1);
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread = std::thread([this] { Run(); });
    }
    ~TScriptedPeer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        Wake();
        thread.join();
        ::close(listenFd);
        ::close(wakeFd);
    }
    TScriptedPeer(const TScriptedPeer&) = delete;
    TScriptedPeer& operator=(const TScriptedPeer&) = delete;

    uint16_t Port() const { return port; }

    // Sends the bytes afterMs from now (after what was given before).
    void Send(std::vector<uint8_t> bytes, int afterMs = 0) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            script.push_back({std::move(bytes), TClock::now() + std::chrono::milliseconds(afterMs)});
        }
        Wake();
    }
    // Closes the connection (the other side sees the peer go).
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closeNow = true;
        }
        Wake();
    }
    // Every byte received so far.
    std::vector<uint8_t> Received() const {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    // Waits up to timeoutMs for at least n bytes received; true when they came.
    bool WaitForReceived(size_t n, int timeoutMs) const {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received.size() >= n; });
    }
    // Waits up to timeoutMs until everything given to Send went out.
    bool WaitForSent(int timeoutMs) const {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return script.empty(); });
    }

private:
    struct TSegment {
        std::vector<uint8_t> bytes;
        TClock::time_point due;
    };

    void Wake() {
        uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    }

    void Run() {
        int fd = -1;
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                if (closeNow && fd >= 0) {
                    ::close(fd);
                    fd = -2; // closed for good
                }
                if (fd >= 0) {
                    while (!script.empty() && TClock::now() >= script.front().due) {
                        const std::vector<uint8_t>& b = script.front().bytes;
                        size_t sent = 0;
                        while (sent < b.size()) {
                            ssize_t n = ::send(fd, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
                            if (n <= 0) break;
                            sent += size_t(n);
                        }
                        script.pop_front();
                    }
                    if (!script.empty())
                        timeout = int(std::max<long long>(
                            1,
                            std::chrono::ceil<std::chrono::milliseconds>(script.front().due - TClock::now()).count()));
                }
            }
            changed.notify_all();
            pollfd fds[2] = {{wakeFd, POLLIN, 0}, {fd >= 0 ? fd : (fd == -1 ? listenFd : -1), POLLIN, 0}};
            if (::poll(fds, 2, timeout) < 0) continue;
            if (fds[0].revents & POLLIN) {
                uint64_t v;
                (void)!::read(wakeFd, &v, sizeof v);
            }
            if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fd == -1) {
                fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                if (!greeting.empty()) ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
                continue;
            }
            uint8_t buf[65536];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            std::lock_guard<std::mutex> lock(mutex);
            if (n > 0) {
                received.insert(received.end(), buf, buf + n);
            } else {
                ::close(fd);
                fd = -2; // the other side went
            }
        }
        if (fd >= 0) ::close(fd);
    }

    std::vector<uint8_t> greeting;
    int listenFd = -1, wakeFd = -1;
    uint16_t port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<TSegment> script;
    std::vector<uint8_t> received;
    bool stopping = false;
    bool closeNow = false;
};
