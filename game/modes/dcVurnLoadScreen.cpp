#include "game/modes/dcVurnLoadScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcDemoGame.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPGame.h"
#include "game/modes/dcMPGame_S.h"
#include "game/population/dcPedType.h"
#include "game/population/dcPedestrians.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcSky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

DC_DEFINE_ENTITY(dcVurnLoadScreen, dcEntity)

const int32_t dcMsgVurnInitLoad = dcHashName("dcVurnInitLoad");
const int32_t dcMsgVurnLoadingMessage = dcHashName("dcVurnLoadingMessage");
const int32_t dcMsgVurnStartMessage = dcHashName("dcVurnStartMessage");

namespace {

constexpr int32_t kFirstMultiplayerCode = 30;
constexpr int32_t kCruisingCode = 21;
constexpr float kFadeRate = 0.5f; // the fade-out takes 2 s
// The post-load steps (of those that do nothing) that draw the game's
// reflection cube and world once before the game begins.
constexpr int32_t kWarmCubeStep = 4;
constexpr int32_t kWarmWorldStep = 6;
// The part of a frame the traffic's start may take.
constexpr float kStartSlice = 0.008f;
constexpr float kLayerFadeIn = 1.5f;
constexpr float kTransitionValue = 1.5f;
constexpr int32_t kBarAnchor = dcSpriteAnchor::CentreX | dcSpriteAnchor::Bottom;
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The most manager ids an init record carries: traffic, pedestrians,
// trams.
constexpr int32_t kMostManagers = 3;

int32_t IdOf(const dcEntity* entity)
{
    return entity && entity->GetScene() ? entity->GetInstanceId() : 0;
}

float TextAsFloat(const dcString* text)
{
    return text ? static_cast<float>(std::atof(text->c_str())) : 0.0f;
}

// The bar's picture with its width cut to the share.
dcRect BarSource(Texture* texture, float share)
{
    dcRect r = Texture::GetRect(texture);
    r.maxX = r.minX + (r.maxX - r.minX) * std::clamp(share, 0.0f, 1.0f);
    return r;
}

} // namespace

dcNetRecordShape dcVurnInitLoadShape()
{
    using R = dcVurnInitLoadRecord;
    return dcNetRecordShape("dcVurnInitLoad", sizeof(R))
        .InstanceId("traffic", offsetof(R, trafficId), true)
        .InstanceId("pedestrians", offsetof(R, pedestriansId), true)
        .InstanceId("trams", offsetof(R, tramsId), true);
}

dcNetRecordShape dcLoadProgressShape(const char* name)
{
    using R = dcVurnLoadingRecord;
    // A client that has not yet heard its id sends 0; the host puts the
    // connection's id in anyway.
    return dcNetRecordShape(name, sizeof(R))
        .InstanceId("client", offsetof(R, clientId), true)
        .FloatClamp("progress", offsetof(R, progress), 0.0f, 1.0f);
}

dcNetRecordShape dcLoadStartShape(const char* name)
{
    return dcNetRecordShape(name, 1).Bytes("start", 0, 1);
}

dcNetRecordShape dcVurnLoadingShape()
{
    return dcLoadProgressShape("dcVurnLoadingMessage");
}

dcNetRecordShape dcVurnStartShape()
{
    return dcLoadStartShape("dcVurnStartMessage");
}

void dcVurnLoadScreen::AcceptRecords(const dcNetRecordShape& initLoad, const dcNetRecordShape& loading,
                                     const dcNetRecordShape& start)
{
    dcClientScene::AcceptRecord(initLoad);
    dcClientScene::AcceptRecord(loading);
    dcClientScene::AcceptRecord(start);
    dcServerScene::AcceptRecord(loading);
}

dcVurnLoadScreen::dcVurnLoadScreen(int32_t gameType)
    : dcGUIScreen("Loading", dcString::FromChars("Loading.DCT")), m_gameType(gameType),
      m_worldFile(dcString::FromChars("Maps\\World.DCW")), m_ids{dcMsgVurnInitLoad, dcMsgVurnLoadingMessage, dcMsgVurnStartMessage}
{
    Init("LoadingBar2.DCT");
}

