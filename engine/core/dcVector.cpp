/*
 * Holds the out-of-line vector and shape helpers: saturating float-to-integer conversion, an
 * orthonormal basis, and plane, rectangle and sphere functions, each computed from its arguments
 * alone.
 */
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
        // Only in-range values reach the cast, which drops the fraction: 2.9 gives 2 and -2.9
        // gives -2.
        return static_cast<int32_t>(v);
    };
    return {convert(x), convert(y)};
}

void dcOrthonormalBasis(const dcVector3& n, dcVector3& p, dcVector3& q)
{
    // The bound is about 1/sqrt(2): above it n.z squared exceeds 0.5, so k stays well away from
    // zero; otherwise a unit n has that much in x and y.
    if (std::fabs(n.z) > 0.70710677f) {
        // Mostly along z: build p in the y-z plane.
        const float k = n.y * n.y + n.z * n.z;
        const float c = 1.0f / std::sqrt(k);
        p = {0.0f, -n.z * c, n.y * c};
        // This is n x p, with k * c equal to sqrt(k). For n = (0, 0, 1), k and c are 1, p is (0,
        // -1, 0) and q is (1, 0, 0).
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
    // Comparing squares spares the square root.
    return sphere.radius * sphere.radius >= dcVec3Sub(sphere.centre, p).LengthSq();
}
