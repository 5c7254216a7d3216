// The LAN announcement on a loopback broadcast address: sent once a second
// while announcing, heard and listed by a client in discovery.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "test_net_probe.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace nettest;

namespace {

struct Announcer {
    Probe lobby;
    dcServerScene scene;
    dcSocketServer server;
    std::string name = "Canal Cabs";

    Announcer()
    {
        UseLoopbackBroadcast();
        scene.SetDefaultReceiver(&lobby);
        scene.SetTransport(&server);
        lobby.fill = [this](dcServerInfo& info) {
            info.magic = 47806;
            info.version = 53;
            info.serverName = dcString::FromChars(name.c_str());
            for (int32_t i = 0; i < dcServerInfo::kBlockSize; ++i)
                info.block[i] = static_cast<uint8_t>(i + 1);
        };
    }
};

struct Browser {
    Probe screen;
    dcClientScene scene;
    dcSocketClient transport;

    Browser()
    {
        scene.SetDefaultReceiver(&screen);
        scene.SetTransport(&transport);
    }
    std::vector<Received> Heard() const { return screen.Of(dcMsgServerMessage); }
    void Pump() { transport.Update(0.016f, true); }
};

TEST(NetAnnounce, SentOnceASecondAndListedByAClient)
{
    Announcer host;
    ASSERT_TRUE(host.server.Start("127.0.0.1", 0, true));
    const int32_t port = host.server.GetPort();
    Browser browser, neighbour;
    ASSERT_EQ(browser.transport.ListenForServers(port), 0);
    EXPECT_TRUE(browser.transport.IsDiscovering());
    // A second game on this machine listens on the same port.
    ASSERT_EQ(neighbour.transport.ListenForServers(port), 0);

    fixtures::LogCapture log;
    // No time has passed: nothing yet.
    host.server.Update(0.0f);
    EXPECT_TRUE(host.lobby.Of(dcMsgServerMessage).empty());
    // The first update with time passing announces; the next second none.
    host.server.Update(0.016f);
    for (int i = 0; i < 62; ++i)
        host.server.Update(0.016f);
    EXPECT_EQ(host.lobby.Of(dcMsgServerMessage).size(), 1u);
    host.server.Update(0.016f);
    EXPECT_EQ(host.lobby.Of(dcMsgServerMessage).size(), 2u);
    // The host's lobby was asked with empty strings and its own id 0.
    const Received asked = host.lobby.Of(dcMsgServerMessage)[0];
    EXPECT_EQ(asked.extra, 0);

    // Both datagrams wait; the client takes one per update.
    ASSERT_TRUE(PumpUntil([&] { return browser.Heard().size() == 1; }, [&] { browser.Pump(); }));
    browser.Pump();
    ASSERT_EQ(browser.Heard().size(), 2u);
    PumpIdle([&] { browser.Pump(); });
    EXPECT_EQ(browser.Heard().size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return neighbour.Heard().size() == 2; }, [&] { neighbour.Pump(); }));

    const Received heard = browser.Heard()[0];
    EXPECT_EQ(heard.extra, 0);
    EXPECT_EQ(heard.magic, 47806);
    EXPECT_EQ(heard.version, 53);
    EXPECT_EQ(heard.serverId, host.server.GetServerId());
    EXPECT_EQ(heard.port, port);
    EXPECT_EQ(heard.address, "127.0.0.1");
    EXPECT_EQ(heard.name, "Canal Cabs");
    ASSERT_EQ(heard.block.size(), 64u);
    EXPECT_EQ(heard.block[0], 1);
    EXPECT_EQ(heard.block[63], 64);
    EXPECT_TRUE(log.Contains("Receiving broadcast message"));

    // Turned off, nothing goes out; turned on, the countdown carries on.
    host.server.SetAnnouncing(false);
    for (int i = 0; i < 100; ++i)
        host.server.Update(0.05f);
    EXPECT_EQ(host.lobby.Of(dcMsgServerMessage).size(), 2u);
    host.server.SetAnnouncing(true);
    host.server.Update(1.01f);
    EXPECT_EQ(host.lobby.Of(dcMsgServerMessage).size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return browser.Heard().size() == 3; }, [&] { browser.Pump(); }));

    // Joining leaves discovery.
    ASSERT_TRUE(browser.transport.Connect("127.0.0.1", port));
    EXPECT_FALSE(browser.transport.IsDiscovering());
    EXPECT_TRUE(browser.transport.IsConnected());
}

