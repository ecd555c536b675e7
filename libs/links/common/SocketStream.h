// A connected stream socket as a byte stream. It does not own the socket.
#pragma once

#include "libs/links/common/ByteStream.h"

class TSocketStream final : public TByteStream {
public:
    explicit TSocketStream(int socket) : fd(socket) {}

    long SendNow(const uint8_t* data, size_t size) override;
    int WaitWritable(int timeoutMs) override;
    int WaitReadable(int timeoutMs) override;
    long ReceiveNow(uint8_t* data, size_t size) override;

private:
    // Waits for the poll events within timeoutMs: 1, 0 or -1 as the waits of TByteStream.
    int Wait(short events, int timeoutMs);

    int fd;
};
