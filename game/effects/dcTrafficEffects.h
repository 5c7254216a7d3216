// The traffic cars' effects from the effects and weapons folders: fire and
// smoke from the shared makers, their halos through the one car-light
// renderer and a destroyed car's explosion. The traffic cars reach them
// through their service hooks, which point here while a set is installed.
#pragma once

#include "game/effects/dcCarParticles.h"

// Installs the traffic hooks over these makers; null makers leave their
// hooks unset. The explosion hook is installed with them and taken away
// with the last of them.
void dcInstallTrafficEffects(const dcCarParticleMakers& makers);
