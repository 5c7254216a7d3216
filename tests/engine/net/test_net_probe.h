// Shared pieces of the network tests: an entity that records what reaches it,
// a polling helper for loopback traffic and raw sockets that split and join
// bytes exactly as a test wants.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "os/osSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct Received {
    int32_t id = 0;
    int32_t size = 0;
    int32_t extra = 0;
    std::vector<uint8_t> bytes;
    // For "dcServerMessage": the record as it was handed over.
    int32_t magic = 0, version = 0, serverId = 0, port = 0;
    std::string address, name;
    std::vector<uint8_t> block;
};

// Takes every message and keeps a copy of it.
class Probe : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Probe"); }
    int32_t GetClassId() const override { return 7; }
    bool HandlesMessage(int32_t) const override { return true; }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override
    {
        Received r;
        r.id = id;
        r.size = size;
        r.extra = extra;
        if (id == dcMsgServerMessage && size == static_cast<int32_t>(sizeof(dcServerInfo))) {
            auto* info = static_cast<dcServerInfo*>(payload);
            if (fill)
                fill(*info);
            r.magic = info->magic;
            r.version = info->version;
            r.serverId = info->serverId;
            r.port = info->port;
            r.address = info->address.c_str();
            r.name = info->serverName.c_str();
            r.block.assign(info->block, info->block + dcServerInfo::kBlockSize);
        } else if (size > 0) {
            r.bytes.assign(static_cast<uint8_t*>(payload), static_cast<uint8_t*>(payload) + size);
        }
        got.push_back(r);
        if (after)
            after(got.back());
        return true;
    }

    // Messages of one id, in arrival order.
    std::vector<Received> Of(int32_t id) const
    {
        std::vector<Received> out;
        for (const Received& r : got)
            if (r.id == id)
                out.push_back(r);
        return out;
    }

    std::vector<Received> got;
    // Fills a dcServerInfo handed to the host's default receiver.
    std::function<void(dcServerInfo&)> fill;
    // Runs after each message is recorded (handlers that act back).
    std::function<void(const Received&)> after;
};

// The id of a test record of any size that may travel both ways.
inline int32_t Record(const char* name)
{
    const dcNetRecordShape shape = dcNetRecordShape::Opaque(name);
    dcServerScene::AcceptRecord(shape);
    dcClientScene::AcceptRecord(shape);
    return shape.Id();
}

// Pumps until cond holds, at most 60,000 times a millisecond apart (a
// minute or more: counted, not timed); loopback delivery is quick but not
// synchronous, and a sanitizer build on a busy machine can be slow.
inline bool PumpUntil(const std::function<bool()>& cond, const std::function<void()>& pump)
{
    for (int pumps = 0; pumps < 60000; ++pumps) {
        pump();
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Pumps a few times with short pauses, for checks that nothing arrives.
inline void PumpIdle(const std::function<void()>& pump, int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A frame as the wire carries it.
inline std::vector<uint8_t> Frame(int32_t target, int32_t messageId, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out(dcNetHeader::kSize + payload.size());
    dcNetHeader{target, messageId, static_cast<int32_t>(out.size())}.Write(out.data());
    if (!payload.empty())
        std::memcpy(out.data() + dcNetHeader::kSize, payload.data(), payload.size());
    return out;
}

inline std::vector<uint8_t> Pattern(int32_t size, uint8_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

// Writes every byte on a blocking socket.
inline void SendAll(osSocket s, const uint8_t* data, size_t n)
{
    size_t done = 0;
    while (done < n) {
        int32_t r = osSend(s, data + done, static_cast<int32_t>(n - done));
        ASSERT_GT(r, 0);
        done += static_cast<size_t>(r);
    }
}

inline void SendAll(osSocket s, const std::vector<uint8_t>& bytes)
{
    SendAll(s, bytes.data(), bytes.size());
}

// A listener on 127.0.0.1 at a port the system chose.
struct RawListener {
    RawListener()
    {
        socket = osOpenTcpSocket();
        osNetAddress a;
        osParseAddress("127.0.0.1", 0, &a);
        EXPECT_TRUE(osBind(socket, a));
        EXPECT_TRUE(osListen(socket));
        osNetAddress bound;
        osLocalAddress(socket, &bound);
        port = bound.port;
    }
    ~RawListener() { osCloseSocket(socket); }
    osSocket socket;
    int32_t port = 0;
};

// A plain TCP client connected to 127.0.0.1 at port; blocking.
inline osSocket RawConnect(int32_t port, int32_t receiveBuffer = 0)
{
    osSocket s = osOpenTcpSocket();
    if (receiveBuffer > 0)
        osSetReceiveBufferSize(s, receiveBuffer);
    osNetAddress a;
    osParseAddress("127.0.0.1", port, &a);
    EXPECT_TRUE(osConnect(s, a));
    return s;
}

// Keeps announcements on this machine even when the tests run outside
// CTest, which sets the same address through the environment.
inline void UseLoopbackBroadcast()
{
    ASSERT_TRUE(osSetBroadcastAddress("127.255.255.255"));
}

// A host on 127.0.0.1 (a server scene with its transport) with probes as
// its default receiver and as two entities, and a client with probes as its
// default receiver and as one entity.
struct HostSide {
    // Entities outlive the scene, which outlives its transport.
    Probe lobby, entityA, entityB;
    dcServerScene scene;
    dcSocketServer server;

    HostSide()
    {
        scene.SetDefaultReceiver(&lobby);
        scene.SetTransport(&server);
    }
    bool Start() { return server.Start("127.0.0.1", 0, false); }
    void Pump() { server.Update(0.0f); }
    // Accepts one waiting connection; its client id, or 0.
    int32_t AcceptOne()
    {
        size_t before = lobby.Of(dcMsgConnectMessage).size();
        if (!PumpUntil([&] { return lobby.Of(dcMsgConnectMessage).size() > before; }, [&] { Pump(); }))
            return 0;
        return lobby.Of(dcMsgConnectMessage).back().extra;
    }
};

struct ClientSide {
    Probe lobby, entity;
    dcClientScene scene;
    dcSocketClient transport;

    ClientSide()
    {
        scene.SetDefaultReceiver(&lobby);
        scene.SetTransport(&transport);
    }
    bool Connect(int32_t port) { return transport.Connect("127.0.0.1", port); }
    void Pump() { transport.Update(0.016f, true); }
};

} // namespace nettest
