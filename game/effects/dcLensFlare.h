// The sun's lens flare: an entity of the game scene whose direction the game
// layer writes at the end of each frame's last render pass. As yet it keeps
// the direction and draws nothing.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"

class dcLensFlare : public dcEntity {
    DC_DECLARE_ENTITY(dcLensFlare);

public:
    dcLensFlare() = default;

    // The unit vector the sun lies along.
    dcVector3 direction = {0.0f, 0.0f, -1.0f};
};
