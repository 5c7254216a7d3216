// The lobby of a multiplayer game: the players meet here before it starts,
// each choosing a name and a car (with a turning preview), the host also the
// settings and the server name; they chat, see who is in, and the host
// starts the game. It owns the network objects the join/host screen hands
// over, exchanges the lobby records (dcLobbyRecords.h) with the other
// lobbies, and on start hands the objects to the in-game layer and switches
// every machine to the game's load screen. Made once at start-up.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcColor.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/input/dcInputDevice.h"
#include "frontend/dcMPHandover.h"

#include <cstdint>
#include <functional>
#include <vector>

class Texture;
struct dcServerInfo;

// One player of the lobby's table, in connection order.
struct dcLobbyEntry {
    int32_t clientId = 0;
    // Empty until the player's record arrives.
    dcString name;
    dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t carType = 0;
    uint8_t flag = 0;
};

class dcVurnMPLobby : public dcGUIScreen, public dcEntity, public dcMPLobbyHandover {
    DC_DECLARE_ENTITY(dcVurnMPLobby);

public:
    // Value tables of the settings.
    static constexpr int32_t kGameTypes = 4;
    static constexpr int32_t kSkies = 4;
    static constexpr int32_t kMinutes = 30;
    static constexpr int32_t kPercentSteps = 11;
    // The host pings this often; a client that hears nothing says so, then
    // gives up.
    static constexpr float kPingInterval = 2.0f;
    static constexpr float kSilenceWarning = 3.0f;
    static constexpr float kSilenceLimit = 5.0f;
    // Widest name, in pixels of the engine font.
    static constexpr float kNameWidth = 150.0f;
    // Chat lines kept while none is drawn.
    static constexpr size_t kChatKept = 64;

    dcVurnMPLobby();
    // Frees the network objects it still owns.
    ~dcVurnMPLobby() override;

    void TakeNetwork(const dcMPNetwork& network) override;

    void Input() override;
    void Update() override;
    void Enter() override;
    void Leave() override;
    void DrawContent() override;

    // The records (the scene's extra is the sending client's id on the host's
    // server scene, 0 through a client scene).
    virtual void FillServerInfo(void* payload, int32_t size, int32_t extra);
    virtual void OnConnect(void* payload, int32_t size, int32_t extra);
    virtual void OnDisconnect(void* payload, int32_t size, int32_t extra);
    virtual void OnLogin(void* payload, int32_t size, int32_t extra);
    virtual void OnGameType(void* payload, int32_t size, int32_t extra);
    virtual void OnPlayer(void* payload, int32_t size, int32_t extra);
    virtual void OnStartLoad(void* payload, int32_t size, int32_t extra);
    virtual void OnPing(void* payload, int32_t size, int32_t extra);
    virtual void OnLeave(void* payload, int32_t size, int32_t extra);
    virtual void OnChat(void* payload, int32_t size, int32_t extra);

    // Senders.
    void SendPlayer(bool newPlayer);
    void SendPlayerEntry(const dcLobbyEntry& entry, int32_t clientId);
    void SendGameType();
    // Tells the others (the host: every client, with the host flag) and
    // returns to the main menu.
    void SendLeave();
    void BroadcastChat(const dcString& text);
    // The typed line, trimmed, to the host; an empty one is not sent.
    void SendChat(const dcString& line);
    // Every machine's start: the load screen of the game, the players, the
    // network objects to the in-game layer. A game type outside 0..3 (shown
    // as "3Rr0R") starts nothing, with a log line.
    void Start(int32_t firstId);

    // A setting stepped by one, wrapping round (host only; sends the
    // settings).
    enum class Setting { GameType, Minutes, Percent, Pedestrians, Sky };
    void StepSetting(Setting setting, int32_t by);

    bool IsHost() const { return m_net.server != nullptr; }
    bool OwnsNetwork() const { return m_net.client != nullptr || m_net.server != nullptr; }
    const dcMPNetwork& Network() const { return m_net; }
    const std::vector<dcLobbyEntry>& Players() const { return m_players; }
    // Newest first.
    const std::vector<dcString>& ChatLines() const { return m_chat; }
    float Silence() const { return m_silence; }
    // The game type's name: texts 1100210..1100213, "3Rr0R" outside 0..3.
    static dcString GameTypeName(int32_t gameType);
    // The settings' lines as drawn (server, type, minutes, percent,
    // pedestrians, sky).
    std::vector<dcString> SettingLines() const;

    dcString serverName;
    int32_t gameType = 0;
    int32_t sky = 0;
    int32_t minutesIndex = 0;
    int32_t pedestriansIndex = 0;
    int32_t percentIndex = 0;
    float carPanelFade = 0.0f;
    float listPanelFade = 0.0f;
    uint8_t carPanelOpen = 0;
    uint8_t listPanelOpen = 0;
    uint8_t editingPlayerName = 0;
    uint8_t editingServerName = 0;
    float blink = 0.0f;
    float startGlow = 0.0f;
    // The line being typed.
    dcString chatLine;
    dcString editBuffer;
    // How the engine is switched: to the main menu and to the load screen.
    // Tests that run several machines in one program replace it.
    std::function<void(MLP*)> switchTo;
    // Drawn car previews (a counter the tests read).
    int32_t previewsDrawn = 0;

protected:
    // Switches once the records of this frame are through: the switch frees
    // the network objects, which must not go while they deliver.
    void SwitchTo(MLP* screen);
    void RunSwitch();

private:
    void AddChatLine(const dcString& line);
    dcLobbyEntry* FindEntry(int32_t clientId);
    void RemoveEntry(int32_t clientId);
    int32_t OwnId() const;
    // The record of the player's own name and car.
    void FillPlayerRecord(void* record, int32_t clientId, const dcString& name, int32_t carType, bool newPlayer) const;
    // Frees whatever network objects the lobby still owns.
    void FreeNetwork();
    void BeginEdit(dcString& source, uint8_t& flag);
    // An edit's key handling; true when it ended.
    bool EditStep(dcString& target);
    void StepCar(int32_t by);
    void InputStep();
    void DrawCarPanel();
    void DrawPlayerList();
    void DrawPreview();
    void ReleaseTextures();
    dcString Text(int32_t key) const;

    dcMPNetwork m_net;
    // The host's own client scene after a start: the game uses it, but the
    // layer owns only its main scene, so the lobby frees it once the game
    // has let it go (or at the end).
    dcClientScene* m_keptScene = nullptr;
    void FreeKeptScene(bool always);
    MLP* m_pendingSwitch = nullptr;
    std::vector<dcLobbyEntry> m_players;
    std::vector<dcString> m_chat;
    float m_silence = 0.0f;
    bool m_silenceShown = false;
    dcTextTarget m_chatTarget = {nullptr, 0};
    dcTextTarget m_editTarget = {nullptr, 0};
    bool m_chatPushed = false;
    dcCamera m_camera;
    Video* m_textureVideo = nullptr;
    Texture* m_overlay1 = nullptr;
    Texture* m_overlay2 = nullptr;
    Texture* m_start1 = nullptr;
    Texture* m_start2 = nullptr;
};

// The car preview's turn about the vertical axis, radians.
float& dcLobbyTurnAngle();
