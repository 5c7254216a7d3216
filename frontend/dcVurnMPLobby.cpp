/*
 * Runs the multiplayer lobby for the host and for joining clients. A client sends its name, car
 * and chat to the host; the host checks them, updates m_players and sends the result to the
 * clients, among them its own loopback client. Handlers therefore branch on IsHost() and on extra,
 * which is 0 for what comes from the host. Update runs the connections, and so the handlers;
 * screen changes are queued by SwitchTo and run as the last step of Update and Input. Start hands
 * the connections to the game layer, while Leave frees whatever is still held here.
 */
#include "frontend/dcVurnMPLobby.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcCarPreview.h"
#include "frontend/dcLobbyRecords.h"
#include "frontend/dcMainMenu.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/hud/dcHudFonts.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

DC_DEFINE_ENTITY(dcVurnMPLobby, dcEntity)

namespace {

constexpr int32_t kMouseLeft = 255;
constexpr int32_t kMouseRight = 256;
constexpr int32_t kServerInfoMagic = 47806;
constexpr int32_t kServerInfoVersion = 53;
constexpr int32_t kMultiplayerCodes = 30;
const dcColor kLobbyWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const dcRect kPreview = {228.0f, 316.0f, 572.0f, 538.0f};
constexpr float kPreviewFov = 0.34906587f; // 20 degrees
constexpr dcVector3 kPreviewPlace = {0.0f, -10.0f, -130.0f};

// A box with both edges inside.
bool Inside(const dcGUIPoint& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// A box without its right and bottom edges.
bool InsideOpen(const dcGUIPoint& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// The remainder of a negative number is negative in C++, so count is added before the second
// remainder: Wrap(-1, 5) goes -1, 4, 4, and Wrap(5, 5) gives 0. count must be above zero.
int32_t Wrap(int32_t value, int32_t count)
{
    return ((value % count) + count) % count;
}

Texture* LoadTexture(Video* video, const char* name)
{
    return video ? video->GetTexture(dcString::FromChars(name)) : nullptr;
}

// Deletes the texture only while it is reported alive for this video; otherwise the pointer may be
// stale and is just dropped. The reference makes the caller's pointer null either way, so a second
// call deletes nothing.
void FreeTexture(Video* video, Texture*& texture)
{
    if (dcGUITextureAlive(video, texture))
        delete texture;
    texture = nullptr;
}

// Gives null for an id that is not in the table, which callers test. The table keeps ownership of
// the type returned.
dcCarType* CarTypeOf(int32_t id)
{
    const int32_t index = dcFindCarTypeIndex(id, false);
    return index >= 0 ? dcPlayerCarTypes()[static_cast<size_t>(index)].get() : nullptr;
}

} // namespace

float& dcLobbyTurnAngle()
{
    static float angle = 0.0f;
    return angle;
}

dcVurnMPLobby::dcVurnMPLobby() : dcGUIScreen("MPLobby", dcString::FromChars("MPStart.DCT"))
{
    DC_MESSAGE(dcMsgServerMessage, FillServerInfo);
    DC_MESSAGE(dcMsgConnectMessage, OnConnect);
    // OnConnect takes both: dcMsgLobbyConnect is what the host itself sends to name a player, and
    // extra tells the host its own copy from a real newcomer.
    DC_MESSAGE(dcMsgLobbyConnect, OnConnect);
    DC_MESSAGE(dcMsgDisconnectMessage, OnDisconnect);
    DC_MESSAGE(dcMsgLogin, OnLogin);
    DC_MESSAGE(dcMsgGameTypeMessage, OnGameType);
    DC_MESSAGE(dcMsgPlayerMessage, OnPlayer);
    DC_MESSAGE(dcMsgStartLoadMessage, OnStartLoad);
    DC_MESSAGE(dcMsgPingMessage, OnPing);
    DC_MESSAGE(dcMsgLeaveMessage, OnLeave);
    DC_MESSAGE(dcMsgChatMessage, OnChat);
    dcAcceptLobbyRecords();
    serverName = Text(1100114);
    chatLine = dcString::MakeEmpty();
    editBuffer = dcString::MakeEmpty();
}

// Also serves a lobby that was never left, so it repeats what Leave does; members already cleared
// there make the repeat do nothing. The text targets are registered by address and must be taken
// out before the members they point to are gone.
dcVurnMPLobby::~dcVurnMPLobby()
{
    FreeNetwork();
    FreeKeptScene(true);
    if (m_chatPushed && dcGUIInput())
        dcGUIInput()->RemoveTextTarget(&m_chatTarget);
    if (m_editTarget.text && dcGUIInput())
        dcGUIInput()->RemoveTextTarget(&m_editTarget);
    ReleaseTextures();
}

dcString dcVurnMPLobby::Text(int32_t key) const
{
    // Empty when there is no engine or the key has no text, so callers can format the result
    // without a test.
    const dcString* text = dcGetEngine() ? dcGetEngine()->GetText(key) : nullptr;
    return text ? *text : dcString::MakeEmpty();
}

// Frees the client scene that Start left with the layer. With always false, a scene the layer
// still uses stays for a later call; with true, as in the destructor, the layer is made to let go
// of it first. A scene that has become the layer's main scene is not deleted here in either case.
void dcVurnMPLobby::FreeKeptScene(bool always)
{
    if (!m_keptScene)
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    const bool held = layer && (layer->GetClientScene() == m_keptScene || layer->GetScene() == m_keptScene);
    if (held && !always)
        return;
    if (held && layer->GetScene() == m_keptScene) {
        // Never the layer's main scene; left to the layer if it became so.
        m_keptScene = nullptr;
        return;
    }
    m_keptScene->SetTransport(nullptr);
    // The layer keeps its client but must drop the scene pointer, which would dangle after the
    // delete.
    if (held)
        layer->SetClient(layer->GetClient(), nullptr);
    delete m_keptScene;
    m_keptScene = nullptr;
}

// Takes ownership of the connections and scenes: what was held before is freed first, and these
// are later freed by FreeNetwork or passed on by Start. As default receiver this screen gets the
// scenes' messages.
void dcVurnMPLobby::TakeNetwork(const dcMPNetwork& network)
{
    FreeNetwork();
    FreeKeptScene(false);
    m_net = network;
    if (m_net.clientScene)
        m_net.clientScene->SetDefaultReceiver(this);
    if (m_net.serverScene)
        m_net.serverScene->SetDefaultReceiver(this);
}

// Closes each connection before its scene is deleted. A scene that is the layer's main one is left
// alive and just stops sending its messages here. m_net is emptied at the end, so the calls from
// Leave, TakeNetwork and the destructor can follow one another.
void dcVurnMPLobby::FreeNetwork()
{
    dcGameLayer* layer = dcGameLayer::Get();
    const dcScene* current = layer ? layer->GetScene() : nullptr;
    if (m_net.client) {
        m_net.client->Close();
        delete m_net.client;
    }
    if (m_net.clientScene) {
        if (m_net.clientScene != current)
            delete m_net.clientScene;
        else if (m_net.clientScene->GetDefaultReceiver() == this)
            m_net.clientScene->SetDefaultReceiver(nullptr);
    }
    if (m_net.server) {
        m_net.server->Stop();
        m_net.server->Release();
        delete m_net.server;
    }
    if (m_net.serverScene) {
        if (m_net.serverScene != current)
            delete m_net.serverScene;
        else if (m_net.serverScene->GetDefaultReceiver() == this)
            m_net.serverScene->SetDefaultReceiver(nullptr);
    }
    m_net = dcMPNetwork{};
}

void dcVurnMPLobby::Enter()
{
    dcGUIScreen::Enter();
    m_players.clear();
    m_chat.clear();
    // The old textures go while m_textureVideo still names the video they came from, because
    // FreeTexture asks that one whether they are alive.
    ReleaseTextures();
    m_textureVideo = dcGUIVideo();
    m_overlay1 = LoadTexture(m_textureVideo, "MPOverlay1.DCT");
    m_overlay2 = LoadTexture(m_textureVideo, "MPOverlay2.DCT");
    m_start1 = LoadTexture(m_textureVideo, "ServerPlay_1.dct");
    m_start2 = LoadTexture(m_textureVideo, "ServerPlay_2.dct");
    m_pendingSwitch = nullptr;
    carPanelOpen = listPanelOpen = 0;
    editingPlayerName = editingServerName = 0;
    m_silence = 0.0f;
    m_silenceShown = false;
    startGlow = 0.0f;
    const dcConfig& config = dcGetConfig();
    gameType = config.lobbyGameType;
    sky = config.lobbySky;
    minutesIndex = config.lobbyMinutes;
    pedestriansIndex = config.lobbyPedestrians;
    percentIndex = config.lobbyPercentSetting;
    dcLoadCarTypes();
    const int32_t index = dcFindCarTypeIndex(config.lobbyCar, true);
    if (index >= 0)
        dcGetConfig().lobbyCar = dcPlayerCarTypes()[static_cast<size_t>(index)]->id;
    carPanelFade = listPanelFade = 0.0f;
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        dcWorld& world = layer->GetWorld();
        world.SetSky(nullptr);
        world.SetSky(std::make_unique<dcSky>(dcString::FromChars("Skies\\Showroom"), &world));
    }
    chatLine = dcString::MakeEmpty();
    m_chatTarget = {&chatLine, 0};
    if (dcInputDevice* input = dcGUIInput()) {
        if (m_chatPushed)
            input->RemoveTextTarget(&m_chatTarget);
        input->PushTextTarget(&m_chatTarget);
        m_chatPushed = true;
    }
}

void dcVurnMPLobby::Leave()
{
    dcGUIScreen::Leave();
    FreeNetwork();
    if (dcInputDevice* input = dcGUIInput()) {
        if (m_editTarget.text)
            input->RemoveTextTarget(&m_editTarget);
        if (m_chatPushed)
            input->RemoveTextTarget(&m_chatTarget);
    }
    m_editTarget = {nullptr, 0};
    m_chatPushed = false;
    editingPlayerName = editingServerName = 0;
}

void dcVurnMPLobby::ReleaseTextures()
{
    FreeTexture(m_textureVideo, m_overlay1);
    FreeTexture(m_textureVideo, m_overlay2);
    FreeTexture(m_textureVideo, m_start1);
    FreeTexture(m_textureVideo, m_start2);
}

// Handlers run inside the client's or server's Update, where changing the screen at once could
// free the object still running. The request is kept instead, and the first one wins until
// RunSwitch: a later one is ignored.
void dcVurnMPLobby::SwitchTo(MLP* screen)
{
    if (!m_pendingSwitch)
        m_pendingSwitch = screen;
}

void dcVurnMPLobby::RunSwitch()
{
    MLP* screen = m_pendingSwitch;
    if (!screen)
        return;
    // Cleared before the call, because the switch may run Leave or Enter on this screen, or end
    // it; nothing of the object is touched afterwards. Callers keep RunSwitch as their last
    // statement for the same reason.
    m_pendingSwitch = nullptr;
    if (switchTo)
        switchTo(screen);
    else if (dcGetEngine())
        dcGetEngine()->SwitchMLP(screen, true);
}

void dcVurnMPLobby::Update()
{
    dcGUIScreen::Update();
    const float dt = dcGUIFrameTime();
    m_silence += dt;
    // Above zero for about 0.31 s and below for as long; the drawing code shows a trailing
    // underscore in the first half.
    blink = std::sin(10.0f * time);
    carPanelFade = std::clamp(carPanelFade + (carPanelOpen ? dt : -dt), 0.0f, 1.0f);
    listPanelFade = std::clamp(listPanelFade + (listPanelOpen ? dt : -dt), 0.0f, 1.0f);
    // A handler may start the game or leave, which hands over or frees the
    // objects: each is looked at again after the other's records.
    if (m_net.client)
        m_net.client->Update(dt, true);
    if (m_net.server)
        m_net.server->Update(dt);
    dcGameLayer* layer = dcGameLayer::Get();
    if (carPanelOpen && layer && layer->GetWorld().GetVideo() && dcGetEngine()->GetFrameCount() % 10 == 0) {
        dcWorld& world = layer->GetWorld();
        world.GetReflectionCube().Render(world, m_camera, [&world](dcCamera& c) { world.RenderSky(c); });
    }
    // The host is tested first, as it has a client too. It pings when kPingInterval has passed,
    // and its clients measure the silence since the last ping; other traffic does not count. A
    // client warns once in the chat and, past kSilenceLimit, queues the main menu.
    if (m_net.server) {
        if (m_silence > kPingInterval) {
            const uint8_t zero = 0;
            m_net.serverScene->Send(dcNetClientReceiver, dcMsgPingMessage, &zero, 1, 0);
            m_silence = 0.0f;
        }
    } else if (m_net.client) {
        if (m_silence > kSilenceWarning && !m_silenceShown) {
            m_silenceShown = true;
            AddChatLine(Text(1100115));
        }
        if (m_silence > kSilenceLimit) {
            dcLogger::Warning(dcGetLogger(), "dcVurnMPLobby: Nothing heard from the host for %g s", m_silence);
            SwitchTo(dcGetMainMenu());
        }
    }
    RunSwitch();
}

// ---- records ----

int32_t dcVurnMPLobby::OwnId() const
{
    return m_net.client ? m_net.client->GetClientId() : 0;
}

// The pointer goes into m_players and is good only until the vector changes: read the entry before
// RemoveEntry or push_back.
dcLobbyEntry* dcVurnMPLobby::FindEntry(int32_t clientId)
{
    for (dcLobbyEntry& e : m_players)
        if (e.clientId == clientId)
            return &e;
    return nullptr;
}

void dcVurnMPLobby::RemoveEntry(int32_t clientId)
{
    m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                   [clientId](const dcLobbyEntry& e) { return e.clientId == clientId; }),
                    m_players.end());
}

