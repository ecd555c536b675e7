// The link object: a byte channel to one instrument behind a transport (serial port, TCP, a
// serial device server, USB). A link driver derives its transport class from TPort and
// overrides what the transport needs; the program and Korvane use a link only through these
// operations, in this slot order, so every driver is interchangeable.
//
// A link object is made by a driver's _Connect and deleted by the program through the virtual
// destructor while that driver is still loaded.
#pragma once

#include <cstdint>

class TPort {
public:
    // No name, speed 9600, time-out 300 ms, Flags 0, Error 0.
    TPort() = default;
    TPort(const TPort&) = delete;
    TPort& operator=(const TPort&) = delete;

    // The slot order below is the interface between a driver, the program, Korvane and the
    // utility modules: never reorder, insert or remove a virtual operation.

    // Frees Name.
    virtual ~TPort();
    // Frees the old Name, keeps a copy of name (null gives no name), stores speed and time-out.
    virtual void Setup(const char* name, int speed, int timeout);
    // 0 when the link is open, else the error code (also stored in Error).
    virtual int Open();
    virtual void Close();
    // Nonzero when the instrument is ready to receive a command, 0 when it did not answer.
    virtual int Wake();
    virtual int ReservedA();
    // Sends the low 8 bits of b through Write.
    virtual int WriteByte(int b);
    // Sends value through Write, the high byte first.
    virtual int WriteWordBE(uint16_t value);
    virtual void ReservedB();
    // Nonzero on success, 0 on failure.
    virtual int Write(const void* buffer, int length);
    // True when Read of one byte returned nonzero; the target is written only then.
    virtual bool ReadByte(uint8_t* b);
    // Two bytes, the first received is the low byte; the target is written only on success.
    virtual bool ReadWord(uint16_t* w);
    // Two bytes, the first received is the high byte; the target is written only on success.
    virtual bool ReadWordBE(uint16_t* w);
    // Positive length: nonzero when the read succeeded, 0 when nothing arrived in time.
    // Negative length: the number of bytes the first arriving chunk brought (at most -length),
    // 0 when none came.
    virtual int Read(void* buffer, int length);
    // Waits the given milliseconds (the base class does not wait).
    virtual void Delay(uint16_t milliseconds);
    virtual int GetSpeed();
    // The largest transfer of one block download; 0 lets Korvane use 64, negative: no splitting.
    virtual int MaxBlock();
    virtual int ReservedC();
    virtual int ReservedD();

    char* Name = nullptr;  // owned; null until Setup
    int32_t Speed = 9600;  // baud rate, or the TCP port
    int32_t Timeout = 300; // read time-out in ms
    uint8_t Flags = 0;     // never set by a driver
    int8_t Error = 0;      // last error of Open or Wake, in the driver's own numbering

    // A link is usable when both Flags and Error are 0.
    bool IsUsable() const { return Flags == 0 && Error == 0; }
};

static_assert(sizeof(TPort) == 32, "the link object's fields are shared by every library");
