// A byte transport under a link: a socket, and later a serial line or a USB device. The read
// and send rules every link keeps (StreamRead.h, StreamSend.h) are written once over this
// interface, and tests put a scripted stream in its place.
#pragma once

#include <cstddef>
#include <cstdint>

class TByteStream {
public:
    virtual ~TByteStream() = default;

    // One send of at most size bytes that does not wait: the count that went out, -1 with errno
    // EAGAIN when there is no room now, -1 with another errno on failure (a peer that closed
    // too; no signal is raised).
    virtual long SendNow(const uint8_t* data, size_t size) = 0;
    // Waits until a send would not block (room, or an error waits) or timeoutMs passed: 1 ready,
    // 0 time-out, -1 failure (errno; EINTR when a signal came).
    virtual int WaitWritable(int timeoutMs) = 0;
    // Waits until a receive would not block (bytes, the end of the stream or an error wait) or
    // timeoutMs passed: 1 ready, 0 time-out, -1 failure (errno; EINTR when a signal came).
    virtual int WaitReadable(int timeoutMs) = 0;
    // One receive of at most size bytes that does not wait: the count, 0 at the end of the
    // stream, -1 with errno EAGAIN when nothing waits, -1 with another errno on failure.
    virtual long ReceiveNow(uint8_t* data, size_t size) = 0;
};
