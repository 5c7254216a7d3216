#include "tools/dcmkdata/DemoData.h"
#include "tools/dcmkdata/DemoCar.h"
#include "tools/dcmkdata/DemoCab.h"
#include "tools/dcmkdata/DemoDecals.h"
#include "tools/dcmkdata/DemoExplosion.h"
#include "tools/dcmkdata/DemoWeapons.h"
#include "tools/dcmkdata/DemoGuns.h"
#include "tools/dcmkdata/DemoCarEffects.h"
#include "tools/dcmkdata/DemoPeds.h"
#include "tools/dcmkdata/DemoCity.h"
#include "tools/dcmkdata/DemoDashboard.h"
#include "tools/dcmkdata/DemoHud.h"
#include "tools/dcmkdata/DemoFrontEnd.h"
#include "tools/dcmkdata/DemoIntro.h"
#include "tools/dcmkdata/DemoMenus.h"
#include "tools/dcmkdata/DemoLevels.h"
#include "tools/dcmkdata/DemoParticles.h"
#include "tools/dcmkdata/DemoLoading.h"
#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoScript.h"
#include "tools/dcmkdata/DemoTraffic.h"
#include "tools/dcmkdata/DemoMPBrowser.h"
#include "tools/dcmkdata/DemoMultiplayer.h"
#include "tools/dcmkdata/DemoOptions.h"
#include "tools/dcmkdata/DemoMPLobby.h"
#include "tools/dcmkdata/DemoSpecials.h"
#include "tools/dcmkdata/DemoTrams.h"

#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/WorldShader.h"
#include "tools/fixtures/ZipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using fixtures::ZipMember;

// The texts the engine itself shows: input names.
std::vector<std::pair<int32_t, std::string>> EnglishTexts()
{
    std::vector<std::pair<int32_t, std::string>> t = {
        {32768, "None"}, {32769, "Key"}, {32784, "Joy"}, {32791, "Button"},
    };
    for (int32_t i = 0; i < 8; ++i)
        t.push_back({32770 + i, "Mouse Button " + std::to_string(i + 1)});
    const char* mouseAxes[] = {"Mouse Left", "Mouse Right", "Mouse Up", "Mouse Down", "Wheel Down", "Wheel Up"};
    for (int32_t i = 0; i < 6; ++i)
        t.push_back({32778 + i, mouseAxes[i]});
    const char* stickAxes[] = {"X-", "X+", "Y-", "Y+", "Z-", "Z+"};
    for (int32_t i = 0; i < 6; ++i)
        t.push_back({32785 + i, stickAxes[i]});
    // The game layer's own: the blood switch (any text but "No blood" keeps
    // the blood effects) and the pause text.
    t.push_back({666, "Blood"});
    t.push_back({9900606, "Game paused"});
    dcAppendDemoScriptTexts(t);
    return t;
}

// Screen-space sprites: positions arrive in clip space, "World" is the
// identity the batcher sets; the texture is tinted by the vertex colour.
const char kSpriteVertex[] = R"(
float4x4 World;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(pos, World);
    o.colour = colour;
    o.uv = uv;
    return o;
}
)";

const char kSpritePixel[] = R"(
sampler2D Tex0 : register(s0);
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv) * colour;
}
)";

// A program that reads no constants: the reflection test validates it.
const char kPlainVertex[] = R"(
float4 main(float4 pos : POSITION) : POSITION
{
    return pos;
}
)";

const char kPlainPixel[] = R"(
float4 main() : COLOR
{
    return float4(0.0, 0.0, 0.0, 1.0);
}
)";

// Debug lines in world space, coloured per vertex.
const char kLineVertex[] = R"(
float4x4 View;
float4x4 Proj;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; };
Out main(float4 pos : POSITION, float4 colour : COLOR0)
{
    Out o;
    o.pos = mul(mul(pos, View), Proj);
    o.colour = colour;
    return o;
}
)";

const char kLinePixel[] = R"(
float4 main(float4 colour : COLOR0) : COLOR
{
    return colour;
}
)";

std::string SpriteShader(const std::vector<fixtures::XmlAttribute>& blend)
{
    std::vector<fixtures::XmlAttribute> states = {{"Culling", "None"}, {"ZTest", "Always"}, {"ZWrite", "0"}};
    states.insert(states.end(), blend.begin(), blend.end());
    return fixtures::WriteDcs(fixtures::MakeDcs("Default", "Sprite.VSH", "Sprite.PSH", 0, states));
}

// The console's backdrop: a dark blue, half transparent gradient.
std::string ConsoleTexture()
{
    fixtures::DctImage image;
    image.width = image.height = 64;
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t blue = 64 + static_cast<uint32_t>(y);
            image.pixels.push_back(0xC0000000u | (16u << 16) | (24u << 8) | blue);
        }
    }
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

