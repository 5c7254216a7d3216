// Float vectors and the simple shapes built on them (planes, rectangles,
// spheres) with their containment tests. Used by every subsystem.
#pragma once

#include <cmath>
#include <cstdint>

struct dcMatrix;

// Pixel or cell coordinates.
struct dcIntVector2 {
    int32_t x;
    int32_t y;
};

struct dcVector2 {
    float x;
    float y;

    // Truncates toward zero. Values outside the int32 range saturate and NaN
    // becomes 0, so a wild projected point cannot trip undefined behaviour.
    dcIntVector2 ToInt() const;
};

struct dcVector3 {
    float x;
    float y;
    float z;

    constexpr float LengthSq() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSq()); }
    // In place; a zero vector becomes (0, 0, 1), so a direction made from
    // two equal points still points somewhere.
    void Normalize();
    static constexpr dcVector3 Add(const dcVector3& a, const dcVector3& b) { return a + b; }
    // The point times a 4 x 4 row-major matrix with its translation row.
    static dcVector3 Transform(const dcVector3& point, const dcMatrix& m);

    constexpr dcVector3 operator+(const dcVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr dcVector3 operator-(const dcVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr dcVector3 operator-() const { return {-x, -y, -z}; }
    constexpr dcVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr dcVector3& operator+=(const dcVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
};

inline constexpr dcVector3 dcVector3Zero = {0.0f, 0.0f, 0.0f};
// World up; the world is left-handed with Y up.
inline constexpr dcVector3 dcVector3Up = {0.0f, 1.0f, 0.0f};

// Inline: the game step calls these thousands of times a step.
inline void dcVec3AddTo(dcVector3& a, const dcVector3& b)
{
    a += b;
}

inline dcVector3 dcVec3Sub(const dcVector3& a, const dcVector3& b)
{
    return a - b;
}

inline dcVector3 dcVec3Scale(const dcVector3& a, float s)
{
    return a * s;
}

// Multiplies by the reciprocal, so a zero divisor gives infinities, as a
// float division would.
inline dcVector3 dcVec3Div(const dcVector3& a, float s)
{
    return dcVec3Scale(a, 1.0f / s);
}

inline dcVector3 dcVec3Negate(const dcVector3& a)
{
    return -a;
}

inline float dcVec3Dot(const dcVector3& a, const dcVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline dcVector3 dcVec3Cross(const dcVector3& a, const dcVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scales to unit length; a zero vector stays zero rather than turning NaN.
inline dcVector3 dcVec3Normalize(const dcVector3& a)
{
    const float length = a.Length();
    if (length <= 0.0f)
        return dcVector3Zero;
    return dcVec3Scale(a, 1.0f / length);
}

// a + (b - a) t with t clamped to 0..1, as dcLerp.
inline dcVector3 dcVec3Lerp(const dcVector3& a, const dcVector3& b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

inline void dcVector3::Normalize()
{
    const float length = Length();
    if (length <= 0.0f) {
        *this = {0.0f, 0.0f, 1.0f};
        return;
    }
    *this = dcVec3Scale(*this, 1.0f / length);
}

// Two unit vectors p and q perpendicular to the unit vector n and to each
// other, with q = n x p. Stable for any n: the branch avoids the small axis.
void dcOrthonormalBasis(const dcVector3& n, dcVector3& p, dcVector3& q);

// The points x with normal . x = d; "inside" is normal . x > d.
struct dcPlane {
    dcVector3 normal;
    float d;
};

dcPlane dcPlaneFromPointNormal(const dcVector3& point, const dcVector3& normal);

struct dcRect {
    float minX;
    float minY;
    float maxX;
    float maxY;
};

struct dcIntRect {
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;
};

dcRect dcIntRectToFloat(const dcIntRect& rect);
// The integer rectangle of the four values, each truncated toward zero (and
// saturated, as dcVector2::ToInt does).
dcIntRect dcRectFromFloats(float x0, float y0, float x1, float y1);

// Half-open: the maximum edges are excluded so that rectangles that share an
// edge never both claim a point on it.
bool dcPointInRect(const dcRect& rect, const dcVector2& p);

struct dcSphere {
    dcVector3 centre;
    float radius;
};

// Axis-aligned box by its centre and half extents (in world axes where it
// bounds something in the world).
struct dcBox {
    dcVector3 centre;
    dcVector3 halfExtents;
};

// The surface counts as inside.
bool dcSphereContainsPoint(const dcSphere& sphere, const dcVector3& p);
