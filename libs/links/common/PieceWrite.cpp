/*
 * Drives a caller's write function over a buffer, moving past each partial write until every byte
 * went out or the shared deadline passed.
 */
#include "libs/links/common/PieceWrite.h"

#include <algorithm>

int WriteInPieces(const void* buffer, int length, const TDeadline& deadline, const TPieceWrite& write) {
    if (length < 0 || (!buffer && length > 0)) return 0;
    const uint8_t none = 0;
    const auto* data = buffer ? static_cast<const uint8_t*>(buffer) : &none;
    if (length == 0) return write(data, 0, std::max(deadline.RemainingMs(), 1)) < 0 ? 0 : 1;
    size_t left = size_t(length);
    while (left > 0) {
        const int ms = deadline.RemainingMs();
        if (ms <= 0) return 0;
        long n = write(data, left, ms);
        if (n <= 0) return 0;
        // A count above what was left is capped, so data never runs past the end of the buffer.
        size_t sent = std::min(size_t(n), left);
        data += sent;
        left -= sent;
    }
    return 1;
}
