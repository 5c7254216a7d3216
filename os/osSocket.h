// Our small layer over the machine's IPv4 sockets: TCP streams and UDP
// datagrams, used by the engine's network transports and by their tests.
#pragma once

#include <cstdint>

// A socket handle; osInvalidSocket when there is none.
using osSocket = int32_t;
constexpr osSocket osInvalidSocket = -1;

// Results of the sending and receiving calls besides a byte count: nothing
// waiting or no room just now (the socket is non-blocking), or the
// connection is gone (reset, refused, broken pipe, not connected).
constexpr int32_t osSocketFailed = -1;
constexpr int32_t osSocketWouldBlock = -2;

// An IPv4 address as its four bytes in network order, and a port in host
// order.
struct osNetAddress {
    uint8_t ip[4] = {0, 0, 0, 0};
    int32_t port = 0;
};

// Any local address at the port.
osNetAddress osAnyAddress(int32_t port);

// Reads strict dotted IPv4 text ("127.0.0.1"); false for anything else.
bool osParseAddress(const char* text, int32_t port, osNetAddress* out);

// Dotted text first, else the first IPv4 address a host-name look-up gives;
// false when the name does not resolve.
bool osResolveHost(const char* name, int32_t port, osNetAddress* out);

// The address LAN announcements go to. Until osSetBroadcastAddress it is
// osDefaultBroadcastAddress, read when first asked for.
osNetAddress osGetBroadcastAddress(int32_t port);
// Dotted IPv4 text; false (and no change) for anything else.
bool osSetBroadcastAddress(const char* text);
// DC_BROADCAST_ADDRESS when set, else 255.255.255.255. A value that is not
// dotted IPv4 gives 127.255.255.255: the variable exists to keep traffic on
// this machine, so a typo must not send to the whole network.
osNetAddress osDefaultBroadcastAddress(int32_t port);

// New blocking sockets; osInvalidSocket on failure. Neither raises SIGPIPE.
osSocket osOpenTcpSocket();
osSocket osOpenUdpSocket();

bool osSetNonBlocking(osSocket s, bool on);
// Switches Nagle's algorithm off, so small records leave at once.
bool osSetNoDelay(osSocket s);
// Lets a UDP socket send to a broadcast address.
bool osSetBroadcast(osSocket s);
// Lets a listener rebind at once after a restart, and several UDP sockets of
// this machine share one port (each then hears every broadcast).
bool osSetReuseAddress(osSocket s);
// Kernel buffer sizes; tests shrink them to force partial sends.
bool osSetSendBufferSize(osSocket s, int32_t bytes);
bool osSetReceiveBufferSize(osSocket s, int32_t bytes);

bool osBind(osSocket s, const osNetAddress& address);
// Listens with the largest backlog the system allows.
bool osListen(osSocket s);
// A waiting connection, or osInvalidSocket when none waits (non-blocking
// listener) or on failure. peer may be null.
osSocket osAccept(osSocket listener, osNetAddress* peer);
// Blocks until the outcome is known unless the socket is non-blocking.
bool osConnect(osSocket s, const osNetAddress& address);
// The address and port the socket is bound to (port 0 asks the system to
// choose one; this tells which).
bool osLocalAddress(osSocket s, osNetAddress* out);

// Bytes sent (possibly fewer than asked), osSocketWouldBlock or
// osSocketFailed.
int32_t osSend(osSocket s, const void* data, int32_t length);
// Bytes read, 0 when the peer has closed its side, osSocketWouldBlock or
// osSocketFailed (reset).
int32_t osReceive(osSocket s, void* buffer, int32_t capacity);
int32_t osSendTo(osSocket s, const void* data, int32_t length, const osNetAddress& to);
// One datagram (cut to capacity); from may be null.
int32_t osReceiveFrom(osSocket s, void* buffer, int32_t capacity, osNetAddress* from);

// Ends the sending or the receiving direction; false on failure.
bool osShutdownSend(osSocket s);
bool osShutdownReceive(osSocket s);
// Releases the handle; false on failure.
bool osCloseSocket(osSocket s);
// Closes with a reset in place of an orderly end: tests play a peer that
// vanishes.
bool osResetSocket(osSocket s);
