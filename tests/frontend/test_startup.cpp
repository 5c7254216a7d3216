#include "frontend/dcCommandLine.h"
#include "frontend/dcDisplayModes.h"
#include "frontend/dcGameMain.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcMissionSelect.h"
#include "frontend/dcMoviePlayer.h"
#include "frontend/dcScreens.h"

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcWindow.h"
#include "engine/core/MLP.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "os/osFont.h"
#include "os/osGpuDevice.h"
#include "os/osInput.h"
#include "os/osMovie.h"
#include "os/osSound.h"
#include "os/osWindow.h"
#include "tests/DemoDataCache.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tools/fixtures/AviWriter.h"
#include "tools/fixtures/ConfigWriter.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/HandClock.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(StartOptions, CommandLineTable)
{
    struct Case {
        std::vector<const char*> args; // after the program's path
        bool fullScreen;
        bool movie;
        bool testStart;
        int32_t warningLevel;
    };
    const Case cases[] = {
        {{}, true, true, false, 1},
        {{"-w3", "-W0"}, true, true, false, 0},
        {{"-F", "-F"}, true, true, false, 1},
        {{"-f"}, false, true, false, 1},
        {{"-m", "-Test"}, true, false, true, 1},
        {{"-TEST", "-test"}, true, true, false, 1},
        {{"-W2"}, true, true, false, 2},
        // Not options: compared whole, so near misses change nothing.
        {{"-W4", "-WX", "-W", "--F", "F", "-FM", "-W10", "TEST", ""}, true, true, false, 1},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"dcgame"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const dcCommandLine cl = dcParseCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(cl.fullScreen, c.fullScreen) << line;
        EXPECT_EQ(cl.movie, c.movie) << line;
        EXPECT_EQ(cl.testStart, c.testStart) << line;
        EXPECT_EQ(cl.warningLevel, c.warningLevel) << line;
    }
    // No argument list at all leaves the defaults.
    const dcCommandLine none = dcParseCommandLine(3, nullptr);
    EXPECT_TRUE(none.fullScreen);
    EXPECT_EQ(none.warningLevel, 1);
}

// The window is 800 x 600: at the origin in full screen, centred on the
// desktop otherwise (SDL's headless display is 1024 x 768).
TEST(StartOptions, WindowRectangle)
{
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(osGetDesktopSize(&w, &h));
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    dcCommandLine windowed;
    windowed.fullScreen = false;
    const dcWindowRect r = dcStartWindowRect(windowed);
    EXPECT_EQ(r.left, 112);
    EXPECT_EQ(r.top, 84);
    EXPECT_EQ(r.right, 912);
    EXPECT_EQ(r.bottom, 684);
    const dcWindowRect full = dcStartWindowRect(dcCommandLine{});
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, 800);
    EXPECT_EQ(full.bottom, 600);
}

