#include "game/effects/dcParticleMakers.h"

DC_DEFINE_ENTITY(SmokeMaker, dcEntity)

SmokeMaker::SmokeMaker(const dcString& textureName) : textureName(textureName)
{
}