void dcVurnMPLobby::AddChatLine(const dcString& line)
{
    m_chat.insert(m_chat.begin(), line);
    // More than the screen shows, so drawing still drops the oldest.
    if (m_chat.size() > kChatKept)
        m_chat.resize(kChatKept);
}

// Fills the caller's record in place, so the payload is cast and not copied out as in the other
// handlers. Its size must match exactly, because serverName is assigned into it as an object.
void dcVurnMPLobby::FillServerInfo(void* payload, int32_t size, int32_t)
{
    if (!payload || size != static_cast<int32_t>(sizeof(dcServerInfo)))
        return;
    auto* info = static_cast<dcServerInfo*>(payload);
    info->magic = kServerInfoMagic;
    info->version = kServerInfoVersion;
    info->serverName = serverName;
    std::memset(info->block, 0, sizeof(info->block));
    dcLobbyWriteField(reinterpret_cast<char*>(info->block), dcLobbyStatusField, Text(1100319));
    info->block[18] = static_cast<uint8_t>(std::min<size_t>(m_players.size(), 255));
    info->block[19] = dcLobbyMaxPlayers;
    info->block[20] = static_cast<uint8_t>(gameType);
}

// On the host, extra is the connection and the payload names the new player; on a client, the
// payload is a player to list.
void dcVurnMPLobby::OnConnect(void* payload, int32_t size, int32_t extra)
{
    if (!payload || size != 4)
        return;
    int32_t id;
    std::memcpy(&id, payload, sizeof(id));
    if (IsHost()) {
        // Its own announcement coming back through the loopback client.
        if (extra == 0)
            return;
        if (static_cast<int32_t>(m_players.size()) >= dcLobbyMaxPlayers) {
            dcLogger::Warning(dcGetLogger(), "dcVurnMPLobby: Lobby full (%d players), client %d turned away",
                              dcLobbyMaxPlayers, extra);
            m_net.server->Disconnect(extra);
            return;
        }
        // The order matters to the newcomer: its id first, then for each known player a connect
        // record followed by the player record, as OnPlayer ignores an id without an entry. With
        // two players listed it gets login, connect, player, connect, player.
        const dcLoginRecord login = {id};
        m_net.serverScene->Send(dcNetClientReceiver, dcMsgLogin, &login, sizeof(login), id);
        for (const dcLobbyEntry& e : m_players) {
            const dcLobbyConnectRecord known = {e.clientId};
            m_net.serverScene->Send(dcNetClientReceiver, dcMsgLobbyConnect, &known, sizeof(known), id);
            SendPlayerEntry(e, id);
        }
        dcLobbyEntry entry;
        entry.clientId = id;
        entry.name = dcString::MakeEmpty();
        m_players.push_back(entry);
        // Sent with 0 instead of one id, so the newcomer hears of itself as well. It needs a row
        // of its own for its relayed name and car to land in.
        const dcLobbyConnectRecord joined = {id};
        m_net.serverScene->Send(dcNetClientReceiver, dcMsgLobbyConnect, &joined, sizeof(joined), 0);
        SendGameType();
        return;
    }
    // A host announces no more players than it takes.
    if (!FindEntry(id) && static_cast<int32_t>(m_players.size()) < dcLobbyMaxPlayers) {
        dcLobbyEntry entry;
        entry.clientId = id;
        entry.name = dcString::MakeEmpty();
        m_players.push_back(entry);
    }
}

