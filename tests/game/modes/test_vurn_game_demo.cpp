// The demo's two levels as the games read them: level 0 a cab level of the
// demo car at SPAWN_1 with the city's two named drop points, level 1 Anna
// waiting at her place for a ride to Central Station; won, level 0 goes on
// to level 1 and level 1 ends the game.
#include "engine/files/dcFileSystem.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnCruisingGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/modes/dcVurnGame.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurnSpecialGame.h"
#include "game/population/dcPedType.h"
#include "game/population/dcPedestrians.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/world/dcSky.h"
#include "game/layer/dcGameLayer.h"
#include "tests/game/modes/VurnGameKit.h"
#include "tools/dcmkdata/DemoCityPlan.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tools/dcmkdata/DemoCar.h"
#include "tools/dcmkdata/DemoLevels.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace {

using vurntest::S;
using vurntest::Str;

class DemoLevels : public vurntest::VurnGameTest {
protected:
    void SetUp() override
    {
        VurnGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The yellow cab alone, the first of the demo's cars.
        dcPlayerCarTypes().resize(1);
        StartDemoTexts();
    }
    static std::string Text(int32_t key) { return Str(*dcGetEngine()->GetText(key)); }
    // Where a car's front (its -z side) points.
    static dcVector3 Front(const dcCar& car)
    {
        return dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix(car.GetRotation()));
    }
};

// Which of the row of spawn places beginning at `first` the point stands
// at (the first 0, the next behind it 1, ...), -1 for none.
int32_t RowPlace(const dcVector3& at, const float (&first)[3])
{
    for (int32_t k = 0; k < kDemoSpawnRow; ++k)
        if (std::abs(at.x - first[0] - kDemoSpawnRowStep * static_cast<float>(k)) < 0.5f &&
            std::abs(at.z - first[2]) < 0.5f)
            return k;
    return -1;
}

TEST_F(DemoLevels, TheCabLevelOffersTheDemoCarAtTheFirstSpawnPlace)
{
    EXPECT_EQ(Text(9980000), "2");
    EXPECT_EQ(Text(fixtures::LevelKey(0, 40)), "UNLOCK DEMO") << "won, it unlocks the demo car, then the next level";
    EXPECT_EQ(Text(fixtures::LevelKey(1, 40)), "END");
    // The cab level is driven by day, Anna's in the evening and free
    // cruising at night: nothing the writer adds later (the night sky's
    // files among them) changes a level's sky.
    EXPECT_EQ(Text(fixtures::LevelKey(0, 3)), kDemoCabLevelSky);
    EXPECT_EQ(Text(fixtures::LevelKey(1, 3)), kDemoAnnaLevelSky);
    EXPECT_EQ(Text(fixtures::LevelKey(21, 3)), kDemoCruisingSky);
    for (const int32_t key : {16384, 16385, 66000, 66001, 66002, 1000, 1005})
        EXPECT_FALSE(Text(key).empty()) << key;
    dcGameOrder order;
    ASSERT_TRUE(dcChooseGame(0, false, &order, nullptr));
    EXPECT_EQ(order.kind, dcGameClass::Cab);

    dcVurnGame* mode = Load<dcVurnGame>();
    EXPECT_EQ(mode->timeLeft, static_cast<float>(kDemoCabLevelSeconds));
    EXPECT_EQ(mode->cashTarget, kDemoCabLevelTarget);
    ASSERT_EQ(mode->Choice().Count(), 1);
    EXPECT_GE(RowPlace(mode->Choice().Candidate(0)->GetPosition(), kDemoSpawn), 0);
    // In the westbound lane, facing west with the traffic, toward the
    // junction: not nose to nose with the lane's oncoming cars.
    EXPECT_LT(Front(*mode->Choice().Candidate(0)).x, -0.99f);
    EXPECT_EQ(Str(mode->Choice().Candidate(0)->GetCarType()->fileName), "DEMO");
    EXPECT_EQ(mode->Fares().size(), 10u);
    for (const auto& fare : mode->Fares())
        EXPECT_NE(Str(fare->GetType()->name).rfind("SP", 0), 0u) << "no special passenger among the fares";
    std::vector<std::string> names;
    for (const auto& point : mode->DropPoints())
        names.push_back(Str(point->GetName()));
    std::vector<std::string> planned;
    for (const DemoDropPoint& d : kDemoDrops)
        planned.push_back(d.name);
    EXPECT_EQ(names, planned);
}

