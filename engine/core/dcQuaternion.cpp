/*
 * Each function appends a rotation to q through dcQuatMultiply, and the fixed-axis forms supply a
 * unit axis. Nothing here renormalises q, so rounding drift in its length stays.
 */
#include "engine/core/dcQuaternion.h"

#include "engine/core/dcMathUtil.h"

#include <cmath>

void dcQuatRotateAxis(dcQuaternion& q, const dcVector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    q = dcQuatMultiply(q, {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)});
}

void dcQuatRotateY(dcQuaternion& q, float angle)
{
    dcQuatRotateAxis(q, {0.0f, 1.0f, 0.0f}, angle);
}

void dcQuatRotateZ(dcQuaternion& q, float angle)
{
    dcQuatRotateAxis(q, {0.0f, 0.0f, 1.0f}, angle);
}

void dcQuatRotateNegX(dcQuaternion& q, float angle)
{
    dcQuatRotateAxis(q, {-1.0f, 0.0f, 0.0f}, angle);
}