TEST(StartOptions, OldCardTable)
{
    struct Case {
        uint32_t vendor;
        uint32_t device;
        bool old;
    };
    const Case cases[] = {
        {4098, 20823, true},  {4318, 272, true},   {4318, 275, true},   {4318, 0, true},
        {4318, 276, false},   {4098, 20822, false}, {4098, 272, false}, {4318, 20823, false},
        {0, 0, false},        {0x8086, 272, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dcIsOldCard(c.vendor, c.device), c.old) << c.vendor << "/" << c.device;
}

TEST(StartOptions, ResolutionList)
{
    dcArray<DisplayMode> modes;
    for (const DisplayMode m : {DisplayMode{1024, 768, 32}, DisplayMode{639, 480, 32}, DisplayMode{640, 479, 32},
                                DisplayMode{640, 480, 32}, DisplayMode{1024, 768, 32}, DisplayMode{800, 600, 16},
                                DisplayMode{800, 600, 32}, DisplayMode{320, 200, 32}})
        modes.Add(m);
    const dcStringArray list = dcResolutionList(modes);
    const std::vector<std::string> expected = {"1024*768@32", "640*480@32", "800*600@16", "800*600@32"};
    ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(std::string(list[i].c_str()), expected[static_cast<size_t>(i)]);

    struct Parse {
        const char* text;
        bool ok;
        int32_t width, height, bits;
    };
    const Parse parses[] = {{"800*600@32", true, 800, 600, 32},
                            {"1920*1080@16", true, 1920, 1080, 16},
                            {"800x600@32", false, 0, 0, 0},
                            {"", false, 0, 0, 0},
                            {"0*600@32", false, 0, 0, 0}};
    for (const Parse& p : parses) {
        int32_t w = 0, h = 0, bits = 0;
        EXPECT_EQ(dcParseResolution(dcString::FromChars(p.text), w, h, bits), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(w, p.width);
            EXPECT_EQ(h, p.height);
            EXPECT_EQ(bits, p.bits);
        }
    }
}

// The movie of the tests: `frames` pictures at 10 a second, the top half in
// each frame's colour, with a square wave of sound.
std::string TestMovie(int32_t frames)
{
    fixtures::AviSpec spec;
    spec.frames = frames;
    return fixtures::MakeAvi(
        spec, [&](int32_t i, std::vector<uint32_t>& p) { fixtures::AviTestPicture(spec, i, p); },
        fixtures::AviSquareWave(spec.sampleRate * frames / spec.framesPerSecond, 1, 100, 12000));
}

// A folder with the language table and, when given, the movie.
void WriteStartData(const fixtures::WorkDir& dir, const std::string& movie)
{
    std::vector<fixtures::ZipMember> members = {{"Misc/English.DCL", fixtures::MakeDcl({{1, "Start"}}), true}};
    if (!movie.empty())
        members.push_back({"Intro.AVI", movie, false});
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", members));
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > tolerance)
            return false;
    return true;
}

struct StartRun {
    int32_t introFrames = 0;
    MLP* firstScreen = nullptr;
    MLP* mainMenu = nullptr;
    dcArray<uint32_t> shot;
    int32_t shotWidth = 0;
};

// Starts the program, lets `beforeMovie` act once its window is there, and
// ends it before its first frame.
StartRun RunStart(const dcCommandLine& cl, const std::function<void()>& beforeMovie = {})
{
    StartRun run;
    dcRunGame(
        cl,
        [&](int32_t) {
        run.introFrames = dcIntroFramesShown();
        run.firstScreen = dcGetEngine()->GetActiveMLP();
        run.mainMenu = dcGetMainMenu();
        if (Video* video = dcGetEngine()->GetVideo()) {
            video->GetScreenshot(run.shot);
            run.shotWidth = video->viewportWidth;
        }
        return false;
        },
        beforeMovie);
    return run;
}

// The intro movie plays every picture, drawn across the screen, and then
// the main menu comes; turned off, the main menu comes at once; Escape or
// Enter ends the movie early, closing the window ends it and the program.
TEST(Intro, PlaysToItsEndOrUntilEscapeEnterOrClose)
{
    // The demo data (the sprite shaders draw the pictures), its intro
    // shadowed by a loose file of ours.
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    ASSERT_TRUE(dir.Write("Intro.AVI", TestMovie(6)));
    dcCommandLine cl;
    cl.fullScreen = false;

    const StartRun whole = RunStart(cl);
    EXPECT_EQ(whole.introFrames, 6);
    ASSERT_NE(whole.firstScreen, nullptr);
    EXPECT_EQ(whole.firstScreen, whole.mainMenu);
    // The last picture is still on screen: its colour on top, white below.
    ASSERT_EQ(whole.shotWidth, 800);
    ASSERT_EQ(whole.shot.Count(), 800 * 600);
    EXPECT_TRUE(Near(whole.shot[100 * 800 + 400], fixtures::AviFrameColour(5), 16))
        << std::hex << whole.shot[100 * 800 + 400];
    EXPECT_TRUE(Near(whole.shot[500 * 800 + 400], 0xFFFFFFu, 16)) << std::hex << whole.shot[500 * 800 + 400];

    const StartRun escaped = RunStart(cl, [] {
        osInjectKey("Escape", true);
        osInjectKey("Escape", false);
    });
    EXPECT_EQ(escaped.introFrames, 0) << "Escape before the first picture ends the movie";
    EXPECT_EQ(escaped.firstScreen, escaped.mainMenu);

    const StartRun entered = RunStart(cl, [] {
        osInjectKey("Return", true);
        osInjectKey("Return", false);
    });
    EXPECT_EQ(entered.introFrames, 0) << "so does Enter";

    // Closing the window during the movie ends it, and the program with it.
    const StartRun closed = RunStart(cl, [] { osInjectWindowClose(dcGetEngine()->GetWindow()->GetHandle()); });
    EXPECT_EQ(dcIntroFramesShown(), 0);
    EXPECT_EQ(closed.firstScreen, nullptr) << "no frame was run";

    dcCommandLine noMovie = cl;
    noMovie.movie = false;
    EXPECT_EQ(RunStart(noMovie).introFrames, 0);
}

