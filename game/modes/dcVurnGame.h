// The timed fare mission of the single-player game: the player chooses one
// of the cabs parked at the level's spawn places, then, while the clock
// runs down, ten fare passengers wait on the pavements around the cab, ride
// to the level's drop points and pay. When the clock runs out the level is
// won if the cash has reached the level's target, and lost otherwise or at
// once when the cab is wrecked. The load screen makes it for every level
// that is not a special passenger's.
#pragma once

#include "game/modes/dcVurnBaseGame.h"
#include "game/modes/dcVurnCarChoice.h"

#include <cstdint>
#include <memory>
#include <vector>

struct dcPedType;
class dcVurnDropPoint;
class dcVurnPed;

class dcVurnGame : public dcVurnBaseGame {
    DC_DECLARE_ENTITY(dcVurnGame);

public:
    enum State : int32_t {
        kChooseCar = kVurnChooseCar,
        kPlaying = kVurnPlaying,
        kFailure = kVurnFailure,
        kSuccess = kVurnSuccess
    };
    static constexpr int32_t kFares = 10;
    // A waiting passenger farther than this from the player (squared) is
    // placed anew in the ring between the two radii (squared).
    static constexpr float kFarAway = 4000000.0f;
    static constexpr float kRingInner = 2250000.0f;

    dcVurnGame();
    ~dcVurnGame() override;

    // The base's, then the car types and the level.
    void OnLoaded() override;
    // The level: clock, target, passengers, drop points and the cabs to
    // choose from at the spawn places of the level's briefing number.
    void BeginLevel() override;
    // The car choice; recovery and ejection while playing.
    void OnUserInput(void*) override;
    // The clock, the passengers and the end of the level.
    void OnUpdate(float* dt) override;
    // The dashboard and guide arrow, the choice texts, the end screens.
    void OnRender(void* params);
    // Where the arrow and the mini-map lead: the riding passenger's drop
    // point, else the nearest fare waiting in the scene; false for nowhere.
    bool GuideGoal(dcVector3& goal) const;

    // The pedestrian types the fares are drawn from: none named "SP...".
    static std::vector<dcPedType*> FareTypes();

    State GetState() const { return static_cast<State>(state); }
    const std::vector<std::unique_ptr<dcVurnPed>>& Fares() const { return m_fares; }
    const std::vector<std::unique_ptr<dcVurnDropPoint>>& DropPoints() const { return m_dropPoints; }
    dcVurnCarChoice& Choice() { return m_choice; }
    dcVurnLevelEnd& End() { return m_end; }

    int32_t state = kChooseCar;

private:
    void LookAfterFares();

    // Drop points first: a passenger going away takes its destination out
    // of the scene.
    std::vector<std::unique_ptr<dcVurnDropPoint>> m_dropPoints;
    std::vector<std::unique_ptr<dcVurnPed>> m_fares;
    dcVurnCarChoice m_choice;
    dcVurnLevelEnd m_end;
};
