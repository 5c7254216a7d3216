/*
 * Builds in code the shaders and textures of the demo city and appends them as named members to
 * the caller's list. Each painter turns a texel position into one packed colour; Texture calls it
 * for the whole square, adds the mip chain and returns the file's bytes. All variation comes from
 * a hash of position and seed, so there is no shared state and a rerun gives the same texels.
 * Texture alpha is not opacity in the city shader: it says how little a texel glows under a dark
 * sky, 1 for not at all and 0 for fully. The facades, shops, hall roof, clock and booth use this
 * for their lights.
 */
#include "tools/dcmkdata/DemoCityTextures.h"

#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/DctWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using fixtures::ZipMember;

// The sky's first light lights the city; distance hazes it into the fog's
// colour (the sky's fog range sets how far: a fifth of the range sees no
// haze, the whole range is lost in it); a dark sky lights the windows.
const char kCityVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float3 CamPos;
float FogRange;
float3 LightDir;
float4 LightAmbient;
float4 LightDiffuse;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; float4 extra : TEXCOORD1; };
Out main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    float4 w = mul(pos, World);
    o.pos = mul(mul(w, View), Proj);
    float3 n = normalize(mul(normal, (float3x3)World));
    float3 d = w.xyz - CamPos;
    float t = saturate((sqrt(dot(d, d)) * FogRange - 0.2) * 1.25);
    float lum = dot(LightDiffuse.rgb, float3(0.3, 0.59, 0.11));
    o.colour = saturate(LightAmbient + LightDiffuse * max(dot(n, normalize(LightDir)), 0.0));
    o.colour.a = 1.0;
    o.uv = uv;
    o.extra = float4(t * t * (3.0 - 2.0 * t), saturate((0.7 - lum) * 2.5), 0.0, 0.0);
    return o;
}
)";

// The window glow is blended in before the fog, so distant lit windows fade into the haze with
// their walls. extra.y is 0 while the first light's luminance is 0.7 or more and reaches 1 at 0.3;
// extra.x is the smoothed haze. The returned alpha is a constant 1, which keeps the glow mask in
// the texture from leaving the shader as opacity.
const char kCityPixel[] = R"(
sampler2D Tex0 : register(s0);
float4 FogColor;
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0, float4 extra : TEXCOORD1) : COLOR
{
    float4 t = tex2D(Tex0, uv);
    float3 c = t.rgb * colour.rgb;
    c = lerp(c, float3(1.0, 0.84, 0.52), saturate((1.0 - t.a) * extra.y));
    c = lerp(c, FogColor.rgb, extra.x);
    return float4(c, 1.0);
}
)";

// The lamps' pools of light, added to the ground below them: by day as
// their textures give them, under a darker sky up to four times as bright,
// as the windows light up (the same measure of the sky's first light).
const char kPoolVertex[] = R"(
float4x4 View;
float4x4 Proj;
float4 LightDiffuse;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; float4 extra : TEXCOORD1; };
Out main(float4 pos : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(mul(pos, View), Proj);
    float lum = dot(LightDiffuse.rgb, float3(0.3, 0.59, 0.11));
    o.colour = colour;
    o.uv = uv;
    o.extra = float4(1.0 + 3.0 * saturate((0.7 - lum) * 2.5), 0.0, 0.0, 0.0);
    return o;
}
)";

const char kPoolPixel[] = R"(
sampler2D Tex0 : register(s0);
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0, float4 extra : TEXCOORD1) : COLOR
{
    float4 c = tex2D(Tex0, uv) * colour;
    return float4(c.rgb, saturate(c.a * extra.x));
}
)";

std::string PoolShader()
{
    // Source alpha with a destination factor of one adds light and never darkens the ground. Since
    // addition does not depend on order and depth is not written, overlapping pools sum up instead
    // of hiding each other.
    const std::vector<fixtures::XmlAttribute> states = {{"Culling", "None"},   {"ZWrite", "0"},
                                                        {"AlphaBlend", "1"},   {"SrcBlend", "SrcAlpha"},
                                                        {"DestBlend", "One"}};
    // The shader names must stay equal to the member names under Shaders/ that
    // dcAppendDemoCitySurfaces gives the two sources.
    return fixtures::WriteDcs(fixtures::MakeDcs("Default", "Pool.VSH", "Pool.PSH", 1, states));
}

std::string CityShader()
{
    // Back faces are culled in both styles, so a mesh drawn with this shader shows only on the
    // side its winding gives.
    const std::vector<fixtures::XmlAttribute> states = {{"Culling", "CCW"}};
    fixtures::DcsFile file = fixtures::MakeDcs("Default", "City.VSH", "City.PSH", 1, states);
    // The second style is built as a file of its own just to take its first style over into the
    // real one. It shares shaders and states with Default, so a change to the states above reaches
    // both.
    fixtures::DcsFile occlusion = fixtures::MakeDcs("OcclusionTest", "City.VSH", "City.PSH", 1, states);
    file.styles.push_back(occlusion.styles.front());
    return fixtures::WriteDcs(file);
}