TEST(Intro, MissingOrBrokenMovieIsSkipped)
{
    const struct {
        const char* name;
        std::string movie;
    } cases[] = {{"missing", ""}, {"not a movie", std::string(3000, 'q')}, {"cut", TestMovie(6).substr(0, 300)}};
    for (const auto& c : cases) {
        fixtures::WorkDir dir;
        WriteStartData(dir, c.movie);
        dcCommandLine cl;
        cl.fullScreen = false;
        const StartRun run = RunStart(cl);
        EXPECT_LE(run.introFrames, 0) << c.name;
        EXPECT_EQ(run.firstScreen, run.mainMenu) << c.name << ": the main menu comes at once";
    }
}

// A damaged picture rate (one picture every 11 days) does not hold the
// start: every picture is shown, each soon after the one before.
TEST(Intro, DamagedPictureRateDoesNotHoldTheStart)
{
    std::string movie = TestMovie(6);
    const size_t strh = movie.find("strh");
    ASSERT_NE(strh, std::string::npos);
    const auto put = [&](size_t at, uint32_t v) {
        for (size_t b = 0; b < 4; ++b)
            movie[at + b] = static_cast<char>((v >> (8 * b)) & 0xFFu);
    };
    put(strh + 28, 1000000); // scale
    put(strh + 32, 1);       // rate
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    ASSERT_TRUE(dir.Write("Intro.AVI", movie));
    dcCommandLine cl;
    cl.fullScreen = false;
    const auto start = std::chrono::steady_clock::now();
    const StartRun run = RunStart(cl);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.introFrames, 6);
    // Far below the damaged rate's days, and far above a sanitizer build's
    // start on two busy cores.
    EXPECT_LT(seconds, 120.0);
}

// The movie's sound reaches the engine's mixer: the square wave of the
// file comes out of the output, in both channels.
TEST(Intro, SoundIsMixed)
{
    auto* output = new osManualSoundOutput;
    DS8Audio device(output);
    ASSERT_TRUE(device.Init(nullptr));
    const std::string avi = TestMovie(10);
    std::unique_ptr<osMovie> movie(
        osMovie::Open(std::make_shared<const std::vector<uint8_t>>(avi.begin(), avi.end()), nullptr));
    ASSERT_NE(movie, nullptr);
    movie->DecodeAllAudio(dcMovieMaxSoundFrames);
    dcSoundVoice* voice = dcMoviePlayer::MakeSoundVoice(&device, dcString::FromChars("Intro.AVI"), movie->TakeAudio());
    ASSERT_NE(voice, nullptr);
    voice->Play(false);
    std::vector<uint8_t> played;
    for (int32_t i = 0; i < 40 && played.size() < 44100 * 4 / 2; ++i) {
        const uint32_t next = output->UnlockCount() + 1;
        output->Advance(4096, &played);
        output->WaitForUnlocks(next, 2000);
    }
    int32_t high = 0;
    int32_t low = 0;
    int32_t mismatched = 0;
    for (size_t i = 0; i + 3 < played.size(); i += 4) {
        const int16_t left = static_cast<int16_t>(played[i] | (played[i + 1] << 8));
        const int16_t right = static_cast<int16_t>(played[i + 2] | (played[i + 3] << 8));
        high += left > 8000;
        low += left < -8000;
        mismatched += left != right;
    }
    EXPECT_GT(high, 1000);
    EXPECT_GT(low, 1000);
    EXPECT_EQ(mismatched, 0);
    device.DestroyVoice(voice);
}

