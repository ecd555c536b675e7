#include "libs/links/common/StreamSend.h"

#include <algorithm>
#include <cerrno>

#include "libs/links/common/ByteStream.h"

bool SendAll(TByteStream& stream, const uint8_t* data, size_t size, const TDeadline& deadline, int stallMs) {
    // The stall time runs from the last byte that went out.
    TDeadline stall(stallMs);
    while (size > 0) {
        long n = stream.SendNow(data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            stall = TDeadline(stallMs);
            continue;
        }
        // Nothing went out: a stream with no room now, unless it failed.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        for (;;) {
            int left = std::min(deadline.RemainingMs(), stall.RemainingMs());
            if (left <= 0) return false;
            int ready = stream.WaitWritable(left);
            if (ready > 0) break;
            if (ready == 0) continue; // woke a little early: the deadlines decide
            if (errno != EINTR) return false;
        }
    }
    return true;
}