dcVurnLoadScreen::dcVurnLoadScreen(const dcString& worldFile, const dcString& skyName)
    : dcGUIScreen("Loading", dcString::FromChars("Loading.DCT")), m_worldFile(worldFile), m_demoSky(skyName),
      m_demo(true), m_ids{dcMsgVurnInitLoad, dcMsgVurnLoadingMessage, dcMsgVurnStartMessage}
{
    deleteOnPop = false;
    Init("LoadingBar2.DCT");
}

dcVurnLoadScreen::dcVurnLoadScreen(const dcString& worldFile, const RecordIds& ids, const char* playerBar,
                                   float nameX, float barX)
    : dcGUIScreen("Loading", dcString::FromChars("Loading.DCT")), m_worldFile(worldFile), m_ids(ids),
      m_nameX(nameX), m_barX(barX)
{
    Init(playerBar);
}

void dcVurnLoadScreen::Init(const char* playerBar)
{
    DC_MESSAGE(dcMsgVurnInitLoad, OnInitLoad);
    DC_MESSAGE(dcMsgVurnLoadingMessage, OnLoadingMessage);
    DC_MESSAGE(dcMsgVurnStartMessage, OnStartMessage);
    // The records each side lets in from the other, once for the program.
    static const bool accepted = [] {
        AcceptRecords(dcVurnInitLoadShape(), dcVurnLoadingShape(), dcVurnStartShape());
        return true;
    }();
    (void)accepted;
    SetCursorVisible(false);
    if (Video* video = dcGUIVideo()) {
        m_bar = video->GetTexture(dcString::FromChars("LoadingBar.DCT"));
        m_playerBar = video->GetTexture(dcString::FromChars(playerBar));
        m_barVideo = video;
    }
    transition = kTransitionValue;
    // A networked caller hands the layer its connections after this; any
    // left from an earlier game are closed rather than forgotten open.
    if (dcGameLayer* layer = dcGameLayer::Get(); layer && (layer->GetServer() || layer->GetClient())) {
        dcLogger::Print(dcGetLogger(), "Loading: closing the connections of the last game");
        layer->Shutdown();
    }
}

dcVurnLoadScreen::~dcVurnLoadScreen()
{
    if (dcScene* scene = m_clientPart.GetScene())
        scene->Remove(&m_clientPart);
    if (dcScene* scene = GetScene())
        scene->Remove(this);
    if (dcGUITextureAlive(m_barVideo, m_bar))
        delete m_bar;
    if (dcGUITextureAlive(m_barVideo, m_playerBar))
        delete m_playerBar;
}

bool dcVurnLoadScreen::Register(int32_t instanceId)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return false;
    m_netId = instanceId;
    bool ok = true;
    dcServerScene* server = layer->GetServerScene();
    if (server)
        ok = server->AddWithId(this, instanceId) && ok;
    if (dcClientScene* client = layer->GetClientScene())
        ok = client->AddWithId(server ? static_cast<dcEntity*>(&m_clientPart) : this, instanceId) && ok;
    return ok;
}

dcGame* dcVurnLoadScreen::GetGame() const
{
    dcGameLayer* layer = dcGameLayer::Get();
    // Asked of the layer each time: the game may be gone with a reset.
    return layer && m_step > 1 ? dynamic_cast<dcGame*>(layer->GetGame()) : nullptr;
}

int32_t dcVurnLoadScreen::RunningLevel() const
{
    const bool level = !m_demo && m_gameType >= 0 && m_gameType < kFirstMultiplayerCode && m_gameType != kCruisingCode;
    return level ? m_gameType : dcGetConfig().currentLevel;
}

const dcString* dcVurnLoadScreen::LevelText(int32_t n) const
{
    const int32_t key = 9990000 + 100 * m_gameType + n;
    const dcString* text = dcGetEngine()->FindText(key);
    if (!text)
        dcLogger::Warning(dcGetLogger(), "Loading: level %d has no text %d (key %d); the default stays", m_gameType,
                          n, key);
    return text;
}

