#include "game/vehicles/dcCharacter.h"

DC_DEFINE_ENTITY(dcCharacter, dcEntity)
