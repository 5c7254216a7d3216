// What the guns ask of the effects that sit above them: a puff of the
// shared smoke, and the flames' own particle renderer. The effects fill it
// while the game layer runs and empty it when it goes; with nothing filled
// in the guns go on without those effects.
#pragma once

#include "engine/core/dcVector.h"

#include <vector>

class dcCamera;
class dcParticle;
class Texture;

struct dcGunEffects {
    // One puff of the first smoke maker (fading from alpha), none when the
    // maker is full.
    void (*smokePuff)(const dcVector3& position, const dcVector3& velocity, float alpha) = nullptr;
    // The flames' particles drawn through their own renderer this frame.
    void (*drawFlames)(dcCamera* camera, const std::vector<dcParticle*>& particles) = nullptr;
    // The flames' texture ("Fire.DCT"), none without a device.
    Texture* (*flameTexture)() = nullptr;
};

dcGunEffects& dcGetGunEffects();