// The cab level's showroom with every car the demo has: each cab the
// level's list names stands to be chosen, a type of its own name and of
// its own size and look, the yellow cab among them.
TEST_F(DemoLevels, TheCabLevelOffersEachDemoCabUnderItsOwnName)
{
    dcPlayerCarTypes().clear();
    dcLoadCarTypes();
    const std::vector<dcDemoPlayerCar>& cabs = dcDemoPlayerCars();
    ASSERT_GE(cabs.size(), 3u);
    EXPECT_EQ(Text(fixtures::LevelKey(0, 9)), dcDemoCabChoice());
    dcVurnGame* mode = Load<dcVurnGame>();
    ASSERT_EQ(mode->Choice().Count(), static_cast<int32_t>(cabs.size()));
    std::set<std::string> files, names;
    std::set<std::pair<int32_t, int32_t>> sizes;
    std::set<int32_t> places;
    for (int32_t i = 0; i < mode->Choice().Count(); ++i) {
        // Together at the start, each at a spawn place of its own.
        places.insert(RowPlace(mode->Choice().Candidate(i)->GetPosition(), kDemoSpawn));
        const dcCarType* type = mode->Choice().Candidate(i)->GetCarType();
        files.insert(Str(type->fileName));
        names.insert(Str(type->name));
        sizes.insert({static_cast<int32_t>(type->meshBox.halfExtents.y * 10.0f),
                      static_cast<int32_t>(type->meshBox.halfExtents.z * 10.0f)});
    }
    for (const dcDemoPlayerCar& cab : cabs) {
        EXPECT_EQ(files.count(cab.file), 1u) << cab.file;
        EXPECT_EQ(names.count(cab.name), 1u) << cab.name;
    }
    EXPECT_EQ(names.size(), cabs.size()) << "a name of its own each";
    EXPECT_EQ(places.size(), cabs.size()) << "a spawn place of its own each";
    EXPECT_EQ(places.count(-1), 0u) << "every cab in the row at the start";
    EXPECT_EQ(sizes.size(), cabs.size()) << "a body of its own each";
    EXPECT_EQ(names.count(kDemoCabName), 1u);
}

TEST_F(DemoLevels, AnnaWaitsForHerRideToCentralStation)
{
    dcGetConfig().currentLevel = 1;
    dcGameOrder order;
    ASSERT_TRUE(dcChooseGame(1, false, &order, nullptr));
    EXPECT_EQ(order.kind, dcGameClass::Special);

    dcVurnSpecialGame* mode = Load<dcVurnSpecialGame>();
    EXPECT_EQ(mode->timeLeft, 150.0f);
    EXPECT_EQ(mode->cashTarget, 400);
    ASSERT_NE(mode->GetPassenger(), nullptr);
    EXPECT_EQ(Str(mode->GetPassenger()->GetType()->name), "SP_ANNA");
    EXPECT_TRUE(SameXZ(mode->GetPassenger()->GetPosition(), {kDemoAnnaAt[0], 0.0f, kDemoAnnaAt[2]}, 1.0f));
    EXPECT_EQ(Str(mode->GetDestination()->GetName()), "Central Station");
    ASSERT_EQ(mode->Choice().Count(), 1);
    EXPECT_GE(RowPlace(mode->Choice().Candidate(0)->GetPosition(), kDemoAnnaCab), 0);
    EXPECT_LT(Front(*mode->Choice().Candidate(0)).x, -0.99f) << "westbound, as the lane runs";
}

