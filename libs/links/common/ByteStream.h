// A byte transport under a link: a socket, and later a serial line or a USB device. The read
// and write rules every link keeps (StreamRead.h) are written once over this interface, and
// tests put a scripted stream in its place.
#pragma once

#include <cstddef>
#include <cstdint>

class TByteStream {
public:
    virtual ~TByteStream() = default;

    // Sends every byte, waiting for the peer as long as it takes; false on any error.
    virtual bool SendAll(const uint8_t* data, size_t size) = 0;
    // Waits until a receive would not block (bytes, the end of the stream or an error wait) or
    // timeoutMs passed: 1 ready, 0 time-out, -1 failure (errno; EINTR when a signal came).
    virtual int WaitReadable(int timeoutMs) = 0;
    // One receive of at most size bytes that does not wait: the count, 0 at the end of the
    // stream, -1 with errno EAGAIN when nothing waits, -1 with another errno on failure.
    virtual long ReceiveNow(uint8_t* data, size_t size) = 0;
};
