#include "tools/dcmkdata/DemoExplosion.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A shell: opaque where it faces the eye and fading to nothing at its
// outline, so nested shells read as a ball that is densest in the middle.
// The inner shells (the larger "AlphaFader") burn yellow-white, the outer
// ones orange-red.
const char kShellVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float AlphaFader;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    float3 n = normalize(mul(mul(normal, (float3x3)World), (float3x3)View));
    float facing = abs(n.z);
    float heat = saturate(AlphaFader * 1.25);
    o.colour.rgb = lerp(float3(0.95, 0.3, 0.05), float3(1.0, 0.92, 0.55), heat);
    o.colour.a = AlphaFader * facing * facing;
    o.uv = uv;
    return o;
}
)";

const char kShellPixel[] = R"(
sampler2D Tex0 : register(s0);
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv) * colour;
}
)";

float Hash(int32_t x, int32_t y, int32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

// Smooth value noise that wraps every `cells` cells across the picture.
float Noise(float u, float v, int32_t cells, int32_t seed)
{
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const int32_t x0 = static_cast<int32_t>(std::floor(x));
    const int32_t y0 = static_cast<int32_t>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto at = [&](int32_t i, int32_t j) { return Hash((i % cells + cells) % cells, (j % cells + cells) % cells, seed); };
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

uint32_t Byte(float v)
{
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Billowing flame: bright and dark swirls, thinner where it is dark.
uint32_t FlamePixel(int32_t x, int32_t y)
{
    const float u = (static_cast<float>(x) + 0.5f) / 64.0f;
    const float v = (static_cast<float>(y) + 0.5f) / 64.0f;
    const float billow = 0.55f * Noise(u, v, 4, 1) + 0.3f * Noise(u, v, 8, 2) + 0.15f * Noise(u, v, 16, 3);
    const float light = 0.55f + 0.45f * billow;
    const float soot = std::clamp((0.35f - billow) * 3.0f, 0.0f, 1.0f);
    const float r = light * (1.0f - 0.6f * soot);
    const float g = light * (0.9f - 0.6f * soot);
    const float b = light * (0.8f - 0.6f * soot);
    return (Byte(0.55f + 0.45f * billow) << 24) | (Byte(r) << 16) | (Byte(g) << 8) | Byte(b);
}

// A blast at 22,050 Hz: a crack of bright noise, a roar of darker noise that
// dies away, and a low thump falling in pitch underneath. Noise from our own
// generator, so every run writes the same file.
std::string Blast(uint32_t seed, float seconds, float roarDecay, float thumpHz)
{
    constexpr int32_t kRate = 22050;
    const int32_t count = static_cast<int32_t>(seconds * kRate);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(count));
    uint32_t state = seed;
    float dark = 0.0f;
    float darker = 0.0f;
    float phase = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / kRate;
        state = state * 1664525u + 1013904223u;
        const float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        dark += (white - dark) * 0.25f;
        darker += (dark - darker) * 0.08f;
        const float crack = white * std::exp(-t * 40.0f) * 0.5f;
        const float roar = (dark * 0.6f + darker * 2.2f) * std::exp(-t * roarDecay);
        phase += 2.0f * 3.14159265f * thumpHz * (1.0f - 0.5f * t / seconds) / kRate;
        const float thump = std::sin(phase) * std::exp(-t * 6.0f) * 0.6f;
        const float attack = std::min(1.0f, t / 0.004f);
        const float s = std::clamp(attack * (crack + roar + thump), -1.0f, 1.0f);
        samples.push_back(static_cast<int16_t>(s * 30000.0f));
    }
    return fixtures::MakeWav16(samples, 1, kRate);
}

std::string ShellModel()
{
    fixtures::DcmModel model = fixtures::MakeSphereModel(12, 24, 1.0f);
    fixtures::DcmMaterial material;
    material.shader = "Explosion.DCS";
    fixtures::DcmParam tex;
    tex.name = "Tex0";
    tex.type = 1;
    tex.texture = "Explosion.DCT";
    material.params = {tex};
    model.materials = {material};
    return fixtures::WriteDcm(model);
}

} // namespace

void dcAppendDemoExplosion(std::vector<fixtures::ZipMember>& members)
{
    members.insert(members.end(), {
        {"Shaders/Explosion.VSH", kShellVertex, true},
        {"Shaders/Explosion.PSH", kShellPixel, true},
        // Drawn after the world's passes, blended by its alpha, without depth
        // writes; both sides, so a blast that swallows the camera still
        // shows around it.
        {"Shaders/Explosion.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Explosion.VSH", "Explosion.PSH", 0,
                                              {{"Culling", "None"},
                                               {"ZWrite", "0"},
                                               {"AlphaBlend", "1"},
                                               {"SrcBlend", "SrcAlpha"},
                                               {"DestBlend", "InvSrcAlpha"}})),
         true},
        {"Textures/Explosion.DCT", demokit::Picture(64, 64, FlamePixel), true},
        {"Models/Explosion.DCM", ShellModel(), true},
        {"Audio/Explosion1.WAV", Blast(0x1234567u, 1.6f, 2.5f, 55.0f), true},
        {"Audio/Explosion2.WAV", Blast(0x7654321u, 2.0f, 1.8f, 42.0f), true},
    });
}
