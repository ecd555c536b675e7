// The engine of the simulator's servers: connections served by one thread of their own, with a
// fresh instrument and front end for each. Connections come from a listening socket (the loopback
// TCP server, SimTcpServer.h) or are handed over already open (the master side of a
// pseudo-terminal, SimPtyServer.h). The front end is the plain TCP one unless the server is given
// another (the device-server front end plugs in there). What the tests look at (connections,
// logs, instruments, front ends) is guarded by the server's lock; the descriptors belong to the
// server thread alone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/SimFrontEnd.h"
#include "sim/SimInstrument.h"

class TSimServer {
public:
    // Called for every new instrument before its first byte: adds commands, sets state.
    using TInstrumentSetup = std::function<void(TSimInstrument& instrument, int connection)>;
    using TFrontEndFactory = std::function<std::unique_ptr<TSimFrontEnd>()>;
    // Called under the server's lock when a connection opens and when it ends.
    using TConnectionHook = std::function<void(int connection, bool opened, const TSimInstrument& instrument)>;

    explicit TSimServer(TSimConfig config = {}, TInstrumentSetup setup = {}, TFrontEndFactory frontEnd = {});
    virtual ~TSimServer();
    TSimServer(const TSimServer&) = delete;
    TSimServer& operator=(const TSimServer&) = delete;

    void SetConnectionHook(TConnectionHook hook);
    // Drops every connection, closes the listener and ends the thread. Safe to call again.
    void Stop();

    // Connections accepted so far; each keeps its number (from 0) and its instrument after it
    // ended.
    int Connections() const;
    bool IsOpen(int connection) const;
    // Every byte the connection's instrument received; empty for an unknown connection.
    std::vector<uint8_t> Log(int connection) const;
    // Runs fn on the connection's instrument under the server's lock; false for an unknown one.
    bool WithInstrument(int connection, const std::function<void(TSimInstrument&)>& fn);
    // Runs fn on the connection's front end under the server's lock; false for an unknown one.
    bool WithFrontEnd(int connection, const std::function<void(TSimFrontEnd&)>& fn);
    // Wait up to timeoutMs for: count connections; a log of at least size bytes; a connection
    // that ended. True when it happened.
    bool WaitForConnections(int count, int timeoutMs) const;
    bool WaitForLog(int connection, size_t size, int timeoutMs) const;
    bool WaitForEnd(int connection, int timeoutMs) const;

protected:
    // Starts the thread. It accepts connections on listenFd when that is not -1, and serves fd as
    // a connection when that is not -1; both are the server's from now on (also when it fails).
    // False when the thread runs already.
    bool Serve(int listenFd, int fd);

    const TSimConfig config;

private:
    using TClock = std::chrono::steady_clock;
    struct TConnection;

    void Run();
    void Accept();
    // A new connection on fd (non-blocking), with its instrument and front end.
    void AddConnection(int fd);
    void ReadFrom(TConnection& c);
    void SendTo(TConnection& c);
    void Queue(TConnection& c, TSimOutput&& out);
    void End(TConnection& c);
    bool WaitUntil(int timeoutMs, const std::function<bool()>& done) const;

    const TInstrumentSetup setup;
    const TFrontEndFactory frontEnd;
    TConnectionHook hook;

    int listenFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::vector<uint8_t> buffer; // receive scratch of the server thread

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::unique_ptr<TConnection>> connections;
};
