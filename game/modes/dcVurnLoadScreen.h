// The load screen every game starts on: one step a frame it resets the game
// layer, makes the game object of the game-type code (dcGameFactory), the
// population managers, the sky and the densities, loads the world, runs the
// post-load steps, then fades the menu music out and hands the engine to
// the game layer. In a networked game the screens of host and clients
// exchange "dcVurnInitLoad", "dcVurnLoadingMessage" and
// "dcVurnStartMessage" so that every machine shows every player's progress
// and all enter the game together.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/gui/dcGUIScreen.h"

#include <cstdint>
#include <vector>

class Texture;
class dcGame;
class dcGameLayer;

// The records' message ids.
extern const int32_t dcMsgVurnInitLoad;       // "dcVurnInitLoad"
extern const int32_t dcMsgVurnLoadingMessage; // "dcVurnLoadingMessage"
extern const int32_t dcMsgVurnStartMessage;   // "dcVurnStartMessage"

// "dcVurnInitLoad", host to clients: the host's manager ids (0: none).
struct dcVurnInitLoadRecord {
    int32_t trafficId;
    int32_t pedestriansId;
    int32_t tramsId;
};
static_assert(sizeof(dcVurnInitLoadRecord) == 12, "dcVurnInitLoad is 12 bytes");

// "dcVurnLoadingMessage", client to host and host to clients.
struct dcVurnLoadingRecord {
    int32_t clientId;
    float progress;
};
static_assert(sizeof(dcVurnLoadingRecord) == 8, "dcVurnLoadingMessage is 8 bytes");

class dcNetRecordShape;
class dcServerScene;

// The records' shapes, which the network scenes hold every received one to
// (the screens accept them when the first is made).
dcNetRecordShape dcVurnInitLoadShape();
dcNetRecordShape dcVurnLoadingShape();
dcNetRecordShape dcVurnStartShape();
// The progress and start records' shapes under a screen kind's names (the
// loading record is laid out as dcVurnLoadingRecord, the start is 1 byte).
dcNetRecordShape dcLoadProgressShape(const char* name);
dcNetRecordShape dcLoadStartShape(const char* name);

class dcVurnLoadScreen : public dcGUIScreen, public dcEntity {
    DC_DECLARE_ENTITY(dcVurnLoadScreen);

public:
    // A player of a networked game as the lobby hands it over.
    struct Row {
        int32_t clientId = 0;
        dcString name;
        dcColor colour = {1.0f, 1.0f, 1.0f, 1.0f};
        int32_t carType = 0;
        uint8_t flag = 0;
        // The last reported load progress, 0..1.
        float progress = 0.0f;
        // Seconds since the last report (advanced on the host).
        float silence = 0.0f;
        // The host relays a player's progress at most once per
        // kReportInterval: the time left until the next relay may go, and
        // whether a newer value than the last relayed one waits for it.
        float relayWait = 0.0f;
        bool relayPending = false;
    };

    static constexpr int32_t kSteps = 10;
    static constexpr int32_t kPostSteps = 10;
    // The sky of a level whose texts name none; the densities of such a
    // level stay 1 (the whole city out).
    static constexpr const char* kDefaultSky = "Day";
    // A player whose reports stop holds the start no longer than this.
    static constexpr float kSilenceLimit = 10.0f;
    // A client reports its progress this often, and the host relays each
    // player's progress no more often.
    static constexpr float kReportInterval = 0.5f;

    // A game of the code (the levels 0..20, 21 cruising, 30..33 the
    // multiplayer games) on "Maps\World.DCW". Clears the game layer's
    // connections (closing any it still holds); a networked caller sets
    // them afterwards. The screen deletes itself when the engine pops it.
    explicit dcVurnLoadScreen(int32_t gameType);
    // The demo start: the world file with the sky folder "Skies\<skyName>"
    // and every pedestrian out; its game is a dcDemoGame. Owned by the
    // caller (not deleted when popped).
    dcVurnLoadScreen(const dcString& worldFile, const dcString& skyName);
    ~dcVurnLoadScreen() override;

    // Registers the screen under the id the host chose for every machine's
    // load screen, in the game layer's server scene and client scene where
    // they exist. False when a scene refused it.
    bool Register(int32_t instanceId);

    void Input() override {}
    void Update() override;
    void Render() override;
    void OnPop() override;
    void DrawContent() override;

    // "dcVurnInitLoad": a client registers its managers under the host's ids.
    virtual void OnInitLoad(void* payload, int32_t size, int32_t extra);
    // "dcVurnLoadingMessage": extra is the sending client's id on the host,
    // 0 when the record came through a client scene.
    virtual void OnLoadingMessage(void* payload, int32_t size, int32_t extra);
    // "dcVurnStartMessage".
    virtual void OnStartMessage();

    float GetProgress() const { return m_progress; }
    int32_t GetStep() const { return m_step; }
    int32_t GetPostStep() const { return m_postStep; }
    float GetFade() const { return m_fade; }
    // The start flag (set by the start record, or offline at the end).
    bool IsStarting() const { return m_start != 0; }
    // The game's population was started.
    bool HasStarted() const { return m_started != 0; }
    int32_t GetGameType() const { return m_gameType; }
    // The game object of this load; null before load step 1, for a code
    // without one, and once the game is gone.
    dcGame* GetGame() const;

    const dcString& GetWorldFile() const { return m_worldFile; }
    void SetWorldFile(const dcString& name) { m_worldFile = name; }

