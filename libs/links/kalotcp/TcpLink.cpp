#include "libs/links/kalotcp/TcpLink.h"

#include <climits>
#include <cstring>

#include "libs/links/common/LinkTimeouts.h"

namespace {

constexpr uint8_t kAcknowledge = 0x06;
constexpr uint8_t kWakeFirst[6] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
constexpr uint8_t kWakeSecond[6] = {0x10, 0x09, 0x08, 0x07, 0x06, 0x10};
// What may be left from an aborted download: bounded, so a peer that never pauses cannot keep
// the wake-up draining.
constexpr size_t kStaleInputLimit = 64 * 1024;

} // namespace

int TTCP::Open() {
    if (!OpenConnection()) return Error;
    Error = 0;
    return 0;
}

int TTCP::Wake() {
    DiscardWaiting(kStaleInputLimit);
    auto step = [this](const uint8_t(&bytes)[6]) {
        std::memcpy(Command, bytes, sizeof bytes);
        return Write(Command, sizeof bytes) != 0 && Read(Command, 1) != 0 && Command[0] == kAcknowledge;
    };
    bool answered = step(kWakeFirst);
    if (answered) {
        Delay(300);
        answered = step(kWakeSecond);
    }
    if (!answered) {
        Error = 3;
        return 0;
    }
    Delay(800);
    return 1;
}

int TTCP::Write(const void* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    return SendAll(buffer, size_t(length)) ? length : 0;
}

int TTCP::Read(void* buffer, int count) {
    // INT_MIN has no positive counterpart: it asks for nothing that can be given.
    if (!buffer || count == 0 || count == INT_MIN) return 0;
    const int receiveMs = LinkReceiveTimeoutMs();
    const int waitMs = ReadTimeoutMs(receiveMs);
    if (count < 0) return int(ReceiveFirst(buffer, size_t(-count), waitMs));
    return ReceiveAll(buffer, size_t(count), receiveMs, waitMs) ? count : 0;
}