// The faces the start-up and the menus ask for, as this machine's fonts
// give them: "Arial" its metric twin, "Impact" (the menus' captions, bold)
// the narrow look-alike rather than fontconfig's wide default face.
TEST(StartUp, FacesResolveToThePinnedFiles)
{
    const struct {
        const char* family;
        int32_t pixels;
        bool bold;
        const char* file;
    } cases[] = {{"Arial", 19, true, "LiberationSans-Bold.ttf"},
                 {"Impact", 43, true, "LiberationSansNarrow-Bold.ttf"},
                 {"impact", 43, false, "LiberationSansNarrow-Regular.ttf"}};
    for (const auto& c : cases) {
        std::unique_ptr<osFontFace> face(osFontFace::Open(c.family, c.pixels, c.bold));
        ASSERT_NE(face, nullptr) << c.family;
        const std::string path = face->FilePath();
        EXPECT_EQ(path.substr(path.find_last_of('/') + 1), c.file) << c.family;
    }
}

// "-TEST" loads the test world at once: no movie, no menu; the test load
// screen is told its kind of game. The configuration's resolution list is
// the device's, and a game is played at the chosen one.
TEST(StartUp, TestStartGoesStraightToTheLoadScreen)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    dcGetConfig().testIndex = 0;
    dcGetConfig().testTable[2] = 7;
    std::string first;
    int32_t introFrames = -1;
    std::vector<std::string> listed;
    std::vector<std::string> offered;
    std::string chosen;
    dcWindowRect window = {};
    dcRunGame(cl, [&](int32_t) {
        window = dcGetEngine()->GetWindow()->ClientRect();
        if (MLP* active = dcGetEngine()->GetActiveMLP())
            first = active->GetName().c_str();
        introFrames = dcIntroFramesShown();
        for (const dcString& t : dcGetConfig().resolutionTexts)
            listed.push_back(t.c_str());
        for (const dcString& t : dcResolutionList(dcGetEngine()->GetVideo()->displayModes))
            offered.push_back(t.c_str());
        dcGetConfig().resolution = static_cast<int32_t>(listed.size()) - 1;
        chosen = dcGameResolution().c_str();
        return false;
    });
    EXPECT_EQ(first, "Loading");
    // Windowed on the headless 1024 x 768 desktop.
    EXPECT_EQ(window.left, 112);
    EXPECT_EQ(window.top, 84);
    EXPECT_EQ(window.right, 912);
    EXPECT_EQ(window.bottom, 684);
    EXPECT_EQ(introFrames, 0);
    EXPECT_EQ(dcGetConfig().testIndex, 2);
    EXPECT_EQ(dcGetConfig().testTable[2], 0);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed, offered);
    EXPECT_EQ(chosen, listed.back());
    dcGetConfig().resolution = 0;
    dcGetConfig().testIndex = 0;
}

// The hand-over to the game holds no frame up: the display is switched to
// the game's resolution while the load screen is still up and black (its
// fade-out done), a frame before the game layer takes over, and the switch
// into the game resets nothing more; the configuration is saved as ever.
TEST(StartUp, TheGameDisplayIsSwitchedBehindTheBlackFadeBeforeTheGameBegins)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    fixtures::HandClock clock;
    struct Resets : DeviceListener {
        int32_t count = 0;
        void OnDeviceLost(Video*) override {}
        void OnDeviceReset(Video*) override { ++count; }
    } resets;
    std::string gameMode;
    int32_t resetsAtFirstLoadFrame = -1;
    int32_t resetsBehindTheFade = 0;
    bool switchedWhileLoading = false;
    bool reached = false;
    int32_t resetsAtGame = -1;
    dcRunGame(
        cl,
        [&](int32_t frame) {
            clock.ms += 100;
            dcEngine* engine = dcGetEngine();
            Video* video = engine->GetVideo();
            MLP* active = engine->GetActiveMLP();
            const std::string size = std::to_string(video->screenWidth) + "*" + std::to_string(video->screenHeight);
            if (auto* screen = dynamic_cast<dcVurnLoadScreen*>(active)) {
                if (resetsAtFirstLoadFrame < 0)
                    resetsAtFirstLoadFrame = resets.count;
                if (screen->GetFade() == 1.0f && gameMode.rfind(size + "@", 0) == 0) {
                    switchedWhileLoading = true;
                    resetsBehindTheFade = resets.count - resetsAtFirstLoadFrame;
                }
                return frame < 4000;
            }
            if (active == dcGetGameLayer()) {
                reached = true;
                resetsAtGame = resets.count - resetsAtFirstLoadFrame;
                return false;
            }
            return frame < 4000;
        },
        [&] {
            dcGetEngine()->SetClock(&clock);
            dcGetEngine()->GetVideo()->AddDeviceListener(&resets);
            // A game resolution other than the menus' 800 x 600.
            dcConfig& config = dcGetConfig();
            for (size_t i = 0; i < config.resolutionTexts.size(); ++i)
                if (std::string(config.resolutionTexts[i].c_str()).rfind("800*600@", 0) != 0) {
                    config.resolution = static_cast<int32_t>(i);
                    break;
                }
            gameMode = dcGameResolution().c_str();
        });
    ASSERT_TRUE(reached);
    ASSERT_NE(gameMode.rfind("800*600@", 0), 0u) << "the device offers another mode than the menus'";
    EXPECT_TRUE(switchedWhileLoading) << "the display has the game's mode before the game begins";
    EXPECT_EQ(resetsBehindTheFade, 1);
    EXPECT_EQ(resetsAtGame, 1) << "entering the game resets the display no more";
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Misc/Config.MCS"));
    dcGetConfig().resolution = 0;
}

