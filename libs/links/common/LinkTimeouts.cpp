/*
 * Keeps the three link time-outs in process-wide atomics, starting from the header's defaults, and
 * derives the total time one send may take. The loads and stores are relaxed because each value
 * stands alone, with no order among them.
 */
#include "libs/links/common/LinkTimeouts.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {
std::atomic<int> g_connectMs{kLinkConnectTimeoutMs};
std::atomic<int> g_receiveMs{kLinkReceiveTimeoutMs};
std::atomic<int> g_sendMs{kLinkSendTimeoutMs};
} // namespace

int LinkConnectTimeoutMs() { return g_connectMs.load(std::memory_order_relaxed); }

int LinkReceiveTimeoutMs() { return g_receiveMs.load(std::memory_order_relaxed); }

int LinkSendTimeoutMs() { return g_sendMs.load(std::memory_order_relaxed); }

void SetLinkTimeouts(int connectMs, int transferMs) {
    g_connectMs.store(std::max(connectMs, 1), std::memory_order_relaxed);
    g_receiveMs.store(std::max(transferMs, 1), std::memory_order_relaxed);
    g_sendMs.store(std::max(transferMs, 1), std::memory_order_relaxed);
}

int SendTimeoutMs(int stallMs, size_t size, long bitsPerSecond) {
    const long double speed = std::max(bitsPerSecond, 300L);
    // Example: stallMs 10000 and 100 bytes at 9600 bit/s give 10000 + 104.17 ms, which rounds up
    // to 10105 ms. A negative stall counts as 0.
    const long double total = std::max(stallMs, 0) + (long double)size * 10 * 1000 / speed;
    return total >= INT_MAX ? INT_MAX : int(total + 0.999L);
}
