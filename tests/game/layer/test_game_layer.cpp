// The game layer as the engine runs it: entering and leaving, the sound
// fade-in, pause and Escape, the editing modes and the free camera, running
// without a game mode, camera, player, car or sky, the reset, the decals
// before a load, the mini-map, the shadow map and the small helpers.
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "game/services/dcDamageScale.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameCommands.h"
#include "game/hud/dcMiniMap.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcShadowMap.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldCar.h"
#include "game/world/dcWorldConstants.h"
#include "engine/sound/dcVolumeGroup.h"
#include "tests/game/GameTestKit.h"
#include "tests/game/LayerKit.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/ShadowWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using gametest::S;
using layertest::Recorder;
using layertest::ScriptedInput;

// The tests hand these codes to the scripted input through Press, down or pressed. They must equal
// the codes the layer polls for, or a test fails as though the key did nothing.
constexpr dcInputCode kPause = 197, kEscape = 1, kPad4 = 75, kPad6 = 77, kPad8 = 72, kPad2 = 80;
constexpr dcInputCode kW = 17, kA = 30, kShift = 42, kCtrl = 29, kPadPlus = 78, kEquals = 13;

// A car with just enough behind it for the layer to find it as an entity of the scene and use it
// as a dcWorldCar. It stands still at the origin; the parts with state are the cash and the camera
// slots.
class TestCar : public dcEntity, public dcWorldCar {
public:
    dcString GetClassName() const override { return S("TestCar"); }
    int32_t GetClassId() const override { return 22; }
    bool HandlesMessage(int32_t) const override { return false; }
    bool HandleMessage(int32_t, void*, int32_t, int32_t) override { return false; }
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override { return out = {0, 0, 0}; }
    void MoveTo(const dcVector3&) override {}
    dcVector3 GetLinearVelocity() const override { return {0, 0, 0}; }
    int32_t& Cash() override { return cash; }
    void FillBoost() override {}
    dcString GetCarTypeName() const override { return S("Demo"); }
    // Hands out the address of the slot itself, so an edit made by the layer shows up in slots.
    // Mode 4 gives &slots[4]; a negative mode, or one from kCarCameraSlots up, gives null.
    dcCameraSlot* GetCameraSlot(int32_t mode) override
    {
        return mode >= 0 && mode < kCarCameraSlots ? &slots[mode] : nullptr;
    }
    int32_t cash = 0;
    dcCameraSlot slots[kCarCameraSlots];
};

// What the front end's hooks were asked.
struct HookLog {
    int32_t gameModes = 0;
    int32_t menuModes = 0;
    // The hook stores an unsigned byte, so it cannot write -1. That value therefore still means
    // that the hook was not called.
    int32_t resumeFlag = -1;
    MLP menu;
};
// The hook lambdas capture nothing and reach the running test's log through this pointer. SetUp
// points it at the fixture's own log and TearDown clears it, so the hooks may run only between the
// two.
HookLog* g_hooks = nullptr;

// Holds what a layer test lends to the engine and the layer: input, game mode, player, camera and
// hook log. A test calls StartEngine when it needs polled keys or an active layer, and StartGame
// when it needs a mode, a camera and a sky.
class GameLayer : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The editing flags are shared by the whole program. They are reset here and again in
        // TearDown, so a flag one test sets cannot switch on an editing mode in the next.
        dcGetGameEdit() = dcGameEditState();
        hooks.menu.SetName("Menu");
        g_hooks = &hooks;
        dcFrontEndHooks& h = dcGetFrontEndHooks();
        // h refers to the live hooks, so the copy has to be taken before the assignments below
        // overwrite them.
        saved = h;
        h.enterGameMode = [] { ++g_hooks->gameModes; };
        h.enterMenuMode = [] { ++g_hooks->menuModes; };
        h.getMainMenu = []() -> MLP* { return &g_hooks->menu; };
        h.setResumeItem = [](uint8_t flag) { g_hooks->resumeFlag = flag; };
    }
    void TearDown() override
    {
        // The old hooks go back before g_hooks becomes null; the other way round, a hook called in
        // between would go through a null pointer.
        dcGetFrontEndHooks() = saved;
        g_hooks = nullptr;
        dcGetGameEdit() = dcGameEditState();
        // Tests that drive the layer without StartEngine leave this false, and the engine is not
        // shut down for a start that did not happen.
        if (started)
            dcGetEngine()->Shutdown();
        // The mode is a member of this fixture and the layer was given its address, so the layer
        // is detached before the base class tears down.
        if (game)
            game->SetGame(nullptr);
        GameTest::TearDown();
    }

    // The engine with the scripted input, the layer active.
    void StartEngine()
    {
        // The engine is given the address of the fixture's input, which therefore has to outlive
        // the run; TearDown shuts the engine down while the fixture still exists.
        dcGetEngine()->Start(nullptr, nullptr, &input, S("English"));
        started = true;
        dcGetEngine()->SetMLP(game.get(), false);
    }

    // A game mode with a free camera in the scene; the world has a sky.
    void StartGame()
    {
        game->SetGame(&mode);
        mode.localPlayer = &player;
        camera.mode = dcEntityCamera::kFreeMode;
        // The zoom test counts from these two values: the field of view goes from 1.0 to 0.9 and
        // the far plane from 1000 to 1200.
        camera.SetFieldOfView(1.0f);
        camera.SetFarPlane(1000.0f);
        Scene()->Add(&camera);
        game->SetCamera(&camera);
        // The world takes ownership of the sky, so the tests borrow it through GetSky and do not
        // free it.
        World().SetSky(std::make_unique<dcSky>(S("Skies\\Day"), nullptr));
    }

    HookLog hooks;
    dcFrontEndHooks saved;
    ScriptedInput input;
    bool started = false;
    layertest::TestGameMode mode;
    dcPlayer player;
    dcEntityCamera camera;
};