// A tone of `seconds` at 22,050 Hz: a sine (or a square wave) sweeping from
// `from` to `to` hertz, at `level` of full scale, dying away at `decay` per
// second (0 keeps it steady).
std::string Tone(float from, float to, float seconds, float decay, float level, bool square = false)
{
    std::vector<int16_t> samples;
    const int32_t rate = 22050;
    const int32_t count = static_cast<int32_t>(static_cast<float>(rate) * seconds);
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float envelope = std::exp(-t * decay);
        const float phase = 2.0f * 3.14159265f * (from * t + (to - from) * t * t / (2.0f * seconds));
        float wave = std::sin(phase);
        if (square)
            wave = wave < 0.0f ? -1.0f : 1.0f;
        samples.push_back(static_cast<int16_t>(32767.0f * level * envelope * wave));
    }
    return fixtures::MakeWav16(samples, 1, rate);
}

// A short soft click for the console opening and closing.
std::string ConsoleSound()
{
    return Tone(880.0f, 880.0f, 0.05f, 60.0f, 0.25f);
}

// Models: one key light from above, in front and to the right, fixed in the
// world, over the material's ambient colour; the texture is modulated by it.
const char kModelVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float4 MatAmbient;
float4 MatDiffuse;
static const float3 KeyLight = float3(0.2956, 0.8376, 0.4434);
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    float3 n = normalize(mul(normal, (float3x3)World));
    o.colour = MatAmbient + MatDiffuse * max(dot(n, KeyLight), 0.0);
    o.colour.a = MatDiffuse.a;
    o.uv = uv;
    return o;
}
)";

// Skinned models: each vertex is placed by up to four bones of the palette
// the skeleton fills (bone matrix x world, so no "World" here).
const char kSkinnedVertex[] = R"(
float4x4 WorldArray[20];
float4x4 View;
float4x4 Proj;
float4 MatAmbient;
float4 MatDiffuse;
static const float3 KeyLight = float3(0.2956, 0.8376, 0.4434);
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float4 weights : BLENDWEIGHT, float4 bones : BLENDINDICES,
         float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    float4 p = 0;
    float3 n = 0;
    for (int i = 0; i < 4; i++) {
        float4x4 bone = WorldArray[(int)bones[i]];
        p += weights[i] * mul(pos, bone);
        n += weights[i] * mul(normal, (float3x3)bone);
    }
    Out o;
    o.pos = mul(mul(p, View), Proj);
    o.colour = MatAmbient + MatDiffuse * max(dot(normalize(n), KeyLight), 0.0);
    o.colour.a = MatDiffuse.a;
    o.uv = uv;
    return o;
}
)";

const char kModelPixel[] = R"(
sampler2D Tex0 : register(s0);
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv) * colour;
}
)";

// Opaque models draw in render pass 1, with the default depth test and culling.
std::string ModelShader(const char* vertexProgram)
{
    return fixtures::WriteDcs(fixtures::MakeDcs("Default", vertexProgram, "Model.PSH", 1));
}

void PutFloats(std::string& bytes, std::initializer_list<float> values)
{
    for (float v : values)
        fixtures::PutFloat(bytes, v);
}

// A material of the model shaders: the texture on "Tex0" and the colours the
// key light mixes ("MatAmbient" where unlit, plus "MatDiffuse" in full light).
fixtures::DcmMaterial LitMaterial(const std::string& shader, const std::string& texture)
{
    fixtures::DcmMaterial m;
    m.shader = shader;
    fixtures::DcmParam tex;
    tex.name = "Tex0";
    tex.type = 1;
    tex.texture = texture;
    fixtures::DcmParam ambient;
    ambient.name = "MatAmbient";
    ambient.type = 2;
    PutFloats(ambient.value, {0.35f, 0.35f, 0.38f, 1.0f});
    fixtures::DcmParam diffuse;
    diffuse.name = "MatDiffuse";
    diffuse.type = 2;
    PutFloats(diffuse.value, {0.75f, 0.72f, 0.68f, 1.0f});
    m.params = {tex, ambient, diffuse};
    return m;
}

// Every material of the model takes its texture's name with the lit shader.
std::string ModelFile(fixtures::DcmModel model, const char* shader)
{
    for (fixtures::DcmMaterial& m : model.materials) {
        std::string texture;
        for (const fixtures::DcmParam& p : m.params)
            if (p.type == 1 && p.name == "Tex0")
                texture = p.texture;
        m = LitMaterial(shader, texture);
    }
    for (fixtures::DcmPart& part : model.parts)
        fixtures::OrientTriangles(part);
    return fixtures::WriteDcm(model);
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A 64 x 64 texture painted pixel by pixel, with its whole mip chain.
std::string PaintedTexture(const std::function<uint32_t(int32_t x, int32_t y)>& paint)
{
    std::vector<fixtures::DctImage> levels(1);
    levels[0].width = levels[0].height = 64;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            levels[0].pixels.push_back(paint(x, y));
    while (levels.back().width > 1) {
        const fixtures::DctImage& big = levels.back();
        fixtures::DctImage small;
        small.width = small.height = big.width / 2;
        for (int32_t y = 0; y < small.height; ++y) {
            for (int32_t x = 0; x < small.width; ++x) {
                uint32_t out = 0;
                for (int32_t shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = 0;
                    for (int32_t k = 0; k < 4; ++k)
                        sum += (big.At(2 * x + (k & 1), 2 * y + (k >> 1)) >> shift) & 255u;
                    out |= ((sum + 2) / 4) << shift;
                }
                small.pixels.push_back(out);
            }
        }
        levels.push_back(small);
    }
    return fixtures::MakeDctFile(0, levels).Bytes();
}

// A wooden crate: planks inside a dark frame, with a diagonal brace.
uint32_t CratePixel(int32_t x, int32_t y)
{
    if (x < 5 || y < 5 || x > 58 || y > 58)
        return Rgb(107, 68, 35);
    if (std::abs(x - y) < 4)
        return Rgb(139, 90, 43);
    if (y % 12 == 0)
        return Rgb(120, 80, 42);
    const uint32_t grain = static_cast<uint32_t>((x * 7 + y * 3) % 11);
    return Rgb(181 + grain, 131 + grain, 74 + grain / 2);
}

// Rubber with tread grooves across it.
uint32_t TyrePixel(int32_t, int32_t y)
{
    return y % 8 < 2 ? Rgb(24, 24, 26) : Rgb(58, 58, 62);
}

// A silver wheel rim: five spokes between the hub and the outer ring.
uint32_t RimPixel(int32_t x, int32_t y)
{
    const float dx = (static_cast<float>(x) - 31.5f) / 32.0f;
    const float dy = (static_cast<float>(y) - 31.5f) / 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.8f || r < 0.2f)
        return Rgb(200, 202, 208);
    const float spoke = std::cos(5.0f * std::atan2(dy, dx));
    return spoke > 0.6f ? Rgb(170, 172, 178) : Rgb(40, 40, 44);
}

