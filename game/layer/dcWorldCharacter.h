// What the game commands use of a player's on-foot figure: the figures (a
// higher folder) implement it, and TELEPORT places one through it.
#pragma once

#include "engine/core/dcVector.h"

class dcWorldCharacter {
public:
    virtual ~dcWorldCharacter() = default;

    virtual void SetPosition(const dcVector3& position) = 0;
};
