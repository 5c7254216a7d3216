// Colour with float channels 0..1, as shaders, sprites and lights take it;
// the device converts to 32-bit ARGB only when it draws.
#pragma once

#include <cstdint>

struct dcColor {
    float r;
    float g;
    float b;
    float a;

    // From 0..255 channel bytes (as colour tables and config files hold
    // them) and an alpha already in 0..1.
    static constexpr dcColor FromBytes(int32_t red, int32_t green, int32_t blue, float alpha)
    {
        return dcColor{red / 255.0f, green / 255.0f, blue / 255.0f, alpha};
    }

    // Tinting: the component-wise product (red x red, ..., alpha x alpha).
    static constexpr dcColor Modulate(const dcColor& a, const dcColor& b)
    {
        return dcColor{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    }
};
