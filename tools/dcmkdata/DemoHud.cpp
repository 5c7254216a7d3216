#include "tools/dcmkdata/DemoHud.h"

#include "tools/dcmkdata/DemoCity.h"
#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoShapes.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/DctWriter.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using demokit::Picture;
using demokit::Radius;

// A vertical gauge: bright at the top shading darker to the bottom.
std::string Gauge(uint32_t rgb)
{
    return Picture(16, 128, [rgb](int32_t, int32_t y) { return y % 8 == 7 ? 0x80000000u : 0xFF000000u | rgb; });
}

// The city from above over the world box: north (+z) on the top row, east
// (+x) to the right.
std::string Map()
{
    constexpr int32_t size = 256;
    return Picture(size, size, [](int32_t x, int32_t y) {
        const float wx = (static_cast<float>(x) + 0.5f) / size * 2.0f * kDemoCityHalf - kDemoCityHalf;
        const float wz = kDemoCityHalf - (static_cast<float>(y) + 0.5f) / size * 2.0f * kDemoCityHalf;
        return dcDemoCityTopColour(wx, wz);
    });
}

// The mask marks its opaque disc in the stencil and draws nothing; the map
// draws only where it is marked, so it shows as a disc.
std::string MaskShader()
{
    return fixtures::WriteDcs(fixtures::MakeDcs(
        "Default", "Sprite.VSH", "Sprite.PSH", 0,
        {{"Culling", "None"}, {"ZTest", "Always"}, {"ZWrite", "0"}, {"AlphaBlend", "1"}, {"SrcBlend", "Zero"},
         {"DestBlend", "One"}, {"AlphaTest", "Greater"}, {"RefAlpha", "128"}, {"StencilEnable", "1"},
         {"StencilTest", "Always"}, {"StencilPass", "Set"}, {"RefStencil", "1"}}));
}

std::string MapShader()
{
    return fixtures::WriteDcs(fixtures::MakeDcs(
        "Default", "Sprite.VSH", "Sprite.PSH", 0,
        {{"Culling", "None"}, {"ZTest", "Always"}, {"ZWrite", "0"}, {"AlphaBlend", "1"}, {"SrcBlend", "SrcAlpha"},
         {"DestBlend", "InvSrcAlpha"}, {"StencilEnable", "1"}, {"StencilTest", "Equal"}, {"RefStencil", "1"}}));
}

// A solid arrow pointing along +z: an orange shaft behind a broad yellow
// head, both standing on a dark rim a little wider than they are, so that
// from the chase camera the head shows at once which end is the point. A
// flat wedge of one colour was read the wrong way round.
std::string ArrowModel()
{
    demoshape::Builder b;
    const int32_t head = b.Material("GuideArrow.DCT");
    const int32_t shaft = b.Material("GuideArrowShaft.DCT");
    const int32_t rim = b.Material("GuideArrowRim.DCT");
    b.Prism(head, {{-kDemoArrowHeadHalf, kDemoArrowHeadBase}, {0.0f, kDemoArrowTip}, {kDemoArrowHeadHalf, kDemoArrowHeadBase}},
            -1.0f, 1.0f);
    b.Prism(shaft, {{-2.0f, kDemoArrowTail}, {-2.0f, kDemoArrowHeadBase}, {2.0f, kDemoArrowHeadBase}, {2.0f, kDemoArrowTail}},
            -1.0f, 1.0f);
    b.Prism(rim, {{-kDemoArrowHeadHalf - 1.2f, kDemoArrowHeadBase - 0.8f}, {0.0f, kDemoArrowTip + 1.6f},
                  {kDemoArrowHeadHalf + 1.2f, kDemoArrowHeadBase - 0.8f}},
            -1.4f, 0.6f);
    b.Prism(rim, {{-2.9f, kDemoArrowTail - 0.9f}, {-2.9f, kDemoArrowHeadBase}, {2.9f, kDemoArrowHeadBase},
                  {2.9f, kDemoArrowTail - 0.9f}},
            -1.4f, 0.6f);
    return demokit::LitModelFile(b.Model("Arrow"), "Model.DCS");
}

} // namespace

