// The pick-ups: each stands on a "BONUS" prop of the world file (its seventh
// character names the kind) and is an entity of the game scene. As yet they
// keep their prop and draw nothing.
#pragma once

#include "engine/core/dcEntity.h"

class dcDynamicObject;

class dcBonus : public dcEntity {
public:
    explicit dcBonus(dcDynamicObject* stand) : m_stand(stand) {}

    dcDynamicObject* GetStand() const { return m_stand; }

private:
    dcDynamicObject* m_stand;
};

#define DC_BONUS_CLASS(Name)                                          \
    class Name : public dcBonus {                                     \
        DC_DECLARE_ENTITY(Name);                                      \
                                                                      \
    public:                                                           \
        explicit Name(dcDynamicObject* stand) : dcBonus(stand) {}     \
    }

DC_BONUS_CLASS(dcRepairBonus);
DC_BONUS_CLASS(dcGravityBonus);
DC_BONUS_CLASS(dcCashBonus);
DC_BONUS_CLASS(dcBrakeBonus);
DC_BONUS_CLASS(dcJumpBonus);
DC_BONUS_CLASS(dcBoostBonus);
DC_BONUS_CLASS(dcFatBonus);
DC_BONUS_CLASS(dcRocketBonus);
DC_BONUS_CLASS(dcRockBonus);

#undef DC_BONUS_CLASS

// The pick-up a kind letter makes: 'A' repair, 'B' gravity, 'C' cash, 'D'
// brake, 'E' jump, 'F' boost, 'I' fat, 'J' rocket, any other a rock.
dcBonus* dcCreateBonus(char kind, dcDynamicObject* stand);