TEST_F(GameLayer, EnterSwitchesToTheGameAndCountsAsFadedInLeaveGoesBackToTheMenus)
{
    EXPECT_STREQ(game->GetName().c_str(), "Game");
    EXPECT_TRUE(game->RefusesInput());
    EXPECT_EQ(dcGameLayer::Get(), game.get());

    game->Enter();
    EXPECT_EQ(hooks.gameModes, 1);
    EXPECT_FLOAT_EQ(game->transition, 1.5f);
    // Enter lifts a fade of zero to 0.01, so that at least one update passes through the fade and
    // sets the volumes.
    EXPECT_FLOAT_EQ(game->fadeIn, 0.01f) << "the sound fade-in runs at least once";
    // A fade already under way must survive a second Enter: 1.5 stays 1.5 and is not cut to the
    // 0.01 minimum.
    game->fadeIn = 1.5f;
    game->Enter();
    EXPECT_FLOAT_EQ(game->fadeIn, 1.5f);

    // Seven is neither the starting count nor the expected one, so the 1 read after Leave can only
    // come from a reset.
    dcGetEngine()->SetAveraging(7);
    game->Leave();
    EXPECT_EQ(hooks.menuModes, 1);
    EXPECT_EQ(dcGetEngine()->GetAveraging(), 1);
}

TEST_F(GameLayer, EachUpdateRaisesTheFrameAveragingUpToTen)
{
    gametest::EngineFrames frames(game.get());
    for (int32_t i = 0; i < 12; ++i) {
        frames.Frame(16);
        // The first update gives 2, the ninth gives 10, and the last three show that the count
        // stays there.
        EXPECT_EQ(dcGetEngine()->GetAveraging(), std::min(2 + i, 10));
    }
}

TEST_F(GameLayer, AfterALoadTheSoundStaysSilentASecondAndIsFullThreeSecondsOn)
{
    StartGame();
    mode.started = 1;
    dcGetConfig().effectsVolume = 0.8f;
    gametest::EngineFrames frames(game.get());
    game->fadeIn = 1.5f;
    struct Step {
        int32_t frames;
        // Expected volume of the effects group, which ends at half the configured volume: 0.8
        // gives 0.4.
        float first;
        // Expected volume of the pedestrian group, which ends at the full configured volume of
        // 0.8.
        float second;
    };
    // 100 ms frames: the fade falls by 0.05 a frame.
    const Step steps[] = {{10, 0.0f, 0.0f}, {10, 0.2f, 0.4f}, {10, 0.4f, 0.8f}, {5, 0.4f, 0.8f}};
    // The steps add up, since the fade is not set again between them. After 10 frames it has gone
    // from 1.5 to 1.0 and both groups are silent. After 20 it is 0.5, so the pedestrian group has
    // 0.8 * 0.5 = 0.4 and the effects group half of that. After 30 it is 0, and the last five
    // frames change nothing.
    for (const Step& s : steps) {
        for (int32_t i = 0; i < s.frames; ++i)
            frames.Frame(100);
        EXPECT_NEAR(dcGetSoundEffectsGroup()->GetVolume(), s.first, 1e-3f);
        EXPECT_NEAR(dcGetPedestrianSoundGroup()->GetVolume(), s.second, 1e-3f);
    }
    // The comparison is exact on purpose: subtracting 0.05 over and over need not land on zero, so
    // the fade has to be clamped there, and must not go below it in the five extra frames.
    EXPECT_EQ(game->fadeIn, 0.0f);
}

TEST_F(GameLayer, ThePauseKeyHoldsTheWorldAndThePauseFadeReachesOneWithinASecond)
{
    StartEngine();
    Recorder recorder;
    Scene()->Add(&recorder);
    gametest::EngineFrames frames(game.get());
    // Frames of one length: the frame time is their mean.
    input.Press({kPause});
    frames.Frame(100);
    EXPECT_EQ(game->paused, 1);
    // Drops whatever the recorder saw during the frame that took the key press, so the counts
    // below cover just the ten paused frames.
    recorder.Clear();
    const int32_t polls = input.polls;
    for (int32_t i = 0; i < 10; ++i)
        frames.Frame(100);
    // While paused the scene gets no update, yet it still gets input once a frame. Without that
    // input the second press could not end the pause.
    EXPECT_EQ(recorder.Count('U'), 0);
    EXPECT_EQ(recorder.Count('I'), 10);
    EXPECT_EQ(input.polls - polls, 10);
    EXPECT_FLOAT_EQ(game->pauseFade, 1.0f);

    input.Press({kPause});
    frames.Frame(100);
    EXPECT_EQ(game->paused, 0);
    frames.Frame(500);
    EXPECT_GT(recorder.Count('U'), 0);
    // The exact speed of the fade back is left open; the test asks only that it has begun to fall.
    EXPECT_LT(game->pauseFade, 1.0f);
    // The recorder is a local object and the scene was given its address, so it has to be taken
    // out before the test returns.
    Scene()->Remove(&recorder);
}

