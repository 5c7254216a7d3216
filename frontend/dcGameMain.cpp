#include "frontend/dcGameMain.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcWindow.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcDI8Input.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "frontend/dcConfigFile.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMoviePlayer.h"
#include "frontend/dcScreens.h"
#include "game/modes/dcLoadScreen.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"

#include <memory>

namespace {

int32_t g_introFrames = 0;

// Plays the intro movie when it is wanted and there; false when it was
// skipped.
void PlayIntro(dcWindow* window)
{
    const dcString name = dcString::FromChars("Intro.AVI");
    if (!dcFileExists(name))
        return;
    dcMoviePlayer player;
    if (player.Open(name))
        player.Play(window);
    g_introFrames = player.FramesShown();
    player.Close();
}

} // namespace

int32_t dcIntroFramesShown()
{
    return g_introFrames;
}

int dcRunGame(const dcCommandLine& cl, const dcFrameHook& onFrame, const dcStartHook& onStart,
              const dcAudioMaker& makeAudio)
{
    g_introFrames = 0;
    // The working directory first, so loose files shadow the package.
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));

    dcEngine* engine = dcGetEngine();
    engine->Init(cl.warningLevel);

    dcWindow* window = dcCreateWindow(dcString::FromChars(dcWindowTitle), dcStartWindowRect(cl), cl.fullScreen);
    engine->SetWindow(window);
    window->Show();
    dcDI8Input* input = dcCreateInputDevice();
    dcAudioDevice* audio = makeAudio ? makeAudio() : dcCreateAudioDevice();
    Video* video = dcCreateVideo();
    engine->Start(video, audio, input, dcString::FromChars("English"));

    dcEnterMenuMode();
    engine->SetFont(dcCreateFont(dcGlyphsAll, dcString::FromChars("Arial"), 14, true, 0.0f));
    audio->Init(window);
    input->Init(window, cl.fullScreen);

    // The configuration does not rebind them yet: the keys are bound as shipped.
    dcSetDefaultKeyBindings();
    dcInstallGameHooks();
    dcCreateScreens(video);

    if (onStart)
        onStart();
    std::unique_ptr<dcLoadScreen> loadScreen;
    if (cl.testStart) {
        dcConfig& config = dcGetConfig();
        config.testIndex = 2;
        config.testTable[2] = 0;
        dcSetResumeItem(1);
        loadScreen = std::make_unique<dcLoadScreen>(dcString::FromChars("Maps\\Test.DCW"));
        engine->SwitchMLP(loadScreen.get(), true);
    } else {
        if (cl.movie)
            PlayIntro(window);
        engine->SetMLP(dcGetMainMenu(), true);
    }
    // What was pressed during the movie is not taken as menu input.
    input->Update(0.1f);

    // The menu music is the program's current music, which a game's load
    // screen fades out and the driver carries in and out of the car.
    dcReleaseCurrentMusic();
    dcSoundVoice* music = audio->PlaySound("Intro.OGG", false, true);
    if (music) {
        dcGetMusicGroup()->AddMember(music);
        music->Play(true);
    }
    dcCurrentMusic() = music;

    engine->Begin();
    for (int32_t frame = 0; engine->IsRunning(); ++frame) {
        if (onFrame && !onFrame(frame))
            break;
        engine->Tick();
        window->Pump();
    }

    dcLogger::Print(dcGetLogger(), "Shutting down...");
    // The menu goes while the devices it drew with are still there.
    engine->SetMLP(nullptr, false);
    // The game ends with the layer's reset (the game and what lives only in
    // its scene go), then the test start's load screen, before the layer.
    if (dcGameLayer* layer = dcGetGameLayer())
        layer->Reset();
    loadScreen.reset();
    // Whatever plays as music now: the menu music, or the last game's track.
    dcReleaseCurrentMusic();
    dcDeleteScreens();
    dcFreeCarTypes();
    dcFreePedTypes();
    dcGUIReleaseSharedTextures();
    engine->Shutdown();
    dcSetInputDevice(nullptr);
    delete input;
    dcSaveConfig();
    return 0;
}
