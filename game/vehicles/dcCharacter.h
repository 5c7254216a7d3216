// A player's figure on foot. As yet it is a position in the game scene that
// TELEPORT can set; walking, its model and its answers come with the
// population.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "game/world/dcWorldCharacter.h"

class dcCharacter : public dcEntity, public dcWorldCharacter {
    DC_DECLARE_ENTITY(dcCharacter);

public:
    dcCharacter() = default;
    ~dcCharacter() override = default;

    void SetPosition(const dcVector3& position) override { m_position = position; }
    const dcVector3& GetPosition() const { return m_position; }

private:
    dcVector3 m_position = {0.0f, 0.0f, 0.0f};
};
