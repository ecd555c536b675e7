/*
 * Runs every connection of a simulated instrument on one poll thread. Serve starts Run, which
 * waits on a wake-up eventfd, the optional listener and each open connection, up to the nearest of
 * their deadlines. Bytes read go to the connection's front end under the lock. Its output chunks
 * are queued, and each is sent once its pause has passed, possibly over several writes.
 * Connections keep their place in the vector and are never removed, so an ended one's log stays
 * readable. Stop wakes the thread through the eventfd, joins it and ends what remains, and the
 * waits recheck whenever the condition variable is notified.
 */
#include "sim/SimServer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/SimPlainFrontEnd.h"

// One accepted connection. The socket, the queue and the times belong to the server thread;
// the instrument, the front end and `open` are touched under the server's lock.
struct TSimServer::TConnection {
    int fd = -1;
    bool socket = true; // else a terminal: read and write in place of recv and send
    bool open = true;
    std::unique_ptr<TSimInstrument> instrument;
    std::unique_ptr<TSimFrontEnd> frontEnd;
    std::deque<TSimChunk> queue; // answers waiting to go out
    // Bytes of the front chunk already written; a partial send resumes from here.
    size_t sentOfFront = 0;
    // Whether frontDue belongs to the present front chunk, so that a chunk's pause runs from when
    // it became the front.
    bool frontTimed = false;
    TClock::time_point frontDue; // the front chunk may go from then on
    // Set by a closing output: the connection ends once its queue has emptied.
    bool dropWhenSent = false;
    TClock::time_point nextRead; // a slow reader reads again from then on
};

namespace {

constexpr size_t kReceiveScratch = 64 * 1024;

// Rounds up so a wait never ends before t: 1.2 ms left gives 2. A past t gives 0, and the cap of
// 60000 keeps the result in an int.
int MillisecondsUntil(std::chrono::steady_clock::time_point t) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : int(std::min<long long>(left, 60000));
}

} // namespace

TSimServer::TSimServer(TSimConfig config, TInstrumentSetup setup, TFrontEndFactory frontEnd)
    : config(std::move(config)), setup(std::move(setup)), frontEnd(std::move(frontEnd)), buffer(kReceiveScratch) {}

TSimServer::~TSimServer() { Stop(); }

void TSimServer::SetConnectionHook(TConnectionHook h) {
    std::lock_guard<std::mutex> lock(mutex);
    hook = std::move(h);
}

bool TSimServer::Serve(int listen, int fd) {
    // The descriptors are the server's even when refused, so they are closed here.
    if (thread.joinable()) {
        for (int d : {listen, fd})
            if (d >= 0) ::close(d);
        return false;
    }
    listenFd = listen;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        if (fd >= 0) ::close(fd);
        // Stop closes the listener already stored in listenFd.
        Stop();
        return false;
    }
    // A handed-over descriptor is added before the thread starts, so the first poll already
    // includes it.
    if (fd >= 0) AddConnection(fd);
    stopping = false;
    thread = std::thread([this] { Run(); });
    return true;
}

