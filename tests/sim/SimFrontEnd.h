// The layer between a connection and the simulated instrument: what a transport adds to the
// instrument's bytes (the plain TCP wake-up handshake, the Telnet and RFC 2217 layer of a serial
// device server, nothing on a serial line). A server makes one front end per connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/SimInstrument.h"

class TSimFrontEnd {
public:
    using TClock = std::chrono::steady_clock;

    virtual ~TSimFrontEnd() = default;
    // What goes over a new connection before anything came in.
    virtual TSimOutput Connected(TSimInstrument&) { return {}; }
    // Bytes that came over the connection; what goes back over it.
    virtual TSimOutput Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) = 0;
    // While bytes are held back (the front end waits to see whether they belong to its own
    // layer), the time at which Flush passes them on; nothing otherwise.
    virtual std::optional<TClock::time_point> HoldDeadline() const { return std::nullopt; }
    virtual TSimOutput Flush(TSimInstrument&) { return {}; }
};