void dcVurnLoadScreen::Update()
{
    dcGUIScreen::Update();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer || m_switched)
        return;
    const float dt = dcGUIFrameTime();
    layer->GetWorld().SetFileName(m_worldFile);
    if (dcSocketServer* server = layer->GetServer())
        server->Update(dt);
    // Records wait until this machine's managers exist.
    if (dcSocketClient* client = layer->GetClient())
        client->Update(dt, m_step > 5);
    // The host counts each player's silence, so that one whose reports
    // stopped holds the start for kSilenceLimit only.
    if (dcServerScene* server = layer->GetServerScene()) {
        for (Row& row : rows)
            row.silence += dt;
        RelayProgress(*server, dt, false);
    }
    SendProgress(*layer, dt);

    if (transition < 1.0f)
        return;
    if (m_step < kSteps) {
        m_stepAgain = false;
        RunStep(*layer, m_step);
        if (m_stepAgain)
            return;
        ++m_step;
        m_progress = static_cast<float>(m_step) * 0.01f;
        return;
    }
    if (!layer->IsLoaded()) {
        m_progress = 0.1f + 0.8f * layer->RunLoadStep();
        return;
    }
    if (m_postStep < kPostSteps) {
        RunPostStep(*layer, m_postStep);
        // The first drawing of the game's world makes its render targets and
        // shaders and uploads its buffers; done under the load screen in
        // frames of their own, the game's first frame is as quick as any.
        if (m_postStep == kWarmCubeStep && layer->GetCamera())
            layer->RenderReflectionCube();
        m_warmDrawing = m_postStep == kWarmWorldStep && layer->GetCamera();
        ++m_postStep;
        m_progress = 0.9f + 0.01f * static_cast<float>(m_postStep);
        return;
    }
    m_progress = 1.0f;
    // Offline the game starts now; a networked one waits for the host.
    if (!layer->GetClient())
        m_start = 1;
    if (m_start) {
        StartGame();
        FadeOut(*layer, dt);
    }
}

void dcVurnLoadScreen::Render()
{
    // The world under the screen, which covers it whole.
    if (m_warmDrawing) {
        m_warmDrawing = false;
        if (dcGameLayer* layer = dcGameLayer::Get(); layer && !m_switched)
            layer->Render();
    }
    dcGUIScreen::Render();
    if (m_handingOver)
        HandOver();
}

void dcVurnLoadScreen::SendProgress(dcGameLayer& layer, float dt)
{
    dcSocketClient* client = layer.GetClient();
    dcClientScene* scene = layer.GetClientScene();
    if (!client)
        return;
    m_reportTimer -= dt;
    if (m_reportTimer > 0.0f)
        return;
    m_reportTimer = kReportInterval;
    if (!scene)
        return;
    const dcVurnLoadingRecord record = {client->GetClientId(), m_progress};
    scene->Send(NetId(), m_ids.loading, &record, sizeof(record));
}

void dcVurnLoadScreen::RunStep(dcGameLayer& layer, int32_t step)
{
    const bool client = layer.GetClient() && !layer.GetServer();
    dcScene* scene = layer.GetScene();
    dcPopulationMakers& makers = dcGetPopulationMakers();
    switch (step) {
    case 0:
        layer.Reset();
        break;
    case 1: {
        dcGame* game = m_demo ? new dcDemoGame : dcMakeGame(m_gameType, layer.GetServer() != nullptr, &layer.gameKind);
        layer.SetGame(game);
        // A client's clock runs to the host's limit, not to its own saved one.
        if (auto* mp = dynamic_cast<dcMPGame*>(game); mp && networkMinutes >= 0)
            mp->minutesIndex = networkMinutes;
        // The multiplayer games register themselves.
        if (game && (m_demo || m_gameType < kFirstMultiplayerCode) && scene)
            scene->Add(game);
        break;
    }
    case 2:
        // The pedestrian types are read a type a frame ahead of the pool,
        // which needs them: read with it they took a frame of over 33 ms.
        if (!dcLoadNextPedType()) {
            RunStepAgain();
            break;
        }
        MakePedestrians(layer, RunningLevel(), client);
        break;
    case 3:
        MakeTraffic(layer, client);
        if (makers.makeTrams)
            layer.trams = makers.makeTrams(client);
        layer.GetWorld().tramManager = dynamic_cast<dcPopulationManager*>(layer.trams);
        if (!client && scene && layer.trams)
            scene->Add(layer.trams);
        break;
    case 4:
        layer.GetWorld().SetSky(nullptr);
        break;
    case 5:
        SkyAndDensities(layer);
        break;
    case 6:
        SendManagerIds(layer, kMostManagers);
        break;
    case 7:
        if (!StartTraffic(layer))
            break;
        if (makers.start && layer.trams && !layer.GetServerScene() && !layer.GetClientScene())
            makers.start(layer.trams);
        break;
    default:
        break;
    }
}