void dcVurnMPLobby::OnDisconnect(void* payload, int32_t size, int32_t extra)
{
    // A lost connection is a leave: the player goes from every table, so it
    // neither stays listed nor holds the start.
    if (!IsHost() || !payload || size != 4 || extra == 0)
        return;
    const dcLobbyEntry* entry = FindEntry(extra);
    // A player that sent a leave record is already out of the table, so the connection closing
    // afterwards adds no second chat line.
    if (!entry)
        return;
    BroadcastChat(dcFormat("%s %s", entry->name.c_str(), Text(1100402).c_str()));
    RemoveEntry(extra);
    dcLeaveRecord leave = {};
    leave.clientId = extra;
    m_net.serverScene->Send(dcNetClientReceiver, dcMsgLeaveMessage, &leave, sizeof(leave), 0);
}

// The host gives out the ids, so a login coming from a connection (extra not 0) is dropped. The id
// must be set before SendPlayer, which puts OwnId() into the record; true makes the host announce
// the arrival.
void dcVurnMPLobby::OnLogin(void* payload, int32_t size, int32_t extra)
{
    if (!payload || size != 4 || extra != 0 || !m_net.client)
        return;
    int32_t id;
    std::memcpy(&id, payload, sizeof(id));
    m_net.client->SetClientId(id);
    SendPlayer(true);
}

