// A serial device as the COM link's port: termios raw transfer, an exclusive open (no controlling
// terminal, TIOCEXCL and an advisory lock, so a second open is refused also for root), the modem
// lines through TIOCMGET/TIOCMSET, and reads and writes driven by poll on a non-blocking
// descriptor (no VMIN/VTIME waits).
#pragma once

#include <termios.h>

#include "libs/links/kalocom/SerialPort.h"

class TTermiosPort final : public TSerialPort {
public:
    TTermiosPort() = default;
    ~TTermiosPort() override { Close(); }
    TTermiosPort(const TTermiosPort&) = delete;
    TTermiosPort& operator=(const TTermiosPort&) = delete;

    int Open(const std::string& path) override;
    void Close() override;
    bool ReadSettings(TLineSettings& settings) override;
    bool WriteSettings(const TLineSettings& settings) override;
    // A device without modem lines (a pseudo-terminal, an adapter that has none) refuses the
    // modem-line calls as no terminal of that kind; that is taken as done and remembered.
    bool SetModemLines(bool rts, bool dtr) override;
    // A signal only repeats the wait; a hang-up (an adapter pulled out) ends the read at once.
    long Read(uint8_t* data, size_t size, int intervalMs, int totalMs) override;
    long Write(const uint8_t* data, size_t size, int timeoutMs) override;
    void Sleep(int milliseconds) override;
    void Beep() override {}

    // True once the device turned out to have no modem lines.
    bool NoModemLines() const { return noModemLines; }

private:
    int fd = -1;
    bool noModemLines = false;
};

// The speed of a baud rate as termios names it (B9600 for 9600, ...); B0 for a rate it has no
// name for.
speed_t StandardSpeed(int32_t baud);
// The baud rate of a termios speed name; 0 for one that names no rate.
int32_t BaudOfSpeed(speed_t speed);
