// Small numeric helpers shared by every subsystem: minimum, clamping,
// interpolation, a random float in a range, and the delete-and-null idiom.
#pragma once

#include <cstdlib>

template <typename T>
constexpr T dcMin(T a, T b)
{
    return a <= b ? a : b;
}

template <typename T>
constexpr T dcClamp(T v, T low, T high)
{
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

// The blend factor is clamped so callers can pass raw ratios (elapsed /
// duration) without overshooting the end value.
inline float dcLerp(float a, float b, float t)
{
    t = dcClamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// Uniform float in [a, b], both ends reachable. Uses the C library generator
// so a game seeded with srand() replays the same sequence; scaled by
// RAND_MAX because its range differs between C libraries.
inline float dcRandomFloat(float a, float b)
{
    const float unit = static_cast<float>(static_cast<double>(std::rand()) / RAND_MAX);
    return a + unit * (b - a);
}

// Deletes the object (through its virtual destructor when it has one) and
// clears the caller's pointer so it cannot be deleted twice.
template <typename T>
void dcDeleteAndNull(T** pointer)
{
    delete *pointer;
    *pointer = nullptr;
}
