#include "frontend/dcGameMain.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcWindow.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcDI8Input.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcMainMenu.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcKeyBindings.h"

#include <cctype>
#include <memory>
#include <string>

namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

} // namespace

dcCommandLine dcParseCommandLine(int argc, const char* const* argv)
{
    dcCommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        for (char& c : a)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (a == "-F")
            cl.fullScreen = !cl.fullScreen;
        else if (a == "-M")
            cl.movie = !cl.movie;
        else if (a == "-TEST")
            cl.testStart = !cl.testStart;
        else if (a.size() == 3 && a[0] == '-' && a[1] == 'W' && a[2] >= '0' && a[2] <= '3')
            cl.warningLevel = a[2] - '0';
    }
    return cl;
}

int dcRunGame(const dcCommandLine& cl, const dcFrameHook& onFrame)
{
    // The working directory first, so loose files shadow the package.
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));

    dcEngine* engine = dcGetEngine();
    engine->Init(cl.warningLevel);

    dcWindow* window = dcCreateWindow(dcString::FromChars("dcEngine"),
                                      dcStartupWindowRect(kScreenWidth, kScreenHeight, cl.fullScreen), cl.fullScreen);
    window->Show();
    engine->SetWindow(window);
    dcDI8Input* input = dcCreateInputDevice();
    auto* audio = new DS8Audio;
    Video* video = dcCreateVideo();

    engine->Start(video, audio, input, dcString::FromChars("English"));
    video->Init(window, VideoSize{kScreenWidth, kScreenHeight});
    engine->SetFont(dcCreateFont(dcGlyphsAll, dcString::FromChars("Arial"), 14, true, 0.0f));
    input->Init(window, cl.fullScreen);
    audio->Init(window);

    // The configuration file is not read yet: the keys are bound as shipped.
    dcSetDefaultKeyBindings();
    dcInstallGameHooks();
    auto* gameLayer = new dcGameLayer(video);
    MLP* mainMenu = dcCreateMainMenu();
    std::unique_ptr<dcVurnLoadScreen> loadScreen;
    if (cl.testStart) {
        loadScreen = std::make_unique<dcVurnLoadScreen>(dcString::FromChars("Maps\\Test.DCW"),
                                                        dcString::FromChars("Day"));
        engine->SetMLP(loadScreen.get(), true);
    } else {
        engine->SetMLP(mainMenu, true);
    }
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
    // The game ends (what lives only in its scene goes), then the game
    // (held by the load screen) before the layer it sits in.
    gameLayer->Reset();
    loadScreen.reset();
    delete gameLayer;
    dcFreeCarTypes();
    dcFreePedTypes();
    dcDeleteMainMenu();
    dcGUIReleaseSharedTextures();
    engine->Shutdown();
    dcSetInputDevice(nullptr);
    delete input;
    return 0;
}
