// The driving HUD's pictures, the mini-map of the demo city with its
// shaders, the guidance arrow's model, and the script nodes that give the
// player a car to drive at "SPAWN_1".
#pragma once

#include "tools/fixtures/ScriptDumpWriter.h"
#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <vector>

// The guide arrow's measures along its heading (+z, the model's units): the
// tail of its shaft, the base of its head and its point; the head's half
// width at its base; the head's and the shaft's colours.
constexpr float kDemoArrowTail = -12.0f;
constexpr float kDemoArrowHeadBase = 0.0f;
constexpr float kDemoArrowTip = 13.0f;
constexpr float kDemoArrowHeadHalf = 6.5f;
constexpr uint32_t kDemoArrowHeadColour = 0xFFFFD020u;
constexpr uint32_t kDemoArrowShaftColour = 0xFFE04010u;

// Where the player's car starts, and the locator's second point, which the
// car's +z axis turns toward. The demo car's front is its -z side, so the
// point lies behind it: it faces west, toward the junction, as its lane runs.
constexpr float kDemoSpawn[3] = {200.0f, 0.0f, 20.0f};
constexpr float kDemoSpawnLookAt[3] = {220.0f, 0.0f, 20.0f};
// Each of the demo's cabs has a spawn place of its own: the first and the
// others behind it in the same lane, each this much further east, so that
// the showroom's cabs stand together at the start rather than on roads
// across the city. Anna's level lines them up the same way from her cab.
constexpr int32_t kDemoSpawnRow = 3;
constexpr float kDemoSpawnRowStep = 110.0f;

void dcAppendDemoHud(std::vector<fixtures::ZipMember>& members);
// A start node that makes a DEMO car at the spawn point and a human driver
// for it, as a further root of the dump. The driver maker fires
// driverTargets with itself as the sender (it answers with the player);
// returns the driver maker's node.
int32_t dcAddDemoPlayerCar(fixtures::DumpFile& f, const std::vector<int32_t>& driverTargets = {});
