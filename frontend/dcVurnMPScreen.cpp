/*
 * Finds games announced on the local network, lets the player pick or host one, and passes the
 * live connection on to the lobby. Enter builds a client transport and a scene that reports to
 * this screen; Update pumps the transport, announcements arrive in OnServerInfo, and entries that
 * are not refreshed age out. Input and the CONNECT command lead to Join or Host, which on success
 * finish in HandOver, where the network objects are given away and the screens switched. m_client
 * and m_scene are therefore null after a hand-over or a Leave, so their users test them first.
 */
#include "frontend/dcVurnMPScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcMPHandover.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcScreens.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

DC_DEFINE_ENTITY(dcVurnMPScreen, dcEntity)

namespace {

const dcColor kBrowserWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const dcColor kSelectionRed = {1.0f, 0.0f, 0.0f, 1.0f};
// The header texts and their columns.
constexpr int32_t kHeaderKeys[] = {1100501, 1100502, 1100503, 1100504, 1100505};
// One x for each header and each cell of RowTexts, in the same order. DrawContent indexes this
// array by cell, so a text added to a row needs a column here too.
constexpr float kColumns[] = {30.0f, 270.0f, 400.0f, 500.0f, 720.0f};
constexpr float kHeaderY = 160.0f;
constexpr float kBarLeft = 30.0f;
constexpr float kBarRight = 760.0f;
// The game types' names: 0..3 from this key on.
constexpr int32_t kGameTypeKey = 1100210;
constexpr int32_t kGameTypes = 4;
// The lobby's block: status text, player count, maximum, game type.
constexpr int32_t kStatusField = 16;
constexpr int32_t kPlayersAt = 18;
constexpr int32_t kMaxPlayersAt = 19;
constexpr int32_t kGameTypeAt = 20;
constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
const char* const kLoopback = "127.0.0.1";

// The buttons' pictures, loaded once for the run.
dcGUISharedTexture& CreatePicture()
{
    // The pointer is static and never deleted, so the picture stays valid for every later call and
    // no destructor runs for it at exit.
    static dcGUISharedTexture* picture = new dcGUISharedTexture("Create_1.dct");
    return *picture;
}
dcGUISharedTexture& CreateGlowPicture()
{
    static dcGUISharedTexture* picture = new dcGUISharedTexture("Create_2.dct");
    return *picture;
}
dcGUISharedTexture& RefreshPicture()
{
    static dcGUISharedTexture* picture = new dcGUISharedTexture("Refresh_1.dct");
    return *picture;
}
dcGUISharedTexture& RefreshGlowPicture()
{
    static dcGUISharedTexture* picture = new dcGUISharedTexture("Refresh_2.dct");
    return *picture;
}

dcString BrowserText(int32_t key)
{
    // Without an engine, or for a key that has no text, the result is an empty string, so callers
    // can draw it unchecked.
    const dcString* text = dcGetEngine() ? dcGetEngine()->GetText(key) : nullptr;
    return text ? *text : dcString();
}

// The command keeps a reference to the screen, and the screen owns the command through m_connect,
// so the two end together.
class ConnectCommand : public dcConsoleCommand {
public:
    explicit ConnectCommand(dcVurnMPScreen& screen) : dcConsoleCommand("CONNECT"), m_screen(screen) {}
    void Execute(const dcString& argument) override
    {
        dcString host;
        // ParseAddress leaves the port alone when the argument has no colon, so this start value
        // is what a bare host name joins on.
        int32_t port = m_screen.port;
        if (!dcVurnMPScreen::ParseAddress(argument, &host, &port)) {
            dcLogger::Warning(dcGetLogger(), "CONNECT: \"%s\" is no host or host:port", argument.c_str());
            return;
        }
        m_screen.Join(host.c_str(), port);
    }

private:
    dcVurnMPScreen& m_screen;
};

void DrawPicture(Texture* picture, float x, float y, float alpha)
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (sprites && picture && alpha > 0.0f)
        sprites->DrawSprite(picture, Texture::GetRect(picture), {x, y}, {1.0f, 1.0f, 1.0f, alpha}, dcGUIShader());
}

} // namespace

