// The cab game in the demo city: the car choice's arrows wrap round and the
// confirm key takes the cab; the spawn places of the level's number; the
// clock's ten-second warning; a delivered fare's pay; the end of the level
// on the clock or a wreck, the high-score entry and the next level; the
// recovery key with and without roads; levels with no fare type or no car;
// fares taken out of the scene and placed again.
#include "engine/core/dcLogger.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundLoader.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnGame.h"
#include "game/modes/dcVurnPed.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/population/dcTrafficCar.h"
#include "game/services/dcDamageMessage.h"
#include "os/osSound.h"
#include "tests/game/modes/VurnGameKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vurntest::S;
using vurntest::Str;

// A cab level: 100 s for 300, the demo car, spawn places of number 1.
fixtures::LanguageEntries CabLevel(const char* spawnNumber = "1")
{
    return {{1, "VURN"}, {6, "100"}, {7, "300"}, {9, "DEMO"}, {30, spawnNumber}, {31, "Drive"}};
}

class VurnGame : public vurntest::VurnGameTest {
protected:
    // The cab level loaded, the chosen cab taken.
    dcVurnGame* Play(const fixtures::LanguageEntries& level = CabLevel())
    {
        StartLevels({level});
        dcVurnGame* mode = Load<dcVurnGame>();
        Confirm(mode);
        EXPECT_EQ(mode->state, dcVurnGame::kPlaying);
        return mode;
    }
};

TEST_F(VurnGame, TheFactoryMakesItForACabLevel)
{
    StartLevels({CabLevel()});
    dcGame* made = dcMakeGame(0, false, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Str(made->GetClassName()), "dcVurnGame");
    delete made;
}

