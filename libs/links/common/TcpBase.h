// The part of the TCP link that both TCP drivers share: the fields after TPort, name lookup,
// connecting with a time-out, the receive and send rules over the connected socket, Delay and
// MaxBlock. The plain TCP driver and the device-server driver each derive their TTCP from it
// and add their own Open, Wake, Write and Read.
//
// Every send ends at a deadline, as every read does: a peer that takes nothing for the send
// time-out (LinkTimeouts.h) fails the link. A failed link stays failed until the next Open: its
// connection is shut down, and every send and receive fails at once, so a peer that stopped
// reading costs one time-out, not one for each exchange that follows.
//
// The port name is a host name or an IPv4 address in dotted text; the port speed is the TCP
// port. Speed always reads 115200, the line speed the measurement library plans with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/abi/Port.h"
#include "libs/links/common/SocketStream.h"

class TTcpBase : public TPort {
public:
    // Address of a name that did not resolve.
    static constexpr int32_t kUnresolved = -1;

    TTcpBase();
    // Shuts the sending direction down and closes the socket.
    ~TTcpBase() override;

    // Speed := 115200, TcpPort := speed, Address := Resolve(name). Name and time-out are not
    // kept.
    void Setup(const char* name, int speed, int timeout) override;
    // Sleeps the given milliseconds.
    void Delay(uint16_t milliseconds) override;
    int MaxBlock() override { return 4096; }

    // Sets NetStarted; the sockets need no other start-up.
    void StartNet();
    // The first IPv4 address of a host name or dotted text, in network byte order, looked up
    // under LookupMutex; kUnresolved when there is none (a name with IPv6 addresses only, or
    // 255.255.255.255, which cannot be told from the failure mark).
    int32_t Resolve(const char* name);
    // A connected stream socket to address:port, or -1. A port outside 1..65535 tries nothing;
    // a peer that does not answer gives up after the connect time-out (LinkTimeouts.h).
    int ConnectTo(int32_t address, int port);

    int32_t Address = kUnresolved; // IPv4, network byte order
    int Socket = -1;               // the connected socket, -1 when none
    uint8_t Command[8] = {};       // handshake and control bytes with their answers
    int32_t TcpPort = 20000;
    std::mutex LookupMutex; // serialises this object's name lookups
    bool NetStarted = false;

protected:
    // The steps every TCP Open begins with: Timeout := the receive time-out (LinkTimeouts.h),
    // the name must have resolved, the connection must be made, and the socket gets the receive
    // and send time-outs. A link failed before is usable again. False with Error 1 when not.
    bool OpenConnection();
    // How long a read waits for input at a time: the given time-out, or the link's Timeout when
    // its user lowered that below it for a read that must not wait long (at least 1 ms). A
    // first-chunk read waits once; a read of a count of bytes may take the given time-out in
    // all, as long as no wait for its next bytes takes longer than this.
    int ReadTimeoutMs(int timeoutMs) const;
    // The connection as a byte stream, for reads that keep their own deadline over several
    // receives (StreamRead.h).
    TSocketStream Stream() const { return TSocketStream(Socket); }
    // The transfers over Socket. Every byte sent, before SendTimeoutMs of the send time-out and
    // the size at Speed, with no stall of the send time-out, or false, and the link failed;
    // exactly size bytes received within timeoutMs of the call, with no pause of pauseMs between
    // them, or false; the first chunk (at most size bytes) within timeoutMs or 0; what already
    // waits thrown away without waiting (at most limit bytes). On a failed link each fails at
    // once.
    bool SendAll(const void* data, size_t size);
    bool ReceiveAll(void* data, size_t size, int timeoutMs, int pauseMs);
    size_t ReceiveFirst(void* data, size_t size, int timeoutMs);
    size_t DiscardWaiting(size_t limit);
    void CloseSocket();
    // True once a send ran out of time or failed: nothing more goes over this connection.
    bool LinkFailed() const { return failed; }

private:
    // Shuts the connection down both ways (the peer sees it end) and fails every later transfer.
    void FailLink();

    bool failed = false;
};
