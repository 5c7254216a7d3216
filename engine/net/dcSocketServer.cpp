/*
 * Runs the host's sockets and keeps the list of clients while scene handlers may change that list
 * from inside a call. Update announces, accepts, then flushes and reads each connection; whole
 * frames travel through OnFrame to the scene, and the scene's sends come back through Send and
 * SendTo. A lost, failing or turned-away client goes through Drop, which moves it from
 * m_connections to m_removed and tells the scene. Update, Send and Disconnect each raise m_busy,
 * and the outermost of them frees the removed connections.
 */
#include "engine/net/dcSocketServer.h"

#include "engine/core/dcLogger.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcServerScene.h"

#include <cstdlib>

namespace {

// Passed by pointer through one ReceivePass; it sits on Update's stack and must not be kept.
struct FrameContext {
    dcSocketServer* server;
    int32_t clientId;
};

// Holds the server busy while it walks its connections, so connections
// removed meanwhile stay readable until the walk is over.
class BusyGuard {
public:
    explicit BusyGuard(int32_t& busy) : m_busy(busy) { ++m_busy; }
    ~BusyGuard() { --m_busy; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    int32_t& m_busy;
};

} // namespace

dcSocketServer::dcSocketServer() = default;

dcSocketServer::~dcSocketServer()
{
    // Release reports no disconnects, so no scene handler runs while the server is being
    // destroyed.
    Release();
    if (m_scene && m_scene->GetTransport() == this)
        m_scene->SetTransport(nullptr);
}

// Returns a ready socket or osInvalidSocket, closing a half-prepared one itself. The address is
// bound for TCP only; for UDP it is just parsed, so malformed text makes both kinds fail alike.
osSocket dcSocketServer::OpenSocket(const char* bindAddress, int32_t port, bool tcp)
{
    osNetAddress address = osAnyAddress(port);
    if (bindAddress && *bindAddress && !osParseAddress(bindAddress, port, &address))
        return osInvalidSocket;
    osSocket s = tcp ? osOpenTcpSocket() : osOpenUdpSocket();
    if (s == osInvalidSocket)
        return osInvalidSocket;
    bool ok = osSetNonBlocking(s, true);
    if (!tcp) {
        ok = ok && osSetBroadcast(s);
    } else {
        // A host restarted at once must get its port back.
        osSetReuseAddress(s);
        ok = ok && osBind(s, address) && osListen(s);
        osSetNoDelay(s);
    }
    if (!ok) {
        osCloseSocket(s);
        return osInvalidSocket;
    }
    return s;
}

bool dcSocketServer::Start(const char* bindAddress, int32_t port, bool announce)
{
    if (IsRunning() || m_broadcast != osInvalidSocket)
        Stop();
    m_port = port;
    m_announce = announce;
    // Unsigned, because the product of four random numbers may overflow and must wrap modulo 2^32
    // instead of being undefined.
    uint32_t id = 1;
    for (int i = 0; i < 4; ++i)
        id *= static_cast<uint32_t>(std::rand());
    m_serverId = static_cast<int32_t>(id);
    m_broadcast = OpenSocket(bindAddress, port, false);
    m_listen = OpenSocket(bindAddress, port, true);
    // Both sockets are tried before this test, so either one may be open and need closing.
    if (m_broadcast == osInvalidSocket || m_listen == osInvalidSocket) {
        if (m_broadcast != osInvalidSocket)
            osCloseSocket(m_broadcast);
        if (m_listen != osInvalidSocket)
            osCloseSocket(m_listen);
        m_broadcast = m_listen = osInvalidSocket;
        return false;
    }
    // The port chosen by the system has to be known before the next steps: the broadcast address
    // is built from m_port and each announcement carries it.
    if (port == 0) {
        osNetAddress bound;
        if (osLocalAddress(m_listen, &bound))
            m_port = bound.port;
    }
    m_broadcastAddress = osGetBroadcastAddress(m_port);
    // Any positive dt in the first Update takes this below 0, so the first announcement goes out
    // at once.
    m_countdown = 0.0f;
    // Stop adds the connections it closes to this total, so it is cleared only after a restart has
    // stopped the earlier run.
    m_closed = dcStreamCounters();
    return true;
}

void dcSocketServer::Update(float dt)
{
    BusyGuard busy(m_busy);
    if (m_announce) {
        m_countdown -= dt;
        if (m_countdown < 0.0f) {
            // Set, not added to, so a long frame gives one announcement and no burst afterwards.
            // With dt 0.3 the countdown runs 0.7, 0.4, 0.1, -0.2, and the next one goes out after
            // 1.2 seconds.
            m_countdown = 1.0f;
            Announce();
        }
    }
    // Accepting before the walk lets a new client's first frames be read in the same update.
    Accept();
    // Walk a copy: handlers may send, and a failed send removes connections.
    std::vector<dcServerConnection*> walk = m_connections;
    for (dcServerConnection* c : walk) {
        if (c->removed)
            continue;
        if (!c->stream.Flush()) {
            Drop(c);
            continue;
        }
        FrameContext context{this, c->clientId};
        switch (c->stream.ReceivePass(&OnFrame, &context)) {
        // Stopped means a handler closed this connection during the pass; Drop or Stop has already
        // taken it out of the array.
        case dcSocketStream::PassResult::Alive:
        case dcSocketStream::PassResult::Stopped:
            break;
        case dcSocketStream::PassResult::Lost:
            Drop(c);
            break;
        case dcSocketStream::PassResult::BadFrame:
            dcLogger::Warning(dcGetLogger(), "dcSocketServer: Bad frame length from client %d, connection dropped",
                              c->clientId);
            Drop(c);
            break;
        }
    }
    // Tests for 1 because this call's own guard is still counted. When a handler inside Update
    // calls Send, that Send sees 2 and leaves the freeing to Update.
    if (m_busy == 1)
        FreeRemoved();
}

void dcSocketServer::Announce()
{
    dcServerInfo info;
    // Both strings start empty because without a scene or a default receiver nothing fills them
    // before the announcement is built.
    info.address = dcString::MakeEmpty();
    info.serverName = dcString::MakeEmpty();
    // The default receiver (the lobby) fills magic, version, name and block.
    if (m_scene)
        m_scene->Dispatch(dcNetHostReceiver, dcMsgServerMessage, &info, sizeof(info), 0);
    // Tested after the dispatch, since the handler may have stopped the server.
    if (m_broadcast == osInvalidSocket)
        return;
    dcServerAnnouncement announcement;
    announcement.Fill(info, m_serverId, m_port);
    uint8_t datagram[dcServerAnnouncement::kSize];
    announcement.Write(datagram);
    // The result is ignored: a lost announcement is made up for by the next one.
    osSendTo(m_broadcast, datagram, sizeof(datagram), m_broadcastAddress);
}

// Takes one waiting connection per update; others stay in the system's listen queue until later
// calls.
void dcSocketServer::Accept()
{
    if (m_listen == osInvalidSocket)
        return;
    osSocket s = osAccept(m_listen, nullptr);
    if (s == osInvalidSocket)
        return;
    // Non-blocking before anyone hears of it: the connect handler replies at
    // once and must not stall the frame.
    osSetNonBlocking(s, true);
    osSetNoDelay(s);
    auto* c = new dcServerConnection;
    c->stream.Attach(s);
    // Without a scene the id is 0, which Send reads as every client, so such a connection cannot
    // be addressed on its own.
    c->clientId = m_scene ? static_cast<int32_t>(m_scene->NextId()) : 0;
    // Must come before the dispatch, or a reply sent by the connect handler would not find the
    // client.
    m_connections.push_back(c);
    if (m_scene) {
        int32_t id = c->clientId;
        m_scene->Dispatch(dcNetHostReceiver, dcMsgConnectMessage, &id, sizeof(id), id);
    }
}

void dcSocketServer::OnFrame(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size)
{
    // The sender's id comes from the connection the frame arrived on, not from anything in the
    // frame.
    auto* c = static_cast<FrameContext*>(context);
    if (c->server->m_scene)
        c->server->m_scene->DispatchRecord(header.target, header.messageId, payload, size, c->clientId);
}

void dcSocketServer::Drop(dcServerConnection* connection)
{
    if (connection->removed)
        return;
    // Set before anything else, so a nested Drop of the same connection returns at once and the
    // client is reported once.
    connection->removed = true;
    // Closing also changes the stream's generation, which ends a receive pass still running on it.
    // The counters survive the close and are read next.
    connection->stream.Close();
    m_closed += connection->stream.Counters();
    for (size_t i = 0; i < m_connections.size(); ++i) {
        if (m_connections[i] == connection) {
            m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_removed.push_back(connection);
    // Reported last: the handler already sees the client gone, and a Send to its id returns 0.
    if (m_scene) {
        int32_t id = connection->clientId;
        m_scene->Dispatch(dcNetHostReceiver, dcMsgDisconnectMessage, &id, sizeof(id), id);
    }
}

void dcSocketServer::Disconnect(int32_t clientId)
{
    BusyGuard busy(m_busy);
    // Drop erases from the array being walked, so the loop has to end right after it.
    for (dcServerConnection* c : m_connections) {
        if (c->clientId == clientId) {
            Drop(c);
            break;
        }
    }
    if (m_busy == 1)
        FreeRemoved();
}

// Deletes the connections together with their receive buffers, so callers must first make sure
// that no outer walk is running.
void dcSocketServer::FreeRemoved()
{
    for (dcServerConnection* c : m_removed)
        delete c;
    m_removed.clear();
}

int32_t dcSocketServer::Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    // Refused before any connection is touched: SendFrame would report such a record as a failed
    // socket, and SendTo would then drop every client it was meant for.
    if (size < 0 || size > dcNetHeader::kMaxPayload || (size > 0 && !payload)) {
        dcLogger::Error(dcGetLogger(), "dcSocketServer: Record of %d bytes does not fit a frame", size);
        return 0;
    }
    BusyGuard busy(m_busy);
    int32_t taken = 0;
    if (clientId != 0) {
        // Found first and sent after: a failed send takes it out of the array.
        dcServerConnection* one = nullptr;
        for (dcServerConnection* c : m_connections) {
            if (c->clientId == clientId) {
                one = c;
                break;
            }
        }
        if (one && SendTo(one, target, messageId, payload, size))
            taken = 1;
    } else {
        // Walk a copy: a failed send removes connections, and the disconnect
        // handler may send again.
        const std::vector<dcServerConnection*> walk = m_connections;
        for (dcServerConnection* c : walk) {
            if (!c->removed && SendTo(c, target, messageId, payload, size))
                ++taken;
        }
    }
    if (m_busy == 1)
        FreeRemoved();
    return taken;
}

bool dcSocketServer::SendTo(dcServerConnection* c, int32_t target, int32_t messageId, const void* payload,
                            int32_t size)
{
    const int32_t result = c->stream.SendFrame(target, messageId, payload, size);
    // A frame queued behind earlier bytes counts as taken too.
    if (result >= 0)
        return true;
    if (result == osSocketWouldBlock)
        dcLogger::Warning(dcGetLogger(), "dcSocketServer: Client %d is not reading, connection dropped", c->clientId);
    Drop(c);
    return false;
}

void dcSocketServer::Stop()
{
    // Bypasses Drop so that no handler runs and the array is not changed during the loop. The
    // removed flag makes an Update or Send further up the stack skip these connections in its
    // copy.
    for (dcServerConnection* c : m_connections) {
        c->stream.Close();
        m_closed += c->stream.Counters();
        c->removed = true;
        m_removed.push_back(c);
    }
    m_connections.clear();
    // Stop holds no guard, so the test is for 0; when a handler calls it, the outer call frees
    // them.
    if (m_busy == 0)
        FreeRemoved();
    if (m_listen != osInvalidSocket)
        dcCloseSocket(m_listen);
    if (m_broadcast != osInvalidSocket)
        dcCloseSocket(m_broadcast);
    m_listen = m_broadcast = osInvalidSocket;
}

void dcSocketServer::Release()
{
    // Nothing to end on this platform; connections still held are closed.
    Stop();
    m_connections.shrink_to_fit();
}

int32_t dcSocketServer::PendingBytes(int32_t clientId) const
{
    for (const dcServerConnection* c : m_connections)
        if (c->clientId == clientId)
            return c->stream.PendingBytes();
    return -1;
}

dcStreamCounters dcSocketServer::Counters() const
{
    // A connection's counters are added to m_closed as it leaves the array, so none is counted
    // twice.
    dcStreamCounters all = m_closed;
    for (const dcServerConnection* c : m_connections)
        all += c->stream.Counters();
    return all;
}

dcStreamCounters dcSocketServer::ClientCounters(int32_t clientId) const
{
    for (const dcServerConnection* c : m_connections)
        if (c->clientId == clientId)
            return c->stream.Counters();
    return {};
}
