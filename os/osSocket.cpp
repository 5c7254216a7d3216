/*
 * Wraps IPv4 TCP and UDP sockets, turning system results into plain booleans, descriptors or byte
 * counts. Addresses cross into the system's form through ToSockaddr and back through FromSockaddr.
 * The send and receive calls use WouldBlock to tell a call worth repeating from a real failure.
 * The broadcast address is shared by the whole process under a lock and settled on first use
 * unless it was set before.
 */
#include "os/osSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The ip bytes are already in network order and are copied as they stand; only the port is
// swapped. Ports must lie in 0 to 65535, as the cast keeps just the low 16 bits.
sockaddr_in ToSockaddr(const osNetAddress& a)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(a.port));
    std::memcpy(&sa.sin_addr.s_addr, a.ip, 4);
    return sa;
}

osNetAddress FromSockaddr(const sockaddr_in& sa)
{
    osNetAddress a;
    std::memcpy(a.ip, &sa.sin_addr.s_addr, 4);
    a.port = ntohs(sa.sin_port);
    return a;
}

// An interrupted call counts as would-block too, so the caller simply tries again. errno has to be
// passed before another call can change it.
bool WouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

bool SetOption(osSocket s, int level, int name, int value)
{
    return setsockopt(s, level, name, &value, sizeof(value)) == 0;
}

osNetAddress MakeAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int32_t port)
{
    osNetAddress out;
    out.ip[0] = a;
    out.ip[1] = b;
    out.ip[2] = c;
    out.ip[3] = d;
    out.port = port;
    return out;
}

// Guards the two variables below, which change together.
std::mutex g_broadcastLock;
bool g_broadcastSet = false;
osNetAddress g_broadcast;

} // namespace

osNetAddress osAnyAddress(int32_t port)
{
    return MakeAddress(0, 0, 0, 0, port);
}

// Leaves `out` untouched when the text is not an address.
bool osParseAddress(const char* text, int32_t port, osNetAddress* out)
{
    if (!text || !out)
        return false;
    in_addr addr;
    // inet_pton takes exactly four decimal parts, unlike inet_aton's shorthands.
    if (inet_pton(AF_INET, text, &addr) != 1)
        return false;
    std::memcpy(out->ip, &addr.s_addr, 4);
    out->port = port;
    return true;
}

bool osResolveHost(const char* name, int32_t port, osNetAddress* out)
{
    if (!name || !out || !*name)
        return false;
    // A numeric address needs no lookup, which could block on the network.
    if (osParseAddress(name, port, out))
        return true;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the list from repeating each address for every type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list)
        return false;
    bool found = false;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, ai->ai_addr, sizeof(sa));
            *out = FromSockaddr(sa);
            // The lookup was given no service, so its result carries no port of its own.
            out->port = port;
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

osNetAddress osDefaultBroadcastAddress(int32_t port)
{
    const char* env = std::getenv("DC_BROADCAST_ADDRESS");
    if (!env)
        return MakeAddress(255, 255, 255, 255, port);
    osNetAddress a;
    if (osParseAddress(env, port, &a))
        return a;
    return MakeAddress(127, 255, 255, 255, port);
}

osNetAddress osGetBroadcastAddress(int32_t port)
{
    std::lock_guard<std::mutex> guard(g_broadcastLock);
    // The environment is read once, on first use, and not at all if osSetBroadcastAddress came
    // earlier. The address is stored with port 0 and each caller's port goes into a copy.
    if (!g_broadcastSet) {
        g_broadcast = osDefaultBroadcastAddress(0);
        g_broadcastSet = true;
    }
    osNetAddress a = g_broadcast;
    a.port = port;
    return a;
}

bool osSetBroadcastAddress(const char* text)
{
    osNetAddress a;
    // Parsing comes first, so bad text leaves the current address in force.
    if (!osParseAddress(text, 0, &a))
        return false;
    std::lock_guard<std::mutex> guard(g_broadcastLock);
    g_broadcast = a;
    g_broadcastSet = true;
    return true;
}

osSocket osOpenTcpSocket()
{
    // Close-on-exec keeps programs started later from inheriting the descriptor.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? osInvalidSocket : s;
}

osSocket osOpenUdpSocket()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return s < 0 ? osInvalidSocket : s;
}

bool osSetNonBlocking(osSocket s, bool on)
{
    // Reads the flags first so that changing one leaves the others as they were.
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0;
}

bool osSetNoDelay(osSocket s)
{
    // Sends small writes at once instead of holding them back to be joined with later ones.
    return SetOption(s, IPPROTO_TCP, TCP_NODELAY, 1);
}

bool osSetBroadcast(osSocket s)
{
    // Without this option the system refuses to send to a broadcast address.
    return SetOption(s, SOL_SOCKET, SO_BROADCAST, 1);
}

