// The effects every car gets when it enters the scene (four skid-mark
// strips, one per wheel, two smoke trails for the back wheels, one speed
// trail per TRAIL node of its type) and the one car shadow all cars share.
// They are entities of the car's scene; the driving step feeds them.
#pragma once

#include <vector>

class dcCar;
class dcSkidMarks;
class dcSmokeTrail;
class dcSpeedTrail;

struct dcCarEffectSet {
    dcSkidMarks* skid[4] = {};
    dcSmokeTrail* smoke[2] = {};
    std::vector<dcSpeedTrail*> trails;
    // A ring went onto a trail since they were last closed: a slow car's
    // step closes them only then, rather than touching every trail of every
    // car each step. The trails of a set are fed only through the car
    // services.
    bool trailsFed = false;
};

// The car's effects while it is in a scene, else null.
dcCarEffectSet* dcGetCarEffects(const dcCar& car);

// Puts the shadow and effect makers, and the feeds of the skid marks and
// speed trails, into the car services where none is set.
void dcInstallCarEffects();
