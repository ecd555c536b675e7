// How long the links wait: for a connection to be accepted, for the bytes of one read, and for
// one send to go out. Process-wide within one driver; tests shorten them, nothing else changes
// them.
#pragma once

#include <cstddef>

// A connect to an address that does not answer gives up after this long instead of the
// kernel's two minutes of retries.
inline constexpr int kLinkConnectTimeoutMs = 3000;
// One read waits at most this long in all, however the bytes trickle in.
inline constexpr int kLinkReceiveTimeoutMs = 10000;
// One send fails once the peer took nothing for this long (SendTimeoutMs bounds it in all).
inline constexpr int kLinkSendTimeoutMs = 10000;

int LinkConnectTimeoutMs();
int LinkReceiveTimeoutMs();
int LinkSendTimeoutMs();
// For tests: replaces the connect time-out, and the receive and send time-outs with one value
// (values below 1 ms count as 1 ms).
void SetLinkTimeouts(int connectMs, int transferMs);

// How long one send of size bytes may take in all on a line of bitsPerSecond (10 bits a byte,
// a speed below 300 taken as 300): the time the bytes need on the line, plus stallMs. Saturates
// at INT_MAX.
int SendTimeoutMs(int stallMs, size_t size, long bitsPerSecond);
