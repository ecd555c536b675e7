// The write rule of the links whose transport reports how much of each write went out (a serial
// port, USB bulk transfers): the bytes go out in as many writes as it takes, each starting where
// the one before stopped, all before one deadline. A write that sends nothing (its transport's
// wait for room ran out) or fails ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "libs/links/common/Deadline.h"

// One write of up to size bytes that waits for room at most timeoutMs: the count that went out,
// 0 when none could, -1 on failure.
using TPieceWrite = std::function<long(const uint8_t* data, size_t size, int timeoutMs)>;

// 1 when every byte went out before the deadline, else 0: each write is given what is left of
// it (at least 1 ms), and none starts once it passed. A length of 0 makes one write of 0 bytes
// and gives 1 unless it failed; a negative length, or a null buffer with bytes to send, gives 0
// and writes nothing.
int WriteInPieces(const void* buffer, int length, const TDeadline& deadline, const TPieceWrite& write);