// ------------------------------------------------------------- painting

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    // The casts to unsigned make negative coordinates and overflowing products well defined: they
    // wrap modulo 2^32, which is what keeps the result equal everywhere. Changing a constant here
    // repaints every texture that uses noise and moves the lit windows.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// 0..1, the same for the texel on every machine.
float Noise(int32_t x, int32_t y, uint32_t seed)
{
    // The low 16 bits divided by 65535 include both ends: 0 gives 0.0 and 0xFFFF gives exactly
    // 1.0.
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFu) / 65535.0f;
}

// Smooth noise over cells of `cell` texels, wrapping at `size`.
float Smooth(int32_t x, int32_t y, int32_t cell, int32_t size, uint32_t seed)
{
    // The noise has a whole number of cells per period, so it tiles only if size is a multiple of
    // cell. With cell 16 and size 128 there are 8 cells, and the corner right of the last cell,
    // number 8, is corner 0 again. The max keeps the modulo below from dividing by zero when cell
    // is larger than size.
    const int32_t cells = std::max(1, size / cell);
    const float fx = static_cast<float>(x) / static_cast<float>(cell);
    const float fy = static_cast<float>(y) / static_cast<float>(cell);
    const int32_t x0 = static_cast<int32_t>(std::floor(fx));
    const int32_t y0 = static_cast<int32_t>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    // The remainder is taken twice because C++ gives a negative one for a negative corner: with 8
    // cells, -1 becomes (-1 + 8) % 8 = 7.
    const auto at = [&](int32_t cx, int32_t cy) { return Noise(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed); };
    // The eased weights have zero slope at 0 and 1, so the cell borders do not show as creases.
    // For x = 24 and cell 16, fx is 1.5, tx is 0.5 and sx is 0.5, halfway between corners 1 and 2.
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Channels run from 0 to 255, not 0 to 1. Painters may overshoot while they add grain; Pack clamps
// at the end.
struct Rgb {
    float r, g, b;
};

// t is not clamped, so a caller has to keep it within 0..1 to stay between the two colours.
Rgb Mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

// Packs as alpha, red, green, blue from the top byte down. The colour is on the 0..255 scale but
// alpha is on 0..1.
uint32_t Pack(Rgb c, float alpha = 1.0f)
{
    // Clamping comes before the rounding half is added, so the largest value is 255.5, cut to 255,
    // and no channel can spill into its neighbour. An alpha of 0.5 gives 127.5 + 0.5 = 128.
    const auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return (ch(alpha * 255.0f) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// A square texture painted texel by texel, with its whole mip chain (alpha
// averaged like the colours).
std::string Texture(int32_t size, const std::function<uint32_t(int32_t x, int32_t y)>& paint)
{
    // size should be a power of two, so that each halving is exact down to 1 by 1; 256 gives nine
    // levels. The painter is called once per texel of the top level only, row by row, and the
    // smaller levels are derived from it.
    std::vector<fixtures::DctImage> levels(1);
    levels[0].width = levels[0].height = size;
    levels[0].pixels.reserve(static_cast<size_t>(size * size));
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            levels[0].pixels.push_back(paint(x, y));
    while (levels.back().width > 1) {
        // This reference points into the vector that grows at the end of the pass, and growing may
        // move the elements. It must be fetched anew each round and not be used after the
        // push_back.
        const fixtures::DctImage& big = levels.back();
        fixtures::DctImage small;
        small.width = small.height = big.width / 2;
        for (int32_t y = 0; y < small.height; ++y) {
            for (int32_t x = 0; x < small.width; ++x) {
                uint32_t out = 0;
                // Each byte is averaged on its own, so channels cannot carry into each other. k
                // walks the two by two block: its low bit picks the column, its high bit the row.
                // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43, and 45 / 4 gives 11.
                // Averaging alpha too lets a lit window dim gradually with distance instead of
                // flickering.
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

// ------------------------------------------------------------ the ground

Rgb Asphalt(int32_t x, int32_t y, int32_t size)
{
    // size only sets where the smooth part wraps, so it must be the size of the texture being
    // painted. The two noises together add 0 to 32 to each channel.
    const float grain = Noise(x, y, 11) * 18.0f + Smooth(x, y, 32, size, 12) * 14.0f;
    return {44.0f + grain, 45.0f + grain, 48.0f + grain};
}

// Across the carriageway (256 texels over its width): solid edge lines, a
// dashed line between the lanes of each way, a double line in the middle;
// along it the dashes repeat every texture.
uint32_t RoadPixel(int32_t x, int32_t y)
{
    const Rgb paint = {226.0f, 226.0f, 218.0f};
    const bool edge = (x >= 4 && x < 8) || (x >= 248 && x < 252);
    // Both pairs are balanced about texel 128, the middle of the width. The dashes below sit on 64
    // and 192, which gives four lanes of 64 texels each, before the lines take their share.
    const bool middle = (x >= 123 && x < 126) || (x >= 130 && x < 133);
    const bool dash = ((x >= 62 && x < 66) || (x >= 190 && x < 194)) && (y % 256) < 110;
    Rgb c = Asphalt(x, y, 256);
    // Some asphalt shows through where the noise is low, with the paint covering 85 to 100
    // percent, so the lines look worn.
    if (edge || middle || dash)
        c = Mix(c, paint, 0.85f + 0.15f * Noise(x, y, 13));
    return Pack(c);
}

uint32_t JunctionPixel(int32_t x, int32_t y)
{
    // The same asphalt with the same seeds as the road, without markings, so the two surfaces
    // match in tone where they meet.
    return Pack(Asphalt(x, y, 128));
}

// Broad white bars along the traffic's way, across the whole carriageway.
uint32_t ZebraPixel(int32_t x, int32_t y)
{
    Rgb c = Asphalt(x, y, 128);
    // Each 32 texels hold a bar of 16, from 6 to 21, so the 128-texel texture shows four bars and
    // repeats without a break.
    if ((x % 32) >= 6 && (x % 32) < 22)
        c = Mix(c, {230.0f, 230.0f, 222.0f}, 0.9f);
    return Pack(c);
}

// Square slabs, four by four, with dark joints and a little wear.
uint32_t PavementPixel(int32_t x, int32_t y)
{
    const int32_t slab = 32;
    if (x % slab == 0 || y % slab == 0)
        return Pack({110.0f, 106.0f, 100.0f});
    // The integer division gives all texels of a slab the same noise input, hence one tone per
    // slab; grain then varies texel by texel.
    const float tone = Noise(x / slab, y / slab, 21) * 16.0f;
    const float grain = Noise(x, y, 22) * 12.0f;
    return Pack({168.0f + tone + grain, 162.0f + tone + grain, 150.0f + tone + grain});
}

uint32_t KerbPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 31) * 20.0f;
    if (x % 64 == 0)
        return Pack({90.0f, 90.0f, 92.0f});
    return Pack({150.0f + grain, 150.0f + grain, 154.0f + grain});
}

// Setts of a square: small stones in rows, their tones varied.
uint32_t PlazaPixel(int32_t x, int32_t y)
{
    const int32_t row = y / 12;
    // Odd rows are shifted by half a stone, 6 texels. For x = 20 and y = 15 the row is 1, the
    // shifted x is 26, and so the stone is number 2 and the texel inside it 2. Column and inner
    // position must use the same shift, or tones would change in the middle of a stone.
    const int32_t col = (x + (row % 2) * 6) / 12;
    const int32_t inX = (x + (row % 2) * 6) % 12;
    const int32_t inY = y % 12;
    if (inX == 0 || inY == 0)
        return Pack({92.0f, 84.0f, 76.0f});
    const float tone = Noise(col, row, 41) * 30.0f;
    const float grain = Noise(x, y, 42) * 10.0f;
    return Pack({150.0f + tone + grain, 132.0f + tone + grain, 112.0f + tone * 0.8f + grain});
}

uint32_t GrassPixel(int32_t x, int32_t y)
{
    // The patch noise wraps at 128, which must stay the size that dcAppendDemoCitySurfaces paints
    // this at.
    const float patch = Smooth(x, y, 16, 128, 51);
    const float blade = Noise(x, y, 52);
    return Pack({54.0f + 30.0f * patch + 20.0f * blade, 104.0f + 40.0f * patch + 30.0f * blade,
                 40.0f + 16.0f * patch + 10.0f * blade});
}

uint32_t PathPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 61) * 40.0f;
    const float patch = Smooth(x, y, 16, 128, 62) * 20.0f;
    return Pack({172.0f + grain * 0.6f + patch, 152.0f + grain * 0.6f + patch, 116.0f + grain * 0.5f + patch});
}

uint32_t WaterPixel(int32_t x, int32_t y)
{
    // Scaling one coordinate stretches the waves, and the whole factors keep the texture tiling: y
    // * 3 runs through three full periods of 128 and x * 2 through two. The weights add up to 1,
    // so wave stays within 0..1.
    const float wave = Smooth(x, y * 3, 16, 128, 71) * 0.6f + Smooth(x * 2, y, 8, 128, 72) * 0.4f;
    // Only crests above 0.8 glint, rising from nothing to (1 - 0.8) * 250 = 50 on every channel,
    // so there is no hard edge at the threshold.
    const float glint = wave > 0.8f ? (wave - 0.8f) * 250.0f : 0.0f;
    return Pack({30.0f + 30.0f * wave + glint, 70.0f + 40.0f * wave + glint, 92.0f + 40.0f * wave + glint});
}

// Big dressed stones in courses.
uint32_t StoneBlocksPixel(int32_t x, int32_t y, Rgb base, uint32_t seed)
{
    // Courses are 16 texels high and stones 32 long, every second course moved by half a stone.
    // Both seed and seed + 1 are used, one for the stones' tones and one for the grain.
    const int32_t course = y / 16;
    const int32_t stone = (x + (course % 2) * 16) / 32;
    const int32_t inX = (x + (course % 2) * 16) % 32;
    if (inX == 0 || y % 16 == 0)
        return Pack(Scale(base, 0.55f));
    const float tone = 0.85f + 0.2f * Noise(stone, course, seed);
    const float grain = 0.9f + 0.15f * Noise(x, y, seed + 1);
    return Pack(Scale(base, tone * grain));
}

uint32_t QuayPixel(int32_t x, int32_t y)
{
    // Darker and greener towards the water line at the bottom.
    Rgb base = Mix({150.0f, 144.0f, 132.0f}, {70.0f, 84.0f, 70.0f}, std::clamp((y - 80) / 48.0f, 0.0f, 1.0f));
    // The base colour changes with the row while the joints scale it, so they darken along with
    // the stones. At row 104 the blend is (104 - 80) / 48 = 0.5.
    return StoneBlocksPixel(x, y, base, 81);
}

uint32_t HillPixel(int32_t x, int32_t y)
{
    const float patch = Smooth(x, y, 32, 128, 91);
    const float fine = Noise(x, y, 92);
    Rgb grass = {70.0f + 30.0f * fine, 112.0f + 36.0f * fine, 48.0f + 16.0f * fine};
    Rgb earth = {120.0f + 20.0f * fine, 100.0f + 20.0f * fine, 70.0f + 10.0f * fine};
    // Earth starts from zero at the threshold, so patches have soft edges, and at its strongest
    // covers (1 - 0.72) * 3 = 0.84 of the grass.
    return Pack(Mix(grass, earth, patch > 0.72f ? (patch - 0.72f) * 3.0f : 0.0f));
}

// The tram line across its bed (128 texels over 60 units): ballast, dark
// sleepers every 16 texels along, two shining rails.
uint32_t TrackPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 101);
    Rgb c = {118.0f + 40.0f * grain, 112.0f + 36.0f * grain, 104.0f + 30.0f * grain};
    // The order of these tests layers the picture: sleepers over ballast, rails over sleepers, and
    // last the dark texel beside each rail as its shadow. The rails' centres, 40 and 88, are 48
    // texels apart, which is 48 * 60 / 128 = 22.5 units.
    if (x >= 22 && x < 106 && (y % 16) < 6)
        c = {84.0f + 10.0f * grain, 64.0f + 8.0f * grain, 48.0f};
    if ((x >= 38 && x < 42) || (x >= 86 && x < 90))
        c = {196.0f, 198.0f, 204.0f};
    if (x == 42 || x == 90)
        c = {70.0f, 70.0f, 74.0f};
    return Pack(c);
}

// ------------------------------------------------------------- facades

// Whether the window of bay (cx, cy) of the texture is lit at night.
bool Lit(int32_t cx, int32_t cy, uint32_t seed)
{
    // The noise is compared per bay and not per texel, so a window is lit as a whole, and about 42
    // percent of them are.
    return Noise(cx, cy, seed) < 0.42f;
}

// Describes a facade of equal windows for FacadePixel. The window bounds are half open: x0 and y0
// are glass, x1 and y1 are not.
struct FacadeStyle {
    // Picks the lit windows; the builders below also feed it to their wall patterns.
    uint32_t seed;
    // The wall between the windows.
    std::function<Rgb(int32_t x, int32_t y)> wall;
    Rgb frame;
    // The colour at the bottom of the pane; the top is drawn 1.35 times as bright.
    Rgb glass;
    // The window inside each 64-texel cell.
    int32_t x0, x1, y0, y1;
    // Adds a one-texel upright bar in the middle and a crossbar a third of the way down.
    bool mullion;
};

uint32_t FacadePixel(const FacadeStyle& s, int32_t x, int32_t y)
{
    const int32_t cx = x / 64;
    const int32_t cy = y / 64;
    const int32_t ix = x % 64;
    const int32_t iy = y % 64;
    // The frame is 3 texels wide on three sides and 4 at the bottom, like a sill. Its rectangle
    // also contains the glass, so the glass has to be tested first.
    const bool inFrame = ix >= s.x0 - 3 && ix < s.x1 + 3 && iy >= s.y0 - 3 && iy < s.y1 + 4;
    const bool inGlass = ix >= s.x0 && ix < s.x1 && iy >= s.y0 && iy < s.y1;
    if (inGlass) {
        // For the brick style the bars fall at column (18 + 46) / 2 = 32 and row 14 + 38 / 3 = 26.
        // They keep full alpha, so they stay dark against a lit pane.
        const bool bar = s.mullion && (ix == (s.x0 + s.x1) / 2 || iy == s.y0 + (s.y1 - s.y0) / 3);
        if (bar)
            return Pack(s.frame);
        // Sky reflected at the top, darker below.
        const float t = static_cast<float>(iy - s.y0) / static_cast<float>(s.y1 - s.y0);
        Rgb glass = Mix(Scale(s.glass, 1.35f), s.glass, t);
        const bool lit = Lit(cx, cy, s.seed);
        return Pack(glass, lit ? 0.0f : 1.0f);
    }
    if (inFrame)
        return Pack(s.frame);
    // The wall gets the coordinates of the whole texture, not of the cell, so its pattern runs on
    // from one bay to the next.
    return Pack(s.wall(x, y));
}

Rgb BrickWall(int32_t x, int32_t y, Rgb brick, uint32_t seed)
{
    const int32_t row = y / 5;
    const int32_t offset = (row % 2) * 6;
    // One texel in five up and one in twelve along is mortar. The half-brick offset is applied
    // here and in the tone below alike, which keeps each brick one colour.
    if (y % 5 == 0 || (x + offset) % 12 == 0)
        return {176.0f, 168.0f, 156.0f};
    const float tone = 0.82f + 0.3f * Noise((x + offset) / 12, row, seed);
    return Scale(brick, tone * (0.94f + 0.1f * Noise(x, y, seed + 1)));
}

Rgb RenderWall(int32_t x, int32_t y, Rgb base, uint32_t seed)
{
    // The stain darkens by at most a tenth and wraps at 256, the size Facade paints at.
    const float stain = Smooth(x, y, 32, 256, seed) * 0.1f;
    return Scale(base, 0.95f - stain + 0.06f * Noise(x, y, seed + 1));
}

std::string Facade(const FacadeStyle& style)
{
    // Capturing the style by reference is fine because Texture runs the painter only before it
    // returns.
    return Texture(256, [&](int32_t x, int32_t y) { return FacadePixel(style, x, y); });
}

std::string BrickFacade(Rgb brick, uint32_t seed)
{
    FacadeStyle s;
    s.seed = seed;
    // The colour and seed are captured by value, so the stored function does not depend on the
    // parameters of this call.
    s.wall = [brick, seed](int32_t x, int32_t y) { return BrickWall(x, y, brick, seed); };
    s.frame = {232.0f, 228.0f, 216.0f};
    s.glass = {52.0f, 68.0f, 88.0f};
    s.x0 = 18;
    s.x1 = 46;
    s.y0 = 14;
    s.y1 = 52;
    s.mullion = true;
    return Facade(s);
}

std::string RenderFacade(Rgb wall, Rgb frame, uint32_t seed)
{
    FacadeStyle s;
    s.seed = seed;
    s.wall = [wall, seed](int32_t x, int32_t y) { return RenderWall(x, y, wall, seed); };
    s.frame = frame;
    s.glass = {46.0f, 60.0f, 80.0f};
    s.x0 = 20;
    s.x1 = 44;
    s.y0 = 12;
    s.y1 = 50;
    s.mullion = true;
    return Facade(s);
}

// Bands of concrete between strip windows.
std::string ConcreteFacade(uint32_t seed)
{
    FacadeStyle s;
    s.seed = seed;
    s.wall = [seed](int32_t x, int32_t y) {
        const float tone = 150.0f + 18.0f * Noise(x / 4, y / 4, seed) + 10.0f * Smooth(x, y, 32, 256, seed + 1);
        return Rgb{tone, tone, tone + 4.0f};
    };
    s.frame = {90.0f, 92.0f, 96.0f};
    s.glass = {58.0f, 78.0f, 96.0f};
    // The bounds nearly fill the cell. With the frame's 3 texels added it spans from -1 to 65, so
    // no wall is left between neighbouring bays and the windows join into a strip.
    s.x0 = 2;
    s.x1 = 62;
    s.y0 = 20;
    s.y1 = 46;
    s.mullion = false;
    return Facade(s);
}

// A curtain wall: tall panes between thin mullions, the sky in them.
std::string GlassFacade(uint32_t seed)
{
    return Texture(256, [seed](int32_t x, int32_t y) {
        // Panes are 32 by 64 texels, eight across and four up, which the square cells of
        // FacadePixel cannot express. The same division by 32 and 64 must be used for the light
        // and the tint, so that both change exactly at a mullion.
        const int32_t ix = x % 32;
        const int32_t iy = y % 64;
        if (ix < 2 || iy < 3)
            return Pack({170.0f, 176.0f, 182.0f});
        const float t = static_cast<float>(iy) / 64.0f;
        const Rgb pane = Mix({126.0f, 168.0f, 196.0f}, {44.0f, 72.0f, 96.0f}, t);
        const bool lit = Lit(x / 32, y / 64, seed);
        // A lit pane keeps an alpha of 0.15, so even in full darkness 15 percent of its own colour
        // remains under the glow.
        return Pack(Scale(pane, 0.92f + 0.1f * Noise(x / 32, y / 64, seed + 7)), lit ? 0.15f : 1.0f);
    });
}

std::string StoneFacade(uint32_t seed)
{
    FacadeStyle s;
    s.seed = seed;
    s.wall = [seed](int32_t x, int32_t y) {
        const int32_t course = y / 16;
        const float tone = 0.9f + 0.12f * Noise((x + (course % 2) * 16) / 32, course, seed);
        // Uses the same shift as the tone above, so that joints fall where the tone changes.
        const bool joint = y % 16 == 0 || (x + (course % 2) * 16) % 32 == 0;
        return joint ? Rgb{150.0f, 138.0f, 112.0f} : Scale({214.0f, 198.0f, 160.0f}, tone);
    };
    s.frame = {188.0f, 172.0f, 136.0f};
    s.glass = {40.0f, 52.0f, 70.0f};
    s.x0 = 22;
    s.x1 = 42;
    s.y0 = 10;
    s.y1 = 54;
    s.mullion = true;
    return Facade(s);
}

// Ground floors: four shop fronts across, each a coloured sign over a big
// window and a door, lit at night.
uint32_t ShopPixel(int32_t x, int32_t y)
{
    const Rgb signs[4] = {{176.0f, 36.0f, 40.0f}, {34.0f, 110.0f, 64.0f}, {38.0f, 70.0f, 150.0f}, {214.0f, 160.0f, 40.0f}};
    const int32_t shop = x / 64;
    const int32_t ix = x % 64;
    // The index has no check of its own: x must stay below 256, as four signs of 64 texels each
    // allow. A wider texture would read past the array.
    const Rgb sign = signs[shop];
    if (y < 12)
        return Pack(ix < 2 || ix > 61 ? Rgb{70.0f, 60.0f, 56.0f} : Scale(sign, 0.9f + 0.1f * Noise(x / 3, y / 3, 111)));
    if (y < 14 || ix < 3 || ix > 60)
        return Pack({60.0f, 56.0f, 54.0f});
    // A door on the right of every other shop.
    const bool door = (shop % 2 == 0) ? (ix >= 46 && ix < 58) : (ix >= 6 && ix < 18);
    // The door is decided before the low wall under the window, so it reaches the bottom of the
    // texture. Even shops have it on the right and odd ones on the left, which puts the doors of a
    // pair side by side.
    if (door)
        return Pack(y < 18 ? Rgb{60.0f, 56.0f, 54.0f} : Rgb{92.0f, 64.0f, 44.0f});
    if (y > 54)
        return Pack({120.0f, 116.0f, 110.0f});
    const float t = static_cast<float>(y - 14) / 40.0f;
    const Rgb glass = Mix({110.0f, 136.0f, 150.0f}, {40.0f, 46.0f, 54.0f}, t);
    // Every shop window gets the same low alpha, without asking Lit, so all shops are lit at
    // night.
    return Pack(glass, 0.1f);
}

uint32_t RoofPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 121) * 26.0f;
    const float patch = Smooth(x, y, 16, 128, 122) * 18.0f;
    return Pack({96.0f + grain + patch, 94.0f + grain + patch, 92.0f + grain + patch});
}

