/*
 * Wraps a socket descriptor for the stream helpers. Sends and receives never block, whatever the
 * descriptor's mode, and each wait polls for one event within a time-out.
 */
#include "libs/links/common/SocketStream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

long TSocketStream::SendNow(const uint8_t* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
    return long(::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

int TSocketStream::WaitWritable(int timeoutMs) { return Wait(POLLOUT, timeoutMs); }

int TSocketStream::WaitReadable(int timeoutMs) { return Wait(POLLIN, timeoutMs); }

long TSocketStream::ReceiveNow(uint8_t* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return long(::recv(fd, data, size, MSG_DONTWAIT));
}

int TSocketStream::Wait(short events, int timeoutMs) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) return -1;
    return n > 0 ? 1 : 0;
}
