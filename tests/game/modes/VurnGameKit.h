// What the single-player games' tests share: the demo city with its car and
// pedestrian types, the engine started on a language table of the test's
// own levels with keys the test presses, the game layer as the active
// screen, front-end hooks that write down what they were asked, and the
// steps of a game: input, update, the car choice confirmed.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnCarChoice.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcGameServices.h"
#include "game/services/dcKeyBindings.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/LevelTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vurntest {

using gametest::S;

constexpr dcInputCode kLeft = 203;
constexpr dcInputCode kRight = 205;
constexpr dcInputCode kReturn = 28;
constexpr dcInputCode kActionKey = 30;
constexpr dcInputCode kEjectKey = 18;

// What the front end's hooks were asked.
struct Hooks {
    std::vector<dcHighScoreEntry> entries;
    int32_t saves = 0;
    std::vector<int32_t> resumeFlags;
    MLP menu;
};
inline Hooks* g_hooks = nullptr;

inline std::string Str(const dcString& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

// The city without roads while it lives. The nodes are kept aside rather
// than freed: the traffic lamps and the links still point into them, and
// the game's reset turns the lamps red.
class WithoutRoads {
public:
    WithoutRoads() { m_kept.swap(dcGetRoadGraph().Nodes()); }
    ~WithoutRoads() { m_kept.swap(dcGetRoadGraph().Nodes()); }
    WithoutRoads(const WithoutRoads&) = delete;
    WithoutRoads& operator=(const WithoutRoads&) = delete;

private:
    std::vector<dcGraphNode> m_kept;
};

class VurnGameTest : public gametest::DemoCityTest {
protected:
    // Keeps the first of the city's locators of the name given and drops
    // the rest: a test of the spawn rules counts the places it expects.
    void KeepFirstLocator(const std::string& name)
    {
        auto& all = World().Locators();
        bool kept = false;
        for (auto it = all.begin(); it != all.end();) {
            if (Str(it->name) != name) {
                ++it;
            } else if (!kept) {
                kept = true;
                ++it;
            } else {
                it = all.erase(it);
            }
        }
    }
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        std::srand(7);
        dcFreePedTypes();
        dcLoadPedTypes();
        // Two more cabs to choose from, of the demo car.
        for (int32_t i = 0; i < 2; ++i)
            dcPlayerCarTypes().push_back(dcCarType::Make(S("DEMO")));
        KeyAction.code1 = kActionKey;
        KeyEjectPassenger.code1 = kEjectKey;
        dcSetInputDevice(&keys);
        g_hooks = &hooks;
        hooks.menu.SetName("Menu");
        dcFrontEndHooks& h = dcGetFrontEndHooks();
        saved = h;
        h.getMainMenu = []() -> MLP* { return &g_hooks->menu; };
        h.setResumeItem = [](uint8_t flag) { g_hooks->resumeFlags.push_back(flag); };
        h.saveConfig = [] { ++g_hooks->saves; };
        h.showHighScores = [](const dcHighScoreEntry& e) { g_hooks->entries.push_back(e); };
    }
    void TearDown() override
    {
        if (game)
            game->SetGame(nullptr);
        DestroyGame();
        dcGetFrontEndHooks() = saved;
        g_hooks = nullptr;
        KeyAction.code1 = dcInputNone;
        KeyEjectPassenger.code1 = dcInputNone;
        if (started)
            dcGetEngine()->Shutdown();
        dcSetInputDevice(nullptr);
        dcFreePedTypes();
        dcGetConfig() = dcConfig();
        DemoCityTest::TearDown();
    }

    // The levels' language table ("Levels"), the engine started on it with
    // the test's keys and the game layer active. Every level gets entries
    // {n, text}; the level count is the number of levels given.
    void StartLevels(const std::vector<fixtures::LanguageEntries>& levels, int32_t count = -1)
    {
        fixtures::LanguageEntries texts = {{16384, "WON"}, {16385, "LOST"}};
        for (size_t l = 0; l < levels.size(); ++l)
            fixtures::AddLevelTexts(texts, static_cast<int32_t>(l), levels[l]);
        fixtures::AddLevelCount(texts, count < 0 ? static_cast<int32_t>(levels.size()) : count);
        ASSERT_TRUE(dir.Write("Misc\\Levels.DCL", fixtures::MakeDcl(texts)));
        dcGetEngine()->Init(1);
        dcGetEngine()->Start(nullptr, nullptr, &keys, S("Levels"));
        started = true;
        ASSERT_TRUE(dcGetEngine()->SelectLanguageByName(S("Levels")));
        dcGetEngine()->SetMLP(game.get(), false);
    }

    // The engine started on the demo's own language table.
    void StartDemoTexts()
    {
        dcGetEngine()->Init(1);
        dcGetEngine()->Start(nullptr, nullptr, &keys, S("English"));
        started = true;
        dcGetEngine()->SetMLP(game.get(), false);
    }

    // The game mode made as the load screen makes it, and loaded.
    template <typename T> T* Load()
    {
        auto* mode = new T;
        owned.reset(mode);
        game->SetGame(mode);
        mode->OnLoaded();
        return mode;
    }
    // The game's end as the program has it: the layer's reset takes what
    // lives only in the game scene (the music maker, cars, drivers), then
    // the game mode goes.
    void DestroyGame()
    {
        if (game)
            game->Reset();
        owned.reset();
        if (Scene())
            Scene()->FlushDeletions();
    }

    // One world step of input with the keys pressed (and held) in it.
    void Input(dcEntity* mode, std::vector<dcInputCode> codes = {})
    {
        for (dcInputCode c : codes)
            keys.Press(c);
        mode->HandleMessage(dcMsgUserInput, nullptr, 0, 0);
        for (dcInputCode c : codes)
            keys.Release(c);
        keys.EndStep();
    }
    void Update(dcEntity* mode, float dt)
    {
        mode->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        Scene()->FlushDeletions();
    }
    // The chosen cab taken with Return.
    void Confirm(dcEntity* mode) { Input(mode, {kReturn}); }

    // The candidates' places, in candidate order.
    static std::vector<dcVector3> Places(const dcVurnCarChoice& choice)
    {
        std::vector<dcVector3> at;
        for (int32_t i = 0; i < choice.Count(); ++i)
            if (dcVurn_S* cab = choice.Candidate(i))
                at.push_back(cab->GetPosition());
        return at;
    }
    static bool SameXZ(const dcVector3& a, const dcVector3& b, float tolerance = 0.5f)
    {
        return std::abs(a.x - b.x) < tolerance && std::abs(a.z - b.z) < tolerance;
    }
    // The height a placed car's chassis stands above the place it is put at.
    static float Lift(const dcCarType* type)
    {
        return std::abs(type->wheelPos[0].y) + std::abs(type->collisionBox.centre.y) + type->wheelRadius[0];
    }

    fixtures::KeyDevice keys;
    Hooks hooks;
    dcFrontEndHooks saved;
    bool started = false;
    std::unique_ptr<dcEntity> owned;
};

} // namespace vurntest