uint32_t TilesPixel(int32_t x, int32_t y)
{
    const int32_t row = y / 10;
    const int32_t inX = (x + (row % 2) * 8) % 16;
    // Each row brightens from 0.7 at its top to 0.97 at its last texel and then falls back, which
    // makes the rows look as if they overlap.
    const float shade = 0.7f + 0.3f * static_cast<float>(y % 10) / 10.0f;
    const float tone = 0.85f + 0.25f * Noise((x + (row % 2) * 8) / 16, row, 131);
    if (inX == 0)
        return Pack({70.0f, 34.0f, 26.0f});
    return Pack(Scale({170.0f, 78.0f, 54.0f}, shade * tone));
}

uint32_t CopingPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 141) * 20.0f;
    return Pack({196.0f + grain, 192.0f + grain, 182.0f + grain});
}

// A pick-up's crate: its kind's bright colour in a white frame, a white
// diamond on every face, so that it reads as something to drive through and
// never as a kerb stone.
uint32_t BonusPixel(Rgb colour, int32_t x, int32_t y)
{
    const int32_t ix = x % 64;
    const int32_t iy = y % 64;
    if (ix < 5 || iy < 5 || ix > 58 || iy > 58)
        return Pack({244.0f, 244.0f, 236.0f});
    // Measures from the middle between texels 31 and 32, so both give 1 and the crate is
    // symmetrical. Inside the frame the farthest texel is 27 away on each axis; that is the 54
    // below, where the shade reaches 1.
    const int32_t dx = ix > 31 ? ix - 31 : 32 - ix;
    const int32_t dy = iy > 31 ? iy - 31 : 32 - iy;
    if (dx + dy < 16)
        return Pack({250.0f, 250.0f, 244.0f});
    const float shade = 0.85f + 0.15f * static_cast<float>(dx + dy) / 54.0f;
    return Pack(Scale(colour, shade));
}

