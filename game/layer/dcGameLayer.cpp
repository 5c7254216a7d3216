/*
 * Builds, runs and takes down the in-game state around one world and one scene. The constructor
 * publishes the layer before it makes the commands and effects, and the destructor works
 * backwards, since the parts, the effects and the world refer to each other. Each frame, Update
 * serves the connections, then steps the world or, when paused, only the input, then moves the
 * fades and refreshes the reflection cube. A game ends through Reset, which clears what belonged
 * to it and keeps the world and the scene for the next one. The game mode, camera and effects may
 * each be null, so their users test for that.
 */
#include "game/layer/dcGameLayer.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/input/dcInputDevice.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/render/Texture.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameCommands.h"
#include "game/layer/dcPlayer.h"
#include "game/hud/dcMiniMap.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The layer made last or made current last, not necessarily the only one alive.
dcGameLayer* g_gameLayer = nullptr;
uint64_t g_nextLayerSerial = 1;

dcVector2 TextureSize(const Texture* texture)
{
    // A missing texture counts as zero size, so callers need no test of their own.
    return texture ? dcVector2{texture->ImageWidth(), texture->ImageHeight()} : dcVector2{0.0f, 0.0f};
}

// The own camera's view, as a game mode's camera has it, and where it
// starts: above the start point, looking a little down along the street.
constexpr float kOwnFieldOfView = 1.0471976f;
constexpr float kOwnNear = 1.0f;
constexpr float kOwnFar = 20000.0f;
constexpr float kOwnHeight = 25.0f;
// Set against a horizontal part of length one, this tilts the view about 8.5 degrees down.
constexpr float kOwnDrop = 0.15f;

// Only the name is raised to upper case, so the prefix must be given in upper case. A name shorter
// than the prefix fails at its terminating zero, and nothing past it is read.
bool BeginsWithNoCase(const dcString& name, const char* prefix)
{
    const char* n = name.c_str();
    for (; *prefix; ++prefix, ++n)
        if (std::toupper(static_cast<unsigned char>(*n)) != *prefix)
            return false;
    return true;
}

// The world's start: "SPAWN_1", else its first other "SPAWN_" place, each
// facing the locator's second point; else the middle of the world box,
// facing north.
void StartPose(dcWorld& world, dcVector3& position, dcVector3& direction)
{
    const dcWorldLocator* start = nullptr;
    for (const dcWorldLocator& l : world.Locators()) {
        if (!BeginsWithNoCase(l.name, "SPAWN_"))
            continue;
        // Skips the six characters of "SPAWN_" and reads the number after them, so "SPAWN_01"
        // counts as 1 too. Text without a number reads as 0 and can only serve as the fallback.
        if (std::atoi(l.name.c_str() + 6) == 1) {
            start = &l;
            break;
        }
        if (!start)
            start = &l;
    }
    direction = {0.0f, 0.0f, -1.0f};
    if (start) {
        position = start->a;
        // The height is left out, so a sloping locator does not tilt the view. Two points above
        // one another give no direction, and north stays.
        const dcVector3 along = {start->b.x - start->a.x, 0.0f, start->b.z - start->a.z};
        if (along.LengthSq() > 1e-6f)
            direction = dcVec3Normalize(along);
    } else {
        const dcBox& box = world.GetWorldBox();
        // The bottom of the world box, so that the height added below counts from there, as it
        // counts from the locator's point in the other case.
        position = {box.centre.x, box.centre.y - box.halfExtents.y, box.centre.z};
    }
    position.y += kOwnHeight;
    direction.y = -kOwnDrop;
}

} // namespace

dcGameLayer::dcGameLayer(Video* video)
    : m_loadSteps(dcWorldLoadSteps()), m_video(video), m_serial(g_nextLayerSerial++)
{
    if (m_video)
        m_video->AddDeviceListener(this);
    SetFlags(RefusesEngineInput);
    m_world = std::make_unique<dcWorld>(video);
    m_world->SetUpdateGroup(&m_updateGroup);
    m_shadowMap.Load(video);
    m_inputGroup.AddMessage(dcMsgUserInput);
    m_updateGroup.AddMessage(dcMsgUpdate);

    // Published before the commands, meshes and effects are made, so that code reached from there
    // can already find the layer and its world.
    g_gameLayer = this;
    dcSetWorldHost(this);
    dcForgetNoBlood();
    SetName("Game");

    m_scene = new dcServerScene;
    m_scene->AddListener(&m_inputGroup);
    m_scene->AddListener(&m_updateGroup);
    m_scene->AddListener(&m_world->GetGrid());

    dcRegisterGameCommands(*this);

    m_unitBox = std::make_unique<dcMesh>(dcString::FromChars("Models\\UnitBox.DCM"));
    m_unitSphere = std::make_unique<dcMesh>(dcString::FromChars("Models\\UnitSphere.DCM"));
    m_unitBox->SetParent(m_world.get());
    m_unitSphere->SetParent(m_world.get());
    // Without a maker m_effects stays null for the layer's life, which is why each use of it is
    // tested.
    if (dcGameEffectsMaker maker = dcGetGameEffectsMaker())
        m_effects = maker(*this, video);
    m_world->SetParticles(&m_emitter, m_effects.get());
    m_fonts = std::make_unique<dcHudFonts>(video);
}

