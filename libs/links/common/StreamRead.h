// The read rules of the links over a byte stream, each call bounded by one deadline measured
// from its start: an exact read is all or nothing, a first-chunk read takes what arrives first.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "libs/links/common/Deadline.h"

class TByteStream;

// Receives exactly size bytes into data before the deadline, each wait for more input no longer
// than pauseMs (a pause that long ends the read). False when the deadline or a pause passed, the
// stream ended or failed first (what came by then is in data, but the read failed).
bool ReceiveAll(TByteStream& stream, uint8_t* data, size_t size, const TDeadline& deadline, int pauseMs = INT_MAX);
// The bytes of the first chunk that arrives before the deadline, at most size; 0 when none came,
// the stream ended or failed.
size_t ReceiveFirst(TByteStream& stream, uint8_t* data, size_t size, const TDeadline& deadline);
// Throws away what already waits to be received, without waiting, at most limit bytes; returns
// the count thrown away.
size_t DiscardWaiting(TByteStream& stream, size_t limit);