// The load screen's last frame is a frame of its own: it draws the game's
// reflection cube for the view the game opens on and the black screen, and
// only then hands over, so the game layer's first update and drawing come
// in the next frame. That frame takes the cube as drawn; the frames after
// refresh it as ever in the game's first second.
TEST(StartUp, TheGameLayersFirstFrameComesAfterTheHandOverAndTakesTheCubeAsDrawn)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    fixtures::HandClock clock;
    // After each frame: the cube's draws, the frame's draw calls and
    // whether the game layer is active.
    struct Seen {
        int32_t cubes;
        int32_t drawCalls;
        bool game;
        float layerTime;
    };
    std::vector<Seen> seen;
    int32_t gameFrames = 0;
    dcRunGame(
        cl,
        [&](int32_t frame) {
            clock.ms += 100;
            dcEngine* engine = dcGetEngine();
            dcGameLayer* layer = dcGetGameLayer();
            if (frame > 0 && layer) {
                const bool game = engine->GetActiveMLP() == layer;
                seen.push_back({layer->GetWorld().GetReflectionCube().renders, engine->GetVideo()->stats.drawCalls,
                                game, layer->time});
                gameFrames += game ? 1 : 0;
            }
            return gameFrames < 3 && frame < 4000;
        },
        [&] { dcGetEngine()->SetClock(&clock); });
    ASSERT_EQ(gameFrames, 3);
    ASSERT_GE(seen.size(), 5u);
    // The frames: ..., the last with the screen alone, the hand-over, the
    // game's first, its second.
    const Seen& before = seen[seen.size() - 4];
    const Seen& handOver = seen[seen.size() - 3];
    const Seen& first = seen[seen.size() - 2];
    const Seen& second = seen.back();
    ASSERT_FALSE(before.game);
    ASSERT_TRUE(handOver.game);
    EXPECT_EQ(handOver.cubes, before.cubes + 1) << "the screen's last frame draws the cube";
    EXPECT_EQ(handOver.drawCalls, before.drawCalls) << "the hand-over frame draws the black screen, not the world";
    EXPECT_EQ(handOver.layerTime, 0.0f) << "the game layer ran no frame in the hand-over";
    EXPECT_GT(first.drawCalls, handOver.drawCalls) << "the game's first frame draws the world";
    EXPECT_GT(first.layerTime, 0.0f);
    EXPECT_EQ(first.cubes, handOver.cubes) << "the game's first frame takes the cube as drawn";
    EXPECT_EQ(second.cubes, first.cubes + 1) << "the first second refreshes it every frame";
}

