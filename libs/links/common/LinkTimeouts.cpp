#include "libs/links/common/LinkTimeouts.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_connectMs{kLinkConnectTimeoutMs};
std::atomic<int> g_receiveMs{kLinkReceiveTimeoutMs};
} // namespace

int LinkConnectTimeoutMs() { return g_connectMs.load(std::memory_order_relaxed); }

int LinkReceiveTimeoutMs() { return g_receiveMs.load(std::memory_order_relaxed); }

void SetLinkTimeouts(int connectMs, int receiveMs) {
    g_connectMs.store(std::max(connectMs, 1), std::memory_order_relaxed);
    g_receiveMs.store(std::max(receiveMs, 1), std::memory_order_relaxed);
}