// The first level played from the load screen by keys alone, through the
// engine's frames: Return takes the cab, the clock runs out with the cash
// at the target, and after the fade the result goes to the table and the
// next level is the current one.
class DemoPlay : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        MountDemoData();
        if (HasFatalFailure())
            return;
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcFreePedTypes();
        dcSetInputDevice(&keys);
        dcGetEngine()->Init(1);
        dcGetEngine()->Start(nullptr, nullptr, &keys, S("English"));
        g_entries = &entries;
        saved = dcGetFrontEndHooks();
        dcGetFrontEndHooks().showHighScores = [](const dcHighScoreEntry& e) { g_entries->push_back(e); };
    }
    void TearDown() override
    {
        dcGetFrontEndHooks() = saved;
        dcGetPopulationMakers() = dcPopulationMakers();
        g_entries = nullptr;
        if (game)
            game->Reset();
        dcGetEngine()->SetMLP(nullptr, false);
        dcGetEngine()->Shutdown();
        dcSetInputDevice(nullptr);
        dcFreePedTypes();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        GameTest::TearDown();
    }
    // Frames of 1/75 s until the condition holds (at most the count).
    template <typename F> bool FramesUntil(gametest::EngineFrames& frames, int32_t most, F done)
    {
        for (int32_t i = 0; i < most; ++i) {
            if (done())
                return true;
            frames.Frame(14);
        }
        return done();
    }

    // Frames until the load screen hands over to the game layer: its game,
    // the cab game (null when it is not one or the load never ends).
    dcVurnGame* LoadTheLevel(gametest::EngineFrames& frames)
    {
        if (!FramesUntil(frames, 2000, [&] { return dcGetEngine()->GetActiveMLP() == game.get(); }))
            return nullptr;
        return dynamic_cast<dcVurnGame*>(game->GetGame());
    }
    // Return held until the cab is taken, then let go.
    bool TakeTheCab(gametest::EngineFrames& frames, const dcVurnGame& mode)
    {
        keys.Press(vurntest::kReturn);
        const bool taken = FramesUntil(frames, 20, [&] { return mode.state == dcVurnGame::kPlaying; });
        keys.Release(vurntest::kReturn);
        keys.EndStep();
        return taken;
    }

    static inline std::vector<dcHighScoreEntry>* g_entries = nullptr;
    std::vector<dcHighScoreEntry> entries;
    dcFrontEndHooks saved;
    fixtures::KeyDevice keys;
};

TEST_F(DemoPlay, ReturnTakesTheCabAndTheClockWinsTheFirstLevel)
{
    dcVurnLoadScreen screen(0);
    screen.deleteOnPop = false;
    gametest::EngineFrames frames(&screen);
    dcVurnGame* mode = LoadTheLevel(frames);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->state, dcVurnGame::kChooseCar);
    // Each of the demo's cabs stands to be chosen; Return takes the one
    // shown.
    ASSERT_EQ(mode->Choice().Count(), static_cast<int32_t>(dcDemoPlayerCars().size()));
    const std::string shown = Str(mode->Choice().Candidate(mode->Choice().Chosen())->GetCarType()->fileName);

    ASSERT_TRUE(TakeTheCab(frames, *mode));
    ASSERT_NE(mode->GetCab(), nullptr);
    EXPECT_EQ(Str(mode->GetCab()->GetCarType()->fileName), shown);
    // The clock runs in the frames: a second goes by.
    const float before = mode->timeLeft;
    for (int32_t i = 0; i < 75; ++i)
        frames.Frame(14);
    EXPECT_LT(mode->timeLeft, before - 0.5f);
    EXPECT_EQ(mode->state, dcVurnGame::kPlaying);

    mode->GetCab()->cash = kDemoCabLevelTarget;
    mode->timeLeft = 0.05f;
    ASSERT_TRUE(FramesUntil(frames, 20, [&] { return mode->state != dcVurnGame::kPlaying; }));
    EXPECT_EQ(mode->state, dcVurnGame::kSuccess);
    ASSERT_TRUE(FramesUntil(frames, 400, [&] { return !entries.empty(); }));
    EXPECT_EQ(entries[0].level, 1);
    EXPECT_EQ(entries[0].cash, kDemoCabLevelTarget);
    EXPECT_EQ(Str(entries[0].carName), shown);
    EXPECT_EQ(dcGetConfig().currentLevel, 1);
    EXPECT_EQ(dcGetConfig().highestLevel, 1);
}