// The walker's clothes in four bands, top to bottom: skin, shirt, trousers,
// shoes (the texture coordinates of its body model point into them).
uint32_t WalkerPixel(int32_t, int32_t y)
{
    switch (y / 16) {
    case 0: return Rgb(224, 176, 144);
    case 1: return Rgb(48, 96, 192);
    case 2: return Rgb(58, 64, 80);
    default: return Rgb(112, 48, 24);
    }
}

// The models, their shaders and textures, and the walker as a pedestrian
// type: its body, skeleton and clips in its own folder, where the pedestrian
// loader finds them.
std::vector<ZipMember> ModelMembers()
{
    return {
        {"Shaders/Model.VSH", kModelVertex, true},
        {"Shaders/Skinned.VSH", kSkinnedVertex, true},
        {"Shaders/Model.PSH", kModelPixel, true},
        {"Shaders/Model.DCS", ModelShader("Model.VSH"), true},
        {"Shaders/Skinned.DCS", ModelShader("Skinned.VSH"), true},
        {"Textures/Box.DCT", PaintedTexture(CratePixel), true},
        {"Textures/Tyre.DCT", PaintedTexture(TyrePixel), true},
        {"Textures/Rim.DCT", PaintedTexture(RimPixel), true},
        {"Textures/Walker.DCT", PaintedTexture(WalkerPixel), true},
        {"Models/Box.DCM", ModelFile(fixtures::MakeBoxModel(0.5f), "Model.DCS"), true},
        {"Models/Wheel.DCM", ModelFile(fixtures::MakeClosedWheelModel(24, 0.35f, 0.25f), "Model.DCS"), true},
        {"Pedestrians/Walker/Body.DCM", ModelFile(dcDemoWalkerBody(), "Skinned.DCS"), true},
        {"Pedestrians/Walker/Body.DCSK", fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton()), true},
        {"Pedestrians/Walker/Walk.DCA", fixtures::WriteDca(dcDemoWalkClip()), true},
        {"Pedestrians/Walker/Idle.DCA", fixtures::WriteDca(dcDemoIdleClip()), true},
    };
}


// ------------------------------------------------------------------ menus

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

using demokit::Picture;

// The menu backdrop: night blue at the top to deep teal at the bottom, with
// faint diagonal bands.
uint32_t MenuBackPixel(int32_t x, int32_t y)
{
    const uint32_t band = ((x + y) / 16) % 2 == 0 ? 6u : 0u;
    const uint32_t t = static_cast<uint32_t>(y); // 0..255
    return Rgb(12 + band, 20 + t / 4 + band, 48 + t / 3 + band);
}

// The mouse cursor: a white arrow with a black rim, tip at the top-left,
// transparent around it.
bool InArrow(int32_t x, int32_t y)
{
    const bool head = y < 20 && x <= (y * 3) / 4;
    const bool stem = y >= 12 && y < 26 && x >= y / 2 - 2 && x <= y / 2 + 2 && x >= 4;
    return x >= 0 && y >= 0 && (head || stem);
}

uint32_t CursorPixel(int32_t x, int32_t y)
{
    if (!InArrow(x, y))
        return 0;
    const bool rim = !InArrow(x - 1, y) || !InArrow(x + 1, y) || !InArrow(x, y - 1) || !InArrow(x, y + 1);
    return rim ? Argb(255, 0, 0, 0) : Argb(255, 255, 255, 255);
}

// The slider's bar: green through yellow to red from left to right, darker
// at its top and bottom rows.
uint32_t SliderPixel(int32_t x, int32_t y)
{
    const uint32_t u = static_cast<uint32_t>(x); // 0..255
    const uint32_t red = u < 128 ? 2 * u : 255;
    const uint32_t green = u < 128 ? 255 : 2 * (255 - u);
    const uint32_t shade = (y == 0 || y == 15) ? 2 : 1;
    return Rgb(red / shade, green / shade, 32 / shade);
}

