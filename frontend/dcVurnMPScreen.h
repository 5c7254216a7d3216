// The multiplayer entry, reached from the main menu: lists the games that
// announce themselves on the local network, joins one by a double click or
// by the console's "CONNECT host[:port]", and hosts a new one with Create.
// Joining or hosting hands the network objects to the lobby (dcMPHandover.h)
// and switches there. Made once at start-up (dcGetMPScreen).
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/net/dcLanAnnouncement.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcClientScene;
class dcServerScene;
class dcSocketClient;
class dcSocketServer;

// One listed game and how long it stays listed without a new announcement.
struct dcMPBrowserEntry {
    dcServerInfo info;
    float timeToLive = 0.0f;
};

class dcVurnMPScreen : public dcGUIScreen, public dcEntity {
    DC_DECLARE_ENTITY(dcVurnMPScreen);

public:
    // The game's port: announcements are heard, games hosted and joined
    // there unless "CONNECT" names another.
    static constexpr int32_t kDefaultPort = 24960;
    // Seconds an entry stays listed after its last announcement.
    static constexpr float kTimeToLive = 10.0f;
    // Two presses on one row within this many seconds join it.
    static constexpr float kDoubleClick = 0.5f;
    // The list's layout: rows from this y, 1.5 font heights each, between
    // these x (the right one excluded).
    static constexpr float kFirstRowY = 190.0f;
    static constexpr int32_t kRowLeft = 68;
    static constexpr int32_t kRowRight = 760;
    static constexpr float kCreateX = 450.0f;
    static constexpr float kRefreshX = 620.0f;
    static constexpr float kButtonY = 50.0f;

    dcVurnMPScreen();
    // Frees the network objects the screen still holds.
    ~dcVurnMPScreen() override;

    void Input() override;
    void Update() override;
    // Ends the running game and its connections, then listens.
    void Enter() override;
    // Frees the network objects not handed to the lobby.
    void Leave() override;
    void DrawContent() override;

    // Connects to the game at host:port and hands the connection to the
    // lobby. False, with the screen listening again, when it fails.
    bool Join(const char* host, int32_t port);
    // Starts a game here, joins it through loopback and hands both sides to
    // the lobby. False when either fails; what it made is freed and the game
    // layer keeps its scene.
    bool Host();
    // "CONNECT"'s argument: host, or host:port. False for an empty host or a
    // port outside 1..65535.
    static bool ParseAddress(const dcString& argument, dcString* host, int32_t* port);
    // The list's handler of "dcServerMessage": a new entry, or the entry of
    // the same server refreshed, with a full time to live.
    void OnServerInfo(dcServerInfo* info);
    // A row's texts in column order: server name, status, "players (maximum)",
    // the game type's name (empty for a type without one), "1".
    static std::vector<dcString> RowTexts(const dcServerInfo& info);
    // Magic, version, instance id, address and port all equal.
    static bool SameServer(const dcServerInfo& a, const dcServerInfo& b);

    const std::vector<dcMPBrowserEntry>& Entries() const { return m_entries; }
    // -1 when the selected server is not (or no longer) listed.
    int32_t SelectedIndex() const;
    const dcServerInfo& Selected() const { return m_selected; }
    float ClickTimer() const { return m_clickTimer; }
    float CreateGlow() const { return m_createGlow; }
    float RefreshGlow() const { return m_refreshGlow; }
    dcSocketClient* Transport() const { return m_client; }
    dcClientScene* Scene() const { return m_scene; }
    // The row under a screen point, -1 for none.
    int32_t RowAt(int32_t x, int32_t y) const;

    // See kDefaultPort; tests move it to a port the system chose.
    int32_t port = kDefaultPort;
    // The lobby to hand over to; the registry's (dcGetMPLobby) when null.
    MLP* lobby = nullptr;

private:
    // The lobby screen when it takes the hand-over, else null.
    MLP* Lobby() const;
    // Gives the lobby the transport, the scene and the host's pair, and
    // switches there.
    void HandOver(MLP* lobbyScreen, dcSocketServer* server, dcServerScene* serverScene);
    void Listen();
    void FreeNetwork();
    void ClickRows(bool pressed, bool down, int32_t x, int32_t y);
    // One button's hover glow; true when it was pressed this frame.
    static bool Button(float& glow, Texture* picture, float left, int32_t x, int32_t y, bool pressed, float dt);
    void StepSelection(int32_t direction);
    float RowHeight() const;

    std::unique_ptr<dcConsoleCommand> m_connect;
    // Owned while the screen is active and until handed to the lobby.
    dcSocketClient* m_client = nullptr;
    dcClientScene* m_scene = nullptr;
    std::vector<dcMPBrowserEntry> m_entries;
    dcServerInfo m_selected;
    float m_clickTimer = 0.0f;
    float m_createGlow = 0.0f;
    float m_refreshGlow = 0.0f;
};
