// The plain TCP link of kalotcp: the bytes of the instrument protocol go over the connection as
// they are (the instrument's own network port, or a converter that passes them through).
#pragma once

#include "libs/links/common/TcpBase.h"

class TTCP final : public TTcpBase {
public:
    // Connects; 0 when connected, else Error 1 (a name that did not resolve, a port outside
    // 1..65535, a refused connection, or none within the connect time-out).
    int Open() override;
    // The wake-up handshake: 11 12 13 14 15 11 answered with 06, a pause of 300 ms, 10 09 08 07
    // 06 10 answered with 06, a pause of 800 ms. 1 when the instrument answered both; else
    // Error 3 and 0. Answer bytes left over from an aborted exchange are thrown away first.
    int Wake() override;
    // Every byte or nothing: length when all were sent, 0 on any error (also a closed peer) and
    // when the peer took nothing for the send time-out; such a failure fails the link (TcpBase.h).
    int Write(const void* buffer, int length) override;
    // A positive count: count when all count bytes came within the receive time-out of the
    // call (or the shorter Timeout a user set), else 0. A negative count: the bytes of the
    // first chunk, at most -count, 0 when none came. A count of 0 reads nothing and gives 0.
    int Read(void* buffer, int count) override;
};
