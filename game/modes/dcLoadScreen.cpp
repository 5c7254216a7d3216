#include "game/modes/dcLoadScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/population/dcPedestrians.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcSky.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

DC_DEFINE_ENTITY(dcLoadScreen, dcVurnLoadScreen)

const int32_t dcMsgInitLoad = dcHashName("dcInitLoad");
const int32_t dcMsgLoadingMessage = dcHashName("dcLoadingMessage");
const int32_t dcMsgStartMessage = dcHashName("dcStartMessage");

namespace {

// The test start's level set.
constexpr int32_t kPlayersLevelSet = 2;

void AcceptTestLoadRecords()
{
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcInitLoadShape());
        dcClientScene::AcceptRecord(dcLoadingShape());
        dcClientScene::AcceptRecord(dcStartShape());
        dcServerScene::AcceptRecord(dcLoadingShape());
        return true;
    }();
    (void)done;
}

int32_t SceneIdOf(const dcEntity* entity)
{
    return entity && entity->GetScene() ? entity->GetInstanceId() : 0;
}

// Text n of the running test level; null (with a warning) when the
// language has none.
const dcString* TestLevelText(int32_t n)
{
    const int32_t key = dcLevelTextKey(n);
    const dcString* text = dcGetEngine()->FindText(key);
    if (!text)
        dcLogger::Warning(dcGetLogger(), "Loading: the test level has no text %d (key %d)", n, key);
    return text;
}

} // namespace

dcNetRecordShape dcInitLoadShape()
{
    return dcNetRecordShape("dcInitLoad", sizeof(dcInitLoadRecord))
        .InstanceId("traffic", offsetof(dcInitLoadRecord, trafficId), true)
        .InstanceId("pedestrians", offsetof(dcInitLoadRecord, pedestriansId), true);
}

dcNetRecordShape dcLoadingShape()
{
    using R = dcVurnLoadingRecord;
    return dcNetRecordShape("dcLoadingMessage", sizeof(R))
        .InstanceId("client", offsetof(R, clientId), true)
        .FloatClamp("progress", offsetof(R, progress), 0.0f, 1.0f);
}

dcNetRecordShape dcStartShape()
{
    return dcNetRecordShape("dcStartMessage", 1).Bytes("start", 0, 1);
}

dcLoadScreen::dcLoadScreen(const dcString& worldFile)
    : dcVurnLoadScreen(worldFile, {dcMsgInitLoad, dcMsgLoadingMessage, dcMsgStartMessage}, "LoadingBar.DCT", 300.0f,
                       400.0f)
{
    DC_MESSAGE(dcMsgInitLoad, OnInitLoad);
    DC_MESSAGE(dcMsgLoadingMessage, OnLoadingMessage);
    DC_MESSAGE(dcMsgStartMessage, OnStartMessage);
    AcceptTestLoadRecords();
    deleteOnPop = false;
}

void dcLoadScreen::RunStep(dcGameLayer& layer, int32_t step)
{
    const bool client = layer.GetClient() && !layer.GetServer();
    dcScene* scene = layer.GetScene();
    dcPopulationMakers& makers = dcGetPopulationMakers();
    switch (step) {
    case 0:
        layer.Reset();
        break;
    case 1: {
        dcConfig& config = dcGetConfig();
        // The index comes from the configuration file: one outside the
        // table chooses no level and no game.
        if (config.testIndex < 0 || config.testIndex >= kTestLevels) {
            dcLogger::Warning(dcGetLogger(), "Loading: test index %d is outside the test table; no game object",
                              config.testIndex);
            m_levelValue = -1;
            break;
        }
        config.currentLevelSet = config.testIndex;
        m_levelValue = config.testTable[config.testIndex];
        config.currentLevel = m_levelValue;
        if (m_levelValue == 1) {
            dcGame* game = nullptr;
            if (layer.GetServer())
                game = new dcMPGame_S;
            else
                game = new dcMPGame_C;
            layer.SetGame(game);
            // Offline the client form has no client scene to join: it lives
            // in the game scene, so that the next game's reset ends it.
            if (game && !game->GetScene() && scene)
                scene->Add(game);
        }
        break;
    }
    case 2: {
        auto* peds = new dcPedestrians;
        peds->gameIndex = dcGetConfig().currentLevelSet;
        peds->level = dcGetConfig().currentLevel;
        layer.pedestrians = peds;
        // A client's manager waits for the host's id ("dcInitLoad").
        if (!client && scene)
            scene->Add(peds);
        break;
    }
    case 3:
        if (makers.makeTraffic)
            layer.traffic = makers.makeTraffic(client);
        layer.GetWorld().trafficManager = dynamic_cast<dcPopulationManager*>(layer.traffic);
        layer.trams = nullptr;
        layer.GetWorld().tramManager = nullptr;
        if (!client && scene && layer.traffic)
            scene->Add(layer.traffic);
        break;
    case 4:
        layer.GetWorld().SetSky(nullptr);
        break;
    case 5:
        SkyAndDensities(layer);
        break;
    case 6:
        if (dcServerScene* server = layer.GetServerScene()) {
            const dcInitLoadRecord record = {SceneIdOf(layer.traffic), SceneIdOf(layer.pedestrians)};
            server->Send(NetId(), dcMsgInitLoad, &record, sizeof(record), 0);
        }
        break;
    case 7:
        StartTraffic(layer);
        break;
    default:
        break;
    }
}

