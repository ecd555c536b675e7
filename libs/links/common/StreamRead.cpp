/*
 * Implements the exact, first-chunk and discard reads over a TByteStream. Each first tries a
 * non-blocking receive and polls for input within the caller's deadline only when nothing waits. A
 * receive of 0 counts as the end of the stream.
 */
#include "libs/links/common/StreamRead.h"

#include <algorithm>
#include <cerrno>

#include "libs/links/common/ByteStream.h"

namespace {

bool NothingYet(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Waits for input within the deadline and no longer than pauseMs: true when a receive is worth
// trying again.
bool WaitForInput(TByteStream& stream, const TDeadline& deadline, int pauseMs = INT_MAX) {
    // The pause starts anew with each wait, so it bounds one gap in the input, not the whole read.
    const TDeadline pause(pauseMs);
    for (;;) {
        int left = std::min(deadline.RemainingMs(), pause.RemainingMs());
        if (left <= 0) return false;
        int ready = stream.WaitReadable(left);
        if (ready > 0) return true;
        if (ready == 0) continue; // woke a little early: the deadline decides
        if (errno != EINTR) return false;
    }
}

} // namespace

bool ReceiveAll(TByteStream& stream, uint8_t* data, size_t size, const TDeadline& deadline, int pauseMs) {
    size_t got = 0;
    while (got < size) {
        long n = stream.ReceiveNow(data + got, size - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        // A receive of 0 means the peer ended the stream, and any error other than no-data-yet or
        // an interrupt fails the read.
        if (n == 0 || !NothingYet(errno)) return false;
        if (!WaitForInput(stream, deadline, pauseMs)) return false;
    }
    return true;
}

size_t ReceiveFirst(TByteStream& stream, uint8_t* data, size_t size, const TDeadline& deadline) {
    // A request for 0 bytes returns at once without touching the stream.
    if (size == 0) return 0;
    for (;;) {
        long n = stream.ReceiveNow(data, size);
        if (n > 0) return size_t(n);
        if (n == 0 || !NothingYet(errno)) return 0;
        if (!WaitForInput(stream, deadline)) return 0;
    }
}

size_t DiscardWaiting(TByteStream& stream, size_t limit) {
    uint8_t scratch[4096];
    size_t dropped = 0;
    while (dropped < limit) {
        // Example: a limit of 10000 is taken in pieces of 4096, 4096 and 1808.
        size_t want = limit - dropped < sizeof scratch ? limit - dropped : sizeof scratch;
        long n = stream.ReceiveNow(scratch, want);
        if (n > 0) {
            dropped += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // nothing more waits, the stream ended or failed
    }
    return dropped;
}