uint32_t MetalPixel(int32_t x, int32_t y)
{
    const float grain = Noise(x, y, 151) * 10.0f;
    return Pack({46.0f + grain, 58.0f + grain, 54.0f + grain});
}

uint32_t BarkPixel(int32_t x, int32_t y)
{
    // Blocks of 3 by 12 texels share a value, which draws the noise out into upright streaks.
    const float streak = Noise(x / 3, y / 12, 161);
    return Pack({86.0f + 30.0f * streak, 66.0f + 20.0f * streak, 46.0f + 12.0f * streak});
}

uint32_t LeavesPixel(int32_t x, int32_t y)
{
    const float clump = Smooth(x, y, 8, 128, 171);
    const float leaf = Noise(x, y, 172);
    return Pack({40.0f + 40.0f * clump + 20.0f * leaf, 92.0f + 60.0f * clump + 30.0f * leaf,
                 34.0f + 20.0f * clump + 10.0f * leaf});
}

// The station's hall roof: glass panes in an iron grid.
uint32_t HallPixel(int32_t x, int32_t y)
{
    if (x % 32 < 3 || y % 32 < 3)
        return Pack({64.0f, 70.0f, 76.0f});
    const float t = static_cast<float>(y % 32) / 32.0f;
    // All panes carry an alpha of 0.6, so the whole roof glows at up to 40 percent when the sky is
    // dark, while the iron grid does not.
    return Pack(Mix({150.0f, 178.0f, 190.0f}, {96.0f, 120.0f, 134.0f}, t), 0.6f);
}

