#include "game/modes/dcGame.h"

DC_DEFINE_ENTITY(dcGame, dcEntity)

dcGame::dcGame() = default;

dcGame::~dcGame() = default;
