// How long the socket links wait: for a connection to be accepted, and for the bytes of one
// read. Process-wide within one driver; tests shorten them, nothing else changes them.
#pragma once

// A connect to an address that does not answer gives up after this long instead of the
// kernel's two minutes of retries.
inline constexpr int kLinkConnectTimeoutMs = 3000;
// One read waits at most this long in all, however the bytes trickle in.
inline constexpr int kLinkReceiveTimeoutMs = 10000;

int LinkConnectTimeoutMs();
int LinkReceiveTimeoutMs();
// For tests: replaces both time-outs (values below 1 ms count as 1 ms).
void SetLinkTimeouts(int connectMs, int receiveMs);