TEST_F(GameLayer, EscapeSetsTheResumeItemAndPushesTheMainMenuWithoutAFade)
{
    StartEngine();
    input.Press({kEscape});
    dcGetEngine()->ProcessInput(0.01f);
    EXPECT_EQ(hooks.resumeFlag, 1);
    EXPECT_EQ(dcGetEngine()->GetActiveMLP(), &hooks.menu);
    // A transition of 1 right after the push means the menu is fully shown at once.
    EXPECT_FLOAT_EQ(hooks.menu.transition, 1.0f);
    // An assertion that stops the test, because calling back() on an empty stack is undefined.
    ASSERT_FALSE(dcGetEngine()->GetStack().empty());
    // The stack holds the layer that was covered, not the active one, so the game is there to
    // return to when the menu closes.
    EXPECT_EQ(dcGetEngine()->GetStack().back(), game.get());
}

TEST_F(GameLayer, WithoutGameModeCameraPlayerCarOrSkyEachUseIsSkippedAndLoggedOncePerGame)
{
    StartEngine();
    // Without this hook Escape has no menu to push, which is one of the causes listed below.
    dcGetFrontEndHooks().getMainMenu = nullptr;
    dcGameEditState& edit = dcGetGameEdit();
    // All three editing modes are on together, so that a single polled frame reaches each of their
    // checks for a missing object.
    edit.flareEdit = edit.lightEdit = edit.carCameraEdit = 1;
    game->FreeCamera() = 1;
    fixtures::LogCapture log;
    gametest::EngineFrames frames(game.get());
    // One run makes five rounds of input, update, drawing and mini-map lookup. A cause that is met
    // in every round but logged once shows that the repeats are held back.
    auto run = [&] {
        for (int32_t i = 0; i < 5; ++i) {
            input.Press({kEscape});
            frames.Frame(16);
            frames.Frame(16);
            game->Render();
            game->WorldToScreen({1, 2, 3});
        }
    };
    run();
    std::vector<std::string> lines;
    for (const std::string& l : log.Lines())
        if (l.find("missing") != std::string::npos)
            lines.push_back(l);
    for (const char* want : {"Game layer: game mode missing; input lock skipped",
                             "Game layer: main menu missing; Escape skipped",
                             "Game layer: sky missing; flare editing skipped",
                             "Game layer: sky missing; light editing skipped",
                             "Game layer: camera missing; car-camera editing skipped",
                             "Game layer: camera missing; free camera skipped",
                             "Game layer: camera missing; world view skipped",
                             "Game layer: game mode missing; mini-map size skipped",
                             "Game layer: camera missing; mini-map heading skipped"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(want)), 1) << want;
    }
    // With no menu to show, Escape must leave the layer active and not push a null one.
    EXPECT_EQ(dcGetEngine()->GetActiveMLP(), game.get());

    // With a game and a camera but no player car, the car camera's slot is
    // not there.
    game->SetGame(&mode);
    Scene()->Add(&camera);
    game->SetCamera(&camera);
    // Mode 3 is a car camera mode, so the edit gets past the camera check and stops at the next
    // missing thing, the player.
    camera.mode = 3;
    log.Clear();
    run();
    EXPECT_TRUE(log.Contains("Game layer: local player missing; car-camera editing skipped"));
    // With a player but no car id the check moves one step further, to the car. The order is
    // camera, player, car, and the first one missing is the one logged.
    mode.localPlayer = &player;
    log.Clear();
    run();
    EXPECT_TRUE(log.Contains("Game layer: car missing; car-camera editing skipped"));
    auto told = [&] {
        std::vector<std::string> out;
        // Finding the text at position 0 makes this a prefix test, so lines from other parts of
        // the engine do not disturb the comparison.
        for (const std::string& l : log.Lines())
            if (l.rfind("Game layer:", 0) == 0)
                out.push_back(l);
        return out;
    };
    // The log is not cleared after this snapshot, so any line the next run repeats would make the
    // two lists differ.
    const std::vector<std::string> once = told();
    run();
    EXPECT_EQ(told(), once) << "nothing again in the same game";

    // A reset starts a new game: each cause is told again.
    game->Reset();
    log.Clear();
    run();
    EXPECT_TRUE(log.Contains("Game layer: car missing; car-camera editing skipped"));
}