// A clock face: white dial, hour marks, hands at ten past ten.
uint32_t ClockPixel(int32_t x, int32_t y)
{
    // The centre lies between texels 63 and 64, which keeps the dial symmetrical on its 128
    // texels.
    const float dx = (static_cast<float>(x) - 63.5f) / 64.0f;
    const float dy = (static_cast<float>(y) - 63.5f) / 64.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.96f)
        return Pack({150.0f, 120.0f, 60.0f});
    if (r > 0.9f)
        return Pack({40.0f, 40.0f, 40.0f});
    // With the arguments swapped and y negated the angle is 0 at twelve and grows clockwise, as y
    // runs downwards.
    const float a = std::atan2(dx, -dy);
    // Dividing by pi / 6 turns the angle into hours, from -6 to 6. Adding 12 keeps fmod's input
    // positive without changing the fraction. A fraction near 0 or near 1 means the texel is close
    // to an hour mark, hence the two-sided test.
    const float hour = std::fmod(a / 0.5235988f + 12.0f, 1.0f);
    if (r > 0.74f && r < 0.86f && (hour < 0.06f || hour > 0.94f))
        return Pack({30.0f, 30.0f, 30.0f});
    // Splits the texel's position into a part along the hand and a part across it. The small
    // negative limit lets the hand reach slightly past the pivot.
    const auto hand = [&](float angle, float length, float width) {
        const float hx = std::sin(angle);
        const float hy = -std::cos(angle);
        const float along = dx * hx + dy * hy;
        const float across = std::fabs(dx * hy - dy * hx);
        return along > -0.05f && along < length && across < width;
    };
    // One hour is 0.5236 radians. The short hand stands at 10.2, a little past ten as the minutes
    // demand, and the long one at 2, which is ten minutes past.
    if (hand(0.5236f * 10.2f, 0.5f, 0.05f) || hand(0.5236f * 2.0f, 0.78f, 0.035f))
        return Pack({20.0f, 20.0f, 24.0f});
    return Pack({240.0f, 236.0f, 222.0f}, 0.5f);
}

