// A connected stream socket as a byte stream. It does not own the socket.
#pragma once

#include "libs/links/common/ByteStream.h"

class TSocketStream final : public TByteStream {
public:
    explicit TSocketStream(int socket) : fd(socket) {}

    // A peer that closed makes the send fail (no SIGPIPE); a signal only repeats the call.
    bool SendAll(const uint8_t* data, size_t size) override;
    int WaitReadable(int timeoutMs) override;
    long ReceiveNow(uint8_t* data, size_t size) override;

private:
    int fd;
};