TEST_F(GameLayer, TheFreeCameraMovesAt15000UnitsPerSecondWithShiftAndCtrl)
{
    StartEngine();
    StartGame();
    game->FreeCamera() = 1;
    input.down = {kW, kShift, kCtrl};
    // Half a second at 15000 units per second gives 7500, and W moves toward -z from the identity
    // view.
    dcGetEngine()->ProcessInput(0.5f);
    EXPECT_NEAR(camera.freePosition.z, -7500.0f, 0.01f);
    input.down = {kA};
    // Without Shift and Ctrl the speed is 75 units per second, so one second of A moves x by 75.
    dcGetEngine()->ProcessInput(1.0f);
    EXPECT_NEAR(camera.freePosition.x, 75.0f, 0.01f);

    // Off without the flag or outside mode 15.
    input.down = {kW};
    game->FreeCamera() = 0;
    dcGetEngine()->ProcessInput(1.0f);
    game->FreeCamera() = 1;
    camera.mode = 0;
    dcGetEngine()->ProcessInput(1.0f);
    // Same z as after the first move: W was held for a whole second in both calls, once with the
    // flag off and once in mode 0, and neither moved the camera.
    EXPECT_NEAR(camera.freePosition.z, -7500.0f, 0.01f);

    camera.mode = dcEntityCamera::kFreeMode;
    fixtures::LogCapture log(0);
    input.down = {kPadPlus, kEquals};
    // Both keys work in the same poll. In 0.2 seconds the pad's plus narrows the view by 0.1
    // radians and the equals key pushes the far plane out by 200.
    dcGetEngine()->ProcessInput(0.2f);
    EXPECT_NEAR(camera.GetFieldOfView(), 0.9f, 1e-5f);
    EXPECT_NEAR(camera.GetFarPlane(), 1200.0f, 1e-2f);
    // The log gives the angle in degrees while the camera keeps radians: 0.9 * 180 / pi = 51.57.
    EXPECT_TRUE(log.Contains("FOV = 51.57"));
    EXPECT_TRUE(log.Contains("FarClipDist = 1200.00"));
}

// The free camera's look (down its -z axis), up and right.
struct FreeView {
    dcVector3 forward;
    dcVector3 up;
    dcVector3 right;
};
FreeView ViewOf(const dcQuaternion& q)
{
    // The columns of the rotation matrix are the camera's own axes in world space: column 0 is
    // right, column 1 is up and column 2 points backward, hence the minus signs. The identity
    // gives a forward of (0, 0, -1).
    const dcMatrix r = dcQuatToMatrix(q);
    return {{-r(0, 2), -r(1, 2), -r(2, 2)}, {r(0, 1), r(1, 1), r(2, 1)}, {r(0, 0), r(1, 0), r(2, 0)}};
}

// The mouse turns the free camera: a small move from a level pose turns it
// as the Part's turns about the up and the -x axis do; the tilt stops at 85
// degrees above or below the horizon however far the mouse goes (150 pixels
// once turned the picture upside down), turning about the world's up keeps
// the tilt, and the horizon stays level through any mix of moves.
TEST_F(GameLayer, TheFreeCameraTurnsWithTheMouseAndStopsShortOfStraightUpOrDown)
{
    StartEngine();
    StartGame();
    game->FreeCamera() = 1;
    // A unit look vector tilted 85 degrees from the horizon has this height, about 0.996, so the
    // tilt can be checked through forward.y alone.
    const float limit = std::sin(85.0f * 3.14159265f / 180.0f);
    // Sends the same mouse move for a number of polls, setting it afresh for each one. It is
    // cleared at the end so that a later poll does not turn the camera again.
    auto move = [&](float x, float y, int32_t polls) {
        for (int32_t i = 0; i < polls; ++i) {
            input.mouse = {x, y, 0.0f};
            dcGetEngine()->ProcessInput(1.0f / 75.0f);
        }
        input.mouse = {};
    };
    // Puts the camera at the origin looking along +x, so that every case starts without tilt.
    auto level = [&] { camera.LookFreely({0, 0, 0}, {1, 0, 0}); };

    const struct {
        float x, y;
    } small[] = {{3, 0}, {-3, 0}, {0, 3}, {0, -3}};
    for (const auto& c : small) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        level();
        dcQuaternion part = camera.freeOrientation;
        // One pixel is 0.0175 radians, about one degree: three pixels to the right turn by -0.0525
        // about the up axis.
        dcQuatRotateAxis(part, {0, 1, 0}, c.x * -0.0175f);
        dcQuatRotateAxis(part, {-1, 0, 0}, c.y * -0.0175f);
        move(c.x, c.y, 1);
        const FreeView want = ViewOf(part);
        const FreeView got = ViewOf(camera.freeOrientation);
        // The axes are compared and not the quaternions, because q and -q are the same rotation
        // with opposite numbers.
        EXPECT_LT((got.forward - want.forward).Length(), 1e-4f);
        EXPECT_LT((got.up - want.up).Length(), 1e-4f);
    }

    for (float way : {1.0f, -1.0f}) {
        SCOPED_TRACE(way);
        level();
        // 15 polls of 10 pixels make 150 pixels, or 2.6 radians. Without the limit that would
        // carry the view past the vertical and over. A positive y tilts the view down, so
        // forward.y ends at -limit for way = 1.
        move(0, 10 * way, 15);
        const FreeView v = ViewOf(camera.freeOrientation);
        EXPECT_NEAR(v.forward.y, -way * limit, 1e-4f) << "tilted as far as the limit";
        EXPECT_GT(v.forward.x, 0.0f) << "still facing the way it faced";
        EXPECT_GT(v.up.y, 0.0f) << "never upside down";
        EXPECT_NEAR(v.right.y, 0.0f, 1e-4f);
    }

    // Looking down at the limit, a turn about the world's up keeps the tilt.
    move(90, 0, 1);
    FreeView v = ViewOf(camera.freeOrientation);
    EXPECT_NEAR(v.forward.y, limit, 1e-4f);
    // The mouse to the right turns it from +x toward -z.
    EXPECT_NEAR(std::atan2(v.forward.z, v.forward.x), -90 * 0.0175f, 1e-3f) << "turned by the mouse's amount";

    level();
    // These mix both axes in small uneven steps for 160 polls. If the horizontal turn were made
    // about the camera's own tilted axis, roll would build up and right.y would drift from zero.
    const float moves[][2] = {{7, 3}, {-4, 6}, {9, -8}, {-12, 2}, {5, 5}, {3, -9}, {-6, -4}, {11, 7}};
    for (int32_t round = 0; round < 20; ++round)
        for (const auto& m : moves)
            move(m[0], m[1], 1);
    v = ViewOf(camera.freeOrientation);
    EXPECT_NEAR(v.right.y, 0.0f, 1e-4f) << "the horizon stays level";
    EXPECT_GT(v.up.y, 0.0f);
    EXPECT_LE(std::fabs(v.forward.y), limit + 1e-4f);
}

