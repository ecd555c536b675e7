// The part of the TCP link that both TCP drivers share: the fields after TPort, name lookup,
// connecting with a time-out, the receive and send rules over the connected socket, Delay and
// MaxBlock. The plain TCP driver and the device-server driver each derive their TTCP from it
// and add their own Open, Wake, Write and Read.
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
    // time-out. False with Error 1 when not.
    bool OpenConnection();
    // How long a read waits in all: the given time-out, or the link's Timeout when its user
    // lowered that below it for a read that must not wait long (at least 1 ms).
    int ReadTimeoutMs(int timeoutMs) const;
    // The connection as a byte stream, for reads that keep their own deadline over several
    // receives (StreamRead.h).
    TSocketStream Stream() const { return TSocketStream(Socket); }
    // The transfers over Socket. Every byte sent or false; exactly size bytes received within
    // timeoutMs of the call or false; the first chunk (at most size bytes) within timeoutMs or
    // 0; what already waits thrown away without waiting (at most limit bytes).
    bool SendAll(const void* data, size_t size);
    bool ReceiveAll(void* data, size_t size, int timeoutMs);
    size_t ReceiveFirst(void* data, size_t size, int timeoutMs);
    size_t DiscardWaiting(size_t limit);
    void CloseSocket();
};
