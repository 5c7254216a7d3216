// The lobby's records: the first byte picks the record (bits 0-3: login,
// player announcement, player, settings, leave, ping, chat, the transport's
// connect and disconnect; start is left out, as it hands the lobby's objects
// to a game) and its way: bit 4 set, from client 5 into the host's server
// scene, else from the host into a client scene, of the host's lobby (bit 5)
// or a client's; bit 6 hands it straight to the lobby instead. The rest is
// the payload with the size it arrived with. The lobbies hold unconnected
// transports; afterwards every table stays within its 8 players, every name
// within 63 characters and every chat line within the longest a host sends.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "frontend/dcLobbyRecords.h"
#include "frontend/dcVurnMPLobby.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Lobbies {
    dcVurnMPLobby host;
    dcVurnMPLobby client;
    Lobbies()
    {
        host.switchTo = [](MLP*) {};
        client.switchTo = [](MLP*) {};
        auto* server = new dcSocketServer;
        auto* serverScene = new dcServerScene;
        serverScene->SetTransport(server);
        auto* own = new dcSocketClient;
        auto* ownScene = new dcClientScene;
        ownScene->SetTransport(own);
        host.TakeNetwork({own, ownScene, server, serverScene});
        auto* other = new dcSocketClient;
        auto* otherScene = new dcClientScene;
        otherScene->SetTransport(other);
        client.TakeNetwork({other, otherScene});
    }
};

void Check(const dcVurnMPLobby& lobby)
{
    if (lobby.Players().size() > static_cast<size_t>(dcLobbyMaxPlayers) || lobby.ChatLines().size() > 64)
        std::abort();
    for (const dcLobbyEntry& e : lobby.Players())
        if (e.name.Length() > dcLobbyNameField - 1)
            std::abort();
    for (const dcString& line : lobby.ChatLines())
        if (line.Length() > dcLobbyChatLineLimit)
            std::abort();
    if (!lobby.IsHost() && lobby.serverName.Length() > dcLobbyNameField - 1)
        std::abort();
    if (lobby.minutesIndex < 0 || lobby.minutesIndex > 29 || lobby.sky < 0 || lobby.sky > 3)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzkit::Init();
    static Lobbies* lobbies = new Lobbies;
    const int32_t ids[] = {dcMsgLogin,        dcMsgLobbyConnect, dcMsgPlayerMessage,   dcMsgGameTypeMessage,
                           dcMsgLeaveMessage, dcMsgPingMessage,  dcMsgChatMessage,     dcMsgConnectMessage,
                           dcMsgDisconnectMessage};
    const int32_t id = ids[(data[0] & 15) % 9];
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    dcVurnMPLobby& lobby = (data[0] & 16) || (data[0] & 32) ? lobbies->host : lobbies->client;
    if (data[0] & 64)
        lobby.HandleMessage(id, bytes, count, (data[0] & 16) ? 5 : 0);
    else if (data[0] & 16)
        lobby.Network().serverScene->DispatchRecord(dcNetHostReceiver, id, bytes, count, 5);
    else
        lobby.Network().clientScene->DispatchRecord(dcNetClientReceiver, id, bytes, count);
    // Straight to the lobby a record has not passed the scene's checks:
    // only its safety counts then.
    if ((data[0] & 64) == 0) {
        Check(lobbies->host);
        Check(lobbies->client);
    }
    return 0;
}
