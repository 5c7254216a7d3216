// The cars' particles from the shared makers: the damage-stage puff, the
// smoke of a hit, the sparks of a chassis contact, a damaged or burning
// car's engine smoke and fire, and the halos of the car lights through the
// one car-light renderer of the run. The cars reach them through their
// service hooks, which point here while a set of makers is installed.
#pragma once

#include "game/effects/dcParticleMakers.h"

struct dcCarParticleMakers {
    SmokeMaker* smoke = nullptr;
    FireMaker* fire = nullptr;
    SparkMaker* sparks = nullptr;
    dcParticleRenderer* lights = nullptr;
};

// Installs the car hooks over these makers; null makers (or a call with
// all null) leave the hooks unset, so the cars emit nothing.
void dcInstallCarParticles(const dcCarParticleMakers& makers);
