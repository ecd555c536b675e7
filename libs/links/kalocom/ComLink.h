// The serial COM link of kalocom: the instrument on a serial port at the host's speed, 8 data
// bits, no parity, one stop bit, woken by a pulse on the RTS line.
//
// Port names: "COM1" to "COM4" are /dev/ttyS0 to /dev/ttyS3; any other name (an absolute device
// path such as /dev/ttyUSB0) is used as it is. Reads keep the time-out model of the port
// settings: a read ends when Timeout ms pass between two bytes or Timeout x (bytes asked + 1) ms
// pass in all. A user of the link may lower Timeout for reads that must not wait long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/abi/Port.h"
#include "libs/links/kalocom/SerialPort.h"

// The read and write time-outs of the port, in milliseconds.
struct TComTimeouts {
    int32_t ReadIntervalTimeout = 0;         // between two bytes of one read
    int32_t ReadTotalTimeoutMultiplier = 0;  // per byte asked
    int32_t ReadTotalTimeoutConstant = 0;    // added once per read
    int32_t WriteTotalTimeoutMultiplier = 0; // 0 and 0: no write time-out
    int32_t WriteTotalTimeoutConstant = 0;
};

class TCom final : public TPort {
public:
    static constexpr int kNoHandle = -1;      // after construction
    static constexpr int kInvalidHandle = -2; // after a failed open
    // Wake throws away what waits before the pulse, at most this much or for this long: an
    // instrument that keeps sending cannot hold the wake-up.
    static constexpr size_t kDrainLimit = 64 * 1024;
    static constexpr int kDrainMs = 2000;
    // A write that makes no progress for this long fails, so a wedged adapter cannot hold the
    // thread that writes.
    static constexpr int kWriteStallMs = 5000;

    // On the termios port.
    TCom();
    // On the given port (tests).
    explicit TCom(std::unique_ptr<TSerialPort> port);
    // Closes the port when it is open.
    ~TCom() override;

    // 4 without a name; 1 when the port does not open or another holds it; 2 when its settings
    // cannot be read; 3 when they cannot be written (the port then stays open). 0 when open.
    int Open() override;
    // The wake-up: input drained, RTS on with DTR off, 300 ms, RTS off, SettleDelay, one byte
    // read and thrown away, the beep when BeepOnWake is set. 1; 0 with Error 3 when RTS could
    // not be lowered or the link failed.
    int Wake() override;
    // Every byte: 1 when all went out; 0 when a write failed, made no progress for WriteStallMs,
    // or the bytes did not all go out within WriteStallMs plus the time they take on the line at
    // Speed. A length of 0 makes one write of 0 bytes and gives 1. A write that failed so fails
    // the link: from then on Read, Write and Wake fail at once (Wake with Error 3), so an
    // instrument or adapter that stopped taking bytes costs one stall, not one for each exchange
    // that follows. Only a new Open makes the link usable again.
    int Write(const void* buffer, int length) override;
    // A positive count: exactly count bytes (the first alone when more than 2 are asked, then
    // the rest); nonzero (the last read's count + 1) when all came, 0 when a read brought nothing
    // or the port failed. A negative count: one read of up to -count bytes, its count. 0 and
    // INT_MIN: 0.
    int Read(void* buffer, int count) override;
    void Delay(uint16_t milliseconds) override;

    // The device path of a port name.
    static std::string DevicePath(const char* name);

    TComTimeouts Timeouts;
    int Handle = kNoHandle; // the open port's descriptor
    int32_t SettleDelay = 800;
    uint16_t BeepOnWake = 400;
    TLineSettings Config; // the line settings Open and Wake read and write
    int32_t WriteStallMs = kWriteStallMs;

private:
    // One port read of up to size bytes with the time-outs of Timeouts; a Timeout that a user
    // lowered below the interval time-out Open set replaces all three read values for the read.
    long ReadPort(uint8_t* data, size_t size);

    std::unique_ptr<TSerialPort> port;
    bool failed = false; // a write did not go out: see Write
};
