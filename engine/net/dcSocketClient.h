// The client side of the network transport: either listens for the LAN
// announcements of hosts (discovery) or holds one TCP connection to a host
// and delivers its frames to the linked dcClientScene. The join screen, the
// lobby and the in-game layer pump it once per frame.
#pragma once

#include "engine/net/dcSocketStream.h"
#include "os/osSocket.h"

#include <cstdint>

class dcClientScene;

class dcSocketClient {
public:
    dcSocketClient();
    // Closes whatever socket is held and unlinks the scene.
    ~dcSocketClient();
    dcSocketClient(const dcSocketClient&) = delete;
    dcSocketClient& operator=(const dcSocketClient&) = delete;

    // Opens a non-blocking UDP socket bound to any local address at port and
    // enters discovery. Any earlier socket is closed first. Returns the bind
    // result: 0 on success, -1 on failure (then no socket is held).
    int32_t ListenForServers(int32_t port);
    // Leaves discovery, resolves host (dotted text, else a name look-up),
    // connects while blocking, then goes non-blocking without Nagle. False,
    // with nothing changed but the discovery socket closed, when the name
    // does not resolve; false, holding no socket, when the connection fails.
    bool Connect(const char* host, int32_t port);
    // One frame to the host. Returns the frame length (sent, or waiting for
    // the next Update behind earlier bytes) or -1 when there is no
    // connection, the payload does not fit a frame or the host stopped
    // reading.
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);
    // Moves on bytes that earlier sends left waiting, then, when receive is
    // true, hears one announcement (discovery) or delivers every whole frame
    // received (connected). A connection the host closed, reset or corrupted
    // is closed here.
    void Update(float dt, bool receive);
    // Closes the socket of either mode.
    void Close();

    // Set by dcClientScene::SetTransport.
    void SetScene(dcClientScene* scene) { m_scene = scene; }
    dcClientScene* GetScene() const { return m_scene; }

    // This machine's client id as the host numbered it (the lobby learns it).
    void SetClientId(int32_t id) { m_clientId = id; }
    int32_t GetClientId() const { return m_clientId; }

    osSocket GetSocket() const { return m_discovery ? m_udp : m_stream.Socket(); }
    bool IsConnected() const { return !m_discovery && m_stream.IsOpen(); }
    bool IsDiscovering() const { return m_discovery; }
    // Bytes of a partly received frame, and bytes waiting to be sent.
    int32_t FillCount() const { return m_stream.FillCount(); }
    int32_t PendingBytes() const { return m_stream.PendingBytes(); }
    // What went over the connection since it was made.
    const dcStreamCounters& Counters() const { return m_stream.Counters(); }

private:
    void DiscoveryStep();
    void ConnectedStep();
    void CloseDiscovery();
    static void OnFrame(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size);

    dcSocketStream m_stream;
    // The UDP listening socket while discovering.
    osSocket m_udp = osInvalidSocket;
    bool m_discovery = false;
    dcClientScene* m_scene = nullptr;
    int32_t m_clientId = 0;
};