void dcVurnMPLobby::OnGameType(void* payload, int32_t size, int32_t)
{
    if (!payload || size != static_cast<int32_t>(sizeof(dcGameTypeRecord)))
        return;
    dcGameTypeRecord r;
    std::memcpy(&r, payload, sizeof(r));
    // Kept as received, unlike the indexes below; GameTypeName and Start check its range
    // themselves.
    gameType = r.gameType;
    // Clamped because SettingLines and the load screen use these values: a minutes index past the
    // end becomes kMinutes - 1, a negative one 0.
    minutesIndex = std::clamp(r.minutesIndex, 0, kMinutes - 1);
    pedestriansIndex = std::clamp(r.pedestriansIndex, 0, kPercentSteps - 1);
    percentIndex = std::clamp(r.percentIndex, 0, kPercentSteps - 1);
    sky = std::clamp(r.sky, 0, kSkies - 1);
    serverName = dcLobbyReadField(r.serverName, dcLobbyNameField);
}

// On the host a client's record is stamped, relayed to the clients and then entered in the table.
// The relayed copy returns through the loopback client with extra 0 and is entered again, without
// being relayed or announced.
void dcVurnMPLobby::OnPlayer(void* payload, int32_t size, int32_t extra)
{
    if (!payload || size != static_cast<int32_t>(sizeof(dcLobbyPlayerRecord)))
        return;
    dcLobbyPlayerRecord r;
    std::memcpy(&r, payload, sizeof(r));
    const bool fromClient = IsHost() && extra != 0;
    if (fromClient) {
        // A player speaks for itself only: the connection's id stands in the
        // record, whatever the sender wrote.
        if (r.clientId != 0 && r.clientId != extra) {
            m_net.serverScene->RefuseRecord(dcMsgPlayerMessage, extra, "another player's record");
            return;
        }
        r.clientId = extra;
        m_net.serverScene->Send(dcNetClientReceiver, dcMsgPlayerMessage, &r, sizeof(r), 0);
    }
    dcLobbyEntry* entry = FindEntry(r.clientId);
    if (!entry)
        return;
    const dcString name = dcLobbyReadField(r.name, dcLobbyNameField);
    // Announced before the entry is overwritten, since a change of name needs both: from Red to
    // Blue the line is Red, text 1100401, Blue. A change of car alone says nothing.
    if (fromClient) {
        if (r.newPlayer)
            BroadcastChat(dcFormat("%s %s", name.c_str(), Text(1100400).c_str()));
        else if (entry->name != name)
            BroadcastChat(dcFormat("%s %s %s", entry->name.c_str(), Text(1100401).c_str(), name.c_str()));
    }
    entry->name = name;
    entry->carType = r.carType;
}

void dcVurnMPLobby::OnStartLoad(void* payload, int32_t size, int32_t extra)
{
    if (!payload || size != 4 || extra != 0 || !m_net.client)
        return;
    int32_t firstId;
    std::memcpy(&firstId, payload, sizeof(firstId));
    Start(firstId);
}