dcGameLayer::~dcGameLayer()
{
    // First, while the world and the scene both exist: dropping the camera looks at the world, and
    // the camera leaves its scene.
    DropOwnCamera();
    // Must come before the scene is deleted, since closing detaches the transports from scenes
    // that may be this one.
    CloseConnections();
    if (m_video)
        m_video->RemoveDeviceListener(this);
    // A part already destroyed in the scene is deleted by it, as at the end
    // of a frame; the rest, last made first, leave the scene still here.
    if (m_scene)
        m_scene->FlushDeletions();
    while (!m_parts.empty()) {
        dcEntity* part = m_parts.back();
        // Taken off the list before the delete, so that a part calling DropPart from its
        // destructor finds nothing left to remove.
        m_parts.pop_back();
        delete part;
    }
    m_fonts.reset();
    // The world must let go of the effects before they are deleted on the next line.
    m_world->SetParticles(nullptr, nullptr);
    m_effects.reset();
    m_unitBox.reset();
    m_unitSphere.reset();
    // The scene lets its entities and its listeners go; the world's objects
    // then leave no scene behind.
    delete m_scene;
    // Cleared before the world goes, so that its objects get null from GetScene and not the
    // deleted scene.
    m_scene = nullptr;
    m_world.reset();
    // Another layer may have become current since; its entry must stay, and so must its place as
    // world host below.
    if (g_gameLayer == this)
        g_gameLayer = nullptr;
    if (dcGetWorldHost() == this)
        dcSetWorldHost(nullptr);
}

void dcGameLayer::AdoptPart(dcEntity* part)
{
    // A part listed twice would be deleted twice by the destructor.
    if (part && std::find(m_parts.begin(), m_parts.end(), part) == m_parts.end())
        m_parts.push_back(part);
}

void dcGameLayer::DropPart(dcEntity* part)
{
    m_parts.erase(std::remove(m_parts.begin(), m_parts.end(), part), m_parts.end());
}

dcGameLayer* dcGameLayer::Get()
{
    return g_gameLayer;
}

void dcGameLayer::MakeCurrent()
{
    g_gameLayer = this;
    dcSetWorldHost(this);
}

dcWorldCar* dcGameLayer::PlayerCar(int32_t player) const
{
    // A number out of range, an empty entry and a player without a car all give null, so a caller
    // has one case to test.
    if (player < 0 || player >= PlayerCount())
        return nullptr;
    const dcPlayer* p = m_players[static_cast<size_t>(player)];
    return p ? p->GetCar() : nullptr;
}

void dcGameLayer::SetGame(dcGameMode* game)
{
    // Setting the same game mode again keeps the log, so its missing parts are not reported a
    // second time.
    if (game != m_game)
        m_missing.Forget();
    m_game = game;
}

void dcGameLayer::SetCamera(dcEntityCamera* camera)
{
    // Set first: DropOwnCamera clears m_camera only while it still points to the own camera, so
    // the new one survives. Passing null also lets the own camera go.
    m_camera = camera;
    if (m_ownCamera && camera != m_ownCamera.get())
        DropOwnCamera();
}

dcEntityCamera& dcGameLayer::MakeOwnCamera()
{
    DropOwnCamera();
    m_ownCamera = std::make_unique<dcEntityCamera>();
    dcEntityCamera& camera = *m_ownCamera;
    camera.flag = 1;
    camera.SetFieldOfView(kOwnFieldOfView);
    camera.SetNearPlane(kOwnNear);
    camera.SetFarPlane(kOwnFar);
    const int32_t w = dcGetEngine()->ViewportWidth();
    const int32_t h = dcGetEngine()->ViewportHeight();
    // Width and height fall back separately when the engine reports no size yet, so the viewport
    // is never empty.
    camera.SetViewport(0, 0, w > 0 ? w : 800, h > 0 ? h : 600);
    dcVector3 position;
    dcVector3 direction;
    StartPose(*m_world, position, direction);
    camera.LookFreely(position, direction);
    // Set directly, as SetCamera serves cameras from outside. The layer and the world must both
    // hold this camera, and DropOwnCamera clears both again.
    m_camera = &camera;
    m_world->SetCamera(&camera);
    m_freeCamera = 1;
    // In the scene it steps and reads its keys as a game mode's camera does.
    if (m_scene)
        m_scene->Add(&camera);
    return camera;
}

