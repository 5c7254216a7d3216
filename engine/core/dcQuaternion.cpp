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

dcQuaternion dcQuaternionSlerp(const dcQuaternion& a, const dcQuaternion& b, float t)
{
    t = dcClamp(t, 0.0f, 1.0f);

    // q and -q are the same rotation; flip b so the path takes the short way.
    dcQuaternion end = b;
    float cosAngle = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosAngle < 0.0f) {
        cosAngle = -cosAngle;
        end = {-b.x, -b.y, -b.z, -b.w};
    }

    float wa;
    float wb;
    if (cosAngle < 0.9999f) {
        const float angle = std::acos(cosAngle);
        const float invSin = 1.0f / std::sin(angle);
        wa = std::sin((1.0f - t) * angle) * invSin;
        wb = std::sin(t * angle) * invSin;
    } else {
        // Nearly parallel: sin(angle) is too small to divide by, and the
        // straight blend is indistinguishable from the arc here.
        wa = 1.0f - t;
        wb = t;
    }

    dcQuaternion r = {wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z,
                      wa * a.w + wb * end.w};
    dcQuatNormalize(r);
    return r;
}