TEST(NetAnnounce, LongNamesAreCutToTheFieldAndTerminated)
{
    struct Case {
        size_t length;
        size_t heard;
    };
    for (const Case c : {Case{0, 0}, Case{63, 63}, Case{64, 63}, Case{300, 63}}) {
        Announcer host;
        host.name = std::string(c.length, 'N');
        ASSERT_TRUE(host.server.Start("127.0.0.1", 0, true));
        Browser browser;
        ASSERT_EQ(browser.transport.ListenForServers(host.server.GetPort()), 0);
        host.server.Update(0.1f);
        ASSERT_TRUE(PumpUntil([&] { return browser.Heard().size() == 1; }, [&] { browser.Pump(); }));
        EXPECT_EQ(browser.Heard()[0].name, std::string(c.heard, 'N')) << c.length;
        EXPECT_EQ(browser.Heard()[0].block[0], 1) << c.length;
    }

    // The datagram itself: 144 bytes, the name's field ends in zeros.
    dcServerInfo info;
    info.magic = 47806;
    info.serverName = dcString::FromChars(std::string(100, 'x').c_str());
    dcServerAnnouncement a;
    a.Fill(info, -5, 24960);
    uint8_t bytes[dcServerAnnouncement::kSize];
    a.Write(bytes);
    EXPECT_EQ(dcNetReadInt(bytes), 47806);
    EXPECT_EQ(dcNetReadInt(bytes + 8), -5);
    EXPECT_EQ(dcNetReadInt(bytes + 12), 24960);
    EXPECT_EQ(bytes[16 + 62], 'x');
    EXPECT_EQ(bytes[16 + 63], 0);
}

TEST(NetAnnounce, ShortDatagramsAreIgnoredLongerOnesRead)
{
    Browser browser;
    // Find a free UDP port by listening on one the system picks.
    osSocket probe = osOpenUdpSocket();
    osNetAddress local;
    osParseAddress("127.0.0.1", 0, &local);
    ASSERT_TRUE(osBind(probe, local));
    ASSERT_TRUE(osLocalAddress(probe, &local));
    osCloseSocket(probe);
    ASSERT_EQ(browser.transport.ListenForServers(local.port), 0);

    osSocket sender = osOpenUdpSocket();
    dcServerAnnouncement a;
    a.magic = 47806;
    a.serverId = 77;
    // A name that fills its whole field without a terminating zero.
    std::memset(a.serverName, 'z', sizeof(a.serverName));
    uint8_t bytes[dcServerAnnouncement::kSize + 60] = {};
    a.Write(bytes);
    fixtures::LogCapture log;
    // Too short to hold every field: not a record anyone could judge.
    for (int32_t size : {0, 12, 143}) {
        ASSERT_EQ(osSendTo(sender, bytes, size, local), size);
        PumpIdle([&] { browser.Pump(); }, 5);
    }
    EXPECT_TRUE(browser.Heard().empty());
    EXPECT_FALSE(log.Contains("Receiving broadcast message"));

    // The length is not judged beyond that: a longer datagram is read by its
    // first 144 bytes and handed on like any other.
    for (int32_t size : {dcServerAnnouncement::kSize, dcServerAnnouncement::kSize + 1, dcServerAnnouncement::kSize + 60}) {
        const size_t before = browser.Heard().size();
        ASSERT_EQ(osSendTo(sender, bytes, size, local), size);
        ASSERT_TRUE(PumpUntil([&] { return browser.Heard().size() == before + 1; }, [&] { browser.Pump(); })) << size;
        EXPECT_EQ(browser.Heard().back().serverId, 77) << size;
        EXPECT_EQ(browser.Heard().back().name, std::string(64, 'z')) << size;
    }
    EXPECT_TRUE(log.Contains("Receiving broadcast message"));
    osCloseSocket(sender);
}

TEST(NetAnnounce, BroadcastAddressComesFromTheEnvironment)
{
    const char* saved = std::getenv("DC_BROADCAST_ADDRESS");
    std::string keep = saved ? saved : "";
    struct Case {
        const char* env; // null: unset
        uint8_t want[4];
    };
    for (const Case& c : {Case{nullptr, {255, 255, 255, 255}}, Case{"127.1.2.255", {127, 1, 2, 255}},
                          Case{"not-an-address", {127, 255, 255, 255}}}) {
        if (c.env)
            setenv("DC_BROADCAST_ADDRESS", c.env, 1);
        else
            unsetenv("DC_BROADCAST_ADDRESS");
        osNetAddress a = osDefaultBroadcastAddress(24960);
        EXPECT_EQ(0, std::memcmp(a.ip, c.want, 4)) << (c.env ? c.env : "unset");
        EXPECT_EQ(a.port, 24960);
    }
    if (saved)
        setenv("DC_BROADCAST_ADDRESS", keep.c_str(), 1);
    else
        unsetenv("DC_BROADCAST_ADDRESS");

    EXPECT_FALSE(osSetBroadcastAddress("255.255.255"));
    ASSERT_TRUE(osSetBroadcastAddress("127.255.255.255"));
    osNetAddress now = osGetBroadcastAddress(5);
    EXPECT_EQ(now.ip[0], 127);
    EXPECT_EQ(now.ip[3], 255);
    EXPECT_EQ(now.port, 5);
}

TEST(NetAnnounce, AddressTextHasNoLeadingZeros)
{
    const uint8_t ip[4] = {10, 0, 7, 255};
    EXPECT_STREQ(dcFormatAddress(ip).c_str(), "10.0.7.255");
}

} // namespace
