#include "game/effects/dcLensFlare.h"

DC_DEFINE_ENTITY(dcLensFlare, dcEntity)