void dcAppendDemoHud(std::vector<fixtures::ZipMember>& members)
{
    constexpr int32_t ring = 128;
    members.insert(members.end(), {
        {"Textures/HUD_main.DCT", Picture(256, 128, [](int32_t, int32_t y) { return y < 2 ? 0xC0FFFFFFu : 0x80102030u; }),
         true},
        {"Textures/HUD_objective.DCT", Picture(512, 32, [](int32_t, int32_t) { return 0x80102030u; }), true},
        {"Textures/HUD_tachometer.DCT", Gauge(0xFF4020u), true},
        {"Textures/HUD_ammometer.DCT", Gauge(0xFFD020u), true},
        {"Textures/Sniper.DCT",
         Picture(256, 256, [](int32_t x, int32_t y) { return Radius(x, y, 256) < 120.0f ? 0x00000000u : 0xFF000000u; }),
         true},
        {"Textures/Gun_Crosshair.DCT",
         Picture(32, 32, [](int32_t x, int32_t y) { return x == 16 || y == 16 ? 0xFFFFFFFFu : 0x00000000u; }), true},
        {"Textures/HUD_XM8.DCT", Picture(64, 32, [](int32_t, int32_t y) { return y > 12 && y < 20 ? 0xFFC0C0C0u : 0u; }),
         true},
        {"Textures/MapMask.DCT",
         Picture(ring, ring, [](int32_t x, int32_t y) { return Radius(x, y, ring) < 60.0f ? 0xFFFFFFFFu : 0u; }), true},
        {"Textures/Map.DCT", Map(), true},
        {"Textures/MapBorder.DCT",
         Picture(ring, ring,
                 [](int32_t x, int32_t y) {
                     const float r = Radius(x, y, ring);
                     return r >= 58.0f && r < 64.0f ? 0xFFE0E0E0u : 0u;
                 }),
         true},
        // The border with a notch at the top: the way to the target.
        {"Textures/MapArrow.DCT",
         Picture(ring, ring,
                 [](int32_t x, int32_t y) {
                     const float r = Radius(x, y, ring);
                     const bool notch = y < 12 && std::abs(x - ring / 2) < 12 - y;
                     return (r >= 58.0f && r < 64.0f) || notch ? 0xFFFFD020u : 0u;
                 }),
         true},
        {"Textures/MapDot.DCT", Picture(4, 4, [](int32_t, int32_t) { return 0xFFFFFFFFu; }), true},
        {"Shaders/dcSprite_MapMask.DCS", MaskShader(), true},
        {"Shaders/dcSprite_Map.DCS", MapShader(), true},
        {"Models/Arrow.DCM", ArrowModel(), true},
        {"Textures/GuideArrow.DCT", Picture(8, 8, [](int32_t, int32_t) { return kDemoArrowHeadColour; }), true},
        {"Textures/GuideArrowShaft.DCT", Picture(8, 8, [](int32_t, int32_t) { return kDemoArrowShaftColour; }), true},
        {"Textures/GuideArrowRim.DCT", Picture(8, 8, [](int32_t, int32_t) { return 0xFF301808u; }), true},
    });
}

int32_t dcAddDemoPlayerCar(fixtures::DumpFile& f, const std::vector<int32_t>& driverTargets)
{
    const int32_t start = f.Add("dcStartTrigger");
    const int32_t carMaker = f.Add("dcCreateCar");
    const int32_t driver = f.Add("dcCreateHumanDriver");
    f.Rec(start).Base({carMaker});
    // Its front (the -z side) west, in the westbound lane; dropped from a
    // little above the road.
    f.Rec(carMaker)
        .String("Demo")
        .Vec3(kDemoSpawn[0], kDemoSpawn[1] + 10.0f, kDemoSpawn[2])
        .Quat(0.0f, 0.7071068f, 0.0f, 0.7071068f)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Base({driver});
    f.Rec(driver).Ref(fixtures::kNoNode).Ref(fixtures::kNoNode).Base(driverTargets);
    f.roots.push_back(start);
    return driver;
}
