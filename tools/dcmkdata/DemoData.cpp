#include "tools/dcmkdata/DemoData.h"

#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/WavWriter.h"
#include "tools/fixtures/ZipWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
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

// A short soft click for the console opening and closing.
std::string ConsoleSound()
{
    std::vector<int16_t> samples;
    const int32_t rate = 22050;
    for (int32_t i = 0; i < rate / 20; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float envelope = std::exp(-t * 60.0f);
        samples.push_back(static_cast<int16_t>(8000.0f * envelope * std::sin(2.0f * 3.14159265f * 880.0f * t)));
    }
    return fixtures::MakeWav16(samples, 1, rate);
}

} // namespace

bool dcWriteDemoData(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return false;

    std::vector<ZipMember> members = {
        {"Misc/English.DCL", fixtures::MakeDcl(EnglishTexts()), true},
        {"Shaders/Sprite.VSH", kSpriteVertex, true},
        {"Shaders/Sprite.PSH", kSpritePixel, true},
        {"Shaders/dcSprite_Solid.DCS", SpriteShader({{"AlphaBlend", "0"}}), true},
        {"Shaders/dcSprite_Alpha.DCS",
         SpriteShader({{"AlphaBlend", "1"}, {"SrcBlend", "SrcAlpha"}, {"DestBlend", "InvSrcAlpha"}}), true},
        {"Shaders/dcSprite_Add.DCS", SpriteShader({{"AlphaBlend", "1"}, {"SrcBlend", "SrcAlpha"}, {"DestBlend", "One"}}),
         true},
        {"Shaders/Line.VSH", kLineVertex, true},
        {"Shaders/Line.PSH", kLinePixel, true},
        {"Shaders/dcLine.DCS", fixtures::WriteDcs(fixtures::MakeDcs("Default", "Line.VSH", "Line.PSH", 0,
                                                                    {{"Culling", "None"}})),
         true},
        {"Textures/Console.DCT", ConsoleTexture(), true},
        {"Audio/Console.WAV", ConsoleSound(), true},
    };
    return fixtures::WriteZip(folder + "/Data.DCP", members);
}
