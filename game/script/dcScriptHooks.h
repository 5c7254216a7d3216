// What the script's action nodes use of the cars, drivers, pedestrians and
// game mode, which live in folders above the script: each of those folders
// installs its part here (the game mode installs them all before it loads a
// script). A node whose hook is missing makes nothing and logs a line.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcEntity;
class dcPlayer;
class dcScene;
struct dcPedType;

struct dcScriptHooks {
    // Cars and drivers.
    // The index of the player car type of that name, a random type's when
    // none has it; -1 (logged) when there are no player car types.
    int32_t (*carTypeIndex)(const dcString& name) = nullptr;
    // A simulating car of that player car type, put into the game scene at
    // the place with the velocity; null (logged) when it could not be.
    dcEntity* (*spawnCar)(int32_t typeIndex, const dcVector3& position, const dcQuaternion& orientation,
                          const dcVector3& velocity) = nullptr;
    void (*drawCarPreview)(int32_t typeIndex, const dcMatrix& world, int32_t pass) = nullptr;
    // The driver entity of a car, null when nobody drives it.
    dcEntity* (*carDriver)(dcEntity* car) = nullptr;
    // Takes the driver out of its car (the car keeps no driver).
    void (*releaseCar)(dcEntity* driver) = nullptr;
    // A computer driver added to the scene and given the car, script mode,
    // with the route (entity ids of points).
    dcEntity* (*makeAIDriver)(dcScene* scene, dcEntity* car, const std::vector<int32_t>& route) = nullptr;
    void (*placeAIDriver)(dcEntity* driver, const dcVector3& position, const dcQuaternion& orientation) = nullptr;
    void (*startAIDriver)(dcEntity* driver) = nullptr;
    // Gives the driven car the weapon the driver maker's text names (any
    // case), where the car is simulated; any other text, or a client's car,
    // gets nothing and no log line. True when a weapon was given.
    bool (*armCar)(dcEntity* car, const dcString& text) = nullptr;
    // A player of the car and figure (ids, 0 for none) and its human
    // driver, both added to the scene and attached to the game camera;
    // returns the player.
    dcPlayer* (*makeHumanDriver)(dcScene* scene, int32_t carId, int32_t characterId) = nullptr;

    // Pedestrians.
    // The type of that name, the first type when none has it; null (logged)
    // when there are no types.
    const dcPedType* (*findPedType)(const dcString& name) = nullptr;
    dcString (*pedTypeName)(const dcPedType* type) = nullptr;
    void (*renderPedType)(const dcPedType* type, const dcMatrix& world, int32_t pass) = nullptr;
    // A scripted pedestrian of the type with the extra clip (may be null;
    // the pedestrian shares it) on its skeleton, spawned into the game scene at the place heading for
    // the destination (0 for none); null when it could not be.
    dcEntity* (*spawnScriptPed)(const dcPedType* type, const std::shared_ptr<dcAnimation>& extra, const dcVector3& position,
                                const dcQuaternion& orientation, int32_t destination) = nullptr;

    // The game mode.
    // Shows the language text of the key in the game's message ticker and
    // plays its voice file when there is one.
    void (*showMessage)(int32_t tag, int32_t key) = nullptr;
};

dcScriptHooks& dcGetScriptHooks();

// Logs "<node>: no <what>" once per hook and node class, so a missing part
// does not fill the log at every firing.
void dcLogMissingHook(const char* node, const char* what);
