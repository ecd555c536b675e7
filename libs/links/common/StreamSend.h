// The send rule of the links over a byte stream, the counterpart of their read rules
// (StreamRead.h): a send ends at its deadline, whatever the peer does.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "libs/links/common/Deadline.h"

class TByteStream;

// Sends every byte before the deadline, each wait for room no longer than stallMs (a peer that
// takes nothing for that long ends the send). False when the deadline or a stall passed first,
// or the stream failed (a peer that closed); how much went out is then unknown to the caller.
bool SendAll(TByteStream& stream, const uint8_t* data, size_t size, const TDeadline& deadline, int stallMs = INT_MAX);