uint32_t BridgePixel(int32_t x, int32_t y)
{
    return StoneBlocksPixel(x, y, {176.0f, 160.0f, 136.0f}, 181);
}

uint32_t HullPixel(int32_t x, int32_t y)
{
    if (y < 16)
        return Pack({200.0f, 196.0f, 186.0f});
    if (y < 22)
        return Pack({170.0f, 40.0f, 34.0f});
    const float grain = Noise(x, y, 191) * 12.0f;
    return Pack({38.0f + grain, 48.0f + grain, 70.0f + grain});
}

uint32_t CranePixel(int32_t x, int32_t y)
{
    // The sum x + y is constant along a diagonal, so the stripes slant. A pair of them takes 32
    // texels, which divides the 64 of the texture, so they continue across its repeats.
    const bool stripe = ((x + y) / 16) % 2 == 0;
    const float grain = Noise(x, y, 201) * 14.0f;
    return Pack(stripe ? Rgb{214.0f + grain, 150.0f + grain, 30.0f} : Rgb{196.0f + grain, 132.0f + grain, 26.0f});
}

uint32_t LighthousePixel(int32_t x, int32_t y)
{
    const bool red = (y / 32) % 2 == 0;
    const float grain = Noise(x, y, 211) * 12.0f;
    return Pack(red ? Rgb{186.0f + grain, 40.0f, 36.0f} : Rgb{232.0f + grain * 0.5f, 230.0f, 224.0f});
}

