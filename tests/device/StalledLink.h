// What the device tests of a device server that stops reading share: the device-server driver's
// test build (kalotcpch_seam.so), whose time-outs a test shortens so that a link that waits for
// its deadlines ends in seconds. The program loads that same library by its path: while a test
// holds it loaded, the program's loads and unloads find it as the test left it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "libs/links/common/LinkTimeouts.h"
#include "platform/DynamicLibrary.h"
#include "tools/ToolExec.h"

inline std::string KalotcpchSeamPath() { return ToolDir() + "kalotcpch_seam.so"; }

// The seam driver loaded, its connect time-out 500 ms and its receive and send time-outs
// transferMs for as long as this lives; the defaults come back afterwards.
class TShortDeviceServerTimeouts {
public:
    explicit TShortDeviceServerTimeouts(int transferMs) {
        EXPECT_TRUE(library.Load(KalotcpchSeamPath())) << library.LastError();
        set = reinterpret_cast<void (*)(int, int)>(library.Symbol("LinkTestTimeouts"));
        EXPECT_NE(set, nullptr);
        if (set) set(500, transferMs);
    }
    ~TShortDeviceServerTimeouts() {
        if (set) set(kLinkConnectTimeoutMs, kLinkReceiveTimeoutMs);
    }
    TShortDeviceServerTimeouts(const TShortDeviceServerTimeouts&) = delete;
    TShortDeviceServerTimeouts& operator=(const TShortDeviceServerTimeouts&) = delete;

private:
    TDynamicLibrary library;
    void (*set)(int, int) = nullptr;
};