TEST_F(VurnGame, TheArrowsWrapRoundTheCabsAndTheCameraFollows)
{
    StartLevels({CabLevel()});
    dcVurnGame* mode = Load<dcVurnGame>();
    dcVurnCarChoice& choice = mode->Choice();
    ASSERT_EQ(choice.Count(), 3);
    EXPECT_EQ(mode->briefingShown, 1);
    const struct {
        int32_t from;
        dcInputCode key;
        int32_t to;
    } cases[] = {{0, vurntest::kLeft, 2}, {2, vurntest::kRight, 0}, {1, vurntest::kLeft, 0}, {1, vurntest::kRight, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        for (int32_t i = 0; i < 3 && choice.Chosen() != c.from; ++i)
            Input(mode, {vurntest::kRight});
        ASSERT_EQ(choice.Chosen(), c.from);
        Input(mode, {c.key});
        EXPECT_EQ(choice.Chosen(), c.to);
        EXPECT_EQ(mode->GetCamera().followId, choice.Candidate(c.to)->GetInstanceId());
    }
    EXPECT_EQ(mode->state, dcVurnGame::kChooseCar);
}

TEST_F(VurnGame, ReturnHeldTakesTheChosenCabAndTheOthersGo)
{
    StartLevels({CabLevel()});
    dcVurnGame* mode = Load<dcVurnGame>();
    // Space is a confirm key as well; a step without it chooses nothing.
    Input(mode);
    EXPECT_EQ(mode->state, dcVurnGame::kChooseCar);
    dcVurn_S* chosen = mode->Choice().Candidate(mode->Choice().Chosen());
    std::vector<int32_t> others;
    for (int32_t i = 0; i < mode->Choice().Count(); ++i)
        if (i != mode->Choice().Chosen())
            others.push_back(mode->Choice().Candidate(i)->GetInstanceId());
    Input(mode, {57});
    Scene()->FlushDeletions();
    ASSERT_EQ(mode->state, dcVurnGame::kPlaying);
    EXPECT_EQ(mode->Choice().Count(), 0);
    EXPECT_EQ(mode->GetCab(), chosen);
    for (int32_t id : others)
        EXPECT_EQ(Scene()->Find(id), nullptr) << id;
    ASSERT_NE(mode->localPlayer, nullptr);
    EXPECT_EQ(mode->localPlayer->GetScene(), Scene());
    EXPECT_NE(std::find(game->Players().begin(), game->Players().end(), mode->localPlayer), game->Players().end());
    EXPECT_NE(dynamic_cast<dcVurnDriver*>(chosen->driver), nullptr);
    EXPECT_EQ(mode->GetCamera().mode, 4);
    EXPECT_EQ(mode->briefingShown, 0);
}

TEST_F(VurnGame, TheLevelsNumberChoosesItsSpawnPlaces)
{
    // One SPAWN_1 of the city's is kept; two places numbered 2 join it.
    KeepFirstLocator("SPAWN_1");
    const dcVector3 one = {200.0f, 0.0f, 20.0f};
    const dcVector3 two[] = {{-600.0f, 0.0f, 20.0f}, {-400.0f, 0.0f, -20.0f}};
    World().Locators().push_back({S("SPAWN_2"), two[0], two[0] + dcVector3{0.0f, 0.0f, 10.0f}});
    World().Locators().push_back({S("spawn_2"), two[1], two[1] + dcVector3{10.0f, 0.0f, 0.0f}});
    const struct {
        const char* number;
        int32_t atOne;
        int32_t atTwo;
    } cases[] = {{"2", 0, 2}, {"1", 1, 0}, {"0", 1, 2}};
    StartLevels({CabLevel("2"), CabLevel("1"), CabLevel("0")});
    for (int32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE(cases[level].number);
        dcGetConfig().currentLevel = level;
        dcVurnGame* mode = Load<dcVurnGame>();
        const std::vector<dcVector3> at = Places(mode->Choice());
        ASSERT_EQ(at.size(), 3u);
        int32_t atOne = 0;
        int32_t atTwo = 0;
        for (const dcVector3& p : at) {
            atOne += SameXZ(p, one) ? 1 : 0;
            for (const dcVector3& t : two)
                atTwo += SameXZ(p, t) ? 1 : 0;
        }
        EXPECT_EQ(atOne, cases[level].atOne);
        EXPECT_EQ(atTwo, cases[level].atTwo);
        game->SetGame(nullptr);
        DestroyGame();
    }
}

// An audio device that writes down the sounds it is asked to play.
class HeardAudio : public DS8Audio {
public:
    HeardAudio() : DS8Audio(new osManualSoundOutput) {}
    void QueueSound(dcSoundRequest& request, float volume, dcSoundHandle* handle) override
    {
        std::string name = Str(request.fileName);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        played.push_back(name);
        DS8Audio::QueueSound(request, volume, handle);
    }
    std::vector<std::string> played;
};

TEST_F(VurnGame, TheWarningPlaysEachTimeTheClockPassesTenSeconds)
{
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    dcVurnGame* mode = Play();
    auto* audio = new HeardAudio;
    dcGetEngine()->Start(nullptr, audio, &keys, S("Levels"));
    auto warnings = [&] {
        return std::count_if(audio->played.begin(), audio->played.end(),
                             [](const std::string& name) { return name.find("10SECONDS.WAV") != std::string::npos; });
    };
    // Steps of 0.3 s from 10.5: 10.2, 9.9 (the warning), 9.6.
    mode->timeLeft = 10.5f;
    const int32_t expected[] = {0, 1, 1};
    for (int32_t heard : expected) {
        Update(mode, 0.3f);
        EXPECT_EQ(warnings(), heard) << mode->timeLeft;
    }
    // More time (the TIME command) and the clock passes 10 s again.
    mode->timeLeft = 10.1f;
    Update(mode, 0.2f);
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(mode->state, dcVurnGame::kPlaying);
}

TEST_F(VurnGame, ADeliveredFarePaysItsFareRaisedByItsMood)
{
    dcVurnGame* mode = Play();
    dcVurn_S* cab = mode->GetCab();
    ASSERT_NE(cab, nullptr);
    ASSERT_EQ(mode->Fares().size(), static_cast<size_t>(dcVurnGame::kFares));
    ASSERT_FALSE(mode->DropPoints().empty());
    const struct {
        float fare;
        float mood;
        int32_t paid;
    } cases[] = {{200.0f, 0.5f, 300}, {123.4f, 0.37f, 169}, {99.9f, 0.0f, 99}, {80.0f, 1.0f, 160}};
    dcVurnPed* rider = mode->Fares()[0].get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fare);
        const int32_t before = cab->cash;
        rider->AssignFare(cab->GetPosition(), dcQuaternionIdentity, mode->DropPoints()[0].get(), 100.0f, c.fare);
        dcVurnPed* self = rider;
        cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
        ASSERT_EQ(cab->GetPassenger(), rider);
        rider->mood = c.mood;
        rider->LeaveCab(true);
        EXPECT_EQ(cab->cash - before, c.paid);
    }
}