// The menu pictures and sounds, where the texture and sound factories look.
std::vector<ZipMember> MenuMembers()
{
    return {
        {"Menu/MenuBack.DCT", Picture(256, 256, MenuBackPixel), true},
        {"Menu/Mouse.DCT", Picture(32, 32, CursorPixel), true},
        {"Menu/Slider.DCT", Picture(256, 16, SliderPixel), true},
        {"Audio/Click.WAV", Tone(2000.0f, 2000.0f, 0.02f, 250.0f, 0.4f), true},
        {"Audio/False.WAV", Tone(110.0f, 90.0f, 0.25f, 8.0f, 0.2f, true), true},
        {"Audio/Menu.WAV", Tone(300.0f, 900.0f, 0.3f, 6.0f, 0.3f), true},
        {"Audio/MenuMove.WAV", Tone(1200.0f, 1200.0f, 0.06f, 50.0f, 0.3f), true},
        // Exactly 44 periods, so the loop the slider plays has no seam.
        {"Audio/Slider.WAV", Tone(440.0f, 440.0f, 0.1f, 0.0f, 0.25f), true},
    };
}


// ------------------------------------------------------------------ world

// A repeatable value 0..n-1 for a texel: the demo's textures carry the same
// grain on every machine.
uint32_t Grain(int32_t x, int32_t y, uint32_t n)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h % n;
}

// A soft round shadow: black, opaque in the middle, fading out to the rim.
uint32_t ShadowPixel(int32_t x, int32_t y)
{
    const float dx = (static_cast<float>(x) - 31.5f) / 32.0f;
    const float dy = (static_cast<float>(y) - 31.5f) / 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = r >= 1.0f ? 0.0f : (r <= 0.5f ? 1.0f : (1.0f - r) * 2.0f);
    return Argb(static_cast<uint32_t>(a * 160.0f), 0, 0, 0);
}

// Where the surfaces shine: mostly dull, with bright flecks.
uint32_t ShinyPixel(int32_t x, int32_t y)
{
    const uint32_t v = Grain(x, y, 16) == 0 ? 230 : 40 + Grain(y, x, 24);
    return Rgb(v, v, v);
}

// Dirt laid over the city's surfaces: grey around the middle.
uint32_t DetailPixel(int32_t x, int32_t y)
{
    const uint32_t v = 112 + Grain(x, y, 32);
    return Rgb(v, v, v - 8);
}

// The world shaders, the world's own textures (shadow, shininess and dirt)
// and the unit meshes of debug and occlusion drawing.
std::vector<ZipMember> WorldMembers()
{
    std::vector<ZipMember> members;
    // The city brings its own shader for the lamps' pools.
    for (const auto& [name, text] : fixtures::WorldShaderFiles())
        if (name != "dcDecal_Add.DCS")
            members.push_back({"Shaders/" + name, text, true});
    fixtures::DcmModel box = fixtures::MakeBoxModel(0.5f);
    fixtures::DcmModel sphere = fixtures::MakeSphereModel(8, 12, 0.5f);
    for (fixtures::DcmModel* m : {&box, &sphere})
        for (fixtures::DcmParam& p : m->materials[0].params)
            if (p.type == 1)
                p.texture = "Detail.DCT";
    const std::vector<ZipMember> more = {
        {"Textures/Shadow.DCT", PaintedTexture(ShadowPixel), true},
        {"Textures/Shiny.DCT", PaintedTexture(ShinyPixel), true},
        {"Textures/Detail.DCT", PaintedTexture(DetailPixel), true},
        // The test box of the occlusion queries: it takes the depth test
        // and leaves the picture as it was.
        {"Shaders/Occlusion.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Model.VSH", "Model.PSH", 1,
                                              {{"Culling", "None"},
                                               {"ZWrite", "0"},
                                               {"AlphaBlend", "1"},
                                               {"SrcBlend", "Zero"},
                                               {"DestBlend", "One"}})),
         true},
        {"Models/UnitBox.DCM", ModelFile(box, "Occlusion.DCS"), true},
        {"Models/UnitSphere.DCM", ModelFile(sphere, "Model.DCS"), true},
    };
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

// ------------------------------------------------------------- city life

// Noise at 22,050 Hz for `seconds`, smoothed over `smooth` samples (more is
// duller), at `level` of full scale, dying away at `decay` per second (0
// keeps it steady); `seed` picks the noise.
std::string Noise(float seconds, float decay, float level, int32_t smooth, uint32_t seed)
{
    std::vector<int16_t> samples;
    const int32_t rate = 22050;
    const int32_t count = static_cast<int32_t>(static_cast<float>(rate) * seconds);
    float value = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float white = static_cast<float>(Grain(i, static_cast<int32_t>(seed), 2001)) / 1000.0f - 1.0f;
        value += (white - value) / static_cast<float>(smooth);
        const float envelope = std::exp(-static_cast<float>(i) / rate * decay);
        samples.push_back(static_cast<int16_t>(32767.0f * std::clamp(level * envelope * value * 2.0f, -1.0f, 1.0f)));
    }
    return fixtures::MakeWav16(samples, 1, rate);
}

