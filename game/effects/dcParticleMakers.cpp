#include "game/effects/dcParticleMakers.h"

DC_DEFINE_ENTITY(SmokeMaker, dcEntity)

SmokeMaker::SmokeMaker(const dcString& textureName) : textureName(textureName)
{
}

void dcParticleTally::Emit(const dcParticleRequest& request)
{
    ++count;
    if (request.shader == 0 || request.shader == 1)
        ++byShader[request.shader];
    if (request.colour[0] == 0.0f && request.colour[1] == 0.0f && request.colour[2] == 0.0f)
        ++dark;
    last = request;
}
