// The in-game top-level state, the MLP named "Game": one for the whole run,
// reached by every game class through dcGameLayer::Get. It owns the world,
// the game scene, the network connections, the load-step driver, the shadow
// map, the HUD fonts and the effects, and holds the game mode, the camera
// and the players of the running game. It wires these parts together; the
// fixed step, the input, the passes and the mini-map live in their own
// classes. It is the world's host: the world's objects reach the running
// game through that interface.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcEntityGroup.h"
#include "engine/render/Video.h"
#include "game/layer/dcGameInput.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcGamePasses.h"
#include "game/services/dcGameServices.h"
#include "game/hud/dcHudFonts.h"
#include "game/world/dcLoadSteps.h"
#include "game/layer/dcMissingLog.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcShadowMap.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldHost.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcClientScene;
class dcEntityCamera;
class dcMesh;
class dcPlayer;
class dcScene;
class dcServerScene;
class dcSocketClient;
class dcSocketServer;

class dcGameLayer : public MLP, public DeviceListener, public dcWorldHost {
public:
    // Publishes itself; makes the world on the device (none for tests that
    // draw nothing), the two entity groups, the shadow map, a server scene
    // with the groups and the world's grid attached, the commands, the nine
    // load steps, the unit meshes, the effects and the HUD fonts.
    explicit dcGameLayer(Video* video);
    ~dcGameLayer() override;

    // The one game layer, null when none exists.
    static dcGameLayer* Get();
    // No other layer of the run has it, not even one made later at this
    // one's address: what is made once per layer is keyed by it.
    uint64_t GetSerial() const { return m_serial; }
    // Where one process plays several machines (a host and its clients in
    // tests and tools), each with a layer of its own: the layer Get gives
    // from now on. A layer is current from its construction.
    void MakeCurrent();

    // The MLP's frame.
    void Input() override;
    void Update() override;
    void Render() override { RenderPasses(1, 31); }
    void Enter() override;
    void Leave() override;

    void OnDeviceLost(Video*) override {}
    // A reset may lose what the render targets held.
    void OnDeviceReset(Video*) override { m_cubeAhead = false; }

    // One call of the current load step; the overall progress 0..1. The
    // first call makes the lens flare.
    float RunLoadStep();
    bool IsLoaded() const { return m_loadSteps.IsLoaded(); }
    dcLoadSteps& GetLoadSteps() { return m_loadSteps; }

    // The render of a pass range: the world's passes and the overlays.
    void RenderPasses(int32_t first, int32_t count);
    // The six faces of the world's reflection cube around the camera. Drawn
    // by a load screen just before the game, it stands for the game's first
    // refresh when the view it was drawn for is still the camera's.
    void RenderReflectionCube();

    // The end of a game: "dcGameReset" to the scene, free camera off, the
    // players forgotten (not deleted), the live projectiles back to their
    // pools.
    void Reset();
    // Reset, then both network connections closed and deleted.
    void Shutdown();
    // Before a load: the world collision's hits dropped, every stored decal
    // overwritten.
    void ClearHitsAndDecals();
    // The mini-map position of a world point.
    dcVector2 WorldToScreen(const dcVector3& point) const;

    dcWorld& GetWorld() override { return *m_world; }
    dcScene* GetScene() const override { return m_scene; }
    // The front end's hosting or joining: every entity and listener moves to
    // the new scene, which the layer owns from now on; the old one goes.
    void ReplaceScene(dcScene* scene);
    // The connections of a network game (owned from now on), each with the
    // scene linked to it.
    void SetServer(dcSocketServer* server, dcServerScene* scene);
    void SetClient(dcSocketClient* client, dcClientScene* scene);
    dcSocketServer* GetServer() const { return m_server; }
    dcSocketClient* GetClient() const { return m_client; }
    dcServerScene* GetServerScene() const { return m_serverScene; }
    dcClientScene* GetClientScene() const { return m_clientScene; }