// A round glow of the colour, of the alpha `peak` in the middle (opaque by
// default) and fading out to the rim with the power given (higher is
// tighter); with a glint, a faint cross through it.
std::string Glow(uint32_t r, uint32_t g, uint32_t b, float power, bool glint, float peak = 1.0f)
{
    return PaintedTexture([=](int32_t x, int32_t y) {
        const float dx = (static_cast<float>(x) - 31.5f) / 32.0f;
        const float dy = (static_cast<float>(y) - 31.5f) / 32.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        float a = d >= 1.0f ? 0.0f : std::pow(1.0f - d, power);
        if (glint && d < 1.0f)
            a = std::max(a, 0.5f * (1.0f - d) * std::max(0.0f, 1.0f - 16.0f * std::min(dx * dx, dy * dy)));
        return Argb(static_cast<uint32_t>(a * peak * 255.0f), r, g, b);
    });
}

// The model with its box stretched along each axis: positions (the first
// twelve bytes of each 32-byte vertex), group boxes and points.
fixtures::DcmModel Stretched(fixtures::DcmModel model, float sx, float sy, float sz)
{
    const float scale[3] = {sx, sy, sz};
    for (fixtures::DcmPart& part : model.parts) {
        for (fixtures::DcmStream& stream : part.streams) {
            for (size_t at = 0; at + 12 <= stream.bytes.size(); at += static_cast<size_t>(stream.stride)) {
                for (int32_t k = 0; k < 3; ++k) {
                    float v = 0.0f;
                    std::memcpy(&v, &stream.bytes[at + 4 * static_cast<size_t>(k)], 4);
                    v *= scale[k];
                    std::memcpy(&stream.bytes[at + 4 * static_cast<size_t>(k)], &v, 4);
                }
            }
        }
    }
    for (fixtures::DcmGroup& group : model.groups)
        for (int32_t k = 0; k < 6; ++k)
            group.box[k] *= scale[k % 3];
    for (fixtures::DcmPoint& point : model.points)
        for (int32_t k = 0; k < 3; ++k)
            point.first[k] *= scale[k];
    return model;
}

// The hit sounds of the props (two of each set), the ambient sounds (a
// fountain that loops, gulls that call now and then), the barge that glides
// along the canals, and the halos and light pools of the lamps.
std::vector<ZipMember> CityLifeMembers()
{
    struct Hit {
        const char* set;
        std::string first;
        std::string second;
    };
    const Hit hits[] = {
        {"Hit_Wood", Tone(180.0f, 140.0f, 0.25f, 18.0f, 0.5f), Tone(220.0f, 160.0f, 0.2f, 20.0f, 0.5f)},
        {"Hit_Phone", Tone(1400.0f, 1400.0f, 0.4f, 6.0f, 0.3f), Tone(1800.0f, 1750.0f, 0.35f, 7.0f, 0.3f)},
        {"Hit_Light", Tone(900.0f, 880.0f, 0.5f, 5.0f, 0.35f), Tone(1250.0f, 1200.0f, 0.45f, 6.0f, 0.3f)},
        {"Hit_Park", Tone(320.0f, 240.0f, 0.2f, 15.0f, 0.45f, true), Tone(2600.0f, 2500.0f, 0.15f, 25.0f, 0.25f)},
        {"Hit_Metal", Tone(520.0f, 500.0f, 0.6f, 4.0f, 0.3f, true), Tone(700.0f, 690.0f, 0.5f, 5.0f, 0.3f)},
        {"Hit_Traffic", Tone(400.0f, 380.0f, 0.5f, 6.0f, 0.35f), Tone(610.0f, 600.0f, 0.5f, 6.0f, 0.3f)},
        {"Hit_Leafs", Noise(0.4f, 6.0f, 0.3f, 3, 1), Noise(0.5f, 5.0f, 0.3f, 2, 2)},
        {"Hit_Cone", Tone(140.0f, 90.0f, 0.15f, 25.0f, 0.5f), Tone(170.0f, 110.0f, 0.12f, 28.0f, 0.5f)},
    };
    std::vector<ZipMember> members;
    for (const Hit& h : hits) {
        members.push_back({std::string("Audio/") + h.set + "1.WAV", h.first, true});
        members.push_back({std::string("Audio/") + h.set + "2.WAV", h.second, true});
    }
    // A long low boat, its hull painted dark under a red line.
    fixtures::DcmModel barge = Stretched(fixtures::MakeBoxModel(1.0f), kDemoBargeHalf[0],
                                         kDemoBargeHalf[1], kDemoBargeHalf[2]);
    for (fixtures::DcmParam& p : barge.materials[0].params)
        if (p.type == 1)
            p.texture = "Hull.DCT";
    const std::vector<ZipMember> more = {
        {"Audio/Ambient/Fountain1.WAV", Noise(2.0f, 0.0f, 0.15f, 4, 3), true},
        {"Audio/Ambient/Gulls1.WAV", Tone(1800.0f, 2600.0f, 0.3f, 3.0f, 0.2f), true},
        {"Audio/Ambient/Gulls2.WAV", Tone(2400.0f, 1600.0f, 0.4f, 3.0f, 0.2f), true},
        {"Audio/Ambient/Gulls3.WAV", Tone(2000.0f, 2200.0f, 0.25f, 4.0f, 0.2f), true},
        {"Models/A.DCM", ModelFile(barge, "Model.DCS"), true},
        {"Textures/StreetHalo.DCT", Glow(255, 240, 200, 2.0f, true), true},
        {"Textures/Halo02.DCT", Glow(255, 255, 255, 3.0f, false), true},
        // The pools are added onto the sunlit ground, several over each
        // other along a street and at a junction (its eight lamps' red and
        // green pools): each lifts it only a little.
        {"Textures/Lightmap.DCT", Glow(255, 230, 170, 2.0f, false, 0.08f), true},
        {"Textures/Lightmap_R.DCT", Glow(255, 40, 40, 2.5f, false, 0.04f), true},
        {"Textures/Lightmap_G.DCT", Glow(60, 255, 60, 2.5f, false, 0.04f), true},
    };
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

// ------------------------------------------------------------- sky and car

// The sky dome: positions through the camera's matrices, the texture as it
// is, unlit. Drawn first, in pass 0, behind everything: it writes no depth.
const char kSkyVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
struct Out { float4 pos : POSITION; float2 uv : TEXCOORD0; };
Out main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    o.uv = uv;
    return o;
}
)";