TEST_F(GameLayer, TheCamerasOwnSlotKeepsItsDistanceAndNeverTurnsOver)
{
    StartEngine();
    StartGame();
    camera.mode = 10;
    camera.slot.distance = 100.0f;
    struct Case {
        float wheel;
        float distance;
    };
    // The wheel adds a tenth of its value, so 100 takes the distance from 100 to 110. The two huge
    // values then run into the limits of 300 and 40. Each case goes on from the distance the one
    // before left.
    for (const Case& c : {Case{100.0f, 110.0f}, Case{100000.0f, 300.0f}, Case{-100000.0f, 40.0f}}) {
        input.mouse = {0.0f, 0.0f, c.wheel};
        dcGetEngine()->ProcessInput(0.01f);
        EXPECT_FLOAT_EQ(camera.slot.distance, c.distance);
    }
    // A turn that would look from far below is undone; a small one stays.
    const dcQuaternion made = camera.slot.orientation;
    input.mouse = {0.0f, 100.0f, 0.0f};
    dcGetEngine()->ProcessInput(0.01f);
    EXPECT_FLOAT_EQ(camera.slot.orientation.w, made.w);
    EXPECT_FLOAT_EQ(camera.slot.orientation.x, made.x);
    input.mouse = {10.0f, 0.0f, 0.0f};
    dcGetEngine()->ProcessInput(0.01f);
    // The sideways turn is kept, which shows as a smaller w; the refusal above must not block
    // turns that are allowed.
    EXPECT_LT(camera.slot.orientation.w, made.w);
}

TEST_F(GameLayer, CarCameraEditingTurnsTheLocalPlayersCarTypeSlotOfTheMode)
{
    StartEngine();
    StartGame();
    TestCar car;
    Scene()->Add(&car);
    // The player is told its car by instance id and not by pointer, so the car is put into the
    // scene for the id to lead to it.
    player.SetCarId(static_cast<int32_t>(car.GetInstanceId()));
    dcGetGameEdit().carCameraEdit = 1;
    camera.mode = 4;
    // 5000 * 0.1 = 500, starting from a slot distance of 0. That is well past the 300 at which the
    // camera's own slot stops.
    input.mouse = {0.0f, 0.0f, 5000.0f};
    dcGetEngine()->ProcessInput(0.01f);
    EXPECT_FLOAT_EQ(car.slots[4].distance, 500.0f) << "no limits for the car type's slots";
    // A neighbouring slot is still 0, so the edit went to the slot of the camera's mode and no
    // other was taken by mistake.
    EXPECT_FLOAT_EQ(car.slots[3].distance, 0.0f);
    EXPECT_FLOAT_EQ(camera.slot.distance, 80.0f) << "the camera's own slot keeps its made distance";
    Scene()->Remove(&car);
}

TEST_F(GameLayer, FlareAndLightEditingTurnTheSkyWithTheNumericPad)
{
    StartEngine();
    StartGame();
    dcSky& sky = *World().GetSky();
    sky.flareDirection = {1.0f, 0.0f, 0.0f};
    dcGetGameEdit().flareEdit = 1;
    // dt / 3 radians: a quarter turn in 3 pi / 2 seconds.
    const float quarter = 3.0f * 1.5707963f;
    struct Case {
        dcInputCode key;
        dcVector3 expected;
    };
    // About y, then back; about z, then back.
    for (const Case& c : {Case{kPad6, {0, 0, -1}}, Case{kPad4, {1, 0, 0}}, Case{kPad8, {0, 1, 0}},
                          Case{kPad2, {1, 0, 0}}}) {
        input.down = {c.key};
        dcGetEngine()->ProcessInput(quarter);
        EXPECT_NEAR(sky.flareDirection.x, c.expected.x, 1e-4f) << c.key;
        EXPECT_NEAR(sky.flareDirection.y, c.expected.y, 1e-4f) << c.key;
        EXPECT_NEAR(sky.flareDirection.z, c.expected.z, 1e-4f) << c.key;
    }
    // Flare editing reads the same pad keys, so it is switched off before light editing is tried.
    dcGetGameEdit().flareEdit = 0;
    dcGetGameEdit().lightEdit = 1;
    dcGetGameEdit().selectedLight = 2;
    input.down = {kPad6};
    dcGetEngine()->ProcessInput(quarter);
    const dcQuaternion turned = sky.lighting.lights[2].orientation;
    // A quarter turn about y has sin(45 degrees) = 0.7071 as its y part. The sign is dropped
    // because q and -q are the same turn.
    EXPECT_NEAR(std::fabs(turned.y), std::sqrt(0.5f), 1e-4f);
    // Light 1 still has its identity orientation, so the turn reached just the selected light.
    EXPECT_FLOAT_EQ(sky.lighting.lights[1].orientation.w, 1.0f);
    input.down = {kPad4};
    dcGetEngine()->ProcessInput(quarter);
    EXPECT_NEAR(std::fabs(sky.lighting.lights[2].orientation.w), 1.0f, 1e-4f);
}

