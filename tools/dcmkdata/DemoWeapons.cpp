/*
 * Builds the weapons' models, paints, sights, HUD icons and sounds in memory and appends them to
 * the archive's member list under fixed paths. Pictures come from small functions that give one
 * packed colour for a pixel, so each sight is just a test on x and y. Models are a stretched unit
 * box whose texture name is swapped to match a paint in the same list. Launch, flight and
 * explosion noise comes from one generator with fixed seeds, so a build does not depend on chance.
 */
#include "tools/dcmkdata/DemoWeapons.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// The ring's radius is measured in a picture of this size, but the bounds 15, 21 and 28 in the
// sights below are written for 32 and must change with it.
constexpr int32_t kSight = 32;

// Each channel must stay within 0 to 255, as a larger value would spill into its neighbour: (255,
// 255, 60, 40) gives 0xFFFF3C28.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A body of the given half sizes, painted with its own texture.
std::string Body(float sx, float sy, float sz, const char* texture)
{
    fixtures::DcmModel body = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), sx, sy, sz);
    // Only the parameter called "Tex0" is renamed; a material without one keeps what the box came
    // with.
    for (fixtures::DcmMaterial& material : body.materials)
        for (fixtures::DcmParam& param : material.params)
            if (param.name == "Tex0")
                param.texture = texture;
    return demokit::LitModelFile(body, "Model.DCS");
}

// A warhead's paint: a band of colour at the nose end, grey behind.
std::string Paint(uint32_t r, uint32_t g, uint32_t b)
{
    return demokit::Picture(16, 16, [=](int32_t x, int32_t) {
        return x < 5 ? Pack(255, r, g, b) : Pack(255, 150, 155, 160);
    });
}

// The sights, 32 x 32 on transparency.
uint32_t CrosshairPixel(int32_t x, int32_t y)
{
    // A cross one pixel wide through (15, 15) with an open centre: on column 15 the rows 12 to 18
    // stay clear and the arms begin at 11 and 19.
    const bool line = (std::abs(x - 15) <= 0 || std::abs(y - 15) <= 0) && std::abs(x - 15) + std::abs(y - 15) > 3;
    return line ? Pack(255, 255, 255, 255) : 0;
}

uint32_t CrossLockPixel(int32_t x, int32_t y)
{
    const float r = demokit::Radius(x, y, kSight);
    const bool ring = r > 11.0f && r < 14.0f;
    // The crosshair serves as a mask here: a pixel that is not 0 there turns red, so both sights
    // line up.
    return ring || CrosshairPixel(x, y) ? Pack(255, 255, 60, 40) : 0;
}

uint32_t LockPixel(int32_t x, int32_t y)
{
    // Four corners of a square.
    const bool edge = x < 3 || x > 28 || y < 3 || y > 28;
    // Cuts the three-pixel frame down to its ends: columns 0 to 9 and 22 to 31 remain, and the
    // same rows, which leaves four L shapes.
    const bool corner = (x < 10 || x > 21) && (y < 10 || y > 21);
    return edge && corner ? Pack(255, 40, 255, 60) : 0;
}

uint32_t OffLockPixel(int32_t x, int32_t y)
{
    // A diamond outline.
    const int32_t d = std::abs(x - 15) + std::abs(y - 15);
    return d >= 11 && d <= 14 ? Pack(255, 255, 220, 0) : 0;
}

// An icon of the HUD: a light shape on a dark plate.
std::string Icon(const std::function<bool(int32_t, int32_t)>& shape)
{
    return demokit::Picture(64, 32, [&](int32_t x, int32_t y) {
        return shape(x, y) ? Pack(255, 240, 230, 200) : Pack(200, 30, 30, 36);
    });
}

