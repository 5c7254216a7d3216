#include "game/modes/dcLoadScreen.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcSky.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

DC_DEFINE_ENTITY(dcLoadScreen, dcVurnLoadScreen)

const int32_t dcMsgInitLoad = dcHashName("dcInitLoad");
const int32_t dcMsgLoadingMessage = dcHashName("dcLoadingMessage");
const int32_t dcMsgStartMessage = dcHashName("dcStartMessage");

namespace {

// The test start's level set.
constexpr int32_t kPlayersLevelSet = 2;
// The host's init record names traffic and pedestrians (no trams).
constexpr int32_t kManagers = 2;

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
    return dcLoadProgressShape("dcLoadingMessage");
}

dcNetRecordShape dcStartShape()
{
    return dcLoadStartShape("dcStartMessage");
}

dcLoadScreen::dcLoadScreen(const dcString& worldFile)
    : dcVurnLoadScreen(worldFile, {dcMsgInitLoad, dcMsgLoadingMessage, dcMsgStartMessage}, "LoadingBar.DCT", 300.0f,
                       400.0f)
{
    DC_MESSAGE(dcMsgInitLoad, OnInitLoad);
    DC_MESSAGE(dcMsgLoadingMessage, OnLoadingMessage);
    DC_MESSAGE(dcMsgStartMessage, OnStartMessage);
    static const bool accepted = [] {
        AcceptRecords(dcInitLoadShape(), dcLoadingShape(), dcStartShape());
        return true;
    }();
    (void)accepted;
    deleteOnPop = false;
}

void dcLoadScreen::RunStep(dcGameLayer& layer, int32_t step)
{
    const bool client = layer.GetClient() && !layer.GetServer();
    dcScene* scene = layer.GetScene();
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
    case 2:
        MakePedestrians(layer, dcGetConfig().currentLevel, client);
        break;
    case 3:
        // Traffic only: the test start runs no trams.
        MakeTraffic(layer, client);
        layer.trams = nullptr;
        layer.GetWorld().tramManager = nullptr;
        break;
    case 4:
        layer.GetWorld().SetSky(nullptr);
        break;
    case 5:
        SkyAndDensities(layer);
        break;
    case 6:
        SendManagerIds(layer, kManagers);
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
    // No trams in the test start.
    SetSkyAndDensities(layer, dcFormat("Skies\\%s", sky ? sky->c_str() : kDefaultSky), traffic, pedestrians, 0.0f);
}

void dcLoadScreen::RunPostStep(dcGameLayer& layer, int32_t step)
{
    dcGame* game = GameAfterStep1();
    const dcConfig& config = dcGetConfig();
    switch (step) {
    case 0:
        layer.ClearHitsAndDecals();
        if (config.currentLevelSet == kPlayersLevelSet && m_levelValue == 1)
            CreatePlayers(layer, game);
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
    TakeManagerIds(payload, size, "dcInitLoad", kManagers);
}