// The test start makes no game object, so no game mode brings a camera:
// the layer flies its own over the demo city's start (SPAWN_1, facing
// along its street), free and with the free camera on. The frame shows the
// city, not black; held W flies it forward and the picture changes; the
// program's end takes the camera with the layer's shutdown.
TEST(StartUp, TheTestStartShowsTheCityThroughAFreeCamera)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    fixtures::HandClock clock;
    osSetForegroundOverride(1);
    struct View {
        bool taken = false;
        bool camera = false;
        bool free = false;
        uint8_t freeCamera = 0;
        dcVector3 position = {0.0f, 0.0f, 0.0f};
        std::vector<uint32_t> pixels;
    };
    View shown;
    View flown;
    int32_t heldFrames = 0;
    auto take = [](View& view) {
        dcGameLayer* layer = dcGetGameLayer();
        dcEntityCamera* camera = layer->GetCamera();
        view.taken = true;
        view.freeCamera = layer->FreeCamera();
        if (camera) {
            view.camera = true;
            view.free = camera->mode == dcEntityCamera::kFreeMode;
            view.position = camera->GetPosition();
        }
        dcArray<uint32_t> pixels;
        if (dcGetEngine()->GetVideo()->GetScreenshot(pixels))
            view.pixels.assign(pixels.begin(), pixels.end());
    };
    dcRunGame(
        cl,
        [&](int32_t frame) {
            clock.ms += 100;
            dcGameLayer* layer = dcGetGameLayer();
            if (!layer || dcGetEngine()->GetActiveMLP() != layer || layer->fadeIn > 0.0f)
                return frame < 4000;
            if (!shown.taken) {
                take(shown);
                if (!shown.free)
                    return false;
                osInjectKey("w", true);
                return true;
            }
            if (++heldFrames < 5)
                return true;
            osInjectKey("w", false);
            take(flown);
            return false;
        },
        [&] { dcGetEngine()->SetClock(&clock); });
    osSetForegroundOverride(-1);
    ASSERT_TRUE(shown.taken) << "the test start reached the game";
    ASSERT_TRUE(shown.camera) << "the layer has a camera";
    EXPECT_TRUE(shown.free);
    EXPECT_EQ(shown.freeCamera, 1);
    EXPECT_NEAR(shown.position.x, kDemoSpawn[0], 1.0f);
    EXPECT_NEAR(shown.position.z, kDemoSpawn[2], 1.0f);
    EXPECT_GT(shown.position.y, kDemoSpawn[1] + 5.0f) << "above the street";
    ASSERT_FALSE(shown.pixels.empty());
    const auto lit = std::count_if(shown.pixels.begin(), shown.pixels.end(), [](uint32_t p) {
        return ((p >> 16) & 0xFF) > 24 || ((p >> 8) & 0xFF) > 24 || (p & 0xFF) > 24;
    });
    EXPECT_GT(lit, static_cast<std::ptrdiff_t>(shown.pixels.size() / 2)) << "the city drawn, not a black frame";

    ASSERT_TRUE(flown.taken);
    // SPAWN_1 faces east (+x) along its street.
    EXPECT_GT(flown.position.x, shown.position.x + 10.0f) << "W flies forward";
    EXPECT_NEAR(flown.position.z, shown.position.z, 1.0f);
    ASSERT_EQ(flown.pixels.size(), shown.pixels.size());
    size_t changed = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        changed += shown.pixels[i] != flown.pixels[i];
    EXPECT_GT(changed, shown.pixels.size() / 10) << "the view moved";
}

