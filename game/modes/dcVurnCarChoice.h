// What the three single-player games share: the choice among cabs parked at
// the level's spawn places (arrows to look from one to the next, the
// confirm key to take one and become its player), the road poses the cabs
// are put on and recovered to, the clock's ten-second warning, and the end
// of a timed level (the fade, the high-score table, the next level, or the
// main menu) with its screens.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <string>
#include <vector>

struct dcCarType;
class dcGame;
class dcVurnBaseGame;
class dcVurn_S;
struct dcHudItem;
struct dcRenderParams;

// Where a candidate cab stands.
struct dcVurnSpawn {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The turn that faces along the direction (a zero direction faces +z).
dcQuaternion dcVurnFacing(const dcVector3& direction);
// The road node nearest to the point, facing from a random neighbour of it
// toward it; false without a road node.
bool dcVurnNearestRoadPose(const dcVector3& point, dcVurnSpawn& pose);
// A random road node facing a random neighbour; false without a road node.
bool dcVurnRandomRoadPose(dcVurnSpawn& pose);
// The player car types whose upper-cased file name is one of the "_"
// separated names of the list, in type order; every player type when none
// is named.
std::vector<dcCarType*> dcVurnAllowedCarTypes(const dcString& list);
// The upper-cased text of a string.
std::string dcVurnUpper(const dcString& text);
// Text n of the configuration's current level (empty when there is none).
const dcString& dcVurnLevelText(int32_t n);

class dcVurnCarChoice {
public:
    // The candidates still standing go.
    ~dcVurnCarChoice();

    // One cab of each type, at a random remaining spawn place (taken out of
    // the list) while any remain, else on a random road node, else at the
    // world's origin; a random one chosen, the game camera following it.
    void Build(dcGame& game, const std::vector<dcCarType*>& types, std::vector<dcVurnSpawn> spawns);
    // One world step of the choice: Left and Right look at the previous and
    // next cab (wrapping round); the confirm key takes the chosen cab: the
    // others go, a player of it and its driver join the scene, the camera
    // follows from its first seat and the player is the game's local one.
    // True in the step the cab is taken.
    bool Step(dcGame& game);
    // Every candidate goes.
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(m_ids.size()); }
    int32_t Chosen() const { return m_chosen; }
    // Null for an index outside the list or a cab already gone.
    dcVurn_S* Candidate(int32_t index) const;
    // The texts under the cabs while the player chooses, centred above the
    // bottom edge: key 66000 for one cab, keys 66001 and 66002 for several.
    void BuildTexts(std::vector<dcHudItem>& items) const;

private:
    void Follow(dcGame& game) const;

    // Entity ids: a cab may leave the scene (a game reset) before the game.
    std::vector<int32_t> m_ids;
    int32_t m_chosen = 0;
};

// A playing step of a timed level's clock: the time left lowered by dt,
// with its warning. The cab while it is whole; null when it is wrecked or
// gone, which loses the level.
dcVurn_S* dcVurnClockStep(dcVurnBaseGame& game, float dt);
// The clock's warning: "10Seconds.wav" when the clock passes from above
// 10 s to below it, plain, at the effects volume. True when it played.
bool dcVurnClockWarning(float before, float after);

// The end of a timed single-player level after success (won) or failure.
class dcVurnLevelEnd {
public:
    // The fade to black over 3 s; once it is full and the game layer is the
    // active screen, once: a won level puts its result into the high-score
    // table (the car named by the cab's type, the cash per second of the
    // level's time limit), moves the current level on (at most to the level
    // count), raises the highest level, saves the configuration and takes
    // away the menu's resume item; a lost one goes back to the main menu.
    void Step(float dt, bool won, const dcVurn_S* cab);
    // The black screen of the fade and the text of key 16384 (won) or
    // 16385, centred 64 pixels above the screen's centre, in pass 31.
    void BuildScreen(bool won, std::vector<dcHudItem>& items) const;
    void Draw(const dcRenderParams* render, bool won) const;
    // A new level end: no fade, nothing done.
    void Reset();

    float fade = 0.0f;
    // The end's work was done (the game layer may stay active in a run
    // without the front end).
    bool done = false;
};

// The states of a timed level (the cab game and the special passenger).
enum dcVurnLevelState : int32_t { kVurnChooseCar = 0, kVurnPlaying = 1, kVurnFailure = 2, kVurnSuccess = 3 };

// The last part of a timed level's start: a cab of each allowed type of
// the level offered at the spawn places, the briefing shown, no end under
// way. The state to start in: the car choice, or failure at once (logged)
// when there is no car to offer.
int32_t dcVurnOfferCabs(dcVurnBaseGame& game, dcVurnCarChoice& choice, dcVurnLevelEnd& end,
                        const std::vector<dcVurnSpawn>& spawns);
// A timed level's input step: the car choice (then playing, the briefing
// hidden); while playing the base's keys and the recovery key. The cab
// while playing and out of the water, for the game's own keys.
dcVurn_S* dcVurnTimedInput(dcVurnBaseGame& game, int32_t& state, dcVurnCarChoice& choice, void* payload);
// The recovery key: the local player's cab on the road node nearest to it,
// raised by `lift`; with no road it stays where it is. Null, and nothing
// done, while the cab is in the water or there is none; else the cab.
dcVurn_S* dcVurnRecoveryInput(dcVurnBaseGame& game, float lift);
// A timed level's pictures: during the car choice the choice texts and
// the briefing; afterwards, while the cab's HUD is shown, the dashboard,
// the guide arrow and the mini-map's guide toward the goal (when there is
// one) and the end screen.
void dcVurnDrawTimedLevel(dcVurnBaseGame& game, const dcRenderParams* render, int32_t state,
                          const dcVurnCarChoice& choice, const dcVurnLevelEnd& end, const dcVector3* goal);

// Draws the items with the engine's sprite batcher.
void dcVurnDrawItems(const std::vector<dcHudItem>& items);
