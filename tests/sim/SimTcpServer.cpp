/*
 * Opens a non-blocking loopback listener on the wanted port, hands it to the server engine and
 * records the port actually bound.
 */
#include "sim/SimTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool TSimTcpServer::Start(uint16_t wanted) {
    // Non-blocking, so the server's accept loop stops once no connection is waiting.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (config.Faults.SlowReadBytes > 0) {
        // A small window makes the sender feel the slow reader at once.
        int size = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    // Port 0 lets the kernel pick a port, which getsockname reads back into at.
    at.sin_port = htons(wanted);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        ::close(fd);
        return false;
    }
    port = ntohs(at.sin_port);
    return Serve(fd, -1);
}