// The game's own managers: the level's load screen makes the simulating
// traffic manager in the game scene with the level's density, hands it to
// the world and makes its fleet; taking the cab lets the traffic out
// around it on the city's roads.
TEST_F(DemoPlay, TheLevelsTrafficComesOutAroundTheTakenCab)
{
    dcInstallPopulationMakers();
    dcVurnLoadScreen screen(0);
    screen.deleteOnPop = false;
    gametest::EngineFrames frames(&screen);
    dcVurnGame* mode = LoadTheLevel(frames);
    ASSERT_NE(mode, nullptr);
    auto* traffic = dynamic_cast<dcTraffic_S*>(game->traffic);
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->GetScene(), game->GetScene());
    EXPECT_EQ(game->GetWorld().trafficManager, static_cast<dcPopulationManager*>(traffic));
    EXPECT_FLOAT_EQ(traffic->density, 0.5f);
    EXPECT_EQ(traffic->Parked().size() + traffic->Active().size(), 129u) << "a cab, a saloon and a truck type";
    for (int32_t i = 0; i < 75; ++i)
        frames.Frame(14);
    EXPECT_TRUE(traffic->Active().empty()) << "no player, no ring";

    // The car choice sets the flag the start already set.
    traffic->populated = 0;
    ASSERT_TRUE(TakeTheCab(frames, *mode));
    EXPECT_EQ(traffic->populated, 1);
    ASSERT_TRUE(FramesUntil(frames, 750, [&] { return traffic->Active().size() >= 4; }))
        << traffic->Active().size() << " cars out";
    const dcVector3 cab = mode->GetCab()->GetPosition();
    for (dcTrafficCar* car : traffic->Active())
        EXPECT_LT((car->GetPosition() - cab).Length(), 2500.0f);
    // The end of the game takes the manager and its fleet along.
    game->Reset();
    game->GetScene()->FlushDeletions();
    EXPECT_EQ(game->traffic, nullptr);
    EXPECT_EQ(game->GetWorld().trafficManager, nullptr);
}

// Free cruising on the demo data: the night sky of the demo's own folder,
// with the cars' lights on, and its densities, then, with the cab taken,
// pedestrians out around it.
TEST_F(DemoPlay, CruisingDrivesUnderTheNightSkyAmongPedestrians)
{
    dcVurnLoadScreen screen(21);
    screen.deleteOnPop = false;
    gametest::EngineFrames frames(&screen);
    ASSERT_TRUE(FramesUntil(frames, 2000, [&] { return dcGetEngine()->GetActiveMLP() == game.get(); }));
    auto* mode = dynamic_cast<dcVurnCruisingGame*>(game->GetGame());
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(game->GetWorld().GetSky(), nullptr);
    const std::string folder = std::string("Skies\\") + kDemoCruisingSky;
    EXPECT_EQ(Str(game->GetWorld().GetSky()->GetFolder()), folder);
    EXPECT_TRUE(dcFileExists(S(folder + "\\Sky.DCT")));
    EXPECT_EQ(game->GetWorld().GetSky()->carLights, 1);
    auto* peds = dynamic_cast<dcPedestrians*>(game->pedestrians);
    ASSERT_NE(peds, nullptr);
    EXPECT_FLOAT_EQ(peds->density, 0.6f);

    keys.Press(vurntest::kReturn);
    ASSERT_TRUE(FramesUntil(frames, 20, [&] { return mode->GetState() == dcVurnCruisingGame::kDriving; }));
    keys.Release(vurntest::kReturn);
    keys.EndStep();
    EXPECT_TRUE(FramesUntil(frames, 300, [&] { return peds->Active().size() >= 10; }))
        << peds->Active().size() << " pedestrians out";
}