dcVurnMPScreen::dcVurnMPScreen() : dcGUIScreen("MPMenu", dcString::FromChars("MPJoin.DCT"))
{
    DC_MESSAGE(dcMsgServerMessage, OnServerInfo);
    m_connect = std::make_unique<ConnectCommand>(*this);
    AddCommand(m_connect.get());
}

dcVurnMPScreen::~dcVurnMPScreen()
{
    FreeNetwork();
}

// Can be called repeatedly, since both pointers are null afterwards; Enter, Leave and the
// destructor rely on that. The scene must go before the client because its destructor still
// reaches the transport.
void dcVurnMPScreen::FreeNetwork()
{
    // The scene unlinks itself from the transport as it goes.
    delete m_scene;
    m_scene = nullptr;
    if (m_client) {
        m_client->Close();
        delete m_client;
        m_client = nullptr;
    }
}

void dcVurnMPScreen::Listen()
{
    // A failure is only logged: the client stays in place, so Join and Host can still be tried
    // with an empty list.
    if (m_client && m_client->ListenForServers(port) != 0)
        dcLogger::Warning(dcGetLogger(), "dcVurnMPScreen: Cannot listen for games on port %d", port);
}

void dcVurnMPScreen::Enter()
{
    dcGUIScreen::Enter();
    // The old game is shut down before new network objects are made, so its scene is not running
    // beside the one created below.
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->Shutdown();
    dcSetResumeItem(0);
    FreeNetwork();
    m_client = new dcSocketClient;
    m_scene = new dcClientScene;
    m_scene->SetTransport(m_client);
    // With this screen as the receiver, server messages reach the OnServerInfo handler registered
    // in the constructor.
    m_scene->SetDefaultReceiver(this);
    Listen();
    m_createGlow = 0.0f;
    m_refreshGlow = 0.0f;
    // Only the list is emptied. m_selected keeps its record, so a server chosen on an earlier
    // visit is highlighted again once it announces itself.
    m_entries.clear();
}

void dcVurnMPScreen::Leave()
{
    dcGUIScreen::Leave();
    FreeNetwork();
}

void dcVurnMPScreen::Update()
{
    dcGUIScreen::Update();
    const float dt = dcGUIFrameTime();
    // Runs on below zero without harm, as ClickRows only asks whether it is still positive.
    m_clickTimer -= dt;
    if (m_client)
        m_client->Update(dt, true);
    for (dcMPBrowserEntry& entry : m_entries)
        entry.timeToLive -= dt;
    std::erase_if(m_entries, [](const dcMPBrowserEntry& entry) { return entry.timeToLive < 0.0f; });
}

// The name and the status block are left out on purpose of the identity: a server whose player
// count changes must update its row, not gain a second one.
bool dcVurnMPScreen::SameServer(const dcServerInfo& a, const dcServerInfo& b)
{
    return a.magic == b.magic && a.version == b.version && a.serverId == b.serverId && a.address == b.address &&
           a.port == b.port;
}

void dcVurnMPScreen::OnServerInfo(dcServerInfo* info)
{
    if (!info)
        return;
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const dcMPBrowserEntry& entry) { return SameServer(entry.info, *info); });
    if (found == m_entries.end()) {
        m_entries.emplace_back();
        // emplace_back may move the storage, so the iterator is taken afresh instead of reusing
        // the old end.
        found = m_entries.end() - 1;
    }
    found->info = *info;
    found->timeToLive = kTimeToLive;
}

// Searches by server identity each time, because rows shift when older entries expire and a stored
// index would then point at another game.
int32_t dcVurnMPScreen::SelectedIndex() const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (SameServer(m_entries[i].info, m_selected))
            return static_cast<int32_t>(i);
    return -1;
}

