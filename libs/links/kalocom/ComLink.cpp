/*
 * Runs the link over a serial port through a TSerialPort, a termios port by default. Open maps the
 * name to a device, sets 8 data bits, no parity and one stop bit at Speed, and drops RTS. Wake
 * drains old input and pulses RTS to reset the instrument. Writes go out in pieces under a
 * deadline from size and speed, and reads run under the interval and total time-outs of Timeouts.
 * A failed write marks the link failed, and Write, Read and Wake then refuse until the next Open.
 */
#include "libs/links/kalocom/ComLink.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <strings.h>

#include "libs/links/common/LinkTimeouts.h"
#include "libs/links/common/PieceWrite.h"
#include "libs/links/kalocom/TermiosPort.h"

TCom::TCom() : TCom(std::make_unique<TTermiosPort>()) {}

TCom::TCom(std::unique_ptr<TSerialPort> p) : port(std::move(p)) {}

TCom::~TCom() {
    if (Handle >= 0) port->Close();
}

std::string TCom::DevicePath(const char* name) {
    if (!name) return {};
    // The system's first four serial ports, whatever the case of the name.
    if (::strncasecmp(name, "COM", 3) == 0 && name[3] >= '1' && name[3] <= '4' && name[4] == '\0')
        return std::string("/dev/ttyS") + char(name[3] - 1);
    return name;
}

int TCom::Open() {
    if (!Name || !*Name) {
        Error = 4;
        return 4;
    }
    // Each Open restarts the read time-outs from the current Timeout and clears any failure left
    // from before.
    Timeouts = {Timeout, Timeout, Timeout, 0, 0};
    Error = 0;
    failed = false;
    if (Handle >= 0) port->Close();
    Handle = port->Open(DevicePath(Name));
    if (Handle < 0) {
        Handle = kInvalidHandle;
        Error = 1;
        return 1;
    }
    if (!port->ReadSettings(Config)) {
        Error = 2;
        return 2;
    }
    Config.BaudRate = Speed;
    Config.ByteSize = 8;
    Config.Parity = TLineSettings::NoParity;
    Config.StopBits = TLineSettings::OneStopBit;
    Config.RtsOn = false;
    if (!port->WriteSettings(Config) || !port->SetModemLines(Config.RtsOn, Config.DtrOn)) {
        Error = 3;
        return 3;
    }
    return 0;
}

int TCom::Wake() {
    if (failed) {
        Error = 3;
        return 0;
    }
    // What the instrument sent before the reset is thrown away, within bounds.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    uint8_t b = 0;
    // The drain stops at kDrainLimit bytes, at kDrainMs, or at the first read that brings nothing.
    for (size_t drained = 0; drained < kDrainLimit && std::chrono::steady_clock::now() < until; ++drained)
        if (!ReadByte(&b)) break;
    Config.DtrOn = false;
    Config.RtsOn = true;
    (void)port->SetModemLines(Config.RtsOn, Config.DtrOn);
    // RTS stays raised for 300 ms with DTR low, and only the call that lowers RTS again is
    // checked.
    port->Sleep(300);
    Config.RtsOn = false;
    if (!port->SetModemLines(Config.RtsOn, Config.DtrOn)) {
        Error = 3;
        return 0;
    }
    port->Sleep(SettleDelay);
    // The instrument may send a byte as it comes up; it is not part of any answer.
    (void)ReadByte(&b);
    if (BeepOnWake != 0) port->Beep();
    return 1;
}

int TCom::Write(const void* buffer, int length) {
    if (Handle < 0 || failed || length < 0 || (!buffer && length > 0)) return 0;
    const TDeadline deadline(SendTimeoutMs(WriteStallMs, size_t(length), Speed));
    // Each piece waits for room no longer than the stall time, and at least 1 ms, even when the
    // deadline leaves more.
    const int stallMs = std::max<int>(WriteStallMs, 1);
    const int done = WriteInPieces(buffer, length, deadline, [this, stallMs](const uint8_t* data, size_t size, int ms) {
        return port->Write(data, size, std::min(ms, stallMs));
    });
    if (!done) failed = true;
    return done;
}

int TCom::Read(void* buffer, int count) {
    // INT_MIN is refused because its negation overflows. A negative count reads whatever one
    // receive brings, up to -count bytes.
    if (!buffer || count == 0 || count == INT_MIN || Handle < 0 || failed) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (count < 0) {
        long n = ReadPort(out, size_t(-count));
        return n > 0 ? int(n) : 0;
    }
    size_t missing = size_t(count);
    long last = 0;
    while (missing > 0) {
        if (missing > 2) {
            if (ReadPort(out, 1) <= 0) return 0;
            ++out;
            --missing;
        }
        last = ReadPort(out, missing);
        if (last <= 0) return 0;
        size_t got = std::min(size_t(last), missing);
        out += got;
        missing -= got;
    }
    return int(last + 1);
}

void TCom::Delay(uint16_t milliseconds) { port->Sleep(milliseconds); }

long TCom::ReadPort(uint8_t* data, size_t size) {
    TComTimeouts t = Timeouts;
    if (Timeout > 0 && Timeout < t.ReadIntervalTimeout)
        t.ReadIntervalTimeout = t.ReadTotalTimeoutMultiplier = t.ReadTotalTimeoutConstant = Timeout;
    // Example: with a Timeout of 50 below the interval, all three become 50, and 10 bytes may take
    // 50 × 10 + 50 = 550 ms in all.
    long long total = (long long)t.ReadTotalTimeoutMultiplier * (long long)size + t.ReadTotalTimeoutConstant;
    total = std::clamp<long long>(total, 0, INT_MAX);
    return port->Read(data, size, t.ReadIntervalTimeout, int(total));
}
