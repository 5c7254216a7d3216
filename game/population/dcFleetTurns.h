// The turns a fleet car (dcTrafficCar, dcTramObject) drives by, and the
// answers each car keeps of them.
#pragma once

#include "engine/core/dcKept.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

namespace dcFleetCar {

// The rotation that looks along the direction.
inline dcQuaternion LookRotation(const dcVector3& direction)
{
    dcMatrix m = dcMatrixIdentity;
    dcMatrixLookDirection(m, direction);
    return dcQuatFromMatrix(m);
}
// The third row of the rotation: the car's forward axis.
inline dcVector3 Forward(const dcQuaternion& rotation)
{
    const dcMatrix m = dcQuatToMatrix(rotation);
    return {m(2, 0), m(2, 1), m(2, 2)};
}

// A car's last turns, each kept with its arguments: a car that stands, or
// runs straight at its node, asks the same ones step after step (about half
// the fleet at any time).
struct DriveMemo {
    dcKeptAnswer<dcQuaternion, dcVector3> look;
    dcKeptAnswer<dcVector3, dcQuaternion> ahead;
    dcKeptAnswer<dcQuaternion, dcQuaternion, dcQuaternion, float> turn;
};

} // namespace dcFleetCar
