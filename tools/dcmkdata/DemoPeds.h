// The demo pedestrians: the walker's further clips and cries, walkers of the
// same figure in other clothes, a standing type "HOOKER_A" of the same
// figure with its two show clips, and the pedestrian shadow's texture and
// shader.
#pragma once

#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/ZipWriter.h"

#include <string>
#include <vector>

// The walker is made 1.8 units tall with its feet at the origin; the city
// draws pedestrians 1.4 times their model size with the model origin 14 units
// above the foot point. Scaled by 7 and lowered by 10, the figure stands
// 12.6 model units (about 17.6 world units, a person's height beside the
// cars) tall with its soles on the ground.
constexpr float kDemoWalkerScale = 7.0f;
constexpr float kDemoWalkerLift[3] = {0.0f, -10.0f, 0.0f};

// The fare's coin is drawn 20 units above its feet (the game's lift); the
// coin's model stands this much higher still, clear of the walker's head.
constexpr float kDemoCoinRise = 6.0f;

// The walker's body, walk and idle at the city's scale.
fixtures::DcmModel dcDemoWalkerBody();
fixtures::DcaClip dcDemoWalkClip();
fixtures::DcaClip dcDemoIdleClip();
// Sitting down where it stands, the last key held: a passenger's pose on
// the cab's back seat.
fixtures::DcaClip dcDemoSitClip();

// The folders of the walkers that wander the streets and take cabs, each
// dressed its own way, "Pedestrians/Walker/" first.
std::vector<std::string> dcDemoWalkerFolders();

// Appends the members; the walker's body and skeleton must be among them.
void dcAppendDemoPeds(std::vector<fixtures::ZipMember>& members);