void TSimServer::Stop() {
    // Set before the wake-up so that Run leaves its loop whether it sees the eventfd or the flag.
    stopping = true;
    if (thread.joinable()) {
        uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
        thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After the join no other thread touches the descriptors; End reports each connection
        // still open to the hook.
        for (auto& c : connections)
            if (c->fd >= 0) End(*c);
    }
    changed.notify_all();
    for (int* fd : {&listenFd, &wakeFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void TSimServer::Run() {
    std::vector<pollfd> fds;
    std::vector<TConnection*> polled;
    while (!stopping) {
        fds.clear();
        polled.clear();
        // The wake-up and listener always sit at fds[0] and fds[1]; poll ignores a listenFd of -1.
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        // -1 makes poll wait with no limit unless wakeAt lowers it to the nearest deadline.
        int timeout = -1;
        auto wakeAt = [&timeout](TClock::time_point t) {
            int ms = MillisecondsUntil(t);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        TClock::time_point now = TClock::now();
        for (auto& c : connections) {
            if (c->fd < 0) continue;
            short events = 0;
            // A slow reader is not polled for input until its pause ends, and the poll wakes when
            // it does.
            if (now >= c->nextRead)
                events |= POLLIN;
            else
                wakeAt(c->nextRead);
            if (!c->queue.empty()) {
                if (now >= c->frontDue)
                    events |= POLLOUT;
                else
                    wakeAt(c->frontDue);
            }
            if (auto hold = c->frontEnd->HoldDeadline()) wakeAt(*hold);
            // Entries with no events still go in, because poll reports hang-ups and errors
            // regardless.
            fds.push_back({c->fd, events, 0});
            // Accept below can grow the vector, but each TConnection stays at its address, so
            // these pointers stay valid.
            polled.push_back(c.get());
        }
        // An interrupted poll goes round again; any other failure ends the thread.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (stopping || (fds[0].revents & POLLIN)) break;
        if (fds[1].revents & POLLIN) Accept();
        for (size_t i = 0; i < polled.size(); ++i) {
            TConnection& c = *polled[i];
            // The offset of 2 skips the wake-up and listener entries.
            short got = fds[i + 2].revents;
            if (c.fd >= 0 && (got & (POLLIN | POLLHUP | POLLERR))) ReadFrom(c);
            if (c.fd >= 0) {
                auto hold = c.frontEnd->HoldDeadline();
                // Held bytes have timed out: the front end releases them under the lock, and the
                // queue, which only this thread uses, takes the output afterwards.
                if (hold && TClock::now() >= *hold) {
                    std::unique_lock<std::mutex> lock(mutex);
                    TSimOutput out = c.frontEnd->Flush(*c.instrument);
                    lock.unlock();
                    Queue(c, std::move(out));
                }
            }
            if (c.fd >= 0 && !c.queue.empty() && TClock::now() >= c.frontDue) SendTo(c);
            if (c.fd >= 0 && c.queue.empty() && c.dropWhenSent) {
                std::lock_guard<std::mutex> lock(mutex);
                End(c);
            }
        }
        // Lets every waiter recheck its condition after each round.
        changed.notify_all();
    }
}

void TSimServer::Accept() {
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Answers and their chunks go out when due, not held back for the peer's acknowledgement.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        AddConnection(fd);
    }
}

void TSimServer::AddConnection(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking, so a read or write never stalls the one thread serving every connection.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    auto c = std::make_unique<TConnection>();
    c->fd = fd;
    struct stat st {};
    c->socket = ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    c->instrument = std::make_unique<TSimInstrument>(config);
    c->frontEnd = frontEnd ? frontEnd() : std::make_unique<TSimPlainFrontEnd>();
    c->nextRead = TClock::now();
    std::unique_lock<std::mutex> lock(mutex);
    // The connection's number is its position, taken under the lock so it matches the entry pushed
    // below.
    int index = int(connections.size());
    // The first SilentConnections connections, counted from 0, get a silent instrument.
    c->instrument->Silent = index < config.Faults.SilentConnections;
    if (setup) setup(*c->instrument, index);
    TSimOutput greeting = c->frontEnd->Connected(*c->instrument);
    connections.push_back(std::move(c));
    if (hook) hook(index, true, *connections.back()->instrument);
    // Entries are never removed, so this reference stays good after unlocking.
    TConnection& added = *connections.back();
    lock.unlock();
    Queue(added, std::move(greeting));
}

void TSimServer::ReadFrom(TConnection& c) {
    size_t want = buffer.size();
    // With SlowReadBytes of 1, each read takes one byte and the next waits SlowReadPauseMs.
    if (config.Faults.SlowReadBytes > 0) want = std::min(want, config.Faults.SlowReadBytes);
    ssize_t n = c.socket ? ::recv(c.fd, buffer.data(), want, 0) : ::read(c.fd, buffer.data(), want);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    std::unique_lock<std::mutex> lock(mutex);
    // A count of 0 is the peer's close; a negative count is a failed read.
    if (n <= 0) {
        End(c); // the peer closed or the connection failed
        return;
    }
    TSimOutput out = c.frontEnd->Receive(*c.instrument, {buffer.data(), size_t(n)});
    lock.unlock();
    if (config.Faults.SlowReadBytes > 0)
        c.nextRead = TClock::now() + std::chrono::milliseconds(config.Faults.SlowReadPauseMs);
    Queue(c, std::move(out));
}

void TSimServer::Queue(TConnection& c, TSimOutput&& out) {
    for (TSimChunk& chunk : out.Chunks) c.queue.push_back(std::move(chunk));
    if (out.Close) c.dropWhenSent = true;
    if (!c.queue.empty() && !c.frontTimed) {
        // A PauseMs of 50 makes the chunk due 50 ms from now.
        c.frontDue = TClock::now() + std::chrono::milliseconds(c.queue.front().PauseMs);
        c.frontTimed = true;
    }
}

void TSimServer::SendTo(TConnection& c) {
    while (!c.queue.empty() && TClock::now() >= c.frontDue) {
        const std::vector<uint8_t>& bytes = c.queue.front().Bytes;
        // An empty chunk sends nothing; once its pause has passed it is popped.
        if (c.sentOfFront < bytes.size()) {
            const uint8_t* from = bytes.data() + c.sentOfFront;
            size_t size = bytes.size() - c.sentOfFront;
            // MSG_NOSIGNAL makes a write to a closed peer fail instead of raising SIGPIPE, and the
            // failure ends the connection.
            ssize_t n = c.socket ? ::send(c.fd, from, size, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(c.fd, from, size);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
                std::lock_guard<std::mutex> lock(mutex);
                End(c);
                return;
            }
            c.sentOfFront += size_t(n);
            // Only part was written: the rest goes out at the next POLLOUT.
            if (c.sentOfFront < bytes.size()) return;
        }
        c.queue.pop_front();
        c.sentOfFront = 0;
        c.frontTimed = false;
        if (!c.queue.empty()) {
            c.frontDue = TClock::now() + std::chrono::milliseconds(c.queue.front().PauseMs);
            c.frontTimed = true;
        }
    }
}

// Under the lock.
void TSimServer::End(TConnection& c) {
    // A second End on the same connection does nothing.
    if (c.fd < 0) return;
    ::close(c.fd);
    c.fd = -1;
    c.open = false;
    c.queue.clear();
    if (hook) {
        // The hook takes the connection's number, found by searching for its address.
        for (size_t i = 0; i < connections.size(); ++i)
            if (connections[i].get() == &c) hook(int(i), false, *c.instrument);
    }
}

int TSimServer::Connections() const {
    std::lock_guard<std::mutex> lock(mutex);
    return int(connections.size());
}

bool TSimServer::IsOpen(int connection) const {
    std::lock_guard<std::mutex> lock(mutex);
    return connection >= 0 && connection < int(connections.size()) && connections[size_t(connection)]->open;
}

std::vector<uint8_t> TSimServer::Log(int connection) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (connection < 0 || connection >= int(connections.size())) return {};
    return connections[size_t(connection)]->instrument->Log();
}

bool TSimServer::WithInstrument(int connection, const std::function<void(TSimInstrument&)>& fn) {
    std::lock_guard<std::mutex> lock(mutex);
    if (connection < 0 || connection >= int(connections.size())) return false;
    fn(*connections[size_t(connection)]->instrument);
    return true;
}

bool TSimServer::WithFrontEnd(int connection, const std::function<void(TSimFrontEnd&)>& fn) {
    std::lock_guard<std::mutex> lock(mutex);
    if (connection < 0 || connection >= int(connections.size())) return false;
    fn(*connections[size_t(connection)]->frontEnd);
    return true;
}

bool TSimServer::WaitUntil(int timeoutMs, const std::function<bool()>& done) const {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked first and under the lock; false means the time ran out with it
    // still unmet.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool TSimServer::WaitForConnections(int count, int timeoutMs) const {
    return WaitUntil(timeoutMs, [&] { return int(connections.size()) >= count; });
}

bool TSimServer::WaitForLog(int connection, size_t size, int timeoutMs) const {
    return WaitUntil(timeoutMs, [&] {
        // An unknown connection counts as not yet met, so the wait goes on until it is accepted.
        return connection >= 0 && connection < int(connections.size()) &&
               connections[size_t(connection)]->instrument->Log().size() >= size;
    });
}

bool TSimServer::WaitForEnd(int connection, int timeoutMs) const {
    return WaitUntil(timeoutMs, [&] {
        return connection >= 0 && connection < int(connections.size()) && !connections[size_t(connection)]->open;
    });
}