float dcVurnMPScreen::RowHeight() const
{
    const dcFont* font = dcGUIDefaultFont();
    return 1.5f * static_cast<float>(font ? font->GetSize() : 0);
}

int32_t dcVurnMPScreen::RowAt(int32_t x, int32_t y) const
{
    const float h = RowHeight();
    if (x < kRowLeft || x >= kRowRight || h <= 0.0f)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Both edges are truncated from the same formula, so one row's bottom is the next one's
        // top, with no gap or overlap. A font size of 15 gives a height of 22.5: row 0 covers y
        // 190 to 211 and row 1 covers 212 to 234.
        const auto top = static_cast<int32_t>(kFirstRowY + h * static_cast<float>(i));
        const auto bottom = static_cast<int32_t>(kFirstRowY + h * static_cast<float>(i + 1));
        if (y >= top && y < bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The host is written even when the result is false, so callers must look at the result before
// using it. The port is written only after its number has passed the checks.
bool dcVurnMPScreen::ParseAddress(const dcString& argument, dcString* host, int32_t* port)
{
    const dcString text = argument.Trim();
    const int32_t colon = text.FindChar(':');
    *host = text.Substring(0, colon).Trim();
    if (host->IsEmpty())
        return false;
    // A position at or past the end means that no colon was found. "host:" does not stop here: its
    // colon is the last character, so it goes on and fails on the empty number.
    if (colon >= text.Length())
        return true;
    const dcString number = text.Mid(colon + 1).Trim();
    char* end = nullptr;
    // The end pointer catches trailing characters, as in "80x". An empty number needs its own test
    // below, since there the end pointer also stands on the terminating zero.
    const long value = std::strtol(number.c_str(), &end, 10);
    if (number.IsEmpty() || *end != '\0' || value < 1 || value > 65535)
        return false;
    *port = static_cast<int32_t>(value);
    return true;
}

// Checks by dynamic_cast that the screen accepts a hand-over, which lets HandOver cast the same
// pointer again without a test.
MLP* dcVurnMPScreen::Lobby() const
{
    MLP* screen = lobby ? lobby : dcGetMPLobby();
    if (!dynamic_cast<dcMPLobbyHandover*>(screen))
        return nullptr;
    return screen;
}

// Expects a screen that came from Lobby() and live client objects. The server pair is null for a
// joined game, and the lobby tells host from client by exactly that.
void dcVurnMPScreen::HandOver(MLP* lobbyScreen, dcSocketServer* server, dcServerScene* serverScene)
{
    dcMPNetwork network;
    network.client = m_client;
    network.clientScene = m_scene;
    network.server = server;
    network.serverScene = serverScene;
    // The lobby owns them from now on.
    m_client = nullptr;
    // Both members must be cleared before the switch below, because Leave calls FreeNetwork and
    // would otherwise delete objects the lobby now holds.
    m_scene = nullptr;
    dynamic_cast<dcMPLobbyHandover*>(lobbyScreen)->TakeNetwork(network);
    dcGetEngine()->SwitchMLP(lobbyScreen, true);
}

// The lobby is looked up before connecting, so a missing one leaves discovery undisturbed. The
// game layer gets the new scene only after the connection stands.
bool dcVurnMPScreen::Join(const char* host, int32_t joinPort)
{
    MLP* lobbyScreen = Lobby();
    if (!lobbyScreen || !m_client || !m_scene) {
        dcLogger::Warning(dcGetLogger(), "dcVurnMPScreen: No lobby to join a game in");
        return false;
    }
    if (!m_client->Connect(host, joinPort)) {
        dcLogger::Info(dcGetLogger(), "dcVurnMPScreen: Cannot connect to %s:%d", host, joinPort);
        // Connecting left discovery; the list would otherwise never fill
        // again.
        Listen();
        return false;
    }
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->ReplaceScene(m_scene);
    m_scene->SetTransport(m_client);
    HandOver(lobbyScreen, nullptr, nullptr);
    return true;
}

// The host plays through an ordinary client connection to its own server. The layer receives the
// server scene, while the client scene travels only in the hand-over.
bool dcVurnMPScreen::Host()
{
    MLP* lobbyScreen = Lobby();
    if (!lobbyScreen || !m_client || !m_scene) {
        dcLogger::Warning(dcGetLogger(), "dcVurnMPScreen: No lobby to host a game in");
        return false;
    }
    auto* server = new dcSocketServer;
    auto* serverScene = new dcServerScene;
    serverScene->SetTransport(server);
    // The game layer's scene is replaced only once both sides are up, so a
    // failure leaves the layer as it was.
    bool ok = server->Start("", port, true);
    if (ok) {
        // Asks the server for its port instead of using the requested one, so the client reaches
        // the port actually in use.
        ok = m_client->Connect(kLoopback, server->GetPort());
        if (!ok)
            Listen();
    }
    if (!ok) {
        dcLogger::Warning(dcGetLogger(), "dcVurnMPScreen: Cannot host a game on port %d", port);
        // Neither object has been handed out yet, so both are freed here. The scene goes before
        // the server it uses as transport, the same order as in FreeNetwork.
        server->Stop();
        server->Release();
        delete serverScene;
        delete server;
        return false;
    }
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->ReplaceScene(serverScene);
    HandOver(lobbyScreen, server, serverScene);
    return true;
}

// Holding the button selects whatever row is under the cursor, but only a fresh press arms the
// double-click timer. A second press on the row after 0.3 seconds finds 0.2 left and joins; after
// 0.6 seconds the timer has run out, so that press merely arms it again.
void dcVurnMPScreen::ClickRows(bool pressed, bool down, int32_t x, int32_t y)
{
    // A press and release within one poll is a click all the same.
    const int32_t row = down || pressed ? RowAt(x, y) : -1;
    if (row < 0)
        return;
    const dcServerInfo& info = m_entries[static_cast<size_t>(row)].info;
    const bool selected = SameServer(info, m_selected);
    if (selected && m_clickTimer > 0.0f && pressed) {
        // A copy: a successful join leaves this screen and its list.
        const dcString address = info.address;
        if (Join(address.c_str(), info.port))
            return;
    }
    if (!selected) {
        // Time left over from another row must not count towards this one, or two quick presses on
        // different rows would pass for a double click.
        m_clickTimer = 0.0f;
        m_selected = info;
    }
    if (pressed)
        m_clickTimer = kDoubleClick;
}

bool dcVurnMPScreen::Button(float& glow, Texture* picture, float left, int32_t x, int32_t y, bool pressed, float dt)
{
    // A missing picture has no size, so the test below cannot succeed and the button neither glows
    // nor reacts.
    const dcVector2 size = picture ? picture->ImageSize() : dcVector2{0.0f, 0.0f};
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const bool inside = fx >= left && fx < left + size.x && fy >= kButtonY && fy < kButtonY + size.y;
    // Full glow takes half a second under the cursor and fades over one second after it leaves.
    glow += inside ? 2.0f * dt : -dt;
    glow = std::clamp(glow, 0.0f, 1.0f);
    return inside && pressed;
}

// Wraps at both ends: with three rows, a forward step from row 2 gives row 0 and a backward step
// from row 0 gives row 2. With nothing selected, forward starts at the first row and backward at
// the last.
void dcVurnMPScreen::StepSelection(int32_t direction)
{
    if (m_entries.empty())
        return;
    const auto count = static_cast<int32_t>(m_entries.size());
    const int32_t at = SelectedIndex();
    int32_t next = 0;
    if (direction > 0)
        next = at < 0 || at == count - 1 ? 0 : at + 1;
    else
        next = at <= 0 ? count - 1 : at - 1;
    m_selected = m_entries[static_cast<size_t>(next)].info;
}

void dcVurnMPScreen::Input()
{
    dcGUIScreen::Input();
    if (dcGUIPressed(dcKeyEscape)) {
        if (MLP* menu = dcGetMainMenu()) {
            dcGetEngine()->SwitchMLP(menu, true);
            return;
        }
    }
    const float dt = dcGUIFrameTime();
    const dcGUIPoint cursor = dcGUICursor();
    const bool pressed = dcGUIPressed(dcInputMouseButton0);
    const bool down = dcGUIDown(dcInputMouseButton0);
    ClickRows(pressed, down, cursor.x, cursor.y);
    // A double click may have joined a game and switched screens inside ClickRows, in which case
    // the buttons and keys below must not act on this screen any more.
    if (dcGetEngine()->GetActiveMLP() != this)
        return;
    if (Button(m_createGlow, CreatePicture().Get(), kCreateX, cursor.x, cursor.y, pressed, dt)) {
        if (Host())
            return;
    }
    if (Button(m_refreshGlow, RefreshPicture().Get(), kRefreshX, cursor.x, cursor.y, pressed, dt)) {
        // Closing first ends the current listening, so that Listen starts anew; the list then
        // fills again from fresh announcements.
        if (m_client)
            m_client->Close();
        m_entries.clear();
        Listen();
    }
    if (dcGUIRepeat(dcKeyUp, kRepeatDelay, kRepeatInterval))
        StepSelection(1);
    if (dcGUIRepeat(dcKeyDown, kRepeatDelay, kRepeatInterval))
        StepSelection(-1);
}

std::vector<dcString> dcVurnMPScreen::RowTexts(const dcServerInfo& info)
{
    // The status text is read up to its zero, never past its field.
    const auto* status = reinterpret_cast<const char*>(info.block);
    const dcString statusText = dcString::FromBytes(status, static_cast<int32_t>(strnlen(status, kStatusField)));
    const int32_t type = info.block[kGameTypeAt];
    // A type past the known four yields an empty cell instead of looking up an unrelated text key.
    const dcString typeText = type < kGameTypes ? BrowserText(kGameTypeKey + type) : dcString();
    return {info.serverName, statusText, dcFormat("%d (%d)", info.block[kPlayersAt], info.block[kMaxPlayersAt]),
            typeText, dcFormat("%d", 1)};
}

void dcVurnMPScreen::DrawContent()
{
    dcGUIScreen::DrawContent();
    dcSpriteBatch* sprites = dcGUISprites();
    dcFont* font = dcGUIDefaultFont();
    if (!sprites || !font)
        return;
    for (size_t i = 0; i < std::size(kHeaderKeys); ++i)
        sprites->DrawText(BrowserText(kHeaderKeys[i]), font, {kColumns[i], kHeaderY}, kBrowserWhite, dcGUIShader(),
                          false);
    const float h = RowHeight();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const dcServerInfo& info = m_entries[i].info;
        const float y = kFirstRowY + h * static_cast<float>(i);
        // The bar is drawn before the row's texts so that they appear on top of it.
        if (SameServer(info, m_selected))
            sprites->DrawRect({kBarLeft, y, kBarRight, y + h}, kSelectionRed, dcGUIShader());
        const std::vector<dcString> cells = RowTexts(info);
        for (size_t c = 0; c < cells.size(); ++c)
            sprites->DrawText(cells[c], font, {kColumns[c], y}, kBrowserWhite, dcGUIShader(), false);
    }
    Texture* create = CreatePicture().Get();
    DrawPicture(create, kCreateX, kButtonY, 1.0f);
    DrawPicture(CreateGlowPicture().Get(), kCreateX, kButtonY, m_createGlow);
    DrawPicture(RefreshPicture().Get(), kRefreshX, kButtonY, 1.0f);
    DrawPicture(RefreshGlowPicture().Get(), kRefreshX, kButtonY, m_refreshGlow);
}
