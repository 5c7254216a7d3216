#include "engine/core/dcVector.h"

#include <cmath>
#include <limits>

dcIntVector2 dcVector2::ToInt() const
{
    auto convert = [](float v) -> int32_t {
        if (std::isnan(v))
            return 0;
        // 2^31 is exactly representable; anything at or beyond it saturates.
        if (v >= 2147483648.0f)
            return std::numeric_limits<int32_t>::max();
        if (v <= -2147483648.0f)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(v);
    };
    return {convert(x), convert(y)};
}

float dcVector3::Length() const
{
    return std::sqrt(LengthSq());
}

void dcVec3AddTo(dcVector3& a, const dcVector3& b)
{
    a += b;
}

dcVector3 dcVec3Sub(const dcVector3& a, const dcVector3& b)
{
    return a - b;
}

dcVector3 dcVec3Scale(const dcVector3& a, float s)
{
    return a * s;
}

dcVector3 dcVec3Div(const dcVector3& a, float s)
{
    return dcVec3Scale(a, 1.0f / s);
}

dcVector3 dcVec3Negate(const dcVector3& a)
{
    return -a;
}

float dcVec3Dot(const dcVector3& a, const dcVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

dcVector3 dcVec3Cross(const dcVector3& a, const dcVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

dcVector3 dcVec3Normalize(const dcVector3& a)
{
    const float length = a.Length();
    if (length <= 0.0f)
        return dcVector3Zero;
    return dcVec3Scale(a, 1.0f / length);
}

dcVector3 dcVec3Lerp(const dcVector3& a, const dcVector3& b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

void dcVector3::Normalize()
{
    const float length = Length();
    if (length <= 0.0f) {
        *this = {0.0f, 0.0f, 1.0f};
        return;
    }
    *this = dcVec3Scale(*this, 1.0f / length);
}

void dcOrthonormalBasis(const dcVector3& n, dcVector3& p, dcVector3& q)
{
    if (std::fabs(n.z) > 0.70710677f) {
        // Mostly along z: build p in the y-z plane.
        const float k = n.y * n.y + n.z * n.z;
        const float c = 1.0f / std::sqrt(k);
        p = {0.0f, -n.z * c, n.y * c};
        q = {k * c, -n.x * p.z, n.x * p.y};
        return;
    }
    const float k = n.x * n.x + n.y * n.y;
    if (k <= 0.0f) {
        // Only a zero n gets here; hand back a valid pair instead of NaNs.
        p = {1.0f, 0.0f, 0.0f};
        q = {0.0f, 1.0f, 0.0f};
        return;
    }
    const float c = 1.0f / std::sqrt(k);
    p = {-n.y * c, n.x * c, 0.0f};
    q = {-n.z * p.y, n.z * p.x, k * c};
}

dcPlane dcPlaneFromPointNormal(const dcVector3& point, const dcVector3& normal)
{
    return {normal, dcVec3Dot(point, normal)};
}

dcRect dcIntRectToFloat(const dcIntRect& rect)
{
    return {static_cast<float>(rect.minX), static_cast<float>(rect.minY),
            static_cast<float>(rect.maxX), static_cast<float>(rect.maxY)};
}

dcIntRect dcRectFromFloats(float x0, float y0, float x1, float y1)
{
    const dcIntVector2 a = dcVector2{x0, y0}.ToInt();
    const dcIntVector2 b = dcVector2{x1, y1}.ToInt();
    return {a.x, a.y, b.x, b.y};
}

bool dcPointInRect(const dcRect& rect, const dcVector2& p)
{
    return rect.minX <= p.x && p.x < rect.maxX && rect.minY <= p.y && p.y < rect.maxY;
}

bool dcSphereContainsPoint(const dcSphere& sphere, const dcVector3& p)
{
    return sphere.radius * sphere.radius >= dcVec3Sub(sphere.centre, p).LengthSq();
}
