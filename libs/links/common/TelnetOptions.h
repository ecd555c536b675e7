// The link's side of Telnet option negotiation with a serial device server: it agrees to BINARY
// and COM-PORT-OPTION in both directions and refuses every other option. Each option keeps its
// state on either side, so a request is answered only when it changes that state: the link never
// answers a confirmation of its own answer, and two ends cannot keep answering each other.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

class TTelnetOptions {
public:
    // The server's WILL, WONT, DO or DONT for an option: the link's answer (IAC verb option)
    // in answer and its length, 3, or 0 when nothing is to be answered.
    size_t Answer(uint8_t verb, uint8_t option, uint8_t (&answer)[3]);
    // Options in force: on the server's side (it WILL), on the link's side (the link WILL).
    bool ServerUses(uint8_t option) const { return server[option]; }
    bool LinkUses(uint8_t option) const { return link[option]; }

    static bool Agreeable(uint8_t option);

private:
    std::bitset<256> server, link;
};