void dcVurnMPLobby::OnPing(void*, int32_t, int32_t)
{
    m_silence = 0.0f;
}

void dcVurnMPLobby::OnLeave(void* payload, int32_t size, int32_t extra)
{
    if (!payload || size != static_cast<int32_t>(sizeof(dcLeaveRecord)))
        return;
    dcLeaveRecord r;
    std::memcpy(&r, payload, sizeof(r));
    if (IsHost() && extra != 0) {
        // A client leaves for itself only, and never ends the game for the
        // others: the others hear of it so that it leaves their tables too.
        const dcLobbyEntry* entry = FindEntry(extra);
        if (!entry)
            return;
        BroadcastChat(dcFormat("%s %s", entry->name.c_str(), Text(1100402).c_str()));
        RemoveEntry(extra);
        // host stays 0 in the relay, so the clients take out one row and do not leave.
        dcLeaveRecord relay = {};
        relay.clientId = extra;
        m_net.serverScene->Send(dcNetClientReceiver, dcMsgLeaveMessage, &relay, sizeof(relay), 0);
        return;
    }
    if (IsHost())
        return;
    RemoveEntry(r.clientId);
    if (r.host)
        SwitchTo(dcGetMainMenu());
}

void dcVurnMPLobby::OnChat(void* payload, int32_t size, int32_t extra)
{
    if (IsHost() && extra != 0) {
        // Cut before the name goes in front, so a long line cannot push the
        // relayed one past what the clients take.
        const dcString text = dcLobbyChatText(payload, size, dcLobbyChatLimit);
        const dcLobbyEntry* entry = FindEntry(extra);
        BroadcastChat(dcFormat("%s: %s", entry ? entry->name.c_str() : "", text.c_str()));
        return;
    }
    AddChatLine(dcLobbyChatText(payload, size, dcLobbyChatLineLimit));
}

// ---- senders ----

void dcVurnMPLobby::FillPlayerRecord(void* out, int32_t clientId, const dcString& name, int32_t carType,
                                     bool newPlayer) const
{
    dcLobbyPlayerRecord r = {};
    r.clientId = clientId;
    dcLobbyWriteField(r.name, dcLobbyNameField, name);
    for (float& c : r.colour)
        c = 1.0f;
    r.carType = carType;
    r.newPlayer = newPlayer ? 1 : 0;
    std::memcpy(out, &r, sizeof(r));
}

// Goes to the host alone; the others learn of it by the host's relay in OnPlayer. newPlayer is
// true just after login and false for later changes.
void dcVurnMPLobby::SendPlayer(bool newPlayer)
{
    if (!m_net.clientScene)
        return;
    dcLobbyPlayerRecord r;
    FillPlayerRecord(&r, OwnId(), dcGetConfig().playerName, dcGetConfig().lobbyCar, newPlayer);
    m_net.clientScene->Send(dcNetHostReceiver, dcMsgPlayerMessage, &r, sizeof(r));
}

void dcVurnMPLobby::SendPlayerEntry(const dcLobbyEntry& entry, int32_t clientId)
{
    if (!m_net.serverScene)
        return;
    dcLobbyPlayerRecord r;
    FillPlayerRecord(&r, entry.clientId, entry.name, entry.carType, false);
    m_net.serverScene->Send(dcNetClientReceiver, dcMsgPlayerMessage, &r, sizeof(r), clientId);
}

void dcVurnMPLobby::SendGameType()
{
    if (!m_net.serverScene)
        return;
    dcGameTypeRecord r = {};
    dcLobbyWriteField(r.serverName, dcLobbyNameField, serverName);
    r.gameType = gameType;
    r.minutesIndex = minutesIndex;
    r.pedestriansIndex = pedestriansIndex;
    r.percentIndex = percentIndex;
    r.sky = sky;
    m_net.serverScene->Send(dcNetClientReceiver, dcMsgGameTypeMessage, &r, sizeof(r), 0);
}

// The host sets host to 1 and tells its clients, which sends them to the main menu; a client sends
// the record to the host. The server scene is tested first because the host has both scenes.
void dcVurnMPLobby::SendLeave()
{
    dcLeaveRecord r = {};
    r.clientId = OwnId();
    if (m_net.serverScene) {
        r.host = 1;
        m_net.serverScene->Send(dcNetClientReceiver, dcMsgLeaveMessage, &r, sizeof(r), 0);
    } else if (m_net.clientScene) {
        m_net.clientScene->Send(dcNetHostReceiver, dcMsgLeaveMessage, &r, sizeof(r));
    }
    SwitchTo(dcGetMainMenu());
}

void dcVurnMPLobby::BroadcastChat(const dcString& text)
{
    if (!m_net.serverScene)
        return;
    const int32_t n = std::min(text.Length(), dcLobbyChatLineLimit);
    m_net.serverScene->Send(dcNetClientReceiver, dcMsgChatMessage, text.c_str(), n, 0);
}

// The line is not added to the chat here: it shows up when the host's relay returns with the name
// in front. Blank input is dropped.
void dcVurnMPLobby::SendChat(const dcString& line)
{
    const dcString text = line.Trim();
    if (text.IsEmpty() || !m_net.clientScene)
        return;
    m_net.clientScene->Send(dcNetHostReceiver, dcMsgChatMessage, text.c_str(),
                            std::min(text.Length(), dcLobbyChatLimit));
}