TEST_F(GameLayer, AnInputLockedGameModeTakesNoInput)
{
    StartEngine();
    StartGame();
    Recorder recorder;
    Scene()->Add(&recorder);
    mode.inputLock = 1;
    input.Press({kPause});
    dcGetEngine()->ProcessInput(0.01f);
    EXPECT_EQ(recorder.Count('I'), 0);
    EXPECT_EQ(game->paused, 0);
    mode.inputLock = 0;
    // The same press now gets through, which shows that the lock alone held it back before, and
    // not something in the set-up.
    input.Press({kPause});
    dcGetEngine()->ProcessInput(0.01f);
    EXPECT_EQ(recorder.Count('I'), 1);
    EXPECT_EQ(game->paused, 1);
    Scene()->Remove(&recorder);
}

TEST_F(GameLayer, ResetTellsTheSceneClearsTheFreeCameraAndThePauseAndForgetsThePlayers)
{
    Recorder recorder;
    Scene()->Add(&recorder);
    dcPlayer other;
    // The list holds plain pointers to objects the test owns. Reset may empty the list but must
    // not delete the players.
    game->Players() = {&player, &other};
    game->FreeCamera() = 1;
    game->paused = 1;
    game->pauseFade = 1.0f;
    game->Reset();
    EXPECT_EQ(recorder.Count('R'), 1);
    EXPECT_EQ(game->FreeCamera(), 0);
    EXPECT_EQ(game->paused, 0);
    EXPECT_EQ(game->pauseFade, 0.0f);
    EXPECT_TRUE(game->Players().empty());
    Scene()->Remove(&recorder);
}

TEST_F(GameLayer, ClearingBeforeALoadOverwritesEveryStoredDecal)
{
    dcDecal decal;
    const int32_t number = dcDecalRing::Store(decal);
    // The control for the check below: the number is good while its decal is stored, so the later
    // refusal comes from the clearing.
    EXPECT_TRUE(dcDecalRing::Refresh(number));
    game->ClearHitsAndDecals();
    EXPECT_FALSE(dcDecalRing::Refresh(number));
    EXPECT_TRUE(World().GetCollision().Hits().empty());
}

// The world's objects reach the running game through its host: the current
// layer, with its game mode and its players' cars (a missing player or one
// past the list has none); a layer that goes takes only itself away.
TEST_F(GameLayer, TheCurrentLayerHostsTheWorldAndGoingTakesOnlyItselfAway)
{
    EXPECT_EQ(dcGetWorldHost(), game.get());
    EXPECT_EQ(dcGetWorld(), &World());
    StartGame();
    EXPECT_EQ(dcGetGameMode(), &mode);
    TestCar car;
    Scene()->Add(&car);
    player.SetCarId(car.GetInstanceId());
    // The null entry still counts toward PlayerCount, so the index of a player does not shift when
    // one before it is missing.
    game->Players() = {nullptr, &player};
    EXPECT_EQ(game->PlayerCount(), 2);
    EXPECT_EQ(game->PlayerCar(0), nullptr);
    // TestCar has two bases that lie at different addresses, so the car is compared as its
    // dcWorldCar part.
    EXPECT_EQ(game->PlayerCar(1), static_cast<dcWorldCar*>(&car));
    EXPECT_EQ(game->PlayerCar(2), nullptr);
    EXPECT_EQ(game->PlayerCar(-1), nullptr);
    game->Players().clear();
    Scene()->Remove(&car);
    {
        // Constructing a layer makes it the current one at once. This one has no game mode, so the
        // global lookup gives null although the first layer still has its own.
        dcGameLayer other(nullptr);
        EXPECT_EQ(dcGetWorldHost(), &other);
        EXPECT_EQ(dcGetWorld(), &other.GetWorld());
        EXPECT_EQ(dcGetGameMode(), nullptr);
        // The first layer takes over while the other is still alive, so the other is no longer
        // current when it goes and has nothing to clear.
        game->MakeCurrent();
        EXPECT_EQ(dcGetWorld(), &World());
    }
    EXPECT_EQ(dcGetWorldHost(), game.get());
    { dcGameLayer other(nullptr); }
    // Here the layer was current when it went, so the host becomes null; the older layer does not
    // come back by itself.
    EXPECT_EQ(dcGetWorldHost(), nullptr);
    EXPECT_EQ(dcGetWorld(), nullptr);
    EXPECT_EQ(dcGetGameMode(), nullptr);
    // Makes the fixture's layer the host again, so that teardown runs with the same host as in the
    // other tests.
    game->MakeCurrent();
}