    // The running game mode (not owned), null between games.
    dcGameMode* GetGame() const override { return m_game; }
    // A new game mode starts a new game: its missing parts are logged anew.
    void SetGame(dcGameMode* game);
    // The one emitter every particle of the game comes from.
    dcParticleEmitter& GetParticleEmitter() override { return m_emitter; }
    dcMesh* GetUnitBox() const override { return m_unitBox.get(); }
    dcMesh* GetUnitSphere() const { return m_unitSphere.get(); }
    // The game camera; the game mode makes it (not owned). Setting another
    // camera than the layer's own lets the own one go.
    dcEntityCamera* GetCamera() const { return m_camera; }
    void SetCamera(dcEntityCamera* camera);
    // For a load that made no game mode (the test start): a camera of the
    // layer's own, the game camera and the world's, in the game scene, free
    // and with the free camera on, above the world's start looking along
    // its street, so the world draws and can be flown at once. It goes with
    // the next reset, or when a game mode sets its camera.
    dcEntityCamera& MakeOwnCamera();
    dcEntityCamera* GetOwnCamera() const { return m_ownCamera.get(); }
    // Toggled by SETFREECAM, cleared by a reset.
    uint8_t& FreeCamera() { return m_freeCamera; }
    // The players of the running game, not owned.
    std::vector<dcPlayer*>& Players() { return m_players; }
    int32_t PlayerCount() const override { return static_cast<int32_t>(m_players.size()); }
    dcWorldCar* PlayerCar(int32_t player) const override;
    dcEntityGroup& InputGroup() { return m_inputGroup; }
    dcEntityGroup& UpdateGroup() { return m_updateGroup; }
    const dcHudFonts& Fonts() const { return *m_fonts; }
    dcShadowMap& GetShadowMap() { return m_shadowMap; }
    // Null unless the front end installed the effects' maker.
    dcGameEffects* GetEffects() const { return m_effects.get(); }
    // What a folder above makes for the layer's run in its scene or on its
    // world and device (the cars' shared shadow, the message ticker): owned
    // from now on, deleted with the layer before its scene, world and
    // effects. A part deleted before (a game reset, whoever empties the
    // scene) drops itself first.
    void AdoptPart(dcEntity* part);
    void DropPart(dcEntity* part);
    // What was skipped for a missing part.
    dcMissingLog& Missing() const { return m_missing; }

    // The load screens set it to 1.5 when a load has finished; while above
    // 0 the frame is covered black and the game sound fades in.
    float fadeIn = 0.0f;
    uint8_t paused = 0;
    // Which multiplayer game runs (the load screen sets it from the game
    // type; the multiplayer modes read it).
    int32_t gameKind = 0;
    // The population managers the load screen made (not owned: each leaves
    // with the game's reset); null between games.
    dcEntity* pedestrians = nullptr;
    dcEntity* traffic = nullptr;
    dcEntity* trams = nullptr;
    // 0..1, drives the pause overlay.
    float pauseFade = 0.0f;

private:
    void CloseConnections();
    void DropOwnCamera();

    dcLoadSteps m_loadSteps;
    dcEntityCamera* m_camera = nullptr;
    std::unique_ptr<dcEntityCamera> m_ownCamera;
    dcScene* m_scene = nullptr;
    dcGameMode* m_game = nullptr;
    dcSocketClient* m_client = nullptr;
    dcClientScene* m_clientScene = nullptr;
    dcSocketServer* m_server = nullptr;
    dcServerScene* m_serverScene = nullptr;
    // Before the world: the world's lamps give their sprites back to it.
    dcParticleEmitter m_emitter{0};
    std::unique_ptr<dcWorld> m_world;
    std::vector<dcPlayer*> m_players;
    dcEntityGroup m_inputGroup;
    dcEntityGroup m_updateGroup;
    uint8_t m_freeCamera = 0;
    Video* m_video;
    dcShadowMap m_shadowMap;
    std::unique_ptr<dcMesh> m_unitBox;
    std::unique_ptr<dcMesh> m_unitSphere;
    std::unique_ptr<dcGameEffects> m_effects;
    std::vector<dcEntity*> m_parts;
    uint64_t m_serial;
    std::unique_ptr<dcHudFonts> m_fonts;
    dcGameInput m_input;
    dcGamePasses m_passes;
    mutable dcMissingLog m_missing;
    // The cube was drawn since the layer's last frame (ahead of it), for
    // this camera turn, far plane and sky: what alone its faces depend on.
    bool m_cubeAhead = false;
    dcQuaternion m_cubeTurn{};
    float m_cubeFar = 0.0f;
    const dcSky* m_cubeSky = nullptr;
};

// The language key of text n of the current level:
// 10000 x (1 + level set) + 100 x level + n.
int32_t dcLevelTextKey(int32_t n);
// Numeric-pad Enter, Return or Space pressed in this poll. A press, not a
// held key: a key still down when a new screen appears must not confirm it
// as well.
bool dcIsConfirmKeyDown();
