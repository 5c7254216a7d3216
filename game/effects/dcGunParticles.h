// Fills the guns' effect hooks for a running game layer: smoke puffs from
// its first smoke maker and a particle renderer of the flames' own (10,000
// quads, "dcParticle_Add.DCS", "Fire.DCT") under its world. Emptied again
// when the layer's effects go.
#pragma once

class SmokeMaker;
class Video;
class dcWorld;

void dcInstallGunParticles(SmokeMaker* smoke, Video* video, dcWorld* world);
void dcRemoveGunParticles();
