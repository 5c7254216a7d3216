/*
 * Switches one object between hearing host announcements over UDP and holding a framed TCP stream;
 * m_discovery decides which of the two Send and Update work on. Update pushes out queued bytes
 * first, then runs DiscoveryStep or ConnectedStep, and the stream hands each whole frame to
 * OnFrame, which passes it to the linked scene. ListenForServers and Connect both shut the other
 * mode before they store their own socket. Without a scene, input is still read but goes nowhere.
 */
#include "engine/net/dcSocketClient.h"

#include "engine/core/dcLogger.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcLanAnnouncement.h"

dcSocketClient::dcSocketClient() = default;

dcSocketClient::~dcSocketClient()
{
    Close();
    // A scene that has since been linked to another transport keeps that link.
    if (m_scene && m_scene->GetTransport() == this)
        m_scene->SetTransport(nullptr);
}

void dcSocketClient::CloseDiscovery()
{
    if (m_udp != osInvalidSocket)
        dcCloseSocket(m_udp);
    m_udp = osInvalidSocket;
    m_discovery = false;
}

int32_t dcSocketClient::ListenForServers(int32_t port)
{
    // One socket at a time: a second call must not leak the first.
    Close();
    // Held in a local until the bind succeeds, so both early returns leave the client closed and
    // out of discovery.
    osSocket s = osOpenUdpSocket();
    if (s == osInvalidSocket)
        return -1;
    osSetNonBlocking(s, true);
    // Several games on one machine all listen on the same port.
    osSetReuseAddress(s);
    if (!osBind(s, osAnyAddress(port))) {
        osCloseSocket(s);
        return -1;
    }
    m_udp = s;
    m_discovery = true;
    return 0;
}

bool dcSocketClient::Connect(const char* host, int32_t port)
{
    if (m_discovery)
        CloseDiscovery();
    osNetAddress address;
    if (!osResolveHost(host, port, &address))
        return false;
    // A connection left from before would otherwise leak, and its unread
    // bytes would be taken for the start of the new stream.
    m_stream.Close();
    osSocket s = osOpenTcpSocket();
    if (s == osInvalidSocket)
        return false;
    if (!osConnect(s, address)) {
        osCloseSocket(s);
        return false;
    }
    // Switched only after the blocking connect; from here on ReceivePass relies on a would-block
    // result to end its reads.
    osSetNonBlocking(s, true);
    osSetNoDelay(s);
    m_stream.Attach(s);
    return true;
}

int32_t dcSocketClient::Send(int32_t target, int32_t messageId, const void* payload, int32_t size)
{
    if (m_discovery || !m_stream.IsOpen())
        return -1;
    if (size < 0 || size > dcNetHeader::kMaxPayload) {
        dcLogger::Error(dcGetLogger(), "dcSocketClient: Record of %d bytes does not fit a frame", size);
        return -1;
    }
    int32_t result = m_stream.SendFrame(target, messageId, payload, size);
    // Would-block here means the frame would take the waiting bytes past the stream's limit. None
    // of it was queued, so the stream stays at a frame boundary and the connection is kept.
    if (result == osSocketWouldBlock) {
        dcLogger::Warning(dcGetLogger(), "dcSocketClient: Host is not reading, record dropped");
        return -1;
    }
    return result < 0 ? -1 : result;
}

void dcSocketClient::Update(float /*dt*/, bool receive)
{
    // Runs even when receive is false, so a caller that takes no input still gets its queued
    // records out.
    if (!m_discovery && m_stream.IsOpen() && !m_stream.Flush()) {
        dcLogger::Warning(dcGetLogger(), "dcSocketClient: Connection to host lost");
        m_stream.Close();
        return;
    }
    if (!receive)
        return;
    if (m_discovery)
        DiscoveryStep();
    else
        ConnectedStep();
}

void dcSocketClient::Close()
{
    CloseDiscovery();
    m_stream.Close();
}

void dcSocketClient::DiscoveryStep()
{
    if (m_udp == osInvalidSocket)
        return;
    // A longer datagram is cut to its first 144 bytes, which are all an
    // announcement holds.
    uint8_t datagram[dcServerAnnouncement::kSize];
    osNetAddress sender;
    // One datagram per call: the announcements of several hosts are heard over several updates.
    int32_t n = osReceiveFrom(m_udp, datagram, sizeof(datagram), &sender);
    if (n < 0)
        return;
    dcServerAnnouncement announcement;
    if (!dcServerAnnouncement::Read(datagram, n, &announcement)) {
        dcLogger::Info(dcGetLogger(), "dcSocketClient: Ignored datagram of %d bytes", n);
        return;
    }
    dcLogger::Print(dcGetLogger(), "Receiving broadcast message");
    // Lives on this stack frame, so the pointer the handler gets is valid only during the call.
    dcServerInfo info;
    announcement.ToInfo(dcFormatAddress(sender.ip), &info);
    if (m_scene)
        m_scene->Dispatch(dcNetClientReceiver, dcMsgServerMessage, &info, sizeof(info));
}

void dcSocketClient::OnFrame(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size)
{
    auto* self = static_cast<dcSocketClient*>(context);
    if (self->m_scene)
        self->m_scene->DispatchRecord(header.target, header.messageId, payload, size);
}

void dcSocketClient::ConnectedStep()
{
    // Stopped means a handler closed or replaced the socket during the pass. The stream may
    // already hold a new connection, so closing it here would end the wrong one.
    switch (m_stream.ReceivePass(&OnFrame, this)) {
    case dcSocketStream::PassResult::Alive:
    case dcSocketStream::PassResult::Stopped:
        return;
    case dcSocketStream::PassResult::Lost:
        dcLogger::Info(dcGetLogger(), "dcSocketClient: Host closed the connection");
        break;
    case dcSocketStream::PassResult::BadFrame:
        dcLogger::Warning(dcGetLogger(), "dcSocketClient: Bad frame length from host, connection dropped");
        break;
    }
    m_stream.Close();
}
