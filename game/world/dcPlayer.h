// One participant of a game: its car's entity id, its on-foot figure's
// entity id (0 for none) and whether it sits in its car. The car and the
// figure are looked up by id in the game scene every time, so a player
// never holds a pointer to an entity that has gone. Drivers and scripts put
// players into the game scene, where scripts find them by id.
#pragma once

#include "engine/core/dcEntity.h"

#include <cstdint>

class dcWorldCar;

class dcPlayer : public dcEntity {
    DC_DECLARE_ENTITY(dcPlayer);

public:
    dcPlayer() = default;
    // A game mode whose local player this was forgets it.
    ~dcPlayer() override;

    void SetCarId(int32_t id) { m_carId = id; }
    void SetCharacterId(int32_t id) { m_characterId = id; }
    int32_t GetCarId() const { return m_carId; }
    int32_t GetCharacterId() const { return m_characterId; }

    // Null when the id is 0, when there is no game scene or when no entity
    // of the scene has the id (or it is no car).
    dcWorldCar* GetCar() const;
    // The on-foot figure, looked up the same way.
    dcEntity* GetCharacter() const;

    // Nonzero while the player drives its car.
    uint8_t inCar = 0;

private:
    int32_t m_carId = 0;
    int32_t m_characterId = 0;
};