// Has to be set before osBind to have effect there; it lets a listener take its port again while
// old connections linger in TIME_WAIT.
bool osSetReuseAddress(osSocket s)
{
    return SetOption(s, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool osSetSendBufferSize(osSocket s, int32_t bytes)
{
    return SetOption(s, SOL_SOCKET, SO_SNDBUF, bytes);
}

bool osSetReceiveBufferSize(osSocket s, int32_t bytes)
{
    return SetOption(s, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool osBind(osSocket s, const osNetAddress& address)
{
    sockaddr_in sa = ToSockaddr(address);
    return bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0;
}

bool osListen(osSocket s)
{
    return listen(s, SOMAXCONN) == 0;
}

osSocket osAccept(osSocket listener, osNetAddress* peer)
{
    sockaddr_in sa;
    socklen_t len = sizeof(sa);
    // On Linux the new socket does not inherit the listener's non-blocking mode, so a caller who
    // needs it sets it again.
    int s = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (s < 0)
        return osInvalidSocket;
    if (peer)
        *peer = FromSockaddr(sa);
    return s;
}

// On a non-blocking socket, an attempt still under way also returns false, with errno at
// EINPROGRESS.
bool osConnect(osSocket s, const osNetAddress& address)
{
    sockaddr_in sa = ToSockaddr(address);
    if (connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) == 0)
        return true;
    if (errno != EINTR)
        return false;
    // A signal cut the wait short but the connection attempt goes on; calling
    // connect again would only report it as already under way. Wait for its
    // outcome instead.
    pollfd p;
    p.fd = s;
    p.events = POLLOUT;
    p.revents = 0;
    int r;
    do {
        // Waits without a time limit, and starts over when another signal interrupts it.
        r = poll(&p, 1, -1);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    // The socket turns writable on failure as well as success, so only SO_ERROR tells which it
    // was.
    int err = 0;
    socklen_t len = sizeof(err);
    return getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

// After binding to port 0 this gives the port the system picked.
bool osLocalAddress(osSocket s, osNetAddress* out)
{
    sockaddr_in sa;
    socklen_t len = sizeof(sa);
    if (!out || getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return false;
    *out = FromSockaddr(sa);
    return true;
}

// May take fewer bytes than asked, and the caller sends the rest. MSG_NOSIGNAL turns a closed
// connection into an error instead of a SIGPIPE, which would by default end the process.
int32_t osSend(osSocket s, const void* data, int32_t length)
{
    if (length < 0)
        return osSocketFailed;
    ssize_t n = send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int32_t>(n);
    return WouldBlock(errno) ? osSocketWouldBlock : osSocketFailed;
}

int32_t osReceive(osSocket s, void* buffer, int32_t capacity)
{
    // On a TCP socket a result of 0 means the peer has finished sending. A zero capacity would
    // give the same 0, so it is refused.
    if (capacity <= 0)
        return osSocketFailed;
    ssize_t n = recv(s, buffer, static_cast<size_t>(capacity), 0);
    if (n >= 0)
        return static_cast<int32_t>(n);
    return WouldBlock(errno) ? osSocketWouldBlock : osSocketFailed;
}

int32_t osSendTo(osSocket s, const void* data, int32_t length, const osNetAddress& to)
{
    if (length < 0)
        return osSocketFailed;
    sockaddr_in sa = ToSockaddr(to);
    ssize_t n = sendto(s, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    if (n >= 0)
        return static_cast<int32_t>(n);
    return WouldBlock(errno) ? osSocketWouldBlock : osSocketFailed;
}

int32_t osReceiveFrom(osSocket s, void* buffer, int32_t capacity, osNetAddress* from)
{
    if (capacity <= 0)
        return osSocketFailed;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    socklen_t len = sizeof(sa);
    // A datagram longer than the capacity is cut and its rest lost. Here 0 means an empty
    // datagram, not an end.
    ssize_t n = recvfrom(s, buffer, static_cast<size_t>(capacity), 0,
                         reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0)
        return WouldBlock(errno) ? osSocketWouldBlock : osSocketFailed;
    if (from)
        *from = FromSockaddr(sa);
    return static_cast<int32_t>(n);
}

bool osShutdownSend(osSocket s)
{
    // The peer sees the end of the stream after the data already sent, while receiving here still
    // works.
    return shutdown(s, SHUT_WR) == 0;
}

bool osShutdownReceive(osSocket s)
{
    return shutdown(s, SHUT_RD) == 0;
}

bool osCloseSocket(osSocket s)
{
    if (s == osInvalidSocket)
        return false;
    return close(s) == 0;
}

bool osResetSocket(osSocket s)
{
    if (s == osInvalidSocket)
        return false;
    linger l;
    // Lingering for zero seconds makes close drop unsent data and reset a TCP connection instead
    // of ending it in order. It has to be set before the close.
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    return close(s) == 0;
}