void dcGameLayer::DropOwnCamera()
{
    if (!m_ownCamera)
        return;
    if (m_camera == m_ownCamera.get())
        m_camera = nullptr;
    if (m_world && m_world->GetCamera() == m_ownCamera.get())
        m_world->SetCamera(nullptr);
    // Leaving, it takes itself out of its scene.
    m_ownCamera.reset();
}

void dcGameLayer::Enter()
{
    if (auto enter = dcGetFrontEndHooks().enterGameMode)
        enter();
    transition = 1.5f;
    // So that the sound fade-in runs at least once.
    if (fadeIn == 0.0f)
        fadeIn = 0.01f;
}

void dcGameLayer::Leave()
{
    if (auto leave = dcGetFrontEndHooks().enterMenuMode)
        leave();
    // Update raises this by one a frame up to 10, so the averaging builds up afresh on return.
    dcGetEngine()->SetAveraging(1);
}

float dcGameLayer::RunLoadStep()
{
    // The header step takes more than one call: only its first makes it.
    if (m_loadSteps.Current() == 0 && dcLoadSteps::SubStep() == 0 && !m_loadSteps.IsLoaded() && m_effects)
        m_effects->MakeLensFlare(m_scene);
    return m_loadSteps.Run(*m_world);
}

void dcGameLayer::Update()
{
    dcEngine* engine = dcGetEngine();
    const float dt = engine->GetFrameTime();
    if (engine->GetAveraging() < 10)
        engine->SetAveraging(engine->GetAveraging() + 1);
    // The connections are served before the pause is looked at, so a paused machine still keeps
    // them going.
    if (m_server)
        m_server->Update(dt);
    if (m_client)
        m_client->Update(dt, true);
    pauseFade = paused ? std::min(pauseFade + dt, 1.0f) : std::max(pauseFade - dt, 0.0f);
    if (m_effects)
        m_effects->LowerSoundCooldowns(dt);

    if (paused) {
        // The world is not updated during a pause, so the input is run from here; otherwise the
        // Pause key could not end it.
        engine->ProcessInput(dt);
    } else {
        if (!m_camera)
            m_missing.Skip("camera", "world view");
        m_world->Update(m_camera, dt);
    }

    const bool started = m_game && m_game->started;
    if (fadeIn != 0.0f && engine->GetActiveMLP() == this) {
        // From 1.5 the fade lasts three units of dt, and only while this layer is the active one,
        // so a menu on top holds it.
        fadeIn = std::max(fadeIn - dt * 0.5f, 0.0f);
        if (started) {
            // Silent while fadeIn is above 1, then rising. At 0.5, v is 0.5: the effects group
            // gets a quarter of the configured volume and the pedestrians half.
            const float v = std::clamp(1.0f - fadeIn, 0.0f, 1.0f);
            const float volume = dcGetConfig().effectsVolume;
            dcGetSoundEffectsGroup()->SetVolume(volume * v * 0.5f);
            dcGetPedestrianSoundGroup()->SetVolume(volume * v);
        }
    }
    // With another reflection option, the cube is refreshed only before the game has started and
    // while time is below 1; later frames keep the last one.
    if (dcGetConfig().reflectionOption == 1 || !started || time < 1.0f) {
        // A cube drawn ahead for the same view holds what this draw would.
        const bool current = m_cubeAhead && m_camera && m_cubeSky == m_world->GetSky() &&
                             m_cubeFar == m_camera->GetFarPlane() &&
                             std::memcmp(&m_cubeTurn, &m_camera->GetOrientation(), sizeof(m_cubeTurn)) == 0;
        if (!current)
            RenderReflectionCube();
    }
    // Cleared after the draw above, which sets it itself. Only a cube drawn between two updates
    // may stand in for a refresh.
    m_cubeAhead = false;
}

void dcGameLayer::Input()
{
    m_input.Run(*this, dcGetEngine()->GetFrameTime());
}

void dcGameLayer::RenderPasses(int32_t first, int32_t count)
{
    m_passes.Render(*this, first, count);
}

void dcGameLayer::RenderReflectionCube()
{
    if (!m_video)
        return;
    if (!m_camera) {
        m_missing.Skip("camera", "reflection cube");
        return;
    }
    dcWorld& world = *m_world;
    world.GetReflectionCube().Render(world, *m_camera, [&world](dcCamera& c) { world.RenderSky(c); });
    m_cubeAhead = true;
    m_cubeTurn = m_camera->GetOrientation();
    m_cubeFar = m_camera->GetFarPlane();
    m_cubeSky = world.GetSky();
}

