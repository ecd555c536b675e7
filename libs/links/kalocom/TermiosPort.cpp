#include "libs/links/kalocom/TermiosPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "libs/links/common/Deadline.h"
#include "libs/links/kalocom/CustomSpeed.h"

namespace {

struct TSpeedName {
    int32_t baud;
    speed_t speed;
};

constexpr TSpeedName kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// A modem-line call refused because the device has no such lines (a pseudo-terminal refuses
// them as no terminal of that kind).
bool NoSuchLines(int error) { return error == ENOTTY || error == EINVAL; }

tcflag_t SizeFlag(uint8_t bits) {
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

uint8_t SizeBits(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

int MillisecondsLeft(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

} // namespace

speed_t StandardSpeed(int32_t baud) {
    for (const TSpeedName& s : kSpeeds)
        if (s.baud == baud) return s.speed;
    return B0;
}

int32_t BaudOfSpeed(speed_t speed) {
    for (const TSpeedName& s : kSpeeds)
        if (s.speed == speed) return s.baud;
    return 0;
}

int TTermiosPort::Open(const std::string& path) {
    Close();
    // No controlling terminal; non-blocking, so neither the open nor a transfer waits for the
    // line: poll does the waiting.
    int d = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d < 0) return -1;
    // The advisory lock refuses a second open also to root, whom TIOCEXCL lets through.
    if (::flock(d, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(d);
        errno = error == EWOULDBLOCK ? EBUSY : error;
        return -1;
    }
    // Further opens of the terminal by other programs fail while it is open here; a device that
    // is no terminal fails when its settings are read.
    (void)::ioctl(d, TIOCEXCL);
    fd = d;
    noModemLines = false;
    return fd;
}

void TTermiosPort::Close() {
    if (fd < 0) return;
    // The terminal may outlive this descriptor (another holds it open): leave it open to others.
    (void)::ioctl(fd, TIOCNXCL);
    ::close(fd);
    fd = -1;
}

bool TTermiosPort::ReadSettings(TLineSettings& s) {
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) return false;
    speed_t speed = cfgetospeed(&t);
    s.BaudRate = BaudOfSpeed(speed);
    if (s.BaudRate == 0) s.BaudRate = ReadCustomSpeed(fd);
    s.ByteSize = SizeBits(t.c_cflag);
    s.Parity = !(t.c_cflag & PARENB)  ? TLineSettings::NoParity
               : (t.c_cflag & PARODD) ? TLineSettings::OddParity
                                      : TLineSettings::EvenParity;
    s.StopBits = (t.c_cflag & CSTOPB) ? TLineSettings::TwoStopBits : TLineSettings::OneStopBit;
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) == 0) {
        s.RtsOn = bits & TIOCM_RTS;
        s.DtrOn = bits & TIOCM_DTR;
    } else if (NoSuchLines(errno)) {
        noModemLines = true;
        s.RtsOn = s.DtrOn = false;
    } else {
        return false;
    }
    return true;
}

bool TTermiosPort::WriteSettings(const TLineSettings& s) {
    termios t{};
    if (fd < 0 || s.BaudRate <= 0 || ::tcgetattr(fd, &t) != 0) return false;
    // Raw: no line editing, echo, signals, CR/LF translation or output processing; 8 bits pass.
    ::cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= SizeFlag(s.ByteSize) | CLOCAL | CREAD;
    if (s.Parity != TLineSettings::NoParity) t.c_cflag |= PARENB;
    if (s.Parity == TLineSettings::OddParity) t.c_cflag |= PARODD;
    if (s.StopBits == TLineSettings::TwoStopBits) t.c_cflag |= CSTOPB;
    // Reads never wait inside the driver: poll waits, with the link's deadlines.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = StandardSpeed(s.BaudRate);
    if (speed != B0 && (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)) return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
    if (speed == B0 && !SetCustomSpeed(fd, s.BaudRate)) return false;
    // tcsetattr succeeds when any of the changes was made: check the ones that matter.
    termios now{};
    if (::tcgetattr(fd, &now) != 0) return false;
    const tcflag_t frame = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
    if ((now.c_cflag & frame) != (t.c_cflag & frame) || (now.c_lflag & (ICANON | ECHO)) != 0 ||
        (now.c_iflag & (IXON | IXOFF)) != 0)
        return false;
    return speed == B0 || cfgetospeed(&now) == speed;
}

bool TTermiosPort::SetModemLines(bool rts, bool dtr) {
    if (fd < 0) return false;
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0) {
        if (!NoSuchLines(errno)) return false;
        noModemLines = true;
        return true;
    }
    bits = rts ? bits | TIOCM_RTS : bits & ~TIOCM_RTS;
    bits = dtr ? bits | TIOCM_DTR : bits & ~TIOCM_DTR;
    if (::ioctl(fd, TIOCMSET, &bits) == 0) return true;
    if (!NoSuchLines(errno)) return false;
    noModemLines = true;
    return true;
}

long TTermiosPort::Read(uint8_t* data, size_t size, int intervalMs, int totalMs) {
    if (fd < 0) return -1;
    using TClock = std::chrono::steady_clock;
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(std::max(totalMs, 0));
    TClock::time_point lastByte{};
    bool hungUp = false;
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n > 0) {
            got += size_t(n);
            lastByte = TClock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // In raw mode without VMIN/VTIME an empty read gives 0 or EAGAIN: nothing waits now.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // Nothing left after the line hung up: the read ends at once.
        if (hungUp) return -1;
        // The total time-out runs from the call, the interval time-out from the last byte.
        TClock::time_point until = end;
        if (got > 0) until = std::min(until, lastByte + std::chrono::milliseconds(std::max(intervalMs, 0)));
        int left = MillisecondsLeft(until);
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return -1;
        // Input that still waits is read first.
        if (p.revents & POLLHUP) hungUp = true;
    }
    return long(got);
}

long TTermiosPort::Write(const uint8_t* data, size_t size, int timeoutMs) {
    if (fd < 0) return -1;
    if (size == 0) return ::write(fd, data, 0) < 0 ? -1 : 0;
    TDeadline stall(timeoutMs);
    for (;;) {
        ssize_t n = ::write(fd, data, size);
        if (n > 0) return long(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // No room: wait for it while the stall time lasts.
        int left = stall.RemainingMs();
        if (left <= 0) return 0;
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    }
}

void TTermiosPort::Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
