// Free driving: the player chooses a cab among one of every player car type
// parked on random roads and drives the city without clock, fares or
// target; a wrecked cab is mended at once and put back above the nearest
// road. The load screen makes it for game type 21.
#pragma once

#include "game/modes/dcVurnBaseGame.h"
#include "game/modes/dcVurnCarChoice.h"

#include <cstdint>

class dcVurnCruisingGame : public dcVurnBaseGame {
    DC_DECLARE_ENTITY(dcVurnCruisingGame);

public:
    enum State : int32_t { kChooseCar = 0, kDriving = 1 };
    // How far above the road node a recovered or mended cab is put.
    static constexpr float kDropHeight = 40.0f;

    dcVurnCruisingGame();
    ~dcVurnCruisingGame() override;

    // The base's, then the car types and the cabs to choose from.
    void OnLoaded() override;
    void BeginLevel() override;
    // The car choice, then the recovery key.
    void OnUserInput(void*) override;
    // A wreck is mended above the nearest road.
    void OnUpdate(float* dt) override;
    // The street name, the canal fade, the choice texts.
    void OnRender(void* params);

    State GetState() const { return state; }
    dcVurnCarChoice& Choice() { return m_choice; }

    State state = kChooseCar;

private:
    // The nearest road node's pose, raised; false without a road.
    bool DropPose(dcVurnSpawn& pose) const;

    dcVurnCarChoice m_choice;
};