// Builds the load screen from the lobby's table and settings and moves the connections over to the
// layer. Host and clients run the same steps with the firstId the host sent, so that their ids can
// agree.
void dcVurnMPLobby::Start(int32_t firstId)
{
    // The type names the game's load screen (30 + type); any other code
    // would load a single-player level, or none, on a networked machine.
    if (gameType < 0 || gameType >= kGameTypes) {
        dcLogger::Warning(dcGetLogger(), "dcVurnMPLobby: The host's game type %d is none of 0..%d; no game is loaded",
                          gameType, kGameTypes - 1);
        return;
    }
    dcSetResumeItem(1);
    if (m_net.server)
        m_net.server->SetAnnouncing(false);
    dcGameLayer* layer = dcGameLayer::Get();
    // The screen clears the layer's connections; they are set again after.
    auto* screen = new dcVurnLoadScreen(gameType + kMultiplayerCodes);
    for (const dcLobbyEntry& e : m_players) {
        dcVurnLoadScreen::Row row;
        row.clientId = e.clientId;
        row.name = e.name;
        row.colour = e.colour;
        row.carType = e.carType;
        row.flag = e.flag;
        screen->rows.push_back(row);
    }
    screen->networkSky = sky;
    screen->networkMinutes = minutesIndex;
    screen->networkPedestrians = static_cast<float>(10 * pedestriansIndex);
    if (layer) {
        // This screen must stop receiving before the scenes change hands, or game messages would
        // still reach the lobby.
        if (m_net.serverScene && m_net.serverScene->GetDefaultReceiver() == this)
            m_net.serverScene->SetDefaultReceiver(nullptr);
        if (m_net.clientScene && m_net.clientScene->GetDefaultReceiver() == this)
            m_net.clientScene->SetDefaultReceiver(nullptr);
        if (m_net.server)
            layer->SetServer(m_net.server, m_net.serverScene);
        layer->SetClient(m_net.client, m_net.clientScene);
        // By now the layer holds the new scene, so one kept from an earlier game can go before
        // m_keptScene is set again.
        FreeKeptScene(false);
        // Remembered because the client scene still has to be deleted once the layer is done with
        // it, unless it is the layer's main scene.
        if (m_net.clientScene && m_net.clientScene != layer->GetScene())
            m_keptScene = m_net.clientScene;
        // Emptied without deleting: Leave calls FreeNetwork, which would otherwise destroy
        // connections the game now uses.
        m_net = dcMPNetwork{};
    }
    if (!screen->Register(firstId))
        dcLogger::Error(dcGetLogger(), "dcVurnMPLobby: The load screen could not take id %d", firstId);
    SwitchTo(screen);
}

// Steps one setting, wrapping at both ends, and sends them all to the clients. Sky 0 stepped by -1
// becomes kSkies - 1.
void dcVurnMPLobby::StepSetting(Setting setting, int32_t by)
{
    switch (setting) {
    case Setting::GameType:
        gameType = Wrap(gameType + by, kGameTypes);
        break;
    case Setting::Minutes:
        minutesIndex = Wrap(minutesIndex + by, kMinutes);
        break;
    case Setting::Percent:
        percentIndex = Wrap(percentIndex + by, kPercentSteps);
        break;
    case Setting::Pedestrians:
        pedestriansIndex = Wrap(pedestriansIndex + by, kPercentSteps);
        break;
    case Setting::Sky:
        sky = Wrap(sky + by, kSkies);
        break;
    }
    SendGameType();
}

// ---- input ----

void dcVurnMPLobby::BeginEdit(dcString& source, uint8_t& flag)
{
    editBuffer = source.Clone();
    flag = 1;
    m_editTarget = {&editBuffer, editBuffer.Length()};
    if (dcInputDevice* input = dcGUIInput())
        input->PushTextTarget(&m_editTarget);
}

bool dcVurnMPLobby::EditStep(dcString& target)
{
    const dcFont* font = dcGUIDefaultFont();
    // Takes characters off the end until the name fits kNameWidth; without a font there is no
    // width to check.
    while (font && editBuffer.Length() > 0 && font->GetTextWidth(editBuffer) > kNameWidth)
        editBuffer = editBuffer.Substring(0, editBuffer.Length() - 1);
    if (m_editTarget.caret > editBuffer.Length())
        m_editTarget.caret = editBuffer.Length();
    // Copied on each call, so the edit shows as it is typed. The three keys below all accept it,
    // and Escape does not bring the old name back.
    target = editBuffer.Clone();
    if (!dcGUIPressed(dcKeyReturn) && !dcGUIPressed(dcKeyPadEnter) && !dcGUIPressed(dcKeyEscape))
        return false;
    if (dcInputDevice* input = dcGUIInput())
        input->RemoveTextTarget(&m_editTarget);
    m_editTarget = {nullptr, 0};
    return true;
}

void dcVurnMPLobby::StepCar(int32_t by)
{
    auto& types = dcPlayerCarTypes();
    if (types.empty())
        return;
    const int32_t count = static_cast<int32_t>(types.size());
    int32_t index = dcFindCarTypeIndex(dcGetConfig().lobbyCar, false);
    // A configured car that is not listed starts at 0, whatever by is. Otherwise, with 3 types,
    // stepping -1 from 0 gives 2.
    index = index < 0 ? 0 : Wrap(index + by, count);
    dcGetConfig().lobbyCar = types[static_cast<size_t>(index)]->id;
    SendPlayer(false);
}

void dcVurnMPLobby::Input()
{
    InputStep();
    RunSwitch();
}