// Each level's sky loads whole from the demo data, its dome's texture and
// lights in its own folder; the cab level's sun is the brightest light, the
// evening's lower sun dimmer and the night's moon dimmer still, and the
// cars drive with their lights on but by day.
TEST_F(DemoPlay, EachLevelsSkyLoadsWholeAndDarkensFromDayToNight)
{
    const struct {
        const char* name;
        uint8_t carLights;
    } skies[] = {{kDemoCabLevelSky, 0}, {kDemoAnnaLevelSky, 1}, {kDemoCruisingSky, 1}};
    float brighter = 1e9f;
    for (const auto& c : skies) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("Skies\\") + c.name;
        for (const char* file : {"Sky.DCT", "Lighting.MCS", "Flare.MCS"})
            EXPECT_TRUE(dcFileExists(S(folder + "\\" + file))) << file;
        fixtures::LogCapture log(2);
        dcSky sky(S(folder), &game->GetWorld());
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        EXPECT_EQ(sky.carLights, c.carLights);
        const dcSkyLight& first = sky.lighting.lights[0];
        const float light = std::min(first.intensity, 1.0f) *
                            (0.3f * first.diffuse.r + 0.59f * first.diffuse.g + 0.11f * first.diffuse.b);
        EXPECT_LT(light, brighter);
        brighter = light;
    }
}

// The demo car's chase views, the cab game's first among them, stand behind
// the cab (its front is its -z side) and above it, looking at it; the
// bonnet view stands ahead of its middle; the camera's own views stand above
// the road, upright.
TEST_F(DemoPlay, TheChaseViewsStandBehindAndAboveTheCab)
{
    dcVurnLoadScreen screen(0);
    screen.deleteOnPop = false;
    gametest::EngineFrames frames(&screen);
    dcVurnGame* mode = LoadTheLevel(frames);
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(TakeTheCab(frames, *mode));
    dcEntityCamera& camera = mode->GetCamera();
    const struct {
        int32_t mode;
        float ahead;
        float above;
    } views[] = {{4, -60.0f, 20.0f}, {0, -50.0f, 15.0f}, {2, -80.0f, 30.0f}, {3, -150.0f, 60.0f}, {1, 5.0f, 10.0f}};
    for (const auto& view : views) {
        camera.mode = view.mode;
        for (int32_t i = 0; i < 300; ++i)
            frames.Frame(14);
        const dcVector3 offset = camera.GetPosition() - mode->GetCab()->GetPosition();
        const dcVector3 front = dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix(mode->GetCab()->GetRotation()));
        const float ahead = dcVec3Dot(offset, front);
        if (view.ahead < 0.0f)
            EXPECT_LT(ahead, view.ahead) << "mode " << view.mode << " behind the cab";
        else
            EXPECT_GT(ahead, view.ahead) << "mode " << view.mode << " ahead of the middle";
        EXPECT_GT(offset.y, view.above) << "mode " << view.mode;
    }
    // The camera's own views (F11 follows the cab's turn, F12 keeps to the
    // world's axes) stand above the road behind the cab, upright, looking at
    // it: never at the cab's wheels' feet, inside its body or under the road.
    for (int32_t view : {10, 11}) {
        camera.mode = view;
        for (int32_t i = 0; i < 300; ++i)
            frames.Frame(14);
        const dcVector3 cab = mode->GetCab()->GetPosition();
        const dcVector3 eye = camera.GetPosition();
        EXPECT_GT(eye.y - cab.y, 25.0f) << "mode " << view << ": the eye stands above the cab's roof";
        EXPECT_GT((eye - cab).Length(), 50.0f) << "mode " << view << ": the eye stands outside the cab";
        // The view matrix maps these world directions to the view's up and
        // ahead.
        const dcMatrix& v = camera.GetViewMatrix();
        const dcVector3 up = {v(0, 1), v(1, 1), v(2, 1)};
        const dcVector3 ahead = {v(0, 2), v(1, 2), v(2, 2)};
        EXPECT_GT(up.y, 0.8f) << "mode " << view << ": upright";
        EXPECT_GT(dcVec3Dot(ahead, dcVec3Normalize(cab - eye)), 0.9f) << "mode " << view << ": looking at the cab";
    }
}

} // namespace
