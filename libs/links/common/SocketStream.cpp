#include "libs/links/common/SocketStream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

bool TSocketStream::SendAll(const uint8_t* data, size_t size) {
    if (fd < 0) return false;
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A send time-out or a non-blocking socket: wait for room, then go on.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

int TSocketStream::WaitReadable(int timeoutMs) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) return -1;
    return n > 0 ? 1 : 0;
}

long TSocketStream::ReceiveNow(uint8_t* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return long(::recv(fd, data, size, MSG_DONTWAIT));
}