TEST_F(VurnGame, TheClocksEndWinsAtTheTargetAndAWreckBeforeItLoses)
{
    const struct {
        const char* what;
        int32_t cash;
        bool wreckedEarlier;
        dcVurnGame::State after;
    } cases[] = {
        {"cash at the target", 300, false, dcVurnGame::kSuccess},
        {"cash above the target", 1000, false, dcVurnGame::kSuccess},
        {"one short", 299, false, dcVurnGame::kFailure},
        {"wrecked one update before the clock's end", 300, true, dcVurnGame::kFailure},
    };
    StartLevels({CabLevel()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcVurnGame* mode = Load<dcVurnGame>();
        Confirm(mode);
        dcVurn_S* cab = mode->GetCab();
        ASSERT_NE(cab, nullptr);
        cab->cash = c.cash;
        mode->timeLeft = 0.03f;
        if (c.wreckedEarlier)
            cab->health = 0.0f;
        Update(mode, 0.02f);
        EXPECT_EQ(mode->state, c.wreckedEarlier ? dcVurnGame::kFailure : dcVurnGame::kPlaying);
        cab->health = cab->maxHealth;
        Update(mode, 0.02f);
        EXPECT_EQ(mode->state, c.after);
        game->SetGame(nullptr);
        DestroyGame();
    }
}

TEST_F(VurnGame, AWonLevelAfterItsFadeEntersItsScoreAndMovesOnOnce)
{
    const struct {
        int32_t level;
        int32_t count;
        int32_t next;
    } cases[] = {{0, 3, 1}, {2, 3, 3}, {1, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " of " << c.count);
        std::vector<fixtures::LanguageEntries> levels(static_cast<size_t>(c.count), CabLevel());
        StartLevels(levels);
        hooks.entries.clear();
        hooks.saves = 0;
        hooks.resumeFlags.clear();
        dcGetConfig().currentLevel = c.level;
        dcGetConfig().highestLevel = c.level;
        dcVurnGame* mode = Load<dcVurnGame>();
        Confirm(mode);
        mode->GetCab()->cash = 450;
        mode->timeLeft = 0.01f;
        Update(mode, 0.1f);
        ASSERT_EQ(mode->state, dcVurnGame::kSuccess);
        // Nothing before the 3 s fade is full.
        for (int32_t i = 0; i < 29; ++i)
            Update(mode, 0.1f);
        EXPECT_TRUE(hooks.entries.empty());
        EXPECT_EQ(dcGetConfig().currentLevel, c.level);
        // Then once, however long the game layer stays.
        for (int32_t i = 0; i < 30; ++i)
            Update(mode, 0.1f);
        ASSERT_EQ(hooks.entries.size(), 1u);
        const dcHighScoreEntry& e = hooks.entries[0];
        EXPECT_EQ(Str(e.carName), "DEMO");
        EXPECT_EQ(Str(e.playerName), "");
        EXPECT_EQ(e.level, c.level + 1);
        EXPECT_EQ(e.cash, 450);
        EXPECT_FLOAT_EQ(e.ratio, 4.5f);
        EXPECT_EQ(dcGetConfig().currentLevel, c.next);
        EXPECT_EQ(dcGetConfig().highestLevel, c.next);
        EXPECT_EQ(hooks.saves, 1);
        EXPECT_EQ(hooks.resumeFlags, std::vector<int32_t>{0});
        game->SetGame(nullptr);
        DestroyGame();
        dcGetEngine()->Shutdown();
        started = false;
    }
}

TEST_F(VurnGame, ALostLevelGoesBackToTheMainMenuAfterItsFade)
{
    dcVurnGame* mode = Play();
    mode->GetCab()->health = 0.0f;
    Update(mode, 0.1f);
    ASSERT_EQ(mode->state, dcVurnGame::kFailure);
    for (int32_t i = 0; i < 29; ++i)
        Update(mode, 0.1f);
    EXPECT_EQ(dcGetEngine()->GetActiveMLP(), game.get());
    for (int32_t i = 0; i < 5; ++i)
        Update(mode, 0.1f);
    EXPECT_EQ(dcGetEngine()->GetActiveMLP(), &hooks.menu);
    EXPECT_EQ(hooks.resumeFlags, std::vector<int32_t>{0});
    EXPECT_TRUE(hooks.entries.empty());
    EXPECT_EQ(dcGetConfig().currentLevel, 0);
}

TEST_F(VurnGame, RecoveryPutsTheCabOnTheNearestRoadOrLeavesItWithoutRoads)
{
    dcVurnGame* mode = Play();
    dcVurn_S* cab = mode->GetCab();
    const dcVector3 off = {130.0f, 0.0f, 260.0f};
    cab->MoveTo(off);
    const int32_t nearest = dcGetRoadGraph().FindNearestNode(cab->GetPosition(), false, false);
    ASSERT_GE(nearest, 0);
    const dcVector3 node = Road(nearest);
    Input(mode, {vurntest::kActionKey});
    EXPECT_TRUE(SameXZ(cab->GetPosition(), node)) << "on the nearest road node";
    EXPECT_NEAR(cab->GetPosition().y, node.y + Lift(cab->GetCarType()), 0.5f);

    // A city without roads: the cab stays where it is.
    cab->MoveTo(off);
    const dcVector3 before = cab->GetPosition();
    const vurntest::WithoutRoads noRoads;
    Input(mode, {vurntest::kActionKey});
    EXPECT_TRUE(SameXZ(cab->GetPosition(), before, 0.01f));
}

// A traffic car stopped by a knock on the nearest road node still stands
// there: the cab put back on the road goes to a free node, not into it.
TEST_F(VurnGame, RecoveryPassesOverANodeWhereAKnockedTrafficCarStands)
{
    dcVurnGame* mode = Play();
    dcVurn_S* cab = mode->GetCab();
    cab->MoveTo({130.0f, 0.0f, 260.0f});
    dcNodeGraph& roads = dcGetRoadGraph();
    dcGraphNode* node = roads.Node(roads.FindNearestNode(cab->GetPosition(), false, false));
    // The cab's own type stands in for the traffic's (a truck would shrug
    // off the knock).
    dcCarType* type = cab->GetCarType();
    dcScene* scene = game->GetScene();
    ASSERT_TRUE(node && type && scene);
    auto stopped = std::make_unique<dcTrafficCar_S>(type);
    stopped->Place(node, 1, static_cast<int32_t>(scene->NextId()), scene);
    dcSendDamage(stopped.get(), dcDamageMessage{nullptr, nullptr, 1.0f, dcDamageMessage::kImpact, 0});
    ASSERT_EQ(stopped->state, dcTrafficCar::kHit);
    stopped->SetPosition(node->position);
    // Where the cab would stand without the search: on the node itself.
    cab->MoveTo(node->position + dcVector3{0.0f, Lift(type), 0.0f});

    ASSERT_TRUE(dcPhysicsCollideGeoms(nullptr, cab->GetChassisGeometry(), stopped->GetChassis()))
        << "the two boxes meet where the cab would stand";

    Input(mode, {vurntest::kActionKey});
    const dcVector3 d = cab->GetPosition() - stopped->GetPosition();
    EXPECT_GT(std::sqrt(d.x * d.x + d.z * d.z), 20.0f) << "off the node the car stands on";
    EXPECT_FALSE(dcPhysicsCollideGeoms(nullptr, cab->GetChassisGeometry(), stopped->GetChassis()))
        << "the cab stands clear of the stopped car";
    stopped.reset();
}

TEST_F(VurnGame, WithoutRoadsTheCabsBeyondTheSpawnPlacesStandAtTheOrigin)
{
    const vurntest::WithoutRoads noRoads;
    KeepFirstLocator("SPAWN_1");
    StartLevels({CabLevel()});
    dcVurnGame* mode = Load<dcVurnGame>();
    ASSERT_EQ(mode->Choice().Count(), 3);
    int32_t atOrigin = 0;
    for (const dcVector3& p : Places(mode->Choice()))
        atOrigin += SameXZ(p, {0.0f, 0.0f, 0.0f}, 20.0f) ? 1 : 0;
    EXPECT_EQ(atOrigin, 2) << "one cab at SPAWN_1, the other two where no road is";
}

TEST_F(VurnGame, NoFareTypeMeansNoFaresAndNoCarTypeFailsTheLevel)
{
    StartLevels({CabLevel()});
    // Only the special passengers' types are left.
    auto& types = dcPedTypes();
    types.erase(std::remove_if(types.begin(), types.end(),
                               [](const auto& t) { return Str(t->name).rfind("SP", 0) != 0; }),
                types.end());
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(dcVurnGame::FareTypes().empty());
    dcVurnGame* mode = Load<dcVurnGame>();
    EXPECT_TRUE(mode->Fares().empty());
    Confirm(mode);
    ASSERT_EQ(mode->state, dcVurnGame::kPlaying);
    Update(mode, 0.1f);
    EXPECT_EQ(mode->state, dcVurnGame::kPlaying);
    game->SetGame(nullptr);
    DestroyGame();

    // No car type at all: nothing to choose, the level is lost at once.
    dcPlayerCarTypes().clear();
    auto* bare = new dcVurnGame;
    owned.reset(bare);
    game->SetGame(bare);
    bare->BeginLevel();
    EXPECT_EQ(bare->Choice().Count(), 0);
    EXPECT_EQ(bare->state, dcVurnGame::kFailure);
    Input(bare, {vurntest::kReturn});
    EXPECT_EQ(bare->state, dcVurnGame::kFailure);
}

TEST_F(VurnGame, FaresWaitInTheRingRoundThePlayer)
{
    dcVurnGame* mode = Play();
    Update(mode, 0.01f);
    const dcVector3 at = mode->localPlayer->GetPosition();
    int32_t placed = 0;
    for (const auto& fare : mode->Fares()) {
        if (!fare->GetScene())
            continue;
        ++placed;
        dcVector3 d = fare->GetPosition() - at;
        d.y = 0.0f;
        // On its way from a node of the ring toward a neighbour (the city's
        // pavement nodes stand 200 units apart).
        EXPECT_GT(d.Length(), 1500.0f - 200.0f);
        EXPECT_LT(d.Length(), 2000.0f + 200.0f);
        EXPECT_NE(fare->GetDestination(), nullptr);
    }
    EXPECT_EQ(placed, dcVurnGame::kFares);
}

// A fare left behind goes out of the scene and, with no pavement round the
// player then, stays out; once the player is back near where it was, it is
// placed again: it counts by its membership of the scene, not by the id it
// kept.
TEST_F(VurnGame, AFareTakenOutIsPlacedAgainWhenThePlayerComesBack)
{
    dcVurnGame* mode = Play();
    Update(mode, 0.01f);
    dcVurn_S* cab = mode->GetCab();
    ASSERT_NE(cab, nullptr);
    dcVector3 home;
    cab->GetPosition(home);
    cab->MoveTo(home + dcVector3{100000.0f, 0.0f, 0.0f});
    Update(mode, 0.01f);
    for (const auto& fare : mode->Fares())
        ASSERT_EQ(fare->GetScene(), nullptr) << "far from every fare and every pavement";
    cab->MoveTo(home);
    Update(mode, 0.01f);
    int32_t placed = 0;
    for (const auto& fare : mode->Fares())
        placed += fare->GetScene() == Scene() ? 1 : 0;
    EXPECT_EQ(placed, dcVurnGame::kFares);
}

// Nothing but the game's own drawing sets the mini-map's guide, in every
// frame it draws: an empty cab is led to the nearest fare waiting, a cab
// with a fare on board to the fare's drop point. A frame it does not draw
// leaves the plain border.
TEST_F(VurnGame, TheWayLeadsToTheNearestFareThenToTheRidersDropPoint)
{
    dcVurnGame* mode = Play();
    Update(mode, 0.01f);
    gametest::EngineFrames frames(game.get());
    frames.Frame(14);
    dcVurn_S* cab = mode->GetCab();
    ASSERT_NE(cab, nullptr);
    const dcVector3 at = mode->localPlayer->GetPosition();
    dcVurnPed* nearest = nullptr;
    for (const auto& fare : mode->Fares())
        if (fare->GetScene() && (!nearest || (fare->GetPosition() - at).LengthSq() <
                                                 (nearest->GetPosition() - at).LengthSq()))
            nearest = fare.get();
    ASSERT_NE(nearest, nullptr);
    ASSERT_NE(nearest->GetDestination(), nullptr);
    auto draw = [&] {
        dcRenderParams render{&mode->GetCamera(), 29, dcPassBit(29)};
        mode->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
    };
    auto guided = [&](const dcVector3& goal) {
        return mode->guideFrame == dcGetEngine()->GetFrameCount() && mode->guideTarget[0] == goal.x &&
               mode->guideTarget[1] == goal.y && mode->guideTarget[2] == goal.z;
    };
    ASSERT_GT(dcGetEngine()->GetFrameCount(), 0);
    EXPECT_FALSE(guided(nearest->GetPosition()));
    draw();
    EXPECT_TRUE(guided(nearest->GetPosition())) << "to the fare waiting";
    frames.Frame(14);
    EXPECT_NE(mode->guideFrame, dcGetEngine()->GetFrameCount()) << "not drawn: the plain border";

    dcVurnPed* self = nearest;
    cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
    ASSERT_EQ(cab->GetPassenger(), nearest);
    draw();
    EXPECT_TRUE(guided(nearest->GetDestination()->GetPosition())) << "to the rider's drop point";

    // Out again unpaid beside the cab, and another fare knocked down: the
    // one walks on without a drop point, the other lies there; neither
    // shows on the map nor takes a cab, and the way leads past both to the
    // nearest fare still waiting.
    nearest->LeaveCab(false);
    ASSERT_EQ(cab->GetPassenger(), nullptr);
    ASSERT_NE(nearest->GetScene(), nullptr);
    dcVurnPed* down = nullptr;
    for (const auto& fare : mode->Fares())
        if (fare.get() != nearest && fare->GetScene() &&
            (!down || (fare->GetPosition() - at).LengthSq() < (down->GetPosition() - at).LengthSq()))
            down = fare.get();
    ASSERT_NE(down, nullptr);
    down->health = 0.0f;
    dcVurnPed* waiting = nullptr;
    for (const auto& fare : mode->Fares())
        if (fare.get() != nearest && fare.get() != down && fare->GetScene() &&
            (!waiting || (fare->GetPosition() - at).LengthSq() < (waiting->GetPosition() - at).LengthSq()))
            waiting = fare.get();
    ASSERT_NE(waiting, nullptr);
    frames.Frame(1);
    draw();
    EXPECT_FALSE(guided(nearest->GetPosition())) << "not to the ex-passenger";
    EXPECT_FALSE(guided(down->GetPosition())) << "not to a fare knocked down";
    EXPECT_TRUE(guided(waiting->GetPosition())) << "to the nearest fare waiting";
}

TEST_F(VurnGame, TheChoiceTextsAndTheEndScreensSayWhatTheyShould)
{
    StartLevels({CabLevel()});
    dcVurnGame* mode = Load<dcVurnGame>();
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    struct Line {
        std::string text;
        float y;
    };
    auto lines = [](const std::vector<dcHudItem>& items) {
        std::vector<Line> out;
        for (const dcHudItem& item : items)
            if (item.kind == dcHudItem::kText)
                out.push_back({Str(item.text), item.at.y});
        return out;
    };
    // Several cabs: the title and the hint; one cab: the one line.
    std::vector<dcHudItem> items;
    mode->Choice().BuildTexts(items);
    std::vector<Line> several = lines(items);
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].text, Str(*dcGetEngine()->GetText(66001)));
    EXPECT_FLOAT_EQ(several[0].y, h - 124.0f);
    EXPECT_EQ(several[1].text, Str(*dcGetEngine()->GetText(66002)));
    EXPECT_FLOAT_EQ(several[1].y, h - 50.0f);
    // The cabs go before their types; then the level again with one type.
    mode->Choice().Clear();
    Scene()->FlushDeletions();
    dcPlayerCarTypes().resize(1);
    mode->BeginLevel();
    ASSERT_EQ(mode->Choice().Count(), 1);
    items.clear();
    mode->Choice().BuildTexts(items);
    std::vector<Line> one = lines(items);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, Str(*dcGetEngine()->GetText(66000)));

    const struct {
        bool won;
        const char* text;
    } ends[] = {{true, "WON"}, {false, "LOST"}};
    for (const auto& e : ends) {
        mode->End().fade = 0.4f;
        items.clear();
        mode->End().BuildScreen(e.won, items);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].kind, dcHudItem::kRect);
        EXPECT_FLOAT_EQ(items[0].colour.a, 0.4f);
        EXPECT_EQ(Str(items[1].text), e.text);
        EXPECT_FLOAT_EQ(items[1].at.y, h * 0.5f - 64.0f);
    }
}

} // namespace