void dcVurnLoadScreen::MakePedestrians(dcGameLayer& layer, int32_t level, bool client)
{
    auto* peds = new dcPedestrians;
    // The standing points name the level set and the level they serve.
    peds->gameIndex = dcGetConfig().currentLevelSet;
    peds->level = level;
    layer.pedestrians = peds;
    if (dcScene* scene = layer.GetScene(); !client && scene)
        scene->Add(peds);
}

void dcVurnLoadScreen::MakeTraffic(dcGameLayer& layer, bool client)
{
    if (dcPopulationMakers& makers = dcGetPopulationMakers(); makers.makeTraffic)
        layer.traffic = makers.makeTraffic(client);
    layer.GetWorld().trafficManager = dynamic_cast<dcPopulationManager*>(layer.traffic);
    if (dcScene* scene = layer.GetScene(); !client && scene && layer.traffic)
        scene->Add(layer.traffic);
}

void dcVurnLoadScreen::SendManagerIds(dcGameLayer& layer, int32_t count)
{
    dcServerScene* server = layer.GetServerScene();
    if (!server)
        return;
    // Laid out as the init records: the ids in this order.
    const int32_t ids[kMostManagers] = {IdOf(layer.traffic), IdOf(layer.pedestrians), IdOf(layer.trams)};
    count = std::clamp(count, 0, kMostManagers);
    server->Send(NetId(), m_ids.initLoad, ids, count * static_cast<int32_t>(sizeof(int32_t)), 0);
}

bool dcVurnLoadScreen::StartTraffic(dcGameLayer& layer)
{
    // The car types are read a type a frame here, ahead of the traffic and
    // the game's start, which need them: read at once they took a frame of
    // over 100 ms.
    if (!dcLoadNextCarType()) {
        RunStepAgain();
        return false;
    }
    const dcPopulationMakers& makers = dcGetPopulationMakers();
    if (!layer.traffic)
        return true;
    if (makers.startFor) {
        if (makers.startFor(layer.traffic, kStartSlice))
            return true;
        RunStepAgain();
        return false;
    }
    if (makers.start)
        makers.start(layer.traffic);
    return true;
}

void dcVurnLoadScreen::SkyAndDensities(dcGameLayer& layer)
{
    float traffic = 1.0f;
    float pedestrians = 1.0f;
    float trams = 1.0f;
    dcString sky;
    const bool networked = layer.GetServer() || layer.GetClient();
    if (m_demo) {
        sky = dcFormat("Skies\\%s", m_demoSky.c_str());
    } else if (networked && m_gameType >= kFirstMultiplayerCode) {
        traffic = 0.0f;
        trams = 0.0f;
        pedestrians = networkPedestrians * 0.01f;
        sky = dcFormat("Skies\\%d", networkSky);
    } else {
        // A level the language does not describe (cruising in data that
        // names no level 21) keeps the defaults rather than a sky of
        // "Undefined key" and an empty city.
        const dcString* skyText = LevelText(3);
        if (const dcString* text = LevelText(4))
            traffic = TextAsFloat(text);
        if (const dcString* text = LevelText(5))
            pedestrians = TextAsFloat(text);
        sky = dcFormat("Skies\\%s", skyText ? skyText->c_str() : kDefaultSky);
    }
    // The Video option (forced on for old adapters at start-up).
    if (dcGetConfig().noPedestrians != 0)
        pedestrians = 0.0f;
    SetSkyAndDensities(layer, sky, traffic, pedestrians, trams);
}

void dcVurnLoadScreen::SetSkyAndDensities(dcGameLayer& layer, const dcString& skyFolder, float traffic,
                                          float pedestrians, float trams)
{
    dcWorld& world = layer.GetWorld();
    world.SetSky(std::make_unique<dcSky>(skyFolder, &world));
    if (auto* peds = dynamic_cast<dcPedestrians*>(layer.pedestrians))
        peds->density = pedestrians;
    dcPopulationMakers& makers = dcGetPopulationMakers();
    if (makers.setDensity) {
        if (layer.traffic)
            makers.setDensity(layer.traffic, traffic);
        if (layer.trams)
            makers.setDensity(layer.trams, trams);
    }
}

