// The simulated instrument behind a loopback TCP port: a listener on 127.0.0.1 (port 0 picks a
// free one) served by the simulator's server engine (SimServer.h), a fresh instrument and front
// end for each connection.
#pragma once

#include "sim/SimServer.h"

class TSimTcpServer : public TSimServer {
public:
    using TSimServer::TSimServer;

    // Listens on 127.0.0.1:port and starts serving; false when the port cannot be had.
    bool Start(uint16_t port = 0);
    // The port listened on (valid after Start).
    uint16_t Port() const { return port; }

private:
    uint16_t port = 0;
};
