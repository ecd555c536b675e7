// The serial port under the COM link, behind an interface a test can replace: the termios port
// (TermiosPort.h) in the driver, a recording fake in the tests (a pseudo-terminal has no RTS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The line settings of a port: what the link reads from a port and writes back.
struct TLineSettings {
    enum : uint8_t { NoParity = 0, OddParity = 1, EvenParity = 2 };
    enum : uint8_t { OneStopBit = 0, TwoStopBits = 2 };

    int32_t BaudRate = 0;
    uint8_t ByteSize = 8; // 5 to 8 data bits
    uint8_t Parity = NoParity;
    uint8_t StopBits = OneStopBit;
    bool RtsOn = false; // the modem lines as the settings hold them
    bool DtrOn = false;
};

class TSerialPort {
public:
    virtual ~TSerialPort() = default;

    // Opens the device for this program alone (no other program, and no second open here, gets
    // it while it is open): the descriptor, or -1 with errno (EBUSY when another holds it).
    virtual int Open(const std::string& path) = 0;
    // Closes the device when it is open.
    virtual void Close() = 0;
    // The port's current settings, the modem lines included; false when they cannot be read.
    virtual bool ReadSettings(TLineSettings& settings) = 0;
    // Raw 8-bit transfer at the record's speed, data bits, parity and stop bits: no line editing,
    // echo or character translation, the receiver on, modem control lines ignored, no software or
    // hardware flow control. False when the port does not take them.
    virtual bool WriteSettings(const TLineSettings& settings) = 0;
    // Sets the RTS and DTR lines; false when the port refused. A port without modem lines takes
    // it as done.
    virtual bool SetModemLines(bool rts, bool dtr) = 0;
    // Reads up to size bytes: returns when all came, when intervalMs pass between two bytes
    // after the first, or when totalMs passed since the call. The count (0 when none came), or -1
    // when the port failed or hung up.
    virtual long Read(uint8_t* data, size_t size, int intervalMs, int totalMs) = 0;
    // One write of up to size bytes, waiting for room at most timeoutMs: the count written (size
    // 0 writes nothing and gives 0), 0 when no byte could go out in that time, -1 when the port
    // failed or hung up.
    virtual long Write(const uint8_t* data, size_t size, int timeoutMs) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // The beep of a wake-up; a library sounds nothing itself, so the termios port's does nothing.
    virtual void Beep() = 0;
};