void dcVurnLoadScreen::RunPostStep(dcGameLayer& layer, int32_t step)
{
    dcGame* game = GetGame();
    if (step == 0) {
        layer.ClearHitsAndDecals();
        CreatePlayers(layer, game);
    } else if (step == 1 && game) {
        game->OnLoaded();
        game->controlsLocked = 0;
    }
}

void dcVurnLoadScreen::CreatePlayers(dcGameLayer& layer, dcGame* game) const
{
    auto* host = dynamic_cast<dcMPGame_S*>(game);
    if (!host || !layer.GetServer())
        return;
    std::vector<dcMPGame_S::PlayerRow> players;
    for (const Row& row : rows)
        players.push_back({row.clientId, row.name, row.colour, row.carType, row.flag});
    host->CreatePlayers(players);
}

void dcVurnLoadScreen::StartGame()
{
    if (m_started || m_postStep < kPostSteps)
        return;
    m_started = 1;
    if (dcGame* game = GetGame())
        game->RestartPopulation();
}

void dcVurnLoadScreen::FadeOut(dcGameLayer& layer, float dt)
{
    m_fade = std::min(m_fade + dt * kFadeRate, 1.0f);
    dcSoundVoice*& music = dcCurrentMusic();
    if (music) {
        music->SetVolume(1.0f - m_fade);
        dcGetMenuSoundGroup()->SetVolume(0.0f);
    }
    if (m_fade != 1.0f)
        return;
    // The display switch and the save take frames of their own while the
    // screen is black; the game then begins on a display already in its mode.
    if (!m_prepared) {
        if (auto prepare = dcGetFrontEndHooks().prepareGameMode) {
            // A piece a frame until it is done.
            m_prepared = prepare() ? 1 : 0;
            return;
        }
        m_prepared = 1;
    }
    // The last frame under the screen draws the game's reflection cube for
    // the view the game opens on (the display has its mode now, so the cube
    // stays as drawn); the screen is drawn, then the game layer takes over,
    // its first update and drawing in a frame of their own.
    m_switched = 1;
    m_handingOver = true;
    if (layer.GetCamera())
        layer.RenderReflectionCube();
}

void dcVurnLoadScreen::HandOver()
{
    m_handingOver = false;
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return;
    SwapMusic();
    layer->fadeIn = kLayerFadeIn;
    dcGetEngine()->SwitchMLP(layer, true);
}

void dcVurnLoadScreen::SwapMusic()
{
    // Released rather than only forgotten: a track left with the device
    // would keep its stream for the rest of the run, one more every game.
    dcReleaseCurrentMusic();
}

bool dcVurnLoadScreen::HasMultiplayerCode() const
{
    return m_gameType >= kFirstMultiplayerCode;
}

void dcVurnLoadScreen::OnInitLoad(void* payload, int32_t size, int32_t)
{
    TakeManagerIds(payload, size, "dcVurnInitLoad", kMostManagers);
}

void dcVurnLoadScreen::TakeManagerIds(const void* payload, int32_t size, const char* recordName, int32_t count)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer || layer->GetServer())
        return;
    count = std::clamp(count, 0, kMostManagers);
    if (!payload || size < count * static_cast<int32_t>(sizeof(int32_t))) {
        dcLogger::Warning(dcGetLogger(), "Loading: %s of %d bytes ignored", recordName, size);
        return;
    }
    int32_t ids[kMostManagers] = {};
    std::memcpy(ids, payload, static_cast<size_t>(count) * sizeof(int32_t));
    dcClientScene* scene = layer->GetClientScene();
    if (!scene)
        return;
    dcEntity* const managers[kMostManagers] = {layer->traffic, layer->pedestrians, layer->trams};
    // The scene refuses (with a log line) an id it holds already; a manager
    // the host does not have (id 0) stays out.
    for (int32_t i = 0; i < count; ++i)
        if (managers[i] && ids[i] > 0 && !managers[i]->GetScene())
            scene->AddWithId(managers[i], ids[i]);
}