void dcGameLayer::Reset()
{
    // A client's managers wait outside any scene for the host's ids, so the
    // reset below does not reach them: they go here.
    dcEntity* managers[] = {pedestrians, traffic, trams};
    // Those in a scene are left to the broadcast; the array keeps just the ones it cannot reach,
    // which are destroyed after it. The members are cleared first, so no handler of the reset
    // finds a manager through the layer.
    for (dcEntity*& manager : managers)
        if (manager && manager->GetScene())
            manager = nullptr;
    pedestrians = traffic = trams = nullptr;
    if (m_scene) {
        uint8_t byte = 0;
        m_scene->Broadcast(dcMsgGameReset, &byte, 1, 0);
    }
    for (dcEntity* manager : managers)
        if (manager)
            manager->Destroy();
    m_freeCamera = 0;
    // A pause left on when the game ended would hold the next game's world
    // unstepped and undrawn under the pause overlay.
    paused = 0;
    pauseFade = 0.0f;
    DropOwnCamera();
    // After the broadcast, so that entities handling the reset can still look up the players.
    m_players.clear();
    if (m_effects)
        m_effects->ReleaseProjectiles();
    m_missing.Forget();
}

void dcGameLayer::Shutdown()
{
    // The reset goes out while the connections are still open.
    Reset();
    CloseConnections();
}

void dcGameLayer::CloseConnections()
{
    // Each scene lets go of its transport before the transport goes.
    if (m_client) {
        m_client->Close();
        // The scene may be null here, as ReplaceScene clears the pointer when it deletes that
        // scene. The scenes themselves are only detached, not deleted.
        if (m_clientScene)
            m_clientScene->SetTransport(nullptr);
        delete m_client;
        m_client = nullptr;
        m_clientScene = nullptr;
    }
    if (m_server) {
        m_server->Stop();
        m_server->Release();
        if (m_serverScene)
            m_serverScene->SetTransport(nullptr);
        delete m_server;
        m_server = nullptr;
        m_serverScene = nullptr;
    }
}

void dcGameLayer::ClearHitsAndDecals()
{
    m_world->GetCollision().ClearHits();
    dcDecalRing::Invalidate();
}

dcVector2 dcGameLayer::WorldToScreen(const dcVector3& point) const
{
    // Starts zeroed: without a device or a game mode the sizes stay 0, and without a camera the
    // heading is the identity. The result is computed all the same.
    dcMiniMapView view = {};
    if (m_video) {
        view.screenWidth = static_cast<float>(m_video->screenWidth);
        view.screenHeight = static_cast<float>(m_video->screenHeight);
    }
    if (m_game) {
        view.mapSize = TextureSize(m_game->mapTexture);
        view.arrowSize = TextureSize(m_game->mapArrowTexture);
    } else {
        m_missing.Skip("game mode", "mini-map size");
    }
    if (m_camera) {
        view.cameraPosition = m_camera->GetPosition();
        view.cameraOrientation = m_camera->GetOrientation();
    } else {
        view.cameraOrientation = dcQuaternionIdentity;
        m_missing.Skip("camera", "mini-map heading");
    }
    view.worldBox = m_world->GetWorldBox();
    return dcMiniMap::WorldToScreen(view, point);
}

void dcGameLayer::ReplaceScene(dcScene* scene)
{
    // Given the current scene again, the code below would delete the one it is about to keep.
    if (!scene || scene == m_scene)
        return;
    // Everything moves before the old scene is deleted, so its entities and listeners do not go
    // with it.
    m_scene->MoveAllTo(scene);
    // A connection's scene that goes unlinks itself from its transport.
    if (m_scene == m_clientScene)
        m_clientScene = nullptr;
    // Left set, the pointer would have CloseConnections call into a deleted scene.
    if (m_scene == m_serverScene)
        m_serverScene = nullptr;
    delete m_scene;
    m_scene = scene;
}

void dcGameLayer::SetServer(dcSocketServer* server, dcServerScene* scene)
{
    m_server = server;
    m_serverScene = scene;
}

void dcGameLayer::SetClient(dcSocketClient* client, dcClientScene* scene)
{
    m_client = client;
    m_clientScene = scene;
}

int32_t dcLevelTextKey(int32_t n)
{
    const dcConfig& config = dcGetConfig();
    // Level set 1, level 12 and text 5 give 20000 + 1200 + 5 = 21205. n must stay below 100, or
    // the key runs into the next level's texts.
    return 10000 * (1 + config.currentLevelSet) + 100 * config.currentLevel + n;
}

bool dcIsConfirmKeyDown()
{
    dcInputDevice* input = dcGetEngine()->GetInput();
    // Without an input device nothing counts as pressed.
    return input && (input->WasPressed(156) || input->WasPressed(28) || input->WasPressed(57));
}