const char kSkyPixel[] = R"(
sampler2D Tex0 : register(s0);
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, uv);
}
)";

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 255u);
        const float cb = static_cast<float>((b >> shift) & 255u);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

// The day sky over the dome, top to bottom (the dome's texture runs from
// the top pole at row 0 to the bottom pole): a deep blue overhead paling to
// a hazy white at the horizon (row 32), then a grey-blue haze below it, with
// a few soft clouds in the upper half. The last rows repeat the zenith,
// since the texture wraps and the filter at the top pole reaches them.
struct SkyColours {
    uint32_t zenith;
    uint32_t horizon;
    uint32_t below;
    uint32_t cloud;
};

uint32_t SkyPixelOf(const SkyColours& sky, int32_t x, int32_t y)
{
    const uint32_t zenith = sky.zenith;
    const uint32_t horizon = sky.horizon;
    const uint32_t below = sky.below;
    if (y >= 62)
        return zenith;
    if (y >= 32)
        return Mix(horizon, below, static_cast<float>(y - 32) / 8.0f);
    const float t = static_cast<float>(y) / 32.0f;
    uint32_t colour = Mix(zenith, horizon, t * t);
    // Clouds: round puffs along a band, faint near the top.
    const float cx = static_cast<float>((x + 64) % 16) - 8.0f;
    const float cy = static_cast<float>(y % 12) - 6.0f;
    const float puff = 1.0f - (cx * cx / 36.0f + cy * cy / 9.0f);
    if (y > 8 && y < 30 && puff > 0.0f && (x / 16 + y / 12) % 3 == 0)
        colour = Mix(colour, sky.cloud, 0.6f * puff);
    return colour;
}

uint32_t SkyPixel(int32_t x, int32_t y)
{
    return SkyPixelOf({Rgb(38, 92, 196), Rgb(206, 226, 244), Rgb(168, 184, 204), Rgb(250, 250, 252)}, x, y);
}

// A light record of the sky's lighting file, its quaternion turning +Z to
// the light's direction.
fixtures::McsLight SkyLight(const float (&q)[4], float intensity, const float (&ambient)[3],
                            const float (&diffuse)[3], float specular)
{
    fixtures::McsLight l;
    std::copy(q, q + 4, l.orientation);
    l.intensity = intensity;
    for (int32_t i = 0; i < 3; ++i) {
        l.ambient[i] = ambient[i];
        l.diffuse[i] = diffuse[i];
        l.specular[i] = specular;
    }
    return l;
}

// A multiplayer game names its sky by the lobby's number (morning, noon,
// evening, night): noon is the day's sky and night the night's; morning and
// evening have their own (EveningAndMorning), so the lobby's choice shows.
// The evening's files are lent to a level by name too.
void AddNumberedSkies(std::vector<ZipMember>& members)
{
    std::vector<ZipMember> numbered;
    for (const ZipMember& m : members) {
        const auto lend = [&](const std::string& from, const char* to) {
            if (m.name.rfind(from, 0) != 0)
                return;
            ZipMember copy = m;
            copy.name = std::string("Skies/") + to + "/" + m.name.substr(from.size());
            numbered.push_back(copy);
        };
        lend("Skies/Day/", "1");
        lend("Skies/Night/", "3");
        lend("Skies/2/", kDemoAnnaLevelSky);
    }
    members.insert(members.end(), numbered.begin(), numbered.end());
}