// The test start's free camera follows the real mouse: 150 pixels of
// downward travel, ten a frame, tilt it down to 85 degrees below the
// horizon and no further; it still faces along the street, upright (that
// travel once turned the picture upside down). As far up, likewise.
TEST(StartUp, TheTestStartsFreeCameraTiltsWithTheMouseNoFurtherThanAlmostStraightDownOrUp)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    fixtures::HandClock clock;
    osSetForegroundOverride(1);
    struct Pose {
        bool taken = false;
        dcVector3 forward = {0.0f, 0.0f, 0.0f};
        dcVector3 up = {0.0f, 0.0f, 0.0f};
    };
    Pose start;
    Pose down;
    Pose up;
    int32_t moved = 0;
    auto take = [](Pose& pose) {
        const dcMatrix r = dcQuatToMatrix(dcGetGameLayer()->GetCamera()->GetOrientation());
        pose.taken = true;
        pose.forward = {-r(0, 2), -r(1, 2), -r(2, 2)};
        pose.up = {r(0, 1), r(1, 1), r(2, 1)};
    };
    dcRunGame(
        cl,
        [&](int32_t frame) {
            clock.ms += 100;
            dcGameLayer* layer = dcGetGameLayer();
            if (!layer || dcGetEngine()->GetActiveMLP() != layer || layer->fadeIn > 0.0f || !layer->GetCamera())
                return frame < 4000;
            if (!start.taken)
                take(start);
            // A motion injected now is read by the next frame's input: after
            // fifteen frames down the pose is taken, then thirty frames up.
            if (moved == 15)
                take(down);
            if (moved == 45) {
                take(up);
                return false;
            }
            osInjectMouseMotion(0, moved < 15 ? 10 : -10, 400, 300);
            ++moved;
            return true;
        },
        [&] { dcGetEngine()->SetClock(&clock); });
    osSetForegroundOverride(-1);
    ASSERT_TRUE(start.taken) << "the test start reached the game";
    ASSERT_TRUE(down.taken);
    ASSERT_TRUE(up.taken);
    const float limit = std::sin(85.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(start.forward.y, 0.0f, 0.3f) << "the start looks along the street";
    EXPECT_NEAR(down.forward.y, -limit, 1e-3f) << "tilted down as far as the limit";
    EXPECT_GT(down.up.y, 0.0f) << "upright";
    EXPECT_GT(down.forward.x * start.forward.x + down.forward.z * start.forward.z, 0.0f)
        << "still facing along the street";
    EXPECT_NEAR(up.forward.y, limit, 1e-3f) << "tilted up as far as the limit";
    EXPECT_GT(up.up.y, 0.0f) << "upright";
    EXPECT_GT(up.forward.x * start.forward.x + up.forward.z * start.forward.z, 0.0f) << "still facing along the street";
}

// The menu music is the demo's "Intro.OGG" (eight seconds, not the one
// second of silence a missing sound gives), looping in the music group as
// the program's current music.
TEST(StartUp, MenuMusicLoopsInTheMusicGroup)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    bool member = false;
    bool playing = false;
    float length = 0.0f;
    dcRunGame(cl, [&](int32_t frame) {
        if (dcSoundVoice* music = dcCurrentMusic()) {
            member = dcGetMusicGroup()->HasMember(music);
            playing = music->IsPlaying();
            length = music->Length();
        }
        return frame < 2;
    });
    EXPECT_TRUE(member);
    EXPECT_TRUE(playing);
    EXPECT_NEAR(length, 8.0f, 0.1f);
    EXPECT_EQ(dcCurrentMusic(), nullptr) << "let go at the end";
}

// The menu music: a pure tone, so the mix can tell it from the level's sounds.
constexpr float kMenuTone = 2637.0f;

// The amplitude of one frequency in the left channel of interleaved
// 16-bit stereo bytes (Goertzel).
float ToneAmplitude(const std::vector<uint8_t>& bytes, float frequency)
{
    const size_t n = bytes.size() / 4;
    if (n == 0)
        return 0.0f;
    const double w = 6.283185307179586 * frequency / 44100.0;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const auto left = static_cast<int16_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8));
        const double s0 = left + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return static_cast<float>(2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n));
}

// What the output plays from now on. The mixer writes ahead of the play
// cursor and catches up in the background, so what the ring holds may have
// been mixed long ago: more than a whole ring is let through first, in steps
// of what the mixer writes at a time, each waiting for its write, so the
// bytes kept were all mixed during this call.
std::vector<uint8_t> Listen(osManualSoundOutput& output)
{
    constexpr uint32_t kStep = 2 * 44100 * 4 / 100; // two of the mixer's 10 ms chunks
    constexpr int32_t kFlush = 12;                  // 42,336 bytes, more than the 32,768 of the ring
    std::vector<uint8_t> played;
    for (int32_t i = 0; i < kFlush + 6; ++i) {
        const uint32_t next = output.UnlockCount() + 1;
        output.Advance(kStep, i < kFlush ? nullptr : &played);
        output.WaitForUnlocks(next, 2000);
    }
    return played;
}

