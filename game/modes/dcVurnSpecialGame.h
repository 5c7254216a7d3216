// The special-passenger level: one named passenger waits at its place in
// the city and must be driven to its one destination before the clock runs
// out. It never gives up and its fare is the level's cash target, so the
// drop-off wins the level; the clock or a wrecked cab loses it. The car
// choice, the cab, the dashboard and the end of the level are the cab
// game's. The load screen makes it for the level type "SPECIALPED".
#pragma once

#include "game/modes/dcVurnBaseGame.h"
#include "game/modes/dcVurnCarChoice.h"

#include <cstdint>
#include <memory>

class dcVurnDropPoint;
class dcVurnPed;

class dcVurnSpecialGame : public dcVurnBaseGame {
    DC_DECLARE_ENTITY(dcVurnSpecialGame);

public:
    enum State : int32_t {
        kChooseCar = kVurnChooseCar,
        kPlaying = kVurnPlaying,
        kFailure = kVurnFailure,
        kSuccess = kVurnSuccess
    };

    dcVurnSpecialGame();
    ~dcVurnSpecialGame() override;

    // The base's, then the car types and the level.
    void OnLoaded() override;
    // The clock, the target, the passenger at its place with its
    // destination, and the cabs at its spawn places.
    void BeginLevel() override;
    // The car choice; recovery while playing.
    void OnUserInput(void*) override;
    // The clock and the end of the level.
    void OnUpdate(float* dt) override;
    // The dashboard and the guide arrow (to the passenger while it waits),
    // the choice texts, the end screens.
    void OnRender(void* params);

    State GetState() const { return static_cast<State>(state); }
    dcVurnPed* GetPassenger() const { return m_passenger.get(); }
    dcVurnDropPoint* GetDestination() const { return m_destination.get(); }
    dcVurnCarChoice& Choice() { return m_choice; }
    dcVurnLevelEnd& End() { return m_end; }

    int32_t state = kChooseCar;

private:
    // The destination first: the passenger going away takes it out of the
    // scene.
    std::unique_ptr<dcVurnDropPoint> m_destination;
    std::unique_ptr<dcVurnPed> m_passenger;
    dcVurnCarChoice m_choice;
    dcVurnLevelEnd m_end;
};