    // The players of a networked game; the lobby fills them before the
    // screen is shown.
    std::vector<Row> rows;
    // The lobby's choices for a networked multiplayer game: the sky folder
    // "Skies\<index>" and the pedestrians' percentage.
    int32_t networkSky = 0;
    float networkPedestrians = 0.0f;
    // The lobby's time limit (0..29) for the game's clock; below 0 the game
    // takes the configuration's (the test start has no lobby).
    int32_t networkMinutes = -1;
    // False for a screen its caller owns.
    bool deleteOnPop = true;

protected:
    // The records a screen of this kind exchanges ("dcVurn..." here; the
    // test start's screen has its own).
    struct RecordIds {
        int32_t initLoad;
        int32_t loading;
        int32_t start;
    };
    // The form of the screen for the test start: its own records, player
    // bar and row places. The world file and game-type as the caller gives.
    dcVurnLoadScreen(const dcString& worldFile, const RecordIds& ids, const char* playerBar, float nameX, float barX);
    virtual void RunStep(dcGameLayer& layer, int32_t step);
    virtual void RunPostStep(dcGameLayer& layer, int32_t step);
    // The population starts once, when the start is given and the load is
    // complete.
    virtual void StartGame();
    // The end of the fade-out: the menu music goes.
    virtual void SwapMusic();
    dcGame* GameAfterStep1() const { return GetGame(); }
    // Called by a load step that is not done: it runs again next frame.
    void RunStepAgain() { m_stepAgain = true; }
    // Reads the car types a type a call, then starts the traffic manager,
    // in slices where its maker can; false while it is not done
    // (RunStepAgain then).
    bool StartTraffic(dcGameLayer& layer);
    int32_t NetId() const { return m_netId; }

    // The parts of the steps both kinds of screen run alike.
    // Lets the records in, once for the program per kind (the caller's
    // guard): the host's ids, the progress both ways, the start.
    static void AcceptRecords(const dcNetRecordShape& initLoad, const dcNetRecordShape& loading,
                              const dcNetRecordShape& start);
    // The pedestrian manager for the level set's level; offline and on a
    // host it enters the game scene, a client's waits for the host's id.
    static void MakePedestrians(dcGameLayer& layer, int32_t level, bool client);
    // The traffic manager, in the world and (offline and on a host) in the
    // game scene.
    static void MakeTraffic(dcGameLayer& layer, bool client);
    // The host: the ids of the first `count` managers (traffic,
    // pedestrians, trams; 0 for none) in the screen's init record to every
    // client.
    void SendManagerIds(dcGameLayer& layer, int32_t count);
    // A client: the managers registered under the host's ids from the init
    // record of `count` ids (named for the log).
    void TakeManagerIds(const void* payload, int32_t size, const char* recordName, int32_t count);
    // The world's sky from the folder and the managers' densities (trams
    // only where there are any).
    static void SetSkyAndDensities(dcGameLayer& layer, const dcString& skyFolder, float traffic, float pedestrians,
                                   float trams);
    // The host's game makes every player's car and tells the clients.
    void CreatePlayers(dcGameLayer& layer, dcGame* game) const;
    bool HasMultiplayerCode() const;
    float& Progress() { return m_progress; }

private:
    // The client scene's view of the screen on a machine whose screen is
    // already in the server scene (an entity lives in one scene).
    class ClientPart : public dcEntity {
    public:
        explicit ClientPart(dcVurnLoadScreen& screen) : m_screen(screen) {}
        dcString GetClassName() const override { return m_screen.GetClassName(); }
        int32_t GetClassId() const override { return m_screen.GetClassId(); }
        bool HandlesMessage(int32_t id) const override { return m_screen.HandlesMessage(id); }
        bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t) override
        {
            return m_screen.HandleMessage(id, payload, size, 0);
        }

    private:
        dcVurnLoadScreen& m_screen;
    };

    void Init(const char* playerBar);
    void SkyAndDensities(dcGameLayer& layer);
    void SendProgress(dcGameLayer& layer, float dt);
    // The host: the relays that waited for their interval; with all set,
    // every waiting one at once (before the start).
    void RelayProgress(dcServerScene& server, float dt, bool all);
    void Relay(dcServerScene& server, Row& row);
    // The host: the start once every player has loaded or gone silent.
    void StartWhenAllLoaded(dcServerScene& server);
    void FadeOut(dcGameLayer& layer, float dt);
    // After the screen's last frame is drawn: the level's music and the
    // switch to the game layer.
    void HandOver();
    // Text n of the level; null (with a warning) when the language has none.
    const dcString* LevelText(int32_t n) const;
    // The level being loaded: the code of a single-player level, else the
    // front end's current level.
    int32_t RunningLevel() const;

    Texture* m_bar = nullptr;
    Texture* m_playerBar = nullptr;
    Video* m_barVideo = nullptr;
    float m_fade = 0.0f;
    float m_reportTimer = 0.0f;
    float m_progress = 0.0f;
    int32_t m_step = 0;
    int32_t m_postStep = 0;
    uint8_t m_start = 0;
    uint8_t m_started = 0;
    uint8_t m_switched = 0;
    bool m_stepAgain = false;
    // The game's world is drawn once under the screen this frame.
    bool m_warmDrawing = false;
    // The screen's last frame is being drawn: the game layer takes over
    // once it is.
    bool m_handingOver = false;
    // The game's display mode was prepared behind the black fade.
    uint8_t m_prepared = 0;
    // The host sent the start record (it is sent once).
    bool m_startSent = false;
    int32_t m_gameType = 0;
    dcString m_worldFile;
    // The demo start's sky; empty for a game-type load.
    dcString m_demoSky;
    bool m_demo = false;
    int32_t m_netId = 0;
    RecordIds m_ids;
    float m_nameX = 100.0f;
    float m_barX = 200.0f;
    ClientPart m_clientPart{*this};
};