// A roar of noise at 22,050 Hz that dies away, from our own generator.
std::string Roar(uint32_t seed, float seconds, float decay, float level, float darkness)
{
    constexpr int32_t kRate = 22050;
    const int32_t count = static_cast<int32_t>(seconds * kRate);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(count));
    uint32_t state = seed;
    float dark = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / kRate;
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state, 0 to 16777215, are scaled to -1 up to just under 1; the
        // state itself wraps at 32 bits.
        const float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        // A low-pass filter: a darkness of 1 would pass the noise unchanged, while the 0.1 of the
        // missile's explosion follows it slowly and leaves a rumble.
        dark += (white - dark) * darkness;
        // The gain of 3 makes up for what the filter takes away, and the clamp keeps the peaks
        // inside 16 bits. A decay of 3 over 0.8 s ends at exp(-2.4), about 0.09.
        const float v = std::clamp(dark * 3.0f * level * std::exp(-t * decay), -1.0f, 1.0f);
        samples.push_back(static_cast<int16_t>(v * 32767.0f));
    }
    return fixtures::MakeWav16(samples, 1, kRate);
}

} // namespace

void dcAppendDemoWeapons(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>&)
{
    // The flight loops have a decay of 0, so their level at the end is that at the start and does
    // not pulse when repeated.
    members.insert(members.end(), {
        // Along the model's Z axis, as the mounts point.
        {"Models/HMissile.DCM", Body(1.2f, 1.2f, 7.0f, "HMissile.DCT"), true},
        {"Models/Rocket.DCM", Body(0.6f, 0.6f, 3.5f, "Rocket.DCT"), true},
        {"Textures/HMissile.DCT", Paint(220, 40, 30), true},
        {"Textures/Rocket.DCT", Paint(240, 200, 40), true},
        {"Textures/Crosshair.DCT", demokit::Picture(kSight, kSight, CrosshairPixel), true},
        {"Textures/CrossLock.DCT", demokit::Picture(kSight, kSight, CrossLockPixel), true},
        {"Textures/Lock.DCT", demokit::Picture(kSight, kSight, LockPixel), true},
        {"Textures/OffLock.DCT", demokit::Picture(kSight, kSight, OffLockPixel), true},
        {"Textures/Hud_Missile.DCT",
         Icon([](int32_t x, int32_t y) { return x > 8 && x < 56 && std::abs(y - 16) < 4 + (x > 46 ? 56 - x : 0) / 3; }),
         true},
        {"Textures/Hud_Rocket.DCT",
         Icon([](int32_t x, int32_t y) { return x > 6 && x < 58 && (std::abs(y - 9) < 3 || std::abs(y - 22) < 3); }),
         true},
        {"Textures/Hud_Airstrike.DCT",
         Icon([](int32_t x, int32_t y) { return (std::abs(x - 32) < 3 && y > 4 && y < 28) || (std::abs(y - 12) < 3 && x > 14 && x < 50); }),
         true},
        {"Audio/Missile_Active.wav", demokit::ToneWav(440.0f, 880.0f, 0.3f, 4.0f, 0.5f), true},
        {"Audio/Missile_Start.WAV", Roar(0x2468ACEu, 0.8f, 3.0f, 0.8f, 0.5f), true},
        {"Audio/Missile_Loop.WAV", Roar(0x1357BDFu, 1.0f, 0.0f, 0.4f, 0.3f), true},
        {"Audio/Rocket_Active.WAV", demokit::ToneWav(330.0f, 660.0f, 0.3f, 4.0f, 0.5f, true), true},
        {"Audio/Rocket_Start.WAV", Roar(0x0F0F0F0u, 0.5f, 5.0f, 0.8f, 0.6f), true},
        {"Audio/Rocket_Loop.WAV", Roar(0x3C3C3C3u, 1.0f, 0.0f, 0.3f, 0.4f), true},
        {"Audio/Airstrike_Active.WAV", demokit::ToneWav(600.0f, 300.0f, 0.4f, 3.0f, 0.5f), true},
        {"Audio/Airstrike_Start.WAV", demokit::ToneWav(900.0f, 400.0f, 1.5f, 1.0f, 0.6f), true},
        {"Audio/Missile_Explosion1.WAV", Roar(0x5A5A5A5u, 2.0f, 1.5f, 1.0f, 0.1f), true},
        {"Audio/Rocket_Explosion1.WAV", Roar(0xA5A5A5Au, 1.2f, 2.5f, 1.0f, 0.15f), true},
    });
}
