/*
 * Keeps the one shared edit state, built on first use.
 */
#include "game/world/dcGameCommands.h"

dcGameEditState& dcGetGameEdit()
{
    static dcGameEditState state;
    return state;
}

void dcRegisterGameCommands(MLP&) {}
