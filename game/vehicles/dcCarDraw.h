// The car's drawing: its shadow quad, its meshes in the render passes with
// the occlusion query, the halo sizes and the chase orientation. The pieces
// that need no device are free functions the car and its tests share.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class dcCamera;
class dcCar;
struct dcCarType;
class dcMesh;

// Every mesh the car and the car-type preview draw goes through here; a
// test may watch the draws in place of the device (null draws for real).
using dcCarMeshDrawFn = void (*)(dcMesh* mesh, const dcMatrix& world, int32_t pass);
void dcSetCarMeshDraw(dcCarMeshDrawFn fn);
void dcDrawCarMesh(dcMesh* mesh, const dcMatrix& world, int32_t pass);

// A point of car space in the world, and a world point in car space: by the
// rows of the car's rotation and its position.
dcVector3 dcCarToWorld(const dcVector3& v, const dcMatrix& rotation, const dcVector3& position);
dcVector3 dcWorldToCar(const dcVector3& v, const dcMatrix& rotation, const dcVector3& position);

// The door mesh of `count` shown at door opening 0..1.
int32_t dcCarDoorMesh(int32_t count, float door);

// One shadow corner in car space: the wheel's ground point pushed out to the
// collision box's side and end, then outward by a tenth of the larger of
// |x| and |z|.
dcVector3 dcCarShadowCorner(const dcVector3& wheelGround, const dcBox& collisionBox);

// The rotation a chase camera asks for: the car's own below a squared speed
// of 20000, else between the motion's and the car's forward axis.
dcQuaternion dcCarChaseRotation(const dcQuaternion& carRotation, const dcVector3& velocity, bool reverse);

// Step 18 of the driving step: halo sizes and alphas toward the camera.
void dcUpdateCarHalos(dcCar& car, const dcCamera& camera, float dt);

// Whether the game camera that follows this car's player hides it.
bool dcCarHiddenByCamera(const dcCar& car);
