#include "tools/dcmkdata/DemoParticles.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/McsWriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSize = 32;

uint32_t Argb(float a, uint32_t r, uint32_t g, uint32_t b)
{
    const auto alpha = static_cast<uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

// 0 at the centre of a particle's picture, 1 at its rim.
float Rim(int32_t x, int32_t y)
{
    return std::min(1.0f, demokit::Radius(x, y, kSize) / (kSize / 2.0f));
}

// Cheap, repeatable grain for the puffs and splats.
float Grain(int32_t x, int32_t y)
{
    const uint32_t h = (static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u) * 2246822519u;
    return static_cast<float>((h >> 24) & 255u) / 255.0f;
}

// A flame: white-yellow in the heart, orange to red at the rim. The makers
// draw it added to what lies behind.
uint32_t FirePixel(int32_t x, int32_t y)
{
    const float r = Rim(x, y);
    const float t = 1.0f - r;
    const auto g = static_cast<uint32_t>(60.0f + 190.0f * t * t);
    const auto b = static_cast<uint32_t>(200.0f * std::pow(t, 4.0f));
    return Argb(std::pow(t, 1.5f) * (0.8f + 0.2f * Grain(x, y)), 255, g, b);
}

// A soft grey-white puff: its particles' colour makes it black or white.
uint32_t SmokePixel(int32_t x, int32_t y)
{
    const float t = 1.0f - Rim(x, y);
    const auto v = static_cast<uint32_t>(215.0f + 40.0f * Grain(x / 3, y / 3));
    return Argb(t * t * (0.7f + 0.3f * Grain(x / 2, y / 2)), v, v, v);
}

// A hot spark: the quads are small, so the picture is bright to its rim,
// white-yellow in the core and orange outside.
uint32_t SparkPixel(int32_t x, int32_t y)
{
    const float t = 1.0f - Rim(x, y);
    return Argb(std::min(1.0f, 3.0f * t), 255, static_cast<uint32_t>(170.0f + 85.0f * t),
                static_cast<uint32_t>(60.0f + 180.0f * t * t));
}

// Blown bits of weed: green flecks.
uint32_t WeedPixel(int32_t x, int32_t y)
{
    const float t = 1.0f - Rim(x, y);
    const float fleck = Grain(x / 4, y / 4) > 0.5f ? 1.0f : 0.3f;
    return Argb(t * fleck, 70, static_cast<uint32_t>(120.0f + 60.0f * Grain(x, y)), 40);
}

// A drop of blood, dark red.
uint32_t BloodPixel(int32_t x, int32_t y)
{
    const float t = 1.0f - Rim(x, y);
    return Argb(std::min(1.0f, 2.0f * t), 120, 8, 10);
}

// The night over the dome (row 0 its top pole, row 32 the horizon): deep
// blue-black overhead, a faint town glow at the horizon, a few stars.
uint32_t NightPixel(int32_t x, int32_t y)
{
    if (y >= 40)
        return Argb(1.0f, 10, 12, 20);
    const float t = std::min(1.0f, static_cast<float>(y) / 32.0f);
    auto mix = [t](float a, float b) { return static_cast<uint32_t>(a + (b - a) * t * t * t); };
    if (y < 28 && Grain(x, y) > 0.985f)
        return Argb(1.0f, 230, 230, 240);
    return Argb(1.0f, mix(6.0f, 48.0f), mix(8.0f, 40.0f), mix(24.0f, 52.0f));
}

fixtures::McsLight Light(const float (&q)[4], float intensity, float ambient, const float (&diffuse)[3])
{
    fixtures::McsLight l;
    std::copy(q, q + 4, l.orientation);
    l.intensity = intensity;
    for (int32_t i = 0; i < 3; ++i) {
        l.ambient[i] = ambient;
        l.diffuse[i] = diffuse[i];
        l.specular[i] = 0.2f;
    }
    return l;
}

// "Skies\Night": a pale moon high in the west for the flare, dim blue
// moonlight over a dark ambient, a dark blue fog; "CarLights.MCS" is there,
// so the cars drive with their lights on.
std::vector<fixtures::ZipMember> NightSky()
{
    fixtures::McsLighting night;
    night.version = 1;
    night.lights[0] = Light({-0.3827f, 0.0f, 0.0f, 0.9239f}, 0.6f, 0.16f, {0.32f, 0.38f, 0.55f});
    night.lights[1] = Light({0.0f, 1.0f, 0.0f, 0.0f}, 0.2f, 0.0f, {0.1f, 0.1f, 0.16f});
    night.lights[2] = Light({0.0f, 0.7071f, 0.0f, 0.7071f}, 0.1f, 0.0f, {0.12f, 0.1f, 0.08f});
    night.fogRange = 1.0f;
    const float fog[4] = {0.04f, 0.05f, 0.09f, 1.0f};
    std::copy(fog, fog + 4, night.fogColour);
    night.fogIntensity = 1.0f;
    return {
        {"Skies/Night/Sky.DCT", demokit::Picture(64, 64, NightPixel), true},
        {"Skies/Night/Flare.MCS", fixtures::MakeFlareMcs(-0.5f, 0.7f, 0.5f), true},
        {"Skies/Night/Lighting.MCS", fixtures::MakeLightingMcs(night), true},
        {"Skies/Night/CarLights.MCS", dcDemoCarLightsFile(), true},
    };
}

} // namespace

std::string dcDemoCarLightsFile()
{
    return std::string("DC2") + std::string("\x01\x00\x00\x00", 4);
}

void dcAppendDemoParticles(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& /*texts*/)
{
    const std::vector<fixtures::ZipMember> particles = {
        {"Textures/Fire.DCT", demokit::Picture(kSize, kSize, FirePixel), true},
        {"Textures/Smoke.DCT", demokit::Picture(kSize, kSize, SmokePixel), true},
        {"Textures/spark.dct", demokit::Picture(kSize, kSize, SparkPixel), true},
        {"Textures/weed.dct", demokit::Picture(kSize, kSize, WeedPixel), true},
        {"Textures/Blood.DCT", demokit::Picture(kSize, kSize, BloodPixel), true},
    };
    members.insert(members.end(), particles.begin(), particles.end());
    const std::vector<fixtures::ZipMember> night = NightSky();
    members.insert(members.end(), night.begin(), night.end());
}