void dcVurnLoadScreen::OnLoadingMessage(void* payload, int32_t size, int32_t extra)
{
    if (size < static_cast<int32_t>(sizeof(dcVurnLoadingRecord))) {
        dcLogger::Warning(dcGetLogger(), "Loading: dcVurnLoadingMessage of %d bytes ignored", size);
        return;
    }
    dcVurnLoadingRecord record;
    std::memcpy(&record, payload, sizeof(record));
    if (!std::isfinite(record.progress)) {
        dcLogger::Warning(dcGetLogger(), "Loading: progress report of client %d is not a number", record.clientId);
        return;
    }
    record.progress = std::clamp(record.progress, 0.0f, 1.0f);
    if (extra != 0)
        record.clientId = extra;
    dcGameLayer* layer = dcGameLayer::Get();
    Row* row = nullptr;
    for (Row& r : rows)
        if (r.clientId == record.clientId)
            row = &r;
    if (!row) {
        // A connection that plays no part, or a player the lobby did not
        // list: nothing of it is shown or relayed.
        const dcString why = dcFormat("client %d is no player of this game", record.clientId);
        dcServerScene* server = layer ? layer->GetServerScene() : nullptr;
        dcClientScene* client = layer ? layer->GetClientScene() : nullptr;
        if (extra != 0 && server)
            server->RefuseRecord(m_ids.loading, extra, why.c_str());
        else if (extra == 0 && client)
            client->RefuseRecord(m_ids.loading, why.c_str());
        return;
    }
    row->progress = record.progress;
    row->silence = 0.0f;
    dcServerScene* server = layer ? layer->GetServerScene() : nullptr;
    // A client only updates its bars.
    if (!server || extra == 0)
        return;
    // The newest value waits for the player's next relay; a client that
    // reports faster than it may cannot make the host flood the others.
    row->relayPending = true;
    if (row->relayWait <= 0.0f)
        Relay(*server, *row);
    StartWhenAllLoaded(*server);
}

void dcVurnLoadScreen::Relay(dcServerScene& server, Row& row)
{
    const dcVurnLoadingRecord record = {row.clientId, row.progress};
    server.Send(NetId(), m_ids.loading, &record, sizeof(record), 0);
    row.relayPending = false;
    row.relayWait = kReportInterval;
}

void dcVurnLoadScreen::RelayProgress(dcServerScene& server, float dt, bool all)
{
    for (Row& row : rows) {
        row.relayWait -= dt;
        if (row.relayPending && (all || row.relayWait <= 0.0f))
            Relay(server, row);
    }
}

void dcVurnLoadScreen::StartWhenAllLoaded(dcServerScene& server)
{
    if (m_startSent)
        return;
    for (const Row& row : rows)
        if (row.progress < 1.0f && row.silence < kSilenceLimit)
            return;
    // Every player's last value goes out before the start, so no bar is
    // left short of the end.
    RelayProgress(server, 0.0f, true);
    m_startSent = true;
    const uint8_t start = 1;
    server.Send(NetId(), m_ids.start, &start, 1, 0);
}

void dcVurnLoadScreen::OnStartMessage()
{
    m_start = 1;
    StartGame();
}

void dcVurnLoadScreen::OnPop()
{
    dcGUIScreen::OnPop();
    if (deleteOnPop)
        delete this;
}

void dcVurnLoadScreen::DrawContent()
{
    DrawBackground();
    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    if (!video || !sprites)
        return;
    if (dcGUITextureAlive(m_barVideo, m_bar))
        sprites->DrawSpriteAligned(m_bar, BarSource(m_bar, m_progress), kBarAnchor, {0.0f, -14.0f}, kBarAnchor, kWhite,
                                   dcGUIShader());
    dcFont* font = dcGUIDefaultFont();
    const float height = font ? static_cast<float>(font->GetSize()) : 0.0f;
    for (size_t i = 0; i < rows.size(); ++i) {
        const float y = 300.0f + 1.5f * height * static_cast<float>(i);
        if (font)
            sprites->DrawTextAligned(rows[i].name, font, dcSpriteAnchor::None, {m_nameX, y - 9.0f},
                                     dcSpriteAnchor::None, kWhite, dcGUIShader(), false);
        if (dcGUITextureAlive(m_barVideo, m_playerBar))
            sprites->DrawSpriteAligned(m_playerBar, BarSource(m_playerBar, rows[i].progress), dcSpriteAnchor::None,
                                       {m_barX, y}, dcSpriteAnchor::None, kWhite, dcGUIShader());
    }
    if (m_fade > 0.0f)
        sprites->DrawRect({0.0f, 0.0f, static_cast<float>(video->screenWidth), static_cast<float>(video->screenHeight)},
                          {0.0f, 0.0f, 0.0f, m_fade}, dcGUIShader());
}