void dcVurnMPLobby::InputStep()
{
    dcGUIScreen::Input();
    const dcGUIPoint cursor = dcGUICursor();
    const bool click = dcGUIPressed(kMouseLeft);
    const bool rightClick = dcGUIPressed(kMouseRight);
    const float dt = dcGUIFrameTime();
    const bool noPanel = !carPanelOpen && !listPanelOpen;
    if (IsHost() && noPanel) {
        if (Inside(cursor, 600, 500, 749, 549)) {
            startGlow = std::min(startGlow + 2.0f * dt, 1.0f);
            if (click) {
                dcConfig& config = dcGetConfig();
                config.lobbySky = sky;
                config.lobbyGameType = gameType;
                config.lobbyMinutes = minutesIndex;
                config.lobbyPedestrians = pedestriansIndex;
                config.lobbyPercentSetting = percentIndex;
                // The host does not call Start here. The record reaches its own loopback client as
                // well, and OnStartLoad does it there, as on the other machines.
                const dcStartLoadRecord start = {static_cast<int32_t>(m_net.serverScene->NextId())};
                m_net.serverScene->Send(dcNetClientReceiver, dcMsgStartLoadMessage, &start, sizeof(start), 0);
                return;
            }
        } else {
            startGlow = std::max(startGlow - dt, 0.0f);
        }
        // An edit in progress takes all input: Return and Escape end it here and must not also
        // send the chat line or leave the lobby.
        if (editingServerName) {
            if (EditStep(serverName)) {
                editingServerName = 0;
                SendPlayer(false);
                SendGameType();
            }
            return;
        }
        if (click && InsideOpen(cursor, 50, 270, 280, 310)) {
            BeginEdit(serverName, editingServerName);
            return;
        }
    }
    // Panels return before the Escape test further down, so that key closes an open panel instead
    // of leaving the lobby.
    if (carPanelOpen) {
        if (editingPlayerName) {
            if (EditStep(dcGetConfig().playerName)) {
                editingPlayerName = 0;
                SendPlayer(false);
            }
            return;
        }
        if (click && !editingServerName && Inside(cursor, 384, 123, 589, 154))
            BeginEdit(dcGetConfig().playerName, editingPlayerName);
        else if (click && Inside(cursor, 163, 312, 222, 533))
            StepCar(-1);
        else if (click && Inside(cursor, 585, 312, 644, 533))
            StepCar(1);
        else if (dcGUIPressed(dcKeyEscape) || (click && Inside(cursor, 615, 57, 639, 81)))
            carPanelOpen = 0;
        return;
    }
    if (listPanelOpen) {
        if (dcGUIPressed(dcKeyEscape) || (click && Inside(cursor, 615, 57, 639, 81)))
            listPanelOpen = 0;
        return;
    }
    if (dcGUIPressed(dcKeyEscape)) {
        SendLeave();
        return;
    }
    if (click && Inside(cursor, 32, 32, 287, 63)) {
        carPanelOpen = 1;
        return;
    }
    if (click && Inside(cursor, 32, 126, 287, 157)) {
        listPanelOpen = 1;
        return;
    }
    if (IsHost() && (click || rightClick) && cursor.x >= 50 && cursor.x < 300 && cursor.y >= 330 && cursor.y < 455) {
        static constexpr Setting kRows[] = {Setting::GameType, Setting::Minutes, Setting::Percent,
                                            Setting::Pedestrians, Setting::Sky};
        // Rows are 25 high from y 330: y 380 gives (380 - 330) / 25 = 2, Percent. The test above
        // keeps y below 455, so the index stays within 0 to 4. A left click steps forward, a right
        // click back.
        StepSetting(kRows[(cursor.y - 330) / 25], click ? 1 : -1);
    }
    if (dcGUIPressed(dcKeyReturn) || dcGUIPressed(dcKeyPadEnter)) {
        SendChat(chatLine);
        chatLine = dcString::MakeEmpty();
        m_chatTarget.caret = 0;
    }
}

// ---- drawing ----

dcString dcVurnMPLobby::GameTypeName(int32_t type)
{
    // A type sent by the host can be out of range, as OnGameType does not clamp it, and must not
    // pick an unrelated text.
    if (type < 0 || type >= kGameTypes)
        return dcString::FromChars("3Rr0R");
    const dcString* text = dcGetEngine() ? dcGetEngine()->GetText(1100210 + type) : nullptr;
    return text ? *text : dcString::MakeEmpty();
}

std::vector<dcString> dcVurnMPLobby::SettingLines() const
{
    // The index counts from 0 and the minutes from 1: index 0 shows as 1 and has a text of its
    // own.
    const int32_t minutes = std::clamp(minutesIndex, 0, kMinutes - 1) + 1;
    const int32_t skyIndex = std::clamp(sky, 0, kSkies - 1);
    return {
        dcFormat("%s : %s", Text(1100310).c_str(), serverName.c_str()),
        dcFormat("%s : %s", Text(1100311).c_str(), GameTypeName(gameType).c_str()),
        dcFormat("%s : %d %s", Text(1100312).c_str(), minutes, Text(minutesIndex == 0 ? 1100317 : 1100316).c_str()),
        dcFormat("%s : %d %%", Text(1100313).c_str(), 10 * percentIndex),
        dcFormat("%s : %d %%", Text(1100314).c_str(), 10 * pedestriansIndex),
        dcFormat("%s : %s", Text(1100315).c_str(), Text(1100110 + skyIndex).c_str()),
    };
}