void dcLoadScreen::SkyAndDensities(dcGameLayer& layer)
{
    // Texts 0 and 1 name the level; nothing here uses them.
    TestLevelText(0);
    TestLevelText(1);
    const dcString* sky = TestLevelText(2);
    float traffic = 1.0f;
    float pedestrians = 1.0f;
    if (const dcString* text = TestLevelText(8))
        traffic = static_cast<float>(std::atof(text->c_str()));
    if (const dcString* text = TestLevelText(9))
        pedestrians = static_cast<float>(std::atof(text->c_str()));
    dcWorld& world = layer.GetWorld();
    world.SetSky(std::make_unique<dcSky>(dcFormat("Skies\\%s", sky ? sky->c_str() : kDefaultSky), &world));
    if (auto* peds = dynamic_cast<dcPedestrians*>(layer.pedestrians))
        peds->density = pedestrians;
    if (dcPopulationMakers& makers = dcGetPopulationMakers(); makers.setDensity && layer.traffic)
        makers.setDensity(layer.traffic, traffic);
}

void dcLoadScreen::RunPostStep(dcGameLayer& layer, int32_t step)
{
    dcGame* game = GameAfterStep1();
    const dcConfig& config = dcGetConfig();
    switch (step) {
    case 0:
        layer.ClearHitsAndDecals();
        if (auto* host = dynamic_cast<dcMPGame_S*>(game);
            host && layer.GetServer() && config.currentLevelSet == kPlayersLevelSet && m_levelValue == 1) {
            std::vector<dcMPGame_S::PlayerRow> players;
            for (const Row& row : rows)
                players.push_back({row.clientId, row.name, row.colour, row.carType, row.flag});
            host->CreatePlayers(players);
        }
        break;
    case 1:
        if (game) {
            game->OnLoaded();
            game->controlsLocked = 0;
        } else {
            // No game mode brings a camera: without one the world never
            // draws, so the layer flies its own over the start.
            layer.MakeOwnCamera();
        }
        break;
    case 2:
        if (game)
            game->RestartPopulation();
        break;
    default:
        break;
    }
}

void dcLoadScreen::SwapMusic()
{
    dcReleaseCurrentMusic();
    const dcString* name = TestLevelText(10);
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    if (!name || !audio)
        return;
    dcSoundVoice* music = audio->PlaySound(*name, false, true);
    if (!music)
        return;
    dcGetMusicGroup()->AddMember(music);
    music->Play(true);
    // The program's current music now: the next load screen fades it out.
    dcCurrentMusic() = music;
}

void dcLoadScreen::OnInitLoad(void* payload, int32_t size, int32_t)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer || layer->GetServer())
        return;
    if (size < static_cast<int32_t>(sizeof(dcInitLoadRecord))) {
        dcLogger::Warning(dcGetLogger(), "Loading: dcInitLoad of %d bytes ignored", size);
        return;
    }
    dcInitLoadRecord record;
    std::memcpy(&record, payload, sizeof(record));
    dcClientScene* scene = layer->GetClientScene();
    if (!scene)
        return;
    const struct {
        dcEntity* manager;
        int32_t id;
    } pairs[] = {{layer->traffic, record.trafficId}, {layer->pedestrians, record.pedestriansId}};
    for (const auto& p : pairs)
        if (p.manager && p.id > 0 && !p.manager->GetScene())
            scene->AddWithId(p.manager, p.id);
}
