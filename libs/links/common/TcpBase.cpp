/*
 * Gives the TCP links their connection. A name resolves to one IPv4 address, and a non-blocking
 * connect is bounded by the connect time-out and then made blocking. OpenConnection then sets the
 * socket options every Open needs. Each transfer wraps Socket in a fresh TSocketStream and hands
 * it to the stream read and send rules with their deadlines. A failed send marks the link failed
 * and shuts it down both ways, and every later transfer returns at once until OpenConnection
 * clears the mark.
 */
#include "libs/links/common/TcpBase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/common/StreamRead.h"
#include "libs/links/common/StreamSend.h"

namespace {

// Waits for a non-blocking connect to finish within the deadline; true when it succeeded.
bool FinishConnect(int fd, const TDeadline& deadline) {
    // Polls for writability, which marks the end of the connect whether it worked or not, then
    // reads SO_ERROR to tell success from refusal. An interrupted poll retries with what is left
    // of the deadline.
    for (;;) {
        int left = deadline.RemainingMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int n = ::poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
        return error == 0;
    }
}

} // namespace

TTcpBase::TTcpBase() { Speed = 115200; }

TTcpBase::~TTcpBase() { CloseSocket(); }

// The speed argument is taken as the TCP port, while Speed stays fixed at 115200 for the send
// deadlines.
void TTcpBase::Setup(const char* name, int speed, int) {
    Speed = 115200;
    TcpPort = speed;
    Address = Resolve(name);
}

void TTcpBase::Delay(uint16_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void TTcpBase::StartNet() { NetStarted = true; }

int32_t TTcpBase::Resolve(const char* name) {
    StartNet();
    if (!name || !*name) return kUnresolved;
    std::lock_guard<std::mutex> lock(LookupMutex);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only IPv4 stream addresses are asked for. The first result is taken and copied bit for bit,
    // so it stays in network byte order.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return kUnresolved;
    int32_t address = kUnresolved;
    if (found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in)) {
        in_addr a = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        std::memcpy(&address, &a.s_addr, sizeof address);
    }
    ::freeaddrinfo(found);
    return address;
}

int TTcpBase::ConnectTo(int32_t address, int port) {
    StartNet();
    if (port < 1 || port > 65535) return -1;
    // The deadline starts before the socket exists, so the whole connect counts against it.
    TDeadline deadline(LinkConnectTimeoutMs());
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    std::memcpy(&to.sin_addr.s_addr, &address, sizeof address);
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    // An EINTR also leaves the connect under way, so it is finished with a poll just as
    // EINPROGRESS is.
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) connected = FinishConnect(fd, deadline);
    // Blocking, as a descriptor the link hands on would be expected to be: the link's own reads
    // and sends never wait in the kernel, they poll with their deadlines.
    if (connected) {
        int flags = ::fcntl(fd, F_GETFL);
        connected = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (!connected) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TTcpBase::OpenConnection() {
    // Any earlier socket is closed first, so reopening does not leave it open.
    CloseSocket();
    failed = false;
    Timeout = LinkReceiveTimeoutMs();
    if (Address == kUnresolved) {
        Error = 1;
        return false;
    }
    Socket = ConnectTo(Address, TcpPort);
    if (Socket < 0) {
        Error = 1;
        return false;
    }
    // The protocol sends commands in small writes and waits for each answer: without this, a
    // command written in pieces waits for the peer's delayed acknowledgement (40 ms) each time.
    int on = 1;
    ::setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto limit = [this](int option, int ms) {
        // Example: 2500 ms becomes 2 s and 500000 microseconds.
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(Socket, SOL_SOCKET, option, &tv, sizeof tv);
    };
    limit(SO_RCVTIMEO, LinkReceiveTimeoutMs());
    limit(SO_SNDTIMEO, LinkSendTimeoutMs());
    return true;
}

// Example: a timeoutMs of 5000 with a Timeout of 200 waits 200 ms, and a Timeout of 0 gives 1 ms.
int TTcpBase::ReadTimeoutMs(int timeoutMs) const { return std::max(std::min(timeoutMs, int(Timeout)), 1); }

bool TTcpBase::SendAll(const void* data, size_t size) {
    if (failed) return false;
    TSocketStream stream = Stream();
    const int stallMs = LinkSendTimeoutMs();
    // Example: a stall of 10000 ms and 4096 bytes at 115200 bit/s give a deadline of 10356 ms.
    const TDeadline deadline(SendTimeoutMs(stallMs, size, Speed));
    if (::SendAll(stream, static_cast<const uint8_t*>(data), size, deadline, stallMs)) return true;
    FailLink();
    return false;
}

bool TTcpBase::ReceiveAll(void* data, size_t size, int timeoutMs, int pauseMs) {
    if (failed) return false;
    TSocketStream stream = Stream();
    // A receive that runs out of time leaves the link usable; only sends fail it.
    return ::ReceiveAll(stream, static_cast<uint8_t*>(data), size, TDeadline(timeoutMs), pauseMs);
}

size_t TTcpBase::ReceiveFirst(void* data, size_t size, int timeoutMs) {
    if (failed) return 0;
    TSocketStream stream = Stream();
    return ::ReceiveFirst(stream, static_cast<uint8_t*>(data), size, TDeadline(timeoutMs));
}

size_t TTcpBase::DiscardWaiting(size_t limit) {
    if (failed) return 0;
    TSocketStream stream = Stream();
    return ::DiscardWaiting(stream, limit);
}

void TTcpBase::FailLink() {
    failed = true;
    // The descriptor stays open (and so is not reused) until the link closes it.
    if (Socket >= 0) ::shutdown(Socket, SHUT_RDWR);
}

void TTcpBase::CloseSocket() {
    if (Socket < 0) return;
    ::shutdown(Socket, SHUT_WR);
    ::close(Socket);
    // Socket is reset so that the destructor and a later Open do not close the same descriptor
    // twice.
    Socket = -1;
}