void dcVurnMPLobby::DrawContent()
{
    dcGUIScreen::DrawContent();
    dcFont* font = dcGUIDefaultFont();
    dcSpriteBatch* sprites = dcGUISprites();
    if (!font || !sprites)
        return;
    const float h = static_cast<float>(font->GetSize());
    for (size_t i = 0; i < m_chat.size(); ++i) {
        // Lines stack upwards from y 130, newest lowest. With a font size of 16 the step is 20, so
        // lines stand at 130, 110, 90, 70 and 50; the sixth would be at 30, above the limit of 35,
        // and is dropped with the older ones.
        const float y = 130.0f - 1.25f * h * static_cast<float>(i);
        if (y < 35.0f) {
            m_chat.resize(i);
            break;
        }
        dcGUIDrawText(m_chat[i], font, {355.0f, y}, kLobbyWhite);
    }
    const bool bothEditing = editingPlayerName && editingServerName;
    dcGUIDrawText(blink > 0.0f && !bothEditing ? dcFormat("%s_", chatLine.c_str()) : chatLine, font, {355.0f, 152.0f},
                  kLobbyWhite);
    const std::vector<dcString> lines = SettingLines();
    // One place for each of the six lines, in their order. The last five match the click rows in
    // InputStep, which must change with them.
    static constexpr float kRowsY[] = {280.0f, 330.0f, 355.0f, 380.0f, 405.0f, 430.0f};
    for (size_t i = 0; i < lines.size(); ++i) {
        const dcString& line = i == 0 && editingServerName && blink > 0.0f ? dcFormat("%s_", lines[0].c_str())
                                                                         : lines[i];
        dcGUIDrawText(line, font, {50.0f, kRowsY[i]}, kLobbyWhite);
    }
    if (IsHost()) {
        if (dcGUITextureAlive(m_textureVideo, m_start1))
            sprites->DrawSprite(m_start1, Texture::GetRect(m_start1), {600.0f, 500.0f}, kLobbyWhite, dcGUIShader());
        if (dcGUITextureAlive(m_textureVideo, m_start2) && startGlow > 0.0f)
            sprites->DrawSprite(m_start2, Texture::GetRect(m_start2), {600.0f, 500.0f},
                                {1.0f, 1.0f, 1.0f, startGlow}, dcGUIShader());
    }
    // One panel at a time, and the car panel goes first, even while it fades out.
    if (carPanelFade > 0.0f)
        DrawCarPanel();
    else if (listPanelFade > 0.0f)
        DrawPlayerList();
}

namespace {

void DrawPanel(Video* video, Texture* overlay, float fade)
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!video || !sprites)
        return;
    const float w = static_cast<float>(video->screenWidth);
    const float hgt = static_cast<float>(video->screenHeight);
    sprites->DrawRect({0.0f, 0.0f, w, hgt}, {0.0f, 0.0f, 0.0f, 0.5f * fade}, dcGUIShader());
    if (dcGUITextureAlive(video, overlay)) {
        const dcVector2 size = overlay->ImageSize();
        // Centred: an overlay 480 wide on a screen 800 wide starts at x 160.
        sprites->DrawSprite(overlay, Texture::GetRect(overlay), {(w - size.x) * 0.5f, (hgt - size.y) * 0.5f},
                            {1.0f, 1.0f, 1.0f, fade}, dcGUIShader());
    }
}

} // namespace

void dcVurnMPLobby::DrawCarPanel()
{
    DrawPanel(dcGUIVideo(), m_overlay1, carPanelFade);
    dcGameLayer* layer = dcGameLayer::Get();
    dcFont* hud = layer ? layer->Fonts().Hud(14) : nullptr;
    const dcString& name = dcGetConfig().playerName;
    dcGUIDrawText(editingPlayerName && blink > 0.0f ? dcFormat("%s_", name.c_str()) : name,
                  hud ? hud : dcGUIDefaultFont(), {390.0f, 128.0f}, kLobbyWhite);
    if (const dcCarType* type = CarTypeOf(dcGetConfig().lobbyCar))
        dcGUIDrawText(type->name, dcGUIDefaultFont(), {390.0f, 253.0f}, kLobbyWhite);
    DrawPreview();
}

void dcVurnMPLobby::DrawPreview()
{
    dcCarType* type = CarTypeOf(dcGetConfig().lobbyCar);
    if (!type)
        return;
    float& angle = dcLobbyTurnAngle();
    // One radian per second, and only while the panel is drawn with a known car type.
    angle += dcGUIFrameTime();
    const dcCarPreviewView view = {kPreview, kPreviewFov, kPreviewPlace, 7};
    if (dcDrawCarPreview(m_camera, *type, view, angle))
        ++previewsDrawn;
}

void dcVurnMPLobby::DrawPlayerList()
{
    DrawPanel(dcGUIVideo(), m_overlay2, listPanelFade);
    dcFont* font = dcGUIDefaultFont();
    for (size_t i = 0; i < m_players.size(); ++i) {
        // Rows are 34 apart: the third player stands at 177 + 68 = 245. A car type not in the
        // table leaves its column blank.
        const float y = 177.0f + 34.0f * static_cast<float>(i);
        dcGUIDrawText(m_players[i].name, font, {185.0f, y}, kLobbyWhite);
        if (const dcCarType* type = CarTypeOf(m_players[i].carType))
            dcGUIDrawText(type->name, font, {400.0f, y}, kLobbyWhite);
    }
}