TEST(MiniMap, APointLandsWhereTheCameraHeadingTurnsIt)
{
    dcMiniMapView view = {};
    view.screenWidth = 800;
    view.screenHeight = 600;
    view.mapSize = {256, 256};
    view.arrowSize = {33, 33};
    view.cameraPosition = {100, 0, 100};
    view.cameraOrientation = dcQuaternionIdentity;
    view.worldBox = {{100, 0, 100}, {1000, 50, 1000}};
    struct Case {
        dcVector3 point;
        dcVector2 expected;
    };
    // The centre is (800 - 16, 600 - 16); half the map is 128 pixels for a
    // whole extent.
    const Case cases[] = {
        {{100, 0, 100}, {784, 584}},
        {{600, 7, 100}, {784 - 64, 584}},
        {{100, 0, 600}, {784, 584 + 64}},
        {{100, 0, -400}, {784, 584 - 64}},
    };
    // A point 500 units off in an extent of 1000 moves 0.5 * 128 = 64 pixels. With the identity
    // view +x goes left and +z goes down, and the height of 7 in the second case has no effect.
    for (const Case& c : cases) {
        const dcVector2 p = dcMiniMap::WorldToScreen(view, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
    }
    // Turned: the same distance from the centre, another place.
    dcQuatRotateY(view.cameraOrientation, 1.0f);
    const dcVector2 turned = dcMiniMap::WorldToScreen(view, {600, 0, 100});
    EXPECT_NEAR(std::hypot(turned.x - 784, turned.y - 584), 64.0f, 1e-3f);
    // The distance alone would also pass if the heading were ignored; the change in y shows that
    // the point really moved around the centre.
    EXPECT_GT(std::fabs(turned.y - 584), 1.0f);
    // Looking straight down leaves no heading, and still a number.
    view.cameraOrientation = {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
    // Seen from above, the look direction has no length left, and scaling it to one would divide
    // by zero and give NaN.
    const dcVector2 down = dcMiniMap::WorldToScreen(view, {600, 0, 100});
    EXPECT_FALSE(std::isnan(down.x) || std::isnan(down.y));
}

TEST(MiniMap, AZeroWorldExtentGivesTheMapCentre)
{
    dcMiniMapView view = {};
    view.screenWidth = 640;
    view.screenHeight = 480;
    view.mapSize = {128, 128};
    view.arrowSize = {20, 10};
    view.cameraOrientation = dcQuaternionIdentity;
    // Either ground axis being zero is enough to give the centre on both screen axes, even when
    // the other extent is usable. The centre is (640 - 10, 480 - 5), half an arrow in from the
    // corner.
    for (const dcVector3& extents : {dcVector3{0, 0, 0}, dcVector3{0, 5, 100}, dcVector3{100, 5, 0}}) {
        view.worldBox = {{0, 0, 0}, extents};
        const dcVector2 p = dcMiniMap::WorldToScreen(view, {50, 0, 70});
        EXPECT_EQ(p.x, 630.0f);
        EXPECT_EQ(p.y, 475.0f);
    }
}

TEST_F(GameLayer, TheLayersMiniMapWithoutALoadedWorldIsTheCentre)
{
    // A box without size would make the map scale divide by zero; the layer's own call has to be
    // protected as well as the static helper.
    World().SetWorldBox({{0, 0, 0}, {0, 0, 0}});
    StartGame();
    const dcVector2 p = game->WorldToScreen({10, 0, 10});
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
}

TEST(LayerHelpers, LevelTextKeysAndTheConfirmKeys)
{
    struct Key {
        int32_t set;
        int32_t level;
        int32_t n;
        int32_t key;
    };
    // The key is (set + 1) * 10000 + level * 100 + n, so set 0, level 2, text 3 gives 10203. The
    // level and the text number have two digits each; a larger one would run into the digits of
    // its neighbour.
    for (const Key& k : {Key{0, 2, 3, 10203}, Key{1, 0, 0, 20000}, Key{2, 11, 99, 31199}}) {
        dcGetConfig().currentLevelSet = k.set;
        dcGetConfig().currentLevel = k.level;
        EXPECT_EQ(dcLevelTextKey(k.n), k.key);
    }
    // The configuration is shared by the program, so the level chosen here must not reach the
    // tests that follow.
    dcGetConfig() = dcConfig();

    fixtures::WorkDir dir; // the engine's log file goes there
    ScriptedInput input;
    dcGetEngine()->Start(nullptr, nullptr, &input, S("English"));
    struct Confirm {
        dcInputCode code;
        bool confirms;
    };
    for (const Confirm& c : {Confirm{156, true}, Confirm{28, true}, Confirm{57, true}, Confirm{1, false},
                             Confirm{29, false}}) {
        input.down.clear();
        // With down empty, the result rests on the press alone.
        input.pressed = {c.code};
        EXPECT_EQ(dcIsConfirmKeyDown(), c.confirms) << c.code;
    }
    // A press, not a held key: a key still down in a later poll does not
    // confirm again, and a press already let go within its poll does.
    input.down = {28};
    input.pressed.clear();
    EXPECT_FALSE(dcIsConfirmKeyDown());
    input.down.clear();
    input.pressed = {28};
    EXPECT_TRUE(dcIsConfirmKeyDown());
    input.pressed.clear();
    EXPECT_FALSE(dcIsConfirmKeyDown());
    // This test has no fixture to stop the engine, and the engine was given the address of the
    // local input, so it is shut down before that goes out of scope.
    dcGetEngine()->Shutdown();
}

TEST(DamageScale, AnEighthInsideTheTableNothingOutsideIt)
{
    // 100 / 8 = 12.5. These three pairs include the last class, 3, and the last kind, 2, so the
    // edges of the table count as inside.
    EXPECT_FLOAT_EQ(dcScaleDamage(100.0f, 2, 2), 12.5f);
    EXPECT_FLOAT_EQ(dcScaleDamage(8.0f, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(dcScaleDamage(8.0f, 3, 1), 1.0f);
    struct Case {
        int32_t damageClass;
        int32_t targetKind;
    };
    // Each index has to be checked on its own: in a flat table with three kinds to a class, class
    // 0 with kind 3 would land on class 1, kind 0. The last pair would overflow an int if the
    // indexes were multiplied before the check.
    for (const Case& c : {Case{4, 2}, Case{-1, 0}, Case{0, 3}, Case{2, -7}, Case{1 << 30, 1 << 30}}) {
        fixtures::LogCapture log;
        EXPECT_EQ(dcScaleDamage(100.0f, c.damageClass, c.targetKind), 0.0f);
        EXPECT_TRUE(log.Contains("Damage of class " + std::to_string(c.damageClass) + " to target kind " +
                                 std::to_string(c.targetKind) + " has no scale; none dealt"));
    }
}

// A whole shadow map file with recognisable matrices (1..16, 17..32) and a
// far distance of 250, cut to `bytes` when that is shorter.
std::string ShadowFile(size_t bytes = fixtures::kShadowFileSize)
{
    fixtures::ShadowFile file;
    for (int32_t i = 0; i < 16; ++i) {
        // Every element has a different value across both matrices, so a swapped matrix or a
        // shifted read shows up at once.
        file.view[i] = static_cast<float>(i + 1);
        file.projection[i] = static_cast<float>(i + 17);
    }
    file.farDistance = 250.0f;
    return fixtures::MakeShadowFile(file).substr(0, bytes);
}

class ShadowMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The projection is shared by the program. Starting from its defaults, an identity view, a
        // range of 1000 and no map, lets a test tell a refused load from one that wrote something.
        dcGetShadowProjection() = dcShadowProjection();
        dcMountFileSystem(new dcDirectoryFileSystem);
    }
    void TearDown() override { dcGetShadowProjection() = dcShadowProjection(); }

    fixtures::WorkDir dir;
};

TEST_F(ShadowMap, AWholeFileGivesTheMatricesAndTheFarDistance)
{
    // The writer and the loader each have their own size constant. If they differed, a file meant
    // to be whole would be refused for its length and the checks below would mislead.
    ASSERT_EQ(fixtures::kShadowFileSize, static_cast<size_t>(dcShadowMap::kFileBytes));
    ASSERT_TRUE(dir.Write("Misc\\Shadow.dcShadow", ShadowFile()));
    dcShadowMap map;
    fixtures::LogCapture log;
    EXPECT_TRUE(map.Load(nullptr));
    const dcShadowProjection& shadow = dcGetShadowProjection();
    // The first and last elements of each matrix pin down where it starts and ends in the file.
    EXPECT_EQ(shadow.view.m[0], 1.0f);
    EXPECT_EQ(shadow.view.m[15], 16.0f);
    EXPECT_EQ(shadow.projection.m[0], 17.0f);
    EXPECT_EQ(shadow.projection.m[15], 32.0f);
    EXPECT_EQ(shadow.range, 250.0f);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ShadowMap, AShortFileIsRefusedWithALogLineAndAMissingOneSilently)
{
    // The lengths are a bare header, a part of the texels and a file one byte short of whole, so a
    // loader that checked just the header would fail here.
    for (int32_t texels : {0, 1000, dcShadowMap::kTexelBytes - 1}) {
        ASSERT_TRUE(dir.Write("Misc\\Shadow.dcShadow", ShadowFile(static_cast<size_t>(dcShadowMap::kHeaderBytes + texels))));
        dcShadowMap map;
        fixtures::LogCapture log;
        EXPECT_FALSE(map.Load(nullptr));
        const std::string line = "Shadow map \"Misc\\Shadow.dcShadow\" is " +
                                 std::to_string(dcShadowMap::kHeaderBytes + texels) +
                                 " bytes, 16777348 expected; not used";
        EXPECT_TRUE(log.Contains(line)) << line;
        // Element 1 is 2 in the file and 0 in the identity, so it tells the two apart; element 0
        // is 1 in both and would prove nothing.
        EXPECT_EQ(dcGetShadowProjection().view.m[1], 0.0f) << "identity kept";
        EXPECT_EQ(dcGetShadowProjection().range, 1000.0f);
        EXPECT_EQ(dcGetShadowProjection().map, nullptr);
    }
    // The short file from the loop is still there. If removing it failed, the rest would test a
    // short file again and not a missing one.
    ASSERT_EQ(std::remove((dir.Path() + "/Misc/Shadow.dcShadow").c_str()), 0);
    dcShadowMap map;
    fixtures::LogCapture log;
    EXPECT_FALSE(map.Load(nullptr));
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
