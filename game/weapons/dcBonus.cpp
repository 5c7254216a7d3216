/*
 * Defines the pick-up entity classes and makes the one that a kind letter asks for.
 */
#include "game/weapons/dcBonus.h"

DC_DEFINE_ENTITY(dcRepairBonus, dcEntity)
DC_DEFINE_ENTITY(dcGravityBonus, dcEntity)
DC_DEFINE_ENTITY(dcCashBonus, dcEntity)
DC_DEFINE_ENTITY(dcBrakeBonus, dcEntity)
DC_DEFINE_ENTITY(dcJumpBonus, dcEntity)
DC_DEFINE_ENTITY(dcBoostBonus, dcEntity)
DC_DEFINE_ENTITY(dcFatBonus, dcEntity)
DC_DEFINE_ENTITY(dcRocketBonus, dcEntity)
DC_DEFINE_ENTITY(dcRockBonus, dcEntity)

dcBonus* dcCreateBonus(char kind, dcDynamicObject* stand)
{
    // The default case means the result is never null: 'G', 'H' or a lower-case 'a' gives a rock.
    // The new object is not kept or added to a scene here; that is left to the caller.
    switch (kind) {
    case 'A': return new dcRepairBonus(stand);
    case 'B': return new dcGravityBonus(stand);
    case 'C': return new dcCashBonus(stand);
    case 'D': return new dcBrakeBonus(stand);
    case 'E': return new dcJumpBonus(stand);
    case 'F': return new dcBoostBonus(stand);
    case 'I': return new dcFatBonus(stand);
    case 'J': return new dcRocketBonus(stand);
    default: return new dcRockBonus(stand);
    }
}