// "Skies\Day": the dome's texture in the sky's own folder (the texture
// factory looks there while the dome loads), the sun's flare direction, and
// the lights and fog of a clear day: a warm sun high in the south-east, a
// blue fill from the sky, a faint back light.
std::vector<ZipMember> SkyMembers()
{
    fixtures::DcmModel dome = fixtures::MakeSphereModel(16, 24, 2500.0f);
    dome.materials[0].shader = "Sky.DCS";
    for (fixtures::DcmParam& p : dome.materials[0].params)
        if (p.type == 1)
            p.texture = "Sky.DCT";
    fixtures::McsLighting day;
    day.version = 1;
    day.lights[0] = SkyLight({0.4472f, 0.2f, 0.0f, 0.8718f}, 1.0f, {0.36f, 0.38f, 0.44f}, {1.0f, 0.95f, 0.84f}, 0.9f);
    day.lights[1] = SkyLight({-0.5f, 0.0f, 0.0f, 0.866f}, 0.4f, {0.0f, 0.0f, 0.0f}, {0.55f, 0.65f, 0.85f}, 0.0f);
    day.lights[2] = SkyLight({0.0f, 1.0f, 0.0f, 0.0f}, 0.2f, {0.0f, 0.0f, 0.0f}, {0.8f, 0.75f, 0.7f}, 0.0f);
    day.fogRange = 1.0f;
    const float fog[4] = {0.81f, 0.88f, 0.95f, 1.0f};
    std::copy(fog, fog + 4, day.fogColour);
    day.fogIntensity = 1.0f;
    return {
        {"Shaders/Sky.VSH", kSkyVertex, true},
        {"Shaders/Sky.PSH", kSkyPixel, true},
        {"Shaders/Sky.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Sky.VSH", "Sky.PSH", 0, {{"ZWrite", "0"}, {"Culling", "None"}})),
         true},
        {"Models/Sky.DCM", fixtures::WriteDcm(dome), true},
        {"Skies/Day/Sky.DCT", PaintedTexture(SkyPixel), true},
        {"Skies/Day/Flare.MCS", fixtures::MakeFlareMcs(0.42f, 0.64f, 0.64f), true},
        {"Skies/Day/Lighting.MCS", fixtures::MakeLightingMcs(day), true},
    };
}

// The lobby's morning ("Skies\0") and evening ("Skies\2"): the day's dome
// painted pale and peach in the morning, dusky blue over an orange horizon
// in the evening, each lit by a low sun (east, then west) with a cooler
// fill and fog of the horizon's colour. The evening's cars drive with their
// lights on.
std::vector<ZipMember> EveningAndMorning()
{
    struct Time {
        const char* folder;
        SkyColours colours;
        float sun[4];
        float sunColour[3];
        float ambient[3];
        float fog[4];
        float flare[3];
        // The sun's intensity, which scales its ambient too; the evening's
        // low sun is dim enough for the windows to light up.
        float intensity;
        bool carLights;
    };
    const Time times[] = {
        {"0",
         {Rgb(96, 146, 214), Rgb(246, 222, 196), Rgb(176, 178, 190), Rgb(255, 244, 236)},
         {0.6533f, 0.2706f, 0.2706f, 0.6533f},
         {1.0f, 0.88f, 0.72f},
         {0.34f, 0.34f, 0.40f},
         {0.93f, 0.87f, 0.80f, 1.0f},
         {0.93f, 0.36f, 0.0f},
         0.9f,
         false},
        {"2",
         {Rgb(44, 52, 120), Rgb(250, 156, 84), Rgb(104, 78, 84), Rgb(244, 178, 150)},
         {-0.6533f, 0.2706f, -0.2706f, 0.6533f},
         {1.0f, 0.62f, 0.38f},
         {0.66f, 0.6f, 0.72f},
         {0.78f, 0.56f, 0.44f, 1.0f},
         {-0.95f, 0.3f, 0.0f},
         0.6f,
         true},
    };
    std::vector<ZipMember> members;
    for (const Time& t : times) {
        fixtures::McsLighting l;
        l.version = 1;
        l.lights[0] = SkyLight(t.sun, t.intensity, t.ambient, t.sunColour, 0.6f);
        l.lights[1] = SkyLight({-0.5f, 0.0f, 0.0f, 0.866f}, 0.3f, {0.0f, 0.0f, 0.0f}, {0.45f, 0.5f, 0.75f}, 0.0f);
        l.lights[2] = SkyLight({0.0f, 1.0f, 0.0f, 0.0f}, 0.2f, {0.0f, 0.0f, 0.0f}, {0.7f, 0.6f, 0.6f}, 0.0f);
        l.fogRange = 1.0f;
        std::copy(t.fog, t.fog + 4, l.fogColour);
        l.fogIntensity = 1.0f;
        const SkyColours colours = t.colours;
        const std::string folder = std::string("Skies/") + t.folder + "/";
        members.push_back({folder + "Sky.DCT",
                           PaintedTexture([colours](int32_t x, int32_t y) { return SkyPixelOf(colours, x, y); }), true});
        members.push_back({folder + "Flare.MCS", fixtures::MakeFlareMcs(t.flare[0], t.flare[1], t.flare[2]), true});
        members.push_back({folder + "Lighting.MCS", fixtures::MakeLightingMcs(l), true});
        if (t.carLights)
            members.push_back({folder + "CarLights.MCS", dcDemoCarLightsFile(), true});
    }
    return members;
}

} // namespace