uint32_t BoothPixel(int32_t x, int32_t y)
{
    // A red box with small glazed panes.
    const int32_t ix = x % 32;
    const int32_t iy = y % 32;
    // Multiples of 7 inside the window stay red as glazing bars: 7, 14 and 21. That leaves three
    // by three panes, the last ones narrower, at 22 to 25.
    if (ix > 6 && ix < 26 && iy > 6 && iy < 26 && ix % 7 != 0 && iy % 7 != 0)
        return Pack({150.0f, 170.0f, 180.0f}, 0.4f);
    return Pack({190.0f, 26.0f, 30.0f});
}

uint32_t StripePixel(int32_t x, int32_t y)
{
    // Red and white barrier stripes.
    return Pack(((x + y) / 16) % 2 == 0 ? Rgb{210.0f, 40.0f, 36.0f} : Rgb{236.0f, 236.0f, 230.0f});
}

uint32_t StatuePixel(int32_t x, int32_t y)
{
    const float patina = Smooth(x, y, 16, 128, 221);
    return Pack({70.0f + 40.0f * patina, 120.0f + 40.0f * patina, 100.0f + 30.0f * patina});
}

} // namespace

// Only appends, so what the list already holds stays in place and nothing checks for a name that
// is already there.
void dcAppendDemoCitySurfaces(std::vector<ZipMember>& members)
{
    const auto add = [&](const char* name, std::string bytes) {
        members.push_back({std::string("Textures/") + name, std::move(bytes), true});
    };
    members.push_back({"Shaders/City.VSH", kCityVertex, true});
    members.push_back({"Shaders/City.PSH", kCityPixel, true});
    members.push_back({"Shaders/City.DCS", CityShader(), true});
    members.push_back({"Shaders/Pool.VSH", kPoolVertex, true});
    members.push_back({"Shaders/Pool.PSH", kPoolPixel, true});
    // The pool style is stored under a name unlike that of its two sources, so whoever draws the
    // pools has to ask for this one.
    members.push_back({"Shaders/dcDecal_Add.DCS", PoolShader(), true});
    // The sizes here are part of the painters' contract: the road's lines, the shops' signs and
    // the wrapping noise are laid out for exactly these numbers.
    add("Road.DCT", Texture(256, RoadPixel));
    add("Junction.DCT", Texture(128, JunctionPixel));
    add("Zebra.DCT", Texture(128, ZebraPixel));
    add("Pavement.DCT", Texture(128, PavementPixel));
    add("Kerb.DCT", Texture(128, KerbPixel));
    add("Plaza.DCT", Texture(128, PlazaPixel));
    add("Grass.DCT", Texture(128, GrassPixel));
    add("Path.DCT", Texture(128, PathPixel));
    add("Water.DCT", Texture(128, WaterPixel));
    add("Quay.DCT", Texture(128, QuayPixel));
    add("Hill.DCT", Texture(128, HillPixel));
    add("Track.DCT", Texture(128, TrackPixel));
    // Each facade has a seed of its own, so they do not all show the same pattern of lit windows.
    add("Brick.DCT", BrickFacade({150.0f, 66.0f, 48.0f}, 301));
    add("BrickDark.DCT", BrickFacade({104.0f, 52.0f, 42.0f}, 302));
    add("Render.DCT", RenderFacade({222.0f, 206.0f, 168.0f}, {140.0f, 120.0f, 90.0f}, 303));
    add("RenderBlue.DCT", RenderFacade({176.0f, 192.0f, 198.0f}, {236.0f, 236.0f, 230.0f}, 304));
    add("RenderRose.DCT", RenderFacade({214.0f, 168.0f, 150.0f}, {238.0f, 230.0f, 214.0f}, 305));
    add("Concrete.DCT", ConcreteFacade(306));
    add("Glass.DCT", GlassFacade(307));
    add("Stone.DCT", StoneFacade(308));
    add("Shops.DCT", Texture(256, ShopPixel));
    add("Roof.DCT", Texture(128, RoofPixel));
    add("Tiles.DCT", Texture(128, TilesPixel));
    add("Coping.DCT", Texture(64, CopingPixel));
    // The pick-ups by kind: repair, gravity, cash, boost, rockets.
    const struct {
        const char* name;
        Rgb colour;
    } bonuses[] = {{"BonusA.DCT", {40.0f, 110.0f, 230.0f}},
                   {"BonusB.DCT", {150.0f, 60.0f, 210.0f}},
                   {"BonusC.DCT", {40.0f, 180.0f, 70.0f}},
                   {"BonusF.DCT", {250.0f, 140.0f, 20.0f}},
                   {"BonusJ.DCT", {220.0f, 40.0f, 40.0f}}};
    // The painter takes a colour as well as a position, so a lambda with its own copy of the
    // colour fits it to what Texture calls.
    for (const auto& b : bonuses)
        add(b.name, Texture(64, [c = b.colour](int32_t x, int32_t y) { return BonusPixel(c, x, y); }));
    add("Metal.DCT", Texture(64, MetalPixel));
    add("Bark.DCT", Texture(64, BarkPixel));
    add("Leaves.DCT", Texture(128, LeavesPixel));
    add("Hall.DCT", Texture(128, HallPixel));
    add("Clock.DCT", Texture(128, ClockPixel));
    add("Bridge.DCT", Texture(128, BridgePixel));
    add("Hull.DCT", Texture(64, HullPixel));
    add("Crane.DCT", Texture(64, CranePixel));
    add("Lighthouse.DCT", Texture(64, LighthousePixel));
    add("Booth.DCT", Texture(64, BoothPixel));
    add("Stripes.DCT", Texture(64, StripePixel));
    add("Statue.DCT", Texture(128, StatuePixel));
}
