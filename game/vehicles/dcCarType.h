// A model of car as the game knows it before a car of it exists: handling
// numbers, wheel positions, meshes (damage stages, wreck, doors), mount
// points, light points, ten camera slots and engine-sound tuning, read from
// a .TXC file and the type's folder. Two program-wide lists hold the player
// types ("Vehicles\*.TXC") and the traffic types ("Vehicles\Traffic\*.TXC");
// types are never freed while the program runs.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/layer/dcCameraSlot.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcFile;
class ShaderVarBlock;
class dcMesh;

// A halo point: position and a colour whose first three channels come from
// the file's signed bytes (unscaled), the fourth staying 1.
struct dcCarLightPoint {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// A flashing police light: 0 red ("COP_RED"), 1 blue ("COP_BLUE").
struct dcCopLight {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    int32_t colour = 0;
};

struct dcCarMount {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcVector3 direction = {0.0f, 0.0f, 0.0f};
};

struct dcCarType {
    dcCarType();
    ~dcCarType();
    dcCarType(const dcCarType&) = delete;
    dcCarType& operator=(const dcCarType&) = delete;

    // dcHashBuffer(0, ...) of the listed file name without ".TXC", as
    // listed: network records and the car choice name a type by it.
    int32_t id = 0;
    // The listed file name without ".TXC"; also the type's asset folder.
    dcString fileName;
    dcString name;
    std::vector<std::unique_ptr<dcMesh>> chassisMeshes;
    std::vector<std::unique_ptr<dcMesh>> lodMeshes;
    std::unique_ptr<dcMesh> wreckMesh;
    std::vector<std::unique_ptr<dcMesh>> doorMeshes;
    // Traffic types load one wheel mesh into both.
    std::unique_ptr<dcMesh> frontWheelMesh;
    std::unique_ptr<dcMesh> backWheelMesh;
    dcVector3 driverPos = {0.0f, 0.0f, 0.0f};
    float driveSpeed = 0.0f;
    float drivePower = 0.0f;
    float spare0 = 0.0f;
    float steerRange = 0.0f;
    float spare1 = 0.0f;
    float steerSpeedRef = 0.0f;
    float brakePower = 0.0f;
    float spare2 = 0.0f;
    int32_t gearCount = 0;
    float steerSpeedScale = 0.0f;
    float reverseSpeed = 0.0f;
    float steerSpeedExp = 0.0f;
    float spare3 = 0.0f;
    float minSteerGrip = 0.0f;
    float mass = 0.0f;
    // The last handling float; 2.5 in version-16 files, which lack it.
    float spare4 = 0.0f;
    // 0 and 1 the front axle, 2 and 3 the back.
    dcVector3 wheelPos[4] = {};
    dcVector3 frontAxleCentre = {0.0f, 0.0f, 0.0f};
    dcVector3 backAxleCentre = {0.0f, 0.0f, 0.0f};
    dcVector3 centre = {0.0f, 0.0f, 0.0f};
    dcVector3 doorPos[3] = {};
    dcVector3 selectCamPos = {0.0f, 0.0f, 0.0f};
    dcQuaternion selectCamRot = {0.0f, 0.0f, 0.0f, 1.0f};
    dcBox meshBox = {};
    dcBox collisionBox = {};
    float wheelRadius[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<dcCarLightPoint> headLights;
    std::vector<dcCarLightPoint> tailLights;
    std::vector<dcCarLightPoint> reverseLights;
    std::vector<dcCopLight> copLights;
    std::vector<dcVector3> trailPoints;
    dcVector3 missilePos = {0.0f, 0.0f, 0.0f};
    dcVector3 missileDir = {0.0f, 0.0f, 0.0f};
    dcCarMount rocketMounts[8];
    dcVector3 flamerPos = {0.0f, 0.0f, 0.0f};
    dcVector3 flamerDir = {0.0f, 0.0f, 0.0f};
    dcVector3 chaingunPos = {0.0f, 0.0f, 0.0f};
    // The node's second point, kept as a point.
    dcVector3 chaingunPoint = {0.0f, 0.0f, 0.0f};
    dcVector3 grenadePos = {0.0f, 0.0f, 0.0f};
    std::vector<dcVector3> boostPoints;
    // Language values (keys 50000 + 100 i .. 50005 + 100 i).
    int32_t menuNumber = 0;
    float engineRpmScale = 0.0f;
    float idlePitchLow = 0.0f;
    float idlePitchHigh = 0.0f;
    float enginePitchLow = 0.0f;
    float enginePitchHigh = 0.0f;
    // A heavy car's collision forces feed its crash-sound meter.
    bool heavy = false;
    // Indexed by camera mode 0..9.
    dcCameraSlot cameras[kCarCameraSlots];

    // Fills the record from "Vehicles[\Traffic]\<listed>" and the type's
    // folder; never fails. A file shorter than 10 bytes or not opening with
    // "TX " leaves the record cleared.
    void Load(const dcString& listedName, bool traffic);
    // A player type of that file name with only its slots read from its
    // folder (for tools and tests that need no .TXC).
    static std::unique_ptr<dcCarType> Make(const dcString& fileName);
    // Reads the ten slots from "<folder>\<fileName>\<k>.CAM"; a missing file
    // gives distance 100, turn rate 1, the car in view and not attached, and
    // for player types logs "%s is missing!".
    void LoadCameras(const char* folder, bool traffic);
    // Draws the type as a car of it would stand at the matrix, for one pass.
    void DrawPreviewPass(const dcMatrix& world, int32_t pass);
    // Parents chassis mesh 0 and the wheel meshes to the block, then draws
    // the 32 passes.
    void DrawPreview(ShaderVarBlock* parent, const dcMatrix& world);

private:
    void Clear();
    // The .TXC fields; false when a count overruns the file (logged), the
    // fields read before it kept.
    bool ReadFields(dcFile& file, int32_t version, const dcString& listedName);
    void LoadMeshes(const char* folder, bool traffic);
    void ComputeCollisionBox(bool traffic);
    void SetMountDefaults();
    void ReadNodes();
};

// The player car types, in name order once loaded.
std::vector<std::unique_ptr<dcCarType>>& dcPlayerCarTypes();
// The traffic car types, in name order once loaded.
std::vector<std::unique_ptr<dcCarType>>& dcTrafficCarTypes();

// Fills each list from its folder when it is empty; a second call changes
// nothing. Type i reads the language keys 50000 + 100 i .. 50005 + 100 i.
void dcLoadCarTypes();
// The same a type a call, for a load screen's frames: reads the next type
// of the first list that is not filled (a list takes its types only once
// all are read); true once both lists are filled.
bool dcLoadNextCarType();
// Empties both lists; their meshes go while the video device is still there.
void dcFreeCarTypes();

// The first player type whose upper-cased file name starts with the
// upper-cased name; none: logs "Unable to find Car: %s" and gives the first
// type (null, logged, when there is none).
dcCarType* dcFindCarType(const dcString& name);

// The index of the first type with the id; none: a random index when asked
// (rand() modulo the count), else -1. An empty list gives -1 (logged when a
// random one was asked for).
int32_t dcFindCarTypeIndex(int32_t id, bool randomIfMissing);
int32_t dcFindTrafficCarTypeIndex(int32_t id, bool randomIfMissing);
// As above with the id dcHashBuffer(0, ...) of the upper-cased name.
int32_t dcCarTypeIndexByName(const dcString& name, bool randomIfMissing);
int32_t dcTrafficCarTypeIndexByName(const dcString& name, bool randomIfMissing);