bool dcWriteDemoData(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return false;

    std::vector<ZipMember> members;
    std::vector<std::pair<int32_t, std::string>> texts = EnglishTexts();
    dcAppendDemoCar(members, texts);
    dcAppendDemoMenus(members, texts);
    dcAppendDemoFrontEnd(members, texts);
    dcAppendDemoDashboard(members, texts);
    dcAppendDemoLevelTexts(texts);
    dcAppendDemoParticles(members, texts);
    dcAppendDemoMultiplayer(members, texts);
    dcAppendDemoOptions(members, texts);
    dcAppendDemoMPBrowser(members, texts);
    dcAppendDemoMPLobby(members, texts);
    dcAppendDemoWeapons(members, texts);
    dcAppendDemoGuns(members, texts);
    dcAppendDemoSpecials(members, texts);
    dcAppendDemoTrams(members, texts);
    members.insert(members.end(), {
        {"Misc/English.DCL", fixtures::MakeDcl(texts), true},
        {"Shaders/Sprite.VSH", kSpriteVertex, true},
        {"Shaders/Sprite.PSH", kSpritePixel, true},
        {"Shaders/dcSprite_Solid.DCS", SpriteShader({{"AlphaBlend", "0"}}), true},
        {"Shaders/dcSprite_Alpha.DCS",
         SpriteShader({{"AlphaBlend", "1"}, {"SrcBlend", "SrcAlpha"}, {"DestBlend", "InvSrcAlpha"}}), true},
        {"Shaders/dcSprite_Add.DCS", SpriteShader({{"AlphaBlend", "1"}, {"SrcBlend", "SrcAlpha"}, {"DestBlend", "One"}}),
         true},
        // Its first technique validates, so the reflection cube is left
        // as the sky drew it.
        {"Shaders/Plain.VSH", kPlainVertex, true},
        {"Shaders/Plain.PSH", kPlainPixel, true},
        {"Shaders/Legacy_Reflective.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "Plain.VSH", "Plain.PSH", 0, {{"Culling", "None"}})), true},
        {"Shaders/Line.VSH", kLineVertex, true},
        {"Shaders/Line.PSH", kLinePixel, true},
        {"Shaders/dcLine.DCS", fixtures::WriteDcs(fixtures::MakeDcs("Default", "Line.VSH", "Line.PSH", 0,
                                                                    {{"Culling", "None"}})),
         true},
        {"Textures/Console.DCT", ConsoleTexture(), true},
        {"Audio/Console.WAV", ConsoleSound(), true},
    });
    const std::vector<ZipMember> models = ModelMembers();
    members.insert(members.end(), models.begin(), models.end());
    dcAppendDemoPeds(members);
    dcAppendDemoCab(members);
    dcAppendDemoDecals(members);
    dcAppendDemoExplosion(members);
    const std::vector<ZipMember> menus = MenuMembers();
    members.insert(members.end(), menus.begin(), menus.end());
    const std::vector<ZipMember> world = WorldMembers();
    members.insert(members.end(), world.begin(), world.end());
    const std::vector<ZipMember> life = CityLifeMembers();
    members.insert(members.end(), life.begin(), life.end());
    const std::vector<ZipMember> sky = SkyMembers();
    members.insert(members.end(), sky.begin(), sky.end());
    const std::vector<ZipMember> times = EveningAndMorning();
    members.insert(members.end(), times.begin(), times.end());
    dcAppendDemoCarEffects(members);
    dcAppendDemoTraffic(members);
    // The tuning commands save into these folders, and files are written
    // straight to disk, which makes no folders.
    for (const char* writable : {"Skies/Day", "Vehicles/DEMO"}) {
        std::filesystem::create_directories(folder + "/" + writable, ec);
        if (!std::filesystem::is_directory(folder + "/" + writable, ec))
            return false;
    }
    if (!dcWriteDemoCity(folder, members))
        return false;
    dcAppendDemoScript(members);
    dcAppendDemoHud(members);
    dcAppendDemoLoading(members);
    dcAppendDemoLevels(members);
    if (!dcWriteDemoIntro(folder, members))
        return false;
    AddNumberedSkies(members);
    return fixtures::WriteZip(folder + "/Data.DCP", members);
}

namespace demokit {

fixtures::DctImage PaintedImage(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint)
{
    fixtures::DctImage image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back(paint(x, y));
    return image;
}

std::string Picture(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint)
{
    return fixtures::MakeDctFile(0, {PaintedImage(width, height, paint)}).Bytes();
}

std::string LitModelFile(const fixtures::DcmModel& model, const char* shader)
{
    return ModelFile(model, shader);
}

std::string ToneWav(float from, float to, float seconds, float decay, float level, bool square)
{
    return Tone(from, to, seconds, decay, level, square);
}

fixtures::DcmModel ShiftedModel(fixtures::DcmModel model, const float offset[3])
{
    for (fixtures::DcmPart& part : model.parts)
        for (fixtures::DcmStream& stream : part.streams)
            for (size_t at = 0; at + 12 <= stream.bytes.size(); at += static_cast<size_t>(stream.stride))
                for (int32_t k = 0; k < 3; ++k) {
                    float v = 0.0f;
                    std::memcpy(&v, &stream.bytes[at + 4 * static_cast<size_t>(k)], 4);
                    v += offset[k];
                    std::memcpy(&stream.bytes[at + 4 * static_cast<size_t>(k)], &v, 4);
                }
    for (fixtures::DcmGroup& group : model.groups)
        for (int32_t k = 0; k < 3; ++k)
            group.box[k] += offset[k];
    return model;
}

fixtures::DcmModel StretchedModel(const fixtures::DcmModel& model, float sx, float sy, float sz)
{
    return Stretched(model, sx, sy, sz);
}

} // namespace demokit