// The menu music is the program's current music: the main menu plays it,
// level 0's load screen fades it out, so 3 s into the level the mix no
// longer carries it; and the program releases what the slot holds as it
// ends.
TEST(StartUp, TheMenuMusicIsGoneThreeSecondsIntoALevel)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Audio/Intro.OGG", fixtures::MakeToneOgg(kMenuTone, 4.0f)));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    osManualSoundOutput* output = nullptr;
    fixtures::HandClock clock;
    osSetForegroundOverride(1);
    float inTheMenu = -1.0f;
    float inTheLevel = -1.0f;
    uint32_t levelStart = 0;
    dcRunGame(
        cl,
        [&](int32_t frame) {
            clock.ms += 100;
            if (frame == 0) {
                // The stream has to be read before it is heard: listen until
                // the tone comes, within a generous limit.
                for (int32_t attempt = 0; attempt < 200 && inTheMenu < 2000.0f; ++attempt)
                    inTheMenu = ToneAmplitude(Listen(*output), kMenuTone);
                // As the mission select's Go starts it.
                dcGetEngine()->SwitchMLP(dcMakeLevelLoadScreen(0), true);
                return true;
            }
            if (dcGetEngine()->GetActiveMLP() != dcGetGameLayer())
                return frame < 2000;
            if (levelStart == 0)
                levelStart = clock.ms;
            if (clock.ms - levelStart < 3000)
                return true;
            inTheLevel = ToneAmplitude(Listen(*output), kMenuTone);
            return false;
        },
        [&] { dcGetEngine()->SetClock(&clock); },
        [&] {
            output = new osManualSoundOutput;
            return new DS8Audio(output);
        });
    osSetForegroundOverride(-1);
    EXPECT_GT(inTheMenu, 2000.0f) << "the menu music plays in the menu";
    ASSERT_GE(inTheLevel, 0.0f) << "the level was reached";
    EXPECT_LT(inTheLevel, 200.0f) << "3 s into the level the menu music has gone";
    EXPECT_EQ(dcCurrentMusic(), nullptr) << "let go at the end";
}

// The configuration is saved as the program ends, and the next start
// reads back what the run changed.
TEST(StartUp, ConfigurationIsSavedAtTheEnd)
{
    fixtures::WorkDir dir;
    WriteStartData(dir, "");
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    const std::string file = dir.Path() + "/Misc/Config.MCS";
    dcRunGame(cl, [&](int32_t) {
        // Written at once as the defaults; gone, it can only come back at the end.
        EXPECT_TRUE(std::filesystem::remove(file));
        dcGetConfig().currentLevel = 4;
        return false;
    });
    EXPECT_TRUE(std::filesystem::exists(file));
    dcGetConfig().currentLevel = 0;
    int32_t level = -1;
    dcRunGame(cl, [&](int32_t) {
        level = dcGetConfig().currentLevel;
        return false;
    });
    EXPECT_EQ(level, 4);
    dcGetConfig().currentLevel = 0;
}

// The adapter's ids reach the video device, and the old-card rule turns
// the pedestrians off on the old adapters whatever the configuration file
// says; on the others the file's value stays.
TEST(StartUp, OldCardRuleOnTheReportedAdapter)
{
    const struct {
        uint32_t vendor;
        uint32_t device;
        int32_t configured;
        int32_t noPedestrians;
    } cases[] = {{4098, 20823, 0, 1}, {4318, 272, 0, 1},  {4318, 276, 0, 0},
                 {4318, 276, 1, 1},   {0, 0, 1, 1},       {4098, 20822, 0, 0}};
    for (const auto& c : cases) {
        fixtures::WorkDir dir;
        WriteStartData(dir, "");
        fixtures::ConfigFile config;
        config.switches[0] = c.configured;
        ASSERT_TRUE(dir.Write("Misc\\Config.MCS", fixtures::MakeConfigMcs(config)));
        dcCommandLine cl;
        cl.fullScreen = false;
        cl.movie = false;
        osGpuOverrideAdapterIds(true, c.vendor, c.device);
        uint32_t vendor = 0;
        uint32_t device = 0;
        int32_t noPedestrians = -1;
        dcRunGame(cl, [&](int32_t) {
            vendor = dcGetEngine()->GetVideo()->vendorId;
            device = dcGetEngine()->GetVideo()->deviceId;
            noPedestrians = dcGetConfig().noPedestrians;
            return false;
        });
        osGpuOverrideAdapterIds(false, 0, 0);
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(noPedestrians, c.noPedestrians) << c.vendor << "/" << c.device << " configured " << c.configured;
    }
}

} // namespace
