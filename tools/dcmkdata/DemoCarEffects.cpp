#include "tools/dcmkdata/DemoCarEffects.h"

#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/DctWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// Skid strips in world space, textured by the model shaders' pixel program
// and faded by "Alpha".
const char kGroundVertex[] = R"(
float4x4 View;
float4x4 Proj;
float Alpha;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(pos, View), Proj);
    o.colour = float4(1.0, 1.0, 1.0, Alpha);
    o.uv = uv;
    return o;
}
)";

// Shadow quads the same way, never faded.
const char kGroundShadowVertex[] = R"(
float4x4 View;
float4x4 Proj;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(pos, View), Proj);
    o.colour = float4(1.0, 1.0, 1.0, 1.0);
    o.uv = uv;
    return o;
}
)";

// The speed trail: each ring is pushed out along its radial direction as it
// ages ("Timer" minus its birth time) and fades out over 3 units of age.
const char kTrailVertex[] = R"(
float4x4 View;
float4x4 Proj;
float Timer;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float3 radial : NORMAL0, float3 axis : NORMAL1, float birth : TEXCOORD0,
         float width : TEXCOORD1, float one : TEXCOORD2)
{
    float age = max(Timer - birth, 0.0);
    float3 p = pos.xyz + radial * width * (0.2 + age * 0.5);
    Out o;
    o.pos = mul(mul(float4(p, 1.0), View), Proj);
    o.colour = float4(1.0, 1.0, 1.0, saturate(1.0 - age / 3.0) * one);
    o.uv = float2(age / 3.0, 0.5);
    return o;
}
)";

// Tyre smoke rings, puffed out and faded the same way.
const char kSmokeVertex[] = R"(
float4x4 View;
float4x4 Proj;
float Timer;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0, float birth : TEXCOORD1,
         float size : TEXCOORD2, float intensity : TEXCOORD3)
{
    float age = max(Timer - birth, 0.0);
    float3 p = pos.xyz + normal * size * (1.0 + age);
    Out o;
    o.pos = mul(mul(float4(p, 1.0), View), Proj);
    o.colour = float4(1.0, 1.0, 1.0, saturate(1.0 - age) * intensity);
    o.uv = uv;
    return o;
}
)";

std::vector<fixtures::XmlAttribute> Blended(bool additive)
{
    return {{"Culling", "None"},
            {"ZWrite", "0"},
            {"AlphaBlend", "1"},
            {"SrcBlend", "SrcAlpha"},
            {"DestBlend", additive ? "One" : "InvSrcAlpha"}};
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::string Painted(const std::function<uint32_t(float u, float v)>& paint)
{
    fixtures::DctImage image;
    image.width = image.height = 32;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            image.pixels.push_back(paint((static_cast<float>(x) + 0.5f) / 32.0f, (static_cast<float>(y) + 0.5f) / 32.0f));
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

uint32_t Level(float t)
{
    return static_cast<uint32_t>(std::clamp(t, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A dark blot, densest in the middle, soft at the edges.
uint32_t ShadowPixel(float u, float v)
{
    const float edge = std::min(std::min(u, 1.0f - u), std::min(v, 1.0f - v));
    return Argb(Level(edge * 5.0f * 0.6f), 0, 0, 0);
}

// Tyre tread across the strip: dark bands with gaps.
uint32_t SkidPixel(float u, float v)
{
    const bool groove = static_cast<int32_t>(v * 8.0f) % 2 == 0;
    const float side = std::min(u, 1.0f - u) * 6.0f;
    return Argb(Level(std::min(side, 1.0f) * (groove ? 0.8f : 0.5f)), 20, 20, 22);
}

uint32_t SmokePixel(float u, float v)
{
    const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    return Argb(Level((1.0f - r) * 0.5f), 200, 200, 205);
}

// Bright at the start of the streak, fading along it.
uint32_t TrailPixel(float u, float)
{
    return Argb(Level(1.0f - u), 255, 230, 160);
}

// A round glow: red for the tail lights, white for the head and reverse.
std::string Halo(uint32_t r, uint32_t g, uint32_t b)
{
    return Painted([=](float u, float v) {
        // Nothing beyond the rim: the quad's corners must not glow.
        const float d = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2.0f);
        return Argb(Level((1.0f - d) * (1.0f - d)), r, g, b);
    });
}

} // namespace

void dcAppendDemoCarEffects(std::vector<fixtures::ZipMember>& members)
{
    const std::vector<fixtures::ZipMember> effects = {
        {"Shaders/Ground.VSH", kGroundVertex, true},
        {"Shaders/GroundShadow.VSH", kGroundShadowVertex, true},
        {"Shaders/Trail.VSH", kTrailVertex, true},
        {"Shaders/Smoke.VSH", kSmokeVertex, true},
        {"Shaders/dcCarShadow.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "GroundShadow.VSH", "Model.PSH", 1, Blended(false))), true},
        {"Shaders/dcSkidMarks.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Ground.VSH", "Model.PSH", 1, Blended(false))), true},
        {"Shaders/dcSmokeTrail.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Smoke.VSH", "Model.PSH", 2, Blended(false))), true},
        {"Shaders/dcSpeedTrail.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Trail.VSH", "Model.PSH", 2, Blended(true))), true},
        {"Textures/CarShadow.DCT", Painted(ShadowPixel), true},
        {"Textures/Skid.DCT", Painted(SkidPixel), true},
        {"Textures/SmokeTrail.DCT", Painted(SmokePixel), true},
        {"Textures/Trail.DCT", Painted(TrailPixel), true},
        {"Textures/Halo01.DCT", Halo(255, 40, 30), true},
        {"Textures/Halo02.DCT", Halo(255, 250, 235), true},
    };
    members.insert(members.end(), effects.begin(), effects.end());
}
