// The host side of the network transport: accepts client connections over
// TCP, delivers their frames to the linked dcServerScene with the sender's
// client id, sends frames to one or every client, and announces the game on
// the local network once a second by UDP broadcast. The lobby and the
// in-game layer pump it once per frame.
#pragma once

#include "engine/net/dcSocketStream.h"
#include "os/osSocket.h"

#include <cstdint>
#include <vector>

class dcServerScene;

// One accepted client.
struct dcServerConnection {
    dcSocketStream stream;
    // From the scene's NextId, so it never equals an entity's id.
    int32_t clientId = 0;
    // Closed and out of the array; freed once no update or send is running.
    bool removed = false;
};

class dcSocketServer {
public:
    dcSocketServer();
    // Stops (closing every socket) and unlinks the scene.
    ~dcSocketServer();
    dcSocketServer(const dcSocketServer&) = delete;
    dcSocketServer& operator=(const dcSocketServer&) = delete;

    // Stores port and announce flag, draws a new server id, opens the
    // broadcast socket and the listen socket (bound to bindAddress, dotted
    // IPv4 text, empty for any local address) and sets the countdown to 0.
    // True only when both opened; on failure neither is kept. Port 0 lets
    // the system choose one (GetPort tells which). A running server is
    // stopped first.
    bool Start(const char* bindAddress, int32_t port, bool announce);
    void SetAnnouncing(bool on) { m_announce = on; }
    // Announces when due, accepts at most one connection, moves on waiting
    // bytes, and delivers every whole frame received.
    void Update(float dt);
    // One frame to clientId, or to every client for 0. A client whose
    // connection fails (or that stopped reading long ago) is closed,
    // removed and reported with "dcDisconnectMessage". Returns the number of
    // clients that took the frame.
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
    // Closes the client's connection, reported with "dcDisconnectMessage"
    // as a lost one is (the lobby turns a client away so).
    void Disconnect(int32_t clientId);
    // Closes every connection (reporting nothing), the listen socket and the
    // broadcast socket.
    void Stop();
    // Ends the use of the network and frees the connection array.
    void Release();

    // Set by dcServerScene::SetTransport.
    void SetScene(dcServerScene* scene) { m_scene = scene; }
    dcServerScene* GetScene() const { return m_scene; }

    int32_t GetServerId() const { return m_serverId; }
    int32_t GetPort() const { return m_port; }
    bool IsAnnouncing() const { return m_announce; }
    float GetAnnounceCountdown() const { return m_countdown; }
    bool IsRunning() const { return m_listen != osInvalidSocket; }
    int32_t ConnectionCount() const { return static_cast<int32_t>(m_connections.size()); }
    // Client ids in acceptance order.
    int32_t ClientIdAt(int32_t index) const { return m_connections[static_cast<size_t>(index)]->clientId; }
    // Bytes waiting to be sent to the client; -1 when it is not connected.
    int32_t PendingBytes(int32_t clientId) const;
    // What went over every connection since Start, the closed ones included.
    dcStreamCounters Counters() const;
    // What went over the client's connection; all 0 when it is not connected.
    dcStreamCounters ClientCounters(int32_t clientId) const;

private:
    void Announce();
    void Accept();
    // Closes the connection once, takes it out of the array and reports it.
    void Drop(dcServerConnection* connection);
    // One frame to one connection; a failed send drops it. True when taken.
    bool SendTo(dcServerConnection* connection, int32_t target, int32_t messageId, const void* payload, int32_t size);
    void FreeRemoved();
    static osSocket OpenSocket(const char* bindAddress, int32_t port, bool tcp);
    static void OnFrame(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size);

    int32_t m_serverId = 0;
    osSocket m_listen = osInvalidSocket;
    osSocket m_broadcast = osInvalidSocket;
    osNetAddress m_broadcastAddress;
    float m_countdown = 0.0f;
    int32_t m_port = 0;
    std::vector<dcServerConnection*> m_connections;
    bool m_announce = false;
    dcServerScene* m_scene = nullptr;
    // Updates and sends now running; removed connections wait for 0, since
    // a handler may still read a payload out of their buffer.
    int32_t m_busy = 0;
    std::vector<dcServerConnection*> m_removed;
    // The counters of the connections closed since Start.
    dcStreamCounters m_closed;
};
